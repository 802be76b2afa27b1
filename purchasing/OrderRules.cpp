/*
 * Posts purchase orders, fills their lines from other sources and answers small queries on goods.
 * PostOrder hands its own steps to PostDocument: a reversal is first tested against the stored
 * order and its receipts, and then the prepayment moves the supplier's balance. The three line
 * fillers take the connection from the lines dataset, read goods data from BM_SP and write through
 * EditFreeLine, leaving WDSL equal to SL because nothing of a new line has been received yet.
 * Refusals in the posting steps are passed on as the connection's last error.
 */
#include "purchasing/OrderRules.h"

#include "core/LineArithmetic.h"
#include "core/PartnerBalances.h"
#include "core/Settings.h"
#include "core/Rounding.h"
#include "core/StockPosting.h"
#include "platform/db/SqlText.h"

namespace {

// Refuses the reversal of the order id: the settled check, then the first receipt naming it.
bool ReversalAllowed(db::Connection &connection, const QString &id)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    bool settled = false;
    if (!connection.forEachRow(QStringLiteral("select YJS, WJS from DHD_ZB where ID=:ID"), params, [&](const db::Row &row) {
            // An empty WJS means nothing was prepaid, so there is nothing to settle. Both amounts
            // go through RoundStored first so that floating-point noise does not count as a
            // payment: YJS 100 with WJS 100 may be reversed, YJS 100 with WJS 60 may not.
            settled = !row.value(1).isNull() && RoundStored(row.value(0).toDouble()) != RoundStored(row.value(1).toDouble());
        }))
        return false;
    if (settled) {
        connection.setLastError(QStringLiteral("该单已有其它相关结算记录，不能取消审核！"));
        return false;
    }
    QString receipt;
    // One row is enough to refuse, and the ordering makes the message name the lowest ID. When no
    // receipt matches, the string stays empty and the reversal goes on.
    if (!connection.forEachRow(connection.limitSql(QStringLiteral("select ID from RKD_ZB where ID_DHD=:ID order by ID"), 1), params,
                               [&](const db::Row &row) { receipt = row.value(0).toString(); }))
        return false;
    if (!receipt.isEmpty()) {
        connection.setLastError(QStringLiteral("该单已被采购入库单(") + receipt + QStringLiteral(")引用，不能取消审核！"));
        return false;
    }
    return true;
}

// The prepayment's effect: WJS := YJS (empty when nothing is prepaid), YUFYE of the supplier moved.
bool PostPrepayment(db::Connection &connection, db::Dataset &header, bool approving)
{
    const double prepaid = header[QStringLiteral("YJS")].asFloat();
    // Runs for approval and reversal alike; the direction matters only to UpdatePartnerBalance.
    // The header is left in edit mode, with no post here. WJS is cleared before the amount is
    // tested, so an order with a zero or negative YJS ends with an empty WJS and leaves the
    // supplier untouched.
    header.edit();
    header[QStringLiteral("WJS")].clear();
    if (prepaid <= 0)
        return true;
    header[QStringLiteral("WJS")].setValue(prepaid);
    db::Dataset partner(&connection);
    if (!partner.open(QStringLiteral("select * from BM_WLDW where BM=:BM"), {{QStringLiteral("BM"), header[QStringLiteral("DWBM")].value()}})) {
        // The error sits on the partner dataset, while failures in this file are reported through
        // the connection, so it is copied over.
        connection.setLastError(partner.lastError());
        return false;
    }
    return UpdatePartnerBalance(partner, QStringLiteral("YUFYE"), approving, false, prepaid) && WriteBatch(partner);
}

} // namespace

const PurchaseKind &OrderKind()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const PurchaseKind kind{QStringLiteral("DHD"), QStringLiteral("采购订货单"), {}, {}};
    return kind;
}

double OpenOrderQuantity(double ordered, double received)
{
    // Not clamped at zero: 10 ordered and 4 received leave 6, while 10 ordered and 12 received
    // give -2.
    return RoundStored(ordered - received);
}

void KeepOpenQuantity(db::Dataset &lines)
{
    lines[QStringLiteral("WDSL")].setValue(
        OpenOrderQuantity(lines[QStringLiteral("SL")].asFloat(), lines[QStringLiteral("YDSL")].asFloat()));
}

Outcome CheckPrepaid(db::Dataset &header)
{
    // Equality passes, so an order may be prepaid in full: 500 against a total of 500 is accepted,
    // 501 is refused.
    if (header[QStringLiteral("YJS")].asFloat() > header[QStringLiteral("ZHJ")].asFloat())
        return Outcome::failure(QStringLiteral("[预付]不能大于[总合计]！"));
    return {};
}

Outcome PostOrder(db::Connection &connection, db::Dataset &header, bool approving)
{
    const QString id = header[QStringLiteral("ID")].asString();
    // The || skips the reversal checks on approval, and the && keeps the balance from moving once
    // a check has refused. ReversalAllowed reads YJS and WJS from the database by id, not from the
    // header dataset, whose fields may already have been edited.
    return PostDocument(connection, OrderKind(), header, approving, [&](db::Connection &c, bool approve) {
        return (approve || ReversalAllowed(c, id)) && PostPrepayment(c, header, approve);
    });
}

bool LockReferencedOrder(db::Connection &connection, db::Dataset &receiptHeader)
{
    if (!receiptHeader.hasField(QStringLiteral("ID_DHD")) || receiptHeader[QStringLiteral("ID_DHD")].asString().isEmpty())
        return true;
    // The callback is empty because the row lock is the purpose of the query, not its data. The
    // lock lasts as long as the caller's transaction, so call this inside one, before the receipt
    // is written.
    return connection.forEachRow(QStringLiteral("select ID from DHD_ZB where ID=:ID") + connection.forUpdateSql(),
                                 {{QStringLiteral("ID"), receiptHeader[QStringLiteral("ID_DHD")].value()}}, [](const db::Row &) {});
}

namespace {

// Copies by name, so each field must exist both as a column of the row and as a field of the
// lines; that is why the selects alias BM, TM and MC to the line's names.
void CopyFields(db::Dataset &lines, const db::Row &row, const QStringList &fields)
{
    for (const QString &field : fields)
        lines[field].setValue(row.value(field));
}

// Shared by CopyOrderLines and FillGoodsLine. A name added here must also be added to both of
// their selects.
const QStringList GoodsFields = {QStringLiteral("SPTM"), QStringLiteral("SPMC"), QStringLiteral("SX01"), QStringLiteral("SX02"),
                                 QStringLiteral("SX03"), QStringLiteral("SX04"), QStringLiteral("JLDW"), QStringLiteral("MJSL")};

} // namespace

bool CopyOrderLines(db::Dataset &lines, const QString &sourceId)
{
    static const QStringList fields = QStringList{QStringLiteral("SPBM")} + GoodsFields
        + QStringList{QStringLiteral("SL"), QStringLiteral("JS"), QStringLiteral("SS"), QStringLiteral("YJ"), QStringLiteral("YJ_HS"),
                      QStringLiteral("ZK"), QStringLiteral("DJ"), QStringLiteral("DJ_HS"), QStringLiteral("JE"), QStringLiteral("RT"),
                      QStringLiteral("SE"), QStringLiteral("HJ"), QStringLiteral("PFJ"), QStringLiteral("LSJ"), QStringLiteral("HYJ")};
    db::Connection &connection = *lines.connection();
    // The left join keeps an order line whose goods are no longer in BM_SP; its three sale prices
    // then come out empty. Ordering by XH keeps the source's line order.
    return connection.forEachRow(
        QStringLiteral("select M.SPBM, M.SPTM, M.SPMC, M.SX01, M.SX02, M.SX03, M.SX04, M.JLDW, M.MJSL, M.SL, M.JS, M.SS, M.YJ, M.YJ_HS, "
                       "M.ZK, M.DJ, M.DJ_HS, M.JE, M.RT, M.SE, M.HJ, S.PFJ, S.LSJ, S.HYJ from DHD_MX M left join BM_SP S "
                       "on S.BM=M.SPBM where M.ID=:ID order by M.XH"),
        {{QStringLiteral("ID"), sourceId}}, [&](const db::Row &row) {
            EditFreeLine(lines);
            CopyFields(lines, row, fields);
            // Progress of the source order is not carried over: a source line with SL 10 and 4
            // received becomes a line with an empty YDSL and WDSL 10.
            lines[QStringLiteral("YDSL")].clear();
            lines[QStringLiteral("WDSL")].setValue(row.value(QStringLiteral("SL")));
            lines.post();
        });
}

namespace {

const QString GoodsSelect = QStringLiteral("select S.BM as SPBM, S.TM as SPTM, S.MC as SPMC, S.SX01, S.SX02, S.SX03, S.SX04, S.JLDW, "
                                           "S.MJSL, S.PFJ, S.LSJ, S.HYJ, S.RT, S.GZJ, S.JJ");

// A line of the goods row with the quantity (SL = WDSL) and the price in the PurchasePriceRule
// field at ZK 100.
void FillGoodsLine(db::Dataset &lines, const db::Row &row, double quantity, double price, double taxRate)
{
    EditFreeLine(lines);
    CopyFields(lines, row, QStringList{QStringLiteral("SPBM"), QStringLiteral("PFJ"), QStringLiteral("LSJ"), QStringLiteral("HYJ")} + GoodsFields);
    lines[QStringLiteral("SL")].setValue(quantity);
    lines[QStringLiteral("WDSL")].setValue(quantity);
    lines[QStringLiteral("YDSL")].clear();
    // RT is missing from the copied fields on purpose of the signature: the rate comes from the
    // caller, which may have replaced the one stored with the goods.
    lines[QStringLiteral("RT")].setValue(taxRate);
    lines[QStringLiteral("ZK")].setValue(100);
    lines[PurchasePriceRule].setValue(price);
    // Quantity, rate, ZK and price are set before this call, and the pack quantities are
    // synchronised from SL after it; keep both calls behind the assignments and before the post.
    ApplyPriceRule(QStringLiteral("JJ"), lines, false, 0, 0);
    SyncPackQuantities(QStringLiteral("SL"), lines);
    lines.post();
}

} // namespace

bool TakeRequestLines(db::Dataset &lines, const QString &requestId)
{
    db::Connection &connection = *lines.connection();
    // Grouping merges repeated goods, so request lines of 3 and 5 become one line of 8. The inner
    // join drops goods that BM_SP does not hold.
    return connection.forEachRow(
        GoodsSelect + QStringLiteral(", B.SL from BM_SP S inner join (select SPBM, sum(SL) as SL from BHD_MX where ID=:ID "
                                     "group by SPBM) B on S.BM=B.SPBM order by S.LB, S.BM"),
        {{QStringLiteral("ID"), requestId}}, [&](const db::Row &row) {
            const double rate = row.value(QStringLiteral("RT")).toDouble();
            const double tracking = row.value(QStringLiteral("GZJ")).toDouble();
            // A GZJ of zero or less falls back to JJ. A rate of 0 is replaced when DefaultTaxRate
            // is positive: with a default of 13, goods at 0 get 13 and goods at 9 keep 9.
            FillGoodsLine(lines, row, row.value(QStringLiteral("SL")).toDouble(),
                          tracking > 0 ? tracking : row.value(QStringLiteral("JJ")).toDouble(),
                          rate == 0 && DefaultTaxRate > 0 ? DefaultTaxRate : rate);
        });
}

bool TakeSuggestedLines(db::Dataset &lines, const QList<SuggestedLine> &suggested)
{
    db::Connection &connection = *lines.connection();
    for (const SuggestedLine &line : suggested) {
        // One query per suggestion keeps the order of the list, and repeated goods stay separate
        // lines. A code not found in BM_SP adds no line and is no error. When a query fails, the
        // lines added before it remain in the dataset.
        if (!connection.forEachRow(GoodsSelect + QStringLiteral(" from BM_SP S where S.BM=:BM"), {{QStringLiteral("BM"), line.goods}},
                                   [&](const db::Row &row) { FillGoodsLine(lines, row, line.quantity, line.price, line.taxRate); }))
            return false;
    }
    return true;
}

bool OpenPurchaseHistory(db::Dataset &history, const QString &goods)
{
    db::Connection &connection = *history.connection();
    // Z.ID breaks ties between receipts with the same RQ. The limit counts receipt lines, so one
    // receipt listing the goods twice uses two of the ten places.
    return history.open(connection.limitSql(QStringLiteral("select Z.RQ, Z.ID, Z.DWMC, M.SL, M.DJ, M.JE, M.SE, M.HJ, Z.JBRMC, Z.BZ "
                                                           "from RKD_ZB Z inner join RKD_MX M on M.ID=Z.ID where M.SPBM=:S "
                                                           "order by Z.RQ desc, Z.ID desc"),
                                            10),
                        {{QStringLiteral("S"), goods}});
}

namespace {

// The department condition of the side panel's sums: none when the department is empty.
QString DeptCondition(const QString &column, const QString &stockDept)
{
    // The text ends in "and ", so it must stand directly before another condition. The caller
    // binds :D.
    return stockDept.isEmpty() ? QString() : column + QStringLiteral("=:D and ");
}

} // namespace

double AvailableStock(db::Connection &connection, const QString &goods, const QString &stockDept)
{
    // With no matching stock row the sum is null and reads as 0.
    return connection
        .scalar(QStringLiteral("select sum(KYSL) from KC_KCDTB where ") + DeptCondition(QStringLiteral("BMBM"), stockDept)
                    + QStringLiteral("SPBM=:S"),
                {{QStringLiteral("S"), goods}, {QStringLiteral("D"), stockDept}})
        .toDouble();
}

double RecentSales(db::Connection &connection, const QString &goods, const QString &stockDept, int days, const QDate &today)
{
    // The upper bound is the start of tomorrow and is excluded, so sales at any time today count.
    // With days 7 and today the 10th, the range runs from the 3rd at 00:00 to just before the
    // 11th, which is eight calendar days.
    return connection
        .scalar(QStringLiteral("select sum(M.SL) from XSD_ZB Z inner join XSD_MX M on Z.ID=M.ID where ")
                    + DeptCondition(QStringLiteral("Z.BMBM"), stockDept)
                    + QStringLiteral("M.SPBM=:S and Z.RQ>=:F and Z.RQ<:T"),
                {{QStringLiteral("S"), goods}, {QStringLiteral("D"), stockDept},
                 {QStringLiteral("F"), today.addDays(-days).startOfDay()}, {QStringLiteral("T"), today.addDays(1).startOfDay()}})
        .toDouble();
}

Outcome SaveOrderNotes(db::Connection &connection, db::Dataset &header)
{
    // Anything other than exactly "T", including an empty flag, is stored as "F". ModelSuggestions
    // counts open orders by ZZ='F', so the flag must not be left empty.
    const db::Params params{{QStringLiteral("ID"), header[QStringLiteral("ID")].value()},
                            {QStringLiteral("BZ"), header[QStringLiteral("BZ")].value()},
                            {QStringLiteral("ZZ"), header[QStringLiteral("ZZ")].asString() == QLatin1String("T") ? "T" : "F"}};
    db::Transaction transaction(connection);
    // The chain stops at the first failing step, so the commit is reached only after the lock and
    // the update have both succeeded.
    if (!transaction.active()
        || !connection.forEachRow(QStringLiteral("select ID from DHD_ZB where ID=:ID") + connection.forUpdateSql(), params,
                                  [](const db::Row &) {})
        || !connection.exec(QStringLiteral("update DHD_ZB set BZ=:BZ, ZZ=:ZZ where ID=:ID"), params) || !transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}
