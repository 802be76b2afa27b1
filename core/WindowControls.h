#pragma once
// Control tags, Enter moving to the next control, and enabling a window's edit controls.
#include <functional>

class QKeyEvent;
class QObject;
class QWidget;

// The action the hot-key table gave the last key-down in the active document window; 0 when
// that key was no hot key.
inline int LastHotKeyAction = 0;

// Controls carry their tag in the dynamic property "Tag" (0 when not set).
int ControlTag(const QObject *control);
inline constexpr int KeepEnterTag = 8; // Enter keeps its own meaning in a control of this tag

// One key press in the window. Returns true when it is swallowed: every key while the last
// key-down was a hot key (lastHotKeyAction > 0), and Enter in a control that is neither inside
// a grid nor tagged KeepEnterTag, which moves the focus to the next control.
bool EnterToTab(QWidget *window, QWidget *activeControl, const QKeyEvent &key, int lastHotKeyAction);
// Runs the handler on every key press of the focused control inside the window from now on; a
// true result swallows the key. Application event filters run newest first.
using WindowKeyHandler = std::function<bool(QWidget *control, const QKeyEvent &key)>;
void InstallWindowKeyFilter(QWidget *window, WindowKeyHandler handler);
// Applies EnterToTab with LastHotKeyAction to every key press inside the window from now on.
// Application event filters run newest first: install the window's hot-key lookup afterwards.
void InstallEnterToTab(QWidget *window);

// Enables or disables the window's edit boxes, combo boxes, memos, date boxes and push buttons
// whose tag is at least minimumTag.
void EnableEditControls(QWidget *window, bool enabled, int minimumTag);
