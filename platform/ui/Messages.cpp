#include "platform/ui/Messages.h"
#include "platform/ui/Backend.h"

namespace ui {

using detail::current;
using detail::FileKind;

Answer ShowMsg(QWidget *parent, const QString &text, const QString &caption, unsigned flags)
{
    return current().message(parent, {caption, text, flags});
}

Answer ShowError(QWidget *parent, const QString &text, const QString &reason, unsigned flags,
                 const QString &caption)
{
    return ShowMsg(parent, text + QStringLiteral("原因：") + reason, caption, flags);
}

bool AskYesNo(QWidget *parent, const QString &text, const QString &caption, bool defaultYes)
{
    const unsigned flags = YesNo | IconQuestion | (defaultYes ? DefaultButton1 : DefaultButton2);
    return ShowMsg(parent, text, caption, flags) == Answer::Yes;
}

std::optional<QString> InputLine(QWidget *parent, const QString &caption, const QString &prompt,
                                 const QString &initial, bool password)
{
    return current().input(parent, {caption, prompt, initial, password});
}

QString OpenFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    return current().file(parent, {FileKind::Open, title, dir, filter});
}

QString SaveFileName(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
{
    return current().file(parent, {FileKind::Save, title, dir, filter});
}

QString ExistingDirectory(QWidget *parent, const QString &title, const QString &dir)
{
    return current().file(parent, {FileKind::Directory, title, dir, {}});
}

} // namespace ui
