/*
 * Makes the purchase windows reachable by name: window classes, the menu items that open them, the
 * openers for stored documents and the picker behind the order suggestions. Menu items and openers
 * refer to a window by its class name as text, so that text must match the registered one exactly;
 * a misspelt name still compiles. Each class is registered ahead of the entries that name it.
 */
#include "purchasing/forms/PurchasingModule.h"

#include "core/WindowRegistry.h"
#include "purchasing/forms/FormCG_DHD.h"
#include "purchasing/forms/FormCG_DHD_Refer.h"
#include "purchasing/forms/FormCG_RKD.h"
#include "purchasing/forms/PurchaseReportWindows.h"

void RegisterPurchasing()
{
    RegisterChildWindowClass<TFormCG_RKD>(QStringLiteral("TFormCG_RKD"));
    RegisterChildWindowClass<TFormCG_THD>(QStringLiteral("TFormCG_THD"));
    (void)RegisterMenuChild(QStringLiteral("CG_RKD"), QStringLiteral("TFormCG_RKD"));
    (void)RegisterMenuChild(QStringLiteral("CG_THD"), QStringLiteral("TFormCG_THD"));
    // The key is the header table's name: OpenDocument("DHD_ZB", id) reaches the order window
    // through such an entry.
    RegisterDocumentKind(QStringLiteral("RKD_ZB"), DocumentChildOpener(QStringLiteral("TFormCG_RKD")));
    RegisterDocumentKind(QStringLiteral("THD_ZB"), DocumentChildOpener(QStringLiteral("TFormCG_THD")));
    RegisterChildWindowClass<TFormCG_DHD>(QStringLiteral("TFormCG_DHD"));
    (void)RegisterMenuChild(QStringLiteral("CG_DHD"), QStringLiteral("TFormCG_DHD"));
    RegisterDocumentKind(QStringLiteral("DHD_ZB"), DocumentChildOpener(QStringLiteral("TFormCG_DHD")));
    // Callers find the function through the OrderSuggestions key, so another one can be registered
    // in its place.
    RegisterPicker(OrderSuggestions, RunOrderSuggestions);
    RegisterChildWindowClass<TFormCG001>(QStringLiteral("TFormCG001"));
    RegisterChildWindowClass<TFormCG002>(QStringLiteral("TFormCG002"));
    RegisterChildWindowClass<TFormCG101>(QStringLiteral("TFormCG101"));
    RegisterChildWindowClass<TFormCG102>(QStringLiteral("TFormCG102"));
    RegisterChildWindowClass<TFormCG103>(QStringLiteral("TFormCG103"));
    // Menu item on the left, window class on the right; a new report needs a pair here and its
    // class registered above.
    const std::pair<const char *, const char *> reports[] = {{"CG_DD_HZB", "TFormCG001"}, {"CG_DD_MXB", "TFormCG002"},
                                                             {"CG_KD_HZB", "TFormCG101"}, {"CG_KD_MXB", "TFormCG102"},
                                                             {"CG_JJFX", "TFormCG103"}};
    for (const auto &[item, windowClass] : reports)
        (void)RegisterMenuChild(QLatin1String(item), QLatin1String(windowClass));
}
