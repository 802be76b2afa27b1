/*
 * Puts two gates before the base class's PrintCopies: a loaded format with an open, non-empty
 * header, and the reprint right once CS is above 0.
 */
#include "checkout/CounterReceipt.h"

#include "checkout/CounterSteps.h"
#include "core/Rights.h"
#include "platform/ui/Messages.h"
#include "sales/SalesDelivery.h"

CounterReceipt::CounterReceipt()
    : SalePrintout({CounterPrintKind, QStringLiteral("JE"), DeliveryHeaderTable})
{
}

bool CounterReceipt::PrintSale(QWidget *parent, const CounterPrintData &sale)
{
    if (!hasFormat() || !sale.header.isActive() || sale.header.isEmpty())
        return false;
    if (sale.header[QStringLiteral("CS")].asInteger() > 0 && OtherRightDenied(nullptr, QStringLiteral("POS_RepeatPrint"))) {
        ui::ShowMsg(parent, QStringLiteral("该销售单已经打印过,您无权重复打印！"), ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    if (!PrintCopies(parent, sale))
        return false;
    ReachCounterStep("printing");
    // Counted only after PrintCopies succeeded, so a refused or failed print leaves CS alone.
    CountPrint(sale.header);
    return true;
}
