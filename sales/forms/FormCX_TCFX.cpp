#include "sales/forms/FormCX_TCFX.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/PrintVariables.h"
#include "core/Settings.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"
#include "sales/CommissionReports.h"

#include <QToolButton>
#include <QVBoxLayout>

TFormCX_TCFX::TFormCX_TCFX(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormCX_TCFX"));
    setWindowTitle(QStringLiteral("提成分析"));
    tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {tbDC, tbPrint, tbExit}));
    layout->addWidget(DBGridEh1, 1);
    resize(1000, 480);
    connect(tbDC, &QToolButton::clicked, this, &TFormCX_TCFX::tbDCClick);
    connect(tbPrint, &QToolButton::clicked, this, &TFormCX_TCFX::tbPrintClick);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
}

std::unique_ptr<TFormCX_TCFX> TFormCX_TCFX::CreateForEmployee(QWidget *owner, const QString &employee,
                                                             const ReportPeriod &period, const QString &dept)
{
    std::unique_ptr<TFormCX_TCFX> form(new TFormCX_TCFX(owner));
    form->fill(employee, period, dept);
    return form;
}

void TFormCX_TCFX::fill(const QString &employee, const ReportPeriod &period, const QString &dept)
{
    DeclareCommissionLineFields(ClientDataSet1);
    Outcome filled;
    {
        ui::WaitCursor wait;
        filled = FillCommissionLines(FormDM->MainConnection, ClientDataSet1, OperatorCommissionScope(), employee,
                                     {period, dept, {}, AllCode, {}});
        DBGridEh1->setDataset(&ClientDataSet1);
        (void)ApplyGridLayout(*DBGridEh1, {}, QStringLiteral("[LR][TCE_LR]"));
    }
    if (!filled)
        ui::ShowError(this, QStringLiteral("查询数据失败！"), filled.message());
}

void TFormCX_TCFX::tbDCClick()
{
    (void)ExportToExcel(ClientDataSet1, windowTitle(), QStringLiteral("黑体"), 18, this);
}

void TFormCX_TCFX::tbPrintClick()
{
    PrintGrid(windowTitle(), {}, QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")), 0, 1, 0, 9,
              ClientDataSet1, this);
}
