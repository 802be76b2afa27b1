// The purchase order window driven offscreen through its controls on both database kinds: a new
// order with the remembered delivery texts, goods typed, the quantities still to come, the
// prepayment's check, save, print, export, approval and reversal with the supplier's prepaid
// balance, the remark saved on an approved order, the reversal refused for a receipt drawing on the
// order; the rights, the copies from an order and a request, and the side panel.
#include "purchasing/forms/FormCG_DHD.h"

#include "core/DocumentOpener.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/files/Workbook.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "platform/settings/IniFile.h"
#include "purchasing/forms/FormCG_DHD_Refer.h"
#include "purchasing/forms/PurchasingModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Ends with Return as an operator would, so handlers of that key run as well as those of the
// changed text.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    edit->insert(text); // as typed (keyClicks takes Latin text only)
    QTest::keyClick(edit, Qt::Key_Return);
}

// Each row is one run of the test that shares the _data function's name, so a test using this goes
// through once per database kind. The enum travels as an int, which is also what Fixture takes.
void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sqlite") << int(db::SQLite);
    QTest::newRow("postgresql") << int(db::PostgreSQL);
}

// Supplier S1 whose liaison department 01 is the stock department, the cash method 01 and the goods
// G1 "可乐" (barcode 690001, tracking price 2.5, purchase price 2).
struct Fixture {
    // Program-wide settings are assigned anew for each Fixture, so a test does not depend on what
    // an earlier one left in them.
    explicit Fixture(int kind) : set(kind)
    {
        PriceDecimals = 2;
        CompanyName = QStringLiteral("甲公司");
        set.insert("BM_BM", {{"BM", "01"}, {"MC", "采购部"}, {"QY_FLAG", "T"}, {"CC", 1}});
        set.insert("BM_WLDW", {{"BM", "S1"}, {"MC", "甲供货商"}, {"DWLX", 1}, {"QY_FLAG", "T"}, {"LLBM", "01"}, {"YUFYE", 0},
                               {"WLYE", 0}});
        // The default method is 01, so the table is emptied and given that one row; the insert
        // cannot meet an existing 01 either.
        DefaultSettlement = "01";
        set.connection().exec("delete from BM_JSFS");
        set.insert("BM_JSFS", {{"BM", "01"}, {"MC", "现金"}, {"LX", 0}, {"QY_FLAG", "T"}, {"KMBM", "1001"}});
        // The goods can be found by code, barcode or the short text KL. The three prices differ,
        // so a check on a line shows which one was taken: 2.5 comes from GZJ.
        set.insert("BM_SP", {{"BM", "G1"}, {"TM", "690001"}, {"MC", "可乐"}, {"JP", "KL"}, {"QY_FLAG", "T"}, {"GZJ", 2.5}, {"JJ", 2},
                             {"LSJ", 3}});
    }
    // Opens the window through the registry and starts a new order. The result is null when no
    // window of this class came up. The caller owns it and declares it after the Fixture, so the
    // window is destroyed first, while the account set still exists.
    std::unique_ptr<TFormCG_DHD> open()
    {
        std::unique_ptr<TFormCG_DHD> window(qobject_cast<TFormCG_DHD *>(ShowChildWindow(QStringLiteral("TFormCG_DHD"))));
        if (window) {
            window->show();
            window->tbADD->click();
        }
        return window;
    }
    // Reads the stored value from the database, not from what the window shows.
    double supplier(const QString &column) { return set.scalar("select " + column + " from BM_WLDW where BM='S1'").toDouble(); }
    testing::AccountSet set;
};

} // namespace

// Each test builds its own Fixture and window; the registered windows and pickers are shared by
// all of them, so a test that swaps a picker has to think of those after it.
class TestFormCG_DHD : public QObject {
    Q_OBJECT
private slots:
    // Runs once ahead of the tests: open() finds the window by its registered class name.
    void initTestCase() { RegisterPurchasing(); }

    // The grid as the operator types into it: a quantity typed before the goods stays; a barcode
    // typed into 商品条码 finds its goods as a code typed into 商品编码 does; one that names
    // nothing says so and leaves the line.
    void typingIntoTheGrid_data() { addKinds(); }
    // The quantity goes in first on purpose: filling in the goods must not put it back to the 1
    // that a line otherwise starts with.
    void typingIntoTheGrid()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        std::unique_ptr<TFormCG_DHD> window = f.open();
        QVERIFY(window);
        windowtests::showActive(*window);
        typeInto(window->DBEdit_DW, "S1");
        grid::DataGrid *grid = window->DBGridEh1;
        windowtests::typeIntoCell(grid, "SL", "12");
        windowtests::typeIntoCell(grid, "SPTM", "690001");
        // One typed barcode fills both the goods code and the barcode column.
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G1"));
        QCOMPARE(window->SQL_MX["SPTM"].asString(), QString("690001"));
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 12.0);
        QCOMPARE(window->SQL_MX["WDSL"].asFloat(), 12.0);
        // 12 at the price of 2.5 makes 30, so the amount was worked out from the kept quantity.
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 30.0);
        // The recorded messages are dropped so that texts() below holds just those of the next
        // step. The answer is set before the typing, because the question comes up while the cell
        // is being left.
        f.set.ui().clear();
        f.set.ui().answer(ui::Answer::No);
        windowtests::typeIntoCell(grid, "SPTM", "999999");
        QCOMPARE(f.set.ui().texts(), QStringList{"无符合条件的商品,您打算现在添加吗?"});
        // After No the line still has its former goods and quantity.
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G1"));
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 12.0);
    }

    void enterSaveApproveReverse_data() { addKinds(); }
    // One order is taken through its whole life, and each stage builds on the rows and balances
    // the stage before it left. A step moved or removed changes the figures expected further down.
    void enterSaveApproveReverse()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        // The print needs both this format row and the template file copied below.
        set.insert("GG_PZ", {{"ID", 1}, {"ShortName", "DHD"}, {"FullName", "采购订货单"}, {"FileName", "DHD.frf"}, {"Preview", "F"}});
        QDir().mkpath(AppDir + "data/reports");
        // QFile::copy does not overwrite, so the template must not exist yet when a run starts.
        QVERIFY(QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/DHD.frf", ShippedDocTemplate("DHD")));

        std::unique_ptr<TFormCG_DHD> window = f.open();
        QVERIFY(window);
        // The number is kept because the stored rows are looked up by it and the order is reopened
        // with it later on.
        const QString id = window->Edit_ID->text();
        // A new order proposes delivery 30 days after the server's date.
        QCOMPARE(window->DateTimePicker_JH->date(), ServerToday.addDays(30));
        typeInto(window->DBEdit_DW, "S1");
        QCOMPARE(window->DBEdit_DWMC->text(), QString("甲供货商"));
        // The department was not typed: it came from the supplier's LLBM.
        QCOMPARE(window->DBLookupComboboxEh_BM->currentData().toString(), QString("01"));

        // Setting the field directly runs its handlers without the grid; the barcode is replaced
        // by the code G1.
        window->SQL_MX["SPBM"].setText("690001");
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G1"));
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 1.0);
        QCOMPARE(window->SQL_MX["SS"].asFloat(), 1.0);
        QCOMPARE(window->SQL_MX["WDSL"].asFloat(), 1.0);
        // Nothing has arrived on a new line: the arrived quantity stays null, not 0, and the whole
        // quantity is still to come.
        QVERIFY(window->SQL_MX["YDSL"].isNull());
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 2.5);
        QCOMPARE(window->SQL_MX["LSJ"].asFloat(), 3.0);
        window->SQL_MX.edit();
        window->SQL_MX["SL"].setText("160");
        window->SQL_MX.post();
        // A changed quantity carries the quantity still to come along with it.
        QCOMPARE(window->SQL_MX["WDSL"].asFloat(), 160.0);
        // 160 at 2.5 is 400.00, the figure the prepayment is measured against below.
        QCOMPARE(window->DBEdit_HJ->text(), QString("400.00"));
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("WDSL")).trimmed(), QString("160"));

        typeInto(window->DBEdit4, "一号门");
        typeInto(window->DBEdit1, "张三");
        typeInto(window->DBEdit2, "555-1");
        // 500 is more than the total of 400, so the save must refuse it.
        typeInto(window->DBEdit_YF, "500");
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"[预付]不能大于[总合计]！"});
        // The refusal came before anything was written, not even the header.
        QCOMPARE(set.scalar("select count(*) from DHD_ZB").toInt(), 0);
        // A prepayment equal to the total is the highest that is accepted.
        typeInto(window->DBEdit_YF, "400");
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        QCOMPARE(set.scalar("select DHDD from DHD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("一号门"));
        QCOMPARE(set.scalar("select JHRQ from DHD_ZB where ID=:ID", {{"ID", id}}).toDate(), ServerToday.addDays(30));
        // The prepayment is stored as the first settlement line.
        QCOMPARE(set.scalar("select JSJE from DHD_JS where ID=:ID and XH=1", {{"ID", id}}).toDouble(), 400.0);
        QCOMPARE(set.scalar("select WDSL from DHD_MX where ID=:ID", {{"ID", id}}).toDouble(), 160.0);

        // Declared ahead of the output, so the directory outlives the object that writes PDFs into
        // it.
        QTemporaryDir pdfs;
        report::ScriptedOutput output;
        output.keepPdfs(pdfs.path());
        set.ui().clear();
        window->tbPrint->click();
        QCOMPARE(set.ui().texts(), QStringList{"打印完成！"});
        QCOMPARE(output.records().size(), 1);
        // value(0) gives an empty text list when no page was printed, so the check fails instead
        // of reading past the end.
        QVERIFY(output.records().first().pageTexts.value(0).join('|').contains("可乐"));
        QVERIFY(QFileInfo(output.records().first().pdf).size() > 0);
        const QString workbook = pdfs.filePath("lines.xlsx");
        // The file name is supplied before the click, since the export asks for it while the click
        // is being handled.
        set.ui().file(workbook);
        window->tbDC->click();
        const Result<files::SheetCells> read = files::readXlsxSheet(workbook, {});
        VERIFY_OK(read);
        const files::SheetCells &cells = read.value();
        // The sheet's first cell joins company, document name and supplier into one title.
        QCOMPARE(cells.value(0).value(0).value.toString(), QString("甲公司采购订货单-甲供货商"));

        set.ui().clear();
        window->btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        // Approval puts the prepaid 400 on the supplier's two balances, and the label in the open
        // window follows without a reload.
        QCOMPARE(f.supplier("YUFYE"), 400.0);
        QCOMPARE(f.supplier("WLYE"), 400.0);
        QCOMPARE(set.scalar("select WJS from DHD_ZB where ID=:ID", {{"ID", id}}).toDouble(), 400.0);
        QCOMPARE(window->stYUFYE->text(), QString("400.00"));
        // Prepayment and delivery place are locked once the order is approved.
        QVERIFY(!window->DBEdit_YF->isEnabled() && !window->DBEdit4->isEnabled());

        // Approved: the remark and the termination still save, nothing else moves.
        QVERIFY(window->DBMemo_BZ->isEnabled() && window->DBCheckBox_Terminated->isEnabled());
        window->DBMemo_BZ->setPlainText("已电话确认");
        window->DBCheckBox_Terminated->click();
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        QCOMPARE(set.scalar("select BZ from DHD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("已电话确认"));
        QCOMPARE(set.scalar("select ZZ from DHD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("T"));
        // Saving the remark must neither lift the approval nor book the 400 a second time.
        QCOMPARE(set.scalar("select SH from DHD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("T"));
        QCOMPARE(f.supplier("YUFYE"), 400.0);

        // A receipt drawing on the order, unapproved, blocks the reversal.
        set.insert("RKD_ZB", {{"ID", "R1"}, {"DWBM", "S1"}, {"SH", "F"}, {"ID_DHD", id}});
        set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(set.ui().texts().size(), 1);
        // The message is searched for the sentence that names the receipt, as the full text may
        // hold more.
        QVERIFY2(set.ui().lastText().contains("该单已被采购入库单(R1)引用，不能取消审核！"), qPrintable(set.ui().lastText()));
        // The refused reversal left the balance alone.
        QCOMPARE(f.supplier("YUFYE"), 400.0);
        // With the receipt gone the same click goes through.
        set.connection().exec("delete from RKD_ZB");
        set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(f.supplier("YUFYE"), 0.0);
        QCOMPARE(f.supplier("WLYE"), 0.0);
        // Reversal clears the supplier's balances, while the order's own WJS keeps its 400.
        QCOMPARE(set.scalar("select WJS from DHD_ZB where ID=:ID", {{"ID", id}}).toDouble(), 400.0);

        // The next order takes the delivery texts of the last saved; the opener reopens this one.
        window->tbADD->click();
        QCOMPARE(window->DBEdit4->text(), QString("一号门"));
        QCOMPARE(window->DBEdit1->text(), QString("张三"));
        QCOMPARE(window->DBEdit2->text(), QString("555-1"));
        // The opener registered for DHD_ZB loads the order into the window already open, as the
        // next checks through the same pointer show.
        OpenDocument("DHD_ZB", id);
        QCOMPARE(window->Edit_ID->text(), id);
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(window->DBEdit_YF->text(), QString("400.00"));
        // The termination mark set while the order was approved was stored and is read back.
        QVERIFY(window->DBCheckBox_Terminated->isChecked());
        set.ui().clear();
        set.ui().answer(ui::Answer::Yes);
        // The order is unapproved again by now; deleting it asks first, and the answer Yes is
        // already waiting.
        window->tbDelete->click();
        QCOMPARE(set.ui().texts(), (QStringList{"您确信要删除该单吗?", "删除成功！"}));
        // The settlement lines go together with the order.
        QCOMPARE(set.scalar("select count(*) from DHD_JS").toInt(), 0);
    }

    // Without the right "OK" the order is saved but stays unapproved; without "Not OK" nothing
    // is reversed.
    void rights()
    {
        Fixture f(db::SQLite);
        // The list holds DHD1 to DHD5 and no entry for approving or reversing.
        f.set.loginEmployee("E1", "李四", "1", QString(), "'DHD1','DHD2','DHD3','DHD4','DHD5'", "'01'", QString());
        std::unique_ptr<TFormCG_DHD> window = f.open();
        typeInto(window->DBEdit_DW, "S1");
        window->SQL_MX["SPBM"].setText("G1");
        f.set.ui().clear();
        // No save is clicked before this, so the row found next was stored by the approval button
        // itself.
        window->btOK->click();
        QCOMPARE(f.set.scalar("select SH from DHD_ZB").toString(), QString("F"));
        QCOMPARE(f.set.ui().texts().size(), 1);
        // This employee cannot approve, so the approval is written straight into the table.
        f.set.connection().exec("update DHD_ZB set SH='T'");
        const QString id = window->Edit_ID->text();
        // Setting a QLineEdit to the text it already holds signals no change, so the box is
        // emptied first; Edit_IDExit then loads the order with its new state.
        window->Edit_ID->clear();
        window->Edit_ID->setText(id);
        window->Edit_IDExit();
        // The button is enabled without the right; the refusal comes when it is clicked.
        QVERIFY(window->btNotOK->isEnabled());
        f.set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(f.set.ui().texts().size(), 1);
        QCOMPARE(f.set.scalar("select SH from DHD_ZB").toString(), QString("T"));
    }

    // The 参考 menu: another order's lines through the reference chooser (a stand-in), a
    // replenishment request's lines merged per goods; the suggestions not yet provided.
    void copiesAndSuggestions()
    {
        Fixture f(db::SQLite);
        testing::AccountSet &set = f.set;
        set.insert("DHD_ZB", {{"ID", "D0"}, {"DWBM", "S1"}, {"SH", "T"}});
        // The source line is partly delivered, 2 of 7, so that the copy can show it does not take
        // over those figures.
        set.insert("DHD_MX", {{"ID", "D0"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "可乐"}, {"SL", 7}, {"YDSL", 2}, {"WDSL", 5},
                              {"DJ", 1.8}, {"JE", 12.6}, {"HJ", 12.6}});
        set.insert("BHD_ZB", {{"ID", "B1"}, {"SH", "T"}});
        set.insert("BHD_MX", {{"ID", "B1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 3}});
        set.insert("BHD_MX", {{"ID", "B1"}, {"XH", 2}, {"SPBM", "G1"}, {"SL", 5}});
        QStringList asked;
        // Answers in place of the chooser window: it notes which table, partner and department
        // were asked for and picks D0 for orders, B1 for requests.
        RegisterPicker(ReferenceDocChooser, [&](QWidget *, const ReferenceDocQuery &query) -> std::optional<ReferenceDocChoice> {
            asked << query.headerTable + ":" + query.partner + ":" + query.department;
            return ReferenceDocChoice{query.headerTable == "DHD_ZB" ? "D0" : "B1"};
        });
        std::unique_ptr<TFormCG_DHD> window = f.open();
        typeInto(window->DBEdit_DW, "S1");
        window->PopupMenu1_DHD->trigger();
        QCOMPARE(window->SQL_MX.recordCount(), 1); // the empty line took the copy
        // The price is that of the copied order, 1.8, not the 2.5 a freshly entered line gets; 7
        // at 1.8 is 12.6.
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 1.8);
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 12.6);
        // All 7 are to come again, although the source line had 5 left.
        QCOMPARE(window->SQL_MX["WDSL"].asFloat(), 7.0);
        QVERIFY(window->SQL_MX["YDSL"].isNull());
        // The source line has no LSJ; the 3 comes from the goods.
        QCOMPARE(window->SQL_MX["LSJ"].asFloat(), 3.0);
        window->PopupMenu1_BHD->trigger();
        QCOMPARE(window->SQL_MX.recordCount(), 2); // not merged with the copied line
        window->SQL_MX.last();
        // The request's two lines for G1, 3 and 5, arrive as a single line of 8.
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 8.0);
        QCOMPARE(window->SQL_MX["WDSL"].asFloat(), 8.0);
        // The request names no price, so the goods' 2.5 applies.
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 2.5);
        // 12.60 for the copied line and 8 at 2.5, which is 20.00, make 32.60.
        QCOMPARE(window->DBEdit_HJ->text(), QString("32.60"));
        // Orders are asked for by supplier and department, requests by department alone.
        QCOMPARE(asked, (QStringList{"DHD_ZB:S1:01", "BHD_ZB::01"}));
        RegisterPicker(ReferenceDocChooser, {});

        set.ui().clear();
        // An empty function stands for no picker, and the menu item then says the feature is not
        // provided.
        RegisterPicker(OrderSuggestions, {});
        window->MenuItem_Model->trigger();
        QCOMPARE(set.ui().texts(), QStringList{"该功能尚未提供。"});
        RegisterPicker(OrderSuggestions, [](QWidget *, const OrderSuggestionQuery &query) -> std::optional<QList<SuggestedLine>> {
            // For a query other than the expected one nothing is suggested, so no third line
            // appears and the count below fails.
            if (query.source != "XS" || query.supplier != "S1" || query.stockDept != "01")
                return std::nullopt;
            return QList<SuggestedLine>{{"G1", 4, 2.25, 13}};
        });
        window->MenuItem_Sales->trigger();
        // Put back at once, ahead of the checks, because modelSuggestionsIntoTheOrder needs the
        // module's own window behind this key.
        RegisterPicker(OrderSuggestions, RunOrderSuggestions);
        QCOMPARE(window->SQL_MX.recordCount(), 3);
        window->SQL_MX.last();
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 4.0);
        QCOMPARE(window->SQL_MX["RT"].asFloat(), 13.0);
        QCOMPARE(window->SQL_MX["ZK"].asFloat(), 100.0);
    }

    // 智能订货 by the model: the window opened from the order's menu with its supplier and stock
    // department generates, and 确定 appends its lines in goods-code order; the coefficient typed
    // is remembered.
    void modelSuggestionsIntoTheOrder()
    {
        Fixture f(db::SQLite);
        testing::AccountSet &set = f.set;
        QVERIFY(set.connection().exec("update BM_BM set LX='门店' where BM='01'")); // the department list leaves sections out
        // With GZJ at 0 the price has to come from JJ, so G0 is expected at 1.5 below.
        set.insert("BM_SP", {{"BM", "G0"}, {"MC", "雪碧"}, {"QY_FLAG", "T"}, {"GZJ", 0}, {"JJ", 1.5}});
        const QDateTime today = QDate::currentDate().startOfDay();
        // Sales of 8 for G1 and 4 for G0 on the same day, the G1 one stored first, so that the
        // order of the lines added later cannot come from the order of the sales.
        for (auto [id, goods, quantity] : {std::tuple{"X1", "G1", 8}, std::tuple{"X2", "G0", 4}}) {
            set.insert("XSD_ZB", {{"ID", id}, {"RQ", today}, {"BMBM", "01"}, {"SH", "T"}});
            set.insert("XSD_MX", {{"ID", id}, {"XH", 1}, {"SPBM", goods}, {"SL", quantity}});
        }
        std::unique_ptr<TFormCG_DHD> window = f.open();
        typeInto(window->DBEdit_DW, "S1");
        // A failed QCOMPARE inside the lambda leaves just the lambda, so this flag tells the test
        // whether the steps ran to the generated lines.
        bool generated = false;
        // The menu item does not return while the modal window is open, so a timer running in that
        // window's event loop has to operate it.
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            auto *suggestions = qobject_cast<TFormCG_DHD_ReferMX *>(QApplication::activeModalWidget());
            if (!suggestions)
                return;
            // Stopped first, so that no second tick enters while the window is being worked on.
            watch.stop();
            // Clicks 确定 however the lambda is left, even by a failed check; otherwise the modal
            // window would stay open and the test would hang.
            const auto closing = qScopeGuard([&] { suggestions->tbOK->click(); });
            QCOMPARE(suggestions->DBLookupComboboxEh_BM->currentData().toString(), QString("01"));
            suggestions->Edit1->clear();
            QTest::keyClicks(suggestions->Edit1, "0.5");
            suggestions->tbGenerate->click();
            generated = suggestions->ClientDataSet1.recordCount() == 2;
            testing::SaveScreenshot(*suggestions, "FormCG_DHD_ReferMX");
        });
        watch.start(20);
        window->MenuItem_Model->trigger();
        QVERIFY(generated);
        QCOMPARE(window->SQL_MX.recordCount(), 2); // the empty line took the first
        window->SQL_MX.first();
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G0"));
        // 4 sold times the coefficient 0.5 gives 2; for G1 below, 8 times 0.5 gives 4.
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 2.0);
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 1.5);
        window->SQL_MX.next();
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G1"));
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 4.0);
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 2.5);
        // The typed coefficient is kept in the settings for the next time.
        QCOMPARE(DefaultIni->readString("DHD", "XS"), QString("0.5"));
    }

    // The period-sales window: a days text that is not a number becomes "30", a stock limit that
    // is not one is emptied; closing keeps both under their own keys, the order window's KCSL
    // check box unchanged.
    void periodSalesWindowSettings()
    {
        Fixture f(db::SQLite);
        // The order window's key gets a value of its own, so a mix-up of KCSL and KCSL2 would show
        // in the checks below.
        DefaultIni->writeString("DHD", "KCSL", "1");
        DefaultIni->writeString("DHD", "Days2", "7");
        // Built directly with a supplier and a department, without an order window; having no
        // parent, it belongs to the unique_ptr alone.
        std::unique_ptr<TFormCG_DHD_ReferXS> window(TFormCG_DHD_ReferXS::CreateForOrder(nullptr, "S1", "01"));
        window->show();
        QCOMPARE(window->Edit_Days->text(), QString("7"));
        // The limit starts empty although KCSL holds 1, so that key was not read.
        QVERIFY(window->Edit_KCSL->text().isEmpty());
        window->Edit_Days->clear();
        QTest::keyClicks(window->Edit_Days, "abc");
        QTest::keyClicks(window->Edit_KCSL, "x");
        // Generating is what corrects the two texts.
        window->tbGenerate->click();
        QCOMPARE(window->Edit_Days->text(), QString("30"));
        QVERIFY(window->Edit_KCSL->text().isEmpty());
        // The rejected text was emptied, so typing adds to nothing and the box holds just "5".
        QTest::keyClicks(window->Edit_KCSL, "5");
        window->tbExit->click();
        // The corrected 30 is stored, neither the old 7 nor the typed text.
        QCOMPARE(DefaultIni->readString("DHD", "Days2"), QString("30"));
        QCOMPARE(DefaultIni->readString("DHD", "KCSL2"), QString("5"));
        QCOMPARE(DefaultIni->readString("DHD", "KCSL"), QString("1"));
    }

    // The side panel follows the current line's goods: the ten latest receipt lines of any
    // supplier, approved or not; the department's stock or all; sales of the last days.
    void sidePanel_data() { addKinds(); }
    void sidePanel()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        set.insert("BM_BM", {{"BM", "02"}, {"MC", "门店"}, {"QY_FLAG", "T"}, {"CC", 1}});
        // Eleven receipts, each a day older than the one before, with the supplier alternating and
        // every third unapproved. R03, R06 and R09 are among the latest ten, so a filter on
        // approval or supplier would lower the count; R11 is the one that drops out.
        for (int i = 1; i <= 11; ++i) {
            // Pads to two digits: 1 becomes R01, 11 becomes R11.
            const QString receipt = QString("R%1").arg(i, 2, 10, QChar('0'));
            set.insert("RKD_ZB", {{"ID", receipt}, {"RQ", ServerToday.addDays(-i).startOfDay()}, {"DWBM", i % 2 ? "S1" : "S2"},
                                  {"SH", i % 3 ? "T" : "F"}});
            set.insert("RKD_MX", {{"ID", receipt}, {"XH", 1}, {"SPBM", "G1"}, {"SL", i}});
        }
        set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"SPBM", "G1"}, {"KCSL", 6}, {"KYSL", 6}});
        set.insert("KC_KCDTB", {{"BMBM", "02"}, {"CKBM", "0201"}, {"SPBM", "G1"}, {"KCSL", 4}, {"KYSL", 4}});
        // X2 lies exactly on the ten-day limit and counts, X3 is one day beyond it; its 50 is
        // large enough to stand out if it were included. X4 belongs to the other department.
        for (auto [sale, days, dept, quantity] : {std::tuple{"X1", 0, "01", 2}, std::tuple{"X2", 10, "01", 3}, std::tuple{"X3", 11, "01", 50},
                                                  std::tuple{"X4", 1, "02", 7}}) {
            // An hour past midnight gives each sale a time of day, and the sales count although
            // they are unapproved.
            set.insert("XSD_ZB", {{"ID", sale}, {"RQ", ServerToday.addDays(-days).startOfDay().addSecs(3600)}, {"BMBM", dept}, {"SH", "F"}});
            set.insert("XSD_MX", {{"ID", sale}, {"XH", 1}, {"SPBM", "G1"}, {"SL", quantity}});
        }
        std::unique_ptr<TFormCG_DHD> window = f.open();
        // The number of days is set before the goods are chosen, so the panel's first figures
        // already use it.
        window->Edit_Days->setText("10");
        typeInto(window->DBEdit_DW, "S1");
        // Found by its short text this time, not by code or barcode.
        window->SQL_MX["SPBM"].setText("KL");
        QCOMPARE(window->SQL_CGJL.recordCount(), 10);
        // The newest receipt comes first.
        QCOMPARE(window->SQL_CGJL["ID"].asString(), QString("R01"));
        QCOMPARE(window->Edit_KCSL->text().trimmed(), QString("6"));
        // 2 from today and 3 from ten days ago make 5 for department 01.
        QCOMPARE(window->Edit_XSSL->text().trimmed(), QString("5"));
        // Switches from the department to all: stock 6 and 4 make 10, sales 5 and 7 make 12.
        window->CheckBox_KCSL->click();
        QCOMPARE(window->Edit_KCSL->text().trimmed(), QString("10"));
        QCOMPARE(window->Edit_XSSL->text().trimmed(), QString("12"));
        // Closing with an unsaved order asks first, so the answer has to be ready.
        set.ui().answer(ui::Answer::Yes); // leave the unsaved order
        window->close();
        // Closing stores the ticked box and the days; the days go under Days1, apart from the
        // Days2 of the period-sales window.
        QCOMPARE(DefaultIni->readString("DHD", "KCSL", QString()), QString("1"));
        QCOMPARE(DefaultIni->readString("DHD", "Days1", QString()), QString("10"));
    }
};

// The test class is declared in a source file, so its moc output has to be included after it for
// Q_OBJECT to link.
QTEST_MAIN(TestFormCG_DHD)
#include "tst_formcg_dhd.moc"
