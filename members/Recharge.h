#pragma once
// The recharge (充值单, kind CZD): money a member pays in, with the bonus of the recharge type,
// credited to the card balance and the advance received on approval and taken back on reversal.
// The document steps are those of MemberDocument; here are the recharge's own rules.
#include "members/MemberDocument.h"

// The recharge types and settlement methods the recharge offers.
inline const QString RechargeTypesSql = QStringLiteral("select * from BM_CZLX where QY_FLAG='T' order by BM");
inline const QString RechargeMethodsSql =
    QStringLiteral("select * from BM_JSFS where QY_FLAG='T' and LX in (0,1) order by BM");

// The current row of the type list (BM_CZLX: BM, MC, CZJE, ZSJE) into LXBM, LXMC, JE and ZS, and
// JE into the settlement line. True when the type grants a bonus, which fixes the amount.
bool ApplyRechargeType(MemberDocument &recharge, db::Dataset &type);
// The current row of the method list (BM_JSFS) into JSFSBM, JSFSMC and the one settlement line
// (XH 1, appended when missing) with its accounts, LX and JSJE := JE.
void ApplyRechargeMethod(MemberDocument &recharge, db::Dataset &method);
// A typed amount: JE, and JSJE of the settlement line.
void SetRechargeAmount(MemberDocument &recharge, double amount);
// HJ := JE + ZS, before every save.
void ComputeRechargeTotal(db::Dataset &header);

// Inside the posting, on the member row read again with a lock: only a member (DWLX 3) is
// recharged; approval adds HJ to CARD_CZ, CARD_YE and the advance YUSYE (net WLYE recomputed),
// reversal takes it back, refused when the card no longer holds it (CARD_YE would fall below 0)
// or the stored recharge has been booked to a voucher meanwhile.
bool ApplyRechargeEffects(db::Dataset &member, db::Dataset &header, bool approving);

