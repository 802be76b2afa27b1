#pragma once
#include "platform/ui/Backend.h"
#include <memory>

class QInputDialog;
class QMessageBox;

// The real Qt dialogs behind the message service, built apart from exec() so tests can
// inspect them offscreen.
namespace ui::detail {

// Caption as window title, plain text, icon, Chinese button texts, default and escape
// buttons as the flags say.
std::unique_ptr<QMessageBox> buildMessageBox(QWidget *parent, const MessageRequest &request);
// The answer of a finished box: its clicked button, or the escape answer when none was.
Answer answerOf(const QMessageBox &box, unsigned flags);

std::unique_ptr<QInputDialog> buildInputDialog(QWidget *parent, const InputRequest &request);

Backend &realDialogs();

} // namespace ui::detail
