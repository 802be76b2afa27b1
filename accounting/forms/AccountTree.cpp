/*
 * Shows the chart of accounts as a tree that reads one level at a time. The constructor creates
 * the class nodes, and a click or an expansion sends a node to loadChildren, which queries by the
 * path stored in it and adds the sub-accounts as further unloaded nodes. State is kept in item
 * data roles, not in a side table, so the code, path and loaded mark travel with the node.
 * Listeners follow the selection through nodeChosen.
 */
#include "accounting/forms/AccountTree.h"

#include "core/ListFillers.h"
#include "masterdata/AccountRules.h"
#include "platform/ui/Messages.h"
#include "settlement/OpeningAccounts.h"

namespace {

// A role that was never set reads as false, so new nodes start as not loaded and not an account.
enum Role { CodeRole = Qt::UserRole, PathRole, LoadedRole, AccountRole };

} // namespace

AccountTree::AccountTree(db::Connection &connection, bool withAll, QWidget *parent)
    : QTreeWidget(parent), m_connection(connection)
{
    setObjectName(QStringLiteral("tv_km"));
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (withAll) {
        // Marked as loaded from the start, so a click on it never queries for children with its
        // empty path.
        QTreeWidgetItem *all = node(AllName, AllCode, {});
        all->setData(0, LoadedRole, true);
        all->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        addTopLevelItem(all);
    }
    // A class row's path is its digit, the parent of the level-1 accounts.
    for (const AccountClass &accountClass : AccountClasses())
        addTopLevelItem(node(accountClass.digit + u'.' + accountClass.word + QStringLiteral("科目"), accountClass.digit,
                             accountClass.digit));
    // Expanding also fires itemExpanded and so calls loadChildren again; the loaded mark makes
    // that second call return at once.
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *clicked) {
        loadChildren(clicked);
        clicked->setExpanded(true);
    });
    connect(this, &QTreeWidget::itemExpanded, this, &AccountTree::loadChildren);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        Q_EMIT nodeChosen(current ? current->data(0, CodeRole).toString() : QString());
    });
}

QTreeWidgetItem *AccountTree::node(const QString &caption, const QString &code, const QString &path)
{
    auto *item = new QTreeWidgetItem(QStringList{caption});
    item->setData(0, CodeRole, code);
    item->setData(0, PathRole, path);
    // The children are not known yet, so the arrow is forced on; without it an unread node could
    // not be opened by its arrow.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

void AccountTree::loadChildren(QTreeWidgetItem *parent)
{
    if (!parent || parent->data(0, LoadedRole).toBool())
        return;
    // Set before the query, so a node is read at most once; a failed read counts too.
    parent->setData(0, LoadedRole, true);
    const Result<QList<SubAccount>> accounts = LoadSubAccounts(m_connection, parent->data(0, PathRole).toString());
    if (!accounts) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), accounts.message());
        return;
    }
    for (const SubAccount &account : accounts.value()) {
        QTreeWidgetItem *child = node(account.code + u'.' + account.name, account.code, account.path);
        child->setData(0, AccountRole, true);
        parent->addChild(child);
    }
    if (accounts.value().isEmpty())
        parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

QString AccountTree::currentCode() const
{
    return currentItem() ? currentItem()->data(0, CodeRole).toString() : QString();
}

bool AccountTree::accountChosen() const
{
    return currentItem() && currentItem()->data(0, AccountRole).toBool();
}
