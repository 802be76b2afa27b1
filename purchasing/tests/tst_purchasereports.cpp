// The purchase reports on shipped account sets of both kinds: orders with what has arrived,
// receipts net of returns by every grouping and by goods, the department scope, the condition
// bound, one goods item's receipt lines by price; and the windows driven offscreen through their
// controls. Orders, receipts and returns are written as rows of their dictionary tables, as their
// approvals leave them.
#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/QueryConditions.h"
#include "core/Settings.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportTemplate.h"
#include "purchasing/PurchaseReports.h"
#include "purchasing/forms/PurchaseReportWindows.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/ReportChecks.h"
#include "testing/GridTexts.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

const QDate First(2024, 3, 1);
const QDate Last(2024, 3, 31);

struct Line {
    QString goods;
    double quantity;
    double amount;
    double tax;
    double arrived = 0; // orders: YDSL
    QString warehouse = "010101";
};

class Purchases {
public:
    explicit Purchases(int kind) : set(kind, testing::BaseData::Formal)
    {
        set.insert("BM_SPLB", {{"BM", "T1"}, {"MC", "测试类"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
        for (const QString &code : {"G1", "G2"})
            set.insert("BM_SP", {{"BM", code}, {"MC", QString("商品" + code)}, {"LB", "T1"}, {"JLDW", "个"},
                                 {"SX01", QString("红" + code)}, {"HWBH", "A-1"}, {"QY_FLAG", "T"}});
        for (const QString &code : {"P1", "P2"})
            set.insert("BM_WLDW", {{"BM", code}, {"MC", QString("供货商" + code)}, {"DWLX", "1"}, {"QY_FLAG", "T"}});
    }

    // kind "DHD", "RKD" or "THD".
    void document(const QString &kind, const QString &id, const QDateTime &when, const QString &supplier,
                  const QList<Line> &lines, const QString &dept = "0101", const QString &approved = "T")
    {
        set.insert(QString(kind + "_ZB"), {{"ID", id}, {"RQ", when}, {"DWBM", supplier}, {"DWMC", QString("供货商" + supplier)},
                                          {"BMBM", dept}, {"BMMC", QString("部门" + dept)}, {"JBRBM", "E1"},
                                          {"JBRMC", "张三"}, {"SH", approved}});
        int number = 0;
        for (const Line &line : lines) {
            QVariantMap row{{"ID", id}, {"XH", ++number}, {"SPBM", line.goods}, {"SL", line.quantity},
                            {"DJ", line.amount / line.quantity}, {"JE", line.amount}, {"SE", line.tax},
                            {"HJ", line.amount + line.tax}};
            if (kind == "DHD")
                row.insert({{"YDSL", line.arrived}, {"WDSL", line.quantity - line.arrived}});
            else
                row.insert({{"CKBM", line.warehouse}, {"CKMC", QString("仓库" + line.warehouse)}});
            set.insert(QString(kind + "_MX"), row);
        }
    }
    void receipt(const QString &id, const QString &supplier, const QList<Line> &lines, const QString &dept = "0101")
    {
        document("RKD", id, QDateTime(First, QTime(9, 0)), supplier, lines, dept);
    }
    void giveBack(const QString &id, const QString &supplier, const QList<Line> &lines)
    {
        document("THD", id, QDateTime(First, QTime(10, 0)), supplier, lines);
    }

    ReportRun run(const QString &dept = AllCode) const
    {
        return {{First, Last}, dept, dept == AllCode ? QString() : StockDeptOf(dept), AllCode, {}};
    }
    ReportGrouping grouping(const QString &caption) { return ReportGroupings(set.connection(), {caption}).value(0); }

    testing::AccountSet set;
    db::Dataset rows;
};

const auto shown = &testing::RowsAsText;

const QStringList BillingFields{"BM", "MC", "RKJE", "RKSE", "RKHJ", "THJE", "THSE", "THHJ", "SRJE", "SRSE", "SRHJ"};

const int Kinds[] = {db::SQLite, db::PostgreSQL};

QTestData &kindRow(int kind, const QString &name)
{
    return QTest::newRow(qPrintable((kind == db::SQLite ? "sqlite " : "postgresql ") + name)) << kind;
}

void click(QToolButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

const auto gridColumn = &testing::GridColumnTexts;

// The period chosen in the date boxes.
void choosePeriod(ReportFrame &window)
{
    window.DateTimePicker1->setDate(First);
    window.DateTimePicker2->setDate(Last);
}

} // namespace

class TestPurchaseReports : public QObject {
    Q_OBJECT
private slots:
    // Returns come off the receipts; a supplier who only returned stands with negative nets; a
    // zero cell and a column total of 0 stay empty; pending documents count nowhere; the totals
    // row reads "合计" in MC, or in BM where the grouping hides MC.
    void billingNetOfReturns_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QStringList>("expected");
        for (const int kind : Kinds) {
            kindRow(kind, "supplier") << "供货商"
                                      << QStringList{"|合计|1000|170|1170|1000|170|1170|||",
                                                     "P1|供货商P1|1000|170|1170|200|34|234|800|136|936",
                                                     "P2|供货商P2||||800|136|936|-800|-136|-936"};
            kindRow(kind, "day") << "日期"
                                 << QStringList{"2024-03-01|2024-03-01|1000|170|1170|1000|170|1170|||",
                                                "合计||1000|170|1170|1000|170|1170|||"};
        }
    }
    void billingNetOfReturns()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, grouping);
        QFETCH(QStringList, expected);
        Purchases p(kind);
        p.receipt("R1", "P1", {{"G1", 10, 600, 102}, {"G2", 4, 400, 68}});
        p.giveBack("T1", "P1", {{"G1", 2, 200, 34}});
        p.giveBack("T2", "P2", {{"G2", 8, 800, 136}});
        p.document("RKD", "R9", QDateTime(First, QTime(9, 0)), "P1", {{"G1", 1, 999, 1}}, "0101", "F");
        p.document("THD", "T9", QDateTime(First, QTime(9, 0)), "P2", {{"G1", 1, 999, 1}}, "0101", "F");
        DeclarePurchaseBillingSummaryFields(p.rows);
        VERIFY_OK(FillPurchaseBillingSummary(p.set.connection(), p.rows, p.grouping(grouping), p.run()));
        QCOMPARE(shown(p.rows, BillingFields), expected);
    }

    // The keys of each grouping: 日期 and 年月 as day and month texts on both kinds, 类别 through
    // the category table, 仓库 from the lines; a document at 15:00 on the last day counts.
    void groupingKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QStringList>("keys");
        for (const int kind : Kinds) {
            kindRow(kind, "day") << "日期" << QStringList{"2024-03-01", "2024-03-31", "合计"};
            kindRow(kind, "month") << "年月" << QStringList{"2024-03", "合计"};
            kindRow(kind, "category") << "类别" << QStringList{"|合计", "T1|测试类"};
            kindRow(kind, "warehouse") << "仓库" << QStringList{"|合计", "010101|仓库010101"};
            kindRow(kind, "department") << "部门" << QStringList{"|合计", "0101|部门0101"};
            kindRow(kind, "handler") << "经办人" << QStringList{"|合计", "E1|张三"};
        }
    }
    void groupingKeys()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, grouping);
        QFETCH(QStringList, keys);
        Purchases p(kind);
        p.receipt("R1", "P1", {{"G1", 1, 100, 13}});
        p.document("RKD", "R2", QDateTime(Last, QTime(15, 0)), "P1", {{"G2", 1, 50, 6.5}});
        p.document("RKD", "R3", Last.addDays(1).startOfDay(), "P1", {{"G2", 1, 50, 6.5}});
        DeclarePurchaseBillingSummaryFields(p.rows);
        const ReportGrouping chosen = p.grouping(grouping);
        VERIFY_OK(FillPurchaseBillingSummary(p.set.connection(), p.rows, chosen, p.run("01")));
        QCOMPARE(shown(p.rows, chosen.showsName() ? QStringList{"BM", "MC"} : QStringList{"BM"}), keys);
        QCOMPARE(shown(p.rows, {"SRJE"}).last(), QString("150"));
    }

    // By goods in code order: quantities and amounts net of returns, goods only returned negative
    // (and merged in before the goods received), "合  计" in SPMC; a category narrows the goods.
    void billingDetail_data() { testing::addKindRows(); }
    void billingDetail()
    {
        KV_FETCH_KIND(kind);
        Purchases p(kind);
        p.receipt("R1", "P1", {{"G2", 10, 600, 102}});
        p.giveBack("T1", "P1", {{"G2", 2, 120, 20}, {"G1", 1, 50, 8}});
        DeclarePurchaseBillingDetailFields(p.rows);
        VERIFY_OK(FillPurchaseBillingDetail(p.set.connection(), p.rows, p.run()));
        QCOMPARE(shown(p.rows, {"SPBM", "SPMC", "SX01", "RKSL", "RKJE", "THSL", "THJE", "SRSL", "SRJE"}),
                 QStringList({"|合  计||10|600|3|170|7|430", "G1|商品G1|红G1|||1|50|-1|-50",
                              "G2|商品G2|红G2|10|600|2|120|8|480"}));
        ReportRun other = p.run();
        other.category = "T9";
        VERIFY_OK(FillPurchaseBillingDetail(p.set.connection(), p.rows, other));
        QCOMPARE(shown(p.rows, {"SPMC"}), QStringList({"合  计"}));
    }

    // Approved orders to the last second of the period; an order wholly received shows its
    // quantity as arrived and nothing outstanding.
    void orders_data() { testing::addKindRows(); }
    void orders()
    {
        KV_FETCH_KIND(kind);
        Purchases p(kind);
        p.document("DHD", "D1", QDateTime(First, QTime(8, 0)), "P1", {{"G1", 4, 400, 52, 4}});
        p.document("DHD", "D2", QDateTime(Last, QTime(15, 0)), "P2", {{"G2", 6, 300, 39, 2}});
        p.document("DHD", "D3", Last.addDays(1).startOfDay(), "P2", {{"G2", 1, 1, 0}});
        p.document("DHD", "D4", QDateTime(First, QTime(8, 0)), "P2", {{"G2", 1, 1, 0}}, "0101", "F");
        DeclarePurchaseOrderSummaryFields(p.rows);
        VERIFY_OK(FillPurchaseOrderSummary(p.set.connection(), p.rows, p.grouping("供货商"), p.run()));
        QCOMPARE(shown(p.rows, {"BM", "MC", "DHSL", "DHJE", "DHSE", "DHHJ", "YDSL", "WDSL"}),
                 QStringList({"|合计|10|700|91|791|6|4", "P1|供货商P1|4|400|52|452|4|", "P2|供货商P2|6|300|39|339|2|4"}));
        DeclarePurchaseOrderDetailFields(p.rows);
        VERIFY_OK(FillPurchaseOrderDetail(p.set.connection(), p.rows, p.run()));
        QCOMPARE(shown(p.rows, {"SPBM", "SPMC", "DHSL", "YDSL", "WDSL"}),
                 QStringList({"|合  计|10|6|4", "G1|商品G1|4|4|", "G2|商品G2|6|2|4"}));
    }

    // 01 takes 0101; 全部 takes what the operator may see: everything for admin, his own
    // departments, nothing but the totals row without departments.
    void departmentScope_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("deptRights");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QStringList>("keys");
        for (const int kind : Kinds) {
            kindRow(kind, "01") << "01" << "" << true << QStringList{"", "0101", "0102"};
            kindRow(kind, "admin all") << AllCode << "" << true << QStringList{"", "0101", "0102", "03"};
            kindRow(kind, "no departments") << AllCode << "" << false << QStringList{""};
            kindRow(kind, "own") << AllCode << "0101,0102" << false << QStringList{"", "0101", "0102"};
        }
    }
    void departmentScope()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dept);
        QFETCH(QString, deptRights);
        QFETCH(bool, admin);
        QFETCH(QStringList, keys);
        Purchases p(kind);
        for (const QString &code : {"0101", "0102", "03"})
            p.receipt("R" + code, "P1", {{"G1", 1, 100, 13}}, code);
        if (!admin)
            p.set.loginEmployee("E1", "张三", {}, {}, {}, deptRights);
        DeclarePurchaseBillingSummaryFields(p.rows);
        VERIFY_OK(FillPurchaseBillingSummary(p.set.connection(), p.rows, p.grouping("部门"), p.run(dept)));
        QCOMPARE(shown(p.rows, {"BM"}), keys);
    }

    // A condition on 供货商 runs with its value bound: a quote in it matches no supplier and
    // breaks nothing; a condition on a column the query does not join fails with the database's
    // message.
    void condition_data() { testing::addKindRows(); }
    void condition()
    {
        KV_FETCH_KIND(kind);
        Purchases p(kind);
        p.receipt("R1", "P1", {{"G1", 1, 100, 13}});
        p.receipt("R2", "P2", {{"G1", 1, 50, 6.5}});
        const std::optional<ConditionItem> supplier = ConditionItemOf(p.set.connection(), "供货商", "choice1", {}, {}, "Z.DWBM");
        QVERIFY(supplier);
        DeclarePurchaseBillingSummaryFields(p.rows);
        const QList<std::pair<QString, QStringList>> cases{{"P1", {"", "P1"}}, {"x' or '1'='1", {""}}};
        for (const auto &[value, keys] : cases) {
            const Result<QList<Condition>> conditions = MakeConditions(*supplier, "=", value, value);
            VERIFY_OK(conditions);
            ReportRun run = p.run();
            run.extra = ConditionQuery(conditions.value());
            VERIFY_OK(FillPurchaseBillingSummary(p.set.connection(), p.rows, p.grouping("供货商"), run));
            QCOMPARE(shown(p.rows, {"BM"}), keys);
        }
        ReportRun outside = p.run();
        outside.extra = {"W.BM = :cx1", {{"cx1", "P1"}}};
        const Outcome failed = FillPurchaseBillingSummary(p.set.connection(), p.rows, p.grouping("供货商"), outside);
        QVERIFY(!failed);
        QVERIFY(!failed.message().isEmpty());
    }

    // One goods item's approved receipt lines by price, then date and number; returns and other
    // goods are not listed; no goods, or an operator without departments, finds none.
    void priceLines_data() { testing::addKindRows(); }
    void priceLines()
    {
        KV_FETCH_KIND(kind);
        Purchases p(kind);
        p.document("RKD", "R3", QDateTime(First, QTime(9, 0)), "P1", {{"G1", 1, 12, 0}});
        p.document("RKD", "R2", QDateTime(First, QTime(9, 0)), "P2", {{"G1", 2, 20, 0}, {"G2", 1, 5, 0}});
        p.document("RKD", "R1", QDateTime(First.addDays(1), QTime(9, 0)), "P1", {{"G1", 1, 10, 0}});
        p.document("RKD", "R9", QDateTime(First, QTime(9, 0)), "P1", {{"G1", 1, 1, 0}}, "0101", "F");
        p.giveBack("T1", "P1", {{"G1", 1, 1, 0}});
        db::Dataset lines(&p.set.connection());
        VERIFY_OK(OpenReportQuery(lines, PurchasePriceStatement({First, Last}, "G1")));
        QCOMPARE(shown(lines, {"ID", "DWMC", "DJ"}), QStringList({"R2|供货商P2|10", "R1|供货商P1|10", "R3|供货商P1|12"}));
        VERIFY_OK(OpenReportQuery(lines, PurchasePriceStatement({First, Last}, {})));
        QVERIFY(lines.isEmpty());
        p.set.loginEmployee("E1", "张三");
        VERIFY_OK(OpenReportQuery(lines, PurchasePriceStatement({First, Last}, "G1")));
        QVERIFY(lines.isEmpty());
    }

    // The billing summary through its controls: a grouping chosen, dates typed, 汇总, 图表
    // without the totals row, the grid print with its title and range, a PDF, 导出 read back;
    // 仓库 over every department refused; 年月 moves the period to days 1 to 10.
    void billingSummaryWindow()
    {
        Purchases p(db::SQLite);
        p.receipt("R1", "P1", {{"G1", 10, 1000, 170}});
        p.giveBack("T1", "P1", {{"G1", 2, 200, 34}});
        p.receipt("R2", "P2", {{"G2", 1, 300, 51}});
        TFormCG101 window(nullptr);
        window.resize(1100, 500);
        window.show();
        QCOMPARE(window.ComboBox1->currentText(), QString("日期"));
        QCOMPARE(window.ComboBox1->count(), 7);
        window.ComboBox1->setCurrentText("供货商");
        choosePeriod(window);
        click(window.tbHZ);
        QCOMPARE(gridColumn(*window.DBGridEh1, "MC"), QStringList({"合计", "供货商P1", "供货商P2"}));
        QCOMPARE(gridColumn(*window.DBGridEh1, "SRHJ").mid(1), QStringList({"936.00", "351.00"}));

        QStringList categories;
        QTimer::singleShot(0, [&] {
            QWidget *chart = QApplication::activeModalWidget();
            if (chart && chart->objectName() == QStringLiteral("FormChart")) {
                for (QAbstractAxis *axis : chart->findChild<QChartView *>()->chart()->axes(Qt::Horizontal))
                    if (auto *bars = qobject_cast<QBarCategoryAxis *>(axis))
                        categories = bars->categories();
                chart->close();
            }
        });
        click(window.tbChart);
        QCOMPARE(categories, QStringList({"供货商P1", "供货商P2"}));

        QTemporaryDir dir;
        report::ScriptedOutput output;
        output.keepPdfs(dir.path());
        click(window.tbPrint);
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records().first().title, QString("采购开单汇总表-供货商"));
        QVERIFY(output.records().first().pageTexts.value(0).contains("开单日期:2024-03-01至2024-03-31"));
        QVERIFY(QFileInfo(output.records().first().pdf).size() > 0);
        testing::SaveScreenshot(window, "TFormCG101");

        p.set.ui().file(dir.filePath("summary.xlsx"));
        click(window.tbDC);
        QVERIFY(p.set.ui().shown().last().initial.endsWith("采购开单汇总表-供货商.xlsx"));
        const Result<QStringList> rows = testing::WorkbookRows(dir.filePath("summary.xlsx"));
        QVERIFY2(rows.ok(), qPrintable(rows.message()));
        const QStringList &exported = rows.value();
        QVERIFY2(exported.contains("P1|供货商P1|1000|170|1170|200|34|234|800|136|936"), qPrintable(exported.join('\n')));

        p.set.ui().clear();
        window.ComboBox1->setCurrentText("仓库");
        click(window.tbHZ);
        QCOMPARE(p.set.ui().texts(), QStringList({"请选择[部门]！"}));
        QCOMPARE(window.DBGridEh1->model()->rowCount(), 0);

        window.ComboBox1->setCurrentText("年月");
        QCOMPARE(window.ComboBox_sd->currentText(), QString("上旬"));
        QCOMPARE(window.DateTimePicker1->date(), QDate(ServerToday.year(), ServerToday.month(), 1));
        QCOMPARE(window.DateTimePicker2->date(), QDate(ServerToday.year(), ServerToday.month(), 10));
    }

    // With a print format the report previews it with the period, department and grouping.
    void billingSummaryTemplate()
    {
        Purchases p(db::SQLite);
        const report::ReportTemplate format = testing::TitleLineTemplate("采购开单", "[起始日期]至[截止日期] [部门] [名称]");
        QVERIFY(p.set.connection().exec("update GG_BB set FileName = 'cg101.frf', FileData = :data, AddDate = :day"
                                         " where ShortName = 'CG101'",
                                         {{"data", report::toJson(format)}, {"day", QDateTime(First, QTime(8, 0))}}));
        TFormCG101 window(nullptr);
        window.show();
        choosePeriod(window);
        click(window.tbHZ);
        report::ScriptedOutput output;
        click(window.tbPrint);
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records().first().kind, QString("preview"));
        QVERIFY2(output.records().first().pageTexts.value(0).contains("2024-03-01至2024-03-31 全部 日期"),
                 qPrintable(output.records().first().pageTexts.value(0).join('|')));
    }

    // The order summary keeps its amounts for an operator who may not see costs; the orders and
    // receipts by goods hide theirs.
    void costColumns()
    {
        Purchases p(db::SQLite);
        p.document("DHD", "D1", ServerToday.startOfDay(), "P1", {{"G1", 4, 400, 52, 4}});
        CostHidden = true;
        TFormCG001 summary(nullptr);
        TFormCG002 orders(nullptr);
        TFormCG102 receipts(nullptr);
        for (ReportFrame *window : std::initializer_list<ReportFrame *>{&summary, &orders, &receipts}) {
            window->show();
            click(window->tbHZ);
        }
        CostHidden = false;
        for (const QString &field : {"DHJE", "DHSE", "DHHJ"}) {
            QVERIFY2(summary.DBGridEh1->isColumnVisible(summary.DBGridEh1->columnOf(field)), qPrintable(field));
            QVERIFY2(!orders.DBGridEh1->isColumnVisible(orders.DBGridEh1->columnOf(field)), qPrintable(field));
        }
        for (const QString &field : {"RKJE", "THJE", "SRJE"})
            QVERIFY2(!receipts.DBGridEh1->isColumnVisible(receipts.DBGridEh1->columnOf(field)), qPrintable(field));
        QVERIFY(receipts.DBGridEh1->isColumnVisible(receipts.DBGridEh1->columnOf("SRSL")));
        QCOMPARE(gridColumn(*orders.DBGridEh1, "WDSL"), QStringList({"", ""}));
    }

    // The price analysis: the period from 1 January; the search under forced paging waits for
    // Enter; a goods item's lines by price; the print titled with the goods and headed with its
    // attributes and bin.
    void priceWindow()
    {
        Purchases p(db::SQLite);
        p.document("RKD", "R1", ServerToday.startOfDay(), "P1", {{"G2", 1, 12, 0}});
        p.document("RKD", "R2", ServerToday.startOfDay(), "P2", {{"G2", 1, 9, 0}});
        AttributeCaptions[0] = "颜色";
        AttributeCaptions[1] = "尺码";
        ForcePaging = true;
        TFormCG103 window(nullptr);
        window.resize(1100, 500);
        window.show();
        QCOMPARE(window.DateTimePicker1->date(), QDate(ServerToday.year(), 1, 1));
        QCOMPARE(window.DateTimePicker2->date(), ServerToday);
        const int listed = window.GoodsList->model()->rowCount();
        QVERIFY(listed >= 2);
        window.ComboBox_FilterItems->setCurrentText("编码");
        QTest::keyClicks(window.Edit_FilterContent, "G2");
        QCOMPARE(window.GoodsList->model()->rowCount(), listed);
        QTest::keyClick(window.Edit_FilterContent, Qt::Key_Return);
        ForcePaging = false;
        QCOMPARE(window.GoodsList->model()->rowCount(), 1);
        click(window.tbHZ);
        QCOMPARE(window.DBGridEh1->objectName(), QString("DBGridEh2"));
        QCOMPARE(gridColumn(*window.DBGridEh1, "ID"), QStringList({"R2", "R1"}));
        report::ScriptedOutput output;
        click(window.tbPrint);
        QCOMPARE(output.records().value(0).title, QString("商品进价分析表-商品G2"));
        QVERIFY2(output.records().value(0).pageTexts.value(0).contains("颜色:红G2  尺码:  货位编号:A-1"),
                 qPrintable(output.records().value(0).pageTexts.value(0).join('|')));
        testing::SaveScreenshot(window, "TFormCG103");
    }
};

QTEST_MAIN(TestPurchaseReports)
#include "tst_purchasereports.moc"
