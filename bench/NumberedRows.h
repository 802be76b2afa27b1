#pragma once
// Filling a benchmark's tables in one statement: rows numbered i = 0 .. count-1 by a recursive
// series (SQLite) or generate_series (PostgreSQL), their values SQL over i.
#include "platform/db/Connection.h"

#include <QString>
#include <QtGlobal>

namespace bench {

// The eight-digit row number of row i ("00000042"), as SQL.
inline QString rowCodeSql(const db::Connection &c)
{
    return c.isSQLite() ? QStringLiteral("printf('%08d', i)") : QStringLiteral("lpad(i::text, 8, '0')");
}

// "insert ... select <select> from" the count numbered rows; stops the program when refused.
inline void insertNumberedRows(db::Connection &c, int count, const QString &insert, const QString &select)
{
    const QString series = c.isSQLite()
        ? QStringLiteral("with recursive n(i) as (select 0 union all select i+1 from n where i<%1) ").arg(count - 1)
        : QString();
    const QString from = c.isSQLite() ? QStringLiteral(" from n") : QStringLiteral(" from generate_series(0, %1) as g(i)").arg(count - 1);
    if (!c.exec(insert + QLatin1Char(' ') + series + QStringLiteral("select ") + select + from))
        qFatal("%s: %s", qPrintable(insert), qPrintable(c.lastError()));
}

} // namespace bench
