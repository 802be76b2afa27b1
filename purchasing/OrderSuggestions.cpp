/*
 * Proposes goods to order in three ways: stock below its limits, quantities sold in recent days,
 * or a demand model over sales, stock and open orders. Each public function clears the result,
 * returns it empty when a needed supplier is missing, builds its SQL from the shared condition
 * helpers and turns rows into SuggestedGoods through goodsOf. The helpers insert into params the
 * values their text refers to, so they must run before the query that uses that text. Results come
 * out ordered by goods code.
 */
#include "purchasing/OrderSuggestions.h"

#include "core/ListFillers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "platform/db/SqlText.h"

#include <QHash>
#include <algorithm>

namespace {

// The goods' fields every list shows, in the order goodsOf reads them.
const QString GoodsFields = QStringLiteral("S.BM, S.TM, S.MC, S.SX01, S.SX02, S.SX03, S.SX04, S.JLDW, S.MJSL, S.PFJ, S.LSJ, "
                                           "S.HYJ, S.RT, S.GZJ, S.JJ");
// Also the index of the first column a query adds after GoodsFields, since columns count from 0.
// Change it together with the list and the positions in goodsOf, or the added columns are misread.
constexpr int GoodsFieldCount = 15;

// Reads by position, so the row must come from a select that starts with GoodsFields. Quantity and
// the stock figures are left for the caller to fill.
SuggestedGoods goodsOf(const db::Row &row)
{
    SuggestedGoods goods;
    goods.code = row.value(0).toString();
    goods.barcode = row.value(1).toString();
    goods.name = row.value(2).toString();
    // The four attributes SX01 to SX04 are columns 3 to 6.
    for (int i = 0; i < 4; ++i)
        goods.attributes[i] = row.value(3 + i).toString();
    goods.unit = row.value(7).toString();
    goods.perPack = row.value(8).toDouble();
    goods.wholesale = row.value(9).toDouble();
    goods.retail = row.value(10).toDouble();
    goods.member = row.value(11).toDouble();
    goods.taxRate = row.value(12).toDouble();
    const double tracking = row.value(13).toDouble();
    // The same choice as in TakeRequestLines: GZJ when it is positive, else JJ.
    goods.price = tracking > 0 ? tracking : row.value(14).toDouble();
    return goods;
}

bool allDepartments(const SuggestionFilter &filter) { return filter.dept == AllCode; }

// "<connector> <column> like '<dept>%'" for a chosen department, the operator's departments for
// "全部" (nothing for the administrator); the pattern bound as :<name>.
QString deptCondition(const SuggestionFilter &filter, const QString &column, const QString &connector, const QString &name,
                      db::Params &params)
{
    // Returns before anything is bound, so no parameter of that name exists in this case.
    if (allDepartments(filter))
        return DeptScopeFilter(column, connector);
    // Matches by prefix, so department 01 also takes in 0102. The % is added after likeText has
    // treated the code, which keeps it a wildcard.
    params.insert(name, QString(db::likeText(filter.dept, false) + QLatin1Char('%')));
    return QLatin1Char(' ') + connector + QLatin1Char(' ') + column + QStringLiteral(" like :") + name + db::likeEscapeSql();
}

// The category and supplier conditions on the goods columns of the prefix ("S." or none).
QString goodsConditions(const SuggestionFilter &filter, const QString &prefix, db::Params &params)
{
    // Each piece starts with " and ", so the text must follow an existing condition. It stays
    // empty when neither filter applies, which PeriodSalesSuggestions tests for.
    QString sql;
    if (!filter.category.isEmpty() && filter.category != AllCode) {
        sql += QStringLiteral(" and ") + prefix + QStringLiteral("LB like :lb") + db::likeEscapeSql();
        params.insert(QStringLiteral("lb"), QString(db::likeText(filter.category, false) + QLatin1Char('%')));
    }
    // The supplier is bound without a check for empty, because the public functions have already
    // returned through findsNothing in that case.
    if (LimitGoodsBySupplier) {
        sql += QStringLiteral(" and ") + prefix + QStringLiteral("GHSBM=:ghs");
        params.insert(QStringLiteral("ghs"), filter.supplier);
    }
    return sql;
}

// An order without supplier finds nothing while goods are limited to their supplier.
bool findsNothing(const SuggestionFilter &filter) { return LimitGoodsBySupplier && filter.supplier.isEmpty(); }

// Reads the connection's last error, so call it before any further statement runs on that
// connection.
Outcome failed(db::Connection &connection) { return Outcome::failure(connection.lastError()); }

// Needed by ModelSuggestions, whose rows are gathered through a hash without a defined order; the
// other two leave the ordering to SQL.
void sortByCode(SuggestedRows &rows)
{
    std::sort(rows.begin(), rows.end(), [](const SuggestedGoods &a, const SuggestedGoods &b) { return a.code < b.code; });
}

// The limits that apply to one goods row: its own from BM_SP, or the pair SP_KCYJ holds for the
// chosen department.
struct Limits {
    double minimum = 0, maximum = 0;
};

} // namespace

Outcome StockLimitSuggestions(db::Connection &connection, const SuggestionFilter &filter, SuggestedRows &rows)
{
    rows.clear();
    if (findsNothing(filter))
        return {};
    // Read up front so that the main query needs no further lookup per row. For all departments
    // the hash stays empty and the goods' own limits apply.
    QHash<QString, Limits> deptLimits;
    if (!allDepartments(filter)
        && !connection.forEachRow(QStringLiteral("select SPBM, MIN_KC, MAX_KC from SP_KCYJ where BMBM=:d"), {{QStringLiteral("d"), filter.dept}},
                                  [&](const db::Row &row) {
                                      deptLimits.insert(row.value(0).toString(), {row.value(1).toDouble(), row.value(2).toDouble()});
                                  }))
        return failed(connection);
    db::Params params;
    // The department condition is the first one in this subquery, hence the "where" connector; the
    // other queries pass "and" because they already have a condition.
    const QString stock = QStringLiteral("select SPBM, sum(KCSL) as SL from KC_KCDTB")
        + deptCondition(filter, QStringLiteral("BMBM"), QStringLiteral("where"), QStringLiteral("dept"), params)
        + QStringLiteral(" group by SPBM");
    // The left join keeps goods without a stock row; their sum is null and reads as 0, so they can
    // still fall below the minimum.
    const QString sql = QStringLiteral("select ") + GoodsFields + QStringLiteral(", S.MIN_KC, S.MAX_KC, K.SL from BM_SP S left join (")
        + stock + QStringLiteral(") K on S.BM=K.SPBM where S.MAX_KC>0 and S.QY_FLAG='T'")
        + goodsConditions(filter, QStringLiteral("S."), params) + QStringLiteral(" order by S.BM");
    const bool read = connection.forEachRow(sql, params, [&](const db::Row &row) {
        Limits limits{row.value(GoodsFieldCount).toDouble(), row.value(GoodsFieldCount + 1).toDouble()};
        const QString code = row.value(0).toString();
        // The department's entry replaces minimum and maximum together, even where one of them is
        // 0.
        if (const auto own = deptLimits.constFind(code); own != deptLimits.cend())
            limits = *own;
        const double stock = row.value(GoodsFieldCount + 2).toDouble();
        // Stock equal to the minimum is enough. With limits 10 and 50, a stock of 10 proposes
        // nothing, while a stock of 8 proposes 42 to fill up to the maximum.
        if (stock >= limits.minimum)
            return;
        SuggestedGoods goods = goodsOf(row);
        goods.minimum = limits.minimum;
        goods.maximum = limits.maximum;
        goods.stock = stock;
        goods.quantity = limits.maximum - stock;
        rows.push_back(std::move(goods));
    });
    return read ? Outcome() : failed(connection);
}

Outcome PeriodSalesSuggestions(db::Connection &connection, const SuggestionFilter &filter, int days,
                               std::optional<double> stockBelow, const QDate &today, SuggestedRows &rows)
{
    rows.clear();
    if (findsNothing(filter))
        return {};
    // A half-open range: the whole of today is included and the start of tomorrow is not.
    db::Params params{{QStringLiteral("from"), today.addDays(-days).startOfDay()}, {QStringLiteral("to"), today.addDays(1).startOfDay()}};
    QString conditions;
    // The prefix is empty because BM_SP has no alias in this subquery; M.SPBM ties it to the sales
    // line outside.
    if (const QString goods = goodsConditions(filter, {}, params); !goods.isEmpty())
        conditions += QStringLiteral(" and exists(select 1 from BM_SP where BM=M.SPBM") + goods + QStringLiteral(" and QY_FLAG='T')");
    // Compares the total over the stock rows in scope, not each row: rows of 3 and 4 make 7, which
    // passes a limit of 8 but not one of 7. Without a value, stock is not looked at.
    if (stockBelow) {
        params.insert(QStringLiteral("below"), *stockBelow);
        conditions += QStringLiteral(" and exists(select 1 from KC_KCDTB where SPBM=M.SPBM")
            + deptCondition(filter, QStringLiteral("BMBM"), QStringLiteral("and"), QStringLiteral("stockDept"), params)
            + QStringLiteral(" group by SPBM having sum(KCSL)<:below)");
    }
    // Bound as :dept for the sales document, apart from the :stockDept used for the stock rows
    // above.
    conditions += deptCondition(filter, QStringLiteral("Z.BMBM"), QStringLiteral("and"), QStringLiteral("dept"), params);
    // The conditions go inside the inner select, before its group by, because they refer to M and
    // Z. The outer join then adds the goods fields to one total per goods.
    const QString sql = QStringLiteral("select ") + GoodsFields
        + QStringLiteral(", X.DHSL from BM_SP S inner join (select M.SPBM, sum(M.SL) as DHSL from XSD_ZB Z, XSD_MX M "
                         "where Z.ID=M.ID and Z.RQ>=:from and Z.RQ<:to and Z.SH='T'")
        + conditions + QStringLiteral(" group by M.SPBM) X on S.BM=X.SPBM order by S.BM");
    const bool read = connection.forEachRow(sql, params, [&](const db::Row &row) {
        SuggestedGoods goods = goodsOf(row);
        // The quantity sold is proposed as it stands, with no deduction for stock or open orders.
        goods.quantity = row.value(GoodsFieldCount).toDouble();
        rows.push_back(std::move(goods));
    });
    return read ? Outcome() : failed(connection);
}

namespace {

// The goods rows of the codes, read in batches of bound codes.
bool readGoods(db::Connection &connection, const QStringList &codes, QHash<QString, SuggestedGoods> &goods)
{
    // Bounds the number of parameters in one statement: 1200 codes are read as 500, 500 and 200.
    // An empty list runs no query and succeeds.
    constexpr int Batch = 500;
    for (qsizetype first = 0; first < codes.size(); first += Batch) {
        db::Params params;
        QStringList markers;
        for (qsizetype i = first; i < std::min(codes.size(), first + Batch); ++i) {
            // Names start again at c0 in each batch, which works because params and markers are
            // created anew inside the loop.
            const QString name = QStringLiteral("c") + QString::number(i - first);
            markers << QLatin1Char(':') + name;
            params.insert(name, codes.at(i));
        }
        const QString sql = QStringLiteral("select ") + GoodsFields + QStringLiteral(" from BM_SP S where S.BM in (")
            + markers.join(QLatin1Char(',')) + QLatin1Char(')');
        if (!connection.forEachRow(sql, params, [&](const db::Row &row) {
                SuggestedGoods read = goodsOf(row);
                goods.insert(read.code, std::move(read));
            }))
            return false;
    }
    return true;
}

} // namespace

Outcome ModelSuggestions(db::Connection &connection, const SuggestionFilter &filter, const DateRange &period,
                         double coefficient, int quantityDecimals, SuggestedRows &rows)
{
    rows.clear();
    if (findsNothing(filter))
        return {};
    // "between" includes both ends, so the period closes at 23:59:59 of its last day.
    db::Params params{{QStringLiteral("rq1"), period.from.startOfDay()}, {QStringLiteral("rq2"), QDateTime(period.to, QTime(23, 59, 59))}};
    // Refers to M.SPBM, so each query that uses it must give the alias M to the table holding the
    // goods code.
    const QString enabledGoods = QStringLiteral("exists(select 1 from BM_SP where BM=M.SPBM") + goodsConditions(filter, {}, params)
        + QStringLiteral(" and QY_FLAG='T')");
    const QString documentConditions = QStringLiteral(" and ") + enabledGoods
        + deptCondition(filter, QStringLiteral("Z.BMBM"), QStringLiteral("and"), QStringLiteral("dept"), params);
    // Stock rows carry their own department, so the column is M.BMBM here and Z.BMBM for
    // documents. Both bind the same pattern under :dept.
    const QString stockConditions = QStringLiteral(" where ") + enabledGoods
        + deptCondition(filter, QStringLiteral("M.BMBM"), QStringLiteral("and"), QStringLiteral("dept"), params);

    // Collects the four sums per goods code. Indexing creates a missing entry, so goods found by
    // just one query keep their other terms at the default.
    QHash<QString, SuggestedGoods> terms;
    // Runs one grouped query, code first and sum second, and stores the sum in the member passed
    // as term.
    const auto sum = [&](const QString &sql, double SuggestedGoods::*term) {
        return connection.forEachRow(sql, params, [&](const db::Row &row) {
            SuggestedGoods &goods = terms[row.value(0).toString()];
            goods.*term = row.value(1).toDouble();
        });
    };
    const QString inPeriod = QStringLiteral(" and Z.SH='T' and Z.RQ between :rq1 and :rq2");
    // Sales orders and deliveries are limited to the period, while stock and open orders are taken
    // as they stand now. Open orders count through WDSL, the quantity still to come, when approved
    // and not terminated. The first failing query ends the chain with rows still empty.
    if (!sum(QStringLiteral("select M.SPBM, sum(M.SL) from XDD_ZB Z, XDD_MX M where Z.ID=M.ID") + inPeriod + documentConditions
                 + QStringLiteral(" group by M.SPBM"),
             &SuggestedGoods::salesOrdered)
        || !sum(QStringLiteral("select M.SPBM, sum(M.SL) from XSD_ZB Z, XSD_MX M where Z.ID=M.ID") + inPeriod + documentConditions
                    + QStringLiteral(" group by M.SPBM"),
                &SuggestedGoods::salesDelivered)
        || !sum(QStringLiteral("select M.SPBM, sum(M.KCSL) from KC_KCDTB M") + stockConditions + QStringLiteral(" group by M.SPBM"),
                &SuggestedGoods::onHand)
        || !sum(QStringLiteral("select M.SPBM, sum(M.WDSL) from DHD_ZB Z, DHD_MX M where Z.ID=M.ID and Z.SH='T' and Z.ZZ='F'")
                    + documentConditions + QStringLiteral(" group by M.SPBM"),
                &SuggestedGoods::onOrder))
        return failed(connection);

    QStringList proposed;
    for (auto it = terms.begin(); it != terms.end(); ++it) {
        SuggestedGoods &t = it.value();
        // With 30 ordered, 50 delivered and a coefficient of 1.5 the demand is 120; less 40 on
        // hand and 20 on order, 60 is proposed. Only the demand is rounded, so decimals in the
        // stock figures carry into the result.
        t.quantity = RoundHalfUpTrunc(quantityDecimals, (t.salesOrdered + t.salesDelivered) * coefficient) - t.onHand - t.onOrder;
        if (t.quantity > 0)
            proposed << it.key();
    }
    QHash<QString, SuggestedGoods> goods;
    // The result is kept rather than returned at once: after a failed batch the goods already read
    // are still listed, and the failure is returned at the end. Callers must go by the Outcome,
    // not by whether rows is empty.
    const bool read = readGoods(connection, proposed, goods);
    for (const QString &code : std::as_const(proposed)) {
        const auto found = goods.constFind(code);
        // A code whose goods row was not read is left out, since there would be no name or price
        // to show.
        if (found == goods.cend())
            continue;
        // The goods row holds the descriptive fields and the terms entry the figures, so the two
        // are merged into a copy. The entry in terms exists, as the proposed codes are its keys.
        SuggestedGoods row = *found;
        const SuggestedGoods &t = terms[code];
        row.salesOrdered = t.salesOrdered;
        row.salesDelivered = t.salesDelivered;
        row.onHand = t.onHand;
        row.onOrder = t.onOrder;
        row.quantity = t.quantity;
        rows.push_back(std::move(row));
    }
    sortByCode(rows);
    return read ? Outcome() : failed(connection);
}
