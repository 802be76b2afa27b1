// The money windows driven offscreen through their controls on formal account sets: the summary
// by grouping (汇总, 年月's preset, the refusal without a grouping, 导出, 打印 to PDF, a database
// error), the summary by method (the employee boxes, the drill-down into the document list with
// this window's filters) and the document list (its filters, opening a document).
#include "core/DocumentOpener.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "queries/forms/FormJS101.h"
#include "queries/forms/FormJS102.h"
#include "queries/forms/FormJS107.h"
#include "queries/forms/QueriesModule.h"
#include "queries/tests/MoneyBooks.h"
#include "testing/DatasetRows.h"
#include "testing/GridTexts.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using moneytests::Books;
using moneytests::Header;

namespace {

const auto shown = &testing::RowsAsText;
const auto gridColumn = &testing::GridColumnTexts;

void click(QToolButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// A person's double click on the grid's row: QTest's own sends only the second press of it.
void doubleClickRow(grid::DataGrid *grid, int row)
{
    const QPoint at = grid->visualRect(grid->model()->index(row, grid->columnOf("MC") >= 0 ? grid->columnOf("MC")
                                                                                           : grid->columnOf("LX")))
                          .center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

struct Fixture {
    explicit Fixture(int kind) : b(kind)
    {
        RegisterQueries();
        RegisterDocumentKind("RKD_ZB", [this](const QString &number) { opened << "RKD_ZB " + number; });
        for (const auto &[code, name, dept] : {std::tuple{"E1", "张三", "0101"}, std::tuple{"E2", "李四", "0102"}})
            b.set.insert("BM_YG", {{"BM", code}, {"MC", name}, {"BMBM", dept}, {"QY_FLAG", "T"}});
    }
    ~Fixture() { RegisterDocumentKind("RKD_ZB", {}); }

    // A document of today.
    void document(const QString &kind, const QString &id, const QString &method, double amount, const Header &header = {})
    {
        b.document(kind, id, ServerToday.startOfDay().addSecs(9 * 3600), {{method, amount}}, header);
    }

    Books b;
    QStringList opened;
};

Header madeBy(const QString &dept, const QString &handler, const QString &name)
{
    Header header;
    header.dept = dept;
    header.handler = handler;
    header.handlerName = name;
    header.maker = name;
    return header;
}

} // namespace

class TestFormJSMoney : public QObject {
    Q_OBJECT
private slots:
    // The summary through its controls, on both kinds: 日期 at the start, 部门 summed, 年月
    // taking 上旬 and emptying the result, no grouping refused, export and the grid print.
    void summaryWindow_data() { testing::addKindRows(); }
    void summaryWindow()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.document("XSD", "S1", "01", 500);
        f.document("SKD", "R1", "02", 300, madeBy("0102", "E2", "李四"));
        f.document("RKD", "P1", "01", 200);
        TFormJS101 window(nullptr);
        window.resize(1200, 500);
        windowtests::showActive(window);
        QCOMPARE(window.ComboBox1->currentText(), QString("日期"));
        click(window.tbHZ);
        const QString day = ServerToday.toString("yyyy-MM-dd");
        QCOMPARE(gridColumn(*window.DBGridEh1, "MC"), QStringList({"合  计", day}));
        QVERIFY(!window.DBGridEh1->isColumnVisible(window.DBGridEh1->columnOf("BM")));

        window.ComboBox1->setCurrentText("部门");
        QCOMPARE(window.DBGridEh1->model()->rowCount(), 0);
        QCOMPARE(window.ClientDataSet1.fieldInfo(window.ClientDataSet1.fieldIndex("MC")).displayLabel, QString("部门"));
        click(window.tbHZ);
        QCOMPARE(gridColumn(*window.DBGridEh1, "MC"), QStringList({"合  计", "部门0101", "部门0102"}));
        QCOMPARE(shown(window.ClientDataSet1, {"SK_XSD", "SK_SKD", "SK_HJ", "FK_RKD", "FK_HJ", "SFKJE"}),
                 QStringList({"500|300|800|200|200|600", "500||500|200|200|300", "|300|300|||300"}));

        QTemporaryDir dir;
        f.b.set.ui().file(dir.filePath("money.xlsx"));
        click(window.tbDC);
        QVERIFY(f.b.set.ui().shown().last().initial.endsWith("收款付款情况汇总表-部门.xlsx"));
        QVERIFY(QFileInfo(dir.filePath("money.xlsx")).size() > 0);

        report::ScriptedOutput output;
        output.keepPdfs(dir.path());
        click(window.tbPrint);
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records().first().title, QString("收款付款情况汇总表-部门"));
        const QString page = output.records().first().pageTexts.value(0).join('|');
        QVERIFY2(page.contains("日期范围:" + day + " 00:00:00至" + day + " 23:59:59") && page.contains("制表日期：" + day),
                 qPrintable(page));
        QVERIFY(QFileInfo(output.records().first().pdf).size() > 0);
        if (kind == db::SQLite)
            testing::SaveScreenshot(window, "TFormJS101");

        window.ComboBox1->setCurrentText("年月");
        QCOMPARE(window.ComboBox_sd->currentText(), QString("上旬"));
        QCOMPARE(window.DateTimePicker1->date(), QDate(ServerToday.year(), ServerToday.month(), 1));
        QCOMPARE(window.DateTimePicker2->date(), QDate(ServerToday.year(), ServerToday.month(), 10));
        QCOMPARE(window.DBGridEh1->model()->rowCount(), 0);

        f.b.set.ui().clear();
        window.ComboBox1->setCurrentIndex(-1);
        click(window.tbHZ);
        QCOMPARE(f.b.set.ui().texts(), QStringList({"请选择汇总方式！"}));
    }

    // A failing statement: its reason shown, the grid back on the rows merged before it, the
    // normal cursor.
    void failingQuery()
    {
        Fixture f(db::SQLite);
        f.document("XSD", "S1", "01", 500);
        f.document("RKD", "P1", "01", 200);
        QVERIFY(f.b.set.connection().exec("alter table RKD_JS rename column JSJE to JSJE_OLD"));
        TFormJS101 window(nullptr);
        windowtests::showActive(window);
        click(window.tbHZ);
        QCOMPARE(f.b.set.ui().shown().size(), 1);
        QVERIFY(f.b.set.ui().lastText().startsWith("查询数据失败！"));
        QCOMPARE(window.DBGridEh1->dataset(), &window.ClientDataSet1);
        QCOMPARE(shown(window.ClientDataSet1, {"SK_XSD"}), QStringList({"500"}));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // By method: a department chosen resets the employee boxes; one method both ways is one
    // row; a double click shows the method's documents with this window's department, handler
    // and 全部 where this window has 全部, whatever the list showed before.
    void methodWindowAndDrillDown()
    {
        Fixture f(db::SQLite);
        f.document("XSD", "S1", "01", 60, madeBy("0101", "E1", "张三"));
        f.document("RKD", "P1", "01", 20, madeBy("0101", "E2", "李四"));
        f.document("SKD", "R1", "02", 30, madeBy("0101", "E2", "李四"));
        f.document("SKD", "R2", "01", 40, madeBy("02", "E1", "张三"));
        TFormJS102 window(nullptr);
        window.resize(1200, 500);
        windowtests::showActive(window);
        QCOMPARE(window.DBGridEh1->toolTip(), QString("双击 －收款付款情况分析"));
        windowtests::chooseByKeys(window.employees.DBLookupComboBox_JBR, "E1");
        windowtests::chooseByKeys(window.DBLookupComboboxEh_BM, "0101");
        for (QComboBox *box : {window.employees.DBLookupComboBox_JBR, window.employees.DBLookupComboBox_ZDR,
                               window.employees.DBLookupComboBox_SHR})
            QCOMPARE(box->currentData().toString(), AllCode);
        click(window.tbHZ);
        QCOMPARE(shown(window.ClientDataSet1, {"BM", "MC", "SK_XSD", "SK_SKD", "FK_RKD", "SFKJE"}),
                 QStringList({"|合  计|60|30|20|70", "01|现金|60||20|40", "02|银行卡||30||30"}));
        testing::SaveScreenshot(window, "TFormJS102");
        {
            QTemporaryDir dir;
            report::ScriptedOutput output;
            output.keepPdfs(dir.path());
            click(window.tbPrint);
            QCOMPARE(output.records().value(0).title, QString("收款付款情况明细表"));
            QVERIFY(QFileInfo(output.records().value(0).pdf).size() > 0);
        }

        // The list was open with another handler; this window's 全部 comes over.
        auto *list = qobject_cast<TFormJS107 *>(ShowChildWindow("TFormJS107"));
        QVERIFY(list);
        windowtests::chooseByKeys(list->employees.DBLookupComboBox_JBR, "E2");
        doubleClickRow(window.DBGridEh1, 1);
        QCOMPARE(ChildWindowInstance("TFormJS107"), list);
        QCOMPARE(list->DBLookupComboboxEh_BM->currentData().toString(), QString("0101"));
        QCOMPARE(list->employees.DBLookupComboBox_JBR->currentData().toString(), AllCode);
        QCOMPARE(list->DBLookupComboBox_JSFS->currentData().toString(), QString("01"));
        QCOMPARE(shown(list->ClientDataSet1, {"ID", "ZJ", "JS"}), QStringList({"S1|60|", "P1||20", "|60|20"}));

        windowtests::chooseByKeys(window.employees.DBLookupComboBox_JBR, "E2");
        click(window.tbHZ);
        doubleClickRow(window.DBGridEh1, 1);
        QCOMPARE(list->employees.DBLookupComboBox_JBR->currentData().toString(), QString("E2"));
        QCOMPARE(shown(list->ClientDataSet1, {"ID", "ZJ", "JS"}), QStringList({"P1||20", "||20"}));

        // The totals row has no method: nothing is run.
        windowtests::chooseByKeys(list->employees.DBLookupComboBox_JBR, "E1");
        click(list->tbHZ);
        const QStringList before = shown(list->ClientDataSet1, {"ID"});
        doubleClickRow(window.DBGridEh1, 0);
        QCOMPARE(shown(list->ClientDataSet1, {"ID"}), before);
        QCOMPARE(list->employees.DBLookupComboBox_JBR->currentData().toString(), QString("E1"));
        list->close();
    }

    // The document list: the type box narrows to one kind; a double click opens the row's
    // document, on the totals row nothing; the grid print.
    void documentWindow()
    {
        Fixture f(db::SQLite);
        f.document("RKD", "P1", "01", 20);
        f.document("SKD", "R1", "02", 30);
        TFormJS107 window(nullptr);
        window.resize(1200, 500);
        windowtests::showActive(window);
        QCOMPARE(window.DBLookupComboBox_JSFS->itemText(0), QString("全部"));
        QCOMPARE(window.ComboBox_DJLX->count(), 14);
        click(window.tbHZ);
        QCOMPARE(gridColumn(*window.DBGridEh1, "LX"), QStringList({"收款单", "采购入库单", "合 计"}));
        window.ComboBox_DJLX->setCurrentText("采购入库单");
        click(window.tbHZ);
        QCOMPARE(gridColumn(*window.DBGridEh1, "LX"), QStringList({"采购入库单", "合 计"}));
        doubleClickRow(window.DBGridEh1, 0);
        QCOMPARE(f.opened, QStringList{"RKD_ZB P1"});
        doubleClickRow(window.DBGridEh1, 1);
        QCOMPARE(f.opened, QStringList{"RKD_ZB P1"});

        report::ScriptedOutput output;
        click(window.tbPrint);
        QCOMPARE(output.records().value(0).title, QString("收款付款情况分析表"));
        testing::SaveScreenshot(window, "TFormJS107");
    }
};

QTEST_MAIN(TestFormJSMoney)
#include "tst_formjs_money.moc"
