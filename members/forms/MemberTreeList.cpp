/*
 * Shows the members of the chosen category one page at a time and lets them be edited, added,
 * deleted, exported and printed. listMembers is the centre: it gathers category, filter, birthday
 * day and extra condition into one query and loads a page into the dataset that the window owns.
 * Moving between rows updates the sex and level that the next new member starts with. The button
 * lists are built for the window to place, and other windows are opened through RunPicker with the
 * current member's code. The window calls storeAndClose at the end.
 */
#include "members/forms/MemberTreeList.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/Paging.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormCX_TJ.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/forms/MasterList.h"
#include "members/MemberRows.h"
#include "members/forms/MemberListFooter.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace {

const QString ListTitle = QStringLiteral("会员清单");
const QString PrintExportRight = QStringLiteral("HY_DY_DC");

} // namespace

// The callbacks go to the base class before the members here exist, so they may run only after
// construction.
MemberTreeList::MemberTreeList(QWidget *window, db::Dataset &members, const MemberTreeDesign &design)
    : PartnerTreeList(window, members,
                      {QStringLiteral("DBGridEh1"), 2, design.treeMode, design.nodeCommands, design.expandOnClick,
                       [this] { listMembers(); }, [this] { insertMember(); }, [this] { deleteMember(); }}),
      m_window(window), m_members(members), m_memberDesign(design), m_defaultLevel(ReadMemberLevelDefaults().level)
{
    m_level = m_defaultLevel;
    m_footer = new MemberListFooter(this, design.form, paging(), [this](int page) { setPage(page); },
                                    [this] { listMembers(); });
    addBelowGrid(m_footer);
    // The condition 1=0 returns no rows but does give the columns, so the dataset is active before
    // the first listing.
    m_members.open(QStringLiteral("select ") + MemberListColumns + QStringLiteral(" from BM_WLDW where 1=0"));
    HookMemberRules(m_members, window, IsAdministrator());
    grid()->setToolTip(QStringLiteral("双击－查询客户消费记录"));
    connect(grid(), &QAbstractItemView::doubleClicked, this, [this] {
        // A double click without a current member opens nothing.
        if (const QString code = currentCode(); !code.isEmpty())
            RunPicker(ConsumptionHistoryWindow, MemberWindowQuery{code}, m_window);
    });
    connect(&m_members, &db::Dataset::currentChanged, this, &MemberTreeList::rememberRowDefaults);
}

// Gives an empty code for a closed or empty dataset, so callers need no check of their own before
// asking.
QString MemberTreeList::currentCode() const
{
    return m_members.isActive() && !m_members.isEmpty() ? m_members.field(QStringLiteral("BM")).asString() : QString();
}

void MemberTreeList::listMembers()
{
    if (OtherRightDenied(m_window, QStringLiteral("HY_SEE")))
        return;
    // Loading replaces the rows in the dataset, so unsaved ones are dealt with first, and a
    // refusal stops the listing. offerSave is also told whether the user holds the HY_BJ right.
    if (!offerSave(!OtherRightDenied(nullptr, QStringLiteral("HY_BJ")), [this] { return saveMembers(false); }))
        return;
    // Set after the save question, so the wait cursor appears only for the load.
    const ui::WaitCursor wait;
    MemberListQuery query;
    query.category = category();
    query.filterChoice = filterItems()->currentText();
    query.filterText = filterContent()->text();
    query.birthday = m_footer->birthdayDay(ServerToday);
    query.extraCondition = m_condition.text;
    query.extraParams = m_condition.params;
    // The footer is hidden before the load and set up again only while the sums box is ticked, so
    // old totals do not stay under new rows.
    grid()->setFooterVisible(false);
    if (!LoadMemberPage(m_members, paging(), query))
        ui::ShowError(m_window, QStringLiteral("读取数据失败！"), m_members.lastError());
    m_footer->pages->setPageInfo(paging());
    if (m_footer->sums->isChecked())
        SetupGridFooter(*grid(), QStringLiteral("MC"), MemberSumFields);
    rememberRowDefaults();
}

bool MemberTreeList::saveMembers(bool silent)
{
    if (!SaveMembers(m_window, m_members, silent))
        return false;
    // After a successful save the paging cursor is dropped, so the next load does not start from a
    // position taken before the rows changed.
    paging().cursor.reset();
    return true;
}

void MemberTreeList::rememberRowDefaults()
{
    // With defaultsFromStoredRows set, a row still in the Inserted state does not change the
    // remembered values. Without it, the next new member also follows a row just added.
    if (m_members.isEmpty() || (m_memberDesign.defaultsFromStoredRows && m_members.rowState() == db::RowState::Inserted))
        return;
    m_sex = m_members.field(QStringLiteral("XB")).asString();
    m_level = m_members.field(QStringLiteral("HYJB")).asString();
    // A row without a level falls back to the default level, whereas an empty sex is remembered as
    // it is.
    if (m_level.isEmpty())
        m_level = m_defaultLevel;
}

void MemberTreeList::insertMember()
{
    if (!m_members.isActive())
        return;
    // Collected before the row is added, because moving to the new row can run rememberRowDefaults
    // and change m_sex and m_level. The lambda holds defaults by reference, so appendRow has to
    // call it before returning.
    const NewMemberDefaults defaults{category(), m_sex, m_level};
    appendRow([this, &defaults](const QString &proposal) { SetNewMemberDefaults(m_members, proposal, defaults); });
}

void MemberTreeList::deleteMember()
{
    // The check is passed as a callback that receives the code, so MemberDeleteRefused can veto
    // the deletion.
    DeleteCurrentRow(m_members, [this](const QString &code) { return MemberDeleteRefused(m_window, code); });
}

QList<QToolButton *> MemberTreeList::memberButtons(QWidget *parent)
{
    auto *tbCardSale = ui::ToolButton("tbCard_Sale", QStringLiteral("发卡[&F]"), parent);
    auto *tbCZ = ui::ToolButton("tbCZ", QStringLiteral("充值[&C]"), parent);
    auto *tbDF = ui::ToolButton("tbDF", QStringLiteral("兑分[&D]"), parent);
    auto *tbCardList = ui::ToolButton("tbCard_List", QStringLiteral("清单[&L]"), parent);
    connect(tbCardSale, &QToolButton::clicked, this, [this] { openForMember(CardIssueWindow, QStringLiteral("HY_FK")); });
    connect(tbCZ, &QToolButton::clicked, this, [this] { openForMember(RechargeWindow, QStringLiteral("HY_CZ")); });
    connect(tbDF, &QToolButton::clicked, this, [this] { openForMember(PointsRedemptionWindow, QStringLiteral("HY_DXJF")); });
    connect(tbCardList, &QToolButton::clicked, this, [this] {
        // The card list gets the extra condition in force at the moment of the click, not the
        // current member.
        if (!OtherRightDenied(m_window, QStringLiteral("HY_FK")))
            RunPicker(CardListWindow, CardListQuery{m_condition.text, m_condition.params}, m_window);
    });
    return {tbCardSale, tbCZ, tbDF, tbCardList};
}

QList<QToolButton *> MemberTreeList::listButtons(QWidget *parent)
{
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), parent);
    auto *tbImport = ui::ToolButton("tbImport", QStringLiteral("导入[&I]"), parent);
    auto *tbExcel = ui::ToolButton("tbExcel", QStringLiteral("导出[&O]"), parent);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), parent);
    auto *tbBL = ui::ToolButton("tbBL", QStringLiteral("表栏[&B]"), parent);
    auto *tbTJ = ui::ToolButton("tbTJ", QStringLiteral("条件[&T]"), parent);
    auto *tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), parent);
    connect(tbSave, &QToolButton::clicked, this, [this] { saveMembers(false); });
    connect(tbImport, &QToolButton::clicked, this, &MemberTreeList::importRows);
    connect(tbExcel, &QToolButton::clicked, this, [this] {
        // The right is tested first, so a user without it is refused even when no list is open.
        // Printing follows the same order and shares the right.
        if (!OtherRightDenied(m_window, PrintExportRight) && m_members.isActive())
            ExportToExcel(m_members, ListTitle, QStringLiteral("黑体"), 18, m_window);
    });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        if (!OtherRightDenied(m_window, PrintExportRight) && m_members.isActive())
            PrintGrid(ListTitle, {}, {}, 0, 1, 1, 9, m_members, m_window);
    });
    connect(tbBL, &QToolButton::clicked, this, [this] { ShowDisplayStyle(*grid(), m_memberDesign.form); });
    connect(tbTJ, &QToolButton::clicked, this, &MemberTreeList::chooseCondition);
    // This button has no totals of its own; it runs the normal listing again, with the condition
    // last chosen.
    connect(tbHZ, &QToolButton::clicked, this, &MemberTreeList::listMembers);
    return {tbSave, tbImport, tbExcel, tbPrint, tbBL, tbTJ, tbHZ};
}

void MemberTreeList::chooseCondition()
{
    TFormCX_TJ *dialog = TFormCX_TJ::CreateForReport(m_window, QStringLiteral("HYGL"));
    // Cancelling keeps the previous condition. An accepted one is only stored here and takes
    // effect at the next listMembers.
    if (dialog->exec() == QDialog::Accepted)
        m_condition = dialog->ConditionQuery();
    delete dialog;
}

void MemberTreeList::openForMember(const PickerKey<Confirmed, MemberWindowQuery> &window, const QString &right)
{
    // Without a current row the window still opens, with an empty member code.
    if (!OtherRightDenied(m_window, right))
        RunPicker(window, MemberWindowQuery{currentCode()}, m_window);
}

void MemberTreeList::storeAndClose()
{
    // No question about unsaved rows is asked here, so the window has to settle them before
    // calling this.
    m_footer->storeChoices();
    m_members.close();
}
