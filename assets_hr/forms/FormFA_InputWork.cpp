/*
 * Lets the user type the month's work into the depreciation rows and saves it. Choosing a period
 * runs Edit_YearExit, which generates missing rows, opens the dataset, builds the columns once and
 * attaches the check on typed work. Typed values stay in the dataset until SaveWork hands it to
 * the free function of the same name. Export and print save first, so they show what was stored.
 */
#include "assets_hr/forms/FormFA_InputWork.h"

#include "assets_hr/AssetCards.h"
#include "assets_hr/Depreciation.h"
#include "assets_hr/forms/DepreciationPeriodRow.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/PrintVariables.h"
#include "core/Rounding.h"
#include "core/WindowControls.h"
#include "masterdata/forms/MasterList.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

const QString WorkTitle = QStringLiteral("月固定资产工作量记录");

} // namespace

TFormFA_InputWork::TFormFA_InputWork(QWidget *parent) : QDialog(parent), m_rows(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormFA_InputWork"));
    setWindowTitle(QStringLiteral("月工作量输入"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildToolBar());
    m_period = new DepreciationPeriodRow(this, m_rows);
    connect(m_period, &DepreciationPeriodRow::periodChanged, this, &TFormFA_InputWork::Edit_YearExit);
    layout->addWidget(m_period);
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setDataset(&m_rows);
    layout->addWidget(m_grid, 1);
    QWidget *navigator = ListNavigator(this, m_rows, [] {}, [] {}); // rows are never inserted or deleted
    for (const char *name : {"navInsert", "navDelete"})
        navigator->findChild<QWidget *>(QLatin1String(name))->hide();
    layout->addWidget(navigator);
    resize(760, 480);
    // Key presses in the window are offered to nextRowOnEnter, whose result tells whether the key
    // was used up.
    InstallWindowKeyFilter(this, [this](QWidget *control, const QKeyEvent &key) { return nextRowOnEnter(control, key.key()); });
    Edit_YearExit();
}

QWidget *TFormFA_InputWork::buildToolBar()
{
    QToolButton *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    QToolButton *tbExport = ui::ToolButton("tbExport", QStringLiteral("导出[&O]"), this);
    QToolButton *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    QToolButton *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbSave, &QToolButton::clicked, this, [this] { (void)SaveWork(false); });
    connect(tbExport, &QToolButton::clicked, this, [this] {
        // The silent save leaves out the success message but still reports an error, and a failed
        // save cancels the export.
        if (m_rows.isActive() && SaveWork(true))
            ExportToExcel(m_rows, m_period->title(WorkTitle), QStringLiteral("黑体"), 18, this);
    });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        if (m_rows.isActive() && SaveWork(true))
            PrintGrid(m_period->title(WorkTitle), {}, QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")),
                      0, 1, 1, 9, m_rows, this);
    });
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    return ui::ToolBarRow(this, {tbSave, tbExport, tbPrint, tbExit});
}

// Called once, after the first successful open. The work and the department can be edited; the
// other columns are shown read-only.
void TFormFA_InputWork::setUpGrid()
{
    for (const auto &[field, title] :
         {std::pair{"UseDept", "使用部门"}, {"FaCode", "资产编号"}, {"FaName", "资产名称"}, {"WorkUnit", "工作量单位"},
          {"CurWork", "本期工作量"}, {"LastWork", "上期累计工作量"}, {"AccDepPerid", "累计工作量"}, {"PerValue", "单位工作量折旧额"},
          {"CurDepValue", "本期折旧"}, {"LastDepValue", "上期累计折旧"}, {"AccDepValue", "累计折旧"}, {"RemainderValue", "净值"}}) {
        const int column = m_grid->addColumn(ListColumn(field, QString::fromUtf8(title)));
        const bool editable = QLatin1String(field) == QLatin1String("CurWork") || QLatin1String(field) == QLatin1String("UseDept");
        m_grid->setColumnReadOnly(column, !editable);
    }
    m_grid->setColumnTitleColor(m_grid->columnOf(QStringLiteral("CurWork")), grid::DataGrid::editableTitleColor());
    // If the departments can't be loaded, the column keeps its ordinary cells and the window still
    // opens.
    if (const Result<QStringList> departments = LoadUseDepartments(FormDM->MainConnection); departments)
        m_grid->setColumnKind(m_grid->columnOf(QStringLiteral("UseDept")), grid::CellKind::DropDown, departments.value());
}

void TFormFA_InputWork::Edit_YearExit()
{
    if (!m_period->given())
        return;
    const QString period = m_period->period();
    // The state is read before the rows are opened because it decides two things: whether rows
    // must be generated first, and whether the grid is locked at the end.
    const Result<PeriodState> state = ReadPeriodState(FormDM->MainConnection, period);
    if (state && state.value().rows == 0)
        (void)GenerateDepreciation(FormDM->MainConnection, period, ServerToday); // a month of work needs its rows
    if (!OpenDepreciationRows(m_rows, period, true)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_rows.lastError());
        return;
    }
    // A reload for another period finds the columns in place and must not add them a second time.
    if (m_grid->gridColumnCount() == 0)
        setUpGrid();
    const int work = m_rows.fieldIndex(QStringLiteral("CurWork"));
    // Set on each successful load, since it belongs to the field of the opened dataset. Text that
    // is not a proper decimal is turned away before SetMonthWork, so value is used only after it
    // has been filled; the number goes to SetMonthWork rather than straight into the field.
    m_rows.fieldInfo(work).onSetText = [this](db::Field &field, const QString &text) {
        double value = 0;
        if (!BadDecimalTextValue(field, text, QStringLiteral("本期工作量"), value))
            SetMonthWork(m_rows, value);
    };
    // An audited month keeps its work: the register already carries it.
    m_grid->setReadOnly(state && state.value().audited);
}

bool TFormFA_InputWork::SaveWork(bool silent)
{
    // Without an open dataset there is nothing to save, and false also keeps callers from going
    // on.
    if (!m_rows.isActive())
        return false;
    // The leading :: is needed: inside the class the plain name finds the member with its single
    // bool and hides the free function.
    if (const Outcome saved = ::SaveWork(m_rows, m_period->period()); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        return false;
    }
    if (!silent)
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
    return true;
}

// Enter in the grid moves to the next row, from the last back to the first.
bool TFormFA_InputWork::nextRowOnEnter(QWidget *control, int key)
{
    // Other controls, other keys and an empty month return false, which leaves the key to its
    // usual handling.
    if (control != m_grid || (key != Qt::Key_Return && key != Qt::Key_Enter) || m_rows.isEmpty())
        return false;
    // Record numbers count from 1, so with 12 rows record 11 moves on to 12, and record 12 goes
    // back to the first.
    if (m_rows.recNo() >= m_rows.recordCount())
        m_rows.first();
    else
        m_rows.next();
    return true;
}
