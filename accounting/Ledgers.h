#pragma once
// The books read back: the general and detail ledgers of one account (optionally one of its
// auxiliary items), the account balance table and the trial balance, from the approved vouchers
// (JZPZ_ZB/JZPZ_MX) and the year's approved opening balances (QCKMD_ZB/QCKMD_MX) over a period
// within one year. Plain functions filling in-memory datasets; they only read. Amounts that come
// to zero are stored empty.
#include "accounting/VoucherStore.h"
#include "core/ReportRules.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <functional>

enum class LedgerKind { General, Detail };

// An account as the ledgers read it from BM_KM.
struct LedgerAccount {
    QString code;
    QString side;     // FX: "借", or the credit side's text
    int level = 0;    // CC: 0 on level 1
    QString fullName; // QC
    AuxKind aux = AuxKind::None;
    bool debitSide() const;
};
// The account of the code (its level from the depth of its path); a class row or an unknown code
// is refused.
Result<LedgerAccount> LoadLedgerAccount(db::Connection &connection, const QString &code);

// What a ledger is run for: the account, optionally one of its items, and the period.
struct LedgerSelection {
    LedgerAccount account;
    QString itemCode; // empty: the whole account
    QString itemName;
    ReportPeriod period;
    QString name() const; // the full name, with " - " + the item's name
};

// "日期范围不能跨年度！" unless both days lie in one year.
Outcome PeriodWithinYear(const ReportPeriod &period);
// "【" + name + "】总账" or "【" + name + "】明细账".
QString LedgerTitle(LedgerKind kind, const QString &name);

// General: RQ ZY JFJE DFJE FX YE; detail: RQ PZH ZY JFJE DFJE FX YE DJMC DJID.
void DeclareLedgerFields(db::Dataset &rows, LedgerKind kind);
// The opening row "期初余额" (the year-start balance on both sides, the amounts accumulated before
// the books started and the movements from 1 January to the day before the period), the days'
// sums "汇总" (general) or every voucher line (detail) with the running balance, then
// "本期发生额及本期余额" and "累计发生额及期未余额". A balance shows the account's side in FX, or "平"
// when it is zero. progress(step) follows each of the three reading steps; a failure leaves the
// rows filled so far.
Outcome FillLedger(db::Connection &connection, db::Dataset &rows, LedgerKind kind, const LedgerSelection &selection,
                   const std::function<void(int)> &progress = {});

// The statements a ledger runs, with their values: the opening lines' sums, the movements before
// the period, the period's days or lines.
QList<ReportStatement> LedgerStatements(const db::Connection &connection, LedgerKind kind, const LedgerSelection &selection);

// KMBM KMMC KMFX KMCC and the pairs NCYE QCFS QCYE BQFS QMYE BNLJ (_JF, _DF).
void DeclareBalanceTableFields(db::Dataset &rows);
// Every enabled account of the chart with the year's opening lines (CalcSubjectBalances; the rows
// it adds for items take their account's level + 1), the movements before and in the period
// added to the account and each account above it, the balances on the account's side (the other
// side's year-start amount taken off), left in KMBM order without a filter.
Outcome FillBalanceTable(db::Connection &connection, db::Dataset &rows, const ReportPeriod &period);
// The movement sums by account path before and in the period (after the chart and its opening
// lines, which CalcSubjectBalances reads).
QList<ReportStatement> BalanceTableStatements(const ReportPeriod &period);
// The rows a tree node and a level (1, 2, 3) show: KMCC below the level and, but for AllCode,
// the codes that begin with the node's.
db::Dataset::RowFilter BalanceTableFilter(const QString &node, int level);

// KMBM KMMC FX and the pairs QC?FYE BQ?FJE QM?FYE (J, D).
void DeclareTrialBalanceFields(db::Dataset &rows);
// The level-1 accounts with an opening balance or movements, their opening, period and closing
// amounts, and the total row KMBM "99999" "合 计", in KMBM order.
Outcome FillTrialBalance(db::Connection &connection, db::Dataset &rows, const ReportPeriod &period);
inline const QString TrialTotalCode = QStringLiteral("99999");
