/*
 * Fills tree widgets with category codes read through FormDM->MainConnection, one level at a time.
 * The two load functions clear the tree, create the root and read the top level; the two expand
 * functions build a query from the code kept in a node and hand it to expandWith, which adds the
 * next level below that node. The data stored at DataRole links the steps: it is the parent code
 * of the next query, so it must stay the bare code while the visible text may carry more. Loading
 * deletes the tree's former items, so node pointers kept from before a load must not be used
 * afterwards.
 */
#include "core/CategoryTree.h"
#include "core/DataModule.h"
#include "core/Paging.h"

#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTreeWidget>

namespace {

constexpr int DataRole = Qt::UserRole;

// The parent given to the constructor appends the node as its last child and owns it, so query
// order becomes display order.
QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &text, const QString &data)
{
    auto *node = new QTreeWidgetItem(parent, QStringList{text});
    node->setData(0, DataRole, data);
    return node;
}

QTreeWidgetItem *addTopNode(QTreeWidget &tree, const QString &text, const QString &data)
{
    auto *node = new QTreeWidgetItem(&tree, QStringList{text});
    node->setData(0, DataRole, data);
    return node;
}

// Rows of BM, MC become "BM.MC" nodes with the expander shown until their children are read.
bool addCategoryNodes(QTreeWidgetItem *parent, const QString &sql, const db::Params &params = {})
{
    QSqlQuery query;
    if (!FormDM->MainConnection.run(query, sql, params))
        return false;
    while (query.next()) {
        const QString code = query.value(0).toString();
        // A row "01", "Drinks" shows as "01.Drinks" while its data stays "01", the value children
        // carry in FL.
        QTreeWidgetItem *node = addNode(parent, code + QLatin1Char('.') + query.value(1).toString(), code);
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    return true;
}

// Category values that no category row has: an empty one reads "??", the value "%" "@@".
bool addUnclassifiedNodes(QTreeWidgetItem *root, const QString &sql, const db::Params &params = {})
{
    QSqlQuery query;
    if (!FormDM->MainConnection.run(query, sql, params))
        return false;
    while (query.next()) {
        QString value = query.value(0).toString();
        // Null and empty both arrive here as empty. Left as they are, an empty value or "%"
        // followed by "%" would match every category when a list narrows by the node.
        if (value.isEmpty())
            value = QStringLiteral("??");
        else if (value == QLatin1String("%"))
            value = QStringLiteral("@@");
        // These nodes keep the default indicator policy, so without children they show no
        // expander.
        addNode(root, value + QStringLiteral(".请归类"), value);
    }
    return true;
}

// Both are top-level items beside the root, not below it, and are told from categories only by the
// command word in their data.
void addCommandNodes(QTreeWidget &tree)
{
    addTopNode(tree, QStringLiteral("新增类别"), AddNewCodeNode);
    addTopNode(tree, QStringLiteral("刷新列表"), RefreshTreeNode);
}

QTreeWidgetItem *resetTree(QTreeWidget &tree, const QString &rootCaption, const QString &rootData)
{
    tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree.setIndentation(19);
    tree.clear();
    return addTopNode(tree, rootCaption, rootData);
}

// The text starts with " and", so it can only follow a condition that is already there.
QString enabledCondition(bool enabledOnly)
{
    return enabledOnly ? QStringLiteral(" and QY_FLAG='T'") : QString();
}

// Children of the node, read once; a node without children loses its expander.
bool expandWith(QTreeWidgetItem *node, bool reload, const QString &sql, const db::Params &params)
{
    if (!node)
        return false;
    if (reload)
        qDeleteAll(node->takeChildren());
    // Children already present mean the level was read before: no query runs and the expanded
    // state is left alone.
    if (node->childCount() > 0)
        return true;
    // On failure the expander stays and the node has no children, so a later call tries the query
    // again.
    if (!addCategoryNodes(node, sql, params))
        return false;
    if (node->childCount() == 0)
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    node->setExpanded(true);
    return true;
}

// MakeWhereClause turns the condition into the where part. The table name is joined in as text,
// not bound.
QString categorySql(const QString &table, const QString &condition)
{
    QString where;
    MakeWhereClause(condition, where);
    return QStringLiteral("select BM,MC from ") + table + where + QStringLiteral(" order by BM");
}

// Looks at every row of the type, disabled ones and those below the top level included, so an
// empty top level alone does not count as a type without categories.
bool typeHasCategories(int partnerType)
{
    db::Connection &connection = FormDM->MainConnection;
    return !connection.scalar(connection.limitSql(QStringLiteral("select 1 from BM_DWLB where LX=:lx"), 1), {{"lx", partnerType}})
                .isNull();
}

} // namespace

QString CategoryNodeData(const QTreeWidgetItem *node)
{
    return node ? node->data(0, DataRole).toString() : QString();
}

bool LoadCategoryTree(QTreeWidget &tree, const QString &rootData, const QString &rootCaption,
                      const QString &baseCondition, const QString &table, bool withUnclassified, bool enabledOnly,
                      const QString &parentCode)
{
    const QSignalBlocker blockTree(tree);
    // The selection model sends signals of its own, so blocking the tree alone would not silence
    // setCurrentItem below.
    const QSignalBlocker blockSelection(tree.selectionModel());
    tree.setUpdatesEnabled(false);
    QTreeWidgetItem *root = resetTree(tree, rootCaption, rootData);
    QString condition = baseCondition;
    if (!parentCode.isEmpty())
        condition += QStringLiteral(" and FL=") + db::Connection::quoted(parentCode);
    condition += enabledCondition(enabledOnly);
    // A failure here skips the unclassified and command nodes, but the root is still expanded and
    // selected and updates are switched on again before false is returned.
    bool ok = addCategoryNodes(root, categorySql(table, condition));
    if (ok && withUnclassified) {
        ok = addUnclassifiedNodes(root, QStringLiteral("select distinct LB from BM_SP where not exists"
                                                       "(select 1 from BM_SPLB where BM=BM_SP.LB) or LB is null"));
        addCommandNodes(tree);
    }
    root->setExpanded(true);
    tree.setCurrentItem(root);
    tree.setUpdatesEnabled(true);
    return ok;
}

// The parent code is quoted into the text because the condition passes through MakeWhereClause as
// a string. A null node gives an empty code here and is then refused by expandWith.
bool ExpandCategory(QTreeWidgetItem *node, bool reload, const QString &baseCondition,
                    const QString &table, bool enabledOnly)
{
    const QString condition = baseCondition + QStringLiteral(" and FL=") + db::Connection::quoted(CategoryNodeData(node)) +
                              enabledCondition(enabledOnly);
    return expandWith(node, reload, categorySql(table, condition), {});
}

bool LoadPartnerCategoryTree(QTreeWidget &tree, const QString &rootCaption, int partnerType, int mode)
{
    const db::Params type{{"lx", partnerType}};
    const QString topLevel = QStringLiteral("select BM,MC from BM_DWLB where LX=:lx and FL='*'") + enabledCondition(mode > 0) +
                             QStringLiteral(" order by BM");
    QTreeWidgetItem *root = nullptr;
    bool ok = true;
    {
        const QSignalBlocker blockTree(tree);
        const QSignalBlocker blockSelection(tree.selectionModel());
        tree.setUpdatesEnabled(false);
        root = resetTree(tree, rootCaption, mode > 0 ? QStringLiteral("%") : QStringLiteral("*"));
        ok = addCategoryNodes(root, topLevel, type);
        // A type's first category, only where it has none at all (not where top-level rows lack their
        // mark); a failure leaves the tree empty.
        if (ok && root->childCount() == 0 && !typeHasCategories(partnerType)) {
            // Type 2 gets the code "201". The result of the insert is not looked at; the second
            // read decides what the tree shows.
            FormDM->MainConnection.tryExec(QStringLiteral("insert into BM_DWLB (BM, MC, LX, FL, QY_FLAG) values (:bm, '第一类', :lx, '*', 'T')"),
                                           {{"bm", QString(QString::number(partnerType) + QStringLiteral("01"))}, {"lx", partnerType}});
            ok = addCategoryNodes(root, topLevel, type);
        }
        if (ok && mode == 1) {
            // As the lists have always shown it: the "or" binds last, so partners of any type
            // without a category are listed too.
            ok = addUnclassifiedNodes(root, QStringLiteral("select distinct LB from BM_WLDW where DWLX=:lx and not exists"
                                                           "(select BM from BM_DWLB where LX=:lx and BM=BM_WLDW.LB) or LB is null"),
                                      type);
            addCommandNodes(tree);
        }
        root->setExpanded(true);
        tree.setUpdatesEnabled(true);
    }
    // The blockers ended with the block above, so this selection does send signals, and by then
    // the tree is completely filled.
    tree.setCurrentItem(root);
    return ok;
}

// Mode must be the one the tree was loaded with, or the children are filtered by QY_FLAG
// differently from the top level.
bool ExpandPartnerCategory(QTreeWidgetItem *node, bool reload, int partnerType, int mode)
{
    return expandWith(node, reload,
                      QStringLiteral("select BM,MC from BM_DWLB where LX=:lx and FL=:fl") + enabledCondition(mode > 0) +
                          QStringLiteral(" order by BM"),
                      {{"lx", partnerType}, {"fl", CategoryNodeData(node)}});
}
