/*
 * Carries the sales order from entry to approval, reusing the delivery's checks, storage and hot
 * key logic with the order's own tables. During entry the advance is kept equal on the header and
 * on the first settlement line. SaveSalesOrder stores only after the header, the advance and the
 * lines have passed. PostSalesOrder then moves approval state, stock reservation, customer balance
 * and open advance together, forwards or backwards. It stops at the first failure and neither
 * starts nor ends a transaction, so the caller must hold one and roll it back on false.
 */
#include "sales/SalesOrder.h"

#include "core/PartnerBalances.h"
#include "core/Rounding.h"
#include "core/StockPosting.h"
#include "sales/DeliveryCustomer.h"
#include "sales/Payment.h"

namespace {

QString text(db::Dataset &dataset, const char *field)
{
    return dataset[QString::fromLatin1(field)].asString();
}

double number(db::Dataset &dataset, const char *field)
{
    return dataset[QString::fromLatin1(field)].asFloat();
}

// Leaves a refusal where database errors are found as well, so a caller that gets false reads
// lastError in both cases. Returning false lets it close a return expression.
bool fail(db::Connection &connection, const QString &reason)
{
    connection.setLastError(reason);
    return false;
}

// A reversal's refusals on the stored header, locked by the state's move, and on its lines: a
// delivery that drew on the order has moved its reservation rows, so re-reserving the whole SL
// would leave more reserved than is still open. The lines are locked as a delivery's approval
// locks them, so the two cannot cross.
bool storedAllowsReversal(db::Connection &connection, const QString &id)
{
    const db::Params key{{QStringLiteral("id"), id}};
    db::Dataset stored(&connection);
    if (!stored.open(QStringLiteral("select PZH,YJS,WJS from XDD_ZB where ID=:id"), key))
        return fail(connection, stored.lastError());
    // The same rule is applied to the stored row, so the decision does not rest on values the
    // window loaded earlier.
    if (const Outcome refused = OrderReversalRefusal(stored); !refused)
        return fail(connection, refused.message());
    bool delivered = false;
    // The callback only collects, so the reading goes on past the first delivered line. YFSL is
    // rounded before the test so that a floating-point residue does not count as a delivery.
    if (!connection.forEachRow(QStringLiteral("select YFSL from XDD_MX where ID=:id") + connection.forUpdateSql(), key,
                               [&](const db::Row &row) { delivered = delivered || RoundStored(row.value(0).toDouble()) != 0; }))
        return false;
    // fail() returns false, so a delivered order both sets the message and refuses.
    return !delivered || fail(connection, OrderDelivered);
}

// Lines without a goods code reserve nothing and are skipped. Goods standing on two lines give two
// entries; the quantities are not added up here.
QList<ReservedLine> reservedLines(db::Dataset &lines)
{
    const int goods = lines.fieldIndex(QStringLiteral("SPBM")), quantity = lines.fieldIndex(QStringLiteral("SL"));
    QList<ReservedLine> reserved;
    reserved.reserve(lines.recordCount());
    for (int row = lines.recordCount() - 1; row >= 0; --row)
        if (const QString code = lines.valueAt(row, goods).toString(); !code.isEmpty())
            reserved << ReservedLine{code, lines.numberAt(row, quantity)};
    return reserved;
}

} // namespace

SalePrintKind SalesOrderPrintKind()
{
    // The empty third value is the header table, and it makes SalePrintout::Print skip the print
    // count.
    return {SalesOrderKind, QStringLiteral("HJ"), QString(), SalesOrderTitle};
}

// Differs from the delivery's table in the Editable group: 316 acts only here, while codes such as
// 182, 301 and 430 are absent and do nothing on an order.
const HotKeyNeeds &SalesOrderHotKeyNeeds()
{
    static const HotKeyNeeds needs = [] {
        HotKeyNeeds table;
        for (int code : {101, 421, 701, 702})
            table.insert(code, HotKeyNeed::Always);
        for (int code : {403, 404})
            table.insert(code, HotKeyNeed::OpenDocument);
        table.insert(502, HotKeyNeed::Approved);
        for (int code : {102, 111, 121, 161, 171, 316, 341, 352, 361, 401, 402, 409, 501, 801})
            table.insert(code, HotKeyNeed::Editable);
        return table;
    }();
    return needs;
}

// SetOrderSettlementMethod looks codes up in this dataset, so a disabled method or one of another
// kind is treated there as unknown.
Outcome OpenOrderSettlementMethods(db::Dataset &methods)
{
    if (!methods.open(QStringLiteral("select * from BM_JSFS where QY_FLAG=:yes and LX in (:cash,:bank) order by BM"),
                      {{QStringLiteral("yes"), QStringLiteral("T")}, {QStringLiteral("cash"), MethodKind::Cash},
                       {QStringLiteral("bank"), MethodKind::Bank}}))
        return Outcome::failure(methods.lastError());
    return {};
}

void SetOrderSettlementMethod(db::Dataset &header, db::Dataset &settlement, db::Dataset &methods, const QString &code)
{
    // locate also moves to the method's row, from which MC is read below. An unknown code clears
    // both method fields instead of keeping the previous ones.
    const bool known = methods.locate(QStringLiteral("BM"), {code});
    header.edit();
    header[QStringLiteral("JSFSBM")].setValue(known ? code : QString());
    header[QStringLiteral("JSFSMC")].setValue(known ? text(methods, "MC") : QString());
    header.post();
    BuildSettlementLines(settlement, methods, text(header, "ID"), known ? code : QString());
    // The settlement lines were just rebuilt, so the header's advance has to be written onto them
    // again.
    SetOrderAdvance(header, settlement, number(header, "YJS"));
}

void SetOrderAdvance(db::Dataset &header, db::Dataset &settlement, double advance)
{
    header.edit();
    header[QStringLiteral("YJS")].setValue(advance);
    header.post();
    // Without a settlement line the advance is kept on the header alone, until a method is chosen
    // and this runs again.
    if (!settlement.isActive() || settlement.isEmpty())
        return;
    settlement.first();
    settlement.edit();
    settlement[QStringLiteral("JSJE")].setValue(advance);
    settlement.post();
}

DeliverySaved SaveSalesOrder(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input)
{
    DeliverySaved saved;
    // The assignment is intended: the refusal is stored in the result and tested in one step.
    // Later checks run only when the earlier ones passed.
    if ((saved.refusal = CheckDeliveryHeader(connection, sets.header, input, SalesOrderTables)))
        return saved;
    // Both amounts are rounded as for storing, so an advance equal to the total is not refused
    // over a floating-point residue.
    if (RoundStored(number(sets.header, "YJS")) > RoundStored(number(sets.header, "ZHJ"))) {
        saved.refusal = DeliveryRefusal{AdvanceAboveTotal, QStringLiteral("YJS")};
        return saved;
    }
    if (const std::optional<QString> lines = CheckDeliveryLines(sets.header, sets.lines, SalesOrderKind, LineCheck::Order)) {
        // The refusal names no header field, because the problem lies in the lines.
        saved.refusal = DeliveryRefusal{*lines, {}};
        return saved;
    }
    return StoreSaleDocument(connection, sets, input.isNew);
}

// storedAllowsReversal passes a row holding only PZH, YJS and WJS, so a rule that reads a further
// field needs that select extended too.
Outcome OrderReversalRefusal(db::Dataset &header)
{
    return ReversalRefusal(header, QStringLiteral("WJS"), QStringLiteral("YJS"));
}

bool PostSalesOrder(db::Connection &connection, const DeliveryDatasets &sets, const QString &stockDept, bool approving)
{
    const QString id = text(sets.header, "ID");
    // The order matters: moving the state locks the header row, and only then are the stored
    // values checked for a reversal. The reservation follows last, so a refused reversal has not
    // touched it.
    if (!MoveApprovalState(connection, SalesOrderTables.header, id, approving)
        || (!approving && !storedAllowsReversal(connection, id))
        || !PostReservation(stockDept, reservedLines(sets.lines), approving, connection))
        return false;
    const double advance = RoundStored(number(sets.header, "YJS"));
    // WJS receives the whole advance in both directions: an advance of 200 writes 200, and no
    // advance writes null instead of 0.
    const QVariant open = advance > 0 ? QVariant(advance) : QVariant();
    // The customer's row is read again with a lock before its change.
    if (advance > 0
        && (!UpdatePartnerBalance(sets.customer, QStringLiteral("YUSYE"), approving, false, advance) || !WriteBatch(sets.customer)))
        return false;
    if (!connection.exec(QStringLiteral("update XDD_ZB set WJS=:open where ID=:id"), {{QStringLiteral("open"), open}, {QStringLiteral("id"), id}}))
        return false;
    // The shown header changes only after each write succeeded, so a failed posting does not
    // display a state that was not stored.
    ShowStoredApproval(sets.header, approving);
    sets.header.setCalculatedValue(sets.header.recNo() - 1, sets.header.fieldIndex(QStringLiteral("WJS")), open);
    return true;
}

Outcome OpenSalesHistory(db::Dataset &history, const QString &customer, const QString &goods)
{
    const QString sql = QStringLiteral("select Z.RQ,Z.ID,M.SL,M.DJ,M.JE,M.SE,M.HJ,Z.JBRMC,Z.BZ from XSD_ZB Z,XSD_MX M "
                                       "where Z.ID=M.ID and Z.DWBM=:DWBM and M.SPBM=:SPBM order by Z.RQ desc,M.ID desc");
    // At most the 10 latest sales are asked for. With the customer or the goods missing the limit
    // is 0, yet the query still runs, so the dataset is opened in that case too.
    const int rows = customer.isEmpty() || goods.isEmpty() ? 0 : 10;
    if (!history.open(history.connection()->limitSql(sql, rows), {{QStringLiteral("DWBM"), customer}, {QStringLiteral("SPBM"), goods}}))
        return Outcome::failure(history.lastError());
    return {};
}
