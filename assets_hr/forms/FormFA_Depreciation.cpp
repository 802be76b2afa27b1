/*
 * Shows one month's depreciation rows and runs the steps on them: generate, delete, audit, cancel
 * the audit and make the voucher. Each button handler first needs a given period, then checks the
 * month's state, asks where the step calls for it, and calls a function that works on the main
 * connection. The outcome goes through done, which warns on failure or reloads the month on
 * success; the voucher step reports its own errors and reloads itself. The grid, the export and
 * the printout all read the same dataset, so loadPeriod is what brings a change into view.
 */
#include "assets_hr/forms/FormFA_Depreciation.h"

#include "accounting/VoucherWindows.h"
#include "assets_hr/Depreciation.h"
#include "assets_hr/forms/DepreciationPeriodRow.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "core/PrintVariables.h"
#include "masterdata/forms/MasterList.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace {

// One key serves both the column style dialog and the layout applied on the first load; if the two
// differed, a style set in the dialog would not be found again.
const QString LayoutName = QStringLiteral("FormFA_Depreciation");

} // namespace

TFormFA_Depreciation::TFormFA_Depreciation(QWidget *parent) : QWidget(parent), m_rows(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormFA_Depreciation"));
    setWindowTitle(QStringLiteral("固定资产折旧"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildToolBar());
    m_period = new DepreciationPeriodRow(this, m_rows);
    // Changing the period reloads the grid through the same path as the steps below. The
    // connection is made before the first load at the end of the constructor, which is called
    // directly and needs no signal.
    connect(m_period, &DepreciationPeriodRow::periodChanged, this, &TFormFA_Depreciation::loadPeriod);
    layout->addWidget(m_period);
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setDataset(&m_rows);
    m_grid->setReadOnly(true);
    layout->addWidget(m_grid, 1);
    // The insert action is an empty function and the delete action asks through deleteRow, so
    // removing a row goes through the audit check and the question first.
    layout->addWidget(ListNavigator(this, m_rows, [] {}, [this] { deleteRow(); }));
    findChild<QWidget *>(QStringLiteral("navInsert"))->hide(); // rows are never inserted
    connect(m_grid, &grid::DataGrid::cellButtonClicked, this, [this] { showVoucher(); });
    loadPeriod();
}

QWidget *TFormFA_Depreciation::buildToolBar()
{
    // Pairs a tool button with a member function of this window, for the five steps that change
    // the month. The other four buttons need a condition or another target and are connected by
    // hand.
    const auto button = [this](const char *name, const QString &text, void (TFormFA_Depreciation::*handler)()) {
        QToolButton *tool = ui::ToolButton(name, text, this);
        connect(tool, &QToolButton::clicked, this, handler);
        return tool;
    };
    QToolButton *tbExport = ui::ToolButton("tbExport", QStringLiteral("导出[&D]"), this);
    QToolButton *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    QToolButton *tbStyle = ui::ToolButton("tbStyle", QStringLiteral("表栏[&B]"), this);
    QToolButton *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbExport, &QToolButton::clicked, this, [this] {
        if (m_rows.isActive())
            ExportToExcel(m_rows, listTitle(), QStringLiteral("黑体"), 18, this);
    });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        if (m_rows.isActive())
            PrintGrid(listTitle(), {}, QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")), 0, 1,
                      1, 9, m_rows, this);
    });
    connect(tbStyle, &QToolButton::clicked, this, [this] { ShowDisplayStyle(*m_grid, LayoutName); });
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    return ui::ToolBarRow(this, {button("tbGenerate", QStringLiteral("生成折旧"), &TFormFA_Depreciation::tbGenerateClick),
                                 button("tbDelete", QStringLiteral("全部删除"), &TFormFA_Depreciation::tbDeleteClick),
                                 button("tbAduit", QStringLiteral("审核通过"), &TFormFA_Depreciation::tbAduitClick),
                                 button("tbNotAudit", QStringLiteral("取消审核"), &TFormFA_Depreciation::tbNotAuditClick),
                                 button("btCreate", QStringLiteral("生成凭证"), &TFormFA_Depreciation::btCreateClick),
                                 tbExport, tbPrint, tbStyle, tbExit});
}

QString TFormFA_Depreciation::period() const
{
    return m_period->period();
}

QString TFormFA_Depreciation::listTitle() const
{
    return m_period->title(QStringLiteral("固定资产折旧记录"));
}

bool TFormFA_Depreciation::periodGiven()
{
    return m_period->given();
}

// Opens the rows of the chosen period and, on the first success only, builds the grid columns.
// Without a given period it leaves the rows as they are.
void TFormFA_Depreciation::loadPeriod()
{
    if (!periodGiven())
        return;
    // No columns yet means no load has succeeded so far. After a failed open the count is still 0,
    // so the next successful load builds them; later loads skip that part and keep the columns as
    // the user arranged them.
    const bool first = m_grid->gridColumnCount() == 0;
    if (!OpenDepreciationRows(m_rows, period(), false)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_rows.lastError());
        return;
    }
    if (!first)
        return;
    // Only the first entry names std::pair, which fixes the element type and lets the others be
    // plain braces. The order matters: the frozen columns below are counted from the left.
    for (const auto &[field, title] :
         {std::pair{"UseDept", "使用部门"}, {"FaCode", "资产编号"}, {"FaName", "资产名称"}, {"Audit", "已审核"},
          {"VoucherNumber", "凭证号"}, {"DepMode", "折旧方法"}, {"OrgValue", "原值"}, {"CurWork", "本期工作量"},
          {"LastWork", "上期累计工作量"}, {"AccDepPerid", "累计工作量"}, {"PerValue", "折旧额"}, {"CurDepValue", "本期折旧"},
          {"LastDepValue", "上期累计折旧"}, {"AccDepValue", "累计折旧"}, {"RemainderValue", "净值"}, {"NetValue", "预计净残值"},
          {"DepExpSubName", "折旧费用科目"}, {"AccDepSubName", "累计折旧科目"}, {"AddDate", "生成日期"}, {"AuditMan", "审核人"}})
        m_grid->addColumn(ListColumn(field, QString::fromUtf8(title)));
    m_grid->setColumnKind(m_grid->columnOf(QStringLiteral("Audit")), grid::CellKind::CheckBox);
    m_grid->setColumnKind(m_grid->columnOf(QStringLiteral("VoucherNumber")), grid::CellKind::Button);
    // Department, code, name and the audit mark stay in view while the figures scroll; putting a
    // column before them changes which four are frozen.
    m_grid->setFrozenColumns(4);
    // Comes last because the stored layout needs the columns to be there.
    ApplyGridLayout(*m_grid, LayoutName);
}

// Common end of the generate, delete and audit steps. A failure shows its message and leaves the
// rows unloaded again; a success reloads them, since the step worked on the database and not on
// the open dataset.
bool TFormFA_Depreciation::done(const Outcome &outcome)
{
    if (!outcome) {
        ui::ShowMsg(this, outcome.message(), ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    loadPeriod();
    return true;
}

void TFormFA_Depreciation::tbGenerateClick()
{
    if (periodGiven())
        (void)done(GenerateDepreciation(FormDM->MainConnection, period(), ServerToday).outcome());
}

void TFormFA_Depreciation::tbDeleteClick()
{
    if (!periodGiven() || m_rows.isEmpty())
        return;
    // The mark is read from the current row of the loaded month, so an empty month has to return
    // before this.
    if (m_rows.field(QStringLiteral("Audit")).asString() == QLatin1String("T")) {
        ui::ShowMsg(this, QStringLiteral("本期固定资产折旧记录已审核，不能删除！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (ui::AskYesNo(this, QStringLiteral("您确信要删除本期固定资产折旧记录吗?")))
        (void)done(DeleteDepreciationPeriod(FormDM->MainConnection, period()));
}

void TFormFA_Depreciation::deleteRow()
{
    if (m_rows.isEmpty())
        return;
    if (m_rows.field(QStringLiteral("Audit")).asString() == QLatin1String("T")) {
        ui::ShowMsg(this, QStringLiteral("当前行固定资产折旧记录已审核，不能删除！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    // The asset code together with the period identifies the row to delete, so the code is taken
    // from the row the cursor is on.
    if (ui::AskYesNo(this, QStringLiteral("您确信要删除当前行固定资产折旧记录吗?")))
        (void)done(DeleteDepreciationRow(FormDM->MainConnection, period(), m_rows.field(QStringLiteral("FaCode")).asString()));
}

void TFormFA_Depreciation::tbAduitClick()
{
    if (!periodGiven())
        return;
    // The state is read afresh from the database instead of the loaded rows. If that read fails,
    // no refusal is shown and the step goes on to give its own outcome.
    const Result<PeriodState> state = ReadPeriodState(FormDM->MainConnection, period());
    if (state && state.value().audited) {
        ui::ShowMsg(this, QStringLiteral("本期固定资产折旧记录已审核，不能重复审核！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (ui::AskYesNo(this, QStringLiteral("您确信要审核通过本期的固定资产折旧记录吗?")))
        (void)done(AuditDepreciation(FormDM->MainConnection, period()));
}

void TFormFA_Depreciation::tbNotAuditClick()
{
    if (!periodGiven())
        return;
    const Result<PeriodState> state = ReadPeriodState(FormDM->MainConnection, period());
    if (state && !state.value().audited) {
        ui::ShowMsg(this, QStringLiteral("本期固定资产折旧记录还没有审核，不能取消审核！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    // Any voucher number blocks the cancelling, whether or not that voucher is audited. The
    // voucher is booked from audited rows, so it has to go before the audit can.
    if (state && !state.value().voucherNumber.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("本期固定资产折旧记录已经生成凭证，不能取消审核！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (ui::AskYesNo(this, QStringLiteral("您确信要取消审核本期的固定资产折旧记录吗?")))
        (void)done(UnauditDepreciation(FormDM->MainConnection, period()));
}

void TFormFA_Depreciation::btCreateClick()
{
    if (!periodGiven())
        return;
    const Result<PeriodState> state = ReadPeriodState(FormDM->MainConnection, period());
    // Picks the message that stops the step, or an empty text to go on. Only an audited voucher
    // counts as already made: a month that is audited and has a voucher still unaudited passes and
    // goes on to MakeDepreciationVoucher.
    const QString refusal = !state                       ? QString()
                          : !state.value().audited       ? QStringLiteral("本期固定资产折旧记录还没有审核，不能生成凭证！")
                          : state.value().voucherAudited ? QStringLiteral("本期固定资产折旧记录已生成凭证，不能重复生成凭证！")
                                                         : QString();
    if (!refusal.isEmpty()) {
        ui::ShowMsg(this, refusal, ui::DefaultCaption, ui::IconWarning);
        return;
    }
    const Result<QString> number = MakeDepreciationVoucher(FormDM->MainConnection, period(), ServerToday);
    if (!number) {
        ui::ShowError(this, QStringLiteral("生成记账凭证失败！"), number.message());
        return;
    }
    // The window is looked up at run time; when none is registered the showing is skipped, but the
    // voucher is still settled below. Settling has to follow the window, because it depends on
    // what the user did there.
    if (const auto show = FindPicker(VoucherCheckWindow))
        (void)show(this, VoucherWindowQuery{number.value()});
    // What the voucher window left decides: an audited voucher stays, another goes again.
    if (const Result<bool> settled = SettleDepreciationVoucher(FormDM->MainConnection, period(), number.value()); !settled)
        ui::ShowError(this, QStringLiteral("生成记账凭证失败！"), settled.message());
    // Runs after a failed settling too, so the grid shows what the database now holds.
    loadPeriod();
}

void TFormFA_Depreciation::showVoucher()
{
    // Reached from the cell button, which loadPeriod gives to the voucher number column. A row
    // without a number has no voucher to show.
    const QString number = m_rows.field(QStringLiteral("VoucherNumber")).asString();
    if (number.isEmpty())
        return;
    if (const auto show = FindPicker(VoucherCheckWindow))
        (void)show(this, VoucherWindowQuery{number});
}

void TFormFA_Depreciation::closeEvent(QCloseEvent *event)
{
    m_rows.close();
    event->accept();
}
