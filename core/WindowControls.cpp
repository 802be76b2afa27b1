/*
 * Watches key presses across the application on behalf of one window and turns Enter into a move
 * to the next control. InstallEnterToTab wraps EnterToTab in a handler and gives it to a filter
 * object, which calls it for the focused control; a true result stops the key there.
 * LastHotKeyAction is read afresh at each press, so it must be set before this filter runs.
 * EnableEditControls works apart from this and picks controls by their tag.
 */
#include "core/WindowControls.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

bool insideGrid(QWidget *window, QWidget *control)
{
    // A cell editor sits below its item view, so the parents are searched up to the window, which
    // is not tested itself.
    for (QWidget *w = control; w && w != window; w = w->parentWidget())
        if (qobject_cast<QAbstractItemView *>(w))
            return true;
    return false;
}

void focusNextControl(QWidget *window, QWidget *control)
{
    // The focus chain is a ring that may lead outside the window; coming back to the start ends
    // the search and leaves the focus where it is.
    for (QWidget *w = control->nextInFocusChain(); w && w != control; w = w->nextInFocusChain()) {
        if (window->isAncestorOf(w) && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

class WindowKeyFilter final : public QObject {
public:
    WindowKeyFilter(QWidget *window, WindowKeyHandler handler) : QObject(window), m_window(window), m_handler(std::move(handler))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // Key presses travel up to the parents; the focused control decides once.
        QWidget *control = QApplication::focusWidget();
        // Without a focused control the comparison already fails, so isAncestorOf is not reached
        // with a null pointer.
        if (watched != control || !m_window->isAncestorOf(control))
            return false;
        return m_handler(control, *static_cast<QKeyEvent *>(event));
    }

private:
    QWidget *m_window;
    WindowKeyHandler m_handler;
};

// The edit controls of the window, not the inner line edits of combo and spin boxes.
bool isEditControl(const QWidget *w)
{
    // An inner line edit is enabled and disabled along with the box around it.
    const QWidget *parent = w->parentWidget();
    if (qobject_cast<const QComboBox *>(parent) || qobject_cast<const QAbstractSpinBox *>(parent))
        return false;
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || qobject_cast<const QDateTimeEdit *>(w) || qobject_cast<const QPushButton *>(w);
}

} // namespace

int ControlTag(const QObject *control)
{
    return control ? control->property("Tag").toInt() : 0;
}

bool EnterToTab(QWidget *window, QWidget *activeControl, const QKeyEvent &key, int lastHotKeyAction)
{
    if (lastHotKeyAction > 0)
        return true;
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    if (!activeControl || ControlTag(activeControl) == KeepEnterTag || insideGrid(window, activeControl))
        return false;
    focusNextControl(window, activeControl);
    return true;
}

void InstallWindowKeyFilter(QWidget *window, WindowKeyHandler handler)
{
    new WindowKeyFilter(window, std::move(handler)); // owned by the window, which ends the filtering with it
}

void InstallEnterToTab(QWidget *window)
{
    InstallWindowKeyFilter(window, [window](QWidget *control, const QKeyEvent &key) {
        return EnterToTab(window, control, key, LastHotKeyAction);
    });
}

void EnableEditControls(QWidget *window, bool enabled, int minimumTag)
{
    // An untagged control counts as 0, so a minimumTag of 1 leaves it as it is, while 0 includes
    // it.
    for (QWidget *control : window->findChildren<QWidget *>())
        if (isEditControl(control) && ControlTag(control) >= minimumTag)
            control->setEnabled(enabled);
}
