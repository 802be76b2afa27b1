/*
 * Makes the counter's windows known to the window registry, so that they can be opened by key
 * without including their classes. Each registration stores a function that builds its window on
 * demand; nothing opens while RegisterCheckout runs. The counter sale and return share one
 * template and the shift lists another, while the handover also reports how it ended.
 * RegisterCheckout has to run before the first of these keys is asked for.
 */
#include "checkout/forms/CheckoutModule.h"

#include "checkout/HeldSales.h"
#include "checkout/forms/FormXS201.h"
#include "checkout/forms/FormXS202.h"
#include "checkout/forms/FormXS_JBD.h"
#include "checkout/forms/FormXS_TD.h"
#include "checkout/forms/FormXS_THD_POS.h"
#include "checkout/forms/FormXS_XSD_POS.h"
#include "core/CounterWindows.h"
#include "core/WindowRegistry.h"
#include "sales/Payment.h"
#include "sales/forms/FormAssignJE2.h"
#include "sales/forms/FormXS_BHD.h"
#include "sales/forms/FormXS_QDYH.h"

namespace {

// A counter screen on a new document or, with "id", on the stored one.
template<class Screen>
void registerCounterScreen(const QString &menuKey, const CounterWindowKey &window, const CounterWindowKey &document)
{
    // Makes one screen class reachable in three ways: from the menu, by the window key and by the
    // document key.
    RegisterMenuDialog(menuKey, DialogRunnerOf<Screen>());
    // An empty id stands for a new document. The returned map is empty because the screen has no
    // data to pass back.
    const auto run = [](QWidget *owner, const QString &id) {
        ExecAndFree(new Screen(owner, id));
        return std::optional<QVariantMap>(QVariantMap());
    };
    RegisterPicker(window, CounterWindowKey::Function([run](QWidget *owner, const QVariantMap &) { return run(owner, QString()); }));
    // If "id" is missing from the arguments, the value is an empty text and this opener behaves
    // like the one above.
    RegisterPicker(document, CounterWindowKey::Function([run](QWidget *owner, const QVariantMap &arguments) {
                       return run(owner, arguments.value(QStringLiteral("id")).toString());
                   }));
}

template<class Window>
void registerShiftList(const CounterWindowKey &window)
{
    RegisterPicker(window, CounterWindowKey::Function([](QWidget *owner, const QVariantMap &) {
                       ExecAndFree(new Window(owner));
                       return std::optional<QVariantMap>(QVariantMap());
                   }));
}

} // namespace

void RegisterCheckout()
{
    registerCounterScreen<TFormXS_XSD_POS>(QStringLiteral("FZ_XS"), CounterSaleWindow, CounterSaleDocument);
    registerCounterScreen<TFormXS_THD_POS>(QStringLiteral("FZ_TH"), CounterReturnWindow, CounterReturnDocument);
    // The menu fixes the role, whereas the picker below takes it from its caller's arguments.
    RegisterMenuDialog(QStringLiteral("FZ_JB"),
                       [](QWidget *owner) { return ExecAndFree(TFormXS_JBD::CreateForRole(owner, QStringLiteral("后台"))); });
    RegisterPicker(ShiftHandoverWindow, CounterWindowKey::Function([](QWidget *parent, const QVariantMap &arguments) {
                       const int result = ExecAndFree(TFormXS_JBD::CreateForRole(parent, arguments.value(QStringLiteral("role")).toString()));
                       // A window closed in any way other than Accepted gives false, which tells
                       // the caller that the shift did not change hands.
                       return std::optional<QVariantMap>(QVariantMap{{QStringLiteral("handedOver"), result == QDialog::Accepted}});
                   }));
    // The counter program does not carry the back office's sales windows; it needs their payment,
    // the manager's sign-off and the replenishment request.
    RegisterPicker(PaymentDialog, PickerKey<Confirmed, PaymentQuery>::Function(RunPayment));
    RegisterPicker(SignOffWindow, PickerKey<Confirmed, SignOffQuery>::Function(RunSignOff));
    RegisterPicker(ReplenishmentRequestWindow, PickerKey<ReplenishmentShown, ReplenishmentQuery>::Function(RunReplenishmentRequest));
    RegisterPicker(HeldSalesWindow, PickerKey<QString, NoQuery>::Function(RunHeldSales));
    // The shift lists, modal and read only.
    registerShiftList<TFormXS201>(ShiftRecordsWindow);
    registerShiftList<TFormXS202>(ShiftDocumentList);
    registerShiftList<TFormXS203>(ShiftGoodsList);
    // The opener receives only the id, so the detail window is created without an owner.
    RegisterDocumentKind(QStringLiteral("JBD_ZB"), [](const QString &id) { ExecAndFree(TFormXS204::CreateForDoc(nullptr, id)); });
}
