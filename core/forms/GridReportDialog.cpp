/*
 * Puts a tool bar over a read-only grid and fills it on demand: a derived class passes a fill
 * function to showRows(), which runs it and then binds ClientDataSet1 to the grid. Export and
 * print read that same dataset and the window title, so a change to either shows in both outputs.
 */
#include "core/forms/GridReportDialog.h"

#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/PrintVariables.h"
#include "core/DataModule.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QToolButton>
#include <QVBoxLayout>

GridReportDialog::GridReportDialog(QWidget *owner, const QString &objectName, const QString &caption, int printTitleAlign)
    : QDialog(owner), m_printTitleAlign(printTitleAlign)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_body = new QVBoxLayout(this);
    m_body->addWidget(ui::ToolBarRow(this, {tbDC, tbPrint, tbExit}));
    m_body->addWidget(DBGridEh1, 1);
    connect(tbDC, &QToolButton::clicked, this, &GridReportDialog::tbDCClick);
    connect(tbPrint, &QToolButton::clicked, this, &GridReportDialog::tbPrintClick);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
}

Outcome GridReportDialog::showRows(const std::function<Outcome()> &fill, const QString &extraCostFields)
{
    ui::WaitCursor wait;
    const Outcome filled = fill();
    // Binding follows the fill, so the grid starts from the finished rows. It also happens after a
    // failed fill; the caller learns of the failure from the returned outcome alone.
    DBGridEh1->setDataset(&ClientDataSet1);
    (void)ApplyGridLayout(*DBGridEh1, {}, extraCostFields);
    return filled;
}

void GridReportDialog::tbDCClick()
{
    (void)ExportToExcel(ClientDataSet1, windowTitle(), QStringLiteral("黑体"), 18, this);
}

void GridReportDialog::tbPrintClick()
{
    PrintGrid(windowTitle(), {}, QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")), 0,
              m_printTitleAlign, 0, 9, ClientDataSet1, this);
}
