#include "members/forms/FormHY.h"

#include "core/CategoryTree.h"
#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/LineArithmetic.h"
#include "core/Paging.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormCX_TJ.h"
#include "core/forms/FormImportData.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/forms/MasterList.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString AskCaption = QStringLiteral("提示");
const QString ListTitle = QStringLiteral("会员清单");
const QString HiddenByDefault = QStringLiteral("SJ,CZ,XB,SFZ,DWZY,DJRQ");
const QString AlwaysReadOnly = QStringLiteral("LJXF,LJJF,DXJF,SYJF,CARD_CZ,CARD_XF,CARD_YE,YUSYE,YINSYE");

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

QStringList levelNames()
{
    QStringList names;
    FormDM->MainConnection.forEachRow(QStringLiteral("select MC from BM_HYJB order by BM"), {},
                                      [&names](const QSqlQuery &row) { names << row.value(0).toString(); });
    return names;
}

} // namespace

TFormHY::TFormHY(QWidget *parent) : QWidget(parent), SQL_HY(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormHY"));
    setWindowTitle(QStringLiteral("VIP会员管理"));
    SQL_HY.setObjectName(QStringLiteral("SQL_HY"));

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击－查询客户消费记录"));
    tv_lb = new QTreeWidget(this);
    tv_lb->setObjectName(QStringLiteral("tv_lb"));
    tv_lb->setHeaderHidden(true);
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(createFilterBar());
    rightLayout->addWidget(DBGridEh1, 1);
    m_footer = new MemberListFooter(this, MemberWindowForm, m_paging, [this](int page) { setPage(page); },
                                    [this] { tbHZClick(); });
    rightLayout->addWidget(m_footer);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(tv_lb);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 900});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(splitter, 1);
    resize(1100, 700);

    FillPartnerSearchFields(*ComboBox_FilterItems, 2);
    m_defaultLevel = ReadMemberLevelDefaults().level;
    setUpList();
    setUpGrid();

    connect(tv_lb, &QTreeWidget::currentItemChanged, this, &TFormHY::onTreeNodeChosen);
    connect(tv_lb, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *node) { ExpandPartnerCategory(node, false, MemberType, 1); });
    connect(&SQL_HY, &db::Dataset::currentChanged, this, &TFormHY::rememberShownRow);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] {
        if (!currentCode().isEmpty())
            RunPicker(ConsumptionHistoryWindow, MemberWindowQuery{currentCode()}, this);
    });
    InstallEnterToTab(this);
    // The root is selected with the signals on, which lists page 1 of every category.
    LoadPartnerCategoryTree(*tv_lb, QStringLiteral("VIP会员类别"), MemberType, 1);
}

TFormHY::~TFormHY() = default;

QWidget *TFormHY::createToolBar()
{
    auto *tbCardSale = ui::ToolButton("tbCard_Sale", QStringLiteral("发卡[&F]"), this);
    auto *tbCZ = ui::ToolButton("tbCZ", QStringLiteral("充值[&C]"), this);
    auto *tbDF = ui::ToolButton("tbDF", QStringLiteral("兑分[&D]"), this);
    auto *tbCardList = ui::ToolButton("tbCard_List", QStringLiteral("清单[&L]"), this);
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbImport = ui::ToolButton("tbImport", QStringLiteral("导入[&I]"), this);
    auto *tbExcel = ui::ToolButton("tbExcel", QStringLiteral("导出[&O]"), this);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    auto *tbBL = ui::ToolButton("tbBL", QStringLiteral("表栏[&B]"), this);
    auto *tbTJ = ui::ToolButton("tbTJ", QStringLiteral("条件[&T]"), this);
    auto *tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbCardSale, &QToolButton::clicked, this, [this] { openForMember(CardIssueWindow, QStringLiteral("HY_FK")); });
    connect(tbCZ, &QToolButton::clicked, this, [this] { openForMember(RechargeWindow, QStringLiteral("HY_CZ")); });
    connect(tbDF, &QToolButton::clicked, this, [this] { openForMember(PointsRedemptionWindow, QStringLiteral("HY_DXJF")); });
    connect(tbCardList, &QToolButton::clicked, this, [this] {
        if (!OtherRightDenied(this, QStringLiteral("HY_FK")))
            RunPicker(CardListWindow, CardListQuery{m_extra.condition, m_extra.params}, this);
    });
    connect(tbSave, &QToolButton::clicked, this, [this] { saveMembers(false); });
    connect(tbImport, &QToolButton::clicked, this, &TFormHY::importRows);
    connect(tbExcel, &QToolButton::clicked, this, [this] {
        if (!OtherRightDenied(this, QStringLiteral("HY_DY_DC")))
            ExportToExcel(SQL_HY, ListTitle, QStringLiteral("黑体"), 18, this);
    });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        if (!OtherRightDenied(this, QStringLiteral("HY_DY_DC")))
            PrintGrid(ListTitle, {}, {}, 0, 1, 1, 9, SQL_HY, this);
    });
    connect(tbBL, &QToolButton::clicked, this,
            [this] { RunPicker(GridLayoutEditor, GridLayoutQuery{DBGridEh1, MemberWindowForm, {}}, this); });
    connect(tbTJ, &QToolButton::clicked, this, &TFormHY::chooseCondition);
    connect(tbHZ, &QToolButton::clicked, this, &TFormHY::tbHZClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    return ui::ToolBarRow(this, {tbCardSale, tbCZ, tbDF, tbCardList, tbSave, tbImport, tbExcel, tbPrint, tbBL, tbTJ,
                                 tbHZ, tbExit});
}

QWidget *TFormHY::createFilterBar()
{
    QWidget *bar = nullptr;
    QHBoxLayout *row = NewRowBar(this, bar);
    ComboBox_FilterItems = new QComboBox(bar);
    ComboBox_FilterItems->setObjectName(QStringLiteral("ComboBox_FilterItems"));
    Edit_FilterContent = new QLineEdit(bar);
    Edit_FilterContent->setObjectName(QStringLiteral("Edit_FilterContent"));
    Edit_FilterContent->setProperty("Tag", KeepEnterTag);
    Edit_FilterContent->installEventFilter(this);
    row->addWidget(new QLabel(QStringLiteral("过滤："), bar));
    row->addWidget(ComboBox_FilterItems);
    row->addWidget(Edit_FilterContent, 1);
    row->addWidget(ListNavigator(bar, SQL_HY, [this] { insertMember(); }, [this] { deleteMember(); }));
    connect(ComboBox_FilterItems, &QComboBox::currentIndexChanged, Edit_FilterContent, &QLineEdit::clear);
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, [this] {
        if (m_paging.pageSize == 0)
            setPage(1);
    });
    return bar;
}

void TFormHY::setUpList()
{
    SQL_HY.open(QStringLiteral("select ") + MemberListColumns + QStringLiteral(" from BM_WLDW where 1=0"));
    HookMemberRules(SQL_HY, this, CurrentLoginName.toLower() == QLatin1String("admin"));
}

void TFormHY::setUpGrid()
{
    for (const grid::GridColumn &column : memberColumns(levelNames()))
        DBGridEh1->addColumn(column);
    DBGridEh1->setDataset(&SQL_HY);
    ApplyGridLayout(*DBGridEh1, MemberWindowForm);
    if (!SQL_HY.field(QStringLiteral("LJJF")).info().readOnly)
        SetColumnsReadOnly(*DBGridEh1, MemberCounterFields, false, grid::DataGrid::editableTitleColor());
}

QToolButton *TFormHY::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

QString TFormHY::currentCode() const
{
    auto &members = const_cast<db::Dataset &>(SQL_HY);
    return members.isActive() && !members.isEmpty() ? members.field(QStringLiteral("BM")).asString() : QString();
}

void TFormHY::rememberShownRow()
{
    if (!SQL_HY.isActive() || SQL_HY.isEmpty())
        return;
    m_lastSex = SQL_HY.field(QStringLiteral("XB")).asString();
    m_lastLevel = SQL_HY.field(QStringLiteral("HYJB")).asString();
}

void TFormHY::onTreeNodeChosen(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    if (!node)
        return;
    const QString data = CategoryNodeData(node);
    if (data == AddNewCodeNode || data == RefreshTreeNode) {
        // The command runs once the tree has finished changing its current node.
        QMetaObject::invokeMethod(
            this,
            [this, data, previous] {
                if (previous) {
                    const QSignalBlocker blocker(tv_lb);
                    tv_lb->setCurrentItem(previous);
                }
                if (data == RefreshTreeNode) {
                    if (ui::AskYesNo(this, QStringLiteral("您确信要刷新列表吗?")))
                        LoadPartnerCategoryTree(*tv_lb, QStringLiteral("VIP会员类别"), MemberType, 1);
                } else if (ui::AskYesNo(this, QStringLiteral("您确信要新增类别吗?"))) {
                    const MenuOpener *categories = FindMenuOpener(QStringLiteral("ZL_DWLB"));
                    if (!categories || !ShowChildWindow(categories->windowClass))
                        ui::ShowMsg(this, NotProvidedText);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    m_category = data;
    if (node->parent())
        ExpandPartnerCategory(node, false, MemberType, 1);
    setPage(1);
}

void TFormHY::setPage(int page)
{
    m_paging.page = std::max(page, 1);
    tbHZClick();
}

void TFormHY::tbHZClick()
{
    if (OtherRightDenied(this, QStringLiteral("HY_SEE")))
        return;
    // A save the operator asked for that fails keeps the rows and the page as they are.
    if (!OtherRightDenied(nullptr, QStringLiteral("HY_BJ")) && HasUnsavedChanges(SQL_HY) &&
        ui::AskYesNo(this, QStringLiteral("数据没有保存，现在保存吗？"), AskCaption, true) && !saveMembers(false))
        return;
    const ui::WaitCursor wait;
    MemberListQuery query;
    query.category = m_category;
    query.filterChoice = ComboBox_FilterItems->currentText();
    query.filterText = Edit_FilterContent->text();
    query.birthday = m_footer->birthdayDay(ServerToday);
    query.extraCondition = m_extra.condition;
    query.extraParams = m_extra.params;
    DBGridEh1->setFooterVisible(false);
    if (!LoadMemberPage(SQL_HY, m_paging, query))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_HY.lastError());
    m_footer->pages->setPageInfo(m_paging);
    if (m_footer->sums->isChecked())
        SetupGridFooter(*DBGridEh1, QStringLiteral("MC"), MemberSumFields);
}

bool TFormHY::saveMembers(bool silent)
{
    if (!SaveMembers(this, SQL_HY, silent))
        return false;
    m_paging.cursor.reset();
    return true;
}

void TFormHY::insertMember()
{
    if (!SQL_HY.isActive() ||
        InsertRefusedOutsideLeaf(this, tv_lb->currentItem(),
                                 [](QTreeWidgetItem *node) { return ExpandPartnerCategory(node, false, MemberType, 1); }))
        return;
    const NewMemberDefaults defaults{m_category, m_lastSex, m_lastLevel.isEmpty() ? m_defaultLevel : m_lastLevel};
    AppendAfterLast(SQL_HY, [this, &defaults](const QString &proposal) { SetNewMemberDefaults(SQL_HY, proposal, defaults); });
}

void TFormHY::deleteMember()
{
    DeleteCurrentRow(SQL_HY, [this](const QString &code) { return MemberDeleteRefused(this, code); });
}

void TFormHY::chooseCondition()
{
    TFormCX_TJ *dialog = TFormCX_TJ::CreateForReport(this, QStringLiteral("HYGL"));
    if (dialog->exec() == QDialog::Accepted) {
        const ConditionSql condition = dialog->ConditionQuery();
        m_extra.condition = condition.text;
        m_extra.params = condition.params;
    }
    delete dialog;
}

void TFormHY::importRows()
{
    SQL_HY.onNewRecord = [this](db::Dataset &list) { SetImportedPartnerDefaults(list, m_category, MemberType); };
    ExecAndFree(TFormImportData::CreateForGrid(this, QStringLiteral("WLDW"), DBGridEh1));
    SQL_HY.onNewRecord = nullptr;
}

void TFormHY::openForMember(const PickerKey<Confirmed, MemberWindowQuery> &window, const QString &right)
{
    if (!OtherRightDenied(this, right))
        RunPicker(window, MemberWindowQuery{currentCode()}, this);
}

bool TFormHY::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit_FilterContent && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_paging.pageSize > 0)
                setPage(1);
            else
                focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormHY::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormHY::closeEvent(QCloseEvent *event)
{
    if (HasUnsavedChanges(SQL_HY) && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), AskCaption)) {
        event->ignore();
        return;
    }
    m_footer->storeChoices();
    SQL_HY.close();
    event->accept();
}
