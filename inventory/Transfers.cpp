#include "inventory/Transfers.h"

#include "core/LineArithmetic.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "platform/db/SqlText.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <functional>

namespace {

const QString GoodsFields[] = {QStringLiteral("SPTM"), QStringLiteral("SPMC"), QStringLiteral("SX01"), QStringLiteral("SX02"),
                               QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW")};
// The goods row's columns behind GoodsFields, as a select list.
const QString GoodsColumns = QStringLiteral("S.TM as SPTM,S.MC as SPMC,S.SX01,S.SX02,S.SX03,S.SX04,S.JLDW");

// The applicable price as a select-list item: the goods row's field, or 0 at cost (the cost comes
// from the stock row). The field is one of the price fields PriceFieldOfName gives, never typed.
QString priceColumn(const TransferPricing &pricing)
{
    static const QSet<QString> known{QStringLiteral("PFJ"), QStringLiteral("LSJ"), QStringLiteral("HYJ"), QStringLiteral("P1"),
                                     QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4"), QStringLiteral("P5")};
    return known.contains(pricing.priceField) ? QStringLiteral("S.") + pricing.priceField + QStringLiteral(" as PRICE")
                                              : QStringLiteral("0 as PRICE");
}

// The source stock row of a goods code, joined on S.BM or another code column.
QString stockJoin(const QString &goodsColumn)
{
    return QStringLiteral(" left join KC_KCDTB K on K.SPBM=") + goodsColumn
        + QStringLiteral(" and K.BMBM=:dept and K.CKBM=:warehouse");
}

db::Params placeParams(const TransferPricing &pricing)
{
    return {{QStringLiteral("dept"), pricing.stockDept}, {QStringLiteral("warehouse"), pricing.warehouse}};
}

double number(const QSqlQuery &row, const char *column)
{
    return row.value(QLatin1String(column)).toDouble();
}

// DJ from the applicable price (the cost at cost), JE following.
void priceLine(db::Dataset &lines, const TransferPricing &pricing, double price)
{
    const double unit = pricing.atCost() ? lines[QStringLiteral("CBJJ")].asFloat() : price;
    lines[QStringLiteral("DJ")].setValue(unit);
    lines[QStringLiteral("JE")].setValue(RoundMoney(QStringLiteral("金额"), lines[QStringLiteral("SL")].asFloat() * unit));
}

// The line the next goods goes onto, in edit: the current one while it has no goods, else a new one.
void openNextLine(db::Dataset &lines)
{
    if (!lines.isEmpty() && lines[QStringLiteral("SPBM")].asString().trimmed().isEmpty()) {
        lines.edit();
        return;
    }
    lines.last();
    lines.append();
    lines[QStringLiteral("XH")].setValue(lines.recordCount());
}

// Goods fields, MJSL and SPBM of a query row naming them as the line does.
void takeGoodsFields(db::Dataset &lines, const QSqlQuery &row)
{
    lines[QStringLiteral("SPBM")].setValue(row.value(QStringLiteral("SPBM")));
    for (const QString &field : GoodsFields)
        lines[field].setValue(row.value(field));
    lines[QStringLiteral("MJSL")].setValue(row.value(QStringLiteral("MJSL")));
}

// The goods rows (S, with the source stock row K) of the codes, given to row; the codes go as
// bound values in batches, so that a long document costs a few queries, not one per line.
bool forGoodsRows(db::Connection &connection, const TransferPricing &pricing, const QStringList &codes,
                  const QString &columns, const std::function<void(const QSqlQuery &)> &row)
{
    constexpr int Batch = 500;
    for (qsizetype start = 0; start < codes.size(); start += Batch) {
        db::Params params = placeParams(pricing);
        QStringList names;
        for (qsizetype i = start; i < qMin(codes.size(), start + Batch); ++i) {
            const QString name = QStringLiteral("g") + QString::number(i - start);
            names << QLatin1Char(':') + name;
            params.insert(name, codes.at(i));
        }
        const QString sql = QStringLiteral("select S.BM as SPBM,") + columns + QStringLiteral(" from BM_SP S") + stockJoin(QStringLiteral("S.BM"))
            + QStringLiteral(" where S.BM in (") + names.join(QLatin1Char(',')) + QLatin1Char(')');
        if (!connection.forEachRow(sql, params, row))
            return false;
    }
    return true;
}

// Runs change on every line with its position kept.
template <typename Change>
void forEachLine(db::Dataset &lines, Change change)
{
    const int position = lines.recNo();
    for (bool more = lines.first(); more; more = lines.next())
        change();
    lines.setRecNo(position);
}

QStringList lineGoods(db::Dataset &lines)
{
    QSet<QString> codes;
    forEachLine(lines, [&] {
        if (const QString code = lines[QStringLiteral("SPBM")].asString(); !code.isEmpty())
            codes.insert(code);
    });
    return codes.values();
}

} // namespace

const StockDocKind &TransferKind()
{
    static const StockDocKind kind = [] {
        StockDocKind k;
        k.code = QStringLiteral("DBD");
        k.caption = QStringLiteral("调拨单");
        k.direction = -1; // the source side
        k.vouchered = k.stockBound = k.addUp = true;
        k.requiredFields = {{QStringLiteral("DRBMBM"), QStringLiteral("调入部门")}, {QStringLiteral("DRCKBM"), QStringLiteral("调入仓库")},
                            {QStringLiteral("DCBMBM"), QStringLiteral("调出部门")}, {QStringLiteral("DCCKBM"), QStringLiteral("调出仓库")},
                            {QStringLiteral("JBRBM"), QStringLiteral("经办人")}};
        k.checkHeader = CheckTransferPlaces;
        return k;
    }();
    return kind;
}

QString TransferPriceField(const QString &priceType)
{
    return PriceFieldOfName(priceType, QStringLiteral("CBJJ"));
}

Outcome CheckTransferPlaces(db::Dataset &header)
{
    const auto place = [&](const char *dept, const char *warehouse) {
        return std::pair{StockDeptOf(header[QLatin1String(dept)].asString()), header[QLatin1String(warehouse)].asString()};
    };
    if (place("DCBMBM", "DCCKBM") == place("DRBMBM", "DRCKBM"))
        return Outcome::failure(QStringLiteral("调出仓库与调入仓库不能相同！"));
    return {};
}

Outcome RecalcTransferTotals(db::Dataset &header, db::Dataset &lines)
{
    const std::pair<const char *, const char *> totals[] = {{"SL", "ZSL"}, {"JS", "ZJS"}, {"SS", "ZSS"},
                                                            {"JE", "ZJE"}, {"DBCB", "ZCB"}, {"DBCE", "ZCE"}};
    double sums[std::size(totals)] = {};
    forEachLine(lines, [&] {
        lines.edit();
        const double cost = RoundMoney(QStringLiteral("调拨成本"), lines[QStringLiteral("CBJJ")].asFloat() * lines[QStringLiteral("SL")].asFloat());
        lines[QStringLiteral("DBCB")].setValue(cost);
        lines[QStringLiteral("DBCE")].setValue(RoundMoney(QStringLiteral("调拨差额"), lines[QStringLiteral("JE")].asFloat() - cost));
        lines.post();
        for (size_t i = 0; i < std::size(totals); ++i)
            sums[i] += lines[QLatin1String(totals[i].first)].asFloat();
    });
    header.edit();
    const QString labels[] = {QStringLiteral("总数量"), QStringLiteral("总件数"), QStringLiteral("总散数"),
                              QStringLiteral("总金额"), QStringLiteral("总成本"), QStringLiteral("总差额")};
    for (size_t i = 0; i < std::size(totals); ++i) {
        const CheckedRound total = RoundValueChecked(2, labels[i], sums[i]);
        if (!total.fault.isEmpty())
            return Outcome::failure(total.fault);
        header[QLatin1String(totals[i].second)].setValue(total.value);
    }
    return {};
}

bool RepriceTransferLines(db::Connection &connection, db::Dataset &lines, const TransferPricing &pricing)
{
    QHash<QString, double> prices;
    const QString column = pricing.atCost() ? QStringLiteral("K.CBJJ as PRICE") : priceColumn(pricing);
    if (!forGoodsRows(connection, pricing, lineGoods(lines), column,
                      [&](const QSqlQuery &row) { prices.insert(row.value(0).toString(), number(row, "PRICE")); }))
        return false;
    forEachLine(lines, [&] {
        const double price = prices.value(lines[QStringLiteral("SPBM")].asString());
        lines.edit();
        lines[QStringLiteral("DJ")].setValue(price);
        lines[QStringLiteral("JE")].setValue(RoundMoney(QStringLiteral("金额"), lines[QStringLiteral("SL")].asFloat() * price));
        lines.post();
    });
    return true;
}

const TransferReferenceSource &ReferenceSourceOf(TransferReference reference)
{
    static const TransferReferenceSource sources[] = {
        {QStringLiteral("RKD_ZB"), QStringLiteral("RKD_MX"), QStringLiteral("采购入库单"), false},
        {QStringLiteral("DBD_ZB"), QStringLiteral("DBD_MX"), QStringLiteral("调拨单"), false},
        {QStringLiteral("BHD_ZB"), QStringLiteral("BHD_MX"), QStringLiteral("销售补货单"), true},
    };
    return sources[int(reference)];
}

bool CopyTransferReference(db::Connection &connection, TransferReference reference, const QString &id, db::Dataset &lines,
                        const TransferPricing &pricing)
{
    const bool receipt = reference == TransferReference::Receipt;
    // A request line holds only its goods and quantity: its goods fields come from the goods row.
    const QString goodsFields = reference == TransferReference::Replenishment
        ? GoodsColumns + QStringLiteral(",S.MJSL")
        : QStringLiteral("M.SPTM,M.SPMC,M.SX01,M.SX02,M.SX03,M.SX04,M.JLDW,M.MJSL");
    const QString lineCost = receipt ? QStringLiteral("M.DJ as COST,M.JE as AMOUNT,M.JS,M.SS") : QStringLiteral("K.CBJJ as COST");
    const QString sql = QStringLiteral("select M.SPBM,M.SL,") + goodsFields + QLatin1Char(',') + lineCost + QStringLiteral(",S.JJ,")
        + priceColumn(pricing) + QStringLiteral(" from ") + ReferenceSourceOf(reference).lineTable
        + QStringLiteral(" M left join BM_SP S on S.BM=M.SPBM") + stockJoin(QStringLiteral("M.SPBM"))
        + QStringLiteral(" where M.ID=:id order by M.XH");
    db::Params params = placeParams(pricing);
    params.insert(QStringLiteral("id"), id);
    return connection.forEachRow(sql, params, [&](const QSqlQuery &row) {
        openNextLine(lines);
        takeGoodsFields(lines, row);
        lines[QStringLiteral("SL")].setValue(row.value(QStringLiteral("SL")));
        if (receipt) {
            lines[QStringLiteral("JS")].setValue(row.value(QStringLiteral("JS")));
            lines[QStringLiteral("SS")].setValue(row.value(QStringLiteral("SS")));
            lines[QStringLiteral("CBJJ")].setValue(number(row, "COST"));
        } else {
            SyncPackQuantities(QStringLiteral("SL"), lines);
            lines[QStringLiteral("CBJJ")].setValue(EntryCostOf(TransferKind(), number(row, "COST"), number(row, "JJ")));
        }
        priceLine(lines, pricing, number(row, "PRICE"));
        if (receipt && pricing.atCost())
            lines[QStringLiteral("JE")].setValue(number(row, "AMOUNT"));
        lines.post();
    });
}

bool AddAllStockLines(db::Connection &connection, db::Dataset &lines, const TransferPricing &pricing, const QString &category)
{
    QString sql = QStringLiteral("select S.BM as SPBM,") + GoodsColumns + QStringLiteral(",S.MJSL,S.JJ,K.KYSL,K.CBJJ as COST,")
        + priceColumn(pricing) + QStringLiteral(" from KC_KCDTB K join BM_SP S on K.SPBM=S.BM where K.BMBM=:dept and K.CKBM=:warehouse");
    db::Params params = placeParams(pricing);
    if (category != QLatin1String("%")) {
        sql += QStringLiteral(" and S.LB like :category") + db::likeEscapeSql();
        params.insert(QStringLiteral("category"), QString(db::likeText(category, false) + QLatin1Char('%')));
    }
    return connection.forEachRow(sql + QStringLiteral(" and K.KYSL>0 order by K.SPBM"), params, [&](const QSqlQuery &row) {
        openNextLine(lines);
        takeGoodsFields(lines, row);
        lines[QStringLiteral("SL")].setValue(number(row, "KYSL"));
        lines[QStringLiteral("CBJJ")].setValue(EntryCostOf(TransferKind(), number(row, "COST"), number(row, "JJ")));
        SyncPackQuantities(QStringLiteral("SL"), lines);
        priceLine(lines, pricing, number(row, "PRICE"));
        lines.post();
    });
}

bool CompleteImportedTransferLines(db::Connection &connection, db::Dataset &lines, const TransferPricing &pricing)
{
    struct GoodsRow {
        QVariantList fields;
        double cost = 0;
        double price = 0;
    };
    QHash<QString, GoodsRow> goods;
    const bool read = forGoodsRows(connection, pricing, lineGoods(lines),
                                   GoodsColumns + QStringLiteral(",S.JJ,K.CBJJ as COST,") + priceColumn(pricing),
                                   [&](const QSqlQuery &row) {
                                       GoodsRow &entry = goods[row.value(0).toString()];
                                       for (const QString &field : GoodsFields)
                                           entry.fields << row.value(field);
                                       // The purchase price stands in for a missing cost whatever AllowNegativeStock.
                                       entry.cost = number(row, "COST") != 0 ? number(row, "COST") : number(row, "JJ");
                                       entry.price = number(row, "PRICE");
                                   });
    if (!read)
        return false;
    forEachLine(lines, [&] {
        const QString code = lines[QStringLiteral("SPBM")].asString();
        if (code.isEmpty())
            return;
        const GoodsRow entry = goods.value(code);
        lines.edit();
        for (qsizetype i = 0; i < entry.fields.size(); ++i) {
            if (lines[GoodsFields[i]].asString().isEmpty())
                lines[GoodsFields[i]].setValue(entry.fields.at(i));
        }
        const double quantity = lines[QStringLiteral("SL")].asFloat();
        const double packs = lines[QStringLiteral("JS")].asFloat() + lines[QStringLiteral("SS")].asFloat();
        if (quantity > 0 && packs == 0)
            SyncPackQuantities(QStringLiteral("SL"), lines);
        else if (quantity == 0 && packs > 0)
            SyncPackQuantities(QStringLiteral("SS"), lines);
        lines[QStringLiteral("CBJJ")].setValue(entry.cost);
        priceLine(lines, pricing, entry.price);
        lines.post();
    });
    return true;
}
