#pragma once
// The running accounts of goods bought and sold: every line of the approved receipts (deliveries)
// and of the returns of a period, the return side negated, so that the sums net. Goods and
// categories are left-joined: a line whose goods item or category was deleted is still listed.
#include "core/QueryConditions.h"
#include "core/ReportRules.h"

#include <QDateTime>
#include <QString>

enum class RunningSide { Purchases, Sales };

struct RunningAccountQuery {
    RunningSide side = RunningSide::Purchases;
    QDateTime from;      // the purchases' range is whole days, the sales' is to the second
    QDateTime to;
    QString dept;        // a department code or AllCode
    QString partner;     // empty: every partner
    bool openOnly = false;    // 未结清(未结算>0)
    bool settledOnly = false; // 已结清(未结算=0)
    ConditionSql extra;  // the condition dialog's conditions over Z M S L
};

// The report code of 条件 and 格式, the caption and the partner picker's preselection.
QString RunningAccountCode(RunningSide side);
QString RunningAccountCaption(RunningSide side);
QString RunningAccountPartnerCaption(RunningSide side);
// The columns the footer sums and those hidden besides the standard cost columns.
QString RunningAccountSums(RunningSide side);
QString RunningAccountCostFields(RunningSide side);

// Both sides in one statement, ordered by date, side, number and line.
ReportStatement RunningAccountStatement(const RunningAccountQuery &query);
// The captions and formats of the opened result.
void ShowRunningAccountFields(db::Dataset &rows, RunningSide side);
// The date column's format (the sales' with the time; a grid layout applied afterwards resets it).
void ShowRunningAccountDates(db::Dataset &rows, RunningSide side);
