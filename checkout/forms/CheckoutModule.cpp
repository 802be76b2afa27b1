#include "checkout/forms/CheckoutModule.h"

#include "checkout/HeldSales.h"
#include "checkout/forms/FormXS_JBD.h"
#include "checkout/forms/FormXS_TD.h"
#include "checkout/forms/FormXS_XSD_POS.h"
#include "core/CounterWindows.h"
#include "core/WindowRegistry.h"
#include "sales/Payment.h"
#include "sales/forms/FormAssignJE2.h"
#include "sales/forms/FormXS_BHD.h"
#include "sales/forms/FormXS_QDYH.h"

namespace {

std::optional<QVariantMap> runCounterSale(QWidget *owner, const QString &saleId)
{
    ExecAndFree(new TFormXS_XSD_POS(owner, saleId));
    return QVariantMap();
}

} // namespace

void RegisterCheckout()
{
    RegisterMenuDialog(QStringLiteral("FZ_XS"), DialogRunnerOf<TFormXS_XSD_POS>());
    RegisterPicker(CounterSaleWindow, CounterWindowKey::Function([](QWidget *owner, const QVariantMap &) {
                       return runCounterSale(owner, QString());
                   }));
    RegisterPicker(CounterSaleDocument, CounterWindowKey::Function([](QWidget *owner, const QVariantMap &arguments) {
                       return runCounterSale(owner, arguments.value(QStringLiteral("id")).toString());
                   }));
    RegisterMenuDialog(QStringLiteral("FZ_JB"),
                       [](QWidget *owner) { return ExecAndFree(TFormXS_JBD::CreateForRole(owner, QStringLiteral("后台"))); });
    RegisterPicker(ShiftHandoverWindow, CounterWindowKey::Function([](QWidget *parent, const QVariantMap &arguments) {
                       const int result = ExecAndFree(TFormXS_JBD::CreateForRole(parent, arguments.value(QStringLiteral("role")).toString()));
                       return std::optional<QVariantMap>(QVariantMap{{QStringLiteral("handedOver"), result == QDialog::Accepted}});
                   }));
    // The counter program does not carry the back office's sales windows; it needs their payment,
    // the manager's sign-off and the replenishment request.
    RegisterPicker(PaymentDialog, PickerKey<Confirmed, PaymentQuery>::Function(RunPayment));
    RegisterPicker(SignOffWindow, PickerKey<Confirmed, SignOffQuery>::Function(RunSignOff));
    RegisterPicker(ReplenishmentRequestWindow, PickerKey<ReplenishmentShown, ReplenishmentQuery>::Function(RunReplenishmentRequest));
    RegisterPicker(HeldSalesWindow, PickerKey<QString, NoQuery>::Function(RunHeldSales));
}
