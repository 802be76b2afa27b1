#pragma once
#include <QString>
#include <QtTest>

// Numbers compared exactly: a decimal-exact sum must not pass as "close enough".
#define COMPARE_EXACT(actual, expected)                                                                 \
    QVERIFY2(double(actual) == double(expected),                                                        \
             qPrintable(QString("%1 is %2, expected %3")                                                \
                            .arg(#actual, QString::number(actual, 'g', 17), QString::number(expected, 'g', 17))))

// A rule's Outcome or Result is ok; its message is the failure text.
#define VERIFY_OK(expression)                                                                          \
    do {                                                                                               \
        const auto outcome_ = (expression);                                                            \
        QVERIFY2(outcome_.ok(), qPrintable(outcome_.message()));                                       \
    } while (false)
