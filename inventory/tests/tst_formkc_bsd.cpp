// The stock-document windows driven offscreen through their controls on both database kinds: a
// loss report entered by barcode, refused and then approved, reopened and reversed; an other
// receipt with its partner box, type and print variable "LX".
#include "inventory/forms/FormKC_BSD.h"
#include "masterdata/tests/WindowDriving.h"

#include "core/DocumentOpener.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "inventory/forms/InventoryModule.h"
#include "platform/files/Workbook.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/PrintedPage.h"
#include "testing/TestDb.h"
#include "testing/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Works like a person at the box: clear() drops what an earlier call left, since keyClicks would
// otherwise type into the old text, and Return submits the entry. The tests use it for barcodes,
// quantities, prices, partners and document numbers alike.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Department 01 with its one warehouse 0101, the operator E1 of it, partner P1 whose liaison
// department is 01, goods G1 "可乐" (barcode 690001, purchase price 2.5) with 3 in stock at 10.
struct Fixture {
    explicit Fixture(int kind) : set(kind)
    {
        PriceDecimals = 2;
        // Makes a loss larger than the stock refusable; lossReport depends on it when it tries to
        // write off 5 of 3.
        AllowNegativeStock = false;
        // A new loss report is expected to start in this department, so it must be set before
        // open().
        CurrentOperatorDept = "01";
        CurrentOperatorCode = "E1";
        set.insert("BM_BM", {{"BM", "01"}, {"MC", "门店"}, {"QY_FLAG", "T"}, {"CC", 1}});
        set.insert("BM_CK", {{"BM", "0101"}, {"MC", "一号仓"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
        set.insert("BM_YG", {{"BM", "E1"}, {"MC", "张三"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
        // LLBM is what fills the department box once this partner is chosen, and "YDW" is the
        // short code otherReceipt types to find it.
        set.insert("BM_WLDW", {{"BM", "P1"}, {"MC", "乙单位"}, {"JP", "YDW"}, {"DWLX", 1}, {"QY_FLAG", "T"}, {"LLBM", "01"}});
        // The purchase price of 2.5 differs from the stock cost of 10, so a line's price shows
        // which of the two it was taken from.
        set.insert("BM_SP", {{"BM", "G1"}, {"TM", "690001"}, {"MC", "可乐"}, {"JP", "KL"}, {"QY_FLAG", "T"}, {"JJ", 2.5}});
        set.insert("BM_BSYY", {{"BM", "01"}, {"MC", "过期变质"}, {"JP", "GQBZ"}});
        set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"CKMC", "一号仓"}, {"SPBM", "G1"}, {"KCSL", 3}, {"KYSL", 3},
                                {"KCJE", 30}, {"CBJJ", 10}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
    }
    // Opens the window for a document kind and starts a new document in it, so the tests begin
    // with a number already given. Returns null when no window of this class comes back, which the
    // callers' QVERIFY reports. The caller owns the window and holds it in a unique_ptr.
    TFormKC_BSD *open(const QString &code, const QString &caption)
    {
        set.insert("GG_PZ", {{"ID", 1}, {"ShortName", code}, {"FullName", caption}, {"FileName", QString(code + ".frf")}, {"Preview", "F"}});
        QDir().mkpath(AppDir + "data/reports");
        // A template that is already in place is kept, so the copy is made just for the first
        // window of a kind.
        if (!QFile::exists(ShippedDocTemplate(code)))
            (void)QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/" + code + ".frf", ShippedDocTemplate(code));
        // The class name is put together from the code, and the cast holds for BSD, BYD, ORD and
        // OCD alike, which is why one test class can drive all four through the same members.
        auto *window = qobject_cast<TFormKC_BSD *>(ShowChildWindow("TFormKC_" + code));
        if (window) {
            window->show();
            window->tbADD->click();
        }
        return window;
    }
    // Reads the stored stock row rather than anything the window shows, so it proves what
    // approving and un-approving really wrote. The fixture has a single row for G1; with several,
    // the condition on the goods alone would no longer be enough.
    double stock(const QString &field) { return set.scalar("select " + field + " from KC_KCDTB where SPBM='G1'").toDouble(); }
    testing::AccountSet set;
};

} // namespace

class TestFormKC_BSD : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterInventory(); }

    // Also supplies the rows for barcodeExportAndDelete and otherReceipt, so a change here reaches
    // those tests too.
    void lossReport_data()
    {
        QTest::addColumn<int>("kind");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            QTest::newRow(kind == db::SQLite ? "sqlite" : "postgresql") << kind;
    }
    void lossReport()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        // Declared after the fixture and so destroyed before it, while the account set the window
        // works on still exists.
        std::unique_ptr<TFormKC_BSD> window(f.open("BSD", "报损单"));
        QVERIFY(window);
        const QString id = window->Edit_ID->text();
        QVERIFY(!id.isEmpty());
        QCOMPARE(window->DBLookupComboboxEh_BM->currentData().toString(), QString("01"));
        QCOMPARE(window->DBLookupComboboxEh_CK->currentData().toString(), QString("0101")); // the only warehouse
        QVERIFY(window->CheckBox_AddUp->isVisibleTo(window.get()) && window->btDYPZ->isVisibleTo(window.get()));

        typeInto(window->Edit_Codebar, "690001");
        QCOMPARE(window->SQL_MX["SPMC"].asString(), QString("可乐"));
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 10.0); // the stock cost
        // A leading plus replaces the quantity of the current line instead of adding to it: the
        // scan gave 1, and 5 x 10 = 50, where adding would have given 60.
        typeInto(window->Edit_Codebar, "+5");
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 50.0);
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JE")).trimmed(), QString("50.00"));
        window->SQL_MX["BSYY"].setText("过期"); // typed into the reason cell: one match
        QCOMPARE(window->SQL_MX["BSYY"].asString(), QString("过期变质"));

        // Empties the recorded messages, so the comparison below sees just what this click brought
        // up.
        set.ui().clear();
        window->btOK->click();
        // The document asks for 5 while 3 are available. Approving saves first and checks
        // afterwards, so the refusal leaves a stored document with SH still F and the stock as it
        // was.
        QCOMPARE(set.ui().texts(), QStringList{"审核通过失败！原因：审核通过后，当前行商品的可用库存数量(3)将为负数！"});
        QCOMPARE(set.scalar("select SH from BSD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("F")); // saved, unapproved
        QCOMPARE(f.stock("KYSL"), 3.0);
        QVERIFY(window->btOK->isEnabled());

        // The quantity goes from 5 to 2, which the stock can bear: 3 - 2 = 1 piece and 30 - 2 x 10
        // = 10 in amount.
        typeInto(window->Edit_Codebar, "+2");
        set.ui().clear();
        window->btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        QCOMPARE(f.stock("KCSL"), 1.0);
        QCOMPARE(f.stock("KCJE"), 10.0);
        // Approval closes the barcode entry, but the remark stays open for editing.
        QVERIFY(!window->Edit_Codebar->isEnabled() && window->btNotOK->isEnabled() && window->DBMemo_BZ->isEnabled());
        // Nobody typed this summary; it is built from the kind of document and the name of the
        // goods.
        QCOMPARE(set.scalar("select ZY from BSD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("报损[可乐]"));

        // Blanked so that the next comparison can't pass on the old text. OpenDocument must load
        // the number into this same window, not into a second one.
        window->Edit_ID->setText(QString());
        OpenDocument("BSD_ZB", id);
        QCOMPARE(window->Edit_ID->text(), id);
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(window->SQL_MX["BSYY"].asString(), QString("过期变质"));
        window->RunHotKey(801); // refused on an approved document
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        set.ui().clear();
        window->RunHotKey(502); // the un-approve button's key
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        // Un-approving is the exact reverse: 1 + 2 = 3 pieces and 10 + 20 = 30.
        QCOMPARE(f.stock("KCSL"), 3.0);
        QCOMPARE(f.stock("KCJE"), 30.0);

        // A new line takes the reason last entered.
        window->tbADD->click();
        QCOMPARE(window->SQL_MX["BSYY"].asString(), QString("过期变质"));
        // The picture is taken for one database kind, and only when a folder for it is configured;
        // the barcode is scanned first so that the grid isn't blank.
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite) {
            typeInto(window->Edit_Codebar, "690001");
            QVERIFY(testing::SaveScreenshot(*window, "FormKC_BSD")); // for the record
        }
        // The previous document is the stored one, loaded.
        window->RunHotKey(701);
        QCOMPARE(window->Edit_ID->text(), id);
        QCOMPARE(window->SQL_MX["SPMC"].asString(), QString("可乐"));
    }

    // A goods code typed into the grid that finds nothing, or whose match list is cancelled,
    // sends the focus back one field; one found stays in its cell.
    void typedCodeNotFoundStepsBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stepsBack");
        QTest::newRow("not found") << "nothing" << "无符合条件的商品！" << true;
        QTest::newRow("match list cancelled") << "KL" << "" << true; // the initials of both goods
        QTest::newRow("found") << "690001" << "" << false;
    }
    void typedCodeNotFoundStepsBack()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(bool, stepsBack);
        Fixture f(db::SQLite);
        // Its JP begins with "KL" as well, so typing "KL" matches two goods and brings up the
        // match list instead of settling on one.
        f.set.insert("BM_SP", {{"BM", "G2"}, {"TM", "690002"}, {"MC", "可可"}, {"JP", "KL2"}, {"QY_FLAG", "T"}, {"JJ", 4}});
        f.set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"CKMC", "一号仓"}, {"SPBM", "G2"}, {"KCSL", 2}, {"KYSL", 2}});
        // An empty result stands for a list the user cancelled. It serves the middle row of the
        // table; the other two are settled without a choice.
        RegisterPicker(ProductMatchList, [](QWidget *, const DatasetQuery &) -> std::optional<Confirmed> { return std::nullopt; });
        std::unique_ptr<TFormKC_BSD> window(f.open("BSD", "报损单"));
        windowtests::showActive(*window);
        f.set.ui().clear();
        windowtests::typeIntoCell(window->DBGridEh1, "SPBM", typed);
        QCoreApplication::processEvents(); // the step back is posted
        // The registry outlives this test, so the stub is taken out before the checks: a failing
        // QCOMPARE returns at once and would leave it in place for the tests that follow.
        RegisterPicker(ProductMatchList, {});
        // An empty message in the table means no message box at all, not one with an empty text.
        QCOMPARE(f.set.ui().texts(), message.isEmpty() ? QStringList() : QStringList{message});
        const int goodsColumn = window->DBGridEh1->columnOf("SPBM");
        QCOMPARE(window->DBGridEh1->currentIndex().column(), stepsBack ? goodsColumn - 1 : goodsColumn);
    }

    // The goods picker of each kind (stock-bound kinds ask for the stock department and warehouse)
    // by hot key 402, the partner picker of the other receipt and issue, the loss reason's picker
    // filtered by the typed text when several reasons match, and the goods attributes' captions.
    void pickers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("caption");
        // Two database kinds by four document kinds give eight rows, named for instance "sqlite
        // BSD".
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (auto [code, caption] : {std::pair{"BSD", "报损单"}, std::pair{"BYD", "报溢单"}, std::pair{"ORD", "其它入库单"},
                                         std::pair{"OCD", "其它出库单"}})
                QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite " : "postgresql ") + code))
                    << kind << QString(code) << QString(caption);
    }
    void pickers()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, code);
        QFETCH(QString, caption);
        Fixture f(kind);
        // Set before the window opens, because the grid takes its titles from this list. SX01 and
        // SX03 show the first and third entries, while the SX04 column, whose entry is 备用, must
        // stay hidden.
        AttributeCaptions = {"颜色", "尺码", "产地", "备用"};
        std::unique_ptr<TFormKC_BSD> window(f.open(code, caption));
        QVERIFY(window);
        const grid::DataGrid &grid = *window->DBGridEh1;
        QCOMPARE(grid.columnTitle(grid.columnOf("SX01")), QString("颜色"));
        QCOMPARE(grid.columnTitle(grid.columnOf("SX03")), QString("产地"));
        QVERIFY(!grid.isColumnVisible(grid.columnOf("SX04")));
        // These two kinds have a partner, and their department and warehouse follow from the
        // partner chosen, so that step must come before the goods picker is tried.
        const bool lending = code == "ORD" || code == "OCD";
        if (lending) {
            QString preselection;
            // The stub writes to a local by reference, so it is removed right after the click,
            // while that local still exists and before a failed check can leave the function.
            RegisterPicker(PartnerPicker, [&](QWidget *, const PartnerQuery &query) {
                preselection = query.preselection;
                return std::optional<CodeChoice>(CodeChoice{"P1", "乙单位"});
            });
            window->btTS->click();
            RegisterPickerFunction(PartnerPicker.name, {});
            QCOMPARE(preselection, QString("GHS"));
            QCOMPARE(window->DBEdit_DWMC->text(), QString("乙单位"));
            // Choosing P1 brings in its department 01, and with it the one warehouse of that
            // department.
            QCOMPARE(window->DBLookupComboboxEh_CK->currentData().toString(), QString("0101"));
        }

        // Both goods pickers are replaced, and each leaves a different text here, so the check
        // shows which one the hot key called and with what arguments.
        QString asked;
        RegisterPicker(ProductPicker, [&](QWidget *, const ProductQuery &) {
            asked = "all goods";
            return std::optional<ProductChoice>(ProductChoice{{"G1"}});
        });
        RegisterPicker(StockProductPicker, [&](QWidget *, const StockProductQuery &query) {
            asked = query.department + "/" + query.warehouse + "/" + query.docKind;
            return std::optional<ProductChoice>(ProductChoice{{"G1"}});
        });
        window->RunHotKey(402);
        RegisterPickerFunction(ProductPicker.name, {});
        RegisterPickerFunction(StockProductPicker.name, {});
        // Kinds that take goods out of stock pick from the stock of one warehouse and price the
        // line at its cost of 10; the other two pick from all goods and use the purchase price of
        // 2.5.
        const bool stockBound = code == "BSD" || code == "OCD";
        QCOMPARE(asked, stockBound ? QString("01/0101/" + code) : QString("all goods"));
        QCOMPARE(window->SQL_MX["SPMC"].asString(), QString("可乐"));
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), stockBound ? 10.0 : 2.5);
        // The reason column is tried on the loss report alone, so the rows for the other kinds end
        // here.
        if (code != "BSD")
            return;

        // With a second reason beginning "过期" the typed text is no longer unique, so the picker
        // has to open, unlike in lossReport where the single match was filled in directly.
        f.set.insert("BM_BSYY", {{"BM", "02"}, {"MC", "过期破损"}, {"JP", "GQPS"}});
        CodeTableQuery reasonQuery;
        RegisterPicker(CodeTablePicker, [&](QWidget *, const CodeTableQuery &query) {
            // Copied out of the call, so that its fields can be checked after the stub has been
            // removed.
            reasonQuery = query;
            return std::optional<CodeChoice>(CodeChoice{"02", "过期破损"});
        });
        // Setting the text runs the picker before returning, hence the stub is registered above
        // and taken out on the next line.
        window->SQL_MX["BSYY"].setText("过期");
        RegisterPickerFunction(CodeTablePicker.name, {});
        QCOMPARE(reasonQuery.title, QString("报损原因"));
        QCOMPARE(reasonQuery.filter, QString("过期"));
        QCOMPARE(reasonQuery.table, QString("BM_BSYY"));
        QCOMPARE(window->SQL_MX["BSYY"].asString(), QString("过期破损"));
    }

    // Another maker's document opens only with the other right SEE_ALL_DJ; closing asks about
    // unsaved changes (No keeps the window), an approved document closes without a question.
    void seeAllAndClosing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("seeAll");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (bool seeAll : {false, true})
                QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite" : "postgresql") + (seeAll ? " SEE_ALL_DJ" : "")))
                    << kind << seeAll;
    }
    void seeAllAndClosing()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, seeAll);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        // Written straight into the tables under another maker's name, 赵六, so the document differs
        // from the employee's own in just what the right decides.
        set.insert("BSD_ZB", {{"ID", "OTHER-1"}, {"ZDR", "赵六"}, {"SH", "F"}, {"BMBM", "01"}, {"CKBM", "0101"}, {"JBRBM", "E1"}});
        set.insert("BSD_MX", {{"ID", "OTHER-1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "可乐"}, {"SL", 1}, {"DJ", 10}, {"JE", 10}});
        std::unique_ptr<TFormKC_BSD> window(f.open("BSD", "报损单"));
        QVERIFY(window);
        // The login follows open(), so these rights first count when the number is typed below.
        set.loginEmployee("E1", "张三", "01", {}, "'BSD1','BSD2','BSD3','BSD4','BSD5','BSD6','BSD7'", "'01'",
                          seeAll ? "'SEE_ALL_DJ'" : "");
        set.ui().clear();
        typeInto(window->Edit_ID, "OTHER-1");
        if (!seeAll) {
            QCOMPARE(set.ui().texts().size(), 1);
            // Checks for the name of the right, not the full wording. value(0) gives an empty
            // string on an empty list, so the failure text can be built in any case.
            QVERIFY2(set.ui().texts().value(0).contains("SEE_ALL_DJ"), qPrintable(set.ui().texts().value(0)));
            // A refused document must leave nothing of itself behind: no number in the box and no
            // header row, whether the dataset was not opened or holds no rows.
            QVERIFY(window->Edit_ID->text().isEmpty());
            QVERIFY(!window->SQL_ZB.isActive() || window->SQL_ZB.isEmpty());
            return;
        }
        QCOMPARE(set.ui().texts(), QStringList());
        QCOMPARE(window->SQL_MX["SPMC"].asString(), QString("可乐"));

        window->tbADD->click(); // a new document with its defaults, never saved
        set.ui().clear();
        // No answer is scripted, so the question gets the default No and close() returns false.
        QVERIFY(!window->close());
        QCOMPARE(set.ui().texts(), QStringList{"数据还没有保存，您确信要退出吗？"});
        QVERIFY(window->isVisible());

        // Replaces the unsaved new document by the stored one, which approval can then lock: it
        // writes off 1 of the 3 in stock. With nothing left to save, closing must raise no
        // question.
        typeInto(window->Edit_ID, "OTHER-1");
        window->btOK->click();
        QVERIFY(window->btNotOK->isEnabled());
        set.ui().clear();
        QVERIFY(window->close());
        QCOMPARE(set.ui().texts(), QStringList());
    }

    // Scans add up on one line while "相同商品自动累加" is ticked (kept in the settings at closing)
    // and go onto new lines while it is not; a typed price sets the current line's; the export
    // writes the lines; deleting asks first and removes header and lines.
    void barcodeExportAndDelete_data() { lossReport_data(); }
    void barcodeExportAndDelete()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        std::unique_ptr<TFormKC_BSD> window(f.open("BYD", "报溢单"));
        QVERIFY(window);
        const QString id = window->Edit_ID->text();
        // Set explicitly, because the state of the box is kept in the settings and so isn't given
        // by the window alone.
        window->CheckBox_AddUp->setChecked(true);
        typeInto(window->Edit_Codebar, "690001");
        typeInto(window->Edit_Codebar, "690001");
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 2.0);
        // The same box takes a decimal number as the price of the current line: 2 x 12.5 = 25.
        // What was typed decides between barcode, quantity and price.
        typeInto(window->Edit_Codebar, "12.5");
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 12.5);
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 25.0);
        window->CheckBox_AddUp->setChecked(false);
        // Unticked, the same barcode opens a second line, and that line starts from the purchase
        // price instead of taking over the 12.5 typed for the first.
        typeInto(window->Edit_Codebar, "690001");
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 2.5); // the purchase price

        const QString file = QDir(set.appDir()).filePath("BYD.xlsx");
        set.ui().file(file);
        // Empties the recorded messages; the file chosen above survives it, since the export is
        // read back from there. The same holds for the scripted Yes further down.
        set.ui().clear();
        window->tbDC->click();
        // The sum of both lines, 25 + 2.5 = 27.5, is already in the table, though nothing here
        // pressed the save button.
        QCOMPARE(set.scalar("select ZJE from BYD_ZB where ID=:ID", {{"ID", id}}).toDouble(), 27.5); // saved first
        const Result<files::SheetCells> read = files::readXlsxSheet(file, {});
        QVERIFY2(read.ok(), qPrintable(read.message() + set.ui().texts().join('|')));
        const files::SheetCells &cells = read.value();
        // The sheet is flattened into one list, so the check doesn't depend on where columns or
        // headings stand: 可乐 must occur twice, once for each line.
        QStringList sheet;
        for (const files::SheetRow &row : cells)
            for (const files::SheetCell &cell : row)
                sheet << cell.value.toString();
        QVERIFY2(sheet.count("可乐") == 2 && sheet.contains("12.5"), qPrintable(sheet.join('|')));

        set.ui().clear();
        window->tbDelete->click(); // No, the default
        QCOMPARE(set.ui().texts(), QStringList{"您确信要删除该单吗?"});
        // Both lines must still be there after the No; the counts of 0 further down then show the
        // effect of the Yes alone.
        QCOMPARE(set.scalar("select count(*) from BYD_MX where ID=:ID", {{"ID", id}}).toInt(), 2);
        set.ui().answer(ui::Answer::Yes);
        set.ui().clear();
        window->tbDelete->click();
        QCOMPARE(set.ui().texts(), QStringList({"您确信要删除该单吗?", "删除成功！"}));
        QCOMPARE(set.scalar("select count(*) from BYD_ZB where ID=:ID", {{"ID", id}}).toInt(), 0);
        QCOMPARE(set.scalar("select count(*) from BYD_MX where ID=:ID", {{"ID", id}}).toInt(), 0);
        QVERIFY(window->Edit_ID->text().isEmpty());

        // The box was unticked above, so it is ticked again to make closing store true. The read
        // below falls back to false, so a value that was not written fails the test.
        window->CheckBox_AddUp->setChecked(true);
        QVERIFY(window->close());
        QVERIFY(DefaultIni->readBool("BYD", "AddUp", false));
    }

    void otherReceipt_data() { lossReport_data(); }
    void otherReceipt()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        std::unique_ptr<TFormKC_BSD> window(f.open("ORD", "其它入库单"));
        QVERIFY(window);
        const QString id = window->Edit_ID->text();
        // isVisibleTo asks whether the control would show within this window, so the answer
        // doesn't depend on the window itself being on screen.
        QVERIFY(!window->btDYPZ->isVisibleTo(window.get()) && !window->CheckBox_AddUp->isVisibleTo(window.get()));
        QVERIFY(window->DBLookupComboboxEh_BM->currentData().toString().isEmpty()); // no department until a partner

        typeInto(window->Edit_Codebar, "690001"); // no department or warehouse needed
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 2.5);
        set.ui().clear();
        // An unknown partner is reported and leaves the name empty, which is why the save right
        // after it is refused for want of a partner.
        typeInto(window->DBEdit_DW, "nothing");
        QCOMPARE(set.ui().texts(), QStringList{"无符合条件的往来单位！"});
        QVERIFY(window->DBEdit_DWMC->text().isEmpty());
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"请先填写[往来单位]！"});

        typeInto(window->DBEdit_DW, "YDW");
        QCOMPARE(window->DBEdit_DWMC->text(), QString("乙单位"));
        // The partner's LLBM fills the department, and the department's one warehouse follows,
        // both of which were empty or not needed until now.
        QCOMPARE(window->DBLookupComboboxEh_BM->currentData().toString(), QString("01"));
        QCOMPARE(window->DBLookupComboboxEh_CK->currentData().toString(), QString("0101"));
        typeInto(window->Edit_Codebar, "+4");
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        // The summary names the type in words, while LX stores it as "0", the first of the radio
        // buttons.
        QCOMPARE(set.scalar("select ZY from ORD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("其它入库[借入商品：可乐]"));
        QCOMPARE(set.scalar("select LX from ORD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("0"));

        const testing::PrintedPage page = testing::PrintFirstPage(window->tbPrint, set.ui());
        QVERIFY2(page.printed, qPrintable(page.text));
        // The type has to reach the paper as its caption, not as the stored 0.
        QVERIFY2(page.text.contains("借入商品") && page.text.contains("其它入库单") && page.text.contains("可乐"), qPrintable(page.text));

        set.ui().clear();
        window->btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        // Borrowed goods are counted apart: JRSL takes the 4 and the available quantity rises to 3
        // + 4 = 7, while the stock proper stays at 3.
        QCOMPARE(f.stock("JRSL"), 4.0);
        QCOMPARE(f.stock("KYSL"), 7.0);
        QCOMPARE(f.stock("KCSL"), 3.0);
        QVERIFY(!window->RadioGroup1->isEnabled());

        // A new document keeps the type shown; reopening shows the stored one.
        window->btNotOK->click();
        window->RadioType[1]->setChecked(true);
        window->tbADD->click();
        QVERIFY(window->RadioType[1]->isChecked());
        OpenDocument("ORD_ZB", id);
        QVERIFY(window->RadioType[0]->isChecked());
    }
};

QTEST_MAIN(TestFormKC_BSD)
#include "tst_formkc_bsd.moc"
