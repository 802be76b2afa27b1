#pragma once
// The delivery window of the registry, shown with a number typed into its number box.
#include "core/WindowRegistry.h"
#include "sales/forms/FormXS_XSD.h"

#include <QPointer>
#include <QtTest>

inline QPointer<TFormXS_XSD> OpenDeliveryOn(const QString &id)
{
    QPointer<TFormXS_XSD> window = qobject_cast<TFormXS_XSD *>(ShowChildWindow("TFormXS_XSD"));
    if (window) {
        window->show();
        window->Edit_ID->setFocus();
        window->Edit_ID->setText(id);
        QTest::keyClick(window->Edit_ID, Qt::Key_Return);
    }
    return window;
}
