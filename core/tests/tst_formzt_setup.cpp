/*
 * Tests the account set window on the registry table GG_ZT in a program folder of the test's own:
 * adding, deleting, the default tick, database creation and maintenance, and the password asked
 * before it opens from the login window. RegistryFolder opens the registry first, addSet() writes
 * the rows, and only then is the window built, so that it finds them. The tests type, click and
 * toggle as a user does, with the answers to boxes queued beforehand, and check the result in the
 * registry and not just on screen. The registry and the account set's database are reached through
 * two shared connections of FormDM, ZTConnection and MainConnection, whose state carries over from
 * one step to the next.
 */
#include "core/AccountDbCreation.h"
#include "core/Passwords.h"
#include "core/Secrets.h"
#include "core/forms/FormLogin.h"
#include "core/forms/FormZT_Setup.h"
#include "testing/Compare.h"
#include "testing/AccountSet.h"

#include <QApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QtTest>

namespace {

db::Connection &registry()
{
    return FormDM->ZTConnection;
}

// A program folder with its registry open.
struct RegistryFolder {
    // Declared before the constructor body runs, so the folder is in place when OpenRegistry()
    // looks for the registry.
    testing::ProgramFolder folder;
    RegistryFolder()
    {
        VERIFY_OK(OpenRegistry());
    }
    ui::ScriptedUi &ui() { return folder.ui(); }
};

// Inserts one registry row. The entries of `more` replace the defaults of the same name or add
// columns, so {"DBType", 1} turns the row into a server set. A failed insert marks the test as
// failed but returns only from this helper.
void addSet(int xh, const QString &name, const QVariantMap &more = {})
{
    // Default is an SQL keyword, so the column name carries its quotes here and wherever a test
    // passes it in `more`.
    QVariantMap values{{"XH", xh}, {"MC", name}, {"DBType", 0}, {"\"Default\"", 0}, {"TimeOut", 15}};
    values.insert(more);
    QStringList columns, markers;
    db::Params params;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        // Marker and parameter both take their number from the size before the insert, which keeps
        // them in step. The map is sorted by key, so without extras "Default" becomes :p0, DBType
        // :p1, MC :p2, TimeOut :p3 and XH :p4.
        markers << ":p" + QString::number(params.size());
        params.insert("p" + QString::number(params.size()), it.value());
    }
    QVERIFY2(registry().exec("insert into GG_ZT (" + columns.join(',') + ") values (" + markers.join(',') + ")", params),
             qPrintable(registry().lastError()));
}

// A registry row for a database of the test (its file, or its database on the test server).
void addSetFor(const testing::TempDatabase &database, int kind)
{
    const db::ConnectionParams &p = database.params();
    addSet(1, "本店", {{"DBType", kind}, {"DBName1", p.filePath}, {"DBName2", p.database}, {"ServerName", p.server},
                       {"UserID", p.login}});
}

// Types into the edit; Chinese text arrives from the input method, as it does for the user.
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // The new text replaces the selected old text. Typing an empty text sends no keys, so it would
    // leave the old text standing.
    edit->selectAll();
    // One character at 0x80 or above sends the whole text as a single commit; key clicks are used
    // only when every character is ASCII.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        QTest::keyClicks(edit, text);
    } else {
        QInputMethodEvent input;
        input.setCommitString(text);
        QApplication::sendEvent(edit, &input);
    }
    QTest::keyClick(edit, Qt::Key_Tab); // leaves the field: the row is posted
}

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Toggles a grid cell's check box with the space bar, as the user does.
void toggle(TFormZT_Setup &form, int row, int column)
{
    form.DBGridEh1->setFocus();
    // The space key acts on the current cell, so the cell is made current first.
    form.DBGridEh1->setCurrentIndex(form.DBGridEh1->model()->index(row, column));
    QTest::keyClick(form.DBGridEh1, Qt::Key_Space);
}

Qt::CheckState checkState(TFormZT_Setup &form, int row, int column)
{
    // A cell without a check state gives 0, which equals Qt::Unchecked, so that result alone does
    // not prove there is a check box.
    return Qt::CheckState(form.DBGridEh1->model()->index(row, column).data(Qt::CheckStateRole).toInt());
}

QString activePageText(TFormZT_Setup &form)
{
    return form.PageControl1->tabText(form.PageControl1->currentIndex());
}

// Zero-based positions in the grid's model; they have to follow any change in the order of its
// columns.
const int SqliteColumn = 3, ServerColumn = 4, DefaultColumn = 6;

void dropServerDatabase(const QString &name)
{
    // A server does not drop a database that is in use, so the program's own connection is closed
    // first and the drop runs over a separate one. The force option ends whatever sessions remain.
    FormDM->MainConnection.close();
    db::Connection server;
    if (server.open(testing::postgresServerParams()))
        server.exec("drop database if exists \"" + name + "\" with (force)");
}

// The setup window if it became the modal window while `action` ran; it is closed at once.
bool opensSetupWindow(const std::function<void()> &action)
{
    bool opened = false;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *window = qobject_cast<TFormZT_Setup *>(QApplication::activeModalWidget())) {
            opened = true;
            window->reject();
        }
    });
    // Started before the action, since nothing after the call would run while the window is open.
    // If no event loop runs, the timer is destroyed unfired on return, so its references to the
    // locals are never used late.
    closer.start(0);
    action();
    return opened;
}

} // namespace

class TestFormZTSetup : public QObject {
    Q_OBJECT
private slots:
    void addAndCreateAFormalDatabase_data() { testing::addKindRows(); }
    void addAndCreateAFormalDatabase()
    {
        KV_FETCH_KIND(kind);
        RegistryFolder folder;
        TFormZT_Setup form;
        form.show();
        QVERIFY(!form.DBEdit_ZTMC->isEnabled()); // no set to edit yet
        click(form.btAdd);
        // The first set of an empty registry gets number 1 and starts as an SQLite set.
        QCOMPARE(form.SQL_GG_ZT["XH"].asInteger(), 1);
        QCOMPARE(checkState(form, 0, SqliteColumn), Qt::Checked);
        // The page caption takes up the new name as soon as the field is left.
        type(form.DBEdit_ZTMC, "本店");
        QCOMPARE(activePageText(form), QString("请配置[本店]数据库"));

        // Twelve random hex digits keep the name apart from the databases of other runs on the
        // same server.
        const QString serverDatabase = "kvsetup_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // The apostrophe has to come through storing and revealing unchanged.
        const QString serverPassword = "pw'1"; // the test server trusts its logins: any password does
        if (kind == db::SQLite) {
            QCOMPARE(form.PageControl1->currentWidget(), form.tsAccess);
            QCOMPARE(form.btPublic->text(), QString("压缩修复数据库"));
            type(form.DBEdit_DBName1, "shop");
        } else {
            // The two kinds exclude each other: ticking the server column clears the SQLite one
            // and swaps the visible page.
            toggle(form, 0, ServerColumn);
            QCOMPARE(checkState(form, 0, SqliteColumn), Qt::Unchecked);
            QCOMPARE(form.PageControl1->currentWidget(), form.tsSQLServer);
            QVERIFY(!form.PageControl1->isTabVisible(form.PageControl1->indexOf(form.tsAccess)));
            // Both pages share one button panel, which moves to the page in use; btPublic changes
            // its caption with it.
            QCOMPARE(form.ButtonPanel->parentWidget(), form.tsSQLServer);
            QCOMPARE(form.btPublic->text(), QString("清除数据库日志"));
            const db::ConnectionParams server = testing::postgresServerParams();
            type(form.DBEdit_ServerName, server.server);
            type(form.DBEdit_DBName2, serverDatabase);
            type(form.DBEdit_UserID, server.login);
            type(form.DBEdit_UserPass, serverPassword);
            folder.ui().answer(ui::Answer::Yes); // 您确信要新建数据库吗?
        }
        click(form.btCreate0);
        QCOMPARE(folder.ui().lastText(), QString("创建正式数据库成功！"));
        // A successful creation leaves MainConnection open on the new database, so its tables can
        // be looked up at once.
        QVERIFY(FormDM->MainConnection.tableExists("GG_LSH"));

        const AccountSetRow stored = ReadAccountSets(registry()).value(0);
        QCOMPARE(stored.xh, 1);
        QCOMPARE(stored.name, QString("本店"));
        QCOMPARE(stored.dbType, kind);
        if (kind == db::SQLite) {
            QCOMPARE(stored.dbName1, QString("shop"));
            // The registry keeps the short name as typed; ResolveEmbeddedPath() turns it into the
            // path of the file.
            QVERIFY(QFileInfo::exists(ResolveEmbeddedPath("shop")));
        } else {
            QCOMPARE(stored.dbName2, serverDatabase);
            // The password must not be stored as typed, yet has to be recoverable for connecting.
            QVERIFY(IsProtectedSecret(stored.userPass));
            QCOMPARE(RevealSecret(stored.userPass, LegacySecret::Clear).value_or(QString()), serverPassword);
            dropServerDatabase(serverDatabase);
        }
    }

    void deleteAsksAndRenumbers()
    {
        RegistryFolder folder;
        addSet(1, "A");
        addSet(2, "B");
        addSet(3, "C");
        TFormZT_Setup form;
        form.show();
        // The current row decides which set the edits show and which one btDelete removes.
        form.DBGridEh1->setCurrentIndex(form.DBGridEh1->model()->index(1, 1));
        QCOMPARE(form.DBEdit_ZTMC->text(), QString("B"));

        folder.ui().answer(ui::Answer::No);
        click(form.btDelete);
        QCOMPARE(folder.ui().lastText(), QString("您确信要删除帐套[B]吗？\n\n帐套的数据库不会被删除。"));
        QCOMPARE(ReadAccountSets(registry()).size(), 3);

        folder.ui().answer(ui::Answer::Yes);
        click(form.btDelete);
        const QList<AccountSetRow> stored = ReadAccountSets(registry());
        QCOMPARE(stored.size(), 2);
        // C had number 3 and moves up to 2, so the numbers stay without a gap. The window then
        // shows C, which took the place of the deleted row.
        QCOMPARE(stored[1].name, QString("C"));
        QCOMPARE(stored[1].xh, 2);
        QCOMPARE(form.DBGridEh1->model()->rowCount(), 2);
        QCOMPARE(form.DBEdit_ZTMC->text(), QString("C"));
    }

    void openingAndClosingLeavesStoredRowsAlone()
    {
        RegistryFolder folder;
        // A date with a time and a password in plain text are both values the window shows or
        // stores in another form, so an unwanted post on closing would alter them.
        addSet(1, "老店", {{"RQ", "2009-05-01 00:00:00"}, {"UserPass", "legacy"}, {"\"Default\"", 1}});
        {
            TFormZT_Setup form;
            form.show();
            QCOMPARE(form.DBGridEh1->model()->index(0, 2).data().toString(), QString("2009-05-01"));
            QCOMPARE(form.DBEdit_UserPass->text(), QString("legacy"));
            QCOMPARE(checkState(form, 0, DefaultColumn), Qt::Checked);
            click(form.BitBtn1);
            QVERIFY(!form.isVisible());
        }
        // Read after the window is destroyed, so that anything written on its way out is seen too.
        // The grid showed only the date, but the time has to be still there.
        QCOMPARE(registry().scalar("select RQ from GG_ZT").toString(), QString("2009-05-01 00:00:00"));
        QCOMPARE(registry().scalar("select UserPass from GG_ZT").toString(), QString("legacy"));
        QVERIFY(folder.ui().shown().isEmpty());
    }

    // Every column title shows whole, and the server field has room for an address.
    void titlesAndServerFieldAreNotClipped()
    {
        RegistryFolder folder;
        // A set of the server kind, so that the page with the server field is the visible one when
        // its width is measured.
        addSet(1, "总店", {{"DBType", 1}, {"ServerName", "192.168.100.200"}});
        TFormZT_Setup form;
        form.show();
        QHeaderView *header = form.DBGridEh1->horizontalHeader();
        for (int column = 0; column < header->count(); ++column) {
            const QString title = form.DBGridEh1->model()->headerData(column, Qt::Horizontal).toString();
            // Measured in the header's own font, so the check holds whatever font the machine has.
            QVERIFY2(header->sectionSize(column) >= header->fontMetrics().horizontalAdvance(title), qPrintable(title));
        }
        QLineEdit *server = form.DBEdit_ServerName;
        // Longer than the stored value: there has to be room for a port as well.
        QVERIFY(server->width() >= server->fontMetrics().horizontalAdvance("192.168.100.200:5432"));
    }

    void tickingTheDefaultClearsTheOtherSets()
    {
        RegistryFolder folder;
        addSet(1, "A", {{"\"Default\"", 1}});
        addSet(2, "B");
        TFormZT_Setup form;
        form.show();
        toggle(form, 1, DefaultColumn);
        QCOMPARE(checkState(form, 0, DefaultColumn), Qt::Unchecked);
        QCOMPARE(checkState(form, 1, DefaultColumn), Qt::Checked);
        // Nothing is clicked to save: both rows, the ticked and the cleared one, must reach the
        // registry with the toggle itself.
        const QList<AccountSetRow> stored = ReadAccountSets(registry());
        QCOMPARE(stored[0].isDefault, 0);
        QCOMPARE(stored[1].isDefault, 1);
    }

    void maintenanceButton_data() { testing::addKindRows(); }
    void maintenanceButton()
    {
        KV_FETCH_KIND(kind);
        RegistryFolder folder;
        testing::TempDatabase database(kind);
        QVERIFY(database.connect()->exec("create table T (A int)")); // a marker the maintenance must keep: the set is
                                                                    // registered in this test's own program folder
        addSetFor(database, kind);
        TFormZT_Setup form;
        form.show();
        folder.ui().answer(ui::Answer::Yes);
        // The same button compacts the file of an SQLite set and tidies up a server database; both
        // ask first, each with its own question.
        click(form.btPublic);
        if (kind == db::SQLite) {
            QCOMPARE(folder.ui().shown().first().text, QString("您确信要压缩修复数据库吗？"));
            QCOMPARE(folder.ui().shown().first().caption, QString("提示"));
            QCOMPARE(folder.ui().lastText(), QString("压缩修复数据库成功！"));
        } else {
            QCOMPARE(folder.ui().shown().first().text, QString("您确信客户端已经全部退出了吗?"));
            QCOMPARE(folder.ui().lastText(), QString("清除数据库日志成功！已对数据库执行VACUUM整理。"));
        }
        QVERIFY(database.connect()->tableExists("T"));
    }

    void upgradeButtonConnectsTheSet_data() { testing::addKindRows(); }
    void upgradeButtonConnectsTheSet()
    {
        KV_FETCH_KIND(kind);
        RegistryFolder folder;
        testing::TempDatabase database(kind);
        QVERIFY(database.connect()->exec("create table T (A int)")); // a marker of the set: only its connection is looked at
        addSetFor(database, kind);
        // Sets the other kind, 1 for 0 and 0 for 1, so the check below passes only if the button
        // itself sets CurrentDbType.
        CurrentDbType = 1 - kind;
        TFormZT_Setup form;
        form.show();
        click(form.btUpdate);
        QCOMPARE(folder.ui().lastText(), QString("升级数据库功能尚未提供。"));
        QCOMPARE(CurrentDbType, kind);
        QVERIFY(FormDM->MainConnection.tableExists("T"));
    }

    void connectRefusals_data()
    {
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QVariantMap{{"DBName1", ""}} << "[数据库]没有填写！";
        QTest::newRow("missing file") << QVariantMap{{"DBName1", "missing"}} << "数据库%1DATA/missing.db不存在！";
        // Server and database name are given, so the login is the first value found missing.
        QTest::newRow("server without login") << QVariantMap{{"DBType", 1}, {"DBName2", "shop"}, {"ServerName", "127.0.0.1"}}
                                              << "[用户名]没有填写！";
    }
    void connectRefusals()
    {
        QFETCH(QVariantMap, row);
        QFETCH(QString, message);
        RegistryFolder folder;
        addSet(1, "本店", row);
        TFormZT_Setup form;
        form.show();
        click(form.btUpdate);
        // AppDir belongs to the folder made in this test, after the data rows are built, so the
        // path is filled in only here.
        QCOMPARE(folder.ui().lastText(), message.contains("%1") ? message.arg(AppDir) : message);
        QVERIFY(!FormDM->MainConnection.isOpen());
    }

    void loginButtonAsksForThePassword_data()
    {
        QTest::addColumn<bool>("databaseOpens");
        QTest::addColumn<QString>("typed"); // "-" cancels the prompt
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("prompt");
        const QString setPrompt = "请输入帐套[本店]的系统管理员(admin)密码：";
        const QString installationPrompt = "帐套[本店]的数据库不能打开，请输入系统管理员的初始密码：";
        QTest::newRow("the set's password") << true << "secret" << true << setPrompt;
        QTest::newRow("a wrong password") << true << "946" << false << setPrompt;
        QTest::newRow("cancelled") << true << "-" << false << setPrompt;
        // The two passwords swap roles when the database cannot be opened: 946 now opens the
        // window, and the set's own password is refused.
        QTest::newRow("no database: the installation's") << false << "946" << true << installationPrompt;
        QTest::newRow("no database: a wrong password") << false << "secret" << false << installationPrompt;
    }
    void loginButtonAsksForThePassword()
    {
        QFETCH(bool, databaseOpens);
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        RegistryFolder folder;
        AccountSetRow row;
        row.name = "本店";
        row.dbName1 = "shop";
        QVERIFY(CreateAccountDatabase(nullptr, row, {}, false, 0, "创建正式数据库"));
        // Creation leaves MainConnection open on the new database, so the set's own password can
        // be stored there, in the protected form.
        QVERIFY(FormDM->MainConnection.exec("update GG_XTBL set AdminPassword = :mm", {{"mm", ProtectPassword("secret")}}));
        // Closed again, so that the login window has to open the database named in the registry
        // and cannot use this connection.
        FormDM->MainConnection.close();
        addSet(1, "本店", {{"DBName1", databaseOpens ? "shop" : "missing"}});
        registry().close();
        // Drops the boxes shown while the database was made, so that the first one recorded below
        // is the password prompt.
        folder.ui().clear();

        InstallAccountSetup();
        TFormLogin login;
        folder.ui().input(typed == "-" ? std::nullopt : std::optional<QString>(typed));
        QCOMPARE(opensSetupWindow([&] { click(login.btAccount); }), opens);
        const QList<ui::ShownBox> &shown = folder.ui().shown();
        QCOMPARE(shown.first().kind, QString("input"));
        QTEST(shown.first().text, "prompt");
        // A cancelled prompt opens nothing but is not a refusal: it leaves one box, the prompt,
        // while a wrong password adds the message as the second.
        const bool refused = !opens && typed != "-";
        // Compares two truth values, so it also fails if the refusal appears when it should not.
        QCOMPARE(shown.last().text == "密码不正确，不能进入帐套管理！", refused);
        QCOMPARE(shown.size(), refused ? 2 : 1);
    }

    void anEmptyRegistryOpensWithoutAPassword()
    {
        RegistryFolder folder;
        // With no set registered there is no password to ask for, so the window opens directly and
        // no box is shown.
        QVERIFY(opensSetupWindow([] { TFormZT_Setup::Open(nullptr, 0); }));
        QVERIFY(folder.ui().shown().isEmpty());
    }
};

QTEST_MAIN(TestFormZTSetup)
#include "tst_formzt_setup.moc"
