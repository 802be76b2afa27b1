#pragma once
// Members' birthdays (SR of BM_WLDW rows with DWLX 3, stored as solar "yyyy-mm-dd" or lunar
// "yyyymmdd" text): the condition of the lists and the count of the birthday notices of the back
// office's status bar, the counter's front desk and the member lists.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

// Days ahead of the birthday notice as typed or stored: text that is not a whole number counts as 0.
int BirthdayAlertDays(const QString &text);
// The workstation's setting [Public] Birthdy_Alert_Days (spelled so), read the same way.
int StoredBirthdayAlertDays();

// The members whose birthday falls on the day: SR ends with the day's solar "mm-dd" or with its
// lunar month and day ("mmdd" of the eight-digit lunar date; a day outside the lunar table has
// none). The condition names the column, its values are the parameters :birthday_solar and
// :birthday_lunar.
struct BirthdayCondition {
    QString text;
    db::Params params;
};
BirthdayCondition BirthdayOn(const QDate &day, const QString &column = QStringLiteral("SR"));

// How many members have their birthday on the day; a failed count gives its error.
Result<int> CountBirthdayMembers(db::Connection &connection, const QDate &day);

// "今天共有[n]位过生日的会员", or "[d]天后将有[n]位会员过生日" for a notice looking d days ahead.
QString BirthdayReminder(int days, int count);
