#pragma once
// The rules every summary report shares: the run's period and conditions (values always bound),
// the groupings of the summaries, and the steps over the in-memory result dataset after the
// queries (the key map of the fill, totals row, zeros stored empty, margin rate, ranking).
// Report windows of every subsystem call these; a report adds only its queries.
#include "core/QueryConditions.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The dates of a run. Queries compare the header's date with rq1 and rq2 bound as date-times
// from the first second of the first day to the last second of the last day.
struct ReportPeriod {
    QDate from;
    QDate to;
    QTime fromTime{0, 0, 0};   // the windows with time boxes narrow the first and last day
    QTime toTime{23, 59, 59};
    // Shown in print headers and templates; empty before the first run.
    QString startText() const; // "yyyy-mm-dd 00:00:00"
    QString endText() const;   // "yyyy-mm-dd 23:59:59"
    db::Params params() const; // rq1, rq2
};

// The conditions of one query, each added as " and " + its SQL, their values as parameters.
struct ReportConditions {
    QString text;
    db::Params params;
    void add(const QString &sql, const db::Params &values = {});
    // The condition dialog's conditions as they run (their :cx parameters bound); none when empty.
    void addExtra(const ConditionSql &extra);
    // A department code takes itself and every department whose code begins with it (bound as
    // "code%"); AllCode takes the operator's departments (DeptScopeFilter).
    void addDepartment(const QString &column, const QString &dept, const QString &parameter = QStringLiteral("dept"));
    // A category code takes itself and its sub-categories; AllCode adds nothing.
    void addCategory(const QString &column, const QString &category);
};

// What the filter panel chose for a run.
struct ReportRun {
    ReportPeriod period;
    QString dept;           // a department code or AllCode
    QString stockDept;      // the stock department of the chosen department (StockDeptOf)
    QString category;       // a goods category code or AllCode
    ConditionSql extra;     // the condition dialog's conditions
};

// One grouping of a summary: the key and name columns selected first and grouped by, and the
// extra table (" cross join BM_SPLB L") and join (" and S.LB = L.BM") it needs.
struct ReportGrouping {
    QString caption;
    QString key;
    QString name;
    QString extraTable;
    QString extraJoin;
    bool showsName() const;    // false for 日期 and 年月, whose key is the name
    QString keyCaption() const;
    QString nameCaption() const;
};
// The groupings of the captions, in the order given, with the connection's day and month texts
// for 日期 and 年月. Captions: 部门 仓库 日期 年月 客户 供货商 经办人 制单人 审核人 商品类别 类别 (the
// same join) 单位类别 会员级别.
QList<ReportGrouping> ReportGroupings(const db::Connection &connection, const QStringList &captions);

// The row of each key in a dataset being filled: appends and finds rows without scanning.
// The dataset keeps no sort or filter while it is filled.
class ReportRowIndex {
public:
    ReportRowIndex(db::Dataset &rows, const QString &keyField) : m_rows(rows), m_keyField(keyField) {}
    void appendRow(const QString &key); // a new row holding the key, being edited
    bool editRow(const QString &key);   // the key's row being edited; false when there is none
    // Every key appended after the one before it, as the dataset's sort compares texts.
    bool ordered() const { return m_ordered; }
    const QString &keyField() const { return m_keyField; }
    const QString &lastKey() const { return m_lastKey; }
    bool isEmpty() const { return m_orderedKeys.empty() && m_positions.isEmpty(); }

private:
    int orderedPosition(const QString &key);

    db::Dataset &m_rows;
    QString m_keyField;
    // The keys of the first rows, appended while they came in order (rows 0, 1, ...): searched
    // by halving, from where the last search ended, since the lookups mostly come in order too.
    std::vector<QString> m_orderedKeys;
    size_t m_lastFound = 0;
    QHash<QString, int> m_positions; // the rows appended after the order broke
    QString m_lastKey;
    bool m_ordered = true;
};

// The margin rate of a net margin on a net amount, in percent rounded to two decimals by adding
// half a unit and truncating; nothing while the net amount is not above 0.
std::optional<double> MarginRate(double margin, double netAmount);

// How a report ends its rows. Margin and net amount name the fields of the margin rate (empty
// when the report has none); the rate goes into rateField.
struct ReportTotals {
    QStringList columns;     // summed into the totals row, stored empty where 0
    QString captionField;    // the totals row's caption goes here
    QString caption;         // "合计" or "合  计"
    QString marginField;
    QString netField;
    QString rateField;
    bool hasSort = true;     // Sort := 1 on data rows, 0 on the totals row
    bool totalsFirst = false; // the totals row put before the data rows instead of after them
};
// An amount as the reports store it: empty when it is 0.
QVariant ReportAmountValue(double amount);
// Over every row: zeros stored empty, the margin rate, Sort; then the totals row with the column
// sums where not 0 and the rate from the totals.
void FinishReportRows(db::Dataset &rows, const ReportTotals &totals);
// FinishReportRows, the rows then in the order of the index's key field with the totals row
// where its key sorts (its key empty: first). Rows the queries gave in key order keep it; the
// dataset sorts them otherwise.
void FinishKeyOrderedRows(db::Dataset &rows, const ReportRowIndex &index, ReportTotals totals);

// A choice of the ranking group: its caption and the field it ranks by.
struct RankingChoice {
    QString caption;
    QString field;
};

// One field of a report's dataset (AddDataSetField): a text with its size, or a number.
struct ReportField {
    const char *name;
    QString label;
    int width;
    int size; // text fields; 0 for the others
    int type;
    bool visible = true;
};
// The dataset made anew with the fields in order, open and empty.
void DeclareReportFields(db::Dataset &rows, const QList<ReportField> &fields);
ReportField ReportAmount(const char *name, const char *label, int width = 10);
// BM and MC of a grouped summary, captioned by the grouping.
QList<ReportField> GroupReportFields();
// SPBM SPMC SX01 SX02 JLDW of a by-goods report, the attributes captioned as the set names them.
QList<ReportField> GoodsReportFields();
// The goods columns a by-goods query selects and groups by, in the order of GoodsReportFieldNames.
extern const QString ReportGoodsColumns;
extern const QStringList GoodsReportFieldNames;

// One statement of a fill with its bound values.
struct ReportStatement {
    QString sql;
    db::Params params;
};

// The tables of one document kind; the partner table W joins where a grouping needs it.
struct ReportDocumentTables {
    QString header;
    QString lines;
    bool partners = false;
};
// What a summing query selects (the grouping columns, then the sums) and groups by.
struct ReportSumQuery {
    QString columns;
    QString groupBy;
    QString extraTable;
    QString extraJoin;
    QString orderBy; // empty: the server's order
};
ReportSumQuery GroupedSumQuery(const ReportGrouping &grouping, const QString &sums);
ReportSumQuery GoodsSumQuery(const QString &sums);
// The run's period, the condition dialog's conditions, the department and, by goods, the category.
ReportConditions DocumentConditions(const ReportRun &run, bool byCategory);
// The approved documents of the period whose lines' goods exist, summed.
ReportStatement ReportSumStatement(const ReportDocumentTables &tables, const ReportSumQuery &query,
                                   const ReportConditions &conditions);

// A summary runs only with a grouping, and by 仓库 only for one department.
Outcome SummaryChoiceAccepted(const ReportGrouping *grouping, const QString &dept);
// The summaries' charts leave out the totals row, whose BM or MC reads "合计".
bool OrderSummaryChartRow(const db::RowView &row);
// Opens the query on the statement (the reports that show a query's rows as they come).
Outcome OpenReportQuery(db::Dataset &query, const ReportStatement &statement);

// A fill starts on an empty dataset without sort or filter.
void StartReportFill(db::Dataset &rows);
// Runs the statement over the connection's rows; the database's message on a failure.
Outcome ForEachReportRow(db::Connection &connection, const ReportStatement &statement,
                         const std::function<void(const db::Row &)> &row);
// The result columns into the fields from the first column on, numbers as doubles whatever
// type the driver gives a sum.
void SetReportValues(const QList<db::Field> &fields, const db::Row &query, int first);
QList<db::Field> ReportFields(db::Dataset &rows, const QStringList &names);

// A dataset field that a result column adds to, with its sign.
struct ReportTarget {
    const char *field;
    double sign = 1;
};
// Each statement's rows merged into the row of their key (appended with the key fields when
// there is none): the columns after the keys added to the statement's targets with their signs.
// The first failure ends the fill with the rows merged so far. This fill, AppendReportRows,
// SetReportNetColumns and FinishReportRows each change the rows under a Dataset::BulkChange: a
// grid on them resets once at the end instead of hearing of every row.
Outcome AccumulateReportRows(db::Connection &connection, db::Dataset &rows, ReportRowIndex &index,
                             const QList<ReportStatement> &statements, const QStringList &keyFields,
                             const QList<QList<ReportTarget>> &targets);
// One dataset row per result row, the columns into the fields in order.
Outcome AppendReportRows(db::Connection &connection, db::Dataset &rows, const ReportStatement &statement,
                         const QStringList &fields);

// A report of one row per result row: the dataset emptied, the rows appended (the key fields,
// then the amounts), finished with the totals row and ordered by the first key field (a totals
// row with an empty key first).
struct ReportRowsEnd {
    QStringList keyFields;
    QStringList amounts;
    QString captionField;
    QString caption;
};
Outcome FillSummedRows(db::Connection &connection, db::Dataset &rows, const ReportStatement &statement,
                       const ReportRowsEnd &end);

// A net column: target := first + sign * second, in the order given on every row.
struct ReportNetColumn {
    const char *target;
    const char *first;
    const char *second;
    double sign = -1;
};
void SetReportNetColumns(db::Dataset &rows, const QList<ReportNetColumn> &columns);

// Ranking by the field: the rows ordered "Sort;field", each data row ranked in IsMC from the
// largest value (1) down, then shown in rank order with the totals row first. The key field
// orders the rows without ranking and keeps the ranks stored before.
void RankReportRows(db::Dataset &rows, const QString &field, const QString &keyField);

