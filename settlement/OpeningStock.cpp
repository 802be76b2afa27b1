/*
 * Carries an opening stock document from entry to approval: line arithmetic and totals, the saving
 * check, storing, posting and the completion of imported lines. Entry, check and import work on
 * the datasets passed in, whereas posting reads the lines again from the database, so edits have
 * to be saved before an approval can count them. Posting locks the header, turns every stored line
 * into a signed stock move and changes the approval state last, all within one step handed to
 * RunPosting. Errors inside that step travel through the connection's last error, because the step
 * itself can only answer true or false.
 */
#include "settlement/OpeningStock.h"

#include "core/LineArithmetic.h"
#include "core/Rounding.h"
#include "core/DocumentStore.h"
#include "core/StockPosting.h"
#include "platform/db/BatchGuard.h"

namespace {

// These come out as QCKCD_ZB and QCKCD_MX. storedMoves spells both names out in its query, so a
// changed code has to be carried over there as well.
const QString HeaderTable = OpeningStockCode + QStringLiteral("_ZB");
const QString LineTable = OpeningStockCode + QStringLiteral("_MX");

// Gives the label of the first missing entry for the message, or an empty string when the line is
// complete. Only an SL close to 0 counts as missing, so a negative quantity passes.
QString missingOf(db::Dataset &lines)
{
    if (qAbs(lines[QStringLiteral("SL")].asFloat()) < db::MoneyEpsilon)
        return QStringLiteral("数量");
    if (lines[QStringLiteral("CKBM")].asString().trimmed().isEmpty())
        return QStringLiteral("仓库");
    return {};
}

// The stored lines' moves of the header's department, read inside the posting transaction.
bool storedMoves(db::Connection &connection, const QString &id, bool approving, QList<StockMove> &moves)
{
    // A reversal is the same set of moves with the opposite sign: a line of SL 10 and JE 250 moves
    // +10 and +250 on approval, -10 and -250 on reversal.
    const int sign = approving ? 1 : -1;
    // The department exists once, on the header, so the join repeats it on each move. A document
    // without lines gives an empty list and still succeeds; false means the query failed.
    return connection.forEachRow(
        QStringLiteral("select Z.BMBM, M.CKBM, M.CKMC, M.SPBM, M.SL, M.JE, M.JCSL, M.JRSL from QCKCD_MX M, QCKCD_ZB Z"
                       " where Z.ID=M.ID and M.ID=:ID order by M.XH desc"),
        {{QStringLiteral("ID"), id}}, [&](const db::Row &row) {
            StockMove move;
            move.dept = row.value(0).toString();
            move.warehouse = row.value(1).toString();
            move.warehouseName = row.value(2).toString();
            move.goods = row.value(3).toString();
            move.quantity = sign * row.value(4).toDouble();
            move.value = sign * row.value(5).toDouble();
            move.lentOut = sign * row.value(6).toDouble();
            move.borrowedIn = sign * row.value(7).toDouble();
            moves << move;
        });
}

} // namespace

void RecomputeOpeningStockLine(const QString &changed, db::Dataset &line)
{
    // This must come before JE: when JS or SS changed, SL is only current after the
    // synchronisation. An SL that becomes 30 at a DJ of 2.5 then gives a JE of 75.
    SyncPackQuantities(changed, line);
    line[QStringLiteral("JE")].setValue(
        RoundMoney(QStringLiteral("金额"), line[QStringLiteral("SL")].asFloat() * line[QStringLiteral("DJ")].asFloat()));
}

OpeningStockTotals SumOpeningStockLines(db::Dataset &lines)
{
    OpeningStockTotals totals;
    const int current = lines.recNo();
    for (bool more = lines.first(); more; more = lines.next()) {
        totals.quantity += lines[QStringLiteral("SL")].asFloat();
        totals.packs += lines[QStringLiteral("JS")].asFloat();
        totals.loose += lines[QStringLiteral("SS")].asFloat();
        totals.amount += lines[QStringLiteral("JE")].asFloat();
        totals.lent += lines[QStringLiteral("JCSL")].asFloat();
        totals.borrowed += lines[QStringLiteral("JRSL")].asFloat();
    }
    // recNo is 0 when there is no current line, and then there is no position to go back to.
    if (current > 0)
        lines.setRecNo(current);
    // Adding doubles leaves residue (0.1 three times gives 0.30000000000000004), so each sum is
    // rounded once after the loop instead of at every line.
    for (double *sum : {&totals.quantity, &totals.packs, &totals.loose, &totals.amount, &totals.lent, &totals.borrowed})
        *sum = RoundStored(*sum);
    return totals;
}

void PutOpeningStockTotals(db::Dataset &header, const OpeningStockTotals &totals)
{
    // Only quantity and amount have a header column here; the other four sums are not stored by
    // this function.
    header.edit();
    header[QStringLiteral("ZSL")].setValue(RoundMoney(QStringLiteral("总数量"), totals.quantity));
    header[QStringLiteral("ZJE")].setValue(RoundMoney(QStringLiteral("总金额"), totals.amount));
    header.post();
}

OpeningLinesFault CheckOpeningStockLines(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &id)
{
    // WalkOpeningLines calls this for lines that have an SPBM, as it deletes the others first. The
    // entries are tested before the goods query, so an incomplete line costs no database access.
    const auto fault = [&connection](db::Dataset &line) -> QString {
        if (const QString missing = missingOf(line); !missing.isEmpty())
            return QStringLiteral("当前行的[") + missing + QStringLiteral("]还没有填写呢！");
        bool known = false;
        // A failed query returns the database's reason as the line's message, which stops the walk
        // just as a missing entry does; otherwise it would look like an unknown goods code.
        if (!connection.forEachRow(QStringLiteral("select BM from BM_SP where BM=:BM"),
                                   {{QStringLiteral("BM"), line[QStringLiteral("SPBM")].asString().trimmed()}},
                                   [&](const db::Row &) { known = true; }))
            return connection.lastError();
        return known ? QString() : QStringLiteral("当前行的[商品编码]还没有填写呢！");
    };
    return WalkOpeningLines(header, lines, id,
                            {QStringLiteral("SPBM"), fault, QStringLiteral("期初库存"), QStringLiteral("SPMC"),
                             QStringLiteral("还没有填写商品明细呢！")});
}

Outcome PostOpeningStock(db::Connection &connection, const QString &id, bool approving)
{
    const auto post = [&] {
        // The refusal is copied to the connection because the caller below builds its failure from
        // lastError and would otherwise lose the text.
        if (const Outcome state = LockForApproval(connection, HeaderTable, id, approving); !state) {
            connection.setLastError(state.message());
            return false;
        }
        QList<StockMove> moves;
        // The chain stops at the first false, so the approval state changes only after the lines
        // were read and the stock rows moved.
        return storedMoves(connection, id, approving, moves)
            && PostStockLines(moves, approving ? ApproveAction : ReverseAction, connection)
            && MoveApprovalState(connection, HeaderTable, id, approving);
    };
    if (!RunPosting(post, {}, connection))
        return Outcome::failure(connection.lastError());
    return {};
}

Result<QString> SaveOpeningStock(db::Connection &connection, db::Dataset &header, db::Dataset &lines, bool isNew)
{
    const QString id = header[QStringLiteral("ID")].asString();
    db::BatchGuard guard({&header, &lines}); // a rollback leaves them unsaved
    // Declared after the guard and therefore destroyed before it: on an early return the
    // transaction ends first, then the guard deals with the datasets.
    db::Transaction transaction(connection);
    // The test runs on the stored header inside the transaction, since another user may have
    // approved the document after this window loaded it.
    if (const Outcome unapproved = LockUnapproved(connection, transaction, HeaderTable, id, QStringLiteral("该单已审核通过，不能修改！"));
        !unapproved)
        return unapproved;
    const Result<QString> saved = ClaimWriteAndCommit(connection, transaction, OpeningStockCode, HeaderTable, id, isNew, {&header, &lines});
    if (saved)
        guard.dismiss();
    return saved;
}

Outcome DeleteOpeningStock(db::Connection &connection, const QString &id)
{
    return DeleteUnapprovedDocument(connection, {LineTable, HeaderTable}, id);
}

void PutOpeningLineGoods(db::Dataset &line, db::Dataset &goods, bool onlyEmpty)
{
    static const std::pair<const char *, const char *> fields[] = {
        {"SPBM", "BM"},     {"SPTM", "TM"},     {"SPMC", "MC"},     {"SX01", "SX01"}, {"SX02", "SX02"},
        {"SX03", "SX03"}, {"SX04", "SX04"}, {"JLDW", "JLDW"}, {"MJSL", "MJSL"},
    };
    for (const auto &[lineField, goodsField] : fields) {
        db::Field target = line[QLatin1String(lineField)];
        // An MJSL of 0 reads as the text "0", which is not blank, so it needs its own test to
        // count as empty.
        const bool empty = target.isNull() || target.asString().trimmed().isEmpty()
            || (QLatin1String(lineField) == QLatin1String("MJSL") && target.asFloat() <= 0);
        if (!onlyEmpty || empty)
            target.setValue(goods[QLatin1String(goodsField)].value());
    }
}

WarehouseChoice OpeningWarehouses::forGoods(const QString &storageCondition) const
{
    // The department's default wins even when the goods have a storage condition. If lastChosen is
    // empty too, the line stays without warehouse and the saving check reports it.
    if (!deptDefault.code.isEmpty())
        return deptDefault;
    if (const WarehouseChoice kept = DefaultWarehouse(dept, storageCondition); !kept.code.isEmpty())
        return kept;
    return lastChosen;
}

Outcome CompleteImportedOpeningLines(db::Connection &connection, db::Dataset &lines, const OpeningWarehouses &warehouses)
{
    db::Dataset goods(&connection);
    for (bool more = lines.first(); more; more = lines.next()) {
        const QString code = lines[QStringLiteral("SPBM")].asString().trimmed();
        const QString barcode = lines[QStringLiteral("SPTM")].asString().trimmed();
        // Nothing to look up by; the line is left as it is, and the saving check deletes it for
        // its empty SPBM.
        if (code.isEmpty() && barcode.isEmpty())
            continue;
        // The code takes precedence over the barcode. If several goods share a barcode, the order
        // by BM makes the lowest code the one used.
        const QString by = code.isEmpty() ? QStringLiteral("TM") : QStringLiteral("BM");
        if (!goods.open(QStringLiteral("select * from BM_SP where ") + by + QStringLiteral("=:v order by BM"),
                        {{QStringLiteral("v"), code.isEmpty() ? barcode : code}}))
            return Outcome::failure(goods.lastError());
        // Editing starts only after the lookup succeeded, so a database error does not leave this
        // line half edited; the lines before it keep what they were given.
        lines.edit();
        if (!goods.isEmpty())
            PutOpeningLineGoods(lines, goods, true);
        if (lines[QStringLiteral("CKBM")].asString().trimmed().isEmpty()) {
            const WarehouseChoice warehouse = warehouses.forGoods(goods.isEmpty() ? QString() : goods[QStringLiteral("CCTJ")].asString());
            lines[QStringLiteral("CKBM")].setValue(warehouse.code);
            lines[QStringLiteral("CKMC")].setValue(warehouse.name);
        }
        const double quantity = lines[QStringLiteral("SL")].asFloat();
        // With SL 24 and no packs, the packs come from SL; with SL 0 and JS 2, SL comes from the
        // packs; with SL 24 and JS 2 both stay as imported. The goods fields were filled above, so
        // the synchronisation sees them.
        const bool packsGiven = lines[QStringLiteral("JS")].asFloat() > 0 || lines[QStringLiteral("SS")].asFloat() > 0;
        if (quantity > 0 && !packsGiven)
            SyncPackQuantities(QStringLiteral("SL"), lines);
        else if (qAbs(quantity) < db::MoneyEpsilon && packsGiven)
            SyncPackQuantities(QStringLiteral("SS"), lines);
        lines.post();
    }
    return {};
}
