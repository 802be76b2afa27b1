#pragma once
#include <QString>
#include <QtTest>

// Numbers compared exactly: a decimal-exact sum must not pass as "close enough".
#define COMPARE_EXACT(actual, expected)                                                                 \
    QVERIFY2(double(actual) == double(expected),                                                        \
             qPrintable(QString("%1 is %2, expected %3")                                                \
                            .arg(#actual, QString::number(actual, 'g', 17), QString::number(expected, 'g', 17))))
