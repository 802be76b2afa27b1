#pragma once
// A partner's statement of its four running accounts (receivables, payables, advances received,
// prepayments): every approved document that moved one of them, from the open-amount start of
// the to-date's year up to the to-date, mapped into increases and decreases; the rows before the
// from-date summed into the opening row, the others with their running balances, then the
// period and cumulative rows. Without a partner it covers every partner together.
//
// The statement only reads. Every value is bound; a source whose table the set lacks is left out.
#include "core/ReportRules.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <functional>

// The twelve account fields in their order: per account its increase, decrease and balance.
enum StatementAccount { Receivable, Payable, AdvanceReceived, Prepaid };
inline constexpr int StatementAccountCount = 4;
struct AccountMove {
    double increase = 0;
    double decrease = 0;
};
using StatementMoves = std::array<AccountMove, StatementAccountCount>;

// The amounts one source row gives: the moves of the accounts and the document's open amount.
struct StatementAmounts {
    StatementMoves moves{};
    double open = 0; // BDWJS
};

// One source: the rows of one table (or the opening lines) that become statement rows of one
// kind. The row's columns are read by name.
struct StatementSource {
    int sort;               // SORT: orders the rows of one day by kind
    QString kind;           // LX
    QString table;          // the table the set must have
    QString from;           // the table expression
    QString columns;        // RQ, ID, ZY (when summarised) and the mapping's columns
    QString dateColumn;     // the date, SH and DWBM columns as the conditions name them
    QString approvedColumn;
    QString partnerColumn;
    QString extra;          // a condition of the source's own
    QString groupBy;
    bool needsPartner = false; // without a chosen partner, only rows with a DWBM
    bool dayOnly = false;      // RQ without its time of day
    std::function<void(const db::Row &, StatementAmounts &)> map;
};
// The fourteen sources in the order they are read (SORT 1 to 15 without 13).
const QList<StatementSource> &StatementSources();

// One source's statement for the limits and the partner (empty: all partners).
ReportStatement StatementSourceStatement(const StatementSource &source, const QString &partner, const QDateTime &first,
                                         const QDateTime &last);

// The statement's dataset: SORT RQ LX ID ZY, the twelve account fields, BDWJS.
void DeclareStatementFields(db::Dataset &rows);

// The first limit for the range: the open-amount start of the to-date's year; refused with
// "日期范围不能跨年度！" when an approved opening document is dated in that year and the from-date
// lies in another year.
Result<QDate> StatementStart(db::Connection &connection, const ReportPeriod &period);

// The rows of the statement into the (declared) dataset, in their order: the opening row
// (SORT 0, no date), the documents by date, kind and number, the period row (88) and the
// cumulative row (99) last whatever their date. The net balance of the cumulative row
// (YS_YE - YF_YE - US_YE + UF_YE) into netBalance. The dataset is left empty on a refusal
// or failure.
Outcome FillPartnerStatement(db::Connection &connection, db::Dataset &rows, const QString &partner,
                             const ReportPeriod &period, double *netBalance = nullptr);

// A row whose document is still open (BDWJS not 0): drawn in red.
bool StatementRowOpen(const db::Dataset &rows, int row);

