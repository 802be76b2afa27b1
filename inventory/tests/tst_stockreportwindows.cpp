// The stock reports driven offscreen through their controls: the department and warehouse
// boxes, a category node, 汇总 with its footers, the stock row corrected from the pop-up menu,
// the deletion of empty rows under its right, the summary's sums and the reservations window.
#include "inventory/forms/StockReportWindows.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "inventory/forms/FormCX_TZ.h"
#include "inventory/forms/FormCX_YDJL.h"
#include "inventory/forms/FormKC_KCTZ.h"
#include "inventory/forms/FormKc003.h"
#include "inventory/forms/InventoryModule.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Goods G1 (category 0101, packs of 12) and G2 (category 02) in two warehouses of store 0101
// and one of 0102, and an empty row of 0102.
void prepare(testing::AccountSet &set)
{
    // FL names the parent category, with * at the top level, and CC the depth. 0101 hangs below
    // 01, so the tree gets one nested node and the plain node 02.
    set.insert("BM_SPLB", {{"BM", "01"}, {"MC", "食品"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_SPLB", {{"BM", "0101"}, {"MC", "饼干"}, {"FL", "01"}, {"CC", 1}, {"QY_FLAG", "T"}});
    set.insert("BM_SPLB", {{"BM", "02"}, {"MC", "日用"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_SP", {{"BM", "G1"}, {"MC", "饼干甲"}, {"LB", "0101"}, {"MJSL", 12}, {"LSJ", 3}, {"PFJ", 2}, {"QY_FLAG", "T"}});
    set.insert("BM_SP", {{"BM", "G2"}, {"MC", "毛巾"}, {"LB", "02"}, {"MJSL", 0}, {"LSJ", 10}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "C1"}, {"MC", "一库"}, {"BMBM", "0101"}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "C2"}, {"MC", "二库"}, {"BMBM", "0101"}, {"QY_FLAG", "T"}});
    // Everything on hand is available, and the average is value / quantity, 60 / 30 = 2 for the
    // first row. The empty row gets 0 as its average, which avoids a division by zero.
    const auto stock = [&](const char *dept, const char *warehouse, const char *goods, double quantity, double value) {
        set.insert("KC_KCDTB", {{"BMBM", dept}, {"CKBM", warehouse}, {"CKMC", warehouse}, {"SPBM", goods}, {"KCSL", quantity},
                                {"KYSL", quantity}, {"KCJE", value}, {"CBJJ", quantity ? value / quantity : 0}});
    };
    stock("0101", "C1", "G1", 30, 60);
    stock("0101", "C2", "G1", 6, 12);
    stock("0101", "C1", "G2", 5, 25);
    stock("0102", "C9", "G1", 1, 2);
    stock("0102", "C9", "G2", 0, 0);
}

// Opens a window by its registered class name. Window must be the same class as the name says:
// otherwise the cast gives null, nothing is activated, and the caller gets the null.
template <class Window>
Window *openReport(const QString &windowClass)
{
    auto *window = qobject_cast<Window *>(ShowChildWindow(windowClass));
    if (window)
        windowtests::showActive(*window);
    return window;
}

// Finds the column by its field name, so the checks do not depend on the column order, and trims
// the padding from the footer text.
QString footer(grid::DataGrid *grid, const char *field)
{
    return grid->footerText(grid->columnOf(QLatin1String(field))).trimmed();
}

} // namespace

class TestStockReportWindows : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots. The windows are opened by class name, so
    // they have to be registered first.
    void initTestCase() { RegisterInventory(); }

    void detailWindow_data() { testing::addKindRows(); }
    void detailWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        const QScopedValueRollback decimals(PriceDecimals, 2);
        // The QPointer does not own the window. The test deletes it at the end, while the account
        // set it works on still exists.
        QPointer<TFormKc001> window = openReport<TFormKc001>("TFormKc001");
        QVERIFY(window);
        QVERIFY(!window->DBLookupComboboxEh_CK->isEnabled()); // 全部
        // The department comes first: the warehouse box is disabled on 全部, and choosing 0101
        // enables it with the warehouses of that store.
        windowtests::chooseByKeys(window->DBLookupComboboxEh_BM, "0101");
        QVERIFY(window->DBLookupComboboxEh_CK->isEnabled());
        QVERIFY(window->DBLookupComboboxEh_CK->findData("C2") >= 0);
        windowtests::chooseByKeys(window->DBLookupComboboxEh_CK, "C1");
        window->tbHZ->click();
        QCOMPARE(window->ClientDataSet1.recordCount(), 2);
        QCOMPARE(window->DBGridEh1->frozenColumns(), 3);
        QCOMPARE(footer(window->DBGridEh1, "MC"), QString("共[2]个品种")); // over the store, not the warehouse
        // Two rows of C1: 60 + 25 = 85 as the stock value, and 30 × 3 + 5 × 10 = 140 at the sale
        // price in the next line.
        QCOMPARE(footer(window->DBGridEh1, "KCJE"), QString("85.00"));
        QCOMPARE(footer(window->DBGridEh1, "LSJ"), QString("140.00"));
        // Besides allowing the pack checks, this makes G1 the current row, and the ledger opened
        // below takes its goods from there.
        QVERIFY(window->ClientDataSet1.locate("BM", {"G1"}));
        QCOMPARE(window->ClientDataSet1["ZJSL"].asFloat(), 2.0);
        QCOMPARE(window->ClientDataSet1["SZSL"].asFloat(), 6.0);
        // Only one kind writes the picture, since both runs would use the same name.
        if (kind == db::SQLite) {
            window->resize(1200, 420);
            QVERIFY(testing::SaveScreenshot(*window, "FormKc001"));
        }

        // 台帐: the row's goods in the department and warehouse chosen.
        window->tbTZ->click();
        // The click returns no window, so the ledger is looked up by class name. It must show the
        // goods, department and warehouse of the report without further input.
        QPointer<TFormCX_TZ> ledger = qobject_cast<TFormCX_TZ *>(ChildWindowInstance("TFormCX_TZ"));
        QVERIFY(ledger);
        QCOMPARE(ledger->SQL_BM_SP["BM"].asString(), QString("G1"));
        QCOMPARE(ledger->DBLookupComboboxEh_BM->currentData().toString(), QString("0101"));
        QCOMPARE(ledger->DBLookupComboboxEh_CK->currentData().toString(), QString("C1"));
        delete ledger.data();

        // The department and warehouse chosen above stay in force, so category 02 leaves the
        // single row of G2 in C1. It is also the row the editor opens on.
        windowtests::chooseNode(window->tv_lb, "02"); // a category runs the summary
        QCOMPARE(window->ClientDataSet1.recordCount(), 1);
        QCOMPARE(window->ClientDataSet1["BM"].asString(), QString("G2"));

        // 库存调整 from the pop-up menu: 7 on hand at 5.00 each, saved.
        QTimer::singleShot(0, [&] {
            auto *editor = qobject_cast<TFormKC_KCTZ *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            QCOMPARE(editor->windowTitle(), QString("库存调整[部门:一号门店][仓库:C1][品名:毛巾]"));
            windowtests::typeIntoBox(editor->box("KCSL"), "7");
            // The average of G2 is 25 / 5 = 5, so typing 7 sets the value to 35.00 at once, before
            // anything is saved.
            QCOMPARE(editor->box("KCJE")->text(), QString("35.00"));
            editor->BitBtn1->click();
            editor->BitBtn2->click();
        });
        // Returns after the editor is closed, so the checks below see the finished save.
        window->popupItem("KCTZ")->trigger();
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select KCSL from KC_KCDTB where SPBM='G2' and CKBM='C1'").toDouble(), 7.0);
        QCOMPARE(set.scalar("select KCJE from KC_KCDTB where SPBM='G2' and CKBM='C1'").toDouble(), 35.0);

        // The answer is laid down before the click, because the click asks its question and
        // finishes before it returns.
        set.ui().answer(ui::Answer::Yes);
        window->tbDelete->click();
        QCOMPARE(set.ui().lastText(), QString("删除成功！"));
        // The empty row belongs to 0102 while the window stands on 0101: the deletion is not
        // limited to the department chosen.
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB where BMBM='0102' and SPBM='G2'").toInt(), 0);
        delete window.data();
    }

    // Without the right KCTZ neither the editor nor the deletion runs.
    void rightGuardsTheStockTools_data() { testing::addKindRows(); }
    void rightGuardsTheStockTools()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // The operator sees both departments but has only the right SEE_CB, so a refusal below
        // comes from the missing right and not from an empty scope.
        set.loginEmployee("E1", "张三", {}, {}, {}, "'0101','0102'", "'SEE_CB'");
        QPointer<TFormKc001> window = openReport<TFormKc001>("TFormKc001");
        window->tbHZ->click();
        QCOMPARE(window->ClientDataSet1.recordCount(), 4); // type 1 leaves out the empty row
        window->tbDelete->click();
        QVERIFY(set.ui().lastText().contains("调整库存"));
        // All five rows are still there, the empty one included, which the deletion would have
        // removed.
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB").toInt(), 5);
        window->popupItem("KCTZ")->trigger(); // refused before any window opens
        QVERIFY(!QApplication::activeModalWidget());
        delete window.data();
    }

    // The alarm by its radio buttons: the lower limit at first, the upper one on choosing it.
    void alarmWindow_data() { testing::addKindRows(); }
    void alarmWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        set.connection().exec("update BM_SP set MIN_KC=40, MAX_KC=100 where BM='G1'");
        // Store 0101 holds 36 of G1 and 5 of G2. With these limits G1 is only below its minimum
        // and G2 only above its maximum, so each alarm lists exactly one goods item.
        set.connection().exec("update BM_SP set MIN_KC=1, MAX_KC=2 where BM='G2'");
        QPointer<TFormKc003> window = openReport<TFormKc003>("TFormKc003");
        QVERIFY(window);
        windowtests::chooseByKeys(window->DBLookupComboboxEh_BM, "0101");
        window->tbHZ->click();
        // The title follows the department and the kind of limit chosen.
        QCOMPARE(window->outputTitle(), QString("【一号门店】商品库存下限报警表"));
        QCOMPARE(window->ClientDataSet1.recordCount(), 1);
        QCOMPARE(window->ClientDataSet1["CYSL"].asFloat(), 4.0); // G1: 36 of at least 40
        // Choosing the other limit is followed by 汇总 again, which fills the list anew. G2 is then
        // 5 - 2 = 3 above its maximum, and G1 with 36 stays under 100.
        QTest::mouseClick(window->RB2, Qt::LeftButton);
        window->tbHZ->click();
        QCOMPARE(window->ClientDataSet1["SPBM"].asString(), QString("G2"));
        QCOMPARE(window->ClientDataSet1["CYSL"].asFloat(), 3.0);
        delete window.data();
    }

    // One line a goods item, the values' footers, and the reservations of the row's goods in the
    // summary's department.
    void summaryWindow_data() { testing::addKindRows(); }
    void summaryWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // Dated today, so that the order lies within the period the reservations window shows when
        // it opens. 5 ordered less 2 delivered leaves 3 open.
        set.insert("XDD_ZB", {{"ID", "D1"}, {"RQ", ServerToday}, {"BMBM", "0101"}, {"SH", "T"}, {"DWMC", "客户甲"}});
        set.insert("XDD_MX", {{"ID", "D1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 5}, {"YFSL", 2}, {"WFSL", 3}});
        QPointer<TFormKc002> window = openReport<TFormKc002>("TFormKc002");
        windowtests::chooseByKeys(window->DBLookupComboboxEh_BM, "0101");
        window->tbHZ->click();
        QCOMPARE(window->ClientDataSet1.recordCount(), 2);
        // Makes G1 the current row; the reservations opened from the menu below are those of this
        // row's goods.
        QVERIFY(window->ClientDataSet1.locate("BM", {"G1"}));
        // 30 + 6 from the two warehouses of the store, without the unit in 0102. The average is
        // (60 + 12) / 36 = 2.
        QCOMPARE(window->ClientDataSet1["KCSL"].asFloat(), 36.0);
        QCOMPARE(window->ClientDataSet1["CBJJ"].asFloat(), 2.0);
        QCOMPARE(footer(window->DBGridEh1, "MC"), QString("共[2]个品种"));
        // 36 × 3 = 108 for G1 and 5 × 10 = 50 for G2.
        QCOMPARE(footer(window->DBGridEh1, "LSJE"), QString("158.00"));

        // This window is modal as well, so its checks are queued before the menu item is
        // triggered, and reject() closes it to let trigger() return.
        QTimer::singleShot(0, [&] {
            auto *reservations = qobject_cast<TFormCX_YDJL *>(QApplication::activeModalWidget());
            QVERIFY(reservations);
            // The one order and the total row below it.
            QCOMPARE(reservations->grid()->dataset()->recordCount(), 2);
            reservations->reject();
        });
        window->popupItem("YDJL")->trigger();
        delete window.data();
    }
};

// The windows need a full QApplication, which QTEST_MAIN creates when widgets are in use, unlike
// the guiless main of the tests without windows.
QTEST_MAIN(TestStockReportWindows)
#include "tst_stockreportwindows.moc"
