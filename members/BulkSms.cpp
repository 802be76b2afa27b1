/*
 * Turns the choices of the bulk SMS window into SQL fragments with bound values, and keeps the
 * phrase tables. SmsGroupCondition gives a complete condition, while the parts from
 * SmsValueCondition can only follow one. The group's own parameters start with "grp_" and those of
 * the value rows with "cond", so the two sets can be merged for one query. The phrase functions
 * that write return the connection's error text on failure.
 */
#include "members/BulkSms.h"

#include "core/MemberBirthdays.h"
#include "members/messaging/SmsText.h"
#include "platform/db/SqlText.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// Returns the category test and adds its value to params as a side effect. For "*" it adds
// neither, so text and parameters stay in step.
QString CategoryPart(const SmsGroup &group, db::Params &params)
{
    if (group.code == QStringLiteral("*"))
        return {};
    // The "%" is appended after likeText has handled the code, so it stays a wildcard and codes
    // that continue the category code match too.
    params.insert(QStringLiteral("grp_lb"), QString(db::likeText(group.code, false) + QLatin1Char('%')));
    return QStringLiteral(" and ") + (group.kind == 7 ? QStringLiteral("B.") : QString()) + QStringLiteral("LB like :grp_lb")
         + db::likeEscapeSql();
}

} // namespace

// The last branch serves kind 6 and also takes any number outside 1 to 7; only that branch uses
// alertDays.
SmsCondition SmsGroupCondition(const SmsGroup &group, const QDate &today, int alertDays)
{
    SmsCondition condition;
    if (group.kind >= 1 && group.kind <= 4) {
        condition.text = QStringLiteral("DWLX=:grp_kind");
        condition.params.insert(QStringLiteral("grp_kind"), group.kind);
        condition.text += CategoryPart(group, condition.params);
    } else if (group.kind == 5) {
        condition.text = QStringLiteral("DWLX=3");
        // A level is compared as a whole, not as a prefix, so CategoryPart is not used here.
        if (group.code != QStringLiteral("*")) {
            condition.text += QStringLiteral(" and HYJB=:grp_level");
            condition.params.insert(QStringLiteral("grp_level"), group.code);
        }
    } else if (group.kind == 7) {
        // The comparison is strict: a card whose YXQZ is today at 00:00 is not yet expired. The
        // prefixes are needed because this condition runs over two tables.
        condition.text = QStringLiteral("B.DWLX=3") + CategoryPart(group, condition.params) + QStringLiteral(" and C.YXQZ<:grp_today");
        condition.params.insert(QStringLiteral("grp_today"), today.startOfDay());
    } else {
        condition.text = QStringLiteral("DWLX=3") + CategoryPart(group, condition.params);
        // The date is moved before the birthday test is built, so the year's end needs no special
        // case: 30 December with 3 alert days asks for 2 January.
        const BirthdayCondition birthday = BirthdayOn(today.addDays(alertDays));
        condition.text += QStringLiteral(" and ") + birthday.text;
        condition.params.insert(birthday.params);
    }
    return condition;
}

// Accepts "12", "-3.5", "12." and ".5"; refuses an empty text, a lone "." and "1e5".
bool IsPlainDecimal(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return decimal.match(text).hasMatch();
}

// A row's position picks its operator. With the first row empty, "累计消费" and "100" in the second
// row give " and LJXF>:cond1" with 100 bound.
SmsCondition SmsValueCondition(const QList<SmsValueRow> &rows)
{
    // Must keep the order of SmsConditionFields, because the index found there is used here.
    static const QStringList columns{QStringLiteral("LJXF"), QStringLiteral("LJJF"), QStringLiteral("SYJF"),
                                     QStringLiteral("DJRQ"), QStringLiteral("ZJXFRQ")};
    static const QStringList operators{QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<")};
    SmsCondition condition;
    for (int i = 0; i < rows.size() && i < operators.size(); ++i) {
        const int field = SmsConditionFields.indexOf(rows[i].field);
        const QString value = rows[i].value;
        // An unknown caption gives index -1 and has to be skipped before columns is read with it.
        if (field < 0 || value.isEmpty())
            continue;
        // Numbered by row, so two rows on the same field, such as a lower and an upper bound, keep
        // separate values.
        const QString name = QStringLiteral("cond%1").arg(i);
        QVariant bound;
        // The suffix "RQ" decides that a value is read as a date; a new date column without it
        // would be read as a number.
        if (columns[field].endsWith(QStringLiteral("RQ"))) {
            const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid())
                continue;
            bound = date.startOfDay();
        } else if (IsPlainDecimal(value)) {
            bound = value.toDouble();
        } else {
            continue;
        }
        condition.text += QStringLiteral(" and ") + columns[field] + operators[i] + QLatin1Char(':') + name;
        condition.params.insert(name, bound);
    }
    return condition;
}

QString RecipientOf(const QString &mobile, const QString &phone)
{
    return FirstMobileNumber({mobile, phone});
}

Outcome SavePhrase(db::Connection &connection, const QString &text, const QString &author, const QString &category)
{
    if (!connection.exec(QStringLiteral("insert into SMS_ZB (NR,ZZ,LB) values (:nr,:zz,:lb)"),
                         {{QStringLiteral("nr"), text}, {QStringLiteral("zz"), author}, {QStringLiteral("lb"), category}}))
        return Outcome::failure(connection.lastError());
    return {};
}

Outcome AddPhraseCategory(db::Connection &connection, const QString &name)
{
    if (!connection.exec(QStringLiteral("insert into SMS_LB (MC) values (:mc)"), {{QStringLiteral("mc"), name}}))
        return Outcome::failure(connection.lastError());
    return {};
}

Outcome DeletePhraseCategory(db::Connection &connection, const QString &name)
{
    db::Transaction transaction(connection);
    const db::Params params{{QStringLiteral("name"), name}};
    // Phrases refer to their category by name, so one parameter serves both deletes. The commit is
    // reached only when both have succeeded.
    if (!connection.exec(QStringLiteral("delete from SMS_ZB where LB=:name"), params)
        || !connection.exec(QStringLiteral("delete from SMS_LB where MC=:name"), params) || !transaction.commit())
        return Outcome::failure(connection.lastError());
    return {};
}

QStringList PhraseCategories(db::Connection &connection)
{
    QStringList names;
    connection.forEachRow(QStringLiteral("select MC from SMS_LB order by ID"), {},
                          [&](const db::Row &q) { names << q.value(0).toString(); });
    return names;
}

CompanyContact ReadCompanyContact(db::Connection &connection)
{
    CompanyContact contact;
    connection.forEachRow(QStringLiteral("select DWJC,DZ,DH from GG_XTBL"), {}, [&](const db::Row &q) {
        contact = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    });
    return contact;
}
