#include "settlement/forms/SettlementModule.h"

#include "core/WindowRegistry.h"
#include "settlement/forms/FormJS_HXD.h"
#include "settlement/forms/FormJS_SKD.h"
#include "settlement/forms/FormQC_KCD.h"
#include "settlement/forms/FormQC_WLD.h"

void RegisterSettlement()
{
    RegisterChildWindowClass<TFormJS_SKD>(QStringLiteral("TFormJS_SKD"));
    RegisterChildWindowClass<TFormJS_FKD>(QStringLiteral("TFormJS_FKD"));
    RegisterChildWindowClass<TFormJS_HXD>(QStringLiteral("TFormJS_HXD"));
    RegisterChildWindowClass<TFormQC_WLD>(QStringLiteral("TFormQC_WLD"));
    RegisterChildWindowClass<TFormQC_KCD>(QStringLiteral("TFormQC_KCD"));
    (void)RegisterMenuChild(QStringLiteral("JS_SKD"), QStringLiteral("TFormJS_SKD"));
    (void)RegisterMenuChild(QStringLiteral("JS_FKD"), QStringLiteral("TFormJS_FKD"));
    (void)RegisterMenuChild(QStringLiteral("JS_HXD"), QStringLiteral("TFormJS_HXD"));
    (void)RegisterMenuChild(QStringLiteral("ZT_WLYE"), QStringLiteral("TFormQC_WLD"));
    (void)RegisterMenuChild(QStringLiteral("ZT_SPKC"), QStringLiteral("TFormQC_KCD"));
    RegisterDocumentKind(QStringLiteral("SKD_ZB"), DocumentChildOpener(QStringLiteral("TFormJS_SKD")));
    RegisterDocumentKind(QStringLiteral("FKD_ZB"), DocumentChildOpener(QStringLiteral("TFormJS_FKD")));
    RegisterDocumentKind(QStringLiteral("HXD_ZB"), DocumentChildOpener(QStringLiteral("TFormJS_HXD")));
    RegisterDocumentKind(QStringLiteral("QCKCD_ZB"), DocumentChildOpener(QStringLiteral("TFormQC_KCD")));
}
