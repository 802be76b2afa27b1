/*
 * Decides who answers a box and decodes the packed flags. current() chooses anew on each call: the
 * installed backend first, then the real dialogs if the process can show them, else a fallback
 * that logs the box and takes its default. Both the real dialogs and the script read the flags
 * through the decoders here, so they agree on buttons and defaults.
 */
#include "platform/ui/Backend.h"
#include "platform/ui/Dialogs.h"
#include <QApplication>
#include <QDebug>

namespace ui::detail {
namespace {

// Not owned. A backend has to uninstall itself before it dies, or current() would return a
// dangling reference.
Backend *installed = nullptr;

// A box nobody can see must not wait: answer its default and say so in the log.
class HeadlessBackend final : public Backend {
public:
    Answer message(QWidget *, const MessageRequest &request) override
    {
        warn(QStringLiteral("message"), request.caption, request.text);
        return defaultAnswerOf(request.flags);
    }
    std::optional<QString> input(QWidget *, const InputRequest &request) override
    {
        warn(QStringLiteral("input"), request.caption, request.prompt);
        return std::nullopt;
    }
    QString file(QWidget *, const FileRequest &request) override
    {
        warn(QStringLiteral("file dialog"), request.title, request.filter);
        return {};
    }

private:
    static void warn(const QString &kind, const QString &caption, const QString &text)
    {
        qWarning().noquote() << "ui: no one can answer this" << kind << "- default taken:"
                             << caption << "|" << text;
    }
};

bool canShowDialogs()
{
    // The cast gives null without an application or with a non-widget one, and the platform name
    // is then not asked for.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr
        && QGuiApplication::platformName() != QLatin1String("offscreen");
}

} // namespace

void install(Backend *backend)
{
    if (installed)
        qFatal("ui: a script is already installed; only one may be alive at a time");
    installed = backend;
}

void uninstall(Backend *backend)
{
    if (installed == backend)
        installed = nullptr;
}

Backend &current()
{
    static HeadlessBackend headless;
    if (installed)
        return *installed;
    return canShowDialogs() ? realDialogs() : headless;
}

QList<Answer> buttonsOf(unsigned flags)
{
    // The field is a number, not a set of bits: 0x3 is YesNoCancel. Values without a case get the
    // single Ok button.
    switch (flags & ButtonMask) {
    case OkCancel: return {Answer::Ok, Answer::Cancel};
    case YesNo: return {Answer::Yes, Answer::No};
    case YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    default: return {Answer::Ok};
    }
}

Answer defaultAnswerOf(unsigned flags)
{
    const QList<Answer> buttons = buttonsOf(flags);
    // DefaultButton2 is 0x100, so the shift gives index 1, which is No in a YesNo box.
    const qsizetype index = (flags & DefaultMask) >> 8;
    return index < buttons.size() ? buttons.at(index) : buttons.first();
}

Answer escapeAnswerOf(unsigned flags)
{
    const QList<Answer> buttons = buttonsOf(flags);
    // The order decides for YesNoCancel, which holds both: Cancel wins over No.
    for (Answer answer : {Answer::Cancel, Answer::No}) {
        if (buttons.contains(answer))
            return answer;
    }
    return Answer::Ok;
}

} // namespace ui::detail
