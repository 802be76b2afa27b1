#pragma once
// 工资汇总表: the net pay of a year's audited payroll months, per employee and month or per month,
// each with its "合计" row; zeros are left empty.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

enum class PayrollSummaryKind { ByEmployee, ByMonth };

// The caption of the kind: "分人汇总表" / "分月汇总表".
QString PayrollSummaryCaption(PayrollSummaryKind kind);

// The kind's select, its year as the parameter :nd: the text columns, then the amounts in table order.
QString PayrollSummaryStatement(PayrollSummaryKind kind);

// Declares the kind's in-memory table (BM, MC, L1..L12, HJ / YF, ZJE) on the dataset.
void DeclarePayrollSummary(db::Dataset &summary, PayrollSummaryKind kind);

// Empties the table and fills it for the year. A database error ends the filling; the rows
// appended before it stay.
Outcome RunPayrollSummary(db::Connection &connection, db::Dataset &summary, PayrollSummaryKind kind, int year);
