/*
 * Joins a category tree, a filter bar and a grid into one widget, and turns the operator's choices
 * into a category and a page number. It reads no rows itself: setPage() stores the page and calls
 * the window's listPage, which can take the category, page and filter from the accessors. The
 * dataset belongs to the window and must outlive this frame. The window should be ready to list
 * before it calls loadTree(), because choosing the root lists at once.
 */
#include "masterdata/forms/PartnerTreeList.h"

#include "core/CategoryTree.h"
#include "core/Paging.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormImportData.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/forms/ListBars.h"
#include "masterdata/forms/MasterList.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString AskCaption = QStringLiteral("提示");

} // namespace

PartnerTreeList::PartnerTreeList(QWidget *window, db::Dataset &list, PartnerTreeDesign design)
    : QWidget(window), m_window(window), m_list(list), m_design(std::move(design))
{
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(m_design.gridName);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tv_lb"));
    m_tree->setHeaderHidden(true);
    auto *right = new QWidget(this);
    m_right = new QVBoxLayout(right);
    m_right->setContentsMargins(0, 0, 0, 0);
    // Creates the filter controls and the navigator from m_design, so it must run before the
    // search fields are filled below.
    m_right->addWidget(createFilterBar());
    m_right->addWidget(m_grid, 1);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 900});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    FillPartnerSearchFields(*m_filterItems, m_design.searchFields);
    m_window->installEventFilter(this); // Esc anywhere in the window
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &PartnerTreeList::chooseNode);
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) { expand(node); });
    if (m_design.expandOnClick)
        connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { expand(node); });
}

QWidget *PartnerTreeList::createFilterBar()
{
    const FilterBar filter = NewFilterBar(this);
    m_filterItems = filter.items;
    m_filterContent = filter.content;
    m_filterRow = filter.row;
    m_filterContent->setProperty("Tag", KeepEnterTag);
    m_filterContent->installEventFilter(this);
    m_navigator = ListNavigator(filter.bar, m_list, m_design.insertRow, m_design.deleteRow);
    m_filterRow->addWidget(m_navigator);
    connect(m_filterContent, &QLineEdit::textChanged, this, [this] {
        // While paged, typing lists nothing and Enter starts the search, in eventFilter().
        if (m_paging.pageSize == 0)
            setPage(1);
    });
    return filter.bar;
}

void PartnerTreeList::addToFilterBar(QWidget *widget, bool afterNavigator)
{
    widget->setParent(m_navigator->parentWidget());
    // Before the navigator, controls keep the order of the calls: A, then B gives A, B, navigator.
    // After it the order turns round: A, then B gives navigator, B, A.
    m_filterRow->insertWidget(m_filterRow->indexOf(m_navigator) + (afterNavigator ? 1 : 0), widget);
}

void PartnerTreeList::addBelowGrid(QWidget *widget)
{
    m_right->addWidget(widget);
}

void PartnerTreeList::loadTree(int partnerType, const QString &rootCaption)
{
    // Both are kept for the refresh node, which loads the tree again with them. They must be set
    // before the load, as the root's selection runs chooseNode() during it.
    m_partnerType = partnerType;
    m_rootCaption = rootCaption;
    // The root is selected with the signals on, which lists its partners.
    LoadPartnerCategoryTree(*m_tree, rootCaption, partnerType, m_design.treeMode);
}

bool PartnerTreeList::expand(QTreeWidgetItem *node)
{
    return ExpandPartnerCategory(node, false, m_partnerType, m_design.treeMode);
}

void PartnerTreeList::chooseNode(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    if (!node)
        return;
    const QString data = CategoryNodeData(node);
    // A command node leaves before m_category changes, so the category still matches the rows on
    // screen. With nodeCommands off its data is taken as a category like any other.
    if (m_design.nodeCommands && (data == AddNewCodeNode || data == RefreshTreeNode)) {
        runNodeCommand(data, previous);
        return;
    }
    m_category = data;
    if (node->parent())
        expand(node);
    setPage(1);
}

// The queued call has this frame as its context, so it is dropped if the frame is destroyed before
// it runs.
void PartnerTreeList::runNodeCommand(const QString &data, QTreeWidgetItem *previous)
{
    // The command runs once the tree has finished changing its current node.
    QMetaObject::invokeMethod(
        this,
        [this, data, previous] {
            if (previous) {
                // The selection returns to the earlier node before the question is asked. With the
                // signals on, this would list that node's rows again.
                const QSignalBlocker blocker(m_tree);
                m_tree->setCurrentItem(previous);
            }
            if (data == RefreshTreeNode) {
                if (ui::AskYesNo(m_window, QStringLiteral("您确信要刷新列表吗?")))
                    loadTree(m_partnerType, m_rootCaption);
            } else if (ui::AskYesNo(m_window, QStringLiteral("您确信要新增类别吗?"))) {
                const MenuOpener *categories = FindMenuOpener(QStringLiteral("ZL_DWLB"));
                // An unknown menu entry and a window that does not open end in the same message.
                if (!categories || !ShowChildWindow(categories->windowClass))
                    ui::ShowMsg(m_window, NotProvidedText);
            }
        },
        Qt::QueuedConnection);
}

// The page is stored first so that the window's loader sees it. listPage must be set in the
// design, since calling an empty std::function throws.
void PartnerTreeList::setPage(int page)
{
    m_paging.page = std::max(page, 1);
    m_design.listPage();
}

bool PartnerTreeList::offerSave(bool editable, const std::function<bool()> &save)
{
    // The tests run from left to right, so save() is called only for an editable list with unsaved
    // rows and after a yes. A no gives true, and the caller goes on without saving.
    return !(editable && HasUnsavedChanges(m_list) &&
             ui::AskYesNo(m_window, QStringLiteral("数据没有保存，现在保存吗？"), AskCaption, true) && !save());
}

void PartnerTreeList::appendRow(const std::function<void(const QString &)> &setDefaults)
{
    if (!InsertRefusedOutsideLeaf(m_window, m_tree->currentItem(), [this](QTreeWidgetItem *node) { return expand(node); }))
        AppendAfterLast(m_list, setDefaults);
}

void PartnerTreeList::importRows()
{
    // The handler is set only for the import, so rows added by + do not get these defaults. It is
    // null afterwards, so a window cannot keep a handler of its own there across an import.
    m_list.onNewRecord = [this](db::Dataset &list) { SetImportedPartnerDefaults(list, m_category, m_partnerType); };
    ExecAndFree(TFormImportData::CreateForGrid(m_window, QStringLiteral("WLDW"), m_grid));
    m_list.onNewRecord = nullptr;
}

bool PartnerTreeList::mayClose()
{
    return !HasUnsavedChanges(m_list) || ui::AskYesNo(m_window, QStringLiteral("数据还没有保存，您确信要退出吗？"), AskCaption);
}

bool PartnerTreeList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == m_window && key == Qt::Key_Escape) {
        // An Esc that a child consumes does not get as far as the window. close() sends the
        // window's close event, so the window can still refuse.
        m_window->close();
        return true;
    }
    if (watched == m_filterContent) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // With page size 50, Enter lists page 1 for the new text; with size 0 the rows already
            // follow the typing, so the focus moves on. The key is consumed in both cases.
            if (m_paging.pageSize > 0)
                setPage(1);
            else
                focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
