/*
 * Builds a ledger of stock movements from the document tables, writes its closing balance to the
 * stock table, and re-costs a goods item on one document. FillStockLedger runs one statement per
 * movement kind, sorts the rows it reads and walks them with running sums, leaving the balance in
 * LedgerSummary. UpdateStockFromLedger stores that balance, so the fill and the checks of
 * StockUpdateAccepted have to come first. For re-costing, ReapportionKind turns a kind's caption
 * into a document code, and ReapportionCost then changes the lines, the header and the stock value
 * in one posting.
 */
#include "inventory/StockLedger.h"

#include "core/Lookups.h"
#include "core/OperationLog.h"
#include "core/PartnerBalances.h"
#include "core/Periods.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/StockPosting.h"

#include <algorithm>
#include <vector>

namespace {

const QString DayFormat = QStringLiteral("yyyy-MM-dd");
// A balance quantity at or below this has no average cost.
constexpr double AverageQuantityFloor = 0.0001;

// A kind without the column selects the literal null, so the select list keeps its width and the
// row readers can go on reading by position. Alias Z with column RQ gives Z.RQ.
QString qualified(const QString &alias, const char *column)
{
    return column ? alias + QLatin1Char('.') + QLatin1String(column) : QStringLiteral("null");
}

// The direction, quantity and amount a kind selects; a count sheet's by the sign of its quantity,
// an issue's always positive.
struct MovementColumns {
    QString direction;
    QString quantity;
    QString amount;
};

// Returns SQL expressions, not values. For a signed kind, a line with quantity -3 and amount -15
// comes out as direction -1, quantity 3, amount 15; a quantity of 0 takes the else branch and
// counts as an issue of 0.
MovementColumns movementColumns(const StockMovementKind &kind)
{
    const QString alias = kind.movementAlias();
    const QString quantity = qualified(alias, kind.quantity), amount = qualified(alias, kind.amount);
    switch (kind.direction) {
    case StockMovementKind::In:
        return {QStringLiteral("1"), quantity, amount};
    case StockMovementKind::Out:
        return {QStringLiteral("-1"), quantity, amount};
    case StockMovementKind::BySign:
        break;
    }
    // The quantity alone decides the case and the amount follows it. A line of quantity 2 and
    // amount -4 stays a receipt with amount -4.
    const QString positive = quantity + QStringLiteral(">0");
    return {QStringLiteral("case when %1 then 1 else -1 end").arg(positive),
            QStringLiteral("case when %1 then %2 else -%2 end").arg(positive, quantity),
            QStringLiteral("case when %1 then %2 else -%2 end").arg(positive, amount)};
}

QString fromClause(const StockMovementKind &kind)
{
    // The aliases are fixed: Z is the header and M the lines. The conditions and select lists
    // built elsewhere rely on them. With a join there is one row per line, without one a row per
    // header.
    QString from = QLatin1String(kind.header) + QStringLiteral(" Z");
    if (kind.lines)
        from += QStringLiteral(" join ") + QLatin1String(kind.lines) + QStringLiteral(" M on Z.ID=M.ID");
    return from;
}

ReportConditions movementConditions(const StockMovementKind &kind, const StockMovementScope &scope)
{
    ReportConditions conditions;
    for (qsizetype i = 0; i < kind.conditions.size(); ++i) {
        const MovementCondition &condition = kind.conditions[i];
        // Numbered by position so that several conditions on one kind don't share a parameter. The
        // receiving side of a transfer yields Z.SH=:c0 and Z.QR=:c1.
        const QString parameter = QStringLiteral("c%1").arg(i);
        conditions.add(qualified(QStringLiteral("Z"), condition.column) + (condition.equal ? QStringLiteral("=:") : QStringLiteral("<>:"))
                           + parameter,
                       {{parameter, QString::fromUtf8(condition.value)}});
    }
    // The department is taken from the header for all kinds, while the warehouse may sit on the
    // lines.
    conditions.addDepartment(qualified(QStringLiteral("Z"), kind.deptColumn), scope.dept);
    if (scope.warehouse != AllCode) {
        // placeOnLines tells which table holds the warehouse. With it set, lines of one document
        // can belong to different warehouses, and the filter picks single lines instead of whole
        // documents.
        const QString alias = kind.placeOnLines ? QStringLiteral("M") : QStringLiteral("Z");
        conditions.add(qualified(alias, kind.warehouseColumn) + QStringLiteral("=:ck"), {{QStringLiteral("ck"), scope.warehouse}});
    }
    // An empty goods code means no goods filter.
    if (!scope.goods.isEmpty())
        conditions.add(qualified(kind.movementAlias(), "SPBM") + QStringLiteral("=:spbm"), {{QStringLiteral("spbm"), scope.goods}});
    return conditions;
}

// One ledger row as read, before the walk.
struct Movement {
    QDateTime date;
    // The kind's number from StockMovementKinds, which breaks ties between movements of the same
    // moment.
    int sort = 0;
    QString id;
    // Decides which pair of running sums the movement goes to and which group of ledger columns it
    // fills.
    bool receipt = true;
    // Kept as variants so that a database null, such as the quantity of a value-only kind, stays
    // null in the ledger row while the sums count it as 0.
    QVariant quantity, price, amount;
    QString kind, summary, handler;
};

// Zero becomes null, so a balance that has run out leaves its cell empty instead of holding 0.
QVariant nonZero(double value)
{
    return value != 0 ? QVariant(value) : QVariant();
}

// The floor also keeps out zero and negative quantities, so the division is not reached for an
// oversold balance.
QVariant averageOf(double amount, double quantity)
{
    return quantity > AverageQuantityFloor ? QVariant(RoundHalfUpTrunc(PriceDecimals, amount / quantity)) : QVariant();
}

// The running sums of the walk.
struct LedgerSums {
    // Receipts and issues are summed apart because the total row needs both sides; the balance is
    // derived from them on demand.
    double inQuantity = 0, inAmount = 0, outQuantity = 0, outAmount = 0;
    void add(const Movement &movement)
    {
        double &quantity = movement.receipt ? inQuantity : outQuantity;
        double &amount = movement.receipt ? inAmount : outAmount;
        // Rounding after each addition keeps binary fractions from piling up over a long ledger,
        // so a balance that should be 0 compares equal to 0 in nonZero.
        quantity = RoundStored(quantity + movement.quantity.toDouble());
        amount = RoundStored(amount + movement.amount.toDouble());
    }
    double quantity() const { return RoundStored(inQuantity - outQuantity); }
    double amount() const { return RoundStored(inAmount - outAmount); }
};

// SORT RQ LX ID ZY RKSL RKDJ RKJE CKSL CKDJ CKJE JCSL CBJJ JCJE JBRMC of one movement.
QList<QVariant> ledgerValues(const Movement &movement, const LedgerSums &sums)
{
    const QVariant none;
    // The caller has already added this movement, so the row shows the balance after it. A receipt
    // of 10 for 50 followed by an issue of 4 for 20 gives the issue row a balance of 6, an average
    // of 5 and an amount of 30.
    const double quantity = sums.quantity(), amount = sums.amount();
    QList<QVariant> values{movement.sort, movement.date, movement.kind, movement.id, movement.summary};
    // The side that doesn't apply is filled with three nulls. Leaving them out would shift the
    // balance columns to the left.
    if (movement.receipt)
        values << movement.quantity << movement.price << movement.amount << none << none << none;
    else
        values << none << none << none << movement.quantity << movement.price << movement.amount;
    values << nonZero(quantity) << averageOf(amount, quantity) << nonZero(amount) << movement.handler;
    return values;
}

// Builds the closing row in the same column order as ledgerValues. Its sums cover the whole walk
// from the counting start, including movements too early to be shown.
QList<QVariant> totalValues(const LedgerSummary &summary, const LedgerSums &sums)
{
    // Sums of zero or below are left null here, whereas the balance columns further on keep a
    // negative value.
    const auto positive = [](double value) { return value > 0 ? QVariant(value) : QVariant(); };
    // The total's price is a weighted mean, not a mean of prices: receipts of 10 for 50 and 10 for
    // 70 give 120 / 20 = 6.
    const auto price = [](double amount, double quantity) {
        return quantity > 0 ? QVariant(RoundHalfUpTrunc(PriceDecimals, amount / quantity)) : QVariant();
    };
    const double quantity = sums.quantity(), amount = sums.amount();
    return {LedgerTotalSort, QDateTime(summary.to, QTime(23, 59, 59)), LedgerTotalCaption, QVariant(), QVariant(),
            positive(sums.inQuantity), price(sums.inAmount, sums.inQuantity), positive(sums.inAmount),
            positive(sums.outQuantity), price(sums.outAmount, sums.outQuantity), positive(sums.outAmount),
            nonZero(quantity), quantity != 0 ? averageOf(amount, quantity) : QVariant(), nonZero(amount), QVariant()};
}

// Appends the rows of one kind after another, so the result is grouped by kind and not yet in date
// order. The first failed statement ends the reading, and what was read before it stays in the
// vector.
Outcome readMovements(db::Connection &connection, const LedgerSummary &summary, std::vector<Movement> &movements,
                      const std::function<void()> &progress)
{
    // Reading starts at countingStart and not at shownFrom, since the first visible balance
    // depends on the movements before it. The end is the last second of the closing day, because
    // the range is compared with date and time.
    const StockMovementScope scope{summary.countingStart.startOfDay(), QDateTime(summary.to, QTime(23, 59, 59)), summary.dept,
                                   summary.warehouse, summary.goods};
    for (const StockMovementKind &kind : StockMovementKinds()) {
        const ReportStatement statement = StockMovementStatement(connection, kind, scope, MovementShape::Rows);
        const QString kindName = QString::fromUtf8(kind.name);
        const QString before = QString::fromUtf8(kind.summaryBefore), after = QString::fromUtf8(kind.summaryAfter);
        // The indexes follow the Rows select list of StockMovementStatement: number, date,
        // direction, quantity, price, amount, partner name, handler, summary. Change both
        // together. The summary is put together from column 8, the kind's text before, column 6
        // and the text after.
        const auto read = [&](const db::Row &row) {
            movements.push_back({row.value(1).toDateTime(), kind.sort, row.value(0).toString(), row.value(2).toInt() > 0,
                                 row.value(3), row.value(4), row.value(5), kindName,
                                 row.value(8).toString() + before + row.value(6).toString() + after, row.value(7).toString()});
        };
        // An empty statement means that the kind's tables don't exist in this database; the kind
        // is skipped and is no error.
        if (!statement.sql.isEmpty() && !connection.forEachRow(statement.sql, statement.params, read))
            return Outcome::failure(connection.lastError());
        // Called once per kind, also for a skipped one, so the number of calls equals the number
        // of kinds.
        if (progress)
            progress();
    }
    return {};
}

// The stock department of a department, read on the connection (a section's is its parent's).
QString stockDeptOn(db::Connection &connection, const QString &dept)
{
    db::Dataset row(&connection);
    // When no row is read, the code passed in serves as its own stock department.
    if (!row.open(QStringLiteral("select BM,FL,LX from BM_BM where BM=:code"), {{QStringLiteral("code"), dept}}) || row.isEmpty())
        return dept;
    return StockDeptOf(row);
}

// Fixed notation, so large values don't reach the log in exponent form.
QString number(double value)
{
    return QString::number(value, 'f', StoredDecimals);
}

} // namespace

// The first number gives the order within the same moment, so receipts are counted before issues.
// The order of the entries is also the order in which they are read and progress is reported.
const QList<StockMovementKind> &StockMovementKinds()
{
    using K = StockMovementKind;
    const QList<MovementCondition> approved{{"SH", "T"}};
    // Some documents appear twice, once for each side. CLD_ZB brings in its lines and takes out
    // its header, ASS_ZB the reverse. A transfer leaves its source once SH is T, but enters its
    // target when QR is T as well; in between it is counted as issued and not yet as received. The
    // last kind has no quantity or price: an amount of 5 lowers the balance amount by 5 and leaves
    // the quantity alone.
    static const QList<StockMovementKind> kinds{
        {1, "期初库存单", "QCKCD_ZB", "QCKCD_MX", K::In, "SL", "DJ", "JE", approved, true, "BMBM", "CKBM", "BMMC", "-", "", false},
        {2, "采购入库单", "RKD_ZB", "RKD_MX", K::In, "SL", "DJ", "JE", approved, true, "BMBM", "CKBM", "DWMC"},
        {3, "拆零单", "CLD_ZB", "CLD_MX", K::In, "SL", "DJ", "JE", approved, false},
        {4, "组装单", "ASS_ZB", nullptr, K::In, "SL", "DJ", "JE", approved, false},
        {5, "销售退货单", "XTD_ZB", "XTD_MX", K::In, "SL", "CBJJ", "XSCB", approved, true, "BMBM", "CKBM", "DWMC"},
        {6, "调拨单", "DBD_ZB", "DBD_MX", K::In, "SL", "DJ", "JE", {{"SH", "T"}, {"QR", "T"}}, false, "DRBMBM", "DRCKBM",
         "DCBMMC", "-从[", "]调入"},
        {7, "报溢单", "BYD_ZB", "BYD_MX", K::In, "SL", "DJ", "JE", approved, false},
        {8, "销售出库单", "XSD_ZB", "XSD_MX", K::Out, "SL", "CBJJ", "XSCB", approved, true, "BMBM", "CKBM", "DWMC"},
        {9, "采购退货单", "THD_ZB", "THD_MX", K::Out, "SL", "DJ", "JE", approved, true, "BMBM", "CKBM", "DWMC"},
        {10, "盘点单", "PDD_ZB", "PDD_MX", K::BySign, "SL", "DJ", "JE", approved, false},
        {11, "报损单", "BSD_ZB", "BSD_MX", K::Out, "SL", "DJ", "JE", approved, false},
        {12, "拆零单", "CLD_ZB", nullptr, K::Out, "SL", "DJ", "JE", approved, false},
        {13, "组装单", "ASS_ZB", "ASS_MX", K::Out, "SL", "DJ", "JE", approved, false},
        // Repair parts leave stock when the repair starts, approved or not.
        {14, "维修单", "WXD_ZB", "WXD_MX", K::Out, "SL", "CBJJ", "XSCB", {{"WXZT", "待维修", false}}, true},
        {15, "调拨单", "DBD_ZB", "DBD_MX", K::Out, "SL", "CBJJ", "DBCB", approved, false, "DCBMBM", "DCCKBM", "DRBMMC",
         "-调出至[", "]"},
        {16, "库存调整单", "TZD_ZB", "TZD_MX", K::Out, nullptr, nullptr, "JE", approved, false},
    };
    return kinds;
}

// Both shapes share the tables and conditions, so line rows and totals cover the same documents.
// Rows gives one row per movement; the other shape gives goods, direction, quantity and amount
// summed per goods item.
ReportStatement StockMovementStatement(db::Connection &connection, const StockMovementKind &kind,
                                       const StockMovementScope &scope, MovementShape shape)
{
    // A missing table yields an empty statement, which callers have to test before running it.
    if (!connection.tableExists(QLatin1String(kind.header)) || (kind.lines && !connection.tableExists(QLatin1String(kind.lines))))
        return {};
    const MovementColumns columns = movementColumns(kind);
    const ReportConditions conditions = movementConditions(kind, scope);
    // The range includes both ends, so scope.to has to carry the time of day up to which the last
    // day counts.
    const QString where = QStringLiteral(" where Z.RQ between :rq1 and :rq2") + conditions.text;
    db::Params params = conditions.params;
    params.insert(QStringLiteral("rq1"), scope.from);
    params.insert(QStringLiteral("rq2"), scope.to);
    const QString alias = kind.movementAlias();
    if (shape == MovementShape::Rows) {
        const QString select = QStringList{QStringLiteral("Z.ID"), QStringLiteral("Z.RQ"), columns.direction, columns.quantity,
                                           qualified(alias, kind.price), columns.amount, qualified(QStringLiteral("Z"), kind.summaryName),
                                           kind.handler ? QStringLiteral("Z.JBRMC") : QStringLiteral("null"), QStringLiteral("Z.ZY")}
                                   .join(QLatin1Char(','));
        return {QStringLiteral("select ") + select + QStringLiteral(" from ") + fromClause(kind) + where, params};
    }
    const QString goods = qualified(alias, "SPBM");
    const bool bySign = kind.direction == StockMovementKind::BySign;
    // A value-only kind sums no quantity; sum(null) has no type on PostgreSQL.
    const QString quantity = kind.quantity ? QStringLiteral("sum(%1)").arg(columns.quantity) : QStringLiteral("0");
    QString sql = QStringLiteral("select %1,%2,%3,sum(%4) from ").arg(goods, columns.direction, quantity, columns.amount)
                  + fromClause(kind) + where;
    // Lines without a difference would otherwise form an issue group of quantity 0 for their
    // goods.
    if (bySign)
        sql += QStringLiteral(" and ") + qualified(alias, kind.quantity) + QStringLiteral("<>0");
    sql += QStringLiteral(" group by ") + goods;
    // The direction of a signed kind varies by line, so it has to be grouped too, and one goods
    // item can give two rows, one per direction. For the other kinds it is a constant and needs no
    // grouping.
    if (bySign)
        sql += QLatin1Char(',') + columns.direction;
    return {sql, params};
}

// Finds the day from which the balance has to be counted, based on the closing date. An invalid
// date is taken as a failed read and reported with the connection's error.
Result<QDate> LedgerCountingStart(db::Connection &connection, const QDate &from, const QDate &to)
{
    const QDate start = OpeningStartDate(to, OpeningSide::Stock, connection);
    if (!start.isValid())
        return Outcome::failure(connection.lastError());
    // Refused when counting starts in the closing year but the shown range begins in another one,
    // as the earlier part would have no balance to build on. With a start of 2024-01-01, the range
    // 2023-12-20 to 2024-01-15 is refused.
    if (start.year() == to.year() && from.year() != to.year())
        return Outcome::failure(QStringLiteral("日期范围不能跨年度！"));
    return start;
}

// The order here is the order in which ledgerValues and totalValues list their values. A column
// added or moved in one place has to be changed in all three.
void DeclareStockLedgerFields(db::Dataset &ledger)
{
    DeclareReportFields(ledger, {{"SORT", QString(), 0, 0, ReportInteger, false},
                                 {"RQ", QStringLiteral("单据日期"), 10, 0, ReportDateTime},
                                 {"LX", QStringLiteral("单据类型"), 10, 10, ReportText},
                                 {"ID", QStringLiteral("单据编号"), 16, 16, ReportText},
                                 {"ZY", QStringLiteral("摘要"), 20, 98, ReportText},
                                 ReportAmount("RKSL", "增加|数量"), ReportAmount("RKDJ", "增加|单价"),
                                 ReportAmount("RKJE", "增加|金额"), ReportAmount("CKSL", "减少|数量"),
                                 ReportAmount("CKDJ", "减少|单价"), ReportAmount("CKJE", "减少|金额"),
                                 ReportAmount("JCSL", "结存|数量"), ReportAmount("CBJJ", "结存|均价"),
                                 ReportAmount("JCJE", "结存|金额"),
                                 {"JBRMC", QStringLiteral("经办人"), 10, 10, ReportText}});
    // The field keeps the time, since rows are ordered by it; the format shows the date alone.
    ledger.field(QStringLiteral("RQ")).info().displayFormat = QStringLiteral("yyyy-mm-dd");
}

// Starts from the counting start and not from the first day shown, so it names the period the sums
// really cover.
QString LedgerSummary::startText() const
{
    return countingStart.toString(DayFormat) + QStringLiteral(" 00:00:00");
}

QString LedgerSummary::endText() const
{
    return to.toString(DayFormat) + QStringLiteral(" 23:59:59");
}

// Expects the dates, department, warehouse and goods of the summary to be set and writes back the
// two balances. If reading fails, the ledger has already been prepared for a new fill and the
// balances stay 0.
Outcome FillStockLedger(db::Connection &connection, db::Dataset &ledger, LedgerSummary &summary,
                        const std::function<void()> &progress)
{
    StartReportFill(ledger);
    summary.balanceQuantity = summary.balanceAmount = 0;
    std::vector<Movement> movements;
    if (const Outcome read = readMovements(connection, summary, movements, progress); !read)
        return read;
    // Same date and time: receipts before issues by kind number, then the number as text. The
    // rows stay where they are read; their order is sorted.
    std::vector<const Movement *> order;
    // The pointers go into the movements vector, so nothing may be added to it from here on; a
    // reallocation would leave them dangling.
    order.reserve(movements.size());
    for (const Movement &movement : movements)
        order.push_back(&movement);
    std::stable_sort(order.begin(), order.end(), [](const Movement *a, const Movement *b) {
        if (a->date != b->date)
            return a->date < b->date;
        if (a->sort != b->sort)
            return a->sort < b->sort;
        return a->id < b->id;
    });
    LedgerSums sums;
    std::vector<QList<QVariant>> rows;
    // One extra place for the total row.
    rows.reserve(movements.size() + 1);
    for (const Movement *movement : order) {
        sums.add(*movement);
        // Earlier movements are added to the sums but get no row. With a receipt of 10 before
        // shownFrom and an issue of 4 on it, the first visible row already shows a balance of 6.
        if (movement->date.date() >= summary.shownFrom)
            rows.push_back(ledgerValues(*movement, sums));
    }
    // Added after the sorted rows, so it ends up last whatever its date and sort value are. An
    // empty ledger still gets this row.
    rows.push_back(totalValues(summary, sums));
    summary.balanceQuantity = sums.quantity();
    summary.balanceAmount = sums.amount();
    (void)ledger.appendRows(std::move(rows));
    ledger.first();
    return {};
}

// --- 更新库存 ---------------------------------------------------------------------------------------

Outcome StockUpdateAccepted(db::Connection &connection, const LedgerSummary &summary)
{
    // The stock row is keyed by one department and one warehouse, so a balance over all of them
    // has no row to go to.
    if (summary.dept == AllCode)
        return Outcome::failure(QStringLiteral("请先选择具体的[部门]作为条件汇总！"));
    if (summary.warehouse == AllCode)
        return Outcome::failure(QStringLiteral("请先选择具体的[仓库]作为条件汇总！"));
    // A balance as of an earlier day would lack the movements made since, and storing it would
    // undo them in the current stock.
    if (summary.to != ServerToday)
        return Outcome::failure(QStringLiteral("请先以当天为截止日期汇总！"));
    // The ledger counts the sub-departments' documents; one with its own stock row would be folded in.
    db::Dataset departments(&connection);
    // Codes of sub-departments begin with the code of their parent, so the prefix finds all levels
    // below. The department itself is left out.
    if (!departments.open(QStringLiteral("select BM,FL,LX from BM_BM where BM like :prefix and BM<>:dept"),
                          {{QStringLiteral("prefix"), QString(summary.dept + QLatin1Char('%'))}, {QStringLiteral("dept"), summary.dept}}))
        return Outcome::failure(departments.lastError());
    // A sub-department that keeps its stock under the chosen one is accepted; the first that
    // resolves to a different stock department refuses the update.
    for (bool more = departments.first(); more; more = departments.next())
        if (StockDeptOf(departments) != summary.dept)
            return Outcome::failure(QStringLiteral("请先选择末级部门作为条件汇总！"));
    return {};
}

// Overwrites quantity, available quantity and amount of one stock row with the ledger's balance,
// creating the row if there is none. It doesn't repeat the checks of StockUpdateAccepted, so the
// caller has to run them first.
Outcome UpdateStockFromLedger(db::Connection &connection, const LedgerSummary &summary, const QString &warehouseName)
{
    const QString dept = stockDeptOn(connection, summary.dept);
    const db::Params key{{QStringLiteral("b"), dept}, {QStringLiteral("c"), summary.warehouse}, {QStringLiteral("s"), summary.goods}};
    const QString where = QStringLiteral(" where BMBM=:b and CKBM=:c and SPBM=:s");
    // Text of the old values for the log. It is declared outside the block because the log is
    // written after the transaction has ended.
    QString before;
    {
        db::Transaction transaction(connection);
        if (!transaction.active())
            return Outcome::failure(connection.lastError());
        struct Stored {
            bool found = false;
            double reserved = 0, lent = 0, borrowed = 0;
        } stored;
        const auto read = [&](const db::Row &row) {
            stored = {true, row.value(3).toDouble(), row.value(4).toDouble(), row.value(5).toDouble()};
            before = QStringLiteral("KCSL %1 KCJE %2 CBJJ %3").arg(row.value(0).toString(), row.value(1).toString(), row.value(2).toString());
        };
        // Read with the connection's locking clause inside the transaction, because the available
        // quantity below is worked out from the reserved, lent and borrowed amounts found here.
        // JCSL is the lent quantity in this table, not the balance as in the ledger.
        if (!connection.forEachRow(QStringLiteral("select KCSL,KCJE,CBJJ,YDSL,JCSL,JRSL from KC_KCDTB") + where + connection.forUpdateSql(),
                                   key, read))
            return Outcome::failure(connection.lastError());
        db::Params values = key;
        // The new row holds just its key and warehouse name; the update below fills in the
        // figures, so new and existing rows take the same path. Reserved, lent and borrowed count
        // as 0.
        if (!stored.found) {
            values.insert(QStringLiteral("n"), warehouseName);
            if (!connection.exec(QStringLiteral("insert into KC_KCDTB (BMBM,CKBM,CKMC,SPBM) values (:b,:c,:n,:s)"), values))
                return Outcome::failure(connection.lastError());
            before = QStringLiteral("无库存记录");
        }
        const double quantity = summary.balanceQuantity, amount = summary.balanceAmount;
        values.insert(QStringLiteral("q"), quantity);
        // Available quantity is the balance less what is reserved or lent, plus what is borrowed:
        // 100 - 10 - 5 + 2 = 87.
        values.insert(QStringLiteral("k"), RoundStored(quantity - stored.reserved - stored.lent + stored.borrowed));
        values.insert(QStringLiteral("a"), amount);
        QString sets = QStringLiteral("KCSL=:q,KYSL=:k,KCJE=:a");
        // Without a usable quantity there is no average, and the row keeps the cost it had instead
        // of getting 0 or a quotient without meaning.
        if (quantity > AverageQuantityFloor) {
            sets += QStringLiteral(",CBJJ=:p");
            values.insert(QStringLiteral("p"), RoundHalfUpTrunc(PriceDecimals, amount / quantity));
        }
        if (!connection.exec(QStringLiteral("update KC_KCDTB set ") + sets + where, values) || !transaction.commit())
            return Outcome::failure(connection.lastError());
    }
    // Reached after the commit, so the log doesn't record an update that failed.
    WriteLog(QStringLiteral("更新库存：部门%1 仓库%2 商品%3，原%4，新KCSL %5 KCJE %6")
                 .arg(dept, summary.warehouse, summary.goods, before, number(summary.balanceQuantity), number(summary.balanceAmount)));
    return {};
}

// --- 重摊成本 ---------------------------------------------------------------------------------------

namespace {

// A document kind whose cost can be re-apportioned: its line columns (unit cost, cost amount and
// the column that takes the difference), its header totals, and where its approval posted.
struct CostKind {
    // The caption as it stands in the ledger's LX column. It has to match the name in
    // StockMovementKinds, or the kind's rows can't be re-costed.
    const char *ledgerKind;
    // The stem of the table names: with _ZB it gives the header table, with _MX the lines.
    const char *code;
    const char *unitCost;
    const char *costAmount;
    const char *lineCounterpart; // nullptr: none
    const char *headerCost;
    const char *headerCounterpart;
    bool issue;                  // the approval took the cost out of stock
    const char *deptColumn;
    const char *warehouseColumn; // the header's; nullptr: the line's CKBM
    const char *warehouseNameColumn;
    // False for a kind whose documents are not checked for a voucher number.
    bool vouchered = true;
};

const QList<CostKind> &costKinds()
{
    static const QList<CostKind> kinds{
        {"销售出库单", "XSD", "CBJJ", "XSCB", "XSML", "ZCB", "ZML", true, "BMBM", nullptr, nullptr},
        {"销售退货单", "XTD", "CBJJ", "XSCB", "XSML", "ZCB", "ZML", false, "BMBM", nullptr, nullptr},
        {"调拨单", "DBD", "CBJJ", "DBCB", "DBCE", "ZCB", "ZCE", true, "DCBMBM", "DCCKBM", "DCCKMC"},
        {"报损单", "BSD", "DJ", "JE", nullptr, "ZJE", nullptr, true, "BMBM", "CKBM", "CKMC"},
        {"报溢单", "BYD", "DJ", "JE", nullptr, "ZJE", nullptr, false, "BMBM", "CKBM", "CKMC"},
        {"盘点单", "PDD", "DJ", "JE", nullptr, "ZJE", nullptr, false, "BMBM", "CKBM", "CKMC"},
        {"期初库存单", "QCKCD", "DJ", "JE", nullptr, "ZJE", nullptr, false, "BMBM", nullptr, nullptr, false},
    };
    return kinds;
}

// The pointer leads into the static list and stays valid after the call; nullptr means the code
// can't be re-costed.
const CostKind *costKindOfCode(const QString &code)
{
    const QList<CostKind> &kinds = costKinds();
    const auto found = std::find_if(kinds.begin(), kinds.end(), [&](const CostKind &kind) { return code == QLatin1String(kind.code); });
    return found == kinds.end() ? nullptr : &*found;
}

QString table(const CostKind &kind, const char *suffix)
{
    return QLatin1String(kind.code) + QLatin1String(suffix);
}

const QString VoucheredRefusal = QStringLiteral("该单据已记帐,不能再重新分摊成本！");

// The re-costed line: its difference, and the row its approval posted to.
struct CostedLine {
    int number;
    double unitCost;
    double costAmount;
    double counterpart;
    double difference;
    QString warehouse, warehouseName;
};

// Keeps the column's place in the select list, so the readers' indexes hold for kinds without it.
QString columnOrNull(const char *column)
{
    return column ? QString::fromLatin1(column) : QStringLiteral("null");
}

// Works out the new figures without writing anything. For quantity 10, cost amount 50 and a new
// cost of 4.5 the difference is 5: the cost amount becomes 45 and a counterpart of 20 becomes 25.
// One goods item may stand on several lines, and each gets its own difference.
Result<QList<CostedLine>> costedLines(db::Connection &connection, const CostKind &kind, const QString &id,
                                      const QString &goods, double newCost)
{
    // Where the header holds the warehouse, two nulls take the places of the line's columns, and
    // the place comes from writeHeader instead.
    const QString warehouse = kind.warehouseColumn ? QStringLiteral("null,null") : QStringLiteral("CKBM,CKMC");
    const QString sql = QStringLiteral("select XH,SL,%1,%2,%3 from %4 where ID=:id and SPBM=:goods order by XH")
                            .arg(QLatin1String(kind.costAmount), columnOrNull(kind.lineCounterpart), warehouse, table(kind, "_MX"));
    QList<CostedLine> lines;
    const bool read = connection.forEachRow(sql, {{QStringLiteral("id"), id}, {QStringLiteral("goods"), goods}}, [&](const db::Row &row) {
        const double amount = row.value(2).toDouble();
        const double difference = RoundMoney(QString(), amount - row.value(1).toDouble() * newCost);
        // The new amount is the old one less the rounded difference, not quantity times cost, so
        // the line changes by just the amount that is passed on to the header and the stock.
        lines.append({row.value(0).toInt(), newCost, RoundMoney(QString(), amount - difference),
                      RoundMoney(QString(), row.value(3).toDouble() + difference), difference, row.value(4).toString(),
                      row.value(5).toString()});
    });
    if (!read)
        return Outcome::failure(connection.lastError());
    return lines;
}

bool writeLines(db::Connection &connection, const CostKind &kind, const QString &id, const QList<CostedLine> &lines)
{
    QString sets = QStringLiteral("%1=:p,%2=:a").arg(QLatin1String(kind.unitCost), QLatin1String(kind.costAmount));
    if (kind.lineCounterpart)
        sets += QStringLiteral(",%1=:c").arg(QLatin1String(kind.lineCounterpart));
    // Updated by line number and not by goods, since two lines of the same goods item can have
    // different amounts.
    const QString sql = QStringLiteral("update ") + table(kind, "_MX") + QStringLiteral(" set ") + sets + QStringLiteral(" where ID=:id and XH=:xh");
    for (const CostedLine &line : lines) {
        db::Params values{{QStringLiteral("p"), line.unitCost}, {QStringLiteral("a"), line.costAmount},
                          {QStringLiteral("id"), id},           {QStringLiteral("xh"), line.number}};
        // Bound under the same condition that puts :c into the statement.
        if (kind.lineCounterpart)
            values.insert(QStringLiteral("c"), line.counterpart);
        if (!connection.exec(sql, values))
            return false;
    }
    return true;
}

// Where the header's approval posted.
struct HeaderPlace {
    QString dept, warehouse, warehouseName;
};

// The header's totals moved by the whole difference b: its cost down, its counterpart up.
Result<HeaderPlace> writeHeader(db::Connection &connection, const CostKind &kind, const QString &id, double difference)
{
    // Department, warehouse and warehouse name take columns 2 to 4; the nulls keep that layout for
    // kinds whose warehouse is on the lines.
    const QString place = QLatin1String(kind.deptColumn) + QLatin1Char(',')
                          + (kind.warehouseColumn ? QStringLiteral("%1,%2").arg(QLatin1String(kind.warehouseColumn),
                                                                                QLatin1String(kind.warehouseNameColumn))
                                                  : QStringLiteral("null,null"));
    const QString sql = QStringLiteral("select %1,%2,%3 from %4 where ID=:id")
                            .arg(QLatin1String(kind.headerCost), columnOrNull(kind.headerCounterpart), place, table(kind, "_ZB"));
    HeaderPlace found;
    db::Params values{{QStringLiteral("id"), id}};
    const bool read = connection.forEachRow(sql, values, [&](const db::Row &row) {
        values.insert(QStringLiteral("cost"), RoundMoney(QString(), row.value(0).toDouble() - difference));
        values.insert(QStringLiteral("counterpart"), RoundMoney(QString(), row.value(1).toDouble() + difference));
        found = {row.value(2).toString(), row.value(3).toString(), row.value(4).toString()};
    });
    if (!read)
        return Outcome::failure(connection.lastError());
    QString sets = QLatin1String(kind.headerCost) + QStringLiteral("=:cost");
    if (kind.headerCounterpart)
        sets += QLatin1Char(',') + QLatin1String(kind.headerCounterpart) + QStringLiteral("=:counterpart");
    else
        values.remove(QStringLiteral("counterpart"));
    if (!connection.exec(QStringLiteral("update ") + table(kind, "_ZB") + QStringLiteral(" set ") + sets + QStringLiteral(" where ID=:id"),
                         values))
        return Outcome::failure(connection.lastError());
    return found;
}

} // namespace

// An empty caption is refused like an unknown one, with a message listing the kinds that qualify.
Result<QString> ReapportionKind(const QString &ledgerKind)
{
    for (const CostKind &kind : costKinds())
        if (!ledgerKind.isEmpty() && ledgerKind == QString::fromUtf8(kind.ledgerKind))
            return QString::fromLatin1(kind.code);
    return Outcome::failure(QStringLiteral("[重摊成本]仅适用于") + ReapportionKindsText + QStringLiteral("！"));
}

// An early check for the user, made outside the posting. ReapportionCost tests the voucher again,
// because the document can change in between.
Outcome ReapportionAllowed(db::Connection &connection, const QString &kindCode, const QString &id)
{
    const CostKind *kind = costKindOfCode(kindCode);
    if (!kind)
        return ReapportionKind(kindCode).outcome();
    if (!kind->vouchered)
        return {};
    bool ok = true;
    // ok separates a failed read from an empty voucher number, which would otherwise look like
    // permission.
    const QVariant voucher = LookupValue(table(*kind, "_ZB"), QStringLiteral("PZH"), QStringLiteral("ID"), id, &ok);
    if (!ok)
        return Outcome::failure(connection.lastError());
    return voucher.toString().trimmed().isEmpty() ? Outcome() : Outcome::failure(VoucheredRefusal);
}

// Proposes the average cost standing before the current movement, which is the balance average of
// the row above. With the cursor on row 3, row 2 is read. The text is empty if that row has no
// average.
QString ProposedCost(db::Dataset &ledger)
{
    if (ledger.isEmpty())
        return {};
    const int current = ledger.recNo();
    // The first row has none above it, so its own average is used.
    ledger.setRecNo(current > 1 ? current - 1 : current);
    const db::Field average = ledger[QStringLiteral("CBJJ")];
    const QString proposal = average.isNull() ? QString() : QString::number(average.asFloat(), 'f', PriceDecimals);
    // The cursor goes back to the row it was on, so that the row to be re-costed remains the
    // current one.
    ledger.setRecNo(current);
    return proposal;
}

Outcome ReapportionCost(db::Connection &connection, const QString &kindCode, const QString &id, const QString &goods,
                        double newCost)
{
    const CostKind *kind = costKindOfCode(kindCode);
    if (!kind)
        return ReapportionKind(kindCode).outcome();
    // Tells the two ways of failing apart: it stays a success on a database error and holds the
    // message when the document's state forbids the change.
    Outcome refusal;
    const auto post = [&]() -> bool {
        QString voucher;
        // The approval flag and the voucher number are fetched together inside the posting, before
        // any figure is read or written, so the decision and the changes belong to the same
        // transaction.
        const Result<QString> state = LockedApprovalFlag(connection, table(*kind, "_ZB"), id, &voucher);
        if (!state)
            return false;
        if (state.value() != QLatin1String("T"))
            refusal = Outcome::failure(QStringLiteral("该单的审核状态已被其它操作改变，请重新打开！"));
        else if (kind->vouchered && !voucher.trimmed().isEmpty())
            refusal = Outcome::failure(VoucheredRefusal);
        if (!refusal)
            return false;
        const Result<QList<CostedLine>> lines = costedLines(connection, *kind, id, goods, newCost);
        // The differences were taken from the old amounts before this write. Computing them
        // afterwards would give about 0 and leave header and stock unchanged.
        if (!lines || !writeLines(connection, *kind, id, lines.value()))
            return false;
        double difference = 0;
        for (const CostedLine &line : lines.value())
            difference += line.difference;
        // The header moves by the sum of the line differences, rounded once more to drop what
        // adding doubles leaves behind.
        const Result<HeaderPlace> place = writeHeader(connection, *kind, id, RoundMoney(QString(), difference));
        if (!place)
            return false;
        // Documents may name a section while its stock is kept under the parent, so the moves go
        // to the stock department.
        const QString dept = stockDeptOn(connection, place->dept);
        QList<StockMove> moves;
        for (const CostedLine &line : lines.value()) {
            StockMove move;
            move.dept = dept;
            move.warehouse = kind->warehouseColumn ? place->warehouse : line.warehouse;
            move.warehouseName = kind->warehouseColumn ? place->warehouseName : line.warehouseName;
            move.goods = goods;
            // An issue that now costs less took too much out of stock, so its difference goes back
            // in; a receipt that costs less brought too much in, so it is taken off. With a
            // difference of 5 the value is 5 for an issue and -5 for a receipt.
            move.value = kind->issue ? line.difference : -line.difference;
            // The moves set a value and no quantity, so the check for negative stock is turned
            // off.
            move.checkNegative = false;
            moves << move;
        }
        return PostStockLines(moves, QStringLiteral("重摊成本"), connection);
    };
    if (RunPosting(post, {}, connection))
        return {};
    // With no refusal set, the failure came from the database or the posting and is reported with
    // the connection's error.
    return refusal ? Outcome::failure(connection.lastError()) : refusal;
}
