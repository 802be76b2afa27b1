/*
 * Loads the goods and partner category trees from small tables and checks which nodes appear, what
 * data they carry and when the selection signal is sent. A load call fills the top level below one
 * root; sub-categories are read later, when an expand call reaches their parent, and are then kept
 * until a reload is forced. Codes that goods or partners use without a matching category also
 * become nodes, so the tests fill those tables before loading.
 */
#include "core/CategoryTree.h"
#include "core/tests/GridTestTables.h"
#include "testing/AccountSet.h"

#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

namespace {

QStringList childTexts(const QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

QStringList topTexts(const QTreeWidget &tree)
{
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        texts << tree.topLevelItem(i)->text(0);
    return texts;
}

// FL holds the parent's code, or '*' at the top. Category 01 is active with one active and one
// inactive child, and 02 is inactive, so each filter has something to drop. Goods g2, g3 and g4
// belong to no category: an unknown code, an empty one, and "%", which is also the root node's own
// data.
void insertGoodsCategories(testing::AccountSet &set)
{
    set.insert("BM_SPLB", {{"BM", "01"}, {"MC", "食品"}, {"FL", "*"}, {"QY_FLAG", "T"}});
    set.insert("BM_SPLB", {{"BM", "0101"}, {"MC", "饮料"}, {"FL", "01"}, {"QY_FLAG", "T"}});
    set.insert("BM_SPLB", {{"BM", "0102"}, {"MC", "停用"}, {"FL", "01"}, {"QY_FLAG", "F"}});
    set.insert("BM_SPLB", {{"BM", "02"}, {"MC", "百货"}, {"FL", "*"}, {"QY_FLAG", "F"}});
    set.insert("BM_SP", {{"BM", "g1"}, {"LB", "0101"}});
    set.insert("BM_SP", {{"BM", "g2"}, {"LB", "99"}});
    set.insert("BM_SP", {{"BM", "g3"}, {"LB", ""}});
    set.insert("BM_SP", {{"BM", "g4"}, {"LB", "%"}});
}

} // namespace

class TestCategoryTree : public QObject {
    Q_OBJECT
private slots:
    void goodsTreeLoadsItsTopLevelOnly_data() { testing::addKindRows(); }
    void goodsTreeLoadsItsTopLevelOnly()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        insertGoodsCategories(set);
        QTreeWidget tree;
        QSignalSpy changes(&tree, &QTreeWidget::currentItemChanged);
        QVERIFY(LoadCategoryTree(tree, "%", "商品类别", "", "BM_SPLB", true, true));
        QCOMPARE(topTexts(tree), QStringList({"商品类别", "新增类别", "刷新列表"}));
        QTreeWidgetItem *root = tree.topLevelItem(0);
        QCOMPARE(CategoryNodeData(root), QString("%"));
        QCOMPARE(CategoryNodeData(tree.topLevelItem(1)), AddNewCodeNode);
        QCOMPARE(CategoryNodeData(tree.topLevelItem(2)), RefreshTreeNode);
        QStringList children = childTexts(root);
        QCOMPARE(children.first(), QString("01.食品"));
        // Only the real category has a fixed place, at the front. The nodes for uncategorised
        // goods may come in differing order, so they are sorted before comparing.
        children.removeFirst();
        children.sort();
        QCOMPARE(children, QStringList({"99.请归类", "??.请归类", "@@.请归类"}));
        QCOMPARE(tree.currentItem(), root);
        QVERIFY(root->isExpanded());
        QCOMPARE(changes.count(), 0); // filling never reaches the window's handlers

        // The sub-categories come when the node is expanded, once.
        QTreeWidgetItem *food = root->child(0);
        QCOMPARE(food->childCount(), 0);
        // The node has no children yet, so the indicator must be forced; otherwise Qt would draw
        // no arrow and the user could not open it to load them.
        QCOMPARE(food->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        // Plays the part of the window: expanding the node sends itemExpanded, and the handler
        // reads the children.
        connect(&tree, &QTreeWidget::itemExpanded, &tree, [](QTreeWidgetItem *node) {
            ExpandCategory(node, false, "", "BM_SPLB", true);
        });
        tree.expandItem(food);
        // 0102 is missing because its QY_FLAG is F and the last argument asks for active
        // categories only.
        QCOMPARE(childTexts(food), QStringList({"0101.饮料"}));
        QCOMPARE(CategoryNodeData(food->child(0)), QString("0101"));
        set.insert("BM_SPLB", {{"BM", "0103"}, {"MC", "新类"}, {"FL", "01"}, {"QY_FLAG", "T"}});
        // Without force, a node that has been loaded is not read again, so the row just added
        // stays unseen.
        QVERIFY(ExpandCategory(food, false, "", "BM_SPLB", true));
        QCOMPARE(food->childCount(), 1);
        QVERIFY(ExpandCategory(food, true, "", "BM_SPLB", true)); // a forced reload
        QCOMPARE(childTexts(food), QStringList({"0101.饮料", "0103.新类"}));

        QTreeWidgetItem *drinks = food->child(0);
        QVERIFY(ExpandCategory(drinks, false, "", "BM_SPLB", true));
        // 0101 has no sub-categories. Once that is known, the forced indicator is withdrawn and
        // the arrow disappears.
        QCOMPARE(drinks->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }

    void everyCategoryWithoutExtraNodes()
    {
        testing::AccountSet set(db::SQLite);
        gridtests::ensureTables(set.connection());
        insertGoodsCategories(set);
        QTreeWidget tree;
        // Inactive categories are wanted here, so it is the condition on MC that removes 02, not
        // its flag.
        QVERIFY(LoadCategoryTree(tree, "*", "全部", "MC<>'百货'", "BM_SPLB", false, false));
        QCOMPARE(topTexts(tree), QStringList({"全部"}));
        QCOMPARE(childTexts(tree.topLevelItem(0)), QStringList({"01.食品"}));
        // Leaving out the last argument gave the marked top level only. An explicit empty string
        // lifts that limit, and categories of every level hang side by side under the root.
        QVERIFY(LoadCategoryTree(tree, "*", "全部", "", "BM_SPLB", false, false, ""));
        QCOMPARE(childTexts(tree.topLevelItem(0)), QStringList({"01.食品", "0101.饮料", "0102.停用", "02.百货"}));
        QVERIFY(!LoadCategoryTree(tree, "*", "全部", "", "NO_SUCH_TABLE", false, false));
    }

    void partnerTreeMakesTheFirstCategory_data() { testing::addKindRows(); }
    void partnerTreeMakesTheFirstCategory()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        gridtests::ensureTables(set.connection());
        // BM_DWLB gets no category of type 3 here, though the partners already name two. Loading
        // creates 301, which gives 30002 a home; 3999 stays unknown and becomes a node to be
        // sorted out.
        set.insert("BM_WLDW", {{"BM", "30001"}, {"DWLX", 3}, {"LB", "3999"}});
        set.insert("BM_WLDW", {{"BM", "30002"}, {"DWLX", 3}, {"LB", "301"}});
        set.insert("BM_WLDW", {{"BM", "10001"}, {"DWLX", 1}}); // no category, of another type
        QTreeWidget tree;
        QSignalSpy changes(&tree, &QTreeWidget::currentItemChanged);
        QVERIFY(LoadPartnerCategoryTree(tree, "会员类别", 3, 1));
        // The code of the created category is the type followed by 01: 3 gives 301.
        QCOMPARE(set.scalar("select MC from BM_DWLB where BM='301'").toString(), QString("第一类"));
        QCOMPARE(set.scalar("select LX from BM_DWLB where BM='301'").toInt(), 3);
        QTreeWidgetItem *root = tree.topLevelItem(0);
        QCOMPARE(CategoryNodeData(root), QString("%"));
        QStringList children = childTexts(root);
        QCOMPARE(children.first(), QString("301.第一类"));
        children.removeFirst();
        children.sort();
        QCOMPARE(children, QStringList({"3999.请归类", "??.请归类"}));
        QCOMPARE(topTexts(tree), QStringList({"会员类别", "新增类别", "刷新列表"}));
        // One signal is expected, unlike the goods tree, which sends none while it fills.
        QCOMPARE(changes.count(), 1); // the root's selection lists its partners
        QCOMPARE(tree.currentItem(), root);

        set.insert("BM_DWLB", {{"BM", "30101"}, {"MC", "金卡"}, {"LX", 3}, {"FL", "301"}, {"QY_FLAG", "T"}});
        set.insert("BM_DWLB", {{"BM", "30102"}, {"MC", "停用"}, {"LX", 3}, {"FL", "301"}, {"QY_FLAG", "F"}});
        // A last argument of 1 hides the inactive 30102; the later call with 0 lists it too, and a
        // root loaded with 0 carries "*" instead of "%".
        QVERIFY(ExpandPartnerCategory(root->child(0), false, 3, 1));
        QCOMPARE(childTexts(root->child(0)), QStringList({"30101.金卡"}));

        QVERIFY(LoadPartnerCategoryTree(tree, "全部", 3, 0));
        QCOMPARE(CategoryNodeData(tree.topLevelItem(0)), QString("*"));
        QCOMPARE(topTexts(tree), QStringList({"全部"}));
        QVERIFY(ExpandPartnerCategory(tree.topLevelItem(0)->child(0), false, 3, 0));
        QCOMPARE(childTexts(tree.topLevelItem(0)->child(0)), QStringList({"30101.金卡", "30102.停用"}));
        // The second load found the marked 301 and so created no further category.
        QCOMPARE(set.scalar("select count(*) from BM_DWLB where LX=3 and FL='*'").toInt(), 1);
    }
};

QTEST_MAIN(TestCategoryTree)
#include "tst_categorytree.moc"
