#pragma once
// The monthly depreciation of the asset register (FA_Depreciation, one row per asset and
// period): generation, the work of units-of-work assets, deletion, the audit that moves the
// register, its reversal, and the depreciation voucher. Every step is one transaction with the
// period held, its state checked again inside; the steps cover every row of the period. Nothing
// here asks or shows anything.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>

// "2024" + "3" -> "202403".
QString DepreciationPeriod(const QString &year, const QString &month);

// The depreciation of one month by an asset's basis; none when it is done.
struct DepreciationBasis {
    double orgValue = 0, netValue = 0, lifeSpan = 0, perValue = 0;
    double lastDepPerid = 0;              // periods or work depreciated before entry
    double accDepPerid = 0, accDepValue = 0; // as the register holds them
};
struct MonthDepreciation {
    double curDepValue = 0;
    double accDepValue = 0;
    double remainderValue = 0;
};
// A straight-line month: PerValue, but never past OrgValue − NetValue; the month that reaches
// the life (counted from the entry) takes the rest down to NetValue.
MonthDepreciation StraightLineMonth(const DepreciationBasis &basis);
// A units-of-work month of that much work: PerValue × work rounded to cents, capped alike.
MonthDepreciation WorkMonth(const DepreciationBasis &basis, double work);
// Whether the asset still depreciates: AccDepPerid − LastDepPerid < LifeSpan.
bool StillDepreciates(const DepreciationBasis &basis);

// The period's state as its rows give it: audited when every row is.
struct PeriodState {
    int rows = 0;
    bool audited = false;
    QString voucherNumber; // of a voucher still stored
    bool voucherAudited = false;
};
Result<PeriodState> ReadPeriodState(db::Connection &connection, const QString &period);

// The rows of every register asset entered before the period's first day that still
// depreciates; "本期折旧已经生成，不能再生成！" when the period has rows. The number of rows.
Result<int> GenerateDepreciation(db::Connection &connection, const QString &period, const QDate &today);

// The rows of the period (units-of-work rows only, for the work window) ordered by UseDept,
// FaCode, for editing CurWork and UseDept.
bool OpenDepreciationRows(db::Dataset &rows, const QString &period, bool workOnly);
// The work typed into the current row: its accumulated work, the month's depreciation and
// what follows from them.
void SetMonthWork(db::Dataset &rows, double work);
// Writes the edited work rows; an audited period refuses: "本期固定资产折旧记录已审核，不能修改！".
Outcome SaveWork(db::Dataset &rows, const QString &period);

// Deletes the period's rows ("本期固定资产折旧记录已审核，不能删除！") or one of them
// ("当前行固定资产折旧记录已审核，不能删除！").
Outcome DeleteDepreciationPeriod(db::Connection &connection, const QString &period);
Outcome DeleteDepreciationRow(db::Connection &connection, const QString &period, const QString &code);

// Moves the register by the month's rows and marks them audited
// ("本期固定资产折旧记录已审核，不能重复审核！"), or back ("本期固定资产折旧记录还没有审核，不能取消审核！",
// "本期固定资产折旧记录已经生成凭证，不能取消审核！").
Outcome AuditDepreciation(db::Connection &connection, const QString &period);
Outcome UnauditDepreciation(db::Connection &connection, const QString &period);

// The period's voucher, unaudited, its number on every row: a debit line per row on its expense
// account, then a credit line per row on its accumulated-depreciation account, dated today.
// A voucher left unaudited earlier is given back as it is. Refused: a period not audited
// ("本期固定资产折旧记录还没有审核，不能生成凭证！"), or its voucher audited
// ("本期固定资产折旧记录已生成凭证，不能重复生成凭证！").
Result<QString> MakeDepreciationVoucher(db::Connection &connection, const QString &period, const QDate &today);
// After the voucher window closed: an audited voucher stays and the rows get VoucherWord "记";
// an unaudited one is deleted and the rows' numbers cleared. True when it stayed.
Result<bool> SettleDepreciationVoucher(db::Connection &connection, const QString &period, const QString &number);
