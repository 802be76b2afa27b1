#pragma once
// The points redemption (兑现积分单, kind DFD): points a member trades in outside a sale, moved
// from his remaining points SYJF to his redeemed points DXJF on approval and back on reversal,
// and the redemption history of a member (兑现积分历程).
#include "members/MemberDocument.h"

// Points above the member's remaining points, at entry and again at approval.
inline const QString PointsAboveRemaining = QStringLiteral("[兑现积分]不能大于[剩余积分]！");

// Inside the posting, on the member row read again with a lock: approval refuses points above
// SYJF as stored now (PointsAboveRemaining), then DXJF += points and SYJF -= points; reversal the
// opposite.
bool ApplyRedemptionEffects(db::Dataset &member, db::Dataset &header, bool approving);

// The history rows (RQ, LX, ID, DXJF, DXJE, DXNR, JBRMC, BZ) of the member's approved documents by
// date and number: sales with points spent (DXJE: the cash value, the JSJE of their points lines
// of kind 8), returns with points given back (negated), redemption documents; then the total row
// "合  计" with the sums of DXJF and DXJE.
bool LoadRedemptionHistory(db::Connection &connection, const QString &memberCode, db::Dataset &rows);
