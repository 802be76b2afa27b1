/*
 * Provides the common frame for windows that edit one code table, optionally beside a category
 * tree, together with free helpers that other list windows can use. Choosing a tree node offers to
 * save pending rows and then loads that node's rows; the navigator buttons insert and delete
 * through checks supplied by the concrete list. Toolbar, grid and tree all act on the single
 * dataset m_list. Each way of closing asks mayClose() first, whether the list stands in a child
 * window of its own or inside a MasterListDialog.
 */
#include "masterdata/forms/MasterList.h"

#include "masterdata/PartnerRules.h"
#include "core/CategoryTree.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

grid::GridColumn ListColumn(const char *field, const QString &title, grid::CellKind kind, const QStringList &pickList)
{
    grid::GridColumn column;
    column.fieldName = QLatin1String(field);
    column.title = title;
    column.kind = kind;
    column.pickList = pickList;
    return column;
}

// Shows the reason itself and returns true when no row may be added, so a caller only has to stop.
// Rows belong to the lowest categories, thus neither to the top node nor to one with children.
bool InsertRefusedOutsideLeaf(QWidget *window, QTreeWidgetItem *node, const std::function<bool(QTreeWidgetItem *)> &expand)
{
    if (!node || !node->parent()) {
        ui::ShowMsg(window, QStringLiteral("请先在左侧窗口中选择具体的[") + (node ? node->text(0) : QString()) + QStringLiteral("]！"),
                    ui::DefaultCaption, ui::IconWarning);
        return true;
    }
    // Children may be loaded only on expansion, so the node is expanded before they are counted.
    // Otherwise a branch not yet opened would pass for a leaf.
    expand(node);
    if (node->childCount() > 0) {
        ui::ShowMsg(window, QStringLiteral("请先在左侧窗口中选择[") + node->text(0) + QStringLiteral("]的最下一级类别！"),
                    ui::DefaultCaption, ui::IconWarning);
        return true;
    }
    return false;
}

QList<grid::GridColumn> CodeNameEnabledColumns()
{
    QList<grid::GridColumn> columns(3);
    columns[0].fieldName = QStringLiteral("BM");
    columns[0].title = QStringLiteral("编码");
    columns[1].fieldName = QStringLiteral("MC");
    columns[1].title = QStringLiteral("名称");
    columns[2].fieldName = QStringLiteral("QY_FLAG");
    columns[2].title = QStringLiteral("启用");
    columns[2].kind = grid::CellKind::CheckBox;
    return columns;
}

// Counts the steps up to the top node: the top node gives 0, its child 1, a grandchild 2. A null
// node also gives 0, so 0 does not prove that there is a node.
int TreeDepth(const QTreeWidgetItem *node)
{
    int depth = 0;
    for (; node && node->parent(); node = node->parent())
        ++depth;
    return depth;
}

// The buttons keep a reference to list, which must live as long as parent does. Moving goes
// straight to the dataset, while insert and remove are left to the caller because they need its
// checks.
QWidget *ListNavigator(QWidget *parent, db::Dataset &list, const std::function<void()> &insert,
                       const std::function<void()> &remove)
{
    auto *navFirst = ui::ToolButton("navFirst", QStringLiteral("|<"), parent);
    auto *navPrior = ui::ToolButton("navPrior", QStringLiteral("<"), parent);
    auto *navNext = ui::ToolButton("navNext", QStringLiteral(">"), parent);
    auto *navLast = ui::ToolButton("navLast", QStringLiteral(">|"), parent);
    auto *navInsert = ui::ToolButton("navInsert", QStringLiteral("+"), parent);
    auto *navDelete = ui::ToolButton("navDelete", QStringLiteral("-"), parent);
    QObject::connect(navFirst, &QToolButton::clicked, parent, [&list] { list.first(); });
    QObject::connect(navPrior, &QToolButton::clicked, parent, [&list] { list.prior(); });
    QObject::connect(navNext, &QToolButton::clicked, parent, [&list] { list.next(); });
    QObject::connect(navLast, &QToolButton::clicked, parent, [&list] { list.last(); });
    QObject::connect(navInsert, &QToolButton::clicked, parent, insert);
    QObject::connect(navDelete, &QToolButton::clicked, parent, remove);
    return ui::ToolBarRow(parent, {navFirst, navPrior, navNext, navLast, navInsert, navDelete});
}

namespace {

// The row's code; lists without codes (such as the pinyin table) have none.
QString codeOf(db::Dataset &list)
{
    return list.hasField(QStringLiteral("BM")) ? list.field(QStringLiteral("BM")).asString() : QString();
}

} // namespace

QWidget *TreeBesideList(QWidget *parent, QTreeWidget *tree, QWidget *list)
{
    auto *splitter = new QSplitter(parent);
    splitter->addWidget(tree);
    splitter->addWidget(list);
    // Extra width goes to the list; the tree keeps its size when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 800});
    return splitter;
}

// New rows go to the end, and the last row's code is handed on as the basis for the new one.
void AppendAfterLast(db::Dataset &list, const std::function<void(const QString &)> &setDefaults)
{
    QString proposal;
    // The code has to be read before append(), which makes the new row the current one. If last()
    // fails the proposal stays empty.
    if (list.last())
        proposal = codeOf(list);
    // Defaults are set only when there is a new row; otherwise they would overwrite an existing
    // one.
    if (list.append())
        setDefaults(proposal);
}

// Refusal is asked only for rows that may already be in use elsewhere, thus not for rows added
// since loading.
void DeleteCurrentRow(db::Dataset &list, const std::function<bool(const QString &)> &refused)
{
    if (list.isEmpty())
        return;
    // A row still being entered is not part of the list yet, so it is dropped by cancelling the
    // entry.
    if (list.state() == db::DatasetState::Insert) {
        list.cancel();
        return;
    }
    // The order matters: for an inserted row refused is not called at all, so it shows no message
    // and runs no check.
    if (list.rowState() == db::RowState::Inserted || !refused(codeOf(list)))
        list.remove();
}

// An empty treeName gives a list without a tree; the grid then takes the whole width, and
// insertRow() passes a null node to insertRefused(). The list is not opened here.
MasterList::MasterList(QWidget *parent, const QString &objectName, const QString &caption, const QString &treeName,
                       const QString &closeQuestion)
    : QWidget(parent), m_list(&FormDM->MainConnection), m_closeQuestion(closeQuestion)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setDataset(&m_list);

    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbExport = ui::ToolButton("tbExport", QStringLiteral("导出[&O]"), this);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    m_commandRow = ui::ToolBarRow(this, {tbSave, tbExport, tbPrint, tbExit});
    // The buttons go through insertRow() and deleteRow(), so they obey the same checks as the rest
    // of the window.
    QWidget *navigator = ListNavigator(this, m_list, [this] { insertRow(); }, [this] { deleteRow(); });

    auto *right = new QWidget(this);
    m_gridLayout = new QVBoxLayout(right);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->addWidget(m_grid, 1);
    m_gridLayout->addWidget(navigator);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_commandRow);
    if (treeName.isEmpty()) {
        layout->addWidget(right, 1);
    } else {
        m_tree = new QTreeWidget(this);
        m_tree->setObjectName(treeName);
        m_tree->setHeaderHidden(true);
        layout->addWidget(TreeBesideList(this, m_tree, right), 1);
        connect(m_tree, &QTreeWidget::currentItemChanged, this, &MasterList::chooseNode);
        // Opening a branch by its arrow does not make it current, so expansion needs a connection
        // of its own beside chooseNode().
        connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) { expandNode(node); });
    }
    resize(1000, 600);

    connect(tbSave, &QToolButton::clicked, this, &MasterList::save);
    connect(tbExport, &QToolButton::clicked, this, &MasterList::exportList);
    connect(tbPrint, &QToolButton::clicked, this, &MasterList::printList);
    connect(tbExit, &QToolButton::clicked, this, &MasterList::closeOwnWindow);
    InstallEnterToTab(this);
}

QToolButton *MasterList::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

// Puts the command at the present place of tbExit, which moves one to the right. Commands added
// one after another thus keep their order, and exit stays behind them. The cast relies on the
// toolbar row having a box layout.
void MasterList::addCommand(QToolButton *command)
{
    auto *row = static_cast<QBoxLayout *>(m_commandRow->layout());
    row->insertWidget(row->indexOf(button(QStringLiteral("tbExit"))), command);
}

void MasterList::addAboveGrid(QWidget *widget)
{
    // Takes the grid's present place, so several widgets stand above the grid in the order of the
    // calls.
    m_gridLayout->insertWidget(m_gridLayout->indexOf(m_grid), widget);
}

void MasterList::addBelowGrid(QWidget *widget)
{
    // Goes to the end of the column, thus below the navigator and not directly under the grid.
    m_gridLayout->addWidget(widget);
}

void MasterList::addNotes(const char *notes)
{
    auto *memo = new QPlainTextEdit(QString::fromUtf8(notes), this);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setMaximumHeight(110);
    addBelowGrid(memo);
}

void MasterList::setUpGrid(const QList<grid::GridColumn> &columns)
{
    for (const grid::GridColumn &column : columns)
        m_grid->addColumn(column);
}

// False means that nothing was saved, which includes a list that is not open.
bool MasterList::save()
{
    return m_list.isActive() && saveRows();
}

// The question appears only with unsaved changes; a yes gives them up, nothing is saved here.
bool MasterList::mayClose()
{
    return !HasUnsavedChanges(m_list) || ui::AskYesNo(this, m_closeQuestion, QStringLiteral("提示"));
}

// Settles pending changes of the old node before the rows of the new one are loaded. If the
// operator declines to save, loading goes on.
void MasterList::chooseNode(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    // The tree also reports a null node, for example when it is cleared.
    if (!node)
        return;
    // A save the operator asked for that fails keeps the rows and the node they belong to.
    if (HasUnsavedChanges(m_list) && ui::AskYesNo(this, QStringLiteral("数据没有保存，现在保存吗？"), QStringLiteral("提示"), true) &&
        !saveRows()) {
        // Going back to the previous node would emit currentItemChanged again and re-enter this
        // method, which would repeat the question. The blocker silences the tree until the return.
        const QSignalBlocker block(m_tree);
        m_tree->setCurrentItem(previous);
        return;
    }
    if (node->parent())
        expandNode(node);
    const ui::WaitCursor wait;
    if (!openNode(node))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_list.lastError());
}

void MasterList::insertRow()
{
    // The checks run from left to right: without an open list insertRefused() is not called and
    // shows no message.
    if (m_list.isActive() && !insertRefused(m_tree ? m_tree->currentItem() : nullptr))
        AppendAfterLast(m_list, [this](const QString &proposal) { setNewRowDefaults(proposal); });
}

void MasterList::deleteRow()
{
    if (m_list.isActive())
        DeleteCurrentRow(m_list, [this](const QString &code) { return deleteRefused(code); });
}

void MasterList::exportList()
{
    if (m_list.isActive())
        ExportToExcel(m_list, listTitle(), QStringLiteral("黑体"), 18, this);
}

void MasterList::printList()
{
    if (m_list.isActive())
        PrintGrid(listTitle(), {}, {}, 0, 1, m_printLandscape ? 1 : 0, 9, m_list, this);
}

// Reached when the list is closed as a window. An ignored event keeps it open with its rows, so
// the dataset is closed only after mayClose() has agreed.
void MasterList::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    m_list.close();
    event->accept();
}

void MasterList::closeOwnWindow()
{
    // A list in the main window's child area is that frame's window; window() would be the main
    // window itself. A list placed inside a dialog closes the dialog.
    QWidget *own = this;
    // Climbs to the first widget that is a window or sits directly in an MDI frame. For a list in
    // the child area this is the list itself, whose closeEvent() then asks; for one in a dialog it
    // is the dialog, which asks in done(). The loop ends because a widget without a parent is a
    // window.
    while (!own->isWindow() && !qobject_cast<QMdiSubWindow *>(own->parentWidget()))
        own = own->parentWidget();
    own->close();
}

void MasterList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeOwnWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Creates a radio button for each partner type, with the type as its id in the group, so
// checkedId() gives the type directly. The group belongs to parent.
QButtonGroup *PartnerTypeButtons(QWidget *parent, QBoxLayout &row, std::array<QRadioButton *, 4> &buttons)
{
    auto *group = new QButtonGroup(parent);
    for (int type = SupplierType; type <= CustomerType; ++type) {
        auto *button = new QRadioButton(PartnerTypeCaption(type), parent);
        button->setObjectName(QStringLiteral("RB%1").arg(type));
        // A type the operator may not see keeps its button, disabled, so the array has no gaps.
        button->setEnabled(PartnerTypeVisible(type));
        group->addButton(button, type);
        row.addWidget(button);
        // Types count from 1 and the array from 0: type 2 becomes RB2 with id 2 and goes to
        // buttons[1]. The types must therefore lie between 1 and 4.
        buttons[size_t(type - 1)] = button;
    }
    return group;
}

MasterListDialog::MasterListDialog(QWidget *parent, const QString &objectName, const QString &caption) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
}

// Adding the list to the layout makes the dialog its parent and owner. Meant to be called once,
// since a widget takes only one layout.
void MasterListDialog::setList(MasterList *list, const QSize &size)
{
    m_list = list;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    resize(size);
}

// OK, cancel, Esc and the close button all end here, so a single check covers them. Returning
// without the base call keeps the dialog open.
void MasterListDialog::done(int result)
{
    if (m_list && !m_list->mayClose())
        return;
    // The list inside gets no close event of its own when the dialog ends, so its dataset is
    // closed here.
    if (m_list)
        m_list->list().close();
    QDialog::done(result);
}
