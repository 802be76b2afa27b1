#include "sales/forms/SalesModule.h"

#include "core/WindowRegistry.h"
#include "sales/forms/FormAssignJE1.h"
#include "sales/forms/FormAssignJE2.h"
#include "sales/forms/FormXS_XSD.h"

void RegisterSales()
{
    RegisterChildWindowClass<TFormXS_XSD>(QStringLiteral("TFormXS_XSD"));
    (void)RegisterMenuChild(QStringLiteral("XS_XSD"), QStringLiteral("TFormXS_XSD"));
    RegisterDocumentKind(DeliveryHeaderTable, DocumentChildOpener(QStringLiteral("TFormXS_XSD")));
    RegisterPicker(SettlementSplitDialog, PickerKey<Confirmed, SettlementSplitQuery>::Function(RunSettlementSplit));
    RegisterPicker(PaymentDialog, PickerKey<Confirmed, PaymentQuery>::Function(RunPayment));
}
