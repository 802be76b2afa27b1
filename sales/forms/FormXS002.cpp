/*
 * Builds the order detail report window on the goods report design, with no groupings set here,
 * and fills ClientDataSet1 through FillOrderDetail.
 */
#include "sales/forms/FormXS002.h"

#include "core/DataModule.h"
#include "masterdata/forms/GoodsReportDesign.h"
#include "sales/SalesReports.h"

namespace {

ReportDesign windowDesign()
{
    ReportDesign design = GoodsReportDesign(QStringLiteral("FormXS002"), QStringLiteral("销售订单明细表"));
    // Assigned after the common design is built, so this key replaces any it already carried.
    design.conditionKey = QStringLiteral("XS_002");
    return design;
}

} // namespace

TFormXS002::TFormXS002(QWidget *owner) : ReportFrame(owner, windowDesign())
{
    DeclareOrderDetailFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormXS002::fillReport(const ReportRun &run)
{
    return FillOrderDetail(FormDM->MainConnection, ClientDataSet1, run);
}
