/*
 * Stands in for the user in tests. The constructor makes the object the installed backend and the
 * destructor removes it, so its scope is the time in which boxes reach it. Each request is first
 * recorded through show(), which also runs the hold function, and then answered from the queue of
 * its kind or, if that is empty, with the default. The three queues are independent: an input
 * prompt never uses up a message answer.
 */
#include "platform/ui/ScriptedUi.h"
#include <QDebug>

namespace ui {
namespace {

QString kindOf(detail::FileKind kind)
{
    switch (kind) {
    case detail::FileKind::Open: return QStringLiteral("open");
    case detail::FileKind::Save: return QStringLiteral("save");
    case detail::FileKind::Directory: return QStringLiteral("dir");
    }
    Q_UNREACHABLE();
}

} // namespace

ScriptedUi::ScriptedUi()
{
    detail::install(this);
}

ScriptedUi::~ScriptedUi()
{
    // Comes first, so that no box can reach the object while it is being taken apart.
    detail::uninstall(this);
    // Leftovers mean the code under test asked fewer questions than the test expected.
    if (!m_answers.isEmpty() || !m_inputs.isEmpty() || !m_files.isEmpty())
        qWarning("ScriptedUi: unused script left: %lld answers, %lld inputs, %lld files",
                 qlonglong(m_answers.size()), qlonglong(m_inputs.size()), qlonglong(m_files.size()));
}

void ScriptedUi::answer(Answer answer)
{
    m_answers.enqueue(answer);
}

void ScriptedUi::input(std::optional<QString> text)
{
    m_inputs.enqueue(std::move(text));
}

void ScriptedUi::file(QString path)
{
    m_files.enqueue(std::move(path));
}

void ScriptedUi::whileShown(std::function<void(const ShownBox &)> hold)
{
    m_hold = std::move(hold);
}

void ScriptedUi::show(const ShownBox &box)
{
    // Recorded before the hold runs, so the hold already finds the box in shown(). The box passed
    // on is the caller's own object, not the list element, and stays valid if the hold shows
    // another box or calls clear().
    m_shown.append(box);
    if (m_hold)
        m_hold(box);
}

QStringList ScriptedUi::texts() const
{
    QStringList result;
    for (const ShownBox &box : m_shown)
        result << box.text;
    return result;
}

QString ScriptedUi::lastText() const
{
    return m_shown.isEmpty() ? QString() : m_shown.last().text;
}

void ScriptedUi::clear()
{
    m_shown.clear();
}

Answer ScriptedUi::message(QWidget *, const detail::MessageRequest &request)
{
    show({QStringLiteral("message"), request.caption, request.text, request.flags, {}});
    const QList<Answer> buttons = detail::buttonsOf(request.flags);
    if (buttons.size() == 1 || m_answers.isEmpty())
        return detail::defaultAnswerOf(request.flags);
    const Answer answer = m_answers.dequeue();
    // An answer the user could not have given means the script is out of step with the code under
    // test, so the run ends here.
    if (!buttons.contains(answer))
        qFatal("ScriptedUi: the scripted answer is not a button of the box \"%s\"", qUtf8Printable(request.text));
    return answer;
}

std::optional<QString> ScriptedUi::input(QWidget *, const detail::InputRequest &request)
{
    show({QStringLiteral("input"), request.caption, request.prompt, request.cancellable ? OkCancel : Ok, request.initial});
    // A queued nullopt gives the same result as an empty queue, but uses up its entry.
    return m_inputs.isEmpty() ? std::nullopt : m_inputs.dequeue();
}

QString ScriptedUi::file(QWidget *, const detail::FileRequest &request)
{
    show({kindOf(request.kind), request.title, request.filter, 0, request.dir});
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

} // namespace ui
