#include "members/MemberRules.h"

#include "core/Lunar.h"

#include <QSqlQuery>

int BirthdayAlertDays(const QString &text)
{
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    return ok ? days : 0;
}

BirthdayCondition BirthdayOn(const QDate &day, const QString &column)
{
    // Both endings are digits and a dash: nothing in them is a LIKE wildcard.
    const QString lunar = LunarDateStr(day).right(4);
    const QString solar = day.toString(QStringLiteral("MM-dd"));
    return {QStringLiteral("(%1 like :birthday_lunar or %1 like :birthday_solar)").arg(column),
            {{QStringLiteral("birthday_lunar"), QString(u'%' + lunar)},
             {QStringLiteral("birthday_solar"), QString(u'%' + solar)}}};
}

Result<int> CountBirthdayMembers(db::Connection &connection, const QDate &day)
{
    const BirthdayCondition birthday = BirthdayOn(day);
    const QVariant count =
        connection.scalar(QStringLiteral("select count(*) from BM_WLDW where DWLX=3 and ") + birthday.text,
                          birthday.params);
    if (count.isNull())
        return Outcome::failure(connection.lastError());
    return count.toInt();
}

Outcome MemberDeletable(db::Connection &connection, const QString &code)
{
    QSqlQuery query(connection.database());
    if (!connection.run(query,
                        QStringLiteral("select YUSYE, YUFYE, YINSYE, YINFYE, CARD_YE from BM_WLDW where BM=:code"),
                        {{QStringLiteral("code"), code}}))
        return Outcome::failure(connection.lastError());
    if (!query.next())
        return {};
    for (int column = 0; column < 5; ++column)
        if (query.value(column).toDouble() != 0)
            return Outcome::failure(QStringLiteral("当前行VIP会员往来金额不为零，不能删除！"));
    return {};
}
