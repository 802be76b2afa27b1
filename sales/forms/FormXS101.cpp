/*
 * Sets up a report window from one design record and passes both steps of a run to the sales
 * report functions. runAccepted checks the chosen grouping against the run's department, and
 * fillReport loads ClientDataSet1. The constructor declares the fields before it calls
 * finishSetup.
 */
#include "sales/forms/FormXS101.h"

#include "core/DataModule.h"
#include "sales/SalesReports.h"

namespace {

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormXS101");
    design.caption = QStringLiteral("销售开单汇总表");
    design.printCode = QStringLiteral("XS101");
    design.conditionKey = QStringLiteral("XS_101");
    design.keyField = QStringLiteral("BM");
    design.groupings = SalesSummaryGroupings();
    design.initialGrouping = QStringLiteral("日期");
    design.rankings = SalesSummaryRankings();
    design.chart = true;
    design.chartValue = QStringLiteral("SXJE");
    design.chartLabel = QStringLiteral("MC");
    design.chartTitle = QStringLiteral("销售开单情况");
    design.rangeLabel = QStringLiteral("开单日期:");
    return design;
}

} // namespace

TFormXS101::TFormXS101(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    DeclareSalesSummaryFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormXS101::runAccepted(const ReportRun &run)
{
    return SummaryChoiceAccepted(currentGrouping(), run.dept);
}

Outcome TFormXS101::fillReport(const ReportRun &run)
{
    // The grouping is dereferenced here, so one must be current by the time of the fill;
    // runAccepted hands over the pointer itself.
    return FillSalesSummary(FormDM->MainConnection, ClientDataSet1, *currentGrouping(), run);
}
