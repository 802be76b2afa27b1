/*
 * Checks how the program finds and reaches the head office's database: the lookup of a server
 * address by account name, the settings dialog and the TLS options built from what it saves. Every
 * test first makes its own testing::ProgramFolder, writes settings through DefaultIni and then
 * calls the code, so the settings file is the state that links the steps. The lookup runs against
 * a local HTTP server that records the targets it was asked for. The dialog tests save in one
 * dialog and open a second one to prove that the values came back from storage.
 */
#include "core/AccountConnect.h"
#include "core/DataModule.h"
#include "core/HeadOffice.h"
#include "core/Secrets.h"
#include "core/forms/FormZT_JK_Database.h"
#include "testing/AccountSet.h"
#include "testing/LocalHttpServer.h"
#include "testing/Screenshots.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QtTest>

class TestHeadOffice : public QObject {
    Q_OBJECT
private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("reply");
        // Rows with an empty target still get a reply of "x". Had the lookup asked the service
        // after all, the recorded target would fail the last comparison in names().
        QTest::addColumn<QString>("asked");    // the request's target, empty when none is made
        QTest::addColumn<QString>("resolved"); // the name afterwards
        QTest::addColumn<QString>("failure");  // the text to show, empty on success
        const QString failed = "服务器地址解析失败！原因：";
        QTest::newRow("account with a port") << " Shop.Top,1433 " << QByteArray("10.0.0.5") << "/Api/Erp/GetServerDynIP?compCode=shop.top"
                                             << "10.0.0.5,1433" << "";
        // The line end after the answer must go, or it would become part of the host name.
        QTest::newRow("host name answered") << "hq.org" << QByteArray("db.example.net\r\n") << "/Api/Erp/GetServerDynIP?compCode=hq.org"
                                            << "db.example.net" << "";
        QTest::newRow("address") << "192.168.1.10" << QByteArray("x") << "" << "192.168.1.10" << "";
        // A plain server name is not looked up, yet it still comes back trimmed and in lower case.
        QTest::newRow("server name") << "SERVER01 " << QByteArray("x") << "" << "server01" << "";
        // The service says "null" for an account it does not know. The match is case-sensitive:
        // "NULL" in the last row counts as a host name and keeps its case.
        QTest::newRow("null") << "shop.top" << QByteArray("null") << "/Api/Erp/GetServerDynIP?compCode=shop.top" << "shop.top"
                              << failed + "服务不认识帐号[shop.top]";
        QTest::newRow("empty") << "shop.top" << QByteArray("") << "/Api/Erp/GetServerDynIP?compCode=shop.top" << "shop.top"
                               << failed + "服务没有回答地址";
        // A reply that has neither the form of an address nor of a host name is refused, so an
        // error page never replaces the name.
        QTest::newRow("no address") << "shop.top" << QByteArray("<html>error</html>") << "/Api/Erp/GetServerDynIP?compCode=shop.top"
                                    << "shop.top" << failed + "服务的回答不是地址或主机名";
        QTest::newRow("NULL is a host name") << "shop.top" << QByteArray("NULL") << "/Api/Erp/GetServerDynIP?compCode=shop.top"
                                             << "NULL" << "";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, reply);
        QFETCH(QString, asked);
        QFETCH(QString, resolved);
        QFETCH(QString, failure);
        testing::ProgramFolder folder;
        testing::LocalHttpServer service;
        service.reply(200, reply);
        // The lookup adds "GetServerDynIP?compCode=..." directly to this setting, so the stored
        // URL has to end with a slash.
        DefaultIni->writeString("Public", "ServerLookupUrl", service.baseUrl() + "Api/Erp/");
        // The name is passed by reference and rewritten on success. On failure it has to come back
        // as it was typed, which the "null", "empty" and "no address" rows check.
        const Outcome outcome = ResolveServerAddress(name);
        QCOMPARE(outcome.message(), failure);
        QCOMPARE(name, resolved);
        // Comparing the whole list also catches a repeated request, not just a wrong one.
        QCOMPARE(service.targets(), asked.isEmpty() ? QStringList() : QStringList{asked});
    }

    void failedServiceIsNamed_data()
    {
        QTest::addColumn<bool>("stalled");
        QTest::addColumn<QString>("reason");
        QTest::newRow("stalled") << true << "连接超时(1秒)";
        QTest::newRow("http error") << false << "HTTP 503";
    }
    void failedServiceIsNamed()
    {
        QFETCH(bool, stalled);
        QFETCH(QString, reason);
        testing::ProgramFolder folder;
        testing::LocalHttpServer service;
        service.reply(503, "busy");
        // A stalled service never delivers the 503 set above, so the row has to end by the
        // time-out and not by the HTTP status.
        if (stalled)
            service.stall();
        DefaultIni->writeString("Public", "ServerLookupUrl", service.baseUrl() + "Api/Erp/");
        // The value is in seconds, and the "stalled" row's text "1秒" repeats it; change both
        // together.
        DefaultIni->writeString("Public", "ServerLookupTimeout", "1");
        QString name = "shop.top,5432";
        QCOMPARE(ResolveServerAddress(name).message(), "服务器地址解析失败！原因：" + reason);
        // After a failure the port is still attached, although it is cut off for the request.
        QCOMPARE(name, QString("shop.top,5432"));
    }

    // An empty password box on saving means "keep the stored one". The box has to start empty for
    // this to work, so the operator sees no password and a save without typing changes none.
    void settingsDialogKeepsThePasswordUnlessRetyped()
    {
        testing::ProgramFolder folder;
        DefaultIni->writeString("JK", "Server", "hq.top,1433");
        DefaultIni->writeString("JK", "Password", "clear'old"); // as an older version wrote it
        {
            // The inner block destroys the first dialog before the settings are read, so the
            // checks below see only what was stored.
            TFormZT_JK_Database dialog;
            QCOMPARE(dialog.Edit_server->text(), QString("hq.top,1433"));
            QVERIFY(dialog.Edit_password->text().isEmpty());
            dialog.Edit_user->setText("shop");
            dialog.Edit_dbname->setText("hq");
            dialog.btSave->click();
        }
        QCOMPARE(folder.ui().lastText(), QString("保存成功！"));
        QCOMPARE(HeadOfficePassword(), QString("clear'old"));
        QCOMPARE(ReadHeadOfficeSettings().user, QString("shop"));
        TFormZT_JK_Database again;
        again.Edit_password->setText("n'ew");
        again.btSave->click();
        // A retyped password is stored in protected form, while HeadOfficePassword() gives back
        // the plain text, apostrophe included.
        QVERIFY(IsProtectedSecret(DefaultIni->readString("JK", "Password")));
        QCOMPARE(HeadOfficePassword(), QString("n'ew"));
        // The second dialog was never given a database name; "hq" survives because saving writes
        // back what the dialog had loaded.
        QCOMPARE(ReadHeadOfficeSettings().database, QString("hq"));
    }

    // The link's TLS mode and connect time-out: shown as stored (an unknown mode or a time-out out of
    // range as its default), saved and read back.
    void settingsDialogTlsModeAndTimeout()
    {
        testing::ProgramFolder folder;
        DefaultIni->writeString("JK", "SslMode", "sometimes");
        DefaultIni->writeInteger("JK", "ConnectTimeout", 0);
        {
            TFormZT_JK_Database dialog;
            // The default entry carries an empty string as its data, so an unknown stored mode
            // such as "sometimes" ends there and not on one of the named modes.
            QCOMPARE(dialog.Combo_sslmode->currentData().toString(), QString());
            QCOMPARE(dialog.Spin_timeout->value(), DefaultHeadOfficeTimeout);
            QCOMPARE(dialog.Combo_sslmode->count(), 7);
            // isHidden() is used because the test never shows the dialog: isVisible() would be
            // false for a child of an unshown window whatever its own state.
            QVERIFY(dialog.Label_sslwarning->isHidden());
            for (const QString &unsafe : {"disable", "allow", "prefer"}) {
                // The entries are found by their data, the bare mode name, because the text shown
                // for these three has " (不安全)" added.
                dialog.Combo_sslmode->setCurrentIndex(dialog.Combo_sslmode->findData(unsafe));
                QCOMPARE(dialog.Combo_sslmode->currentText(), unsafe + " (不安全)");
                QVERIFY(!dialog.Label_sslwarning->isHidden());
            }
            dialog.Combo_sslmode->setCurrentText("verify-full");
            QVERIFY(dialog.Label_sslwarning->isHidden());
            dialog.Spin_timeout->setValue(25);
            dialog.btSave->click();
        }
        QCOMPARE(folder.ui().lastText(), QString("保存成功！"));
        QCOMPARE(DefaultIni->readString("JK", "SslMode"), QString("verify-full"));
        QCOMPARE(DefaultIni->readInteger("JK", "ConnectTimeout"), 25);
        TFormZT_JK_Database again;
        QCOMPARE(again.Combo_sslmode->currentText(), QString("verify-full"));
        QCOMPARE(again.Spin_timeout->value(), 25);
        QVERIFY(testing::SaveScreenshot(again, "FormZT_JK_Database"));
    }

    // A root certificate typed in the dialog is kept and goes quoted into the client options; a
    // file that is not there, or a name with the options' separator, is refused.
    void rootCertificate_data()
    {
        QTest::addColumn<QString>("name"); // below the temporary folder; empty: no certificate
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("option"); // after the folder, empty: none
        QTest::newRow("none") << "" << false << "保存成功！" << "";
        QTest::newRow("plain") << "/root.crt" << true << "保存成功！" << "/root.crt'";
        // Within the quoted option an apostrophe is written with a backslash before it: o'k.crt
        // becomes o\'k.crt, and the last apostrophe closes the value.
        QTest::newRow("space and quote") << "/总店 o'k.crt" << true << "保存成功！" << "/总店 o\\'k.crt'";
        QTest::newRow("missing") << "/gone.crt" << false << "保存失败！原因：根证书文件[%1/gone.crt]无效" << "";
        // The file exists here and is refused for its name alone. The semicolon separates client
        // options, so the rest of the name would otherwise read as a second sslmode.
        QTest::newRow("separator") << "/a;sslmode=disable" << true << "保存失败！原因：根证书文件[%1/a;sslmode=disable]无效" << "";
    }
    void rootCertificate()
    {
        QFETCH(QString, name);
        QFETCH(bool, created);
        QFETCH(QString, option);
        testing::ProgramFolder folder;
        QTemporaryDir certificates;
        const QString path = name.isEmpty() ? QString() : certificates.path() + name;
        // Opening for writing is enough to create the file. It stays empty, so the dialog's check
        // covers the file's presence and name, not its contents.
        if (created) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        {
            TFormZT_JK_Database dialog;
            dialog.Combo_sslmode->setCurrentText("verify-full");
            dialog.Edit_sslrootcert->insert(path); // as a file name is pasted
            dialog.btSave->click();
        }
        QFETCH(QString, message);
        QCOMPARE(folder.ui().lastText(), message.contains("%1") ? message.arg(certificates.path()) : message);
        const QString options = HeadOfficeTlsOptions(ReadHeadOfficeSettings());
        // A refused certificate leaves nothing more to compare, so those rows end here.
        if (message != "保存成功！")
            return;
        QCOMPARE(options, option.isEmpty() ? QString("sslmode=verify-full")
                                           : "sslmode=verify-full;sslrootcert='" + certificates.path() + option);
        TFormZT_JK_Database again;
        // The dialog shows the path as typed; the backslash belongs to the client options only.
        QCOMPARE(again.Edit_sslrootcert->text(), path);
    }

    // Without a stored mode the link requires TLS, and checks the server against a root
    // certificate once one is set; only a stored mode turns that down.
    void defaultTlsMode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("withCertificate");
        QTest::addColumn<QString>("used");
        QTest::newRow("nothing stored") << "" << false << "require";
        QTest::newRow("unknown mode") << "sometimes" << false << "require";
        QTest::newRow("root certificate") << "" << true << "verify-full";
        // A stored mode wins even with a root certificate set; the certificate raises the default
        // only, from require to verify-full.
        QTest::newRow("explicit prefer") << "prefer" << true << "prefer";
        QTest::newRow("explicit require") << "require" << true << "require";
    }
    void defaultTlsMode()
    {
        QFETCH(QString, stored);
        QFETCH(bool, withCertificate);
        QFETCH(QString, used);
        testing::ProgramFolder folder;
        QCOMPARE(ReadHeadOfficeSettings().sslMode, QString()); // the shipped settings name no mode
        DefaultIni->writeString("JK", "SslMode", stored);
        DefaultIni->writeString("JK", "SslRootCert", withCertificate ? "/etc/hq-root.crt" : "");
        // Only the part before the first semicolon is compared, so the mode has to come first in
        // the options and a certificate option may follow it.
        QCOMPARE(HeadOfficeTlsOptions(ReadHeadOfficeSettings()).section(';', 0, 0), "sslmode=" + used);
    }

    // No lookup URL is written here, and the call has to report a failure through its Outcome. The
    // wording is left open.
    void withoutServiceTheLookupFails()
    {
        testing::ProgramFolder folder;
        QString name = "shop.top";
        QVERIFY(!ResolveServerAddress(name).ok());
    }
};

QTEST_MAIN(TestHeadOffice)
#include "tst_headoffice.moc"
