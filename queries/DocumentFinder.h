#pragma once
// The document finder's rules: the column set of each document kind (data, not code), the kinds a
// set offers, and the search over one header table with its conditions, every value bound.
#include "core/QueryConditions.h"
#include "core/ReportRules.h"
#include "platform/db/Dataset.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A result column: its field, its caption ("upper|lower" for a two-level title) and, for a
// computed column, the SQL over the header Z that makes it.
struct FinderColumn {
    QString field;
    QString caption;
    QString expression;
};

struct FinderKind {
    QString table;                // the header table, "XSD_ZB"
    QList<FinderColumn> columns;  // in order, RQ ID SHMC first (JBD_ZB: its own)
    bool withTime = false;        // the date shows its time
    bool money = false;           // no goods lines: no goods or category condition
    bool headerGoods = false;     // the goods code stands on the header as SPBM
    QString lineTable() const;    // "XSD_MX"
    bool transfer() const { return table == QStringLiteral("DBD_ZB"); }
    bool has(const QString &field) const;
};

// Every kind with a column set; nullptr for a table without one.
const QList<FinderKind> &FinderKinds();
const FinderKind *FinderKindOf(const QString &table);

// The kinds the set offers: its dictionary rows with a bill name, in ID order, that have a column
// set and whose header table the set has.
struct OfferedKind {
    QString table;
    QString billName;
};
Result<QList<OfferedKind>> OfferedFinderKinds(db::Connection &connection);

// The columns of the kind the set's table has (a column it lacks is not shown).
QList<FinderColumn> PresentColumns(db::Connection &connection, const FinderKind &kind);
// The columns hidden without the cost right, among those the kind has.
QStringList FinderCostColumns(const FinderKind &kind);
// The columns the footer sums, among those the kind has.
QString FinderFooterSums(const FinderKind &kind);

enum class ApprovalChoice { All, Approved, Pending };

struct FinderQuery {
    QDateTime from;
    QDateTime to;
    QString dept = QStringLiteral("%");   // 部门 or 调出部门
    QString inDept = QStringLiteral("%"); // 调入部门 of a transfer
    bool deptEnabled = true;              // the department box counts
    QString goods;                        // empty: no goods condition
    QString category = QStringLiteral("%");
    QString partner;
    ApprovalChoice approval = ApprovalChoice::All;
    ConditionSql extra;
    QString maker;                        // non-empty: only the headers this operator made (ZDR)
};

// The maker the operator is limited to: none for the administrator or with SEE_ALL_DJ, else
// the operator's name.
QString FinderMakerLimit();

// The search of the kind; with noRows only its columns (the empty result of a new kind).
ReportStatement FinderStatement(db::Connection &connection, const FinderKind &kind, const FinderQuery &query,
                                bool noRows = false);
// The date columns' formats of the kind (a grid layout applied afterwards resets them).
void ShowFinderDates(db::Dataset &result, const FinderKind &kind);
// Opens the statement into the result and gives it the kind's captions, formats and columns.
Outcome FindDocuments(db::Connection &connection, db::Dataset &result, const FinderKind &kind,
                      const FinderQuery &query, bool noRows = false);

