#include "posapp/forms/FormHY_POS.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/LineArithmetic.h"
#include "core/Paging.h"
#include "core/WindowControls.h"
#include "masterdata/PartnerRules.h"
#include "members/MemberRows.h"
#include "members/forms/MemberListFooter.h"
#include "members/forms/MemberTreeList.h"
#include "platform/ui/ToolBar.h"

#include <QDoubleSpinBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString DateShown = QStringLiteral("yyyy/MM/dd");

struct ColumnDesign {
    const char *field;
    const char *title;
    bool visible;
    int characters;
};
// Grid order; the counters and balances are read-only until the administrator's counters are
// opened for him.
const ColumnDesign Columns[] = {
    {"BM", "编码", true, 15},         {"MC", "名称", true, 0},
    {"DZ", "地址", true, 0},          {"DH", "电话", true, 0},
    {"SJ", "手机", false, 0},         {"CZ", "传真", false, 0},
    {"XB", "性别", false, 0},         {"SR", "生日", true, 10},
    {"SFZ", "身份证", false, 0},      {"DWZY", "单位职业", false, 0},
    {"XQAH", "兴趣爱好", true, 0},    {"HYJB", "会员级别|编码", true, 0},
    {"HYJBMC", "会员级别|名称", true, 0}, {"SYJG", "适用价格", true, 0},
    {"SYZK", "适用折扣(%)", true, 0}, {"LJXF", "累计消费", true, 0},
    {"LJJF", "累计积分", true, 0},    {"DXJF", "兑现积分", true, 0},
    {"SYJF", "剩余积分", true, 0},    {"CARD_CZ", "会员卡|累计充值", true, 0},
    {"CARD_XF", "会员卡|累计消费", true, 0}, {"CARD_YE", "会员卡|当前余额", true, 0},
    {"YUSYE", "往来余额|预收账款", true, 0}, {"YINSYE", "往来余额|应收账款", true, 0},
    {"ZJXFRQ", "最近一次消费日期", true, 0}, {"DJRQ", "登记日期", false, 0},
    {"SB_FLAG", "双倍积分", true, 0}, {"SJ_FLAG", "自动升级", true, 0},
    {"LB", "类别", true, 0},          {"QY_FLAG", "启用", true, 0}};

const QString ReadOnlyColumns =
    QStringLiteral("HYJBMC,LJXF,LJJF,DXJF,SYJF,CARD_CZ,CARD_XF,CARD_YE,YUSYE,YINSYE,ZJXFRQ");

// The discount's cell: an up-down box of per cent.
class DiscountCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QDoubleSpinBox(parent);
        editor->setRange(0, 100);
        editor->setDecimals(2);
        editor->setSuffix(QStringLiteral("%"));
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QDoubleSpinBox *>(editor)->setValue(index.data(Qt::EditRole).toDouble());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, QString::number(static_cast<QDoubleSpinBox *>(editor)->value(), 'f', 2), Qt::EditRole);
    }
};

} // namespace

TFormHY_POS::TFormHY_POS(QWidget *parent)
    : QDialog(parent), SQL_BM_WLDW(&FormDM->MainConnection),
      m_list(new MemberTreeList(this, SQL_BM_WLDW, {CounterMemberForm, 2, false, true, true}))
{
    setObjectName(QStringLiteral("FormHY_POS"));
    setWindowTitle(QStringLiteral("VIP会员管理"));
    SQL_BM_WLDW.setObjectName(QStringLiteral("SQL_BM_WLDW"));
    DBGridEh1 = m_list->grid();
    tv_lb = m_list->tree();
    ComboBox_FilterItems = m_list->filterItems();
    Edit_FilterContent = m_list->filterContent();
    Edit_PageSize = m_list->footer()->pageSize;
    Panel_Page = m_list->footer()->pages;
    CheckBox1 = m_list->footer()->birthdays;
    CheckBox2 = m_list->footer()->sums;
    Edit_Birthdy_Alert_Dates = m_list->footer()->birthdayDays;
    m_list->addToFilterBar(ui::ToolBarRow(this, m_list->memberButtons(this)), true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(m_list, 1);
    resize(1100, 680);

    for (const char *date : {"ZJXFRQ", "DJRQ"})
        SQL_BM_WLDW.field(QLatin1String(date)).info().displayFormat = DateShown;
    setUpGrid();
    InstallEnterToTab(this);
    m_list->loadTree(MemberType, QStringLiteral("VIP会员类别"));
}

TFormHY_POS::~TFormHY_POS() = default;

QWidget *TFormHY_POS::createToolBar()
{
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    return ui::ToolBarRow(this, m_list->listButtons(this) << tbExit);
}

void TFormHY_POS::setUpGrid()
{
    QStringList prices = PriceTypeNames(false).split(QLatin1Char(','));
    for (const ColumnDesign &design : Columns) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(design.field);
        column.title = QString::fromUtf8(design.title);
        column.visible = design.visible;
        column.width = design.characters * 8;
        column.readOnly = FieldInList(column.fieldName, ReadOnlyColumns);
        if (column.fieldName == QLatin1String("XB")) {
            column.kind = grid::CellKind::DropDown;
            column.pickList = {QStringLiteral("男"), QStringLiteral("女")};
        } else if (column.fieldName == QLatin1String("SYJG")) {
            column.kind = grid::CellKind::DropDown;
            column.pickList = prices;
        } else if (column.fieldName.endsWith(QLatin1String("_FLAG"))) {
            column.kind = grid::CellKind::CheckBox;
        }
        DBGridEh1->addColumn(column);
    }
    DBGridEh1->setDataset(&SQL_BM_WLDW);
    DBGridEh1->setItemDelegateForColumn(DBGridEh1->columnOf(QStringLiteral("SYZK")), new DiscountCellDelegate(DBGridEh1));
    ApplyGridLayout(*DBGridEh1, CounterMemberForm);
    if (IsAdministrator())
        SetColumnsReadOnly(*DBGridEh1, MemberCounterFields, false, grid::DataGrid::editableTitleColor());
}

QToolButton *TFormHY_POS::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

const PageState &TFormHY_POS::paging() const
{
    return m_list->paging();
}

QString TFormHY_POS::currentCategory() const
{
    return m_list->category();
}

const ConditionSql &TFormHY_POS::queryCondition() const
{
    return m_list->condition();
}

void TFormHY_POS::tbHZClick()
{
    m_list->listMembers();
}

void TFormHY_POS::insertMember()
{
    m_list->insertMember();
}

void TFormHY_POS::deleteMember()
{
    m_list->deleteMember();
}

void TFormHY_POS::done(int result)
{
    if (m_closed) {
        QDialog::done(result);
        return;
    }
    if (!m_list->mayClose())
        return;
    m_closed = true;
    m_list->storeAndClose();
    QDialog::done(result);
}
