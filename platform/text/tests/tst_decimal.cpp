/*
 * Checks decimal rounding in two ways: tables of chosen values fix the expected results, and a
 * long random run compares the arithmetic shortcuts with rounding of the decimal text. Each _data
 * slot fills the rows that Qt Test feeds one at a time to the slot it is named after. The random
 * run has no fixed answers and takes the text path as its reference.
 */
#include "platform/text/Decimal.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

class TestDecimal : public QObject {
    Q_OBJECT
private slots:
    void roundsTheDecimalForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("rounded");
        // 1.005 x 100 comes out just under 100.5, too near a half for the shortcut, so the decimal
        // form decides: 100 and a half gives 101.
        QTest::newRow("1.005 is a half on paper") << 1.005 << 2 << 1.01;
        QTest::newRow("negative half away from zero") << -2.345 << 2 << -2.35;
        QTest::newRow("exact half") << 3.375 << 2 << 3.38;
        QTest::newRow("one third") << 1.0 / 3 << 4 << 0.3333;
        QTest::newRow("2.00005") << 2.00005 << 4 << 2.0001;
        QTest::newRow("12.345678") << 12.345678 << 4 << 12.3457;
        QTest::newRow("whole half") << -0.5 << 0 << -1.0;
        QTest::newRow("large") << 10000000000.00005 << 4 << 10000000000.0001;
        // 15 digits hold only three decimals here, so the fourth is filled with a zero and nothing
        // is left to round.
        QTest::newRow("beyond 15 digits") << 123456789012.34567 << 4 << 123456789012.346;
    }
    void roundsTheDecimalForm()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, rounded);
        QCOMPARE(text::roundDecimal(value, decimals), rounded);
        QCOMPARE(text::roundHalfAway(value, decimals).toDouble(), rounded);
    }

    // Only an exact half of the decimal form goes to the even neighbour.
    void roundsHalvesToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("half, even below") << 0.125 << 0.12;
        QTest::newRow("half, odd below") << 0.375 << 0.38;
        QTest::newRow("1.005 is a half on paper") << 1.005 << 1.0;
        QTest::newRow("above half") << 0.12501 << 0.13;
        QTest::newRow("below half") << 0.12499 << 0.12;
        QTest::newRow("negative half") << -2.345 << -2.34;
        // No whole digit remains, so the whole part counts as 0, which is even and stays.
        QTest::newRow("half a cent") << 0.005 << 0.0;
        QTest::newRow("whole") << 45.0 << 45.0;
    }
    void roundsHalvesToEven()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(text::roundHalfEven(value, 2).toDouble(), rounded);
    }

    // The arithmetic shortcuts give what rounding the decimal text gives, halves, whole units and
    // noise included.
    void shortcutAgreesWithTheDecimalText()
    {
        // The fixed seed repeats the same values on every run, so a mismatch can be reproduced.
        QRandomGenerator random(20261226);
        const auto check = [](const char *rule, double value, int decimals, double got, double expected) {
            // Compared with == because QCOMPARE lets doubles differ slightly; == also takes -0 for
            // 0, hence the separate sign test.
            const bool same = got == expected && !(got == 0 && std::signbit(got)); // no -0
            if (!same)
                QVERIFY2(same, qPrintable(QString("%1: %2 at %3: %4, not %5")
                                              .arg(rule)
                                              .arg(value, 0, 'g', 17)
                                              .arg(decimals)
                                              .arg(got, 0, 'g', 17)
                                              .arg(expected, 0, 'g', 17)));
        };
        for (int i = 0; i < 200000; ++i) {
            const int decimals = int(random.bounded(7));
            // Values reach about 5 x 10^8, which at 6 decimals is 5 x 10^14 units, so the run also
            // crosses the 10^14 limit where the shortcut gives way to the text.
            const double magnitude = std::pow(10.0, double(random.bounded(12)) - 2);
            double value = (random.generateDouble() - 0.5) * magnitude;
            // Leaves one decimal more than is kept: at 2 decimals 0.1201 becomes 120, then 125,
            // then 0.125, a half because 120 ended in 0.
            if (i % 3 == 0) // halves and their binary neighbours, as sums of money make them
                value = (std::round(value * std::pow(10.0, decimals + 1)) + 5 * (i % 2 ? 1 : -1)) / std::pow(10.0, decimals + 1);
            else if (i % 3 == 1 && i % 2 == 0) // whole units of the scale
                value = std::round(value * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
            check("half away", value, decimals, text::roundDecimal(value, decimals), text::roundHalfAway(value, decimals).toDouble());
            check("half up by truncation", value, decimals, text::roundHalfUpTruncValue(value, decimals),
                  text::roundHalfUpTrunc(value, decimals).toDouble());
        }
        // Both values round to zero from below, where the sign must be dropped.
        QVERIFY(!std::signbit(text::roundDecimal(-0.00001, 2)));
        QVERIFY(!std::signbit(text::roundHalfUpTruncValue(-0.004, 2)));
    }
};

QTEST_APPLESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
