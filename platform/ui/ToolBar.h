#pragma once
// The command row of a window: named text buttons in a line, as the list windows have them; and
// the named push button of a dialog.
#include <QList>
#include <QPushButton>
#include <QString>
#include <QToolButton>

namespace ui {

QToolButton *ToolButton(const char *name, const QString &text, QWidget *parent);
// A dialog's button that Enter does not press unless it has the focus (Enter moves between the
// controls of the system's windows).
QPushButton *PushButton(const char *name, const QString &text, QWidget *parent);
// A row holding the buttons, left-aligned.
QWidget *ToolBarRow(QWidget *parent, const QList<QToolButton *> &buttons);

} // namespace ui
