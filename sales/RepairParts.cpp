/*
 * Looks up goods and their stock for a repair order, fills and prices a line from them, and saves
 * the lines together with their stock movement and the order's totals. A found goods row and the
 * PartSource built from the stock rows go onto the current line. CheckRepairLines has to run
 * before a save, since SaveRepairParts writes the lines as they stand and takes the part names
 * from that check. The save recomputes costs in memory first, then does its database work in one
 * transaction.
 */
#include "sales/RepairParts.h"

#include "core/Rounding.h"
#include "core/StockPosting.h"
#include "platform/db/SqlText.h"

namespace {

// The insert list, the parameter markers and the dataset fields read by replaceLines all come from
// these names, so each must exist both in WXD_MX and in the lines dataset. A column left out is
// lost at a save, because the stored rows are deleted and written anew.
const QStringList LineColumns{QStringLiteral("ID"),   QStringLiteral("XH"),   QStringLiteral("SPBM"), QStringLiteral("SPMC"),
                              QStringLiteral("SX01"), QStringLiteral("SX02"), QStringLiteral("SX03"), QStringLiteral("SX04"),
                              QStringLiteral("JLDW"), QStringLiteral("SL"),   QStringLiteral("DJ"),   QStringLiteral("JE"),
                              QStringLiteral("CBJJ"), QStringLiteral("XSCB"), QStringLiteral("XSML"), QStringLiteral("CKBM"),
                              QStringLiteral("CKMC")};
constexpr int PartNamesInMeasures = 3;
constexpr int MeasuresWidth = 250;
// These two texts both build the generated measures and recognise them at the next save; with
// either changed, texts already stored would count as typed and no longer follow the parts.
const QString MeasuresStart = QStringLiteral("更换");
const QString MeasuresEnd = QStringLiteral("等配件");

Result<double> rounded(const QString &label, double value)
{
    const CheckedRound round = RoundValueChecked(2, label, value);
    if (!round.fault.isEmpty())
        return Outcome::failure(round.fault);
    return round.value;
}

void editing(db::Dataset &dataset)
{
    if (dataset.state() == db::DatasetState::Browse)
        dataset.edit();
}

bool isEmpty(const WarehouseChoice &warehouse)
{
    return warehouse.code.isEmpty();
}

// The stored lines replaced by the window's, written as they stand.
bool replaceLines(db::Connection &connection, const QString &orderId, db::Dataset &lines)
{
    // Deleting first lets lines dropped or renumbered in the window disappear without comparing
    // old and new rows. It relies on the caller's transaction: a failed insert below would
    // otherwise leave the order with part of its lines.
    if (!connection.exec(QStringLiteral("delete from WXD_MX where ID=:ID"), {{QStringLiteral("ID"), orderId}}))
        return false;
    QStringList markers;
    for (const QString &column : LineColumns)
        markers << QLatin1Char(':') + column;
    const QString insert = QStringLiteral("insert into WXD_MX (") + LineColumns.join(QLatin1Char(',')) + QStringLiteral(") values (") +
                           markers.join(QLatin1Char(',')) + QLatin1Char(')');
    for (int row = 0; row < lines.recordCount(); ++row) {
        db::Params params;
        for (const QString &column : LineColumns)
            params.insert(column, lines.valueAt(row, lines.fieldIndex(column)));
        if (!connection.exec(insert, params))
            return false;
    }
    return true;
}

struct StoredOrder {
    QString dept;
    QString measures;
    // Tells a missing order from one whose department and measures are both empty.
    bool found = false;
};

// The order row read and locked inside the save's transaction.
Result<StoredOrder> lockOrder(db::Connection &connection, const QString &orderId)
{
    StoredOrder order;
    if (!connection.forEachRow(QStringLiteral("select BMBM,WXCS from WXD_ZB where ID=:ID") + connection.forUpdateSql(),
                               {{QStringLiteral("ID"), orderId}}, [&](const db::Row &row) {
                                   order = {row.value(0).toString(), row.value(1).toString(), true};
                               }))
        return Outcome::failure(connection.lastError());
    if (!order.found)
        return Outcome::failure(QStringLiteral("该维修单不存在！"));
    return order;
}

Outcome writeOrderTotals(db::Connection &connection, const QString &orderId, const RepairTotals &totals, const QString &measures)
{
    const Result<double> quantity = rounded(QStringLiteral("总数量"), totals.quantity);
    const Result<double> amount = rounded(QStringLiteral("总金额"), totals.amount);
    const Result<double> cost = rounded(QStringLiteral("总成本"), totals.cost);
    const Result<double> margin = rounded(QStringLiteral("总毛利"), totals.margin);
    // The four are checked before the update, so one refused total leaves the row unwritten; with
    // several refused, the first in this order is reported.
    for (const Result<double> *total : {&quantity, &amount, &cost, &margin}) {
        if (!*total)
            return total->outcome();
    }
    // ZHJ, YJS and WJS share the parameter due and so equal ZJE after each save, whatever they
    // held before.
    if (!connection.exec(QStringLiteral("update WXD_ZB set ZSL=:zsl,ZJE=:zje,ZCB=:zcb,ZML=:zml,ZHJ=:due,YJS=:due,WJS=:due,"
                                        "WXCS=:wxcs where ID=:ID"),
                         {{QStringLiteral("zsl"), quantity.value()},
                          {QStringLiteral("zje"), amount.value()},
                          {QStringLiteral("zcb"), cost.value()},
                          {QStringLiteral("zml"), margin.value()},
                          {QStringLiteral("due"), amount.value()},
                          {QStringLiteral("wxcs"), measures},
                          {QStringLiteral("ID"), orderId}}))
        return Outcome::failure(connection.lastError());
    return {};
}

} // namespace

Outcome FindPartGoods(db::Dataset &goods, const QString &stockDept, const QString &text, bool typed, bool allowNegative)
{
    // With stock rows of 5 and -2 the left join gives SL 3 and also keeps goods without a stock
    // row, whose SL is null; the inner join counts just the rows above 0, gives 5, and drops goods
    // that have none. The parenthesis opened after where is closed below, so the enabled test
    // applies to a match by code and to one by initials alike.
    QString sql = QStringLiteral("select * from BM_SP S") +
                  (allowNegative ? QStringLiteral(" left join") : QStringLiteral(" inner join")) +
                  QStringLiteral(" (select SPBM,sum(KYSL) as SL from KC_KCDTB where BMBM=:dept") +
                  (allowNegative ? QString() : QStringLiteral(" and KYSL>0")) +
                  QStringLiteral(" group by SPBM) K on S.BM=K.SPBM where (S.BM=:code");
    db::Params params{{QStringLiteral("dept"), stockDept}, {QStringLiteral("code"), text}, {QStringLiteral("enabled"), QStringLiteral("T")}};
    if (typed) {
        sql += QStringLiteral(" or S.JP like :pattern") + db::likeEscapeSql();
        params.insert(QStringLiteral("pattern"), QString(QLatin1Char('%') + db::likeText(text, false) + QLatin1Char('%')));
    }
    if (!goods.open(sql + QStringLiteral(") and S.QY_FLAG=:enabled order by S.LB,S.BM"), params))
        return Outcome::failure(goods.lastError());
    return {};
}

Outcome OpenPartStockRows(db::Dataset &stockRows, const QString &stockDept, const QString &goods)
{
    if (!stockRows.open(QStringLiteral("select * from KC_KCDTB where BMBM=:dept and SPBM=:goods and KYSL>0 order by CKBM"),
                        {{QStringLiteral("dept"), stockDept}, {QStringLiteral("goods"), goods}}))
        return Outcome::failure(stockRows.lastError());
    return {};
}

PartSource PartSourceOf(db::Dataset &stockRows, const WarehouseFallback &fallback, double purchasePrice, bool allowNegative)
{
    PartSource source;
    // The current stock row wins over the fallbacks, so the cursor position matters:
    // OpenPartStockRows sorts by warehouse, and straight after opening this is the first warehouse
    // with available stock.
    if (stockRows.isActive() && !stockRows.isEmpty()) {
        source.warehouse = {stockRows[QStringLiteral("CKBM")].asString(), stockRows[QStringLiteral("CKMC")].asString()};
        source.cost = stockRows[QStringLiteral("CBJJ")].asFloat();
    } else {
        // The order of the list is the priority. With no department default, a storage default 02
        // and a last used 05, 02 is taken and 05 is not looked at. When all are empty the
        // warehouse stays empty, and CheckRepairLines later stops on that line.
        for (const WarehouseChoice *choice : {&fallback.departmentDefault, &fallback.forStorage, &fallback.lastUsed}) {
            if (!isEmpty(*choice)) {
                source.warehouse = *choice;
                break;
            }
        }
    }
    // This also covers a stock row whose CBJJ is 0, not just a missing row.
    if (allowNegative && source.cost == 0)
        source.cost = purchasePrice;
    return source;
}

void PutPartOnLine(db::Dataset &lines, db::Dataset &goods, const PartSource &source)
{
    editing(lines);
    lines[QStringLiteral("SPBM")].setValue(goods[QStringLiteral("BM")].value());
    lines[QStringLiteral("SPMC")].setValue(goods[QStringLiteral("MC")].value());
    for (const char *field : {"SX01", "SX02", "SX03", "SX04", "JLDW"})
        lines[QString::fromLatin1(field)].setValue(goods[QString::fromLatin1(field)].value());
    // SL and DJ both have to be set before the pricing at the end, which multiplies what the line
    // holds.
    lines[QStringLiteral("SL")].setValue(1);
    lines[QStringLiteral("CKBM")].setValue(source.warehouse.code);
    lines[QStringLiteral("CKMC")].setValue(source.warehouse.name);
    lines[QStringLiteral("CBJJ")].setValue(source.cost);
    lines[QStringLiteral("DJ")].setValue(goods[QStringLiteral("LSJ")].value());
    (void)PriceRepairLine(lines);
}

Outcome PriceRepairLine(db::Dataset &lines)
{
    // The amount is worked out before the line is touched, so a refused one leaves JE and the
    // dataset's state as they were. SL 0.7 at DJ 1.23 gives 0.861, stored as 0.86.
    const Result<double> amount = rounded(QStringLiteral("金额"), lines[QStringLiteral("SL")].asFloat() * lines[QStringLiteral("DJ")].asFloat());
    if (!amount)
        return amount.outcome();
    editing(lines);
    lines[QStringLiteral("JE")].setValue(amount.value());
    return {};
}

double PartCost(db::Connection &connection, const QString &stockDept, const QString &warehouse, const QString &goods)
{
    return connection
        .scalar(QStringLiteral("select CBJJ from KC_KCDTB where BMBM=:dept and CKBM=:warehouse and SPBM=:goods"),
                {{QStringLiteral("dept"), stockDept}, {QStringLiteral("warehouse"), warehouse}, {QStringLiteral("goods"), goods}})
        .toDouble();
}

Result<RepairTotals> SumRepairLines(db::Dataset &lines, bool recomputeCosts)
{
    const int field[] = {lines.fieldIndex(QStringLiteral("SL")), lines.fieldIndex(QStringLiteral("JE")),
                         lines.fieldIndex(QStringLiteral("CBJJ")), lines.fieldIndex(QStringLiteral("XSCB")),
                         lines.fieldIndex(QStringLiteral("XSML"))};
    // The names are bound by position, so their order must match the array above.
    const auto [quantityAt, amountAt, unitCostAt, costAt, marginAt] = field;
    RepairTotals totals;
    for (int row = 0; row < lines.recordCount(); ++row) {
        const double quantity = lines.numberAt(row, quantityAt), amount = lines.numberAt(row, amountAt);
        if (recomputeCosts) {
            const Result<double> cost = rounded(QStringLiteral("销售成本"), lines.numberAt(row, unitCostAt) * quantity);
            if (!cost)
                return cost.outcome();
            // The margin is taken from the rounded cost, so cost and margin add up to the amount
            // again: JE 10, CBJJ 3.333 and SL 2 give XSCB 6.67 and XSML 3.33.
            const Result<double> margin = rounded(QStringLiteral("销售毛利"), amount - cost.value());
            if (!margin)
                return margin.outcome();
            // Rows that already hold the value are left untouched. A null reads as 0 here, so a
            // computed 0 needs the separate null test to be stored.
            if (lines.numberAt(row, costAt) != cost.value() || lines.valueAt(row, costAt).isNull())
                lines.setValueAt(row, costAt, cost.value());
            if (lines.numberAt(row, marginAt) != margin.value() || lines.valueAt(row, marginAt).isNull())
                lines.setValueAt(row, marginAt, margin.value());
        }
        totals.quantity += quantity;
        totals.amount += amount;
        totals.cost += lines.numberAt(row, costAt);
        totals.margin += lines.numberAt(row, marginAt);
    }
    return totals;
}

Result<QString> CheckRepairLines(db::Dataset &lines, const QString &orderId)
{
    if (lines.state() != db::DatasetState::Browse && !lines.post())
        return Outcome::failure(lines.lastError());
    QString names;
    lines.first();
    while (!lines.eof()) {
        if (lines[QStringLiteral("SPBM")].asString().trimmed().isEmpty()) {
            // Removing a row brings the next one under the cursor, so the loop goes on without
            // next; calling it would skip a line.
            lines.remove();
            continue;
        }
        const QString missing = lines[QStringLiteral("SL")].asFloat() == 0        ? QStringLiteral("数量")
                                : lines[QStringLiteral("CKBM")].asString().isEmpty() ? QStringLiteral("仓库")
                                                                                   : QString();
        if (!missing.isEmpty())
            return Outcome::failure(QStringLiteral("当前行的[") + missing + QStringLiteral("]还没有填写呢！"));
        // recNo counts from 1 and already reflects removed rows: of three lines with the second
        // one blank, the third arrives here as 2 and its XH 3 becomes 2. Lines already numbered
        // right are not edited.
        if (lines[QStringLiteral("XH")].asInteger() != lines.recNo() || lines[QStringLiteral("ID")].asString() != orderId) {
            lines.edit();
            lines[QStringLiteral("XH")].setValue(lines.recNo());
            lines[QStringLiteral("ID")].setValue(orderId);
            lines.post();
        }
        if (lines.recNo() <= PartNamesInMeasures)
            names += QLatin1Char('[') + lines[QStringLiteral("SPMC")].asString() + QLatin1Char(']');
        lines.next();
    }
    return names;
}

QString MeasuresAfterParts(const QString &stored, const QString &names)
{
    // Text that does not both begin and end like a generated one is kept. With names [B][C], a
    // stored 更换[A]等配件 becomes 更换[B][C]等配件, while 换机油 stays. Empty names also keep the stored text,
    // even a generated one.
    const bool ours = stored.isEmpty() || (stored.startsWith(MeasuresStart) && stored.endsWith(MeasuresEnd));
    if (names.isEmpty() || !ours)
        return stored;
    return QString(MeasuresStart + names + MeasuresEnd).left(MeasuresWidth);
}

Outcome SaveRepairParts(db::Connection &connection, const QString &orderId, db::Dataset &lines, const QString &partNames)
{
    // Runs before the transaction, so a rounding fault ends the save without any database work,
    // and before replaceLines, which writes the XSCB and XSML set here.
    const Result<RepairTotals> totals = SumRepairLines(lines, true);
    if (!totals)
        return totals.outcome();
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    const Result<StoredOrder> order = lockOrder(connection, orderId);
    if (!order)
        return order.outcome();
    // The lines stored now, not those the window opened with: another workstation may have saved
    // the parts since, and only what is stored was taken out of stock.
    db::Dataset stored(&connection);
    if (!stored.open(QStringLiteral("select * from WXD_MX where ID=:ID order by XH"), {{QStringLiteral("ID"), orderId}}))
        return Outcome::failure(stored.lastError());
    // Parts already on the order go back before the window's are issued. With 3 stored, 3 in the
    // window and none left in stock, the return makes 3 available and the issue takes them again;
    // issuing first could be refused. The chain stops at the first failure, so the reason returned
    // is that step's.
    if (!ApplyStockLines(order->dept, QString(), stored, false, connection) ||
        !ApplyStockLines(order->dept, QStringLiteral("保存成功"), lines, true, connection) ||
        !replaceLines(connection, orderId, lines))
        return Outcome::failure(connection.lastError());
    // The measures are derived from the text read under the lock, not from what the window shows.
    if (const Outcome written = writeOrderTotals(connection, orderId, totals.value(), MeasuresAfterParts(order->measures, partNames)); !written)
        return written;
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}
