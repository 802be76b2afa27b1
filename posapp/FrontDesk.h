#pragma once
// Rules of the counter program's front desk: its numbered functions with their right keys (checked
// by FrontRightDenied of core/Rights.h), the window caption and the birthday notice's count.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

// The suffix of the login window's and the front desk's captions.
inline const QString FrontDeskCaptionSuffix = QStringLiteral("-前台销售");

// One numbered button of the front desk: digit, right key (empty: no check) and the caption the
// refusal names.
struct FrontDeskFunction {
    int digit;
    QString rightKey;
    QString caption;
};
// Buttons 1 .. 9 and 0, in that order.
const QList<FrontDeskFunction> &FrontDeskFunctions();
const FrontDeskFunction &FrontDeskFunctionOf(int digit);

inline const QString HeadOfficeExchangeRefusal =
    QStringLiteral("您当前使用的是[总店帐套],禁止使用[上传下载]功能！");
// The exchange with the head office is for store account sets only (ZTType 0 is the head office).
inline bool HeadOfficeAccountSet(int accountSetType) { return accountSetType == 0; }

// Application title + "-前台销售 " + the program version.
QString FrontDeskCaption();

// The birthday notice: days ahead as stored ("Birthdy_Alert_Days"; not a whole number counts as
// 0) and the members whose birthday falls that many days after today.
struct BirthdayNoticeCount {
    int days = 0;
    int count = 0;
};
Result<BirthdayNoticeCount> CountNoticeBirthdays(db::Connection &connection, const QDate &today,
                                                  const QString &daysText);
