/*
 * Maintains the chart of accounts and also serves as an account picker. A class tab fills the
 * tree, the chosen tree node becomes m_node, and the grid lists that node's sub-accounts;
 * inserting, defaults, extraction and saving all work on m_node. Children of a tree node are read
 * when first needed and read again after a save. The picker dialog embeds the same list, takes a
 * choice from the tree or the grid and lets the list decide whether it may close.
 */
#include "masterdata/forms/FormZL_KM.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Rights.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

constexpr int LoadedRole = Qt::UserRole + 1; // the node's children were read
constexpr int NameRole = Qt::UserRole + 2;   // the account's MC

QList<grid::GridColumn> accountColumns()
{
    return {ListColumn("BM", QStringLiteral("编码")),
            ListColumn("MC", QStringLiteral("名称")),
            ListColumn("FX", QStringLiteral("余额方向"), grid::CellKind::DropDown, {QStringLiteral("借"), QStringLiteral("贷")}),
            ListColumn("LX", QStringLiteral("科目类型"), grid::CellKind::DropDown, AccountTypes()),
            ListColumn("FZ_DW", QStringLiteral("辅助核算|往来单位"), grid::CellKind::CheckBox),
            ListColumn("FZ_BM", QStringLiteral("辅助核算|部门"), grid::CellKind::CheckBox),
            ListColumn("FZ_YG", QStringLiteral("辅助核算|员工"), grid::CellKind::CheckBox),
            ListColumn("QY_FLAG", QStringLiteral("启用"), grid::CellKind::CheckBox)};
}

// For a class root this is the class digit, for an account its ID; without a node it is empty.
QString nodeId(const QTreeWidgetItem *node)
{
    return node ? node->data(0, Qt::UserRole).toString() : QString();
}

} // namespace

AccountList::AccountList(QWidget *parent, bool picker, const QString &classDigit, const QString &initialName)
    : MasterList(parent, picker ? QStringLiteral("AccountList") : QStringLiteral("FormZL_KM"), QStringLiteral("会计科目"),
                 QStringLiteral("tv_km"), QStringLiteral("数据还没有保存，您确信要退出吗？")),
      m_picker(picker), m_initialName(initialName), m_tabs(new QTabBar(this))
{
    m_tabs->setObjectName(QStringLiteral("TabControl1"));
    for (int index = 0; index < AccountClasses().size(); ++index)
        m_tabs->addTab(AccountClassTabCaption(index));
    // The cast is not checked, so the base list must have set a box layout by now. Position 1 puts
    // the tabs after the layout's first item.
    static_cast<QBoxLayout *>(layout())->insertWidget(1, m_tabs);
    setUpGrid(accountColumns());
    ApplyGridLayout(*grid());
    buildMenus();
    if (picker) {
        tree()->setToolTip(QStringLiteral("双击选中"));
        addCommand(ui::ToolButton("tbChoice", QStringLiteral("选中[&O]"), this));
        for (const char *hidden : {"tbExport", "tbPrint"})
            button(QLatin1String(hidden))->hide();
    }

    if (const Result<int> classes = EnsureAccountClasses(FormDM->MainConnection); !classes)
        ui::ShowError(this, QStringLiteral("读取数据失败！"), classes.message());
    const int digit = classDigit.toInt();
    // Only a single digit from 1 to 5 picks a tab: "3" gives index 2, while "03", "7" or an empty
    // text fall back to index 0.
    const int index = classDigit.size() == 1 && digit >= 1 && digit <= 5 ? digit - 1 : 0;
    {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    // The first load is called directly, because currentChanged is connected only below and would
    // not fire for a tab that is already current.
    showClass(index);
    connect(m_tabs, &QTabBar::currentChanged, this, &AccountList::showClass);
}

void AccountList::buildMenus()
{
    m_gridMenu = new QMenu(this);
    // The action reads m_node when it is clicked, so the extraction goes to the node open at that
    // moment and not to the one open when the menu was built.
    const auto addExtraction = [this](const QString &text, AccountSource source) {
        m_gridMenu->addAction(text, this, [this, source] { ExtractSubAccounts(this, list(), m_node, source); });
    };
    addExtraction(QStringLiteral("提取供货商(&G)"), AccountSource::Suppliers);
    addExtraction(QStringLiteral("提取客户(&K)"), AccountSource::Customers);
    if (m_picker)
        addExtraction(QStringLiteral("提取仓库或库房(&C)"), AccountSource::Warehouses);
    else
        addExtraction(QStringLiteral("提取部门(&B)"), AccountSource::Departments);
    addExtraction(QStringLiteral("提取员工(&Y)"), AccountSource::Employees);
    m_gridMenu->addSeparator();
    m_gridMenu->addAction(QStringLiteral("清空科目(&Q)"), this, [this] { ClearListedAccounts(this, list()); });
    grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_gridMenu->popup(grid()->viewport()->mapToGlobal(at)); });

    m_treeMenu = new QMenu(this);
    m_treeMenu->addAction(QStringLiteral("刷新(&R)"), this, [this] { showClass(m_tabs->currentIndex()); });
    tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_treeMenu->popup(tree()->viewport()->mapToGlobal(at)); });
}

// The class's tree: its root and first-level accounts; the picker's initial account or the root
// selected, which lists its rows. Unsaved rows are offered for saving first; a failed save keeps
// the class and its rows.
void AccountList::showClass(int index)
{
    if (HasUnsavedChanges(list())) {
        if (ui::AskYesNo(this, QStringLiteral("数据没有保存，现在保存吗？"), QStringLiteral("提示"), true) && !saveRows()) {
            // The tab bar has already switched, so it is put back silently; its signal would run
            // showClass again and repeat the question.
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(m_classIndex);
            return;
        }
        // After the answer no, this discards the pending edits before another class is shown.
        list().cancelBatch();
    }
    m_classIndex = index;
    const AccountClass &accountClass = AccountClasses().at(index);
    QTreeWidgetItem *selected = nullptr;
    {
        // Clearing and refilling the tree moves its current item. The signals stay blocked for the
        // whole block, and chooseNode below then opens the selected node once.
        const QSignalBlocker block(tree());
        tree()->clear();
        auto *root = new QTreeWidgetItem(tree(), {QStringLiteral("全部(") + accountClass.word + QLatin1Char(')')});
        // The root carries the class digit where accounts carry their ID, which lets loadChildren
        // read first-level accounts with the same query as deeper ones.
        root->setData(0, Qt::UserRole, accountClass.digit);
        loadChildren(root, false);
        root->setExpanded(true);
        selected = root;
        // The loop runs on after a match, so among first-level accounts of the same name the last
        // is taken. Without a match the root stays selected.
        for (int i = 0; i < root->childCount() && !m_initialName.isEmpty(); ++i)
            if (root->child(i)->data(0, NameRole).toString() == m_initialName)
                selected = root->child(i);
        tree()->setCurrentItem(selected);
    }
    chooseNode(selected);
}

// Reads the direct children of a node, where FL holds the parent's ID or, at the first level, the
// class digit. A node already marked as loaded returns true without a query unless reload is set;
// a null node also counts as done.
bool AccountList::loadChildren(QTreeWidgetItem *node, bool reload)
{
    if (!node || (node->data(0, LoadedRole).toBool() && !reload))
        return true;
    qDeleteAll(node->takeChildren());
    node->setData(0, LoadedRole, true);
    return FormDM->MainConnection.forEachRow(
        QStringLiteral("select BM,MC,ID from BM_KM where FL=:fl order by BM"), {{"fl", nodeId(node)}}, [node](const db::Row &row) {
            auto *child = new QTreeWidgetItem(node, {row.value(0).toString() + QLatin1Char('.') + row.value(1).toString()});
            child->setData(0, Qt::UserRole, row.value(2));
            child->setData(0, NameRole, row.value(1));
            // The expand arrow is shown before it is known whether the account has children, since
            // finding out would take a query for each row. Expanding the node reads them.
            child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        });
}

bool AccountList::openNode(QTreeWidgetItem *node)
{
    // Set before the rows are opened, because the query and the later insert, default and save
    // calls all depend on the node.
    m_node = AccountNodeOf(FormDM->MainConnection, nodeId(node));
    if (!OpenSubAccounts(list(), m_node))
        return false;
    ApplyFieldFormats(list());
    HookAccountFieldRules(list(), m_picker ? nullptr : this);
    // The account type column is shown only directly below a class, and the auxiliary flags only
    // for nodes up to level 1. Deeper nodes hide both.
    grid()->setColumnVisible(grid()->columnOf(QStringLiteral("LX")), m_node.isClass());
    for (const char *flag : {"FZ_DW", "FZ_BM", "FZ_YG"})
        grid()->setColumnVisible(grid()->columnOf(QLatin1String(flag)), m_node.level <= 1);
    return true;
}

bool AccountList::expandNode(QTreeWidgetItem *node)
{
    return loadChildren(node, false);
}

bool AccountList::insertRefused(QTreeWidgetItem *)
{
    return SubAccountRefused(this, m_node);
}

void AccountList::setNewRowDefaults(const QString &proposal)
{
    SetNewAccountDefaults(list(), proposal, m_node);
}

bool AccountList::deleteRefused(const QString &code)
{
    return AccountInUse(this, list().field(QStringLiteral("ID")).asString(), code);
}

bool AccountList::saveRows()
{
    if (!SaveAccounts(this, list(), m_node))
        return false;
    // The grid's rows are the tree node's children, so they are read again with reload set;
    // without it the loaded mark would keep the old captions and IDs in the tree.
    if (QTreeWidgetItem *node = tree()->currentItem()) {
        loadChildren(node, true);
        node->setExpanded(true);
    }
    return true;
}

std::optional<SubjectChoice> AccountList::treeChoice()
{
    return AccountChoiceById(FormDM->MainConnection, nodeId(tree()->currentItem()));
}

std::optional<SubjectChoice> AccountList::gridChoice()
{
    if (!list().isActive() || list().isEmpty() || list().field(QStringLiteral("ID")).asString().isEmpty())
        return std::nullopt;
    return AccountChoiceOf(list());
}

TFormZL_KM::TFormZL_KM(QWidget *parent) : AccountList(parent, false)
{
}

TFormChoiceKM::TFormChoiceKM(QWidget *parent, const SubjectQuery &query)
    : QDialog(parent), m_accounts(new AccountList(this, true, query.classDigit, query.initialSubject))
{
    setObjectName(QStringLiteral("FormChoiceKM"));
    setWindowTitle(QStringLiteral("<<会计科目>>选择"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_accounts);
    resize(900, 560);
    connect(m_accounts->button(QStringLiteral("tbChoice")), &QToolButton::clicked, this, &TFormChoiceKM::choose);
    connect(m_accounts->tree(), &QTreeWidget::itemDoubleClicked, this, [this] { accept(m_accounts->treeChoice()); });
    connect(m_accounts->grid(), &QAbstractItemView::doubleClicked, this, [this] { accept(m_accounts->gridChoice()); });
}

void TFormChoiceKM::choose()
{
    accept(m_accounts->tree()->hasFocus() ? m_accounts->treeChoice() : m_accounts->gridChoice());
}

// Takes a choice and so hides QDialog::accept inside this class. A class node or a row never saved
// yields no choice, and the dialog then stays open.
void TFormChoiceKM::accept(const std::optional<SubjectChoice> &choice)
{
    if (!choice)
        return;
    m_choice = *choice;
    done(QDialog::Accepted);
}

// Accepting, rejecting and closing the window all pass through here, so each way out asks mayClose
// first. A refusal leaves the dialog open with its rows; otherwise the list is closed before the
// base class ends the dialog.
void TFormChoiceKM::done(int result)
{
    if (!m_accounts->mayClose())
        return;
    m_accounts->list().close();
    QDialog::done(result);
}
