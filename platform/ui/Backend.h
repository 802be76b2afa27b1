#pragma once
#include "platform/ui/Messages.h"
#include <QList>

// Internals shared by the real dialogs, the scripted double and the offscreen fallback.
namespace ui::detail {

struct MessageRequest {
    QString caption;
    QString text;
    unsigned flags;
};

struct InputRequest {
    QString caption;
    QString prompt;
    QString initial;
    bool password;
    bool cancellable = true; // false: only the OK button
};

enum class FileKind { Open, Save, Directory };

struct FileRequest {
    FileKind kind;
    QString title;
    QString dir;
    QString filter;
};

// Whoever answers the boxes: the real dialogs, a script, or the offscreen fallback.
class Backend {
public:
    virtual ~Backend() = default;
    virtual Answer message(QWidget *parent, const MessageRequest &request) = 0;
    virtual std::optional<QString> input(QWidget *parent, const InputRequest &request) = 0;
    virtual QString file(QWidget *parent, const FileRequest &request) = 0;
    // A test's script: a box that should not be shown fails the test instead of being logged.
    virtual bool scripted() const { return false; }
};

// Routes every box to `backend` until uninstall(); one at a time.
void install(Backend *backend);
void uninstall(Backend *backend);
Backend &current();

// Decoding of MsgFlag values; buttons in display order.
constexpr unsigned ButtonMask = 0x00F;
constexpr unsigned IconMask = 0x0F0;
constexpr unsigned DefaultMask = 0xF00;
QList<Answer> buttonsOf(unsigned flags);
Answer defaultAnswerOf(unsigned flags);  // a default past the last button means the first
Answer escapeAnswerOf(unsigned flags);   // Cancel, else No, else Ok

} // namespace ui::detail
