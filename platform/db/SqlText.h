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

} // namespace db
