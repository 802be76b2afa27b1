/*
 * Fills gaps in a test database with hand-written table definitions, looked up by name in a static
 * hash and used only when the connection reports the table as absent.
 */
#include "testing/DocumentTables.h"
#include "testing/AccountSet.h"

#include <QHash>
#include <QtTest>

namespace testing {

namespace {

const QHash<QString, QString> &definitions()
{
    static const QHash<QString, QString> columns{
        {QStringLiteral("TJD_ZB"),
         QStringLiteral("ID varchar(30) not null primary key, RQ timestamp(0), ZDR varchar(20), BMBM varchar(10), "
                        "SSSJ1 timestamp(0), SSSJ2 timestamp(0), SH varchar(1)")},
        {QStringLiteral("TJD_MX"),
         QStringLiteral("ID varchar(30) not null, XH int not null, SPBM varchar(30), LSJ numeric(16,4), HYJ numeric(16,4), "
                        "primary key (ID, XH)")},
    };
    return columns;
}

} // namespace

void CreateDocumentTables(AccountSet &set, const QStringList &tables)
{
    db::Connection &connection = set.connection();
    for (const QString &table : tables) {
        if (connection.tableExists(table)) // the dictionary defines it
            continue;
        // QVERIFY2 returns from this function on failure, so the remaining tables are not created,
        // yet the calling test goes on unless it checks for the failure itself.
        QVERIFY2(definitions().contains(table), qPrintable(QStringLiteral("no test definition of ") + table));
        QVERIFY2(connection.exec(QStringLiteral("create table ") + table + QStringLiteral(" (") + definitions().value(table) + QLatin1Char(')')),
                 qPrintable(connection.lastError()));
    }
    // Makes the connection drop what it knew of the schema, which predates the tables just
    // created.
    connection.invalidateSchema();
}

} // namespace testing
