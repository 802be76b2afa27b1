/*
 * Implements a common query window and its two variants, records and summary. The base builds the
 * date range, department box, buttons and grid, and owns the dataset that the grid, the export and
 * the print share. Pressing 汇总 gathers the boxes through the virtual query(), passes the result to
 * the variant's openRows and, on success, remembers the dates for the printout. A variant adds its
 * conditions and columns in its constructor, after the base has made the layout and grid they go
 * into.
 */
#include "assets_hr/forms/FormKQ_Query.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/ListFillers.h"
#include "core/Periods.h"
#include "core/PrintVariables.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// The list's rows as the box's entries: the name shown, the code as the entry's data.
void fillBox(QComboBox *box, db::Dataset &list)
{
    box->clear();
    for (int row = 0; row < list.recordCount(); ++row)
        box->addItem(list.valueAt(row, list.fieldIndex(QStringLiteral("MC"))).toString(),
                     list.valueAt(row, list.fieldIndex(QStringLiteral("BM"))));
    // The entries now hold their own names and codes, so the dataset is no longer needed; callers
    // pass a local one.
    list.close();
}

// Both date boxes start at the server's day, not the workstation's.
QDateEdit *dateBox(QWidget *parent, const char *name)
{
    auto *box = new QDateEdit(ServerToday, parent);
    box->setObjectName(QLatin1String(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(DateFormat);
    return box;
}

} // namespace

AttendanceQueryDialog::AttendanceQueryDialog(QWidget *parent, const QString &objectName, const QString &caption)
    : QDialog(parent), m_rows(&FormDM->MainConnection)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *periods = new QComboBox(this);
    periods->setObjectName(QStringLiteral("ComboBox_Period"));
    DateEdit1 = dateBox(this, "DateEdit1");
    DateEdit2 = dateBox(this, "DateEdit2");
    ConnectPeriodList(periods, DateEdit1, DateEdit2);
    ComboBox_BM = new QComboBox(this);
    ComboBox_BM->setObjectName(QStringLiteral("ComboBox_BM"));
    db::Dataset depts(&FormDM->MainConnection);
    if (FillDeptList(depts, false, true, true))
        fillBox(ComboBox_BM, depts);
    // If the list could not be filled, findData gives -1 and nothing is selected; chosenDept then
    // still answers AllCode.
    ComboBox_BM->setCurrentIndex(ComboBox_BM->findData(AllCode));
    // Connected after the first selection, so building the box triggers nothing. A derived
    // deptChosen could not be reached from this constructor anyway, so a variant that needs it
    // calls it itself.
    connect(ComboBox_BM, &QComboBox::currentIndexChanged, this, [this] { deptChosen(); });

    // Kept as a member because addCondition, here and in the variants' constructors, appends to
    // this row; it must exist before the first call.
    m_conditions = new QHBoxLayout;
    m_conditions->addWidget(new QLabel(QStringLiteral("日期范围："), this));
    m_conditions->addWidget(periods);
    m_conditions->addWidget(DateEdit1);
    m_conditions->addWidget(DateEdit2);
    addCondition(QStringLiteral("部门："), ComboBox_BM);

    auto *btHZ = ui::ToolButton("btHZ", QStringLiteral("汇总[&H]"), this);
    auto *btDC = ui::ToolButton("btDC", QStringLiteral("导出[&O]"), this);
    auto *btPrint = ui::ToolButton("btPrint", QStringLiteral("打印[&P]"), this);
    auto *btExit = ui::ToolButton("btExit", QStringLiteral("退出[&E]"), this);
    connect(btHZ, &QToolButton::clicked, this, &AttendanceQueryDialog::summarise);
    // Exports the rows as they were last opened, under the window's title, without querying again.
    connect(btDC, &QToolButton::clicked, this, [this] { ExportToExcel(m_rows, windowTitle(), QStringLiteral("黑体"), 18, this); });
    connect(btPrint, &QToolButton::clicked, this, &AttendanceQueryDialog::print);
    connect(btExit, &QToolButton::clicked, this, &QDialog::reject);

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataset(&m_rows);
    DBGridEh1->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {btHZ, btDC, btPrint, btExit}));
    layout->addLayout(m_conditions);
    layout->addWidget(DBGridEh1, 1);
    resize(900, 520);
}

void AttendanceQueryDialog::addCondition(const QString &label, QWidget *box)
{
    m_conditions->addWidget(new QLabel(label, this));
    m_conditions->addWidget(box);
}

void AttendanceQueryDialog::setColumns(const QList<QPair<QString, QString>> &columns)
{
    for (const auto &[field, title] : columns)
        DBGridEh1->addColumn(field, title);
}

// An empty code, as from a box with no selection, counts as all departments, so the query does not
// get an empty department.
QString AttendanceQueryDialog::chosenDept() const
{
    const QString dept = ComboBox_BM->currentData().toString();
    return dept.isEmpty() ? AllCode : dept;
}

AttendanceQuery AttendanceQueryDialog::query() const
{
    AttendanceQuery query;
    query.from = DateEdit1->date();
    query.to = DateEdit2->date();
    query.dept = chosenDept();
    return query;
}

void AttendanceQueryDialog::summarise()
{
    const ui::WaitCursor wait;
    // One copy of the conditions serves both the query and the remembered dates, so the two agree.
    const AttendanceQuery asked = query();
    if (!openRows(asked)) {
        ui::ShowError(this, QStringLiteral("查询失败！"), m_rows.lastError());
        return;
    }
    // Set only after the rows opened. The printout then names the range the rows were read for,
    // even if the date boxes have been changed since.
    m_from = asked.from;
    m_to = asked.to;
}

void AttendanceQueryDialog::print()
{
    // Without an open result there is nothing to print, and the button does nothing.
    if (!m_rows.isActive())
        return;
    PrintGrid(windowTitle(), QStringLiteral("日期:") + m_from.toString(DateFormat) + QStringLiteral("至") + m_to.toString(DateFormat),
              QStringLiteral("制表日期：") + ServerToday.toString(DateFormat), 0, 1, 1, 9, m_rows, this);
}

TFormKQ_MXB::TFormKQ_MXB(QWidget *parent) : AttendanceQueryDialog(parent, QStringLiteral("FormKQ_MXB"), QStringLiteral("考勤记录"))
{
    ComboBox_YG = new QComboBox(this);
    ComboBox_YG->setObjectName(QStringLiteral("ComboBox_YG"));
    ComboBox_ZT = new QComboBox(this);
    ComboBox_ZT->setObjectName(QStringLiteral("ComboBox_ZT"));
    ComboBox_ZT->addItems({QStringLiteral("全部"), QStringLiteral("正常"), QStringLiteral("迟到"), QStringLiteral("早退"),
                           QStringLiteral("加班"), QStringLiteral("旷工"), QStringLiteral("请假")});
    addCondition(QStringLiteral("员工："), ComboBox_YG);
    addCondition(QStringLiteral("签到状态"), ComboBox_ZT);
    setColumns({{"RQ", "日期"},           {"BMMC", "部门"},        {"YGMC", "员工"},        {"BCMC", "班次"},
                {"QDLX", "签到类型"},     {"QDSJ", "签到时间"},    {"QDZT", "签到状态"},    {"QJSY", "请假事由"},
                {"ZD_H", "早到|小时"},    {"ZD_M", "早到|分钟"},   {"CD_H", "迟到|小时"},   {"CD_M", "迟到|分钟"},
                {"ZT_H", "早退|小时"},    {"ZT_M", "早退|分钟"},   {"JB_H", "加班|小时"},   {"JB_M", "加班|分钟"},
                {"CZYMC", "操作员"},      {"BZ", "备注"}});
    // The base constructor cannot call this override, so the first employee list is filled here,
    // once ComboBox_YG exists.
    deptChosen();
}

// Refills the employees for the chosen department and goes back to the entry for all, so a person
// picked under another department does not stay in the query.
void TFormKQ_MXB::deptChosen()
{
    db::Dataset employees(&FormDM->MainConnection);
    if (FillEmployeeList(employees, chosenDept(), true))
        fillBox(ComboBox_YG, employees);
    ComboBox_YG->setCurrentIndex(ComboBox_YG->findData(AllCode));
}

// Extends the base conditions with employee and status. The status goes as the shown text, so the
// box's entries are also the values the query receives.
AttendanceQuery TFormKQ_MXB::query() const
{
    AttendanceQuery query = AttendanceQueryDialog::query();
    const QString employee = ComboBox_YG->currentData().toString();
    query.employee = employee.isEmpty() ? AllCode : employee;
    query.status = ComboBox_ZT->currentText();
    return query;
}

bool TFormKQ_MXB::openRows(const AttendanceQuery &query)
{
    // On false the error stays in the dataset, where summarise reads it for its message.
    if (!OpenAttendanceRecords(rows(), query))
        return false;
    // Formats are set after opening, when the fields can be looked up. They write minutes as nn
    // and months as mm, unlike the Qt pattern in DateFormat, so the two kinds are not
    // interchangeable.
    rows().fieldInfo(rows().fieldIndex(QStringLiteral("QDSJ"))).displayFormat = QStringLiteral("hh:nn");
    rows().fieldInfo(rows().fieldIndex(QStringLiteral("RQ"))).displayFormat = QStringLiteral("yyyy-mm-dd");
    return true;
}

TFormKQ_HZB::TFormKQ_HZB(QWidget *parent)
    : AttendanceQueryDialog(parent, QStringLiteral("FormKQ_HZB"), QStringLiteral("考勤汇总表"))
{
    setColumns({{"BMMC", "部门"},     {"YGBM", "员工编码"}, {"YGMC", "员工姓名"}, {"ZCCS", "正常次数"}, {"CDCS", "迟到次数"},
                {"ZTCS", "早退次数"}, {"JBCS", "加班次数"}, {"KGCS", "旷工次数"}, {"QJCS", "请假次数"}});
}

bool TFormKQ_HZB::openRows(const AttendanceQuery &query)
{
    if (!OpenAttendanceSummary(rows(), query))
        return false;
    // The six counts are shown with two decimals, for example 1 as 1.00.
    for (const char *count : {"ZCCS", "CDCS", "ZTCS", "JBCS", "KGCS", "QJCS"})
        rows().fieldInfo(rows().fieldIndex(QLatin1String(count))).displayFormat = QStringLiteral("0.00");
    return true;
}
