/*
 * Shows goods lent or borrowed, with the LendingReport supplying window name, caption, condition
 * key and fields. The window keeps a reference to it, so the record must outlive the window.
 */
#include "inventory/forms/FormKcLending.h"

#include "core/DataModule.h"
#include "inventory/TransferReports.h"
#include "masterdata/forms/GoodsReportDesign.h"

namespace {

ReportDesign lendingDesign(const LendingReport &report)
{
    // Adding 1 skips the class name's first letter: "TFormKc101" becomes "FormKc101".
    ReportDesign design = GoodsReportDesign(QLatin1String(report.windowClass + 1), report.caption); // "FormKc101"
    design.conditionKey = report.conditionKey;
    return design;
}

} // namespace

TFormKcLending::TFormKcLending(QWidget *owner, const LendingReport &report)
    : ReportFrame(owner, lendingDesign(report)), m_report(report)
{
    DeclareLendingReportFields(ClientDataSet1, m_report);
    finishSetup();
}

Outcome TFormKcLending::fillReport(const ReportRun &run)
{
    return FillLendingReport(FormDM->MainConnection, ClientDataSet1, m_report, run);
}
