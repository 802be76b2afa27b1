/*
 * Works on the GG_ZT rows held in a dataset, decides which password opens the setup window, and
 * shrinks account databases. The list functions change only the dataset, and SaveAccountSets then
 * rewrites the whole table from it. SetupPasswordFor must run before SetupPasswordAccepted,
 * because the second checks the administrator through the connection the first leaves open.
 * CompactDatabaseFile works on a copy and touches the original only in its last step.
 */
#include "core/AccountSetup.h"
#include "core/AccountConnect.h"
#include "core/DatabaseFiles.h"
#include "core/DataModule.h"
#include "core/Login.h"
#include "core/Passwords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString Position = QStringLiteral("XH");
const QString DefaultMark = QStringLiteral("Default");

// A column name of the registry's own schema, quoted: "Default" is a reserved word.
QString quotedName(const QString &column)
{
    return QLatin1Char('"') + column + QLatin1Char('"');
}


} // namespace

// --- the registry list ----------------------------------------------------------------------------

void ApplyNewAccountSetDefaults(db::Dataset &sets, const QDate &today)
{
    const QString stamp = today.toString(QStringLiteral("yyyyMMdd"));
    sets[Position].setValue(sets.recNo());
    sets[QStringLiteral("RQ")].setValue(QDateTime(today, QTime(0, 0)));
    sets[QStringLiteral("TimeOut")].setValue(15);
    sets[DefaultMark].setValue(0);
    sets[QStringLiteral("DBType")].setValue(0);
    sets[QStringLiteral("ZTType")].setValue(0);
    sets[QStringLiteral("ServerName")].setValue(QStringLiteral("127.0.0.1"));
    sets[QStringLiteral("UserID")].setValue(QStringLiteral("postgres"));
    // Both names share one stamp: DBName1 is a file name and carries ".db", DBName2 is the bare
    // name that MissingServerField later tests as the database.
    const QString name = QStringLiteral("MyDB") + stamp;
    sets[QStringLiteral("DBName1")].setValue(QString(name + QStringLiteral(".db")));
    sets[QStringLiteral("DBName2")].setValue(name);
}

// Rows before the current one already hold their position, so the walk starts there. After
// deleting the second of four rows, the rows with XH 3 and 4 stand at positions 2 and 3 and get
// those numbers. Positions count from 1, and an empty list skips the loop.
void RenumberAccountSets(db::Dataset &sets)
{
    const int current = sets.recNo();
    for (int position = std::max(current, 1); position <= sets.recordCount(); ++position) {
        sets.setRecNo(position);
        if (sets[Position].asInteger() != position)
            sets[Position].setValue(position);
    }
    sets.setRecNo(current); // posts the last row changed
}

// An unmarked current row changes nothing, so the list may also have no default at all.
void KeepSingleDefault(db::Dataset &sets)
{
    if (sets.isEmpty() || sets[DefaultMark].asInteger() == 0)
        return;
    const int current = sets.recNo();
    for (int position = 1; position <= sets.recordCount(); ++position) {
        if (position == current)
            continue;
        sets.setRecNo(position);
        if (sets[DefaultMark].asInteger() != 0)
            sets[DefaultMark].setValue(0);
    }
    sets.setRecNo(current); // posts the last row changed
}

// Only columns found both in the table and in the dataset are written; a table column the dataset
// lacks gets its default in the new rows. For XH and Default the statement reads insert into GG_ZT
// ("XH","Default") values (:c0,:c1).
Outcome SaveAccountSets(db::Connection &registry, db::Dataset &sets)
{
    QStringList columns, names, markers;
    for (const QString &column : registry.tableColumns(QStringLiteral("GG_ZT"))) {
        if (!sets.hasField(column))
            continue;
        // The marker takes its number before the column is appended, so :c0 belongs to columns[0];
        // the values below are bound in the same order.
        markers << QStringLiteral(":c%1").arg(columns.size());
        columns << column;
        names << quotedName(column);
    }
    const QString insert = QStringLiteral("insert into GG_ZT (%1) values (%2)")
                               .arg(names.join(QLatin1Char(',')), markers.join(QLatin1Char(',')));
    db::Transaction transaction(registry);
    if (!registry.exec(QStringLiteral("delete from GG_ZT")))
        return Outcome::failure(registry.lastError());
    // Rows count from 0 here, unlike recNo, and reading by index leaves the current row where it
    // is.
    for (int row = 0; row < sets.recordCount(); ++row) {
        db::Params values;
        for (int c = 0; c < columns.size(); ++c)
            values.insert(QStringLiteral("c%1").arg(c), sets.valueAt(row, sets.fieldIndex(columns[c])));
        if (!registry.exec(insert, values))
            return Outcome::failure(registry.lastError());
    }
    if (!transaction.commit())
        return Outcome::failure(registry.lastError());
    return {};
}

// Each empty field overwrites the label found before it, so with database and login both blank the
// answer is "用户名". Spaces alone count as empty.
QString MissingServerField(const AccountSetRow &row)
{
    QString missing;
    const std::pair<QString, QString> fields[] = {
        {row.dbName2, QStringLiteral("数据库")}, {row.userId, QStringLiteral("用户名")}, {row.serverName, QStringLiteral("服务器")}};
    for (const auto &[value, label] : fields)
        if (value.trimmed().isEmpty())
            missing = label;
    return missing;
}

// --- who may open the setup window ------------------------------------------------------------------

SetupPassword SetupPasswordFor(db::Connection &account, const AccountSetRow *chosen)
{
    // Closed first, so that without a chosen set the connection does not stay on an earlier
    // database.
    account.close();
    if (!chosen)
        return SetupPassword::None;
    // Connecting is not enough: a database without GG_XTBL falls back to the installation
    // password.
    if (ConnectAccountSet(account, *chosen, ServerPasswordOf(*chosen), ServerTarget::AccountSet)
        && account.tableExists(QStringLiteral("GG_XTBL")))
        return SetupPassword::AccountSet;
    // The connection may have opened and lacked the table; closing it leaves AccountSet as the one
    // result with an open connection.
    account.close();
    return SetupPassword::Installation;
}

// None accepts whatever was typed, Installation does not use the connection, and AccountSet checks
// the text as the password of the operator "admin".
bool SetupPasswordAccepted(db::Connection &account, SetupPassword kind, const QString &typed)
{
    switch (kind) {
    case SetupPassword::None:
        return true;
    case SetupPassword::Installation:
        return AdministratorPasswordMatches(typed, {});
    case SetupPassword::AccountSet: {
        OperatorRow administrator;
        QString message;
        return CheckOperator(account, QStringLiteral("admin"), typed, administrator, message) == LoginResult::Ok;
    }
    }
    return false;
}

// --- upkeep ------------------------------------------------------------------------------------------

namespace {

// A connection that was the last one on a WAL database removes the -wal file when it closes;
// one that stays behind means another program still has the database open.
bool openElsewhere(const QString &path)
{
    return QFileInfo::exists(path + QStringLiteral("-wal"));
}

Outcome makeCopy(const QString &path, const QString &copy)
{
    db::Connection source;
    if (!source.open(db::ConnectionParams::sqliteFile(path)))
        return Outcome::failure(source.lastError());
    if (const Outcome copied = SnapshotDatabase(source, copy); !copied)
        return copied;
    // Must come before the test below, since this connection itself could keep the -wal file in
    // place.
    source.close();
    if (openElsewhere(path))
        return Outcome::failure(QStringLiteral("数据库正在被其他程序使用，请先关闭使用它的程序"));
    return {};
}

} // namespace

// Each stage runs only when the one before succeeded, so `done` keeps the message of the first
// failure.
Outcome CompactDatabaseFile(const QString &path, const QString &workFolder)
{
    const QString copy = QDir(workFolder).filePath(QStringLiteral("temp.db"));
    if (!QDir().mkpath(workFolder))
        return Outcome::failure(QStringLiteral("不能建立文件夹") + workFolder);
    Outcome done = makeCopy(path, copy);
    if (done)
        done = CheckDatabaseFile(copy);
    if (done)
        done = ReplaceFileInOneStep(copy, path);
    // Covers a copy that was only partly written as well as one that failed its check or could not
    // replace the file.
    if (!done)
        RemoveDatabaseFile(copy);
    return done;
}

// VACUUM is refused inside a transaction block, so the caller must have none open on this
// connection.
Outcome ClearServerLog(db::Connection &connection)
{
    if (connection.exec(QStringLiteral("VACUUM")))
        return {};
    return Outcome::failure(connection.lastError());
}
