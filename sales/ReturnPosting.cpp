/*
 * Applies the approval of a sales return, or its reversal, to stock, customer balance and member
 * account. PostReturn moves the approval state first, then the goods, then the customer row, and
 * gives up at the first step that fails; undoing the steps before it is left to RunPosting, which
 * RunReturnPosting wraps around it. The approving flag sets the direction of all these movements.
 */
#include "sales/ReturnPosting.h"

#include "core/PartnerBalances.h"
#include "core/StockPosting.h"
#include "sales/SalesReturn.h"

namespace {

QList<StockMove> returnMoves(db::Dataset &lines, const QString &stockDept, const ReturnPostingChoice &choice)
{
    QList<StockMove> moves;
    moves.reserve(lines.recordCount());
    (void)ForEachLineBackward(lines, true, [&] {
        StockMove move = LineMove(lines, stockDept, QStringLiteral("XSCB"), choice.approving ? 1 : -1);
        move.checkNegative = choice.checkNegative;
        moves << move;
        return true;
    });
    return moves;
}

} // namespace

bool PostReturn(db::Connection &connection, const DeliveryDatasets &sets, const QString &stockDept,
                const ReturnPostingChoice &choice)
{
    const QString id = sets.header[QStringLiteral("ID")].asString();
    const bool approving = choice.approving;
    // The state moves first, so a return already changed elsewhere stops before any stock or
    // balance is written.
    if (!MoveApprovalState(connection, ReturnTables.header, id, approving)
        || (!approving && !StoredAllowsReversal(connection, ReturnTables.header, id)))
        return false;
    if (!PostStockLines(returnMoves(sets.lines, stockDept, choice), approving ? ApproveAction : ReverseAction, connection))
        return false;
    // The customer's row is read again with a lock before its first change, after the stock rows.
    if (!UpdatePartnerBalance(sets.customer, QStringLiteral("YINFYE"), approving, false, sets.header[QStringLiteral("WJS")].asFloat())
        || !UpdateMemberAccount(sets.customer, sets.header, approving ? MemberDirection::Subtract : MemberDirection::Add)
        || !WriteBatch(sets.customer))
        return false;
    ShowStoredApproval(sets.header, approving);
    return true;
}

Outcome RunReturnPosting(db::Connection &connection, const DeliveryDatasets &sets, const QString &stockDept,
                         const ReturnPostingChoice &choice)
{
    // The work is passed as a callable so that it can run again from the start; PostReturn
    // rebuilds its list of moves on each run.
    if (RunPosting([&] { return PostReturn(connection, sets, stockDept, choice); },
                   {&sets.header, &sets.lines, &sets.settlement, &sets.customer}, connection))
        return {};
    return Outcome::failure(connection.lastError());
}
