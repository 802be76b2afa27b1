/*
 * Turns one tab-separated file under KV_DATA_DIR into inserts on an account set, its first line
 * naming the columns.
 */
#include "testing/ShippedRows.h"
#include "testing/AccountSet.h"

#include <QFile>
#include <QtTest>

namespace testing {

void LoadShippedRows(AccountSet &set, const QString &table)
{
    QFile file(qEnvironmentVariable("KV_DATA_DIR") + QStringLiteral("/sharedata/") + table + QStringLiteral(".tsv"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList columns = lines.first().split(QLatin1Char('\t'));
    for (const QString &line : lines.mid(1)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        // A line with fewer cells than the header gives null for the missing columns, as value(i)
        // is then empty; cells past the header are ignored.
        QVariantMap row;
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns[i], cells.value(i).isEmpty() ? QVariant() : QVariant(cells.value(i)));
        set.insert(table, row);
    }
}

} // namespace testing
