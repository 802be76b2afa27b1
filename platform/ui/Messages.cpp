/*
 * Turns each public call into a request and passes it to whichever backend is in charge at that
 * moment, so callers need not know whether a user, a script or the fallback answers. Message boxes
 * all go through ShowMsg(), and every kind of box passes the local current(), which holds the
 * check for an open write transaction.
 */
#include "platform/ui/Messages.h"
#include "platform/ui/Backend.h"

namespace ui {

using detail::FileKind;

namespace {

// Null until a probe is set, and the check is skipped as long as it is.
bool (*writeTransactionOpen)() = nullptr;

// The backend that answers the next box, after the check that no write transaction is open.
detail::Backend &current(const QString &text)
{
    // Fetched before the check, because a scripted backend makes the fault fatal.
    detail::Backend &backend = detail::current();
    if (writeTransactionOpen && writeTransactionOpen()) {
        const QByteArray fault = "ui: a box is shown inside an open write transaction: " + text.toUtf8();
        if (backend.scripted())
            qFatal("%s", fault.constData());
        qCritical("%s", fault.constData());
    }
    return backend;
}

} // namespace

void SetWriteTransactionProbe(bool (*probe)())
{
    writeTransactionOpen = probe;
}

Answer ShowMsg(QWidget *parent, const QString &text, const QString &caption, unsigned flags)
{
    return current(text).message(parent, {caption, text, flags});
}

Answer ShowError(QWidget *parent, const QString &text, const QString &reason, unsigned flags,
                 const QString &caption)
{
    // No separator is added, so text brings its own punctuation: "保存失败！" and "磁盘已满" give
    // "保存失败！原因：磁盘已满".
    return ShowMsg(parent, text + QStringLiteral("原因：") + reason, caption, flags);
}

bool AskYesNo(QWidget *parent, const QString &text, const QString &caption, bool defaultYes)
{
    const unsigned flags = YesNo | IconQuestion | (defaultYes ? DefaultButton1 : DefaultButton2);
    // Closing the window counts as No, the escape answer of a YesNo box.
    return ShowMsg(parent, text, caption, flags) == Answer::Yes;
}

std::optional<QString> InputLine(QWidget *parent, const QString &caption, const QString &prompt,
                                 const QString &initial, bool password, bool cancellable)
{
    return current(prompt).input(parent, {caption, prompt, initial, password, cancellable});
}

QString OpenFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    return current(title).file(parent, {FileKind::Open, title, dir, filter});
}

QString SaveFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    return current(title).file(parent, {FileKind::Save, title, dir, filter});
}

QString ExistingDirectory(QWidget *parent, const QString &title, const QString &dir)
{
    return current(title).file(parent, {FileKind::Directory, title, dir, {}});
}

} // namespace ui
