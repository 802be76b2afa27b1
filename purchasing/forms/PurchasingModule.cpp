#include "purchasing/forms/PurchasingModule.h"

#include "core/WindowRegistry.h"
#include "purchasing/forms/FormCG_DHD.h"
#include "purchasing/forms/FormCG_DHD_Refer.h"
#include "purchasing/forms/FormCG_RKD.h"

void RegisterPurchasing()
{
    RegisterChildWindowClass<TFormCG_RKD>(QStringLiteral("TFormCG_RKD"));
    RegisterChildWindowClass<TFormCG_THD>(QStringLiteral("TFormCG_THD"));
    (void)RegisterMenuChild(QStringLiteral("CG_RKD"), QStringLiteral("TFormCG_RKD"));
    (void)RegisterMenuChild(QStringLiteral("CG_THD"), QStringLiteral("TFormCG_THD"));
    RegisterDocumentKind(QStringLiteral("RKD_ZB"), DocumentChildOpener(QStringLiteral("TFormCG_RKD")));
    RegisterDocumentKind(QStringLiteral("THD_ZB"), DocumentChildOpener(QStringLiteral("TFormCG_THD")));
    RegisterChildWindowClass<TFormCG_DHD>(QStringLiteral("TFormCG_DHD"));
    (void)RegisterMenuChild(QStringLiteral("CG_DHD"), QStringLiteral("TFormCG_DHD"));
    RegisterDocumentKind(QStringLiteral("DHD_ZB"), DocumentChildOpener(QStringLiteral("TFormCG_DHD")));
    RegisterPicker(OrderSuggestions, RunOrderSuggestions);
}
