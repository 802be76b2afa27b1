/*
 * Builds replenishment requests, either line by line from a goods row or in one go from a sales
 * order, and stores, deletes and approves them. Both ways price a line through PriceRequestLine.
 * RecalcRequestTotals and CheckRequestLines bring header and lines into the state to be stored;
 * SaveRequest itself calls neither, so callers run them first. The save takes its locks and looks
 * for a competing request in the same transaction as the write.
 */
#include "sales/Replenishment.h"

#include "core/DataModule.h"
#include "core/DocumentStore.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "core/StockPosting.h"
#include "platform/db/BatchGuard.h"

namespace {

// The order counts: the first three have other names in the goods table, so PutGoodsOnRequestLine
// sets them one by one and copies the rest from index 3 on. A field added here has to exist in the
// order lines, the request lines and, past the third, the goods.
const QStringList CopiedGoodsFields{QStringLiteral("SPBM"), QStringLiteral("SPTM"), QStringLiteral("SPMC"),
                                    QStringLiteral("SX01"), QStringLiteral("SX02"), QStringLiteral("SX03"),
                                    QStringLiteral("SX04"), QStringLiteral("JLDW"), QStringLiteral("MJSL")};

Outcome checked(const CheckedRound &round)
{
    return round.fault.isEmpty() ? Outcome() : Outcome::failure(round.fault);
}

// The open quantity of an order line of q when the department has a available (its own
// reservation added back); none when the stock covers it.
std::optional<double> openQuantity(double ordered, double available)
{
    // Nothing usable leaves the whole ordered quantity open. Subtracting here would ask for too
    // much: 10 ordered with -2 available would give 12.
    if (available <= 0)
        return ordered;
    if (available < ordered)
        return RoundStored(ordered - available);
    return std::nullopt;
}

} // namespace

ReplenishmentQuery RequestQueryForOrder(db::Connection &connection, const QString &orderId)
{
    const QString existing =
        FirstTextOf(connection, QStringLiteral("select ID from BHD_ZB where ID_XDD=? order by ID"), {orderId});
    // One of the two fields is filled: the number of the existing request, or the order to
    // generate from. With several requests the first by ID is taken.
    return existing.isEmpty() ? ReplenishmentQuery{{}, orderId} : ReplenishmentQuery{existing, {}};
}

QString OrderDepartment(db::Connection &connection, const QString &orderId)
{
    return FirstTextOf(connection, QStringLiteral("select BMBM from XDD_ZB where ID=?"), {orderId});
}

Outcome FillRequestFromOrder(db::Connection &connection, db::Dataset &lines, const QString &orderId,
                             const QString &stockDept)
{
    db::Dataset order(&connection);
    if (!order.open(QStringLiteral("select * from XDD_MX where ID=:id order by XH"), {{QStringLiteral("id"), orderId}}))
        return Outcome::failure(order.lastError());
    for (bool more = order.first(); more; more = order.next()) {
        const QString goods = order[QStringLiteral("SPBM")].asString();
        const QVariant stock = connection.scalar(QStringLiteral("select sum(KYSL) from KC_KCDTB where BMBM=:dept and SPBM=:goods"),
                                                 {{QStringLiteral("dept"), stockDept}, {QStringLiteral("goods"), goods}});
        const double ordered = order[QStringLiteral("SL")].asFloat();
        lines.append();
        lines[QStringLiteral("XH")].setValue(lines.recordCount());
        for (const QString &field : CopiedGoodsFields)
            lines[field].setValue(order[field].value());
        lines[QStringLiteral("DJ")].setValue(order[QStringLiteral("DJ_LSJ")].value());
        // The line's own quantity is added back because the order's reservation has already
        // reduced KYSL. For SL 10, a sum of 4 gives 14 available and no open quantity, -3 gives 7
        // and leaves 3, -12 gives -2 and leaves 10.
        if (const std::optional<double> quantity = openQuantity(ordered, stock.toDouble() + ordered)) {
            lines[QStringLiteral("SL")].setValue(*quantity);
            if (const Outcome priced = PriceRequestLine(lines); !priced) {
                // Drops just the line being filled; the lines posted before it stay in the
                // dataset.
                lines.cancel();
                return priced;
            }
        } else {
            // The line is kept with an empty quantity, which CheckRequestLines reads as 0 and
            // stops on until it is filled or removed.
            lines[QStringLiteral("SL")].clear();
        }
        lines.post();
    }
    lines.first();
    return {};
}

void PutGoodsOnRequestLine(db::Dataset &lines, db::Dataset &goods)
{
    if (lines.state() == db::DatasetState::Browse)
        lines.edit();
    lines[QStringLiteral("SPBM")].setValue(goods[QStringLiteral("BM")].value());
    lines[QStringLiteral("SPTM")].setValue(goods[QStringLiteral("TM")].value());
    lines[QStringLiteral("SPMC")].setValue(goods[QStringLiteral("MC")].value());
    for (const QString &field : CopiedGoodsFields.mid(3))
        lines[field].setValue(goods[field].value());
    lines[QStringLiteral("SL")].setValue(1);
    lines[QStringLiteral("DJ")].setValue(goods[QStringLiteral("LSJ")].value());
    (void)PriceRequestLine(lines);
}

Outcome PriceRequestLine(db::Dataset &lines)
{
    const CheckedRound amount = RoundValueChecked(2, QStringLiteral("金额"),
                                                  lines[QStringLiteral("SL")].asFloat() * lines[QStringLiteral("DJ")].asFloat());
    if (!amount.fault.isEmpty())
        return Outcome::failure(amount.fault);
    // Edit starts after the rounding has passed, so a refused amount changes neither JE nor the
    // dataset's state.
    if (lines.state() == db::DatasetState::Browse)
        lines.edit();
    lines[QStringLiteral("JE")].setValue(amount.value);
    return {};
}

Outcome RecalcRequestTotals(db::Dataset &header, db::Dataset &lines)
{
    double quantity = 0, amount = 0;
    const int quantityField = lines.fieldIndex(QStringLiteral("SL")), amountField = lines.fieldIndex(QStringLiteral("JE"));
    for (int row = 0; row < lines.recordCount(); ++row) {
        quantity += lines.numberAt(row, quantityField);
        amount += lines.numberAt(row, amountField);
    }
    const CheckedRound totalQuantity = RoundValueChecked(2, QStringLiteral("总数量"), quantity);
    const CheckedRound totalAmount = RoundValueChecked(2, QStringLiteral("总金额"), amount);
    // Both totals are tested before the header is touched, so it cannot end with a new ZSL beside
    // an old ZJE.
    for (const CheckedRound &total : {totalQuantity, totalAmount}) {
        if (const Outcome fits = checked(total); !fits)
            return fits;
    }
    if (header.state() == db::DatasetState::Browse)
        header.edit();
    header[QStringLiteral("ZSL")].setValue(totalQuantity.value);
    header[QStringLiteral("ZJE")].setValue(totalAmount.value);
    return {};
}

Outcome CheckRequestLines(db::Dataset &header, db::Dataset &lines)
{
    if (lines.state() != db::DatasetState::Browse)
        lines.post();
    const QString id = header[QStringLiteral("ID")].asString();
    lines.first();
    while (!lines.eof()) {
        if (lines[QStringLiteral("SPBM")].asString().trimmed().isEmpty()) {
            lines.remove();
            continue;
        }
        if (lines[QStringLiteral("SL")].asFloat() == 0)
            return Outcome::failure(QStringLiteral("当前行的[数量]还没有填写呢！"));
        lines.edit();
        lines[QStringLiteral("XH")].setValue(lines.recNo());
        lines[QStringLiteral("ID")].setValue(id);
        lines.post();
        // Blank lines ahead of this one are gone by now, so the summary comes from the first line
        // that has goods.
        if (lines.recNo() == 1)
            SetDocSummary(RequestKind, header, lines[QStringLiteral("SPMC")].asString());
        lines.next();
    }
    // Tested after the loop, since a request of nothing but blank lines is emptied by it.
    if (lines.isEmpty())
        return Outcome::failure(QStringLiteral("还没有填写商品明细呢！"));
    return {};
}

Result<QString> SaveRequest(db::Connection &connection, db::Dataset &header, db::Dataset &lines, bool isNew)
{
    const QString id = header[QStringLiteral("ID")].asString();
    const QString order = header[QStringLiteral("ID_XDD")].asString();
    // Declared before the transaction and so destroyed after it: on a failing return the
    // transaction has ended when the guard acts.
    db::BatchGuard guard({&header, &lines}); // a rollback leaves them unsaved
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Outcome::failure(connection.lastError());
    // The call serves for its lock and its failure; the flag it returns is not looked at, so an
    // approved request goes on as well.
    if (const Result<QString> stored = LockedApprovalFlag(connection, RequestHeaderTable, id); !stored)
        return stored.outcome();
    if (!order.isEmpty()) {
        // The order's row locked: two workstations generating from it at once store one request.
        if (!connection.forEachRow(QStringLiteral("select ID from XDD_ZB where ID=:order") + connection.forUpdateSql(),
                                   {{QStringLiteral("order"), order}}, [](const db::Row &) {}))
            return Outcome::failure(connection.lastError());
        // Queried after the lock on the order, so a request stored by a save that held the lock
        // before is seen. The request's own ID is left out, otherwise saving a generated request a
        // second time would be refused.
        const QString other = FirstTextOf(connection, QStringLiteral("select ID from BHD_ZB where ID_XDD=? and ID<>? order by ID"),
                                          {order, id});
        if (!other.isEmpty())
            return Outcome::failure(QStringLiteral("该销售订单已生成补货单[") + other + QStringLiteral("]！"));
    }
    const Result<QString> saved =
        ClaimWriteAndCommit(connection, transaction, RequestKind, RequestHeaderTable, id, isNew, {&header, &lines});
    // Dismissed once the commit has succeeded; a failed one leaves the guard in force.
    if (saved)
        guard.dismiss();
    return saved;
}

Outcome DeleteRequest(db::Connection &connection, const QString &id)
{
    return DeleteUnapprovedDocument(connection, {RequestLineTable, RequestHeaderTable}, id);
}

bool PostRequestApproval(db::Connection &connection, const QString &id, bool approving)
{
    return MoveApprovalState(connection, RequestHeaderTable, id, approving);
}
