#pragma once
// The member windows that member lists open for a member (card issue, recharge, points
// redemption, consumption history) or with a condition (the card list), reached through the
// window registry by these keys; while one is not registered, opening it says "该功能尚未提供。".
#include "core/Pickers.h"
#include "platform/db/Connection.h"

#include <QString>

struct MemberWindowQuery {
    QString memberCode; // empty: no member (the list is closed)
};
// The card list's extra condition over the joined card (C.) and member (B.) columns, with its
// parameters; empty for every card.
struct CardListQuery {
    QString condition;
    db::Params params;
};

inline const PickerKey<Confirmed, MemberWindowQuery> CardIssueWindow{"TFormHY_Card_Sale"};
inline const PickerKey<Confirmed, MemberWindowQuery> RechargeWindow{"TFormJS_CZD"};
inline const PickerKey<Confirmed, MemberWindowQuery> PointsRedemptionWindow{"TFormHY_DFD"};
inline const PickerKey<Confirmed, MemberWindowQuery> ConsumptionHistoryWindow{"TFormCX_XFJL"};
inline const PickerKey<Confirmed, CardListQuery> CardListWindow{"TFormHY_Card_List"};
