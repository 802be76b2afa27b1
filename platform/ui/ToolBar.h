#pragma once
// The command row of a window: named text buttons in a line, as the list windows have them.
#include <QString>
#include <QToolButton>
#include <initializer_list>

namespace ui {

QToolButton *ToolButton(const char *name, const QString &text, QWidget *parent);
// A row holding the buttons, left-aligned.
QWidget *ToolBarRow(QWidget *parent, std::initializer_list<QToolButton *> buttons);

} // namespace ui
