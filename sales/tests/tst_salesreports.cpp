// The sales and sales-order reports' queries on shipped account sets of both kinds: deliveries
// net of returns, department scope, groupings, the detail's stock, the orders' range and
// delivered quantities, and the extra condition bound; and the summary and detail windows
// driven offscreen through their controls. Deliveries, returns and orders are written as rows
// of their dictionary tables, as their approvals leave them.
#include "core/AccountConnect.h"
#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/forms/FormCX_TJ.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "sales/SalesReports.h"
#include "sales/forms/FormXS101.h"
#include "sales/forms/FormXS102.h"
#include "sales/forms/FormXS104.h"
#include "sales/forms/FormXS105.h"
#include "sales/forms/FormXS106.h"
#include "testing/Screenshots.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/GridTexts.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

const QDate Day(2024, 5, 9);

struct Line {
    QString goods;
    double quantity;
    double amount; // JE; tax SE is 13 % of it, HJ their sum
    double cost;
    double margin;
    QString warehouse = "010101";
};

class Sales {
public:
    explicit Sales(int kind) : set(kind, testing::BaseData::Formal)
    {
        set.insert("BM_SPLB", {{"BM", "T1"}, {"MC", "测试类"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
        set.insert("BM_SPLB", {{"BM", "T101"}, {"MC", "测试子类"}, {"FL", "T1"}, {"CC", 1}, {"QY_FLAG", "T"}});
        for (const QString &code : {"G1", "G2", "G3"})
            set.insert("BM_SP", {{"BM", code}, {"MC", QString("商品" + code)}, {"LB", code == "G3" ? "T1" : "T101"}, {"JLDW", "个"},
                                 {"QY_FLAG", "T"}});
        for (const QString &code : {"K1", "K2"})
            set.insert("BM_WLDW", {{"BM", code}, {"MC", QString("客户" + code)}, {"DWLX", "2"}, {"QY_FLAG", "T"}});
    }

    void document(const QString &kind, const QString &id, const QDateTime &when, const QString &customer,
                  const QList<Line> &lines, const QString &dept = "0101", const QString &approved = "T")
    {
        set.insert(QString(kind + "_ZB"), {{"ID", id}, {"RQ", when}, {"DWBM", customer}, {"DWMC", QString("客户" + customer)},
                                  {"BMBM", dept}, {"BMMC", dept}, {"JBRBM", "E1"}, {"JBRMC", "张三"}, {"SH", approved}});
        int number = 0;
        for (const Line &line : lines) {
            QVariantMap row{{"ID", id}, {"XH", ++number}, {"SPBM", line.goods}, {"SL", line.quantity}, {"JE", line.amount},
                            {"SE", line.amount * 0.13}, {"HJ", line.amount * 1.13}, {"CKMC", line.warehouse}};
            if (kind == "XDD") {
                row.insert("YFSL", line.cost);
                row.insert("WFSL", line.quantity - line.cost);
            } else {
                row.insert({{"XSCB", line.cost}, {"XSML", line.margin}, {"CKBM", line.warehouse}});
            }
            set.insert(QString(kind + "_MX"), row);
        }
    }
    void sale(const QString &id, const QString &customer, const QList<Line> &lines, const QString &dept = "0101",
              const QString &approved = "T")
    {
        document("XSD", id, Day.startOfDay().addSecs(9 * 3600), customer, lines, dept, approved);
    }
    // Returns are rows of the return tables until the return document posts its own.
    void giveBack(const QString &id, const QString &customer, const QList<Line> &lines, const QString &dept = "0101",
                  const QString &approved = "T")
    {
        document("XTD", id, Day.startOfDay().addSecs(10 * 3600), customer, lines, dept, approved);
    }
    void stock(const QString &dept, const QString &goods, double quantity)
    {
        set.insert("KC_KCDTB", {{"BMBM", dept}, {"CKBM", QString(dept + "01")}, {"SPBM", goods}, {"KCSL", quantity}});
    }

    ReportRun run(const QString &dept = AllCode) const
    {
        return {{Day, Day}, dept, dept == AllCode ? QString() : StockDeptOf(dept), AllCode, {}};
    }
    ReportGrouping grouping(const QString &caption)
    {
        return ReportGroupings(set.connection(), {caption}).value(0);
    }

    testing::AccountSet set;
    db::Dataset rows;
};

const auto shown = &testing::RowsAsText;

void click(QToolButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void chooseRanking(QWidget &window, const QString &caption)
{
    for (QRadioButton *button : window.findChildren<QRadioButton *>())
        if (button->text() == caption)
            QTest::mouseClick(button, Qt::LeftButton);
}

const auto gridColumn = &testing::GridColumnTexts;

const int Kinds[] = {db::SQLite, db::PostgreSQL};

// A data row of the kind, named after it and the case.
QTestData &kindRow(int kind, const QString &name)
{
    return QTest::newRow(qPrintable((kind == db::SQLite ? "sqlite " : "postgresql ") + name)) << kind;
}

const QStringList NetFields{"BM", "XSJE", "THJE", "SXJE", "SXSE", "SXHJ", "XSCB", "XSML", "XSMLL", "Sort"};

} // namespace

class TestSalesReports : public QObject {
    Q_OBJECT
private slots:
    // Returns come off the sales; a customer who only returned stands with negative net columns;
    // pending documents count nowhere; the totals row holds the sums and the rate of the totals.
    void summaryNetOfReturns_data() { testing::addKindRows(); }
    void summaryNetOfReturns()
    {
        KV_FETCH_KIND(kind);
        Sales s(kind);
        s.sale("S1", "K1", {{"G1", 10, 600, 400, 200}, {"G2", 5, 400, 300, 100}});
        s.giveBack("R1", "K1", {{"G1", 2, 200, 150, 50}});
        s.giveBack("R2", "K2", {{"G2", 1, 100, 80, 20}});
        s.sale("S2", "K1", {{"G1", 1, 999, 0, 999}}, "0101", "F");
        s.giveBack("R3", "K1", {{"G1", 1, 999, 0, 999}}, "0101", "F");
        DeclareSalesSummaryFields(s.rows);
        VERIFY_OK(FillSalesSummary(s.set.connection(), s.rows, s.grouping("客户"), s.run()));
        QCOMPARE(shown(s.rows, NetFields),
                 QStringList({"K1|1000|200|800|104|904|550|250|31.25|1", "K2||100|-100|-13|-113|-80|-20||1",
                              "|1000|300|700|91|791|470|230|32.86|0"}));
        QCOMPARE(shown(s.rows, {"MC"}).last(), QString("合计"));
    }

    // 01 takes 0101 and 0102; 全部 takes what the operator may see: everything for admin,
    // nothing for an operator without departments, his own for one with them.
    void departmentScope_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("deptRights");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("keys");
        for (const int kind : Kinds) {
            kindRow(kind, "01") << "01" << "" << true << QStringList{"", "0101", "0102"};
            kindRow(kind, "admin all") << AllCode << "" << true
                                                          << QStringList{"", "0101", "0102", "09"};
            kindRow(kind, "no departments") << AllCode << "" << false << QStringList{""};
            kindRow(kind, "own") << AllCode << "0102,09" << false << QStringList{"", "0102", "09"};
        }
    }
    void departmentScope()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dept);
        QFETCH(QString, deptRights);
        QFETCH(bool, admin);
        QFETCH(QStringList, keys);
        Sales s(kind);
        for (const QString &code : {"0101", "0102", "09"})
            s.sale("S" + code, "K1", {{"G1", 1, 100, 60, 40}}, code);
        if (!admin)
            s.set.loginEmployee("E1", "张三", {}, {}, {}, deptRights);
        DeclareSalesSummaryFields(s.rows);
        VERIFY_OK(FillSalesSummary(s.set.connection(), s.rows, s.grouping("部门"), s.run(dept)));
        s.rows.setSort("BM");
        QCOMPARE(shown(s.rows, {"BM"}), keys);
    }

    // 日期 and 年月 read "yyyy-mm-dd" and "yyyy-mm", their totals row "合计" in BM; a grouping
    // through an extra table joins it.
    void groupingKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QStringList>("keys");
        for (const int kind : Kinds) {
            kindRow(kind, "day") << "日期" << QStringList{"2024-05-09|2024-05-09", "合计|"};
            kindRow(kind, "month") << "年月" << QStringList{"2024-05|2024-05", "合计|"};
            kindRow(kind, "category") << "商品类别"
                                                         << QStringList{"|合计", "T1|测试类", "T101|测试子类"};
            kindRow(kind, "warehouse") << "仓库" << QStringList{"|合计", "010101|010101"};
        }
    }
    void groupingKeys()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, grouping);
        QFETCH(QStringList, keys);
        Sales s(kind);
        s.sale("S1", "K1", {{"G1", 1, 100, 60, 40}, {"G3", 1, 50, 30, 20}});
        s.giveBack("R1", "K1", {{"G3", 1, 50, 30, 20}});
        DeclareSalesSummaryFields(s.rows);
        VERIFY_OK(FillSalesSummary(s.set.connection(), s.rows, s.grouping(grouping), s.run("01")));
        s.rows.setSort("BM");
        QCOMPARE(shown(s.rows, {"BM", "MC"}), keys);
    }

    // No grouping, or 仓库 over every department, is refused before any query.
    void summaryChoice_data()
    {
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("none") << "" << "01" << "请选择汇总方式！";
        QTest::newRow("warehouse of all") << "仓库" << AllCode << "请选择[部门]！";
        QTest::newRow("warehouse of one") << "仓库" << "01" << "";
        QTest::newRow("customer of all") << "客户" << AllCode << "";
    }
    void summaryChoice()
    {
        QFETCH(QString, grouping);
        QFETCH(QString, dept);
        QFETCH(QString, refusal);
        testing::TempDatabase temp(db::SQLite);
        const auto connection = temp.connect();
        const QList<ReportGrouping> groupings = ReportGroupings(*connection, {grouping});
        const Outcome accepted = SummaryChoiceAccepted(groupings.isEmpty() ? nullptr : &groupings.first(), dept);
        QCOMPARE(accepted.message(), refusal);
    }

    // Goods only returned stand with negative net and their stock; a section (科室) shows its
    // parent's stock, 全部 every department's; goods only in stock are not added.
    void detailWithStock_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QStringList>("expected");
        for (const int kind : Kinds) {
            kindRow(kind, "section") << "0102"
                                                        << QStringList{"|合  计|2|1|200|", "G1|商品G1|3||300|7",
                                                                       "G2|商品G2|-1|1|-100|"};
            kindRow(kind, "all") << AllCode
                                                    << QStringList{"|合  计|2|1|200|", "G1|商品G1|3||300|11",
                                                                   "G2|商品G2|-1|1|-100|4"};
        }
    }
    void detailWithStock()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dept);
        QFETCH(QStringList, expected);
        Sales s(kind);
        s.sale("S1", "K1", {{"G1", 3, 300, 200, 100}}, "0102");
        s.giveBack("R1", "K1", {{"G2", 1, 100, 80, 20}}, "0102");
        s.sale("S2", "K1", {{"G1", 5, 500, 400, 100}}, "0102", "F");
        s.stock("01", "G1", 7);
        s.stock("0101", "G1", 4);
        s.stock("0101", "G2", 4);
        s.stock("01", "G3", 9);
        DeclareSalesDetailFields(s.rows);
        VERIFY_OK(FillSalesDetail(s.set.connection(), s.rows, s.run(dept)));
        s.rows.setSort("SPBM");
        QCOMPARE(shown(s.rows, {"SPBM", "SPMC", "SXSL", "THSL", "SXJE", "KCSL"}), expected);
    }

    // The range runs to the last second of the last day; a day is one row whatever the times;
    // a wholly delivered order leaves WFSL empty; the chart leaves the totals row out.
    void orders_data() { testing::addKindRows(); }
    void orders()
    {
        KV_FETCH_KIND(kind);
        Sales s(kind);
        // The line's cost column carries the delivered quantity here.
        s.document("XDD", "D1", Day.startOfDay().addSecs(8 * 3600), "K1", {{"G1", 4, 400, 4, 0}});
        s.document("XDD", "D2", QDateTime(Day, QTime(18, 30)), "K2", {{"G2", 6, 300, 2, 0}});
        s.document("XDD", "D3", Day.addDays(1).startOfDay(), "K2", {{"G2", 1, 1, 0, 0}});
        s.document("XDD", "D4", Day.startOfDay(), "K2", {{"G2", 1, 1, 0, 0}}, "0101", "F");
        DeclareOrderSummaryFields(s.rows);
        VERIFY_OK(FillOrderSummary(s.set.connection(), s.rows, s.grouping("日期"), s.run()));
        QCOMPARE(shown(s.rows, {"BM", "DHSL", "DHJE", "YFSL", "WFSL"}),
                 QStringList({"2024-05-09|10|700|6|4", "合计|10|700|6|4"}));
        int charted = 0;
        for (int row = 0; row < s.rows.recordCount(); ++row)
            charted += OrderSummaryChartRow(db::RowView(s.rows, row)) ? 1 : 0;
        QCOMPARE(charted, 1);

        DeclareOrderDetailFields(s.rows);
        VERIFY_OK(FillOrderDetail(s.set.connection(), s.rows, s.run()));
        QCOMPARE(shown(s.rows, {"SPBM", "SPMC", "DHSL", "YFSL", "WFSL"}),
                 QStringList({"|合  计|10|6|4", "G1|商品G1|4|4|", "G2|商品G2|6|2|4"}));
    }

    // A stored condition whose text is not what the dialog makes adds nothing; a condition on
    // 客户 runs with its value bound, so a quote in it matches no customer.
    void extraCondition_data() { testing::addKindRows(); }
    void extraCondition()
    {
        KV_FETCH_KIND(kind);
        Sales s(kind);
        s.sale("S1", "K1", {{"G1", 1, 100, 60, 40}});
        s.sale("S2", "K2", {{"G1", 1, 50, 30, 20}});
        s.set.insert("GG_CXTJ", {{"CZYBM", CurrentOperatorCode}, {"BB", "XS_101"}, {"XH", 1}, {"XM", "客户"},
                                 {"FH", "="}, {"Z1", "K1"}, {"Z2", "1=1) or (1=1"}});
        const std::unique_ptr<TFormCX_TJ> dialog(TFormCX_TJ::CreateForReport(nullptr, "XS_101"));
        QVERIFY(!dialog->Items.isEmpty()); // the shipped items of the report
        QVERIFY(dialog->Conditions.isEmpty());
        const std::optional<ConditionItem> customer = ConditionItemOf(s.set.connection(), "客户", "choice1", {}, {}, "Z.DWBM");
        QVERIFY(customer);
        DeclareSalesSummaryFields(s.rows);
        const QList<std::pair<QString, QStringList>> cases{{"K1", {"K1", "合计"}}, {"K1' or 'x'='x", {"合计"}}};
        for (const auto &[value, names] : cases) {
            const Result<QList<Condition>> conditions = MakeConditions(*customer, "=", value, value);
            VERIFY_OK(conditions);
            ReportRun run = s.run();
            run.extra = ConditionQuery(conditions.value());
            VERIFY_OK(FillSalesSummary(s.set.connection(), s.rows, s.grouping("客户"), run));
            QStringList keys = shown(s.rows, {"BM"});
            keys.last() = shown(s.rows, {"MC"}).last();
            QCOMPARE(keys, names);
        }
    }

    // Goods whose master supplier is P1 count every receipt, from whichever supplier, and every
    // sale; a settlement method narrows the sales only; goods only in stock stand with it.
    void supplierAnalysis_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("expected");
        for (const int kind : Kinds) {
            kindRow(kind, "all methods") << AllCode << QStringList{"G1|8|80|7|6", "G2||||6", "|8|80|7|12"};
            kindRow(kind, "cash") << "01" << QStringList{"G1|8|80|4|6", "G2||||6", "|8|80|4|12"};
        }
    }
    void supplierAnalysis()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, method);
        QFETCH(QStringList, expected);
        Sales s(kind);
        QVERIFY(s.set.connection().exec("update BM_SP set GHSBM = case when BM = 'G3' then 'P2' else 'P1' end"));
        s.set.insert("RKD_ZB", {{"ID", "P1"}, {"RQ", Day.startOfDay()}, {"DWBM", "P2"}, {"BMBM", "0101"}, {"SH", "T"}});
        s.set.insert("RKD_MX", {{"ID", "P1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 10}, {"JE", 100}});
        s.set.insert("THD_ZB", {{"ID", "T1"}, {"RQ", Day.startOfDay()}, {"DWBM", "P2"}, {"BMBM", "0101"}, {"SH", "T"}});
        s.set.insert("THD_MX", {{"ID", "T1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 2}, {"JE", 20}});
        s.sale("S1", "K1", {{"G1", 5, 50, 30, 20}, {"G3", 9, 90, 50, 40}});
        s.sale("S2", "K1", {{"G1", 3, 30, 18, 12}});
        s.giveBack("R1", "K1", {{"G1", 1, 10, 6, 4}});
        for (const QString &id : {"S1", "R1"})
            QVERIFY(s.set.connection().exec(QString("update %1_ZB set JSFSBM = '01' where ID = '%2'").arg(id == "S1" ? "XSD" : "XTD", id)));
        QVERIFY(s.set.connection().exec("update XSD_ZB set JSFSBM = '02' where ID = 'S2'"));
        s.stock("0101", "G1", 6);
        s.stock("0101", "G2", 6);
        s.stock("0101", "G3", 6);
        DeclareSupplierAnalysisFields(s.rows);
        VERIFY_OK(FillSupplierAnalysis(s.set.connection(), s.rows, s.run("01"), "P1", method));
        RankReportRows(s.rows, "SPBM", "SPBM");
        QStringList rows = shown(s.rows, {"SPBM", "RKSL", "RKJE", "XSSL", "KCSL"});
        rows.move(0, rows.size() - 1); // the totals row last, to read the table
        QCOMPARE(rows, expected);

        s.rows.setFilter(SoldGoodsRow);
        QCOMPARE(shown(s.rows, {"SPBM"}), QStringList({"", "G1"}));
    }

    // Goods in stock compared with their approved sales of the period; stock rows all 0 or below
    // never list a goods item; a threshold that is not a plain number reads 0.
    void slowMoving_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QStringList>("goods");
        for (const int kind : Kinds) {
            kindRow(kind, "<= 0") << "<=" << "0" << QStringList{"G1|"};
            kindRow(kind, "= 5") << "=" << "5" << QStringList{"G2|5"};
            kindRow(kind, "< 6") << "<" << "6" << QStringList{"G1|", "G2|5"};
            kindRow(kind, "= 0") << "=" << "0" << QStringList{"G1|"};
            kindRow(kind, "exponent") << "<=" << "5e2" << QStringList{"G1|"};
            kindRow(kind, "injection") << "<=" << "1 or 1=1" << QStringList{"G1|"};
        }
    }
    void slowMoving()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, comparison);
        QFETCH(QString, threshold);
        QFETCH(QStringList, goods);
        Sales s(kind);
        s.stock("0101", "G1", 5);
        s.stock("0101", "G2", 3);
        s.stock("0101", "G3", 0);
        s.set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "X"}, {"SPBM", "G3"}, {"KCSL", -1}});
        s.sale("S1", "K1", {{"G2", 5, 50, 30, 20}, {"G3", 1, 10, 6, 4}});
        s.sale("S2", "K1", {{"G1", 7, 70, 40, 30}}, "0101", "F");
        db::Dataset query(&s.set.connection());
        VERIFY_OK(OpenReportQuery(query, SlowMovingStatement({{Day, Day}, "01", AllCode, comparison, threshold})));
        QCOMPARE(shown(query, {"BM", "XS_SL"}), goods);
    }

    void thresholdText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        for (const char *number : {"5", "2.5", ".5", "-1"})
            QTest::newRow(number) << number << number;
        for (const char *other : {"abc", "5e2", "1 or 1=1", " 5", "inf", "nan", ""})
            QTest::newRow(other) << other << "0";
    }
    void thresholdText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, read);
        QCOMPARE(ThresholdText(typed), read);
    }

    // Every approved delivery line of the goods, newest first, with the partner's address and
    // phones (empty without them); returns and other goods are not shown.
    void goodsFlow_data() { testing::addKindRows(); }
    void goodsFlow()
    {
        KV_FETCH_KIND(kind);
        Sales s(kind);
        QVERIFY(s.set.connection().exec("update BM_WLDW set DZ = '湖滨路1号', DH = '0571-1', SJ = '139' where BM = 'K1'"));
        s.document("XSD", "S1", Day.startOfDay().addSecs(3600), "K1", {{"G1", 1, 10, 6, 4}});
        s.document("XSD", "S2", Day.startOfDay().addSecs(7200), "K2", {{"G1", 2, 20, 12, 8}, {"G2", 1, 10, 6, 4}});
        s.sale("S3", "K1", {{"G1", 3, 30, 18, 12}}, "0101", "F");
        s.giveBack("R1", "K1", {{"G1", 1, 10, 6, 4}});
        db::Dataset query(&s.set.connection());
        VERIFY_OK(OpenReportQuery(query, GoodsFlowStatement({Day, Day}, "G1")));
        QCOMPARE(shown(query, {"ID", "DWBM", "DZ", "DH", "SJ", "SL"}),
                 QStringList({"S2|K2||||2", "S1|K1|湖滨路1号|0571-1|139|1"}));
    }

    // One supplier's goods and the lines of one goods item are found through indexes: a new
    // account set has them, an older one opened without them gets them, and the statements are
    // shaped so that SQLite searches by them instead of reading every goods item or line.
    void goodsStatementsSearchIndexes()
    {
        Sales s(db::SQLite);
        QList<ReportStatement> statements = SupplierAnalysisStatements(s.run("01"), "P1", "01");
        statements.append(GoodsFlowStatement({Day, Day}, "G1"));
        const QList<QStringList> searched{{"INDEX_BM_SP_GHSBM", "INDEX_RKD_MX_SPBM"}, {"INDEX_BM_SP_GHSBM", "INDEX_THD_MX_SPBM"},
                                          {"INDEX_BM_SP_GHSBM", "INDEX_XSD_MX_SPBM"}, {"INDEX_BM_SP_GHSBM", "INDEX_XTD_MX_SPBM"},
                                          {"INDEX_BM_SP_GHSBM", "INDEX_KC_KCDTB_SPBM"}, {"INDEX_XSD_MX_SPBM"}};
        QCOMPARE(statements.size(), searched.size());
        for (const bool older : {false, true}) {
            if (older) {
                for (const char *index : {"INDEX_BM_SP_GHSBM", "INDEX_RKD_MX_SPBM", "INDEX_THD_MX_SPBM", "INDEX_XSD_MX_SPBM",
                                          "INDEX_XTD_MX_SPBM"})
                    QVERIFY(s.set.connection().exec(QString("drop index ") + index));
                AccountSetRow row;
                row.dbName1 = s.set.database().params().filePath;
                VERIFY_OK(ConnectAccountSet(s.set.connection(), row, {}, ServerTarget::AccountSet));
            }
            for (qsizetype i = 0; i < statements.size(); ++i) {
                QString plan;
                QVERIFY(s.set.connection().forEachRow("explain query plan " + statements[i].sql, statements[i].params,
                                                      [&](const db::Row &step) { plan += step.value(3).toString() + '\n'; }));
                for (const QString &index : searched[i])
                    QVERIFY2(plan.contains("SEARCH") && plan.contains(index), qPrintable(statements[i].sql + '\n' + plan));
            }
        }
    }

    // The summary through its controls: 客户, 汇总, ranking, 图表 without the totals row, 导出
    // and the grid print titled with the grouping; 仓库 over every department is refused.
    void summaryWindow()
    {
        Sales s(db::SQLite);
        const QDate today = ServerToday;
        s.document("XSD", "S1", today.startOfDay().addSecs(3600), "K1", {{"G1", 1, 500, 250, 250}});
        s.document("XSD", "S2", today.startOfDay().addSecs(3600), "K2", {{"G1", 1, 800, 400, 400}});
        TFormXS101 window(nullptr);
        window.resize(1100, 500);
        window.show();
        QCOMPARE(window.ComboBox1->currentText(), QString("日期"));
        QVERIFY(!window.ClientDataSet1.fieldInfo(window.ClientDataSet1.fieldIndex("MC")).visible);
        window.ComboBox1->setCurrentText("客户");
        click(window.tbHZ);
        QCOMPARE(gridColumn(*window.DBGridEh1, "MC"), QStringList({"合计", "客户K1", "客户K2"}));
        chooseRanking(window, "销售金额排行榜");
        QCOMPARE(gridColumn(*window.DBGridEh1, "IsMC"), QStringList({"", "1", "2"}));
        QCOMPARE(gridColumn(*window.DBGridEh1, "BM"), QStringList({"", "K2", "K1"}));

        // 图表 loads the chart plugin from lib/ beside the program, as Kavrel does.
        int charted = -1;
        QStringList categories;
        QTimer::singleShot(0, [&] {
            QWidget *chart = QApplication::activeModalWidget();
            if (chart && chart->objectName() == QStringLiteral("FormChart")) {
                charted = window.ClientDataSet1.recordCount();
                for (QAbstractAxis *axis : chart->findChild<QChartView *>()->chart()->axes(Qt::Horizontal))
                    if (auto *bars = qobject_cast<QBarCategoryAxis *>(axis))
                        categories = bars->categories();
                chart->close();
            }
        });
        click(window.tbChart);
        QCOMPARE(charted, 2);
        QCOMPARE(categories, QStringList({"客户K2", "客户K1"}));
        QCOMPARE(window.ClientDataSet1.recordCount(), 3);

        QTemporaryDir dir;
        s.set.ui().file(dir.filePath("summary.xlsx"));
        click(window.tbDC);
        QVERIFY(s.set.ui().shown().last().initial.endsWith("销售开单汇总表-客户.xlsx"));
        QVERIFY(QFileInfo(dir.filePath("summary.xlsx")).size() > 0);

        report::ScriptedOutput output;
        click(window.tbPrint);
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records().first().title, QString("销售开单汇总表-客户"));
        const QString day = today.toString("yyyy-MM-dd");
        QVERIFY(output.records().first().pageTexts.value(0).contains("开单日期:" + day + " 00:00:00至" + day + " 23:59:59"));
        testing::SaveScreenshot(window, "TFormXS101");

        s.set.ui().clear();
        window.ComboBox1->setCurrentText("仓库");
        click(window.tbHZ);
        QCOMPARE(s.set.ui().texts(), QStringList({"请选择[部门]！"}));
        QCOMPARE(window.DBGridEh1->model()->rowCount(), 0);

        window.ComboBox1->setCurrentText("年月");
        QCOMPARE(window.ComboBox_sd->currentText(), QString("上旬"));
        QCOMPARE(window.DateTimePicker1->date(), QDate(today.year(), today.month(), 1));
    }

    // A failing query shows its reason; the grid is back on the rows filled before it failed.
    void failingQuery()
    {
        Sales s(db::SQLite);
        s.document("XSD", "S1", ServerToday.startOfDay(), "K1", {{"G1", 1, 100, 60, 40}});
        QVERIFY(s.set.connection().exec("drop table XTD_MX"));
        TFormXS101 window(nullptr);
        window.show();
        window.ComboBox1->setCurrentText("客户");
        click(window.tbHZ);
        QCOMPARE(s.set.ui().shown().size(), 1);
        QVERIFY(s.set.ui().lastText().startsWith("查询数据失败！原因："));
        QCOMPARE(window.DBGridEh1->dataset(), &window.ClientDataSet1);
        QCOMPARE(gridColumn(*window.DBGridEh1, "BM"), QStringList({"K1"}));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // Without the cost right the cost, margin and rate columns are hidden, and ranking by the
    // margin still orders by the hidden values.
    void detailWindowHidesCosts()
    {
        Sales s(db::SQLite);
        s.document("XSD", "S1", ServerToday.startOfDay(), "K1", {{"G1", 1, 100, 90, 10}, {"G2", 1, 100, 40, 60}});
        CostHidden = true;
        TFormXS102 window(nullptr);
        window.show();
        click(window.tbHZ);
        for (const QString &field : {"XSCB", "XSML", "XSMLL"})
            QVERIFY2(!window.DBGridEh1->isColumnVisible(window.DBGridEh1->columnOf(field)), qPrintable(field));
        chooseRanking(window, "销售毛利排行榜");
        CostHidden = false;
        QCOMPARE(gridColumn(*window.DBGridEh1, "SPBM"), QStringList({"", "G2", "G1"}));
    }

    // The supplier analysis through its controls: without a supplier nothing is queried; a
    // supplier searched and double clicked runs; ranking; the check box hides goods not sold.
    void supplierWindow()
    {
        Sales s(db::SQLite);
        s.set.insert("BM_WLDW", {{"BM", "P1"}, {"MC", "甲供货商"}, {"DWLX", "1"}, {"QY_FLAG", "T"}});
        s.set.insert("BM_WLDW", {{"BM", "P2"}, {"MC", "乙供货商"}, {"DWLX", "1"}, {"QY_FLAG", "T"}});
        QVERIFY(s.set.connection().exec("update BM_SP set GHSBM = 'P1'"));
        s.document("XSD", "S1", ServerToday.startOfDay(), "K1", {{"G1", 2, 20, 12, 8}, {"G2", 5, 50, 30, 20}});
        s.stock("0101", "G3", 4);
        TFormXS104 window(nullptr);
        window.resize(1200, 500);
        window.show();
        QCOMPARE(window.DateTimePicker1->date(), QDate(ServerToday.year(), 1, 1));
        QVERIFY(!window.tbChart->isVisible() && !window.tbTJ->isVisible());

        QTest::keyClicks(window.Edit_FilterContent, "P9");
        click(window.tbHZ);
        QCOMPARE(s.set.ui().texts(), QStringList({"请选择供货商！"}));
        QCOMPARE(window.DBGridEh1->model()->rowCount(), 0);

        window.Edit_FilterContent->clear();
        QTest::keyClicks(window.Edit_FilterContent, "P1");
        QCOMPARE(window.DBGridEh_Left->model()->rowCount(), 1);
        // A person's double click: QTest's own sends only the second press of it.
        const QPoint supplier = window.DBGridEh_Left->visualRect(window.DBGridEh_Left->model()->index(0, 0)).center();
        QTest::mouseClick(window.DBGridEh_Left->viewport(), Qt::LeftButton, {}, supplier);
        QTest::mouseDClick(window.DBGridEh_Left->viewport(), Qt::LeftButton, {}, supplier);
        QCOMPARE(gridColumn(*window.DBGridEh1, "SPBM"), QStringList({"", "G1", "G2", "G3"}));
        chooseRanking(window, "销售数量排行榜");
        QCOMPARE(gridColumn(*window.DBGridEh1, "SPBM"), QStringList({"", "G2", "G1", "G3"}));
        QTest::mouseClick(window.CheckBox1, Qt::LeftButton);
        QCOMPARE(gridColumn(*window.DBGridEh1, "SPBM"), QStringList({"", "G2", "G1"}));
        testing::SaveScreenshot(window, "TFormXS104");

        report::ScriptedOutput output;
        click(window.tbPrint);
        QCOMPARE(output.records().value(0).title, QString("供货商销售分析表"));
    }

    // The slow-moving list and the flow print and export nothing before their first run; the
    // threshold box reads 0 when it holds no plain number; a flow title clicked twice sorts
    // ascending, then descending.
    void slowMovingAndFlowWindows()
    {
        Sales s(db::SQLite);
        s.stock("0101", "G1", 5);
        s.stock("0101", "G2", 3);
        s.document("XSD", "S1", ServerToday.startOfDay().addSecs(3600), "K1", {{"G2", 1, 10, 6, 4}});
        s.document("XSD", "S2", ServerToday.startOfDay().addSecs(7200), "K2", {{"G2", 3, 30, 18, 12}});
        report::ScriptedOutput output;
        {
            TFormXS105 window(nullptr);
            window.show();
            click(window.tbPrint);
            click(window.tbDC);
            QVERIFY(output.records().isEmpty() && s.set.ui().shown().isEmpty());
            window.Edit_XL->clear();
            QTest::keyClicks(window.Edit_XL, "1 or 1=1");
            click(window.tbHZ);
            QCOMPARE(window.Edit_XL->text(), QString("0"));
            QCOMPARE(gridColumn(*window.DBGridEh1, "BM"), QStringList({"G1"}));
            click(window.tbPrint);
            QCOMPARE(output.records().size(), 1);
        }
        TFormXS106 window(nullptr);
        window.show();
        click(window.tbPrint);
        QCOMPARE(output.records().size(), 1);
        QTest::keyClicks(window.Edit_FilterContent, "G2");
        click(window.tbHZ);
        grid::DataGrid &flow = *window.DBGridEh1;
        QCOMPARE(flow.objectName(), QString("DBGridEh2"));
        QCOMPARE(gridColumn(flow, "ID"), QStringList({"S2", "S1"}));
        const int quantity = flow.columnOf("SL");
        for (const QStringList &order : {QStringList{"S1", "S2"}, QStringList{"S2", "S1"}}) {
            const int x = flow.horizontalHeader()->sectionViewportPosition(quantity) + 5;
            QTest::mouseClick(flow.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
            QCOMPARE(gridColumn(flow, "ID"), order);
        }
    }
};

QTEST_MAIN(TestSalesReports)
#include "tst_salesreports.moc"
