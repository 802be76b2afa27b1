/*
 * Builds the SQL of summary reports over documents and turns the results into finished report
 * rows. A grouping and a set of conditions go into one grouped select with its parameters, whose
 * columns are then matched to dataset fields by position alone. Rows are either appended one per
 * query row or accumulated over several statements, where an index finds the row a key already
 * has. Totals and rates are worked out once the rows are in. Ranking relies on the Sort values
 * written with the totals, so FinishReportRows() has to run before RankReportRows().
 */
#include "core/ReportRules.h"

#include "core/ListFillers.h"
#include "core/Periods.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/Rounding.h"

#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QString DayFormat = QStringLiteral("yyyy-MM-dd");
// Holds 1 in ordinary rows and 0 in the totals row, so an ascending sort on it puts the totals row
// first.
const QString SortField = QStringLiteral("Sort");
const QString RankField = QStringLiteral("IsMC");

bool isZero(double value)
{
    return std::fabs(value) < db::MoneyEpsilon;
}

// The columns of the totals, found once for the pass over every row.
struct TotalsColumns {
    // Margin, net, rate and sort stay at -1 when the totals don't ask for them; storeRow() takes a
    // negative index as "no such column".
    TotalsColumns(const db::Dataset &rows, const ReportTotals &totals)
    {
        for (const QString &column : totals.columns)
            columns << rows.fieldIndex(column);
        if (!totals.rateField.isEmpty()) {
            margin = rows.fieldIndex(totals.marginField);
            net = rows.fieldIndex(totals.netField);
            rate = rows.fieldIndex(totals.rateField);
        }
        if (totals.hasSort)
            sort = rows.fieldIndex(SortField);
    }

    QList<int> columns;
    int margin = -1, net = -1, rate = -1, sort = -1;
};

// The row's values stored (zeros empty), its rate from them and its Sort. Report rows are never
// written back, so they take their values without edit and post.
void storeRow(db::Dataset &rows, int row, const TotalsColumns &c, const QList<double> &values, int sort)
{
    for (int i = 0; i < c.columns.size(); ++i)
        rows.setCalculatedValue(row, c.columns[i], ReportAmountValue(values[i]));
    // The rate is read back from the row, so it has to follow the loop above: in the totals row,
    // margin and net are there only because their sums have just been stored, which takes both
    // fields being among the totals columns.
    if (c.rate >= 0) {
        const std::optional<double> rate = MarginRate(rows.numberAt(row, c.margin), rows.numberAt(row, c.net));
        rows.setCalculatedValue(row, c.rate, rate ? QVariant(*rate) : QVariant());
    }
    if (c.sort >= 0)
        rows.setCalculatedValue(row, c.sort, sort);
}

} // namespace

// An amount closer to zero than MoneyEpsilon, on either side, becomes an empty value, so the
// remains of floating-point sums don't show up as figures.
QVariant ReportAmountValue(double amount)
{
    return isZero(amount) ? QVariant() : QVariant(amount);
}

// Day and time joined by the blank in the time format, such as "2024-01-31 08:00:00"; an invalid
// day gives an empty text, whatever the time.
QString ReportPeriod::startText() const
{
    return from.isValid() ? from.toString(DayFormat) + fromTime.toString(QStringLiteral(" hh:mm:ss")) : QString();
}

QString ReportPeriod::endText() const
{
    return to.isValid() ? to.toString(DayFormat) + toTime.toString(QStringLiteral(" hh:mm:ss")) : QString();
}

// The names rq1 and rq2 are the ones ReportSumStatement() writes into its period condition; both
// have to change together.
db::Params ReportPeriod::params() const
{
    return {{QStringLiteral("rq1"), QDateTime(from, fromTime)}, {QStringLiteral("rq2"), QDateTime(to, toTime)}};
}

// Each condition brings its own leading " and ", so the text can only follow a where clause that
// already has a condition. Parameters of all conditions share one set: a name may stand for one
// value only.
void ReportConditions::add(const QString &sql, const db::Params &values)
{
    text += QStringLiteral(" and ") + sql;
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        params.insert(value.key(), value.value());
}

// The brackets keep an "or" inside the extra condition from reaching past it and undoing the
// conditions before it. A blank text adds nothing, its parameters included.
void ReportConditions::addExtra(const ConditionSql &extra)
{
    if (!extra.text.trimmed().isEmpty())
        add(QLatin1Char('(') + extra.text + QLatin1Char(')'), extra.params);
}

// One department is matched by prefix, so its subordinate codes count too: "01" becomes like '01%'
// and takes in "01" and "0102". With AllCode the condition comes from DeptScopeFilter() instead. A
// second department condition in the same statement needs another parameter name.
void ReportConditions::addDepartment(const QString &column, const QString &dept, const QString &parameter)
{
    if (dept == AllCode)
        text += DeptScopeFilter(column, QStringLiteral("and")) + QLatin1Char(' ');
    else
        add(column + QStringLiteral(" like :") + parameter, db::Params{{parameter, QVariant(dept + QLatin1Char('%'))}});
}

// Matches by prefix as addDepartment() does; AllCode means no condition at all.
void ReportConditions::addCategory(const QString &column, const QString &category)
{
    if (category != AllCode)
        add(column + QStringLiteral(" like :lb"), db::Params{{QStringLiteral("lb"), QVariant(category + QLatin1Char('%'))}});
}

// For a day or a month the key is also the text shown, so a name column would only repeat it.
bool ReportGrouping::showsName() const
{
    return caption != QStringLiteral("日期") && caption != QStringLiteral("年月");
}

// 部门 gives 部门编码, while 日期 stays as it is because its key is no code.
QString ReportGrouping::keyCaption() const
{
    return showsName() ? caption + QStringLiteral("编码") : caption;
}

QString ReportGrouping::nameCaption() const
{
    return caption + QStringLiteral("名称");
}

// The result follows the order of the captions asked for, not that of the table below, and a
// caption unknown here is left out silently. 单位类别 and 会员级别 join through W, so they work only with
// document tables whose partners flag is set.
QList<ReportGrouping> ReportGroupings(const db::Connection &connection, const QStringList &captions)
{
    const QString day = connection.dayTextSql(QStringLiteral("Z.RQ"));
    const QString month = connection.monthTextSql(QStringLiteral("Z.RQ"));
    // The extra tables come in by "cross join": the server kind joins as with a comma, and SQLite
    // keeps them inside the document rows of the period instead of scanning every document once
    // per category to spare the grouping's sort.
    const QList<ReportGrouping> all{
        {QStringLiteral("部门"), QStringLiteral("Z.BMBM"), QStringLiteral("Z.BMMC"), {}, {}},
        {QStringLiteral("仓库"), QStringLiteral("M.CKBM"), QStringLiteral("M.CKMC"), {}, {}},
        {QStringLiteral("日期"), day, day, {}, {}},
        {QStringLiteral("年月"), month, month, {}, {}},
        {QStringLiteral("客户"), QStringLiteral("Z.DWBM"), QStringLiteral("Z.DWMC"), {}, {}},
        {QStringLiteral("供货商"), QStringLiteral("Z.DWBM"), QStringLiteral("Z.DWMC"), {}, {}},
        {QStringLiteral("经办人"), QStringLiteral("Z.JBRBM"), QStringLiteral("Z.JBRMC"), {}, {}},
        // Headers keep their maker and approver as names: key and name are the same.
        {QStringLiteral("制单人"), QStringLiteral("Z.ZDR"), QStringLiteral("Z.ZDR"), {}, {}},
        {QStringLiteral("审核人"), QStringLiteral("Z.SHR"), QStringLiteral("Z.SHR"), {}, {}},
        {QStringLiteral("商品类别"), QStringLiteral("L.BM"), QStringLiteral("L.MC"), QStringLiteral(" cross join BM_SPLB L"),
         QStringLiteral(" and S.LB = L.BM")},
        {QStringLiteral("类别"), QStringLiteral("L.BM"), QStringLiteral("L.MC"), QStringLiteral(" cross join BM_SPLB L"),
         QStringLiteral(" and S.LB = L.BM")},
        {QStringLiteral("单位类别"), QStringLiteral("D.BM"), QStringLiteral("D.MC"), QStringLiteral(" cross join BM_DWLB D"),
         QStringLiteral(" and W.LB = D.BM")},
        {QStringLiteral("会员级别"), QStringLiteral("J.BM"), QStringLiteral("J.MC"), QStringLiteral(" cross join BM_HYJB J"),
         QStringLiteral(" and W.HYJB = J.BM")},
    };
    QList<ReportGrouping> chosen;
    for (const QString &caption : captions)
        for (const ReportGrouping &grouping : all)
            if (grouping.caption == caption)
                chosen << grouping;
    return chosen;
}

// Keys that arrive in rising order go to a plain list whose index is the row's position. The first
// key not above its predecessor ends that for good, and it and all later ones go to the map: with
// A, C, B, D the list holds A and C, the map B at 2 and D at 3. The row is left open, so the
// caller must post it.
void ReportRowIndex::appendRow(const QString &key)
{
    if (!isEmpty() && key.compare(m_lastKey) <= 0)
        m_ordered = false;
    m_lastKey = key;
    // The map takes the record count from before the append, which is the new row's position
    // counted from 0.
    if (m_ordered)
        m_orderedKeys.push_back(key);
    else
        m_positions.insert(key, m_rows.recordCount());
    m_rows.append();
    m_rows.field(m_keyField).setValue(key);
}

// Searches onward from the last find, since statements tend to deliver keys in order. With the
// last find at 0 and the key at 5 of 100, the steps reach 1 and 3, stop at 7, and the halving
// covers 3 to 7. A key below the last find is sought in the part before it. Returns -1 if the key
// is missing and then leaves the last find alone.
int ReportRowIndex::orderedPosition(const QString &key)
{
    const auto less = [](const QString &a, const QString &b) { return a.compare(b) < 0; };
    const auto begin = m_orderedKeys.cbegin(), end = m_orderedKeys.cend();
    auto from = begin + qsizetype(std::min(m_lastFound, m_orderedKeys.size()));
    auto to = end;
    if (from != end && less(key, *from)) {
        to = from;
        from = begin;
    } else {
        // Steps doubling from the last find bound the key's place, then halving finds it.
        qsizetype step = 1;
        for (; end - from > step && less(from[step], key); step *= 2)
            from += step;
        // One past the stopping place, because the key there is not less than the one sought and
        // may be the very one.
        to = end - from > step ? from + step + 1 : end;
    }
    const auto found = std::lower_bound(from, to, key, less);
    if (found == to || found->compare(key) != 0)
        return -1;
    m_lastFound = size_t(found - begin);
    return int(m_lastFound);
}

// Makes the key's row current and opens it for editing; false tells the caller to append one. This
// works only while the record numbers follow the order of appending, so the rows must not be
// sorted or filtered during a fill.
bool ReportRowIndex::editRow(const QString &key)
{
    // While the keys came in order the last one is the greatest: a greater key has no row yet.
    if (m_ordered && !isEmpty() && key.compare(m_lastKey) > 0)
        return false;
    int position = -1;
    if (!m_positions.isEmpty())
        position = m_positions.value(key, -1);
    // Keys appended before the order broke are still only in the list, so a miss in the map
    // doesn't settle it.
    if (position < 0)
        position = orderedPosition(key);
    if (position < 0)
        return false;
    // Positions count from 0, record numbers from 1.
    m_rows.setRecNo(position + 1);
    return m_rows.edit();
}

// The margin as a percentage of the net amount with two decimals: 25 on 200 gives 12.5. A net
// amount that is zero or negative has no rate, which also rules out a division by zero.
std::optional<double> MarginRate(double margin, double netAmount)
{
    if (netAmount <= db::MoneyEpsilon)
        return std::nullopt;
    return RoundHalfUpTrunc(2, margin / netAmount * 100);
}

// Blanks the zeros of every row, sets its rate and Sort, and adds one totals row. That row comes
// after the loop, so it is never part of its own sums; without rows it is still added, with empty
// amounts.
void FinishReportRows(db::Dataset &rows, const ReportTotals &totals)
{
    const db::Dataset::BulkChange bulk(rows);
    const TotalsColumns columns(rows, totals);
    QList<double> sums(columns.columns.size(), 0.0);
    QList<double> values(columns.columns.size(), 0.0);
    for (int row = 0; row < rows.recordCount(); ++row) {
        for (int i = 0; i < columns.columns.size(); ++i) {
            values[i] = rows.numberAt(row, columns.columns[i]);
            // The sum takes the value as read, so amounts too small to be shown still count in the
            // total.
            sums[i] += values[i];
        }
        storeRow(rows, row, columns, values, 1);
    }
    if (totals.totalsFirst) {
        rows.first();
        rows.insert();
    } else {
        rows.append();
    }
    rows[totals.captionField].setValue(totals.caption);
    rows.post();
    // The totals row's rate comes from the summed margin and net, not from the rates of the rows.
    storeRow(rows, rows.recNo() - 1, columns, sums, 0);
}

// Places the totals row where the key order survives, which spares a sort. With keys "01" and "02"
// and the caption 合计 in the key field, the row goes last and is still in order, as 合计 compares
// greater than "02". If the keys came out of order, or the caption falls among them, the rows are
// sorted by key at the end.
void FinishKeyOrderedRows(db::Dataset &rows, const ReportRowIndex &index, ReportTotals totals)
{
    const bool keyCaption = totals.captionField.compare(index.keyField(), Qt::CaseInsensitive) == 0;
    // Without a caption in it the totals row's key stays empty, which sorts before every key.
    totals.totalsFirst = index.ordered() && !keyCaption;
    const bool keepsOrder = index.ordered() && (!keyCaption || index.isEmpty() || totals.caption.compare(index.lastKey()) > 0);
    FinishReportRows(rows, totals);
    if (!keepsOrder)
        rows.setSort(index.keyField());
}

// The fields have to be declared before createDataset(), which builds the dataset from them.
void DeclareReportFields(db::Dataset &rows, const QList<ReportField> &fields)
{
    for (const ReportField &field : fields)
        (void)AddDataSetField(rows, QLatin1String(field.name), field.label, field.visible, field.width, field.size,
                              field.type);
    rows.createDataset();
}

ReportField ReportAmount(const char *name, const char *label, int width)
{
    return {name, QString::fromUtf8(label), width, 0, ReportDecimal};
}

QList<ReportField> GroupReportFields()
{
    return {{"BM", QString(), 0, 15, ReportText}, {"MC", QString(), 20, 50, ReportText}};
}

QList<ReportField> GoodsReportFields()
{
    return {{"SPBM", QStringLiteral("商品编码"), 15, 30, ReportText},
            {"SPMC", QStringLiteral("商品名称"), 30, 50, ReportText},
            {"SX01", AttributeCaptions[0], 15, 50, ReportText},
            {"SX02", AttributeCaptions[1], 15, 50, ReportText},
            {"JLDW", QStringLiteral("单位"), 0, 4, ReportText}};
}

// These columns, GoodsReportFieldNames below and GoodsReportFields() above list the same five in
// the same order. Values are stored by position, so a change to one needs the same change in the
// others.
const QString ReportGoodsColumns = QStringLiteral("S.BM, S.MC, S.SX01, S.SX02, S.JLDW");
const QStringList GoodsReportFieldNames{"SPBM", "SPMC", "SX01", "SX02", "JLDW"};

// The sums are appended directly to the key and name, so their text has to begin with a comma. Day
// and month appear twice, as key and as name, which keeps the first sum at column 2 for every
// grouping.
ReportSumQuery GroupedSumQuery(const ReportGrouping &grouping, const QString &sums)
{
    const QString columns = grouping.key + QStringLiteral(", ") + grouping.name;
    return {columns + sums, columns, grouping.extraTable, grouping.extraJoin};
}

ReportSumQuery GoodsSumQuery(const QString &sums)
{
    return {ReportGoodsColumns + sums, ReportGoodsColumns, {}, {}};
}

// The period's parameters are assigned, not added, so they have to come before the conditions that
// insert their own.
ReportConditions DocumentConditions(const ReportRun &run, bool byCategory)
{
    ReportConditions conditions;
    conditions.params = run.period.params();
    conditions.addExtra(run.extra);
    conditions.addDepartment(QStringLiteral("Z.BMBM"), run.dept);
    if (byCategory)
        conditions.addCategory(QStringLiteral("S.LB"), run.category);
    return conditions;
}

// Other SQL pieces rely on the aliases set here: Z header, M lines, S goods and, if asked for, W
// partners. Only documents with SH = 'T' count, and both ends of the period are included. Joining
// the partners drops documents whose DWBM has no entry in BM_WLDW.
ReportStatement ReportSumStatement(const ReportDocumentTables &tables, const ReportSumQuery &query,
                                   const ReportConditions &conditions)
{
    const QString partners = tables.partners ? QStringLiteral(" BM_WLDW W,") : QString();
    const QString partnerJoin = tables.partners ? QStringLiteral(" and Z.DWBM = W.BM") : QString();
    return {QStringLiteral("select ") + query.columns + QStringLiteral(" from ") + tables.header + QStringLiteral(" Z, ")
                + tables.lines + QStringLiteral(" M,") + partners + QStringLiteral(" BM_SP S") + query.extraTable
                + QStringLiteral(" where Z.ID = M.ID") + partnerJoin + QStringLiteral(" and M.SPBM = S.BM") + query.extraJoin
                + QStringLiteral(" and Z.SH = 'T' and Z.RQ between :rq1 and :rq2") + conditions.text
                + QStringLiteral(" group by ") + query.groupBy
                + (query.orderBy.isEmpty() ? QString() : QStringLiteral(" order by ") + query.orderBy),
            conditions.params};
}

// A null grouping means that none was chosen. Grouping by 仓库 is refused until a single department
// is selected.
Outcome SummaryChoiceAccepted(const ReportGrouping *grouping, const QString &dept)
{
    if (!grouping)
        return Outcome::failure(QStringLiteral("请选择汇总方式！"));
    if (grouping->caption == QStringLiteral("仓库") && dept == AllCode)
        return Outcome::failure(QStringLiteral("请选择[部门]！"));
    return {};
}

// Keeps the totals row out of the chart, where it would dwarf the others; its caption may stand in
// either column.
bool OrderSummaryChartRow(const db::RowView &row)
{
    const QString total = QStringLiteral("合计");
    return row.string(QStringLiteral("BM")) != total && row.string(QStringLiteral("MC")) != total;
}

Outcome OpenReportQuery(db::Dataset &query, const ReportStatement &statement)
{
    if (!query.open(statement.sql, statement.params))
        return Outcome::failure(query.lastError());
    return {};
}

// A sort or filter left from an earlier fill is dropped, so that new rows stay in the order they
// are appended.
void StartReportFill(db::Dataset &rows)
{
    rows.createDataset();
    rows.clearFilter();
    rows.setSort({});
}

Outcome ForEachReportRow(db::Connection &connection, const ReportStatement &statement,
                         const std::function<void(const db::Row &)> &row)
{
    if (!connection.forEachRow(statement.sql, statement.params, row))
        return Outcome::failure(connection.lastError());
    return {};
}

QList<db::Field> ReportFields(db::Dataset &rows, const QStringList &names)
{
    QList<db::Field> fields;
    for (const QString &name : names)
        fields << rows.field(name);
    return fields;
}

void SetReportValues(const QList<db::Field> &fields, const db::Row &query, int first)
{
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant value = query.value(first + i);
        fields[i].setValue(fields[i].info().type == db::FieldType::Float && !value.isNull() ? QVariant(value.toDouble())
                                                                                            : value);
    }
}

namespace {

// Column 0 of the statement is the key, the other key fields follow, and the amounts start right
// after them: with BM and MC, at column 2. Names are stored only when a key first appears, so the
// first statement that brings it decides them. Amounts are added with their sign: 100 with sign 1,
// then 30 with sign -1, leaves 70.
Outcome accumulate(db::Connection &connection, db::Dataset &rows, ReportRowIndex &index, const ReportStatement &statement,
                   const QStringList &keyFields, const QList<ReportTarget> &targets)
{
    const int keys = int(keyFields.size());
    const QList<db::Field> names = ReportFields(rows, keyFields.mid(1));
    QList<db::Field> fields;
    for (const ReportTarget &target : targets)
        fields << rows.field(QLatin1String(target.field));
    return ForEachReportRow(connection, statement, [&](const db::Row &query) {
        const QString key = query.value(0).toString();
        if (!index.editRow(key)) {
            index.appendRow(key);
            SetReportValues(names, query, 1);
        }
        for (int i = 0; i < targets.size(); ++i)
            fields[i].setValue(fields[i].asFloat() + targets[i].sign * query.value(keys + i).toDouble());
        // Closes the row whether editRow() or appendRow() opened it.
        rows.post();
    });
}

} // namespace

// Statement i fills targets i, so there must be at least as many statements as target lists. The
// shared index lets a later statement add to rows of an earlier one. The first failure ends the
// run and leaves the rows gathered so far in place.
Outcome AccumulateReportRows(db::Connection &connection, db::Dataset &rows, ReportRowIndex &index,
                             const QList<ReportStatement> &statements, const QStringList &keyFields,
                             const QList<QList<ReportTarget>> &targets)
{
    const db::Dataset::BulkChange bulk(rows);
    for (int i = 0; i < targets.size(); ++i)
        if (const Outcome added = accumulate(connection, rows, index, statements[i], keyFields, targets[i]); !added)
            return added;
    return {};
}

// Makes a new row for each query row without looking for an equal key, so the statement itself has
// to deliver each key once.
Outcome AppendReportRows(db::Connection &connection, db::Dataset &rows, const ReportStatement &statement,
                         const QStringList &fields)
{
    const QList<db::Field> targets = ReportFields(rows, fields);
    const db::Dataset::BulkChange bulk(rows);
    return ForEachReportRow(connection, statement, [&](const db::Row &query) {
        rows.append();
        SetReportValues(targets, query, 0);
        rows.post();
    });
}

// The statement must select the key fields first and then the amounts, in the order of end. At
// least one key field is required, as the first one gives the final sort, which also decides where
// the totals row ends up.
Outcome FillSummedRows(db::Connection &connection, db::Dataset &rows, const ReportStatement &statement,
                       const ReportRowsEnd &end)
{
    StartReportFill(rows);
    if (const Outcome filled = AppendReportRows(connection, rows, statement, end.keyFields + end.amounts); !filled)
        return filled;
    FinishReportRows(rows, {end.amounts, end.captionField, end.caption, {}, {}, {}, false});
    rows.setSort(end.keyFields.first());
    return {};
}

// Each target becomes first plus sign times second: 100 and 30 with sign -1 give 70. Columns are
// worked out in list order, so one may use the target of an earlier one. To be summed and have
// their zeros blanked, the targets must be filled before FinishReportRows() runs.
void SetReportNetColumns(db::Dataset &rows, const QList<ReportNetColumn> &columns)
{
    QList<std::array<int, 3>> fields;
    for (const ReportNetColumn &column : columns)
        fields.append({rows.fieldIndex(QLatin1String(column.target)), rows.fieldIndex(QLatin1String(column.first)),
                       rows.fieldIndex(QLatin1String(column.second))});
    // Report rows are never written back: values without edit and post.
    const db::Dataset::BulkChange bulk(rows);
    for (int row = 0; row < rows.recordCount(); ++row)
        for (int i = 0; i < columns.size(); ++i)
            rows.setCalculatedValue(row, fields[i][0],
                                    rows.numberAt(row, fields[i][1]) + columns[i].sign * rows.numberAt(row, fields[i][2]));
}

// Numbers the rows from the greatest value of the field down: 5, 9 and 7 get ranks 3, 1 and 2, and
// equal values get successive ranks. Ranking by the key field itself only sorts.
void RankReportRows(db::Dataset &rows, const QString &field, const QString &keyField)
{
    rows.setSort(SortField + QLatin1Char(';') + field);
    if (field.compare(keyField, Qt::CaseInsensitive) == 0)
        return;
    const db::Field sort = rows.field(SortField);
    const db::Field rank = rows.field(RankField);
    int counter = 0;
    // The walk runs backwards through the ascending sort and meets the totals row, with Sort 0,
    // last, so skipping it leaves no gap. Writing the rank touches neither sort field, so the rows
    // keep their places meanwhile.
    for (bool more = rows.last(); more; more = rows.prior()) {
        ++counter;
        if (sort.asInteger() == 1) {
            rows.edit();
            rank.setValue(counter);
            rows.post();
        }
    }
    rows.setSort(RankField);
}
