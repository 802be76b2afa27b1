/*
 * Fills the open lines of a delivery, return or order from rows that exist elsewhere, either by
 * completing imported lines in place or by copying the lines of a stored document. The walks hold
 * state.linesLive at false, so the change handlers that DeliveryLines hooks to the fields stay
 * idle, and the helpers here call the pack, price and amount routines themselves. Copied lines go
 * through editFreeLine, which picks the row to write, and then take their warehouse, cost and bin
 * in an order where later steps read what earlier ones wrote. Failed reads come back as an Outcome
 * with the connection's or dataset's message, and the rollback object restores the flag on each
 * exit.
 */
#include "sales/DeliveryLineSources.h"

#include "core/LineArithmetic.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "sales/DeliveryLines.h"

#include <QScopedValueRollback>

namespace {

// Paired by position with GoodsColumns: fillEmptyGoodsFields walks both lists with one index, so
// index 0 fills SPBM from BM and index 1 SPTM from TM. An entry added to one list needs its
// partner at the same place in the other.
const QStringList GoodsFields = {QStringLiteral("SPBM"), QStringLiteral("SPTM"), QStringLiteral("SPMC"), QStringLiteral("SX01"),
                                 QStringLiteral("SX02"),  QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW")};
// The goods columns of BM_SP behind the line's goods fields, in their order.
const QStringList GoodsColumns = {QStringLiteral("BM"),   QStringLiteral("TM"),   QStringLiteral("MC"),   QStringLiteral("SX01"),
                                  QStringLiteral("SX02"), QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW")};
// What a copied line takes from its source as it stands (the quantity comes from the kind's column).
const QStringList CopiedFields = {
    QStringLiteral("SPBM"), QStringLiteral("SPTM"),   QStringLiteral("SPMC"), QStringLiteral("SX01"),   QStringLiteral("SX02"),
    QStringLiteral("SX03"), QStringLiteral("SX04"),   QStringLiteral("JLDW"), QStringLiteral("JFGZ"),   QStringLiteral("YJ"),
    QStringLiteral("YJ_HS"), QStringLiteral("ZK"),    QStringLiteral("DJ"),   QStringLiteral("DJ_HS"),  QStringLiteral("DJ_LSJ"),
    QStringLiteral("DJ_ZDJ"), QStringLiteral("JE"),   QStringLiteral("RT"),   QStringLiteral("SE"),     QStringLiteral("HJ"),
    QStringLiteral("ZP"),   QStringLiteral("DZ"),     QStringLiteral("JF"),   QStringLiteral("DEF1"),   QStringLiteral("DEF2"),
    QStringLiteral("DEF3"), QStringLiteral("DEF4"),   QStringLiteral("DEF5")};

double number(db::Dataset &set, const QString &field)
{
    return set[field].asFloat();
}

QString text(db::Dataset &set, const QString &field)
{
    return set[field].asString();
}

// found tells a missing stock row apart from a row whose cost is 0; the cost alone cannot.
struct StockRow {
    WarehouseChoice warehouse;
    double cost = 0;
    bool found = false;
};

// The first stock row of the goods in the stock department, by warehouse code.
Result<StockRow> firstStockRow(db::Connection &connection, const QString &stockDept, const QString &goods)
{
    // When no row comes back the callback does not run and this default is returned as a success
    // with found false. Only a failed statement gives a failure.
    StockRow first;
    const QString sql = connection.limitSql(
        QStringLiteral("select CKBM,CKMC,CBJJ from KC_KCDTB where BMBM=? and SPBM=? order by CKBM"), 1);
    if (!connection.execPositional(sql, {stockDept, goods}, [&](const db::BoundRow &row) {
            first = {{row.text(0), row.text(1)}, row.number(2), true};
        }))
        return Outcome::failure(connection.lastError());
    return first;
}

// By code, else by barcode.
Outcome openGoods(db::Dataset &goods, const QString &code, const QString &barcode)
{
    // The barcode is used only when the code is empty. A code that matches nothing is not tried
    // again by barcode.
    const bool byCode = !code.isEmpty();
    return goods.open(byCode ? QStringLiteral("select * from BM_SP where BM=:v") : QStringLiteral("select * from BM_SP where TM=:v"),
                      {{QStringLiteral("v"), byCode ? code : barcode}})
               ? Outcome()
               : Outcome::failure(goods.lastError());
}

void fillEmptyGoodsFields(db::Dataset &lines, db::Dataset &goods)
{
    // Only empty fields are filled, so a line imported with a barcode and its own name gets its
    // SPBM from the goods but keeps that name.
    for (int field = 0; field < GoodsFields.size(); ++field)
        if (text(lines, GoodsFields[field]).isEmpty())
            lines[GoodsFields[field]].setValue(goods[GoodsColumns[field]].value());
    if (number(lines, QStringLiteral("MJSL")) == 0)
        lines[QStringLiteral("MJSL")].setValue(goods[QStringLiteral("MJSL")].value());
}

// Fills in whichever side the import left out. With SL 24 and no packs the packs follow SL; with
// SL 0 and SS 5 the quantity follows the packs. When both are present, or both are zero, the line
// stays as imported.
void syncImportedPacks(db::Dataset &lines)
{
    const double packs = number(lines, QStringLiteral("JS")) + number(lines, QStringLiteral("SS"));
    const double quantity = number(lines, QStringLiteral("SL"));
    if (quantity > 0 && packs == 0)
        SyncPackQuantities(QStringLiteral("SL"), lines);
    else if (quantity == 0 && packs > 0)
        SyncPackQuantities(QStringLiteral("SS"), lines);
}

// JE 100 with SE 13 and no HJ gives HJ 113, while a line that has both JE and HJ is left alone.
// Only a line with JE 0 is priced, which is why the quantity has to be settled by
// syncImportedPacks first.
void priceImportedLine(db::Dataset &lines, const DeliveryState &state)
{
    const double amount = number(lines, QStringLiteral("JE"));
    if (amount != 0 && number(lines, QStringLiteral("HJ")) == 0)
        lines[QStringLiteral("HJ")].setValue(RoundMoney(QStringLiteral("价税合计"), amount + number(lines, QStringLiteral("SE"))));
    else if (amount == 0)
        ApplyPriceRule(QStringLiteral("SJ"), lines, true, DefaultTaxRate, state.headerDiscount);
}

void setWarehouse(db::Dataset &lines, const WarehouseChoice &warehouse)
{
    lines[QStringLiteral("CKBM")].setValue(warehouse.code);
    lines[QStringLiteral("CKMC")].setValue(warehouse.name);
}

// Expects the line in edit and leaves posting or cancelling to the caller. Goods that are not on
// file are no failure: the line keeps its imported fields and still goes through packs, price,
// stock and bin.
Outcome completeLine(db::Connection &connection, db::Dataset &lines, const DeliveryState &state)
{
    db::Dataset goods(&connection);
    if (const Outcome opened = openGoods(goods, text(lines, QStringLiteral("SPBM")), text(lines, QStringLiteral("SPTM")));
        !opened)
        return opened;
    const bool found = !goods.isEmpty();
    if (found)
        fillEmptyGoodsFields(lines, goods);
    // Read after the goods have filled the line, because a line imported by barcode alone has no
    // SPBM before that.
    const QString code = text(lines, QStringLiteral("SPBM"));
    syncImportedPacks(lines);
    priceImportedLine(lines, state);
    const Result<StockRow> stock = firstStockRow(connection, state.stockDept, code);
    if (!stock)
        return stock.outcome();
    // A stock row's cost counts even when it is 0; the goods' JJ is used only when there is no
    // stock row, and 0 when there are no goods either.
    lines[QStringLiteral("CBJJ")].setValue(stock.value().found ? stock.value().cost : (found ? number(goods, QStringLiteral("JJ")) : 0));
    // A warehouse from the import stays. The false keeps state.lastWarehouse out of the choice, so
    // the line may end up without a warehouse.
    if (text(lines, QStringLiteral("CKBM")).isEmpty())
        setWarehouse(lines, stock.value().found ? stock.value().warehouse
                                                : FallbackWarehouse(state, found ? text(goods, QStringLiteral("CCTJ")) : QString(), false));
    // the bin of the line's own warehouse: a department keeps one per warehouse
    lines[QStringLiteral("HWBH")].setValue(BinNumber(state.stockDept, text(lines, QStringLiteral("CKBM")), code,
                                                     found ? text(goods, QStringLiteral("HWBH")) : QString(), connection));
    return {};
}

// An order's department and customer must be the delivery's.
Outcome orderAccepted(db::Connection &connection, db::Dataset &header, const QString &id)
{
    db::Dataset order(&connection);
    if (!order.open(QStringLiteral("select * from XDD_ZB where ID=:id"), {{QStringLiteral("id"), id}}))
        return Outcome::failure(order.lastError());
    // Runs before CopySaleSourceLines writes anything, so a refusal leaves the delivery as it was.
    // If both department and customer differ, the department's message is the one returned.
    if (text(order, QStringLiteral("BMBM")) != text(header, QStringLiteral("BMBM")))
        return Outcome::failure(QStringLiteral("该销售出库单中[部门]与销售订货单中的[部门]不一致！"));
    if (text(order, QStringLiteral("DWBM")) != text(header, QStringLiteral("DWBM")))
        return Outcome::failure(QStringLiteral("该销售出库单中[客户]与销售订货单中的[客户]不一致！"));
    return {};
}

// The current line while it holds no goods, else a new one; in edit.
void editFreeLine(db::Dataset &header, db::Dataset &lines)
{
    // Looks only at the current line and does not search for a free one elsewhere. During a copy
    // the line just filled holds goods, so the next call appends.
    if (lines.isEmpty() || !text(lines, QStringLiteral("SPBM")).isEmpty())
        AppendDeliveryLine(lines, text(header, QStringLiteral("ID")));
    lines.edit();
}

// Copies the stored values first and then overwrites quantity, cost, packs, warehouse and bin. On
// failure the line is still in edit, and the caller cancels it.
Outcome copyLine(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const DeliveryState &state, db::Dataset &source,
                 const QString &quantityField)
{
    editFreeLine(header, lines);
    // A field that either dataset lacks is skipped, so one list serves both source tables.
    for (const QString &field : CopiedFields)
        if (source.fieldIndex(field) >= 0 && lines.fieldIndex(field) >= 0)
            lines[field].setValue(source[field].value());
    const double quantity = number(source, quantityField);
    lines[QStringLiteral("SL")].setValue(quantity);
    // An order line with SL 10 and WFSL 4 brings the amounts of 10, so they are recomputed for 4.
    // For a delivery both sides read SL, and the stored amounts stay untouched.
    if (quantity != number(source, QStringLiteral("SL"))) { // part of an order: the amounts of what is delivered
        // A flag of its own, because state.linesLive is off during the copy.
        bool calculate = true;
        CalcDocLine(QStringLiteral("SL"), lines, calculate, LineSide::Sales);
    }
    const QString code = text(lines, QStringLiteral("SPBM"));
    db::Dataset goods(&connection);
    const Result<StockRow> stock = firstStockRow(connection, state.stockDept, code);
    if (!stock)
        return stock.outcome();
    if (!goods.open(QStringLiteral("select CCTJ,HWBH,JJ,MJSL from BM_SP where BM=:code"), {{QStringLiteral("code"), code}}))
        return Outcome::failure(goods.lastError());
    const double cost = stock.value().cost;
    // A cost of 0 means either no stock row or a row without cost; both take the goods' JJ when
    // negative stock is allowed.
    lines[QStringLiteral("CBJJ")].setValue(cost == 0 && AllowNegativeStock ? number(goods, QStringLiteral("JJ")) : cost);
    // The pack size goes in before the packs are derived from SL, and the warehouse below before
    // the bin, since BinNumber is given the CKBM just written.
    lines[QStringLiteral("MJSL")].setValue(goods[QStringLiteral("MJSL")].value());
    SyncPackQuantities(QStringLiteral("SL"), lines);
    setWarehouse(lines, stock.value().found ? stock.value().warehouse : FallbackWarehouse(state, text(goods, QStringLiteral("CCTJ")), true));
    lines[QStringLiteral("HWBH")].setValue(
        BinNumber(state.stockDept, text(lines, QStringLiteral("CKBM")), code, text(goods, QStringLiteral("HWBH")), connection));
    lines.post();
    return {};
}

} // namespace

// Stops at the first line that fails. Only that line's edits are cancelled: the lines before it
// stay completed and the cursor stays on the failing one.
Outcome CompleteImportedSaleLines(db::Connection &connection, db::Dataset &lines, DeliveryState &state)
{
    const QScopedValueRollback quiet(state.linesLive, false);
    for (lines.first(); !lines.eof(); lines.next()) {
        if (text(lines, QStringLiteral("SPBM")).isEmpty() && text(lines, QStringLiteral("SPTM")).isEmpty())
            continue;
        lines.edit();
        if (const Outcome completed = completeLine(connection, lines, state); !completed) {
            lines.cancel();
            return completed;
        }
        lines.post();
    }
    lines.first();
    return {};
}

// Any value other than Order is treated as a delivery.
SaleLineSourceKind SourceKindOf(SaleLineSource source)
{
    if (source == SaleLineSource::Order)
        return {QStringLiteral("XDD_MX"), QStringLiteral("WFSL"), QStringLiteral("销售订货单"), QStringLiteral("XDD_ZB")};
    return {QStringLiteral("XSD_MX"), QStringLiteral("SL"), QStringLiteral("销售出库单"), DeliveryHeaderTable};
}

// The order check and the read of the source lines come before the first write, so a failure in
// either leaves the header alone. A failure during the walk keeps ID_DHD and the lines already
// copied.
Outcome CopySaleSourceLines(db::Connection &connection, db::Dataset &header, db::Dataset &lines, DeliveryState &state,
                            SaleLineSource source, const QString &id)
{
    const bool fromOrder = source == SaleLineSource::Order;
    if (fromOrder)
        if (const Outcome accepted = orderAccepted(connection, header, id); !accepted)
            return accepted;
    const SaleLineSourceKind kind = SourceKindOf(source);
    db::Dataset sourceLines(&connection);
    // the table is one of the two constants of SourceKindOf
    if (!sourceLines.open(QStringLiteral("select * from %1 where ID=:id order by XH").arg(kind.lineTable), {{QStringLiteral("id"), id}}))
        return Outcome::failure(sourceLines.lastError());
    header.edit();
    // The null for a delivery removes the ID_DHD that an order copied earlier may have left.
    header[QStringLiteral("ID_DHD")].setValue(fromOrder ? QVariant(id) : QVariant());
    header.post();
    const QScopedValueRollback quiet(state.linesLive, false);
    for (sourceLines.first(); !sourceLines.eof(); sourceLines.next())
        if (const Outcome copied = copyLine(connection, header, lines, state, sourceLines, kind.quantityField); !copied) {
            lines.cancel();
            return copied;
        }
    lines.first();
    return {};
}

namespace {

// What a returned line takes from the delivery's line as it was sold.
const QStringList ReturnedFields = {
    QStringLiteral("SPBM"), QStringLiteral("SPTM"), QStringLiteral("SPMC"), QStringLiteral("SX01"), QStringLiteral("SX02"),
    QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW"), QStringLiteral("MJSL"), QStringLiteral("JFGZ"),
    QStringLiteral("JS"),   QStringLiteral("SS"),   QStringLiteral("SL"),   QStringLiteral("YJ"),   QStringLiteral("YJ_HS"),
    QStringLiteral("ZK"),   QStringLiteral("DJ"),   QStringLiteral("DJ_HS"), QStringLiteral("JE"),  QStringLiteral("RT"),
    QStringLiteral("SE"),   QStringLiteral("HJ"),   QStringLiteral("CBJJ"), QStringLiteral("ZP"),   QStringLiteral("DZ"),
    QStringLiteral("JF")};

} // namespace

// Works in the order header, customer, lines: the customer is reopened on the DWBM just posted,
// and no line is written until that customer is found.
Outcome CopyDeliveryIntoReturn(db::Connection &connection, db::Dataset &header, db::Dataset &lines, db::Dataset &customer,
                               DeliveryState &state, const QString &deliveryId)
{
    const db::Params key{{QStringLiteral("id"), deliveryId}};
    db::Dataset delivery(&connection);
    if (!delivery.open(QStringLiteral("select DWBM,DWMC,BMBM,BMMC,JBRBM,JBRMC from XSD_ZB where ID=:id"), key))
        return Outcome::failure(delivery.lastError());
    // An unknown delivery counts as success and changes nothing.
    if (delivery.isEmpty())
        return {};
    const QString deliveryStockDept = StockDeptOf(text(delivery, QStringLiteral("BMBM")));
    // Decides two things below: whether department and handler are taken over, and whether the
    // lines may keep the warehouses they were sold from.
    const bool sameStock = deliveryStockDept == state.stockDept;
    header.edit();
    for (const char *field : {"DWBM", "DWMC", "BMBM", "BMMC", "JBRBM", "JBRMC"}) {
        const QString name = QString::fromLatin1(field);
        // The prefix lets DWBM and DWMC through in both cases; the other four fields need the same
        // stock department.
        if (sameStock || name.startsWith(QLatin1String("DW")))
            header[name].setValue(delivery[name].value());
    }
    header.post();
    if (!customer.open(QStringLiteral("select * from BM_WLDW where BM=:bm"), {{QStringLiteral("bm"), text(header, QStringLiteral("DWBM"))}}))
        return Outcome::failure(customer.lastError());
    if (customer.isEmpty())
        return Outcome::failure(ReferenceCustomerMissing);
    db::Dataset sold(&connection);
    // The inner join drops lines whose goods are no longer in BM_SP and adds CCTJ, which
    // DefaultWarehouse needs below.
    if (!sold.open(QStringLiteral("select M.*,S.CCTJ from XSD_MX M,BM_SP S where M.ID=:id and M.SPBM=S.BM order by M.XH"), key))
        return Outcome::failure(sold.lastError());
    const QScopedValueRollback quiet(state.linesLive, false);
    // Starts at the end, so that a free last line is used first and new lines follow it.
    lines.last();
    for (sold.first(); !sold.eof(); sold.next()) {
        editFreeLine(header, lines);
        // No check for missing fields here, unlike copyLine: each name in ReturnedFields must
        // exist in both datasets.
        for (const QString &field : ReturnedFields)
            lines[field].setValue(sold[field].value());
        const WarehouseChoice ownWarehouse{text(sold, QStringLiteral("CKBM")), text(sold, QStringLiteral("CKMC"))};
        setWarehouse(lines, !state.fixedWarehouse.code.isEmpty() ? state.fixedWarehouse
                            : sameStock                         ? ownWarehouse
                                                                : DefaultWarehouse(state.stockDept, text(sold, QStringLiteral("CCTJ"))));
        lines.post();
    }
    lines.first();
    return {};
}

Outcome CopyOrderIntoOrder(db::Connection &connection, db::Dataset &header, db::Dataset &lines, DeliveryState &state,
                           const QString &orderId)
{
    db::Dataset ordered(&connection);
    if (!ordered.open(QStringLiteral("select * from XDD_MX where ID=:id order by XH"), {{QStringLiteral("id"), orderId}}))
        return Outcome::failure(ordered.lastError());
    const QScopedValueRollback quiet(state.linesLive, false);
    lines.last();
    for (ordered.first(); !ordered.eof(); ordered.next()) {
        editFreeLine(header, lines);
        // The four added fields are missing from CopiedFields because copyLine derives them
        // itself. Here they are taken as stored.
        for (const QString &field : CopiedFields + QStringList{QStringLiteral("MJSL"), QStringLiteral("SL"), QStringLiteral("JS"), QStringLiteral("SS")})
            lines[field].setValue(ordered[field].value());
        // The open quantity restarts at the full quantity: a stored line with SL 10 and WFSL 3
        // gives WFSL 10 in the new order.
        lines[QStringLiteral("WFSL")].setValue(ordered[QStringLiteral("SL")].value());
        lines[QStringLiteral("YFSL")].clear();
        lines.post();
    }
    lines.first();
    return {};
}

// The entry mode Picked makes putGoodsOnLine write over the current line, so a line with other
// goods must first be left through editFreeLine. When the pack is on the current line, the part
// replaces it. The live flag is not cleared here, so the usual pricing and totals run.
LineEntry PutSplitPartOnLine(DeliveryLines &rules, db::Dataset &header, db::Dataset &lines, const PackSplitDone &split)
{
    if (split.packGoods.isEmpty())
        return {LineEntry::Cancelled, {}};
    if (lines.isEmpty() || text(lines, QStringLiteral("SPBM")) != split.packGoods)
        editFreeLine(header, lines);
    return rules.putGoodsOnLine(split.firstPartGoods, LineEntryMode::Picked);
}
