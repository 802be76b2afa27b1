/*
 * Applies the sales line rules to the open header and line datasets: finds goods from typed or
 * scanned text, fills and prices a line, and keeps gifts, kit components and header sums in step
 * with it. hookFields ties field changes to handlers that recompute the line and then call
 * recalcTotals, which runs promotions and kits before it sums. m_state.linesLive is the shared
 * switch: the recalculating handlers return at once while it is false. Batches of writes therefore
 * run under Quiet, and often one last write with the flag on starts a single recalculation. Walks
 * restore the current line through CursorKeeper, because the next step reads that line again.
 */
#include "sales/DeliveryLines.h"

#include "core/BarcodeEntry.h"
#include "core/DataModule.h"
#include "core/LineArithmetic.h"
#include "core/Lookups.h"
#include "core/Paging.h"
#include "core/Pickers.h"
#include "core/Rounding.h"
#include "core/SearchIndex.h"
#include "core/Settings.h"
#include "masterdata/PromotionRules.h"
#include "platform/db/BoundStatements.h"
#include "platform/db/SqlText.h"

#include <QStringList>

namespace {

// Flags are tested against Yes, so an empty flag counts the same as No.
const QString Yes = QStringLiteral("T");
const QString No = QStringLiteral("F");

// Goods fields a line copies as they stand.
const QStringList CopiedGoodsFields = {QStringLiteral("SX01"), QStringLiteral("SX02"), QStringLiteral("SX03"),
                                       QStringLiteral("SX04"), QStringLiteral("JLDW"), QStringLiteral("MJSL"),
                                       QStringLiteral("JFGZ")};
// The recalculation after an edit of these fields: CalcDocLine of the field, then the totals.
const QStringList PricedFields = {QStringLiteral("DJ"), QStringLiteral("ZK"),    QStringLiteral("RT"),
                                  QStringLiteral("JE"), QStringLiteral("SE"),    QStringLiteral("HJ"),
                                  QStringLiteral("DJ_HS"), QStringLiteral("YJ"), QStringLiteral("YJ_HS")};

// Keeps the lines' current row across a walk, by its number XH (rows before it may go), and the
// beginning-of-data state of lines just opened.
class CursorKeeper {
public:
    // Must be created before the walk moves the cursor. With no lines m_xh stays invalid, and the
    // destructor then has no row to look for.
    explicit CursorKeeper(db::Dataset &lines) : m_lines(lines), m_bof(lines.bof())
    {
        if (!lines.isEmpty())
            m_xh = lines[QStringLiteral("XH")].value();
    }
    // Lines that stood at the beginning go back to the first row. Otherwise the row is found by
    // its XH, and if it was removed meanwhile the cursor goes to the last row.
    ~CursorKeeper()
    {
        if (m_bof)
            m_lines.first();
        else if (m_xh.isValid() && !m_lines.locate(QStringLiteral("XH"), {m_xh}))
            m_lines.last();
    }

private:
    // A reference, so the dataset has to outlive the keeper.
    db::Dataset &m_lines;
    bool m_bof;
    QVariant m_xh;
};

// Clears the flag for the scope and gives it back its value after.
class Quiet {
public:
    // Saves the value it found instead of assuming true. Nested scopes therefore work:
    // lastSalePriceFound called inside repriceLines ends with the flag still false.
    explicit Quiet(bool &flag) : m_flag(flag), m_before(flag) { m_flag = false; }
    ~Quiet() { m_flag = m_before; }

private:
    bool &m_flag;
    bool m_before;
};

// Callers often cannot tell whether a handler has already posted the line, so posting is
// conditional on the state.
void postIfEditing(db::Dataset &dataset)
{
    if (dataset.state() == db::DatasetState::Edit || dataset.state() == db::DatasetState::Insert)
        dataset.post();
}

// The number of a points rule: the characters from the third on, at most 10; 0 when no number.
double ruleNumber(const QString &rule)
{
    bool ok = false;
    // "1-20" gives 20 and "3-2.5" gives 2.5; "1-x" is no number and gives 0, which RulePoints
    // treats as no points.
    const double number = rule.mid(2, 10).trimmed().toDouble(&ok);
    return ok ? number : 0;
}

} // namespace

// The dash alone marks a rule; a text without one leaves the line to the general points base in
// totalsWalk.
bool HasPointsRule(const QString &rule)
{
    return rule.contains(QLatin1Char('-'));
}

// The first character picks the formula. "1-20" on an amount of 100 gives 100 / 20 = 5, "2-3" on a
// quantity of 4 gives 12, "3-5" on an amount of 200 gives 10, and "4-5" on a margin of 60 gives 3,
// each rounded to PointsDecimals.
double RulePoints(const QString &rule, double amount, double quantity, double margin)
{
    const double number = HasPointsRule(rule) ? ruleNumber(rule) : 0;
    // Also keeps the division of the first formula away from 0. A positive number implies a dash
    // was found, so the text has a first character to switch on.
    if (number <= 0)
        return 0;
    const QString total = QStringLiteral("积分合计");
    switch (rule.at(0).unicode()) {
    case '1': return RoundValue(PointsDecimals, {}, amount / number);
    case '2': return RoundValue(PointsDecimals, total, number * quantity);
    case '3': return RoundValue(PointsDecimals, total, number * amount / 100);
    case '4': return RoundValue(PointsDecimals, total, number * margin / 100);
    default: return 0;
    }
}

// With a base of 500, 50 paid by points, 100 by vouchers that earn nothing and 10 yuan per point,
// (500 - 50 - 100) / 10 gives 35. Rule points of 12 make it 47, and doubling applies to both
// parts: 94.
double SalePoints(const LineTotals &totals, double paidByPoints, double paidByVouchers, bool doublePoints)
{
    // A setting of 0 counts as one yuan per point, which avoids dividing by 0.
    const double perPoint = YuanPerPoint == 0 ? 1 : YuanPerPoint;
    const double base = totals.pointsBase - paidByPoints - (VoucherEarnsPoints ? 0 : paidByVouchers);
    const double points = RoundValue(PointsDecimals, {}, base / perPoint) + totals.rulePoints;
    return doublePoints ? points * 2 : points;
}

bool DiscountRefused(db::Dataset &lines)
{
    return lines[QStringLiteral("DZ")].asString() != Yes;
}

DeliveryLines::DeliveryLines(db::Dataset &header, db::Dataset &lines, db::Dataset &promotions, DeliveryState &state)
    : m_header(header), m_lines(lines), m_promotions(promotions), m_state(state)
{
}

// --- the recalculation table ------------------------------------------------------------------

void DeliveryLines::hookFields()
{
    // The handlers keep this object's address, so it must live as long as these fields can change.
    for (const QString &field : PricedFields + QStringList{QStringLiteral("SL"), QStringLiteral("ZP"), QStringLiteral("JF")})
        m_lines[field].info().onChange = [this, field](db::Field &) { fieldChanged(field); };
    // Only the pack conversion runs here; the line amounts and totals hang on the handler of SL.
    for (const char *field : {"JS", "SS"})
        m_lines[QLatin1String(field)].info().onChange = [this, field = QString::fromLatin1(field)](db::Field &) {
            if (m_state.linesLive)
                SyncPackQuantities(field, m_lines);
        };
    // A typed pack count is dropped when it is not a valid decimal or when the line has no pack
    // size to multiply by.
    m_lines[QStringLiteral("JS")].info().onSetText = [this](db::Field &field, const QString &text) {
        if (!BadDecimalText(field, text) && m_lines[QStringLiteral("MJSL")].asFloat() > 0)
            SetDecimalFieldText(field, text);
    };
    // An order gets no warehouse handlers, so the code from here on concerns deliveries and
    // returns only.
    if (options.ordered)
        return;
    for (const char *field : {"CKBM", "CKMC"})
        m_lines[QLatin1String(field)].info().onChange = [this](db::Field &) { warehouseChanged(); };
}

// Recomputes the line first and the totals last, because promotions and sums read the amounts just
// calculated. The totals walk posts the line, so after a live change it is no longer in edit.
void DeliveryLines::fieldChanged(const QString &field)
{
    if (!m_state.linesLive)
        return;
    // Switching the gift flag ZP is handled as a quantity change: amounts and packs are worked out
    // again from SL.
    const bool quantity = field == QLatin1String("SL") || field == QLatin1String("ZP");
    const QString quantityRule = options.ordered ? QStringLiteral("SL_XD") : QStringLiteral("SL");
    // JF only decides whether the line earns points, so its change skips the amounts and goes
    // straight to the totals.
    if (field != QLatin1String("JF")) // every priced field on the sales side: gift lines keep zero amounts
        CalcDocLine(quantity ? quantityRule : field, m_lines, m_state.linesLive, LineSide::Sales);
    if (quantity)
        SyncPackQuantities(QStringLiteral("SL"), m_lines);
    recalcTotals(true);
}

void DeliveryLines::warehouseChanged()
{
    if (!m_state.linesLive)
        return;
    const QString code = m_lines[QStringLiteral("CKBM")].asString();
    // Clearing the warehouse keeps both the last warehouse and the cost the line already has.
    if (code.isEmpty())
        return;
    m_state.lastWarehouse = {code, m_lines[QStringLiteral("CKMC")].asString()};
    // A return remembers the warehouse but keeps its cost, which does not come from the current
    // stock row.
    if (options.returned)
        return;
    const QString goods = m_lines[QStringLiteral("SPBM")].asString();
    double cost = FormDM->MainConnection
                      .scalar(QStringLiteral("select CBJJ from KC_KCDTB where BMBM=:d and CKBM=:c and SPBM=:s"),
                              {{QStringLiteral("d"), m_state.stockDept}, {QStringLiteral("c"), code}, {QStringLiteral("s"), goods}})
                      .toDouble();
    // Without negative stock a cost of 0 is written as it is.
    if (cost == 0 && AllowNegativeStock)
        cost = ProductFieldValue(QStringLiteral("JJ"), goods);
    {
        Quiet quiet(m_state.linesLive);
        m_lines[QStringLiteral("CBJJ")].setValue(cost);
    }
    // Promotions depend on quantities and amounts, which a new cost does not alter, so only the
    // sums are redone.
    recalcTotals(false);
}

// Writes the code silently and the name with the flag as it was. warehouseChanged then runs once
// and finds both new values; with a live code write it would pair the new code with the old name.
void DeliveryLines::setLineWarehouse(const QString &code, const QString &name)
{
    m_lines.edit();
    {
        Quiet quiet(m_state.linesLive);
        m_lines[QStringLiteral("CKBM")].setValue(code);
    }
    m_lines[QStringLiteral("CKMC")].setValue(name); // with the flag set: last warehouse, cost, totals
    m_lines.post();
}

bool DeliveryLines::warehouseOfCode(const QString &code, WarehouseChoice &warehouse)
{
    // The output parameter is written only when an enabled warehouse of this stock department
    // matches. A failed read returns false as well.
    bool found = false;
    (void)FormDM->MainConnection.forEachRow(
        QStringLiteral("select BM,MC from BM_CK where BM=:bm and BMBM=:d and QY_FLAG=:yes"),
        {{QStringLiteral("bm"), code}, {QStringLiteral("d"), m_state.stockDept}, {QStringLiteral("yes"), Yes}},
        [&](const db::Row &row) {
            warehouse = {row.value(0).toString(), row.value(1).toString()};
            found = true;
        });
    return found;
}

// --- finding and filling ----------------------------------------------------------------------

bool DeliveryLines::openGoods(db::Dataset &goods, const QString &text, LineEntryMode mode)
{
    db::Connection &connection = FormDM->MainConnection;
    db::Params params{{QStringLiteral("t"), text}, {QStringLiteral("dept"), m_state.stockDept}, {QStringLiteral("yes"), Yes}};
    QString condition;
    // In these two modes the text already is a goods code, so only BM is compared.
    if (mode == LineEntryMode::Picked || mode == LineEntryMode::ExtraBarcode) {
        condition = QStringLiteral("S.BM=:t");
    } else if (options.match == GoodsMatch::CounterQuick) {
        // The quick counter search compares whole barcodes and codes only, without the initials.
        condition = QStringLiteral("(S.TM=:t or S.BM=:t)");
    } else {
        // The initials contain the text as typed: "%" and "_" match only themselves. Initials that
        // contain it contain its first two characters: the index of two-character pieces narrows
        // the rows (the trigram index, over codes and barcodes too, is slow for digits).
        params.insert(QStringLiteral("jp"), QString(QLatin1Char('%') + db::likeText(text, false) + QLatin1Char('%')));
        const QString initials = IndexedSearchCondition(connection, QStringLiteral("BM_SP"), {QStringLiteral("JP")}, text.left(2),
                                                        QStringLiteral("S"),
                                                        QStringLiteral("S.JP") + LikeOperator(connection) + QStringLiteral(":jp")
                                                            + db::likeEscapeSql());
        QString barcode = QStringLiteral("S.TM=:t");
        // This replaces only the barcode part of the condition; an exact goods code or matching
        // initials still find the goods.
        if (options.match == GoodsMatch::CounterEndsWith)
            barcode = BarcodeEndsWithCondition(connection, QStringLiteral("S"), text, params);
        condition = QLatin1Char('(') + barcode + QStringLiteral(" or S.BM=:t or ") + initials + QLatin1Char(')');
    }
    // Goods coming back need no stock, so the search for a return ignores the stock table.
    if (options.returned)
        return goods.open(QStringLiteral("select S.* from BM_SP S where ") + condition + QStringLiteral(" and S.QY_FLAG=:yes order by LB,BM"),
                          params);
    // The left join keeps goods without stock and gives one row for each stock row, so goods held
    // in several warehouses appear several times in the choice, each with its own SL.
    if (options.ordered)
        return goods.open(QStringLiteral("select S.*,K.KYSL as SL from BM_SP S left join (select SPBM,KYSL from KC_KCDTB where BMBM=:dept) K "
                                         "on S.BM=K.SPBM where ")
                              + condition + QStringLiteral(" and S.QY_FLAG=:yes order by S.LB,S.BM"),
                          params);
    // The available stock of the department per goods item, summed through the stock rows' goods
    // index for the matched goods only; without negative stock only goods with some are found.
    const QString inStock = AllowNegativeStock ? QString() : QStringLiteral(" and K.KYSL>0");
    QString sql = QStringLiteral("select S.*,(select sum(K.KYSL) from KC_KCDTB K where K.SPBM=S.BM and K.BMBM=:dept") + inStock
                  + QStringLiteral(") as SL from BM_SP S where ") + condition + QStringLiteral(" and S.QY_FLAG=:yes");
    // The sum has to be filtered from outside, since a where clause cannot use the alias SL of its
    // own select. Goods without a counted stock row have a null sum, which fails the comparison
    // and drops them.
    if (!AllowNegativeStock)
        sql = QStringLiteral("select * from (") + sql + QStringLiteral(") G where G.SL>0");
    return goods.open(sql + QStringLiteral(" order by LB,BM"), params);
}

// Picks the line the goods go on. True means a scan was added to an existing line and there is
// nothing left to fill; false leaves the cursor on the line to write.
bool DeliveryLines::takeLine(const QString &goods, LineEntryMode mode)
{
    const bool scanned = mode == LineEntryMode::Barcode || mode == LineEntryMode::ExtraBarcode;
    // A second scan of goods on a line with SL 2 makes it 3. The write happens with the flag as it
    // stands, so the normal quantity handling reprices the line.
    if (scanned && options.addUp && m_lines.locate(QStringLiteral("SPBM"), {goods})) {
        m_lines.edit();
        m_lines[QStringLiteral("SL")].setValue(m_lines[QStringLiteral("SL")].asFloat() + 1); // recomputes the line
        m_lines.post();
        return true;
    }
    // A scan goes to the end and reuses the last line only if it is free. A pick stays on the
    // current line and replaces the goods there.
    if (scanned)
        m_lines.last();
    if (m_lines.isEmpty() || (scanned && !m_lines[QStringLiteral("SPBM")].asString().isEmpty()))
        appendLine();
    return false;
}

void DeliveryLines::appendLine()
{
    AppendDeliveryLine(m_lines, m_header[QStringLiteral("ID")].asString());
}

// Runs in the order department, search, choice, line. Nothing is written to the lines until one
// goods row is chosen, so a refusal, an empty search or a cancelled choice leaves them unchanged.
LineEntry DeliveryLines::putGoodsOnLine(const QString &text, LineEntryMode mode)
{
    // Checked first because the search, the cost and the prices that follow all go by stock
    // department.
    if (m_header[QStringLiteral("BMBM")].asString().isEmpty())
        return {LineEntry::NoDepartment, {}};
    db::Dataset goods(&FormDM->MainConnection);
    if (!openGoods(goods, text, mode))
        return {LineEntry::Refused, goods.lastError()};
    if (goods.isEmpty())
        return {LineEntry::NotFound, NoGoodsFound};
    // True means the operator gave up. Otherwise the goods cursor stands on the row to use, and
    // everything below reads that row.
    if (PickProductFromList(goods, m_state.priceColumn, parent))
        return {LineEntry::Cancelled, {}};
    const QString code = goods[QStringLiteral("BM")].asString();
    if (takeLine(code, mode))
        return {};
    if (options.ordered)
        return putOrderedGoods(goods, code);
    {
        // The fill is silent so that no handler calculates from a half-filled line; priceLine
        // starts the calculation once everything is in place.
        Quiet quiet(m_state.linesLive);
        m_lines.edit();
        fillFromGoods(goods, true);
        // A return looks for no stock row, so its warehouse comes from the fallback order and its
        // cost from the goods' JJ.
        const StockCost stock = options.returned ? StockCost{} : pickStockRow(code);
        const WarehouseChoice warehouse = stock.found ? stock.warehouse : fallbackWarehouse(goods[QStringLiteral("CCTJ")].asString(), true);
        m_lines[QStringLiteral("CKBM")].setValue(warehouse.code);
        m_lines[QStringLiteral("CKMC")].setValue(warehouse.name);
        m_lines[QStringLiteral("CBJJ")].setValue(options.returned ? goods[QStringLiteral("JJ")].asFloat() : costOr(stock.cost, goods));
        m_lines[QStringLiteral("RT")].setValue(goodsRate(goods));
        // SL and SS are set side by side because the pack conversion does not run while the flag
        // is off.
        m_lines[QStringLiteral("SL")].setValue(1);
        m_lines[QStringLiteral("SS")].setValue(1);
        // This SL is the summed available stock that openGoods selects under that name, not a line
        // quantity.
        if (options.counter)
            m_lines[QStringLiteral("KCSL")].setValue(goods[QStringLiteral("SL")].value());
    }
    priceLine(goods, code);
    // The recalculation may have posted the line already.
    postIfEditing(m_lines);
    return {};
}

// The ordered goods on the current line with the chosen stock row's available quantity, priced.
LineEntry DeliveryLines::putOrderedGoods(db::Dataset &goods, const QString &code)
{
    {
        // An ordered line gets no warehouse, bin or cost, only the available quantity; otherwise
        // it is filled silently and priced afterwards like a delivered one.
        Quiet quiet(m_state.linesLive);
        m_lines.edit();
        fillFromGoods(goods, false);
        m_lines[QStringLiteral("KYSL")].setValue(goods[QStringLiteral("SL")].value());
        m_lines[QStringLiteral("RT")].setValue(goodsRate(goods));
        m_lines[QStringLiteral("SL")].setValue(1);
        m_lines[QStringLiteral("SS")].setValue(1);
        // Nothing of a new line has been delivered, so the open quantity equals SL.
        m_lines[QStringLiteral("WFSL")].setValue(1);
    }
    priceLine(goods, code);
    postIfEditing(m_lines);
    return {};
}

// Overwrites the goods data of the current line, which must be in edit. Callers run it with the
// live flag off and set quantity, tax rate and price themselves.
void DeliveryLines::fillFromGoods(db::Dataset &goods, bool withBin)
{
    const QString code = goods[QStringLiteral("BM")].asString();
    m_lines[QStringLiteral("SPBM")].setValue(code);
    m_lines[QStringLiteral("SPTM")].setValue(goods[QStringLiteral("TM")].value());
    m_lines[QStringLiteral("SPMC")].setValue(goods[QStringLiteral("MC")].value());
    for (const QString &field : CopiedGoodsFields)
        m_lines[field].setValue(goods[field].value());
    m_lines[QStringLiteral("JF")].setValue(goods[QStringLiteral("JF_FLAG")].value());
    m_lines[QStringLiteral("ZP")].setValue(goods[QStringLiteral("ZP_FLAG")].value());
    m_lines[QStringLiteral("DZ")].setValue(goods[QStringLiteral("DZ_FLAG")].value());
    // The line may have held other goods before, and their original price must not carry over.
    m_lines[QStringLiteral("YJ")].clear();
    m_lines[QStringLiteral("YJ_HS")].clear();
    if (options.returned)
        return;
    m_lines[QStringLiteral("DJ_LSJ")].setValue(goods[QStringLiteral("LSJ")].value());
    m_lines[QStringLiteral("DJ_ZDJ")].setValue(goods[QStringLiteral("ZDJ")].value());
    // The flag covers more than the bin: without it ZPCX and KB are not written either. A
    // component line appended by expandKit is therefore not itself taken for a kit or for goods
    // with a gift plan.
    if (!withBin)
        return;
    m_lines[QStringLiteral("ZPCX")].setValue(goods[QStringLiteral("ZPCX")].value());
    m_lines[QStringLiteral("KB")].setValue(goods[QStringLiteral("KB_FLAG")].value());
    m_lines[QStringLiteral("HWBH")].setValue(BinNumber(m_state.stockDept, m_lines[QStringLiteral("CKBM")].asString(), code,
                                                       goods[QStringLiteral("HWBH")].asString()));
}

// The stock department's rows of the goods that the condition keeps, by warehouse code.
QList<DeliveryLines::StockCost> DeliveryLines::stockRows(const QString &goods, const QString &condition, int limit)
{
    // The condition is SQL text placed between the where clause and the order by, so it must start
    // with " and". A failed read gives an empty list, which the callers treat as no stock.
    QList<StockCost> rows;
    const QString sql = QStringLiteral("select CKBM,CKMC,CBJJ from KC_KCDTB where BMBM=? and SPBM=?") + condition
                        + QStringLiteral(" order by CKBM");
    (void)FormDM->MainConnection.execPositional(FormDM->MainConnection.limitSql(sql, limit), {m_state.stockDept, goods},
                                                [&](const db::BoundRow &row) {
                                                    rows.append({{row.text(0), row.text(1)}, row.number(2), true});
                                                });
    return rows;
}

// The row with available stock; the operator chooses between several.
DeliveryLines::StockCost DeliveryLines::pickStockRow(const QString &goods)
{
    const QString available = QStringLiteral(" and KYSL>0");
    // Two rows are enough to tell none, one and several apart. With none, value(0) returns a
    // default StockCost instead of reading past the end.
    const QList<StockCost> rows = stockRows(goods, available, 2);
    if (rows.size() < 2)
        return rows.value(0);
    db::Dataset stock(&FormDM->MainConnection);
    // The full rows are read only when there is something to choose. If that read fails or finds
    // nothing, the first of the two rows already read is used.
    if (!stock.open(QStringLiteral("select * from KC_KCDTB where BMBM=:d and SPBM=:s") + available + QStringLiteral(" order by CKBM"),
                    {{QStringLiteral("d"), m_state.stockDept}, {QStringLiteral("s"), goods}})
        || stock.isEmpty())
        return rows.first();
    (void)ChooseStockWarehouse(stock, parent);
    // The chooser's answer is not looked at: the row under the cursor is taken, also when the
    // operator made no choice.
    return {{stock[QStringLiteral("CKBM")].asString(), stock[QStringLiteral("CKMC")].asString()}, stock[QStringLiteral("CBJJ")].asFloat(), true};
}

// onHand tests KCSL, whereas pickStockRow tests KYSL. Without it a row counts even when its stock
// is 0.
DeliveryLines::StockCost DeliveryLines::firstStockRow(const QString &goods, bool onHand)
{
    return stockRows(goods, onHand ? QStringLiteral(" and KCSL>0") : QString(), 1).value(0);
}

// A fixed warehouse beats everything. Otherwise the department's warehouse for the storage
// condition is used, and only if that has no code does orLast decide between the last warehouse
// and an empty one, so callers passing false must cope with an empty code.
WarehouseChoice FallbackWarehouse(const DeliveryState &state, const QString &storageCondition, bool orLast)
{
    if (!state.fixedWarehouse.code.isEmpty())
        return state.fixedWarehouse;
    const WarehouseChoice byCondition = DefaultWarehouse(state.stockDept, storageCondition);
    return byCondition.code.isEmpty() && orLast ? state.lastWarehouse : byCondition;
}

WarehouseChoice DeliveryLines::fallbackWarehouse(const QString &storageCondition, bool orLast) const
{
    return FallbackWarehouse(m_state, storageCondition, orLast);
}

double DeliveryLines::costOr(double cost, db::Dataset &goods) const
{
    // Only a cost of 0 is replaced, and only where negative stock is allowed.
    return cost == 0 && AllowNegativeStock ? goods[QStringLiteral("JJ")].asFloat() : cost;
}

// A rate of 0 on the goods counts as not set. With a default of 13, goods at 0 get 13 and goods at
// 9 keep 9; with a default of 0 they stay at 0.
double DeliveryLines::goodsRate(db::Dataset &goods) const
{
    const double rate = goods[QStringLiteral("RT")].asFloat();
    return rate == 0 && DefaultTaxRate > 0 ? DefaultTaxRate : rate;
}

// The customer's last price of the goods (with the prices it copies) when asked and found.
bool DeliveryLines::lastSalePriceFound()
{
    if (!options.lastPrice)
        return false;
    // LastSalePrice writes prices to the line, and these writes must not start a recalculation;
    // both callers calculate afterwards.
    Quiet quiet(m_state.linesLive);
    return LastSalePrice(m_header, m_lines) > 0;
}

// The rest of the price order on the current line, the flag cleared: the promotional price (no
// discount, no points), the department's price, the goods' price column; ZK of the line.
double DeliveryLines::listPrice(db::Dataset &goods, const QString &goodsCode)
{
    // A price of 0 means not found and passes the search on: no promotion, no department price and
    // 12.5 in the price column gives 12.5. An order can ask for the promotion of its own priceDay
    // instead of today.
    double price = PromotionPrice(m_state.stockDept, goodsCode, m_state.priceColumn,
                                  options.ordered && options.priceDay.isValid() ? options.priceDay : ServerToday);
    // These flags are set before ZK is worked out below. A promotional price thus turns the header
    // discount off and leaves ZK at 100.
    if (price > 0 && !options.ordered) {
        m_lines[QStringLiteral("DZ")].setValue(No);
        m_lines[QStringLiteral("JF")].setValue(No);
    }
    if (price == 0)
        price = DeptPrice(m_state.stockDept, goodsCode, m_state.priceColumn);
    if (price == 0)
        price = goods[m_state.priceColumn].asFloat();
    m_lines[QStringLiteral("ZK")].setValue(m_lines[QStringLiteral("DZ")].asString() == Yes ? m_state.headerDiscount : 100.0);
    return price;
}

// A new line's price: a last price recomputes the line from SL at once; any other price is
// written into the SalePriceRule field with the flag set, whose change recomputes it.
void DeliveryLines::priceLine(db::Dataset &goods, const QString &goodsCode)
{
    // LastSalePrice wrote its prices silently, so no handler has run; amounts and totals are
    // calculated here by hand.
    if (lastSalePriceFound()) {
        CalcDocLine(QStringLiteral("SL"), m_lines, m_state.linesLive, LineSide::Sales);
        recalcTotals(true);
        return;
    }
    double price = 0;
    {
        // This scope must close before the final write. If it covered that write too, the line
        // would keep its price without amounts or totals.
        Quiet quiet(m_state.linesLive);
        price = listPrice(goods, goodsCode);
        m_lines[SalePriceRule].clear(); // the write below is a change even when the price stays
    }
    // Relies on SalePriceRule naming a field that hookFields has hooked: its handler calculates
    // the amounts, runs the promotions and sums the document.
    m_lines[SalePriceRule].setValue(price);
}

// A kit component's price, the flag cleared throughout.
void DeliveryLines::priceComponent(db::Dataset &goods, const QString &goodsCode)
{
    // m_state.linesLive is false in the callers, so CalcDocLine gets a local flag that allows the
    // calculation.
    bool guard = true;
    if (lastSalePriceFound()) {
        CalcDocLine(QStringLiteral("SL"), m_lines, guard, LineSide::Sales);
        return;
    }
    // No handler answers this write, so the price rule is applied explicitly on the next line.
    m_lines[SalePriceRule].setValue(listPrice(goods, goodsCode));
    ApplyPriceRule(QStringLiteral("SJ"), m_lines, false, 0, 0);
}

// Prices each line with goods on file again, then checks the gift plans. It does not compute the
// totals, so the caller has to do that afterwards.
void DeliveryLines::repriceLines()
{
    if (!m_lines.isActive() || m_lines.isEmpty())
        return;
    postIfEditing(m_lines);
    CursorKeeper keeper(m_lines);
    Quiet quiet(m_state.linesLive);
    db::Dataset goods(m_lines.connection());
    // setRecNo counts from 1, while valueAt further down counts from 0.
    for (int row = 1; row <= m_lines.recordCount(); ++row) {
        m_lines.setRecNo(row);
        const QString code = m_lines[QStringLiteral("SPBM")].asString();
        // Lines without goods, or whose goods cannot be read, keep their present prices.
        if (code.isEmpty() || !goods.open(QStringLiteral("select * from BM_SP where BM=:bm"), {{QStringLiteral("bm"), code}})
            || goods.isEmpty())
            continue;
        m_lines.edit();
        priceComponent(goods, code);
        postIfEditing(m_lines);
    }
    if (!options.promotions())
        return;
    // The new prices may meet or miss a gift threshold. Gifts run after every line is priced, so
    // that the walk never reprices a gift line the promotion has just set.
    QVariantList owners;
    // Collected by XH before any promotion runs, since applying one may add or remove lines and
    // shift the row numbers. Gift lines are left out because they earn no gifts.
    for (int row = 0; row < m_lines.recordCount(); ++row)
        if (valueAt(row, QStringLiteral("ZP")).toString() != Yes)
            owners << valueAt(row, QStringLiteral("XH"));
    for (const QVariant &owner : owners)
        if (m_lines.locate(QStringLiteral("XH"), {owner}))
            applyGiftPromotion();
}

// --- the barcode box --------------------------------------------------------------------------

LineEntry DeliveryLines::enterBarcode(const QString &text, bool priceEditable, db::Dataset *methods, BarcodeAction &action)
{
    // The order of the tests decides what a text means: scale barcode, quantity, price, settlement
    // method and finally goods. action is set before the work of each branch, so the caller knows
    // the kind of entry even when the result is a refusal. Returns skip the scale test.
    const WeighedBarcode weighed = options.returned ? WeighedBarcode{} : ReadWeighedBarcode(m_state.scaleLayout, text, options.counter);
    if (weighed.weighed) {
        action = BarcodeAction::Weighed;
        if (!weighed.fault.isEmpty())
            return {LineEntry::Refused, weighed.fault};
        return enterWeighed(weighed);
    }
    const bool onLine = m_lines.isActive() && !m_lines.isEmpty();
    if (IsQuantityEntry(text)) {
        action = BarcodeAction::Quantity;
        // Without a line the entry is still consumed: it is reported as a quantity and is not
        // searched as goods.
        if (onLine) {
            // The leading character only marks the entry as a quantity and is cut off. setText
            // passes the rest through the field's text handling, as typing into the field would.
            m_lines[QStringLiteral("SL")].setText(text.mid(1));
            postIfEditing(m_lines);
        }
        return {};
    }
    // When the price may not be edited, the same text falls through to the tests below and can end
    // as a goods search.
    if (priceEditable && IsPriceEntry(text)) {
        action = BarcodeAction::Price;
        if (onLine) {
            m_lines[QStringLiteral("DJ")].setText(text);
            postIfEditing(m_lines);
        }
        return {};
    }
    if (!options.counter && methods && LocateSettlementCode(text, *methods)) {
        action = BarcodeAction::SettlementMethod;
        return {};
    }
    action = BarcodeAction::Goods;
    // SP_YPDM maps additional barcodes to a goods code. A hit passes that code on in the mode that
    // compares only BM; otherwise the text itself is searched.
    const QString extra = FirstTextOf(FormDM->MainConnection, QStringLiteral("select SPBM from SP_YPDM where SPTM=?"), {text});
    return extra.isEmpty() ? putGoodsOnLine(text, LineEntryMode::Barcode) : putGoodsOnLine(extra, LineEntryMode::ExtraBarcode);
}

LineEntry DeliveryLines::enterWeighed(const WeighedBarcode &scanned)
{
    if (m_header[QStringLiteral("BMBM")].asString().isEmpty())
        return {LineEntry::NoDepartment, {}};
    db::Dataset goods(&FormDM->MainConnection);
    // Without negative stock the inner join to rows with KYSL above 0 makes goods that are out of
    // stock count as not found. With it the left join keeps them, and the K_ columns are then
    // null.
    const QString join = AllowNegativeStock ? QStringLiteral(" left join ") : QStringLiteral(" inner join ");
    const QString inStock = AllowNegativeStock ? QString() : QStringLiteral(" and KYSL>0");
    const QString sql = QStringLiteral("select S.*,K.CKBM as K_CKBM,K.CKMC as K_CKMC,K.CBJJ as K_CBJJ from BM_SP S") + join
                        + QStringLiteral("(select SPBM,CKBM,CKMC,CBJJ from KC_KCDTB where BMBM=:d") + inStock
                        + QStringLiteral(") K on S.BM=K.SPBM where S.TM=:tm and S.QY_FLAG=:yes order by K.CKBM");
    // The limit works with the order by, so the warehouse with the lowest code is taken without
    // asking the operator.
    if (!goods.open(FormDM->MainConnection.limitSql(sql, 1),
                    {{QStringLiteral("d"), m_state.stockDept}, {QStringLiteral("tm"), scanned.code}, {QStringLiteral("yes"), Yes}}))
        return {LineEntry::Refused, goods.lastError()};
    if (goods.isEmpty())
        return {LineEntry::NotFound, NoGoodsFound};
    // Works on a copy, since the quantity and price are completed only now that the goods' price
    // is known.
    WeighedBarcode barcode = scanned;
    CompleteWeighedBarcode(barcode, goods[m_state.priceColumn].asFloat(), PriceDecimals, QtyDecimals);
    {
        Quiet quiet(m_state.linesLive);
        // options.addUp is not consulted here: each weighed scan gets a line of its own, even for
        // goods already listed.
        if (m_lines.isEmpty() || !m_lines[QStringLiteral("SPBM")].asString().isEmpty())
            appendLine();
        m_lines.edit();
        fillFromGoods(goods, false);
        m_lines[QStringLiteral("ZK")].setValue(100);
        // Weighed goods take the default rate; their own rate does not apply to a scale's barcode.
        if (DefaultTaxRate > 0)
            m_lines[QStringLiteral("RT")].setValue(DefaultTaxRate);
        else
            m_lines[QStringLiteral("RT")].clear();
        m_lines[QStringLiteral("SL")].setValue(barcode.quantity);
        m_lines[QStringLiteral("CBJJ")].setValue(costOr(goods[QStringLiteral("K_CBJJ")].asFloat(), goods));
        const QString stocked = goods[QStringLiteral("K_CKBM")].asString();
        // The last warehouse is not offered for weighed goods, so without a fixed or department
        // warehouse CKBM stays empty.
        const WarehouseChoice warehouse = !stocked.isEmpty() ? WarehouseChoice{stocked, goods[QStringLiteral("K_CKMC")].asString()}
                                                             : fallbackWarehouse(goods[QStringLiteral("CCTJ")].asString(), false);
        m_lines[QStringLiteral("CKBM")].setValue(warehouse.code);
        m_lines[QStringLiteral("CKMC")].setValue(warehouse.name);
        // Emptied silently so that the live write below counts as a change and starts the
        // calculation even if the price is the same.
        m_lines[SalePriceRule].clear();
    }
    m_lines[SalePriceRule].setValue(barcode.price);
    postIfEditing(m_lines);
    return {};
}

// --- promotions and kits ----------------------------------------------------------------------

QVariant DeliveryLines::valueAt(int row, const QString &field) const
{
    return m_lines.valueAt(row, m_lines.fieldIndex(field));
}

// Moves to the first row that matches. Without a match the cursor stays put, which
// applyGiftPromotion needs when it copies the current line into a gift line.
bool DeliveryLines::locateLine(const std::function<bool(int row)> &match)
{
    for (int row = 0; row < m_lines.recordCount(); ++row)
        if (match(row))
            return m_lines.setRecNo(row + 1);
    return false;
}

// A line of goods that belongs to another line's goods (SSSP): the goods' data and bin, the
// warehouse and cost of its first stock row (one with stock on hand when asked), else the fixed
// or the department's warehouse. Left in edit.
void DeliveryLines::appendOwnedLine(db::Dataset &goods, const QString &owner, bool onHand)
{
    // Must run with the live flag off, as both callers do; otherwise these writes would start
    // promotions in the middle of one.
    appendLine();
    m_lines.edit();
    fillFromGoods(goods, false);
    m_lines[QStringLiteral("HWBH")].setValue(goods[QStringLiteral("HWBH")].value());
    // The owner's code is how later recalculations find this line again and update it instead of
    // appending another.
    m_lines[QStringLiteral("SSSP")].setValue(owner);
    const StockCost stock = firstStockRow(goods[QStringLiteral("BM")].asString(), onHand);
    const WarehouseChoice warehouse = stock.found ? stock.warehouse : fallbackWarehouse(goods[QStringLiteral("CCTJ")].asString(), false);
    m_lines[QStringLiteral("CKBM")].setValue(warehouse.code);
    m_lines[QStringLiteral("CKMC")].setValue(warehouse.name);
    m_lines[QStringLiteral("CBJJ")].setValue(costOr(stock.cost, goods));
}

void DeliveryLines::removeGiftLines()
{
    // Acts only for a line that is no gift itself and has a gift plan, which it reads from the
    // current row.
    if (options.returned || m_lines.isEmpty() || m_lines[QStringLiteral("ZP")].asString() == Yes || m_lines[QStringLiteral("ZPCX")].asString().isEmpty())
        return;
    const QString goods = m_lines[QStringLiteral("SPBM")].asString();
    CursorKeeper keeper(m_lines);
    Quiet quiet(m_state.linesLive);
    postIfEditing(m_lines);
    // Walks backwards, so that removing a row does not shift the ones still to be checked.
    for (int row = m_lines.recordCount() - 1; row >= 0; --row)
        if (valueAt(row, QStringLiteral("SPBM")).toString() == goods && valueAt(row, QStringLiteral("ZP")).toString() == Yes
            && m_lines.setRecNo(row + 1))
            m_lines.remove();
}

// Brings the gift of the current line's goods in line with the plan: it creates the gift line when
// the threshold is met, updates it on later runs and removes gift lines when nothing is due. The
// cursor returns to the line it started from.
void DeliveryLines::applyGiftPromotion()
{
    if (m_lines.isEmpty() || m_lines[QStringLiteral("ZP")].asString() == Yes)
        return;
    const QString goods = m_lines[QStringLiteral("SPBM")].asString();
    const QString plan = m_lines[QStringLiteral("ZPCX")].asString();
    // LX "0" selects the plans for single goods; applyAmountPromotion handles those with "1".
    if (goods.isEmpty() || plan.isEmpty() || !m_promotions.isActive()
        || !m_promotions.locate(QStringLiteral("BM;LX"), {plan, QStringLiteral("0")}))
        return;
    const auto number = [this](const char *field) { return m_promotions[QLatin1String(field)].asFloat(); };
    const SingleItemPlan rules{number("MZSL"), number("MZJE"), number("ZSSL"), number("ZSJE"),
                               m_promotions[QStringLiteral("ZPBM")].asString(), number("ZPSL")};
    // Without any threshold the plan has nothing to be measured against and is ignored.
    if (rules.quantityThreshold + rules.amountThreshold == 0)
        return;
    // Posted before summing, so that the sums are taken over stored rows and not over a pending
    // edit.
    postIfEditing(m_lines);
    double quantity = 0, amount = 0;
    for (int row = 0; row < m_lines.recordCount(); ++row) {
        // Counts all lines of the goods, so two lines with SL 3 and 2 reach a threshold of 5. Gift
        // lines stay out, or a gift would help to earn itself.
        if (valueAt(row, QStringLiteral("SPBM")).toString() == goods && valueAt(row, QStringLiteral("ZP")).toString() != Yes) {
            quantity += valueAt(row, QStringLiteral("SL")).toDouble();
            amount += valueAt(row, QStringLiteral("JE")).toDouble();
        }
    }
    const PlanGift gift = SingleItemGift(rules, quantity, amount);
    if (gift.kind == PlanGift::None) {
        removeGiftLines();
        return;
    }
    CursorKeeper keeper(m_lines);
    Quiet quiet(m_state.linesLive);
    if (gift.kind == PlanGift::OtherGoods) {
        db::Dataset giftGoods(&FormDM->MainConnection);
        if (!giftGoods.open(QStringLiteral("select * from BM_SP where BM=:bm"), {{QStringLiteral("bm"), gift.goods}}) || giftGoods.isEmpty())
            return;
        // A gift line from an earlier run is kept with its price, and only its quantity is set
        // again below.
        if (!locateLine([&](int row) {
                return valueAt(row, QStringLiteral("SSSP")).toString() == goods && valueAt(row, QStringLiteral("ZP")).toString() == Yes;
            })) {
            appendOwnedLine(giftGoods, goods, false);
            m_lines[QStringLiteral("JF")].setValue(No);
            m_lines[QStringLiteral("ZP")].setValue(Yes);
            m_lines[QStringLiteral("DZ")].setValue(No);
            // Rate, discount and price go in before the rule is applied, because no handler reacts
            // while the flag is off.
            m_lines[QStringLiteral("RT")].setValue(goodsRate(giftGoods));
            m_lines[QStringLiteral("ZK")].setValue(100);
            m_lines[SalePriceRule].setValue(giftGoods[m_state.priceColumn].value());
            ApplyPriceRule(QStringLiteral("SJ"), m_lines, false, 0, 0);
        }
        m_lines.edit();
        m_lines[QStringLiteral("SL")].setValue(RoundValue(QtyDecimals, {}, gift.quantity));
        m_lines.post();
        return;
    }
    if (!locateLine([&](int row) {
            return valueAt(row, QStringLiteral("SPBM")).toString() == goods && valueAt(row, QStringLiteral("ZP")).toString() == Yes;
        })) {
        // The values are taken before the append, which makes the new, empty line the current one.
        const QVariantList copied = [&] {
            QVariantList values;
            for (int field = 0; field < m_lines.fieldCount(); ++field)
                values << m_lines.field(field).value();
            return values;
        }();
        appendLine();
        m_lines.edit();
        for (int field = 0; field < m_lines.fieldCount(); ++field) {
            const QString name = m_lines.fieldInfo(field).name;
            // ID and XH belong to the new row. Copying XH would give two lines the same number and
            // leave CursorKeeper unable to tell them apart.
            if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0 && name.compare(QLatin1String("XH"), Qt::CaseInsensitive) != 0)
                m_lines.field(field).setValue(copied[field]);
        }
        m_lines[QStringLiteral("ZP")].setValue(Yes);
    }
    m_lines.edit();
    // A quantity gift carries SL with zero amounts. An amount gift is the reverse: SL 0, with the
    // amount in JE and HJ and no tax, so it enters the document's sums without adding goods.
    if (gift.kind == PlanGift::SameGoodsQuantity) {
        m_lines[QStringLiteral("SL")].setValue(RoundValue(QtyDecimals, {}, gift.quantity));
        for (const char *field : {"JE", "SE", "HJ"})
            m_lines[QLatin1String(field)].setValue(0);
    } else {
        const double off = RoundValue(SalesAmountDecimals, {}, gift.amount);
        m_lines[QStringLiteral("SL")].setValue(0);
        m_lines[QStringLiteral("JE")].setValue(off);
        m_lines[QStringLiteral("SE")].setValue(0);
        m_lines[QStringLiteral("HJ")].setValue(off);
    }
    m_lines.post();
}

// Adds up the reductions of all plans with LX "1" and writes them to TJE. Two plans giving 10 and
// 5 make 15. Each plan is judged on the JE of the lines that name it in ZPCX.
void DeliveryLines::applyAmountPromotion()
{
    if (!m_promotions.isActive() || !m_header.isActive() || m_header.isEmpty())
        return;
    double deduction = 0;
    bool anyPlan = false;
    const int kind = m_promotions.fieldIndex(QStringLiteral("LX"));
    for (int plan = 0; plan < m_promotions.recordCount(); ++plan) {
        if (m_promotions.valueAt(plan, kind).toString() != QLatin1String("1"))
            continue;
        anyPlan = true;
        const auto number = [&](const char *field) { return m_promotions.numberAt(plan, m_promotions.fieldIndex(QLatin1String(field))); };
        const QString code = m_promotions.valueAt(plan, m_promotions.fieldIndex(QStringLiteral("BM"))).toString();
        double sum = 0;
        for (int row = 0; row < m_lines.recordCount(); ++row)
            if (valueAt(row, QStringLiteral("ZPCX")).toString() == code)
                sum += valueAt(row, QStringLiteral("JE")).toDouble();
        // Each plan has three pairs of amount and reduction, JE1 with ZS1 and so on; the sum of
        // its lines is measured against them.
        deduction += CombinationReduction({{number("JE1"), number("ZS1")}, {number("JE2"), number("ZS2")}, {number("JE3"), number("ZS3")}}, sum);
    }
    if (!anyPlan)
        return; // a typed deduction stays while no amount plan is in force
    Quiet quiet(m_state.linesLive);
    m_header.edit();
    // As soon as one amount plan exists the value is overwritten, also with 0 when no threshold is
    // met, so a reduction earned earlier disappears again.
    m_header[QStringLiteral("TJE")].setValue(deduction);
    m_header.post();
}

// Keeps one component line per part of the kit on the current line. It runs on each recalculation,
// so it updates the component lines it finds and appends only the missing ones.
void DeliveryLines::expandKit()
{
    if (m_lines.isEmpty() || m_lines[QStringLiteral("KB")].asString() != Yes)
        return;
    const QString kit = m_lines[QStringLiteral("SPBM")].asString();
    db::Dataset components(&FormDM->MainConnection);
    if (kit.isEmpty()
        || !components.open(QStringLiteral("select S.*,K.KBSL from BM_SP S,SP_KB K where S.BM=K.KBBM and K.SPBM=:k order by K.XH"),
                            {{QStringLiteral("k"), kit}})
        || components.isEmpty())
        return;
    postIfEditing(m_lines);
    // Summed over all lines of the kit, because they share their component lines: lines with SL 2
    // and 3 and a KBSL of 4 need 20 of that part.
    double kits = 0;
    for (int row = 0; row < m_lines.recordCount(); ++row)
        if (valueAt(row, QStringLiteral("SPBM")).toString() == kit)
            kits += valueAt(row, QStringLiteral("SL")).toDouble();
    CursorKeeper keeper(m_lines);
    Quiet quiet(m_state.linesLive);
    for (bool more = components.first(); more; more = components.next()) {
        const QString part = components[QStringLiteral("BM")].asString();
        // Both codes must match, so the same part sold on its own or belonging to another kit is
        // left alone.
        if (!locateLine([&](int row) {
                return valueAt(row, QStringLiteral("SSSP")).toString() == kit && valueAt(row, QStringLiteral("SPBM")).toString() == part;
            })) {
            appendOwnedLine(components, kit, true);
        }
        m_lines.edit();
        m_lines[QStringLiteral("RT")].setValue(goodsRate(components));
        // The original price and the quantity are reset before priceComponent, which calculates
        // the amounts from what is on the line.
        m_lines[QStringLiteral("YJ")].clear();
        m_lines[QStringLiteral("YJ_HS")].clear();
        m_lines[QStringLiteral("SL")].setValue(RoundValue(QtyDecimals, {}, kits * components[QStringLiteral("KBSL")].asFloat()));
        m_lines[QStringLiteral("DJ_LSJ")].setValue(components[QStringLiteral("LSJ")].value());
        m_lines[QStringLiteral("DJ_ZDJ")].setValue(components[QStringLiteral("ZDJ")].value());
        priceComponent(components, part);
        m_lines.post();
    }
}

// --- totals -----------------------------------------------------------------------------------

void DeliveryLines::recalcTotals(bool withPromotions)
{
    if (!m_lines.isActive())
        return;
    // The order matters. Gift lines must be in place before the amount plans add up JE, and
    // component lines before the totals. Each step puts the cursor back, so the next one sees the
    // line that was changed. Their writes are silent and do not lead back here.
    if (withPromotions && options.promotions() && !m_lines.isEmpty()) {
        applyGiftPromotion();
        applyAmountPromotion();
        expandKit();
    }
    totalsWalk();
}

// Derives cost, margin and discount for each line with goods, sums them into m_totals and then
// writes the header. The edited line is posted first, because the walk leaves it.
void DeliveryLines::totalsWalk()
{
    postIfEditing(m_lines);
    LineTotals sums;
    CursorKeeper keeper(m_lines);
    Quiet quiet(m_state.linesLive);
    for (bool more = m_lines.first(); more; more = m_lines.next()) {
        if (m_lines[QStringLiteral("SPBM")].asString().isEmpty())
            continue;
        const auto v = [this](const char *field) { return m_lines[QLatin1String(field)].asFloat(); };
        // With CBJJ 6, SL 5 and JE 45 the cost is 30 and the margin 15. An original price YJ of 10
        // gives 50 - 45 = 5 as discount.
        const double cost = RoundMoney(QStringLiteral("销售成本"), v("CBJJ") * v("SL"));
        const double margin = RoundMoney(QStringLiteral("销售毛利"), v("JE") - cost);
        const double discount = RoundMoney({}, v("YJ") * v("SL")) - v("JE");
        const bool gift = m_lines[QStringLiteral("ZP")].asString() == Yes;
        // A line at ZK 100 shows no discount even when YJ lies above its price. A gift or a
        // negative difference shows none either, and ZKJE is then empty rather than 0.
        const bool showsDiscount = !gift && v("ZK") != 100 && discount > 0;
        m_lines.edit();
        // Cost and margin are not stored on an order's lines, though they still enter the sums.
        if (!options.ordered) {
            m_lines[QStringLiteral("XSCB")].setValue(cost);
            m_lines[QStringLiteral("XSML")].setValue(margin);
        }
        m_lines[QStringLiteral("ZKJE")].setValue(showsDiscount ? QVariant(RoundStored(discount)) : QVariant());
        m_lines.post();
        sums.quantity += v("SL");
        sums.packs += v("JS");
        sums.loose += v("SS");
        sums.amount += v("JE");
        sums.tax += v("SE");
        sums.total += v("HJ");
        sums.cost += cost;
        sums.margin += margin;
        sums.discount += showsDiscount ? discount : 0;
        // Measured against the retail price: DJ_LSJ 12, SL 5 and JE 45 save 15. Returns are left
        // out, as fillFromGoods gives their lines no retail price.
        if (!options.returned)
            sums.saving += RoundMoney({}, v("DJ_LSJ") * v("SL")) - v("JE");
        if (m_lines[QStringLiteral("DZ")].asString() != Yes)
            sums.nonDiscountAmount += v("JE");
        // Skips the rest of the loop body, so anything that must count for all lines has to stand
        // above this test.
        if (m_lines[QStringLiteral("JF")].asString() != Yes)
            continue;
        const QString rule = m_lines[QStringLiteral("JFGZ")].asString();
        // A line earns either by its own rule or through the general base, never both. SalePoints
        // later converts the base and adds the rule points.
        if (HasPointsRule(rule))
            sums.rulePoints += RulePoints(rule, v("JE"), v("SL"), margin);
        else
            sums.pointsBase += v("JE");
    }
    // Kept even when there is no header row to write to.
    m_totals = sums;
    if (!m_header.isActive() || m_header.isEmpty())
        return;
    m_header.edit();
    // An order keeps the first six; a return has no saving.
    const std::tuple<const char *, const char *, double> headerSums[] = {
        {"ZSL", "总数量", sums.quantity}, {"ZJS", "总件数", sums.packs},   {"ZSS", "总散数", sums.loose},
        {"ZJE", "总金额", sums.amount},   {"ZSE", "总税额", sums.tax},     {"ZHJ", "总合计", sums.total},
        {"ZZK", "总折扣", sums.discount}, {"ZCB", "总成本", sums.cost},    {"ZML", "总毛利", sums.margin},
        {"YHE", "优惠额", sums.saving}};
    // Takes the first entries of the array, so their order is part of the rule: a sum placed among
    // the first six is also written to orders, and only the last one is withheld from returns.
    const int kept = options.ordered ? 6 : options.returned ? 9 : 10;
    for (int index = 0; index < kept; ++index) {
        const auto &[field, label, value] = headerSums[index];
        m_header[QLatin1String(field)].setValue(RoundMoney(QString::fromUtf8(label), value));
    }
    m_header.post();
    // Called while the scope objects are still alive: linesLive is false and the line cursor is
    // still where the walk ended, so the callback must not rely on the current line.
    if (totalsWritten)
        totalsWritten();
}

// Has to run while the line to be deleted is still the current one, since its goods and plan are
// read from there. Afterwards the cursor is back on that line, ready for the delete.
void DeliveryLines::beforeDelete()
{
    removeGiftLines();
}
