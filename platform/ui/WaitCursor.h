#pragma once

namespace ui {

// Hourglass while alive. Qt keeps override cursors on a stack, so nested instances each
// pop their own and the cursor before the outermost comes back on every exit path.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_active; // no cursor to change without a GUI application
};

} // namespace ui
