// The purchase receipt and return windows driven offscreen through their controls on both database
// kinds: a new document, goods by barcode, save, print, export, reopened by the document opener,
// approved through a stand-in posting hook, deleted; the barcode box's entries, the last-price
// box, the fixed warehouse, hot keys, the settlement split and the unsaved-data question.
#include "purchasing/forms/FormCG_RKD.h"

#include "core/DocumentDialogs.h"
#include "core/DocumentOpener.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "masterdata/ReferenceDocRules.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/files/Workbook.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "platform/settings/IniFile.h"
#include "purchasing/forms/PurchasingModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTimer>
#include <QtTest>

namespace {

// Clearing the box first means the typed text replaces whatever an earlier entry left there. The
// text goes in as key events and ends with Return, so the window reacts as it does to a user;
// setting the text directly would send no keys at all.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// An account set with a supplier S1 whose liaison department 01 has one warehouse, the cash
// method 01, the deposit method 02, and the goods G1 "可乐" (barcode 690001, tracking price 2.5).
struct Fixture {
    // The constructor puts every row in place before a window exists, so open() must come after
    // it. PriceDecimals, CompanyName and DefaultSettlement are shared by the whole program, which
    // is why each test sets them again here instead of relying on what the test before it left.
    explicit Fixture(int kind) : set(kind)
    {
        PriceDecimals = 2;
        CompanyName = QStringLiteral("甲公司");
        set.insert("BM_BM", {{"BM", "01"}, {"MC", "采购部"}, {"QY_FLAG", "T"}, {"CC", 1}});
        set.insert("BM_CK", {{"BM", "0101"}, {"MC", "一号仓"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
        set.insert("BM_WLDW", {{"BM", "S1"}, {"MC", "甲供货商"}, {"DWLX", 1}, {"QY_FLAG", "T"}, {"LLBM", "01"},
                               {"YINFYE", 120.5}});
        DefaultSettlement = "01";
        // The table is emptied first so that 01 and 02 are the only methods. The settlement tests
        // count on this: settlementSplit expects exactly two settlement lines, one for each
        // ordinary method.
        set.connection().exec("delete from BM_JSFS");
        set.insert("BM_JSFS", {{"BM", "01"}, {"MC", "现金"}, {"LX", 0}, {"QY_FLAG", "T"}});
        set.insert("BM_JSFS", {{"BM", "02"}, {"MC", "银行存款"}, {"LX", 1}, {"QY_FLAG", "T"}});
        // GZJ (2.5) and JJ (2) differ on purpose: the price that lands on a line then tells which
        // of the two the window used. Setting both to the same value would make the price tests
        // pass for either source.
        set.insert("BM_SP", {{"BM", "G1"}, {"TM", "690001"}, {"MC", "可乐"}, {"QY_FLAG", "T"}, {"GZJ", 2.5}, {"JJ", 2}});
    }
    // Shows the window of the given class and starts a new document in it, so a test begins with a
    // number already in Edit_ID. The return window also passes the cast to TFormCG_RKD, so both
    // kinds are driven through the same members. The result is null when the cast fails. The
    // caller owns the window and has to delete it.
    TFormCG_RKD *open(const QString &windowClass = "TFormCG_RKD")
    {
        auto *window = qobject_cast<TFormCG_RKD *>(ShowChildWindow(windowClass));
        if (window) {
            window->show();
            window->tbADD->click();
        }
        return window;
    }
    // Tests declare the fixture before the window, so C++ destroys the window first and the
    // account set is still there while it goes. Keep that order in new tests.
    testing::AccountSet set;
};

} // namespace

class TestFormCG_RKD : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. Fixture::open() asks for windows by class name, so the
    // purchasing module has to be registered by then.
    void initTestCase() { RegisterPurchasing(); }

    void enterSaveReopenDelete_data()
    {
        // Four rows: each of the two database kinds with each of the two windows. The table column
        // holds only a prefix, to which the test adds _ZB, _MX or _JS to reach the document's
        // header, lines and settlement rows.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("table");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "receipt")) << kind << "TFormCG_RKD" << "RKD";
            QTest::newRow(qPrintable(prefix + "return")) << kind << "TFormCG_THD" << "THD";
        }
    }
    void enterSaveReopenDelete()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, windowClass);
        QFETCH(QString, table);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        const QString caption = table == "RKD" ? "采购入库单" : "采购退货单";
        set.insert("GG_PZ", {{"ID", 1}, {"ShortName", table}, {"FullName", caption}, {"FileName", QString(table + ".frf")}, {"Preview", "F"}});
        // QFile::copy creates no folders and fails when the target already exists, so the folder
        // is made first and the result of the copy is checked.
        QDir().mkpath(AppDir + "data/reports");
        QVERIFY(QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/" + table + ".frf", ShippedDocTemplate(table)));

        // The starting stock of 10 is what the later checks count from: 8 after approval of a
        // return of 2, and 10 again after the reversal. A receipt starts with no stock row and
        // goes to 2, then 0.
        if (table == "THD") // a return takes goods from the stock
            set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"CKMC", "一号仓"}, {"SPBM", "G1"}, {"KCSL", 10}, {"KYSL", 10},
                                    {"KCJE", 20}, {"CBJJ", 2}});
        std::unique_ptr<TFormCG_RKD> window(f.open(windowClass));
        QVERIFY(window);
        const QString id = window->Edit_ID->text();
        QVERIFY(!id.isEmpty());

        // A text that matches no supplier goes in first to see the message. Typing S1 afterwards
        // shows that the failed entry does not block the next one.
        typeInto(window->DBEdit_DW, "nothing");
        QCOMPARE(set.ui().texts().value(0), QString("无符合条件的供货商！"));
        typeInto(window->DBEdit_DW, "S1");
        QCOMPARE(window->DBEdit_DWMC->text(), QString("甲供货商"));
        // The department is never typed. It comes from LLBM on the supplier's row, and the
        // warehouse of the lines further down depends on it in turn.
        QCOMPARE(window->DBLookupComboboxEh_BM->currentData().toString(), QString("01"));
        QCOMPARE(window->stYINFYE->text(), QString("120.50"));
        QVERIFY(window->stYUFYE->text().isEmpty());
        // The supplier's row sets no XYTS. In that case the receipt shows 30 and the return 0.
        QCOMPARE(window->DBComboBox_QX->currentText(), QString(table == "RKD" ? "30" : "0"));
        // With this box ticked, a second scan of the same goods raises the quantity of the
        // existing line: two scans give one line with SL 2, and 2 x 2.5 makes the 5.00 in the
        // total box and in the grid footer. barcodeBoxEntries covers the unticked case.
        window->CheckBox_AddUp->setChecked(true);
        typeInto(window->Edit_Codebar, "690001");
        typeInto(window->Edit_Codebar, "690001");
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 2.0);
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("0101")); // the department's only warehouse
        QCOMPARE(window->DBEdit_HJ->text(), QString("5.00"));
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JE")).trimmed(), QString("5.00"));
        // Paying 3 now leaves the amount box at the full 5.00. The difference appears only in the
        // saved header, where WJS is 5 - 3 = 2, while the 3 is saved as a settlement row under the
        // default method 01.
        typeInto(window->DBEdit_XF, "3");
        QCOMPARE(window->DBEdit_YF->text(), QString("5.00"));
        typeInto(window->DBEdit_PJHM, "FP-1");

        // The message list is compared as a whole, so older messages have to be cleared before
        // each step whose messages are checked.
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        QCOMPARE(set.scalar("select WJS from " + table + "_ZB where ID=:ID", {{"ID", id}}).toDouble(), 2.0);
        QCOMPARE(set.scalar("select PJHM from " + table + "_ZB where ID=:ID", {{"ID", id}}).toString(), QString("FP-1"));
        QCOMPARE(set.scalar("select BMMC from " + table + "_ZB where ID=:ID", {{"ID", id}}).toString(), QString("采购部"));
        QCOMPARE(set.scalar("select ZY from " + table + "_ZB where ID=:ID", {{"ID", id}}).toString(),
                 QString(table == "RKD" ? "采购入库[可乐]" : "采购退货[可乐]"));
        QCOMPARE(set.scalar("select SL from " + table + "_MX where ID=:ID and XH=1", {{"ID", id}}).toDouble(), 2.0);
        QCOMPARE(set.scalar("select JSJE from " + table + "_JS where ID=:ID and BM='01'", {{"ID", id}}).toDouble(), 3.0);

        // Print with the shipped template (the registry row holds no file), as a PDF.
        QTemporaryDir pdfs;
        // Nothing passes this object to the window, so it has to exist before the print button is
        // clicked. It records the printed pages, and keepPdfs sends the PDF into the temporary
        // folder, where its size can be checked.
        report::ScriptedOutput output;
        output.keepPdfs(pdfs.path());
        set.ui().clear();
        window->tbPrint->click();
        QCOMPARE(set.ui().texts(), QStringList{"打印完成！"});
        QCOMPARE(output.records().size(), 1);
        const report::OutputRecord &printed = output.records().first();
        QVERIFY(printed.pageTexts.value(0).contains(caption));
        QVERIFY(printed.pageTexts.value(0).join('|').contains("可乐"));
        QVERIFY(QFileInfo(printed.pdf).size() > 0);

        // Export of the lines, read back.
        const QString workbook = pdfs.filePath("lines.xlsx");
        // The export asks for its file while the click is still running, so the answer is queued
        // beforehand. The same holds for the queued answers and inputs in the other tests.
        set.ui().file(workbook);
        window->tbDC->click();
        const Result<files::SheetCells> read = files::readXlsxSheet(workbook, {});
        VERIFY_OK(read);
        const files::SheetCells &cells = read.value();
        QCOMPARE(cells.value(0).value(0).value.toString(), QString("甲公司" + caption));
        // This check must stand before cells[2] is read below, since indexing past the end of the
        // list would stop the whole run instead of failing one test. The title is in the first row
        // and the first goods line in the third.
        QVERIFY(cells.size() >= 3);
        QStringList lineTexts;
        for (const files::SheetCell &cell : cells[2])
            lineTexts << cell.value.toString();
        QVERIFY2(lineTexts.contains("可乐"), qPrintable(lineTexts.join('|')));

        // Emptying the number empties the window, which the blank footer proves. Without this step
        // the checks after OpenDocument could pass on values still standing from the entry. The
        // document then comes back in this same window, not in a second one.
        window->Edit_ID->setText(QString());
        QVERIFY(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JE")).trimmed().isEmpty());
        OpenDocument(table + "_ZB", id);
        QCOMPARE(window->Edit_ID->text(), id);
        QCOMPARE(window->DBEdit_DWMC->text(), QString("甲供货商"));
        QCOMPARE(window->DBEdit_PJHM->text(), QString("FP-1"));
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(window->DBEdit_HJ->text(), QString("5.00"));

        // Approval posts the stock and the supplier's open amount; the reversal takes them back.
        set.ui().clear();
        // The delete click follows the approval at once and has no answer queued. The message list
        // holds the refusal but no question, so approval is tested before the user is asked
        // anything.
        window->btOK->click();
        window->tbDelete->click();
        QCOMPARE(set.ui().texts(), (QStringList{"审核通过成功！", "该单已审核通过，不能删除！"}));
        QCOMPARE(set.scalar("select SH from " + table + "_ZB where ID=:ID", {{"ID", id}}).toString(), QString("T"));
        QCOMPARE(set.scalar("select KCSL from KC_KCDTB where SPBM='G1'").toDouble(), table == "RKD" ? 2.0 : 8.0);
        // Approval moves only the unpaid part, 5 - 3 = 2. A receipt adds it to YINFYE, giving
        // 120.5 + 2 = 122.5; a return puts it on YINSYE, which then reads 2.
        QCOMPARE(set.scalar(table == "RKD" ? "select YINFYE from BM_WLDW where BM='S1'" : "select YINSYE from BM_WLDW where BM='S1'")
                     .toDouble(),
                 table == "RKD" ? 122.5 : 2.0);
        // Approval locks the fields that would change the goods or the department, but the remark
        // and the btJSLC button stay usable. closeQuestionAndSettings relies on this when it types
        // a remark after approval.
        QVERIFY(!window->Edit_Codebar->isEnabled() && !window->DBLookupComboboxEh_BM->isEnabled());
        QVERIFY(window->DBMemo_BZ->isEnabled() && window->btJSLC->isEnabled());
        QVERIFY(window->DBGridEh1->isColumnVisible(window->DBGridEh1->columnOf("CKBM"))); // approved: shown
        set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(set.scalar("select KCSL from KC_KCDTB where SPBM='G1'").toDouble(), table == "RKD" ? 0.0 : 10.0);
        QCOMPARE(set.scalar("select YINFYE from BM_WLDW where BM='S1'").toDouble(), 120.5);

        set.ui().clear();
        // Deleting works now because the approval was withdrawn above. This time the question does
        // appear, and the queued Yes lets the deletion go on.
        set.ui().answer(ui::Answer::Yes);
        window->tbDelete->click();
        QCOMPARE(set.ui().texts(), (QStringList{"您确信要删除该单吗?", "删除成功！"}));
        // Counting whole tables is enough here, since this test's document is the only one in
        // them.
        QCOMPARE(set.scalar("select count(*) from " + table + "_ZB").toInt(), 0);
        QCOMPARE(set.scalar("select count(*) from " + table + "_MX").toInt(), 0);
    }

    // With the last-price box the supplier's latest approved receipt prices the goods; without
    // one (or without the box) the tracking price GZJ, or JJ when GZJ is 0.
    void lastPriceBox_data()
    {
        // The last column is the price expected on the line. The other three set up the case:
        // whether the box is ticked, whether earlier receipts exist, and the goods' GZJ.
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("boughtBefore");
        QTest::addColumn<double>("tracking");
        QTest::addColumn<double>("price");
        QTest::newRow("latest approved receipt") << true << true << 2.5 << 1.9;
        QTest::newRow("never bought: tracking price") << true << false << 2.5 << 2.5;
        QTest::newRow("never bought, no tracking price: purchase price") << true << false << 0.0 << 2.0;
        QTest::newRow("box unchecked") << false << true << 2.5 << 2.5;
    }
    void lastPriceBox()
    {
        QFETCH(bool, checked);
        QFETCH(bool, boughtBefore);
        QFETCH(double, tracking);
        QFETCH(double, price);
        Fixture f(db::SQLite);
        f.set.connection().exec("update BM_SP set GZJ=:P", {{"P", tracking}});
        if (boughtBefore) {
            // Only R-NEW should win. R-OLD (1.7) is approved but older, and R-OPEN (1.1) is the
            // latest by date but not approved. Each has its own price, so a wrong choice shows in
            // the result.
            for (auto [id, date, approved, unitPrice] : {std::tuple{"R-OLD", QDate(2024, 1, 2), "T", 1.7}, std::tuple{"R-NEW", QDate(2024, 3, 2), "T", 1.9},
                                                         std::tuple{"R-OPEN", QDate(2024, 4, 2), "F", 1.1}}) {
                f.set.insert("RKD_ZB", {{"ID", id}, {"RQ", date.startOfDay()}, {"DWBM", "S1"}, {"SH", approved}});
                // All four price fields carry the same amount, with ZK at 100 and RT at 0, so the
                // expected price does not depend on which of the four the window reads.
                f.set.insert("RKD_MX", {{"ID", id}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 1}, {"YJ", unitPrice}, {"YJ_HS", unitPrice},
                                        {"DJ", unitPrice}, {"DJ_HS", unitPrice}, {"ZK", 100}, {"RT", 0}});
            }
        }
        std::unique_ptr<TFormCG_RKD> window(f.open());
        window->CheckBox_Price1->setChecked(checked);
        typeInto(window->DBEdit_DW, "S1");
        typeInto(window->Edit_Codebar, "690001");
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), price);
        QCOMPARE(window->SQL_MX["JE"].asFloat(), price);
        // Ticking the box runs the supplier routine again, which prices every line anew: the
        // last receipt's price, else the purchase price JJ.
        window->SQL_MX["DJ"].setText("7");
        // The line has quantity 1, so the total equals the price typed. The 7 matches none of the
        // prices in the data, which makes the repricing below visible.
        QCOMPARE(window->DBEdit_HJ->text(), QString("7.00"));
        // Unticking first makes the click end in the ticked state whatever the data row began
        // with. In Qt, setChecked sends toggled but not clicked, so click() is what stands for the
        // user here.
        window->CheckBox_Price1->setChecked(false);
        window->CheckBox_Price1->click();
        // Repricing does not fall back to GZJ as a scan does. In the row for goods never bought
        // with a tracking price of 2.5, the line goes from 2.5 to 7 and then to 2.0. The row that
        // began unticked ends at 1.9, because the box is ticked by now.
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), boughtBefore ? 1.9 : 2.0);
        QCOMPARE(window->DBEdit_HJ->text(), QString::number(boughtBefore ? 1.9 : 2.0, 'f', 2));
    }

    // The sale prices of a line: the goods' own, or with "分部门填写售价" the department's row.
    void departmentSalePrices_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<double>("retail");
        QTest::newRow("goods prices") << false << 3.0;
        QTest::newRow("department prices") << true << 3.6;
    }
    void departmentSalePrices()
    {
        QFETCH(bool, checked);
        QFETCH(double, retail);
        Fixture f(db::SQLite);
        f.set.connection().exec("update BM_SP set LSJ=3, PFJ=2.8");
        // The department's price row exists in both data rows, so only the box decides between 3
        // and 3.6.
        f.set.insert("SP_PRICE", {{"BMBM", "01"}, {"SPBM", "G1"}, {"LSJ", 3.6}, {"PFJ", 3.1}});
        std::unique_ptr<TFormCG_RKD> window(f.open());
        window->CheckBox_Price2->setChecked(checked);
        // The supplier has to come before the barcode, because it brings in department 01, and the
        // department price is looked up for that department.
        typeInto(window->DBEdit_DW, "S1");
        typeInto(window->Edit_Codebar, "690001");
        QCOMPARE(window->SQL_MX["LSJ"].asFloat(), retail);
    }

    // One box takes several kinds of entry and tells them apart by the text: a barcode adds a
    // line, a plus sign with a number sets the current line's quantity, a number sets its price,
    // and a settlement code changes the method. A text that fits none of these is treated as
    // unknown goods. Each entry acts on the state left by the one before, so their order matters.
    void barcodeBoxEntries()
    {
        Fixture f(db::SQLite);
        f.set.insert("SP_YPDM", {{"SPTM", "X-77"}, {"SPBM", "G1"}});
        std::unique_ptr<TFormCG_RKD> window(f.open());
        typeInto(window->DBEdit_DW, "S1");
        QVERIFY(!window->CheckBox_AddUp->isChecked());
        typeInto(window->Edit_Codebar, "690001");
        typeInto(window->Edit_Codebar, "690001"); // not added up: a line of its own
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        typeInto(window->Edit_Codebar, "X-77"); // an extra barcode of the same goods
        QCOMPARE(window->SQL_MX.recordCount(), 3);
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G1"));
        // The number after the plus sign replaces the quantity and is not added to it: the line
        // goes from 1 to 3, not to 4.
        typeInto(window->Edit_Codebar, "+3");
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 3.0);
        typeInto(window->Edit_Codebar, "12.5");
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 12.5);
        // 3 x 12.5 = 37.5 on this line, and the two earlier lines of 2.5 each bring the document
        // to 42.50.
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 37.5);
        QCOMPARE(window->DBEdit_HJ->text(), QString("42.50"));
        QVERIFY(window->Edit_Codebar->text().isEmpty());
        // This text could also be read as the price 2, but a code found in BM_JSFS is taken as the
        // method. The settlement keeps its single line, which now carries 02.
        typeInto(window->Edit_Codebar, "02"); // a settlement code
        QCOMPARE(window->SQL_ZB["JSFSBM"].asString(), QString("02"));
        QCOMPARE(window->DBLookupComboboxEh_JSFS->currentData().toString(), QString("02"));
        QCOMPARE(window->SQL_JS.recordCount(), 1);
        QCOMPARE(window->SQL_JS["BM"].asString(), QString("02"));
        f.set.ui().clear();
        typeInto(window->Edit_Codebar, "nothing");
        // No answer is queued for the question, and the number of lines stays at 3.
        QCOMPARE(f.set.ui().texts(), QStringList{"无符合条件的商品,您打算现在添加吗?"});
        QCOMPARE(window->SQL_MX.recordCount(), 3);
    }

    // A goods code typed into the grid: two matches open the match list (a stand-in taking the
    // second), none asks to add one and takes what the goods picker in add-new mode returns; a
    // typed supplier text of two partners opens the partner match list.
    void typedGoodsAndSupplierMatches()
    {
        Fixture f(db::SQLite);
        // The rows are made so that a short text fits two of them: 690 begins both barcodes, and
        // 800 begins the DH of S2 and S3 but does not fit S1.
        f.set.insert("BM_SP", {{"BM", "G2"}, {"TM", "690002"}, {"MC", "可可"}, {"QY_FLAG", "T"}, {"JJ", 4}});
        f.set.insert("BM_WLDW", {{"BM", "S2"}, {"MC", "乙供货商"}, {"DWLX", 1}, {"QY_FLAG", "T"}, {"DH", "800-1"}});
        f.set.insert("BM_WLDW", {{"BM", "S3"}, {"MC", "丙供货商"}, {"DWLX", 1}, {"QY_FLAG", "T"}, {"DH", "800-2"}});
        // A match list hands back its choice through the dataset: the handler leaves the cursor on
        // the chosen row and returns Confirmed, and the window reads that row. Moving to the last
        // row therefore picks S3 here, and G2 in the goods list below.
        RegisterPicker(PartnerMatchList, [](QWidget *, const DatasetQuery &query) -> std::optional<Confirmed> {
            query.dataset->last();
            return Confirmed{};
        });
        RegisterPicker(ProductMatchList, [](QWidget *, const DatasetQuery &query) -> std::optional<Confirmed> {
            query.dataset->last();
            return Confirmed{};
        });
        // The goods picker below holds this variable by reference, so the picker has to be
        // unregistered before the test returns.
        QString filter;
        RegisterPicker(ProductPicker, [&](QWidget *, const ProductQuery &query) -> std::optional<ProductChoice> {
            filter = query.supplierFilter;
            return ProductChoice{{"G1"}};
        });
        std::unique_ptr<TFormCG_RKD> window(f.open());
        typeInto(window->DBEdit_DW, "800");
        QCOMPARE(window->DBEdit_DWMC->text(), QString("丙供货商"));
        // Setting the field's text runs the same lookup as a typed code, so the 690 that went in
        // is replaced by the code of the match. G2 has no GZJ in its row, so its price comes from
        // JJ, which is 4.
        window->SQL_MX["SPBM"].setText("690");
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G2"));
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 4.0);
        window->SQL_MX.append();
        f.set.ui().answer(ui::Answer::Yes);
        window->SQL_MX["SPBM"].setText("nothing");
        QCOMPARE(filter, AddNewProductsMarker);
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G1"));
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        // One G2 at 4 and one G1 at 2.5 make 6.50.
        QCOMPARE(window->DBEdit_HJ->text(), QString("6.50"));
        // Pickers are registered for the whole program and outlive the test. Left in place, they
        // would answer in later tests, and the goods picker would write to a variable that no
        // longer exists.
        RegisterPicker(PartnerMatchList, {});
        RegisterPicker(ProductMatchList, {});
        RegisterPicker(ProductPicker, {});
    }

    // A goods code typed into the grid that finds nothing (answered No) or whose match list is
    // cancelled sends the focus back one field, from the goods code to the line number.
    void typedCodeNotFoundStepsBack_data()
    {
        // An empty message means that no message may appear. 6900 begins both barcodes and so
        // opens the match list, while 690001 fits only one and is taken directly. The return gives
        // a plain message where the receipt asks a question.
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stepsBack");
        QTest::newRow("receipt, not found, No") << "TFormCG_RKD" << "nothing" << "无符合条件的商品,您打算现在添加吗?" << true;
        QTest::newRow("receipt, match list cancelled") << "TFormCG_RKD" << "6900" << "" << true;
        QTest::newRow("receipt, found") << "TFormCG_RKD" << "690001" << "" << false;
        QTest::newRow("return, not found") << "TFormCG_THD" << "nothing" << "无符合条件的商品！" << true;
    }
    void typedCodeNotFoundStepsBack()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, typed);
        Fixture f(db::SQLite);
        f.set.insert("BM_SP", {{"BM", "G2"}, {"TM", "690002"}, {"MC", "可可"}, {"QY_FLAG", "T"}, {"JJ", 4}});
        // Returning nullopt stands for a cancelled list. It is registered for every row of the
        // data, though only the text with two matches leads to it.
        RegisterPicker(ProductMatchList, [](QWidget *, const DatasetQuery &) -> std::optional<Confirmed> { return std::nullopt; });
        std::unique_ptr<TFormCG_RKD> window(f.open(windowClass));
        // The check at the end is about the grid's current cell, which follows the keyboard focus,
        // so the window has to be the active one before anything is typed.
        windowtests::showActive(*window);
        typeInto(window->DBEdit_DW, "S1");
        f.set.ui().clear();
        QFETCH(QString, message);
        // Only a message that ends in a question mark waits for an answer. Queuing one for the
        // return's plain message would leave an answer that nothing takes.
        if (message.endsWith("?"))
            f.set.ui().answer(ui::Answer::No);
        // The code goes through the cell's editor and not through the dataset field as in the test
        // before, because the step back is a matter of the grid's focus.
        windowtests::typeIntoCell(window->DBGridEh1, "SPBM", typed);
        QCoreApplication::processEvents(); // the step back is posted
        RegisterPicker(ProductMatchList, {});
        QCOMPARE(f.set.ui().texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QFETCH(bool, stepsBack);
        QCOMPARE(window->DBGridEh1->currentIndex().column(), window->DBGridEh1->columnOf(stepsBack ? "XH" : "SPBM"));
    }

    // The return's boxes go by its own names; either check box runs the supplier routine again,
    // which sets the term back to the supplier's credit days.
    void returnBoxesRunTheSupplierRoutine()
    {
        Fixture f(db::SQLite);
        f.set.connection().exec("update BM_WLDW set XYTS=30 where BM='S1'");
        std::unique_ptr<TFormCG_RKD> window(f.open("TFormCG_THD"));
        // The return uses the same members as the receipt but gives the controls other object
        // names, so code that finds a control by name has to know which window it deals with.
        QCOMPARE(window->DBEdit_YF->objectName(), QString("DBEdit_YS"));
        QCOMPARE(window->DBEdit_XF->objectName(), QString("DBEdit_XS"));
        QCOMPARE(window->CheckBox_Price1->objectName(), QString("CheckBox_Price"));
        typeInto(window->DBEdit_DW, "S1");
        // The term is typed as 50 before each click, so the return to 30 can only come from that
        // click. Without this, the second box would find 30 already there and prove nothing.
        for (QCheckBox *box : {window->CheckBox_AddUp, window->CheckBox_Price1}) {
            typeInto(window->DBComboBox_QX->lineEdit(), "50");
            QCOMPARE(window->SQL_ZB["SKQX"].asInteger(), 50);
            box->click();
            QCOMPARE(window->SQL_ZB["SKQX"].asInteger(), 30);
        }
        typeInto(window->DBEdit_XF, "x");
        QCOMPARE(f.set.ui().lastText(), QString("[本次现收]的值[x]不是合法的数字！"));
    }

    // The supplier picker button, the warehouse column's button and the previous-document hot key.
    void pickersAndPreviousDocument()
    {
        Fixture f(db::SQLite);
        // A second warehouse is needed, because with only one in the department the window fills
        // it in itself and leaves nothing to pick.
        f.set.insert("BM_CK", {{"BM", "0102"}, {"MC", "二号仓"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
        QString department;
        RegisterPicker(PartnerPicker, [](QWidget *, const PartnerQuery &query) -> std::optional<CodeChoice> {
            // The handler answers only when the picker is asked for suppliers. If the button asked
            // for another kind of partner, the name box would stay empty and the check would fail.
            return query.preselection == "GHS" ? std::optional<CodeChoice>(CodeChoice{"S1", "甲供货商"}) : std::nullopt;
        });
        RegisterPicker(WarehousePicker, [&](QWidget *, const WarehouseQuery &query) -> std::optional<CodeChoice> {
            department = query.department;
            return CodeChoice{"0102", "二号仓"};
        });
        std::unique_ptr<TFormCG_RKD> window(f.open());
        const QString first = window->Edit_ID->text();
        window->btTS->click();
        QCOMPARE(window->DBEdit_DWMC->text(), QString("甲供货商"));
        f.set.ui().clear();
        // The signal is sent directly, which saves finding the button's place in the cell. There
        // is no goods code on the line yet, so the warehouse picker must not open.
        emit window->DBGridEh1->cellButtonClicked(window->DBGridEh1->columnOf("CKBM"));
        QCOMPARE(f.set.ui().texts(), QStringList{"请先填写[商品编码]！"}); // a line's warehouse needs its goods
        typeInto(window->Edit_Codebar, "690001");
        emit window->DBGridEh1->cellButtonClicked(window->DBGridEh1->columnOf("CKBM"));
        QCOMPARE(department, QString("01"));
        QCOMPARE(window->SQL_MX["CKMC"].asString(), QString("二号仓"));
        // The document has to be saved before a new one begins, since the hot key goes back to a
        // stored document. The warehouse checked at the end shows that the lines were loaded too,
        // not just the number.
        window->tbSave->click();
        window->Edit_ID->setText(QString());
        window->tbADD->click();
        QVERIFY(window->Edit_ID->text() != first);
        window->RunHotKey(701);
        QCOMPARE(window->Edit_ID->text(), first);
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("0102"));
        RegisterPicker(PartnerPicker, {});
        RegisterPicker(WarehousePicker, {});
    }

    // The department's only warehouse goes on every line and hides the warehouse columns; a
    // department with two shows them and the line takes the one typed.
    void warehouseColumns()
    {
        Fixture f(db::SQLite);
        std::unique_ptr<TFormCG_RKD> window(f.open());
        grid::DataGrid &grid = *window->DBGridEh1;
        typeInto(window->DBEdit_DW, "S1");
        QVERIFY(!grid.isColumnVisible(grid.columnOf("CKBM")) && !grid.isColumnVisible(grid.columnOf("CKMC")));
        // The warehouse is added while the window is open, and the columns are checked again only
        // after a new document and a new supplier entry.
        f.set.insert("BM_CK", {{"BM", "0102"}, {"MC", "二号仓"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
        window->Edit_ID->setText(QString());
        window->tbADD->click();
        typeInto(window->DBEdit_DW, "S1");
        QVERIFY(grid.isColumnVisible(grid.columnOf("CKBM")) && grid.isColumnVisible(grid.columnOf("CKMC")));
        typeInto(window->Edit_Codebar, "690001");
        // With two warehouses the window chooses none itself. Null and an empty text both count as
        // not filled in.
        QVERIFY(window->SQL_MX["CKBM"].isNull() || window->SQL_MX["CKBM"].asString().isEmpty());
        window->SQL_MX["CKBM"].setText("0102");
        QCOMPARE(window->SQL_MX["CKMC"].asString(), QString("二号仓"));
        f.set.ui().clear();
        window->tbSave->click(); // the typed warehouse passes the line checks
        QCOMPARE(f.set.ui().texts(), QStringList{"保存成功！"});
    }

    // F8 (a hot-key row of the window's scope) asks for the whole-document discount.
    void hotKeyDocumentDiscount()
    {
        Fixture f(db::SQLite);
        // The row's XH of 409 is the number that LastHotKeyAction shows after the key press, which
        // proves that the key went through this table.
        f.set.insert("GG_KEY_HOT", {{"XH", 409}, {"ITEM", "整单折扣"}, {"MOD_VALUE", 0}, {"KEY_VALUE", 119}, {"RANGE", "RKD,"}});
        std::unique_ptr<TFormCG_RKD> window(f.open());
        typeInto(window->DBEdit_DW, "S1");
        typeInto(window->Edit_Codebar, "690001");
        f.set.ui().input(QString("80"));
        // Activation happens in its own time, so the test waits for it; a key press sent earlier
        // might not reach the window's hot keys.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->Edit_Codebar->setFocus();
        QTest::keyClick(window->Edit_Codebar, Qt::Key_F8);
        QCOMPARE(LastHotKeyAction, 409);
        // The discount is a percentage of the price to keep: 80 goes on the header and on the
        // line, and 2.5 x 0.8 gives the new price of 2.00.
        QCOMPARE(window->SQL_ZB["ZDZK"].asFloat(), 80.0);
        QCOMPARE(window->SQL_MX["ZK"].asFloat(), 80.0);
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 2.0);
        QCOMPARE(window->DBEdit_HJ->text(), QString("2.00"));
    }

    // The split dialog of a multi-account method comes from the registry: absent, it is not
    // provided; confirmed, its amounts stand; cancelled, no settlement lines and nothing paid now.
    void settlementSplit()
    {
        Fixture f(db::SQLite);
        f.set.insert("BM_JSFS", {{"BM", "09"}, {"MC", "多账户"}, {"LX", 9}, {"QY_FLAG", "T"}});
        std::unique_ptr<TFormCG_RKD> window(f.open());
        typeInto(window->DBEdit_DW, "S1");
        typeInto(window->Edit_Codebar, "690001");
        typeInto(window->DBEdit_XF, "2");
        // setCurrentIndex does not send activated, which Qt reserves for a choice made by the
        // user. The test sends it by hand so that the window reacts to the new method.
        window->DBLookupComboboxEh_JSFS->setCurrentIndex(window->DBLookupComboboxEh_JSFS->findData("09"));
        emit window->DBLookupComboboxEh_JSFS->activated(window->DBLookupComboboxEh_JSFS->currentIndex());
        QCOMPARE(window->SQL_JS.recordCount(), 2); // one line per ordinary method, the amount on the first
        window->SQL_JS.first();
        QCOMPARE(window->SQL_JS["JSJE"].asFloat(), 2.0);
        f.set.ui().clear();
        // This step needs the dialog to be unregistered, so it has to come before the
        // RegisterPicker call below and would fail if another test left its own dialog in place.
        // The settlement lines stay as they were.
        window->btAssignJE->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"该功能尚未提供。"});
        QCOMPARE(window->SQL_JS.recordCount(), 2);

        // The dialog's handler reads this flag by reference, so one registration serves both the
        // confirmed and the cancelled run.
        bool confirm = true;
        RegisterPicker(SettlementSplitDialog, [&](QWidget *, const SettlementSplitQuery &query) -> std::optional<Confirmed> {
            if (!confirm)
                return std::nullopt;
            query.settlement->last();
            query.settlement->edit();
            (*query.settlement)["JSJE"].setValue(0.5);
            query.settlement->post();
            return Confirmed{};
        });
        window->btAssignJE->click();
        QCOMPARE(window->SQL_JS.recordCount(), 2);
        // Cancelling does not go back to the earlier split: it removes both lines and sets the
        // amount paid now to 0, and the amount box shows the document's whole 2.50.
        confirm = false;
        window->btAssignJE->click();
        QCOMPARE(window->SQL_JS.recordCount(), 0);
        QCOMPARE(window->SQL_ZB["XJS"].asFloat(), 0.0);
        QCOMPARE(window->DBEdit_YF->text(), QString("2.50"));
        RegisterPicker(SettlementSplitDialog, {});
    }

    // Closing asks about unsaved edits of a new or changed document, never about an approved one;
    // the window's choices go to Default.ini.
    // 参考: the open quantities of an order at its prices (the receipt then draws on the order), the
    // lines of an earlier receipt (the link removed); received beyond the order gives a negative line.
    void referenceLines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << int(db::SQLite);
        QTest::newRow("postgresql") << int(db::PostgreSQL);
    }
    void referenceLines()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        // MJSL of 2 lets the pack count be checked: 4 pieces copied from the order give a JS of 4
        // / 2 = 2. LSJ is on the goods only, so finding it on the line shows that it was filled in
        // from there.
        set.connection().exec("update BM_SP set MJSL=2, LSJ=3.5, CCTJ=null");
        set.insert("DHD_ZB", {{"ID", "D1"}, {"DWBM", "S1"}, {"SH", "T"}});
        // The three order lines cover the signs of the open quantity in WDSL: 10 - 6 = 4, 10 - 12
        // = -2 and 5 - 5 = 0. All three are copied, so the zero line is not skipped.
        set.insert("DHD_MX", {{"ID", "D1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "可乐"}, {"SL", 10}, {"YDSL", 6}, {"WDSL", 4}, {"DJ", 1.5},
                              {"DJ_HS", 1.7}, {"YJ", 1.5}, {"YJ_HS", 1.7}, {"ZK", 100}, {"RT", 13}});
        set.insert("DHD_MX", {{"ID", "D1"}, {"XH", 2}, {"SPBM", "G1"}, {"SPMC", "可乐"}, {"SL", 10}, {"YDSL", 12}, {"WDSL", -2},
                              {"DJ", 1.5}, {"DJ_HS", 1.7}, {"ZK", 100}});
        set.insert("DHD_MX", {{"ID", "D1"}, {"XH", 3}, {"SPBM", "G1"}, {"SPMC", "可乐"}, {"SL", 5}, {"YDSL", 5}, {"WDSL", 0}, {"DJ", 1.5}});
        set.insert("RKD_ZB", {{"ID", "R0"}, {"DWBM", "S1"}, {"SH", "T"}});
        set.insert("RKD_MX", {{"ID", "R0"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 3}, {"DJ", 2}, {"DJ_HS", 2}, {"ZK", 100}, {"CKBM", "0101"},
                              {"CKMC", "一号仓"}});
        QStringList asked;
        RegisterPicker(ReferenceDocChooser, [&](QWidget *, const ReferenceDocQuery &query) -> std::optional<ReferenceDocChoice> {
            // Each call notes what the window asked for, so the end of the test can check that
            // both menu entries passed on the partner and the department of the document.
            asked << query.headerTable + ":" + query.partner + ":" + query.department;
            return ReferenceDocChoice{query.headerTable == "DHD_ZB" ? "D1" : "R0"};
        });
        std::unique_ptr<TFormCG_RKD> window(f.open());
        typeInto(window->DBEdit_DW, "S1");
        window->PopupMenu1_DHD->trigger();
        QCOMPARE(window->SQL_ZB["ID_DHD"].asString(), QString("D1"));
        QCOMPARE(window->SQL_MX.recordCount(), 3); // the empty first line took the first copy
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 4.0);
        QCOMPARE(window->SQL_MX["DJ_HS"].asFloat(), 1.7);
        // The amount comes from DJ and not from DJ_HS: 4 x 1.5 = 6.0. The order's RT of 13 is not
        // taken over, as the next check shows.
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 6.0);
        QVERIFY(window->SQL_MX["RT"].isNull());
        QCOMPARE(window->SQL_MX["JS"].asFloat(), 2.0);
        QCOMPARE(window->SQL_MX["LSJ"].asFloat(), 3.5);
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("0101"));
        // Record numbers count from 1, so this is the second order line.
        window->SQL_MX.setRecNo(2);
        QCOMPARE(window->SQL_MX["SL"].asFloat(), -2.0);
        window->SQL_MX.last(); // fully received: a line of 0, which the save refuses
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 0.0);
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"当前行的[数量]还没有填写呢！"});
        // Removing the zero line leaves two, so the one line from receipt R0 brings the count back
        // to 3 and stands last. Its amount is 3 x 2 = 6.
        window->SQL_MX.remove();
        window->PopupMenu1_RKD->trigger();
        QVERIFY(window->SQL_ZB["ID_DHD"].isNull());
        QCOMPARE(window->SQL_MX.recordCount(), 3);
        window->SQL_MX.last();
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 3.0);
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 6.0);
        QCOMPARE(asked, (QStringList{"DHD_ZB:S1:01", "RKD_ZB:S1:01"}));
        RegisterPicker(ReferenceDocChooser, {});
        window->tbSave->click();
        QCOMPARE(set.scalar("select ID_DHD from RKD_ZB").toString(), QString());
    }

    // 导入: a sheet with barcode and quantity only gets the goods' code, name, unit, pack,
    // warehouse, tracking price, the document discount and the default tax rate; an amount
    // without a total gets JE + SE.
    void importLines()
    {
        Fixture f(db::SQLite);
        testing::AccountSet &set = f.set;
        // This default is shared by the whole program, so it is set back to 0 as soon as the
        // import is done, before the checks, where a failure would leave the function early.
        DefaultTaxRate = 13;
        set.connection().exec("update BM_SP set JLDW='瓶', MJSL=6");
        int number = 0;
        // Each row ties a column heading of the sheet (BL) to a field of the lines (ZD). The
        // headings have to match those written into the workbook below.
        for (auto [field, column] : {std::pair{"SPTM", "条码"}, std::pair{"SL", "数量"}, std::pair{"DJ", "单价"}, std::pair{"JE", "金额"},
                                     std::pair{"SE", "税额"}})
            set.insert("GG_IMPORT", {{"BBName", "RKD"}, {"XH", ++number}, {"ZD", field}, {"BL", column}, {"XZ", "T"}});
        files::RecordSet sheet;
        sheet.fields = {{"条码"}, {"数量", files::FieldKind::Float}, {"单价", files::FieldKind::Float}, {"金额", files::FieldKind::Float},
                        {"税额", files::FieldKind::Float}};
        // The first row gives only barcode and quantity, so the rest has to be filled in. The
        // second brings its own price, amount and tax, which have to survive the import.
        sheet.rows = {{"690001", 12.0, QVariant(), QVariant(), QVariant()}, {"690001", 2.0, 4.0, 8.0, 1.04}};
        QTemporaryDir dir;
        const QString path = dir.filePath("lines.xlsx");
        VERIFY_OK(files::writeWorkbookFile(path, sheet, "Sheet1"));

        std::unique_ptr<TFormCG_RKD> window(f.open());
        typeInto(window->DBEdit_DW, "S1");
        // The import click opens a modal dialog and does not return until that closes. The timer
        // is therefore set up before the click and fires inside the dialog's own event loop, where
        // it picks the file, confirms the question and closes the dialog.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            set.ui().file(path);
            dialog->findChild<QPushButton *>("btnBrowse")->click();
            set.ui().answer(ui::Answer::Yes);
            dialog->findChild<QPushButton *>("btnImport")->click();
            dialog->accept();
        });
        window->tbImport->click();
        DefaultTaxRate = 0;
        QVERIFY2(set.ui().texts().contains("导入成功！"), qPrintable(set.ui().texts().join('|')));
        QCOMPARE(window->SQL_MX.recordCount(), 3); // the empty first line stays for the save to drop
        // Records 2 and 3 are the imported ones. For the first of them, 12 pieces with a pack of 6
        // give a JS of 2, and the tracking price of 2.5 gives an amount of 30.
        window->SQL_MX.setRecNo(2);
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G1"));
        QCOMPARE(window->SQL_MX["SPMC"].asString(), QString("可乐"));
        QCOMPARE(window->SQL_MX["JLDW"].asString(), QString("瓶"));
        QCOMPARE(window->SQL_MX["JS"].asFloat(), 2.0);
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("0101"));
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 2.5);
        QCOMPARE(window->SQL_MX["ZK"].asFloat(), 100.0);
        QCOMPARE(window->SQL_MX["RT"].asFloat(), 13.0);
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 30.0);
        window->SQL_MX.setRecNo(3);
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 8.0);
        // The sheet has no total column, so this one is worked out from the row's own values: 8 +
        // 1.04 = 9.04.
        QCOMPARE(window->SQL_MX["HJ"].asFloat(), 9.04);
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        // Three lines stood in the window and two are stored: the save dropped the empty first one
        // without a message.
        QCOMPARE(set.scalar("select count(*) from RKD_MX").toInt(), 2);
    }

    // A return takes goods from the department's stock: none available refuses the goods unless
    // negative stock is allowed; two warehouses ask, one does not; goods without tracking or
    // purchase price go back at the stock cost; 参考 copies a receipt's lines as they stand.
    void returnGoodsFromStock()
    {
        Fixture f(db::SQLite);
        testing::AccountSet &set = f.set;
        // With both prices at 0, any price found on a line further down must come from CBJJ of the
        // stock row.
        set.connection().exec("update BM_SP set GZJ=0, JJ=0");
        std::unique_ptr<TFormCG_RKD> window(f.open("TFormCG_THD"));
        typeInto(window->DBEdit_DW, "S1");
        QCOMPARE(window->DBComboBox_QX->currentText(), QString("0")); // the supplier's credit days
        set.ui().clear();
        typeInto(window->Edit_Codebar, "690001");
        QCOMPARE(set.ui().texts(), QStringList{"无符合条件的商品！"});
        // The refused goods leave nothing behind, so the first line is still free for the next
        // scan.
        QVERIFY(window->SQL_MX["SPBM"].isNull());
        // The switch is shared by the whole program and is on for this one scan only. There is no
        // stock row yet, so there is no cost either and the price stays 0.
        AllowNegativeStock = true;
        typeInto(window->Edit_Codebar, "690001");
        AllowNegativeStock = false;
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G1"));
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("0101")); // the department's default warehouse
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 0.0);

        set.insert("BM_CK", {{"BM", "0102"}, {"MC", "二号仓"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
        int asked = 0;
        RegisterPicker(StockWarehousePicker, [&](QWidget *, const DatasetQuery &query) -> std::optional<Confirmed> {
            ++asked;
            query.dataset->last();
            return Confirmed{};
        });
        // The department now has two warehouses, but only this one holds the goods, so nothing is
        // asked. What counts is the number of warehouses with stock, as the next row shows: with
        // stock in 0102 too, the picker opens, takes the last row, and its cost of 1.4 becomes the
        // price.
        set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"CKMC", "一号仓"}, {"SPBM", "G1"}, {"KCSL", 5}, {"KYSL", 5}, {"CBJJ", 1.2}});
        typeInto(window->Edit_Codebar, "690001");
        QCOMPARE(asked, 0);
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 1.2);
        set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0102"}, {"CKMC", "二号仓"}, {"SPBM", "G1"}, {"KCSL", 3}, {"KYSL", 3}, {"CBJJ", 1.4}});
        typeInto(window->Edit_Codebar, "690001");
        QCOMPARE(asked, 1);
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("0102"));
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 1.4);
        RegisterPicker(StockWarehousePicker, {});

        set.insert("RKD_ZB", {{"ID", "R0"}, {"DWBM", "S1"}, {"BMBM", "01"}, {"SH", "T"}});
        set.insert("RKD_MX", {{"ID", "R0"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 3}, {"DJ", 2}, {"JE", 6}, {"RT", 13}, {"SE", 0.78},
                              {"HJ", 6.78}, {"CKBM", "0101"}, {"CKMC", "一号仓"}});
        // GONE is not in BM_SP, so this line has no goods to refer to. It sits beside a valid line
        // to show that only the one is left out and the rest is still copied.
        set.insert("RKD_MX", {{"ID", "R0"}, {"XH", 2}, {"SPBM", "GONE"}, {"SL", 1}});
        RegisterPicker(ReferenceDocChooser, [](QWidget *, const ReferenceDocQuery &query) -> std::optional<ReferenceDocChoice> {
            return ReferenceDocChoice{query.headerTable == "RKD_ZB" ? "R0" : ""};
        });
        // The count is taken here because the scans above have already added lines; the check is
        // about the one line that the copy adds. That line keeps the receipt's stored figures,
        // such as the total of 6.78.
        const int before = window->SQL_MX.recordCount();
        window->tbCK->click();
        RegisterPicker(ReferenceDocChooser, {});
        QCOMPARE(window->SQL_MX.recordCount(), before + 1); // the line of a goods gone is left out
        window->SQL_MX.last();
        QCOMPARE(window->SQL_MX["HJ"].asFloat(), 6.78);
        QCOMPARE(window->SQL_MX["RT"].asFloat(), 13.0);
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("0101"));
    }

    void closeQuestionAndSettings()
    {
        Fixture f(db::SQLite);
        // A QPointer is used here because the window may delete itself when it closes; it then
        // turns null, where a unique_ptr would delete the window a second time.
        QPointer<TFormCG_RKD> window(f.open());
        typeInto(window->DBEdit_DW, "S1");
        window->CheckBox_AddUp->setChecked(true);
        window->ComboBox_PJLX->setCurrentIndex(2);
        f.set.ui().clear();
        window->close();
        QCOMPARE(f.set.ui().texts(), QStringList{"数据还没有保存，您确信要退出吗？"});
        // No answer was queued, so the question took its default and the window stayed open. The
        // test goes on working in it.
        QVERIFY(window && window->isVisible()); // default No
        typeInto(window->Edit_Codebar, "690001");
        f.set.ui().clear();
        window->tbSave->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"保存成功！"});
        // An approved document never asks, even with a remark typed since.
        window->btOK->click();
        QCOMPARE(f.set.scalar("select SH from RKD_ZB").toString(), QString("T"));
        window->DBMemo_BZ->setPlainText("备注");
        f.set.ui().clear();
        window->close();
        QVERIFY2(f.set.ui().texts().isEmpty(), qPrintable(f.set.ui().texts().join('|')));
        // An object marked with deleteLater goes only when the event loop gets to it, and no loop
        // runs here. Sending these events now finishes the closed window before its settings are
        // read and a second window is opened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(DefaultIni->readBool("RKD", "AddUp"));
        QCOMPARE(DefaultIni->readInteger("RKD", "PJLX"), 2);
        // A new window has to come up with both choices, which shows that they are read back from
        // the file as well as written to it.
        std::unique_ptr<TFormCG_RKD> again(f.open());
        QVERIFY(again->CheckBox_AddUp->isChecked());
        QCOMPARE(again->ComboBox_PJLX->currentIndex(), 2);
        // If the window has already gone, the pointer is null and this does nothing. If it has
        // not, it is removed here, before the fixture.
        delete window;
    }
};

QTEST_MAIN(TestFormCG_RKD)
#include "tst_formcg_rkd.moc"
