// The counter program as a whole: its body reaches the front desk through a scripted login and
// ends through the close sequence; the real program refuses a second copy of itself and runs
// beside a back office.
#include "posapp/forms/PosAppModule.h"
#include "posapp/forms/FormPosMain.h"
#include "posapp/forms/PosProgram.h"

#include "core/AccountDbCreation.h"
#include "core/forms/CoreModule.h"
#include "core/DataModule.h"
#include "core/Passwords.h"
#include "core/Registry.h"
#include "core/Startup.h"
#include "core/forms/FormLogin.h"
#include "masterdata/forms/MasterDataModule.h"
#include "members/forms/MembersModule.h"
#include "platform/files/InstanceLock.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// A product title no other test uses: the single-instance locks are per title and machine.
QString uniqueSoftName()
{
    return QStringLiteral("收银测试%1").arg(QCoreApplication::applicationPid());
}

// Runs the step on the window of the class once it is the active modal window.
template <typename Window>
void whenShown(std::function<void(Window *)> step)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        if (auto *window = qobject_cast<Window *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            step(window);
        }
    });
    timer->start(20);
}

int logCount(db::Connection &connection, const QString &text)
{
    return connection.scalar("select count(*) from GG_LOG where CONTENT=:t", {{"t", text}}).toInt();
}

} // namespace

class TestPosProgram : public QObject {
    Q_OBJECT
private slots:
    // The registrations of the program's main().
    void initTestCase()
    {
        RegisterCore();
        registerMasterData();
        RegisterMembers();
        RegisterPosApp();
    }

    void scriptedLoginReachesTheFrontDesk()
    {
        testing::ProgramFolder folder;
        DefaultIni->writeString("Public", "SoftName2", uniqueSoftName());
        VERIFY_OK(OpenRegistry());
        AccountSetRow row;
        row.name = "本店";
        row.dbName1 = "shop";
        QVERIFY(CreateAccountDatabase(nullptr, row, {}, false, 0, "创建正式数据库"));
        QVERIFY(FormDM->ZTConnection.exec("insert into GG_ZT (XH, MC, DBType, DBName1, TimeOut, \"Default\", ZTType) "
                                          "values (1, '本店', 0, 'shop', 0, 1, 1)"));
        QVERIFY(FormDM->MainConnection.exec("insert into BM_YG (BM, ID, MC, DLMC, MM, QY_FLAG, BMBM, QX_CD) values "
                                            "('0101', '01', '李四', 'lisi', :mm, 'T', '01', '''QT_XS''')",
                                            {{"mm", ProtectPassword("pw1")}}));
        const db::ConnectionParams account = FormDM->MainConnection.params();
        FormDM->MainConnection.close();
        FormDM->ZTConnection.close();

        QString loginCaption, deskCaption, cashier;
        whenShown<TFormLogin>([&](TFormLogin *login) {
            loginCaption = login->windowTitle();
            login->DBLookupComboboxEh_LoginName->setEditText("lisi");
            login->Edit_Password->setText("pw1");
            whenShown<TFormPosMain>([&](TFormPosMain *desk) {
                deskCaption = desk->windowTitle();
                cashier = desk->statusText(1);
                QTest::keyClick(desk, Qt::Key_0);
            });
            login->btLogin->click();
        });
        TFormDM *fixture = FormDM;
        QCOMPARE(RunPointOfSale(folder.path()), 0);
        FormDM = fixture;

        QVERIFY(loginCaption.endsWith("-前台销售 Ver18.0312"));
        QVERIFY(deskCaption.endsWith("-前台销售 Ver18.0312"));
        QCOMPARE(cashier, QString("李四"));
        db::Connection check;
        QVERIFY(check.open(account));
        QCOMPARE(logCount(check, "进入系统(前台)"), 1);
        QCOMPARE(logCount(check, "退出系统(前台)"), 1);
        QCOMPARE(logCount(check, "退出系统(后台)"), 0);
        QVERIFY(StartupCheck(PosRole)); // the lock was given back
        ReleaseInstanceLock();
    }

    // The real program: a second copy says "程序已经运行!" and ends; a back office starts beside it.
    void secondCopyIsRefused()
    {
        QTemporaryDir dir;
        const QString app = qEnvironmentVariable("KV_APP_DIR");
        for (const QString &program : {QStringLiteral("Tillora"), QStringLiteral("Kavrel")}) {
            QVERIFY(QFile::copy(app + "/" + program, dir.filePath(program)));
            QFile::setPermissions(dir.filePath(program), QFile::ReadOwner | QFile::ExeOwner);
        }
        QProcess::execute("cp", {"-r", app + "/data", app + "/ShareDATA", dir.path()});
        QFile settings(dir.filePath("Default.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(("[Public]\nSoftType=2\nSoftName2=" + uniqueSoftName() + "\n").toUtf8());
        settings.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(dir.filePath("Tillora"), {});
        QVERIFY(first.waitForStarted());
        OpenProgramFolder(dir.path());
        ProductTitle = "Varnel" + uniqueSoftName();
        // The title is this test's own: the first copy is the only one that can hold the lock.
        QTRY_VERIFY_WITH_TIMEOUT(files::InstanceLock::isHeld(InstanceLockPath(PosRole)), 20000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(dir.filePath("Tillora"), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(QString::fromUtf8(second.readAllStandardError()).contains("程序已经运行!"));
        QCOMPARE(first.state(), QProcess::Running);

        QProcess backOffice;
        env.insert("KV_QUIT_AT_LOGIN", "1");
        backOffice.setProcessEnvironment(env);
        backOffice.start(dir.filePath("Kavrel"), {});
        QVERIFY(backOffice.waitForFinished(20000));
        QCOMPARE(backOffice.exitCode(), 0);
        QVERIFY(!QString::fromUtf8(backOffice.readAllStandardError()).contains("程序已经运行!"));

        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(TestPosProgram)
#include "tst_posprogram.moc"
