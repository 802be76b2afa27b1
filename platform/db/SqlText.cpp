/*
 * Helpers that work on SQL as plain text, with no parser and no connection. toPositional walks a
 * statement once from left to right, copying it through while it swaps each named parameter for a
 * marker, so names[k] belongs to the k-th marker it writes. The LIKE helpers go together: a
 * pattern built with likeText needs the clause from likeEscapeSql after it, as both rely on
 * LikeEscape.
 */
#include "platform/db/SqlText.h"

#include <algorithm>

#include <QRegularExpression>

namespace db {
namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Index just past the quoted run that starts at i (a doubled quote stays inside).
qsizetype skipQuoted(const QString &sql, qsizetype i)
{
    const QChar quote = sql[i];
    for (++i; i < sql.size(); ++i) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    // No closing quote was found: the run reaches the end of the text, and the caller copies the
    // rest unchanged.
    return i;
}

} // namespace

PositionalSql toPositional(const QString &sql)
{
    PositionalSql out;
    out.text.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = skipQuoted(sql, i);
            out.text += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = sql.size();
            out.text += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char(':')) {
            // Both colons are taken at once; singly, the second one in "a::int" would start a
            // parameter named int.
            out.text += QStringLiteral("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && isNameStart(sql[i + 1])
                   && (i == 0 || !isNameChar(sql[i - 1]))) {
            // A colon straight after a name character, as in "a:b", does not get here and is
            // copied as it is.
            qsizetype end = i + 1;
            while (end < sql.size() && isNameChar(sql[end]))
                ++end;
            out.names << sql.mid(i + 1, end - i - 1);
            out.text += QLatin1Char('?');
            i = end;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

QString columnSql(const QString &name)
{
    static const QStringList reserved = {"default", "order", "group", "user", "table", "select", "where", "from",
                                         "check", "primary", "references", "column", "constraint", "range"};
    // Only the lookup is in lower case: "Order" is found as order and comes back quoted with its
    // capital.
    return reserved.contains(name.toLower()) ? QLatin1Char('"') + name + QLatin1Char('"') : name;
}

QString firstTableOf(const QString &select)
{
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = from.match(select);
    // A null string when no "from" is followed by a plain name.
    return match.hasMatch() ? match.captured(1) : QString();
}

namespace {
const QChar LikeEscape = QLatin1Char('\\');
}

QString likeEscapeSql()
{
    return QStringLiteral(" escape '") + LikeEscape + QLatin1Char('\'');
}

QString likeText(const QString &typed, bool wildcards)
{
    QString pattern;
    pattern.reserve(typed.size());
    for (const QChar c : typed) {
        // With wildcards false "5%" becomes "5\%"; with true it stays "5%".
        if (c == LikeEscape || (!wildcards && (c == QLatin1Char('%') || c == QLatin1Char('_'))))
            pattern += LikeEscape;
        pattern += c;
    }
    return pattern;
}

QString reversedText(const QString &text)
{
    // Reversed by code point, since reversing UTF-16 units would swap the halves of a surrogate
    // pair.
    QList<uint> characters = text.toUcs4();
    std::reverse(characters.begin(), characters.end());
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), characters.size());
}

} // namespace db
