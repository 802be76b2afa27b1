/*
 * Turns a typed text into one goods row. OpenGoodsMatches builds and opens the query,
 * ChooseFoundGoods judges the result and talks to the user, and LookUpGoods runs one after the
 * other. The dataset carries the state between them: its rows, its current row and its last error.
 */
#include "masterdata/GoodsLookup.h"

#include "core/Pickers.h"
#include "platform/ui/Messages.h"
#include "platform/db/TypedLookup.h"

bool OpenGoodsMatches(db::Dataset &goods, const QString &text, GoodsLookupMatch match, bool enabledOnly)
{
    // The bracket holds all the alternatives together. Without it the QY_FLAG condition would bind
    // only to the last "or", and disabled goods found by code would slip through.
    QString sql = QStringLiteral("select * from BM_SP where (BM=:bm");
    db::Params params{{QStringLiteral("bm"), text}};
    if (match == GoodsLookupMatch::CodeBarcodeOrInitials || match == GoodsLookupMatch::CodeBarcodeInitialsOrName) {
        sql += QStringLiteral(" or TM=:tm");
        params.insert(QStringLiteral("tm"), text);
    }
    if (match != GoodsLookupMatch::Code) {
        sql += QStringLiteral(" or ") + db::containsSql(QStringLiteral("JP"), QStringLiteral("jp"));
        params.insert(QStringLiteral("jp"), db::containsPattern(text, 50));
    }
    if (match == GoodsLookupMatch::CodeBarcodeInitialsOrName) {
        sql += QStringLiteral(" or ") + db::containsSql(QStringLiteral("MC"), QStringLiteral("mc"));
        params.insert(QStringLiteral("mc"), db::containsPattern(text, 50));
    }
    sql += QLatin1Char(')');
    if (enabledOnly)
        sql += QStringLiteral(" and QY_FLAG='T'");
    return goods.open(sql + QStringLiteral(" order by LB,BM"), params);
}

bool ChooseFoundGoods(db::Dataset &goods, bool opened, QWidget *window)
{
    // A failed open is told apart from an empty result first, while the dataset still holds the
    // error text of that open.
    if (!opened) {
        ui::ShowError(window, QStringLiteral("读取数据失败！"), goods.lastError());
        return false;
    }
    if (goods.isEmpty()) {
        ui::ShowMsg(window, QStringLiteral("无符合条件的商品！"), ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    // The picker's result is inverted: when it returns true, this returns false and the caller
    // must not use the row.
    return !PickProductFromList(goods, {}, window);
}

bool LookUpGoods(db::Dataset &goods, const QString &text, GoodsLookupMatch match, bool enabledOnly, QWidget *window)
{
    return ChooseFoundGoods(goods, OpenGoodsMatches(goods, text, match, enabledOnly), window);
}
