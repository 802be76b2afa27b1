#pragma once
// The rules every summary report shares: the run's period and conditions (values always bound),
// the groupings of the summaries, and the steps over the in-memory result dataset after the
// queries (the key map of the fill, totals row, zeros stored empty, margin rate, ranking).
// Report windows of every subsystem call these; a report adds only its queries.
#include "core/QueryConditions.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The dates of a run. Queries compare the header's date with rq1 and rq2 bound as date-times
// from the first second of the first day to the last second of the last day.
struct ReportPeriod {
    QDate from;
    QDate to;
    QString startText() const; // "yyyy-mm-dd 00:00:00", shown in print headers and templates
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
// for 日期 and 年月. Captions: 部门 仓库 日期 年月 客户 经办人 商品类别 单位类别 会员级别.
QList<ReportGrouping> ReportGroupings(const db::Connection &connection, const QStringList &captions);

// The row of each key in a dataset being filled: appends and finds rows without scanning.
// The dataset keeps no sort or filter while it is filled.
class ReportRowIndex {
public:
    ReportRowIndex(db::Dataset &rows, const QString &keyField) : m_rows(rows), m_keyField(keyField) {}
    void appendRow(const QString &key); // a new row holding the key, being edited
    bool editRow(const QString &key);   // the key's row being edited; false when there is none

private:
    db::Dataset &m_rows;
    QString m_keyField;
    QHash<QString, int> m_positions;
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
};
// Over every row: zeros stored empty, the margin rate, Sort; then the totals row with the column
// sums where not 0 and the rate from the totals.
void FinishReportRows(db::Dataset &rows, const ReportTotals &totals);

// A choice of the ranking group: its caption and the field it ranks by.
struct RankingChoice {
    QString caption;
    QString field;
};

// Ranking by the field: the rows ordered "Sort;field", each data row ranked in IsMC from the
// largest value (1) down, then shown in rank order with the totals row first. The key field
// orders the rows without ranking and keeps the ranks stored before.
void RankReportRows(db::Dataset &rows, const QString &field, const QString &keyField);

