/*
 * Builds a small summary in memory, opens the chart form on it and checks the value fields
 * offered, the series drawn and the rows left visible. No database is involved: the rows come from
 * makeSummary, and notTotal is handed to the form as its row filter. The form works on the
 * caller's dataset itself, not on a copy, so the dataset is declared first and outlives the form.
 */
#include "core/Settings.h"
#include "core/forms/chart/FormChart.h"
#include "testing/Screenshots.h"

#include <QChartView>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// A purchase summary: three goods and the total row.
void makeSummary(db::Dataset &data, bool withDecimals = true)
{
    data.addField("BM", db::FieldType::String, 10);
    data.addField("MC", db::FieldType::String, 20);
    if (withDecimals)
        for (const char *field : {"DHJE", "XSCB", "XSML"})
            data.addField(QLatin1String(field), db::FieldType::Float, 0, 2);
    data.createDataset();
    // The form must show this label as 订货金额, with the bar taken out. The other two decimal fields
    // get no label and are offered under their field names.
    if (withDecimals)
        data.fieldInfo(data.fieldIndex("DHJE")).displayLabel = QStringLiteral("订货|金额");
    const QList<std::tuple<QString, QString, double>> rows{
        {"01", "可乐", 120}, {"02", "雪碧", 80}, {"03", "薯片", 50}, {"合计", "合计", 250}};
    for (const auto &[bm, mc, je] : rows) {
        data.append();
        data["BM"].setValue(bm);
        data["MC"].setValue(mc);
        if (withDecimals)
            data["DHJE"].setValue(je);
        data.post();
    }
}

// Either column is enough to mark the total row, so both must differ from 合计 for a row to stay.
bool notTotal(const db::RowView &row)
{
    return row.value("BM").toString() != QStringLiteral("合计") && row.value("MC").toString() != QStringLiteral("合计");
}

QStringList captions(const TFormChart &chart)
{
    QStringList texts;
    for (QRadioButton *button : chart.valueButtons())
        texts << button->text();
    return texts;
}

} // namespace

class TestChart : public QObject {
    Q_OBJECT
private slots:
    // CostHidden is global. Resetting it here, and not at the end of the test, also covers a
    // comparison that fails and returns early.
    void cleanup() { CostHidden = false; }

    // The decimal fields are offered under their one-line names, the cost and margin fields only
    // to operators who may see costs.
    void valueFields_data()
    {
        QTest::addColumn<bool>("costHidden");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("costs seen") << false << QStringList{"订货金额", "XSCB", "XSML"};
        QTest::newRow("costs hidden") << true << QStringList{"订货金额"};
    }
    void valueFields()
    {
        QFETCH(bool, costHidden);
        QFETCH(QStringList, offered);
        // Set before the form is built, because its buttons are read straight after construction.
        CostHidden = costHidden;
        db::Dataset data;
        makeSummary(data);
        TFormChart chart(nullptr, data, notTotal, "DHJE", "MC", "采购订货情况");
        QCOMPARE(captions(chart), offered);
    }

    // Bars of the three goods without the total row while open; the total is back after 退出.
    void barsAndFilter()
    {
        db::Dataset data;
        makeSummary(data);
        {
            TFormChart chart(nullptr, data, notTotal, "DHJE", "MC", "采购订货情况");
            QCOMPARE(chart.windowTitle(), QStringLiteral("采购订货情况分析"));
            // Four rows less the total row; the count is taken on the caller's dataset, which
            // shows that the form filters it directly.
            QCOMPARE(data.recordCount(), 3);
            QCOMPARE(chart.chartView()->chart()->title(), QStringLiteral("采购订货情况柱状图"));
            // One value field is charted at a time, so the three goods are bars of a single
            // series.
            QCOMPARE(chart.chartView()->chart()->series().size(), 1);
            chart.show();
            QVERIFY(QTest::qWaitForWindowExposed(&chart));
            QVERIFY(testing::SaveScreenshot(chart, "FormChart")); // for the record
            QTest::mouseClick(chart.typeButton(TFormChart::Pie), Qt::LeftButton);
            QCOMPARE(chart.chartView()->chart()->title(), QStringLiteral("采购订货情况饼状图"));
            QTest::mouseClick(chart.findChild<QPushButton *>("btnExit"), Qt::LeftButton);
        }
        // Read after the form's scope has ended, when the dataset must again show all four rows.
        QCOMPARE(data.recordCount(), 4);
    }

    // Without decimal fields nothing is offered and nothing is drawn.
    void noDecimalFields()
    {
        db::Dataset data;
        // The form is still told to start with DHJE, a field this dataset lacks, and must cope
        // with that.
        makeSummary(data, false);
        TFormChart chart(nullptr, data, notTotal, "DHJE", "MC", "采购订货情况");
        QVERIFY(chart.valueButtons().isEmpty());
        QVERIFY(chart.chartView()->chart()->series().isEmpty());
    }
};

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
