/*
 * Builds report conditions from an item and an operator's value, reads stored ones back, and joins
 * them as text or as SQL with parameters. ConditionItemOf comes first: it checks the names, and
 * the later functions put item.column into their output unchecked. MakeConditions builds the
 * conditions; ReadStoredCondition cuts the value out of a stored text, has the condition built
 * again and keeps it only when the text comes out the same. ConditionText and ConditionQuery then
 * give the two forms of one list.
 */
#include "core/QueryConditions.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// The blanks are part of the stored text and ReadStoredCondition compares them exactly, so a
// change here makes rows stored earlier unreadable. From and To must keep the same length, 4
// characters: one size is used to skip either.
const QString Equals = QStringLiteral(" = ");
const QString Like = QStringLiteral(" like ");
const QString From = QStringLiteral(" >= ");
const QString To = QStringLiteral(" <= ");
const QString DayStart = QStringLiteral(" 00:00:00");
const QString DayEnd = QStringLiteral(" 23:59:59");
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// Names cannot be bound as parameters, so they are held to letters, digits and underscores. With
// an alias allowed "Z.DJRQ" passes and "A.B.C" does not; without one, both fail.
bool isName(const QString &text, bool withAlias)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QRegularExpression aliased(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    return (withAlias ? aliased : plain).match(text).hasMatch();
}

bool isCodeTable(db::Connection &connection, const QString &table, bool tree)
{
    // The name is tested first, so text that is no plain name does not get as far as the database
    // calls.
    if (!isName(table, false) || !connection.tableExists(table))
        return false;
    QStringList needed{QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("QY_FLAG")};
    if (tree)
        needed << QStringLiteral("CC");
    const QStringList columns = connection.tableColumns(table);
    for (const QString &column : needed)
        if (!columns.contains(column, Qt::CaseInsensitive))
            return false;
    return true;
}

std::optional<ConditionKind> kindOf(const QString &kind)
{
    // Keys are compared with their case: " date " is found after the trim, "Date" is not.
    static const QHash<QString, ConditionKind> kinds{
        {QStringLiteral("Lookup1"), ConditionKind::FixedList}, {QStringLiteral("Lookup2"), ConditionKind::CodeTable},
        {QStringLiteral("Lookup3"), ConditionKind::NameTable}, {QStringLiteral("Lookup4"), ConditionKind::TreeTable},
        {QStringLiteral("choice1"), ConditionKind::Partner},   {QStringLiteral("choice2"), ConditionKind::Goods},
        {QStringLiteral("numeric"), ConditionKind::Number},    {QStringLiteral("string"), ConditionKind::Text},
        {QStringLiteral("date"), ConditionKind::Date}};
    const auto found = kinds.constFind(kind.trimmed());
    return found == kinds.constEnd() ? std::nullopt : std::optional<ConditionKind>(*found);
}

bool isNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]*\\.?[0-9]*$"));
    bool ok = false;
    text.toDouble(&ok);
    return ok && digits.match(text).hasMatch();
}

// The text of one quoted literal ('it''s' -> it's); nothing when the text is anything else.
std::optional<QString> unquoted(const QString &literal)
{
    // A lone quote both starts and ends with a quote, so the length is tested as well.
    if (literal.size() < 2 || !literal.startsWith(QLatin1Char('\'')) || !literal.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    const QString inner = literal.mid(1, literal.size() - 2);
    if (inner.count(QLatin1Char('\'')) != 2 * inner.count(QStringLiteral("''")))
        return std::nullopt;
    QString value = inner;
    value.replace(QStringLiteral("''"), QStringLiteral("'"));
    // Quoting the value again must give the same literal, which ties this reader to whatever
    // quoted() writes.
    return db::Connection::quoted(value) == literal ? std::optional<QString>(value) : std::nullopt;
}

// `value` goes quoted into the text while `bound` becomes the SQL parameter; they are separate
// because a date is a string in one and a QDateTime in the other.
Condition quotedCondition(const ConditionItem &item, const QString &symbol, const QString &op, const QString &value,
                          const QVariant &bound, const QString &shown)
{
    return {item.caption, symbol, shown, item.column + op + db::Connection::quoted(value), item.column, op, bound};
}

Condition dateCondition(const ConditionItem &item, bool start, const QDate &day, const QString &shown)
{
    const QString value = day.toString(DateFormat) + (start ? DayStart : DayEnd);
    // Parsed from the very string the text shows, so the two forms of the condition hold the same
    // moment.
    const QDateTime bound = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return quotedCondition(item, start ? QStringLiteral(">=") : QStringLiteral("<="), start ? From : To, value, bound, shown);
}

QDate dateOf(const QString &text)
{
    return QDate::fromString(text.trimmed(), DateFormat);
}

} // namespace

std::optional<ConditionItem> ConditionItemOf(db::Connection &connection, const QString &caption, const QString &kind,
                                             const QString &table, const QString &fixedValues, const QString &column)
{
    const std::optional<ConditionKind> itemKind = kindOf(kind);
    if (!itemKind || !isName(column.trimmed(), true))
        return std::nullopt;
    // Only these three kinds have their table checked. For the others it enters the item as given,
    // so code that puts item.table into SQL can rely on it for these kinds alone.
    const bool listed = *itemKind == ConditionKind::CodeTable || *itemKind == ConditionKind::NameTable ||
                        *itemKind == ConditionKind::TreeTable;
    if (listed && !isCodeTable(connection, table.trimmed(), *itemKind == ConditionKind::TreeTable))
        return std::nullopt;
    return ConditionItem{caption, *itemKind, table.trimmed(), fixedValues, column.trimmed()};
}

Result<QList<Condition>> MakeConditions(const ConditionItem &item, const QString &op, const QString &value,
                                        const QString &shown, const QString &to)
{
    // Without this an empty tree code would become the pattern "%", which matches every row that
    // has a value.
    if (value.isEmpty())
        return Outcome::failure(QStringLiteral("没有条件值"));
    switch (item.kind) {
    case ConditionKind::FixedList:
    case ConditionKind::CodeTable:
    case ConditionKind::NameTable:
    case ConditionKind::Partner:
    case ConditionKind::Goods:
        return QList<Condition>{quotedCondition(item, QStringLiteral("="), Equals, value, value, shown)};
    case ConditionKind::TreeTable: {
        // A code takes in the codes that begin with it: "01" gives "01%", which matches "01" and
        // "0102".
        const QString pattern = value + QLatin1Char('%');
        return QList<Condition>{quotedCondition(item, QStringLiteral("属于"), Like, pattern, pattern, shown)};
    }
    case ConditionKind::Text: {
        const QString pattern = QLatin1Char('%') + value + QLatin1Char('%');
        return QList<Condition>{quotedCondition(item, QStringLiteral("包含"), Like, pattern, pattern, shown)};
    }
    case ConditionKind::Number:
        // The operator is checked because it is pasted into the SQL, and ReadStoredCondition
        // passes in whatever character it finds in the stored text.
        if (!isNumber(value) || (op != QLatin1String("=") && op != QLatin1String("<") && op != QLatin1String(">")))
            return Outcome::failure(QStringLiteral("“") + value + QStringLiteral("”不是数字"));
        return QList<Condition>{{item.caption, op, shown, item.column + op + value, item.column, op, value.toDouble()}};
    case ConditionKind::Date: {
        // Both ends are required: with `to` left at its default the end date is invalid and the
        // call fails.
        const QDate start = dateOf(value), end = dateOf(to);
        if (!start.isValid() || !end.isValid())
            return Outcome::failure(QStringLiteral("日期不正确"));
        return QList<Condition>{dateCondition(item, true, start, value.trimmed()),
                                dateCondition(item, false, end, to.trimmed())};
    }
    }
    return Outcome::failure(QStringLiteral("未知的条件类型"));
}

std::optional<Condition> ReadStoredCondition(const ConditionItem &item, const QString &shown, const QString &text)
{
    // A longer column name may begin with this one: for DJ, "DJRQ = '1'" leaves "RQ = '1'", which
    // starts with no operator and is turned down below.
    if (!text.startsWith(item.column))
        return std::nullopt;
    const QString rest = text.mid(item.column.size());
    std::optional<Condition> read;
    if (item.kind == ConditionKind::Number) {
        // "SL>5" splits into ">" and "5"; MakeConditions refuses an operator or number that does
        // not fit.
        const QString op = rest.left(1);
        if (const auto made = MakeConditions(item, op, rest.mid(1), shown))
            read = made.value().first();
    } else if (item.kind == ConditionKind::Date) {
        const bool start = rest.startsWith(From);
        const std::optional<QString> value = unquoted(rest.mid(From.size()));
        // The time must suit the operator: " >= " goes with 00:00:00 and " <= " with 23:59:59,
        // otherwise the row is dropped.
        const QString time = start ? DayStart : DayEnd;
        if ((start || rest.startsWith(To)) && value && value->endsWith(time))
            if (const QDate day = dateOf(value->chopped(time.size())); day.isValid())
                read = dateCondition(item, start, day, shown);
    } else {
        const QString op = rest.startsWith(Like) ? Like : Equals;
        std::optional<QString> value = rest.startsWith(op) ? unquoted(rest.mid(op.size())) : std::nullopt;
        // Takes off just the wildcards MakeConditions adds again: for a text item "%ab%" becomes
        // "ab" and is built back to "%ab%". The size test keeps a single "%" from counting as both
        // ends.
        if (value && item.kind == ConditionKind::TreeTable && value->endsWith(QLatin1Char('%')))
            value = value->chopped(1);
        else if (value && item.kind == ConditionKind::Text && value->size() >= 2 && value->startsWith(QLatin1Char('%')) &&
                 value->endsWith(QLatin1Char('%')))
            value = value->mid(1, value->size() - 2);
        if (value)
            if (const auto made = MakeConditions(item, {}, *value, shown))
                read = made.value().first();
    }
    // This comparison also catches an operator that does not belong to the kind: a fixed-list row
    // with " like '01'" is rebuilt with " = '01'", differs and is dropped.
    if (!read || read->text != text)
        return std::nullopt;
    return read;
}

QString ConditionText(const QList<Condition> &conditions)
{
    QStringList texts;
    for (const Condition &condition : conditions)
        texts << condition.text;
    return texts.join(QStringLiteral(" and "));
}

ConditionSql ConditionQuery(const QList<Condition> &conditions)
{
    ConditionSql sql;
    QStringList parts;
    for (const Condition &condition : conditions) {
        // Numbered by position and not by column, so the two ends of a date range keep separate
        // values: "RQ >= :cx1 and RQ <= :cx2".
        const QString name = QStringLiteral("cx%1").arg(parts.size() + 1);
        parts << condition.column + condition.op + QLatin1Char(':') + name;
        sql.params.insert(name, condition.value);
    }
    sql.text = parts.join(QStringLiteral(" and "));
    return sql;
}

QList<ListEntry> FixedListEntries(const QString &values)
{
    QList<ListEntry> entries;
    QStringList parts = values.split(QLatin1Char(';'));
    // split gives at least one part even for an empty string, so there is something to remove.
    // "1-A;2-B;" yields two entries, "1-A;2-B" only the first.
    parts.removeLast(); // the text after the last ";"
    for (const QString &entry : parts) {
        // Later dashes stay in the name: "01-A-B" gives code "01" and name "A-B". Without a dash
        // the index is -1, so mid(0) takes the whole entry.
        const qsizetype dash = entry.indexOf(QLatin1Char('-'));
        entries.append({dash < 0 ? QString() : entry.left(dash), entry.mid(dash + 1)});
    }
    return entries;
}
