#include "sales/forms/FormXS002.h"

#include "core/DataModule.h"
#include "masterdata/ProductRules.h"
#include "sales/SalesReports.h"

namespace {

ReportDesign windowDesign()
{
    ReportDesign design;
    design.objectName = QStringLiteral("FormXS002");
    design.caption = QStringLiteral("销售订单明细表");
    design.conditionKey = QStringLiteral("XS_002");
    design.keyField = QStringLiteral("SPBM");
    design.category = true;
    design.rangeLabel = QStringLiteral("日期范围:");
    design.rangeWithTimes = false;
    design.pictureWindow = &GoodsPictureWindow;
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
