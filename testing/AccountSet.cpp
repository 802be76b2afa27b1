/*
 * Puts a test inside a working program: a temporary database and program folder, wired into the
 * core's globals such as AppDir, FormDM and the login state. With BaseData::None the AccountSet
 * constructor creates the dictionary's tables itself; otherwise it connects to a copy of a staged
 * set that is filled once per kind and base data. The globals belong to the whole process and both
 * destructors clear them, so an AccountSet or ProgramFolder must be gone before the next one is
 * made. Setup errors that are detected stop the program through qFatal, while a refused insert
 * only fails the running test.
 */
#include "testing/AccountSet.h"
#include "testing/SetRow.h"

#include "core/AccountConnect.h"
#include "core/AccountDbCreation.h"
#include "core/Processes.h"

#include <QtTest>
#include <map>

namespace testing {

// The row has no password, so callers pass params.password beside it. Both the file path and the
// database name are filled in, whichever the kind uses.
AccountSetRow RowOf(const db::ConnectionParams &params)
{
    AccountSetRow row;
    row.name = QStringLiteral("测试帐套");
    row.dbType = params.kind;
    row.dbName1 = params.filePath;
    row.dbName2 = params.database;
    row.serverName = params.server;
    row.userId = params.login;
    return row;
}

const Dictionary &ShippedDictionary()
{
    // KV_DATA_DIR is read on the first call only, and later changes to it have no effect.
    static const Dictionary dictionary = [] {
        Dictionary d;
        if (const Outcome loaded = d.loadFolder(qEnvironmentVariable("KV_DATA_DIR") + QStringLiteral("/dictionary")); !loaded)
            qFatal("dictionary: %s", qPrintable(loaded.message()));
        return d;
    }();
    return dictionary;
}

namespace {

void copyTree(const QString &from, const QString &to)
{
    // QFile::copy creates no folders, so the target must exist before its files are copied. It
    // also refuses to overwrite, so a file already there is kept.
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyTree(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
        else
            QFile::copy(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
    }
}

// The data dictionary, registry schema, base data and shipped settings of the build's staged folder.
void copyInstallation(const QString &folder)
{
    const QString staged = qEnvironmentVariable("KV_APP_DIR");
    const QString root = folder + QLatin1Char('/');
    copyTree(staged + QStringLiteral("/data"), root + QStringLiteral("data"));
    copyTree(staged + QStringLiteral("/ShareDATA"), root + QStringLiteral("ShareDATA"));
    QFile::copy(staged + QStringLiteral("/Default.ini.shipped"), root + QStringLiteral("Default.ini"));
}

// The globals a program folder sets: AppDir, the settings files and the data module.
void enterProgramFolder(const QString &folder, std::unique_ptr<TFormDM> &dm)
{
    ResetLoginState();
    // The trailing slash matters because file names are appended to AppDir directly.
    AppDir = folder + QLatin1Char('/');
    DefaultIni = std::make_unique<IniFile>(AppDir + QStringLiteral("Default.ini"));
    PrintFormatIni = std::make_unique<IniFile>(AppDir + QStringLiteral("PrintFormat.ini"));
    dm = std::make_unique<TFormDM>();
    // FormDM only borrows the module; dm owns it, so leaveProgramFolder has to null the pointer
    // once dm is reset.
    FormDM = dm.get();
}

void leaveProgramFolder(std::unique_ptr<TFormDM> &dm)
{
    // Connections are closed while the data module still exists.
    CloseConnections();
    dm.reset();
    FormDM = nullptr;
    DefaultIni.reset();
    PrintFormatIni.reset();
    ResetLoginState();
}

} // namespace

namespace {

// The shipped sets of this test program, one per kind and base data, each made once by
// CreateAccountDatabase and copied for every test: making one costs far more than a copy.
std::map<std::pair<int, bool>, std::unique_ptr<TempDatabase>> &stagedSets()
{
    static std::map<std::pair<int, bool>, std::unique_ptr<TempDatabase>> sets;
    // The static initializer registers the cleanup once. The routine runs when the application
    // object is destroyed, and its own call to stagedSets happens long after this initialization
    // has finished.
    static const bool dropped = [] {
        qAddPostRoutine([] { stagedSets().clear(); }); // while the database drivers are still there
        return true;
    }();
    Q_UNUSED(dropped);
    return sets;
}

} // namespace

AccountSet::AccountSet(int kind, BaseData baseData)
{
    if (baseData == BaseData::None) {
        m_database = std::make_unique<TempDatabase>(kind);
        enterProgramFolder(m_appDir.path(), m_dm);
        createDictionaryTables(kind);
    } else {
        copyInstallation(m_appDir.path());
        enterProgramFolder(m_appDir.path(), m_dm);
        const bool demo = baseData == BaseData::Demo;
        // A first use inserts a null pointer, and the reference lets the code below fill that map
        // slot in place. Formal and demo sets of one kind have separate entries.
        std::unique_ptr<TempDatabase> &staged = stagedSets()[{kind, demo}];
        if (!staged) {
            staged = std::make_unique<TempDatabase>(kind);
            createShippedSet(*staged, demo);
            // The connection lets go of the staged set here and is opened on the copy below, so a
            // test's changes stay out of the set that later tests copy.
            connection().close();
        }
        m_database = std::make_unique<TempDatabase>(*staged);
        if (const Outcome connected = ConnectAccountSet(connection(), RowOf(m_database->params()), m_database->params().password,
                                                        ServerTarget::AccountSet);
            !connected)
            qFatal("account set: %s", qPrintable(connected.message()));
    }
    CurrentDbType = kind;
    CurrentDatabase = kind == db::SQLite ? m_database->params().filePath : m_database->params().database;
    CurrentAccountSet = QStringLiteral("测试帐套");
    // The kind's number followed by 0, so a kind of 1 would give "10".
    DocNumberSite = QString::number(kind) + QLatin1Char('0');
    ServerToday = QDate::currentDate();
    loginAdmin();
}

void AccountSet::createDictionaryTables(int kind)
{
    db::Connection &c = connection();
    if (!c.open(m_database->params()))
        qFatal("account set: %s", qPrintable(c.lastError()));
    // The tables and the index are committed together, after the last statement has succeeded.
    db::Transaction transaction(c);
    for (const DictTable *table : ShippedDictionary().tablesById()) {
        if (!DictFlag(table->isUse))
            continue;
        if (!c.exec(CreateTableSql(*table, kind)))
            qFatal("account set: table %s: %s", qPrintable(table->name), qPrintable(c.lastError()));
    }
    if (!c.exec(VoucherNumberIndex))
        qFatal("account set: %s", qPrintable(c.lastError()));
    transaction.commit();
}

void AccountSet::createShippedSet(const TempDatabase &database, bool demo)
{
    if (const Outcome opened = OpenRegistry(); !opened)
        qFatal("account set: registry: %s", qPrintable(opened.message()));
    const db::ConnectionParams &params = database.params();
    const AccountSetRow row = RowOf(params);
    if (params.kind == db::PostgreSQL) { // 您确信要新建数据库吗? and the replacement of the empty test database
        m_ui.answer(ui::Answer::Yes);
        m_ui.answer(ui::Answer::Yes);
    }
    // The call reports failure without a reason, so the text comes from the messages the scripted
    // UI collected.
    if (!CreateAccountDatabase(nullptr, row, params.password, demo, 0, {}))
        qFatal("account set: %s", qPrintable(m_ui.texts().join(u'\n')));
    // Only the test that first needs a staged set runs this. Without the clear it would start with
    // leftover messages that later tests don't have.
    m_ui.clear();
}

// The body runs before the members are destroyed, so connections and settings are released before
// the temporary folder and database go.
AccountSet::~AccountSet()
{
    leaveProgramFolder(m_dm);
}

void AccountSet::loginAdmin()
{
    CurrentLoginName = QStringLiteral("admin");
    CurrentOperatorCode = QStringLiteral("000");
    CurrentOperatorId.clear();
    CurrentOperatorName = QStringLiteral("管理员");
    CurrentOperatorDept.clear();
    MenuRights = DocRights = DeptRights = OtherRights = QString();
}

// CurrentOperatorDept is not set here; it keeps the empty value from loginAdmin unless the test
// changes it.
void AccountSet::loginEmployee(const QString &code, const QString &name, const QString &id, const QString &menuRights,
                               const QString &docRights, const QString &deptRights, const QString &otherRights)
{
    CurrentLoginName = code;
    CurrentOperatorCode = code;
    CurrentOperatorId = id;
    CurrentOperatorName = name;
    MenuRights = menuRights;
    DocRights = docRights;
    DeptRights = deptRights;
    OtherRights = otherRights;
}

// Keys A and B give "insert into T (A,B) values (:p0,:p1)". Values are bound, but table and column
// names enter the SQL as written.
void AccountSet::insert(const QString &table, const QVariantMap &values)
{
    QStringList names, markers;
    db::Params params;
    int n = 0;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it, ++n) {
        names << it.key();
        markers << QStringLiteral(":p%1").arg(n);
        params.insert(QStringLiteral("p%1").arg(n), it.value());
    }
    const QString sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(','), markers.join(','));
    // qFail records the failure and returns, so the calling test carries on after a refused
    // insert.
    if (!connection().exec(sql, params))
        QTest::qFail(qPrintable(QStringLiteral("insert into %1: %2").arg(table, connection().lastError())), __FILE__, __LINE__);
}

QVariant AccountSet::scalar(const QString &sql, const db::Params &params)
{
    return connection().scalar(sql, params);
}

} // namespace testing

namespace testing {

ProgramFolder::ProgramFolder()
{
    copyInstallation(m_dir.path());
    enterProgramFolder(m_dir.path(), m_dm);
}

ProgramFolder::~ProgramFolder()
{
    leaveProgramFolder(m_dm);
}

} // namespace testing
