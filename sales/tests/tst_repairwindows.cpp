// The repair registration and parts windows driven offscreen through their controls: an order
// registered by typed codes and phrases, the after-save behaviour and the two check boxes, an
// order out of "待维修" read-only; parts typed into the grid, saved into stock, a stock refusal
// keeping the window open, and the read-only parts window of the document opener.
#include "sales/forms/FormSH_GetGoods.h"
#include "sales/forms/FormSH_InputWXD.h"
#include "masterdata/tests/WindowDriving.h"

#include "core/DataModule.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "sales/RepairOrders.h"
#include "sales/forms/SalesModule.h"
#include "testing/AccountSet.h"
#include "testing/PrintedPage.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Drives the registration and parts windows as an operator would, by typing into boxes and cells
// and clicking buttons, then checks the controls, the messages shown and the stored rows. A test
// builds its Fixture first, because the windows work on its base data, stock, print template and
// picker, and the window after it. The set's ui() collects message texts and supplies answers, so
// an answer is given before the click that asks for it. AllowNegativeStock is a global that the
// constructor resets, and a test that changes it does so before it creates the window concerned.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        // The two decimals show in the grid footers that parts() compares as text, such as "3.00".
        // Both settings are globals, so they are set again here whatever an earlier test left in
        // them.
        QtyDecimals = 2;
        AllowNegativeStock = false;
        set.insert("BM_WLDW", {{"BM", "C1"}, {"MC", "张三"}, {"JP", "ZS"}, {"DZ", "北京路1号"}, {"DH", "13800001111"}, {"XYTS", 30}});
        // G1 and G2 are the parts, found by "ZB" and "DC"; P1 is the customer's item, found by
        // "SJ" in the registration window.
        set.insert("BM_SP", {{"BM", "G1"}, {"MC", "主板"}, {"JP", "ZB"}, {"LB", "01"}, {"LSJ", 300}, {"JJ", 150}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "G2"}, {"MC", "电池"}, {"JP", "DC"}, {"LB", "01"}, {"LSJ", 50}, {"JJ", 30}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "P1"}, {"MC", "手机"}, {"JP", "SJ"}, {"LB", "02"}, {"JLDW", "台"}, {"QY_FLAG", "T"}});
        set.insert("BM_GZMS", {{"BM", "01"}, {"MC", "不开机"}, {"JP", "BKJ"}});
        // The cost of a stock row is its value divided by its quantity: 200 / 10 = 20 for G1, and
        // 30 / 5 = 6 and 40 / 5 = 8 for G2. G2 lies in two warehouses so that typing it needs the
        // picker.
        stock("010101", "G1", 10, 200);
        stock("010101", "G2", 5, 30);
        stock("010102", "G2", 5, 40);
        QDir().mkpath(AppDir + "data/reports"); // the shipped print format, printed without preview
        // QFile::copy does not overwrite an existing file, so a template left by an earlier
        // Fixture has to go first, and the folder must exist before the copy.
        QFile::remove(ShippedDocTemplate(RepairKind));
        QVERIFY(QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/WXD.frf", ShippedDocTemplate(RepairKind)));
        QVERIFY(set.connection().exec("update GG_PZ set Preview='F' where ShortName='WXD'"));
        // The stock-row picker takes the last row, as a click on it does.
        RegisterPicker(StockWarehousePicker, PickerKey<Confirmed, DatasetQuery>::Function([](QWidget *, const DatasetQuery &query) {
                           // The choice travels back as the current row of the query's dataset,
                           // while the returned optional stays empty. parts() relies on the last
                           // row being warehouse 010102.
                           query.dataset->last();
                           return std::optional<Confirmed>();
                       }));
    }
    // The quantity is also the divisor for the cost, so it must not be zero. Total and available
    // quantity start out equal.
    void stock(const QString &warehouse, const QString &code, double quantity, double value)
    {
        set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", warehouse}, {"CKMC", warehouse}, {"SPBM", code}, {"KCSL", quantity},
                                {"KYSL", quantity}, {"KCJE", value}, {"CBJJ", value / quantity}});
    }
    double stored(const QString &warehouse, const QString &code)
    {
        // Has no department in its condition, which is enough while a warehouse and goods code
        // name one row; withoutStock() reads department 01 by its own query.
        return set.scalar("select KCSL from KC_KCDTB where CKBM=:wh and SPBM=:code", {{"wh", warehouse}, {"code", code}}).toDouble();
    }
    // Inserts the row directly instead of saving through a window, so an order can start in a
    // state that a new registration does not have. The customer 李四 is not in the base data, so
    // seeing that name proves the order was loaded.
    void order(const QString &id, const QString &state)
    {
        set.insert("WXD_ZB", {{"ID", id}, {"BMBM", "0101"}, {"DWMC", "李四"}, {"WXZT", state}, {"FCZT", "未返厂"},
                              {"QJZT", "未取件"}, {"SH", "F"}, {"ZDR", CurrentOperatorName}});
    }
    // The customer, item and fault typed into a fresh registration.
    static void fill(TFormSH_InputWXD &window)
    {
        // The three initials lead to customer C1, item P1 and fault "不开机". This leaves the
        // required fields filled, as the department comes from the operator.
        windowtests::typeIntoBox(window.Edit_DWBM, "ZS");
        windowtests::typeIntoBox(window.Edit_SPBM, "SJ");
        windowtests::typeIntoBox(window.Edit_GZMS, "BKJ");
    }

    testing::AccountSet set;
};

// Gives the total as the grid displays it, with its decimals, so the tests check formatting
// together with the sum.
QString footer(grid::DataGrid *grid, const char *field)
{
    return grid->footerText(grid->columnOf(field)).trimmed();
}

// The modal window the opener shows, closed by 退出 once it is up.
void exitModalWhenShown(QStringList &seen)
{
    // Must be called before the opener: showing a modal window blocks the caller, and the timer
    // fires inside that window's own event loop. The list is captured by reference and therefore
    // has to outlive the modal call.
    QTimer::singleShot(0, [&seen] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *window = qobject_cast<TFormSH_GetGoods *>(modal)) {
            // Asks for the button's own hidden flag, which does not depend on whether its parent
            // is on screen.
            seen << window->windowTitle() << (window->btSave->isHidden() ? "no save" : "save");
            window->btExit->click();
        }
    });
}

} // namespace

class TestRepairWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. readOnlyParts() depends on it for the document opener and the
    // two window pickers it looks up.
    void initTestCase() { RegisterSales(); }

    void registration_data() { testing::addKindRows(); }
    void registration()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        TFormSH_InputWXD window(nullptr);
        windowtests::showActive(window);
        QCOMPARE(window.windowTitle(), QString("维修登记"));
        // Kept from the start so that the stored row can be found by number after the window has
        // closed.
        const QString id = window.Edit_ID->text();
        QVERIFY(!id.isEmpty());
        QCOMPARE(window.focusWidget(), window.Edit_DWBM);
        f.set.ui().clear();
        // The order is still empty here. The department precedes the customer in the required list
        // but is already set, so the customer is named first and receives the focus.
        window.btSave->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"请先填写[客户]！"}); // the operator's department is set
        QCOMPARE(window.focusWidget(), window.Edit_DWMC);
        Fixture::fill(window);
        QCOMPARE(window.Edit_DWMC->text(), QString("张三"));
        QCOMPARE(window.Edit_LXDH->text(), QString("13800001111"));
        QCOMPARE(window.Edit_SPMC->text(), QString("手机"));
        QCOMPARE(window.Edit_JLDW->text(), QString("台"));
        QCOMPARE(window.Edit_GZMS->text(), QString("不开机"));
        windowtests::typeIntoBox(window.Edit_KHSM, "外壳有裂纹"); // no phrase: kept as typed
        windowtests::typeIntoBox(window.Edit_SPMC, "旧手机");     // the item typed freely
        windowtests::typeIntoBox(window.Edit_SPSL, "2");
        window.CheckBox_BXQN->click();
        // Limited to one database kind, so the second run does not write the same picture again,
        // and skipped when no folder is configured.
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(window, "FormSH_InputWXD")); // for the record
        f.set.ui().clear();
        window.btSave->click(); // neither box: the window closes
        QCOMPARE(f.set.ui().texts(), QStringList());
        QVERIFY(!window.isVisible());
        // The window lives on the stack, so closing it leaves the object intact and its result can
        // still be read.
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QStringList stored;
        QVERIFY(f.set.connection().forEachRow(
            "select WXZT,FCZT,QJZT,BXQN,SH,ZY,DWBM,DWDZ,KHSM,GZMS,SPBM,SPSL from WXD_ZB where ID=:id", {{"id", id}},
            [&](const db::Row &row) {
                for (int i = 0; i < 12; ++i)
                    stored << row.value(i).toString();
            }));
        // Typing over the item name leaves the code P1 from the earlier choice in place, while the
        // summary follows the typed name, "维修[旧手机]". The phrase without a match is stored as
        // typed.
        QCOMPARE(stored, (QStringList{"待维修", "未返厂", "未取件", "T", "F", "维修[旧手机]", "C1", "北京路1号", "外壳有裂纹", "不开机", "P1", "2"}));
    }

    // What a save does next by the two check boxes.
    void afterSave_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("next");
        QTest::newRow("neither") << false << false;
        QTest::newRow("continue") << false << true;
        QTest::newRow("print only") << true << false;
        QTest::newRow("both") << true << true;
    }
    void afterSave()
    {
        QFETCH(bool, print);
        QFETCH(bool, next);
        Fixture f(db::SQLite);
        TFormSH_InputWXD window(nullptr);
        windowtests::showActive(window);
        window.CheckBox1->setChecked(print);
        window.CheckBox2->setChecked(next);
        // Read before the save, because with the second box checked the window moves on to another
        // number.
        const QString id = window.Edit_ID->text();
        Fixture::fill(window);
        // Created before the click that may print; its records then tell how many print jobs the
        // save caused.
        report::ScriptedOutput output;
        f.set.ui().clear();
        window.btSave->click();
        QCOMPARE(f.set.ui().texts(), print ? QStringList{"打印完成！"} : QStringList());
        QCOMPARE(output.records().size(), print ? 1 : 0);
        // Either box keeps the window open; with neither the save closes it.
        QCOMPARE(window.isVisible(), print || next);
        QCOMPARE(f.set.scalar("select count(*) from WXD_ZB where ID=:id", {{"id", id}}).toInt(), 1);
        // Continuing decides what is shown even when printing is on too: the "both" row prints the
        // saved order and then shows a fresh one. With printing alone the saved order stays on
        // screen.
        if (next) {
            QVERIFY(window.Edit_ID->text() != id);
            QVERIFY(window.Edit_DWMC->text().isEmpty());
            QVERIFY(window.btSave->isEnabled());
        } else if (print) {
            QCOMPARE(window.Edit_ID->text(), id);
            QCOMPARE(window.Edit_DWMC->text(), QString("张三"));
        }
    }

    // 打印(&P) saves first, then prints the template with the board's variables: the title "维修单".
    void printed()
    {
        Fixture f(db::SQLite);
        TFormSH_InputWXD window(nullptr);
        windowtests::showActive(window);
        Fixture::fill(window);
        const testing::PrintedPage page = testing::PrintFirstPage(window.btPrint, f.set.ui());
        QVERIFY2(page.printed, qPrintable(page.text));
        // Splitting at the separator makes the title match a complete piece of text on the page,
        // whereas the customer and the fault may be part of a longer one.
        const QStringList texts = page.text.split('|');
        QVERIFY2(texts.contains("维修单"), qPrintable(page.text));
        QVERIFY2(page.text.contains("张三") && page.text.contains("不开机"), qPrintable(page.text));
        // The row can be read here only because printing stored the order first; the test itself
        // does not click save.
        QCOMPARE(f.set.scalar("select ZY from WXD_ZB where ID=:id", {{"id", window.Edit_ID->text()}}).toString(), QString("维修[手机]"));
        QVERIFY(window.isVisible());
    }

    // Both boxes are kept in "Default.ini" under their crossed keys and come back at the next start.
    void checkBoxesKept()
    {
        Fixture f(db::SQLite);
        {
            TFormSH_InputWXD window(nullptr);
            windowtests::showActive(window);
            window.CheckBox1->click();
            // Given before the click, since the question is asked and answered while click() is
            // still running.
            f.set.ui().answer(ui::Answer::Yes); // the fresh order is unsaved
            window.btExit->click();
            QCOMPARE(f.set.ui().texts(), QStringList{"数据还没有保存，您确信要退出吗？"});
            QVERIFY(!window.isVisible());
        }
        // The print box CheckBox1 is kept under "ContinueAdd" and the continue box CheckBox2 under
        // "PrintBill". Straightening the keys on one side only, or without converting existing
        // files, would swap the operator's two settings.
        QVERIFY(DefaultIni->readBool("WXD", "ContinueAdd"));
        QVERIFY(!DefaultIni->readBool("WXD", "PrintBill"));
        // Built after the block above has destroyed the first window, so its box states come from
        // the kept settings and not from a live window.
        TFormSH_InputWXD again(nullptr);
        QVERIFY(again.CheckBox1->isChecked() && !again.CheckBox2->isChecked());
        windowtests::showActive(again);
        f.set.ui().clear();
        again.btExit->click(); // No (the default) keeps the window
        QCOMPARE(f.set.ui().texts(), QStringList{"数据还没有保存，您确信要退出吗？"});
        QVERIFY(again.isVisible());
    }

    // An order under repair opens read-only: no save, no delete, no input, no chooser.
    void readOnlyOrder()
    {
        Fixture f(db::SQLite);
        f.order("W9", "维修中");
        std::unique_ptr<TFormSH_InputWXD> window(TFormSH_InputWXD::CreateForOrder(nullptr, "W9"));
        windowtests::showActive(*window);
        QCOMPARE(window->Edit_DWMC->text(), QString("李四"));
        // The state "维修中" locks the order: saving, deleting, input and the customer chooser are
        // off, while printing and leaving stay possible.
        QVERIFY(!window->btSave->isEnabled() && !window->btDelete->isEnabled());
        QVERIFY(!window->Edit_DWMC->isEnabled() && !window->btDW->isEnabled() && !window->CheckBox_BXQN->isEnabled());
        QVERIFY(window->btPrint->isEnabled() && window->btExit->isEnabled());
        f.set.ui().clear();
        window->btExit->click(); // nothing to ask
        QCOMPARE(f.set.ui().texts(), QStringList());
    }

    // A waiting order deleted from the window.
    void deleting()
    {
        Fixture f(db::SQLite);
        f.order("W8", "待维修");
        std::unique_ptr<TFormSH_InputWXD> window(TFormSH_InputWXD::CreateForOrder(nullptr, "W8"));
        windowtests::showActive(*window);
        // One answer serves both messages: the first is the question, the second just reports the
        // result.
        f.set.ui().answer(ui::Answer::Yes);
        window->btDelete->click();
        QCOMPARE(f.set.ui().texts(), (QStringList{"您确信要删除该单吗?", "删除成功！"}));
        QCOMPARE(f.set.scalar("select count(*) from WXD_ZB where ID='W8'").toInt(), 0);
        // After the delete the number is empty, so the window neither keeps the deleted order nor
        // takes a new number.
        QVERIFY(window->Edit_ID->text().isEmpty());
    }

    void parts_data() { testing::addKindRows(); }
    void parts()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.order("W1", "维修中");
        // Declared before the window that is created from it, so it is destroyed after the window.
        db::Dataset row(&f.set.connection());
        QVERIFY(row.open("select * from WXD_ZB where ID='W1'"));
        std::unique_ptr<TFormSH_GetGoods> window(TFormSH_GetGoods::CreateForRepair(nullptr, row, true));
        windowtests::showActive(*window);
        QCOMPARE(window->windowTitle(), QString("维修领料"));
        grid::DataGrid *grid = window->DBGridEh1;
        QCOMPARE(window->SQL_MX.recordCount(), 1); // one empty line to type into
        QVERIFY(grid->isColumnVisible(grid->columnOf("CKBM"))); // two warehouses: no default
        // G1 has a single stock row, so its warehouse and its cost of 20 are taken without the
        // picker.
        windowtests::typeIntoCell(grid, "SPBM", "ZB");
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("010101"));
        QCOMPARE(window->SQL_MX["CBJJ"].asFloat(), 20.0);
        // The retail price 300 became the line's price, so 11 pieces make 3300.00.
        windowtests::typeIntoCell(grid, "SL", "11");
        QCOMPARE(footer(grid, "JE"), QString("3300.00"));
        window->navInsert->click();
        windowtests::typeIntoCell(grid, "SPBM", "DC"); // two stock rows: the one picked
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("010102"));
        QCOMPARE(window->SQL_MX["CBJJ"].asFloat(), 8.0);
        f.set.ui().clear();
        window->btSave->click(); // 11 of 10 in stock
        QCOMPARE(f.set.ui().texts().size(), 1);
        QVERIFY2(f.set.ui().lastText().startsWith("保存失败！原因：保存成功后，"), qPrintable(f.set.ui().lastText()));
        QVERIFY(window->isVisible());
        // The refused save has left the stock untouched, so the corrected save below starts again
        // from 10.
        QCOMPARE(f.stored("010101", "G1"), 10.0);
        // The G2 line was entered last, so the cursor has to return to the G1 line before its
        // quantity is corrected.
        window->SQL_MX.first();
        windowtests::typeIntoCell(grid, "SL", "2");
        // 2 x 300 for G1 plus 1 x 50 for G2. No quantity was typed for G2, so a chosen part starts
        // with one piece.
        QCOMPARE(footer(grid, "JE"), QString("650.00"));
        QCOMPARE(footer(grid, "SL"), QString("3.00"));
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormSH_GetGoods")); // for the record
        f.set.ui().clear();
        window->btSave->click();
        QCOMPARE(f.set.ui().texts(), QStringList());
        QVERIFY(!window->isVisible());
        // 10 - 2 = 8 here and 5 - 1 = 4 in the picked warehouse below. Had the refused attempt
        // issued something, both would be lower.
        QCOMPARE(f.stored("010101", "G1"), 8.0);
        QCOMPARE(f.stored("010102", "G2"), 4.0);
        QCOMPARE(f.set.scalar("select WXCS from WXD_ZB where ID='W1'").toString(), QString("更换[主板][电池]等配件"));
        QCOMPARE(f.set.scalar("select YJS from WXD_ZB where ID='W1'").toDouble(), 650.0);
    }

    // A department without stock: the goods are offered only with negative stock allowed, then
    // from the department's default warehouse at the purchase price.
    void withoutStock()
    {
        Fixture f(db::SQLite);
        f.order("W3", "维修中");
        // Has to precede the query below, since the window takes the department from that loaded
        // row.
        QVERIFY(f.set.connection().exec("update WXD_ZB set BMBM='01' where ID='W3'")); // no warehouse of its own
        db::Dataset row(&f.set.connection());
        QVERIFY(row.open("select * from WXD_ZB where ID='W3'"));
        {
            std::unique_ptr<TFormSH_GetGoods> window(TFormSH_GetGoods::CreateForRepair(nullptr, row, true));
            windowtests::showActive(*window);
            f.set.ui().clear();
            windowtests::typeIntoCell(window->DBGridEh1, "SPBM", "ZB");
            QCOMPARE(f.set.ui().texts(), QStringList{"无符合条件的商品！"});
            QVERIFY(window->SQL_MX["SPBM"].isNull());
        }
        // Set after the first window is gone and before the second is created, so the same typed
        // "ZB" is tried under both settings.
        AllowNegativeStock = true;
        std::unique_ptr<TFormSH_GetGoods> window(TFormSH_GetGoods::CreateForRepair(nullptr, row, true));
        windowtests::showActive(*window);
        grid::DataGrid *grid = window->DBGridEh1;
        QVERIFY(!grid->isColumnVisible(grid->columnOf("CKBM"))); // the default warehouse serves
        windowtests::typeIntoCell(grid, "SPBM", "ZB");
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("0101"));
        QCOMPARE(window->SQL_MX["CKMC"].asString(), QString("默认仓库"));
        // The purchase price of G1, not the 20 from the stock of department 0101: another
        // department's stock does not count.
        QCOMPARE(window->SQL_MX["CBJJ"].asFloat(), 150.0);
        window->btSave->click();
        QVERIFY(!window->isVisible());
        // No stock row existed for department 01, so issuing one piece leaves 0 - 1 = -1, and the
        // order's cost becomes 1 x 150.
        QCOMPARE(f.set.scalar("select KCSL from KC_KCDTB where BMBM='01' and SPBM='G1'").toDouble(), -1.0);
        QCOMPARE(f.set.scalar("select ZCB from WXD_ZB where ID='W3'").toDouble(), 150.0);
        AllowNegativeStock = false;
    }

    // Read-only: the stored lines with their costs, nothing saved; the opener shows it for a number.
    void readOnlyParts()
    {
        Fixture f(db::SQLite);
        f.order("W2", "已完工");
        // The stored cost total 25 deliberately differs from quantity times unit cost, 1 x 20, so
        // a recalculation would show. The margin fits the stored figure: 300 - 25 = 275.
        f.set.insert("WXD_MX", {{"ID", "W2"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "主板"}, {"SL", 1}, {"DJ", 300}, {"JE", 300},
                                {"CBJJ", 20}, {"XSCB", 25}, {"XSML", 275}, {"CKBM", "010101"}, {"CKMC", "010101"}});
        db::Dataset row(&f.set.connection());
        QVERIFY(row.open("select * from WXD_ZB where ID='W2'"));
        std::unique_ptr<TFormSH_GetGoods> window(TFormSH_GetGoods::CreateForRepair(nullptr, row, false));
        windowtests::showActive(*window);
        QVERIFY(window->btSave->isHidden() && window->DBNavigator1->isHidden() && window->tbDisplayStyle->isHidden());
        QVERIFY(window->DBGridEh1->isReadOnly());
        QCOMPARE(window->SQL_MX["XSCB"].asFloat(), 25.0); // as stored, not recomputed
        QCOMPARE(footer(window->DBGridEh1, "XSML"), QString("275.00"));
        // In an editable grid this key could add a line; the count after it shows that the
        // read-only grid ignores it.
        QTest::keyClick(window->DBGridEh1, Qt::Key_Insert);
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        window->btExit->click();
        QCOMPARE(f.stored("010101", "G1"), 10.0);

        // The opener is looked up by table name and then called with the order number alone.
        const DocumentOpener open = FindDocumentOpener("WXD_ZB");
        QVERIFY(open);
        QStringList seen;
        // Queued first because open() does not return until the modal window is closed.
        exitModalWhenShown(seen);
        open("W2");
        QCOMPARE(seen, (QStringList{"维修领料", "no save"}));
        QCOMPARE(f.set.scalar("select count(*) from WXD_MX where ID='W2'").toInt(), 1);
        QVERIFY(FindPicker(RepairOrderWindow) && FindPicker(RepairPartsWindow));
    }
};

QTEST_MAIN(TestRepairWindows)
#include "tst_repairwindows.moc"
