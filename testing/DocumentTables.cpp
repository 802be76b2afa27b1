#include "testing/DocumentTables.h"
#include "testing/AccountSet.h"

#include <QHash>
#include <QtTest>

namespace testing {

namespace {

// Receipts, payments and write-offs: the columns the settlement history reads.
const QString SettlingHeader = QStringLiteral(
    "ID varchar(30) not null primary key, RQ timestamp(0), JBRMC varchar(20), BZ varchar(250), SH varchar(1)");
const QString SettlingLine = QStringLiteral(
    "ID varchar(30) not null, XH int not null, DJLX varchar(10), DJID varchar(30), XJS numeric(16,4), primary key (ID, XH)");

// Other receipts and issues: the columns the borrowed-goods and lent-goods lists read.
const QString LoanHeader = QStringLiteral(
    "ID varchar(30) not null primary key, RQ timestamp(0), DWMC varchar(50), BMBM varchar(10), BMMC varchar(50), "
    "CKBM varchar(10), JBRMC varchar(20), BZ varchar(250), SH varchar(1), LX varchar(1)");
const QString LoanLine = QStringLiteral("ID varchar(30) not null, XH int not null, SPBM varchar(30), SL numeric(16,4), primary key (ID, XH)");

const QHash<QString, QString> &definitions()
{
    static const QHash<QString, QString> columns{
        {QStringLiteral("TJD_ZB"),
         QStringLiteral("ID varchar(30) not null primary key, RQ timestamp(0), ZDR varchar(20), BMBM varchar(10), "
                        "SSSJ1 timestamp(0), SSSJ2 timestamp(0), SH varchar(1)")},
        {QStringLiteral("TJD_MX"),
         QStringLiteral("ID varchar(30) not null, XH int not null, SPBM varchar(30), LSJ numeric(16,4), HYJ numeric(16,4), "
                        "primary key (ID, XH)")},
        {QStringLiteral("SKD_ZB"), SettlingHeader},
        {QStringLiteral("SKD_MX"), SettlingLine},
        {QStringLiteral("FKD_ZB"), SettlingHeader},
        {QStringLiteral("FKD_MX"), SettlingLine},
        {QStringLiteral("HXD_ZB"), SettlingHeader},
        {QStringLiteral("HXD_MX"), SettlingLine},
        {QStringLiteral("ORD_ZB"), LoanHeader},
        {QStringLiteral("ORD_MX"), LoanLine},
        {QStringLiteral("OCD_ZB"), LoanHeader},
        {QStringLiteral("OCD_MX"), LoanLine},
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
        QVERIFY2(definitions().contains(table), qPrintable(QStringLiteral("no test definition of ") + table));
        QVERIFY2(connection.exec(QStringLiteral("create table ") + table + QStringLiteral(" (") + definitions().value(table) + QLatin1Char(')')),
                 qPrintable(connection.lastError()));
    }
    connection.invalidateSchema();
}

} // namespace testing
