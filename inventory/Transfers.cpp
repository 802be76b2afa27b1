/*
 * Carries a transfer of goods between two warehouses from entry to stock. Lines are filled from a
 * reference document, the available stock or an import and then priced; quantity and cost are set
 * before the price, because the amount follows from them. RecalcTransferTotals derives the line
 * costs and the header totals from the finished lines. PostTransfer takes the goods out of the
 * source and, unless arrival must be confirmed, into the target in the same posting; otherwise
 * ConfirmTransfer books the target side later. The header's QR records whether the target side is
 * booked, which tells a reversal what to undo.
 */
#include "inventory/Transfers.h"

#include "core/LineArithmetic.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/db/SqlText.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <functional>

namespace {

// The order is a contract: GoodsColumns and the M. column list in CopyTransferReference name the
// same seven fields in the same order, and takeGoodsFields assigns them by position.
const QString GoodsFields[] = {QStringLiteral("SPTM"), QStringLiteral("SPMC"), QStringLiteral("SX01"), QStringLiteral("SX02"),
                               QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW")};
// The goods row's columns behind GoodsFields, as a select list.
const QString GoodsColumns = QStringLiteral("S.TM as SPTM,S.MC as SPMC,S.SX01,S.SX02,S.SX03,S.SX04,S.JLDW");

// The applicable price as a select-list item: the goods row's field, or 0 at cost (the cost comes
// from the stock row). The field is one of the price fields PriceFieldOfName gives, never typed.
QString priceColumn(const TransferPricing &pricing)
{
    // The field name becomes part of the SQL text and cannot be bound, so only names in this set
    // are let through. Anything else, CBJJ included, selects the constant 0, which keeps the PRICE
    // column present for every caller.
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

// A result row read by column name, the positions found once per query: a record looked up for
// every value costs much on PostgreSQL.
class NamedRow {
public:
    NamedRow(const db::Row &row, QHash<QString, int> &positions) : m_row(row), m_positions(positions) {}
    QVariant value(const QString &name) const
    {
        // The name is resolved on the first row that asks for it and found in the hash afterwards.
        // The hash belongs to the caller and is shared by all rows of one query.
        auto position = m_positions.constFind(name);
        if (position == m_positions.constEnd())
            position = m_positions.insert(name, m_row.record().indexOf(name));
        return m_row.value(*position);
    }
    QVariant value(int column) const { return m_row.value(column); }

private:
    const db::Row &m_row;
    QHash<QString, int> &m_positions;
};

bool forEachNamedRow(db::Connection &connection, const QString &sql, const db::Params &params,
                     const std::function<void(const NamedRow &)> &row)
{
    // One map per query, since the same column name may stand at another position in the next
    // select list.
    QHash<QString, int> positions;
    return connection.forEachRow(sql, params, [&](const db::Row &query) { row(NamedRow(query, positions)); });
}

double number(const NamedRow &row, const QString &column)
{
    return row.value(column).toDouble();
}

// The line fields the fills write, looked up once per fill rather than by name on every line.
struct LineFields {
    // The handles are taken once and follow the dataset's current row, so one LineFields serves a
    // whole pass over the lines. It is tied to the dataset it was made from.
    explicit LineFields(db::Dataset &lines)
        : code(lines[QStringLiteral("SPBM")]), perPack(lines[QStringLiteral("MJSL")]), quantity(lines[QStringLiteral("SL")]),
          cost(lines[QStringLiteral("CBJJ")]), price(lines[QStringLiteral("DJ")]), amount(lines[QStringLiteral("JE")]),
          lineNumber(lines[QStringLiteral("XH")])
    {
        for (size_t i = 0; i < std::size(GoodsFields); ++i)
            goods[i] = lines[GoodsFields[i]];
    }
    db::Field code, goods[std::size(GoodsFields)], perPack, quantity, cost, price, amount, lineNumber;
};

// DJ := unit, JE following.
void setUnitPrice(const LineFields &fields, double unit)
{
    // Reads the quantity as it stands, so SL must be set first: with SL 4 and a unit price of 2.50
    // the amount is 10.00, while with SL still empty it would be 0.
    fields.price.setValue(unit);
    fields.amount.setValue(RoundMoney(QStringLiteral("金额"), fields.quantity.asFloat() * unit));
}

// DJ from the applicable price (the cost at cost), JE following.
void priceLine(const LineFields &fields, const TransferPricing &pricing, double price)
{
    // At cost the price passed in is ignored and the line's own CBJJ is used, so the cost has to
    // be written before this call.
    setUnitPrice(fields, pricing.atCost() ? fields.cost.asFloat() : price);
}

// The line the next goods goes onto, in edit: the current one while it has no goods, else a new one.
void openNextLine(db::Dataset &lines, const LineFields &fields)
{
    // Reusing a current line without goods keeps a blank entry line from being left in the middle
    // of the document; it also keeps its XH. After the first filled line the current one has
    // goods, so the following ones are appended at the end.
    if (!lines.isEmpty() && fields.code.asString().trimmed().isEmpty()) {
        lines.edit();
        return;
    }
    lines.last();
    lines.append();
    fields.lineNumber.setValue(lines.recordCount());
}

// The columns a query names first for takeGoodsFields: SPBM, the goods fields, MJSL.
QString goodsSelect(const QString &code, const QString &goodsFields, const QString &perPack)
{
    // Ends with a comma, so the caller must add at least one column of its own before the from
    // clause.
    return QStringLiteral("select ") + code + QStringLiteral(" as SPBM,") + goodsFields + QLatin1Char(',') + perPack + QLatin1Char(',');
}
// Seven goods fields plus SPBM and MJSL make 9: the shared columns take positions 0 to 8, and a
// query's own columns start at 9.
constexpr int AfterGoodsColumns = int(std::size(GoodsFields)) + 2;

// SPBM, the goods fields and MJSL from the first columns of a goodsSelect row.
void takeGoodsFields(const LineFields &fields, const NamedRow &row)
{
    // Reads by position only, so the row must come from a select list started by goodsSelect: code
    // at 0, goods fields at 1 to 7, MJSL at 8.
    fields.code.setValue(row.value(0));
    for (size_t i = 0; i < std::size(GoodsFields); ++i)
        fields.goods[i].setValue(row.value(int(i) + 1));
    fields.perPack.setValue(row.value(AfterGoodsColumns - 1));
}

// The goods rows (S, with the source stock row K) of the codes, given to row; the codes go as
// bound values in batches, so that a long document costs a few queries, not one per line.
bool forGoodsRows(db::Connection &connection, const TransferPricing &pricing, const QStringList &codes,
                  const QString &columns, const std::function<void(const NamedRow &)> &row)
{
    // With 1200 codes this runs three queries, of 500, 500 and 200. The names g0, g1 and so on
    // start again in each batch, because the parameters are rebuilt with it.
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
        // A failing batch ends the run, but rows of earlier batches have already been given to the
        // callback; the caller must not use them as a complete result.
        if (!forEachNamedRow(connection, sql, params, row))
            return false;
    }
    return true;
}

// The goods codes of the lines, each once, in code order, but for those priced already; read from
// the rows as they stand.
QStringList lineGoods(db::Dataset &lines, const QHash<QString, double> &priced = {})
{
    QStringList codes;
    // Reading by row number and column index leaves the dataset's current line where it is.
    const int code = lines.field(QStringLiteral("SPBM")).index();
    for (int row = 0; row < lines.recordCount(); ++row) {
        if (const QString goods = lines.valueAt(row, code).toString(); !goods.isEmpty() && !priced.contains(goods))
            codes << goods;
    }
    codes.sort();
    // unique removes only neighbouring duplicates and therefore depends on the sort before it.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// The applicable price of each code of the warehouse's stock rows, read with those rows in one
// statement.
bool readWarehousePrices(db::Connection &connection, const TransferPricing &pricing, QHash<QString, double> &prices)
{
    // Both forms yield one numeric second column, so the reader below need not know whether it got
    // a cost or a goods price. The bound values must keep the order of the two placeholders.
    const QString column = pricing.atCost() ? QStringLiteral("K.CBJJ") : priceColumn(pricing);
    return connection.execPositional(QStringLiteral("select S.BM,") + column
                                         + QStringLiteral(" from KC_KCDTB K join BM_SP S on S.BM=K.SPBM where K.BMBM=? and K.CKBM=?"),
                                     {pricing.stockDept, pricing.warehouse},
                                     [&](const db::BoundRow &row) { prices.insert(row.text(0), row.number(1)); });
}

// The applicable price of the lines' goods: the goods row's field, or at cost the source stock
// row's cost (a goods row without a stock row has none, and prices.value() gives 0 for it). Lines
// that are a good part of the warehouse's stock rows are priced by reading those rows in order, a
// stretch of the stock index, rather than by a lookup per code. Other codes go as values bound by
// position in batches (a named parameter per code would cost more in the parameter map than its
// row), in code order, so that a batch's lookups walk the goods index in order rather than all
// over a large goods table.
bool readPrices(db::Connection &connection, const TransferPricing &pricing, db::Dataset &lines, QHash<QString, double> &prices)
{
    constexpr int StockRowsPerLine = 4; // a stock row read in order against a goods row looked up
    constexpr int Batch = 500;
    const QVariantList place{pricing.stockDept, pricing.warehouse};
    QVariant stockRows;
    // The number of stock rows decides between the two ways of reading. It is fetched first
    // because both the range read and the lookups depend on it.
    if (!connection.execPositional(QStringLiteral("select count(*) from KC_KCDTB where BMBM=? and CKBM=?"), place, &stockRows))
        return false;
    prices.reserve(lines.recordCount());
    // With 1000 stock rows, 300 lines give 1200 and read the whole warehouse, while 200 lines give
    // 800 and go by code. An empty warehouse takes the first branch, which then finds nothing.
    if (qint64(lines.recordCount()) * StockRowsPerLine >= stockRows.toLongLong()) {
        if (!readWarehousePrices(connection, pricing, prices))
            return false;
        // At cost the stock rows are the only source, so codes still missing have no cost and
        // nothing more can be found. A goods price exists without a stock row too, so those codes
        // go on to the lookup below.
        if (pricing.atCost())
            return true;
    }
    // Leaves out what the warehouse read already priced; if nothing remains, the loop below runs
    // no query.
    const QStringList codes = lineGoods(lines, prices);
    QVariantList bound;
    QString select = QStringLiteral("select S.BM,") + priceColumn(pricing) + QStringLiteral(" from BM_SP S where S.BM in (");
    if (pricing.atCost()) {
        // These two values come first in every batch, because their placeholders stand before the
        // code list in the statement.
        bound = place;
        select = QStringLiteral("select K.SPBM,K.CBJJ from KC_KCDTB K join BM_SP S on S.BM=K.SPBM where K.BMBM=? and K.CKBM=?"
                                " and K.SPBM in (");
    }
    for (qsizetype start = 0; start < codes.size(); start += Batch) {
        const qsizetype count = qMin(codes.size() - start, qsizetype(Batch));
        const QString sql = select + QStringList(count, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        QVariantList values = bound;
        values.reserve(count + bound.size());
        for (qsizetype i = start; i < start + count; ++i)
            values << codes.at(i);
        if (!connection.execPositional(sql, values, [&](const db::BoundRow &row) { prices.insert(row.text(0), row.number(1)); }))
            return false;
    }
    return true;
}

// Runs change on every line with its position kept.
template <typename Change>
void forEachLine(db::Dataset &lines, Change change)
{
    // The position is put back at the end, so the line being edited stays the current one for the
    // user. A return inside the callback skips only that line, not the pass.
    const int position = lines.recNo();
    for (bool more = lines.first(); more; more = lines.next())
        change();
    lines.setRecNo(position);
}

} // namespace

const StockDocKind &TransferKind()
{
    // Built once on first use, so every posting and check works from the same description.
    static const StockDocKind kind = [] {
        StockDocKind k;
        k.code = QStringLiteral("DBD");
        k.caption = QStringLiteral("调拨单");
        // One stock document carries both places, but its kind can name a single direction; the
        // target side is booked separately through moves of the opposite sign.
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
    // An unknown price name falls back to the cost field, so a transfer is then priced at cost.
    return PriceFieldOfName(priceType, QStringLiteral("CBJJ"));
}

Outcome CheckTransferPlaces(db::Dataset &header)
{
    const auto place = [&](const char *dept, const char *warehouse) {
        // Compares the stock department, not the department entered: two departments that keep
        // their stock in the same one count as the same place when the warehouse is equal too,
        // since the goods would leave and enter one stock row.
        return std::pair{StockDeptOf(header[QLatin1String(dept)].asString()), header[QLatin1String(warehouse)].asString()};
    };
    if (place("DCBMBM", "DCCKBM") == place("DRBMBM", "DRCKBM"))
        return Outcome::failure(QStringLiteral("调出仓库与调入仓库不能相同！"));
    return {};
}

Outcome RecalcTransferTotals(db::Dataset &header, db::Dataset &lines)
{
    // Pairs each line field with the header field that takes its sum. The labels further down
    // follow the same order, so a new pair needs a label at the same place.
    static const std::pair<QString, QString> totals[] = {
        {QStringLiteral("SL"), QStringLiteral("ZSL")}, {QStringLiteral("JS"), QStringLiteral("ZJS")},
        {QStringLiteral("SS"), QStringLiteral("ZSS")}, {QStringLiteral("JE"), QStringLiteral("ZJE")},
        {QStringLiteral("DBCB"), QStringLiteral("ZCB")}, {QStringLiteral("DBCE"), QStringLiteral("ZCE")}};
    double sums[std::size(totals)] = {};
    db::Field summed[std::size(totals)];
    for (size_t i = 0; i < std::size(totals); ++i)
        summed[i] = lines[totals[i].first];
    const db::Field unitCost = lines[QStringLiteral("CBJJ")], quantity = lines[QStringLiteral("SL")], amount = lines[QStringLiteral("JE")],
                    lineCost = lines[QStringLiteral("DBCB")], difference = lines[QStringLiteral("DBCE")];
    const db::Dataset::BulkChange bulk(lines);
    forEachLine(lines, [&] {
        lines.edit();
        // With CBJJ 4, SL 5 and JE 25, the line's cost is 20 and its difference 5. Both are stored
        // before the sums are taken, because DBCB and DBCE are among the summed fields.
        const double cost = RoundMoney(QStringLiteral("调拨成本"), unitCost.asFloat() * quantity.asFloat());
        lineCost.setValue(cost);
        // Taken from the rounded cost, so cost and difference add up to the amount on the line.
        difference.setValue(RoundMoney(QStringLiteral("调拨差额"), amount.asFloat() - cost));
        lines.post();
        for (size_t i = 0; i < std::size(totals); ++i)
            sums[i] += summed[i].asFloat();
    });
    header.edit();
    const QString labels[] = {QStringLiteral("总数量"), QStringLiteral("总件数"), QStringLiteral("总散数"),
                              QStringLiteral("总金额"), QStringLiteral("总成本"), QStringLiteral("总差额")};
    for (size_t i = 0; i < std::size(totals); ++i) {
        // A total that cannot be stored ends the work with its label in the message. The lines are
        // already recalculated by then, the totals before it are set and the header is still in
        // edit.
        const CheckedRound total = RoundValueChecked(2, labels[i], sums[i]);
        if (!total.fault.isEmpty())
            return Outcome::failure(total.fault);
        header[totals[i].second].setValue(total.value);
    }
    return {};
}

bool RepriceTransferLines(db::Connection &connection, db::Dataset &lines, const TransferPricing &pricing)
{
    // Prices are read in full before the first line is touched, so a database error leaves the
    // lines as they were.
    QHash<QString, double> prices;
    if (!readPrices(connection, pricing, lines, prices))
        return false;
    const db::Dataset::BulkChange bulk(lines);
    const LineFields fields(lines);
    forEachLine(lines, [&] {
        // A code without an entry gets 0. At cost the map holds the source's present stock cost,
        // which is why the price is set directly and not through priceLine, which would take the
        // cost stored on the line.
        const double price = prices.value(fields.code.asString());
        lines.edit();
        setUnitPrice(fields, price);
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
    // The enumerator's value is the index, so the entries above must stand in the order of the
    // enumeration.
    return sources[int(reference)];
}

// Adds the lines of a stored document to those already in the dataset, in its own line order. A
// query that fails midway leaves the lines added so far, so the caller has to decide what becomes
// of them.
bool CopyTransferReference(db::Connection &connection, TransferReference reference, const QString &id, db::Dataset &lines,
                        const TransferPricing &pricing)
{
    const bool receipt = reference == TransferReference::Receipt;
    // A request line holds only its goods and quantity: its goods fields come from the goods row.
    const bool request = reference == TransferReference::Replenishment;
    const QString goodsFields = request ? GoodsColumns : QStringLiteral("M.SPTM,M.SPMC,M.SX01,M.SX02,M.SX03,M.SX04,M.JLDW");
    // A receipt brings its own cost, amount and pack quantities, as its price is what was paid;
    // the other two take the cost from the source's stock row.
    const QString lineCost = receipt ? QStringLiteral("M.DJ as COST,M.JE as AMOUNT,M.JS,M.SS") : QStringLiteral("K.CBJJ as COST");
    const QString perPack = request ? QStringLiteral("S.MJSL") : QStringLiteral("M.MJSL");
    // The shared goods columns must come first, since takeGoodsFields reads them by position; the
    // rest is read by name and may move. The left join on the goods table keeps a line whose goods
    // row is gone, with empty price and purchase price.
    const QString sql = goodsSelect(QStringLiteral("M.SPBM"), goodsFields, perPack) + QStringLiteral("M.SL,") + lineCost
        + QStringLiteral(",S.JJ,") + priceColumn(pricing) + QStringLiteral(" from ") + ReferenceSourceOf(reference).lineTable
        + QStringLiteral(" M left join BM_SP S on S.BM=M.SPBM") + stockJoin(QStringLiteral("M.SPBM"))
        + QStringLiteral(" where M.ID=:id order by M.XH");
    db::Params params = placeParams(pricing);
    params.insert(QStringLiteral("id"), id);
    const LineFields fields(lines);
    return forEachNamedRow(connection, sql, params, [&](const NamedRow &row) {
        openNextLine(lines, fields);
        takeGoodsFields(fields, row);
        // Has to precede both the pack calculation and priceLine, which work from SL.
        fields.quantity.setValue(row.value(QStringLiteral("SL")));
        if (receipt) {
            lines[QStringLiteral("JS")].setValue(row.value(QStringLiteral("JS")));
            lines[QStringLiteral("SS")].setValue(row.value(QStringLiteral("SS")));
            fields.cost.setValue(number(row, QStringLiteral("COST")));
        } else {
            // Pack and loose quantities are derived from SL here, while a receipt keeps the split
            // it was entered with.
            SyncPackQuantities(QStringLiteral("SL"), lines);
            // The goods' purchase price JJ is passed along with the stock cost, leaving
            // EntryCostOf to choose the cost the line is entered at.
            fields.cost.setValue(EntryCostOf(TransferKind(), number(row, QStringLiteral("COST")), number(row, QStringLiteral("JJ"))));
        }
        priceLine(fields, pricing, number(row, QStringLiteral("PRICE")));
        // Three pieces received for 10.00 at a unit price of 3.33 would come to 9.99 when
        // multiplied; taking over the receipt's amount keeps the 10.00. At any other price the
        // calculated amount stands.
        if (receipt && pricing.atCost())
            fields.amount.setValue(number(row, QStringLiteral("AMOUNT")));
        lines.post();
    });
}

bool AddAllStockLines(db::Connection &connection, db::Dataset &lines, const TransferPricing &pricing, const QString &category)
{
    // The positions follow the select list below: KYSL at 9, JJ at 10, CBJJ at 11 and PRICE at 12.
    // A column added there has to be added here at the same place.
    enum Column { Available = AfterGoodsColumns, PurchasePrice, StockCost, Price };
    QString sql = goodsSelect(QStringLiteral("S.BM"), GoodsColumns, QStringLiteral("S.MJSL")) + QStringLiteral("K.KYSL,S.JJ,K.CBJJ,")
        + priceColumn(pricing) + QStringLiteral(" from KC_KCDTB K join BM_SP S on K.SPBM=S.BM where K.BMBM=:dept and K.CKBM=:warehouse");
    db::Params params = placeParams(pricing);
    // "%" stands for every category and adds no condition. Any other code is escaped and matched
    // as a prefix, so "01" also finds "0102".
    if (category != QLatin1String("%")) {
        sql += QStringLiteral(" and S.LB like :category") + db::likeEscapeSql();
        params.insert(QStringLiteral("category"), QString(db::likeText(category, false) + QLatin1Char('%')));
    }
    const db::Dataset::BulkChange bulk(lines);
    const LineFields fields(lines);
    // The stock condition and the order go in last, because the optional category condition has to
    // stand before the order clause. Only goods with a quantity available are taken, which is why
    // no line starts with 0 or less.
    return forEachNamedRow(connection, sql + QStringLiteral(" and K.KYSL>0 order by K.SPBM"), params, [&](const NamedRow &row) {
        openNextLine(lines, fields);
        takeGoodsFields(fields, row);
        fields.quantity.setValue(row.value(Available).toDouble());
        fields.cost.setValue(EntryCostOf(TransferKind(), row.value(StockCost).toDouble(), row.value(PurchasePrice).toDouble()));
        // Needs SL in place and the MJSL that takeGoodsFields has just written.
        SyncPackQuantities(QStringLiteral("SL"), lines);
        priceLine(fields, pricing, row.value(Price).toDouble());
        lines.post();
    });
}

// Fills in what an imported file left out, looking up all goods first and changing lines
// afterwards, so a failed lookup changes none.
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
                                   [&](const NamedRow &row) {
                                       // Keyed by goods code, so several imported lines with the
                                       // same goods share one lookup result.
                                       GoodsRow &entry = goods[row.value(0).toString()];
                                       for (const QString &field : GoodsFields)
                                           entry.fields << row.value(field);
                                       // The purchase price stands in for a missing cost whatever AllowNegativeStock.
                                       entry.cost = number(row, QStringLiteral("COST")) != 0 ? number(row, QStringLiteral("COST")) : number(row, QStringLiteral("JJ"));
                                       entry.price = number(row, QStringLiteral("PRICE"));
                                   });
    if (!read)
        return false;
    const LineFields fields(lines);
    forEachLine(lines, [&] {
        const QString code = fields.code.asString();
        // Leaves this line alone and goes on with the next, so a blank entry line stays blank.
        if (code.isEmpty())
            return;
        // An unknown code gives a default entry without fields: the imported texts stay as they
        // are, but cost and price become 0.
        const GoodsRow entry = goods.value(code);
        lines.edit();
        for (qsizetype i = 0; i < entry.fields.size(); ++i) {
            // A text from the file is kept; only an empty field is filled from the goods row.
            if (fields.goods[i].asString().isEmpty())
                fields.goods[i].setValue(entry.fields.at(i));
        }
        const double quantity = fields.quantity.asFloat();
        const double packs = lines[QStringLiteral("JS")].asFloat() + lines[QStringLiteral("SS")].asFloat();
        // A file may give the total or the packs. SL 24 with no packs has its packs derived from
        // SL; SL 0 with JS 2 or SS 3 is worked out from the pack side. When both are given,
        // neither is changed.
        if (quantity > 0 && packs == 0)
            SyncPackQuantities(QStringLiteral("SL"), lines);
        else if (quantity == 0 && packs > 0)
            SyncPackQuantities(QStringLiteral("SS"), lines);
        // Written before priceLine, which takes the price from this field at cost.
        fields.cost.setValue(entry.cost);
        priceLine(fields, pricing, entry.price);
        lines.post();
    });
    return true;
}

namespace {

const QString StateChanged = QStringLiteral("该单的审核状态已被其它操作改变，请重新打开！");

// The moves of one side of every line, last line first: out of (sign -1) or into (+1) the row.
struct TransferSide {
    // valueField names the line field that values the move, which differs between the sides.
    QString dept, warehouse, warehouseName, valueField, itemText;
};

QList<StockMove> sideMoves(db::Dataset &lines, const TransferSide &side, int sign)
{
    QList<StockMove> moves;
    (void)ForEachLineBackward(lines, false, [&] {
        StockMove move;
        move.dept = side.dept;
        move.warehouse = side.warehouse;
        move.warehouseName = side.warehouseName;
        move.goods = lines[QStringLiteral("SPBM")].asString();
        // The sign applies to quantity and value alike: a line of 5 pieces worth 20 gives -5 and
        // -20 when leaving a place, and +5 and +20 when that is undone.
        move.quantity = sign * lines[QStringLiteral("SL")].asFloat();
        move.value = sign * lines[side.valueField].asFloat();
        move.itemText = side.itemText;
        moves.append(move);
        return true;
    });
    return moves;
}

TransferSide sourceSide(db::Dataset &header, const QString &stockDept)
{
    // The source loses the goods at their cost DBCB, which RecalcTransferTotals must have worked
    // out before.
    return {stockDept, header[QStringLiteral("DCCKBM")].asString(), header[QStringLiteral("DCCKMC")].asString(), QStringLiteral("DBCB"),
            QStringLiteral("调出仓库当前行商品")};
}

TransferSide targetSide(db::Dataset &header, const QString &stockDept)
{
    // The target receives the goods at the transfer amount JE. With DBCB 20 and JE 25, its stock
    // value rises by 5 more than the source's falls, the line's difference DBCE.
    return {stockDept, header[QStringLiteral("DRCKBM")].asString(), header[QStringLiteral("DRCKMC")].asString(), QStringLiteral("JE"),
            QStringLiteral("调入仓库当前行商品")};
}

// StockDeptOf read on the connection given (a confirmation may run on its own).
QString stockDeptOn(db::Connection &connection, const QString &dept)
{
    db::Dataset row(&connection);
    // A read error and an unknown department both fall back to the code given, which is then used
    // as its own stock department.
    if (!row.open(QStringLiteral("select BM,FL,LX from BM_BM where BM=:code"), {{QStringLiteral("code"), dept}}) || row.isEmpty())
        return dept;
    return StockDeptOf(row);
}

bool fail(db::Connection &connection, const QString &reason)
{
    // The posting functions report failure through the connection's last error, so a refusal
    // decided here has to be put there to reach the user.
    connection.setLastError(reason);
    return false;
}

} // namespace

QString TransferReversalRefusal(db::Dataset &header, bool needsConfirm)
{
    // Matters only where arrival is confirmed as a separate step. Without it, approval itself sets
    // QR to "T", and that must not block the reversal.
    if (needsConfirm && header[QStringLiteral("QR")].asString() == QLatin1String("T"))
        return QStringLiteral("该单已[确认调入]，取消审核前，请先取消[确认调入]！");
    // A voucher number means the document is in the books, so the entry has to be withdrawn there
    // first.
    if (!header[QStringLiteral("PZH")].asString().trimmed().isEmpty())
        return QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！");
    return {};
}

// Approves or reverses a transfer. The caller passes the stock departments already resolved, and
// the lines must carry their final DBCB and JE, since the moves are valued from them.
Outcome PostTransfer(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &sourceStockDept,
                     const QString &targetStockDept, bool approving, bool needsConfirm)
{
    const QString id = header[QStringLiteral("ID")].asString();
    const QString action = approving ? ApproveAction : ReverseAction;
    const auto post = [&] {
        // Comes first, so that the state read next is the one this posting works on.
        if (const Outcome state = LockForApproval(connection, TransferKind().headerTable(), id, approving); !state)
            return fail(connection, state.message());
        db::Dataset stored(&connection);
        // The header in the window may be older than the database, so QR and PZH are read again
        // before anything depends on them.
        if (!stored.open(QStringLiteral("select QR,PZH from DBD_ZB where ID=:id"), {{QStringLiteral("id"), id}}) || stored.isEmpty())
            return fail(connection, stored.lastError());
        const bool received = stored[QStringLiteral("QR")].asString() == QLatin1String("T");
        if (!approving) {
            // If the arrival was confirmed or withdrawn since the header was loaded, the user is
            // acting on an outdated picture and has to open the document again.
            if (received != (header[QStringLiteral("QR")].asString() == QLatin1String("T")))
                return fail(connection, StateChanged);
            // Tested on the stored row, so a voucher made after the window was opened still blocks
            // the reversal.
            if (const QString refusal = TransferReversalRefusal(stored, needsConfirm); !refusal.isEmpty())
                return fail(connection, refusal);
        }
        // Approving gives the source -1 and the target +1; reversing turns both around.
        const int sign = approving ? 1 : -1;
        QList<StockMove> moves = sideMoves(lines, sourceSide(header, sourceStockDept), -sign);
        // Approval books the target only when no separate confirmation is needed. A reversal goes
        // by what was really booked, the stored QR, so it stays correct if the confirmation
        // setting has changed since approval.
        const bool targetMoves = approving ? !needsConfirm : received;
        if (targetMoves)
            moves += sideMoves(lines, targetSide(header, targetStockDept), sign);
        // Both sides go in as one list within the posting. The header is stamped only after the
        // stock has accepted every move.
        if (!PostStockLines(moves, action, connection))
            return false;
        header.edit();
        StampApproval(header, approving);
        // "T" means the target side is booked, so an approval awaiting confirmation and a reversal
        // both leave "F".
        header[QStringLiteral("QR")].setValue(approving && !needsConfirm ? QStringLiteral("T") : QStringLiteral("F"));
        return PostAndWriteBatch(header);
    };
    if (!RunPosting(post, {&header}, connection))
        return Outcome::failure(connection.lastError());
    return {};
}

// Books the target side of an approved transfer, or takes it back. It needs only the document's
// number and reads header and lines itself, so it does not depend on an open document window.
Outcome ConfirmTransfer(db::Connection &connection, const QString &id, bool confirming)
{
    const auto post = [&] {
        const db::Params params{{QStringLiteral("id"), id},
                                {QStringLiteral("from"), confirming ? QStringLiteral("F") : QStringLiteral("T")},
                                {QStringLiteral("to"), confirming ? QStringLiteral("T") : QStringLiteral("F")},
                                {QStringLiteral("operator"), CurrentOperatorName}};
        // The old state is part of the condition, so check and change are one step: of two
        // workstations confirming the same transfer, the second finds QR already "T" and changes
        // no row. QRR takes the operator on withdrawal too.
        if (!connection.exec(QStringLiteral("update DBD_ZB set QR=:to,QRR=:operator where ID=:id and SH='T' and QR=:from"), params))
            return false;
        // Zero rows means the document is gone, no longer approved or already in the wanted state;
        // the stock must not move in any of these cases.
        if (connection.lastRowsAffected() != 1)
            return fail(connection, StateChanged);
        db::Dataset header(&connection), lines(&connection);
        if (!header.open(QStringLiteral("select * from DBD_ZB where ID=:id"), {{QStringLiteral("id"), id}})
            || !lines.open(QStringLiteral("select * from DBD_MX where ID=:id order by XH"), {{QStringLiteral("id"), id}}))
            return fail(connection, header.lastError() + lines.lastError());
        // Resolved on this connection, so the read belongs to the same posting as the update
        // above.
        const QString stockDept = stockDeptOn(connection, header[QStringLiteral("DRBMBM")].asString());
        // Only the target moves here, +1 when confirming and -1 when withdrawing; the source was
        // booked by the approval.
        return PostStockLines(sideMoves(lines, targetSide(header, stockDept), confirming ? 1 : -1),
                              confirming ? ConfirmAction : UnconfirmAction, connection);
    };
    if (!RunPosting(post, {}, connection))
        return Outcome::failure(connection.lastError());
    return {};
}

Outcome OpenConfirmationList(db::Dataset &list, const ConfirmationFilter &filter)
{
    // The last day runs to 23:59:59, so documents dated during that day are included.
    db::Params params{{QStringLiteral("qr"), filter.confirmed ? QStringLiteral("T") : QStringLiteral("F")},
                      {QStringLiteral("rq1"), QDateTime(filter.from, QTime(0, 0, 0))},
                      {QStringLiteral("rq2"), QDateTime(filter.to, QTime(23, 59, 59))}};
    // DeptListCondition is given params so it can add the values its text refers to, which is why
    // they are built before the SQL and passed on afterwards.
    const QString sql = QStringLiteral("select * from DBD_ZB where SH='T'") + DeptListCondition(QStringLiteral("DRBMBM"), filter.department, params)
        + QStringLiteral(" and QR=:qr and RQ between :rq1 and :rq2 order by RQ,ID");
    if (!list.open(sql, params))
        return Outcome::failure(list.lastError());
    return {};
}
