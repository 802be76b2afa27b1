/*
 * Supplies the front desk's table of numbered functions, its caption and the count behind the
 * birthday notice.
 */
#include "posapp/FrontDesk.h"

#include "core/MemberBirthdays.h"
#include "core/Settings.h"

#include <QCoreApplication>

const QList<FrontDeskFunction> &FrontDeskFunctions()
{
    // FrontDeskFunctionOf finds entries by position, so the order and the empty entry for 8 must
    // stay.
    static const QList<FrontDeskFunction> functions = {
        {1, QStringLiteral("QT_XS"), QStringLiteral("前台销售")},
        {2, QStringLiteral("QT_TH"), QStringLiteral("前台退货")},
        {3, QStringLiteral("QT_JB"), QStringLiteral("前台交班")},
        {4, QStringLiteral("QT_XSMX"), QStringLiteral("销售明细")},
        {5, QStringLiteral("QT_HYGL"), QStringLiteral("会员管理")},
        {6, QStringLiteral("QT_XGMM"), QStringLiteral("修改密码")},
        {7, QStringLiteral("QT_SCXZ"), QStringLiteral("上传下载")},
        {8, {}, {}},
        {9, QStringLiteral("QT_CSPZ"), QStringLiteral("参数配置")},
        {0, {}, {}},
    };
    return functions;
}

const FrontDeskFunction &FrontDeskFunctionOf(int digit)
{
    const QList<FrontDeskFunction> &functions = FrontDeskFunctions();
    // Digit 3 reads index 2, and 0 reads the last entry, index 9. Only 0 to 9 are valid, as at()
    // requires an index within the list.
    return functions.at(digit == 0 ? functions.size() - 1 : digit - 1);
}

QString FrontDeskCaption()
{
    return QCoreApplication::applicationName() + FrontDeskCaptionSuffix + QLatin1Char(' ') + ProgramVersion;
}

Result<BirthdayNoticeCount> CountNoticeBirthdays(db::Connection &connection, const QDate &today,
                                                  const QString &daysText)
{
    BirthdayNoticeCount notice;
    notice.days = BirthdayAlertDays(daysText);
    // Counts one day only: 2 days ahead on 30 May means 1 June.
    const Result<int> count = CountBirthdayMembers(connection, today.addDays(notice.days));
    // A failed count is passed on as a failure, not shown as 0 members.
    if (!count)
        return count.outcome();
    notice.count = count.value();
    return notice;
}
