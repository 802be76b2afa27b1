// The pack split and the assembly windows driven offscreen through their controls on both database
// kinds: the source or product typed, the quantity, the pieces' amounts, the fee and a component
// added by hand, the shipped focus keys, printing with the shipped template, approval, reversal
// and the voucher refusal.
#include "inventory/forms/FormKC_CLD.h"
#include "inventory/forms/FormKC_ZZD.h"
#include "masterdata/tests/WindowDriving.h"

#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "inventory/forms/InventoryModule.h"
#include "inventory/tests/StockWindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/PrintedPage.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

using stockwindows::typeInto;

// The store 03 with its one warehouse 0301 and the operator E1 of it. The pack P1 "整箱可乐" splits
// into 6 × A (60 %) and 6 × B (40 %) and holds 5 at 12.35; the product G9 (fee 2.50 per unit) is
// built from A × 2 and B × 0.5; A holds 10 at 3.00, B 10 at 1.25, C 5 at 2.00.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        // The settings from here on are globals, so each fixture sets them again. Two decimals are
        // what turn B's 0.5 × 1.25 = 0.625 into the expected 0.63.
        QtyDecimals = 2;
        PriceDecimals = 2;
        AllowNegativeStock = false;
        // A test that wants costs hidden must turn this on after building its fixture and before
        // opening the window, since building one sets it back.
        CostHidden = false;
        // P1 fills only the first two attributes, and those are the two the printed split is
        // expected to show.
        AttributeCaptions = {"颜色", "规格", "产地", ""};
        // The operator's department is what lets a new split stand on 0301 without any choice,
        // 0301 being the one warehouse added for 03.
        CurrentOperatorDept = "03";
        CurrentOperatorCode = "E1";
        set.insert("BM_BM", {{"BM", "03"}, {"MC", "三号店"}, {"LX", "门店"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
        set.insert("BM_CK", {{"BM", "0301"}, {"MC", "三号仓"}, {"BMBM", "03"}, {"QY_FLAG", "T"}});
        set.insert("BM_YG", {{"BM", "E1"}, {"MC", "张三"}, {"BMBM", "03"}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "P1"}, {"MC", "整箱可乐"}, {"JP", "ZXKL"}, {"LB", "01"}, {"JJ", 10}, {"SX01", "红"}, {"SX02", "大"},
                             {"JLDW", "箱"}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "G9"}, {"MC", "礼品篮"}, {"LB", "01"}, {"JJ", 10}, {"FY", 2.5}, {"JLDW", "篮"}, {"QY_FLAG", "T"}});
        // JJ is 1 for the three components, unlike their stock costs of 3, 1.25 and 2, so an
        // amount worked from the wrong price shows up in the comparisons.
        for (const QString code : {"A", "B", "C"})
            set.insert("BM_SP", {{"BM", code}, {"MC", QString("零件" + code)}, {"LB", "01"}, {"JJ", 1}, {"QY_FLAG", "T"}});
        // The CBBL shares add up to 100, so the pieces take over the whole cost of a pack: 12.35
        // splits into 7.41 and 4.94.
        set.insert("SP_SPLIT", {{"SPBM", "P1"}, {"SPLIT_SPBM", "A"}, {"SPMC", "零件A"}, {"SPLIT_NUM", 6}, {"CBBL", 60}});
        set.insert("SP_SPLIT", {{"SPBM", "P1"}, {"SPLIT_SPBM", "B"}, {"SPMC", "零件B"}, {"SPLIT_NUM", 6}, {"CBBL", 40}});
        set.insert("SP_ASS", {{"SPBM", "G9"}, {"ASS_SPBM", "A"}, {"SPMC", "零件A"}, {"ASS_NUM", 2}});
        set.insert("SP_ASS", {{"SPBM", "G9"}, {"ASS_SPBM", "B"}, {"SPMC", "零件B"}, {"ASS_NUM", 0.5}});
        // Each value is quantity × cost, here 5 × 12.35 = 61.75. Keep the three in step when
        // changing one, because the balances expected after approval are worked from both value
        // and cost.
        stock("P1", 5, 61.75, 12.35);
        stock("A", 10, 30, 3);
        stock("B", 10, 12.5, 1.25);
        // C is stocked but belongs to no recipe, which leaves it free to be the component added by
        // hand.
        stock("C", 5, 10, 2);
        // The shipped formats preview; the test prints straight to the captured output.
        QVERIFY(set.connection().exec("update GG_PZ set Preview='F' where ShortName in ('CLD', 'ASS')"));
    }
    void stock(const char *goods, double quantity, double value, double cost)
    {
        // KCSL and KYSL start equal, so the full quantity is on hand and available when a document
        // is approved.
        set.insert("KC_KCDTB", {{"BMBM", "03"}, {"CKBM", "0301"}, {"CKMC", "三号仓"}, {"SPBM", goods}, {"KCSL", quantity},
                                {"KYSL", quantity}, {"KCJE", value}, {"CBJJ", cost}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
    }
    // KCSL and KCJE of the goods' row.
    QString row(const char *goods)
    {
        // Stays empty when the goods have no row, so a missing row fails the comparison. The
        // numbers print without trailing zeros, as in "5 61.75".
        QString text;
        (void)set.connection().forEachRow("select KCSL, KCJE from KC_KCDTB where CKBM='0301' and SPBM=:s", {{"s", goods}},
                                          [&](const db::Row &r) { text = QString("%1 %2").arg(r.value(0).toDouble()).arg(r.value(1).toDouble()); });
        return text;
    }
    template <class Window>
    std::unique_ptr<Window> open(const QString &windowClass)
    {
        // A window of another class casts to null, which is handed back for the caller to verify.
        // Otherwise the caller owns the window.
        std::unique_ptr<Window> window(qobject_cast<Window *>(ShowChildWindow(windowClass)));
        if (window) {
            // The window has to be active before the tests send keys, because they go to its focus
            // widget and the focus is compared afterwards.
            windowtests::showActive(*window);
            window->tbADD->click();
        }
        return window;
    }
    // The tests declare the fixture before their windows, so the windows are destroyed first and
    // the account set outlives them.
    testing::AccountSet set;
};

// Gives each line as "goods quantity amount" in dataset order, reading by a row index that starts
// at 0.
QStringList lineTexts(db::Dataset &lines)
{
    QStringList texts;
    for (int row = 0; row < lines.recordCount(); ++row)
        texts << QString("%1 %2 %3").arg(lines.valueAt(row, lines.fieldIndex("SPBM")).toString())
                     .arg(lines.numberAt(row, lines.fieldIndex("SL")))
                     .arg(lines.numberAt(row, lines.fieldIndex("JE")));
    return texts;
}

// Clicks the window's tool button of that caption (the line strip's have no names).
void clickTool(QWidget &window, const QString &caption)
{
    const QList<QToolButton *> tools = window.findChildren<QToolButton *>();
    const auto tool = std::find_if(tools.begin(), tools.end(), [&](QToolButton *each) { return each->text() == caption; });
    // Stops before the end iterator is dereferenced. A failure here leaves only this helper; the
    // calling test runs on with the failure recorded.
    QVERIFY(tool != tools.end());
    QTest::mouseClick(*tool, Qt::LeftButton);
}

} // namespace

class TestFormKC_PackDocs : public QObject {
    Q_OBJECT
private slots:
    // The tests open their windows by class name through ShowChildWindow, so the module is
    // registered once before any of them runs.
    void initTestCase() { RegisterInventory(); }

    void split_data() { testing::addKindRows(); }
    void split()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        std::unique_ptr<TFormKC_CLD> window = f.open<TFormKC_CLD>("TFormKC_CLD");
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("拆零单"));
        QCOMPARE(window->DBLookupComboboxEh_CK->currentData().toString(), QString("0301"));
        QCOMPARE(window->lbSX[1]->text(), QString("规格："));
        QVERIFY(window->SQL_MX.isEmpty());

        // The recorded messages are emptied before each action under test, so the comparison that
        // follows sees only what that action said.
        set.ui().clear();
        typeInto(window->DBEdit_BM, "NONE");
        QCOMPARE(set.ui().texts(), QStringList{"无符合条件的商品！"});
        // These are P1's JP initials, not its code. Finding the goods fills the name and builds
        // the pieces for a quantity of 1.
        typeInto(window->DBEdit_BM, "ZXKL");
        QCOMPARE(window->DBEdit_MC->text(), QString("整箱可乐"));
        QCOMPARE(lineTexts(window->SQL_MX), QStringList({"A 6 7.41", "B 6 4.94"}));
        set.ui().clear();
        // Zero is refused as soon as it is typed and the box falls back to 1. The assembly
        // differs: its box takes 0 and the save refuses it.
        typeInto(window->DBEdit_SL, "0");
        QCOMPARE(set.ui().texts(), QStringList{"拆零数量必须大于零！"});
        QCOMPARE(window->DBEdit_SL->text(), QString("1"));
        typeInto(window->DBEdit_SL, "2");
        // Two packs cost 24.70, of which 60 % is 14.82 and 40 % is 9.88, and each piece count
        // doubles from 6 to 12.
        QCOMPARE(lineTexts(window->SQL_MX), QStringList({"A 12 14.82", "B 12 9.88"}));
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JE")).trimmed(), QString("24.70"));
        // An amount typed on a piece is taken back on that piece.
        QVERIFY(window->SQL_MX.last());
        // The line stood on is B. Its 9.88 comes back in place of the 20, so the pieces still add
        // up to the 24.70 of the packs.
        windowtests::typeIntoCell(window->DBGridEh1, "JE", "20");
        QCOMPARE(lineTexts(window->SQL_MX), QStringList({"A 12 14.82", "B 12 9.88"}));
        // The shipped keys of the split: 202 and 201 (Alt+L, Alt+G).
        QTest::keyClick(window->focusWidget(), Qt::Key_L, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), window->DBEdit_SL);
        QTest::keyClick(window->focusWidget(), Qt::Key_G, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), window->DBEdit_BM);

        const testing::PrintedPage page = testing::PrintFirstPage(window->tbPrint, set.ui()); // saves first
        QVERIFY2(page.printed, qPrintable(page.text));
        QVERIFY2(page.text.contains("拆零单") && page.text.contains("商品编码：P1；商品名称：整箱可乐；颜色：红；规格：大；拆零数量：2"),
                 qPrintable(page.text));
        const QString id = window->Edit_ID->text();
        // Nothing has clicked save up to here, so the header row found under this number was
        // written by printing.
        QCOMPARE(set.scalar("select JE from CLD_ZB where ID=:ID", {{"ID", id}}).toDouble(), 24.7);

        set.ui().clear();
        window->btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        // Approval moves value without creating any: P1 gives up 2 packs and 24.70, A gains 12
        // pieces and 14.82, B gains 12 and 9.88. The three rows total 104.25 before and after.
        QCOMPARE(f.row("P1"), QString("3 37.05"));
        QCOMPARE(f.row("A"), QString("22 44.82"));
        QCOMPARE(f.row("B"), QString("22 22.38"));
        // An approved split can only be reversed, and its source goods can no longer be changed.
        QVERIFY(!window->btOK->isEnabled() && window->btNotOK->isEnabled() && !window->DBEdit_BM->isEnabled());
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormKC_CLD")); // for the record
        set.ui().clear();
        // Reversal has to bring back the exact opening figures, value as well as quantity.
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(f.row("P1"), QString("5 61.75"));
        QCOMPARE(f.row("A"), QString("10 30"));
    }

    void assembly_data() { testing::addKindRows(); }
    void assembly()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        std::unique_ptr<TFormKC_ZZD> window = f.open<TFormKC_ZZD>("TFormKC_ZZD");
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("组装单"));
        // The number is already in the box before anything is saved, and its last four digits are
        // the running number taken from GG_LSH.
        const QString id = window->Edit_ID->text();
        QCOMPARE(set.scalar("select max(LSH) from GG_LSH where DJLX='ZZD'").toInt(), id.right(4).toInt()); // the shared series
        QVERIFY(window->DBEdit_DJ->isVisibleTo(window.get()) && window->btDYPZ->isVisibleTo(window.get()));

        typeInto(window->DBEdit_BM, "G9");
        // The amounts are at stock cost: 2 × 3.00 = 6 and 0.5 × 1.25 = 0.625, rounded to 0.63.
        QCOMPARE(lineTexts(window->SQL_MX), QStringList({"A 2 6", "B 0.5 0.63"}));
        typeInto(window->DBEdit_SL, "3");
        // B is worked anew from its full quantity: 1.5 × 1.25 = 1.875 gives 1.88, where tripling
        // the rounded 0.63 would give 1.89.
        QCOMPARE(lineTexts(window->SQL_MX), QStringList({"A 6 18", "B 1.5 1.88"}));
        // The fee follows the quantity, 3 × 2.50 = 7.50. The product amount is 18 + 1.88 + 7.50 =
        // 27.38, and its unit cost 27.38 / 3 rounds to 9.13.
        QCOMPARE(window->DBEdit_FY->text(), QString("7.50"));
        QCOMPARE(window->DBEdit_JE->text(), QString("27.38"));
        QCOMPARE(window->DBEdit_DJ->text(), QString("9.13"));
        // A fee typed by hand replaces the 7.50: 19.88 + 10 = 29.88, and 29.88 / 3 = 9.96.
        typeInto(window->DBEdit_FY, "10");
        QCOMPARE(window->DBEdit_JE->text(), QString("29.88"));
        QCOMPARE(window->DBEdit_DJ->text(), QString("9.96"));
        // A component added by hand at its stock cost.
        clickTool(*window, "+");
        // C comes in with quantity 1 at its stock cost of 2.00. The typed fee of 10 stays, so the
        // product amount rises by just 2.
        windowtests::typeIntoCell(window->DBGridEh1, "SPBM", "C");
        QCOMPARE(lineTexts(window->SQL_MX), QStringList({"A 6 18", "B 1.5 1.88", "C 1 2"}));
        QCOMPARE(window->DBEdit_JE->text(), QString("31.88"));
        // The footer sums the components alone, so it is lower than the product amount by the fee
        // of 10.
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JE")).trimmed(), QString("21.88"));
        // The shipped keys of the assembly: 213 the fee (Alt+F), 211 the product (Alt+G).
        QTest::keyClick(window->focusWidget(), Qt::Key_F, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), window->DBEdit_FY);
        QTest::keyClick(window->focusWidget(), Qt::Key_G, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), window->DBEdit_BM);

        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        QCOMPARE(set.scalar("select JE from ASS_ZB where ID=:ID", {{"ID", id}}).toDouble(), 31.88);
        const testing::PrintedPage page = testing::PrintFirstPage(window->tbPrint, set.ui());
        QVERIFY2(page.printed, qPrintable(page.text));
        QVERIFY2(page.text.contains("组装单") && page.text.contains("商品名称：礼品篮") && page.text.contains("组装数量：3"),
                 qPrintable(page.text));

        set.ui().clear();
        window->btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        // G9 had no stock row before; approval brings in 3 units at 31.88. That is the 21.88 taken
        // from A, B and C plus the fee of 10.
        QCOMPARE(f.row("G9"), QString("3 31.88"));
        QCOMPARE(f.row("A"), QString("4 12"));
        QCOMPARE(f.row("B"), QString("8.5 10.62"));
        QCOMPARE(f.row("C"), QString("4 8"));
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormKC_ZZD")); // for the record
        QVERIFY(set.connection().exec("update ASS_ZB set PZH='记-7' where ID=:ID", {{"ID", id}}));
        // The voucher number was written straight to the database, so the header is read again
        // before the reversal is tried.
        window->SQL_ZB.requery();
        set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"该单已记帐，取消审核前，请先反记帐(编制)！"});
        // The refused reversal must leave the stock as approval left it.
        QCOMPARE(f.row("G9"), QString("3 31.88"));
    }

    // F6 opens the goods picker of the header: the split's on the warehouse's stock, the
    // assembly's on all goods, one choice each; the assembly's goods column picks components.
    void pickedGoods()
    {
        Fixture f(db::SQLite);
        QList<StockProductQuery> stockQueries;
        QList<ProductQuery> productQueries;
        // The stock picker reads this list at the moment it is called, so changing the list later
        // changes its answer without registering it again.
        QStringList stockChoice{"P1"};
        RegisterPicker(StockProductPicker, PickerKey<ProductChoice, StockProductQuery>::Function(
                                               [&](QWidget *, const StockProductQuery &query) -> std::optional<ProductChoice> {
                                                   stockQueries << query;
                                                   return ProductChoice{stockChoice};
                                               }));
        RegisterPicker(ProductPicker, PickerKey<ProductChoice, ProductQuery>::Function(
                                          [&](QWidget *, const ProductQuery &query) -> std::optional<ProductChoice> {
                                              productQueries << query;
                                              return ProductChoice{{"G9"}};
                                          }));
        std::unique_ptr<TFormKC_CLD> split = f.open<TFormKC_CLD>("TFormKC_CLD");
        QVERIFY(split);
        // No control is focused by hand: F6 goes to whichever one a new document leaves focused.
        QTest::keyClick(split->focusWidget(), Qt::Key_F6);
        QCOMPARE(stockQueries.size(), 1);
        QCOMPARE(stockQueries.first().department + "/" + stockQueries.first().warehouse, QString("03/0301"));
        QVERIFY(stockQueries.first().singleChoice);
        QCOMPARE(split->DBEdit_BM->text(), QString("P1"));
        QCOMPARE(lineTexts(split->SQL_MX), QStringList({"A 6 7.41", "B 6 4.94"}));

        std::unique_ptr<TFormKC_ZZD> assembly = f.open<TFormKC_ZZD>("TFormKC_ZZD");
        QVERIFY(assembly);
        QTest::keyClick(assembly->focusWidget(), Qt::Key_F6);
        QCOMPARE(productQueries.size(), 1);
        QVERIFY(productQueries.first().singleChoice);
        QCOMPARE(lineTexts(assembly->SQL_MX), QStringList({"A 2 6", "B 0.5 0.63"}));
        stockChoice = QStringList{"C", "A"};
        // Standing on the last line first; the picked components are expected after the recipe's
        // lines.
        QVERIFY(assembly->SQL_MX.last());
        clickTool(*assembly, "+");
        // The signal is emitted directly in place of a click on the cell's button.
        emit assembly->DBGridEh1->cellButtonClicked(assembly->DBGridEh1->columnOf("SPBM"));
        // Components are picked from stock, so it is the stock picker that is asked a second time,
        // now allowing several choices.
        QCOMPARE(stockQueries.size(), 2);
        QVERIFY(!stockQueries.last().singleChoice);
        // A picked again gets a line of its own and is not merged into the recipe's A.
        QCOMPARE(lineTexts(assembly->SQL_MX), QStringList({"A 2 6", "B 0.5 0.63", "C 1 2", "A 1 3"}));
        // The components 6 + 0.63 + 2 + 3 make 11.63, and the fee of 2.50 for one unit brings the
        // product to 14.13.
        QCOMPARE(assembly->DBEdit_JE->text(), QString("14.13"));
        // The registered functions refer to this test's local lists, so they must not stay
        // registered once it has ended.
        RegisterPicker(StockProductPicker, {});
        RegisterPicker(ProductPicker, {});
    }

    // Without the right to see costs the product's unit cost and amount are hidden; quantity 0 is
    // taken by the box and refused at save.
    void assemblyCostsHiddenAndZeroQuantity()
    {
        Fixture f(db::SQLite);
        testing::AccountSet &set = f.set;
        CostHidden = true;
        std::unique_ptr<TFormKC_ZZD> window = f.open<TFormKC_ZZD>("TFormKC_ZZD");
        QVERIFY(window);
        for (QWidget *cost : std::initializer_list<QWidget *>{window->Label_DJ, window->Label_JE, window->DBEdit_DJ, window->DBEdit_JE})
            QVERIFY(!cost->isVisibleTo(window.get()));
        typeInto(window->DBEdit_BM, "G9");
        QCOMPARE(window->DBEdit_FY->text(), QString("2.50"));
        typeInto(window->DBEdit_SL, "0");
        QCOMPARE(window->DBEdit_FY->text(), QString("0.00"));
        // Quantity 0 keeps the recipe's lines and sets them to zero, so a later quantity still has
        // components to work on.
        QCOMPARE(lineTexts(window->SQL_MX), QStringList({"A 0 0", "B 0 0"}));
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"[组装数量]不正确！"});
        QCOMPARE(QApplication::focusWidget(), window->DBEdit_SL);
        // The refusal comes before anything is written: not even the header is stored.
        QCOMPARE(set.scalar("select count(*) from ASS_ZB").toInt(), 0);
        CostHidden = false;
    }
};

QTEST_MAIN(TestFormKC_PackDocs)
#include "tst_formkc_packdocs.moc"
