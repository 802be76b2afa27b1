#include "platform/ui/WaitCursor.h"
#include <QCursor>
#include <QGuiApplication>

namespace ui {

// qGuiApp is a plain cast of the application instance: a console program's QCoreApplication
// would pass for a GUI one and setOverrideCursor would read past it.
WaitCursor::WaitCursor()
    : m_active(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
{
    if (m_active)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    if (m_active)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace ui
