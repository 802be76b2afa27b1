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


// The statements the fills run, in order: deliveries and returns, and the detail's stock.
QList<ReportStatement> SalesSummaryStatements(const ReportGrouping &grouping, const ReportRun &run);
QList<ReportStatement> SalesDetailStatements(const ReportRun &run);

Outcome FillSalesSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                         const ReportRun &run);
Outcome FillSalesDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run);
Outcome FillOrderSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                         const ReportRun &run);
Outcome FillOrderDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run);

// The supplier analysis: goods whose master supplier is the supplier, with their net receipts
// (from any supplier), net sales (narrowed to a settlement method unless AllCode) and stock.
void DeclareSupplierAnalysisFields(db::Dataset &rows);
QList<RankingChoice> SupplierAnalysisRankings();
QList<ReportStatement> SupplierAnalysisStatements(const ReportRun &run, const QString &supplier, const QString &method);
Outcome FillSupplierAnalysis(db::Connection &connection, db::Dataset &rows, const ReportRun &run, const QString &supplier,
                             const QString &method);
// The rows 不显示销售数量零的商品 keeps: net sales above 0.
bool SoldGoodsRow(const db::RowView &row);

// The slow-moving goods: goods in stock (rows above 0 in the scope) whose approved sales of the
// period compare with the threshold; "=" 0, "<" and "<=" keep goods without sales too.
struct SlowMovingRun {
    ReportPeriod period;
    QString dept;
    QString category;
    QString comparison; // "=", "<" or "<="
    QString threshold;  // as typed
};
// A plain decimal number as typed, anything else "0".
QString ThresholdText(const QString &typed);
ReportStatement SlowMovingStatement(const SlowMovingRun &run);
// Every approved delivery line of the goods in the period, newest first, in the operator's scope.
ReportStatement GoodsFlowStatement(const ReportPeriod &period, const QString &goods);
