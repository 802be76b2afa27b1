/*
 * Runs the member window: a category tree, a filter box, a footer and extra conditions decide
 * which rows of BM_WLDW the grid lists for editing. Choosing a node, searching or paging goes
 * through setPage to tbHZClick, which gathers these choices into one query and loads the page into
 * SQL_BM_WLDW. The grid, the navigator, saving, export and print all work on that dataset.
 * rememberRowDefaults follows its current row to supply insertMember, and the card windows receive
 * the current member's code or the chosen conditions.
 */
#include "posapp/forms/FormHY_POS.h"

#include "core/CategoryTree.h"
#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/LineArithmetic.h"
#include "core/Paging.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormCX_TJ.h"
#include "core/forms/FormImportData.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/forms/MasterList.h"
#include "members/MemberRows.h"
#include "members/MemberWindows.h"
#include "members/forms/MemberListFooter.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString AskCaption = QStringLiteral("提示");
const QString ListTitle = QStringLiteral("会员清单");
const QString DateShown = QStringLiteral("yyyy/MM/dd");

// The first three values index the window table in openMemberWindow, so their order must match it;
// CardList stands last because it is handled before that table is read.
enum MemberWindow { CardIssue, TopUp, Points, CardList };

// setUpGrid multiplies characters by 8 for the column width: 15 gives BM 120, 10 gives SR 80, and
// 0 hands the grid a width of 0.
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

// setUpGrid locks a column when its field is named here, so a calculated column added to the table
// above stays editable until it is listed here as well.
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
    // The spin box clamps to its range, so a stored 120 is shown as 100; an empty cell opens as 0.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QDoubleSpinBox *>(editor)->setValue(index.data(Qt::EditRole).toDouble());
    }
    // Takes the number rather than the box's text, which carries the "%" suffix. Two decimals and
    // a point whatever the locale: 88.5 is written as "88.50".
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, QString::number(static_cast<QDoubleSpinBox *>(editor)->value(), 'f', 2), Qt::EditRole);
    }
};

} // namespace

// The order matters: the bars and the footer create the widgets that the later steps fill,
// setUpList opens the dataset before setUpGrid attaches it, and the default level is read before
// the first listing, since rememberRowDefaults falls back on it. Loading the tree comes last
// because it sets off that listing.
TFormHY_POS::TFormHY_POS(QWidget *parent) : QDialog(parent), SQL_BM_WLDW(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormHY_POS"));
    setWindowTitle(QStringLiteral("VIP会员管理"));
    SQL_BM_WLDW.setObjectName(QStringLiteral("SQL_BM_WLDW"));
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
    m_footer = new MemberListFooter(this, CounterMemberForm, m_paging, [this](int page) { setPage(page); },
                                    [this] { tbHZClick(); });
    // The form's own pointers to widgets that the footer created; they hold only as long as the
    // footer does.
    Edit_PageSize = m_footer->pageSize;
    Panel_Page = m_footer->pages;
    CheckBox1 = m_footer->birthdays;
    CheckBox2 = m_footer->sums;
    Edit_Birthdy_Alert_Dates = m_footer->birthdayDays;
    rightLayout->addWidget(m_footer);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(tv_lb);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 900});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(splitter, 1);
    resize(1100, 680);

    FillPartnerSearchFields(*ComboBox_FilterItems, 2);
    m_defaultLevel = ReadMemberLevelDefaults().level;
    m_level = m_defaultLevel;
    setUpList();
    setUpGrid();
    InstallEnterToTab(this);

    connect(tv_lb, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { onNodeChosen(node); });
    connect(tv_lb, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *node) { ExpandPartnerCategory(node, false, MemberType, 2); });
    connect(tv_lb, &QTreeWidget::itemClicked, this,
            [](QTreeWidgetItem *node) { ExpandPartnerCategory(node, false, MemberType, 2); });
    connect(&SQL_BM_WLDW, &db::Dataset::currentChanged, this, &TFormHY_POS::rememberRowDefaults);
    // The root is selected with the signals on, which lists every member.
    LoadPartnerCategoryTree(*tv_lb, QStringLiteral("VIP会员类别"), MemberType, 2);
}

TFormHY_POS::~TFormHY_POS() = default;

QWidget *TFormHY_POS::createToolBar()
{
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbImport = ui::ToolButton("tbImport", QStringLiteral("导入[&I]"), this);
    auto *tbExcel = ui::ToolButton("tbExcel", QStringLiteral("导出[&O]"), this);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    auto *tbBL = ui::ToolButton("tbBL", QStringLiteral("表栏[&B]"), this);
    auto *tbTJ = ui::ToolButton("tbTJ", QStringLiteral("条件[&T]"), this);
    auto *tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    // The paging cursor is dropped only after a successful save; a refused or failed one leaves
    // the paging as it was.
    connect(tbSave, &QToolButton::clicked, this, [this] {
        if (SaveMembers(this, SQL_BM_WLDW, false))
            m_paging.cursor.reset();
    });
    connect(tbImport, &QToolButton::clicked, this, &TFormHY_POS::importMembers);
    // Export and print share the right HY_DY_DC. It is tested before the dataset, so a login
    // without it is turned away even when no list is open.
    connect(tbExcel, &QToolButton::clicked, this, [this] {
        if (!OtherRightDenied(this, QStringLiteral("HY_DY_DC")) && SQL_BM_WLDW.isActive())
            ExportToExcel(SQL_BM_WLDW, ListTitle, QStringLiteral("黑体"), 18, this);
    });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        if (!OtherRightDenied(this, QStringLiteral("HY_DY_DC")) && SQL_BM_WLDW.isActive())
            PrintGrid(ListTitle, {}, {}, 0, 1, 1, 9, SQL_BM_WLDW, this);
    });
    connect(tbBL, &QToolButton::clicked, this, [this] { ShowDisplayStyle(*DBGridEh1, CounterMemberForm); });
    connect(tbTJ, &QToolButton::clicked, this, &TFormHY_POS::chooseConditions);
    connect(tbHZ, &QToolButton::clicked, this, &TFormHY_POS::tbHZClick);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    return ui::ToolBarRow(this, {tbSave, tbImport, tbExcel, tbPrint, tbBL, tbTJ, tbHZ, tbExit});
}

QWidget *TFormHY_POS::createFilterBar()
{
    QWidget *bar = nullptr;
    // NewRowBar also sets bar, which the widgets below take as their parent, so it has to run
    // first.
    QHBoxLayout *row = NewRowBar(this, bar);
    ComboBox_FilterItems = new QComboBox(bar);
    ComboBox_FilterItems->setObjectName(QStringLiteral("ComboBox_FilterItems"));
    Edit_FilterContent = new QLineEdit(bar);
    Edit_FilterContent->setObjectName(QStringLiteral("Edit_FilterContent"));
    Edit_FilterContent->setProperty("Tag", KeepEnterTag);
    // Enter in this box is answered by the form's eventFilter, which starts the search or moves
    // the focus on.
    Edit_FilterContent->installEventFilter(this);
    auto *tbCard_Sale = ui::ToolButton("tbCard_Sale", QStringLiteral("发卡[&F]"), bar);
    auto *tbCZ = ui::ToolButton("tbCZ", QStringLiteral("充值[&C]"), bar);
    auto *tbDF = ui::ToolButton("tbDF", QStringLiteral("兑分[&D]"), bar);
    auto *tbCard_List = ui::ToolButton("tbCard_List", QStringLiteral("清单[&L]"), bar);
    row->addWidget(new QLabel(QStringLiteral("过滤："), bar));
    row->addWidget(ComboBox_FilterItems);
    row->addWidget(Edit_FilterContent, 1);
    row->addWidget(ListNavigator(bar, SQL_BM_WLDW, [this] { insertMember(); }, [this] { deleteMember(); }));
    row->addWidget(ui::ToolBarRow(bar, {tbCard_Sale, tbCZ, tbDF, tbCard_List}));

    // Clearing a box that held text emits textChanged, so without paging a change of search field
    // also lists afresh. With the box already empty nothing is emitted, which keeps the filling of
    // the combo box in the constructor from starting a listing.
    connect(ComboBox_FilterItems, &QComboBox::currentIndexChanged, Edit_FilterContent, &QLineEdit::clear);
    // A page size of 0 means no paging: the list then follows each change of the text. With paging
    // the text waits for Enter in eventFilter.
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, [this] {
        if (m_paging.pageSize == 0)
            setPage(1);
    });
    connect(tbCard_Sale, &QToolButton::clicked, this, [this] { openMemberWindow("HY_FK", CardIssue); });
    connect(tbCZ, &QToolButton::clicked, this, [this] { openMemberWindow("HY_CZ", TopUp); });
    connect(tbDF, &QToolButton::clicked, this, [this] { openMemberWindow("HY_DXJF", Points); });
    connect(tbCard_List, &QToolButton::clicked, this, [this] { openMemberWindow("HY_FK", CardList); });
    return bar;
}

void TFormHY_POS::setUpList()
{
    // The condition is never true, so this fetches the columns without rows; the rules, the date
    // formats and the grid need the fields before the first listing.
    SQL_BM_WLDW.open(QStringLiteral("select ") + MemberListColumns + QStringLiteral(" from BM_WLDW where 1=0"));
    HookMemberRules(SQL_BM_WLDW, this, IsAdministrator());
    for (const char *date : {"ZJXFRQ", "DJRQ"})
        SQL_BM_WLDW.field(QLatin1String(date)).info().displayFormat = DateShown;
}

// Builds the columns from the design table, then attaches the dataset. The cell kind follows from
// the field: XB and SYJG get pick lists, and a name ending in _FLAG, such as QY_FLAG, becomes a
// check box.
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
    // The column is looked up by field, so it must have been added already. The view does not take
    // ownership of a delegate, hence the grid is given as its parent.
    DBGridEh1->setItemDelegateForColumn(DBGridEh1->columnOf(QStringLiteral("SYZK")), new DiscountCellDelegate(DBGridEh1));
    ApplyGridLayout(*DBGridEh1, CounterMemberForm);
    // Must follow the loop above, which made these columns read-only for everybody.
    if (IsAdministrator())
        SetColumnsReadOnly(*DBGridEh1, MemberCounterFields, false, grid::DataGrid::editableTitleColor());
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormHY_POS::openHistory);
}

// Searches all levels of children, so buttons of the filter bar are found as well as those of the
// tool bar; null when no tool button has that name.
QToolButton *TFormHY_POS::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

// Empty when the list is closed or has no rows. openHistory then does nothing, while
// openMemberWindow still opens its window with the empty code.
QString TFormHY_POS::currentCode()
{
    return SQL_BM_WLDW.isActive() && !SQL_BM_WLDW.isEmpty() ? SQL_BM_WLDW.field(QStringLiteral("BM")).asString() : QString();
}

// The tree reports a null node when it loses its current item, and the list then stays. m_category
// must be set before setPage, whose query reads it. The root has no parent and is not expanded
// here.
void TFormHY_POS::onNodeChosen(QTreeWidgetItem *node)
{
    if (!node)
        return;
    m_category = CategoryNodeData(node);
    if (node->parent())
        ExpandPartnerCategory(node, false, MemberType, 2);
    setPage(1);
}

// Raises 0 or a negative number to 1; an upper limit is not applied here.
void TFormHY_POS::setPage(int page)
{
    m_paging.page = std::max(page, 1);
    tbHZClick();
}

// Reloads the list from the current choices. The question about unsaved rows comes only to a login
// with the right HY_BJ; answering no goes on to the reload without saving, while a failed save
// ends the call.
void TFormHY_POS::tbHZClick()
{
    if (OtherRightDenied(this, QStringLiteral("HY_SEE")))
        return;
    // A save the operator asked for that fails keeps the rows and the page as they are.
    if (!OtherRightDenied(nullptr, QStringLiteral("HY_BJ")) && HasUnsavedChanges(SQL_BM_WLDW) &&
        ui::AskYesNo(this, QStringLiteral("数据没有保存，现在保存吗？"), AskCaption, true) &&
        !SaveMembers(this, SQL_BM_WLDW, false))
        return;
    // Created after the question above, so the operator answers it with the normal cursor; it
    // lasts to the end of the method.
    const ui::WaitCursor wait;
    MemberListQuery query;
    query.category = m_category;
    query.filterChoice = ComboBox_FilterItems->currentText();
    query.filterText = Edit_FilterContent->text();
    query.birthday = m_footer->birthdayDay(ServerToday);
    // Text and parameters belong together and are replaced as a pair in chooseConditions.
    query.extraCondition = m_condition.text;
    query.extraParams = m_condition.params;
    // Hidden before loading and set up again only while the sums box is ticked, so totals of the
    // previous rows do not stay under the new ones.
    DBGridEh1->setFooterVisible(false);
    if (!LoadMemberPage(SQL_BM_WLDW, m_paging, query))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_BM_WLDW.lastError());
    Panel_Page->setPageInfo(m_paging);
    if (CheckBox2->isChecked())
        SetupGridFooter(*DBGridEh1, QStringLiteral("MC"), MemberSumFields);
    rememberRowDefaults();
}

// Keeps sex and level of the last existing row as defaults for the next new member. A row just
// inserted is skipped, so several inserts in a row draw on the same existing member. An empty
// level becomes the default level, whereas an empty sex stays empty.
void TFormHY_POS::rememberRowDefaults()
{
    if (SQL_BM_WLDW.isEmpty() || SQL_BM_WLDW.rowState() == db::RowState::Inserted)
        return;
    m_sex = SQL_BM_WLDW.field(QStringLiteral("XB")).asString();
    m_level = SQL_BM_WLDW.field(QStringLiteral("HYJB")).asString();
    if (m_level.isEmpty())
        m_level = m_defaultLevel;
}

// A new member needs a leaf category, which the first check enforces by way of the expansion
// callback. The append callback refers to the local defaults, so it may run only while
// AppendAfterLast does.
void TFormHY_POS::insertMember()
{
    if (InsertRefusedOutsideLeaf(this, tv_lb->currentItem(),
                                 [](QTreeWidgetItem *node) { return ExpandPartnerCategory(node, false, MemberType, 2); }))
        return;
    const NewMemberDefaults defaults{m_category, m_sex, m_level};
    AppendAfterLast(SQL_BM_WLDW,
                    [this, &defaults](const QString &proposal) { SetNewMemberDefaults(SQL_BM_WLDW, proposal, defaults); });
}

void TFormHY_POS::deleteMember()
{
    DeleteCurrentRow(SQL_BM_WLDW, [this](const QString &code) { return MemberDeleteRefused(this, code); });
}

void TFormHY_POS::importMembers()
{
    // Set only while the import dialog runs, so imported rows get the chosen category and the
    // member type, and rows added by insertMember afterwards do not pass through this handler.
    SQL_BM_WLDW.onNewRecord = [this](db::Dataset &list) { SetImportedPartnerDefaults(list, m_category, MemberType); };
    ExecAndFree(TFormImportData::CreateForGrid(this, QStringLiteral("WLDW"), DBGridEh1));
    SQL_BM_WLDW.onNewRecord = nullptr;
}

// Only an accepted dialog replaces the condition; cancelling keeps the earlier one. Nothing is
// reloaded here: the new condition takes effect at the next listing and in the card list window.
void TFormHY_POS::chooseConditions()
{
    TFormCX_TJ *dialog = TFormCX_TJ::CreateForReport(this, QStringLiteral("HYGL"));
    if (dialog->exec() == QDialog::Accepted)
        m_condition = dialog->ConditionQuery();
    delete dialog;
}

// The right is tested before any window opens. CardList must return early: it takes the conditions
// instead of a member's code, and its value 3 lies past the table's last index, 2.
void TFormHY_POS::openMemberWindow(const char *right, int window)
{
    if (OtherRightDenied(this, QLatin1String(right)))
        return;
    if (window == CardList) {
        RunPicker(CardListWindow, CardListQuery{m_condition.text, m_condition.params}, this);
        return;
    }
    static const PickerKey<Confirmed, MemberWindowQuery> *const windows[] = {&CardIssueWindow, &RechargeWindow,
                                                                             &PointsRedemptionWindow};
    RunPicker(*windows[window], MemberWindowQuery{currentCode()}, this);
}

void TFormHY_POS::openHistory()
{
    if (const QString code = currentCode(); !code.isEmpty())
        RunPicker(ConsumptionHistoryWindow, MemberWindowQuery{code}, this);
}

// Enter in the filter box searches from page 1 when paging is on; without paging the list already
// follows the typing, so the focus moves on. Returning true keeps the key from the box and from
// the dialog's default button.
bool TFormHY_POS::eventFilter(QObject *watched, QEvent *event)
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
    return QDialog::eventFilter(watched, event);
}

// Accepting, rejecting and closing the dialog all arrive here. Answering no to the question keeps
// the window open with its changes. m_closed makes a repeated call skip the question and the
// clean-up, so the footer's choices are stored once.
void TFormHY_POS::done(int result)
{
    if (m_closed) {
        QDialog::done(result);
        return;
    }
    if (HasUnsavedChanges(SQL_BM_WLDW) && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), AskCaption))
        return;
    m_closed = true;
    SQL_BM_WLDW.close();
    m_footer->storeChoices();
    QDialog::done(result);
}
