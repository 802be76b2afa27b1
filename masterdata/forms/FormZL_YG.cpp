/*
 * Shows the employees of one department in the MasterList frame and runs the commands on their
 * operator accounts. The constructor builds the filter box, the commands and the columns, then
 * loads the department tree and chooses its current node. openNode loads that department's rows,
 * sets up their fields again and applies the filter text. Row edits go through the list and are
 * saved by saveRows, while a fingerprint or password goes straight to the database, so both first
 * need currentRowSaved to agree.
 */
#include "masterdata/forms/FormZL_YG.h"

#include "core/CategoryTree.h"
#include "core/DataModule.h"
#include "core/Fingerprints.h"
#include "core/GridLayout.h"
#include "core/forms/FormMain.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTreeWidget>

namespace {

const QString PositionNameField = QStringLiteral("ZWMC");

// A tick of the pair over a print-format field: ticking stores its value, unticking the other's.
grid::GridColumn formatTick(const char *field, const QString &group, bool global)
{
    // The part before the bar is the shared group: 单据格式 gives the captions 单据格式|自定义 and 单据格式|全局.
    // With a stored "1" the first is ticked and the second is not.
    grid::GridColumn c = ListColumn(field, group + (global ? QStringLiteral("|全局") : QStringLiteral("|自定义")));
    c.kind = grid::CellKind::CheckBox;
    c.checkedValue = global ? QStringLiteral("2") : QStringLiteral("1");
    c.uncheckedValue = global ? QStringLiteral("1") : QStringLiteral("2");
    return c;
}

QList<grid::GridColumn> employeeColumns(const QStringList &positionNames)
{
    QList<grid::GridColumn> columns = {
        ListColumn("BM", QStringLiteral("编码")),        ListColumn("ID", QStringLiteral("标识")),
        ListColumn("MC", QStringLiteral("名称")),        ListColumn("XB", QStringLiteral("性别")),
        ListColumn("SR", QStringLiteral("生日")),        ListColumn("DH", QStringLiteral("电话")),
        ListColumn("DZ", QStringLiteral("住址")),        ListColumn("XL", QStringLiteral("学历")),
        ListColumn("SFZH", QStringLiteral("身份证号")),  ListColumn("SGSJ", QStringLiteral("上岗时间")),
        ListColumn("ZWMC", QStringLiteral("职务")),      ListColumn("DLMC", QStringLiteral("登录名称")),
        ListColumn("TCL_LR", QStringLiteral("提成率(额)|利润(%)")),
        ListColumn("TCL_JE", QStringLiteral("提成率(额)|销售额(%)")),
        ListColumn("TCL_SL", QStringLiteral("提成率(额)|数量")),
        formatTick("PrintFormatDJ", QStringLiteral("单据格式"), false),
        formatTick("PrintFormatDJ", QStringLiteral("单据格式"), true),
        formatTick("PrintFormatBB", QStringLiteral("业务报表格式"), false),
        formatTick("PrintFormatBB", QStringLiteral("业务报表格式"), true),
        ListColumn("CSJE", QStringLiteral("钱箱初始金额")), ListColumn("MRKH", QStringLiteral("默认客户")),
        ListColumn("BMBM", QStringLiteral("所属部门")),  ListColumn("QY_FLAG", QStringLiteral("启用")),
    };
    // The columns are addressed by position from 0, so adding or moving one above means
    // renumbering here. Position 1 is ID, 19 is CSJE and 20 is MRKH; 3, 7 and 10 below are XB, XL
    // and ZWMC.
    columns[1].visible = columns[19].visible = columns[20].visible = false;
    columns[3].kind = columns[7].kind = columns[10].kind = grid::CellKind::DropDown;
    columns[3].pickList = {QStringLiteral("男"), QStringLiteral("女")};
    columns[7].pickList = {QStringLiteral("小学"), QStringLiteral("初中"), QStringLiteral("高中"),
                           QStringLiteral("中专"), QStringLiteral("大专"), QStringLiteral("本科")};
    columns[10].pickList = positionNames;
    // The tick column for QY_FLAG is reached as the last one, so a new column has to go before it.
    columns.last().kind = grid::CellKind::CheckBox;
    return columns;
}

} // namespace

// Virtual calls made from this body already reach the overrides below, which they would not do
// during MasterList's own constructor. That is why the tree is loaded and a node chosen here.
TFormZL_YG::TFormZL_YG(QWidget *parent)
    : MasterList(parent, QStringLiteral("FormZL_YG"), QStringLiteral("员工资料"), QStringLiteral("tv_bm"),
                 QStringLiteral("数据还没有保存，您确信要退出吗？"))
{
    auto *filterRow = new QWidget(this);
    auto *row = new QHBoxLayout(filterRow);
    row->setContentsMargins(0, 0, 0, 0);
    Edit_FilterContent = new QLineEdit(filterRow);
    Edit_FilterContent->setObjectName(QStringLiteral("Edit_FilterContent"));
    row->addWidget(new QLabel(QStringLiteral("过滤(F1)："), filterRow));
    row->addWidget(Edit_FilterContent, 1);
    addAboveGrid(filterRow);
    // The filter follows every change of the text, without waiting for Enter.
    connect(Edit_FilterContent, &QLineEdit::textChanged, this,
            [this](const QString &text) { list().setFilter(EmployeeFilter(text)); });

    auto *tbRights = ui::ToolButton("tbQX", QStringLiteral("权限[&Q]"), this);
    auto *tbFingerprint = ui::ToolButton("tbFingerprint", QStringLiteral("指纹[&F]"), this);
    auto *tbPassword = ui::ToolButton("tbPassword", QStringLiteral("密码[&M]"), this);
    auto *tbLayout = ui::ToolButton("tbBL", QStringLiteral("表栏[&B]"), this);
    for (QToolButton *command : {tbRights, tbFingerprint, tbPassword, tbLayout})
        addCommand(command);
    // Hiding the button is not the whole check: setPassword tests for the administrator again.
    tbPassword->setVisible(IsAdministrator());
    connect(tbRights, &QToolButton::clicked, this, &TFormZL_YG::editRights);
    connect(tbFingerprint, &QToolButton::clicked, this, &TFormZL_YG::enrolFingerprint);
    connect(tbPassword, &QToolButton::clicked, this, &TFormZL_YG::setPassword);
    connect(tbLayout, &QToolButton::clicked, this, &TFormZL_YG::editLayout);

    QStringList positionNames;
    // Disabled positions are left out, so their names can be neither picked nor typed. The hash is
    // keyed by name; if two enabled positions share one, the later code in BM order replaces the
    // earlier.
    FormDM->MainConnection.forEachRow(QStringLiteral("select BM, MC from BM_ZW where QY_FLAG='T' order by BM"), {},
                                      [&](const db::Row &position) {
                                          m_positionCodes.insert(position.value(1).toString(), position.value(0).toString());
                                          positionNames << position.value(1).toString();
                                      });
    // The names must be read before this call, because employeeColumns copies them into the pick
    // list of the position column.
    setUpGrid(employeeColumns(positionNames));
    LoadCategoryTree(*tree(), QStringLiteral("%"), QStringLiteral("部门"), DepartmentTreeCondition(true), DepartmentTable,
                     false, true);
    chooseNode(tree()->currentItem());
    applyLayout();
}

// m_dept is set before the rows are opened, so it names the chosen department even when opening
// fails and false is returned. New rows take their department from it.
bool TFormZL_YG::openNode(QTreeWidgetItem *node)
{
    m_dept = CategoryNodeData(node);
    if (!OpenDepartmentRows(list(), EmployeeTable, m_dept, EmployeeColumns))
        return false;
    prepareFields();
    // Text already in the box is applied to the newly opened rows too, so changing the department
    // does not leave the box and the list at odds.
    list().setFilter(EmployeeFilter(Edit_FilterContent->text()));
    return true;
}

// Sets the rules that belong to the dataset's fields, and runs after each successful opening in
// openNode. The handler set here captures this window, so it must not be called once the window is
// gone.
void TFormZL_YG::prepareFields()
{
    db::Dataset &rows = list();
    ApplyFieldFormats(rows);
    HookEmployeeFieldRules(rows, this);
    // Passwords and the rights stay out of exports and printouts.
    for (const char *field : {"MM", "Fingerprint", "QXZ", "QX_CD", "QX_DJ", "QX_BM", "QX_QT"})
        rows.field(QLatin1String(field)).info().visible = false;
    // The lock is put on the field here and on the grid column in applyLayout.
    rows.field(QStringLiteral("CSJE")).info().readOnly = !IsAdministrator();
    // Keeps the position's code and name in step. If 经理 has code 03, entering it puts 03 in ZW and
    // 经理 in ZWMC. An unknown name returns early and leaves both as they were; an empty name is let
    // through and empties both, since the hash gives an empty string for a missing key.
    rows.field(PositionNameField).info().onSetText = [this](db::Field &field, const QString &name) {
        if (!name.isEmpty() && !m_positionCodes.contains(name))
            return;
        field.dataset()->field(QStringLiteral("ZW")).setValue(m_positionCodes.value(name));
        field.setValue(name);
    };
}

// The column lock comes after the layout, so the lock has the last word on CSJE.
void TFormZL_YG::applyLayout()
{
    ApplyGridLayout(*grid(), EmployeeLayoutName);
    if (!IsAdministrator())
        SetColumnsReadOnly(*grid(), QStringLiteral("CSJE"), true, QColor());
}

// Uses the same table and condition as the constructor's LoadCategoryTree call. Change them
// together, or the deeper levels will follow another rule than the first.
bool TFormZL_YG::expandNode(QTreeWidgetItem *node)
{
    return ExpandCategory(node, false, DepartmentTreeCondition(true), DepartmentTable, true);
}

bool TFormZL_YG::insertRefused(QTreeWidgetItem *node)
{
    // expandNode is handed over as a callback, so the helper expands a node under the same
    // condition as the tree itself.
    return InsertRefusedOutsideLeaf(this, node, [this](QTreeWidgetItem *n) { return expandNode(n); });
}

void TFormZL_YG::setNewRowDefaults(const QString &proposal)
{
    SetNewEmployeeDefaults(list(), proposal, m_dept);
}

bool TFormZL_YG::saveRows()
{
    return SaveEmployees(this, list());
}

// Guards the commands that write to the employee's database row by its code. The row must not be a
// new one, and its code must be found in BM_YG: if BM was just typed over as 0102 and no stored
// row has that code, the user is told to save first.
bool TFormZL_YG::currentRowSaved()
{
    const QString code = list().field(QStringLiteral("BM")).asString();
    if (!list().isEmpty() && list().rowState() != db::RowState::Inserted && list().state() != db::DatasetState::Insert &&
        !FormDM->MainConnection.scalar(QStringLiteral("select BM from BM_YG where BM=:bm"), {{"bm", code}}).isNull())
        return true;
    ui::ShowMsg(this, QStringLiteral("请先保存员工资料！"), ui::DefaultCaption, ui::IconWarning);
    return false;
}

// Opens the rights editor through its main menu item. The current employee is not passed along.
void TFormZL_YG::editRights()
{
    RunMainMenuItem(QStringLiteral("XT_QX"));
}

// The row is checked before the user is asked for a finger, so nobody enrols for a row that cannot
// take the result. An empty result ends the command without a message, and a message appears only
// when storing fails.
void TFormZL_YG::enrolFingerprint()
{
    if (list().isEmpty() || list().field(QStringLiteral("BM")).asString().isEmpty() || !currentRowSaved())
        return;
    const QString fingerprint = EnrolFingerprint(this);
    if (fingerprint.isEmpty())
        return;
    if (const Outcome stored = StoreFingerprint(FormDM->MainConnection, list().field(QStringLiteral("BM")).asString(), fingerprint);
        !stored)
        ui::ShowError(this, QStringLiteral("保存指纹失败！"), stored.message());
}

void TFormZL_YG::setPassword()
{
    if (!IsAdministrator() || !currentRowSaved())
        return;
    const QString code = list().field(QStringLiteral("BM")).asString();
    const std::optional<QString> password = AskNewPassword(this, list().field(QStringLiteral("MC")).asString() +
                                                                     QLatin1Char('(') + code + QLatin1Char(')'));
    // Tests whether an answer was given, not whether it has text: an empty password inside the
    // optional would still go on to SetEmployeePassword.
    if (!password)
        return;
    if (const Outcome set = SetEmployeePassword(FormDM->MainConnection, code, *password); !set) {
        ui::ShowError(this, QStringLiteral("设置密码失败！"), set.message());
        return;
    }
    // The list keeps the stored value as loaded, so a later save of the row still matches it.
    const QVariant stored = FormDM->MainConnection.scalar(QStringLiteral("select MM from BM_YG where BM=:bm"), {{"bm", code}});
    // recNo counts from 1 and the row index from 0, so record 3 is written at index 2. The value
    // comes from the table, not from the text typed.
    list().setCalculatedValue(list().recNo() - 1, list().fieldIndex(QStringLiteral("MM")), stored);
    ui::ShowMsg(this, QStringLiteral("密码设置成功！"));
}

// The display dialog works on the same layout name as applyLayout, so the CSJE lock is set again
// after it closes.
void TFormZL_YG::editLayout()
{
    ShowDisplayStyle(*grid(), EmployeeLayoutName);
    if (!IsAdministrator())
        SetColumnsReadOnly(*grid(), QStringLiteral("CSJE"), true, QColor());
}

void TFormZL_YG::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        Edit_FilterContent->setFocus();
        // Returning without the base call leaves the event accepted, so F1 goes no further. Other
        // keys keep MasterList's handling.
        return;
    }
    MasterList::keyPressEvent(event);
}
