// The database layer sits below the data dictionary: its tests make tables of their own, each shaped for the case.
#include "platform/files/AdoXml.h"
#include "platform/files/DatasetRecords.h"
#include "testing/TestDb.h"
#include "testing/Taken.h"

#include <QtTest>

using namespace db;

// Takes rows the whole way: query, record set, file, record set, dataset and a second table, once
// for each database kind fetched.
class TestDatasetRecords : public QObject {
    Q_OBJECT
private slots:
    // A table's rows through a ".dat" file into another table with partly other columns.
    void roundTripThroughDatFile_data() { testing::addKindRows(); }
    void roundTripThroughDatFile()
    {
        KV_FETCH_KIND(kind);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        const QString dateType = kind == SQLite ? "DATETIME" : "timestamp(0)";
        // EXTRA exists only in SRC, so the file brings a field that DST lacks, and appending must
        // pass over it.
        QVERIFY(c->exec("create table SRC (BM varchar(10) not null primary key, MC varchar(30), JE numeric(16,2), RQ " + dateType + ", EXTRA varchar(5))"));
        QVERIFY(c->exec("create table DST (BM varchar(10) not null primary key, MC varchar(30), JE numeric(16,2), RQ " + dateType + ")"));
        // The doubled quote is one quote in the stored text, which together with < and > has to
        // survive both SQL and XML.
        QVERIFY(c->exec("insert into SRC values ('01', '可口''可乐 <1.25L>', 12.5, :d, 'x')", {{"d", QDateTime(QDate(2026, 5, 1), QTime(10, 0))}}));
        // All columns but BM stay null, to show that null comes through as null.
        QVERIFY(c->exec("insert into SRC (BM) values ('02')"));

        Dataset source(c.get());
        QVERIFY(source.open("select * from SRC order by BM"));
        QTemporaryDir dir;
        const QString path = dir.filePath("SRC.dat");
        QString error;
        QVERIFY2(done(files::writeAdoXmlFile(path, files::toRecordSet(source)), &error), qPrintable(error));

        files::RecordSet read;
        QVERIFY2(taken(files::readAdoXmlFile(path), read, &error), qPrintable(error));
        Dataset target(c.get());
        QVERIFY(target.open("select * from DST"));
        files::appendRecords(read, target);
        // The queries below read DST itself, not the dataset, so the appended rows must have been
        // written by then.
        QVERIFY2(target.updateBatch(), qPrintable(target.lastError()));

        QCOMPARE(c->scalar("select MC from DST where BM='01'").toString(), QString("可口'可乐 <1.25L>"));
        QCOMPARE(c->scalar("select JE from DST where BM='01'").toDouble(), 12.5);
        // The database compares the time with a bound value, so the check does not depend on how a
        // kind returns its times.
        QCOMPARE(c->scalar("select count(*) from DST where RQ = :d", {{"d", QDateTime(QDate(2026, 5, 1), QTime(10, 0))}}).toInt(), 1);
        QVERIFY(c->scalar("select MC from DST where BM='02'").isNull());
    }
};

QTEST_GUILESS_MAIN(TestDatasetRecords)
#include "tst_datasetrecords.moc"
