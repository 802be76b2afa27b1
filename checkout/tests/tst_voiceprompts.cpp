// The spoken amounts with a recording player in place of the audio output: the pieces of an
// announcement, files that are missing, nothing for 0, and announcements that never overlap.
#include "checkout/VoicePrompts.h"

#include "core/DataModule.h"
#include "testing/AccountSet.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QtTest>
#include <atomic>

namespace {

// Records what was played, and whether two pieces ever played at once.
struct RecordingPlayer {
    // Guards played: the player callback runs outside the test's own thread, so the list needs a
    // lock while it is appended to.
    QMutex mutex;
    QStringList played;
    // Counts the pieces inside the player callback at this moment. It is atomic so that two
    // callbacks entering together cannot both read 1.
    std::atomic<int> playing = 0;
    std::atomic<bool> overlapped = false;
    // Taken when the struct is built, so a RecordingPlayer has to be created in the thread that
    // counts as the UI thread.
    Qt::HANDLE uiThread = QThread::currentThreadId();
    std::atomic<bool> onUiThread = false;

    // The callback captures this, so the struct must stay alive while prompts can still play. The
    // tests wait for the prompts and then set an empty player before it goes out of scope.
    void install()
    {
        SetVoicePlayer([this](const QString &file) {
            if (++playing > 1)
                overlapped = true;
            if (QThread::currentThreadId() == uiThread)
                onUiThread = true;
            // Holds each piece open for a moment, so a second one started too early would meet the
            // first still counted in playing.
            QThread::msleep(2);
            {
                const QMutexLocker lock(&mutex);
                // Folder and ".wav" are cut off, so the expected lists can hold the bare sound
                // names.
                played << QFileInfo(file).completeBaseName();
            }
            --playing;
        });
    }
};

// Creates empty files, which is enough because the recording player looks only at the name. AppDir
// is joined without a separator and must therefore end with one.
void addSounds(const QStringList &names)
{
    QDir().mkpath(AppDir + "Sound");
    for (const QString &name : names) {
        QFile file(AppDir + "Sound/" + name + ".wav");
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

const QStringList AllSounds{"总计", "收款", "找零", "零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌",
                            "玖", "拾", "佰", "仟", "万", "亿", "元", "角", "分", "整", "负"};

} // namespace

class TestVoicePrompts : public QObject {
    Q_OBJECT
private slots:
    void announcement_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QStringList>("sounds");
        QTest::addColumn<QStringList>("played");
        // 88.5 is read as 8, ten, 8, yuan, 5, jiao. The closing 整 comes only with whole amounts,
        // as in the next row.
        QTest::newRow("total") << "总计" << 88.5 << AllSounds << QStringList{"总计", "捌", "拾", "捌", "元", "伍", "角"};
        QTest::newRow("received") << "收款" << 100.0 << AllSounds << QStringList{"收款", "壹", "佰", "元", "整"};
        QTest::newRow("nothing for 0") << "找零" << 0.0 << AllSounds << QStringList();
        QTest::newRow("negative") << "找零" << -1.5 << AllSounds << QStringList{"找零", "负", "壹", "元", "伍", "角"};
        // Of the seven pieces of 88.5 only 捌 and 元 have files. 捌 stands for both eights and is
        // therefore expected twice, while the leading word drops out like any other piece.
        QTest::newRow("missing files skipped") << "总计" << 88.5 << QStringList{"捌", "元"} << QStringList{"捌", "捌", "元"};
    }
    void announcement()
    {
        QFETCH(QString, word);
        QFETCH(double, amount);
        QFETCH(QStringList, sounds);
        QFETCH(QStringList, played);
        testing::ProgramFolder folder;
        addSounds(sounds);
        RecordingPlayer player;
        player.install();
        PlayVoicePrompt(word, amount);
        // Playing goes on in another thread, so the list is complete and may be read without the
        // lock only after this wait.
        WaitForVoicePrompts();
        SetVoicePlayer({});
        QCOMPARE(player.played, played);
        QVERIFY(!player.onUiThread);
    }

    // Three at once play one after another, in the order they were started.
    void neverOverlap()
    {
        testing::ProgramFolder folder;
        addSounds(AllSounds);
        RecordingPlayer player;
        player.install();
        PlayVoicePrompt("总计", 88.5);
        PlayVoicePrompt("收款", 100);
        PlayVoicePrompt("找零", 11.5);
        WaitForVoicePrompts();
        SetVoicePlayer({});
        QVERIFY(!player.overlapped);
        QCOMPARE(player.played,
                 (QStringList{"总计", "捌", "拾", "捌", "元", "伍", "角", "收款", "壹", "佰", "元", "整", "找零", "壹", "拾", "壹",
                              "元", "伍", "角"}));
    }

    // Without an audio output the prompts are silent: the operation log says so once a run.
    void silentWithoutAudioOutput()
    {
        // The hint is empty where sound can be played, and then there is nothing to log. No
        // recording player is installed here, because the test is about the real output.
        if (VoicePromptHint().isEmpty())
            QSKIP("this machine has an audio output");
        testing::AccountSet set(db::SQLite);
        addSounds(AllSounds);
        QCOMPARE(VoicePromptHint(), QString("没有音频输出设备，语音报价不发声"));
        PlayVoicePrompt("总计", 88.5);
        PlayVoicePrompt("收款", 100);
        WaitForVoicePrompts();
        // Two prompts were asked for, but one log row is expected.
        QCOMPARE(set.scalar("select count(*) from GG_LOG where CONTENT=:text", {{"text", VoicePromptHint()}}).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TestVoicePrompts)
#include "tst_voiceprompts.moc"
