// The document finder, the open items list and the running accounts driven offscreen through their
// controls on formal account sets of both kinds: choosing a kind, the goods box, 汇总, the footer,
// the cost columns, a money kind, the double click; the open items' kind choice and total row; the
// sales running account's exclusive boxes and its double click.
#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "queries/forms/DocumentQueryBoxes.h"
#include "queries/forms/FormCX_FindDJ.h"
#include "queries/forms/FormCX_LSZ.h"
#include "queries/forms/FormJS108.h"
#include "testing/AccountSet.h"
#include "testing/DatasetRows.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QtTest>
#include <memory>

namespace {

// Documents and date boxes are both set to this day, so the windows' own starting dates don't
// matter.
const QDate Day(2024, 3, 15);

struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        // The two goods differ in the initials in JP, so typing JSP can mean G1 only.
        set.insert("BM_SP", {{"BM", "G1"}, {"MC", "甲商品"}, {"JP", "JSP"}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "G2"}, {"MC", "乙商品"}, {"JP", "YSP"}, {"QY_FLAG", "T"}});
        for (const QString table : {"XSD_ZB", "XTD_ZB", "RKD_ZB"})
            RegisterDocumentKind(table, [this, table](const QString &number) { opened << table + " " + number; });
    }
    // The registered openers hold a pointer to this fixture and the registry outlives it, so they
    // are replaced by empty ones. CostHidden is global too. Resetting both here works even when a
    // failed check leaves the test early.
    ~Fixture()
    {
        for (const QString table : {"XSD_ZB", "XTD_ZB", "RKD_ZB"})
            RegisterDocumentKind(table, {});
        CostHidden = false;
    }
    // The line repeats the header's amount, so windows that read either one get the same sum. The
    // cost is half the amount, and WJS is 0, which leaves nothing open on the delivery.
    void delivery(const QString &id, int hour, const QString &goods, double amount)
    {
        set.insert("XSD_ZB", {{"ID", id}, {"RQ", QDateTime(Day, QTime(hour, 0))}, {"BMBM", "0101"}, {"SH", "T"}, {"ZJE", amount},
                              {"ZCB", amount / 2}, {"ZSL", 1}, {"DWBM", "K1"}, {"DWMC", "甲客户"}, {"ZDR", "管理员"}, {"WJS", 0}});
        set.insert("XSD_MX", {{"ID", id}, {"XH", 1}, {"SPBM", goods}, {"SL", 1}, {"JE", amount}});
    }

    testing::AccountSet set;
    QStringList opened;
};

// Clicks the row of the grid whose field holds the text.
void clickRow(grid::DataGrid *grid, const QString &field, const QString &text)
{
    db::Dataset *rows = grid->dataset();
    // Searches the dataset for the first row with this text, and the row number found is then used
    // in the grid's model.
    int row = 0;
    while (row < rows->recordCount() && rows->valueAt(row, rows->fieldIndex(field)).toString() != text)
        ++row;
    // A failed check returns from this helper only. The test is marked as failed but the caller
    // goes on, so later messages may just follow from this one.
    QVERIFY2(row < rows->recordCount(), qPrintable(text));
    // The field searched need not have a column in the grid. Any cell selects the row, so the
    // first column serves then.
    const QModelIndex index = grid->model()->index(row, grid->columnOf(field) >= 0 ? grid->columnOf(field) : 0);
    // A row outside the visible part has no place in the viewport to click, so it is scrolled in
    // before its rectangle is taken.
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

void doubleClickRow(grid::DataGrid *grid, int row)
{
    // The caller gives the row number in the grid, total rows included, and the second column is
    // the one hit. The plain click goes first, as with a person's double click, at the same point.
    const QModelIndex index = grid->model()->index(row, 1);
    grid->scrollTo(index);
    const QPoint centre = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
}

// The finder shown on the fixtures' day with the kind of the bill name chosen on its list.
std::unique_ptr<TFormCX_FindDJ> openFinder(const QString &billName)
{
    // The window is shown before its controls are driven, since mouse clicks need a laid-out grid.
    // The dates are set before the kind is chosen. The caller holds the window in a variable
    // declared after the fixture, so it is destroyed before the fixture is.
    auto window = std::make_unique<TFormCX_FindDJ>(nullptr);
    windowtests::showActive(*window);
    window->DateTimePicker1->setDate(Day);
    window->DateTimePicker2->setDate(Day);
    clickRow(window->KindGrid, "BillName", billName);
    return window;
}

// False means either hidden or not there at all. A check that a column is not shown therefore
// needs another that finds a column, to prove the grid has been built.
bool columnShown(grid::DataGrid *grid, const QString &field)
{
    const int column = grid->columnOf(field);
    return column >= 0 && grid->isColumnVisible(column);
}

} // namespace

class TestFormCX_FindDJ : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { db::SetStrictFieldNames(true); }

    // A kind chosen on the list, the goods typed by initials, 汇总, the footer, the double click; a
    // money kind clears and disables goods and category.
    void findByGoods_data() { testing::addKindRows(); }
    void findByGoods()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // S1 and S3 share G1, while S2 has G2. The hours 9, 10 and 11 let the time box separate
        // them further, and the amounts 10, 20 and 30 make each sum distinct.
        f.delivery("S1", 9, "G1", 10);
        f.delivery("S2", 10, "G2", 20);
        f.delivery("S3", 11, "G1", 30);
        const auto finder = openFinder("销售出库单");
        TFormCX_FindDJ &window = *finder;
        QCOMPARE(window.currentKind()->table, QString("XSD_ZB"));
        QCOMPARE(window.lbBM->text(), QString("部    门："));

        // Text that matches no goods must give the message and leave the name empty, so the user
        // can't take an earlier name for a match.
        windowtests::typeIntoBox(window.Goods->edit, "没有这种");
        QCOMPARE(f.set.ui().lastText(), QString("无符合条件的商品！"));
        QVERIFY(window.Goods->name->text().isEmpty());
        windowtests::typeIntoBox(window.Goods->edit, "JSP");
        QCOMPARE(window.Goods->code(), QString("G1"));
        QCOMPARE(window.Goods->name->text(), QString("甲商品"));
        // Goods G1 drops S2 and the end at 10:30 drops S3 of 11:00, which leaves S1 with 10. This
        // shows that the time box and the goods box work together.
        window.TimeEdit2->setTime(QTime(10, 30));
        windowtests::click(window, "tbHZ");
        QCOMPARE(testing::RowsAsText(window.ClientDataSet1, {"ID", "SHMC", "ZJE"}), (QStringList{"S1|已审核|10"}));
        // With the whole day back, S1 and S3 are listed, and the footer below must show 10 + 30 =
        // 40.00 and a count of 2.
        window.TimeEdit2->setTime(QTime(23, 59, 59));
        windowtests::click(window, "tbHZ");
        QCOMPARE(testing::RowsAsText(window.ClientDataSet1, {"ID"}), (QStringList{"S1", "S3"}));
        grid::DataGrid *result = window.DBGridEh1;
        QCOMPARE(result->footerText(result->columnOf("ZJE")).trimmed(), QString("40.00"));
        QCOMPARE(result->model()->index(0, result->columnOf("RQ")).data().toString(), QString("2024-03-15 09:00:00"));
        QVERIFY(result->footerText(result->columnOf("ID")).contains("2"));
        window.resize(1100, 520);
        QVERIFY(testing::SaveScreenshot(window, "FormCX_FindDJ"));

        // Row 1 is S3, the second of the two rows found. The exact comparison also shows that
        // nothing was opened by the clicks before.
        doubleClickRow(result, 1);
        QCOMPARE(f.opened, QStringList{"XSD_ZB S3"});

        // G1 is still in the goods box from above. Changing to a money kind must clear the code as
        // well as disable the box, or a hidden condition would stay. The old deliveries must go
        // too, as they don't belong to the new kind.
        clickRow(window.KindGrid, "BillName", "收款单");
        QVERIFY(window.Goods->code().isEmpty());
        QVERIFY(!window.Goods->edit->isEnabled());
        QVERIFY(!window.DBLookupComboboxEh_SPLB->isEnabled());
        QVERIFY(window.ClientDataSet1.isEmpty());

        clickRow(window.KindGrid, "BillName", "调拨单");
        QCOMPARE(window.lbBM->text(), QString("调出部门："));
        // A widget counts as visible only when its window is shown as well, which openFinder has
        // seen to.
        QVERIFY(window.DBLookupComboboxEh_DRBM->isVisible());
    }

    // Without the cost right the amounts of a purchase receipt and the cost and margin of a
    // delivery are hidden; the delivery's amount stays.
    void costColumnsHidden_data() { testing::addKindRows(); }
    void costColumnsHidden()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.delivery("S1", 9, "G1", 10);
        // Set before the finder opens; the fixture's destructor turns it off again for the tests
        // that follow.
        CostHidden = true;
        const auto finder = openFinder("销售出库单");
        TFormCX_FindDJ &window = *finder;
        windowtests::click(window, "tbHZ");
        grid::DataGrid *result = window.DBGridEh1;
        // On a delivery ZJE is the sales amount and stays, while ZCB and ZML would give the cost
        // away.
        QVERIFY(columnShown(result, "ZJE"));
        QVERIFY(!columnShown(result, "ZCB"));
        QVERIFY(!columnShown(result, "ZML"));
        clickRow(window.KindGrid, "BillName", "采购入库单");
        windowtests::click(window, "tbHZ");
        // On a purchase receipt the amounts are the cost itself, so ZJE is hidden here although it
        // was shown for the delivery. No receipt is inserted: the rule applies to the columns,
        // with or without rows.
        for (const char *field : {"ZJE", "ZSE", "ZHJ", "YJS", "WJS"})
            QVERIFY2(!columnShown(result, field), field);
        // Proves that the receipt's columns are there, as the loop above would also pass on a grid
        // without them.
        QVERIFY(columnShown(result, "DWMC"));
    }

    // Printing and export ask the kind's rights: an operator who may see deliveries but not print
    // or export them is refused both.
    void outputUnderTheKindsRights_data() { testing::addKindRows(); }
    void outputUnderTheKindsRights()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.delivery("S1", 9, "G1", 10);
        // The employee has the name of the delivery's maker but only the rights listed here, among
        // them 'XSD1' for the deliveries.
        f.set.loginEmployee("E1", "管理员", {}, {}, "'XSD1'", "'0101'", "'SEE_ALL_DJ'");
        const auto finder = openFinder("销售出库单");
        TFormCX_FindDJ &window = *finder;
        windowtests::click(window, "tbHZ");
        // The listing must succeed first, so the refusals below concern the output and not the
        // search.
        QCOMPARE(testing::RowsAsText(window.ClientDataSet1, {"ID"}), QStringList{"S1"});
        windowtests::click(window, "tbPrint");
        // Each refusal is looked for by its own word, 打印权 and then 导出权, so the message left from
        // printing can't pass for the one from export.
        QVERIFY2(f.set.ui().lastText().contains("打印权"), qPrintable(f.set.ui().lastText()));
        windowtests::click(window, "tbDC");
        QVERIFY2(f.set.ui().lastText().contains("导出权"), qPrintable(f.set.ui().lastText()));
    }

    // 预收帐款 hides and clears the overdue box; the total row opens nothing, a row its document.
    void openItems_data() { testing::addKindRows(); }
    void openItems()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // Inserted directly because delivery() writes WJS as 0, and this list needs a document
        // with an open amount, here 15.
        f.set.insert("XSD_ZB", {{"ID", "S1"}, {"RQ", QDateTime(Day, QTime(9, 0))}, {"BMBM", "0101"}, {"SH", "T"},
                                {"WJS", 15}, {"YJS", 15}, {"DWBM", "K1"}});
        TFormJS108 window(nullptr);
        windowtests::showActive(window);
        window.DateTimePicker1->setDate(Day);
        // Checked beforehand, otherwise finding it unchecked after the change of kind would prove
        // nothing.
        window.CheckBox1->setChecked(true);
        // The buttons are picked by position: 2 is 预收帐款 and 0 the kind that lists the delivery.
        // Adding or reordering buttons in the group changes what is clicked here.
        auto buttons = window.RadioGroupKind->findChildren<QRadioButton *>();
        QTest::mouseClick(buttons.at(2), Qt::LeftButton);
        QVERIFY(!window.CheckBox1->isVisible());
        QVERIFY(!window.CheckBox1->isChecked());
        QCOMPARE(window.outputTitle(), QString("未结清业务单据清册-预收帐款"));
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        QVERIFY(window.CheckBox1->isVisible());
        windowtests::click(window, "tbHZ");
        QCOMPARE(testing::RowsAsText(window.ClientDataSet1, {"LX", "ID", "WJS"}),
                 (QStringList{"销售出库单|S1|15", "合  计||15"}));
        // The total row has no ID and is tried first, while opened is still empty. The document's
        // row then has to add exactly one entry.
        doubleClickRow(window.DBGridEh1, 1);
        QVERIFY(f.opened.isEmpty());
        doubleClickRow(window.DBGridEh1, 0);
        QCOMPARE(f.opened, QStringList{"XSD_ZB S1"});
    }

    // The sales boxes exclude each other (the purchase boxes do not); a line opens its document.
    void runningAccount_data() { testing::addKindRows(); }
    void runningAccount()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.delivery("S1", 9, "G1", 10);
        // The return stores its amount as 4, but the sales account lists it as -4, so the footer
        // comes to 10 - 4 = 6.00.
        f.set.insert("XTD_ZB", {{"ID", "T1"}, {"RQ", QDateTime(Day, QTime(10, 0))}, {"BMBM", "0101"}, {"SH", "T"}});
        f.set.insert("XTD_MX", {{"ID", "T1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 1}, {"JE", 4}});
        TFormCX_LSZ_XS sales(nullptr);
        windowtests::showActive(sales);
        // The unknown partner must leave the code empty, so the listing further down is not
        // narrowed to a partner.
        windowtests::typeIntoBox(sales.Partner->edit, "无此单位");
        QCOMPARE(f.set.ui().lastText(), QString("无符合条件的往来单位！"));
        QVERIFY(sales.Partner->code().isEmpty());
        QTest::mouseClick(sales.CheckBox1, Qt::LeftButton);
        QTest::mouseClick(sales.CheckBox2, Qt::LeftButton);
        QVERIFY(!sales.CheckBox1->isChecked() && sales.CheckBox2->isChecked());
        // The second click on the same box clears it. Both boxes are then off, and the listing
        // that follows can show the delivery and the return together.
        QTest::mouseClick(sales.CheckBox2, Qt::LeftButton);
        sales.DateTimePicker1->setDate(Day);
        sales.DateTimePicker2->setDate(Day);
        windowtests::click(sales, "tbHZ");
        QCOMPARE(testing::RowsAsText(sales.ClientDataSet1, {"DJLX", "DJID", "JE"}),
                 (QStringList{"销售出库单|S1|10", "销售退货单|T1|-4"}));
        QCOMPARE(sales.DBGridEh1->footerText(sales.DBGridEh1->columnOf("JE")).trimmed(), QString("6.00"));
        QCOMPARE(sales.DBGridEh1->model()->index(1, sales.DBGridEh1->columnOf("RQ")).data().toString(),
                 QString("2024-03-15 10:00:00"));
        // Row 1 is the return, so the window has to choose the table by the row's own document
        // type: XTD_ZB and not the XSD_ZB of the row above.
        doubleClickRow(sales.DBGridEh1, 1);
        QCOMPARE(f.opened, QStringList{"XTD_ZB T1"});

        TFormCX_LSZ_CG purchases(nullptr);
        windowtests::showActive(purchases);
        // The same two clicks as on the sales window, but here both boxes must stay checked. It
        // guards against moving the exclusion into code that the two windows share.
        QTest::mouseClick(purchases.CheckBox1, Qt::LeftButton);
        QTest::mouseClick(purchases.CheckBox2, Qt::LeftButton);
        QVERIFY(purchases.CheckBox1->isChecked() && purchases.CheckBox2->isChecked());
    }
};

QTEST_MAIN(TestFormCX_FindDJ)
#include "tst_formcx_finddj.moc"
