#pragma once
// Money in and out: the document kinds that carry money in settlement lines beside their header,
// the selection every money report makes of their documents (approved, in the period, in the
// department or the operator's departments, values bound), and the three fills: summed by a
// grouping of the headers, summed by settlement method, and document by document.
#include "core/ListFillers.h"
#include "core/ReportRules.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class MoneyDirection { In, Out };

// One kind, in the order the reports query them. Its header is <code>_ZB, its settlement lines
// <code>_JS, joined on ID; the lines carry the method (BM, MC) and the amount JSJE, taken as
// stored whatever the direction.
struct MoneyKind {
    QString code;
    QString name;            // how the reports name the kind
    MoneyDirection direction;
    const char *summaryColumn; // the kind's column in the summaries
    int sort;                // orders one day's documents by kind in the per-document list
    bool partners = true;    // the header names a partner (DWMC)
    bool dayOnly = false;    // the per-document list shows the day without the time
    QString headerTable() const { return code + QStringLiteral("_ZB"); }
    QString linesTable() const { return code + QStringLiteral("_JS"); }
    bool in() const { return direction == MoneyDirection::In; }
};
const QList<MoneyKind> &MoneyKinds();

// The summaries' amount columns: each kind's, with 收款|合计 after the last in-kind and 付款|合计
// after the last out-kind, then 余额.
const QStringList &MoneyAmountFields();

// What a money report selects. Every filter at AllCode selects everything; the handler is an
// employee code, the maker and the approver employee names, as headers keep them.
struct MoneySelection {
    ReportPeriod period;
    QString dept = AllCode;
    QString method = AllCode;   // a settlement method's code
    QString handler = AllCode;
    QString maker = AllCode;
    QString approver = AllCode;
    QString kindName = AllName; // one kind by its name (the per-document list)
};
// The run's period and department, every other filter at AllCode.
MoneySelection MoneySelectionOf(const ReportRun &run);
// The selection after the header-to-lines join, in the order the reports add it: period, approval,
// department (its code as a prefix, or the operator's departments), method, handler, maker, approver.
ReportConditions MoneyConditions(const MoneySelection &selection);

// One kind's statement of a fill.
struct MoneyStatement {
    const MoneyKind *kind;
    ReportStatement statement;
};
// Kinds whose tables the set lacks have no statement.
QList<ReportStatement> StatementsOf(const QList<MoneyStatement> &statements);

// --- summaries ------------------------------------------------------------------------------------
// The summary's groupings: 部门 日期 年月 经办人 制单人 审核人.
QStringList MoneyGroupings();
// BM and MC as the summary by grouping keeps them (sized for any code and name), then the amounts.
void DeclareMoneySummaryFields(db::Dataset &rows);
// BM and MC of the settlement method, then the amounts.
void DeclareMethodSummaryFields(db::Dataset &rows);
// The settlement method as a grouping of the summary fill.
ReportGrouping MethodGrouping();
// Per kind: the grouping's key and name with the sum of the lines, grouped by both.
QList<MoneyStatement> MoneySummaryStatements(db::Connection &connection, const ReportGrouping &grouping,
                                             const MoneySelection &selection);
// Each group's row: the kinds' sums merged by the key (the label read first kept), the in and out
// totals and their difference, zeros empty, and the totals row "合  计" first (its key empty).
// A failing statement keeps the rows merged so far.
Outcome FillMoneySummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                         const MoneySelection &selection);
// SK_HJ, FK_HJ and SFKJE of every row from its kinds' columns.
void SetMoneyRowTotals(db::Dataset &rows);

// --- document by document ---------------------------------------------------------------------------
// The type box's choices: 全部, then the kinds in the order purchasing, sales, members, repairs,
// settlement.
QStringList MoneyTypeChoices();
// SORT RQ LX ID ZY ZJ JS DWMC JBRMC BZ.
void DeclareMoneyDocumentFields(db::Dataset &rows);
// Per kind the type selects: each document's lines summed, documents netting to 0 left out.
QList<MoneyStatement> MoneyDocumentStatements(db::Connection &connection, const MoneySelection &selection);
// One row per document, ordered by date, kind and number, money in under ZJ and money out under
// JS, then the totals row (SORT 99, "合 计", today's date) last whatever the documents' dates.
// A failing statement keeps the rows read so far, without a totals row.
Outcome FillMoneyDocuments(db::Connection &connection, db::Dataset &rows, const MoneySelection &selection);
// The totals row's SORT, which no kind has.
inline constexpr int MoneyTotalsSort = 99;
