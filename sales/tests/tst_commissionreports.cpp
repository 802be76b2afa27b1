// Employee commission on shipped account sets of both kinds: the handler's and the goods' rates,
// gifts left out, returns negative, the ranking, the operator's own documents, the drill-down's
// lines; and the report window with its drill-down driven offscreen through their controls.
// Deliveries and returns are written as rows of their tables, as their approvals leave them.
#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Settings.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "platform/settings/IniFile.h"
#include "sales/CommissionReports.h"
#include "sales/forms/FormCX_TCFX.h"
#include "sales/forms/FormXS107.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/GridTexts.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

const QDate Day(2024, 5, 9);

struct Line {
    QString goods;
    double quantity;
    double amount; // JE; HJ is 13 % above it
    double margin;
    bool gift = false;
};

class Commissions {
public:
    explicit Commissions(int kind) : set(kind, testing::BaseData::Formal)
    {
        employee("E1", "张三", 0.5, 2, 5);
        employee("E2", "李四", 1, 0, 0);
        employee("E3", "王五", 0, 0, 0);
        goods("G1", 1, 10, 0);
        goods("G2", 0, 0, 0);
    }
    void employee(const QString &code, const QString &name, double perUnit, double onAmount, double onMargin)
    {
        set.insert("BM_YG", {{"BM", code}, {"MC", name}, {"TCL_SL", perUnit}, {"TCL_JE", onAmount}, {"TCL_LR", onMargin}});
    }
    void goods(const QString &code, double perUnit, double onAmount, double onMargin)
    {
        set.insert("BM_SP", {{"BM", code}, {"MC", QString("商品" + code)}, {"JLDW", "个"}, {"QY_FLAG", "T"},
                             {"TCL_SL", perUnit}, {"TCL_JE", onAmount}, {"TCL_LR", onMargin}});
    }
    void document(const QString &kind, const QString &id, const QString &handler, const QList<Line> &lines,
                  const QDateTime &when = Day.startOfDay().addSecs(9 * 3600), const QString &dept = "0101",
                  const QString &approved = "T")
    {
        set.insert(kind + "_ZB", {{"ID", id}, {"RQ", when}, {"DWBM", "K1"}, {"BMBM", dept}, {"BMMC", dept},
                                  {"JBRBM", handler}, {"JBRMC", QString("经办" + handler)}, {"SH", approved}});
        int number = 0;
        for (const Line &line : lines)
            set.insert(kind + "_MX", {{"ID", id}, {"XH", ++number}, {"SPBM", line.goods}, {"SPMC", QString("商品" + line.goods)},
                                      {"SL", line.quantity}, {"DJ", line.amount / line.quantity}, {"JE", line.amount},
                                      {"HJ", line.amount * 1.13}, {"XSML", line.margin}, {"ZP", line.gift ? "T" : "F"}});
    }
    // E1 sells 10 of G1 for 1000 (margin 300) with a gift beside it and takes 2 back; E2 sells
    // goods without rates; E3, whose rates are 0, and E9, who has no employee row, sell G1.
    void history()
    {
        document("XSD", "S1", "E1", {{"G1", 10, 1000, 300}, {"G1", 5, 500, 100, true}});
        document("XTD", "R1", "E1", {{"G1", 2, 200, 60}});
        document("XSD", "S2", "E2", {{"G2", 3, 30, 9}});
        document("XSD", "S3", "E3", {{"G1", 1, 10, 3}});
        document("XSD", "S5", "E9", {{"G1", 2, 20, 6}});
        document("XSD", "S4", "E1", {{"G1", 100, 10000, 3000}}, Day.startOfDay(), "0101", "F");
    }
    ReportRun run(const QString &dept = AllCode) const { return {{Day, Day}, dept, {}, AllCode, {}}; }

    testing::AccountSet set;
    db::Dataset rows;
};

const auto shown = &testing::RowsAsText;
const QStringList EmployeeFields{"BM", "SL", "JE", "LR", "TC_SL", "TC_JE", "TC_LR", "TC_HJ", "IsMC"};
const QStringList LineFields{"SORT", "LX", "ID", "SPBM", "SL", "DJ", "JE", "LR", "TCL_SL", "TCL_JE", "TCL_LR",
                             "TCE_SL", "TCE_JE", "TCE_LR", "TCE_HJ"};

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestCommissionReports : public QObject {
    Q_OBJECT
private slots:
    // With the handler's rates 0.5 / 2 / 5 the sale earns 5 + 20 + 15 and the return takes back
    // 1 + 4 + 3: 32, on JE, not on HJ; the gift counts nowhere; E9 without an employee row is
    // missing. With the goods' rates the goods without a rate are missing from the quantities
    // too, and E9 counts. Rank 1 is the largest total, rows without commission come last; the
    // totals row, first, sums the commissions only.
    void commissions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("goodsRates");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " handler's rates"))
                << kind << false
                << QStringList{"||||7|16|12|35|", "E1|8|800|240|4|16|12|32|1", "E2|3|30|9|3|||3|2", "E3|1|10|3|||||3"};
            QTest::newRow(qPrintable(name + " goods' rates"))
                << kind << true
                << QStringList{"||||11|83||94|", "E1|8|800|240|8|80||88|1", "E9|2|20|6|2|2||4|2", "E3|1|10|3|1|1||2|3"};
        });
    }
    void commissions()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, goodsRates);
        QFETCH(QStringList, expected);
        Commissions c(kind);
        c.history();
        DeclareCommissionFields(c.rows);
        VERIFY_OK(FillCommissions(c.set.connection(), c.rows, {goodsRates, {}}, c.run()));
        QCOMPARE(shown(c.rows, EmployeeFields), expected);
        QCOMPARE(shown(c.rows, {"MC"}).first(), QString("合  计"));
    }

    // Without SEE_ALL_TC an operator sees only the documents he handled, whatever department he
    // chooses; his code is bound, so a code made of SQL finds nobody.
    void ownDocumentsOnly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("otherRights");
        QTest::addColumn<QString>("operatorCode");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QStringList>("employees");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " own")) << kind << "" << "E2" << AllCode << QStringList{"", "E2"};
            QTest::newRow(qPrintable(name + " own in 01")) << kind << "" << "E2" << "01" << QStringList{"", "E2"};
            QTest::newRow(qPrintable(name + " SQL as a code")) << kind << "" << "x' or '1'='1" << AllCode << QStringList{""};
            QTest::newRow(qPrintable(name + " all")) << kind << "'SEE_ALL_TC'" << "E2" << AllCode
                                                     << QStringList{"", "E1", "E2", "E3"};
        });
    }
    void ownDocumentsOnly()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, otherRights);
        QFETCH(QString, operatorCode);
        QFETCH(QString, dept);
        QFETCH(QStringList, employees);
        Commissions c(kind);
        c.history();
        c.set.loginEmployee(operatorCode, "李四", {}, {}, {}, "0101", otherRights);
        const CommissionScope scope = OperatorCommissionScope();
        DeclareCommissionFields(c.rows);
        VERIFY_OK(FillCommissions(c.set.connection(), c.rows, scope, c.run(dept)));
        c.rows.setSort("BM");
        QCOMPARE(shown(c.rows, {"BM"}), employees);
    }

    // The setting Public/TC chooses the goods' rates when it is not 0.
    void rateSource()
    {
        Commissions c(db::SQLite);
        QVERIFY(!OperatorCommissionScope().goodsRates);
        DefaultIni->writeInteger("Public", "TC", 2);
        QVERIFY(OperatorCommissionScope().goodsRates);
        DefaultIni->writeInteger("Public", "TC", 0);
    }

    // One employee's lines: the sale's, then the return's with SORT 2 and its quantity, amount,
    // margin and commissions negated (price and rates as they are); the gift and other
    // employees' lines are not listed; the totals row first sums the commissions.
    void drillDownLines_data() { testing::addKindRows(); }
    void drillDownLines()
    {
        KV_FETCH_KIND(kind);
        Commissions c(kind);
        c.history();
        DeclareCommissionLineFields(c.rows);
        VERIFY_OK(FillCommissionLines(c.set.connection(), c.rows, {}, "E1", c.run()));
        QCOMPARE(shown(c.rows, LineFields),
                 QStringList({"|合  计||||||||||4|16|12|32", "1|销售出库单|S1|G1|10|100|1000|300|0.5|2|5|5|20|15|40",
                              "2|销售退货单|R1|G1|-2|100|-200|-60|0.5|2|5|-1|-4|-3|-8"}));
    }

    // The window through its controls: 汇总 ranks the employees; 提成分析 on the totals row does
    // nothing; on an employee's row (and on a double click) it opens the lines of the range
    // shown at the press and of the department of the last run; the print's footer.
    void reportWindow()
    {
        Commissions c(db::SQLite);
        const QDateTime today = ServerToday.startOfDay().addSecs(9 * 3600);
        c.document("XSD", "S1", "E1", {{"G1", 10, 1000, 300}}, today);
        c.document("XSD", "S2", "E2", {{"G1", 4, 40, 10}}, today);
        c.document("XSD", "S3", "E1", {{"G1", 1, 100, 30}}, today.addDays(1));
        c.document("XSD", "S6", "E1", {{"G1", 1, 100, 30}}, today, "0102");
        TFormXS107 window(nullptr);
        window.resize(1150, 420);
        window.show();
        window.DBLookupComboboxEh_BM->setCurrentIndex(window.DBLookupComboboxEh_BM->findData("0101"));
        click(window.tbHZ);
        QCOMPARE(testing::GridColumnTexts(*window.DBGridEh1, "MC"), QStringList({"合  计", "经办E1", "经办E2"}));
        QCOMPARE(testing::GridColumnTexts(*window.DBGridEh1, "TC_HJ"), QStringList({"44.00", "40.00", "4.00"}));
        QCOMPARE(testing::GridColumnTexts(*window.DBGridEh1, "IsMC"), QStringList({"", "1", "2"}));

        QStringList opened;
        const auto readDialog = [&opened] {
            if (auto *dialog = qobject_cast<TFormCX_TCFX *>(QApplication::activeModalWidget())) {
                opened = testing::GridColumnTexts(*dialog->DBGridEh1, "ID");
                dialog->tbExit->click();
            }
        };
        QTimer::singleShot(0, readDialog);
        click(window.BitBtn_FX);
        QVERIFY(opened.isEmpty());

        window.DBLookupComboboxEh_BM->setCurrentIndex(window.DBLookupComboboxEh_BM->findData(AllCode));
        window.DateTimePicker2->setDate(ServerToday.addDays(1));
        window.DBGridEh1->setCurrentIndex(window.DBGridEh1->model()->index(1, 1));
        testing::SaveScreenshot(window, "TFormXS107");
        QTimer::singleShot(0, readDialog);
        click(window.BitBtn_FX);
        QCOMPARE(opened, QStringList({"", "S1", "S3"}));

        opened.clear();
        QTimer::singleShot(0, readDialog);
        const QPoint row = window.DBGridEh1->visualRect(window.DBGridEh1->model()->index(2, 1)).center();
        // A person's double click: QTest's own sends only the second press of it.
        QTest::mouseClick(window.DBGridEh1->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(window.DBGridEh1->viewport(), Qt::LeftButton, {}, row);
        QCOMPARE(opened, QStringList({"", "S2"}));

        report::ScriptedOutput output;
        click(window.tbPrint);
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records().first().title, QString("员工提成明细表"));
        QVERIFY(output.records().first().pageTexts.value(0).join('\n').contains(
            "制表日期:" + ServerToday.toString("yyyy-MM-dd")));
    }
};

QTEST_MAIN(TestCommissionReports)
#include "tst_commissionreports.moc"
