#include "core/StockPosting.h"
#include "core/LineArithmetic.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "platform/ui/Messages.h"

#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <optional>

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

    bool operator==(const StockKey &other) const = default;
    void bind(db::Params &params, const QString &suffix = {}) const
    {
        params.insert(QStringLiteral("bmbm") + suffix, keyText(dept));
        params.insert(QStringLiteral("ckbm") + suffix, keyText(warehouse));
        params.insert(QStringLiteral("spbm") + suffix, keyText(goods));
    }
};

size_t qHash(const StockKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.dept, key.warehouse, key.goods);
}

StockKey keyOf(const StockMove &move)
{
    return {move.dept, move.warehouse, move.goods};
}

const QString KeyCondition = QStringLiteral(" where BMBM=:bmbm and CKBM=:ckbm and SPBM=:spbm");
// Rows read by one statement: far below the parameter limits of both kinds.
const int KeysPerRead = 300;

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

// Reads and locks the rows of the keys, a few hundred per statement, always in key order so that
// two postings never wait for each other crosswise. Missing rows stay out of rows.
bool readRows(db::Connection &connection, const QList<StockKey> &keys, StockRows &rows)
{
    static const QString columns = QStringList(StockColumns.begin(), StockColumns.end()).join(QLatin1Char(','));
    auto take = [&](const QSqlQuery &query) {
        StockRow row;
        for (size_t i = 0; i < StockColumns.size(); ++i)
            row.values[i] = query.value(int(i) + 3).toDouble();
        rows.insert({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()}, row);
    };
    if (connection.isSQLite()) {
        // The write transaction already holds the lock: one short statement per row, kept prepared.
        const QString sql = QStringLiteral("select BMBM,CKBM,SPBM,") + columns + QStringLiteral(" from KC_KCDTB") + KeyCondition;
        for (const StockKey &key : keys) {
            db::Params params;
            key.bind(params);
            if (!connection.forEachRow(sql, params, take))
                return false;
        }
        return true;
    }
    for (qsizetype first = 0; first < keys.size(); first += KeysPerRead) {
        QStringList tuples;
        db::Params params;
        for (qsizetype i = first; i < std::min(keys.size(), first + KeysPerRead); ++i) {
            const QString suffix = QString::number(i - first);
            tuples << QStringLiteral("(:bmbm%1,:ckbm%1,:spbm%1)").arg(suffix);
            keys[i].bind(params, suffix);
        }
        // One locked read in key order, so two approvals never wait on each other crosswise.
        const QString sql = QStringLiteral("select BMBM,CKBM,SPBM,") + columns
            + QStringLiteral(" from KC_KCDTB where (BMBM,CKBM,SPBM) in (values ") + tuples.join(QLatin1Char(','))
            + QStringLiteral(") order by BMBM,CKBM,SPBM") + connection.forUpdateSql();
        if (!connection.forEachRow(sql, params, take))
            return false;
    }
    return true;
}

QString attributeColumn(int index)
{
    return QStringLiteral("DEF%1").arg(index + 1);
}

// Writes the columns that changed (and the attributes) into the locked row.
bool updateRow(db::Connection &connection, const StockKey &key, const StockRow &before, const StockRow &after,
               const QStringList &attributes)
{
    QStringList sets;
    db::Params params;
    key.bind(params);
    for (size_t i = 0; i < StockColumns.size(); ++i) {
        if (after.values[i] == before.values[i])
            continue;
        sets << StockColumns[i] + QStringLiteral("=:") + StockColumns[i];
        params.insert(StockColumns[i], after.values[i]);
    }
    for (int i = 0; i < attributes.size(); ++i) {
        sets << attributeColumn(i) + QStringLiteral("=:") + attributeColumn(i);
        params.insert(attributeColumn(i), attributes[i]);
    }
    if (sets.isEmpty())
        return true;
    return connection.exec(QStringLiteral("update KC_KCDTB set ") + sets.join(QLatin1Char(',')) + KeyCondition, params);
}

// Creates the row unless another transaction has just created it; inserted tells which.
bool insertRow(db::Connection &connection, const StockKey &key, const QString &warehouseName, const StockRow &row,
               const QStringList &attributes, bool &inserted)
{
    QStringList names{QStringLiteral("BMBM"), QStringLiteral("CKBM"), QStringLiteral("CKMC"), QStringLiteral("SPBM")};
    QStringList markers{QStringLiteral(":bmbm"), QStringLiteral(":ckbm"), QStringLiteral(":ckmc"), QStringLiteral(":spbm")};
    db::Params params;
    key.bind(params);
    params.insert(QStringLiteral("ckmc"), warehouseName);
    for (size_t i = 0; i < StockColumns.size(); ++i) {
        names << StockColumns[i];
        markers << QStringLiteral(":") + StockColumns[i];
        params.insert(StockColumns[i], row.values[i]);
    }
    for (int i = 0; i < attributes.size(); ++i) {
        names << attributeColumn(i);
        markers << QStringLiteral(":") + attributeColumn(i);
        params.insert(attributeColumn(i), attributes[i]);
    }
    const QString sql = QStringLiteral("insert into KC_KCDTB (%1) values (%2) on conflict do nothing")
                            .arg(names.join(QLatin1Char(',')), markers.join(QLatin1Char(',')));
    if (!connection.exec(sql, params))
        return false;
    inserted = connection.lastRowsAffected() == 1;
    return true;
}

struct RowCreation {
    bool allowed = true;
    QString warehouseName;
};

using RowChange = std::function<bool(StockRow &)>;

// Reads the row locked, lets change compute its new values (or refuse), and writes them. A missing
// row is created when allowed and left alone otherwise.
bool changeRow(db::Connection &connection, const StockKey &key, const RowCreation &creation, const QStringList &attributes,
               const RowChange &change)
{
    TransactionIfNone transaction(connection);
    if (!transaction.active())
        return false;
    // The second round runs when another workstation created the row between the read and the insert.
    for (int round = 0; round < 2; ++round) {
        StockRows stored;
        if (!readRows(connection, {key}, stored))
            return false;
        const auto found = stored.constFind(key);
        const bool exists = found != stored.constEnd();
        if (!exists && !creation.allowed)
            return transaction.commit();
        StockRow changed = exists ? *found : StockRow{};
        if (!change(changed))
            return false;
        if (exists)
            return updateRow(connection, key, *found, changed, attributes) && transaction.commit();
        bool inserted = false;
        if (!insertRow(connection, key, creation.warehouseName, changed, attributes, inserted))
            return false;
        if (inserted)
            return transaction.commit();
    }
    connection.setLastError(QStringLiteral("库存记录[%1]无法写入").arg(key.goods));
    return false;
}

bool refuse(db::Connection &connection, const QString &reason)
{
    connection.setLastError(reason);
    return false;
}

// The shortest decimal text of a quantity, as the refusal quotes it.
QString quantityText(double value)
{
    return QString::number(value + 0.0, 'g', 15); // + 0.0 turns -0 into 0
}

// Moves the reservation row's reserved quantity; its available quantity moves the opposite way.
RowChange reserve(double quantity)
{
    return [quantity](StockRow &row) {
        row.ydsl() = RoundStored(row.ydsl() + quantity);
        row.kysl() = RoundStored(row.kysl() - quantity);
        return true;
    };
}

StockKey reservationKey(const QString &dept, const QString &goods)
{
    return {dept, QString(), goods};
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
    QSqlQuery query;
    const QString sql = connection.limitSql(QStringLiteral("select XH,%1,%2 from %3 where ID=:id and SPBM=:spbm order by XH")
                                                .arg(columns.done, columns.open, columns.table),
                                            1)
        + connection.forUpdateSql();
    if (!connection.run(query, sql, {{QStringLiteral("id"), orderId}, {QStringLiteral("spbm"), goods}}))
        return false;
    line.reset();
    if (query.next())
        line = OrderLine{query.value(0), query.value(1).toDouble(), query.value(2).toDouble()};
    return true;
}

// The order line's done quantity rises by quantity and its open quantity falls by it.
bool moveOrderLine(db::Connection &connection, const OrderColumns &columns, const QString &orderId, const OrderLine &line,
                   double quantity)
{
    const QString sql = QStringLiteral("update %1 set %2=:done,%3=:open where ID=:id and XH=:xh").arg(columns.table, columns.done, columns.open);
    return connection.exec(sql, {{QStringLiteral("done"), RoundStored(line.done + quantity)},
                                 {QStringLiteral("open"), RoundStored(line.open - quantity)},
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

// One move on a row's values, refused when it leaves the available quantity below 0.
bool applyMove(StockRow &row, const StockMove &move, const QString &action, db::Connection &connection)
{
    const double before = row.kysl();
    row.kcsl() = RoundStored(row.kcsl() + move.quantity);
    row.kysl() = RoundStored(row.kysl() + move.quantity - move.lentOut + move.borrowedIn);
    row.kcje() = RoundStored(row.kcje() + move.value);
    if (move.lentOut != 0)
        row.jcsl() = RoundStored(row.jcsl() + move.lentOut);
    if (move.borrowedIn != 0)
        row.jrsl() = RoundStored(row.jrsl() + move.borrowedIn);
    if (move.averageCost && row.kcsl() > 0)
        row.cbjj() = RoundValue(PriceDecimals, CostLabel, row.kcje() / row.kcsl());
    if (move.checkNegative && !AllowNegativeStock && row.kysl() < 0)
        return refuse(connection, action + QStringLiteral("后，") + move.itemText + QStringLiteral("的可用库存数量(")
                                      + quantityText(before) + QStringLiteral(")将为负数！"));
    return true;
}

// A row of a batch of moves: as read, after the moves, and what a new row needs.
struct PendingRow {
    std::optional<StockRow> stored;
    StockRow current;
    QString warehouseName;
    QStringList attributes;
    QList<const StockMove *> moves;
};

// A later line's attributes replace an earlier line's, position by position.
void mergeAttributes(QStringList &into, const QStringList &from)
{
    if (into.size() < from.size())
        into.resize(from.size());
    std::copy(from.begin(), from.end(), into.begin());
}

bool writePending(db::Connection &connection, const StockKey &key, const PendingRow &row, const QString &action)
{
    if (row.stored)
        return updateRow(connection, key, *row.stored, row.current, row.attributes);
    bool inserted = false;
    if (!insertRow(connection, key, row.warehouseName, row.current, row.attributes, inserted))
        return false;
    if (inserted)
        return true;
    // Another workstation created the row meanwhile: the moves go onto its values.
    return changeRow(connection, key, {true, row.warehouseName}, row.attributes, [&](StockRow &values) {
        return std::all_of(row.moves.begin(), row.moves.end(),
                           [&](const StockMove *move) { return applyMove(values, *move, action, connection); });
    });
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
    TransactionIfNone transaction(connection);
    if (!transaction.active())
        return false;
    QList<StockKey> keys;
    QHash<StockKey, PendingRow> pending;
    for (const StockMove &move : moves) {
        const StockKey key = keyOf(move);
        if (!pending.contains(key)) {
            keys << key;
            pending[key].warehouseName = move.warehouseName;
        }
    }
    StockRows stored;
    if (!readRows(connection, keys, stored))
        return false;
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        PendingRow &row = pending[it.key()];
        row.stored = row.current = it.value();
    }
    for (const StockMove &move : moves) {
        PendingRow &row = pending[keyOf(move)];
        if (!applyMove(row.current, move, action, connection))
            return false;
        row.moves << &move;
        mergeAttributes(row.attributes, move.attributes);
    }
    for (const StockKey &key : keys)
        if (!writePending(connection, key, pending[key], action))
            return false;
    return transaction.commit();
}

bool PostReservation(const QString &dept, const QString &goods, double quantity, bool approving, db::Connection &connection)
{
    return changeRow(connection, reservationKey(dept, goods), {true, ReservationName}, {},
                     reserve(approving ? quantity : -quantity));
}

bool ReleaseReservation(const QString &dept, const QString &orderId, const QString &goods, double delivered, bool approving,
                        db::Connection &connection)
{
    TransactionIfNone transaction(connection);
    std::optional<OrderLine> line;
    if (!transaction.active() || !readOrderLine(connection, SalesOrderLines, orderId, goods, line))
        return false;
    if (!line)
        return transaction.commit();
    const double released = releasedQuantity(*line, delivered, approving);
    if (released > 0
        && !changeRow(connection, reservationKey(dept, goods), {false, {}}, {}, reserve(approving ? -released : released)))
        return false;
    return moveOrderLine(connection, SalesOrderLines, orderId, *line, approving ? delivered : -delivered) && transaction.commit();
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
    return moveOrderLine(connection, PurchaseOrderLines, orderId, *line, approving ? received : -received) && transaction.commit();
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
    if (dataset.updateBatch())
        return true;
    dataset.connection()->setLastError(dataset.lastError());
    return false;
}

bool RunApproval(QWidget *window, const QString &action, const std::function<bool()> &post,
                 const QList<db::Dataset *> &reloadOnFailure, db::Connection &connection)
{
    bool done = false;
    {
        db::Transaction transaction(connection);
        done = transaction.active() && post() && transaction.commit();
    }
    if (done) {
        ui::ShowMsg(window, action + QStringLiteral("成功！"));
        return true;
    }
    const QString reason = connection.lastError();
    for (db::Dataset *dataset : reloadOnFailure)
        dataset->requery();
    ui::ShowError(window, action + QStringLiteral("失败！"), reason);
    return false;
}
