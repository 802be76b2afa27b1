/*
 * Builds the member window around a MemberTreeList, which holds the tree, the grid, the filters
 * and the footer and works on the window's dataset SQL_HY. The code here supplies the columns and
 * the toolbar, and passes listing, inserting, deleting and saving on to the list. The constructor
 * sets up the grid before it loads the category tree. On closing, the list is first asked whether
 * the window may go, and only then told to store its state and close.
 */
#include "members/forms/FormHY.h"

#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/LineArithmetic.h"
#include "core/Paging.h"
#include "core/WindowControls.h"
#include "masterdata/PartnerRules.h"
#include "members/forms/MemberListFooter.h"
#include "members/forms/MemberTreeList.h"
#include "platform/ui/ToolBar.h"

#include <QCloseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The starting visibility only: setUpGrid applies the grid layout after the columns have been
// added.
const QString HiddenByDefault = QStringLiteral("SJ,CZ,XB,SFZ,DWZY,DJRQ");
// Closed to typing when the columns are built; setUpGrid may open those among them that
// MemberCounterFields names.
const QString AlwaysReadOnly = QStringLiteral("LJXF,LJJF,DXJF,SYJF,CARD_CZ,CARD_XF,CARD_YE,YUSYE,YINSYE");

// Turns the fixed table into grid columns, in the table's order. The level names come in as an
// argument because they are read from the database for each window, while the static table is
// built once and shared.
QList<grid::GridColumn> memberColumns(const QStringList &levelNames)
{
    using grid::CellKind;
    static const QList<std::tuple<const char *, const char *, CellKind>> columns = {
        {"BM", "编码", CellKind::Text}, {"MC", "名称", CellKind::Text}, {"DZ", "地址", CellKind::Text},
        {"DH", "电话", CellKind::Text}, {"SJ", "手机", CellKind::Text}, {"CZ", "传真", CellKind::Text},
        {"XB", "性别", CellKind::DropDown}, {"SR", "生日", CellKind::Text}, {"SFZ", "身份证", CellKind::Text},
        {"DWZY", "单位职业", CellKind::Text}, {"XQAH", "兴趣爱好", CellKind::Text},
        {"HYJB", "会员级别|编码", CellKind::Text}, {"HYJBMC", "会员级别|名称", CellKind::DropDown},
        {"SYJG", "适用价格", CellKind::DropDown}, {"SYZK", "适用折扣(%)", CellKind::Text},
        {"LJXF", "累计消费", CellKind::Text}, {"LJJF", "累计积分", CellKind::Text}, {"DXJF", "兑现积分", CellKind::Text},
        {"SYJF", "剩余积分", CellKind::Text}, {"CARD_CZ", "会员卡|累计充值", CellKind::Text},
        {"CARD_XF", "会员卡|累计消费", CellKind::Text}, {"CARD_YE", "会员卡|当前余额", CellKind::Text},
        {"YUSYE", "往来余额|预收账款", CellKind::Text}, {"YINSYE", "往来余额|应收账款", CellKind::Text},
        {"ZJXFRQ", "最近一次消费日期", CellKind::Text}, {"DJRQ", "登记日期", CellKind::Text},
        {"SB_FLAG", "双倍积分", CellKind::CheckBox}, {"SJ_FLAG", "自动升级", CellKind::CheckBox},
        {"LB", "类别", CellKind::Text}, {"QY_FLAG", "启用", CellKind::CheckBox}};
    QList<grid::GridColumn> result;
    for (const auto &[field, title, kind] : columns) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        // Titles hold Chinese text and need UTF-8 decoding; the field names are plain ASCII, for
        // which Latin-1 is enough.
        column.title = QString::fromUtf8(title);
        column.kind = kind;
        column.visible = !FieldInList(column.fieldName, HiddenByDefault);
        column.readOnly = FieldInList(column.fieldName, AlwaysReadOnly);
        if (column.fieldName == QLatin1String("XB"))
            column.pickList = {QStringLiteral("男"), QStringLiteral("女")};
        else if (column.fieldName == QLatin1String("SYJG"))
            column.pickList = PriceTypeNames(false).split(u',');
        else if (column.fieldName == QLatin1String("HYJBMC")) {
            column.pickList = levelNames;
            column.sortable = false;
        }
        result << column;
    }
    return result;
}

// The names come in order of the level code BM, not of the name, and the drop-down shows them in
// that order. Without any levels the list is empty.
QStringList levelNames()
{
    QStringList names;
    FormDM->MainConnection.forEachRow(QStringLiteral("select MC from BM_HYJB order by BM"), {},
                                      [&names](const db::Row &row) { names << row.value(0).toString(); });
    return names;
}

} // namespace

// SQL_HY is declared before m_list in the class and is therefore constructed first. The order
// matters, as the list is handed the dataset here; swapping the declarations would pass one that
// doesn't exist yet.
TFormHY::TFormHY(QWidget *parent)
    : QWidget(parent), SQL_HY(&FormDM->MainConnection),
      m_list(new MemberTreeList(this, SQL_HY, {MemberWindowForm, 1, true, false, false}))
{
    setObjectName(QStringLiteral("FormHY"));
    setWindowTitle(QStringLiteral("VIP会员管理"));
    SQL_HY.setObjectName(QStringLiteral("SQL_HY"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(m_list, 1);
    resize(1100, 700);
    setUpGrid();
    InstallEnterToTab(this);
    m_list->loadTree(MemberType, QStringLiteral("VIP会员类别"));
}

TFormHY::~TFormHY() = default;

QWidget *TFormHY::createToolBar()
{
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    // The + binds tighter than <<, so the two button lists are joined first and tbExit is then
    // appended as the last button.
    return ui::ToolBarRow(this, m_list->memberButtons(this) + m_list->listButtons(this) << tbExit);
}

void TFormHY::setUpGrid()
{
    grid::DataGrid *grid = m_list->grid();
    for (const grid::GridColumn &column : memberColumns(levelNames()))
        grid->addColumn(column);
    grid->setDataset(&SQL_HY);
    // Needs the columns in place, so it follows the loop that adds them.
    ApplyGridLayout(*grid, MemberWindowForm);
    // LJJF stands for all the counters: if the dataset lets it be written, the columns of
    // MemberCounterFields lose the read-only state memberColumns gave them, and their titles take
    // the colour of editable ones.
    if (!SQL_HY.field(QStringLiteral("LJJF")).info().readOnly)
        SetColumnsReadOnly(*grid, MemberCounterFields, false, grid::DataGrid::editableTitleColor());
}

// These accessors hand out what belongs to the list or its footer. The window keeps no copies, so
// the widgets must not be deleted by a caller.
grid::DataGrid *TFormHY::grid() const { return m_list->grid(); }
QTreeWidget *TFormHY::tree() const { return m_list->tree(); }
QComboBox *TFormHY::filterItems() const { return m_list->filterItems(); }
QLineEdit *TFormHY::filterContent() const { return m_list->filterContent(); }
QLineEdit *TFormHY::pageSizeEdit() const { return m_list->footer()->pageSize; }
QLineEdit *TFormHY::birthdayDaysEdit() const { return m_list->footer()->birthdayDays; }
QCheckBox *TFormHY::birthdayBox() const { return m_list->footer()->birthdays; }
QCheckBox *TFormHY::sumBox() const { return m_list->footer()->sums; }
PagingBar *TFormHY::pagingBar() const { return m_list->footer()->pages; }
// Passed on by reference, so a caller that wants to compare the state before and after a listing
// has to copy it.
const PageState &TFormHY::paging() const { return m_list->paging(); }
QString TFormHY::currentCategory() const { return m_list->category(); }
QString TFormHY::extraCondition() const { return m_list->condition().text; }

QToolButton *TFormHY::button(const QString &objectName) const
{
    // The search goes through all levels of child widgets, so it also reaches buttons the list
    // created. A name that no QToolButton has gives nullptr, which the caller must check.
    return findChild<QToolButton *>(objectName);
}

void TFormHY::tbHZClick()
{
    m_list->listMembers();
}

bool TFormHY::saveMembers(bool silent)
{
    return m_list->saveMembers(silent);
}

void TFormHY::insertMember()
{
    m_list->insertMember();
}

void TFormHY::deleteMember()
{
    m_list->deleteMember();
}

void TFormHY::closeEvent(QCloseEvent *event)
{
    // A refusal leaves the window open with its state untouched. storeAndClose must not run before
    // this answer, since the window would go on being used after the list had closed.
    if (!m_list->mayClose()) {
        event->ignore();
        return;
    }
    m_list->storeAndClose();
    event->accept();
}
