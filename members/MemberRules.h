#pragma once
// Rules of member rows (BM_WLDW with DWLX 3) that the back office's member list and the
// counter's member window share (their birthdays are in core/MemberBirthdays.h).
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QString>

// A member whose stored advances, receivables or card balance (YUSYE, YUFYE, YINSYE, YINFYE,
// CARD_YE) is not zero is not deleted: "当前行VIP会员往来金额不为零，不能删除！". A member
// with no stored row (never saved) may go.
Outcome MemberDeletable(db::Connection &connection, const QString &code);
