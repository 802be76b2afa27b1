/*
 * Builds the ledgers, the account balance table and the trial balance in datasets the caller has
 * declared with the matching field list. Each report starts from the year's opening amounts, adds
 * the approved movements from 1 January up to the period, then those of the period, and derives
 * the balances last. The ledgers stream rows through a writer that keeps running totals, so the
 * order of their statements matters. The two tables first lay down one row per account and then
 * find rows again by code to add movements. Balances are signed on the account's own side
 * throughout.
 */
#include "accounting/Ledgers.h"

#include "accounting/VoucherEntry.h"
#include "core/ListFillers.h"
#include "core/Periods.h"

#include <cmath>

namespace {

// Compared with FX to choose the side of an account; other text, and an empty side too, counts as
// credit.
const QString DebitSide = QStringLiteral("借");
const QString EvenSide = QStringLiteral("平");
// The approved vouchers' lines; the period's parts and conditions follow.
const QString ApprovedLines = QStringLiteral(" from JZPZ_ZB Z,JZPZ_MX M where Z.ID=M.ID and Z.SH='T'");
// Half open: the period's first day is left to InPeriod, so no line is counted twice. For a March
// period it covers January and February; for a period from 1 January it matches nothing.
const QString BeforePeriod = QStringLiteral(" and Z.RQ>=:rq0 and Z.RQ<:rq1");
const QString InPeriod = QStringLiteral(" and Z.RQ between :rq1 and :rq2");

// Takes the absolute value, so a small negative remainder from adding doubles counts as zero as
// well.
bool isZero(double amount)
{
    return std::abs(amount) < db::MoneyEpsilon;
}

// rq0 (1 January of the period's year), rq1, rq2.
db::Params yearParams(const ReportPeriod &period)
{
    // One set serves both ranges, although BeforePeriod names only rq0 and rq1 and InPeriod only
    // rq1 and rq2.
    db::Params params = period.params();
    params.insert(QStringLiteral("rq0"), QDate(period.from.year(), 1, 1).startOfDay());
    return params;
}

// Debit minus credit on a debit account, credit minus debit on any other.
double onSide(bool debitSide, double debit, double credit)
{
    // Debit 300 and credit 100 give 200 on a debit account and -200 on a credit account; a
    // negative result means the balance stands against the account's usual side.
    return debitSide ? debit - credit : credit - debit;
}

// --- ledgers -----------------------------------------------------------------------------------

struct Amounts {
    double debit = 0;
    double credit = 0;
};

// The line condition of the selection (the account at its level, the item), its values bound.
ReportConditions ledgerCondition(const LedgerSelection &selection)
{
    // Voucher lines carry the code of each level of their account in a column of its own, so a
    // match on the selected level's column takes in the lines of the accounts below it too.
    static const char *const levelColumns[] = {"KM1BM", "KM2BM", "KM3BM"};
    // The level indexes the array, so it is held to 0..2: an empty path, which gives -1, reads as
    // level 0, and a path of four codes reads as level 2.
    const int level = std::clamp(selection.account.level, 0, 2);
    ReportConditions condition;
    condition.add(QStringLiteral("M.") + QLatin1String(levelColumns[level]) + QStringLiteral("=:km"),
                  {{QStringLiteral("km"), selection.account.code}});
    // Without an auxiliary kind there is no item column to name, so the item code is then left out
    // of the condition.
    if (!selection.itemCode.isEmpty() && selection.account.aux != AuxKind::None)
        condition.add(QStringLiteral("M.") + AuxKindCode(selection.account.aux) + QStringLiteral("BM=:item"),
                      {{QStringLiteral("item"), selection.itemCode}});
    return condition;
}

// The year's approved opening lines of the posting code: year-start and accumulated amounts.
ReportStatement openingStatement(const db::Connection &connection, const LedgerSelection &selection)
{
    const QString sql = QStringLiteral("select sum(M.NC_JF),sum(M.NC_DF),sum(M.LJ_JF),sum(M.LJ_DF)"
                                       " from QCKMD_ZB Z,QCKMD_MX M where Z.ID=M.ID and Z.SH='T' and ")
                        + connection.yearSql(QStringLiteral("Z.RQ")) + QStringLiteral("=:year and M.KMBM=:kmbm");
    // Opening lines are matched on one whole code, the account's followed directly by the item's:
    // account 1122 with item 05 looks for 112205. With no item it is the account's code alone.
    const QString postingCode = selection.account.code + selection.itemCode;
    return {sql, {{QStringLiteral("year"), selection.period.from.year()}, {QStringLiteral("kmbm"), postingCode}}};
}

// The period's statement of the selection's lines: range is BeforePeriod or InPeriod.
ReportStatement lineStatement(const LedgerSelection &selection, const QString &columns, const QString &range,
                              const QString &tail = {})
{
    // The condition brings both its text and its values; the values must join the period's, or :km
    // and :item would stay unbound.
    const ReportConditions condition = ledgerCondition(selection);
    db::Params params = yearParams(selection.period);
    params.insert(condition.params);
    return {QStringLiteral("select ") + columns + ApprovedLines + range + condition.text + tail, params};
}

// The one row of a statement of (at most four) sums, padded with zeros.
Result<QList<double>> sums(db::Connection &connection, const ReportStatement &statement)
{
    QList<double> values;
    const Outcome read = ForEachReportRow(connection, statement, [&](const db::Row &row) {
        for (int column = 0; column < row.record().count(); ++column)
            values << row.value(column).toDouble();
    });
    if (!read)
        return read;
    // The movement statement gives two sums and the opening statement four. Filling up with zeros
    // lets FillLedger index either list without checking its size.
    values.resize(4);
    return values;
}

// Appends rows and keeps the running totals; every row shows the balance so far.
class LedgerWriter {
public:
    // Looks up the fields once. The dataset must already have been declared by DeclareLedgerFields
    // and must outlive the writer, which keeps a reference to it.
    LedgerWriter(db::Dataset &rows, const LedgerAccount &account)
        : m_rows(rows), m_side(account.side), m_debitSide(account.debitSide()), m_rq(rows.field(QStringLiteral("RQ"))),
          m_zy(rows.field(QStringLiteral("ZY"))), m_jfje(rows.field(QStringLiteral("JFJE"))),
          m_dfje(rows.field(QStringLiteral("DFJE"))), m_fx(rows.field(QStringLiteral("FX"))),
          m_ye(rows.field(QStringLiteral("YE")))
    {
    }

    // The opening row: the running totals start from it.
    void opening(const Amounts &amounts)
    {
        // Sets the total instead of adding to it, so this must come before the first movement. The
        // period's total is left at zero, because the opening is no movement of the period.
        m_total = amounts;
        row({}, QStringLiteral("期初余额"), amounts.debit, amounts.credit, onSide(m_debitSide, amounts.debit, amounts.credit));
    }
    // more sets the row's other columns.
    void periodMovement(const QVariant &day, const QVariant &summary, double debit, double credit,
                        const std::function<void()> &more = {})
    {
        // Both totals grow before the row is written, so the balance shown includes the row's own
        // movement. An opening of 1250 on a debit account, then debit 100 and credit 30, shows
        // 1320.
        m_period.debit += debit;
        m_period.credit += credit;
        m_total.debit += debit;
        m_total.credit += credit;
        row(day, summary, debit, credit, onSide(m_debitSide, m_total.debit, m_total.credit), more);
    }
    // Call once, after the last movement. The first row's balance is made of the period's
    // movements alone, without the opening; the second includes the opening and so equals the last
    // running balance.
    void closingRows()
    {
        row({}, QStringLiteral("本期发生额及本期余额"), m_period.debit, m_period.credit,
            onSide(m_debitSide, m_period.debit, m_period.credit));
        row({}, QStringLiteral("累计发生额及期未余额"), m_total.debit, m_total.credit,
            onSide(m_debitSide, m_total.debit, m_total.credit));
    }
    // Lets fillLedgerBody look up the columns that only a detail ledger has.
    db::Dataset &rows() { return m_rows; }

private:
    void row(const QVariant &day, const QVariant &summary, double debit, double credit, double balance,
             const std::function<void()> &more = {})
    {
        m_rows.append();
        m_rq.setValue(day);
        m_zy.setValue(summary);
        m_jfje.setValue(ReportAmountValue(debit));
        m_dfje.setValue(ReportAmountValue(credit));
        // The side follows the account and not the sign: a debit account at -50 still shows the
        // debit side, with a negative amount.
        m_fx.setValue(isZero(balance) ? EvenSide : m_side);
        m_ye.setValue(ReportAmountValue(balance));
        // Runs between append and post, while the new row can still take values.
        if (more)
            more();
        m_rows.post();
    }

    // Members are initialised in the order they stand here, not in the order of the constructor's
    // list.
    db::Dataset &m_rows;
    QString m_side;
    bool m_debitSide;
    db::Field m_rq, m_zy, m_jfje, m_dfje, m_fx, m_ye;
    // Runs on from the opening amounts and feeds the balance of each row.
    Amounts m_total;
    Amounts m_period;
};

// Reads columns by position, so it has to match the select lists in LedgerStatements: day, debit,
// credit for the general ledger, and voucher ID, day, source name, source number, summary, debit,
// credit for the detail ledger.
Outcome fillLedgerBody(db::Connection &connection, LedgerKind kind, const ReportStatement &body, LedgerWriter &writer)
{
    if (kind == LedgerKind::General) {
        const QString summary = QStringLiteral("汇总");
        return ForEachReportRow(connection, body, [&](const db::Row &row) {
            writer.periodMovement(row.value(0).toDate(), summary, row.value(1).toDouble(), row.value(2).toDouble());
        });
    }
    db::Dataset &rows = writer.rows();
    // Looked up only here, since a general ledger's dataset does not declare these three fields.
    const db::Field number = rows.field(QStringLiteral("PZH"));
    const db::Field source = rows.field(QStringLiteral("DJMC"));
    const db::Field sourceNumber = rows.field(QStringLiteral("DJID"));
    return ForEachReportRow(connection, body, [&](const db::Row &row) {
        writer.periodMovement(row.value(1).toDate(), row.value(4), row.value(5).toDouble(), row.value(6).toDouble(), [&] {
            number.setValue(row.value(0));
            source.setValue(row.value(2));
            sourceNumber.setValue(row.value(3));
        });
    });
}

// --- balance tables ----------------------------------------------------------------------------

const QString ChartSql = QStringLiteral("select * from BM_KM where FL<>'*' and QY_FLAG='T' order by BM");
// Takes no account of the enabled flag, unlike ChartSql.
const QString LevelOneSql = QStringLiteral("select * from BM_KM where CC=0 order by BM");

// The accounts of the statement with the period year's opening lines (CalcSubjectBalances), by code.
Outcome openSubjects(db::Dataset &subjects, const QString &sql, const QString &mode, const ReportPeriod &period)
{
    subjects.setSql(sql);
    // The failure may lie in the dataset or in the connection under it; the dataset's own message
    // is preferred and the connection's used when that is empty.
    if (!CalcSubjectBalances(subjects, mode, QString::number(period.from.year())))
        return Outcome::failure(subjects.lastError().isEmpty() ? subjects.connection()->lastError() : subjects.lastError());
    // The call above can add rows for items, so the order from the SQL text no longer covers the
    // whole set.
    subjects.setSort(QStringLiteral("BM"));
    return {};
}

// A row's level: its CC, or for an item's opening line (no CC) the depth of its path, one below
// its account.
int subjectLevel(db::Dataset &subjects)
{
    // The ID lists the path with commas, so counting them gives the depth: "5,17" has one comma
    // and is level 1, the same scale as CC, which starts at 0.
    const db::Field level = subjects[QStringLiteral("CC")];
    return level.isNull() ? int(subjects[QStringLiteral("ID")].asString().count(QLatin1Char(','))) : level.asInteger();
}

// Names the pair of columns a movement statement is added to, which lets one function fill both
// the before-period and the in-period columns.
struct ChartMovements {
    const char *debitField;
    const char *creditField;
};

// Groups by the full account path, so one query serves the whole chart. addChartMovements reads
// the result by position: three codes, then debit and credit.
ReportStatement chartMovementStatement(const ReportPeriod &period, const QString &range)
{
    return {QStringLiteral("select M.KM1BM,M.KM2BM,M.KM3BM,sum(M.JFJE) as JFJE,sum(M.DFJE) as DFJE") + ApprovedLines + range
                + QStringLiteral(" group by M.KM1BM,M.KM2BM,M.KM3BM"),
            yearParams(period)};
}

// The movements of every account path, added to the rows of each of its codes.
Outcome addChartMovements(db::Connection &connection, db::Dataset &rows, ReportRowIndex &index,
                          const ReportStatement &statement, const ChartMovements &targets)
{
    // These handles are taken once and then act on whichever row editRow has made current.
    const db::Field debit = rows.field(QLatin1String(targets.debitField));
    const db::Field credit = rows.field(QLatin1String(targets.creditField));
    return ForEachReportRow(connection, statement, [&](const db::Row &row) {
        const double debitSum = row.value(3).toDouble();
        const double creditSum = row.value(4).toDouble();
        // A line on path 5001, 500102 with an empty third code and debit 80 adds 80 to the rows of
        // 5001 and 500102. Upper accounts get their totals this way, with no later pass to add up
        // the levels.
        for (int column = 0; column < 3; ++column) {
            const QString code = row.value(column).toString();
            // An empty code means the path ends above this level. A code with no row, such as an
            // account that is not enabled, is passed over without an error.
            if (code.isEmpty() || !index.editRow(code))
                continue;
            // Adds rather than sets, because many paths share an upper account and the
            // before-period columns already hold accumulated opening amounts.
            debit.setValue(debit.asFloat() + debitSum);
            credit.setValue(credit.asFloat() + creditSum);
            rows.post();
        }
    });
}

// Must run after both sets of movements have been added. Debit account with year start 1000,
// before the period 200 debit and 50 credit, in it 30 debit and 100 credit: opening 1200 - 50 =
// 1150, closing 1150 - 70 = 1080, year to date 230 and 150.
void setBalanceTableBalances(db::Dataset &rows)
{
    const auto number = [&rows](const char *field) { return rows[QLatin1String(field)].asFloat(); };
    const auto set = [&rows](const char *field, double amount) { rows[QLatin1String(field)].setValue(ReportAmountValue(amount)); };
    for (bool more = rows.first(); more; more = rows.next()) {
        rows.edit();
        const bool debitSide = rows[QStringLiteral("KMFX")].asString() == DebitSide;
        // Both year-start columns take part, so an amount on the other side is netted into the one
        // balance. Only the column on the account's side is set; its partner stays unset.
        const double opening = onSide(debitSide, number("NCYE_JF") + number("QCFS_JF"), number("NCYE_DF") + number("QCFS_DF"));
        const double closing = opening + onSide(debitSide, number("BQFS_JF"), number("BQFS_DF"));
        set(debitSide ? "QCYE_JF" : "QCYE_DF", opening);
        set(debitSide ? "QMYE_JF" : "QMYE_DF", closing);
        set("BNLJ_JF", number("QCFS_JF") + number("BQFS_JF"));
        set("BNLJ_DF", number("QCFS_DF") + number("BQFS_DF"));
        // These columns were filled with plain numbers so that movements could be added to them;
        // writing them back through ReportAmountValue empties the zeros.
        for (const char *field : {"NCYE_JF", "NCYE_DF", "QCFS_JF", "QCFS_DF", "BQFS_JF", "BQFS_DF"})
            set(field, number(field));
        rows.post();
    }
}

// The trial balance's rows by level-1 account, found or appended with code, name and side.
void editTrialRow(db::Dataset &rows, ReportRowIndex &index, const db::Row &account)
{
    // Leaves the row open for editing whether it was found or appended, so the caller has to post
    // it. A found row keeps the name and side it already has.
    const QString code = account.value(0).toString();
    if (index.editRow(code))
        return;
    index.appendRow(code);
    rows[QStringLiteral("KMMC")].setValue(account.value(1));
    rows[QStringLiteral("FX")].setValue(account.value(2));
}

// Runs once for each range. An account that had no opening balance gets its row here, on its first
// movement.
Outcome addTrialMovements(db::Connection &connection, db::Dataset &rows, ReportRowIndex &index,
                          const ReportPeriod &period, bool beforePeriod)
{
    // Joining on KM1BM rolls the lines of every deeper account into their level-1 account, so one
    // row comes back per account.
    const QString sql = QStringLiteral("select B.BM,B.MC,B.FX,sum(M.JFJE) as JFJE,sum(M.DFJE) as DFJE"
                                       " from JZPZ_ZB Z,JZPZ_MX M,BM_KM B where Z.ID=M.ID and Z.SH='T' and M.KM1BM=B.BM")
                        + (beforePeriod ? BeforePeriod : InPeriod) + QStringLiteral(" group by B.BM,B.MC,B.FX");
    if (!connection.forEachRow(sql, yearParams(period), [&](const db::Row &row) {
            editTrialRow(rows, index, row);
            const double debit = row.value(3).toDouble();
            const double credit = row.value(4).toDouble();
            if (beforePeriod) {
                // Read from the dataset row, so that the amount lands in the column that already
                // holds the opening balance.
                const bool debitSide = rows[QStringLiteral("FX")].asString() == DebitSide;
                const db::Field opening = rows[debitSide ? QStringLiteral("QCJFYE") : QStringLiteral("QCDFYE")];
                // The year-start balance is already there: 500 with 120 debit and 20 credit before
                // the period becomes 600 on a debit account.
                opening.setValue(opening.asFloat() + onSide(debitSide, debit, credit));
            } else {
                // Set, not added: the grouping returns each account's period sums in one row.
                rows[QStringLiteral("BQJFJE")].setValue(ReportAmountValue(debit));
                rows[QStringLiteral("BQDFJE")].setValue(ReportAmountValue(credit));
            }
            rows.post();
        }))
        return Outcome::failure(connection.lastError());
    return {};
}

// The order is also the index of the totals in finishTrialBalance, so the two loops there must use
// the same list.
const char *const TrialAmounts[] = {"QCJFYE", "QCDFYE", "BQJFJE", "BQDFJE", "QMJFYE", "QMDFYE"};

// The closing balances, zeros emptied, and the total row of the six amounts.
void finishTrialBalance(db::Dataset &rows)
{
    double totals[6] = {};
    const auto number = [&rows](const char *field) { return rows[QLatin1String(field)].asFloat(); };
    for (bool more = rows.first(); more; more = rows.next()) {
        rows.edit();
        const bool debitSide = rows[QStringLiteral("FX")].asString() == DebitSide;
        // Only one opening column of a row is filled, so taking both is the same as starting from
        // the signed opening. Credit account with opening 400, debit 100 and credit 30: (400 + 30)
        // - (0 + 100) = 330.
        const double closing = onSide(debitSide, number("QCJFYE") + number("BQJFJE"), number("QCDFYE") + number("BQDFJE"));
        rows[debitSide ? QStringLiteral("QMJFYE") : QStringLiteral("QMDFYE")].setValue(closing);
        // Comes after the closing amount is stored, so that it is totalled too, and adds each
        // number before an amount of zero is emptied.
        for (int i = 0; i < 6; ++i) {
            totals[i] += number(TrialAmounts[i]);
            rows[QLatin1String(TrialAmounts[i])].setValue(ReportAmountValue(number(TrialAmounts[i])));
        }
        rows.post();
    }
    // Appended after the loop, so the total row is neither totalled nor given a closing balance of
    // its own.
    rows.append();
    rows[QStringLiteral("KMBM")].setValue(TrialTotalCode);
    rows[QStringLiteral("KMMC")].setValue(QStringLiteral("合 计"));
    for (int i = 0; i < 6; ++i)
        rows[QLatin1String(TrialAmounts[i])].setValue(ReportAmountValue(totals[i]));
    rows.post();
}

} // namespace

// FX is compared as text, so an account whose FX is empty is handled as a credit account.
bool LedgerAccount::debitSide() const
{
    return side == DebitSide;
}

// LoadVoucherAccount does the checking and its refusal is passed on unchanged; the side is not
// part of its result and is read by a second query.
Result<LedgerAccount> LoadLedgerAccount(db::Connection &connection, const QString &code)
{
    const Result<VoucherAccount> account = LoadVoucherAccount(connection, code);
    if (!account)
        return account.outcome();
    QString side;
    if (!connection.forEachRow(QStringLiteral("select FX from BM_KM where BM=:code"), {{QStringLiteral("code"), code}},
                               [&side](const db::Row &row) { side = row.value(0).toString(); }))
        return Outcome::failure(connection.lastError());
    const VoucherAccount &found = account.value();
    // The path holds one code per level, so three codes give level 2, which ledgerCondition turns
    // into KM3BM.
    return LedgerAccount{found.code, side, int(found.path.size()) - 1, found.fullName, found.aux};
}

// The item's code decides, not its name: with an empty code the item's name is ignored.
QString LedgerSelection::name() const
{
    return itemCode.isEmpty() ? account.fullName : account.fullName + QStringLiteral(" - ") + itemName;
}

// Callers must check this before a fill, as the fills here do not. The opening amounts and 1
// January are both taken from the first day's year, so a range running into the next year would
// miss that year's opening.
Outcome PeriodWithinYear(const ReportPeriod &period)
{
    if (period.from.year() != period.to.year())
        return Outcome::failure(QStringLiteral("日期范围不能跨年度！"));
    return {};
}

QString LedgerTitle(LedgerKind kind, const QString &name)
{
    return QStringLiteral("【") + name + (kind == LedgerKind::General ? QStringLiteral("】总账") : QStringLiteral("】明细账"));
}

// Must be called with the same kind as FillLedger, which looks these fields up by name.
void DeclareLedgerFields(db::Dataset &rows, LedgerKind kind)
{
    const bool detail = kind == LedgerKind::Detail;
    QList<ReportField> fields{{"RQ", QStringLiteral("日期"), 10, 0, ReportDate}};
    if (detail)
        fields << ReportField{"PZH", QStringLiteral("凭证编号"), 16, 20, ReportText};
    fields << ReportField{"ZY", QStringLiteral("摘要"), 30, 50, ReportText} << ReportAmount("JFJE", "借方金额", 12)
           << ReportAmount("DFJE", "贷方金额", 12) << ReportField{"FX", QStringLiteral("方向"), 4, detail ? 6 : 10, ReportText}
           << ReportAmount("YE", "余额", 12);
    if (detail)
        fields << ReportField{"DJMC", QStringLiteral("原始单据|类型"), 12, 20, ReportText}
               << ReportField{"DJID", QStringLiteral("原始单据|编号"), 16, 20, ReportText};
    DeclareReportFields(rows, fields);
}

// The order is fixed: FillLedger takes the statements by index, 0 and 1 for the opening row and 2
// for the body. The body's order by matters too, because the running balance is built row by row
// as they arrive.
QList<ReportStatement> LedgerStatements(const db::Connection &connection, LedgerKind kind, const LedgerSelection &selection)
{
    const bool general = kind == LedgerKind::General;
    return {openingStatement(connection, selection),
            lineStatement(selection, QStringLiteral("sum(M.JFJE),sum(M.DFJE)"), BeforePeriod),
            general ? lineStatement(selection, QStringLiteral("Z.RQ,sum(M.JFJE),sum(M.DFJE)"), InPeriod,
                                    QStringLiteral(" group by Z.RQ order by Z.RQ"))
                    : lineStatement(selection, QStringLiteral("Z.ID,Z.RQ,Z.DJMC,Z.DJID,M.ZY,M.JFJE,M.DFJE"), InPeriod,
                                    QStringLiteral(" order by Z.RQ,Z.ID"))};
}

// The opening and the earlier movements are read in full before the first row is written, so a
// failure in either leaves no ledger rows. A failure in the body leaves the rows read so far and
// no closing rows.
Outcome FillLedger(db::Connection &connection, db::Dataset &rows, LedgerKind kind, const LedgerSelection &selection,
                   const std::function<void(int)> &progress)
{
    // Calling an empty std::function throws, and progress is empty by default.
    const auto step = [&progress](int done) {
        if (progress)
            progress(done);
    };
    StartReportFill(rows);
    const QList<ReportStatement> statements = LedgerStatements(connection, kind, selection);
    const Result<QList<double>> opening = sums(connection, statements[0]);
    if (!opening)
        return opening.outcome();
    step(1);
    const Result<QList<double>> before = sums(connection, statements[1]);
    if (!before)
        return before.outcome();
    step(2);
    const QList<double> &o = opening.value();
    const QList<double> &b = before.value();
    // Lives until the function returns, so it spans every row written, including when the body
    // fails.
    const db::Dataset::BulkChange bulk(rows);
    LedgerWriter writer(rows, selection.account);
    // Year start plus accumulated amount plus movements before the period, for each side: 1000 +
    // 200 + 50 gives an opening debit of 1250.
    writer.opening({o[0] + o[2] + b[0], o[1] + o[3] + b[1]});
    const Outcome body = fillLedgerBody(connection, kind, statements[2], writer);
    // Reported before the result is checked, so the third step arrives even when the reading
    // fails.
    step(3);
    if (!body)
        return body;
    writer.closingRows();
    return {};
}

// KMFX and KMCC have no caption but are needed: the balances take their side from KMFX, and
// BalanceTableFilter compares KMCC.
void DeclareBalanceTableFields(db::Dataset &rows)
{
    QList<ReportField> fields{{"KMBM", QStringLiteral("科目编码"), 12, 20, ReportText},
                              {"KMMC", QStringLiteral("科目名称"), 24, 50, ReportText},
                              {"KMFX", QString(), 0, 2, ReportText, false},
                              {"KMCC", QString(), 0, 0, ReportInteger, false}};
    fields << ReportAmount("NCYE_JF", "年初余额|借方", 12) << ReportAmount("NCYE_DF", "年初余额|贷方", 12)
           << ReportAmount("QCFS_JF", "期初发生|借方", 12) << ReportAmount("QCFS_DF", "期初发生|贷方", 12)
           << ReportAmount("QCYE_JF", "期初余额|借方", 12) << ReportAmount("QCYE_DF", "期初余额|贷方", 12)
           << ReportAmount("BQFS_JF", "本期发生|借方", 12) << ReportAmount("BQFS_DF", "本期发生|贷方", 12)
           << ReportAmount("QMYE_JF", "期末余额|借方", 12) << ReportAmount("QMYE_DF", "期末余额|贷方", 12)
           << ReportAmount("BNLJ_JF", "本年累计|借方", 12) << ReportAmount("BNLJ_DF", "本年累计|贷方", 12);
    DeclareReportFields(rows, fields);
}

// FillBalanceTable relies on this order, first the movements before the period and then those in
// it.
QList<ReportStatement> BalanceTableStatements(const ReportPeriod &period)
{
    return {chartMovementStatement(period, BeforePeriod), chartMovementStatement(period, InPeriod)};
}

Outcome FillBalanceTable(db::Connection &connection, db::Dataset &rows, const ReportPeriod &period)
{
    // The accounts are opened before StartReportFill, so a failure here leaves the caller's rows
    // as they were.
    db::Dataset subjects(&connection);
    if (const Outcome opened = openSubjects(subjects, ChartSql, QStringLiteral("fc"), period); !opened)
        return opened;
    StartReportFill(rows);
    const db::Dataset::BulkChange bulk(rows);
    ReportRowIndex index(rows, QStringLiteral("KMBM"));
    for (bool more = subjects.first(); more; more = subjects.next()) {
        index.appendRow(subjects[QStringLiteral("BM")].asString());
        rows[QStringLiteral("KMMC")].setValue(subjects[QStringLiteral("MC")].value());
        rows[QStringLiteral("KMFX")].setValue(subjects[QStringLiteral("FX")].value());
        rows[QStringLiteral("KMCC")].setValue(subjectLevel(subjects));
        // The amounts accumulated before the books started go into the before-period columns,
        // where the movements since 1 January are added to them.
        const std::pair<const char *, const char *> amounts[] = {
            {"NCYE_JF", "NC_JF"}, {"NCYE_DF", "NC_DF"}, {"QCFS_JF", "LJ_JF"}, {"QCFS_DF", "LJ_DF"}};
        for (const auto &[target, source] : amounts)
            rows[QLatin1String(target)].setValue(subjects[QLatin1String(source)].asFloat());
        rows.post();
    }
    const QList<ReportStatement> movements = BalanceTableStatements(period);
    if (const Outcome before = addChartMovements(connection, rows, index, movements[0], {"QCFS_JF", "QCFS_DF"}); !before)
        return before;
    if (const Outcome inPeriod = addChartMovements(connection, rows, index, movements[1], {"BQFS_JF", "BQFS_DF"}); !inPeriod)
        return inPeriod;
    setBalanceTableBalances(rows);
    rows.setSort(QStringLiteral("KMBM"));
    return {};
}

// Level 1 shows KMCC 0, level 2 shows 0 and 1. The node is matched as a prefix, so 11 also shows
// 1122. The values are captured by copy, so the filter can outlive the arguments.
db::Dataset::RowFilter BalanceTableFilter(const QString &node, int level)
{
    const bool all = node.isEmpty() || node == AllCode;
    return [node, level, all](const db::RowView &row) {
        return row.value(QStringLiteral("KMCC")).toInt() < level
               && (all || row.string(QStringLiteral("KMBM")).startsWith(node));
    };
}

void DeclareTrialBalanceFields(db::Dataset &rows)
{
    DeclareReportFields(rows, {{"KMBM", QStringLiteral("科目|编码"), 10, 20, ReportText},
                               {"KMMC", QStringLiteral("科目|名称"), 20, 30, ReportText},
                               {"FX", QString(), 0, 2, ReportText, false},
                               ReportAmount("QCJFYE", "期初余额|借方", 12), ReportAmount("QCDFYE", "期初余额|贷方", 12),
                               ReportAmount("BQJFJE", "本期发生额|借方", 12), ReportAmount("BQDFJE", "本期发生额|贷方", 12),
                               ReportAmount("QMJFYE", "期末余额|借方", 12), ReportAmount("QMDFYE", "期末余额|贷方", 12)});
}

// Rows come from two sources: accounts with an opening balance are laid down first, and accounts
// that only have movements are appended while those are added. Closing amounts and totals come
// last, when every row is there.
Outcome FillTrialBalance(db::Connection &connection, db::Dataset &rows, const ReportPeriod &period)
{
    db::Dataset subjects(&connection);
    if (const Outcome opened = openSubjects(subjects, LevelOneSql, QString(), period); !opened)
        return opened;
    StartReportFill(rows);
    const db::Dataset::BulkChange bulk(rows);
    ReportRowIndex index(rows, QStringLiteral("KMBM"));
    for (bool more = subjects.first(); more; more = subjects.next()) {
        const double balance = subjects[QStringLiteral("YE")].asFloat();
        // Rows without CC are the lines added for items, which do not belong in a level-1 table.
        // An account skipped for its zero balance still gets a row later if it has movements.
        if (subjects[QStringLiteral("CC")].isNull() || subjects[QStringLiteral("CC")].asInteger() != 0 || isZero(balance))
            continue;
        index.appendRow(subjects[QStringLiteral("BM")].asString());
        const QString side = subjects[QStringLiteral("FX")].asString();
        rows[QStringLiteral("KMMC")].setValue(subjects[QStringLiteral("MC")].value());
        rows[QStringLiteral("FX")].setValue(side);
        // The balance goes in the column of the account's side, where addTrialMovements adds the
        // earlier movements to it.
        rows[side == DebitSide ? QStringLiteral("QCJFYE") : QStringLiteral("QCDFYE")].setValue(balance);
        rows.post();
    }
    for (const bool beforePeriod : {true, false})
        if (const Outcome added = addTrialMovements(connection, rows, index, period, beforePeriod); !added)
            return added;
    // Codes sort as text, which places the total's 99999 after account codes that begin with a
    // lower digit.
    rows.setSort(QStringLiteral("KMBM"));
    finishTrialBalance(rows);
    return {};
}
