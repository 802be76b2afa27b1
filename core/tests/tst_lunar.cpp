/*
 * Checks the conversion of Gregorian dates to lunar date text, and the month and year lengths
 * behind it. Known dates cover new years, repeated months and both ends of the range; month
 * lengths are packed into bit words and compared with published ones; the year lengths are summed
 * to match the whole Gregorian span.
 */
#include "core/Lunar.h"

#include <QtTest>

class TestLunar : public QObject {
    Q_OBJECT
private slots:
    void lunarDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("lunar");
        QTest::newRow("first day") << QDate(1900, 1, 31) << "19000101";
        // Dates before the lunar new year still belong to the previous lunar year, here month 11,
        // day 11 of 1900.
        QTest::newRow("1901-01-01") << QDate(1901, 1, 1) << "19001111";
        QTest::newRow("eve of 1901") << QDate(1901, 2, 18) << "19001230";
        QTest::newRow("spring 1901") << QDate(1901, 2, 19) << "19010101";
        QTest::newRow("spring 1949") << QDate(1949, 1, 29) << "19490101";
        QTest::newRow("spring 1966") << QDate(1966, 1, 21) << "19660101";
        QTest::newRow("spring 1985") << QDate(1985, 2, 20) << "19850101";
        QTest::newRow("spring 2000") << QDate(2000, 2, 5) << "20000101";
        QTest::newRow("spring 2008") << QDate(2008, 2, 7) << "20080101";
        QTest::newRow("spring 2017") << QDate(2017, 1, 28) << "20170101";
        QTest::newRow("spring 2024") << QDate(2024, 2, 10) << "20240101";
        QTest::newRow("eve of 2025, a 29-day month") << QDate(2025, 1, 28) << "20241229";
        QTest::newRow("spring 2030") << QDate(2030, 2, 3) << "20300101";
        QTest::newRow("spring 2050") << QDate(2050, 1, 23) << "20500101";
        QTest::newRow("last day") << QDate(2051, 2, 10) << "20501229";
        QTest::newRow("mid-autumn 2023") << QDate(2023, 9, 29) << "20230815";
        // The first day of a repeated month keeps the number of the month it repeats.
        QTest::newRow("leap 4 of 2001") << QDate(2001, 5, 23) << "20010401";
        QTest::newRow("leap 6 of 1987") << QDate(1987, 7, 26) << "19870601";
        // The repeated month began on 26 July and month 7 starts 29 days later. The text alone
        // cannot tell a repeated month from the one before it.
        QTest::newRow("after leap 6 of 1987") << QDate(1987, 8, 24) << "19870701";
        QTest::newRow("leap 6 of 2017") << QDate(2017, 7, 23) << "20170601";
        QTest::newRow("leap 4 of 2020") << QDate(2020, 5, 23) << "20200401";
        QTest::newRow("after leap 4 of 2020") << QDate(2020, 6, 21) << "20200501";
        QTest::newRow("leap 2 of 2023") << QDate(2023, 3, 22) << "20230201";
    }
    void lunarDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, lunar);
        QCOMPARE(LunarDateStr(date), lunar);
    }

    void outsideTheTableGivesEmptyText_data()
    {
        QTest::addColumn<QDate>("date");
        // This row and the next lie one day outside the first and last days that lunarDate
        // accepts.
        QTest::newRow("before lunar 1900") << QDate(1900, 1, 30);
        QTest::newRow("after lunar 2050") << QDate(2051, 2, 11);
        QTest::newRow("invalid") << QDate();
    }
    void outsideTheTableGivesEmptyText()
    {
        QFETCH(QDate, date);
        QVERIFY(LunarDateStr(date).isEmpty());
    }

    // The published month-size words (bit 15 = month 1, the leap month in the bit after the
    // month it repeats) rebuilt from the month lengths.
    void monthLengthsOfPublishedYears_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("leapMonth");
        QTest::newRow("1901") << 1901 << 0x4AE0 << 0;
        QTest::newRow("1902") << 1902 << 0xA570 << 0;
        // 0x5268 puts month 5 in bit 11 and its repeat in bit 10; both are 0, so both have 29
        // days.
        QTest::newRow("1903") << 1903 << 0x5268 << 5;
        QTest::newRow("2017") << 2017 << 0x52B8 << 6;
        QTest::newRow("2020") << 2020 << 0x74A8 << 4;
        QTest::newRow("2023") << 2023 << 0x4DA8 << 2;
        QTest::newRow("2050") << 2050 << 0x55B0 << 3;
    }
    void monthLengthsOfPublishedYears()
    {
        QFETCH(int, year);
        QFETCH(int, word);
        QFETCH(int, leapMonth);
        QCOMPARE(LeapMonthOf(year), leapMonth);
        int built = 0;
        int bit = 15;
        for (int month = 1; month <= 12; ++month) {
            const LunarMonthLength length = LunarMonthDays(year, month);
            // leapDays is non-zero only in the month that is repeated; with leapMonth 0 no month
            // may have it.
            QCOMPARE(length.leapDays != 0, month == leapMonth);
            // The order matters: the repeated month takes the bit right after the month it
            // repeats.
            for (int days : {length.days, length.leapDays}) {
                // Skipped without using up a bit, so ordinary years fill bits 15 to 4 and leap
                // years 15 to 3.
                if (days == 0)
                    continue;
                QVERIFY(days == 29 || days == 30);
                built |= (days == 30 ? 1 : 0) << bit--;
            }
        }
        QCOMPARE(built, word);
    }

    void yearsFillTheWholeRange()
    {
        int days = 0;
        for (int year = FirstLunarYear; year <= LastLunarYear; ++year)
            days += LunarYearDays(year);
        // 11 February 2051 is the day after the last lunar day covered, so the sum must equal the
        // distance exactly. The cast matches the qint64 that daysTo returns, as QCOMPARE needs
        // equal types.
        QCOMPARE(qint64(days), QDate(1900, 1, 31).daysTo(QDate(2051, 2, 11)));
        // By the word 0x52B8 above, 7 of the 13 months have 30 days: 13 * 29 + 7 = 384.
        QCOMPARE(LunarYearDays(2017), 384); // 13 months
        // Years just outside the range give 0 instead of reading beyond the table.
        QCOMPARE(LunarYearDays(2051), 0);
        QCOMPARE(LeapMonthOf(1899), 0);
    }
};

// The functions under test need no application object or event loop.
QTEST_APPLESS_MAIN(TestLunar)
#include "tst_lunar.moc"
