#include "checkout/VoicePrompts.h"

#include "core/DataModule.h"
#include "core/OperationLog.h"
#include "core/PrintVariables.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

namespace {

// A sound piece longer than this is cut off, so that a broken file never holds the queue.
constexpr int PieceLimitMs = 10000;

void playOnAudioOutput(const QString &file)
{
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    QEventLoop loop;
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            loop.quit();
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(PieceLimitMs, &loop, &QEventLoop::quit);
    player.setSource(QUrl::fromLocalFile(file));
    player.play();
    loop.exec();
}

QMutex playerMutex;
VoicePlayer customPlayer;

VoicePlayer currentPlayer()
{
    const QMutexLocker lock(&playerMutex);
    return customPlayer ? customPlayer : VoicePlayer(playOnAudioOutput);
}

// One thread: the announcements play one after the other, in the order they were queued. The
// program's end waits for the one playing, while the application still stands.
QThreadPool &announcementQueue()
{
    static QThreadPool *queue = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        pool->setExpiryTimeout(2000);
        qAddPostRoutine([] { announcementQueue().waitForDone(); });
        return pool;
    }();
    return *queue;
}

bool customPlayerSet()
{
    const QMutexLocker lock(&playerMutex);
    return bool(customPlayer);
}

const QString SilentHint = QStringLiteral("没有音频输出设备，语音报价不发声");

bool audioAvailable()
{
    return customPlayerSet() || !QMediaDevices::audioOutputs().isEmpty();
}

// The first prompt of a run that cannot be heard is logged.
bool audible()
{
    if (audioAvailable())
        return true;
    static bool logged = false;
    if (!logged) {
        logged = true;
        WriteLog(SilentHint);
    }
    return false;
}

} // namespace

QStringList VoicePromptPieces(const QString &word, double amount)
{
    QStringList pieces{word};
    for (const QChar character : AmountInCapitals(amount))
        pieces << QString(character);
    return pieces;
}

void SetVoicePlayer(VoicePlayer player)
{
    const QMutexLocker lock(&playerMutex);
    customPlayer = std::move(player);
}

void PlayVoicePrompt(const QString &word, double amount)
{
    if (amount == 0 || !audible())
        return;
    const QString folder = AppDir + QStringLiteral("Sound/");
    const QStringList pieces = VoicePromptPieces(word, amount);
    const VoicePlayer play = currentPlayer();
    announcementQueue().start([folder, pieces, play] {
        for (const QString &piece : pieces)
            if (const QString file = folder + piece + QStringLiteral(".wav"); QFileInfo(file).isFile())
                play(file);
    });
}

QString VoicePromptHint()
{
    return audioAvailable() ? QString() : SilentHint;
}

void WaitForVoicePrompts()
{
    announcementQueue().waitForDone();
}
