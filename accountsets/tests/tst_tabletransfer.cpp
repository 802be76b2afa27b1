/*
 * Moves tables out to files and back in, and checks that the data survives, or that a refused
 * transfer leaves the database and the folder untouched. A test that transfers runs prepare() on a
 * new AccountSet, fills a few rows, calls ExportTables or writes a file by hand, changes the
 * database and then calls ImportTables. Rows are compared as text from rowsOf(), taken before and
 * after. Import returns the names of tables that had no file, so an empty list means that each
 * table was found. Several tests run once per database kind, as export and import must behave
 * alike on them.
 */
#include "accountsets/TableTransfer.h"
#include "core/DataModule.h"
#include "core/Registry.h"
#include "platform/files/AdoXml.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QDir>
#include <QTest>

namespace {

// Has to run before a transfer: it stores the shipped dictionary in GG_TB_ZB and GG_TB_MX and
// creates the default folder, which the tests also write their own files to. The mkpath call
// succeeds if the folder is already there.
void prepare(testing::AccountSet &set)
{
    VERIFY_OK(StoreDictionary(set.connection(), testing::ShippedDictionary(), "GG_TB_ZB", "GG_TB_MX"));
    QDir().mkpath(DefaultTransferFolder());
}

// The rows of the table as text, one line per row, in key order.
QStringList rowsOf(testing::AccountSet &set, const QString &sql)
{
    QStringList rows;
    set.connection().forEachRow(sql, {}, [&](const db::Row &row) {
        QStringList values;
        for (int i = 0; i < row.record().count(); ++i) {
            const QVariant v = row.value(i);
            // A null is written as a word so that it differs from an empty string, and a date gets
            // a fixed form down to the second, so a lost time of day shows up in the comparison.
            values << (v.isNull() ? "null" : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString("yyyy-MM-dd hh:mm:ss")
                                                                                 : v.toString());
        }
        rows << values.join('|');
    });
    return rows;
}

// The order by makes two readings comparable row by row, whatever order an import inserted the
// rows in.
const QString SalesRows = "select ID, RQ, DWMC, ZJE, LX, BZ from XSD_ZB order by ID";

// The two rows complement each other. X1 has a time with seconds, a two-digit fraction and no BZ;
// X2 has midnight, a full-width comma inside its text and no LX. Each therefore carries at least
// one null through the file.
void twoSales(testing::AccountSet &set)
{
    set.insert("XSD_ZB", {{"ID", "X1"}, {"RQ", QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15))}, {"DWMC", "客户甲（北京）"},
                          {"ZJE", 12.34}, {"LX", 3}});
    set.insert("XSD_ZB", {{"ID", "X2"}, {"RQ", QDateTime(QDate(2023, 12, 31), QTime(0, 0))}, {"DWMC", "乙"}, {"ZJE", 0.5}, {"BZ", "备注，含逗号"}});
}

} // namespace

class TestTableTransfer : public QObject {
    Q_OBJECT

private slots:
    void filePaths_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("format");
        // The expected path has a single slash whether or not the folder ends with one, and the
        // Xls format gives the extension xlsx.
        QTest::addColumn<QString>("path");
        QTest::newRow("dat") << "/srv/data" << int(TransferFormat::Dat) << "/srv/data/BM_SP.dat";
        QTest::newRow("dat, folder with slash") << "/srv/data/" << int(TransferFormat::Dat) << "/srv/data/BM_SP.dat";
        QTest::newRow("workbook") << "/srv/data" << int(TransferFormat::Xls) << "/srv/data/BM_SP.xlsx";
        QTest::newRow("dBASE") << "/srv/data" << int(TransferFormat::Dbf) << "/srv/data/BM_SP.dbf";
    }
    void filePaths()
    {
        QFETCH(QString, folder);
        QFETCH(int, format);
        QTEST(TransferFilePath(folder, "BM_SP", TransferFormat(format)), "path");
    }

    // Chinese text, a timed date, decimals and nulls come back as they were, in every format.
    void roundTrip_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("format");
        // Two database kinds times three formats make six rows, named for example "sqlite dat".
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (const auto &[format, name] : {std::pair{TransferFormat::Dat, "dat"}, {TransferFormat::Xls, "xlsx"}, {TransferFormat::Dbf, "dbf"}})
                QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite " : "postgresql ") + name)) << kind << int(format);
    }
    void roundTrip()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, format);
        testing::AccountSet set(kind);
        prepare(set);
        twoSales(set);
        const QStringList before = rowsOf(set, SalesRows);
        const QString folder = DefaultTransferFolder();
        VERIFY_OK(ExportTables(set.connection(), {"XSD_ZB"}, folder, TransferFormat(format)));
        // Spoils DWMC in both rows, so the comparison after the import can succeed only if the
        // values really came back from the file.
        QVERIFY(set.connection().exec("update XSD_ZB set DWMC = '改了'"));
        // The last argument chooses the mode: true replaces the contents of the table, false adds
        // the rows of the file to those present.
        const Result<QStringList> imported = ImportTables(set.connection(), {"XSD_ZB"}, folder, TransferFormat(format), true);
        VERIFY_OK(imported);
        QVERIFY(imported->isEmpty());
        QCOMPARE(rowsOf(set, SalesRows), before);

        // Adding the same rows again meets their keys: refused, nothing added.
        const Result<QStringList> added = ImportTables(set.connection(), {"XSD_ZB"}, folder, TransferFormat(format), false);
        QVERIFY(!added);
        QCOMPARE(rowsOf(set, SalesRows), before);
    }

    // The dBASE file keeps ten characters of a name; the column is found by them.
    void dbaseNamesFindTheirColumns()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        const QString sql = "select TableName, DisplayName from GG_TB_ZB where TableName = 'BM_SP'";
        const QStringList before = rowsOf(set, sql);
        // DisplayName has eleven characters, one more than the file keeps, while TableName with
        // nine fits whole. The import must match the shortened name to the full column.
        VERIFY_OK(ExportTables(set.connection(), {"GG_TB_ZB"}, DefaultTransferFolder(), TransferFormat::Dbf));
        // Clears the column first; had the import skipped the shortened name, the null would
        // remain and the comparison would fail.
        QVERIFY(set.connection().exec("update GG_TB_ZB set DisplayName = null"));
        VERIFY_OK(ImportTables(set.connection(), {"GG_TB_ZB"}, DefaultTransferFolder(), TransferFormat::Dbf, true));
        QCOMPARE(rowsOf(set, sql), before);
    }

    // A bad row in the second table of a replace leaves both tables as they were.
    void aBadRowLeavesEveryTableAsItWas_data() { testing::addKindRows(); }
    void aBadRowLeavesEveryTableAsItWas()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        set.insert("BM_JLDW", {{"BM", "01"}, {"MC", "个"}});
        twoSales(set);
        const QString folder = DefaultTransferFolder();
        VERIFY_OK(ExportTables(set.connection(), {"BM_JLDW"}, folder, TransferFormat::Dat));
        // Added after the export, so the file knows unit 01 alone. A replace that was not rolled
        // back would lose 02, and the comparison of units would show it.
        set.insert("BM_JLDW", {{"BM", "02"}, {"MC", "箱"}});
        files::RecordSet sales;
        sales.fields = {{"ID", files::FieldKind::String}, {"DWMC", files::FieldKind::String}};
        // Both rows carry the ID Y1, so the second one breaks the key of XSD_ZB while the file
        // itself is well formed.
        sales.rows = {{"Y1", "甲"}, {"Y1", "重复的单号"}};
        VERIFY_OK(files::writeAdoXmlFile(TransferFilePath(folder, "XSD_ZB", TransferFormat::Dat), sales));
        const QStringList units = rowsOf(set, "select BM, MC from BM_JLDW order by BM"), before = rowsOf(set, SalesRows);

        // BM_JLDW stands first in the list, so the failure comes in the table after it, and
        // undoing XSD_ZB alone would not be enough. The message has to name the table that failed.
        const Result<QStringList> imported = ImportTables(set.connection(), {"BM_JLDW", "XSD_ZB"}, folder, TransferFormat::Dat, true);
        QVERIFY(!imported);
        QVERIFY2(imported.message().contains("XSD_ZB"), qPrintable(imported.message()));
        QCOMPARE(rowsOf(set, "select BM, MC from BM_JLDW order by BM"), units);
        QCOMPARE(rowsOf(set, SalesRows), before);
    }

    // Logins, password digests and rights move only by the administrator's hand, either way.
    void credentialTablesAreTheAdministrators_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("employees") << "BM_YG";
        QTest::newRow("rights groups") << "BM_QXZ";
        QTest::newRow("system parameters") << "GG_XTBL";
    }
    void credentialTablesAreTheAdministrators()
    {
        QFETCH(QString, table);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        prepare(set);
        const QString folder = DefaultTransferFolder();
        const QString path = TransferFilePath(folder, table, TransferFormat::Dat);
        // Runs before the employee logs in, and succeeds. It leaves a valid file, so the import
        // below cannot be refused for want of one.
        VERIFY_OK(ExportTables(set.connection(), {table}, folder, TransferFormat::Dat));
        const int rows = set.scalar("select count(*) from " + table).toInt();
        // The login is given the entries SJIN, SJOUT and XT_InOut, so the refusals that follow
        // depend on the table and not on their absence.
        set.loginEmployee("0001", "收银员", "0001", {}, {}, {}, "'SJIN','SJOUT','XT_InOut'");
        const Result<QStringList> imported = ImportTables(set.connection(), {table}, folder, TransferFormat::Dat, true);
        QVERIFY(!imported);
        QVERIFY2(imported.message().contains("只有系统管理员(admin)才能导入"), qPrintable(imported.message()));
        QCOMPARE(set.scalar("select count(*) from " + table).toInt(), rows);
        // The earlier export left this file. It has to go, or its presence after the refused
        // export would prove nothing.
        QVERIFY(QFile::remove(path));
        // An ordinary table is listed ahead of the protected one. Its file must not appear either,
        // which shows that the whole list is checked before the first file is written.
        const Outcome exported = ExportTables(set.connection(), {"BM_JLDW", table}, folder, TransferFormat::Dat);
        QVERIFY(!exported);
        QVERIFY2(exported.message().contains("只有系统管理员(admin)才能导出"), qPrintable(exported.message()));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(TransferFilePath(folder, "BM_JLDW", TransferFormat::Dat)));
        set.loginAdmin();
    }

    // Files are read and checked before anything changes.
    void filesAreCheckedFirst_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no key column") << "keyless" << "没有数据表[BM_JLDW]的关键字段[BM]";
        QTest::newRow("not a recordset") << "text" << "BM_JLDW.dat";
        QTest::newRow("system data by an employee") << "system" << "只有系统管理员";
        QTest::newRow("more records than a worksheet holds") << "past the bound" << "文件超出了能够导入的范围，未导入任何数据：记录超过1048576条";
    }
    void filesAreCheckedFirst()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        testing::AccountSet set(db::SQLite);
        prepare(set);
        set.insert("BM_JLDW", {{"BM", "01"}, {"MC", "个"}});
        const QString folder = DefaultTransferFolder();
        // Gives the tables before and after BM_JLDW good files, so that the fault set up below is
        // what stops the import.
        VERIFY_OK(ExportTables(set.connection(), {"BM_ZY", "GG_SX"}, folder, TransferFormat::Dat));
        QFile file(TransferFilePath(folder, "BM_JLDW", TransferFormat::Dat));
        if (fault == "keyless") {
            files::RecordSet units;
            // The file has the column MC but not the key BM, without which its rows cannot be
            // identified.
            units.fields = {{"MC", files::FieldKind::String}};
            units.rows = {{"件"}};
            VERIFY_OK(files::writeAdoXmlFile(file.fileName(), units));
        } else if (fault == "text") {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("这不是数据文件");
            file.close();
        } else if (fault == "past the bound") { // the exported row, once more than the bound allows
            VERIFY_OK(ExportTables(set.connection(), {"BM_JLDW"}, folder, TransferFormat::Dat));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray exported = file.readAll();
            file.close();
            const qsizetype row = exported.indexOf("<z:row "), rowEnd = exported.indexOf('\n', row) + 1;
            // The table holds one row, so the export has one "<z:row " line, and row to rowEnd
            // spans it including its line break. It is replaced by 1048577 copies, one more than
            // the 1048576 allowed. All copies share the key 01, yet the expected message speaks of
            // the number of records, so the count is checked before keys can collide.
            exported.replace(row, rowEnd - row, exported.mid(row, rowEnd - row).repeated(1048577));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(exported);
            file.close();
        } else {
            // Here the file is good and the login changes instead: an employee with the entry SJIN
            // meets a list that is refused to anyone but the administrator.
            VERIFY_OK(ExportTables(set.connection(), {"BM_JLDW"}, folder, TransferFormat::Dat));
            set.loginEmployee("E01", "张三", "E01", {}, {}, {}, "'SJIN'");
        }
        // The faulty table is in the middle, so good files on either side do not let the import
        // through.
        const Result<QStringList> imported = ImportTables(set.connection(), {"BM_ZY", "BM_JLDW", "GG_SX"}, folder, TransferFormat::Dat, true);
        QVERIFY(!imported);
        QVERIFY2(imported.message().contains(reason), qPrintable(imported.message()));
        QCOMPARE(set.scalar("select count(*) from BM_JLDW").toInt(), 1);
    }

    void tablesWithoutAFileAreNamed()
    {
        testing::AccountSet set(db::SQLite);
        prepare(set);
        set.insert("BM_JLDW", {{"BM", "01"}, {"MC", "个"}});
        QTemporaryDir empty;
        // A missing file is no error: the call succeeds and returns the names in the order they
        // were asked for. Although replace is set, BM_JLDW keeps its row, because a table without
        // a file is not emptied.
        const Result<QStringList> imported = ImportTables(set.connection(), {"BM_JLDW", "BM_ZY"}, empty.path(), TransferFormat::Xls, true);
        VERIFY_OK(imported);
        QCOMPARE(imported.value(), QStringList({"BM_JLDW", "BM_ZY"}));
        QCOMPARE(set.scalar("select count(*) from BM_JLDW").toInt(), 1);
    }

    // Pictures have no cell in a workbook and no dBASE field: the export says so.
    void valuesAFormatCannotHoldStopTheExport_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("workbook") << int(TransferFormat::Xls);
        QTest::newRow("dBASE") << int(TransferFormat::Dbf);
    }
    void valuesAFormatCannotHoldStopTheExport()
    {
        QFETCH(int, format);
        testing::AccountSet set(db::SQLite);
        prepare(set);
        // The length is given explicitly: one byte 0x89 and eleven characters make 12. That first
        // byte is not text, so the value has to be handled as binary.
        set.insert("SP_PIC", {{"SPBM", "G1"}, {"XH", 1}, {"PIC", QByteArray("\x89PNG picture", 12)}});
        const Outcome exported = ExportTables(set.connection(), {"SP_PIC"}, DefaultTransferFolder(), TransferFormat(format));
        QVERIFY(!exported);
        QVERIFY2(exported.message().contains("数据表[SP_PIC]的字段[PIC]"), qPrintable(exported.message()));
        QVERIFY(!QFileInfo::exists(TransferFilePath(DefaultTransferFolder(), "SP_PIC", TransferFormat(format))));
        // The same row goes out in the Dat format, so it was the format and not the data that
        // stopped the export.
        VERIFY_OK(ExportTables(set.connection(), {"SP_PIC"}, DefaultTransferFolder(), TransferFormat::Dat));
    }

    // Identity values come with the rows; the server's next value lies beyond them.
    void identityValuesAreKept_data() { testing::addKindRows(); }
    void identityValuesAreKept()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        files::RecordSet log;
        // The file brings two columns of GG_LOG, and its IDs start at 41, well away from what a
        // new table would hand out itself.
        log.fields = {{"ID", files::FieldKind::Integer}, {"CONTENT", files::FieldKind::String}};
        log.rows = {{qlonglong(41), "甲"}, {qlonglong(42), "乙"}};
        VERIFY_OK(files::writeAdoXmlFile(TransferFilePath(DefaultTransferFolder(), "GG_LOG", TransferFormat::Dat), log));
        VERIFY_OK(ImportTables(set.connection(), {"GG_LOG"}, DefaultTransferFolder(), TransferFormat::Dat, true));
        QCOMPARE(rowsOf(set, "select ID, CONTENT from GG_LOG order by ID"), QStringList({"41|甲", "42|乙"}));
        // No ID is given, so the server picks one. In PostgreSQL a sequence does not advance when
        // rows bring their own values; unless the import moves it past 42, this row could get a
        // number that is too low.
        QVERIFY(set.connection().exec("insert into GG_LOG (CONTENT) values ('丙')"));
        QVERIFY(set.scalar("select ID from GG_LOG where CONTENT = '丙'").toInt() > 42);
    }
};

QTEST_MAIN(TestTableTransfer)
#include "tst_tabletransfer.moc"
