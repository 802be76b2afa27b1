/*
 * Runs a dialog that shows one page of a dataset for a chosen category and filter, where rows can
 * be chosen, edited in place and saved. A category, filter, page-size or paging-bar change sets
 * m_paging or m_currentCategory and then goes through reload(), which may offer a save, has the
 * subclass load the page and refreshes the paging bar. When reload() refuses, the page number and
 * category are put back so that they still describe the rows on screen. The subclass must call
 * setUpGrid() before the window is used.
 */
#include "masterdata/forms/PagedPicker.h"
#include "masterdata/forms/MasterList.h"

#include "core/CategoryTree.h"
#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/WindowControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The window is the parent of the controls and deletes them with itself; the struct only carries
// the pointers. Nothing is laid out here, so the caller has to place each control.
PagedListControls CreatePagedListControls(QWidget *window, db::Dataset &list, const std::function<void()> &insert,
                                          const std::function<void()> &remove)
{
    PagedListControls controls;
    controls.grid = new grid::DataGrid(window);
    controls.grid->setObjectName(QStringLiteral("DBGrid1"));
    controls.tree = new QTreeWidget(window);
    controls.tree->setObjectName(QStringLiteral("tv_lb"));
    controls.tree->setHeaderHidden(true);
    controls.filterItems = new QComboBox(window);
    controls.filterItems->setObjectName(QStringLiteral("ComboBox_FilterItems"));
    controls.filterContent = new QLineEdit(window);
    controls.filterContent->setObjectName(QStringLiteral("Edit_FilterContent"));
    controls.filterContent->setProperty("Tag", KeepEnterTag);
    // Clearing a text that is not empty emits textChanged, so an unpaged picker lists page 1 again
    // after a change of field. With an empty text nothing is emitted and the rows stay.
    QObject::connect(controls.filterItems, &QComboBox::currentIndexChanged, controls.filterContent, &QLineEdit::clear);
    controls.pageSize = new QLineEdit(window);
    controls.pageSize->setObjectName(QStringLiteral("Edit_PageSize"));
    controls.pageSize->setToolTip(QStringLiteral("值为[0]时不分页"));
    controls.pageSize->setMaximumWidth(60);
    controls.pagingBar = new PagingBar(window);
    controls.pagingBar->setObjectName(QStringLiteral("Panel_Footer"));
    controls.navigator = ListNavigator(window, list, insert, remove);
    controls.navigator->setObjectName(QStringLiteral("DBNavigator1"));
    return controls;
}

// The columns and the layout wait for setUpGrid(), because the subclass's overrides cannot be
// reached while this constructor runs.
PagedPicker::PagedPicker(QWidget *parent, const QString &formName, int optionPageSize, const QString &categoryWord)
    : QDialog(parent), m_formName(formName), m_categoryWord(categoryWord), m_list(&FormDM->MainConnection)
{
    setObjectName(formName);
    const PagedListControls controls =
        CreatePagedListControls(this, m_list, [this] { insertRow(); }, [this] { deleteRow(); });
    m_grid = controls.grid;
    tv_lb = controls.tree;
    ComboBox_FilterItems = controls.filterItems;
    Edit_FilterContent = controls.filterContent;
    Edit_PageSize = controls.pageSize;
    Panel_Footer = controls.pagingBar;
    m_doubleClickChooses = new QCheckBox(QStringLiteral("双击选中"), this);
    m_doubleClickChooses->setChecked(true);

    auto *tbChoice = ui::ToolButton("tbChoice", QStringLiteral("选中[&O]"), this);
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbInitials = ui::ToolButton("tbJP", QStringLiteral("简拼[&J]"), this);
    auto *tbLayout = ui::ToolButton("tbBL", QStringLiteral("表栏[&B]"), this);
    auto *tbHotKeys = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    m_commandRow = ui::ToolBarRow(this, {tbChoice, tbSave, tbInitials, tbLayout, tbHotKeys, tbExit});
    QWidget *navigator = controls.navigator;

    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("过滤："), this));
    filterRow->addWidget(ComboBox_FilterItems);
    filterRow->addWidget(Edit_FilterContent, 1);
    filterRow->addWidget(m_doubleClickChooses);
    filterRow->addWidget(new QLabel(QStringLiteral("每页记录数："), this));
    filterRow->addWidget(Edit_PageSize);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(filterRow);
    rightLayout->addWidget(m_grid, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(navigator);
    bottom->addStretch();
    bottom->addWidget(Panel_Footer);
    rightLayout->addLayout(bottom);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(tv_lb);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 800});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_commandRow);
    layout->addWidget(splitter, 1);
    resize(1000, 640);

    // Read under the form name by which done() stores the page size again.
    m_paging.pageSize = PickerPageSize(formName, optionPageSize);
    Edit_PageSize->setText(QString::number(m_paging.pageSize));

    connect(tbChoice, &QToolButton::clicked, this, &PagedPicker::choose);
    connect(tbSave, &QToolButton::clicked, this, [this] { saveRows(false); });
    connect(tbInitials, &QToolButton::clicked, this, &PagedPicker::rebuildInitials);
    connect(tbLayout, &QToolButton::clicked, this, &PagedPicker::editLayout);
    connect(tbHotKeys, &QToolButton::clicked, this, &PagedPicker::showHotKeys);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, &PagedPicker::onFilterTextChanged);
    connect(Edit_PageSize, &QLineEdit::editingFinished, this, [this] {
        // A text that is not a number gives 0, so an emptied box turns paging off; "50" gives
        // pages of 50. The page goes back to 1 because a page number means other rows once the
        // size changes.
        setPageSize(Edit_PageSize->text().trimmed().toInt());
        setPage(1);
    });
    connect(Panel_Footer, &PagingBar::pageRequested, this, &PagedPicker::setPage);
    connect(tv_lb, &QTreeWidget::currentItemChanged, this, &PagedPicker::onCategoryChosen);
    connect(tv_lb, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *node) { expandCategory(node); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_doubleClickChooses->isChecked())
            choose();
    });
    InstallEnterToTab(this);
    // The filter sits on the application because keys go to the focused child, and one that the
    // child consumes would not reach the dialog. done() takes it off again.
    qApp->installEventFilter(this);
}

// Searches all levels below the dialog and gives null for an unknown name. setUpGrid() and
// addCommand() use the result unchecked, so the names they pass must exist.
QToolButton *PagedPicker::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

void PagedPicker::addCommand(QToolButton *command)
{
    // Inserting at the index of tbExit pushes that button one place on, so it stays after the
    // added commands, and these keep the order of the calls. The cast needs the command row to
    // have a box layout.
    auto *row = static_cast<QBoxLayout *>(m_commandRow->layout());
    row->insertWidget(row->indexOf(button(QStringLiteral("tbExit"))), command);
}

// Call it from the subclass's constructor body or later, as it asks the virtual hooks. The columns
// are added before ApplyGridLayout works on the grid.
void PagedPicker::setUpGrid(const QList<grid::GridColumn> &columns)
{
    for (const grid::GridColumn &column : columns)
        m_grid->addColumn(column);
    m_grid->setDataset(&m_list);
    ApplyGridLayout(*m_grid, m_formName, hiddenLayoutColumns());
    // Editability is read here for the grid and the buttons, so a later change of rowsEditable()
    // does not alter them. The commands that insert, delete and rebuild the initials ask it again
    // on each run.
    m_grid->setReadOnly(!rowsEditable());
    for (const char *edit : {"tbSave", "tbJP", "navInsert", "navDelete"})
        button(QLatin1String(edit))->setVisible(rowsEditable());
    afterLayout();
}

// Only stores the size; the caller lists afresh. The corrected number is written back, so "-5"
// turns into "0", and setText does not emit editingFinished, so this does not call itself again.
void PagedPicker::setPageSize(int pageSize)
{
    m_paging.pageSize = std::max(pageSize, 0);
    Edit_PageSize->setText(QString::number(m_paging.pageSize));
}

void PagedPicker::setPage(int page)
{
    const int shown = m_paging.page;
    // The page is set before the reload so that loadPage() can read it. If the operator is on page
    // 3, asks for page 4 and the save fails, it becomes 3 again. Pages below 1 count as 1; there
    // is no upper limit here.
    m_paging.page = std::max(page, 1);
    if (!reload())
        m_paging.page = shown;
}

// Answering no to the save question lets the load go ahead. A failed load shows its error but
// still returns true, so callers keep the new page and category; false means only that the
// requested save failed.
bool PagedPicker::reload()
{
    // A save the operator asked for that fails keeps the rows and the page as they are.
    if (offerSaveBeforeReload() && HasUnsavedChanges(m_list) &&
        ui::AskYesNo(this, QStringLiteral("数据没有保存，现在保存吗？"), ui::DefaultCaption, true) && !saveRows(false))
        return false;
    const ui::WaitCursor wait;
    if (!loadPage())
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_list.lastError());
    Panel_Footer->setPageInfo(m_paging);
    return true;
}

void PagedPicker::choose()
{
    chooseCurrent();
}

bool PagedPicker::saveRows(bool silent)
{
    if (!save(silent))
        return false;
    m_paging.cursor.reset();
    return true;
}

// The category and page are set before reload() because the load depends on them. The node is null
// when the tree loses its current item, and then the rows stay. The root is not expanded here.
void PagedPicker::onCategoryChosen(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    if (!node)
        return;
    const QString shown = m_currentCategory;
    const int shownPage = m_paging.page;
    m_currentCategory = CategoryNodeData(node);
    if (node->parent())
        expandCategory(node);
    m_paging.page = 1;
    if (reload())
        return;
    m_currentCategory = shown; // the rows kept belong to the category shown before
    m_paging.page = shownPage;
    // Without the blocker, moving back to the previous node would come in here again and start
    // another reload, with the save question repeated.
    const QSignalBlocker block(tv_lb);
    tv_lb->setCurrentItem(previous);
}

// Unpaged, each change of the text lists at once; paged, the operator ends the text with Enter,
// handled in onFilterEnter().
void PagedPicker::onFilterTextChanged()
{
    if (!pagingOn())
        setPage(1);
}

// With page size 50, Enter runs the search. With size 0 typing has already filtered the rows, so
// Enter chooses the current one, or moves the focus on when the text is empty.
void PagedPicker::onFilterEnter()
{
    if (pagingOn())
        setPage(1);
    else if (!Edit_FilterContent->text().isEmpty())
        choose();
    else
        focusNextChild();
}

bool PagedPicker::insertRefusedByCategory()
{
    return InsertRefusedOutsideLeaf(this, tv_lb->currentItem(), [this](QTreeWidgetItem *node) { return expandCategory(node); });
}

void PagedPicker::insertRow()
{
    // Editability is tested first, so a read-only list shows no message about the category.
    if (rowsEditable() && !insertRefusedByCategory())
        AppendAfterLast(m_list, [this](const QString &proposal) { setNewRowDefaults(proposal); });
}

void PagedPicker::deleteRow()
{
    if (rowsEditable())
        DeleteCurrentRow(m_list, [this](const QString &code) { return deleteRefused(code); });
}

void PagedPicker::rebuildInitials()
{
    // Unsaved rows are saved first without a question, and a failed save ends the command before
    // any initials are made.
    if (!rowsEditable() || (HasUnsavedChanges(m_list) && !saveRows(true)))
        return;
    if (MakeSearchInitials(this, QStringLiteral("MC"), QStringLiteral("JP"), m_list))
        m_paging.cursor.reset();
}

void PagedPicker::editLayout()
{
    ShowDisplayStyle(*m_grid, m_formName);
    // The same hook as in setUpGrid(), run again because the columns may have been changed in the
    // dialog.
    afterLayout();
}

void PagedPicker::showHotKeys()
{
    ui::ShowMsg(this, QStringLiteral("[F1过滤][F2明细][F3") + m_categoryWord + QLatin1Char(']'), QStringLiteral("[热键]提示："));
}

// Accepting, rejecting and closing the window all end here. Returning early leaves the dialog
// open, since QDialog::done() has not run. The list is closed last, so slots on accepted or
// finished can still read it, but after exec() returns it is closed: chooseCurrent() must take
// what it needs beforehand.
void PagedPicker::done(int result)
{
    if (HasUnsavedChanges(m_list) && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？")))
        return;
    StorePickerPageSize(m_formName, m_paging.pageSize);
    qApp->removeEventFilter(this);
    QDialog::done(result);
    m_list.close();
}

bool PagedPicker::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of the whole program. isAncestorOf() is false for the dialog
    // itself and for widgets in other windows, so a dialog opened on top keeps its keys. The type
    // test must come before the cast.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !isAncestorOf(static_cast<QWidget *>(watched)))
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_F1:
        Edit_FilterContent->setFocus();
        return true;
    case Qt::Key_F2:
        m_grid->setFocus();
        return true;
    case Qt::Key_F3:
        tv_lb->setFocus();
        return true;
    default:
        break;
    }
    if (watched == Edit_FilterContent) {
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // A copy of the key goes to the grid, so its current row moves while the focus stays
            // in the filter text. The copy passes this filter too, but with the grid as target it
            // falls through to the end.
            QKeyEvent moved(QEvent::KeyPress, key->key(), key->modifiers());
            QApplication::sendEvent(m_grid, &moved);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            onFilterEnter();
            return true;
        }
    }
    // In an open cell editor and in the page-size box + is ordinary input. Elsewhere, the filter
    // text included, it chooses and is not typed.
    const bool cellEditor = watched != m_grid && m_grid->isAncestorOf(static_cast<QWidget *>(watched));
    if (key->text() == QLatin1String("+") && watched != Edit_PageSize && !cellEditor) {
        choose();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
