/*
 * Checks enrolling and comparing fingerprints by two routes: an outside program, played by a shell
 * script that rewrites a data file, and a reader module, replaced by a scripted double that counts
 * what is asked of it. The entry Fingerprint picks the route, so tests that go through
 * EnrolFingerprint or VerifyFingerprint write it, or leave it out on purpose, after creating their
 * ProgramFolder. The module in use is shared by the whole process and is therefore reset before
 * each test. The last test drives the enrolment window over the system's own module and then over
 * the double.
 */
#include "core/forms/CoreModule.h"
#include "core/DataModule.h"
#include "core/Fingerprints.h"
#include "core/forms/FormFingerprint.h"
#include "testing/AccountSet.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

using devices::FingerprintReader;
using devices::ScriptedFingerprintReader;

// A template of the module: its first byte, then counting bytes.
QByteArray moduleTemplate(char first)
{
    QByteArray bytes(256, '\0');
    // Byte i holds i, from 0 up to 255, so a lost or shifted byte shows in a comparison. With
    // '\xab' as the first byte the template begins AB 01 02.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i);
    bytes[0] = first;
    return bytes;
}

ScriptedFingerprintReader &installDouble()
{
    auto module = std::make_unique<ScriptedFingerprintReader>();
    // Taken before the move, which leaves the local pointer empty while the object stays where it
    // is. Ownership then lies with the fingerprint code, so a test must not use the reference
    // after another module is set.
    ScriptedFingerprintReader &double_ = *module;
    SetFingerprintModule(std::move(module));
    return double_;
}

// The outside program: a script answering mode 1 and 2 with the given lines (none: the file is
// left as it was), after a pause.
void installProgram(const QTemporaryDir &dir, const QString &enrolLine, const QString &verifyLine, int pauseSeconds = 0)
{
    const QString path = dir.filePath("Fingerprint.exe");
    QFile script(path);
    // A failing QVERIFY leaves only this helper; the failure is recorded, but the calling test
    // runs on.
    QVERIFY(script.open(QIODevice::WriteOnly));
    QByteArray body = "#!/bin/sh\n";
    if (pauseSeconds > 0)
        body += "sleep " + QByteArray::number(pauseSeconds) + "\n";
    // Null and empty differ here: {} or QString() leaves the branch out, so that mode does not
    // touch the file, while "" would write an empty line. The text goes between single quotes in
    // the script and must not contain one itself.
    if (!enrolLine.isNull())
        body += "[ \"$1\" = 1 ] && printf '%s\\n' '" + enrolLine.toUtf8() + "' > \"$2\"\n";
    if (!verifyLine.isNull())
        body += "[ \"$1\" = 2 ] && printf '%s\\n' '" + verifyLine.toUtf8() + "' > \"$2\"\n";
    // Without this the script would end with status 1 whenever its last test on $1 is false, for
    // example in mode 1 when a verify line is given.
    body += "exit 0\n";
    script.write(body);
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The value 设备(2) sends enrolment and verification to the outside program at this path.
    DefaultIni->writeString("Public", "Fingerprint", "设备(2)");
    DefaultIni->writeString("Public", "FingerprintProgram", path);
}

} // namespace

class TestFingerprints : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row, so a double with its
    // counters and failure settings cannot reach the next case.
    void init() { SetFingerprintModule(nullptr); }

    // Enrolment keeps a template longer than 10 characters; verification needs 10 or more.
    void templateLengths_data()
    {
        QTest::addColumn<QString>("enrolled");
        QTest::addColumn<QString>("stored");
        QTest::newRow("11 characters") << "ABCDEFGHIJK" << "ABCDEFGHIJK";
        QTest::newRow("10 characters") << "ABCDEFGHIJ" << "";
    }
    void templateLengths()
    {
        QFETCH(QString, enrolled);
        QFETCH(QString, stored);
        testing::ProgramFolder folder;
        QTemporaryDir dir;
        installProgram(dir, enrolled, {});
        // A rejected template comes back as an empty string; a null QString also equals "" in this
        // comparison.
        QCOMPARE(EnrolFingerprint(), stored);
    }

    void verificationNeedsTenCharacters()
    {
        testing::ProgramFolder folder;
        QTemporaryDir dir;
        // The program would report a match, so the refusal below can only come from the length of
        // the stored template.
        installProgram(dir, {}, "0001");
        QVERIFY(VerifyFingerprint("ABCDEFGHIJ"));
        QVERIFY(folder.ui().shown().isEmpty());
        QVERIFY(!VerifyFingerprint("ABCDEFGHI"));
        QCOMPARE(folder.ui().lastText(), QString("请先在[基础资料-员工资料]中注册指纹信息！"));
    }

    // The outside program's answer: the fourth character 1 matches, once it ended in time and
    // rewrote the file.
    void programAnswers_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("pause");
        QTest::addColumn<bool>("matched");
        // The fourth character is 1 in 0001 and 0 in 1000; 001 has none.
        QTest::newRow("0001") << "0001" << 0 << true;
        QTest::newRow("1000") << "1000" << 0 << false;
        QTest::newRow("001") << "001" << 0 << false;
        QTest::newRow("untouched file") << QString() << 0 << false;
        // The script sleeps 3 seconds before it writes, against a limit of 1, so its matching
        // answer comes too late.
        QTest::newRow("time-out") << "0001" << 3 << false;
    }
    void programAnswers()
    {
        QFETCH(QString, line);
        QFETCH(int, pause);
        QFETCH(bool, matched);
        testing::ProgramFolder folder;
        QTemporaryDir dir;
        installProgram(dir, {}, line, pause);
        DefaultIni->writeString("Public", "FingerprintTimeout", "1");
        QCOMPARE(VerifyFingerprint("0001XYZ1ABCDEF"), matched); // the stored template itself would "match"
    }

    // The data file lives in a private folder that is gone after the call; the program gets its path.
    void dataFileStaysPrivate()
    {
        testing::ProgramFolder folder;
        QTemporaryDir dir;
        const QString seen = dir.filePath("seen.txt");
        installProgram(dir, {}, {});
        QFile script(DefaultIni->readString("Public", "FingerprintProgram"));
        // Opening for writing empties the script but keeps the execute permission that
        // installProgram set.
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script reports from inside the call: first the octal mode of the folder holding the
        // data file, then the file's path. The report goes to the test's own folder, which
        // outlives the call. The 12-character answer is long enough to be kept.
        script.write("#!/bin/sh\nstat -c '%a' \"$(dirname \"$2\")\" > '" + seen.toUtf8() + "'\necho \"$2\" >> '" +
                     seen.toUtf8() + "'\nprintf 'ABCDEFGHIJKL\\n' > \"$2\"\n");
        script.close();
        QCOMPARE(EnrolFingerprint(), QString("ABCDEFGHIJKL"));
        QFile report(seen);
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(report.readAll()).split('\n');
        // Mode 700 gives the owner full access, and group and others none.
        QCOMPARE(lines.value(0), QString("700"));
        QVERIFY(!QFile::exists(lines.value(1)));
        QVERIFY(!QFileInfo::exists(QFileInfo(lines.value(1)).path()));
    }

    void missingProgramOrReader()
    {
        testing::ProgramFolder folder;
        // No Fingerprint entry has been written yet, which counts as having no reader.
        QCOMPARE(EnrolFingerprint(), QString());
        QVERIFY(!VerifyFingerprint("ABCDEFGHIJK"));
        QVERIFY(folder.ui().shown().isEmpty()); // no reader: nothing said
        // Now a reader is chosen but its program is not there. With no FingerprintProgram entry
        // the message names Fingerprint.exe.
        DefaultIni->writeString("Public", "Fingerprint", "设备(2)");
        QCOMPARE(EnrolFingerprint(), QString());
        QCOMPARE(folder.ui().lastText(), QString("[Fingerprint.exe]文件不存在！"));
    }

    // The module: 256 bytes of characteristic data as 512 upper-case digits; the picture is
    // written in a private folder removed afterwards.
    void moduleCapture()
    {
        testing::ProgramFolder folder;
        ScriptedFingerprintReader &module = installDouble();
        module.templateData = moduleTemplate('\xab');
        // Five failures, then success at the sixth try, which is the count checked below.
        module.failingImages = 5;
        QStringList lines;
        const QString captured = CaptureFingerprintTemplate(module, [&](const QString &text, int) { lines << text; });
        QCOMPARE(captured.size(), 512);
        QVERIFY(captured.startsWith("AB0102"));
        QCOMPARE(captured, QString::fromLatin1(module.templateData.toHex().toUpper()));
        QCOMPARE(lines, QStringList({"打开设备成功!", "请将手指压在指纹仪上...", "采集指纹特征码完成!"}));
        QCOMPARE(module.imageAttempts, 6);
        QVERIFY(module.imageFileExisted);
        // The mask keeps the user, group and other digits of Qt's permission flags and drops the
        // separate owner digit. 0x0700 means that group and others have no access.
        QCOMPARE(module.imageFolderPermissions & 0x0777, QFileDevice::Permissions(0x0700));
        QVERIFY(!QFileInfo::exists(QFileInfo(module.imagePath).path()));
    }

    void moduleFailures_data()
    {
        QTest::addColumn<int>("failingOpens");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("failingImages");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("opens");
        // Eighteen opens are the limit: after 17 failures one try is left and succeeds, after 18
        // none is left. This row and the next therefore both count 18 opens but end with different
        // messages.
        QTest::newRow("eighteen opens fail") << 18 << true << 0 << "打开设备失败，请检查连接!" << 18;
        QTest::newRow("the last open succeeds") << 17 << true << 0 << "采集指纹特征码完成!" << 18;
        QTest::newRow("password") << 0 << false << 0 << "较验密码失败!" << 1;
        // 1000 failures are more than the capture will sit through, so it has to give up by
        // itself.
        QTest::newRow("no finger") << 0 << true << 1000 << "生成指纹图出错!" << 1;
    }
    void moduleFailures()
    {
        QFETCH(int, failingOpens);
        QFETCH(bool, password);
        QFETCH(int, failingImages);
        QFETCH(QString, message);
        QFETCH(int, opens);
        testing::ProgramFolder folder;
        ScriptedFingerprintReader &module = installDouble();
        module.templateData = moduleTemplate(3);
        module.failingOpens = failingOpens;
        module.passwordAccepted = password;
        module.failingImages = failingImages;
        QString last;
        int seconds = -1;
        const QString captured = CaptureFingerprintTemplate(module, [&](const QString &text, int s) { last = text, seconds = s; });
        QCOMPARE(last, message);
        // Success and failure alike end on a message that carries 2 seconds. The start value -1
        // would remain if the callback never ran.
        QCOMPARE(seconds, 2);
        QCOMPARE(captured.isEmpty(), message != "采集指纹特征码完成!");
        QCOMPARE(module.opens.size(), opens);
        if (opens == 18) {
            // The second and the last attempt are compared as samples, which pins the order in
            // which the open settings are tried.
            QCOMPARE(module.opens[1], (devices::FingerprintOpenArgs{2, 0, 1, 2}));
            QCOMPARE(module.opens[17], (devices::FingerprintOpenArgs{1, 16, 6, 2}));
        }
        if (failingImages > 0)
            QCOMPARE(module.imageAttempts, 302);
    }

    // Scores above 50 match; the captured template's first byte 03 selects the first matcher;
    // a short stored template has its missing bytes 0.
    void moduleScores_data()
    {
        QTest::addColumn<char>("first");
        QTest::addColumn<int>("score");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<bool>("firstMatcher");
        QTest::newRow("03, 50") << char(3) << 50 << false << true;
        QTest::newRow("03, 51") << char(3) << 51 << true << true;
        QTest::newRow("04, 51") << char(4) << 51 << true << false;
    }
    void moduleScores()
    {
        QFETCH(char, first);
        QFETCH(int, score);
        QFETCH(bool, matched);
        QFETCH(bool, firstMatcher);
        testing::ProgramFolder folder;
        DefaultIni->writeString("Public", "Fingerprint", "设备(1)");
        ScriptedFingerprintReader &module = installDouble();
        module.templateData = moduleTemplate(first);
        // Both matchers give the same score, so the result cannot tell which one ran; the list of
        // matchers below does.
        module.firstMatcherScore = module.secondMatcherScore = score;
        // Ten hexadecimal digits are just long enough to be verified, yet they make only five
        // bytes. The other 251 of the 256 handed to the matcher are 0.
        QCOMPARE(VerifyFingerprint("0A0B0C0D0E"), matched);
        QCOMPARE(module.matchers, QList<FingerprintReader::Matcher>{firstMatcher ? FingerprintReader::Matcher::First
                                                                                  : FingerprintReader::Matcher::Second});
        QCOMPARE(module.lastStored.size(), 256);
        QCOMPARE(module.lastStored.left(6), QByteArray::fromHex("0A0B0C0D0E00"));
        QCOMPARE(module.closes, 1);
        // The double is still set to a score of 50 or 51, so 0 shows that malformed text does not
        // get the matcher's score.
        QCOMPARE(FingerprintMatchScore(module, "03XZ", "0A0B"), 0); // no hexadecimal: no score
    }

    // The module of this system has no driver: the window says so and gives no template.
    void enrolmentWindow()
    {
        testing::ProgramFolder folder;
        RegisterCore();
        TFormFingerprint window(nullptr, "1", FingerprintModule());
        QCOMPARE(window.windowTitle(), QString("注册指纹信息"));
        window.show();
        // The text may arrive only after show() has returned, so it is waited for with the event
        // loop running.
        QTRY_VERIFY(!window.statusMemo()->toPlainText().isEmpty());
        QVERIFY(window.statusMemo()->toPlainText().startsWith("打开接口失败!\n本系统没有[设备(1)]指纹仪的驱动程序"));
        QVERIFY(window.CapturedTemplate.isEmpty());
        QVERIFY(window.closeTimer()->isActive());
        QCOMPARE(window.closeTimer()->interval(), 2000);
        // Closed before the double replaces the module this window was built on.
        window.reject();

        ScriptedFingerprintReader &module = installDouble();
        module.templateData = moduleTemplate(3);
        module.failingOpens = 18;
        TFormFingerprint failing(nullptr, "1", module);
        failing.show();
        QTRY_VERIFY(failing.statusMemo()->toPlainText().contains("打开设备失败，请检查连接!"));
        // The window closes by itself when its two-second timer runs out; 4000 ms leaves room for
        // that.
        QTRY_VERIFY_WITH_TIMEOUT(!failing.isVisible(), 4000);
        QVERIFY(failing.CapturedTemplate.isEmpty());
        // The module is closed once even though none of the 18 opens succeeded.
        QCOMPARE(module.closes, 1);
    }
};

QTEST_MAIN(TestFingerprints)
#include "tst_fingerprints.moc"
