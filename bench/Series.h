#pragma once
// Filling a benchmark's account set in bulk: statements that must succeed, and rows made in the
// database from a number series.
#include "bench/NumberedRows.h"
#include "platform/db/Connection.h"

#include <QtGlobal>

namespace bench {

inline void must(db::Connection &connection, const QString &sql, const db::Params &params = {})
{
    if (!connection.exec(sql, params))
        qFatal("%s: %s", qPrintable(sql), qPrintable(connection.lastError()));
}

// "insert into <table> (<columns>) select <values> from" the numbers 0 .. count - 1 as i.
inline void insertSeries(db::Connection &c, const QString &table, const QString &columns, const QString &values, int count)
{
    insertNumberedRows(c, count, QStringLiteral("insert into %1 (%2)").arg(table, columns), values);
}

// SQL of the code prefix + the number in eight digits.
inline QString code(const db::Connection &c, const QString &prefix, const QString &number)
{
    return c.isSQLite() ? QStringLiteral("'%1' || printf('%08d', %2)").arg(prefix, number)
                        : QStringLiteral("'%1' || lpad((%2)::text, 8, '0')").arg(prefix, number);
}

// SQL of a document date: one of the 28 first days of May 2024 at nine.
inline QString day(const db::Connection &c, const QString &number)
{
    return c.isSQLite() ? QStringLiteral("'2024-05-' || printf('%02d', 1 + (%1) % 28) || ' 09:00:00'").arg(number)
                        : QStringLiteral("timestamp '2024-05-01 09:00:00' + ((%1) % 28) * interval '1 day'").arg(number);
}

} // namespace bench
