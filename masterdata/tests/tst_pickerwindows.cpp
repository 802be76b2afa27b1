/*
 * Tests the modal pickers for goods and partners, the match lists and the routines that open them.
 * A test seeds an account set, sets rights and page size, and then either builds a picker and
 * drives it directly or registers a handler that works the dialog while the calling routine waits.
 * Outcomes are read from the dialog result, the chosen codes, the recorded messages and the
 * tables. Stored settings, logins, queued answers and modal handlers all have to be in place
 * before the call that uses them.
 */
#include "core/Pickers.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/ProductRules.h"
#include "masterdata/forms/FormChoiceSP.h"
#include "masterdata/forms/FormChoiceWldw.h"
#include "masterdata/forms/FormMatchList.h"
#include "masterdata/tests/PickerFixture.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/Screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Selects the tree node whose stored code matches. Picker tests check the list straight
// afterwards, without running the event loop in between.
void chooseCategory(PagedPicker &picker, const QString &code)
{
    windowtests::chooseNode(picker.tree(), code);
}

using windowtests::showActive;

} // namespace

// The tests share no picker or account set. Most run once for each database kind through their
// _data slot, and expected counts rest on the fixture's eight goods: seven in category 0101 and
// one in 0102.
class TestPickerWindows : public QObject {
    Q_OBJECT
private slots:
    // Registration has to come first, because routines such as ChooseProducts reach their dialog
    // through a registered picker and not by constructing it.
    void initTestCase() { registerMasterData(); }

    // Live filter with paging off: every change reloads; arrows move the grid's row while the
    // caret stays in the filter text; Enter with a text chooses the current row.
    void goodsPickerFilterArrowsEnter_data() { testing::addKindRows(); }
    void goodsPickerFilterArrowsEnter()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        // The page size is stored before the picker is constructed, as the first load already uses
        // it. Zero turns paging off.
        StorePickerPageSize(ProductPickerForm, 0);
        TFormChoiceSP picker(nullptr, ProductQuery{});
        showActive(picker);
        QCOMPARE(picker.list().recordCount(), 8);
        picker.filterContent()->setFocus();
        QTest::keyClicks(picker.filterContent(), "0101000");
        // Seven codes begin with 0101000, and 01020001 drops out.
        QCOMPARE(picker.list().recordCount(), 7);
        QTest::keyClick(picker.filterContent(), Qt::Key_Down);
        QTest::keyClick(picker.filterContent(), Qt::Key_Down);
        QTest::keyClick(picker.filterContent(), Qt::Key_Up);
        // Down, Down and Up lead from record 1 over 2 and 3 back to 2, so both directions are
        // covered by one number.
        QCOMPARE(picker.list().recNo(), 2);
        QCOMPARE(QApplication::focusWidget(), picker.filterContent());
        QTest::keyClick(picker.filterContent(), Qt::Key_Return);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        // Nothing is ticked, so the choice is the current row alone.
        QCOMPARE(picker.chosenCodes(), QStringList{"01010002"});
    }

    // With paging on a change waits for Enter, which loads page 1 with the filter's total; the
    // bar steps pages; "+" chooses; the function keys move the focus.
    void goodsPickerPagingKeys_data() { testing::addKindRows(); }
    void goodsPickerPagingKeys()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        StorePickerPageSize(ProductPickerForm, 3);
        TFormChoiceSP picker(nullptr, ProductQuery{});
        showActive(picker);
        QCOMPARE(picker.pageSizeEdit()->text(), QString("3"));
        QCOMPARE(picker.list().recordCount(), 3);
        // KL are the initials of the 可乐 goods, so the filter searches the initials and not just
        // codes and names.
        QTest::keyClicks(picker.filterContent(), "KL");
        // The total still counts all eight goods, which shows that the typed text has not been
        // applied.
        QTRY_COMPARE(picker.paging().rowTotal, 8);
        QTest::keyClick(picker.filterContent(), Qt::Key_Return);
        QTRY_COMPARE(picker.paging().rowTotal, 7);
        // Seven hits at three to a page make three pages, the last with a single row.
        QCOMPARE(picker.pagingBar()->label()->text(), QString("第1页 共3页 记录总数：7"));
        QTest::mouseClick(picker.pagingBar()->nextButton(), Qt::LeftButton);
        // The second page holds hits 4 to 6.
        QCOMPARE(pickertests::shownCodes(picker.list()), QStringList({"01010004", "01010005", "01010006"}));
        // Each function key is sent to a different widget, which shows that the keys work wherever
        // the focus is: F2 leads to the grid, F3 to the tree and F1 to the filter.
        QTest::keyClick(&picker, Qt::Key_F2);
        QCOMPARE(QApplication::focusWidget(), picker.grid());
        QTest::keyClick(picker.grid(), Qt::Key_F3);
        QCOMPARE(QApplication::focusWidget(), picker.tree());
        QTest::keyClick(picker.tree(), Qt::Key_F1);
        QCOMPARE(QApplication::focusWidget(), picker.filterContent());
        picker.grid()->setFocus();
        QTest::keyClick(picker.grid(), Qt::Key_Plus);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        // The first row of page 2 is current, so "+" chooses hit number 4.
        QCOMPARE(picker.chosenCodes(), QStringList{"01010004"});
        QCOMPARE(DefaultIni->readInteger(ProductPickerForm, "PageSize"), 3);
    }

    // 全选 ticks every loaded row, a click in the choice column unticks one; ticks are no edits.
    void goodsPickerTicks_data() { testing::addKindRows(); }
    void goodsPickerTicks()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        TFormChoiceSP picker(nullptr, ProductQuery{});
        showActive(picker);
        chooseCategory(picker, "0101");
        // Ticks the rows of the category shown, seven of the eight goods.
        QTest::mouseClick(picker.button("tbSelectAll"), Qt::LeftButton);
        QCOMPARE(picker.chosenCodes().size(), 7);
        // Ticking runs over the whole list, yet the current row must be the first one again
        // afterwards.
        QCOMPARE(picker.list().recNo(), 1);
        grid::DataGrid *grid = picker.grid();
        // The cell's rectangle is in viewport coordinates, so the click has to go to the viewport
        // and not to the grid itself.
        const QRect mark = grid->visualRect(grid->model()->index(0, grid->columnOf("XZ")));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, mark.center());
        QCOMPARE(picker.chosenCodes().size(), 6);
        QVERIFY(!picker.chosenCodes().contains("01010001"));
        // valueAt() counts rows from 0, so row 0 is the one just unticked and row 1 still carries
        // its tick.
        QCOMPARE(picker.list().valueAt(0, picker.list().fieldIndex("XZ")).toString(), QString("F"));
        QCOMPARE(picker.list().valueAt(1, picker.list().fieldIndex("XZ")).toString(), QString("T"));
        // Ticks are stored in the dataset's XZ column but must not count as changes. Otherwise the
        // picker would ask about saving when it closes.
        QVERIFY(!picker.list().hasUnsavedChanges());
        QTest::mouseClick(picker.button("tbChoice"), Qt::LeftButton);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        // Once rows are ticked, the ticked ones form the choice. The unticked first row is left
        // out and the list begins with the second.
        QCOMPARE(picker.chosenCodes().first(), QString("01010002"));
        QVERIFY(set.ui().shown().isEmpty()); // no close question
    }

    // ("", "0") through the selection routine: one code; ticking is impossible.
    void singleChoiceGivesOneCode_data() { testing::addKindRows(); }
    void singleChoiceGivesOneCode()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        // The handler has to be registered before ChooseProducts, which does not return until the
        // dialog is closed.
        pickertests::onModal([](QDialog *dialog) {
            auto *picker = qobject_cast<TFormChoiceSP *>(dialog);
            // A failed check inside the handler leaves the lambda and not the test, so the keys
            // that close the dialog would then not be sent.
            QVERIFY(picker && picker->singleChoice());
            QVERIFY(!picker->button("tbSelectAll")->isEnabled());
            QVERIFY(!picker->button("tbSelectNone")->isEnabled());
            QVERIFY(!picker->grid()->isColumnVisible(picker->grid()->columnOf("XZ")));
            picker->list().setRecNo(3);
            QTest::keyClick(picker->grid(), Qt::Key_Plus);
        });
        // Starts with a leftover entry to prove that the result replaces the list and is not
        // appended to it.
        QStringList codes{"stale"};
        // The second member of the query asks for single choice, which the handler sees as
        // disabled tick buttons and a hidden tick column.
        QVERIFY(ChooseProducts(ProductQuery{{}, true}, codes));
        QCOMPARE(codes, QStringList{"01010003"});
    }

    // Add-new mode: an empty list without paging bar; inserts need a lowest category; two inserts
    // in 0101 take consecutive codes; choosing saves the new rows first, silently.
    void addNewModeInsertsAndSavesOnChoosing_data() { testing::addKindRows(); }
    void addNewModeInsertsAndSavesOnChoosing()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        // The marker takes the place of an ordinary query and puts the picker into add-new mode.
        TFormChoiceSP picker(nullptr, ProductQuery{AddNewProductsMarker, false});
        showActive(picker);
        QCOMPARE(picker.list().recordCount(), 0);
        QVERIFY(picker.pagingBar()->isHidden());
        QToolButton *insert = picker.button("navInsert");
        QTest::mouseClick(insert, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("请先在左侧窗口中选择具体的[商品类别]！"));
        // 01 has sub-categories, so the insert is refused and the message names the node with code
        // and caption.
        chooseCategory(picker, "01");
        QTest::mouseClick(insert, Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("请先在左侧窗口中选择[01.食品]的最下一级类别！"));
        QCOMPARE(picker.list().recordCount(), 0);
        chooseCategory(picker, "0101");
        QTest::mouseClick(insert, Qt::LeftButton);
        picker.list().field("MC").setText("雪碧");
        // The second insert comes while the first row is still unsaved. The new code must take
        // that row into account: seven goods are stored, so the two become 01010008 and 01010009.
        QTest::mouseClick(insert, Qt::LeftButton);
        picker.list().field("MC").setText("芬达");
        QCOMPARE(pickertests::shownCodes(picker.list()), QStringList({"01010008", "01010009"}));
        QCOMPARE(picker.list().field("JP").asString(), QString("FD"));
        QCOMPARE(picker.list().field("JLDW").asString(), QString());
        // Clears the two refusals above, so that the later check for an empty message list covers
        // the choosing alone.
        set.ui().clear();
        QTest::mouseClick(picker.button("tbChoice"), Qt::LeftButton);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        // Both new rows are saved, but just the current one is returned as the choice.
        QCOMPARE(picker.chosenCodes(), QStringList{"01010009"});
        QVERIFY(set.ui().shown().isEmpty());
        // Checks the row that was not chosen, since its presence shows that the save covered all
        // pending rows.
        QCOMPARE(set.scalar("select MC from BM_SP where BM='01010008'").toString(), QString("雪碧"));
    }

    // Without "SPTZ" the save before choosing is refused and the dialog stays open.
    void refusedSaveKeepsThePickerOpen_data() { testing::addKindRows(); }
    void refusedSaveKeepsThePickerOpen()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        // Logs in an employee without passing any rights, so the save lacks the one it needs.
        set.loginEmployee("0001", "张三");
        TFormChoiceSP picker(nullptr, ProductQuery{AddNewProductsMarker, false});
        showActive(picker);
        chooseCategory(picker, "0101");
        QTest::mouseClick(picker.button("navInsert"), Qt::LeftButton);
        picker.list().field("MC").setText("雪碧");
        QTest::mouseClick(picker.button("tbChoice"), Qt::LeftButton);
        QVERIFY(set.ui().lastText().contains("SPTZ"));
        // A refused save must stop the choosing. Closing here would lose the new row and hand the
        // caller a code that is not stored.
        QVERIFY(picker.isVisible());
        // The fixture's eight goods are still the only ones stored.
        QCOMPARE(set.scalar("select count(*) from BM_SP").toInt(), 8);
        set.ui().answer(ui::Answer::No); // the close question: stay
        // reject() has to ask before leaving because the new row is pending, and the answer No
        // keeps the dialog open.
        picker.reject();
        QVERIFY(picker.isVisible());
    }

    // Yes to "数据没有保存，现在保存吗？" with a save that is refused keeps the edited rows and the
    // category shown; No reloads without them.
    void reloadAfterARefusedSaveKeepsTheRows_data() { testing::addKindRows(); }
    void reloadAfterARefusedSaveKeepsTheRows()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        set.loginEmployee("0001", "张三");
        TFormChoiceSP picker(nullptr, ProductQuery{});
        showActive(picker);
        chooseCategory(picker, "0101");
        picker.list().field("MC").setText("改名");
        set.ui().answer(ui::Answer::Yes);
        // Changing the category would reload the list, so the picker first asks about the edit.
        // The answer Yes starts a save that this employee is not allowed to make.
        chooseCategory(picker, "0102");
        // Searches all recorded texts, because the refusal may follow the question and then be the
        // last one.
        QVERIFY(set.ui().texts().contains("数据没有保存，现在保存吗？"));
        // The filter in force and the highlighted node must both return to 0101, or the tree would
        // point at a category whose rows are not shown.
        QCOMPARE(picker.currentCategory(), QString("0101"));
        QCOMPARE(picker.tree()->currentItem()->data(0, Qt::UserRole).toString(), QString("0101"));
        QCOMPARE(picker.list().field("MC").asString(), QString("改名"));
        // The same change of category with No drops the edit and loads 0102.
        set.ui().answer(ui::Answer::No);
        chooseCategory(picker, "0102");
        QCOMPARE(pickertests::shownCodes(picker.list()), QStringList{"01020001"});
        // The table still has the original name, so neither attempt wrote the edit.
        QCOMPARE(set.scalar("select MC from BM_SP where BM='01010001'").toString(), QString("可乐1"));
    }

    // A product that appears in a department's price list stays, with a message naming that list.
    // An unused product leaves the loaded list and remains a pending change until a save.
    void deletingUsedGoodsIsRefused_data() { testing::addKindRows(); }
    void deletingUsedGoodsIsRefused()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        // Refers to 01010001, the first row of the list and therefore the current one when the
        // picker opens.
        set.insert("SP_PRICE", {{"BMBM", "01"}, {"SPBM", "01010001"}});
        TFormChoiceSP picker(nullptr, ProductQuery{});
        showActive(picker);
        QTest::mouseClick(picker.button("navDelete"), Qt::LeftButton);
        QCOMPARE(set.ui().lastText(), QString("该[商品]在[分部门商品售价]中已使用，不能删除！"));
        QCOMPARE(picker.list().recordCount(), 8);
        // Moves to the second product, to which the price row does not refer.
        picker.list().setRecNo(2);
        QTest::mouseClick(picker.button("navDelete"), Qt::LeftButton);
        QCOMPARE(picker.list().recordCount(), 7);
        QVERIFY(picker.list().hasUnsavedChanges());
    }

    // No "HY_SEE" with "KH": ordinary customers, dealers and members out of reach; the filter
    // and Enter choose.
    void partnerPickerWithoutMemberRight_data() { testing::addKindRows(); }
    void partnerPickerWithoutMemberRight()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        // SEE_GHS opens the suppliers, but without HY_SEE the dealers and members stay locked.
        set.loginEmployee("0001", "张三", {}, {}, {}, {}, "'SEE_GHS'");
        StorePickerPageSize(PartnerPickerForm, 0);
        TFormChoiceWldw picker(nullptr, "KH");
        showActive(picker);
        // Asked for customers, the picker falls back to ordinary ones because this employee may
        // not see members.
        QVERIFY(picker.typeButton(CustomerType)->isChecked());
        QVERIFY(!picker.typeButton(DealerType)->isEnabled());
        QVERIFY(!picker.typeButton(MemberType)->isEnabled());
        QVERIFY(picker.typeButton(SupplierType)->isEnabled());
        QCOMPARE(pickertests::shownCodes(picker.list()), QStringList({"4010001", "4010002"}));
        QCOMPARE(picker.tree()->topLevelItem(0)->text(0), QString("普通客户类别"));
        picker.filterContent()->insert("己"); // as the input method hands it over
        QCOMPARE(pickertests::shownCodes(picker.list()), QStringList({"4010002"}));
        QTest::keyClick(picker.filterContent(), Qt::Key_Return);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        // The partner choice carries code and name together, both taken from the row the filter
        // left.
        QCOMPARE(picker.choice().code, QString("4010002"));
        QCOMPARE(picker.choice().name, QString("己客户"));
    }

    // Members without "HY_BJ" are read-only; with it a new member is added and saved on choosing.
    void partnerPickerMembers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("editRight");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "HY_BJ")) << kind << true;
            QTest::newRow(qPrintable(k + "no HY_BJ")) << kind << false;
        }
    }
    void partnerPickerMembers()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, editRight);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        pickertests::insertMemberLevels(set);
        // Both cases may see members, so the difference between the two runs comes from HY_BJ
        // alone.
        set.loginEmployee("0001", "张三", {}, {}, {}, {}, editRight ? "'HY_SEE','HY_BJ'" : "'HY_SEE'");
        TFormChoiceWldw picker(nullptr, "KH");
        showActive(picker);
        // With HY_SEE the same "KH" request opens on members instead of ordinary customers.
        QVERIFY(picker.typeButton(MemberType)->isChecked());
        QCOMPARE(picker.grid()->isReadOnly(), !editRight);
        chooseCategory(picker, "301");
        QTest::mouseClick(picker.button("navInsert"), Qt::LeftButton);
        // The fixture has two members. The insert adds a third with the edit right and leaves the
        // count unchanged without it.
        QCOMPARE(picker.list().recordCount(), editRight ? 3 : 2);
        // The read-only case ends here, as it has no new row to name and save.
        if (!editRight)
            return;
        picker.list().field("MC").setText("庚会员");
        // A new member takes level 02 without any input, and the discount of 98 belonging to it is
        // checked in the table below.
        QCOMPARE(picker.list().field("HYJB").asString(), QString("02"));
        QTest::keyClick(picker.grid(), Qt::Key_Plus);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.choice().code, QString("3010003"));
        QCOMPARE(set.scalar("select SYZK from BM_WLDW where BM='3010003'").toDouble(), 98.0);
    }

    // The rights filter of the partner match list: none left gives true (nothing chosen), one
    // left is the choice without a dialog; the query is reopened on the partner alone.
    void partnerMatchListRights_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("codes");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("left");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            // Without HY_SEE both members are removed and nothing is left to choose.
            QTest::newRow(qPrintable(k + "two members")) << kind << "'3010001','3010002'" << true << "";
            // Unlike a member, the dealer passes the filter here. As the single partner left it is
            // taken at once.
            QTest::newRow(qPrintable(k + "member and dealer")) << kind << "'3010001','2010001'" << false << "2010001";
        }
    }
    void partnerMatchListRights()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, codes);
        QFETCH(bool, result);
        QFETCH(QString, left);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        set.loginEmployee("0001", "张三", {}, {}, {}, {}, "'SEE_GHS'");
        db::Dataset partners(&set.connection());
        QVERIFY(partners.open("select * from BM_WLDW where BM in (" + codes + ") order by BM"));
        // The return value reads the other way round from what one might expect: true means
        // nothing was chosen, false means the dataset now holds the choice.
        QCOMPARE(PickPartnerFromList(partners), result);
        QCOMPARE(pickertests::shownCodes(partners), left.isEmpty() ? QStringList() : QStringList{left});
        // A partner removed for lack of rights is dropped silently, with no message to the
        // operator.
        QVERIFY(set.ui().shown().isEmpty());
    }

    // A match list shown: Down and Enter confirm the second row; Esc leaves.
    void partnerMatchListChooses_data() { testing::addKindRows(); }
    void partnerMatchListChooses()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        db::Dataset partners(&set.connection());
        // Two ordinary customers match, so the list has to be shown and the handler gets its
        // dialog.
        QVERIFY(partners.open("select * from BM_WLDW where DWLX=4 order by BM"));
        pickertests::onModal([](QDialog *dialog) {
            auto *list = qobject_cast<TFormMatchList *>(dialog);
            QVERIFY(list);
            QCOMPARE(list->windowTitle(), QString("<<往来单位>>选择"));
            QTest::keyClick(list->grid(), Qt::Key_Down);
            QTest::keyClick(list->grid(), Qt::Key_Return);
        });
        QVERIFY(!PickPartnerFromList(partners));
        // The dataset passed in comes back holding the chosen partner alone, which is how the
        // caller receives the result.
        QCOMPARE(pickertests::shownCodes(partners), QStringList{"4010002"});
    }

    // The product list shows the price column the caller asks for together with the retail column
    // LSJ and hides others such as HYJ. Leaving with Esc returns true and closes the caller's
    // dataset.
    void productMatchListShowsThePrices_data() { testing::addKindRows(); }
    void productMatchListShowsThePrices()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        db::Dataset goods(&set.connection());
        QVERIFY(goods.open("select * from BM_SP where LB='0101' order by BM"));
        pickertests::onModal([](QDialog *dialog) {
            auto *list = qobject_cast<TFormMatchList *>(dialog);
            QVERIFY(list);
            db::Dataset &rows = *list->grid()->dataset();
            QVERIFY(rows.field("PFJ").info().visible && rows.field("LSJ").info().visible);
            QVERIFY(!rows.field("HYJ").info().visible && !rows.field("TM").info().visible);
            QCOMPARE(rows.field("BM").info().label(), QString("商品编码"));
            QTest::keyClick(list->grid(), Qt::Key_Escape);
        });
        QVERIFY(PickProductFromList(goods, "PFJ"));
        QVERIFY(!goods.isActive());
    }

    // A list with one row is its own choice, so both routines return false and leave the dataset
    // open on that row. No modal handler is registered, so a dialog appearing here would leave the
    // test waiting.
    void matchListsOfOneRowShowNothing()
    {
        testing::AccountSet set(db::SQLite);
        pickertests::fillMasterData(set);
        db::Dataset one(&set.connection());
        QVERIFY(one.open("select * from BM_SP where BM='01010001'"));
        QVERIFY(!PickProductFromList(one, {}));
        QVERIFY(one.isActive());
        QVERIFY(one.open("select * from BM_WLDW where BM='4010001'"));
        QVERIFY(!PickPartnerFromList(one));
        QCOMPARE(one.recordCount(), 1);
    }

    // A picker of a later subsystem: the operator is told, the caller sees a cancel.
    void unregisteredPickerActsAsCancelled()
    {
        testing::AccountSet set(db::SQLite);
        // The key ties a window name to its result and query types. This name is not registered,
        // so RunPicker has nothing to open and returns an empty result after the message.
        const PickerKey<CodeChoice, NoQuery> unregistered{"TFormNotInThisProgram"};
        QVERIFY(!RunPicker(unregistered, NoQuery{}, nullptr));
        QCOMPARE(set.ui().lastText(), QString("该功能尚未提供。"));
    }

    // The goods picker as the operator sees it, for the record (KV_SCREENSHOT_DIR names the folder).
    void screenshot()
    {
        if (testing::ScreenshotFolder().isEmpty())
            QSKIP("KV_SCREENSHOT_DIR not set");
        testing::AccountSet set(db::SQLite);
        pickertests::fillMasterData(set);
        TFormChoiceSP picker(nullptr, ProductQuery{});
        // Clears a maximised state the picker may have set for itself, so that the size on the
        // next line takes effect.
        picker.setWindowState(Qt::WindowNoState);
        picker.resize(1100, 560);
        showActive(picker);
        chooseCategory(picker, "0101");
        picker.list().setRecNo(2);
        // Ticks the second row, so the picture shows a marked row as well as the current one.
        picker.toggleCurrentRow();
        QVERIFY(testing::SaveScreenshot(picker, "PagedPicker"));
    }
};

// Supplies main() with an application object. The generated .moc is included here because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestPickerWindows)
#include "tst_pickerwindows.moc"
