/*
 * Exercises operator login end to end: checking a typed name and password on both database kinds,
 * the growing wait after wrong passwords, remembered logins and the choice of account set. Each
 * _data function supplies rows that the test of the same name fetches and runs one by one. The
 * tests build their own account set or program folder first, then insert employees or settings,
 * then call the login functions. DefaultIni and FormDM->ZTConnection are shared by the tests, and
 * the connection is used after OpenRegistry has succeeded.
 */
#include "core/Login.h"
#include "core/Passwords.h"
#include "core/Secrets.h"
#include "testing/Compare.h"
#include "testing/AccountSet.h"

#include <QtTest>

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void operatorChecks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        // Every case runs once per database kind; the prefix keeps the row names distinct, so a
        // failure shows which database it came from.
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QByteArray k = kind == db::SQLite ? "sqlite " : "postgresql ";
            // Upper case here and lower case in the next row: the administrator's name is matched
            // without regard to case.
            QTest::newRow(QByteArray(k + "admin default password").constData()) << kind << "ADMIN" << "946" << int(LoginResult::Ok) << "";
            QTest::newRow(QByteArray(k + "admin wrong").constData()) << kind << "admin" << "947" << int(LoginResult::WrongPassword) << "";
            QTest::newRow(QByteArray(k + "by login name").constData()) << kind << "lisi" << "pw1" << int(LoginResult::Ok) << "";
            // "002" is the code and "lisi" the login name of the same employee, so either one may
            // be typed.
            QTest::newRow(QByteArray(k + "by code").constData()) << kind << "002" << "pw1" << int(LoginResult::Ok) << "";
            QTest::newRow(QByteArray(k + "empty stored, empty typed").constData()) << kind << "wang" << "" << int(LoginResult::Ok) << "";
            // An empty stored password matches only an empty typed one; it does not let any text
            // through.
            QTest::newRow(QByteArray(k + "empty stored, typed").constData()) << kind << "wang" << "x" << int(LoginResult::WrongPassword) << "";
            // A clear value of older data is not compared (the set's upgrade protects it).
            QTest::newRow(QByteArray(k + "legacy clear").constData()) << kind << "zhao" << "Old1" << int(LoginResult::WrongPassword) << "";
            QTest::newRow(QByteArray(k + "legacy clear, other case").constData()) << kind << "zhao" << "old1" << int(LoginResult::WrongPassword) << "";
            QTest::newRow(QByteArray(k + "empty name").constData()) << kind << "" << "" << int(LoginResult::EmptyName) << "[登录名称]还没有填写呢!";
            QTest::newRow(QByteArray(k + "unknown").constData()) << kind << "nobody" << "" << int(LoginResult::NoSuchName) << "[登录名称]不存在,请重新填写!";
            // The typed password equals the stored empty one, so only the QY_FLAG of "F" can cause
            // the refusal. The message shows the employee's name (MC), not the login name that was
            // typed.
            QTest::newRow(QByteArray(k + "disabled").constData()) << kind << "gone" << "" << int(LoginResult::Disabled) << "员工[离职]已停止使用!";
            // "003" is the code of one enabled employee and the login name of another. Neither is
            // preferred; the login is refused.
            QTest::newRow(QByteArray(k + "two employees").constData()) << kind << "003" << "" << int(LoginResult::AmbiguousName)
                                               << "[登录名称]对应多个员工,请在员工资料中修改登录名称!";
        }
    }
    void operatorChecks()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, result);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        // The admin rows depend on this value: 946 is accepted and 947 refused.
        DefaultIni->writeString("Public", "DefaultAdminPassword", "946");
        // ID is cut from the last two characters of the code, so "002" gives "02", which the
        // CurrentOperatorId check below relies on.
        auto employee = [&](const QString &bm, const QString &mc, const QString &dl, const QString &mm, const QString &enabled) {
            set.insert("BM_YG", {{"BM", bm}, {"ID", bm.right(2)}, {"MC", mc}, {"DLMC", dl}, {"MM", mm}, {"QY_FLAG", enabled},
                                 {"BMBM", "01"}, {"QX_CD", "'XT_Log'"}, {"QX_DJ", "'XSD1'"}});
        };
        employee("002", "李四", "lisi", ProtectPassword("pw1"), "T");
        employee("004", "王五", "wang", "", "T");
        // Stored as plain text without ProtectPassword, which is why both "Old1" and "old1" are
        // expected to fail.
        employee("005", "赵六", "zhao", "Old1", "T");
        employee("006", "离职", "gone", "", "F");
        employee("007", "甲", "003", "", "T");   // login name equal to another's code
        employee("003", "乙", "yi", "", "T");
        OperatorRow row;
        QString shown;
        QCOMPARE(int(CheckOperator(set.connection(), name, password, row, shown)), result);
        // For a wrong password the expected text is empty: the result alone reports it, while the
        // other refusals bring their own message.
        QCOMPARE(shown, message);
        // ApplyOperator takes the row that CheckOperator filled, so it runs only after an Ok
        // result. It copies the employee's code, ID, department and both rights texts into the
        // current-operator values.
        if (result == int(LoginResult::Ok) && name == "lisi") {
            ApplyOperator(row, name, password);
            QCOMPARE(CurrentOperatorCode, QString("002"));
            QCOMPARE(CurrentOperatorId, QString("02"));
            QCOMPARE(CurrentOperatorDept, QString("01"));
            QCOMPARE(MenuRights, QString("'XT_Log'"));
            QCOMPARE(DocRights, QString("'XSD1'"));
        }
    }

    void adminPasswordOfTheAccountSetWins()
    {
        testing::AccountSet set(db::SQLite);
        DefaultIni->writeString("Public", "DefaultAdminPassword", "946");
        // A password stored in GG_XTBL replaces the default one: 946 is still in DefaultIni but is
        // now refused.
        set.insert("GG_XTBL", {{"DWMC", "测试公司"}, {"AdminPassword", ProtectPassword("new")}});
        OperatorRow row;
        QString shown;
        QCOMPARE(CheckOperator(set.connection(), "admin", "946", row, shown), LoginResult::WrongPassword);
        QCOMPARE(CheckOperator(set.connection(), "admin", "new", row, shown), LoginResult::Ok);
        // No employee row is inserted in this test, yet a successful administrator login still
        // fills in a name and the code "000".
        QCOMPARE(row.name, QString("管理员"));
        QCOMPARE(row.code, QString("000"));
    }

    void loginWaits_data()
    {
        QTest::addColumn<int>("wrong");
        QTest::addColumn<int>("wait");
        QTest::newRow("none yet") << 0 << 0;
        QTest::newRow("four") << 4 << 0;
        // From the fifth wrong try on, the wait is 2^(n-5) seconds: 5 gives 1, 7 gives 4, 10 gives
        // 32. Eleven would give 64 and is cut to the longest wait.
        QTest::newRow("five") << 5 << 1;
        QTest::newRow("six") << 6 << 2;
        QTest::newRow("seven") << 7 << 4;
        QTest::newRow("ten") << 10 << 32;
        QTest::newRow("eleven: the longest") << 11 << LongestLoginWait;
        // Plain doubling would reach 2^35 here, too large for a 32-bit int, so the limit has to
        // hold without computing that power.
        QTest::newRow("forty") << 40 << LongestLoginWait;
    }
    void loginWaits()
    {
        QFETCH(int, wrong);
        QTEST(LoginWaitAfter(wrong), "wait");
    }

    // Five wrong passwords go by; after them a try, even with the right password, waits and is
    // refused unchecked, also after the registry was closed (a restart), and the log names the
    // wait. Once the wait is over the right password logs in and clears the count.
    void wrongPasswordsMakeTheLoginWait_data() { testing::addKindRows(); }
    void wrongPasswordsMakeTheLoginWait()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        VERIFY_OK(OpenRegistry());
        set.insert("BM_YG", {{"BM", "002"}, {"ID", "02"}, {"MC", "李四"}, {"DLMC", "lisi"}, {"MM", ProtectPassword("pw1")}, {"QY_FLAG", "T"}});
        OperatorRow row;
        QString shown;
        // The fifth try is still answered as a wrong password; it starts the wait that the next
        // try meets.
        for (int i = 0; i < FreeLoginTries; ++i)
            QCOMPARE(int(CheckOperator(set.connection(), "lisi", "bad", row, shown)), int(LoginResult::WrongPassword));
        // The text spells out 5 tries and 1 second, so it must change along with FreeLoginTries or
        // the first wait.
        QCOMPARE(set.scalar("select CONTENT from GG_LOG where BM='002'").toString(), QString("登录密码连续错误5次，下次须等待1秒"));
        FormDM->ZTConnection.close();
        // The wrong tries used the login name and this one uses the code: the count belongs to the
        // employee, so switching names does not escape the wait.
        QCOMPARE(int(CheckOperator(set.connection(), "002", "pw1", row, shown)), int(LoginResult::MustWait));
        QCOMPARE(shown, QString("登录密码错误次数过多，请1秒后再试！"));
        // 100 ms more than the one-second wait.
        QTest::qSleep(1100);
        QCOMPARE(int(CheckOperator(set.connection(), "lisi", "pw1", row, shown)), int(LoginResult::Ok));
        // Had the count stayed at five, this would be the sixth wrong try and the next login would
        // have to wait two seconds.
        QCOMPARE(int(CheckOperator(set.connection(), "lisi", "bad", row, shown)), int(LoginResult::WrongPassword));
        QCOMPARE(int(CheckOperator(set.connection(), "lisi", "pw1", row, shown)), int(LoginResult::Ok)); // the count starts again

        // The wait doubles from the last wrong password and stops at the longest.
        const QString key = LoginTriesKey(set.connection());
        // Passing a fixed time in lets the longer waits be checked without sleeping.
        const QDateTime t0 = QDateTime::currentDateTime();
        // The count starts from zero after the successful login above, so seven wrong tries give 4
        // seconds: 1 is left after 3 seconds and 0 after 4.
        for (int i = 0; i < 7; ++i)
            CountLoginTry(key, "002", false, t0);
        QCOMPARE(LoginWaitLeft(key, "002", t0.addSecs(3)), 1);
        QCOMPARE(LoginWaitLeft(key, "002", t0.addSecs(4)), 0);
        QCOMPARE(LoginWaitLeft(key, "000", t0), 0); // another login is free
        // Tries are counted even while a wait is running. Seventeen in all would double to 4096
        // seconds, but the wait ends at 60.
        for (int i = 0; i < 10; ++i)
            CountLoginTry(key, "002", false, t0);
        QCOMPARE(LoginWaitLeft(key, "002", t0.addSecs(59)), 1);
        QCOMPARE(LoginWaitLeft(key, "002", t0.addSecs(60)), 0);
    }

    void rememberedLogins()
    {
        testing::ProgramFolder folder;
        VERIFY_OK(OpenRegistry());
        db::Connection &zt = FormDM->ZTConnection;
        VERIFY_OK(EnsureAdministratorLogin(zt));
        QCOMPARE(zt.scalar("select JZMM from GG_DL where BM='000'").toString(), QString("T"));
        // The raw column value is read to show that it is stored protected, and that
        // RememberedPassword can turn it back into the password.
        const QString stored = zt.scalar("select MM from GG_DL where BM='000'").toString();
        QVERIFY(IsProtectedSecret(stored));
        QCOMPARE(RememberedPassword(stored), QString("946"));

        // Filled by position: code, ID, name, department. A change in the field order of
        // OperatorRow would break this silently.
        OperatorRow row{"002", "02", "李四", "01", {}, {}, {}, {}};
        VERIFY_OK(RememberLogin(zt, row, "lisi", "pw1", true));
        QCOMPARE(RememberedPassword(zt.scalar("select MM from GG_DL where BM='002'").toString()), QString("pw1"));
        // Not remembering keeps the employee's row but empties MM and sets JZMM to "F". The count
        // of 2 below is this row plus the administrator's.
        VERIFY_OK(RememberLogin(zt, row, "lisi", "pw1", false));
        QCOMPARE(zt.scalar("select MM from GG_DL where BM='002'").toString(), QString());
        QCOMPARE(zt.scalar("select JZMM from GG_DL where BM='002'").toString(), QString("F"));
        QCOMPARE(zt.scalar("select count(*) from GG_DL").toInt(), 2);
        VERIFY_OK(EnsureAdministratorLogin(zt)); // not empty: nothing added
        QCOMPARE(zt.scalar("select count(*) from GG_DL").toInt(), 2);
    }

    void accountSetListAndSite()
    {
        testing::ProgramFolder folder;
        VERIFY_OK(OpenRegistry());
        db::Connection &zt = FormDM->ZTConnection;
        // "Default" is an SQL keyword and must stay quoted as a column name.
        QVERIFY(zt.exec("insert into GG_ZT (XH, MC, RQ, DBType, \"Default\") values (1, 'A', '2009-05-01 00:00:00', 0, 1)"));
        QVERIFY(zt.exec("insert into GG_ZT (XH, MC, RQ, DBType, \"Default\") values (2, 'B', '2020-05-01 00:00:00', 1, 1)"));
        QVERIFY(zt.exec("insert into GG_ZT (XH, MC, RQ, DBType, \"Default\") values (3, 'C', '2020-05-01 00:00:00', 0, 0)"));
        VERIFY_OK(PrepareAccountSetList(zt));
        QCOMPARE(zt.scalar("select RQ from GG_ZT where MC='A'").toString().left(10), QString("2009-05-01")); // kept
        const QList<AccountSetRow> rows = ReadAccountSets(zt);
        // Both A and B are marked; the result is a zero-based position in the list, so 1 means B.
        QCOMPARE(PreselectedAccountSet(rows), 1); // the last one marked
        // In both cases the text is the DBType digit followed by the second argument: 1 and 1 give
        // "11", 0 and 2 give "02".
        QCOMPARE(LoginDocNumberSite(rows[1].dbType, 1), QString("11"));
        QCOMPARE(LoginDocNumberSite(rows[2].dbType, 2), QString("02"));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
