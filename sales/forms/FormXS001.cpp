/*
 * Builds the order summary report window from a design record given to ReportFrame, then passes
 * the grouping and department to a check and fills ClientDataSet1 over the main connection.
 */
#include "sales/forms/FormXS001.h"

#include "core/DataModule.h"
#include "sales/SalesReports.h"

namespace {

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormXS001");
    design.caption = QStringLiteral("销售订单汇总表");
    design.conditionKey = QStringLiteral("XS_001");
    design.keyField = QStringLiteral("BM");
    design.groupings = OrderSummaryGroupings();
    design.initialGrouping = QStringLiteral("日期");
    design.chart = true;
    design.chartValue = QStringLiteral("DHJE");
    design.chartLabel = QStringLiteral("MC");
    design.chartTitle = QStringLiteral("销售订货情况");
    design.chartRows = OrderSummaryChartRow;
    design.rangeLabel = QStringLiteral("日期范围:");
    design.rangeWithTimes = false;
    return design;
}

} // namespace

TFormXS001::TFormXS001(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    // The dataset's fields are declared before finishSetup, and both wait until the base
    // constructor has taken the design.
    DeclareOrderSummaryFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormXS001::runAccepted(const ReportRun &run)
{
    return SummaryChoiceAccepted(currentGrouping(), run.dept);
}

Outcome TFormXS001::fillReport(const ReportRun &run)
{
    // The grouping is dereferenced here, so one must be selected by now; runAccepted passes the
    // pointer itself.
    return FillOrderSummary(FormDM->MainConnection, ClientDataSet1, *currentGrouping(), run);
}
