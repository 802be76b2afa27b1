/*
 * Builds the SQL for a page of goods with their stock sum and names the columns to hide.
 * BuildStockGoodsSql collects three parts that belong together: the table text, the condition and
 * the values bound to the parameter names in both. LoadStockGoodsPage passes them to PagedSelect
 * along with the caller's paging state. A value goes into the parameters only when the text that
 * names it is built too.
 */
#include "masterdata/StockGoodsRules.h"

#include "core/DataModule.h"
#include "core/Paging.h"
#include "core/Rights.h"
#include "core/SearchIndex.h"
#include "core/Settings.h"
#include "platform/db/SqlText.h"

namespace {

// The filter row's columns against the typed text as a parameter, narrowed by the goods search index.
QString filterCondition(const QString &choice, const QString &text, db::Params &params)
{
    if (text.isEmpty())
        return {};
    const QString like = LikeOperator(FormDM->MainConnection) + QStringLiteral(":filter") + db::likeEscapeSql();
    const QStringList columns = ProductSearchColumns(choice);
    QStringList parts;
    for (const QString &column : columns)
        parts << QStringLiteral("S.") + column + like;
    if (parts.isEmpty())
        return {};
    // The text may stand anywhere in a column: "ab" is wrapped as "%ab%". One parameter serves the
    // comparisons of all the columns.
    params.insert(QStringLiteral("filter"), QString(QLatin1Char('%') + db::likeText(text, true) + QLatin1Char('%')));
    return IndexedSearchCondition(FormDM->MainConnection, QStringLiteral("BM_SP"), columns, text, QStringLiteral("S"),
                                  parts.join(QStringLiteral(" or ")));
}

} // namespace

StockGoodsSql BuildStockGoodsSql(const StockGoodsQuery &query)
{
    // The sum is taken per goods item through the stock rows' (SPBM, BMBM, CKBM) index, so a keyset
    // page reads only the goods it shows instead of grouping the department's whole stock.
    StockGoodsSql sql;
    // The inner S is BM_SP, the outer S the derived table, so conditions can name S.SL like a
    // stored column. Goods without a matching stock row get a null SL, not 0.
    sql.from = QStringLiteral("(select S.*,(select sum(KYSL) from KC_KCDTB K where K.SPBM=S.BM and K.BMBM=:dept");
    sql.params.insert(QStringLiteral("dept"), query.department);
    if (!query.warehouse.isEmpty()) {
        sql.from += QStringLiteral(" and K.CKBM=:warehouse");
        sql.params.insert(QStringLiteral("warehouse"), query.warehouse);
    }
    sql.from += QStringLiteral(") as SL from BM_SP S) S");
    sql.condition = QStringLiteral("S.LB like :category and S.QY_FLAG=:enabled");
    // A prefix match takes in the subcategories: "01" becomes "01%" and also finds "0102", while
    // the root's "%" becomes "%%" and matches any category.
    sql.params.insert(QStringLiteral("category"), QString(query.category + QLatin1Char('%')));
    sql.params.insert(QStringLiteral("enabled"), QStringLiteral("T"));
    // A null SL fails this comparison as well, so goods without stock rows drop out here.
    if (!AllowNegativeStock && query.docKind != QLatin1String("XDD"))
        sql.condition += QStringLiteral(" and S.SL>0");
    const QString filter = filterCondition(query.filterChoice, query.filterText, sql.params);
    // The filter joins its columns with "or"; without the parentheses a match in a later column
    // would bypass the category and stock conditions.
    if (!filter.isEmpty())
        sql.condition += QStringLiteral(" and (") + filter + QLatin1Char(')');
    return sql;
}

bool LoadStockGoodsPage(db::Dataset &list, PageState &paging, const StockGoodsQuery &query)
{
    const StockGoodsSql sql = BuildStockGoodsSql(query);
    return PagedSelect(list, sql.from, QStringLiteral("BM"), paging.rowTotal, paging.pageCount, paging.page,
                       paging.pageSize, sql.condition, StockGoodsColumns, &paging.cursor, sql.params);
}

QString StockPriceField(const QString &priceField)
{
    return priceField == QLatin1String("CBJJ") ? QStringLiteral("LSJ") : priceField;
}

bool StockColumnHidden(const QString &docKind)
{
    return docKind == QLatin1String("XSD") && OtherRightDenied(nullptr, QStringLiteral("POS_SEE_KCSL"));
}

QString StockHiddenColumns(const QString &priceField, const QString &docKind)
{
    QString hidden = StockColumnHidden(docKind) ? QStringLiteral("[SL]") : QString();
    const QString shown = StockPriceField(priceField);
    // The brackets make the removal exact. "CBJJ" becomes LSJ and leaves [PFJ][HYJ][P1] to [P5]
    // hidden; an empty price field hides no price at all.
    if (!shown.isEmpty())
        hidden += QStringLiteral("[PFJ][LSJ][HYJ][P1][P2][P3][P4][P5]").remove(QLatin1Char('[') + shown + QLatin1Char(']'));
    return hidden;
}
