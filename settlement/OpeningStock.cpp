#include "settlement/OpeningStock.h"

#include "core/LineArithmetic.h"
#include "core/Rounding.h"
#include "core/StockPosting.h"

namespace {

const QString HeaderTable = OpeningStockCode + QStringLiteral("_ZB");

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
    const int sign = approving ? 1 : -1;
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
    if (current > 0)
        lines.setRecNo(current);
    for (double *sum : {&totals.quantity, &totals.packs, &totals.loose, &totals.amount, &totals.lent, &totals.borrowed})
        *sum = RoundStored(*sum);
    return totals;
}

void PutOpeningStockTotals(db::Dataset &header, const OpeningStockTotals &totals)
{
    header.edit();
    header[QStringLiteral("ZSL")].setValue(RoundMoney(QStringLiteral("总数量"), totals.quantity));
    header[QStringLiteral("ZJE")].setValue(RoundMoney(QStringLiteral("总金额"), totals.amount));
    header.post();
}

OpeningLinesFault CheckOpeningStockLines(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &id)
{
    const auto fault = [&connection](db::Dataset &line) -> QString {
        if (const QString missing = missingOf(line); !missing.isEmpty())
            return QStringLiteral("当前行的[") + missing + QStringLiteral("]还没有填写呢！");
        bool known = false;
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
        if (const Outcome state = LockForApproval(connection, HeaderTable, id, approving); !state) {
            connection.setLastError(state.message());
            return false;
        }
        QList<StockMove> moves;
        return storedMoves(connection, id, approving, moves)
            && PostStockLines(moves, approving ? ApproveAction : ReverseAction, connection)
            && MoveApprovalState(connection, HeaderTable, id, approving);
    };
    if (!RunPosting(post, {}, connection))
        return Outcome::failure(connection.lastError());
    return {};
}
