#pragma once
// The purchase reports' datasets and queries: approved orders with what has arrived, approved
// receipts net of approved returns (summed by a grouping or by goods), and one goods item's
// receipt lines by price. Each fill empties the dataset, runs its queries with every value bound
// and ends the rows (core/ReportRules.h). Nothing is written.
#include "core/ReportRules.h"
#include "platform/Outcome.h"

#include <QString>
#include <QStringList>

// The in-memory datasets, in field order, created and open.
void DeclarePurchaseOrderSummaryFields(db::Dataset &rows);
void DeclarePurchaseOrderDetailFields(db::Dataset &rows);
void DeclarePurchaseBillingSummaryFields(db::Dataset &rows);
void DeclarePurchaseBillingDetailFields(db::Dataset &rows);

// The groupings of the two summaries, in list order.
QStringList PurchaseOrderGroupings();
QStringList PurchaseBillingGroupings();

// The amounts the by-goods reports hide from an operator who may not see costs.
extern const QString PurchaseOrderCostFields;   // "[DHJE][DHSE][DHHJ]"
extern const QString PurchaseBillingCostFields; // "[RKJE][THJE][SRJE]"

// The statements the billing fills run: receipts, then returns.
QList<ReportStatement> PurchaseBillingStatements(const ReportGrouping &grouping, const ReportRun &run);
QList<ReportStatement> PurchaseBillingDetailStatements(const ReportRun &run);

// Each fill ordered by its key, the totals row holding the sums that are not 0.
Outcome FillPurchaseOrderSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                                 const ReportRun &run);
Outcome FillPurchaseOrderDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run);
Outcome FillPurchaseBillingSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                                   const ReportRun &run);
Outcome FillPurchaseBillingDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run);

// The approved receipt lines of one goods item in the period and the operator's departments,
// by unit price, then date and number. An empty code finds nothing.
ReportStatement PurchasePriceStatement(const ReportPeriod &period, const QString &goods);
