#pragma once
#include <QString>
#include <QStringList>

namespace db {

// SQL text with its ":name" parameters turned into positional "?" markers.
struct PositionalSql {
    QString text;
    QStringList names; // in order of appearance; a name may repeat
};

// Quoted strings, quoted identifiers, comments and "::" casts are left alone.
PositionalSql toPositional(const QString &sql);

// A column name as SQL text: a reserved word (the registry's "Default") in double quotes.
QString columnSql(const QString &name);

// The first table after "from" in a select, for writing a dataset's changes back.
QString firstTableOf(const QString &select);

// LIKE patterns made from typed text state their escape character, so that a typed backslash is
// matched as itself on both kinds (the server kind otherwise takes it as its default escape).
// likeEscapeSql() is the clause that follows the pattern: " escape '\'".
QString likeEscapeSql();
// Typed text as part of such a pattern: the escape character doubled; with wildcards false also
// "%" and "_" escaped, so they match only themselves.
QString likeText(const QString &typed, bool wildcards);

// The characters of the text in reverse order, as the SQL function reverse() gives them.
QString reversedText(const QString &text);

} // namespace db
