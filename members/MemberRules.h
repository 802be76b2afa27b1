#pragma once
// Rules of member rows (BM_WLDW with DWLX 3) that the back office's member list and the
// counter's member window share.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

// Days ahead of the birthday notice as typed or stored ([Public] Birthdy_Alert_Days): text that
// is not a whole number counts as 0.
int BirthdayAlertDays(const QString &text);

// The members whose birthday falls on the day: SR ends with the day's lunar month and day
// ("mmdd" of the eight-digit lunar date) or with its solar "mm-dd" ("yyyy-mm-dd" text). The
// condition names the column, its values are the parameters :birthday_lunar, :birthday_solar.
struct BirthdayCondition {
    QString text;
    db::Params params;
};
BirthdayCondition BirthdayOn(const QDate &day, const QString &column = QStringLiteral("SR"));

// How many members have their birthday on the day; a failed count gives its error.
Result<int> CountBirthdayMembers(db::Connection &connection, const QDate &day);

// A member whose stored advances, receivables or card balance (YUSYE, YUFYE, YINSYE, YINFYE,
// CARD_YE) is not zero is not deleted: "当前行VIP会员往来金额不为零，不能删除！". A member
// with no stored row (never saved) may go.
Outcome MemberDeletable(db::Connection &connection, const QString &code);
