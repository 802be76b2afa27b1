/*
 * Tests how the program starts and ends: the lock against a second copy, the sweep of temporary
 * folders, the product line, the update settings, the updater file and a whole run of the
 * back-office body. A test writes Default.ini, calls OpenProgramFolder to read it and then
 * StartupCheck, which takes the lock when it succeeds. Each success is followed by
 * ReleaseInstanceLock, since the same process checks again later. The second copy is this test
 * program itself, started with an argument that main recognises.
 */
#include "core/DataModule.h"
#include "core/Startup.h"
#include "core/forms/ProgramBody.h"
#include "platform/ui/ScriptedUi.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

namespace {

// Replaces the file's former contents. The text is on disk when the function returns, because the
// QFile closes as it goes out of scope, so a folder can be opened right afterwards.
void writeSettings(const QString &dir, const QString &text)
{
    QFile f(dir + "/Default.ini");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

// Child mode: hold the back-office lock of the folder until killed.
int holdLock(const QString &dir)
{
    OpenProgramFolder(dir);
    // On failure nothing is printed, so the parent's wait for output fails.
    if (!StartupCheck(BackOfficeRole))
        return 1;
    std::printf("locked\n");
    // Output to a pipe is buffered in full; without the flush the parent would not see the word
    // while the child sleeps.
    std::fflush(stdout);
    // The minute outlasts the parent's checks and also ends a child that nobody kills.
    QThread::sleep(60);
    return 0;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void secondInstanceIsRefused()
    {
        QTemporaryDir dir;
        writeSettings(dir.path(), "[Public]\nSoftType=2\nSoftName2=测试版\n");
        QProcess child;
        // Starts this same executable in child mode on the same folder.
        child.start(QCoreApplication::applicationFilePath(), {"--hold-lock", dir.path()});
        QVERIFY(child.waitForReadyRead(10000));
        QCOMPARE(child.readAll().trimmed(), QByteArray("locked"));

        ui::ScriptedUi script;
        OpenProgramFolder(dir.path());
        QVERIFY(!StartupCheck(BackOfficeRole));
        QCOMPARE(script.texts(), QStringList{"程序已经运行!"});
        QCOMPARE(script.shown().first().caption, QString("提示"));
        // SoftType 2 selects SoftName2, which becomes the end of the title.
        QCOMPARE(ProductTitle, QString("Varnel测试版"));

        QVERIFY(StartupCheck(PosRole)); // the point of sale runs beside the back office
        ReleaseInstanceLock();

        // The new name takes effect when the folder is opened again, which is why the two calls go
        // together.
        writeSettings(dir.path(), "[Public]\nSoftType=2\nSoftName2=另一版\n");
        OpenProgramFolder(dir.path());
        QVERIFY(StartupCheck(BackOfficeRole)); // another title: another lock
        ReleaseInstanceLock();

        child.kill(); // a crashed copy leaves no lock behind
        child.waitForFinished();
        // Back to the title whose lock the killed child had held.
        writeSettings(dir.path(), "[Public]\nSoftType=2\nSoftName2=测试版\n");
        OpenProgramFolder(dir.path());
        QVERIFY(StartupCheck(BackOfficeRole));
        ReleaseInstanceLock();
        // One box in total: the later starts brought up no message.
        QCOMPARE(script.shown().size(), 1);
    }

    // A run's temporary folder is its owner's alone; the start sweeps the folders of runs that
    // ended (killed on the way), keeping its own and those of live runs.
    void startSweepsTheTemporaryFoldersOfEndedRuns()
    {
        QTemporaryDir dir;
        writeSettings(dir.path(), "[Public]\nSoftType=2\n");
        OpenProgramFolder(dir.path());
        const QString own = PrivateTempFolder();
        QCOMPARE(own, AppDir + "tmp/" + QString::number(QCoreApplication::applicationPid()) + "/");
        // Masks out the read bits of group and others; none of them may be set.
        QCOMPARE(QFileInfo(own).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        QProcess ended;
        ended.start("true");
        QVERIFY(ended.waitForStarted());
        // The process number is read before waiting for the end, because QProcess reports 0 once
        // the program has finished.
        const QString endedFolder = AppDir + "tmp/" + QString::number(ended.processId()) + "/";
        QVERIFY(ended.waitForFinished());
        QProcess live;
        live.start("sleep", {"30"});
        QVERIFY(live.waitForStarted());
        const QString liveFolder = AppDir + "tmp/" + QString::number(live.processId()) + "/";
        // Four folders: this run's own, one of an ended process, one of a live process, and one
        // whose name is no process number. A file is put into each, so the sweep has to remove
        // folders that are not empty.
        for (const QString &folder : QStringList{own, endedFolder, liveFolder, AppDir + "tmp/stray/"}) {
            QVERIFY(QDir().mkpath(folder));
            writeSettings(folder, "dump");
        }
        // The folders were made after OpenProgramFolder, so the sweep has to happen in the start
        // check.
        QVERIFY(StartupCheck(BackOfficeRole));
        ReleaseInstanceLock();
        // The live process is kept until the check is over; ending it earlier would make its
        // folder one to be swept.
        live.kill();
        live.waitForFinished();
        QVERIFY(QFileInfo::exists(own + "Default.ini"));
        QVERIFY(QFileInfo::exists(liveFolder + "Default.ini"));
        QVERIFY(!QFileInfo::exists(endedFolder));
        QVERIFY(!QFileInfo::exists(AppDir + "tmp/stray"));
    }

    void badProductLineEndsSilently_data()
    {
        QTest::addColumn<QString>("softType");
        QTest::newRow("3") << "3";
        QTest::newRow("0") << "0";
    }
    void badProductLineEndsSilently()
    {
        QFETCH(QString, softType);
        QTemporaryDir dir;
        writeSettings(dir.path(), "[Public]\nSoftType=" + softType + "\n");
        ui::ScriptedUi script;
        OpenProgramFolder(dir.path());
        QVERIFY(!StartupCheck(BackOfficeRole));
        QVERIFY(script.shown().isEmpty());
    }

    void exitRewritesUpdateKeys()
    {
        QTemporaryDir dir;
        writeSettings(dir.path(), "[Public]\nUpdateServer=https://updates.example.invalid/\nVendorPhones=0571-000\n"
                                  "[Update1]\nURL=hand-edited\nPath=old\n[Update2]\nPath=v18\n");
        OpenProgramFolder(dir.path());
        QCOMPARE(SupportContact().value(2), QString("0571-000"));
        RewriteUpdateKeys();
        // Update1 goes from "old" to the path that stands in Update2, and both sections get the
        // server's address, even over a value edited by hand.
        QCOMPARE(DefaultIni->readString("Update1", "Path"), QString("v18"));
        QCOMPARE(DefaultIni->readString("Update1", "URL"), QString("https://updates.example.invalid/"));
        QCOMPARE(DefaultIni->readString("Update2", "URL"), QString("https://updates.example.invalid/"));
    }

    void updaterIsWrittenWhenMissingOrDifferent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Morvane");
        QVERIFY(EnsureUpdater(path, "new updater"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("new updater"));
        f.close();
        QVERIFY(QFileInfo(path).isExecutable());

        const QDateTime written = QFileInfo(path).lastModified();
        // The pause makes a needless rewrite visible: without it the new file could carry the same
        // time as the old one.
        QTest::qWait(20);
        QVERIFY(EnsureUpdater(path, "new updater")); // current: left untouched
        QCOMPARE(QFileInfo(path).lastModified(), written);

        QVERIFY(EnsureUpdater(path, "newer updater")); // an old updater would otherwise stay for ever
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("newer updater"));
    }

    void bodyReachesTheLoginSeamAndEndsCleanly()
    {
        QTemporaryDir dir;
        writeSettings(dir.path(), "[Public]\nSoftType=1\n");
        int logins = 0;
        // The seams are shared by the whole process, so they are saved here and put back after the
        // run. The login function refers to a local counter and must not stay installed.
        ProgramSeams saved = BackOfficeSeams();
        BackOfficeSeams().login = [&] {
            ++logins;
            // Login succeeds if the data module already exists and its main connection is not yet
            // open, which fixes the point of the start at which login is called.
            return FormDM != nullptr && !FormDM->MainConnection.isOpen();
        };
        // With no main window to create, the run ends after the login and returns 0.
        BackOfficeSeams().createMainWindow = nullptr;
        QCOMPARE(RunBackOffice(dir.path()), 0);
        BackOfficeSeams() = saved;
        QCOMPARE(logins, 1);
        QVERIFY(FormDM == nullptr);
        QCOMPARE(AppDir, dir.path() + "/");
        QVERIFY(qApp->styleSheet().contains("Product line 1"));
        // The lock was given back: the program can start again.
        QVERIFY(StartupCheck(BackOfficeRole));
        ReleaseInstanceLock();
    }
};

// A main of its own is needed because child mode must branch off before QtTest reads the
// arguments. Child mode takes exactly the flag and the folder after the program name.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--hold-lock")
        return holdLock(QString::fromLocal8Bit(argv[2]));
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
