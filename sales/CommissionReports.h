#pragma once
// Employee commission, computed when the report runs: per handler of the approved deliveries net
// of the approved returns, the quantity, amount and margin sold and three commissions from the
// rates of the handler (BM_YG) or of the goods (BM_SP); gift lines never count. The drill-down
// lists one employee's lines behind them. Every value is bound; nothing is written.
#include "core/ReportRules.h"
#include "platform/Outcome.h"

#include <QString>

// Where the rates come from and whose documents count.
struct CommissionScope {
    bool goodsRates = false; // the goods' rates (only goods with a rate above 0) instead of the handler's
    QString ownHandler;      // non-empty: only the documents this employee handled
};
// The operator's scope: the setting Public/TC (0: the handler's rates), and his own documents
// only without the other right SEE_ALL_TC.
CommissionScope OperatorCommissionScope();

// BM MC SL JE LR TC_SL TC_JE TC_LR TC_HJ IsMC and a hidden Sort.
void DeclareCommissionFields(db::Dataset &rows);
QList<ReportStatement> CommissionStatements(const CommissionScope &scope, const ReportRun &run);
// One row per employee, ranked by TC_HJ (1 the largest), the totals row "合  计" first.
Outcome FillCommissions(db::Connection &connection, db::Dataset &rows, const CommissionScope &scope, const ReportRun &run);

// SORT RQ LX ID SPBM SPMC SX01 SX02 JLDW SL DJ JE LR TCL_SL TCL_JE TCL_LR TCE_SL TCE_JE TCE_LR TCE_HJ.
void DeclareCommissionLineFields(db::Dataset &rows);
QList<ReportStatement> CommissionLineStatements(const CommissionScope &scope, const QString &employee, const ReportRun &run);
// The employee's delivery lines (SORT 1) and return lines (SORT 2, quantities, amounts, margins
// and commissions negated) ordered by date, kind and number, the totals row "合  计" first.
Outcome FillCommissionLines(db::Connection &connection, db::Dataset &rows, const CommissionScope &scope,
                            const QString &employee, const ReportRun &run);
