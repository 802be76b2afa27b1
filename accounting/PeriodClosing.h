#pragma once
// Closing the month: the balance of every profit-and-loss account in the current period moves into
// the profit account (本年利润) with one approved machine voucher per profit-and-loss type, and the
// period advances; the undo deletes the previous period's carry-forward vouchers and moves the
// period back. Each is one transaction over the vouchers, their lines and GG_XTBL.
#include "accounting/VoucherRules.h"
#include "accounting/VoucherStore.h"
#include "core/ReportRules.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

// A profit-and-loss type (BM_KM.LX) in closing order; types 1 and 2 stand on the credit side and
// are closed by debiting them, the others by crediting them.
struct ProfitLossType {
    QString name;
    bool creditSide = false;
};
const QList<ProfitLossType> &ProfitLossTypes();

// The accounting period of GG_XTBL: QYND, QYYF, DQYF.
struct AccountPeriod {
    int year = 0;
    int firstMonth = 0;
    int month = 0;
    bool operator==(const AccountPeriod &) const = default;
    QDate first() const;
    QDate last() const; // the day before the first day of the next month
    AccountPeriod next() const;     // after December: January of the next year, first month 1
    AccountPeriod previous() const; // before January: December of the year before, first month kept
};
// The login state's period (AccountYear, FirstPeriodMonth, CurrentPeriodMonth).
AccountPeriod LoginPeriod();

// "结转" + month + "月份损益": the summary the dialog proposes.
QString ClosingSummary(int month);

// One line of a carry-forward voucher: a posting code's movement taken off, in ten-thousandths,
// on the side that closes it.
struct ClosingLine {
    QString km1, km2, km3, kmbm, kmqc;
    qint64 amount = 0;
};
// The lines of each type that has movements, in type order: the approved vouchers of the period
// without carry-forward vouchers, grouped by posting code under the enabled level-1 accounts of
// the type (levels from the path's depth), each non-zero balance a line (a negative one stays
// negative).
struct TypeLines {
    ProfitLossType type;
    QList<ClosingLine> lines;
};
Result<QList<TypeLines>> ClosingLines(db::Connection &connection, const AccountPeriod &period);
// The grouped statement ClosingLines reads: LX, the posting code's columns, the sums.
ReportStatement ClosingLinesStatement(const AccountPeriod &period);

// What the dialog asks for: the period it shows, the voucher word and summary, the profit account.
struct ClosingRequest {
    AccountPeriod period;
    QString word;
    QString summary;
    QString profitAccount; // SubjectCodeByName("本年利润")
};
// The vouchers of the lines, numbered from numbers (digit 8, dated the period's last day): lines
// summary + "-" + type name, then the closing line to the profit account with the sum.
Result<QList<Voucher>> ClosingVouchers(const ClosingRequest &request, const QList<TypeLines> &types, VoucherNumbers &numbers);

// "会计期间已被其它操作改变，请重新打开！": the stored period is no longer the one shown.
inline const QString PeriodChangedText = QStringLiteral("会计期间已被其它操作改变，请重新打开！");

// The carry-forward in one transaction: GG_XTBL read under a lock (refused when it no longer
// holds the request's period), the vouchers with their SSNY, the period advanced. After the commit
// the login state takes the new period, which is returned.
Result<AccountPeriod> CarryForwardProfitLoss(db::Connection &connection, const ClosingRequest &request);
// The undo in one transaction: the carry-forward vouchers of the previous period deleted, the
// period moved back; the login state takes it after the commit.
Result<AccountPeriod> UndoCarryForward(db::Connection &connection, const AccountPeriod &shown);
