/*
 * Edits the rights of one employee or one rights group as ticks on four pages: menus, documents,
 * departments and others. Choosing a subject in the left tree runs tvChange(), which reads the
 * stored strings and lets LoadRights() rebuild the pages. Saving goes the other way, with
 * pageRights() turning the ticks back into strings. EditedCode names the subject whose rights are
 * on the pages, and while it is empty nothing can be saved. Closing the window reloads the
 * operator's own rights and refreshes the main menu.
 */
#include "core/forms/FormSetupQX.h"
#include "core/DataModule.h"
#include "core/MenuTable.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/forms/FormMain.h"
#include "core/forms/FormZL_QXZ.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("提示");
// Departments and employees share one tree and one data role, so employee codes carry this prefix.
// "@@0012" means employee 0012, while "0012" is a department. tvChange() strips the mark before
// using the code.
const QString EmployeeMark = QStringLiteral("@@");
constexpr int DataRole = Qt::UserRole;

QTableWidgetItem *tickItem(bool checked)
{
    auto *item = new QTableWidgetItem;
    // The item can be ticked but not edited, because ItemIsEditable is left out. textItem() leaves
    // it out as well.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

QTableWidgetItem *textItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

bool ticked(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    // A cell without an item counts as unticked.
    return item && item->checkState() == Qt::Checked;
}

} // namespace

// --- the tick tree -----------------------------------------------------------------------------------

TMyTreeView::TMyTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    connect(this, &QTreeWidget::itemChanged, this, &TMyTreeView::onItemChanged);
}

void TMyTreeView::SetChecked(QTreeWidgetItem *node, bool checked)
{
    // The earlier value is saved and put back, not simply reset to false. When onItemChanged() has
    // already silenced the tree and calls this for many nodes, an inner call must not switch the
    // handling on again.
    const bool quiet = std::exchange(m_quiet, true);
    node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    m_quiet = quiet;
}

QTreeWidgetItem *TMyTreeView::addNode(QTreeWidgetItem *parent, const QString &text, const QString &data, bool checked)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    // Filling in a node raises itemChanged. Silencing it keeps a loaded tick from spreading to
    // parents and children, so the tree shows the rights exactly as stored.
    const bool quiet = std::exchange(m_quiet, true);
    node->setText(0, text);
    node->setData(0, DataRole, data);
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    m_quiet = quiet;
    return node;
}

QStringList TMyTreeView::checkedData() const
{
    QStringList data;
    // The iterator accepts only a non-const tree, hence the cast, and nothing is changed here. It
    // visits a parent before its children, which fixes the order of the codes returned.
    for (QTreeWidgetItemIterator it(const_cast<TMyTreeView *>(this)); *it; ++it)
        if (IsChecked(*it))
            data << (*it)->data(0, DataRole).toString();
    return data;
}

void TMyTreeView::setAll(bool checked)
{
    // Each node is set directly, so no cascade is needed and OnCheckCilck is not emitted.
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        SetChecked(*it, checked);
}

void TMyTreeView::onItemChanged(QTreeWidgetItem *node, int column)
{
    // m_quiet marks changes made by code. Only a tick made from outside these helpers gets past
    // this point.
    if (m_quiet || column != 0)
        return;
    // The signal goes out before parent and children are adjusted, so a receiver sees only this
    // node changed.
    emit OnCheckCilck(node, IsChecked(node));
    const bool quiet = std::exchange(m_quiet, true);
    if (node->parent())
        UpdateParentCheck(node);
    if (node->childCount() > 0)
        CascadeCheck(node);
    m_quiet = quiet;
}

void TMyTreeView::UpdateParentCheck(QTreeWidgetItem *node)
{
    QTreeWidgetItem *parent = node->parent();
    // A ticked child ticks its parent. An unticked one clears the parent only when no sibling is
    // still ticked: with A and B ticked, clearing A changes nothing above, and clearing B then
    // clears the parent too. The caller must make sure that a parent exists.
    if (IsChecked(node)) {
        SetChecked(parent, true);
        return;
    }
    for (int i = 0; i < parent->childCount(); ++i)
        if (IsChecked(parent->child(i)))
            return;
    SetChecked(parent, false);
}

void TMyTreeView::CascadeCheck(QTreeWidgetItem *node)
{
    for (int i = 0; i < node->childCount(); ++i) {
        // The child is set before the descent, because the nested call copies the child's state to
        // the next level down.
        SetChecked(node->child(i), IsChecked(node));
        CascadeCheck(node->child(i));
    }
}

// --- the editor --------------------------------------------------------------------------------------

TFormSetupQX::TFormSetupQX(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormSetupQX"));
    setWindowTitle(QStringLiteral("操作权限设置"));
    // The widgets come first, since loading the lists and the closing RadioGroup1Click() both use
    // them.
    buildControls();

    // Read once and kept in this order. Row n of GridQT stands for entry n of the list, both when
    // the page is filled and when its ticks are collected.
    FormDM->MainConnection.forEachRow(QStringLiteral("select ZJF,MC from GG_QX order by BM"), {}, [&](const db::Row &q) {
        m_otherRights.append({q.value(0).toString(), q.value(1).toString()});
    });
    if (Result<QList<DocumentRightRow>> rows = DocumentRightRows(FormDM->MainConnection))
        m_documentRows = rows.value();
    else
        ui::ShowError(this, QStringLiteral("读取单据类型失败！"), rows.message());
    PageControl1->setCurrentIndex(0);
    // The employee button was ticked before its signal was connected, so the first fill of the
    // group box and the tree has to be started by hand.
    RadioGroup1Click();
}

void TFormSetupQX::buildControls()
{
    btSelectAll = ui::ToolButton("btSelectAll", QStringLiteral("全选"), this);
    btClearAll = ui::ToolButton("btClearAll", QStringLiteral("全撤"), this);
    tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    tbQXZ = ui::ToolButton("tbQXZ", QStringLiteral("权限组"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    QWidget *bar = ui::ToolBarRow(this, {btSelectAll, btClearAll, tbSave, tbQXZ, tbExit});

    auto *modeBox = new QGroupBox(QStringLiteral("操作类型"));
    auto *modeRow = new QHBoxLayout(modeBox);
    rbEmployees = new QRadioButton(QStringLiteral("设置员工权限"));
    rbEmployees->setObjectName(QStringLiteral("rbEmployees"));
    rbGroups = new QRadioButton(QStringLiteral("设置权限组权限"));
    rbGroups->setObjectName(QStringLiteral("rbGroups"));
    rbEmployees->setChecked(true);
    modeRow->addWidget(rbEmployees);
    modeRow->addWidget(rbGroups);

    tv = new QTreeWidget;
    tv->setObjectName(QStringLiteral("tv"));
    tv->setHeaderHidden(true);
    tv->setIndentation(19);

    lbGroup = new QLabel(QStringLiteral("当前员工所属权限组："));
    DBLookupComboboxEh_QXZ = new QComboBox;
    DBLookupComboboxEh_QXZ->setObjectName(QStringLiteral("DBLookupComboboxEh_QXZ"));
    btUpdate = new QPushButton(QStringLiteral("更新当前权限组所属员工权限[&G]"));
    btUpdate->setObjectName(QStringLiteral("btUpdate"));
    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(lbGroup);
    groupRow->addWidget(DBLookupComboboxEh_QXZ, 1);
    groupRow->addWidget(btUpdate);

    MyTreeView1 = new TMyTreeView;
    MyTreeView1->setObjectName(QStringLiteral("MyTreeView1"));
    MyTreeView2 = new TMyTreeView;
    MyTreeView2->setObjectName(QStringLiteral("MyTreeView2"));
    // Column 0 holds the document name and columns 1 to 7 its seven actions, so action n sits in
    // column n + 1.
    GridDJ = new QTableWidget(0, 8);
    GridDJ->setObjectName(QStringLiteral("GridDJ"));
    GridDJ->setHorizontalHeaderLabels(QStringList{QStringLiteral("单据类型")} + DocumentActionCaptions);
    GridQT = new QTableWidget(0, 2);
    GridQT->setObjectName(QStringLiteral("GridQT"));
    GridQT->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("权限名称")});
    for (QTableWidget *grid : {GridDJ, GridQT}) {
        grid->verticalHeader()->setVisible(false);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    GridDJ->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GridQT->horizontalHeader()->setStretchLastSection(true);
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(MyTreeView1, QStringLiteral("菜单权限"));
    PageControl1->addTab(GridDJ, QStringLiteral("单据权限"));
    PageControl1->addTab(MyTreeView2, QStringLiteral("部门权限"));
    PageControl1->addTab(GridQT, QStringLiteral("其它权限"));

    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(modeBox);
    leftLayout->addWidget(tv, 1);
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(groupRow);
    rightLayout->addWidget(PageControl1, 1);
    auto *splitter = new QSplitter;
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);

    // The two buttons exclude each other, so this one toggles on each switch in either direction.
    // Connecting both would load everything twice.
    connect(rbEmployees, &QRadioButton::toggled, this, &TFormSetupQX::RadioGroup1Click);
    connect(tv, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { tvChange(node); });
    // tvChange() only adds the children of a department; this opens the node so that they become
    // visible.
    connect(tv, &QTreeWidget::itemClicked, this, [](QTreeWidgetItem *node) { node->setExpanded(true); });
    connect(DBLookupComboboxEh_QXZ, &QComboBox::currentIndexChanged, this, &TFormSetupQX::groupChosen);
    connect(GridDJ, &QTableWidget::cellChanged, this, &TFormSetupQX::SyncDocumentRights);
    connect(btSelectAll, &QToolButton::clicked, this, [this] { selectAll(true); });
    connect(btClearAll, &QToolButton::clicked, this, [this] { selectAll(false); });
    connect(tbSave, &QToolButton::clicked, this, &TFormSetupQX::tbSaveClick);
    connect(btUpdate, &QPushButton::clicked, this, &TFormSetupQX::btUpdateClick);
    connect(tbQXZ, &QToolButton::clicked, this, &TFormSetupQX::tbQXZClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
}

// Any state other than the group button being ticked counts as employee mode.
RightsSubject TFormSetupQX::mode() const
{
    return rbGroups->isChecked() ? RightsSubject::Group : RightsSubject::Employee;
}

void TFormSetupQX::RadioGroup1Click()
{
    const bool employees = mode() == RightsSubject::Employee;
    lbGroup->setVisible(employees);
    DBLookupComboboxEh_QXZ->setVisible(employees);
    btUpdate->setVisible(!employees);
    fillGroupBox();
    FillSubjectTree();
}

void TFormSetupQX::fillGroupBox()
{
    // Clearing and refilling the box changes its current index, which would otherwise call
    // groupChosen() in the middle of the refill.
    const QSignalBlocker block(DBLookupComboboxEh_QXZ);
    DBLookupComboboxEh_QXZ->clear();
    // The first entry has an empty code and stands for no group. groupChosen() ignores it, and
    // tvChange() falls back to it.
    DBLookupComboboxEh_QXZ->addItem(QStringLiteral("未分配权限组"), QString());
    FormDM->MainConnection.forEachRow(QStringLiteral("select BM,MC from BM_QXZ where QY_FLAG='T' order by BM"), {},
                                      [&](const db::Row &q) { DBLookupComboboxEh_QXZ->addItem(q.value(1).toString(), q.value(0).toString()); });
}

void TFormSetupQX::FillSubjectTree()
{
    // Emptying the tree would otherwise report a changed current item to tvChange() while the
    // nodes are being removed.
    const QSignalBlocker block(tv);
    tv->clear();
    // Nobody is selected after a rebuild. The empty code makes saving, pushing and choosing a
    // group do nothing until a subject is picked.
    EditedCode.clear();
    // In employee mode only the top departments are read, those with FL '*' that pass
    // DeptScopeFilter. Lower levels are added when a department is selected. Groups form a flat
    // list.
    const QString sql = mode() == RightsSubject::Employee
        ? QStringLiteral("select BM,MC from BM_BM where QY_FLAG='T'") + DeptScopeFilter(QStringLiteral("BM"), QStringLiteral("and"))
            + QStringLiteral(" and FL='*' order by BM")
        : QStringLiteral("select BM,MC from BM_QXZ where QY_FLAG='T' order by BM");
    FormDM->MainConnection.forEachRow(sql, {}, [&](const db::Row &q) {
        auto *node = new QTreeWidgetItem(tv, {q.value(1).toString()});
        node->setData(0, DataRole, q.value(0).toString());
    });
    ClearRightPages();
}

void TFormSetupQX::ClearRightPages()
{
    MyTreeView1->clear();
    MyTreeView2->clear();
    GridDJ->setRowCount(0);
    GridQT->setRowCount(0);
}

void TFormSetupQX::tvChange(QTreeWidgetItem *node)
{
    // Qt passes null when the tree has no current item any more.
    if (!node)
        return;
    const QString data = node->data(0, DataRole).toString();
    // In employee mode a department is only a step on the way to its staff. Its pages are emptied
    // and EditedCode is cleared, so the previous employee's rights can't be saved from here.
    if (mode() == RightsSubject::Employee && !data.startsWith(EmployeeMark)) {
        ClearRightPages();
        ExpandDepartmentNode(node);
        EditedCode.clear();
        return;
    }
    const QString code = mode() == RightsSubject::Employee ? data.mid(EmployeeMark.size()) : data;
    const Result<SubjectRights> read = ReadSubjectRights(FormDM->MainConnection, mode(), code);
    // After a failed read both the pages and EditedCode stay with the earlier subject, so the two
    // still belong together.
    if (!read) {
        ui::ShowError(this, QStringLiteral("读取权限失败！"), read.message());
        return;
    }
    EditedCode = code;
    {
        // Setting the box would otherwise run groupChosen(), which would load the group's rights
        // in place of the employee's own.
        const QScopedValueRollback guard(m_settingGroup, true);
        const int group = DBLookupComboboxEh_QXZ->findData(read->group);
        // findData() gives -1 for a group that is not in the list, and qMax turns that into entry
        // 0, no group. In group mode nothing is selected, so the code passed on when saving is
        // empty.
        DBLookupComboboxEh_QXZ->setCurrentIndex(mode() == RightsSubject::Employee ? qMax(group, 0) : -1);
        DBLookupComboboxEh_QXZ->setEnabled(mode() == RightsSubject::Employee);
    }
    LoadRights(read->rights);
}

void TFormSetupQX::ExpandDepartmentNode(QTreeWidgetItem *node)
{
    // Children are read once and kept until the tree is rebuilt. A department that turned out
    // empty is queried again each time it is selected.
    if (node->childCount() > 0)
        return;
    const QString code = node->data(0, DataRole).toString();
    const QSignalBlocker block(tv);
    db::Connection &connection = FormDM->MainConnection;
    connection.forEachRow(QStringLiteral("select BM,MC from BM_BM where FL=:fl and QY_FLAG='T'")
                              + DeptScopeFilter(QStringLiteral("BM"), QStringLiteral("and")) + QStringLiteral(" order by BM"),
                          {{"fl", code}}, [&](const db::Row &q) {
                              // The caption shows code and name, such as "01.Sales", while the
                              // data role keeps the bare code that the next query needs.
                              auto *child = new QTreeWidgetItem(node, {q.value(0).toString() + QLatin1Char('.') + q.value(1).toString()});
                              child->setData(0, DataRole, q.value(0).toString());
                          });
    connection.forEachRow(QStringLiteral("select BM,MC from BM_YG where BMBM=:bm and QY_FLAG='T' order by BM"), {{"bm", code}},
                          [&](const db::Row &q) {
                              auto *child = new QTreeWidgetItem(node, {q.value(0).toString() + QLatin1Char('.') + q.value(1).toString()});
                              // The mark is what lets tvChange() recognise this node as a person
                              // and load rights for it.
                              child->setData(0, DataRole, QString(EmployeeMark + q.value(0).toString()));
                              child->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogContentsView));
                          });
}

void TFormSetupQX::LoadRights(const RightsStrings &rights)
{
    // The pages are rebuilt from nothing, so ticks that were not saved are lost whenever another
    // subject or group is loaded.
    ClearRightPages();
    QHash<QString, QTreeWidgetItem *> nodes;
    for (const TopMenuDef &top : TopMenus())
        nodes.insert(top.name, MyTreeView1->addNode(nullptr, MenuCaptionText(top.caption), top.name, RightHeld(rights.menu, top.name)));
    // A child can be attached only if its parent is already in the table. Submenus must therefore
    // come before their own items in MainMenuItems(), and an entry whose parent is not found gets
    // no node.
    for (const MenuItemDef &item : MainMenuItems())
        if (QTreeWidgetItem *parent = nodes.value(item.parent))
            nodes.insert(item.name, MyTreeView1->addNode(parent, MenuCaptionText(item.caption), item.name, RightHeld(rights.menu, item.name)));
    // Front-desk rights belong to no main menu entry, so they get a branch of their own. Their
    // codes are looked up in, and saved to, the same menu string.
    QTreeWidgetItem *pos = MyTreeView1->addNode(nullptr, QStringLiteral("前台"), QStringLiteral("POS"), RightHeld(rights.menu, QStringLiteral("POS")));
    for (const FrontDeskRight &right : FrontDeskRights())
        MyTreeView1->addNode(pos, right.text, right.code, RightHeld(rights.menu, right.code));
    MyTreeView1->expandToDepth(0);

    // The kept list supplies the rows. Their action flags are set from this subject's string
    // before the grid is drawn from them.
    ShowDocumentRights(m_documentRows, rights.doc);
    {
        // setItem() raises cellChanged. Without the guard, placing column 1 would start
        // SyncDocumentRights(), which uses columns 2 to 7 before their items exist, and it would
        // overwrite the separate action rights.
        const QScopedValueRollback guard(m_syncing, true);
        GridDJ->setRowCount(int(m_documentRows.size()));
        for (int row = 0; row < m_documentRows.size(); ++row) {
            GridDJ->setItem(row, 0, textItem(m_documentRows[row].name));
            for (int n = 0; n < 7; ++n)
                GridDJ->setItem(row, n + 1, tickItem(m_documentRows[row].actions[size_t(n)]));
        }
    }

    // "*" is the FL value of the top departments, so the recursion starts there with no parent
    // node.
    AddDepartmentNodes(nullptr, QStringLiteral("*"), rights.dept);
    MyTreeView2->expandAll();

    GridQT->setRowCount(int(m_otherRights.size()));
    for (int row = 0; row < m_otherRights.size(); ++row) {
        GridQT->setItem(row, 0, tickItem(RightHeld(rights.other, m_otherRights[row].first)));
        GridQT->setItem(row, 1, textItem(m_otherRights[row].second));
    }
}

void TFormSetupQX::AddDepartmentNodes(QTreeWidgetItem *parent, const QString &parentCode, const QString &deptRights)
{
    QList<std::pair<QString, QString>> departments;
    // The rows are gathered first and the recursion runs afterwards, so no query is still being
    // read when the next level starts its own. Unlike the left tree, this one applies neither
    // QY_FLAG nor DeptScopeFilter.
    FormDM->MainConnection.forEachRow(QStringLiteral("select BM,MC from BM_BM where FL=:fl order by BM"), {{"fl", parentCode}},
                                      [&](const db::Row &q) { departments.append({q.value(0).toString(), q.value(1).toString()}); });
    for (const auto &[code, name] : departments) {
        if (code == parentCode)
            continue; // a row that names itself as parent would never end
        // The new node becomes the parent for the next call, and its code the FL value searched
        // for. A department "01" thus collects the rows whose FL is "01", and a department without
        // any ends the branch.
        AddDepartmentNodes(MyTreeView2->addNode(parent, name, code, RightHeld(deptRights, code)), code, deptRights);
    }
}

void TFormSetupQX::groupChosen()
{
    const QString group = DBLookupComboboxEh_QXZ->currentData().toString();
    // Three cases do nothing: the box being set by tvChange(), the entry for no group, and no
    // employee on the pages. Choosing no group therefore leaves the present ticks alone.
    if (m_settingGroup || group.isEmpty() || EditedCode.isEmpty())
        return;
    const Result<SubjectRights> read = ReadSubjectRights(FormDM->MainConnection, RightsSubject::Group, group);
    if (!read) {
        ui::ShowError(this, QStringLiteral("读取权限组失败！"), read.message());
        return;
    }
    // The group's rights replace the ticks on the pages only. The employee's stored rights change
    // when the user saves.
    LoadRights(read->rights);
}

void TFormSetupQX::SyncDocumentRights(int row, int column)
{
    // Column 1 leads the row: ticking or clearing it gives columns 2 to 7 the same state. A change
    // in one of those columns affects nothing else.
    if (m_syncing || column != 1)
        return;
    const QScopedValueRollback guard(m_syncing, true);
    const Qt::CheckState state = GridDJ->item(row, 1)->checkState();
    for (int n = 2; n <= 7; ++n)
        GridDJ->item(row, n)->setCheckState(state);
}

void TFormSetupQX::selectAll(bool checked)
{
    // Only the page in front is changed; the other three keep their ticks.
    QWidget *page = PageControl1->currentWidget();
    if (auto *tree = qobject_cast<TMyTreeView *>(page))
        tree->setAll(checked);
    QTableWidget *grid = page == GridDJ ? GridDJ : page == GridQT ? GridQT : nullptr;
    if (!grid)
        return;
    // For documents only the leading column is set here, and its change is carried to the other
    // actions by SyncDocumentRights(). In GridQT the tick is in column 0.
    const int column = grid == GridDJ ? 1 : 0;
    for (int row = 0; row < grid->rowCount(); ++row)
        grid->item(row, column)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

RightsStrings TFormSetupQX::pageRights() const
{
    // This works on a copy, so collecting the ticks leaves the kept list alone. The second loop
    // bound protects the index should grid and list differ in length.
    QList<DocumentRightRow> rows = m_documentRows;
    for (int row = 0; row < GridDJ->rowCount() && row < rows.size(); ++row)
        for (int n = 0; n < 7; ++n)
            rows[row].actions[size_t(n)] = ticked(GridDJ, row, n + 1);
    QStringList other;
    for (int row = 0; row < GridQT->rowCount(); ++row)
        if (ticked(GridQT, row, 0))
            other << m_otherRights[row].first;
    // The result is filled by position in the order menu, documents, departments, others. Swapping
    // two entries would store one page's rights as another's.
    return {QuotedItems(MyTreeView1->checkedData()), DocumentRightsText(rows), QuotedItems(MyTreeView2->checkedData()),
            QuotedItems(other)};
}

void TFormSetupQX::tbSaveClick()
{
    if (EditedCode.isEmpty() || !tv->currentItem())
        return;
    // The group code comes from the box. It is empty for the entry without a group, and also in
    // group mode, where nothing is selected.
    const Outcome saved = SaveSubjectRights(FormDM->MainConnection, mode(), EditedCode, pageRights(),
                                            DBLookupComboboxEh_QXZ->currentData().toString());
    if (!saved) {
        ui::ShowMsg(this, saved.message(), Caption, ui::IconError);
        return;
    }
    tvChange(tv->currentItem()); // shows what was written
    ui::ShowMsg(this, QStringLiteral("保存成功！"), Caption);
}

void TFormSetupQX::btUpdateClick()
{
    if (mode() != RightsSubject::Group || EditedCode.isEmpty())
        return;
    // Only the group's code is handed over, not the ticks, so changes on the pages have to be
    // saved before they can be part of the push.
    if (const Outcome pushed = PushGroupRights(FormDM->MainConnection, EditedCode); !pushed) {
        ui::ShowMsg(this, pushed.message(), Caption, ui::IconError);
        return;
    }
    ui::ShowMsg(this, QStringLiteral("更新成功！"), Caption);
}

void TFormSetupQX::tbQXZClick()
{
    TFormZL_QXZ groups(this);
    groups.exec();
    // Groups may have been added, renamed or removed in the dialog, so the box is read again. In
    // group mode the left tree lists them as well, and rebuilding it clears the pages and the
    // selection.
    fillGroupBox();
    if (mode() == RightsSubject::Group)
        FillSubjectTree();
}

void TFormSetupQX::closeEvent(QCloseEvent *event)
{
    // The operator's own strings may have changed meanwhile.
    const Result<SubjectRights> own = ReadSubjectRights(FormDM->MainConnection, RightsSubject::Employee, CurrentOperatorCode);
    // For an administrator the strings are left empty instead of taking what is stored under his
    // code.
    const RightsStrings rights = own && !IsAdministrator() ? own->rights : RightsStrings{};
    // The shared strings are replaced before the two calls below. Neither OtherRightDenied() nor
    // ApplyMenuRights() is handed the new rights, so they must already be in place.
    MenuRights = rights.menu;
    DocRights = rights.doc;
    DeptRights = rights.dept;
    OtherRights = rights.other;
    CostHidden = OtherRightDenied(nullptr, QStringLiteral("SEE_CB"));
    // The cast gives null when there is no main window or it is of another type, and then there is
    // no menu to refresh.
    if (auto *main = qobject_cast<TFormMain *>(MainWindow))
        main->ApplyMenuRights();
    event->accept();
}
