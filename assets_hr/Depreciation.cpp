/*
 * Carries a period's depreciation from generation through audit to its voucher. Generation copies
 * the depreciating assets of FA_Info into FA_Depreciation; straight-line rows get their amounts at
 * once, the others wait for SetMonthWork and SaveWork. Auditing adds the rows to the register's
 * accumulated figures and unauditing takes them back. The voucher takes two transactions:
 * MakeDepreciationVoucher commits it unaudited, and SettleDepreciationVoucher later keeps it if it
 * was audited or deletes it. Each operation that writes to the database begins with a PeriodStep,
 * which holds the period and reads its state inside the transaction, so what was checked still
 * holds at the commit.
 */
#include "assets_hr/Depreciation.h"

#include "accounting/VoucherRun.h"
#include "accounting/VoucherStore.h"
#include "assets_hr/AssetCards.h"
#include "core/DataModule.h"
#include "core/Rounding.h"
#include "platform/db/BatchGuard.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

const QString PeriodKey = QStringLiteral(" where Period=:period");
const QString VoucherSummary = QStringLiteral("计提固定资产折旧");

Outcome Failure(db::Connection &connection)
{
    return Outcome::failure(connection.lastError());
}

db::Params PeriodParams(const QString &period)
{
    return {{QStringLiteral("period"), period}};
}

double Cents(double value)
{
    return RoundValueChecked(2, {}, value).value;
}

// What is left to depreciate down to the residual value.
double Room(const DepreciationBasis &basis, double accDepValue)
{
    // Never negative: with cost 10000 and residual 500, accumulated 9400 leaves 100 and
    // accumulated 9600 leaves 0. Rounding drops the tiny remainders of double subtraction.
    return std::max(0.0, Cents(basis.orgValue - basis.netValue - accDepValue));
}

// Gives the figures after the month. The remainder is cost less accumulated depreciation and still
// contains the residual value: cost 12000, accumulated 3000 and amount 190 give 3190 and 8810.
MonthDepreciation Month(const DepreciationBasis &basis, double amount)
{
    const double accDep = basis.accDepValue + amount;
    return {amount, accDep, basis.orgValue - accDep};
}

// Begins the period's transaction: the period held until it ends, its state read inside.
struct PeriodStep {
    db::Transaction transaction;
    Result<PeriodState> state = Outcome::failure(QString());

    // A constructor cannot return an outcome, so each caller must test state before doing anything
    // else. The step must also live until the commit, because it owns the transaction.
    PeriodStep(db::Connection &connection, const QString &period) : transaction(connection)
    {
        if (!transaction.active()) {
            state = Failure(connection);
            return;
        }
        // The lock comes before the read. In the other order two terminals could both see an empty
        // period and both generate it. The period is part of the lock's name, so work on different
        // periods does not wait here.
        if (const Outcome held = LockUntilCommit(connection, QStringLiteral("FA_Depreciation:") + period); !held) {
            state = held;
            return;
        }
        state = ReadPeriodState(connection, period);
    }
};

Outcome Commit(db::Connection &connection, db::Transaction &transaction)
{
    return transaction.commit() ? Outcome() : Failure(connection);
}

// The register moved by the month's rows: sign 1 adds them, -1 takes them back.
Outcome MoveRegister(db::Connection &connection, const QString &period, int sign)
{
    // Looks up the period's figure for the asset being updated; a null, such as work not yet
    // entered, counts as 0. CurWork is 1 on straight-line rows, so AccDepPerid grows by a month
    // there and by units of work on the others.
    const QString of = QStringLiteral("(select coalesce(D.%1,0) from FA_Depreciation D where D.Period=:period and D.FaCode=FA_Info.Code)");
    const QString work = of.arg(QStringLiteral("CurWork")), value = of.arg(QStringLiteral("CurDepValue"));
    const QString op = sign > 0 ? QStringLiteral("+") : QStringLiteral("-");
    // In standard SQL the right-hand sides see the old row, so RemainderValue repeats the sum
    // instead of reading the new AccDepValue. With cost 12000, AccDepValue 3000 and CurDepValue
    // 190, sign 1 gives 3190 and 8810, and sign -1 afterwards restores 3000 and 9000. The final
    // condition keeps assets without a row in the period untouched; for them the subquery would
    // yield null and wipe the totals.
    const QString sql = QStringLiteral("update FA_Info set AccDepPerid=coalesce(AccDepPerid,0)") + op + work
                      + QStringLiteral(", AccDepValue=coalesce(AccDepValue,0)") + op + value
                      + QStringLiteral(", RemainderValue=coalesce(OrgValue,0)-(coalesce(AccDepValue,0)") + op + value
                      + QStringLiteral(") where Code in (select FaCode from FA_Depreciation where Period=:period)");
    if (!connection.exec(sql, PeriodParams(period)))
        return Failure(connection);
    return {};
}

Outcome MarkAudited(db::Connection &connection, const QString &period, bool audited)
{
    db::Params params = PeriodParams(period);
    params.insert(QStringLiteral("audit"), audited ? QStringLiteral("T") : QStringLiteral("F"));
    // Taking the audit back also clears the auditor's name.
    params.insert(QStringLiteral("man"), audited ? QVariant(CurrentOperatorName) : QVariant(QMetaType::fromType<QString>()));
    if (!connection.exec(QStringLiteral("update FA_Depreciation set Audit=:audit, AuditMan=:man") + PeriodKey, params))
        return Failure(connection);
    return {};
}

// The register assets a period's generation reads.
const QStringList &CopiedColumns()
{
    // The order matters: this list makes both the select and the insert columns, and
    // AppendPeriodRows reads some of them by position. Insert or move an entry only together with
    // the numbers there.
    static const QStringList columns{
        QStringLiteral("Specs"),         QStringLiteral("Factory"),       QStringLiteral("Unit"),
        QStringLiteral("TypeCode"),      QStringLiteral("TypeName"),      QStringLiteral("UseDept"),
        QStringLiteral("UseState"),      QStringLiteral("Locat"),         QStringLiteral("Remark"),
        QStringLiteral("DepMode"),       QStringLiteral("OrgValue"),      QStringLiteral("LifeSpan"),
        QStringLiteral("PerRate"),       QStringLiteral("PerValue"),      QStringLiteral("WorkUnit"),
        QStringLiteral("NetValue"),      QStringLiteral("AccDepSubCode"), QStringLiteral("AccDepSubName"),
        QStringLiteral("DepExpSubCode"), QStringLiteral("DepExpSubName")};
    return columns;
}

Outcome AppendPeriodRows(db::Connection &connection, const QString &period, const QDate &today, RowsToInsert &rows,
                         int &count)
{
    // The period must form a real month: "202403" gives 1 March 2024, "202413" is refused. Only
    // assets with InDate before that day are read, so one entered during March is first
    // depreciated in April.
    const QDate first = QDate::fromString(period + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
    if (!first.isValid())
        return Outcome::failure(QStringLiteral("会计期间[") + period + QStringLiteral("]不正确！"));
    const QVariant added = db::Connection::toStored(today);
    const qsizetype copied = CopiedColumns().size();
    // A null DepMode is turned into an empty text so that the comparison with 不计提折旧 does not drop
    // the asset. It then takes the branch for methods other than straight line.
    const QString sql = QStringLiteral("select Code,Name,") + CopiedColumns().join(u',')
                      + QStringLiteral(",LastDepPerid,AccDepPerid,AccDepValue from FA_Info where InDate<:first and InState=:state "
                                       "and coalesce(DepMode,'')<>:none order by Code");
    const bool read = connection.forEachRow(
        sql, {{QStringLiteral("first"), db::Connection::toStored(first)}, {QStringLiteral("state"), InRegister},
              {QStringLiteral("none"), NoDepreciation}},
        [&](const db::Row &row) {
            const auto number = [&](int column) { return row.value(column).toDouble(); };
            // Code and Name fill columns 0 and 1 and the 20 copied columns fill 2 to 21, so
            // LastDepPerid, AccDepPerid and AccDepValue stand at 22, 23 and 24. Likewise 11 is
            // DepMode, 12 OrgValue, 13 LifeSpan, 15 PerValue and 17 NetValue.
            const int base = int(copied) + 2;
            const DepreciationBasis basis{number(12), number(17), number(13), number(15),
                                          number(base), number(base + 1), number(base + 2)};
            // An asset whose life is used up gets no row at all and is not counted.
            if (!StillDepreciates(basis))
                return;
            rows.values << period << row.value(0) << row.value(1);
            for (int i = 0; i < copied; ++i)
                rows.values << row.value(2 + i);
            const QVariant none(QMetaType::fromType<double>());
            // A straight-line month is complete here, with 1 as its work and no starting figures.
            if (row.value(11).toString() == StraightLine) {
                const MonthDepreciation month = StraightLineMonth(basis);
                rows.values << 1.0 << none << basis.accDepPerid + 1 << month.curDepValue << none << month.accDepValue
                            << month.remainderValue;
            } else {
                // For the other methods only the starting figures are stored, as LastWork and
                // LastDepValue. SetMonthWork computes the rest from them once the month's work is
                // known.
                rows.values << none << basis.accDepPerid << none << none << basis.accDepValue << none << none;
            }
            rows.values << added << QStringLiteral("F");
            ++count;
        });
    return read ? Outcome() : Failure(connection);
}

RowsToInsert PeriodRows()
{
    // These columns must match, in number and order, what AppendPeriodRows appends for each asset:
    // 3 keys and names, the 20 copied and 9 more, 32 values. The values are one flat list, so a
    // missing value would shift all that follow.
    QStringList columns{QStringLiteral("Period"), QStringLiteral("FaCode"), QStringLiteral("FaName")};
    columns << CopiedColumns()
            << QStringList{QStringLiteral("CurWork"),      QStringLiteral("LastWork"),       QStringLiteral("AccDepPerid"),
                           QStringLiteral("CurDepValue"),  QStringLiteral("LastDepValue"),   QStringLiteral("AccDepValue"),
                           QStringLiteral("RemainderValue"), QStringLiteral("AddDate"),      QStringLiteral("Audit")};
    return {QStringLiteral("FA_Depreciation"), columns, {}};
}

// The debit lines of every row on its expense account, then the credit lines on its
// accumulated-depreciation account, numbered from 1.
Outcome AppendVoucherLines(db::Connection &connection, const QString &period, const QString &id, RowsToInsert &lines)
{
    struct Entry {
        QString expense, expenseName, accumulated, accumulatedName;
        double amount = 0;
    };
    // The rows are read in full first, because they are gone through twice and pathOf queries the
    // same connection.
    QList<Entry> entries;
    if (!connection.forEachRow(QStringLiteral("select DepExpSubCode,DepExpSubName,AccDepSubCode,AccDepSubName,CurDepValue "
                                              "from FA_Depreciation")
                                   + PeriodKey + QStringLiteral(" order by UseDept,FaCode"),
                               PeriodParams(period), [&](const db::Row &row) {
                                   entries.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                                                   row.value(3).toString(), row.value(4).toDouble()});
                               }))
        return Failure(connection);
    QHash<QString, QStringList> paths;
    // Looks up each account code once, as many assets share an account. The reference points into
    // the hash and may dangle after the next insertion, so use it only until the next call.
    const auto pathOf = [&](const QString &code) -> const QStringList & {
        auto it = paths.find(code);
        if (it == paths.end())
            it = paths.insert(code, AssetAccountPath(connection, code));
        return *it;
    };
    int xh = 0;
    const QVariant none(QMetaType::fromType<QString>());
    for (const bool debit : {true, false})
        for (const Entry &entry : entries) {
            const QString &code = debit ? entry.expense : entry.accumulated;
            // An account without a path gives an empty list, whose value(n) is an empty text, so
            // the line is still written.
            const QStringList &path = pathOf(code);
            lines.values << id << ++xh << VoucherSummary << path.value(0) << path.value(1) << path.value(2) << code
                         << (debit ? entry.expenseName : entry.accumulatedName) << (debit ? entry.amount : 0.0)
                         << (debit ? 0.0 : entry.amount) << none << none << none;
        }
    return {};
}

// Stamps all rows of the period alike. An empty number or word is stored as null, so the same
// method also removes the reference to a voucher.
Outcome SetPeriodVoucher(db::Connection &connection, const QString &period, const QString &number, const QString &word)
{
    db::Params params = PeriodParams(period);
    const QVariant none(QMetaType::fromType<QString>());
    params.insert(QStringLiteral("number"), number.isEmpty() ? none : QVariant(number));
    params.insert(QStringLiteral("word"), word.isEmpty() ? none : QVariant(word));
    if (!connection.exec(QStringLiteral("update FA_Depreciation set VoucherNumber=:number, VoucherWord=:word") + PeriodKey, params))
        return Failure(connection);
    return {};
}

} // namespace

QString DepreciationPeriod(const QString &year, const QString &month)
{
    // The month is padded to two digits, so "2024" and "3" become "202403". Without that the key
    // would not parse as a date when rows are generated.
    return year.trimmed() + month.trimmed().rightJustified(2, u'0');
}

bool StillDepreciates(const DepreciationBasis &basis)
{
    // Only what was accumulated after entry counts against the life. With 12 prior periods and a
    // life of 48, the asset still depreciates at AccDepPerid 59 (47 used) and stops at 60. The
    // small tolerance absorbs rounding in fractional work.
    return basis.accDepPerid - basis.lastDepPerid < basis.lifeSpan - 1e-9;
}

MonthDepreciation StraightLineMonth(const DepreciationBasis &basis)
{
    const double room = Room(basis, basis.accDepValue);
    // The last month takes everything that is left, which clears the cents lost by rounding. Cost
    // 1000, residual 100 and life 7 give 128.57 a month; after six months 771.42 is accumulated
    // and the seventh takes 128.58. Earlier months are capped at what is left.
    const bool lastMonth = basis.accDepPerid + 1 - basis.lastDepPerid >= basis.lifeSpan - 1e-9;
    return Month(basis, lastMonth ? room : std::min(basis.perValue, room));
}

MonthDepreciation WorkMonth(const DepreciationBasis &basis, double work)
{
    // The amount is rate times work, rounded, but not more than what is left: 1200 units at 0.35
    // make 420, and with 400 left the month takes 400.
    return Month(basis, std::min(Cents(basis.perValue * work), Room(basis, basis.accDepValue)));
}

Result<PeriodState> ReadPeriodState(db::Connection &connection, const QString &period)
{
    PeriodState state;
    int audited = 0;
    QString number;
    // Without a group by, the query returns one row even for an empty period, with count 0 and
    // null for the other two. The period's rows share one voucher number, so max just picks it.
    if (!connection.forEachRow(QStringLiteral("select count(*), sum(case when Audit='T' then 1 else 0 end), max(VoucherNumber) "
                                              "from FA_Depreciation")
                                   + PeriodKey,
                               PeriodParams(period), [&](const db::Row &row) {
                                   state.rows = row.value(0).toInt();
                                   audited = row.value(1).toInt();
                                   number = row.value(2).toString();
                               }))
        return Failure(connection);
    // The row count is tested as well, since an empty period has 0 audited of 0 rows and would
    // otherwise pass as audited.
    state.audited = state.rows > 0 && audited == state.rows;
    // The number is reported only if its voucher header still exists. After the voucher was
    // deleted elsewhere the period counts as having none, so it can be unaudited or given a new
    // one.
    if (!number.isEmpty()
        && !connection.forEachRow(QStringLiteral("select SH from JZPZ_ZB where ID=:id"), {{QStringLiteral("id"), number}},
                                  [&](const db::Row &row) {
                                      state.voucherNumber = number;
                                      state.voucherAudited = row.value(0).toString() == QLatin1String("T");
                                  }))
        return Failure(connection);
    return state;
}

Result<int> GenerateDepreciation(db::Connection &connection, const QString &period, const QDate &today)
{
    PeriodStep step(connection, period);
    if (!step.state)
        return step.state.outcome();
    if (step.state.value().rows > 0)
        return Outcome::failure(QStringLiteral("本期折旧已经生成，不能再生成！"));
    RowsToInsert rows = PeriodRows();
    int count = 0;
    if (const Outcome appended = AppendPeriodRows(connection, period, today, rows, count); !appended)
        return appended;
    // The inserts start only after the whole register has been read and computed.
    if (!rows.write(connection))
        return Failure(connection);
    if (const Outcome committed = Commit(connection, step.transaction); !committed)
        return committed;
    return count;
}

bool OpenDepreciationRows(db::Dataset &rows, const QString &period, bool workOnly)
{
    // Names the table and the key by which SaveWork's updateBatch finds the rows to write.
    rows.setUpdateTable(QStringLiteral("FA_Depreciation"), {QStringLiteral("Period"), QStringLiteral("FaCode")});
    db::Params params = PeriodParams(period);
    QString sql = QStringLiteral("select * from FA_Depreciation") + PeriodKey;
    if (workOnly) {
        sql += QStringLiteral(" and DepMode=:mode");
        params.insert(QStringLiteral("mode"), UnitsOfWork);
    }
    return rows.open(sql + QStringLiteral(" order by UseDept,FaCode"), params);
}

void SetMonthWork(db::Dataset &rows, double work)
{
    const auto number = [&](const char *field) { return rows.field(QLatin1String(field)).asFloat(); };
    // Starts from LastWork and LastDepValue, not from the accumulated fields, so entering work
    // again replaces the earlier entry: with LastWork 5000, entering 300 and then 400 gives 5300
    // and then 5400. Straight-line rows leave both starting fields null, so call this only for the
    // other methods. The 0 stands for lastDepPerid, which WorkMonth does not read.
    const DepreciationBasis basis{number("OrgValue"), number("NetValue"), number("LifeSpan"), number("PerValue"),
                                  0, number("LastWork"), number("LastDepValue")};
    const MonthDepreciation month = WorkMonth(basis, work);
    rows.field(QStringLiteral("CurWork")).setValue(work);
    rows.field(QStringLiteral("AccDepPerid")).setValue(basis.accDepPerid + work);
    rows.field(QStringLiteral("CurDepValue")).setValue(month.curDepValue);
    rows.field(QStringLiteral("AccDepValue")).setValue(month.accDepValue);
    rows.field(QStringLiteral("RemainderValue")).setValue(month.remainderValue);
}

Outcome SaveWork(db::Dataset &rows, const QString &period)
{
    db::Connection &connection = *rows.connection();
    // Declared before the step, the guard is destroyed after it, when the transaction has already
    // ended. It is dismissed only once the commit has succeeded, so each failing return leaves it
    // in force. The rows must have a connection, as it is dereferenced above.
    db::BatchGuard guard({&rows});
    PeriodStep step(connection, period);
    if (!step.state)
        return step.state.outcome();
    if (step.state.value().audited)
        return Outcome::failure(QStringLiteral("本期固定资产折旧记录已审核，不能修改！"));
    if (!rows.updateBatch())
        return Outcome::failure(rows.lastError());
    if (const Outcome committed = Commit(connection, step.transaction); !committed)
        return committed;
    guard.dismiss();
    return {};
}

Outcome DeleteDepreciationPeriod(db::Connection &connection, const QString &period)
{
    PeriodStep step(connection, period);
    if (!step.state)
        return step.state.outcome();
    // The audit is the only state tested: a voucher is made only for an audited period, and
    // unauditing is refused while that voucher exists.
    if (step.state.value().audited)
        return Outcome::failure(QStringLiteral("本期固定资产折旧记录已审核，不能删除！"));
    if (!connection.exec(QStringLiteral("delete from FA_Depreciation") + PeriodKey, PeriodParams(period)))
        return Failure(connection);
    return Commit(connection, step.transaction);
}

Outcome DeleteDepreciationRow(db::Connection &connection, const QString &period, const QString &code)
{
    PeriodStep step(connection, period);
    if (!step.state)
        return step.state.outcome();
    db::Params params = PeriodParams(period);
    params.insert(QStringLiteral("code"), code);
    bool audited = false;
    // Tests the row's own Audit and not the period's. A code without a row leaves audited false;
    // the delete then removes nothing and still succeeds.
    if (!connection.forEachRow(QStringLiteral("select Audit from FA_Depreciation") + PeriodKey + QStringLiteral(" and FaCode=:code"),
                               params, [&](const db::Row &row) { audited = row.value(0).toString() == QLatin1String("T"); }))
        return Failure(connection);
    if (audited)
        return Outcome::failure(QStringLiteral("当前行固定资产折旧记录已审核，不能删除！"));
    if (!connection.exec(QStringLiteral("delete from FA_Depreciation") + PeriodKey + QStringLiteral(" and FaCode=:code"), params))
        return Failure(connection);
    return Commit(connection, step.transaction);
}

Outcome AuditDepreciation(db::Connection &connection, const QString &period)
{
    PeriodStep step(connection, period);
    if (!step.state)
        return step.state.outcome();
    if (step.state.value().audited)
        return Outcome::failure(QStringLiteral("本期固定资产折旧记录已审核，不能重复审核！"));
    // An empty period is never reported as audited, so it passes the check above and gets its own
    // message here.
    if (step.state.value().rows == 0)
        return Outcome::failure(QStringLiteral("本期折旧还没有生成！"));
    // Register and audit flag change in one transaction. If they could part, a second audit would
    // add the month to the register twice.
    if (const Outcome moved = MoveRegister(connection, period, 1); !moved)
        return moved;
    if (const Outcome marked = MarkAudited(connection, period, true); !marked)
        return marked;
    return Commit(connection, step.transaction);
}

Outcome UnauditDepreciation(db::Connection &connection, const QString &period)
{
    PeriodStep step(connection, period);
    if (!step.state)
        return step.state.outcome();
    if (!step.state.value().audited)
        return Outcome::failure(QStringLiteral("本期固定资产折旧记录还没有审核，不能取消审核！"));
    // With a voucher in place, taking the amounts back would leave the books showing depreciation
    // the register no longer has.
    if (!step.state.value().voucherNumber.isEmpty())
        return Outcome::failure(QStringLiteral("本期固定资产折旧记录已经生成凭证，不能取消审核！"));
    if (const Outcome moved = MoveRegister(connection, period, -1); !moved)
        return moved;
    if (const Outcome marked = MarkAudited(connection, period, false); !marked)
        return marked;
    return Commit(connection, step.transaction);
}

Result<QString> MakeDepreciationVoucher(db::Connection &connection, const QString &period, const QDate &today)
{
    PeriodStep step(connection, period);
    if (!step.state)
        return step.state.outcome();
    const PeriodState &state = step.state.value();
    if (!state.audited)
        return Outcome::failure(QStringLiteral("本期固定资产折旧记录还没有审核，不能生成凭证！"));
    // An audited voucher is final for the period. An existing unaudited one is returned below, so
    // pressing again neither draws a new number nor writes a second set of lines.
    if (state.voucherAudited)
        return Outcome::failure(QStringLiteral("本期固定资产折旧记录已生成凭证，不能重复生成凭证！"));
    if (!state.voucherNumber.isEmpty()) // left unaudited by an earlier press that did not settle it
        return state.voucherNumber;
    const Result<QString> number = NextVoucherNumber(connection, today, VoucherSource::Depreciation);
    if (!number)
        return number.outcome();
    if (const Outcome header = AddAssetVoucherHeader(connection, number.value(), today); !header)
        return header;
    RowsToInsert lines = VoucherLineRows();
    if (const Outcome appended = AppendVoucherLines(connection, period, number.value(), lines); !appended)
        return appended;
    if (!lines.write(connection))
        return Failure(connection);
    // The number is stored in the same transaction as the voucher, which is how later calls find
    // it. The word stays null until the voucher is settled.
    if (const Outcome numbered = SetPeriodVoucher(connection, period, number.value(), {}); !numbered)
        return numbered;
    if (const Outcome committed = Commit(connection, step.transaction); !committed)
        return committed;
    return number.value();
}

Result<bool> SettleDepreciationVoucher(db::Connection &connection, const QString &period, const QString &number)
{
    PeriodStep step(connection, period);
    if (!step.state)
        return step.state.outcome();
    // The voucher stays only if the period still refers to this number and its header is audited
    // by now. Pass the number that MakeDepreciationVoucher returned for the same period.
    const bool kept = step.state.value().voucherNumber == number && step.state.value().voucherAudited;
    if (kept) {
        if (const Outcome marked = SetPeriodVoucher(connection, period, number, QStringLiteral("记")); !marked)
            return marked;
    } else {
        // Lines, header and the period's reference go in one transaction, so no row keeps the
        // number of a deleted voucher. The period can then be unaudited or get a new voucher.
        const db::Params id{{QStringLiteral("id"), number}};
        if (!connection.exec(QStringLiteral("delete from JZPZ_MX where ID=:id"), id)
            || !connection.exec(QStringLiteral("delete from JZPZ_ZB where ID=:id"), id))
            return Failure(connection);
        if (const Outcome cleared = SetPeriodVoucher(connection, period, {}, {}); !cleared)
            return cleared;
    }
    if (const Outcome committed = Commit(connection, step.transaction); !committed)
        return committed;
    // False means the voucher was deleted, which is a regular result; a database error comes back
    // as a failed outcome instead.
    return kept;
}
