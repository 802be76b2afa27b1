// A table's rows through every table file form and back into a table of the same shape.
// The file forms sit below the data dictionary, so the table is the test's own.
#include "platform/files/AdoXml.h"
#include "platform/files/DatasetRecords.h"
#include "platform/files/DbfFile.h"
#include "platform/files/Workbook.h"
#include "platform/files/tests/PythonTools.h"
#include "testing/TestDb.h"
#include "testing/Taken.h"

#include <QtTest>

using namespace db;

namespace {

// The form is picked by the format name, and whatever is not dat, dbf or xlsx takes the two-step
// xls way at the end. Each branch ends in one bool, with the error text passed back through the
// same pointer, so roundTrip reports a failure alike for every form.
bool writeTable(const QString &format, const QString &path, const files::RecordSet &set, QString *error)
{
    if (format == "dat")
        return done(files::writeAdoXmlFile(path, set), error);
    if (format == "dbf")
        return done(files::writeDbfFile(path, set), error);
    if (format == "xlsx")
        return done(files::writeWorkbookFile(path, set, "Sheet1"), error);
    // Excel 97-2003 files are written by xlwt from what openpyxl reads of our .xlsx.
    const QString xlsx = path + ".xlsx";
    // The intermediate workbook lies beside the target, SRC.xls.xlsx for SRC.xls. The && keeps the
    // converter from running when the .xlsx was not written.
    return done(files::writeWorkbookFile(xlsx, set, "Sheet1"), error)
        && testing::runWorkbookTool("xlsx-to-xls", {xlsx, path}, nullptr, error);
}

// The counterpart of writeTable. Both Excel forms share the last call, and the sheet has to be
// asked for by the name writeTable gave it.
bool readTable(const QString &format, const QString &path, files::RecordSet &set, QString *error)
{
    if (format == "dat")
        return taken(files::readAdoXmlFile(path), set, error);
    if (format == "dbf")
        return taken(files::readDbfFile(path), set, error);
    return taken(files::readWorkbookFile(path, "Sheet1"), set, error);
}

} // namespace

// Every data row is one run of roundTrip for one database kind and one file format, eight in all.
// SRC goes to a file, the file into DST, and the two tables are then compared value by value.
class TestTableFiles : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        for (const char *format : {"xlsx", "xls", "dbf", "dat"}) {
            QTest::newRow(qPrintable(QStringLiteral("embedded %1").arg(format))) << int(SQLite) << QString(format);
            QTest::newRow(qPrintable(QStringLiteral("server %1").arg(format))) << int(PostgreSQL) << QString(format);
        }
    }
    void roundTrip()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, format);
        testing::TempDatabase temp(kind);
        auto c = temp.connect();
        // The two databases name the column type differently; timestamp(0) holds whole seconds.
        const QString dateType = kind == SQLite ? "DATETIME" : "timestamp(0)";
        for (const char *table : {"SRC", "DST"})
            QVERIFY(c->exec(QStringLiteral("create table %1 (BM varchar(10) not null primary key, MC varchar(40), SL integer, "
                                           "JE numeric(16,2), RQ %2, BZ varchar(20))").arg(table, dateType)));
        const QString insert = "insert into SRC values (:bm, :mc, :sl, :je, :rq, :bz)";
        // Chinese text, markup characters and a leading zero in the key: a form that took "01" for
        // a number would give back 1.
        QVERIFY(c->exec(insert, {{"bm", "01"}, {"mc", "可口可乐（罐装）"}, {"sl", 12}, {"je", 1234.56},
                                 {"rq", QDateTime(QDate(2026, 5, 1), QTime(0, 0))}, {"bz", "备注 & <说明>"}}));
        // Quotes, a negative integer, a fraction with no exact binary form and a null last column.
        QVERIFY(c->exec(insert, {{"bm", "02"}, {"mc", "Fanta \"橙味\""}, {"sl", -3}, {"je", 0.1},
                                 {"rq", QDateTime(QDate(1999, 12, 31), QTime(0, 0))}, {"bz", QVariant()}}));
        // Nulls in text, integer, decimal and date alike, so each form has to tell an absent value
        // from an empty string or zero.
        QVERIFY(c->exec(insert, {{"bm", "03"}, {"mc", QVariant()}, {"sl", QVariant()}, {"je", QVariant()},
                                 {"rq", QVariant()}, {"bz", "空"}}));

        Dataset source(c.get());
        QVERIFY(source.open("select * from SRC order by BM"));
        QTemporaryDir dir;
        const QString path = dir.filePath("SRC." + format);
        QString error;
        QVERIFY2(writeTable(format, path, files::toRecordSet(source), &error), qPrintable(error));

        files::RecordSet read;
        QVERIFY2(readTable(format, path, read, &error), qPrintable(error));
        Dataset target(c.get());
        QVERIFY(target.open("select * from DST"));
        // The records enter DST through an open dataset, and updateBatch has to succeed before DST
        // is read again below.
        files::appendRecords(read, target);
        QVERIFY2(target.updateBatch(), qPrintable(target.lastError()));

        Dataset copied(c.get());
        QVERIFY(copied.open("select * from DST order by BM"));
        // Both sides are now fresh query results, ordered by the key so that equal row numbers
        // mean the same record.
        QVERIFY(source.requery());
        // The count is checked first because the loop runs over the source's rows and reads the
        // same positions in the copy.
        QCOMPARE(copied.recordCount(), source.recordCount());
        for (int row = 0; row < source.recordCount(); ++row)
            for (int field = 0; field < source.fieldCount(); ++field)
                QVERIFY2(sameValue(copied.valueAt(row, field), source.valueAt(row, field)),
                         qPrintable(QStringLiteral("row %1 %2: %3 != %4").arg(row).arg(source.fieldInfo(field).name,
                                    copied.valueAt(row, field).toString(), source.valueAt(row, field).toString())));
    }
};

QTEST_GUILESS_MAIN(TestTableFiles)
#include "tst_tablefiles.moc"
