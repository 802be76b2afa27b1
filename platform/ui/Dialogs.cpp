/*
 * Builds Qt message and input dialogs from the requests, runs them modally and translates the
 * outcome back into an Answer or text. One table ties each Answer to its Qt button and Chinese
 * label and serves both directions: specOf() reads it when a box is built, answerOf() when it has
 * closed. File requests go straight to Qt's static functions. Building and reading a box are
 * separate from exec(), so both work without an event loop.
 */
#include "platform/ui/Dialogs.h"
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPushButton>
#include <QMessageBox>

namespace ui::detail {
namespace {

// One row of the table. Each Answer value needs a row, because specOf() has no result for a
// missing one.
struct ButtonSpec {
    Answer answer;
    QMessageBox::StandardButton button;
    QString text;
};

const QList<ButtonSpec> &buttonSpecs()
{
    static const QList<ButtonSpec> specs = {
        {Answer::Ok, QMessageBox::Ok, QStringLiteral("确定")},
        {Answer::Cancel, QMessageBox::Cancel, QStringLiteral("取消")},
        {Answer::Yes, QMessageBox::Yes, QStringLiteral("是")},
        {Answer::No, QMessageBox::No, QStringLiteral("否")},
    };
    return specs;
}

const ButtonSpec &specOf(Answer answer)
{
    for (const ButtonSpec &spec : buttonSpecs()) {
        if (spec.answer == answer)
            return spec;
    }
    Q_UNREACHABLE();
}

QMessageBox::Icon iconOf(unsigned flags)
{
    // The icon field is a number too: 0x30 means error, not information (0x10) together with
    // warning (0x20).
    switch (flags & IconMask) {
    case IconInformation: return QMessageBox::Information;
    case IconWarning: return QMessageBox::Warning;
    case IconError: return QMessageBox::Critical;
    case IconQuestion: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

class RealDialogs final : public Backend {
public:
    Answer message(QWidget *parent, const MessageRequest &request) override
    {
        const auto box = buildMessageBox(parent, request);
        // Blocks in a nested event loop until the box is closed; the clicked button can be read
        // only after that.
        box->exec();
        return answerOf(*box, request.flags);
    }

    std::optional<QString> input(QWidget *parent, const InputRequest &request) override
    {
        const auto dialog = buildInputDialog(parent, request);
        // Cancel, Esc and closing the window all end here. An accepted empty line returns an empty
        // string instead, so callers can tell the two apart.
        if (dialog->exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog->textValue();
    }

    QString file(QWidget *parent, const FileRequest &request) override
    {
        switch (request.kind) {
        case FileKind::Open: return QFileDialog::getOpenFileName(parent, request.title, request.dir, request.filter);
        case FileKind::Save: return QFileDialog::getSaveFileName(parent, request.title, request.dir, request.filter);
        // A directory dialog has no filter, so request.filter is ignored.
        case FileKind::Directory: return QFileDialog::getExistingDirectory(parent, request.title, request.dir);
        }
        Q_UNREACHABLE();
    }
};

} // namespace

std::unique_ptr<QMessageBox> buildMessageBox(QWidget *parent, const MessageRequest &request)
{
    auto box = std::make_unique<QMessageBox>(iconOf(request.flags), request.caption, request.text,
                                             QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText); // texts carry "<" and "&" from data, never markup
    for (Answer answer : buttonsOf(request.flags)) {
        const ButtonSpec &spec = specOf(answer);
        // Only the label changes. The button stays the standard one, which lets button() and
        // standardButton() find it again.
        box->addButton(spec.button)->setText(spec.text);
    }
    // Default and escape button are looked up among the buttons already in the box, so both calls
    // have to follow the loop.
    box->setDefaultButton(specOf(defaultAnswerOf(request.flags)).button);
    box->setEscapeButton(box->button(specOf(escapeAnswerOf(request.flags)).button));
    return box;
}

Answer answerOf(const QMessageBox &box, unsigned flags)
{
    // Without a click there is no clicked button and this yields NoButton, which matches no row,
    // so the escape answer is returned below.
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const ButtonSpec &spec : buttonSpecs()) {
        if (spec.button == clicked)
            return spec.answer;
    }
    return escapeAnswerOf(flags);
}

std::unique_ptr<QInputDialog> buildInputDialog(QWidget *parent, const InputRequest &request)
{
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(request.caption);
    dialog->setLabelText(request.prompt);
    dialog->setTextValue(request.initial);
    dialog->setTextEchoMode(request.password ? QLineEdit::Password : QLineEdit::Normal);
    dialog->setOkButtonText(specOf(Answer::Ok).text);
    dialog->setCancelButtonText(specOf(Answer::Cancel).text);
    // Hiding the button leaves Esc and the window's close button working; input() reports those as
    // nullopt.
    if (!request.cancellable) {
        // The dialog has built its button box by now (setLabelText lays it out).
        if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
            buttons->button(QDialogButtonBox::Cancel)->hide();
    }
    return dialog;
}

Backend &realDialogs()
{
    // Made on first use and kept until the process ends, so the returned reference stays valid.
    static RealDialogs dialogs;
    return dialogs;
}

} // namespace ui::detail
