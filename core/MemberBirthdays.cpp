/*
 * Builds the SQL condition for birthdays on one day, counts the members that meet it and words the
 * notice. CountBirthdayMembers puts the text of BirthdayOn into its query and hands over the
 * matching parameters, so the two must agree.
 */
#include "core/MemberBirthdays.h"

#include "core/Lunar.h"
#include "core/DataModule.h"

int BirthdayAlertDays(const QString &text)
{
    bool ok = false;
    // A number too large for int fails as well and counts as 0.
    const int days = text.trimmed().toInt(&ok);
    return ok ? days : 0;
}

int StoredBirthdayAlertDays()
{
    return DefaultIni ? BirthdayAlertDays(DefaultIni->readString(QStringLiteral("Public"), QStringLiteral("Birthdy_Alert_Days"), {}))
                      : 0;
}

BirthdayCondition BirthdayOn(const QDate &day, const QString &column)
{
    // The endings are digits and a dash: nothing in them is a LIKE wildcard.
    BirthdayCondition condition{QStringLiteral("(%1 like :birthday_solar").arg(column),
                                {{QStringLiteral("birthday_solar"), QString(u'%' + day.toString(QStringLiteral("MM-dd")))}}};
    // Text and parameter are added together, so a day without a lunar date leaves no placeholder
    // unfilled. 1900-01-31 gives the endings 01-31 and 0101.
    if (const QString lunar = LunarDateStr(day).right(4); !lunar.isEmpty()) {
        condition.text += QStringLiteral(" or %1 like :birthday_lunar").arg(column);
        condition.params.insert(QStringLiteral("birthday_lunar"), QString(u'%' + lunar));
    }
    // The brackets keep the "or" together when a caller puts "and" in front.
    condition.text += u')';
    return condition;
}

Result<int> CountBirthdayMembers(db::Connection &connection, const QDate &day)
{
    const BirthdayCondition birthday = BirthdayOn(day);
    const QVariant count =
        connection.scalar(QStringLiteral("select count(*) from BM_WLDW where DWLX=3 and ") + birthday.text, birthday.params);
    // count(*) itself yields a number even for no rows, so null means the query failed.
    if (count.isNull())
        return Outcome::failure(connection.lastError());
    return count.toInt();
}

QString BirthdayReminder(int days, int count)
{
    if (days == 0)
        return QStringLiteral("今天共有[%1]位过生日的会员").arg(count);
    return QStringLiteral("[%1]天后将有[%2]位会员过生日").arg(days).arg(count);
}
