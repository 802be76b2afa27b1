// The hourly sales, the money taken per settlement method and the daily customer traffic on
// shipped account sets of both kinds; the receipts window's grouping kept across a reopen.
// Documents and their settlement lines are written as rows of their tables, as their approvals
// leave them.
#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Settings.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "sales/TrafficReports.h"
#include "sales/forms/FormXS108.h"
#include "sales/forms/FormXS109.h"
#include "sales/forms/FormXS110.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/GridTexts.h"
#include "platform/report/ReportOutput.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {

const QDate Day(2024, 5, 9);

QDateTime at(int hour, int days = 0)
{
    return Day.addDays(days).startOfDay().addSecs(hour * 3600 + 125);
}

class History {
public:
    explicit History(int kind) : set(kind, testing::BaseData::Formal)
    {
        set.insert("BM_SPLB", {{"BM", "T1"}, {"MC", "测试类"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
        set.insert("BM_SPLB", {{"BM", "T101"}, {"MC", "测试子类"}, {"FL", "T1"}, {"CC", 1}, {"QY_FLAG", "T"}});
        set.insert("BM_SPLB", {{"BM", "T2"}, {"MC", "另一类"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "G1"}, {"MC", "商品一"}, {"LB", "T101"}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "G2"}, {"MC", "商品二"}, {"LB", "T2"}, {"QY_FLAG", "T"}});
        set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "客户甲"}, {"DWLX", 2}, {"QY_FLAG", "T"}});
        set.insert("BM_WLDW", {{"BM", "D1"}, {"MC", "经销商"}, {"DWLX", 4}, {"QY_FLAG", "T"}});
        set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "会员甲"}, {"DWLX", 3}, {"QY_FLAG", "T"}});
    }
    // A header with its totals; the handler, maker and approver as given.
    void header(const QString &kind, const QString &id, const QDateTime &when, const QString &partner, double amount,
                const QStringList &people = {"张三", "制单甲", "审核甲"}, const QString &approved = "T")
    {
        QVariantMap row{{"ID", id}, {"RQ", when}, {"DWBM", partner}, {"BMBM", "0101"}, {"BMMC", "一号门店"},
                        {"JBRMC", people.value(0)}, {"ZDR", people.value(1)}, {"SHR", people.value(2)}, {"SH", approved}};
        if (kind != "CZD")
            row.insert({{"ZJE", amount}, {"ZCB", amount * 0.6}, {"ZML", amount * 0.4}});
        set.insert(kind + "_ZB", row);
    }
    void line(const QString &kind, const QString &id, const QString &goods, double quantity, double amount)
    {
        set.insert(kind + "_MX", {{"ID", id}, {"XH", ++m_line}, {"SPBM", goods}, {"SL", quantity}, {"JE", amount},
                                  {"XSCB", amount * 0.6}, {"XSML", amount * 0.4}});
    }
    void settled(const QString &kind, const QString &id, const QString &method, double amount)
    {
        set.insert(kind + "_JS", {{"ID", id}, {"XH", ++m_line}, {"BM", method}, {"JSJE", amount}});
    }
    ReportRun run(const QString &category = AllCode, int days = 1) const
    {
        return {{Day, Day.addDays(days - 1)}, AllCode, {}, category, {}};
    }

    testing::AccountSet set;
    db::Dataset rows;

private:
    int m_line = 0;
};

const auto shown = &testing::RowsAsText;

void click(QToolButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestTrafficReports : public QObject {
    Q_OBJECT
private slots:
    void hourText_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0 点";
        QTest::newRow("9") << 9 << "9 点";
        QTest::newRow("14") << 14 << "14点";
    }
    void hourText()
    {
        QFETCH(int, hour);
        QFETCH(QString, text);
        QCOMPARE(HourText(hour), text);
    }

    // Sales by the hour net of returns, 9 before 14; an hour with only returns stands negative;
    // hours without documents and pending documents have no row; a category limits sales and
    // returns to its goods and those of its sub-categories.
    void hourlySales_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " all"))
                << kind << AllCode
                << QStringList{"|合计|5|300|2|40|3|260|156|104|40|0", "9|9 点|3|200|||3|200|120|80|40|1",
                               "14|14点|2|100|||2|100|60|40|40|1", "20|20点|||2|40|-2|-40|-24|-16||1"};
            QTest::newRow(qPrintable(name + " T1"))
                << kind << "T1"
                << QStringList{"|合计|3|200|1|10|2|190|114|76|40|0", "9|9 点|3|200|||3|200|120|80|40|1",
                               "20|20点|||1|10|-1|-10|-6|-4||1"};
        });
    }
    void hourlySales()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, category);
        QFETCH(QStringList, expected);
        History h(kind);
        h.header("XSD", "S1", at(9), "K1", 200);
        h.line("XSD", "S1", "G1", 3, 200);
        h.header("XSD", "S2", at(14), "K1", 100);
        h.line("XSD", "S2", "G2", 2, 100);
        h.header("XTD", "R1", at(20), "K1", 40);
        h.line("XTD", "R1", "G1", 1, 10);
        h.line("XTD", "R1", "G2", 1, 30);
        h.header("XSD", "S3", at(11), "K1", 50, {}, "F");
        h.line("XSD", "S3", "G1", 1, 50);
        h.header("XSD", "S4", at(11, 1), "K1", 50);
        h.line("XSD", "S4", "G1", 1, 50);
        DeclareHourlySalesFields(h.rows);
        VERIFY_OK(FillHourlySales(h.set.connection(), h.rows, h.run(category)));
        RankReportRows(h.rows, "SDBM", "SDBM");
        QCOMPARE(shown(h.rows, {"SDBM", "YYSD", "XSSL", "XSJE", "THSL", "THJE", "SXSL", "SXJE", "XSCB", "XSML", "XSMLL", "Sort"}),
                 expected);
    }

    // Money taken per method: cash 100 from a sale and 50 from a recharge less 30 refunded is
    // 120; equal names share a row, a document without handler has a row without name; money
    // of a disabled method or of a kind without a column goes to 其它, which shows and counts in
    // HJ; rows ordered by HJ.
    void receipts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("grouping");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " handler"))
                << kind << 0 << QStringList{"|20||20|", "张三|120|120||", "李四|145|80|40|25", "合计|285|200|60|25"};
            QTest::newRow(qPrintable(name + " approver"))
                << kind << 2 << QStringList{"审核乙|20||20|", "审核甲|265|200|40|25", "合计|285|200|60|25"};
        });
    }
    void receipts()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, grouping);
        QFETCH(QStringList, expected);
        History h(kind);
        h.set.insert("BM_JSFS", {{"BM", "97"}, {"MC", "旧方式"}, {"LX", 1}, {"QY_FLAG", "F"}});
        h.set.insert("BM_JSFS", {{"BM", "98"}, {"MC", "多帐户"}, {"LX", 9}, {"QY_FLAG", "T"}});
        h.header("XSD", "S1", at(9), "K1", 100);
        h.settled("XSD", "S1", "01", 100);
        h.header("CZD", "C1", at(10), "M1", 50);
        h.settled("CZD", "C1", "01", 50);
        h.header("XTD", "R1", at(11), "K1", 30);
        h.settled("XTD", "R1", "01", 30);
        h.header("XSD", "S2", at(12), "K1", 145, {"李四", "制单甲", "审核甲"});
        h.settled("XSD", "S2", "01", 80);
        h.settled("XSD", "S2", "02", 40);
        h.settled("XSD", "S2", "97", 10);
        h.settled("XSD", "S2", "98", 15);
        h.header("XSD", "S3", at(12), "K1", 20, {"", "制单乙", "审核乙"});
        h.settled("XSD", "S3", "02", 20);
        h.header("XSD", "S4", at(12), "K1", 999, {"张三", "制单甲", "审核甲"}, "F");
        h.settled("XSD", "S4", "01", 999);
        const Result<QList<ReceiptMethod>> methods = ReceiptMethods(h.set.connection());
        QVERIFY(methods);
        DeclareReceiptFields(h.rows, methods.value());
        QCOMPARE(h.rows.fieldIndex("J97"), -1);
        QCOMPARE(h.rows.fieldIndex("J98"), -1);
        VERIFY_OK(FillReceipts(h.set.connection(), h.rows, ReceiptGroupings()[grouping], h.run()));
        QCOMPARE(shown(h.rows, {"MC", "HJ", "J01", "J02", OtherReceiptsField}), expected);
        QVERIFY(h.rows.fieldInfo(h.rows.fieldIndex(OtherReceiptsField)).visible);
    }

    // Traffic is documents net of returns; the average per visit only on a positive traffic, the
    // margin rate and the member share only on a positive amount, rounded half up to cents.
    void traffic_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<double>>("sales");
        QTest::addColumn<QList<double>>("returns");
        QTest::addColumn<QString>("expected"); // ZJE KL KDJ MLL
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " 100 on 3")) << kind << QList<double>{40, 30, 30} << QList<double>{}
                                                         << "100|3|33.33|40";
            QTest::newRow(qPrintable(name + " 200 on 3")) << kind << QList<double>{100, 50, 50} << QList<double>{}
                                                         << "200|3|66.67|40";
            QTest::newRow(qPrintable(name + " 3 sales 1 return")) << kind << QList<double>{100, 50, 50} << QList<double>{20}
                                                                  << "180|2|90|40";
            QTest::newRow(qPrintable(name + " returns only")) << kind << QList<double>{} << QList<double>{20, 10}
                                                              << "-30|-2||";
        });
    }
    void traffic()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QList<double>, sales);
        QFETCH(QList<double>, returns);
        QFETCH(QString, expected);
        History h(kind);
        int number = 0;
        for (const double amount : sales)
            h.header("XSD", QString("S%1").arg(++number), at(9), "K1", amount);
        for (const double amount : returns)
            h.header("XTD", QString("R%1").arg(++number), at(9), "K1", amount);
        DeclareTrafficFields(h.rows);
        VERIFY_OK(FillTraffic(h.set.connection(), h.rows, h.run()));
        QCOMPARE(shown(h.rows, {"XSRQ", "ZJE", "KL", "KDJ", "MLL"}),
                 QStringList({"2024-05-09|" + expected, "合计|" + expected}));
    }

    // Member columns count partners of kind 3 only; a day without member sales has them empty
    // and no share; the totals row's averages come from its totals.
    void memberTraffic_data() { testing::addKindRows(); }
    void memberTraffic()
    {
        KV_FETCH_KIND(kind);
        History h(kind);
        h.header("XSD", "S1", at(9), "M1", 60);
        h.header("XSD", "S2", at(9), "D1", 40);
        h.header("XSD", "S3", at(9), "K1", 50);
        h.header("XTD", "R1", at(10), "M1", 10);
        h.header("XSD", "S4", at(9, 1), "K1", 100);
        h.header("XSD", "S5", at(9, 1), "M1", 100, {}, "F");
        DeclareTrafficFields(h.rows);
        VERIFY_OK(FillTraffic(h.set.connection(), h.rows, h.run(AllCode, 2)));
        QCOMPARE(shown(h.rows, {"XSRQ", "ZJE", "KL", "KDJ", "HYJE", "HYKL", "HYKDJ", "HYXFZB"}),
                 QStringList({"2024-05-09|140|2|70|50|||35.71", "2024-05-10|100|1|100||||", "合计|240|3|80|50|||20.83"}));
    }

    // The hourly window through its controls: one date, a category, 汇总 and the print whose
    // header names the day's start only.
    void hourlyWindow()
    {
        History h(db::SQLite);
        h.header("XSD", "S1", ServerToday.startOfDay().addSecs(9 * 3600), "K1", 200);
        h.line("XSD", "S1", "G1", 3, 200);
        h.header("XSD", "S2", ServerToday.startOfDay().addSecs(14 * 3600), "K1", 100);
        h.line("XSD", "S2", "G2", 2, 100);
        h.header("XSD", "S3", ServerToday.addDays(-1).startOfDay().addSecs(9 * 3600), "K1", 100);
        h.line("XSD", "S3", "G2", 2, 100);
        TFormXS108 window(nullptr);
        window.show();
        QVERIFY(!window.DateTimePicker2->isVisible() && !window.ComboBox_sd->isVisible());
        click(window.tbHZ);
        QCOMPARE(testing::GridColumnTexts(*window.DBGridEh1, "YYSD"), QStringList({"合计", "9 点", "14点"}));
        window.DBLookupComboboxEh_LB->setCurrentIndex(window.DBLookupComboboxEh_LB->findData("T2"));
        window.DateTimePicker1->setDate(ServerToday.addDays(-1));
        click(window.tbHZ);
        QCOMPARE(testing::GridColumnTexts(*window.DBGridEh1, "YYSD"), QStringList({"合计", "9 点"}));
        report::ScriptedOutput output;
        click(window.tbPrint);
        const QString header = "开单日期:" + ServerToday.addDays(-1).toString("yyyy-MM-dd") + " 00:00:00";
        const QString page = output.records().value(0).pageTexts.value(0).join('\n');
        QVERIFY2(page.contains(header) && !page.contains(header + "至"), qPrintable(page));
    }

    // The traffic window: the definitions shown, the month so far, and without the cost right the
    // cost, margin rate and margin hidden.
    void trafficWindowHidesCosts()
    {
        History h(db::SQLite);
        h.header("XSD", "S1", ServerToday.startOfDay().addSecs(9 * 3600), "M1", 90);
        CostHidden = true;
        TFormXS110 window(nullptr);
        window.show();
        QCOMPARE(window.Memo1->toPlainText().split('\n'), TrafficDefinitions());
        QCOMPARE(window.DateTimePicker1->date(), QDate(ServerToday.year(), ServerToday.month(), 1));
        click(window.tbHZ);
        CostHidden = false;
        QCOMPARE(testing::GridColumnTexts(*window.DBGridEh1, "HYXFZB"), QStringList({"100.00", "100.00"}));
        for (const char *field : {"ZCB", "MLL", "MLE"})
            QVERIFY2(!window.DBGridEh1->isColumnVisible(window.DBGridEh1->columnOf(field)), field);
        QVERIFY(window.DBGridEh1->isColumnVisible(window.DBGridEh1->columnOf("ZJE")));
    }

    // The receipts window through its controls: 其它 shows only once money of a method without a
    // column of its own is taken.
    void receiptsWindowShowsOtherWhenTaken()
    {
        History h(db::SQLite);
        h.set.insert("BM_JSFS", {{"BM", "97"}, {"MC", "旧方式"}, {"LX", 1}, {"QY_FLAG", "F"}});
        h.header("XSD", "S1", ServerToday.startOfDay().addSecs(9 * 3600), "K1", 100);
        h.settled("XSD", "S1", "01", 100);
        TFormXS109 window(nullptr);
        window.show();
        click(window.tbHZ);
        grid::DataGrid &grid = *window.DBGridEh1;
        QCOMPARE(testing::GridColumnTexts(grid, "MC"), QStringList({"张三", "合计"}));
        QVERIFY(!grid.isColumnVisible(grid.columnOf(OtherReceiptsField)));
        h.settled("XSD", "S1", "97", 5);
        click(window.tbHZ);
        QCOMPARE(testing::GridColumnTexts(grid, "HJ"), QStringList({"105.00", "105.00"}));
        QVERIFY(grid.isColumnVisible(grid.columnOf(OtherReceiptsField)));
    }

    // The receipts window reopens on 按经办人汇总 after it was closed on it, and on 按制单人汇总
    // after 按审核人汇总; each choice captions the name column.
    void receiptsWindowKeepsHandlerChoice()
    {
        History h(db::SQLite);
        auto *window = new TFormXS109(nullptr);
        QVERIFY(window->RB1->isChecked());
        QTest::mouseClick(window->RB3, Qt::LeftButton);
        QCOMPARE(window->ClientDataSet1.fieldInfo(0).label(), QString("审核人"));
        window->close();
        QVERIFY(!DefaultIni->readBool("XS109", "SumType", true));
        window = new TFormXS109(nullptr);
        QVERIFY(window->RB2->isChecked());
        QCOMPARE(window->ClientDataSet1.fieldInfo(0).label(), QString("制单人"));
        QTest::mouseClick(window->RB1, Qt::LeftButton);
        window->close();
        window = new TFormXS109(nullptr);
        QVERIFY(window->RB1->isChecked());
        window->close();
    }
};

QTEST_MAIN(TestTrafficReports)
#include "tst_trafficreports.moc"
