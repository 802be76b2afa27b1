/*
 * Lists the lines behind one employee's commission. CreateForEmployee builds the dialog and runs
 * the query at once, so the caller gets a window back even when the query failed; fill has
 * reported the reason by then.
 */
#include "sales/forms/FormCX_TCFX.h"

#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "platform/ui/Messages.h"
#include "sales/CommissionReports.h"

TFormCX_TCFX::TFormCX_TCFX(QWidget *owner)
    : GridReportDialog(owner, QStringLiteral("FormCX_TCFX"), QStringLiteral("提成分析"), 1)
{
    resize(1000, 480);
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
    const Outcome filled = showRows(
        [&] {
            // Employee, period and department are captured by reference, so this query may only
            // run while fill is still active.
            return FillCommissionLines(FormDM->MainConnection, ClientDataSet1, OperatorCommissionScope(), employee,
                                       {period, dept, {}, AllCode, {}});
        },
        QStringLiteral("[LR][TCE_LR]"));
    if (!filled)
        ui::ShowError(this, QStringLiteral("查询数据失败！"), filled.message());
}
