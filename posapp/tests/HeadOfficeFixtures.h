#pragma once
// What the tests of the store's exchange with the head office share: rows put into either side
// and the values read back.
#include "platform/db/Connection.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>
#include <QtTest>

namespace headoffice {

inline void put(db::Connection &connection, const QString &table, const QVariantMap &values)
{
    QStringList columns, markers;
    for (auto it = values.begin(); it != values.end(); ++it) {
        columns << it.key();
        markers << QLatin1Char(':') + it.key();
    }
    QVERIFY2(connection.exec(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(','), markers.join(',')), values),
             qPrintable(connection.lastError()));
}

// The date days from today at the time ("10:00:00"), as date-time text.
inline QString dayAt(int days, const char *time)
{
    return QDate::currentDate().addDays(days).toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time);
}

inline QString todayAt(const char *time)
{
    return dayAt(0, time);
}

inline double number(db::Connection &connection, const QString &sql, const db::Params &params = {})
{
    return connection.scalar(sql, params).toDouble();
}

} // namespace headoffice
