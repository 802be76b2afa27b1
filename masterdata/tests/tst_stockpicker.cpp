/*
 * Tests the goods picker that shows stock, first through its query and then through its window.
 * fillStock lays down a small set of stock rows whose sums the expected lists are built on;
 * LoadStockGoodsPage is then checked for the stock condition and for paging, and TFormChoiceSP_KC
 * for its visible columns and for choosing goods. Two global flags, AllowNegativeStock and
 * CostHidden, steer what is shown, so a test that changes one has to see it put back.
 */
#include "core/Pickers.h"
#include "core/Settings.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/StockGoodsRules.h"
#include "masterdata/forms/FormChoiceSP_KC.h"
#include "masterdata/tests/PickerFixture.h"
#include "testing/Screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Department 01: 01010001 10 in warehouse 0101 and 4 reserved; 01010002 0; 01010003 -2;
// 01010004 3 in 0101 and 5 in 0102; 01010006 only reserved (1). 01010005 is stocked in 02 alone.
void fillStock(testing::AccountSet &set)
{
    // The goods come from the shared fixture and the rows below add only stock. Goods without a
    // row, such as 01010007, later show as "-".
    pickertests::fillMasterData(set);
    // Each row is department, warehouse, goods, available quantity. A reservation is a negative
    // row with an empty warehouse: 10 and -4 make 6 for 01010001 in the whole department, but 10
    // when warehouse 0101 is asked for alone.
    const QList<std::tuple<const char *, const char *, const char *, double>> rows = {
        {"01", "0101", "01010001", 10}, {"01", "", "01010001", -4}, {"01", "0101", "01010002", 0},
        {"01", "0101", "01010003", -2}, {"01", "0101", "01010004", 3}, {"01", "0102", "01010004", 5},
        {"02", "0201", "01010005", 7},  {"01", "", "01010006", -1}};
    for (const auto &[dept, warehouse, goods, available] : rows)
        set.insert("KC_KCDTB", {{"BMBM", dept}, {"CKBM", warehouse}, {"CKMC", QString(*warehouse ? "库" : "预定")},
                                {"SPBM", goods}, {"KYSL", available}});
}

// "code:SL" of the loaded rows, "-" for no stock row.
QStringList codesAndStock(db::Dataset &list)
{
    QStringList shown;
    for (int r = 0; r < list.recordCount(); ++r) {
        const QVariant sl = list.valueAt(r, list.fieldIndex("SL"));
        shown << list.valueAt(r, list.fieldIndex("BM")).toString() + ":" + (sl.isNull() ? "-" : QString::number(sl.toDouble()));
    }
    return shown;
}

// QVERIFY returns from this helper only, so a window that never becomes active is recorded as a
// failure while the calling test goes on.
void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

} // namespace

class TestStockPicker : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerMasterData(); }
    // Runs after each test, failed ones included. Left on, AllowNegativeStock would let goods
    // without stock into the lists of the tests that follow.
    void cleanup() { AllowNegativeStock = false; }

    // SL is the department's net available quantity, reservations included; goods without a
    // positive SL are left out unless negative stock is allowed or the document is a sales order.
    void stockRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("docKind");
        QTest::addColumn<bool>("allowNegative");
        QTest::addColumn<QStringList>("shown");
        const QStringList everyItem = {"01010001:6", "01010002:0", "01010003:-2", "01010004:8", "01010005:-",
                                       "01010006:-1", "01010007:-", "01020001:-"};
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            // 0, -2, -1 and the goods without a stock row all lack a positive SL, so two of the
            // eight goods remain.
            QTest::newRow(qPrintable(k + "department, net of reservations"))
                << kind << "" << "XSD" << false << QStringList{"01010001:6", "01010004:8"};
            QTest::newRow(qPrintable(k + "warehouse 0101 alone")) << kind << "0101" << "XSD" << false
                                                                   << QStringList{"01010001:10", "01010004:3"};
            QTest::newRow(qPrintable(k + "warehouse 0102 alone")) << kind << "0102" << "DBD" << false
                                                                   << QStringList{"01010004:5"};
            // The flag is false here and the full list still comes, so the document kind alone
            // lifts the stock condition.
            QTest::newRow(qPrintable(k + "sales order")) << kind << "" << "XDD" << false << everyItem;
            QTest::newRow(qPrintable(k + "negative stock allowed")) << kind << "" << "XSD" << true << everyItem;
        }
    }
    void stockRows()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, warehouse);
        QFETCH(QString, docKind);
        QFETCH(bool, allowNegative);
        QFETCH(QStringList, shown);
        testing::AccountSet set(kind);
        fillStock(set);
        // Set before the load, whose stock condition depends on it.
        AllowNegativeStock = allowNegative;
        db::Dataset list(&set.connection());
        PageState paging;
        QVERIFY2(LoadStockGoodsPage(list, paging, {"01", warehouse, docKind, "%", {}, {}}), qPrintable(list.lastError()));
        QCOMPARE(codesAndStock(list), shown);
    }

    // Page 2 holds the goods after page 1's largest code under the same category, filter and stock
    // condition, read from the cursor or afresh.
    void secondPageFollowsTheFirst_data() { testing::addKindRows(); }
    void secondPageFollowsTheFirst()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillStock(set);
        // Seven goods match category 01 and the filter. XDD keeps those without stock in the list,
        // which gives enough rows for four pages.
        const StockGoodsQuery query{"01", {}, "XDD", "01", "全部", "kl"};
        db::Dataset list(&set.connection());
        PageState paging;
        paging.pageSize = 2;
        QVERIFY(LoadStockGoodsPage(list, paging, query));
        QCOMPARE(pickertests::shownCodes(list), QStringList({"01010001", "01010002"}));
        QCOMPARE(paging.rowTotal, -1); // counted in the background
        // While the total is open, the page count covers only what is known: this page and one
        // after it.
        QCOMPARE(paging.pageCount, 2);
        QTRY_VERIFY(paging.cursor.pendingTotal().isFinished());
        QCOMPARE(paging.cursor.pendingTotal().result(), 7);
        paging.page = 2;
        QVERIFY(LoadStockGoodsPage(list, paging, query));
        QCOMPARE(pickertests::shownCodes(list), QStringList({"01010003", "01010004"}));
        QCOMPARE(paging.rowTotal, 7);
        // Seven rows at two per page make four pages, the last one holding a single row.
        QCOMPARE(paging.pageCount, 4);
        // With its cursor reset, the copy has to find the start of page 2 without the position
        // left by page 1, and must arrive at the same rows.
        PageState fresh = paging;
        fresh.cursor.reset();
        QVERIFY(LoadStockGoodsPage(list, fresh, query));
        QCOMPARE(pickertests::shownCodes(list), QStringList({"01010003", "01010004"}));
        // Goes from page 2 straight to page 4. Six rows lie before it, which leaves 01010007.
        paging.page = 4;
        QVERIFY(LoadStockGoodsPage(list, paging, query));
        QCOMPARE(pickertests::shownCodes(list), QStringList({"01010007"}));
        // A typed quote or wildcard is a value, never SQL.
        QVERIFY(LoadStockGoodsPage(list, paging, {"01", {}, "XDD", "%", "全部", "x' or '1'='1"}));
        QCOMPARE(list.recordCount(), 0);
    }

    // Of the sale prices only the chosen one and the retail price show ("CBJJ" stands for the retail
    // price); the stock column is hidden in a sales delivery from an operator without
    // "POS_SEE_KCSL", whatever the cost right, and shown for other kinds.
    void columnsShown_data()
    {
        QTest::addColumn<QString>("priceField");
        QTest::addColumn<QString>("docKind");
        QTest::addColumn<QString>("otherRights");
        QTest::addColumn<QStringList>("prices");
        QTest::addColumn<bool>("stockShown");
        QTest::newRow("CBJJ") << "CBJJ" << "XSD" << "'POS_SEE_KCSL'" << QStringList{"LSJ"} << true;
        QTest::newRow("HYJ") << "HYJ" << "XSD" << "'POS_SEE_KCSL'" << QStringList{"LSJ", "HYJ"} << true;
        QTest::newRow("empty") << "" << "DBD" << "" << QStringList{"LSJ"} << true;
        QTest::newRow("XSD without the right") << "PFJ" << "XSD" << "" << QStringList{"PFJ", "LSJ"} << false;
        // SEE_CB brings back the price column JJ but not the stock column, which has a right of
        // its own.
        QTest::newRow("XSD without the right, with SEE_CB") << "PFJ" << "XSD" << "'SEE_CB'" << QStringList{"JJ", "PFJ", "LSJ"}
                                                           << false;
        // Same price field and rights as "XSD without the right", so the document kind alone makes
        // the stock column visible.
        QTest::newRow("sales order without the right") << "PFJ" << "XDD" << "" << QStringList{"PFJ", "LSJ"} << true;
    }
    void columnsShown()
    {
        QFETCH(QString, priceField);
        QFETCH(QString, docKind);
        QFETCH(QString, otherRights);
        QFETCH(QStringList, prices);
        QFETCH(bool, stockShown);
        testing::AccountSet set(db::SQLite);
        fillStock(set);
        set.loginEmployee("0001", "张三", {}, {}, {}, {}, otherRights);
        // Derived from the same rights as the login, so that flag and employee agree when the
        // picker is built.
        CostHidden = !otherRights.contains("SEE_CB");
        TFormChoiceSP_KC picker(nullptr, StockProductQuery{"01", {}, priceField, docKind, false});
        grid::DataGrid *grid = picker.grid();
        QStringList shownPrices;
        for (const char *price : {"JJ", "PFJ", "LSJ", "HYJ", "P1", "P2", "P3", "P4", "P5"})
            if (grid->isColumnVisible(grid->columnOf(price)))
                shownPrices << price;
        // Compared as sets, because the loop goes through the columns in its own order and the
        // data rows name the chosen price first.
        QCOMPARE(QSet<QString>(shownPrices.begin(), shownPrices.end()), QSet<QString>(prices.begin(), prices.end()));
        QCOMPARE(grid->isColumnVisible(grid->columnOf("SL")), stockShown);
        CostHidden = false;
    }

    // The window through the selection routine: read-only, the tree narrows the list, Enter in the
    // filter loads page 1 with paging on, ticks and a double click choose.
    void choosingThroughTheRoutine_data() { testing::addKindRows(); }
    void choosingThroughTheRoutine()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillStock(set);
        // One row per page puts the two goods with stock on separate pages, so the ticks below
        // have to survive a page change.
        StorePickerPageSize(StockProductPickerForm, 1);
        // Installed before the call, because ChooseStockProducts does not return until its dialog
        // closes; the steps run while it is open. A failed check in here leaves only the lambda.
        pickertests::onModal([](QDialog *dialog) {
            auto *picker = qobject_cast<TFormChoiceSP_KC *>(dialog);
            QVERIFY(picker);
            QVERIFY(picker->grid()->isReadOnly());
            QVERIFY(picker->button("tbSave")->isHidden() && picker->button("navInsert")->isHidden());
            // The total is counted in the background, so the label is polled until the number
            // arrives.
            QTRY_COMPARE(picker->pagingBar()->label()->text(), QString("第1页 共2页 记录总数：2"));
            QTest::mouseClick(picker->pagingBar()->nextButton(), Qt::LeftButton);
            QCOMPARE(pickertests::shownCodes(picker->list()), QStringList{"01010004"});
            picker->toggleCurrentRow();
            QTest::mouseClick(picker->pagingBar()->firstButton(), Qt::LeftButton);
            // The tick belongs to 01010004 on page 2, not to the row position, so 01010001 comes
            // up unticked on page 1.
            QCOMPARE(picker->list().field("XZ").asString(), QString("F"));
            picker->toggleCurrentRow();
            const QRect cell = picker->grid()->visualRect(picker->grid()->model()->index(0, picker->grid()->columnOf("MC")));
            QTest::mouseClick(picker->grid()->viewport(), Qt::LeftButton, {}, cell.center());
            // The double click closes the dialog with the choice. Its row is ticked already and
            // must not appear twice in the result.
            QTest::mouseDClick(picker->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        });
        QStringList codes;
        QVERIFY(ChooseStockProducts(StockProductQuery{"01", {}, "PFJ", "XSD", false}, codes));
        // The codes come in the order of ticking, not in code order: 01010004 was ticked first, on
        // page 2.
        QCOMPARE(codes, QStringList({"01010004", "01010001"}));
        QCOMPARE(DefaultIni->readInteger(StockProductPickerForm, "PageSize"), 1);
    }

    // The stock picker as the operator sees it (KV_SCREENSHOT_DIR names the folder).
    void screenshot()
    {
        if (testing::ScreenshotFolder().isEmpty())
            QSKIP("KV_SCREENSHOT_DIR not set");
        testing::AccountSet set(db::SQLite);
        fillStock(set);
        // Without this the query would list only the two goods with positive stock, and there
        // would be no row 4 to tick.
        AllowNegativeStock = true;
        TFormChoiceSP_KC picker(nullptr, StockProductQuery{"01", {}, "HYJ", "XSD", false});
        // Clears a maximized or full-screen state first, so that the size set next applies.
        picker.setWindowState(Qt::WindowNoState);
        picker.resize(1600, 400);
        showActive(picker);
        picker.list().setRecNo(4);
        picker.toggleCurrentRow();
        picker.list().setRecNo(1);
        picker.toggleCurrentRow();
        QVERIFY(testing::SaveScreenshot(picker, "FormPickStock"));
    }
};

QTEST_MAIN(TestStockPicker)
#include "tst_stockpicker.moc"
