/*
 * Checks the goods and partner category windows, the pinyin initials dialog and the rules behind
 * them, on both database kinds where data is written. Each test fills a fresh account set, works a
 * window through the helpers in windowtests and compares grid, tree, messages and stored rows.
 * Some rows are given deliberately wrong levels or marker values first, so that a test can tell
 * which rows a save or an update reached. The order of steps matters: categories added early are
 * the parents and duplicates of later ones, and answers to questions are set before the action
 * that asks.
 */
#include "core/CategoryTree.h"
#include "core/Codes.h"
#include "core/WindowRegistry.h"
#include "masterdata/CategoryRules.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/ProductRules.h"
#include "masterdata/forms/FormZL_DWLB.h"
#include "masterdata/forms/FormZL_PY.h"
#include "masterdata/forms/FormZL_SP.h"
#include "masterdata/forms/FormZL_SPLB.h"
#include "masterdata/tests/PickerFixture.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"

#include <QTabBar>

namespace {

using windowtests::childCodes;
using windowtests::chooseNode;
using windowtests::click;
using windowtests::showActive;
using windowtests::typeIntoCell;

// Reads the list's current row, with edits that are not saved yet.
QString value(MasterList &window, const char *field)
{
    return window.list().field(QLatin1String(field)).asString();
}

// Makes the row with that code current, since the delete button and the cell helpers act on the
// current row. False when the chosen node's list does not hold the code.
bool locate(MasterList &window, const QString &code)
{
    return window.list().locate("BM", {code});
}

// The goods categories of the picker fixture with a third level 010101 holding goods, a
// disabled top-level category 03 and goods in 02.
void fillCategories(testing::AccountSet &set)
{
    pickertests::fillMasterData(set);
    set.insert("BM_SPLB", {{"BM", "010101"}, {"MC", "果汁"}, {"FL", "0101"}, {"QY_FLAG", "T"}});
    set.insert("BM_SPLB", {{"BM", "03"}, {"MC", "停用类"}, {"FL", "*"}, {"QY_FLAG", "F"}});
    set.insert("BM_SP", {{"BM", "01010101"}, {"MC", "橙汁"}, {"LB", "010101"}, {"QY_FLAG", "T"}});
    // The 5 is a marker: pushDefaults updates the goods below 01 and then checks that this one, in
    // 02, still has it.
    set.insert("BM_SP", {{"BM", "02000001"}, {"MC", "牙刷"}, {"LB", "02"}, {"QY_FLAG", "T"}, {"FD_LSJ", 5}});
}

} // namespace

class TestCategories : public QObject {
    Q_OBJECT
private slots:
    // The tests find windows and menu openers through the registries, so the module has to be
    // registered before the first of them.
    void initTestCase() { registerMasterData(); }

    void registered()
    {
        for (const char *item : {"ZL_SPLB", "ZL_DWLB"}) {
            const MenuOpener *opener = FindMenuOpener(QLatin1String(item));
            QVERIFY2(opener && ChildWindowRegistered(opener->windowClass), item);
        }
        QCOMPARE(FindMenuOpener("ZL_SPLB")->windowClass, GoodsCategoriesWindow);
        const MenuOpener *pinyin = FindMenuOpener("ZL_PY");
        // The pinyin table opens as a dialog and not as a child window, so its opener carries a
        // function to run instead of a window class to look up.
        QVERIFY(pinyin && pinyin->runDialog);
    }

    // The last failing check wins: prefix, then empty, then "*".
    void codeChecks_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("under 01") << "01" << "0201" << "当前行[编码]的前2位必须是[01]！";
        QTest::newRow("under 101") << "101" << "201" << "当前行[编码]的前3位必须是[101]！";
        // An empty code also lacks the prefix 01, and so does the "*" below; the expected messages
        // show that the more specific check overrides the prefix one.
        QTest::newRow("empty") << "01" << "" << "当前行[编码]还没有填呢！";
        QTest::newRow("star under 01") << "01" << "*" << "当前行[编码]不能为[*]！";
        // "*" as the parent means the top level, where no prefix is demanded.
        QTest::newRow("top level, any code") << "*" << "7" << "";
        QTest::newRow("child") << "101" << "10101" << "";
    }
    void codeChecks()
    {
        QFETCH(QString, parent);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QCOMPARE(CategoryCodeProblem(parent, code), message);
    }

    // A new top-level category of a type follows the type's top-level codes, not their children.
    void topLevelPartnerProposal_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("proposal");
        for (const auto &[name, kind] : {std::pair{"sqlite", int(db::SQLite)}, {"postgresql", int(db::PostgreSQL)}}) {
            // With no category yet the proposal is the type's digit followed by 01, so type 1
            // starts at 101.
            QTest::newRow(qPrintable(QString(name) + " first")) << kind << QStringList() << "101";
            // Were the child counted, the highest code would be 10101 and the proposal 10102; only
            // the top-level 101 counts, which gives 102.
            QTest::newRow(qPrintable(QString(name) + " after a parent")) << kind << QStringList({"101", "10101"}) << "102";
            QTest::newRow(qPrintable(QString(name) + " any code")) << kind << QStringList({"7", "7001"}) << "8";
        }
    }
    void topLevelPartnerProposal()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QStringList, codes);
        QFETCH(QString, proposal);
        testing::AccountSet set(kind);
        // Codes longer than three characters are stored as children: 10101 under 101, and 7001
        // under 700. No category 700 exists, but any parent other than "*" keeps the row out of
        // the top level.
        for (const QString &code : codes)
            set.insert("BM_DWLB", {{"BM", code}, {"MC", code}, {"FL", code.size() > 3 ? code.left(3) : "*"}, {"LX", 1}, {"QY_FLAG", "T"}});
        db::Dataset list(&set.connection());
        QVERIFY(OpenPartnerCategories(list, SupplierType, CategoryLevel{}));
        QString last;
        // The last code has to be read before append, which makes the new empty row current. On an
        // empty list last() fails and the string stays empty, which is the case that proposes 101.
        if (list.last())
            last = list.field("BM").asString();
        QVERIFY(list.append());
        SetNewPartnerCategoryDefaults(list, last, SupplierType, CategoryLevel{});
        QCOMPARE(list.field("BM").asString(), proposal);
        QCOMPARE(list.field("FL").asString(), QString("*"));
    }

    // The tree shows disabled categories; a new row under 01 is 0103 and must begin with 01; the
    // save gives every row the node's level and the tree the new child; categories with
    // children or with goods below them cannot be deleted.
    void goodsCategoriesWindow_data() { testing::addKindRows(); }
    void goodsCategoriesWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillCategories(set);
        // A wrong level on every row, so that the checks after the save show exactly which rows
        // had their level written.
        set.connection().exec("update BM_SPLB set CC=7");
        TFormZL_SPLB window;
        showActive(window);
        QTreeWidgetItem *root = window.tree()->topLevelItem(0);
        QCOMPARE(root->text(0), QString("商品类别"));
        QCOMPARE(childCodes(root), QStringList({"01", "02", "03"}));
        QCOMPARE(window.list().recordCount(), 3);

        chooseNode(window.tree(), "01");
        QCOMPARE(window.currentNode().level, 1);
        click(window, "navInsert");
        // The next number after 0101 and 0102, with the parent's code in front; parent and enabled
        // flag are filled in too.
        QCOMPARE(value(window, "BM"), QString("0103"));
        QCOMPARE(value(window, "FL"), QString("01"));
        QCOMPARE(value(window, "QY_FLAG"), QString("T"));
        // 0201 is not taken, so the cell accepts it. The missing prefix 01 is found at the save,
        // which writes nothing and leaves the row in the grid for correction.
        typeIntoCell(window.grid(), "BM", "0201");
        typeIntoCell(window.grid(), "MC", "酒类");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("当前行[编码]的前2位必须是[01]！"));
        QCOMPARE(value(window, "BM"), QString("0201"));
        QVERIFY(set.scalar("select count(*) from BM_SPLB where BM='0201'").toInt() == 0);
        typeIntoCell(window.grid(), "BM", "0101"); // taken: refused, the cell keeps its value
        QCOMPARE(set.ui().lastText(), QString("该编码已存在!"));
        QCOMPARE(value(window, "BM"), QString("0201"));
        typeIntoCell(window.grid(), "BM", "0103");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        // Saving wrote level 1 to the three rows of the list, including 0101 and 0102, which
        // nobody edited. Category 01 is the node itself and not in its own list, so it keeps the
        // 7.
        QCOMPARE(set.scalar("select count(*) from BM_SPLB where FL='01' and CC=1").toInt(), 3);
        QCOMPARE(set.scalar("select CC from BM_SPLB where BM='01'").toInt(), 7);
        QCOMPARE(childCodes(window.tree()->currentItem()), QStringList({"0101", "0102", "0103"}));

        set.ui().clear();
        QVERIFY(locate(window, "0102")); // goods in the category itself
        click(window, "navDelete");
        QCOMPARE(set.ui().lastText(), QString("请先删除该商品类别所属的商品资料！"));
        // 0101 has both goods and the child 010101. The message is about the child, so the check
        // for lower categories comes before the one for goods.
        QVERIFY(locate(window, "0101")); // a child category first
        click(window, "navDelete");
        QCOMPARE(set.ui().lastText(), QString("请先删除该类别的下级类别！"));
        chooseNode(window.tree(), "0101");
        QVERIFY(locate(window, "010101")); // goods two levels down
        click(window, "navDelete");
        QCOMPARE(set.ui().lastText(), QString("请先删除该商品类别所属的商品资料！"));
        chooseNode(window.tree(), "01");
        QVERIFY(locate(window, "0103"));
        click(window, "navDelete");
        QCOMPARE(window.list().recordCount(), 2);
        // The row leaves the grid when deleted, but the database row goes only with the save.
        click(window, "tbSave");
        QCOMPARE(set.scalar("select count(*) from BM_SPLB where BM='0103'").toInt(), 0);

        chooseNode(window.tree(), "*");
        QVERIFY(locate(window, "01"));
        click(window, "navInsert");
        // The number follows the highest code of the list, the disabled 03, and not the current
        // row 01; disabled categories keep their codes reserved.
        QCOMPARE(value(window, "BM"), QString("04"));
        // Drops the new row, so that changing the node and closing the window raise no question.
        window.list().cancel();
        if (!testing::ScreenshotFolder().isEmpty()) {
            chooseNode(window.tree(), "01");
            window.resize(1180, 620);
            QApplication::processEvents();
            QVERIFY(testing::SaveScreenshot(window, "FormZL_SPLB"));
        }
        QVERIFY(window.close());
    }

    // 新增类别 of the goods master's tree opens this window through the registry.
    void openedFromTheGoodsMaster()
    {
        testing::AccountSet set(db::SQLite);
        fillCategories(set);
        TFormZL_SP goods;
        showActive(goods);
        // The question comes up while the node is being chosen, so its answer has to be ready
        // before chooseNode.
        set.ui().answer(ui::Answer::Yes);
        chooseNode(goods.tree(), AddNewCodeNode);
        QCOMPARE(set.ui().lastText(), QString("您确信要新增类别吗?"));
        // The window is fetched by its registered name, and the cast proves that the goods master
        // opened the real category window under that name.
        QWidget *categories = ChildWindowInstance(GoodsCategoriesWindow);
        QVERIFY(qobject_cast<TFormZL_SPLB *>(categories));
        QVERIFY(categories->close());
        QVERIFY(goods.close());
    }

    // 更新 from the root reaches the goods of every depth below each category with the values
    // the grid shows, saved or not; a category with all cells empty runs nothing.
    void pushDefaults_data() { testing::addKindRows(); }
    void pushDefaults()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillCategories(set);
        TFormZL_SPLB window;
        showActive(window);
        QVERIFY(locate(window, "01"));
        typeIntoCell(window.grid(), "FD_LSJ", "20");
        typeIntoCell(window.grid(), "TCL_JE", "1.5");
        typeIntoCell(window.grid(), "JFGZ", "A1");
        QVERIFY(window.list().hasUnsavedChanges());
        // One statement for each category that has a value: only 01 was filled in, so there is one
        // update even though three categories are listed.
        QCOMPARE(CategoryDefaultsUpdates(window.list()).size(), 1); // 02 and 03 are empty

        // Answering no must leave the goods untouched: FD_LSJ is still null before the second try.
        set.ui().answer(ui::Answer::No);
        click(window, "tbUpdate");
        QCOMPARE(set.ui().lastText(), QString("您确信要更新商品资料中的[价格生成幅度]、[提成率]及[积分规则]吗?"));
        QVERIFY(set.scalar("select FD_LSJ from BM_SP where BM='01010001'").isNull());
        set.ui().answer(ui::Answer::Yes);
        click(window, "tbUpdate");
        QCOMPARE(set.ui().lastText(), QString("更新成功！"));
        // One product from 0101, one from 0102 and one from 010101, so both levels below 01 are
        // covered though only 01 carries the values.
        for (const char *goods : {"01010001", "01020001", "01010101"}) {
            QCOMPARE(set.scalar("select FD_LSJ from BM_SP where BM=:bm", {{"bm", goods}}).toDouble(), 20.0);
            QCOMPARE(set.scalar("select TCL_JE from BM_SP where BM=:bm", {{"bm", goods}}).toDouble(), 1.5);
            QCOMPARE(set.scalar("select JFGZ from BM_SP where BM=:bm", {{"bm", goods}}).toString(), QString("A1"));
            // FD_PFJ was left empty in the grid. An empty cell is left out of the update, so it
            // does not overwrite what the goods have.
            QVERIFY(set.scalar("select FD_PFJ from BM_SP where BM=:bm", {{"bm", goods}}).isNull());
        }
        QCOMPARE(set.scalar("select FD_LSJ from BM_SP where BM='02000001'").toDouble(), 5.0);
        QVERIFY(window.list().hasUnsavedChanges()); // the categories themselves wait for 保存
        // The push saved the goods but not the category rows, so closing asks about them and needs
        // a yes.
        set.ui().answer(ui::Answer::Yes);
        QVERIFY(window.close());
    }

    // A failing statement leaves every goods row as it was.
    void pushIsAllOrNothing_data() { testing::addKindRows(); }
    void pushIsAllOrNothing()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillCategories(set);
        const QList<CategoryDefaultsUpdate> updates = {
            {"update BM_SP set FD_LSJ=:v where LB like :lb", {{"v", 9}, {"lb", "01%"}}},
            {"update BM_SP set NO_SUCH_COLUMN=1 where LB like :lb", {{"lb", "02%"}}}};
        const Outcome pushed = PushCategoryDefaults(set.connection(), updates);
        QVERIFY(!pushed);
        QVERIFY(!pushed.message().isEmpty());
        QVERIFY(set.scalar("select FD_LSJ from BM_SP where BM='01010001'").isNull());
    }

    // A type without categories gets its first one when its tab is shown; under 101 the first
    // child is 10101 and 201 is refused; CC is set from the node's level on every save; a
    // category with children stays.
    void partnerCategoriesWindow_data() { testing::addKindRows(); }
    void partnerCategoriesWindow()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        // Leaves type 2 without a category, so that showing its tab later has to create the first
        // one.
        set.connection().exec("delete from BM_DWLB where LX=2");
        // Wrong levels again, to show which rows a save corrects. Category 102 is added afterwards
        // and is disabled, yet the tree must list it.
        set.connection().exec("update BM_DWLB set CC=5");
        set.insert("BM_DWLB", {{"BM", "102"}, {"MC", "停用"}, {"FL", "*"}, {"LX", 1}, {"QY_FLAG", "F"}});
        TFormZL_DWLB window;
        showActive(window);
        QCOMPARE(window.partnerType(), 1);
        QCOMPARE(window.tree()->topLevelItem(0)->text(0), QString("供货商类别"));
        QCOMPARE(childCodes(window.tree()->topLevelItem(0)), QStringList({"101", "102"}));

        chooseNode(window.tree(), "101");
        click(window, "navInsert");
        // Below 101 the proposal is the parent's code plus 01, and the new row takes the partner
        // type of the tab.
        QCOMPARE(value(window, "BM"), QString("10101"));
        QCOMPARE(window.list().field("LX").asInteger(), 1);
        typeIntoCell(window.grid(), "BM", "201");
        typeIntoCell(window.grid(), "MC", "甲类");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("当前行[编码]的前3位必须是[101]！"));
        typeIntoCell(window.grid(), "BM", "10101");
        click(window, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select CC from BM_DWLB where BM='10101'").toInt(), 1);
        QCOMPARE(set.scalar("select FL from BM_DWLB where BM='10101'").toString(), QString("101"));

        chooseNode(window.tree(), "*");
        click(window, "tbSave"); // nothing typed: the levels are still set
        // The save at the root wrote level 0 to the top categories of type 1. Category 301 belongs
        // to type 3, is not in this list and keeps its 5.
        QCOMPARE(set.scalar("select CC from BM_DWLB where BM='101'").toInt(), 0);
        QCOMPARE(set.scalar("select CC from BM_DWLB where BM='301'").toInt(), 5);
        QVERIFY(locate(window, "101"));
        click(window, "navDelete");
        QCOMPARE(set.ui().lastText(), QString("请先删除该类别的下级类别！"));

        window.typeTabs()->setCurrentIndex(1);
        QCOMPARE(window.partnerType(), 2);
        // Changing the tab alone stored this category; no save was clicked. Its code is the type's
        // digit and 01.
        QCOMPARE(set.scalar("select MC from BM_DWLB where BM='201' and LX=2").toString(), QString("第一类"));
        QCOMPARE(window.list().recordCount(), 1);
        click(window, "navInsert");
        QCOMPARE(value(window, "BM"), QString("202"));
        // The question comes with the tab change below. After the no, the tab still changes and
        // 202 is discarded, leaving 201 as the only category of type 2.
        set.ui().answer(ui::Answer::No); // leave the tab: the new row is dropped
        window.typeTabs()->setCurrentIndex(0);
        QCOMPARE(window.partnerType(), 1);
        QCOMPARE(set.scalar("select count(*) from BM_DWLB where LX=2").toInt(), 1);
        QVERIFY(window.close());
    }

    // An empty initial is saved and then contributes nothing; a corrected one is used; a
    // duplicate character is refused by the database, writes nothing and keeps the rows.
    void pinyinTable_data() { testing::addKindRows(); }
    void pinyinTable()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        pickertests::fillMasterData(set);
        TFormZL_PY dialog;
        showActive(dialog);
        PinyinList &list = *dialog.initials();
        click(list, "navInsert");
        typeIntoCell(list.grid(), "HZ", "丂");
        click(list, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select count(*) from GG_HZ where HZ='丂'").toInt(), 1);
        // 丂 is stored without an initial and is passed over, while 牛 still gives its N.
        QCOMPARE(PinyinInitials("丂牛"), QString("N"));
        typeIntoCell(list.grid(), "SZM", "B");
        click(list, "tbSave");
        // The corrected initial counts right after the save, in the same session, so
        // PinyinInitials must not go on using values read earlier.
        QCOMPARE(PinyinInitials("丂牛"), QString("BN"));

        click(list, "navInsert");
        typeIntoCell(list.grid(), "HZ", "丂");
        typeIntoCell(list.grid(), "SZM", "X");
        click(list, "tbSave");
        QCOMPARE(set.ui().lastText(), QString("汉字[丂]已存在！")); // the key in words, not the driver's text
        // The saved row and the refused duplicate: the grid keeps what was typed, still unsaved,
        // so it can be corrected.
        QCOMPARE(list.list().recordCount(), 2);
        QVERIFY(list.list().hasUnsavedChanges());
        QCOMPARE(set.scalar("select SZM from GG_HZ where HZ='丂'").toString(), QString("B"));
        // The no keeps the dialog open with its rows, the yes further down gives them up and
        // closes it; both go through reject, the way Escape does.
        set.ui().answer(ui::Answer::No);
        dialog.reject();
        QCOMPARE(set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        QVERIFY(dialog.isVisible());
        set.ui().answer(ui::Answer::Yes);
        dialog.reject();
        QVERIFY(!dialog.isVisible());
    }
};

// Creates the QApplication and runs the private slots in the order they are declared; a slot
// ending in _data feeds the test of the same name. The moc include belongs to the Q_OBJECT class
// above.
QTEST_MAIN(TestCategories)
#include "tst_categories.moc"
