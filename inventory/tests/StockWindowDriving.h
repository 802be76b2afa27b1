#pragma once
// Driving the stock-document windows offscreen: an item chosen in a list box as a click on it
// does, a text typed into a box and entered.
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

namespace stockwindows {

inline void choose(QComboBox *combo, const QString &code)
{
    const int index = combo->findData(code);
    QVERIFY2(index >= 0, qPrintable(code));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

inline void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace stockwindows
