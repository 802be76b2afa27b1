/*
 * Makes the settlement windows reachable by name: a child window class is stored under a string,
 * and the menu targets and document kinds point to it through that same string. The link is plain
 * text, so a misspelt name still compiles and can show up only when the program runs. In the
 * function below each class is registered ahead of the entries that name it. One form is a dialog
 * and takes another path: its type is handed over directly and no class name is stored for it.
 */
#include "settlement/forms/SettlementModule.h"

#include "core/WindowRegistry.h"
#include "settlement/forms/FormJS_FSD.h"
#include "settlement/forms/FormJS_HXD.h"
#include "settlement/forms/FormJS_SKD.h"
#include "settlement/forms/FormJS_SRD.h"
#include "settlement/forms/FormJS_ZZD.h"
#include "settlement/forms/FormQC_KCD.h"
#include "settlement/forms/FormQC_KMD.h"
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
    RegisterChildWindowClass<TFormJS_SRD>(QStringLiteral("TFormJS_SRD"));
    RegisterChildWindowClass<TFormJS_ZCD>(QStringLiteral("TFormJS_ZCD"));
    (void)RegisterMenuChild(QStringLiteral("JS_SRD"), QStringLiteral("TFormJS_SRD"));
    (void)RegisterMenuChild(QStringLiteral("JS_ZCD"), QStringLiteral("TFormJS_ZCD"));
    RegisterDocumentKind(QStringLiteral("SRD_ZB"), DocumentChildOpener(QStringLiteral("TFormJS_SRD")));
    RegisterDocumentKind(QStringLiteral("ZCD_ZB"), DocumentChildOpener(QStringLiteral("TFormJS_ZCD")));
    (void)RegisterMenuChild(QStringLiteral("ZT_WLYE"), QStringLiteral("TFormQC_WLD"));
    RegisterChildWindowClass<TFormJS_FSD>(QStringLiteral("TFormJS_FSD"));
    RegisterChildWindowClass<TFormJS_TXD>(QStringLiteral("TFormJS_TXD"));
    (void)RegisterMenuChild(QStringLiteral("JS_FSD"), QStringLiteral("TFormJS_FSD"));
    (void)RegisterMenuChild(QStringLiteral("JS_TXD"), QStringLiteral("TFormJS_TXD"));
    // FSD_ZB and TXD_ZB are also the tables that hold the headers of these two documents, so kind
    // key and table name are the same text.
    RegisterDocumentKind(QStringLiteral("FSD_ZB"), DocumentChildOpener(QStringLiteral("TFormJS_FSD")));
    RegisterDocumentKind(QStringLiteral("TXD_ZB"), DocumentChildOpener(QStringLiteral("TFormJS_TXD")));
    RegisterDocumentKind(QStringLiteral("SKD_ZB"), DocumentChildOpener(QStringLiteral("TFormJS_SKD")));
    RegisterDocumentKind(QStringLiteral("FKD_ZB"), DocumentChildOpener(QStringLiteral("TFormJS_FKD")));
    RegisterDocumentKind(QStringLiteral("HXD_ZB"), DocumentChildOpener(QStringLiteral("TFormJS_HXD")));
    (void)RegisterMenuDialog(QStringLiteral("JS_ZZD"), DialogRunnerOf<TFormJS_ZZD>());
    // Opener and menu runner are both built from the type, so TFormJS_ZZD needs no
    // RegisterChildWindowClass call.
    RegisterDocumentKind(QStringLiteral("ZZD_ZB"), DocumentDialogOpener<TFormJS_ZZD>());
    (void)RegisterMenuChild(QStringLiteral("ZT_SPKC"), QStringLiteral("TFormQC_KCD"));
    // The menu target ZT_SPKC and this kind share one window, so renaming TFormQC_KCD has to reach
    // its registration, the menu entry and this line.
    RegisterDocumentKind(QStringLiteral("QCKCD_ZB"), DocumentChildOpener(QStringLiteral("TFormQC_KCD")));
    RegisterChildWindowClass<TFormQC_KMD>(QStringLiteral("TFormQC_KMD"));
    (void)RegisterMenuChild(QStringLiteral("ZT_KMYE"), QStringLiteral("TFormQC_KMD"));
}
