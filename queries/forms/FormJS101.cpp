/*
 * Sums money per chosen grouping: the design offers the groupings, starting with 日期, and the
 * summary fields are declared before finishSetup(). runAccepted can turn a choice down, and
 * fillReport fills ClientDataSet1 for the grouping chosen.
 */
#include "queries/forms/FormJS101.h"

#include "core/DataModule.h"
#include "queries/MoneyKinds.h"

namespace {

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormJS101");
    design.caption = QStringLiteral("收款付款情况汇总表");
    design.printCode = QStringLiteral("JS101");
    design.keyField = QStringLiteral("BM");
    design.groupings = MoneyGroupings();
    design.initialGrouping = QStringLiteral("日期");
    design.groupLabelOnly = true;
    design.rangeLabel = QStringLiteral("日期范围:");
    design.titleAlign = 0;
    return design;
}

} // namespace

TFormJS101::TFormJS101(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    DeclareMoneySummaryFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormJS101::runAccepted(const ReportRun &run)
{
    return SummaryChoiceAccepted(currentGrouping(), run.dept);
}

// The grouping is dereferenced without a test, so one must be chosen by now; runAccepted judges
// the same pointer.
Outcome TFormJS101::fillReport(const ReportRun &run)
{
    return FillMoneySummary(FormDM->MainConnection, ClientDataSet1, *currentGrouping(), MoneySelectionOf(run));
}
