#pragma once
// The transfer and lending reports' datasets and queries: approved transfers summed by goods
// between a source and a target side, and goods borrowed from or lent to partners through the
// other receipts and issues, in the period, cumulatively and still outstanding. Each fill empties
// the dataset, runs its queries with every value bound and ends the rows (core/ReportRules.h).
// Nothing is written; a failing query ends the fill with the rows filled so far.
#include "core/ListFillers.h"
#include "core/ReportRules.h"
#include "platform/Outcome.h"

#include <QString>

// One side of a transfer: a department (its sub-departments too) or AllCode, and a warehouse of
// that department or AllCode.
struct TransferSide {
    QString dept = AllCode;
    QString warehouse = AllCode;
};

struct TransferReportRun {
    ReportPeriod period;
    TransferSide source;
    TransferSide target; // AllCode: the operator's departments
    QString category = AllCode;
};

// SPBM SPMC SX01 SX02 JLDW DBSL DBJE DBCB DBCE, created and open.
void DeclareTransferReportFields(db::Dataset &rows);
// The amounts hidden from an operator who may not see costs.
extern const QString TransferCostFields; // "[DBJE][DBCB][DBCE]"

// The approved transfers of the run, confirmed or not, summed by goods in code order.
ReportStatement TransferReportStatement(const TransferReportRun &run);
// One row per goods item in code order, zeros empty, then the totals row "合  计".
Outcome FillTransferReport(db::Connection &connection, db::Dataset &rows, const TransferReportRun &run);

// What tells the borrowed goods report from the lent goods report: the document kind that takes
// goods out of or into the shop first ("ORD" for goods borrowed, "OCD" for goods lent), the kind
// that settles them, and the report's five quantities with their captions.
struct LendingReport {
    const char *windowClass;
    QString caption;
    QString conditionKey; // GG_CXXM items of 条件
    QString openingKind;  // type "0" of it opens a loan
    QString settlingKind; // type "1" of it settles one
    struct Quantity {
        const char *field;
        const char *caption;
    };
    Quantity periodOpened, periodSettled, totalOpened, totalSettled, outstanding;
};
const LendingReport &BorrowedGoodsReport(); // TFormKc101 "借入商品明细表"
const LendingReport &LentGoodsReport();     // TFormKc102 "借出商品明细表"

// SPBM SPMC SX01 SX02 JLDW and the five quantities, created and open.
void DeclareLendingReportFields(db::Dataset &rows, const LendingReport &report);
// The four queries in order: opened in the period, opened up to its end, settled in the period,
// settled up to its end; each approved, of its type, by goods in code order.
QList<ReportStatement> LendingReportStatements(const LendingReport &report, const ReportRun &run);
// One row per goods item in code order, the outstanding quantity the cumulative opened less the
// cumulative settled, zeros empty, the totals row "合  计" first.
Outcome FillLendingReport(db::Connection &connection, db::Dataset &rows, const LendingReport &report,
                          const ReportRun &run);
