/*
 * Checks moving a running program from one account set to another through the dialog: a good login
 * in the chosen set moves the main connection and the globals for set, operator and document site,
 * and a failed one leaves them as they were. TwoSets prepares the starting state with an operator
 * logged in to the first set; fill() and a click on btLogin then do the work. The fourth wrong
 * password ends the process, so that case runs in a child started from the same executable, which
 * main() recognises by an environment variable.
 */
#include "core/AccountDbCreation.h"
#include "core/OperatorChange.h"
#include "core/Passwords.h"
#include "core/forms/FormChangeZT.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// A registry with the embedded set "本店" (the program's set, 李四 logged in with "pw1") and a
// second set of the kind under test where 李四's password is "pw2": "分店" embedded, or "总店" on
// the server.
struct TwoSets {
    // Declared first, so it exists before the constructor opens the registry and is destroyed
    // after the server database.
    testing::ProgramFolder folder;
    std::unique_ptr<testing::TempDatabase> server;

    explicit TwoSets(int secondKind)
    {
        VERIFY_OK(OpenRegistry());
        db::Connection &zt = FormDM->ZTConnection;
        // The second set is made first because CreateAccountDatabase leaves FormDM->MainConnection
        // on the database it has made. Making 本店 last puts the main connection on "shop", where
        // the login below needs the password "pw1".
        if (secondKind == db::SQLite) {
            createEmbedded("分店", "branch", "pw2");
            QVERIFY(zt.exec("insert into GG_ZT (XH, MC, DBType, DBName1, TimeOut, \"Default\", ZTType) values (2, '分店', 0, 'branch', 0, 0, 1)"));
        } else {
            server = std::make_unique<testing::TempDatabase>(db::PostgreSQL);
            std::unique_ptr<db::Connection> c = server->connect();
            // These three tables, not a complete account set, are enough for the switch to the
            // server.
            for (const char *table : {"BM_YG", "GG_XTBL", "GG_LOG"})
                QVERIFY2(c->exec(CreateTableSql(*testing::ShippedDictionary().table(table), db::PostgreSQL)), qPrintable(c->lastError()));
            addEmployee(*c, "pw2");
            const db::ConnectionParams &p = server->params();
            QVERIFY(zt.exec("insert into GG_ZT (XH, MC, DBType, DBName2, ServerName, UserID, UserPass, TimeOut, \"Default\", ZTType) "
                            "values (2, '总店', 1, :db, :server, :user, '', 5, 0, 0)",
                            {{"db", p.database}, {"server", p.server}, {"user", p.login}}));
        }
        createEmbedded("本店", "shop", "pw1");
        QVERIFY(zt.exec("insert into GG_ZT (XH, MC, DBType, DBName1, TimeOut, \"Default\", ZTType) values (1, '本店', 0, 'shop', 0, 1, 0)"));
        CurrentAccountSet = "本店";
        CurrentDbType = 0;
        // None of the sets here yields "00", so a failed attempt that touched the site would show.
        DocNumberSite = "00";
        OperatorRow row;
        QString message;
        QCOMPARE(CheckOperator(FormDM->MainConnection, "lisi", "pw1", row, message), LoginResult::Ok);
        ApplyOperator(row, "lisi", "pw1");
        // Drops the boxes recorded during preparation, so the tests count only their own.
        folder.ui().clear();
    }
    static void addEmployee(db::Connection &c, const QString &password)
    {
        // The tripled quotes in the SQL store the right with quotes around it, as 'XT_Log'. The
        // password is stored in its protected form, which is why the tests compare it through
        // PasswordMatches.
        QVERIFY2(c.exec("insert into BM_YG (BM, ID, MC, DLMC, MM, QY_FLAG, BMBM, QX_CD) values ('002', '02', '李四', 'lisi', :mm, 'T', '01', "
                        "'''XT_Log''')", {{"mm", ProtectPassword(password)}}), qPrintable(c.lastError()));
    }
    static void createEmbedded(const QString &name, const QString &file, const QString &password)
    {
        AccountSetRow row;
        row.name = name;
        row.dbName1 = file;
        QVERIFY(CreateAccountDatabase(nullptr, row, {}, false, 0, {}));
        addEmployee(FormDM->MainConnection, password);
    }
    QString programDatabase() const
    {
        // Asks the connection itself and not CurrentAccountSet, so a test notices when the two
        // disagree. For an embedded set the answer is the file name without folder and suffix,
        // such as "shop" or "branch".
        const db::ConnectionParams &p = FormDM->MainConnection.params();
        return p.kind == db::SQLite ? QFileInfo(p.filePath).baseName() : p.database;
    }
};

void fill(TFormChangeZT &dialog, int set, const QString &name, const QString &password)
{
    // Index 0 is 本店 and index 1 the second set, although the second set's row is inserted first.
    dialog.ComboBox_ZT->setCurrentIndex(set);
    dialog.Edit_LoginName->setText(name);
    dialog.Edit_Password->setText(password);
}

// The child process of fourthWrongPasswordEndsTheProgram: prints what it saw, ends with 7 when the
// program was not ended.
int fourWrongPasswords()
{
    TwoSets sets(db::SQLite);
    TFormChangeZT dialog;
    fill(dialog, 1, "lisi", "bad");
    for (int attempt = 1; attempt <= 4; ++attempt) {
        dialog.btLogin->click();
        printf("after %d: %lld boxes\n", attempt, qlonglong(sets.folder.ui().shown().size()));
        // Output to a pipe is buffered. Flushing each line hands it to the parent before the next
        // click, which may end the process.
        fflush(stdout);
    }
    return 7;
}

} // namespace

class TestFormChangeZT : public QObject {
    Q_OBJECT
private slots:
    void switchToTheSecondSet_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("site");
        // In these tests the site is XH followed by DBType: 2 and 0 give "20", 2 and 1 give "21",
        // and the return to 本店 with 1 and 0 gives "10".
        QTest::newRow("embedded") << int(db::SQLite) << "20";
        QTest::newRow("server") << int(db::PostgreSQL) << "21";
    }
    void switchToTheSecondSet()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, site);
        TwoSets sets(kind);
        TFormChangeZT dialog;
        QCOMPARE(dialog.ComboBox_ZT->currentText(), QString("本店"));
        QCOMPARE(dialog.Edit_LoginName->text(), QString("lisi"));
        QVERIFY(dialog.Edit_Password->text().isEmpty());
        fill(dialog, 1, "lisi", "pw2");
        dialog.btLogin->click();
        QCOMPARE(dialog.SwitchResult, int(TFormChangeZT::Switched));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(DocNumberSite, site);
        QCOMPARE(CurrentDbType, kind);
        QCOMPARE(CurrentAccountSet, kind == db::SQLite ? QString("分店") : QString("总店"));
        QCOMPARE(FormDM->MainConnection.kind(), db::Kind(kind));
        // Only the second set stores "pw2" for employee 002, so this proves which database the
        // connection reaches.
        QVERIFY(PasswordMatches("pw2", FormDM->MainConnection.scalar("select MM from BM_YG where BM='002'").toString()));
        QVERIFY(CurrentPasswordMatches("pw2"));

        // The administrator becomes "000" without rights, as at login.
        TFormChangeZT again;
        DefaultIni->writeString("Public", "DefaultAdminPassword", "946");
        // Goes back to the first set as the administrator, so nothing of 李四's rights or department
        // may be left afterwards.
        fill(again, 0, "Admin", "946");
        again.btLogin->click();
        QCOMPARE(again.SwitchResult, int(TFormChangeZT::Switched));
        QCOMPARE(CurrentOperatorCode, QString("000"));
        QVERIFY(MenuRights.isEmpty() && CurrentOperatorDept.isEmpty());
        QCOMPARE(sets.programDatabase(), QString("shop"));
        QCOMPARE(DocNumberSite, QString("10"));
    }

    void failedAttemptChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // The password "pw1" is right in the set in use but wrong in the chosen one, so the check
        // has to read the chosen set.
        QTest::newRow("wrong password") << "lisi" << "pw1" << "[登录密码]不正确,请重新填写!";
        QTest::newRow("unknown") << "zhao" << "pw2" << "[登录名称]不存在,请重新填写!";
        QTest::newRow("empty name") << "" << "pw2" << "[登录名称]还没有填写呢!";
    }
    void failedAttemptChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        TwoSets sets(db::SQLite);
        {
            // The inner block destroys the dialog before the state is compared, so the checks
            // below also cover what its destructor does.
            TFormChangeZT dialog;
            fill(dialog, 1, name, password);
            dialog.btLogin->click();
            QCOMPARE(sets.folder.ui().texts(), QStringList{message});
            dialog.reject();
            QCOMPARE(dialog.SwitchResult, int(TFormChangeZT::NothingChanged));
        }
        QCOMPARE(sets.programDatabase(), QString("shop"));
        QVERIFY(FormDM->MainConnection.isOpen());
        QCOMPARE(CurrentAccountSet, QString("本店"));
        QCOMPARE(CurrentOperatorCode, QString("002"));
        QCOMPARE(DocNumberSite, QString("00"));
        QVERIFY(CurrentPasswordMatches("pw1"));
    }

    void leavingAfterTheSetupWindowRestoresTheProgramsSet()
    {
        TwoSets sets(db::SQLite);
        DefaultIni->writeString("Public", "DefaultAdminPassword", "946");
        // Queued before the click, because the prompt comes up inside it.
        sets.folder.ui().input(QString("946")); // the setup window's administrator prompt
        TFormChangeZT dialog;
        bool setupShown = false;
        // The setup window moves the program's connection for its work, then is closed.
        QTimer::singleShot(0, [&] {
            // The click on btAccount does not return while the setup window is open. This code
            // runs in that window's event loop and closes it from there.
            QWidget *setup = QApplication::activeModalWidget();
            setupShown = setup && setup != &dialog;
            FormDM->MainConnection.close();
            QVERIFY(FormDM->MainConnection.open(db::ConnectionParams::sqliteFile(ResolveEmbeddedPath("branch"))));
            if (setup)
                setup->close();
        });
        dialog.btAccount->click();
        QVERIFY(setupShown);
        // Coming back from the setup window restores nothing yet; that happens with reject()
        // below.
        QCOMPARE(sets.programDatabase(), QString("branch"));
        dialog.reject();
        QCOMPARE(dialog.SwitchResult, int(TFormChangeZT::NothingChanged));
        QCOMPARE(sets.programDatabase(), QString("shop"));
        QVERIFY(FormDM->MainConnection.isOpen());
    }

    void fourthWrongPasswordEndsTheProgram()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KV_FOUR_WRONG_PASSWORDS", "1");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath());
        QVERIFY(child.waitForFinished(30000));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(output.contains("after 3: 3 boxes"), qPrintable(output)); // three messages
        QVERIFY2(!output.contains("after 4"), qPrintable(output));         // the fourth ended it
        // A normal exit with 0 tells the intended end from a crash and from the 7 that
        // fourWrongPasswords returns when it survives.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    // Both ways need the application object, since the child builds dialogs too. The branch has to
    // come before qExec, or the child would run the tests and start children of its own;
    // QTEST_MAIN leaves no place for it.
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KV_FOUR_WRONG_PASSWORDS"))
        return fourWrongPasswords();
    TestFormChangeZT test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formchangezt.moc"
