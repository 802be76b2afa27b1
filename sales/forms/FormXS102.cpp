/*
 * Describes a goods detail report and fills it. The window adds no acceptance check of its own, so
 * a run goes from the base frame straight into fillReport, which loads the fields declared in the
 * constructor.
 */
#include "sales/forms/FormXS102.h"

#include "core/DataModule.h"
#include "masterdata/ProductRules.h"
#include "sales/SalesReports.h"

namespace {

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormXS102");
    design.caption = QStringLiteral("销售开单明细表");
    design.printCode = QStringLiteral("XS102");
    design.conditionKey = QStringLiteral("XS_102");
    design.keyField = QStringLiteral("SPBM");
    design.rankings = SalesDetailRankings();
    design.category = true;
    design.rangeLabel = QStringLiteral("开单日期:");
    // Hands the frame the picture window as a pointer; this class has no code of its own for
    // showing pictures.
    design.pictureWindow = &GoodsPictureWindow;
    return design;
}

} // namespace

TFormXS102::TFormXS102(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    DeclareSalesDetailFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormXS102::fillReport(const ReportRun &run)
{
    return FillSalesDetail(FormDM->MainConnection, ClientDataSet1, run);
}
