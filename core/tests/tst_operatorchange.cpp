/*
 * Fills in the operator dialogs for re-login, password change and screen lock, clicks btOK, and
 * checks the dialog result, the collected messages, the log rows and the global operator state.
 * Shop prepares an account set and logs an employee in through HandOverOperator, so that a test
 * starts from a known operator with an empty log and no messages. The operator is global state
 * which the dialogs read, so the login has to come before a dialog is created. The lock screen
 * wait has its own account set, with the registry opened before the login.
 */
#include "core/OperatorChange.h"
#include "core/Login.h"
#include "core/Passwords.h"
#include "core/Settings.h"
#include "core/forms/FormOperatorDialogs.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// An account set with the initial administrator password "946" (AdminPassword still empty), the
// employee 002 "李四" (login "lisi", password "pw1" protected) and 003 "王五" (password "old");
// 002 is logged in.
struct Shop {
    testing::AccountSet set;
    explicit Shop(int kind) : set(kind)
    {
        DefaultIni->writeString("Public", "DefaultAdminPassword", "946");
        // With AdminPassword empty, the DefaultAdminPassword setting is the password that lets the
        // administrator in; the tests below log in as "admin" with it.
        set.insert("GG_XTBL", {{"DWMC", "本店"}, {"AdminPassword", ""}});
        // The rights columns hold different values, so a test can tell them apart later:
        // MenuRights must come back as 'XT_Log' from QX_CD and DocRights as 'XSD1' from QX_DJ.
        set.insert("BM_YG", {{"BM", "002"}, {"ID", "02"}, {"MC", "李四"}, {"DLMC", "lisi"}, {"MM", ProtectPassword("pw1")},
                             {"QY_FLAG", "T"}, {"BMBM", "01"}, {"QX_CD", "'XT_Log'"}, {"QX_DJ", "'XSD1'"},
                             {"QX_BM", "'01'"}, {"QX_QT", "'SEE_CB'"}});
        set.insert("BM_YG", {{"BM", "003"}, {"ID", "03"}, {"MC", "王五"}, {"DLMC", "wangwu"}, {"MM", ProtectPassword("old")}, {"QY_FLAG", "T"}});
        logIn("lisi", "pw1");
    }
    // Goes through HandOverOperator so that the globals are filled as in a real login, then
    // deletes the log rows and messages this caused. By default a failing QCOMPARE returns from
    // this function only, so the calling test still runs on with the failure recorded.
    void logIn(const QString &name, const QString &password)
    {
        QString message;
        QCOMPARE(HandOverOperator(set.connection(), name, password, message), LoginResult::Ok);
        set.connection().exec("delete from GG_LOG");
        set.ui().clear();
    }
    // Gives the log in the order of writing as "code:content", for example "000:进入系统(后台)".
    QStringList log()
    {
        QStringList rows;
        set.connection().forEachRow("select BM, CONTENT from GG_LOG order by ID", {}, [&](const db::Row &q) {
            rows << q.value(0).toString() + ":" + q.value(1).toString();
        });
        return rows;
    }
};

} // namespace

class TestOperatorChange : public QObject {
    Q_OBJECT
private slots:
    void reLoginAsOneselfLogsLeavingAndEntering_data() { testing::addKindRows(); }
    void reLoginAsOneselfLogsLeavingAndEntering()
    {
        KV_FETCH_KIND(kind);
        Shop shop(kind);
        TFormReLogin dialog;
        dialog.Edit_LoginName->setText("lisi");
        dialog.Edit_Password->setText("pw1");
        dialog.btOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The order matters: leaving is logged before entering, even when the operator is replaced
        // by himself.
        QCOMPARE(shop.log(), (QStringList{"002:退出系统(后台)", "002:进入系统(后台)"}));
        QCOMPARE(CurrentOperatorCode, QString("002"));
        QVERIFY(!CostHidden);
        QVERIFY(shop.set.ui().shown().isEmpty());
    }

    void administratorAfterAnEmployeeKeepsNothingOfHis()
    {
        Shop shop(db::SQLite);
        TFormReLogin dialog;
        // Typed in capitals here and in small letters in the other tests, so the administrator's
        // login name has to match in either case.
        dialog.Edit_LoginName->setText("ADMIN");
        dialog.Edit_Password->setText("946");
        dialog.btOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(CurrentOperatorCode, QString("000"));
        QCOMPARE(CurrentOperatorName, QString("管理员"));
        // Shop's employee has values for the id, the department and the rights, so an empty string
        // here shows that the change of operator cleared them.
        for (const QString &left : {CurrentOperatorId, CurrentOperatorDept, MenuRights, DocRights, DeptRights, OtherRights})
            QVERIFY2(left.isEmpty(), qPrintable(left));
        QCOMPARE(shop.log(), (QStringList{"002:退出系统(后台)", "000:进入系统(后台)"}));
    }

    void refusalsLeaveTheOperatorInPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // The password of this row is right for 002, so the refusal can only come from the missing
        // name.
        QTest::newRow("empty name") << "" << "pw1" << "[登录名称]还没有填写呢!";
        QTest::newRow("unknown") << "zhao" << "pw1" << "[登录名称]不存在,请重新填写!";
        QTest::newRow("wrong password") << "admin" << "x" << "[登录密码]不正确,请重新填写!";
    }
    void refusalsLeaveTheOperatorInPlace()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        Shop shop(db::SQLite);
        TFormReLogin dialog;
        dialog.Edit_LoginName->setText(name);
        dialog.Edit_Password->setText(password);
        dialog.btOK->click();
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(shop.set.ui().texts(), QStringList{message});
        // A refused attempt must change nothing: code and rights stay those of 002, and no leaving
        // row is written for a handover that did not happen.
        QCOMPARE(CurrentOperatorCode, QString("002"));
        QCOMPARE(MenuRights, QString("'XT_Log'"));
        QVERIFY(shop.log().isEmpty());
    }

    void thirdWrongPasswordClosesTheDialog()
    {
        Shop shop(db::SQLite);
        TFormReLogin dialog;
        dialog.Edit_LoginName->setText("admin");
        dialog.Edit_Password->setText("wrong");
        dialog.btOK->click();
        dialog.btOK->click();
        QCOMPARE(dialog.result(), 0);
        dialog.btOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(shop.set.ui().texts().size(), 2); // the third closes without a message
        QCOMPARE(CurrentOperatorCode, QString("002"));
        QCOMPARE(DocRights, QString("'XSD1'"));
        QVERIFY(CurrentPasswordMatches("pw1"));
    }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("storedSql");
        // storedSql reads the place where the new password must land: BM_YG.MM for an employee,
        // GG_XTBL.AdminPassword for the administrator.
        QTest::newRow("protected password of an employee") << "wangwu" << "old" << "select MM from BM_YG where BM='003'";
        QTest::newRow("administrator on the initial password") << "admin" << "946" << "select AdminPassword from GG_XTBL";
    }
    void passwordChange()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, storedSql);
        Shop shop(db::SQLite);
        shop.logIn(login, password);
        // True in both rows, as nobody has set AdminPassword yet; after the change it stays true
        // for the employee and turns false for the administrator.
        QVERIFY(AdministratorUsesInitialPassword(shop.set.connection()));
        TFormChangePass dialog;
        QCOMPARE(dialog.windowTitle(), "登录密码修改 - " + CurrentOperatorName);
        // Clears the messages first, so the text returned belongs to this attempt and not to an
        // earlier one.
        auto attempt = [&](const QString &old, const QString &fresh, const QString &verify) {
            shop.set.ui().clear();
            dialog.Edit_Old->setText(old);
            dialog.Edit_New->setText(fresh);
            dialog.Edit_Verify->setText(verify);
            dialog.btOK->click();
            return shop.set.ui().lastText();
        };
        QCOMPARE(attempt("bad", "n1", "n1"), QString("[原密码]错，请重新填写！"));
        QCOMPARE(attempt(password, "", ""), QString("[新密码]还没有填写呢！"));
        // The two differ in letter case only, so the comparison has to be exact.
        QCOMPARE(attempt(password, "n1", "N1"), QString("[新密码]与[验证密码]不一致！，请重新填写！"));
        // After three refusals the stored value is still empty for the administrator and still
        // filled for the employee.
        QCOMPARE(shop.set.scalar(storedSql).toString().isEmpty(), login == "admin");
        // The quote in the new password shows that it reaches the database unharmed;
        // PasswordMatches checks the stored value below.
        QCOMPARE(attempt(password, "n1'x", "n1'x"), QString("密码更改成功！"));
        const QString stored = shop.set.scalar(storedSql).toString();
        QVERIFY(IsProtectedPassword(stored));
        QVERIFY(PasswordMatches("n1'x", stored));
        QCOMPARE(AdministratorUsesInitialPassword(shop.set.connection()), login != "admin");
        QCOMPARE(dialog.result(), 0); // stays open until 退出

        // The lock takes the new password only.
        TFormLockScreen lock;
        lock.Edit_Password->setText(password);
        shop.set.ui().clear();
        lock.btOK->click();
        QCOMPARE(lock.result(), 0);
        QCOMPARE(shop.set.ui().texts(), QStringList{"密码错,请重新填写！"});
        QTest::keyClick(lock.Edit_Password, Qt::Key_Escape); // leaves it locked
        QCOMPARE(lock.result(), 0);
        lock.Edit_Password->setText("n1'x");
        lock.btOK->click();
        QCOMPARE(lock.result(), int(QDialog::Accepted));
    }

    // The lock screen counts wrong passwords as the login does: after five, even the right one
    // waits; once the wait is over it unlocks.
    void lockScreenWaitsAfterWrongPasswords()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        VERIFY_OK(OpenRegistry());
        set.insert("BM_YG", {{"BM", "002"}, {"ID", "02"}, {"MC", "李四"}, {"DLMC", "lisi"}, {"MM", ProtectPassword("pw1")}, {"QY_FLAG", "T"}});
        QString message;
        QCOMPARE(HandOverOperator(set.connection(), "lisi", "pw1", message), LoginResult::Ok);
        TFormLockScreen lock;
        // These tries are answered at once with the plain message; the wait starts with the next
        // one.
        for (int i = 0; i < FreeLoginTries; ++i) {
            lock.Edit_Password->setText("bad");
            lock.btOK->click();
            QCOMPARE(set.ui().lastText(), QString("密码错,请重新填写！"));
        }
        lock.Edit_Password->setText("pw1");
        lock.btOK->click();
        QCOMPARE(lock.result(), 0);
        QCOMPARE(set.ui().lastText(), QString("登录密码错误次数过多，请1秒后再试！"));
        // Just over the one second named in the message. The edit still holds the right password,
        // so a click is enough.
        QTest::qSleep(1100);
        lock.btOK->click();
        QCOMPARE(lock.result(), int(QDialog::Accepted));
    }

    void loginStateKeepsOnlyADigest()
    {
        Shop shop(db::SQLite);
        QVERIFY(IsProtectedPassword(CurrentPassword));
        QVERIFY(!CurrentPassword.contains("pw1"));
    }
};

QTEST_MAIN(TestOperatorChange)
#include "tst_operatorchange.moc"
