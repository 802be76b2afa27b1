/*
 * Builds the income statement and the balance sheet in memory from stored line definitions,
 * account opening amounts and grouped voucher movements. Both fills load the defining lines first
 * and then put amounts on them: the income statement keeps two running results from top to bottom,
 * while the balance sheet gathers amounts per row and side and computes formula lines last. Row
 * order by ID therefore carries meaning in both. The same loader and formula reader serve the
 * dialog that edits the definitions, so a definition is read there as it is in the fills.
 */
#include "accounting/Statements.h"

#include "accounting/Ledgers.h"
#include "core/ListFillers.h"
#include "core/Periods.h"

#include <QHash>
#include <algorithm>
#include <array>

namespace {

const QString DebitSide = QStringLiteral("借");

// The approved vouchers' lines from the year start (rq1 of the period) to the period's end.
const QString ApprovedLines = QStringLiteral(" from JZPZ_ZB Z,JZPZ_MX M where Z.ID=M.ID and Z.SH='T'");

// The range the balance sheet reads: 31 March 2024 gives 1 January 2024 to 31 March 2024, so
// movements before that year must come in through the opening amounts.
ReportPeriod yearToDate(const QDate &day)
{
    return {QDate(day.year(), 1, 1), day};
}

// An account row of CalcSubjectBalances: its level from the depth of its path, its opening amounts.
struct SubjectOpening {
    int level = 0; // 0 on level 1
    QString side;
    double nc = 0, ljJf = 0, ljDf = 0;
};

// Leaves the dataset open on the accounts with their balance columns for the year, ready for
// openingOf. The error text comes from the dataset, or from the connection when the dataset has
// none.
Outcome openSubjects(db::Connection &connection, db::Dataset &subjects, const QString &sql, int year)
{
    subjects.setConnection(&connection);
    subjects.setSql(sql);
    if (!CalcSubjectBalances(subjects, QString(), QString::number(year)))
        return Outcome::failure(subjects.lastError().isEmpty() ? connection.lastError() : subjects.lastError());
    return {};
}

SubjectOpening openingOf(db::Dataset &subjects)
{
    // The depth is the number of commas in the ID path: "12" gives 0 and "12,15" gives 1. It later
    // serves as the index into LevelMovements. Reads the current record, so the caller must have
    // placed the cursor.
    return {int(subjects[QStringLiteral("ID")].asString().count(QLatin1Char(','))), subjects[QStringLiteral("FX")].asString(),
            subjects[QStringLiteral("NC")].asFloat(), subjects[QStringLiteral("LJ_JF")].asFloat(),
            subjects[QStringLiteral("LJ_DF")].asFloat()};
}

// --- income statement --------------------------------------------------------------------------

struct Movement {
    double rangeDebit = 0, rangeCredit = 0, yearDebit = 0, yearCredit = 0;
    void add(const Movement &other)
    {
        rangeDebit += other.rangeDebit;
        rangeCredit += other.rangeCredit;
        yearDebit += other.yearDebit;
        yearCredit += other.yearCredit;
    }
};
// The movements by the code of each level: KM1BM, KM2BM, KM3BM, KMBM.
using LevelMovements = std::array<QHash<QString, Movement>, 4>;

// Adds every group to the totals of each of its non-empty codes, so a higher account includes what
// was posted below it. A group with KM1BM 5001, KM2BM and KMBM 500101, no KM3BM and a credit of
// 100 adds 100 at indexes 0, 1 and 3. The levels have separate tables, so a code present in two
// columns is not doubled when one level is looked up.
Result<LevelMovements> readIncomeMovements(db::Connection &connection, const ReportPeriod &period)
{
    LevelMovements movements;
    const Outcome read = ForEachReportRow(connection, IncomeStatementMovements(period), [&](const db::Row &row) {
        const Movement movement{row.value(4).toDouble(), row.value(5).toDouble(), row.value(6).toDouble(),
                                row.value(7).toDouble()};
        for (int level = 0; level < 4; ++level) {
            const QString code = row.value(level).toString();
            if (!code.isEmpty())
                movements[level][code].add(movement);
        }
    });
    if (!read)
        return read;
    return movements;
}

// --- balance sheet -----------------------------------------------------------------------------

constexpr int Sides = 2;

// 0 for the left side (classes 1 and 4), 1 for the right (2 and 3), -1 for any other code.
int sideOf(const QString &code)
{
    // An empty code yields a null character, which matches no class and so ends as -1.
    const QChar first = code.isEmpty() ? QChar() : code.front();
    return first == u'1' || first == u'4' ? 0 : first == u'2' || first == u'3' ? 1 : -1;
}

// Turns the zero-based side into the field suffix: "GS" with side 1 gives "GS2".
QString sideField(const char *name, int side)
{
    return QLatin1String(name) + QString::number(side + 1);
}

struct LineValues {
    double nc = 0, jf = 0, df = 0, ye = 0;
};

// What the accounts give one line of one side.
struct LineAmounts {
    QString side; // FX of its accounts
    double nc = 0, jf = 0, df = 0;
};

using ListIndex = std::array<QHash<QString, int>, Sides>;

Outcome formulaRefused(const QString &id, const QString &formula)
{
    return Outcome::failure(QStringLiteral("资产负债表第[") + id + QStringLiteral("]行的计算公式[") + formula
                            + QStringLiteral("]不正确！"));
}

// Stops at the first formula that cannot be read, left side before right within a row. Blank
// formulas pass, because such a line takes its amounts from accounts. Moves the dataset's cursor.
Outcome checkFormulas(db::Dataset &lines)
{
    for (bool more = lines.first(); more; more = lines.next())
        for (int side = 0; side < Sides; ++side) {
            const QString formula = lines[sideField("GS", side)].asString().trimmed();
            if (!formula.isEmpty() && !ReadFormula(formula))
                return formulaRefused(lines[QStringLiteral("ID")].asString(), formula);
        }
    return {};
}

// The first row of each side whose list holds a code, by code.
ListIndex indexLists(db::Dataset &lines)
{
    // The earliest row keeps a code listed twice: with "1001, 1002" on row 0 and "1002" on row 3,
    // code 1002 stays with row 0. Items are trimmed and blank ones skipped. The row numbers hold
    // as long as no row is added or removed.
    ListIndex index;
    for (int side = 0; side < Sides; ++side) {
        const int list = lines.fieldIndex(sideField("KMBM", side));
        for (int row = 0; row < lines.recordCount(); ++row)
            for (const QString &item : lines.valueAt(row, list).toString().split(u','))
                if (!item.trimmed().isEmpty() && !index[side].contains(item.trimmed()))
                    index[side].insert(item.trimmed(), row);
    }
    return index;
}

// The amount at the day on the line's side.
double amountOnSide(const LineAmounts &line)
{
    return line.side == DebitSide ? line.nc + line.jf - line.df : line.nc + line.df - line.jf;
}

void showValues(db::Dataset &rows, int row, int side, const LineValues &values)
{
    const std::pair<const char *, double> shown[] = {{"NC", values.nc}, {"JF", values.jf}, {"DF", values.df}, {"YE", values.ye}};
    for (const auto &[name, amount] : shown)
        rows.setValueAt(row, rows.fieldIndex(sideField(name, side)), ReportAmountValue(amount));
}

// Each row's lines in ID order: a formula line sums the lines of earlier rows of its side.
void computeLines(db::Dataset &rows, const std::vector<std::array<LineAmounts, Sides>> &amounts)
{
    // Finished lines by their HC number, separately per side, so a formula cannot reach across to
    // the other side. If a number occurs twice, the later row replaces the earlier one for the
    // formulas that follow.
    std::array<QHash<int, LineValues>, Sides> lines;
    for (int row = 0; row < rows.recordCount(); ++row)
        for (int side = 0; side < Sides; ++side) {
            const int number = rows.valueAt(row, rows.fieldIndex(sideField("HC", side))).toInt();
            // Without a positive line number the side is a caption or blank: it gets no amounts
            // and no formula can refer to it.
            if (number <= 0)
                continue;
            const QString formula = rows.valueAt(row, rows.fieldIndex(sideField("GS", side))).toString().trimmed();
            LineValues values;
            // A formula takes precedence over the account list: amounts gathered for this row and
            // side do not enter its values.
            if (!formula.isEmpty()) {
                const QList<FormulaTerm> terms = ReadFormula(formula).value_or(QList<FormulaTerm>{});
                for (const FormulaTerm &term : terms) {
                    const LineValues referenced = lines[side].value(term.line);
                    values.nc += term.sign * referenced.nc;
                    values.jf += term.sign * referenced.jf;
                    values.df += term.sign * referenced.df;
                    values.ye += term.sign * referenced.ye;
                }
            } else {
                const LineAmounts &line = amounts[row][side];
                values = {line.nc, line.jf, line.df, amountOnSide(line)};
            }
            // Stored after the line is computed, so that later formulas can build on subtotals as
            // well as on account lines.
            lines[side].insert(number, values);
            rows.setValueAt(row, rows.fieldIndex(sideField("FX", side)), amounts[row][side].side);
            showValues(rows, row, side, values);
        }
}

} // namespace

QString DefinitionTable(StatementKind kind)
{
    return kind == StatementKind::Income ? QStringLiteral("GG_LRB") : QStringLiteral("GG_ZCFZB");
}

Outcome OpenStatementDefinition(db::Dataset &definition, StatementKind kind)
{
    if (!definition.open(QStringLiteral("select * from ") + DefinitionTable(kind) + QStringLiteral(" order by ID")))
        return Outcome::failure(definition.lastError());
    for (int field = 0; field < definition.fieldCount(); ++field) {
        const db::FieldType type = definition.fieldInfo(field).type;
        const bool number = type == db::FieldType::Integer || type == db::FieldType::Float;
        for (int row = 0; row < definition.recordCount(); ++row) {
            const QVariant &value = definition.valueAt(row, field);
            // Numeric fields are compared by value, text fields by the exact text "0", so a text
            // such as "00" stays visible.
            if (!value.isNull() && (number ? value.toDouble() == 0 : value.toString() == QLatin1String("0")))
                definition.setCalculatedValue(row, field, {});
        }
    }
    definition.first();
    return {};
}

// Opening through OpenStatementDefinition means zeros arrive here already blank, so a line number
// or account stored as 0 counts as absent in the fills. The rows must already have the fields of
// the matching Declare function, because values are assigned by name. On success the cursor is at
// the first row.
Outcome LoadStatementLines(db::Connection &connection, db::Dataset &rows, StatementKind kind)
{
    StartReportFill(rows);
    db::Dataset definition(&connection);
    if (const Outcome opened = OpenStatementDefinition(definition, kind); !opened)
        return opened;
    const QStringList defining = kind == StatementKind::Income
        ? QStringList{"ID", "XM", "HC", "KMBM", "YSF"}
        : QStringList{"ID", "KMBM1", "KMMC1", "HC1", "GS1", "KMBM2", "KMMC2", "HC2", "GS2"};
    const db::Dataset::BulkChange bulk(rows);
    for (bool more = definition.first(); more; more = definition.next()) {
        rows.append();
        for (const QString &name : defining)
            rows[name].setValue(definition[name].value());
        rows.post();
    }
    rows.first();
    return {};
}

Outcome SaveStatementDefinition(db::Dataset &definition)
{
    // A row still being edited is posted first, since its changes would otherwise not be part of
    // the batch.
    if (definition.state() != db::DatasetState::Browse && !definition.post())
        return Outcome::failure(definition.lastError());
    if (!definition.updateBatch())
        return Outcome::failure(definition.lastError());
    return {};
}

// Compares whole items, so "1001" is not found in a list holding just "100101". An empty code is
// refused even if the list has an empty item, as in "1001,,1002".
bool ListHoldsCode(const QString &list, const QString &code)
{
    for (const QString &item : list.split(u','))
        if (item.trimmed() == code)
            return !code.isEmpty();
    return false;
}

std::optional<QList<FormulaTerm>> ReadFormula(const QString &formula)
{
    const QString text = QString(formula).remove(u'H');
    const auto isSign = [](QChar c) { return c == u'+' || c == u'-'; };
    QList<FormulaTerm> terms;
    qsizetype at = 0;
    // Runs at least once, so an empty text is tried as a term and refused. A trailing or doubled
    // sign, as in "H4+" or "H4--H5", leaves an empty term and is refused as well, while a leading
    // sign as in "-H5" is accepted and gives {5, -1}.
    do {
        int sign = 1;
        if (at < text.size() && isSign(text[at]))
            sign = text[at++] == u'-' ? -1 : 1;
        qsizetype end = at;
        while (end < text.size() && !isSign(text[end]))
            ++end;
        bool isNumber = false;
        // The text up to the next sign must convert as a whole. Other letters, a lowercase h or a
        // number beyond the int range make the entire formula unreadable.
        const int line = text.mid(at, end - at).trimmed().toInt(&isNumber);
        if (!isNumber)
            return std::nullopt;
        terms.append({line, sign});
        at = end;
    } while (at < text.size());
    return terms;
}

void DeclareIncomeStatementFields(db::Dataset &rows)
{
    DeclareReportFields(rows, {{"ID", QString(), 0, 0, ReportInteger, false},
                               {"XM", QStringLiteral("项目"), 30, 50, ReportText},
                               {"HC", QStringLiteral("行次"), 6, 0, ReportInteger},
                               ReportAmount("BQ", "本期数", 14), ReportAmount("LJ", "本年累计数", 14),
                               {"KMBM", QString(), 0, 20, ReportText, false},
                               {"YSF", QString(), 0, 2, ReportText, false}});
}

ReportStatement IncomeStatementMovements(const ReportPeriod &period)
{
    db::Params params = period.params();
    // The query spans from the year start to the end of the period, and the case expressions pick
    // out the period's share. For March 2024, a February voucher enters the year sums alone, while
    // a March voucher enters both pairs. Vouchers of type JZ are left out because they empty the
    // profit-and-loss accounts, which would cancel the figures shown here.
    params.insert(QStringLiteral("rq0"), QDate(period.from.year(), 1, 1).startOfDay());
    return {QStringLiteral("select M.KM1BM,M.KM2BM,M.KM3BM,M.KMBM,sum(case when Z.RQ>=:rq1 then M.JFJE else 0 end),"
                           "sum(case when Z.RQ>=:rq1 then M.DFJE else 0 end),sum(M.JFJE),sum(M.DFJE)")
                + ApprovedLines
                + QStringLiteral(" and Z.DJLX<>'JZ' and Z.RQ between :rq0 and :rq2 group by M.KM1BM,M.KM2BM,M.KM3BM,M.KMBM"),
            params};
}

Outcome FillIncomeStatement(db::Connection &connection, db::Dataset &rows, const ReportPeriod &period)
{
    // Checked before the rows are touched, so a refused range leaves the previous statement in
    // place.
    if (const Outcome accepted = PeriodWithinYear(period); !accepted)
        return accepted;
    // Emptied before the reads, so a failure while reading accounts or movements does not leave
    // old figures under the new period.
    StartReportFill(rows);
    db::Dataset subjects;
    if (const Outcome opened = openSubjects(connection, subjects, QStringLiteral("select * from BM_KM order by BM"),
                                            period.from.year());
        !opened)
        return opened;
    QHash<QString, SubjectOpening> openings;
    for (bool more = subjects.first(); more; more = subjects.next())
        openings.insert(subjects[QStringLiteral("BM")].asString(), openingOf(subjects));
    const Result<LevelMovements> movements = readIncomeMovements(connection, period);
    if (!movements)
        return movements.outcome();
    if (const Outcome loaded = LoadStatementLines(connection, rows, StatementKind::Income); !loaded)
        return loaded;

    const db::Dataset::BulkChange bulk(rows);
    // Running results from the first line down. They are not reset at an "=" line, so a later "="
    // includes everything above it.
    double rangeResult = 0, yearResult = 0;
    for (bool more = rows.first(); more; more = rows.next()) {
        const QString code = rows[QStringLiteral("KMBM")].asString().trimmed();
        const QString op = rows[QStringLiteral("YSF")].asString().trimmed();
        double range = 0, year = 0;
        if (code.isEmpty()) {
            if (op != QLatin1String("="))
                continue; // a heading
            range = rangeResult;
            year = yearResult;
        } else {
            // A code the chart lacks is looked for as a posting code.
            const SubjectOpening opening = openings.value(code, SubjectOpening{3});
            const Movement movement = movements.value()[std::min(opening.level, 3)].value(code);
            const bool adds = op == QLatin1String("+");
            // An operator other than "+" counts as a deduction. A "+" line with credits 1000 and
            // debits 100 shows 900; a following "-" line with debits 600 and credits 50 shows 550
            // and is subtracted, so the next "=" shows 350.
            range = adds ? movement.rangeCredit - movement.rangeDebit : movement.rangeDebit - movement.rangeCredit;
            year = adds ? opening.nc + opening.ljDf + movement.yearCredit - movement.yearDebit
                        : opening.nc + opening.ljJf + movement.yearDebit - movement.yearCredit;
            rangeResult += adds ? range : -range;
            yearResult += adds ? year : -year;
        }
        rows.edit();
        rows[QStringLiteral("BQ")].setValue(ReportAmountValue(range));
        rows[QStringLiteral("LJ")].setValue(ReportAmountValue(year));
        rows.post();
    }
    rows.first();
    return {};
}

void DeclareBalanceSheetFields(db::Dataset &rows)
{
    QList<ReportField> fields{{"ID", QString(), 0, 0, ReportInteger, false}};
    // The order of the names matters: the loop below picks caption, type and width by position,
    // with 5 and 6 being the hidden debit and credit movements.
    const char *const names[Sides][9] = {{"KMBM1", "KMMC1", "HC1", "FX1", "NC1", "JF1", "DF1", "YE1", "GS1"},
                                         {"KMBM2", "KMMC2", "HC2", "FX2", "NC2", "JF2", "DF2", "YE2", "GS2"}};
    const char *const sideCaptions[Sides] = {"资产", "负债及所有者权益"};
    for (int side = 0; side < Sides; ++side) {
        const char *const *n = names[side];
        ReportField debit = ReportAmount(n[5], "借方发生额", 12);
        ReportField credit = ReportAmount(n[6], "贷方发生额", 12);
        debit.visible = credit.visible = false;
        fields << ReportField{n[0], QString(), 0, 100, ReportText, false}
               << ReportField{n[1], QString::fromUtf8(sideCaptions[side]), 30, 50, ReportText}
               << ReportField{n[2], QStringLiteral("行次"), 4, 0, ReportInteger}
               << ReportField{n[3], QString(), 0, 2, ReportText, false} << ReportAmount(n[4], "年初数", 12) << debit
               << credit << ReportAmount(n[7], "期末数", 12) << ReportField{n[8], QString(), 0, 250, ReportText, false};
    }
    DeclareReportFields(rows, fields);
}

Outcome CheckBalanceSheetFormulas(db::Connection &connection)
{
    // Works on its own rows, so a statement on display is not disturbed. The fields must be
    // declared before the lines are loaded into them.
    db::Dataset lines;
    DeclareBalanceSheetFields(lines);
    if (const Outcome loaded = LoadStatementLines(connection, lines, StatementKind::BalanceSheet); !loaded)
        return loaded;
    return checkFormulas(lines);
}

ReportStatement BalanceSheetMovements(const QDate &day)
{
    // Codes come in columns 0 to 2 and the sums in 3 and 4, as FillBalanceSheet reads them by
    // position. Carry-forward vouchers have to count here, because they bring the result of the
    // closed months into the profit account.
    return {QStringLiteral("select M.KM1BM,M.KM2BM,M.KM3BM,sum(M.JFJE) as JFJE,sum(M.DFJE) as DFJE") + ApprovedLines
                + QStringLiteral(" and Z.RQ between :rq1 and :rq2 group by M.KM1BM,M.KM2BM,M.KM3BM"),
            yearToDate(day).params()};
}

Outcome FillBalanceSheet(db::Connection &connection, db::Dataset &rows, const QDate &day)
{
    if (const Outcome loaded = LoadStatementLines(connection, rows, StatementKind::BalanceSheet); !loaded)
        return loaded;
    // Checked before any amounts are read. The rows are emptied on refusal because the captions
    // are already loaded.
    if (const Outcome readable = checkFormulas(rows); !readable) {
        StartReportFill(rows);
        return readable;
    }
    db::Dataset subjects;
    if (const Outcome opened = openSubjects(connection, subjects, QStringLiteral("select * from BM_KM where FL<>'*' order by BM"),
                                            day.year());
        !opened)
        return opened;

    const db::Dataset::BulkChange bulk(rows);
    const ListIndex index = indexLists(rows);
    // Indexed by the same row numbers as the list index, so the rows must stay in number and order
    // until computeLines has run.
    std::vector<std::array<LineAmounts, Sides>> amounts(rows.recordCount());
    const Outcome moved = ForEachReportRow(connection, BalanceSheetMovements(day), [&](const db::Row &group) {
        const int side = sideOf(group.value(0).toString());
        if (side < 0)
            return;
        // Tries the level-1 code first and stops at the first hit, so a movement is counted once.
        // With 1002 on row 2 and 100201 on row 5, a movement of 100201 goes to row 2.
        for (int level = 0; level < 3; ++level) {
            const int row = index[side].value(group.value(level).toString(), -1);
            if (row < 0)
                continue;
            amounts[row][side].jf += group.value(3).toDouble();
            amounts[row][side].df += group.value(4).toDouble();
            break;
        }
    });
    if (!moved) {
        StartReportFill(rows);
        return moved;
    }
    for (bool more = subjects.first(); more; more = subjects.next()) {
        const QString code = subjects[QStringLiteral("BM")].asString();
        const int side = sideOf(code);
        // Opening amounts are matched by the account's own code, without trying the codes above or
        // below it.
        const int row = side < 0 ? -1 : index[side].value(code, -1);
        if (row < 0)
            continue;
        const SubjectOpening opening = openingOf(subjects);
        LineAmounts &line = amounts[row][side];
        // When several listed accounts share a line, the last one in BM order decides its side.
        line.side = opening.side;
        line.nc += opening.nc;
        line.jf += opening.ljJf;
        line.df += opening.ljDf;
    }
    // Must follow both passes, since a formula may need the movements and openings of any earlier
    // line.
    computeLines(rows, amounts);
    rows.first();
    return {};
}
