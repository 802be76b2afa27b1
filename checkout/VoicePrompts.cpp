#include "checkout/VoicePrompts.h"

#include "core/DataModule.h"
#include "core/OperationLog.h"
#include "core/PrintVariables.h"
#include "platform/media/Media.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QThreadPool>

namespace {

// A sound piece longer than this is cut off, so that a broken file never holds the queue.
constexpr int PieceLimitMs = 10000;

void playOnAudioOutput(const QString &file)
{
    if (media::Backend *backend = media::Multimedia())
        backend->playToEnd(file, PieceLimitMs);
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

// Empty while prompts can be heard.
QString silence()
{
    if (customPlayerSet())
        return {};
    media::Backend *backend = media::Multimedia();
    if (!backend)
        return media::MultimediaError() + QStringLiteral("，语音报价不发声");
    return backend->hasAudioOutput() ? QString() : SilentHint;
}

// The first prompt of a run that cannot be heard is logged.
bool audible()
{
    const QString why = silence();
    if (why.isEmpty())
        return true;
    static bool logged = false;
    if (!logged) {
        logged = true;
        WriteLog(why);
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
    return silence();
}

void WaitForVoicePrompts()
{
    announcementQueue().waitForDone();
}
