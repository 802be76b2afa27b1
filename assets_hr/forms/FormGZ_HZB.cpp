/*
 * Runs one of two payroll summaries for a year and shows it in a read-only grid, from which it can
 * be exported or printed. The radio buttons decide the kind, and chosenKind feeds the query, the
 * table and the title alike. Each kind keeps its own dataset for the life of the window, so
 * running one leaves the rows of the other as they were.
 */
#include "assets_hr/forms/FormGZ_HZB.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/PrintVariables.h"
#include "core/Settings.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TFormGZ_HZB::TFormGZ_HZB(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormGZ_HZB"));
    setWindowTitle(QStringLiteral("工资汇总表"));
    DeclarePayrollSummary(m_byEmployee, PayrollSummaryKind::ByEmployee);
    DeclarePayrollSummary(m_byMonth, PayrollSummaryKind::ByMonth);

    auto *tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), this);
    auto *tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbHZ, &QToolButton::clicked, this, &TFormGZ_HZB::summarise);
    connect(tbDC, &QToolButton::clicked, this, &TFormGZ_HZB::exportSummary);
    connect(tbPrint, &QToolButton::clicked, this, &TFormGZ_HZB::printSummary);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);

    rb1 = new QRadioButton(PayrollSummaryCaption(PayrollSummaryKind::ByEmployee), this);
    rb1->setObjectName(QStringLiteral("rb1"));
    // Both radio buttons have the same parent, so Qt unchecks one when the other is checked; that
    // is why chosenKind asks rb2 alone. Starting with rb1 matches the dataset first given to the
    // grid below.
    rb1->setChecked(true);
    rb2 = new QRadioButton(PayrollSummaryCaption(PayrollSummaryKind::ByMonth), this);
    rb2->setObjectName(QStringLiteral("rb2"));
    Edit_ND = new QLineEdit(QString::number(ServerToday.year()), this);
    Edit_ND->setObjectName(QStringLiteral("Edit_ND"));
    auto *conditions = new QHBoxLayout;
    conditions->addWidget(new QLabel(QStringLiteral("报表类型："), this));
    conditions->addWidget(rb1);
    conditions->addWidget(rb2);
    conditions->addWidget(new QLabel(QStringLiteral("年度："), this));
    conditions->addWidget(Edit_ND);
    conditions->addStretch(1);

    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setDataset(&m_byEmployee);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {tbHZ, tbDC, tbPrint, tbExit}));
    layout->addLayout(conditions);
    layout->addWidget(DBGridEh1, 1);
}

PayrollSummaryKind TFormGZ_HZB::chosenKind() const
{
    return rb2->isChecked() ? PayrollSummaryKind::ByMonth : PayrollSummaryKind::ByEmployee;
}

db::Dataset &TFormGZ_HZB::tableOf(PayrollSummaryKind kind)
{
    return kind == PayrollSummaryKind::ByMonth ? m_byMonth : m_byEmployee;
}

QString TFormGZ_HZB::title() const
{
    // The caption follows the same choice as the table, so an exported or printed heading agrees
    // with its rows.
    return CompanyName + PayrollSummaryCaption(chosenKind());
}

void TFormGZ_HZB::summarise()
{
    const ui::WaitCursor wait;
    const PayrollSummaryKind kind = chosenKind();
    db::Dataset &table = tableOf(kind);
    // The grid is switched before the query runs, so that ApplyGridLayout below works on the table
    // just summarised and not on the other kind's.
    DBGridEh1->setDataset(&table);
    // toInt yields 0 for text that is not a number, so an empty box asks for year 0.
    const Outcome run = RunPayrollSummary(FormDM->MainConnection, table, kind, Edit_ND->text().trimmed().toInt());
    ApplyGridLayout(*DBGridEh1);
    table.first();
    // The outcome is kept until the grid is laid out and stands on its first row, so a warning
    // appears over a finished window.
    if (!run)
        ui::ShowMsg(this, run.message(), windowTitle(), ui::IconWarning);
}

void TFormGZ_HZB::exportSummary()
{
    ExportToExcel(tableOf(chosenKind()), title(), QStringLiteral("黑体"), 18, this);
}

void TFormGZ_HZB::printSummary()
{
    PrintGrid(title(), QString(), QStringLiteral("制表日期：") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), 0, 1,
              0, 9, tableOf(chosenKind()), this);
}
