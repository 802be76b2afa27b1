#pragma once
// The sales and sales-order reports' datasets and queries: approved deliveries net of approved
// returns summed by a grouping or by goods (with stock), and approved orders with what was
// delivered. Each fill empties the dataset, runs its queries with every value bound and ends the
// rows (core/ReportRules.h); the window ranks them. Nothing is written.
#include "core/ReportRules.h"
#include "platform/Outcome.h"

#include <QList>
#include <QString>

// The in-memory datasets, in field order, created and open.
void DeclareSalesSummaryFields(db::Dataset &rows);
void DeclareSalesDetailFields(db::Dataset &rows);
void DeclareOrderSummaryFields(db::Dataset &rows);
void DeclareOrderDetailFields(db::Dataset &rows);

// The groupings of the two summaries, in list order.
QStringList SalesSummaryGroupings();
QStringList OrderSummaryGroupings();

// The ranking choices; the last, 不使用排行榜功能, orders by the key field.
QList<RankingChoice> SalesSummaryRankings();
QList<RankingChoice> SalesDetailRankings();

// A summary runs only with a grouping, and by 仓库 only for one department.
Outcome SummaryChoiceAccepted(const ReportGrouping *grouping, const QString &dept);

// One statement of a fill with its bound values.
struct ReportStatement {
    QString sql;
    db::Params params;
};
// The statements the fills run, in order: deliveries and returns, and the detail's stock.
QList<ReportStatement> SalesSummaryStatements(const ReportGrouping &grouping, const ReportRun &run);
QList<ReportStatement> SalesDetailStatements(const ReportRun &run);

Outcome FillSalesSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                         const ReportRun &run);
Outcome FillSalesDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run);
Outcome FillOrderSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                         const ReportRun &run);
Outcome FillOrderDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run);

// The order summary's chart leaves out the totals row, whose BM or MC reads "合计".
bool OrderSummaryChartRow(const db::RowView &row);
