/*
 * Drives the partner window and the rules behind it through Qt Test. Each test builds its own
 * account set, usually seeds it with fillPartners, and then opens the window or calls the rule
 * functions directly. Clicks, typed keys and tree selections go in as an operator would give them.
 * Results are read back from the window's dataset and grid, from the message texts recorded by the
 * account set, and from the tables by separate queries. Order matters: rights, stored settings and
 * seed rows come before the window is constructed, and an answer to a question is queued before
 * the action that asks it.
 */
#include "core/CategoryTree.h"
#include "core/PartnerBalances.h"
#include "core/Rights.h"
#include "core/Paging.h"
#include "core/WindowRegistry.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/forms/FormZL_WLDW.h"
#include "masterdata/tests/PickerFixture.h"
#include "masterdata/tests/WindowDriving.h"
#include "testing/Compare.h"
#include "testing/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Expected inside the message of a refused save. The test looks for it with contains(), so the
// message may carry further text around it.
const QString ChangedUnderneath = QStringLiteral("记录已被其他用户修改或删除，请重新打开后再保存");

// Categories: suppliers 101 (empty) and 102 > 10201, dealers 201, members 301, customers 401;
// the supplier 1020101 with receivable 100 and advance 50, two dealers and a customer.
void fillPartners(testing::AccountSet &set)
{
    VERIFY_OK(StoreDictionary(set.connection(), testing::ShippedDictionary(), "GG_TB_ZB", "GG_TB_MX"));
    // Each tuple is code, name, parent and type, with "*" as the parent of a top-level category.
    // 102 is the one with a child, which makes it the case for refused inserts. Three categories
    // share a name, so tests pick nodes by code.
    const QList<std::tuple<const char *, const char *, const char *, int>> categories = {
        {"101", "原料", "*", 1}, {"102", "包装", "*", 1}, {"10201", "纸箱", "102", 1},
        {"201", "一类", "*", 2}, {"301", "一类", "*", 3}, {"401", "一类", "*", 4}};
    for (const auto &[bm, mc, fl, type] : categories)
        set.insert("BM_DWLB", {{"BM", bm}, {"MC", QString::fromUtf8(mc)}, {"FL", fl}, {"LX", type}, {"QY_FLAG", "T"}});
    // The seeded balances agree with each other: receivable 100 less advance 50 gives net 50.
    // Later expectations build on these numbers, for example 400 and 350 after a delivery of 300,
    // so changing one means recalculating them all.
    set.insert("BM_WLDW", {{"BM", "1020101"}, {"MC", "甲纸业"}, {"DWLX", 1}, {"LB", "10201"}, {"QY_FLAG", "T"},
                           {"YINSYE", 100}, {"YUSYE", 50}, {"WLYE", 50}, {"DH", "111"}});
    // Two dealers are needed because the delete test puts the first one in a document and removes
    // the second.
    for (const auto &[bm, mc] : {std::pair{"2010001", "乙经销商"}, {"2010002", "丙经销商"}})
        set.insert("BM_WLDW", {{"BM", bm}, {"MC", QString::fromUtf8(mc)}, {"DWLX", 2}, {"LB", "201"}, {"QY_FLAG", "T"}});
    // This customer occupies 4010001, so the next code under category 401 is 4010002, which the
    // new-row test expects.
    set.insert("BM_WLDW", {{"BM", "4010001"}, {"MC", "戊客户"}, {"DWLX", 4}, {"LB", "401"}, {"QY_FLAG", "T"}});
    // The new-row test for members relies on these levels for its expected level 02 and discount
    // 98.
    pickertests::insertMemberLevels(set);
}

// Picks a tree node by its stored code, not by its caption, and lets queued work finish before
// returning. Command nodes such as RefreshTreeNode go the same way, so an answer to their question
// must be queued before this call.
void chooseNode(TFormZL_WLDW &window, const QString &data)
{
    windowtests::chooseNode(window.tree(), data);
    QCoreApplication::processEvents(); // the command nodes run queued
}

// Keyboard focus in Qt belongs to the active window, so tests that check focus or type into
// editors must wait here first.
void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Checks the button before clicking, because a click on a disabled button has no effect and the
// test would then fail at some later, unrelated line. A failed QVERIFY returns from this helper
// alone; the calling test runs on, already marked as failed.
void click(QAbstractButton *button)
{
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types into the grid's cell as the operator does: the cell's editor, the text (as an input
// method hands it over), Enter.
void typeIntoCell(grid::DataGrid *grid, int row, const QString &field, const QString &text)
{
    const QModelIndex index = grid->model()->index(row, grid->columnOf(field));
    // Opening a cell editor needs focus, so tests that did not show the window themselves have it
    // shown here on the first typed cell.
    if (!grid->window()->isActiveWindow())
        showActive(*grid->window());
    grid->setFocus();
    grid->setCurrentIndex(index);
    grid->edit(index);
    // Item views create their cell editors as children of the viewport, which is why the search
    // starts there and not at the grid.
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY2(editor, qPrintable(field));
    // Selecting first makes insert() replace the old content: typing 80 over 50.00 gives 80 and
    // not a mixture of both.
    editor->selectAll();
    editor->insert(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Waiting until the editor is gone also keeps the next call from finding this old editor
    // instead of its own.
    QTRY_VERIFY(!grid->viewport()->findChild<QLineEdit *>()); // the delegate commits on the next loop pass
}

// Returns the formatted text the operator sees, such as "400.00", not the stored number. Rows
// count from 0 here while recNo() counts from 1, so callers holding a record number pass recNo() -
// 1.
QString cellText(grid::DataGrid *grid, int row, const QString &field)
{
    return grid->model()->index(row, grid->columnOf(field)).data().toString();
}

// A sales delivery of 300 unpaid approved for the partner, as the document windows do it.
void approveDelivery(db::Connection &connection, const QString &partner, double unpaid)
{
    // The transaction starts before the row is read, so the read, the balance change and the write
    // form one unit that ends with the commit.
    db::Transaction approval(connection);
    db::Dataset row(&connection);
    QVERIFY(row.open("select * from BM_WLDW where BM=:bm", {{"bm", partner}}));
    // With these flags the amount is added to the receivable and the net follows. For the seeded
    // supplier and 300, YINSYE goes from 100 to 400 and WLYE from 50 to 350.
    QVERIFY(UpdatePartnerBalance(row, "YINSYE", true, false, unpaid));
    QVERIFY2(row.updateBatch(), qPrintable(row.lastError()));
    QVERIFY(approval.commit());
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without the suffix. No window or account set is kept in the class, so a
// test that depends on the page size or the sum row stores that setting itself before opening its
// window.
class TestPartnerWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, because windows are looked up by registered name, both from
    // the menu and from the tree's command node.
    void initTestCase() { registerMasterData(); }

    // The menu item opens the single window through the registry.
    void openedFromTheMenu()
    {
        testing::AccountSet set(db::SQLite);
        fillPartners(set);
        const MenuOpener *opener = FindMenuOpener("ZL_WLDW");
        QVERIFY(opener);
        QWidget *window = ShowChildWindow(opener->windowClass);
        QVERIFY(qobject_cast<TFormZL_WLDW *>(window));
        // Comparing the pointers proves that the second request returned the existing window and
        // did not build another one.
        QCOMPARE(ShowChildWindow(opener->windowClass), window);
        window->close();
    }

    // The type buttons follow the rights; the first allowed of 供货商, VIP会员, 普通客户 opens.
    void typeButtonsFollowRights_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("enabled"); // the enabled buttons, by type
        for (const auto &[kind, name] : {std::pair{int(db::SQLite), "sqlite"}, {int(db::PostgreSQL), "postgresql"}}) {
            // HY_BJ alone opens neither suppliers (type 1) nor dealers and members (types 2 and
            // 3), so type 4 is the one button left.
            QTest::addRow("%s no SEE_GHS, no HY_SEE", name) << kind << "'HY_BJ'" << 4 << "4";
            QTest::addRow("%s no HY_SEE", name) << kind << "'SEE_GHS'" << 1 << "14";
            // Dealers (2) become available together with members (3), yet the window opens on 3,
            // since dealers take no part in the choice of the opening type.
            QTest::addRow("%s no SEE_GHS", name) << kind << "'HY_SEE'" << 3 << "234";
        }
    }
    void typeButtonsFollowRights()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, rights);
        QFETCH(int, type);
        QFETCH(QString, enabled);
        testing::AccountSet set(kind);
        fillPartners(set);
        // The login must come before the window is constructed: the opening type is already
        // settled by the time the constructor returns.
        set.loginEmployee("0001", "张三", {}, {}, {}, {}, rights);
        TFormZL_WLDW window;
        QCOMPARE(window.partnerType(), type);
        QVERIFY(window.typeButton(type)->isChecked());
        // The expected string lists the enabled types as single digits. For "14" the loop wants
        // types 1 and 4 enabled and 2 and 3 disabled.
        for (int t = 1; t <= 4; ++t)
            QCOMPARE(window.typeButton(t)->isEnabled(), enabled.contains(QString::number(t)));
        QCOMPARE(window.tree()->topLevelItem(0)->text(0), PartnerTypeCaption(type) + "类别");
    }

    // A new row under a leaf category takes the type's defaults; members the level of the
    // largest discount, ties to the lowest code.
    void newRowDefaults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("priceType");
        QTest::addColumn<QVariant>("discount");
        QTest::addColumn<QVariant>("level");
        QTest::addColumn<QString>("flags"); // SB_FLAG, SJ_FLAG
        for (const auto &[kind, name] : {std::pair{int(db::SQLite), "sqlite"}, {int(db::PostgreSQL), "postgresql"}}) {
            // A code is the category followed by a four-digit number. Nothing is seeded under 101,
            // so the first code is 1010001. Suppliers get neither price type nor discount, and an
            // empty QVariant stands for null.
            QTest::addRow("%s supplier", name) << kind << 1 << "101" << "1010001" << QVariant() << QVariant() << QVariant() << "FF";
            QTest::addRow("%s customer", name) << kind << 4 << "401" << "4010002" << QVariant("零售价") << QVariant(100.0)
                                               << QVariant() << "FF";
            // Members differ from customers in three ways: the level is filled, the discount is 98
            // instead of 100, and the first of the two flags is T.
            QTest::addRow("%s member", name) << kind << 3 << "301" << "3010001" << QVariant("零售价") << QVariant(98.0)
                                             << QVariant("02") << "TF";
        }
    }
    void newRowDefaults()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, type);
        QFETCH(QString, category);
        QFETCH(QString, code);
        QFETCH(QVariant, priceType);
        QFETCH(QVariant, discount);
        QFETCH(QVariant, level);
        QFETCH(QString, flags);
        testing::AccountSet set(kind);
        fillPartners(set);
        TFormZL_WLDW window;
        // The type comes before the category, because the tree shows the categories of the type in
        // force.
        click(window.typeButton(type));
        chooseNode(window, category);
        click(window.button("navInsert"));
        db::Dataset &row = window.SQL_WLDW;
        QCOMPARE(row.state(), db::DatasetState::Insert);
        QCOMPARE(row["BM"].asString(), code);
        QCOMPARE(row["LB"].asString(), category);
        QCOMPARE(row["DWLX"].asInteger(), type);
        QCOMPARE(row["XYTS"].asInteger(), 360);
        QCOMPARE(row["DJRQ"].asDate(), ServerToday);
        QCOMPARE(row["QY_FLAG"].asString(), QString("T"));
        QCOMPARE(row["SB_FLAG"].asString() + row["SJ_FLAG"].asString(), flags);
        // Null is mapped to an empty QVariant so that a missing value is told apart from an empty
        // text or a zero. The other branch converts to the same type as the expected value, which
        // the comparison needs.
        QCOMPARE(row["SYJG"].value().isNull() ? QVariant() : QVariant(row["SYJG"].asString()), priceType);
        QCOMPARE(row["SYZK"].value().isNull() ? QVariant() : QVariant(row["SYZK"].asFloat()), discount);
        QCOMPARE(row["HYJB"].value().isNull() ? QVariant() : QVariant(row["HYJB"].asString()), level);
        QCOMPARE(cellText(window.grid(), row.recNo() - 1, "DJRQ"), ServerToday.toString("yyyy-MM-dd"));
        // Typed into the grid: the name's initials, then the save writes the row.
        typeIntoCell(window.grid(), row.recNo() - 1, "MC", "新单位");
        // The initials follow from the name as soon as the cell is committed: 新, 单 and 位 give X, D
        // and W.
        QCOMPARE(row["JP"].asString(), QString("XDW"));
        click(window.button("tbSave"));
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        // Reads the table through a query of its own, so the name is proved to be stored and not
        // just held in the window's dataset.
        QCOMPARE(set.scalar("select MC from BM_WLDW where BM=:bm", {{"bm", code}}).toString(), QString("新单位"));
    }

    // Inserting is refused at the root and at a category with sub-categories, naming the node;
    // a row without category and code names the code and writes nothing.
    void insertAndSaveChecks_data() { testing::addKindRows(); }
    void insertAndSaveChecks()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillPartners(set);
        TFormZL_WLDW window;
        QCOMPARE(window.partnerType(), 1);
        // No node has been chosen yet, so the root is current and the message asks for a category
        // in general.
        click(window.button("navInsert"));
        QCOMPARE(set.ui().lastText(), QString("请先在左侧窗口中选择具体的[供货商类别]！"));
        chooseNode(window, "102");
        // The caption is read from the tree because the message quotes it; the test then holds
        // whatever format the caption has.
        const QString parentText = window.tree()->currentItem()->text(0);
        click(window.button("navInsert"));
        QCOMPARE(set.ui().lastText(), "请先在左侧窗口中选择[" + parentText + "]的最下一级类别！");
        // Category 102 lists the one supplier of its child 10201. A count of 2 would mean that a
        // refused insert had still added a row.
        QCOMPARE(window.SQL_WLDW.recordCount(), 1);

        chooseNode(window, "10201");
        click(window.button("navInsert"));
        window.SQL_WLDW["BM"].clear();
        window.SQL_WLDW["LB"].clear();
        // Moves off the incomplete row before saving. The later check for record 2 then proves
        // that the save went back to the offending row.
        window.SQL_WLDW.first();
        click(window.button("tbSave"));
        QCOMPARE(set.ui().lastText(), QString("当前行[编码]还没有填呢！"));
        QCOMPARE(window.SQL_WLDW.recNo(), 2);
        QCOMPARE(set.scalar("select count(*) from BM_WLDW where DWLX=1").toInt(), 1);
        // The incomplete row is still pending, so close() asks its question during the call. The
        // answer No makes close() return false and the window stays.
        set.ui().answer(ui::Answer::No); // 数据还没有保存，您确信要退出吗？
        QVERIFY(!window.close());
    }

    // A supplier in a document and (the mended fault) a dealer in a document stay; an unused
    // dealer goes at the next save.
    void deleteChecksUse_data() { testing::addKindRows(); }
    void deleteChecksUse()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillPartners(set);
        // Both document lines refer to partners by code in DWBM. The dealer 2010002 is left out on
        // purpose as the one that may be deleted.
        set.insert("QCWLD_MX", {{"ID", "QC1"}, {"XH", 1}, {"DWBM", "1020101"}});
        set.insert("QCWLD_MX", {{"ID", "QC1"}, {"XH", 2}, {"DWBM", "2010001"}});
        TFormZL_WLDW window;
        click(window.button("navDelete"));
        QCOMPARE(set.ui().lastText(), QString("该[往来单位]在[期初往来余额明细]中已使用，不能删除！"));
        QCOMPARE(window.SQL_WLDW.recordCount(), 1);
        click(window.typeButton(DealerType));
        QCOMPARE(window.SQL_WLDW.recordCount(), 2);
        click(window.button("navDelete"));
        QCOMPARE(set.ui().lastText(), QString("该[往来单位]在[期初往来余额明细]中已使用，不能删除！"));
        // Goes to the last dealer, 2010002, which no document uses.
        window.SQL_WLDW.last();
        click(window.button("navDelete"));
        // The deletion first takes effect in the loaded list; the table is checked after the save
        // below has written it.
        QCOMPARE(window.SQL_WLDW.recordCount(), 1);
        click(window.button("tbSave"));
        QCOMPARE(set.scalar("select count(*) from BM_WLDW where DWLX=2").toInt(), 1);
    }

    // Without HY_BJ the dealers are shown read-only: no cell, detail or insert edits them.
    void dealersReadOnlyWithoutEditRight()
    {
        testing::AccountSet set(db::SQLite);
        fillPartners(set);
        // HY_SEE makes the dealers visible, and SEE_GHS lets the window open on suppliers, which
        // serve as the editable comparison.
        set.loginEmployee("0001", "张三", {}, {}, {}, {}, "'HY_SEE','SEE_GHS'");
        TFormZL_WLDW window;
        QVERIFY(!window.grid()->isReadOnly());
        click(window.typeButton(DealerType));
        QVERIFY(window.grid()->isReadOnly());
        QVERIFY(!window.findChild<QLineEdit *>("DBEdit_NSBH")->isEnabled());
        // 201 has no sub-categories, so the insert below cannot be turned down because of the
        // category. The button itself stays enabled, as click() requires, and the refusal happens
        // behind it.
        chooseNode(window, "201");
        click(window.button("navInsert"));
        QCOMPARE(window.SQL_WLDW.recordCount(), 2);
        QVERIFY(!HasUnsavedChanges(window.SQL_WLDW));
    }

    // The category nodes narrow the list: "%" all, a code with its sub-categories, "??" none,
    // "@@" the text "%".
    void categoryConditions_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("codes");
        // The full list includes 1010001, which is seeded as disabled: with "全部" the condition
        // does not filter on the enabled flag.
        QTest::newRow("all") << "%" << QStringList{"1010001", "1019999", "1020101", "1029999"};
        // The match is on the partner's category, not on its own code. 1020101 belongs to 10201
        // below 102 and is found, while 1029999 begins with 102 but has another category and is
        // not.
        QTest::newRow("102 and below") << "102" << QStringList{"1020101"};
        QTest::newRow("none") << "??" << QStringList{"1019999"};
        // This category is literally the text "%", so it needs a marker of its own; passing "%"
        // would select the whole list.
        QTest::newRow("percent text") << "@@" << QStringList{"1029999"};
    }
    void categoryConditions()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, codes);
        testing::AccountSet set(db::SQLite);
        fillPartners(set);
        set.insert("BM_WLDW", {{"BM", "1010001"}, {"MC", "停用"}, {"DWLX", 1}, {"LB", "101"}, {"QY_FLAG", "F"}});
        set.insert("BM_WLDW", {{"BM", "1019999"}, {"MC", "无类"}, {"DWLX", 1}});
        set.insert("BM_WLDW", {{"BM", "1029999"}, {"MC", "百分"}, {"DWLX", 1}, {"LB", "%"}});
        db::Dataset list(&set.connection());
        PageState paging;
        QVERIFY(LoadPartnerPage(list, paging, PartnerWindowCondition(SupplierType, category, "全部", {})));
        // The comparison covers order as well as content, so the page has to come sorted by code.
        QCOMPARE(pickertests::shownCodes(list), codes);
    }

    // An imported row gets the category unless the root is chosen, the type and enabled; no code.
    void importedRowDefaults_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QVariant>("lb");
        QTest::newRow("a category") << "101" << QVariant("101");
        QTest::newRow("the root") << "%" << QVariant();
    }
    void importedRowDefaults()
    {
        QFETCH(QString, category);
        QFETCH(QVariant, lb);
        testing::AccountSet set(db::SQLite);
        db::Dataset list(&set.connection());
        // The impossible condition loads no rows but still gives the dataset its columns, which is
        // enough to append one.
        QVERIFY(list.open("select * from BM_WLDW where 1=0"));
        // The handler must be in place before append(), since it runs as part of creating the row.
        list.onNewRecord = [&](db::Dataset &row) { SetImportedPartnerDefaults(row, category, SupplierType); };
        QVERIFY(list.append());
        QCOMPARE(list["LB"].value().isNull() ? QVariant() : QVariant(list["LB"].asString()), lb);
        QCOMPARE(list["DWLX"].asInteger(), 1);
        QCOMPARE(list["QY_FLAG"].asString(), QString("T"));
        QVERIFY(list["BM"].value().isNull());
    }

    // 刷新列表 rebuilds the tree under the type's caption; 新增类别 opens the categories window
    // through the registry.
    void treeCommands()
    {
        testing::AccountSet set(db::SQLite);
        fillPartners(set);
        TFormZL_WLDW window;
        // Starts away from the root, so that finding the root current after the refresh shows that
        // the selection was reset.
        chooseNode(window, "10201");
        set.ui().answer(ui::Answer::Yes);
        chooseNode(window, RefreshTreeNode);
        QCOMPARE(set.ui().shown().first().text, QString("您确信要刷新列表吗?"));
        QCOMPARE(window.tree()->topLevelItem(0)->text(0), QString("供货商类别"));
        QCOMPARE(window.tree()->currentItem(), window.tree()->topLevelItem(0));
        QCOMPARE(window.SQL_WLDW.recordCount(), 1);
        set.ui().answer(ui::Answer::Yes);
        chooseNode(window, AddNewCodeNode);
        QWidget *categories = ChildWindowInstance("TFormZL_DWLB");
        QVERIFY(categories && categories->isVisible());
        // A command node does not become the category in force: the window still filters by "%",
        // as the refresh left it.
        QCOMPARE(window.currentCategory(), QString("%"));
        categories->close();
    }

    // With page size 20 typing waits for Enter, which loads page 1; with paging off every
    // change reloads and Enter moves on.
    void searchWithAndWithoutPaging_data() { testing::addKindRows(); }
    void searchWithAndWithoutPaging()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillPartners(set);
        // Adding 10 to the counter gives the codes 4010011 to 4010035. With the seeded 4010001
        // there are 26 customers, which makes pages of 20 and 6 rows.
        for (int i = 1; i <= 25; ++i)
            set.insert("BM_WLDW", {{"BM", QString("40100%1").arg(i + 10)}, {"MC", QString("客户%1").arg(i)}, {"DWLX", 4}, {"LB", "401"}});
        StorePickerPageSize(PartnerWindowForm, 20);
        TFormZL_WLDW window;
        showActive(window);
        click(window.typeButton(CustomerType));
        QCOMPARE(window.SQL_WLDW.recordCount(), 20);
        click(window.pagingBar()->nextButton());
        QCOMPARE(window.paging().page, 2);
        QCOMPARE(window.SQL_WLDW.recordCount(), 6);
        window.filterContent()->setFocus();
        QTest::keyClicks(window.filterContent(), "4010001");
        // Still the six rows of page 2, because the typed text has not been applied yet.
        QCOMPARE(window.SQL_WLDW.recordCount(), 6);
        QTest::keyClick(window.filterContent(), Qt::Key_Return);
        // The page number has to go back to 1, as a filter with a single hit has no second page.
        QCOMPARE(window.paging().page, 1);
        QCOMPARE(pickertests::shownCodes(window.SQL_WLDW), QStringList{"4010001"});

        // Zero switches paging off. The value is taken when the field loses focus, so the test
        // leaves it with Tab.
        window.pageSizeEdit()->setText("0");
        window.pageSizeEdit()->setFocus();
        QTest::keyClick(window.pageSizeEdit(), Qt::Key_Tab);
        QCOMPARE(window.paging().pageSize, 0);
        window.filterContent()->clear();
        QCOMPARE(window.SQL_WLDW.recordCount(), 26);
        QTest::keyClicks(window.filterContent(), "401002");
        // Of the 26 codes, 4010020 to 4010029 contain 401002, which makes ten.
        QCOMPARE(window.SQL_WLDW.recordCount(), 10);
        QTest::keyClick(window.filterContent(), Qt::Key_Return);
        QVERIFY(QApplication::focusWidget() != window.filterContent());
        window.close();
        QCOMPARE(DefaultIni->readInteger(PartnerWindowForm, "PageSize"), 0);
    }

    // An approval moves the balances; the window shows them with two decimals and the footer
    // sums agree. The administrator's correction recomputes the net and is logged.
    void balancesShownAndCorrected_data() { testing::addKindRows(); }
    void balancesShownAndCorrected()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillPartners(set);
        // A payable of 20 counts against the net, so this supplier stands at -20. Together with
        // 350 from the first one the footer must show 330.
        set.insert("BM_WLDW", {{"BM", "1020102"}, {"MC", "乙纸业"}, {"DWLX", 1}, {"LB", "10201"}, {"YINFYE", 20}, {"WLYE", -20}});
        // The delivery is approved before the window opens, so the window loads the new balances
        // at once.
        approveDelivery(set.connection(), "1020101", 300);
        DefaultIni->writeBool(PartnerWindowForm, "ShowSum", true);
        TFormZL_WLDW window;
        showActive(window);
        chooseNode(window, "10201");
        grid::DataGrid *grid = window.grid();
        QCOMPARE(cellText(grid, 0, "YINSYE"), QString("400.00"));
        QCOMPARE(cellText(grid, 0, "WLYE"), QString("350.00"));
        QVERIFY(grid->isFooterVisible());
        QCOMPARE(grid->footerText(grid->columnOf("WLYE")), QString("330.00"));
        QCOMPARE(grid->footerText(grid->columnOf("YINSYE")), QString("400.00"));
        // Under the name column the footer shows the number of rows, here two, instead of a sum.
        QVERIFY(grid->footerText(grid->columnOf("MC")).contains("2"));
        QCOMPARE(grid->columnTitle(grid->columnOf("WLYE")), QString("往来余额|合计"));

        // The net is calculated from the other balances and therefore cannot be typed, while the
        // advance can.
        QVERIFY(grid->isColumnReadOnly(grid->columnOf("WLYE")));
        QVERIFY(!grid->isColumnReadOnly(grid->columnOf("YUSYE")));
        typeIntoCell(grid, 0, "YUSYE", "80");
        // Receivable 400 less the new advance of 80 gives 320, shown before any save.
        QCOMPARE(cellText(grid, 0, "WLYE"), QString("320.00"));
        // Eleven integer digits are one too many. The entry is refused with a message and the
        // field keeps the 80 typed before.
        typeIntoCell(grid, 0, "YUSYE", "12345678901");
        QVERIFY(set.ui().lastText().contains("YUSYE") || set.ui().lastText().contains("预收账款"));
        QCOMPARE(window.SQL_WLDW["YUSYE"].asFloat(), 80.0);
        click(window.button("tbSave"));
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select WLYE from BM_WLDW where BM='1020101'").toDouble(), 320.0);
        // The log holds the value before the first correction and the one saved, so 50.00 to 80.00
        // appears in one entry.
        QCOMPARE(set.scalar("select count(*) from GG_LOG where CONTENT like :c", {{"c", "%甲纸业(1020101)[预收账款] 50.00 -> 80.00%"}}).toInt(), 1);
    }

    // Typed balances hold 10 integer digits and 2 decimals; operators other than the
    // administrator cannot type them at all.
    void typedBalances_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("plain") << "80" << true;
        // The largest value that fits. The next two rows each break one limit, first the integer
        // digits and then the decimals.
        QTest::newRow("ten digits, two decimals") << "9999999999.99" << true;
        QTest::newRow("eleven digits") << "12345678901" << false;
        QTest::newRow("three decimals") << "1.234" << false;
    }
    void typedBalances()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        testing::AccountSet set(db::SQLite);
        fillPartners(set);
        db::Dataset list(&set.connection());
        QVERIFY(list.open("select * from BM_WLDW where BM='1020101'"));
        LabelPartnerFields(list);
        HookPartnerAmounts(list, true);
        list["YUFYE"].setText(text);
        // The field starts without a prepayment, so a refused text leaves it reading as 0.
        QCOMPARE(list["YUFYE"].asFloat() != 0, taken);
        // A prepayment raises the net: 80 on top of the seeded 50 gives 130. A refused text leaves
        // the net at 50.
        QCOMPARE(list["WLYE"].asFloat(), taken ? 50 + text.toDouble() : 50.0);
        // Hooking the same dataset again with false replaces the administrator's setting and locks
        // the balance fields.
        HookPartnerAmounts(list, false);
        QVERIFY(list["YUFYE"].info().readOnly && list["WLYE"].info().readOnly);
    }

    // A save writes only the changed columns, checked against what was loaded: a balance an
    // approval moved after loading survives a phone number's save; a balance corrected on
    // top of it is refused with the reason and stays pending.
    void saveKeepsConcurrentBalances_data() { testing::addKindRows(); }
    void saveKeepsConcurrentBalances()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillPartners(set);
        TFormZL_WLDW window;
        // The rows must be loaded before the approval below. The window then holds receivable 100
        // and net 50 while the table moves on to 400 and 350.
        chooseNode(window, "10201");
        approveDelivery(set.connection(), "1020101", 300);
        typeIntoCell(window.grid(), 0, "DH", "222");
        click(window.button("tbSave"));
        QCOMPARE(set.ui().lastText(), QString("保存成功！"));
        QCOMPARE(set.scalar("select DH from BM_WLDW where BM='1020101'").toString(), QString("222"));
        // Had the save written all columns, the loaded 100 would have overwritten the approved
        // 400.
        QCOMPARE(set.scalar("select YINSYE from BM_WLDW where BM='1020101'").toDouble(), 400.0);
        QCOMPARE(set.scalar("select WLYE from BM_WLDW where BM='1020101'").toDouble(), 350.0);

        // Correcting the advance also recalculates the net. The net was loaded as 50 but the table
        // now holds 350, so the comparison with the loaded values fails.
        typeIntoCell(window.grid(), 0, "YUSYE", "60");
        click(window.button("tbSave"));
        QVERIFY2(set.ui().lastText().contains(ChangedUnderneath), qPrintable(set.ui().lastText()));
        QVERIFY(window.SQL_WLDW.hasUnsavedChanges());
        QCOMPARE(set.scalar("select YUSYE from BM_WLDW where BM='1020101'").toDouble(), 50.0);
        // The correction was not saved, so it must leave no log entry either.
        QCOMPARE(set.scalar("select count(*) from GG_LOG where CONTENT like '%预收账款%'").toInt(), 0);
        // Drops the correction that is still pending before the window is destroyed.
        window.SQL_WLDW.cancelBatch();
    }

    // The detail pages follow the type; a contact department refills the contact employees;
    // the settings are kept at close.
    void detailPagesAndSettings()
    {
        testing::AccountSet set(db::SQLite);
        fillPartners(set);
        set.insert("BM_BM", {{"BM", "01"}, {"MC", "采购部"}, {"QY_FLAG", "T"}, {"CC", 1}, {"FL", "*"}});
        // BMBM ties the employee to department 01, which is how the second combo box finds him.
        set.insert("BM_YG", {{"BM", "0101"}, {"MC", "李四"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
        TFormZL_WLDW window;
        showActive(window);
        QTabWidget *pages = window.detailPages();
        QCOMPARE(pages->currentWidget(), window.companyPage());
        QCOMPARE(pages->tabText(pages->indexOf(window.companyPage())), QString("供货商详细信息"));
        QVERIFY(!pages->isTabVisible(pages->indexOf(window.memberPage())));
        chooseNode(window, "10201");
        auto *dept = window.findChild<QComboBox *>("DBComboBox_LLBM");
        dept->setCurrentIndex(dept->findData("01"));
        // Qt emits activated() for a choice made by the user and not for setCurrentIndex(), so the
        // signal is sent by hand to start the refill.
        Q_EMIT dept->activated(dept->currentIndex());
        QCOMPARE(window.SQL_WLDW["LLBM"].asString(), QString("01"));
        auto *employee = window.findChild<QComboBox *>("DBComboBox_LLR_Company");
        // findData() gives -1 when nothing matches. Asking for more than 0 also demands that
        // another entry stands before the employee.
        QVERIFY(employee->findData("0101") > 0);
        auto *taxNumber = window.findChild<QLineEdit *>("DBEdit_NSBH");
        QTest::keyClicks(taxNumber, "9131");
        QCOMPARE(window.SQL_WLDW["NSBH"].asString(), QString("9131"));

        // The department and tax number entered above are unsaved, so changing the type asks
        // first. Answering No drops them, and the close at the end can succeed.
        set.ui().answer(ui::Answer::No); // 数据没有保存，现在保存吗？
        click(window.typeButton(MemberType));
        QCOMPARE(set.ui().lastText(), QString("数据没有保存，现在保存吗？"));
        QCOMPARE(pages->currentWidget(), window.memberPage());
        QCOMPARE(pages->tabText(pages->indexOf(window.memberPage())), QString("VIP会员详细信息"));
        // isVisible() is true only when the parents are shown as well, so this relies on the
        // window being open and the member page being in front.
        QVERIFY(window.findChild<QCheckBox *>("DBCheckBox_SJ")->isVisible());
        click(window.typeButton(CustomerType));
        QVERIFY(!window.findChild<QCheckBox *>("DBCheckBox_SJ")->isVisible());
        QVERIFY(window.findChild<QLabel *>("Label_SR")->text().contains("年年月月日日"));
        QTest::mouseClick(window.morePropertyBox(), Qt::LeftButton);
        QVERIFY(!pages->isVisible());
        QTest::mouseClick(window.showSumBox(), Qt::LeftButton);
        QVERIFY(window.grid()->isFooterVisible());
        QVERIFY(window.close());
        // Each default is the opposite of the expected value, so a key that was not written at
        // close would make the check fail.
        QVERIFY(DefaultIni->readBool(PartnerWindowForm, "ShowSum", false));
        QVERIFY(!DefaultIni->readBool(PartnerWindowForm, "MoreProperty", true));
    }

    // The window as the operator sees it, for the record (KV_SCREENSHOT_DIR names the folder).
    void screenshot()
    {
        if (testing::ScreenshotFolder().isEmpty())
            QSKIP("KV_SCREENSHOT_DIR not set");
        testing::AccountSet set(db::SQLite);
        fillPartners(set);
        approveDelivery(set.connection(), "1020101", 300);
        DefaultIni->writeBool(PartnerWindowForm, "ShowSum", true);
        TFormZL_WLDW window;
        window.resize(1280, 720);
        showActive(window);
        chooseNode(window, "10201");
        QVERIFY(testing::SaveScreenshot(window, "FormZL_WLDW"));
    }
};

// Creates the application object and runs the class. The .moc include is needed because a class
// with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestPartnerWindow)
#include "tst_partnerwindow.moc"
