#pragma once
#include "platform/ui/Backend.h"
#include <QQueue>
#include <QStringList>
#include <functional>

namespace ui {

// One box as the user would have seen it.
struct ShownBox {
    QString kind;     // "message", "input", "open", "save", "dir"
    QString caption;  // window title
    QString text;     // message text, input prompt, or file filter
    unsigned flags;   // MsgFlag combination of a message, OkCancel or Ok of an input; 0 otherwise
    QString initial;  // preset input text or starting folder/file of a file dialog
};

// Test double for every box: while alive it records each box and answers from queues.
// A queue left empty answers the box's default (default button, nullopt, empty file
// name), so a test that does not care needs no script. Boxes with only an Ok button have
// nothing to choose and take no queued answer.
class ScriptedUi final : private detail::Backend {
public:
    ScriptedUi();
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi &) = delete;
    ScriptedUi &operator=(const ScriptedUi &) = delete;

    void answer(Answer answer);                 // next message box with a choice
    void input(std::optional<QString> text);    // next input prompt; nullopt cancels
    void file(QString path);                    // next open/save/dir dialog; empty cancels
    // Runs for every box while it is up, before it is answered: what the rest of the world can do
    // while the user looks at the box.
    void whileShown(std::function<void(const ShownBox &)> hold);

    const QList<ShownBox> &shown() const { return m_shown; }
    QStringList texts() const;
    QString lastText() const;
    void clear(); // forgets the recorded boxes; queued answers stay

private:
    Answer message(QWidget *parent, const detail::MessageRequest &request) override;
    std::optional<QString> input(QWidget *parent, const detail::InputRequest &request) override;
    QString file(QWidget *parent, const detail::FileRequest &request) override;
    bool scripted() const override { return true; }
    void show(const ShownBox &box);

    QList<ShownBox> m_shown;
    QQueue<Answer> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<QString> m_files;
    std::function<void(const ShownBox &)> m_hold;
};

} // namespace ui
