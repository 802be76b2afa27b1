/*
 * Hooks the counter sale form into the program's menu and picker registries. The two pickers
 * differ only in the sale id they hand to the form: an empty string, or the "id" argument of the
 * call.
 */
#include "checkout/CheckoutModule.h"

#include "checkout/forms/FormXS_XSD_POS.h"
#include "core/CounterWindows.h"
#include "core/WindowRegistry.h"

namespace {

std::optional<QVariantMap> runCounterSale(QWidget *owner, const QString &saleId)
{
    ExecAndFree(new TFormXS_XSD_POS(owner, saleId));
    // An engaged optional around an empty map, not nullopt, however the form ended.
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
}
