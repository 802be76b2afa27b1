#pragma once
#include <QString>
#include <optional>

class QWidget;

// The one way the program shows a modal box. Tests install a ScriptedUi to record the
// boxes and answer them; in an offscreen process without a script every box answers
// its default at once, so nothing ever waits for an invisible click.
namespace ui {

// Flags of a message box: buttons | icon | default button; combine with |.
enum MsgFlag : unsigned {
    Ok = 0x0, OkCancel = 0x1, YesNo = 0x2, YesNoCancel = 0x3,          // buttons (low nibble)
    IconNone = 0x00, IconInformation = 0x10, IconWarning = 0x20, IconError = 0x30, IconQuestion = 0x40,
    DefaultButton1 = 0x000, DefaultButton2 = 0x100, DefaultButton3 = 0x200,
};
enum class Answer { Ok, Cancel, Yes, No };

inline const QString DefaultCaption = QStringLiteral("提示：");

Answer ShowMsg(QWidget *parent, const QString &text, const QString &caption = DefaultCaption,
               unsigned flags = IconInformation);
// The box text is text + "原因：" + reason.
Answer ShowError(QWidget *parent, const QString &text, const QString &reason, unsigned flags = IconError,
                 const QString &caption = DefaultCaption);
// Yes/No question; the preselected button is No unless defaultYes.
bool AskYesNo(QWidget *parent, const QString &text, const QString &caption = DefaultCaption,
              bool defaultYes = false);
// One-line input prompt; std::nullopt when cancelled. `password` hides the typed text; without
// `cancellable` the prompt has only its OK button (closing the window still gives nullopt).
std::optional<QString> InputLine(QWidget *parent, const QString &caption, const QString &prompt,
                                 const QString &initial = {}, bool password = false, bool cancellable = true);
// File dialogs; an empty string when cancelled. filter in Qt's form "Excel 文件 (*.xlsx)".
QString OpenFileName(QWidget *parent, const QString &title, const QString &dir = {}, const QString &filter = {});
QString SaveFileName(QWidget *parent, const QString &title, const QString &dir = {}, const QString &filter = {});
QString ExistingDirectory(QWidget *parent, const QString &title, const QString &dir = {});

// Tells whether a connection of the calling thread holds an open write transaction; the program
// installs it once it has a data layer. A box shown inside one keeps every other workstation
// waiting on the locked rows until it is answered: under a test script the test fails at once,
// otherwise the fault is logged and the box still shown.
void SetWriteTransactionProbe(bool (*probe)());

} // namespace ui
