/*
 * Closes an accounting month by moving the profit and loss accounts' net amounts to the profit
 * account, and can take the last closing back. Both directions run in one transaction: lock and
 * read the stored period, compare it with the one the user saw, change the vouchers, store the new
 * period, commit. The login state's period is changed only after a successful commit. Closing
 * vouchers carry an origin and the month they close, and undoing finds them by these two marks.
 */
#include "accounting/PeriodClosing.h"

#include "accounting/VoucherRun.h"
#include "core/DataModule.h"
#include "core/Settings.h"

#include <QHash>

namespace {

// UndoCarryForward deletes by this value, and ClosingLinesStatement leaves such vouchers out with
// the literal 'JZ'; the two must stay equal.
const QString CarryForwardOrigin = QStringLiteral("JZ");
const QString ProfitAccountName = QStringLiteral("本年利润");

Outcome Failure(db::Connection &connection)
{
    return Outcome::failure(connection.lastError());
}

// The stored period, read under the period's lock for the rest of the transaction.
Result<AccountPeriod> LockedPeriod(db::Connection &connection)
{
    // The lock comes before the read, so another closing cannot change the period between this
    // check and the commit.
    if (const Outcome locked = LockUntilCommit(connection, QStringLiteral("GG_XTBL")); !locked)
        return locked;
    // Stays empty when the table has no row, which is reported as a changed period.
    std::optional<AccountPeriod> stored;
    if (!connection.forEachRow(QStringLiteral("select QYND,QYYF,DQYF from GG_XTBL") + connection.forUpdateSql(), {},
                               [&](const db::Row &row) {
                                   // The members are filled by position: year, first month,
                                   // current month.
                                   stored = AccountPeriod{row.value(0).toInt(), row.value(1).toInt(), row.value(2).toInt()};
                               }))
        return Failure(connection);
    if (!stored)
        return Outcome::failure(PeriodChangedText);
    return *stored;
}

// The shown period is still the stored one.
Outcome SamePeriod(const Result<AccountPeriod> &stored, const AccountPeriod &shown)
{
    // Takes the whole result so that a failed read is passed on with its own message. Only year
    // and month are compared, not the first month.
    if (!stored)
        return stored.outcome();
    if (stored.value().year != shown.year || stored.value().month != shown.month)
        return Outcome::failure(PeriodChangedText);
    return {};
}

// Has no where clause, so it writes every row of the table; it belongs inside the caller's
// transaction, after LockedPeriod.
Outcome StorePeriod(db::Connection &connection, const AccountPeriod &period)
{
    if (!connection.exec(QStringLiteral("update GG_XTBL set QYND=:year,QYYF=:first,DQYF=:month"),
                         {{QStringLiteral("year"), period.year}, {QStringLiteral("first"), period.firstMonth},
                          {QStringLiteral("month"), period.month}}))
        return Failure(connection);
    return {};
}

// Commits and hands the period to the login state.
Result<AccountPeriod> CommitPeriod(db::Connection &connection, db::Transaction &transaction, const AccountPeriod &period)
{
    // The globals follow the commit, so a failed commit leaves the login state on the old period.
    if (!transaction.commit())
        return Failure(connection);
    AccountYear = period.year;
    FirstPeriodMonth = period.firstMonth;
    CurrentPeriodMonth = period.month;
    return period;
}

// Fills one side only. The amount keeps its sign, so a line whose net runs against its type is
// written as a negative amount on the same side.
VoucherLine ClosingVoucherLine(const ClosingLine &line, bool debit, int xh, const QString &summary)
{
    VoucherLine written;
    written.xh = xh;
    written.zy = summary;
    written.km1 = line.km1;
    written.km2 = line.km2;
    written.km3 = line.km3;
    written.kmbm = line.kmbm;
    written.kmqc = line.kmqc;
    (debit ? written.debit : written.credit) = line.amount;
    written.debitSide = debit;
    return written;
}

} // namespace

// The names are bound against BM_KM.LX and must match it exactly. The list's order is also the
// order of the closing vouchers, and the flag marks the types whose net is credit minus debit.
const QList<ProfitLossType> &ProfitLossTypes()
{
    static const QList<ProfitLossType> types{
        {QStringLiteral("营业收入"), true},         {QStringLiteral("其它收益"), true},
        {QStringLiteral("成本"), false},           {QStringLiteral("营业成本及税金"), false},
        {QStringLiteral("期间费用"), false},       {QStringLiteral("其它损失"), false},
        {QStringLiteral("所得税"), false},
    };
    return types;
}

QDate AccountPeriod::first() const
{
    return QDate(year, month, 1);
}

QDate AccountPeriod::last() const
{
    // Going through the next month gives the right length: 1 February 2024, 1 March, then 29
    // February.
    return first().addMonths(1).addDays(-1);
}

// December 2024 gives January 2025 with first month 1; within a year the first month is kept.
AccountPeriod AccountPeriod::next() const
{
    return month == 12 ? AccountPeriod{year + 1, 1, 1} : AccountPeriod{year, firstMonth, month + 1};
}

// January 2025 gives December 2024, and April gives March.
AccountPeriod AccountPeriod::previous() const
{
    return month == 1 ? AccountPeriod{year - 1, firstMonth, 12} : AccountPeriod{year, firstMonth, month - 1};
}

// Reads the globals that CommitPeriod sets, in the member order year, first month, month.
AccountPeriod LoginPeriod()
{
    return {AccountYear, FirstPeriodMonth, CurrentPeriodMonth};
}

QString ClosingSummary(int month)
{
    return QStringLiteral("结转") + QString::number(month) + QStringLiteral("月份损益");
}

ReportStatement ClosingLinesStatement(const AccountPeriod &period)
{
    db::Params params = ReportPeriod{period.first(), period.last()}.params();
    QStringList typeMarks;
    // One bound mark per type, :lx0 to :lx6, so the IN list grows with ProfitLossTypes.
    for (int i = 0; i < ProfitLossTypes().size(); ++i) {
        typeMarks << QStringLiteral(":lx%1").arg(i);
        params.insert(QStringLiteral("lx%1").arg(i), ProfitLossTypes()[i].name);
    }
    // Only approved lines count, and earlier closing vouchers are left out. The type is that of
    // the level-1 account, whose ID has no comma, while the grouping keeps every posting code
    // apart so that each is closed by a line of its own.
    return {QStringLiteral("select B.LX,M.KM1BM,M.KM2BM,M.KM3BM,M.KMBM,M.KMQC,sum(M.JFJE) as JFJE,sum(M.DFJE) as DFJE"
                           " from JZPZ_ZB Z,JZPZ_MX M,BM_KM B where Z.ID=M.ID and M.KM1BM=B.BM"
                           " and Z.SH='T' and Z.RQ between :rq1 and :rq2 and Z.DJLX<>'JZ'"
                           " and B.QY_FLAG='T' and B.FL<>'*' and B.ID not like '%,%' and B.LX in (")
                + typeMarks.join(u',')
                + QStringLiteral(") group by B.LX,M.KM1BM,M.KM2BM,M.KM3BM,M.KMBM,M.KMQC order by M.KM1BM,M.KMBM,M.KMQC"),
            params};
}

Result<QList<TypeLines>> ClosingLines(db::Connection &connection, const AccountPeriod &period)
{
    QList<TypeLines> types;
    QHash<QString, int> typeIndex;
    // Every type gets its place before the rows are read, so the result follows the order of
    // ProfitLossTypes and not that of the query.
    for (const ProfitLossType &type : ProfitLossTypes()) {
        typeIndex.insert(type.name, int(types.size()));
        types.append({type, {}});
    }
    const ReportStatement statement = ClosingLinesStatement(period);
    if (!connection.forEachRow(statement.sql, statement.params, [&](const db::Row &row) {
            TypeLines &type = types[typeIndex.value(row.value(0).toString())];
            const qint64 debit = AmountUnits(row.value(6));
            const qint64 credit = AmountUnits(row.value(7));
            // A cost with debit 900 and credit 100 gives 800. The amounts are whole units, so the
            // test for zero is exact.
            const qint64 amount = type.type.creditSide ? credit - debit : debit - credit;
            if (amount != 0)
                type.lines.append({row.value(1).toString(), row.value(2).toString(), row.value(3).toString(),
                                   row.value(4).toString(), row.value(5).toString(), amount});
        }))
        return Failure(connection);
    // Done only after the reading, because removing an entry earlier would shift the positions
    // kept in typeIndex.
    types.removeIf([](const TypeLines &type) { return type.lines.isEmpty(); });
    return types;
}

Result<QList<Voucher>> ClosingVouchers(const ClosingRequest &request, const QList<TypeLines> &types, VoucherNumbers &numbers)
{
    // A missing profit account is an error only when there is something to close.
    if (!types.isEmpty() && request.profitAccount.isEmpty())
        return Outcome::failure(QStringLiteral("没有找到[") + ProfitAccountName + QStringLiteral("]科目！"));
    QList<Voucher> vouchers;
    for (const TypeLines &type : types) {
        const Result<QString> number = numbers.next();
        if (!number)
            return number.outcome();
        Voucher voucher;
        voucher.id = voucher.pzh = number.value();
        voucher.date = request.period.last();
        voucher.word = request.word;
        voucher.origin = CarryForwardOrigin;
        voucher.maker = CurrentOperatorName;
        const QString summary = request.summary + u'-' + type.type.name;
        // An account is emptied from the side opposite its balance: income lines of 700 and 300
        // are debited, and the profit account is credited with 1000.
        const bool closeByDebit = type.type.creditSide;
        qint64 sum = 0;
        for (const ClosingLine &line : type.lines) {
            voucher.lines.append(ClosingVoucherLine(line, closeByDebit, int(voucher.lines.size()) + 1, summary));
            // The last line takes this sum on the other side, which makes the voucher balance.
            sum += line.amount;
        }
        // The profit account is posted on level 1, so the level 2 and 3 codes stay empty and the
        // posting code is the account itself.
        const ClosingLine profit{request.profitAccount, {}, {}, request.profitAccount, ProfitAccountName, sum};
        voucher.lines.append(ClosingVoucherLine(profit, !closeByDebit, int(voucher.lines.size()) + 1, summary));
        vouchers.append(voucher);
    }
    return vouchers;
}

// Each failure returns before the commit, so vouchers and period change together or not at all.
// The period check precedes the reading of the lines, so a month already closed by someone else is
// not closed again.
Result<AccountPeriod> CarryForwardProfitLoss(db::Connection &connection, const ClosingRequest &request)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Failure(connection);
    const Result<AccountPeriod> stored = LockedPeriod(connection);
    if (const Outcome same = SamePeriod(stored, request.period); !same)
        return same;
    const Result<QList<TypeLines>> types = ClosingLines(connection, request.period);
    if (!types)
        return types.outcome();
    Result<VoucherNumbers> numbers = VoucherNumbers::start(connection, request.period.last(), VoucherSource::CarryForward);
    if (!numbers)
        return numbers.outcome();
    const Result<QList<Voucher>> vouchers = ClosingVouchers(request, types.value(), numbers.value());
    if (!vouchers)
        return vouchers.outcome();
    RowsToInsert headers = VoucherHeaderRows();
    // The column is added at the end, so its value must follow the ones AppendVoucher adds for
    // each voucher.
    headers.columns << QStringLiteral("SSNY");
    RowsToInsert lines = VoucherLineRows();
    const QVariant date = db::Connection::toStored(request.period.last().startOfDay());
    // The month being closed, not the one that follows; UndoCarryForward builds the same key to
    // find these vouchers.
    const QString closedPeriod = CarryForwardPeriod(request.period.year, request.period.month);
    for (const Voucher &voucher : vouchers.value()) {
        AppendVoucher(voucher, date, headers, lines);
        headers.values << closedPeriod; // SSNY, after the columns AppendVoucher fills
    }
    if (!headers.write(connection) || !lines.write(connection))
        return Failure(connection);
    const AccountPeriod advanced = stored.value().next();
    if (const Outcome written = StorePeriod(connection, advanced); !written)
        return written;
    return CommitPeriod(connection, transaction, advanced);
}

// Steps back one month from the stored period. With April stored it deletes the closing vouchers
// marked for March and makes March current again; other vouchers are not touched.
Result<AccountPeriod> UndoCarryForward(db::Connection &connection, const AccountPeriod &shown)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Failure(connection);
    const Result<AccountPeriod> stored = LockedPeriod(connection);
    if (const Outcome same = SamePeriod(stored, shown); !same)
        return same;
    const AccountPeriod back = stored.value().previous();
    const db::Params params{{QStringLiteral("origin"), CarryForwardOrigin},
                            {QStringLiteral("period"), CarryForwardPeriod(back.year, back.month)}};
    // The lines go first, because they are found through their headers.
    if (!connection.exec(QStringLiteral("delete from JZPZ_MX where ID in (select ID from JZPZ_ZB where DJLX=:origin and SSNY=:period)"),
                         params)
        || !connection.exec(QStringLiteral("delete from JZPZ_ZB where DJLX=:origin and SSNY=:period"), params))
        return Failure(connection);
    if (const Outcome written = StorePeriod(connection, back); !written)
        return written;
    return CommitPeriod(connection, transaction, back);
}
