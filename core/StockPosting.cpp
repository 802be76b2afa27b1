#include "core/StockPosting.h"
#include "platform/db/BoundStatements.h"
#include "core/LineArithmetic.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/TextWidths.h"
#include "platform/ui/Messages.h"

#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <optional>
#include <thread>

namespace {

const QString ReservationName = QStringLiteral("预定");
const QString CostLabel = QStringLiteral("成本均价");

// The numeric columns of a stock row, in the order StockRow holds them.
const std::array<QString, 7> StockColumns = {QStringLiteral("KCSL"), QStringLiteral("JCSL"), QStringLiteral("JRSL"),
                                             QStringLiteral("YDSL"), QStringLiteral("KYSL"), QStringLiteral("KCJE"),
                                             QStringLiteral("CBJJ")};

struct StockRow {
    std::array<double, 7> values{}; // by StockColumns; a missing row counts as zeros
    double &kcsl() { return values[0]; }
    double &jcsl() { return values[1]; }
    double &jrsl() { return values[2]; }
    double &ydsl() { return values[3]; }
    double &kysl() { return values[4]; }
    double &kcje() { return values[5]; }
    double &cbjj() { return values[6]; }
};

// The key columns are not null: an absent code is the empty text (the reservation row's warehouse).
QString keyText(const QString &code)
{
    return code.isNull() ? QStringLiteral("") : code;
}

struct StockKey {
    QString dept, warehouse, goods;

    bool operator==(const StockKey &other) const
    {
        return compareCodes(goods, other.goods) == 0 && compareCodes(warehouse, other.warehouse) == 0
            && compareCodes(dept, other.dept) == 0;
    }
    // Code-unit order, which is the order of the database's binary ("C") collation; each code is
    // compared once (a tuple's order would compare each twice).
    bool operator<(const StockKey &other) const
    {
        if (const int byDept = compareCodes(dept, other.dept))
            return byDept < 0;
        if (const int byWarehouse = compareCodes(warehouse, other.warehouse))
            return byWarehouse < 0;
        return compareCodes(goods, other.goods) < 0;
    }
    // The moves of a document share their department's text: equal without a look at the characters.
    static int compareCodes(const QString &a, const QString &b)
    {
        return a.constData() == b.constData() && a.size() == b.size() ? 0 : a.compare(b);
    }
    void appendTo(QVariantList &values) const { values << keyText(dept) << keyText(warehouse) << keyText(goods); }
};

size_t qHash(const StockKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.dept, key.warehouse, key.goods);
}

StockKey keyOf(const StockMove &move)
{
    return {move.dept, move.warehouse, move.goods};
}

// Rows read or written by one statement: far below the parameter limits of both kinds.
const qsizetype RowsPerStatement = 300;
const int AttributeCount = 5; // DEF1 ... DEF5

// A transaction of its own when the caller has none, so that a row's read and write stay one step.
class TransactionIfNone {
public:
    explicit TransactionIfNone(db::Connection &connection)
    {
        if (connection.transactionDepth() == 0)
            m_own.emplace(connection);
    }
    bool active() const { return !m_own || m_own->active(); }
    bool commit() { return !m_own || m_own->commit(); }

private:
    std::optional<db::Transaction> m_own;
};

using StockRows = QHash<StockKey, StockRow>;
// Changes the rows' values as the posting's lines do, in their order; a refusal's text stops it.
using RowsChange = std::function<QString(StockRows &)>;

// What a created row gets besides its values.
struct RowPlan {
    QString warehouseName;
    QStringList attributes; // DEF1 ... written into the row; empty keeps them
};
using RowPlans = QHash<StockKey, RowPlan>;

// Runs statement for the keys a chunk at a time, in their order.
bool forChunks(const QList<StockKey> &keys, const std::function<bool(QList<StockKey>)> &statement)
{
    for (qsizetype first = 0; first < keys.size(); first += RowsPerStatement)
        if (!statement(keys.mid(first, RowsPerStatement)))
            return false;
    return true;
}

// "(m,m,...),(m,m,...)": rows tuples of the markers.
QString tuples(qsizetype rows, const QStringList &markers)
{
    const QString tuple = QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')');
    QString text;
    text.reserve((tuple.size() + 1) * rows);
    for (qsizetype i = 0; i < rows; ++i)
        text += (i ? QStringLiteral(",") : QString()) + tuple;
    return text;
}

// "(?,?,?,0),(?,?,?,1),...": a key's three markers and its place, for rows tuples.
QString numberedTuples(qsizetype rows)
{
    QString text;
    text.reserve(rows * 16);
    for (qsizetype i = 0; i < rows; ++i)
        text += (i ? QStringLiteral(",(?,?,?,") : QStringLiteral("(?,?,?,")) + QString::number(i) + QLatin1Char(')');
    return text;
}

QStringList repeated(const QString &marker, int count)
{
    return QStringList(count, marker);
}

// A number's marker: the server kind types it, so that it enters numeric columns from a VALUES list.
QString numberMarker(const db::Connection &connection)
{
    return connection.isSQLite() ? QStringLiteral("?") : QStringLiteral("cast(? as numeric)");
}

// The server kind locks the rows as the sort hands them over: in key order, by the binary collation
// that StockKey's order follows. SQLite's write transaction already holds the lock.
QString lockInKeyOrder(const db::Connection &connection)
{
    return connection.isSQLite()
        ? QString()
        : QStringLiteral(R"( order by k.BMBM collate "C",k.CKBM collate "C",k.SPBM collate "C" for update of k)");
}

StockKey keyOfRow(const db::BoundRow &row)
{
    return {row.text(0), row.text(1), row.text(2)};
}

const QString StockColumnList = QStringList(StockColumns.begin(), StockColumns.end()).join(QStringLiteral(",k."));

// Reads and locks the rows of the keys in key order, a chunk per statement; missing rows stay out of rows.
bool readRows(db::Connection &connection, const QList<StockKey> &keys, StockRows &rows)
{
    return forChunks(keys, [&](const QList<StockKey> &chunk) {
        QVariantList values;
        values.reserve(chunk.size() * 3);
        for (const StockKey &key : chunk)
            key.appendTo(values);
        // A join, not "in (values ...)", so that SQLite looks the rows up by key instead of scanning.
        // Each tuple carries its key's place in the chunk: a row names its key without its codes read back.
        const QString sql = QStringLiteral("select v.column4,k.") + StockColumnList + QStringLiteral(" from (values ")
            + numberedTuples(chunk.size())
            + QStringLiteral(") as v join KC_KCDTB k on k.BMBM=v.column1 and k.CKBM=v.column2 and k.SPBM=v.column3")
            + lockInKeyOrder(connection);
        return connection.execPositional(sql, values, [&](const db::BoundRow &row) {
            StockRow stored;
            for (size_t i = 0; i < StockColumns.size(); ++i)
                stored.values[i] = row.number(int(i) + 1);
            rows.insert(chunk[qsizetype(row.number(0))], stored);
        });
    });
}

QString attributeColumn(int index)
{
    return QStringLiteral("DEF%1").arg(index + 1);
}

bool hasAttributes(const QList<StockKey> &keys, const RowPlans &plans)
{
    return std::any_of(keys.begin(), keys.end(), [&](const StockKey &key) { return !plans[key].attributes.isEmpty(); });
}

// The row's attributes, a null for each one it does not set.
void appendAttributes(QVariantList &values, const QStringList &attributes)
{
    for (int i = 0; i < AttributeCount; ++i)
        values << (i < attributes.size() ? QVariant(attributes[i]) : QVariant(QMetaType::fromType<QString>()));
}

// Creates the rows with their values unless another transaction has created them; inserted
// receives the keys of the rows this call created.
bool insertRows(db::Connection &connection, const QList<StockKey> &keys, const RowPlans &plans, const StockRows &rows,
                QSet<StockKey> &inserted)
{
    return forChunks(keys, [&](const QList<StockKey> &chunk) {
        const bool attributes = hasAttributes(chunk, plans);
        QStringList names{QStringLiteral("BMBM"), QStringLiteral("CKBM"), QStringLiteral("CKMC"), QStringLiteral("SPBM")};
        QStringList markers = repeated(QStringLiteral("?"), 4) + repeated(numberMarker(connection), int(StockColumns.size()));
        names << QStringList(StockColumns.begin(), StockColumns.end());
        for (int i = 0; attributes && i < AttributeCount; ++i) {
            names << attributeColumn(i);
            markers << QStringLiteral("?");
        }
        QVariantList values;
        values.reserve(chunk.size() * markers.size());
        for (const StockKey &key : chunk) {
            values << keyText(key.dept) << keyText(key.warehouse) << plans[key].warehouseName << keyText(key.goods);
            for (double value : rows[key].values)
                values << value;
            if (attributes)
                appendAttributes(values, plans[key].attributes);
        }
        const QString sql = QStringLiteral("insert into KC_KCDTB (") + names.join(QLatin1Char(',')) + QStringLiteral(") values ")
            + tuples(chunk.size(), markers) + QStringLiteral(" on conflict do nothing returning BMBM,CKBM,SPBM");
        return connection.execPositional(sql, values, [&](const db::BoundRow &row) { inserted.insert(keyOfRow(row)); });
    });
}

// Writes the rows' values (and attributes) into their locked rows, a chunk per statement.
bool updateRows(db::Connection &connection, const QList<StockKey> &keys, const RowPlans &plans, const StockRows &rows)
{
    return forChunks(keys, [&](const QList<StockKey> &chunk) {
        const bool attributes = hasAttributes(chunk, plans);
        QStringList markers = repeated(QStringLiteral("?"), 3) + repeated(numberMarker(connection), int(StockColumns.size()));
        QStringList sets;
        int column = 4; // the VALUES list's columns are column1, column2, ...
        for (const QString &name : StockColumns)
            sets << name + QStringLiteral("=v.column") + QString::number(column++);
        for (int i = 0; attributes && i < AttributeCount; ++i) {
            sets << QStringLiteral("%1=coalesce(v.column%2,KC_KCDTB.%1)").arg(attributeColumn(i)).arg(column++);
            markers << QStringLiteral("?");
        }
        QVariantList values;
        values.reserve(chunk.size() * markers.size());
        for (const StockKey &key : chunk) {
            key.appendTo(values);
            for (double value : rows[key].values)
                values << value;
            if (attributes)
                appendAttributes(values, plans[key].attributes);
        }
        const QString sql = QStringLiteral("update KC_KCDTB set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" from (values ")
            + tuples(chunk.size(), markers)
            + QStringLiteral(") as v where KC_KCDTB.BMBM=v.column1 and KC_KCDTB.CKBM=v.column2 and KC_KCDTB.SPBM=v.column3");
        return connection.execPositional(sql, values);
    });
}

bool refuse(db::Connection &connection, const QString &reason)
{
    connection.setLastError(reason);
    return false;
}

// Reads and locks the rows of the keys (stored) in key order. On the server kind, when create is set,
// missing rows are created before any row is locked, in key order, with the values change gives an
// empty row (created): two postings never wait for each other crosswise, and such a row needs no
// second write. The rows are first locked under a savepoint: when all are there (a delivery) that is
// all; otherwise the savepoint's rollback releases the locks before the missing rows are created.
// SQLite's write transaction serialises writers: there the caller inserts what is missing.
bool lockRows(db::Connection &connection, const QList<StockKey> &keys, const RowPlans &plans, bool create,
              const RowsChange &change, StockRows &stored, QSet<StockKey> &created)
{
    if (!create || connection.isSQLite() || keys.isEmpty())
        return readRows(connection, keys, stored);
    {
        db::Transaction allThere(connection);
        if (!allThere.active() || !readRows(connection, keys, stored))
            return false;
        if (stored.size() == keys.size())
            return allThere.commit();
    }
    QList<StockKey> missing;
    // The rows present as read beside the missing ones from zero: a move of a present row computed
    // from zero could refuse and stop change before the missing rows got their values.
    StockRows fromEmpty = stored;
    for (const StockKey &key : keys)
        if (!stored.contains(key)) {
            missing << key;
            fromEmpty.insert(key, {});
        }
    stored.clear();
    change(fromEmpty); // a refusal is found by the caller, on the stored values
    if (!insertRows(connection, missing, plans, fromEmpty, created))
        return false;
    QList<StockKey> rest;
    std::copy_if(keys.begin(), keys.end(), std::back_inserter(rest), [&](const StockKey &key) { return !created.contains(key); });
    return readRows(connection, rest, stored);
}

// Reads the rows of plans locked (lockRows), lets change compute their new values (or refuse), and
// writes them. Missing rows are created when create is set and left out of change's rows otherwise.
bool postRows(db::Connection &connection, const RowPlans &plans, bool create, const RowsChange &change)
{
    TransactionIfNone transaction(connection);
    if (!transaction.active())
        return false;
    QList<StockKey> keys = plans.keys();
    std::sort(keys.begin(), keys.end());
    StockRows stored;
    QSet<StockKey> created;
    if (!lockRows(connection, keys, plans, create, change, stored, created))
        return false;
    StockRows values = std::move(stored);
    std::vector<std::optional<StockRow>> before; // by keys: the row as read, none when not read
    before.reserve(size_t(keys.size()));
    QList<StockKey> toInsert, toUpdate;
    for (const StockKey &key : keys) {
        const auto row = values.constFind(key);
        before.push_back(row == values.constEnd() ? std::nullopt : std::optional<StockRow>(*row));
        if (before.back() || !create)
            continue;
        values.insert(key, {});
        if (!created.contains(key))
            toInsert << key;
    }
    const QString refusal = change(values);
    if (!refusal.isEmpty())
        return refuse(connection, refusal);
    const bool attributes = std::any_of(plans.cbegin(), plans.cend(), [](const RowPlan &plan) { return !plan.attributes.isEmpty(); });
    for (qsizetype i = 0; i < keys.size(); ++i) // in key order
        if (before[size_t(i)] && (values.constFind(keys[i])->values != before[size_t(i)]->values
                                  || (attributes && !plans[keys[i]].attributes.isEmpty())))
            toUpdate << keys[i];
    QSet<StockKey> inserted;
    if (!insertRows(connection, toInsert, plans, values, inserted))
        return false;
    if (inserted.size() != toInsert.size()) // only when another transaction created the row unseen
        return refuse(connection, QStringLiteral("库存记录[%1]无法写入").arg(toInsert.first().goods));
    return updateRows(connection, toUpdate, plans, values) && transaction.commit();
}

// The shortest decimal text of a quantity, as the refusals quote it.
QString quantityText(double value)
{
    return QString::number(value + 0.0, 'g', 15); // + 0.0 turns -0 into 0
}

StockKey reservationKey(const QString &dept, const QString &goods)
{
    return {dept, QString(), goods};
}

// Moves the reserved quantities of the department's reservation rows, line by line; their available
// quantities move the opposite way. The rows are locked together in key order. Missing rows are
// created unless create is false, when they change nothing.
bool reserve(db::Connection &connection, const QString &dept, const QList<ReservedLine> &moves, bool create)
{
    RowPlans plans;
    for (const ReservedLine &move : moves)
        plans.insert(reservationKey(dept, move.goods), {ReservationName, {}});
    return postRows(connection, plans, create, [&](StockRows &rows) {
        for (const ReservedLine &move : moves)
            if (const auto row = rows.find(reservationKey(dept, move.goods)); row != rows.end()) {
                row->ydsl() = RoundStored(row->ydsl() + move.quantity);
                row->kysl() = RoundStored(row->kysl() - move.quantity);
            }
        return QString();
    });
}

// The first line of the goods on an order, locked: its key, the quantity done and the one still open.
struct OrderLine {
    QVariant number; // XH
    double done = 0;
    double open = 0;
};

struct OrderColumns {
    QString table, done, open;
};
const OrderColumns SalesOrderLines{QStringLiteral("XDD_MX"), QStringLiteral("YFSL"), QStringLiteral("WFSL")};
const OrderColumns PurchaseOrderLines{QStringLiteral("DHD_MX"), QStringLiteral("YDSL"), QStringLiteral("WDSL")};

bool readOrderLine(db::Connection &connection, const OrderColumns &columns, const QString &orderId, const QString &goods,
                   std::optional<OrderLine> &line)
{
    const QString sql = connection.limitSql(QStringLiteral("select XH,%1,%2 from %3 where ID=:id and SPBM=:spbm order by XH")
                                                .arg(columns.done, columns.open, columns.table),
                                            1)
        + connection.forUpdateSql();
    line.reset();
    // forEachRow keeps the statement prepared: a document reads one order line per goods.
    return connection.forEachRow(sql, {{QStringLiteral("id"), orderId}, {QStringLiteral("spbm"), goods}}, [&](const db::Row &row) {
        line = OrderLine{row.value(0), row.value(1).toDouble(), row.value(2).toDouble()};
    });
}

// The first line of each goods of the order, all of the order's lines locked in line order.
bool readFirstOrderLines(db::Connection &connection, const OrderColumns &columns, const QString &orderId,
                         QHash<QString, OrderLine> &lines)
{
    const QString sql = QStringLiteral("select XH,SPBM,%1,%2 from %3 where ID=:id order by XH").arg(columns.done, columns.open, columns.table)
        + connection.forUpdateSql();
    return connection.forEachRow(sql, {{QStringLiteral("id"), orderId}}, [&](const db::Row &row) {
        const QString goods = row.value(1).toString();
        if (!lines.contains(goods))
            lines.insert(goods, OrderLine{row.value(0), row.value(2).toDouble(), row.value(3).toDouble()});
    });
}

// The order line's done quantity rises by quantity and its open quantity falls by it.
void moveOrderLine(OrderLine &line, double quantity)
{
    line.done = RoundStored(line.done + quantity);
    line.open = RoundStored(line.open - quantity);
}

bool writeOrderLine(db::Connection &connection, const OrderColumns &columns, const QString &orderId, const OrderLine &line)
{
    const QString sql = QStringLiteral("update %1 set %2=:done,%3=:open where ID=:id and XH=:xh").arg(columns.table, columns.done, columns.open);
    return connection.exec(sql, {{QStringLiteral("done"), line.done},
                                 {QStringLiteral("open"), line.open},
                                 {QStringLiteral("id"), orderId},
                                 {QStringLiteral("xh"), line.number}});
}

// What a delivery releases of the order's reservation: approval the delivered quantity, at most the
// order's open quantity; reversal the quantity that approval released, found from the open quantity
// the approval left.
double releasedQuantity(const OrderLine &line, double delivered, bool approving)
{
    if (approving)
        return std::min(delivered, line.open);
    return line.open < 0 ? RoundStored(line.open + delivered) : delivered;
}

// One move on a row's values; the refusal's text when it leaves the available quantity below 0, the
// average cost out of range or the row's quantity away from a count sheet's book quantity.
QString applyMove(StockRow &row, const StockMove &move, const QString &action)
{
    if (move.bookQuantity && RoundStored(*move.bookQuantity) != row.kcsl())
        return QStringLiteral("当前行商品的[帐面数量]发生变化，其值(即当前库存数量)为") + quantityText(row.kcsl())
            + QStringLiteral("。\n\n建议在该盘点单中取消选择该商品或重新生成盘点单。");
    if (move.costCheck)
        if (QString refusal = move.costCheck(row.cbjj()); !refusal.isEmpty())
            return refusal;
    const double before = row.kysl();
    row.kcsl() = RoundStored(row.kcsl() + move.quantity);
    row.kysl() = RoundStored(row.kysl() + move.quantity - move.lentOut + move.borrowedIn);
    row.kcje() = RoundStored(row.kcje() + move.value);
    if (move.lentOut != 0)
        row.jcsl() = RoundStored(row.jcsl() + move.lentOut);
    if (move.borrowedIn != 0)
        row.jrsl() = RoundStored(row.jrsl() + move.borrowedIn);
    if (move.averageCost && move.truncatedCost && row.kcsl() > 0) {
        row.cbjj() = RoundHalfUpTrunc(PriceDecimals, row.kcje() / row.kcsl());
    } else if (move.averageCost && row.kcsl() > 0) {
        const CheckedRound cost = RoundValueChecked(PriceDecimals, CostLabel, row.kcje() / row.kcsl());
        if (!cost.fault.isEmpty())
            return cost.fault;
        row.cbjj() = cost.value;
    }
    if (move.checkNegative && !AllowNegativeStock && row.kysl() < 0)
        return action + QStringLiteral("后，") + move.itemText + QStringLiteral("的可用库存数量(") + quantityText(before)
            + QStringLiteral(")将为负数！");
    return {};
}

// A later line's attributes replace an earlier line's, position by position.
void mergeAttributes(QStringList &into, const QStringList &from)
{
    if (into.size() < from.size())
        into.resize(from.size());
    std::copy(from.begin(), from.end(), into.begin());
}

// The stock department of a department, read on the posting's own connection.
QString stockDeptOn(db::Connection &connection, const QString &dept)
{
    db::Dataset row(&connection);
    if (!row.open(QStringLiteral("select BM,FL,LX from BM_BM where BM=:code"), {{QStringLiteral("code"), dept}}) || row.isEmpty())
        return dept;
    return StockDeptOf(row);
}

} // namespace

StockMove LineMove(db::Dataset &line, const QString &dept, const QString &valueField, int sign)
{
    StockMove move;
    move.dept = dept;
    move.warehouse = line[QStringLiteral("CKBM")].asString();
    move.warehouseName = line[QStringLiteral("CKMC")].asString();
    move.goods = line[QStringLiteral("SPBM")].asString();
    move.quantity = sign * line[QStringLiteral("SL")].asFloat();
    move.value = sign * line[valueField].asFloat();
    return move;
}

bool PostStockLine(const StockMove &move, const QString &action, db::Connection &connection)
{
    return PostStockLines({move}, action, connection);
}

bool PostStockLines(const QList<StockMove> &moves, const QString &action, db::Connection &connection)
{
    RowPlans plans;
    plans.reserve(moves.size());
    for (const StockMove &move : moves) {
        auto plan = plans.find(keyOf(move));
        if (plan == plans.end())
            plan = plans.insert(keyOf(move), {move.warehouseName, {}});
        mergeAttributes(plan->attributes, move.attributes);
    }
    return postRows(connection, plans, true, [&](StockRows &rows) {
        for (const StockMove &move : moves)
            if (QString refusal = applyMove(rows[keyOf(move)], move, action); !refusal.isEmpty())
                return refusal;
        return QString();
    });
}

bool PostReservation(const QString &dept, const QList<ReservedLine> &lines, bool approving, db::Connection &connection)
{
    QList<ReservedLine> moves = lines;
    if (!approving)
        for (ReservedLine &move : moves)
            move.quantity = -move.quantity;
    return reserve(connection, dept, moves, true);
}

bool ReleaseReservation(const QString &dept, const QString &orderId, const QList<ReservedLine> &delivered, bool approving,
                        db::Connection &connection)
{
    TransactionIfNone transaction(connection);
    QHash<QString, OrderLine> orderLines;
    if (!transaction.active() || !readFirstOrderLines(connection, SalesOrderLines, orderId, orderLines))
        return false;
    QList<ReservedLine> releases;
    QList<QString> moved; // goods whose order line moved, in the order of their first move
    for (const ReservedLine &line : delivered) {
        const auto orderLine = orderLines.find(line.goods);
        if (orderLine == orderLines.end())
            continue;
        if (const double released = releasedQuantity(*orderLine, line.quantity, approving); released > 0)
            releases << ReservedLine{line.goods, approving ? -released : released};
        moveOrderLine(*orderLine, approving ? line.quantity : -line.quantity);
        if (!moved.contains(line.goods))
            moved << line.goods;
    }
    if (!releases.isEmpty() && !reserve(connection, dept, releases, false))
        return false;
    for (const QString &goods : moved)
        if (!writeOrderLine(connection, SalesOrderLines, orderId, orderLines[goods]))
            return false;
    return transaction.commit();
}

bool ReceiveOnPurchaseOrder(const QString &orderId, const QString &goods, double received, bool approving,
                            db::Connection &connection)
{
    TransactionIfNone transaction(connection);
    std::optional<OrderLine> line;
    if (!transaction.active() || !readOrderLine(connection, PurchaseOrderLines, orderId, goods, line))
        return false;
    if (!line)
        return transaction.commit();
    moveOrderLine(*line, approving ? received : -received);
    return writeOrderLine(connection, PurchaseOrderLines, orderId, *line) && transaction.commit();
}

bool ApplyStockLines(const QString &dept, const QString &action, db::Dataset &lines, bool outOfStock, db::Connection &connection)
{
    const QString stockDept = stockDeptOn(connection, dept);
    QList<StockMove> moves;
    for (int at = 1; at <= lines.recordCount(); ++at) {
        lines.setRecNo(at);
        if (!lines[QStringLiteral("SPBM")].asString().isEmpty() && !IsCostItem(lines))
            moves << LineMove(lines, stockDept, QStringLiteral("XSCB"), outOfStock ? -1 : 1);
    }
    return PostStockLines(moves, action, connection);
}

bool ForEachLineBackward(db::Dataset &lines, bool skipCostItems, const std::function<bool()> &forLine)
{
    for (int at = lines.recordCount(); at >= 1; --at) {
        lines.setRecNo(at);
        if (lines[QStringLiteral("SPBM")].asString().isEmpty() || (skipCostItems && IsCostItem(lines)))
            continue;
        if (!forLine())
            return false;
    }
    return true;
}

void StampApproval(db::Dataset &header, bool approving)
{
    header[QStringLiteral("SH")].setValue(approving ? QStringLiteral("T") : QStringLiteral("F"));
    header[QStringLiteral("SHR")].setValue(CurrentOperatorName);
}

bool WriteBatch(db::Dataset &dataset)
{
    if (const Outcome fits = CheckTextWidths(dataset); !fits) {
        dataset.connection()->setLastError(fits.message());
        return false;
    }
    if (dataset.updateBatch())
        return true;
    dataset.connection()->setLastError(dataset.lastError());
    return false;
}

bool PostAndWriteBatch(db::Dataset &dataset)
{
    if (dataset.state() != db::DatasetState::Browse && !dataset.post()) {
        dataset.connection()->setLastError(dataset.lastError());
        return false;
    }
    return WriteBatch(dataset);
}

void SetDocumentId(db::Dataset &dataset, const QString &id)
{
    for (bool more = dataset.first(); more; more = dataset.next()) {
        if (dataset[QStringLiteral("ID")].asString() == id)
            continue;
        dataset.edit();
        dataset[QStringLiteral("ID")].setValue(id);
        dataset.post();
    }
}

Result<QString> LockedApprovalFlag(db::Connection &connection, const QString &headerTable, const QString &id,
                                   QString *voucher)
{
    QString flag;
    bool found = false;
    const bool read = connection.forEachRow(
        QStringLiteral("select SH") + (voucher ? QStringLiteral(",PZH") : QString()) + QStringLiteral(" from ") + headerTable
            + QStringLiteral(" where ID=:ID") + connection.forUpdateSql(),
        {{QStringLiteral("ID"), id}}, [&](const db::Row &row) {
            found = true;
            flag = row.value(0).toString();
            if (voucher)
                *voucher = row.value(1).toString();
        });
    if (!read)
        return Outcome::failure(connection.lastError());
    return found ? (flag.isEmpty() ? QStringLiteral("F") : flag) : QString();
}

Outcome LockUnapproved(db::Connection &connection, const db::Transaction &transaction, const QString &headerTable,
                       const QString &id, const QString &refusal)
{
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    const Result<QString> stored = LockedApprovalFlag(connection, headerTable, id);
    if (!stored)
        return stored.outcome();
    return stored.value() == QLatin1String("T") ? Outcome::failure(refusal) : Outcome();
}

Outcome LockForApproval(db::Connection &connection, const QString &headerTable, const QString &id, bool approving,
                        QString *voucher)
{
    const Result<QString> stored = LockedApprovalFlag(connection, headerTable, id, voucher);
    if (!stored)
        return stored.outcome();
    if (stored.value().isEmpty())
        return Outcome::failure(QStringLiteral("该单还没有保存！"));
    if ((stored.value() == QLatin1String("T")) == approving)
        return Outcome::failure(approving ? QStringLiteral("该单已审核通过！") : QStringLiteral("该单还没有审核！"));
    return {};
}

bool MoveApprovalState(db::Connection &connection, const QString &headerTable, const QString &id, bool approving,
                       bool stampApprover)
{
    const QString approver = stampApprover ? QStringLiteral(",SHR=:op") : QString();
    db::Params params{{QStringLiteral("new"), approving ? QStringLiteral("T") : QStringLiteral("F")},
                      {QStringLiteral("id"), id},
                      {QStringLiteral("old"), approving ? QStringLiteral("F") : QStringLiteral("T")}};
    if (stampApprover)
        params.insert(QStringLiteral("op"), CurrentOperatorName);
    if (!connection.exec(QStringLiteral("update ") + headerTable + QStringLiteral(" set SH=:new") + approver
                             + QStringLiteral(" where ID=:id and SH=:old"),
                         params))
        return false;
    if (connection.lastRowsAffected() == 1)
        return true;
    connection.setLastError(QStringLiteral("该单的审核状态已被其它操作改变，请重新打开！"));
    return false;
}

bool RunPosting(const std::function<bool()> &post, const QList<db::Dataset *> &reloadOnFailure, db::Connection &connection)
{
    for (int attempt = 1;; ++attempt) {
        {
            db::Transaction transaction(connection);
            if (transaction.active() && post() && transaction.commit())
                return true;
        }
        const QString reason = connection.lastError();
        const bool again = connection.lastFailureRetryable() && attempt < PostingAttempts;
        for (db::Dataset *dataset : reloadOnFailure)
            dataset->requery();
        connection.setLastError(reason);
        if (!again)
            return false;
        // A short random pause, so that the transactions that met do not meet again at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(1, 10 * attempt)));
    }
}

bool RunApproval(QWidget *window, const QString &action, const std::function<bool()> &post,
                 const QList<db::Dataset *> &reloadOnFailure, db::Connection &connection)
{
    if (RunPosting(post, reloadOnFailure, connection)) {
        ui::ShowMsg(window, action + QStringLiteral("成功！"));
        return true;
    }
    ui::ShowError(window, action + QStringLiteral("失败！"), connection.lastError());
    return false;
}
