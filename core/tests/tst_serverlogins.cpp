/*
 * Fills in and clicks the user manager window as an operator would, then checks the outcome at the
 * PostgreSQL server itself: the stored verifier, what a new login may do, and what the server log
 * contains. ServerDatabase supplies a temporary database with an administrator connection and
 * removes the roles a test has listed in it. A role name should therefore be listed before the
 * window creates it, so that a test that stops halfway still cleans up. Tests that need a server
 * skip themselves when none is configured, while the refusals for an embedded set run on SQLite.
 */
#include "core/ServerLogins.h"
#include "core/StoreUploadLogins.h"
#include "core/TextDigest.h"
#include "core/forms/FormUserManager.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"

#include <QFile>
#include <QLineEdit>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// Whether the stored SCRAM-SHA-256 verifier ("SCRAM-SHA-256$iterations:salt$StoredKey:ServerKey")
// accepts the password: the check a server with scram-sha-256 authentication makes.
bool scramAccepts(const QString &verifier, const QString &password)
{
    const QStringList parts = verifier.split(QLatin1Char('$'));
    if (parts.size() != 3 || parts[0] != QLatin1String("SCRAM-SHA-256"))
        return false;
    // value() gives an empty string for a piece that is not there, so a malformed verifier does
    // not run past the end of these lists.
    const QStringList cost = parts[1].split(QLatin1Char(':'));
    const QStringList keys = parts[2].split(QLatin1Char(':'));
    // The salted password is PBKDF2 with HMAC-SHA-256 over the UTF-8 password, using the salt and
    // iteration count stored in the verifier and cut to the 32 bytes of one SHA-256 digest.
    const QByteArray salted = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                                                  QByteArray::fromBase64(cost.value(1).toLatin1()), cost.value(0).toInt(), 32);
    // Qt takes the message first and the key second, so "Client Key" is the message and the salted
    // password is the key. Swapping them gives a different digest and no password would match.
    const QByteArray clientKey = QMessageAuthenticationCode::hash("Client Key", salted, QCryptographicHash::Sha256);
    // StoredKey is the SHA-256 of the client key. Comparing it is enough to judge the password, so
    // ServerKey is not looked at.
    return QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256) == QByteArray::fromBase64(keys.value(0).toLatin1());
}

// The order of the members matters: admin connects to database, so it is declared after it and
// destroyed before it. The destructor body runs while both still exist, which the role clean-up
// needs. PostgreSQL roles belong to the whole server and would outlive the temporary database.
struct ServerDatabase {
    testing::TempDatabase database{db::PostgreSQL};
    std::unique_ptr<db::Connection> admin = database.connect();
    QStringList roles;
    ~ServerDatabase()
    {
        // The group role goes last, after the logins listed by the test.
        roles << DataGroupRole(admin->params().database);
        for (const QString &role : roles) {
            // PostgreSQL refuses to drop a role that still holds rights or objects, so these go
            // first. The results are ignored because a role may never have been made, and the
            // names are quoted because one of them contains both kinds of quotes.
            admin->tryExec("drop owned by " + QuotedIdentifier(role));
            admin->tryExec("drop role if exists " + QuotedIdentifier(role));
        }
    }
    QString storedVerifier(const QString &role)
    {
        // pg_authid is readable by superusers only, so this goes through the administrator
        // connection.
        return admin->scalar("select rolpassword from pg_authid where rolname=:r", {{"r", role}}).toString();
    }
};

} // namespace

class TestServerLogins : public QObject {
    Q_OBJECT
private slots:
    void newLoginConnectsWithItsPassword_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("sent"); // what the programs send for it
        // Both kinds of quotes in name and password show that neither breaks out of an SQL
        // identifier or literal, nor out of the connection settings.
        QTest::newRow("quotes") << "shop'o\"ne" << "p'w\"1" << "p'w\"1";
        // For a login name that contains MD5, in either case, the programs send the upper-case MD5
        // hex of the password. The server must then hold a verifier of that digest and not of the
        // typed password.
        QTest::newRow("MD5 name") << "tillMD5" << "pw2" << MD5HexUpper("pw2");
        QTest::newRow("md5 in lower case is MD5 too") << "tillmd5" << "pw3" << MD5HexUpper("pw3");
    }
    void newLoginConnectsWithItsPassword()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, sent);
        testing::ProgramFolder folder;
        ServerDatabase server;
        server.roles << name;
        // Any table of the server database shows the group's data rights; the login's own table is refused.
        QVERIFY(server.admin->exec("create table GOODS (BM varchar(10))") && server.admin->exec("insert into GOODS values ('01')"));
        // The session's statements go to the server log, where the test looks for the password.
        const bool logged = server.admin->exec("set log_statement = 'all'");

        TFormUserManager manager(nullptr, *server.admin);
        manager.LabeledEdit_N1->setText(name);
        manager.LabeledEdit_P1->setText(password);
        manager.LabeledEdit_V1->setText(password);
        manager.BitBtn11->click();
        QCOMPARE(folder.ui().lastText(), QString("新建用户成功！"));

        const QString verifier = server.storedVerifier(name);
        QVERIFY2(scramAccepts(verifier, sent), qPrintable(verifier));
        // A wrong password has to fail, or the check above would prove nothing.
        QVERIFY(!scramAccepts(verifier, password + "x"));
        // Host and database stay those of the administrator; only login and password change. The
        // password is the form the programs send, so for the MD5 rows it is the digest.
        db::ConnectionParams own = server.admin->params();
        own.login = name;
        own.password = sent;
        db::Connection login;
        QVERIFY2(login.open(own), qPrintable(login.lastError()));
        QCOMPARE(login.scalar("select count(*) from GOODS").toInt(), 1); // data rights through the group
        QVERIFY(!login.exec("drop table GOODS"));                        // no ownership
        QVERIFY(!login.exec("create table MINE (a int)"));
        login.close();

        // The password change connects with the old password, then sets the new one.
        manager.LabeledEdit_N2->setText(name);
        manager.LabeledEdit_O->setText(password);
        manager.LabeledEdit_N->setText("n'1");
        manager.LabeledEdit_V2->setText("n'1");
        manager.BitBtn21->click();
        QCOMPARE(folder.ui().lastText(), QString("修改密码成功！"));
        // The rule for MD5 names holds for a changed password too: tillmd5 gets a verifier of
        // MD5HexUpper("n'1"), while shop'o"ne gets one of n'1 itself.
        QVERIFY(scramAccepts(server.storedVerifier(name), name.toUpper().contains("MD5") ? MD5HexUpper("n'1") : "n'1"));

        const QString dataDir = server.admin->scalar("show data_directory").toString();
        // The log is expected next to the data directory. Where it cannot be opened, or
        // log_statement could not be set, this last check is left out and the test still passes.
        QFile log(dataDir + "/../server.log");
        if (logged && log.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(log.readAll());
            // Thirty characters reach past the fixed start into the random salt. With 4096
            // iterations, "SCRAM-SHA-256$4096:" takes 19 of them and 11 belong to the salt, so the
            // match can only come from this login's verifier.
            QVERIFY(text.contains(verifier.left(30))); // the statements were logged
            // The password is searched for with the quotes of an SQL literal, since a short text
            // such as pw2 could turn up elsewhere in the log by chance.
            QVERIFY(!text.contains("'" + password + "'") && !text.contains(password.toHtmlEscaped() + "'"));
            QVERIFY(!text.contains(sent + "'"));
        }
    }

    // A store's login given the head-office upload through the window's third page: it copies
    // documents in and moves their settled amounts, reads nothing else and deletes nothing; revoked,
    // it can no longer upload. An embedded set and an unknown login are refused.
    void storeUploadLogin()
    {
        {
            // This part comes before the server check, so the refusal for an embedded set is
            // tested on machines without PostgreSQL too.
            testing::AccountSet set(db::SQLite);
            TFormUserManager manager(nullptr, set.connection());
            manager.LabeledEdit_N3->setText("store1");
            manager.BitBtn31->click();
            QCOMPARE(set.ui().lastText(), QString("门店登录只用于服务器类型的总店帐套！"));
        }
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::ProgramFolder folder;
        ServerDatabase server;
        // Roles are shared by the whole server, so the process number keeps two runs apart.
        // Process 1234567, for example, gives st34567.
        const QString name = QStringLiteral("st%1").arg(QCoreApplication::applicationPid() % 100000);
        server.roles << name << StoreUploadRole(server.admin->params().database);
        // The tables have to exist before the upload right is granted on them. BM_YG is there as a
        // table the store must not read.
        for (const char *table : {"XSD_ZB", "XSD_MX", "BM_YG", "GG_SCJL", "GG_SCMD"})
            QVERIFY2(server.admin->exec(CreateTableSql(*testing::ShippedDictionary().table(table), db::PostgreSQL)),
                     qPrintable(server.admin->lastError()));
        TFormUserManager manager(nullptr, *server.admin);
        manager.LabeledEdit_N1->setText(name);
        manager.LabeledEdit_P1->setText("pw");
        manager.LabeledEdit_V1->setText("pw");
        manager.BitBtn11->click();
        QCOMPARE(folder.ui().lastText(), QString("新建用户成功！"));

        manager.PageControl1->setCurrentIndex(2);
        QCOMPARE(manager.PageControl1->tabText(2), QString("门店上传登录"));
        manager.LabeledEdit_N3->setText("nobody");
        manager.BitBtn31->click();
        QCOMPARE(folder.ui().lastText(), QString("登录名[nobody]不存在！"));
        // The blanks around the name must be dropped: the grant succeeds and the store later
        // connects under the bare name.
        manager.LabeledEdit_N3->setText(" " + name + " ");
        manager.BitBtn31->click();
        QCOMPARE(folder.ui().lastText(), QString("授予门店上传权限成功！"));
        QVERIFY(testing::SaveScreenshot(manager, "FormServerLogins"));

        db::ConnectionParams asStore = server.admin->params();
        asStore.login = name;
        // The name does not contain MD5, so the password is sent as typed.
        asStore.password = "pw";
        {
            db::Connection store;
            QVERIFY2(store.open(asStore), qPrintable(store.lastError()));
            // A document goes in only behind the store's own ledger row.
            QVERIFY(!store.exec("insert into XSD_ZB (ID, YJS, EJS, WJS) values ('S1', 10, 0, 10)"));
            // The next three inserts depend on their order. First the login is tied to store-1,
            // then the ledger row announces document S1 for that store, and only then does the
            // header insert that was refused above go through.
            QVERIFY2(store.exec("insert into GG_SCMD (DLM, StoreID) values (current_user, 'store-1')"), qPrintable(store.lastError()));
            QVERIFY2(store.exec("insert into GG_SCJL (TableName, ID, StoreID, SCYH, YDH) values ('XSD_ZB', 'S1', 'store-1', current_user, 'S1')"),
                     qPrintable(store.lastError()));
            QVERIFY2(store.exec("insert into XSD_ZB (ID, YJS, EJS, WJS) values ('S1', 10, 0, 10)"), qPrintable(store.lastError()));
            QVERIFY(store.exec("insert into XSD_MX (ID, XH, SPBM) values ('S1', 1, '001')"));
            QVERIFY(!store.exec("update XSD_ZB set EJS=10, WJS=0 where ID='S1'")); // the head office's function settles
            // The document's own amount is closed to direct updates as well, even for the store
            // that put it in.
            QVERIFY(!store.exec("update XSD_ZB set YJS=0"));
            QVERIFY(!store.exec("delete from XSD_ZB"));
            QVERIFY(!store.exec("select * from BM_YG"));
        }
        manager.BitBtn32->click();
        QCOMPARE(folder.ui().lastText(), QString("撤销门店上传权限成功！"));
        db::Connection revoked;
        // Revoking takes away the upload right and leaves the login itself, so connecting still
        // works and only the insert fails.
        QVERIFY(revoked.open(asStore));
        QVERIFY(!revoked.exec("insert into XSD_ZB (ID) values ('S2')"));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("boxes"); // name, password, confirmation
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << QStringList{"", "a", "a"} << "[用户名]还没有填写呢！";
        QTest::newRow("no password") << QStringList{"u", "", "a"} << "[密码]还没有填写呢！";
        QTest::newRow("no confirmation") << QStringList{"u", "a", ""} << "[验证密码]还没有填写呢！";
        QTest::newRow("trailing blank") << QStringList{"u", "a", "a "} << "[密码]与[验证密码]不一致，请重新填写！";
        // The three boxes are in order here, so the request gets as far as the check for the kind
        // of account set. The rows above are also run on SQLite but report their box, which shows
        // that the boxes are checked first.
        QTest::newRow("embedded set") << QStringList{"u", "a", "a"} << "新建用户失败！原因：当前帐套使用本地数据库文件，没有数据库登录用户。";
    }
    void refusals()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, message);
        testing::AccountSet set(db::SQLite);
        TFormUserManager manager(nullptr, set.connection());
        manager.LabeledEdit_N1->setText(boxes[0]);
        manager.LabeledEdit_P1->setText(boxes[1]);
        manager.LabeledEdit_V1->setText(boxes[2]);
        manager.BitBtn11->click();
        // Comparing the whole list also proves that the first failed check ends the click: one
        // message and no second one after it.
        QCOMPARE(set.ui().texts(), QStringList{message});
    }
};

QTEST_MAIN(TestServerLogins)
#include "tst_serverlogins.moc"
