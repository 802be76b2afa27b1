#include "inventory/forms/FormKcLending.h"

#include "core/DataModule.h"
#include "inventory/TransferReports.h"
#include "masterdata/ProductRules.h"

namespace {

ReportDesign lendingDesign(const LendingReport &report)
{
    ReportDesign design;
    design.objectName = QLatin1String(report.windowClass + 1); // "FormKc101"
    design.caption = report.caption;
    design.conditionKey = report.conditionKey;
    design.keyField = QStringLiteral("SPBM");
    design.category = true;
    design.rangeLabel = QStringLiteral("日期范围:");
    design.rangeWithTimes = false;
    design.pictureWindow = &GoodsPictureWindow;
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
