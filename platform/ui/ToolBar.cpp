/*
 * Makes named buttons and lines them up in a row; the object names let other code find the
 * widgets.
 */
#include "platform/ui/ToolBar.h"

#include <QHBoxLayout>
#include <QWidget>

namespace ui {

QToolButton *ToolButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QPushButton *PushButton(const char *name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Inside a QDialog the property is on by default.
    button->setAutoDefault(false);
    return button;
}

QWidget *ToolBarRow(QWidget *parent, const QList<QToolButton *> &buttons)
{
    auto *bar = new QWidget(parent);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    for (QToolButton *button : buttons) {
        // The bar becomes the owner, whatever parent the button had.
        button->setParent(bar);
        row->addWidget(button);
    }
    // Takes up the spare width, which keeps the buttons at the left.
    row->addStretch();
    return bar;
}

} // namespace ui
