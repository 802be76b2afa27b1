/*
 * Builds the queries behind a cashier's shift lists and adds up the goods figures. ShiftCondition
 * is the shared core: the document query and the goods query put their own select in front of its
 * text and pass its bound values on. LoadShiftGoods alone runs statements itself, first for sales,
 * then for returns, then for stock, and merges the three by goods code. The handover queries stand
 * apart and read the saved JBD_ZB and JBD_MX.
 */
#include "checkout/ShiftLists.h"

#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Rights.h"
#include "core/Rounding.h"

#include <QMap>
#include <QTime>

namespace {

// Sales or returns per goods item of the shift.
BoundSql goodsMovementQuery(const db::Connection &connection, const QString &kind, ShiftScope scope,
                            const QString &operatorName, const QString &category)
{
    // The condition comes with the default alias "Z.", so the header table below has to be called
    // Z.
    BoundSql shift = ShiftCondition(connection, scope, operatorName);
    QString sql = QStringLiteral("select S.BM,S.MC,S.SX01,S.SX02,S.JLDW,sum(M.SL),sum(M.JE),sum(M.XSCB),sum(M.XSML) from ")
                  + kind + QStringLiteral("_ZB Z,") + kind + QStringLiteral("_MX M,BM_SP S where Z.ID=M.ID and M.SPBM=S.BM and ")
                  + shift.sql;
    // Matches by code prefix: category "01" binds "01%", which takes "01" itself and "0102" alike.
    if (!category.isEmpty() && category != AllCode) {
        sql += QStringLiteral(" and S.LB like :lb");
        shift.params.insert(QStringLiteral("lb"), QString(category + AllCode));
    }
    shift.sql = sql + QStringLiteral(" group by S.BM,S.MC,S.SX01,S.SX02,S.JLDW");
    return shift;
}

// The map's operator[] creates a missing row, and its empty code shows that it is new. The returns
// pass thus finds the row the sales pass filled, or fills one for goods that were only returned.
ShiftGoodsRow &goodsRow(QMap<QString, ShiftGoodsRow> &rows, const db::Row &q)
{
    ShiftGoodsRow &row = rows[q.value(0).toString()];
    if (row.code.isEmpty()) {
        row.code = q.value(0).toString();
        row.name = q.value(1).toString();
        row.sx01 = q.value(2).toString();
        row.sx02 = q.value(3).toString();
        row.unit = q.value(4).toString();
    }
    return row;
}

} // namespace

BoundSql ShiftCondition(const db::Connection &connection, ShiftScope scope, const QString &operatorName, const QString &alias)
{
    // The alias carries its own dot, so an empty alias leaves bare column names. The parts are
    // joined by "and", so callers can append further conditions.
    BoundSql condition{alias + QStringLiteral("SHR=:op and ") + alias + QStringLiteral("SH='T' and "),
                       {{QStringLiteral("op"), operatorName}}};
    if (scope == ShiftScope::Open) {
        // The brackets keep the "or" from undoing the operator and approval conditions. Both null
        // and an empty text count as not stamped.
        condition.sql += QStringLiteral("(%1ID_JBD is null or %1ID_JBD='')").arg(alias);
    } else {
        // The day is compared as text, so the time of day stored in RQ does not matter.
        condition.sql += connection.dayTextSql(alias + QStringLiteral("RQ")) + QStringLiteral("=:today");
        condition.params.insert(QStringLiteral("today"), ServerToday.toString(QStringLiteral("yyyy-MM-dd")));
    }
    return condition;
}

QString ShiftDocTable(ShiftDocKind kind)
{
    switch (kind) {
    case ShiftDocKind::Sales: return QStringLiteral("XSD_ZB");
    case ShiftDocKind::Returns: return QStringLiteral("XTD_ZB");
    case ShiftDocKind::Recharges: break;
    }
    return QStringLiteral("CZD_ZB");
}

BoundSql ShiftDocumentQuery(const db::Connection &connection, ShiftDocKind kind, ShiftScope scope, bool owingOnly,
                            const QString &operatorName)
{
    BoundSql query = ShiftCondition(connection, scope, operatorName);
    query.sql = QStringLiteral("select * from ") + ShiftDocTable(kind) + QStringLiteral(" Z where ") + query.sql;
    if (owingOnly && ShiftDocKindOwes(kind))
        query.sql += QStringLiteral(" and Z.WJS>0");
    query.sql += QStringLiteral(" order by Z.RQ,Z.ID");
    return query;
}

double ShiftGoodsRow::netQty() const
{
    return RoundStored(soldQty - returnedQty);
}

double ShiftGoodsRow::netAmount() const
{
    return RoundStored(soldAmount - returnedAmount);
}

std::optional<double> ShiftGoodsRow::marginRate() const
{
    const double net = netAmount();
    // Keeps the division away from a net of zero or below. A margin of 25 on a net amount of 200
    // gives 12.5.
    if (net <= db::MoneyEpsilon)
        return std::nullopt;
    return RoundHalfUpTrunc(2, margin / net * 100);
}

std::optional<QString> ShiftStockDept()
{
    if (IsAdministrator())
        return std::nullopt;
    return StockDeptOf(CurrentOperatorDept);
}

Result<QList<ShiftGoodsRow>> LoadShiftGoods(db::Connection &connection, ShiftScope scope, const QString &operatorName,
                                            const QString &category, const std::optional<QString> &stockDept)
{
    QMap<QString, ShiftGoodsRow> rows;
    // Quantities and amounts go to separate fields per pass, while cost and margin are netted by
    // the sign: a cost of 80 sold and 30 returned leaves 50.
    for (const bool returns : {false, true}) {
        const BoundSql query = goodsMovementQuery(connection, returns ? QStringLiteral("XTD") : QStringLiteral("XSD"), scope,
                                                  operatorName, category);
        if (!connection.forEachRow(query.sql, query.params, [&](const db::Row &q) {
                ShiftGoodsRow &row = goodsRow(rows, q);
                const double sign = returns ? -1 : 1;
                (returns ? row.returnedQty : row.soldQty) = q.value(5).toDouble();
                (returns ? row.returnedAmount : row.soldAmount) = q.value(6).toDouble();
                row.cost = RoundStored(row.cost + sign * q.value(7).toDouble());
                row.margin = RoundStored(row.margin + sign * q.value(8).toDouble());
            }))
            return Outcome::failure(connection.lastError());
    }
    db::Params params;
    QString stockSql = QStringLiteral("select SPBM,sum(KCSL) from KC_KCDTB");
    if (stockDept) {
        stockSql += QStringLiteral(" where BMBM=:dept");
        params.insert(QStringLiteral("dept"), *stockDept);
    }
    // Looked up with find, because operator[] would add an empty row for every stocked item that
    // did not move in the shift. Goods without a stock row keep an unset stock.
    if (!connection.forEachRow(stockSql + QStringLiteral(" group by SPBM having sum(KCSL)<>0"), params, [&](const db::Row &q) {
            const auto found = rows.find(q.value(0).toString());
            if (found != rows.end())
                found->stock = q.value(1).toDouble();
        }))
        return Outcome::failure(connection.lastError());
    // QMap hands its values out in key order, which sorts the list by goods code.
    return rows.values();
}

// Stock is not summed and stays unset. Margins of 10 and 30 on net amounts of 100 each give 40 on
// 200, a rate of 20.
ShiftGoodsRow ShiftGoodsTotals(const QList<ShiftGoodsRow> &rows)
{
    ShiftGoodsRow total;
    total.name = QStringLiteral("合  计");
    for (const ShiftGoodsRow &row : rows) {
        total.soldQty = RoundStored(total.soldQty + row.soldQty);
        total.soldAmount = RoundStored(total.soldAmount + row.soldAmount);
        total.returnedQty = RoundStored(total.returnedQty + row.returnedQty);
        total.returnedAmount = RoundStored(total.returnedAmount + row.returnedAmount);
        total.cost = RoundStored(total.cost + row.cost);
        total.margin = RoundStored(total.margin + row.margin);
    }
    return total;
}

BoundSql HandoverRecordsQuery(QDate from, QDate to, const QString &dept)
{
    // "between" includes both ends, so the same day given twice covers that whole day up to
    // 23:59:59.
    BoundSql query{QStringLiteral("select * from JBD_ZB where RQ between :rq1 and :rq2"),
                   {{QStringLiteral("rq1"), from.startOfDay()}, {QStringLiteral("rq2"), QDateTime(to, QTime(23, 59, 59))}}};
    if (dept.isEmpty() || dept == AllCode) {
        query.sql += DeptScopeFilter(QStringLiteral("BMBM"), QStringLiteral("and"));
    } else {
        query.sql += QStringLiteral(" and BMBM like :dept");
        query.params.insert(QStringLiteral("dept"), QString(dept + AllCode));
    }
    query.sql += QStringLiteral(" order by RQ,ID");
    return query;
}

BoundSql HandoverLinesQuery(const QString &handoverId)
{
    return {QStringLiteral("select * from JBD_MX where ID=:ID order by XH"), {{QStringLiteral("ID"), handoverId}}};
}
