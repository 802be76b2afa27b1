/*
 * Turns a loosely written kind, such as a header table name or a document name, into an entry of a
 * fixed table, and hands the number to the opener registered for that entry. The entry supplies
 * what the later steps need: the menu item or header table for the right, the name for the
 * refusal, and the header table that the opener is looked up by.
 */
#include "core/DocumentOpener.h"
#include "core/Rights.h"
#include "core/WindowRegistry.h"
#include "platform/ui/Messages.h"

const QList<DocumentKind> &DocumentKinds()
{
    // The order decides between keys that share a text: "入库单" occurs in the RKD_ZB and the ORD_ZB
    // entry and finds RKD_ZB. A new entry placed too early can take over a text that now finds a
    // later one.
    static const QList<DocumentKind> kinds = {
        {"QCKCD_ZB,期初库存单", "ZT_SPKC", "期初库存单"},
        {"DHD_ZB,采购订货单", "CG_DHD", "采购订货单"},
        {"RKD_ZB,采购入库单", "CG_RKD", "采购入库单"},
        {"THD_ZB,采购退货单", "CG_THD", "采购退货单"},
        {"XDD_ZB,销售订货单", "XS_DHD", "销售订货单"},
        {"XSD_ZB,销售出库单", "XS_XSD", "销售出库单"},
        {"XTD_ZB,销售退货单", "XS_THD", "销售退货单"},
        {"BHD_ZB,销售补货单", {}, "销售补货单"},
        {"CLD_ZB,拆零单", "KC_CLD", "拆零单"},
        {"ASS_ZB,组装单", "KC_ZZD", "组装单"},
        {"BSD_ZB,报损单", "KC_BSD", "报损单"},
        {"BYD_ZB,报溢单", "KC_BYD", "报溢单"},
        {"DBD_ZB,调拨单", "KC_DBD", "调拨单"},
        {"PDD_ZB,盘点单", "KC_PDD", "盘点单"},
        {"TZD_ZB,库存调整单", "KC_TZD", "库存调整单"},
        {"TJD_ZB,调价(促销)单", "KC_TJD", "调价(促销)单"},
        {"ORD_ZB,其它入库单", "KC_ORD", "其它入库单"},
        {"OCD_ZB,其它出库单", "KC_OCD", "其它出库单"},
        {"FKD_ZB,付款单", "JS_FKD", "付款单"},
        {"SKD_ZB,收款单", "JS_SKD", "收款单"},
        {"HXD_ZB,核销单", "JS_HXD", "核销单"},
        {"CZD_ZB,充值单", {}, "充值单"},
        {"SRD_ZB,收入单", "JS_SRD", "收入单"},
        {"ZCD_ZB,支出单", "JS_ZCD", "支出单"},
        {"ZZD_ZB,取现.存款.转帐单", "JS_ZZD", "取现.存款.转帐单"},
        {"FSD_ZB,待摊费用发生单", "JS_FSD", "待摊费用发生单"},
        {"TXD_ZB,待摊费用摊销单", "JS_TXD", "待摊费用摊销单"},
        {"DFD_ZB,兑现积分单", {}, "兑现积分单"},
        {"WXD_ZB,售后维修单", {}, "售后维修单"},
        {"JBD_ZB,交(接)班单", {}, "交(接)班单"},
        {"JZPZ_ZB,记帐凭证", "ZW_JZPZ", "登记记帐凭证"},
    };
    return kinds;
}

const DocumentKind *FindDocumentKind(const QString &kindText)
{
    // Every key contains the empty text, so without this check it would find the first kind.
    if (kindText.isEmpty())
        return nullptr;
    // The kind names of GG_PZ, which vouchers carry, write "取现、存款、转帐单" where the keys have "."
    const QString text = QString(kindText).replace(u'、', u'.');
    // The match is case-sensitive and may be partial: "XSD" finds "XSD_ZB,销售出库单". The pointer
    // returned leads into the static list and stays valid.
    for (const DocumentKind &kind : DocumentKinds())
        if (kind.key.contains(text))
            return &kind;
    return nullptr;
}

namespace {

// The modal kinds have no menu item of their own: their document right decides.
bool openingDenied(const DocumentKind &kind)
{
    return kind.menuItem.isEmpty() ? DocRightDenied(kind.headerTable(), QStringLiteral("See"))
                                   : MenuRightDenied(kind.menuItem, kind.documentName);
}

} // namespace

void OpenDocument(const QString &kindText, const QString &number)
{
    const DocumentKind *kind = FindDocumentKind(kindText);
    // The right is checked last, so an unknown kind or empty number ends silently instead of with
    // a refusal.
    if (!kind || number.isEmpty() || openingDenied(*kind))
        return;
    const DocumentOpener open = FindDocumentOpener(kind->headerTable());
    if (!open) {
        ui::ShowMsg(nullptr, QStringLiteral("该功能尚未提供。"));
        return;
    }
    open(number);
}
