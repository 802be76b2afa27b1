// Period presets counted from a given day, the preset box driving two date boxes from the
// server's date, and the field definitions of report datasets.
#include "core/DataModule.h"
#include "core/Periods.h"

#include <QComboBox>
#include <QDateEdit>
#include <QtTest>

namespace {

// A text that is not an ISO date gives an invalid QDate, not an error.
QDate day(const char *text)
{
    return QDate::fromString(QLatin1String(text), Qt::ISODate);
}

} // namespace

class TestPeriods : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Both ends of a range are included and weeks begin on Monday. The current week, month and
    // year stop at today, while the ten-day spans are given whole, even where they lie in the
    // future.
    void rangesCountFromToday_data()
    {
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("Sunday: this week") << "2018-03-11" << "本周" << "2018-03-05" << "2018-03-11";
        QTest::newRow("Sunday: last week") << "2018-03-11" << "上周" << "2018-02-26" << "2018-03-04";
        // Seven days are taken off today, so the range covers eight dates, the 4th to the 11th.
        QTest::newRow("Sunday: seven days") << "2018-03-11" << "近七天" << "2018-03-04" << "2018-03-11";
        // This is 30 days back, not the same day of the previous month, which would be 11
        // February.
        QTest::newRow("Sunday: a month") << "2018-03-11" << "近一个月" << "2018-02-09" << "2018-03-11";
        QTest::newRow("Monday: this week") << "2018-03-05" << "本周" << "2018-03-05" << "2018-03-05";
        QTest::newRow("early in the month: first ten days") << "2018-03-05" << "上旬" << "2018-03-01" << "2018-03-10";
        QTest::newRow("middle ten days") << "2018-03-05" << "中旬" << "2018-03-11" << "2018-03-20";
        QTest::newRow("leap February") << "2016-03-15" << "上月" << "2016-02-01" << "2016-02-29";
        QTest::newRow("January: last month") << "2018-01-20" << "上月" << "2017-12-01" << "2017-12-31";
        // The last span runs to the end of the month, so in December it has eleven days.
        QTest::newRow("December: last ten days") << "2018-12-03" << "下旬" << "2018-12-21" << "2018-12-31";
        QTest::newRow("yesterday over New Year") << "2018-01-01" << "昨天" << "2017-12-31" << "2017-12-31";
        QTest::newRow("the day before") << "2018-03-01" << "前天" << "2018-02-27" << "2018-02-27";
        QTest::newRow("this month") << "2018-03-11" << "本月" << "2018-03-01" << "2018-03-11";
        QTest::newRow("this year") << "2018-03-11" << "今年" << "2018-01-01" << "2018-03-11";
        QTest::newRow("last year") << "2018-03-11" << "去年" << "2017-01-01" << "2017-12-31";
    }
    void rangesCountFromToday()
    {
        QFETCH(QString, today);
        QFETCH(QString, preset);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const std::optional<DateRange> range = PeriodRange(preset, QDate::fromString(today, Qt::ISODate));
        // The result is optional, so it has to be checked before it is dereferenced.
        QVERIFY(range);
        QCOMPARE(range->from.toString(Qt::ISODate), from);
        QCOMPARE(range->to.toString(Qt::ISODate), to);
    }

    // The box holds the fifteen presets; choosing one sets both boxes from the server's date, the
    // first item and unknown texts leave them alone.
    void presetBoxSetsTheDateBoxes()
    {
        ServerToday = day("2018-03-11");
        QComboBox box;
        QDateEdit from(day("2020-01-01")), to(day("2020-01-02"));
        ConnectPeriodList(&box, &from, &to);
        QCOMPARE(box.count(), 15);
        QCOMPARE(box.currentText(), QString("时段选择"));
        QCOMPARE(box.maxVisibleItems(), 20);
        // The heading, an empty text and a preset that is not in the list: none may touch the
        // dates.
        for (const QString &unchanged : {QStringLiteral("时段选择"), QString(), QStringLiteral("本季")}) {
            ApplyPeriod(unchanged, &from, &to);
            QCOMPARE(from.date(), day("2020-01-01"));
            QCOMPARE(to.date(), day("2020-01-02"));
        }
        box.show();
        box.setFocus();
        // The box starts on the heading at index 0, so five steps reach index 5. Each step applies
        // its preset at once, so the dates pass through four other ranges; the last one comes out
        // right only if it is counted from ServerToday and not from the dates in the boxes.
        for (int n = 0; n < 5; ++n)
            QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(box.currentText(), QString("上周"));
        QCOMPARE(from.date(), day("2018-02-26"));
        QCOMPARE(to.date(), day("2018-03-04"));
    }

    void reportFields()
    {
        db::Dataset report;
        // The two numbers are the display width and the size, checked below as 20 and 50.
        QVERIFY(AddDataSetField(report, "SPMC", "商品名称", true, 20, 50, ReportText));
        // The 2 given here does not become the number of decimals, which is 4 for this type.
        QVERIFY(AddDataSetField(report, "SL", "收款|销售出库单", true, 0, 2, ReportDecimal));
        // Without a caption the label falls back to the field name.
        QVERIFY(AddDataSetField(report, "HS", {}, false, 0, 0, ReportInteger));
        // A size of 10 makes the field a plain date with a date format, and the width of 0 becomes
        // 10. The next field has size 19, so it gets no format and keeps its width of 16.
        QVERIFY(AddDataSetField(report, "RQ", "日期", true, 0, 10, ReportDateTime));
        QVERIFY(AddDataSetField(report, "SJ", "时间", true, 16, 19, ReportDateTime));
        // An unknown type is refused and adds no field, so X is missing from the names below.
        QVERIFY(!AddDataSetField(report, "X", "无", true, 0, 0, 5));
        report.createDataset();
        QCOMPARE(report.fieldNames(), QStringList({"SPMC", "SL", "HS", "RQ", "SJ"}));
        const db::FieldInfo &name = report.fieldInfo(0);
        QCOMPARE(int(name.type), int(db::FieldType::String));
        QCOMPARE(name.size, 50);
        QCOMPARE(name.displayWidth, 20);
        const db::FieldInfo &amount = report.fieldInfo(1);
        QCOMPARE(amount.decimals, 4);
        QCOMPARE(amount.label(), QString("收款|销售出库单"));
        QVERIFY(!report.fieldInfo(2).visible);
        QCOMPARE(report.fieldInfo(2).label(), QString("HS"));
        QCOMPARE(report.fieldInfo(3).displayFormat, QString("yyyy-mm-dd"));
        QCOMPARE(report.fieldInfo(3).displayWidth, 10);
        QVERIFY(report.fieldInfo(4).displayFormat.isEmpty());
        QCOMPARE(report.fieldInfo(4).displayWidth, 16);
    }
};

QTEST_MAIN(TestPeriods)
#include "tst_periods.moc"
