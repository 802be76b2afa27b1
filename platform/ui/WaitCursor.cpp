#include "platform/ui/WaitCursor.h"
#include <QCursor>
#include <QGuiApplication>

namespace ui {

WaitCursor::WaitCursor()
    : m_active(qGuiApp != nullptr)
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
