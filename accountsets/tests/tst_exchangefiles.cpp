/*
 * Checks the exports of base data and business data by running them against a real account set and
 * reading the written file back. A test inserts its rows, calls ExportBaseData or
 * ExportBusinessData, then compares the returned memo or failure text and opens the file with the
 * helpers below. Which tables, columns and keys the file gets is decided by the set's dictionary,
 * so several tests change GG_TB_ZB or GG_TB_MX before exporting. The files lie in the shared
 * transfer folder, and ServerToday is a global that supplies the day for base data exports.
 */
#include "accountsets/ExchangeFiles.h"
#include "accountsets/TableTransfer.h"
#include "core/DataModule.h"
#include "core/HeadOffice.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QDate March1(2024, 3, 1);
const QDate March31(2024, 3, 31);

// The rows of a select on the file as text, one line per row.
QStringList fileRows(const QString &path, const QString &sql)
{
    // A failure to open or to select comes back as a one-entry list holding the message, so the
    // QCOMPARE of the caller prints the reason instead of an empty list.
    db::Connection file;
    if (const Outcome opened = OpenExchangeFile(file, path); !opened)
        return {opened.message()};
    QStringList rows;
    if (!file.forEachRow(sql, {}, [&](const db::Row &row) {
            QStringList values;
            // Columns are joined in the order of the select, so the expected strings depend on
            // that order: "select ID, SH" gives "X1|T".
            for (int i = 0; i < row.record().count(); ++i)
                values << row.value(i).toString();
            rows << values.join('|');
        }))
        return {file.lastError()};
    return rows;
}

bool fileHasTable(const QString &path, const QString &table)
{
    // False stands both for a table that is not there and for a file that does not open.
    db::Connection file;
    return OpenExchangeFile(file, path).ok() && file.tableExists(table);
}

QByteArray bytesOf(const QString &path)
{
    // An unreadable or missing file gives an empty array, so a caller comparing two results must
    // first make sure one of them is not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Noon is well inside the day; tests of a range's edge pass their own time.
QDateTime at(const QDate &day, const QTime &time = QTime(12, 0))
{
    return QDateTime(day, time);
}

// An approved sale of the day with two lines and one settlement row.
void sale(testing::AccountSet &set, const QString &id, const QDateTime &rq, const QString &approved = "T")
{
    set.insert("XSD_ZB", {{"ID", id}, {"RQ", rq}, {"SH", approved}, {"ZJE", 10}});
    // The lines get XH 1 and 2 with goods S1 and S2. Tests rely on exactly two lines and one
    // settlement row for each header.
    for (int xh = 1; xh <= 2; ++xh)
        set.insert("XSD_MX", {{"ID", id}, {"XH", xh}, {"SPBM", QString("S%1").arg(xh)}, {"SL", xh}});
    set.insert("XSD_JS", {{"ID", id}, {"XH", 1}, {"BM", "01"}, {"JSJE", 10}});
}

void setFlag(testing::AccountSet &set, const QString &table, const QString &flag)
{
    // QVERIFY leaves only this helper when the update fails. The test is then marked as failed,
    // but its own code runs on.
    QVERIFY(set.connection().exec("update GG_TB_ZB set UpDownFlag=:f where TableName=:t", {{"f", flag}, {"t", table}}));
}

// A table's rows in the set's dictionary (GG_TB_ZB, GG_TB_MX) without the table itself.
void dictionaryTable(testing::AccountSet &set, const QString &table, const QString &id, const QList<QStringList> &columns)
{
    // Each entry of columns must hold five strings in the order MC, LX, KD, XSW, AllowNull. The
    // third and fourth are turned into numbers, and XH counts from 1 in list order. The table
    // itself is not created in the set.
    set.insert("GG_TB_ZB", {{"TableName", table}, {"ID", id}, {"IsType", "1"}, {"DisplayName", "测试表"}});
    for (int i = 0; i < columns.size(); ++i)
        set.insert("GG_TB_MX", {{"TableName", table}, {"XH", i + 1}, {"MC", columns[i][0]}, {"LX", columns[i][1]},
                                {"KD", columns[i][2].toInt()}, {"XSW", columns[i][3].toInt()}, {"AllowNull", columns[i][4]}});
}

BusinessDataRequest businessRequest(const QStringList &tables, double ratio = 1)
{
    // The range is the whole of March 2024, given as days. With the default ratio of 1 all
    // documents that qualify are sent.
    return {DefaultBusinessDataFile("0101"), tables, March1, March31, false, ratio};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data fills the rows for
// the slot of the same name. Tests with a kind column repeat for each database kind, since the
// export reads from that kind of set.
class TestExchangeFiles : public QObject {
    Q_OBJECT

private slots:
    void fileTablesFollowTheSetsDictionary_data() { testing::addKindRows(); }
    void fileTablesFollowTheSetsDictionary()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // The shipped BM_WLDW: its key BM the one not-null column, a date DJRQ, an amount WLYE.
        for (const auto &[bm, wlye] : {std::pair{"A", "1.2345"}, std::pair{"B", "0"}, std::pair{"C", "-7.5"}})
            set.insert("BM_WLDW", {{"BM", bm}, {"MC", QString(QString("单位") + bm)}, {"DWLX", 1}, {"DJRQ", at(March31, QTime(23, 59, 59))},
                                   {"WLYE", wlye}, {"QY_FLAG", "T"}});

        const QString path = DefaultBaseDataFile();
        const ExchangeExport run = ExportBaseData(set.connection(), {path, {"BM_WLDW"}, false, ServerToday});
        QVERIFY2(run.ok(), qPrintable(run.failure));
        // The memo has one entry for the table with its row count, closed by an empty entry.
        QCOMPARE(run.memo, QStringList({"往来单位: 3 条", ""}));
        db::Connection file;
        VERIFY_OK(OpenExchangeFile(file, path));
        // The file's key comes from the not-null columns in the dictionary, here BM alone.
        QCOMPARE(file.primaryKey("BM_WLDW"), QStringList{"BM"});
        // Closed here because fileRows opens the same file through a connection of its own.
        file.close();
        QCOMPARE(fileRows(path, "select BM, DJRQ, WLYE from BM_WLDW order by BM"),
                 QStringList({"A|2024-03-31 23:59:59|1.2345", "B|2024-03-31 23:59:59|0", "C|2024-03-31 23:59:59|-7.5"}));

        // Without a not-null column the table has no key and cannot be made: no file at all. Every
        // shipped table has one, so this table is the test's own, in the set's dictionary only.
        dictionaryTable(set, "T_NOKEY", "9902", {{"MC", "varchar", "10", "0", "T"}});
        const QString other = DefaultTransferFolder() + "/other.db";
        const ExchangeExport refused = ExportBaseData(set.connection(), {other, {"T_NOKEY"}, false, ServerToday});
        QVERIFY2(refused.failure.startsWith("创建T_NOKEY失败！原因："), qPrintable(refused.failure));
        QVERIFY(!QFile::exists(other));
        // Hidden files are listed too, so a half-written file left beside the target would also
        // show up here. Only the file of the first export remains.
        QCOMPARE(QDir(DefaultTransferFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"BaseData.db"});
    }

    void documentsTakeTheirLinesBytheFlag_data()
    {
        // Each position of the flag switches one detail table: the first XSD_MX, the second
        // XSD_JS. So "1" takes the lines, "01" the settlement and "11" both.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("lines");
        QTest::addColumn<bool>("settlement");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " lines only")) << kind << "1" << true << false;
            QTest::newRow(qPrintable(name + " settlement only")) << kind << "01" << false << true;
            QTest::newRow(qPrintable(name + " both")) << kind << "11" << true << true;
        });
    }
    void documentsTakeTheirLinesBytheFlag()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, flag);
        QFETCH(bool, lines);
        QFETCH(bool, settlement);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // The flag must be in the dictionary before the export, which reads it from there.
        setFlag(set, "XSD_ZB", flag);
        sale(set, "X1", at(QDate(2024, 3, 9)));
        sale(set, "X2", at(QDate(2024, 4, 9))); // out of the range: none of its rows go

        const BusinessDataRequest request = businessRequest({"XSD_ZB"});
        const ExchangeExport run = ExportBusinessData(set.connection(), request);
        QVERIFY2(run.ok(), qPrintable(run.failure));
        QCOMPARE(run.memo, QStringList({"销售出库单: 1 条", ""}));
        QCOMPARE(fileRows(request.path, "select ID, SH from XSD_ZB"), QStringList{"X1|T"});
        // A detail table that is switched off is missing from the file altogether, not merely
        // empty.
        QCOMPARE(fileHasTable(request.path, "XSD_MX"), lines);
        QCOMPARE(fileHasTable(request.path, "XSD_JS"), settlement);
        if (lines)
            QCOMPARE(fileRows(request.path, "select ID, XH, SPBM from XSD_MX order by XH"), QStringList({"X1|1|S1", "X1|2|S2"}));
        if (settlement)
            QCOMPARE(fileRows(request.path, "select ID, JSJE from XSD_JS"), QStringList{"X1|10"});
        // The store's identity travels with its documents, and nothing else of its options.
        QCOMPARE(fileRows(request.path, "select StoreID from GG_XTBL"), QStringList{StoreIdentity(set.connection()).value()});
        db::Connection file;
        VERIFY_OK(OpenExchangeFile(file, request.path));
        QCOMPARE(file.tableColumns("GG_XTBL"), QStringList({"DWMC", "StoreID"}));
    }

    void headersOfTheRangeAndRatio_data()
    {
        // Each header is "ID|RQ|SH", split again in the test. The sent column lists the expected
        // IDs in ID order.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("headers"); // ID|RQ|SH
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("memo");
        testing::forEachKind([](int kind, const QString &name) {
            // Both days of the range count in full: X4 at the first second of March 1 and X1 at
            // the last second of March 31 go. X2 is one second too late, and X3 is inside the
            // range but not approved.
            QTest::newRow(qPrintable(name + " range bounds"))
                << kind << QStringList{"X1|2024-03-31 23:59:59|T", "X2|2024-04-01 00:00:00|T", "X3|2024-03-15 10:00:00|F", "X4|2024-03-01 00:00:00|T"}
                << 1.0 << QStringList{"X1", "X4"} << "销售出库单: 2 条";
            // Half of 3 is 1.5, cut down to 1 document. It is X2 of March 5, so the choice goes by
            // date and not by ID, and the memo then names the total and the ratio.
            QTest::newRow(qPrintable(name + " half of three is the earliest"))
                << kind << QStringList{"X1|2024-03-10 08:00:00|T", "X2|2024-03-05 08:00:00|T", "X3|2024-03-20 08:00:00|T"}
                << 0.5 << QStringList{"X2"} << "销售出库单: 1 条(共3 条，导出比例0.5)";
            // Half of 1 cuts down to 0, and in that case the ratio is dropped: the one document
            // goes and the memo has no ratio note.
            QTest::newRow(qPrintable(name + " half of one is none: all"))
                << kind << QStringList{"X1|2024-03-10 08:00:00|T"} << 0.5 << QStringList{"X1"} << "销售出库单: 1 条";
        });
    }
    void headersOfTheRangeAndRatio()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QStringList, headers);
        QFETCH(double, ratio);
        QFETCH(QStringList, sent);
        QFETCH(QString, memo);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        for (const QString &header : headers) {
            const QStringList parts = header.split('|');
            sale(set, parts[0], QDateTime::fromString(parts[1], "yyyy-MM-dd hh:mm:ss"), parts[2]);
        }
        const BusinessDataRequest request = businessRequest({"XSD_ZB"}, ratio);
        const ExchangeExport run = ExportBusinessData(set.connection(), request);
        QVERIFY2(run.ok(), qPrintable(run.failure));
        QCOMPARE(run.memo, QStringList({memo, ""}));
        QCOMPARE(fileRows(request.path, "select ID from XSD_ZB order by ID"), sent);
        // sale() gives each header two lines, so a line of a header that stayed behind would raise
        // this count.
        QCOMPARE(fileRows(request.path, "select count(*) from XSD_MX").value(0).toInt(), 2 * int(sent.size()));
    }

    void priceAdjustmentsAndRegistrations_data() { testing::addKindRows(); }
    void priceAdjustmentsAndRegistrations()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // With today at March 20 the price adjustments reach back seven days. T7 at the start of
        // March 13 goes, T8 one second earlier does not, T0 at the end of today still goes, and TN
        // is left out as not approved.
        ServerToday = QDate(2024, 3, 20);
        for (const auto &[id, rq, sh] : {std::tuple{"T7", at(QDate(2024, 3, 13), QTime(0, 0)), "T"},
                                         std::tuple{"T8", at(QDate(2024, 3, 12), QTime(23, 59, 59)), "T"},
                                         std::tuple{"T0", at(QDate(2024, 3, 20), QTime(23, 59, 59)), "T"},
                                         std::tuple{"TN", at(QDate(2024, 3, 18)), "F"}}) {
            set.insert("TJD_ZB", {{"ID", id}, {"RQ", rq}, {"SH", sh}});
            set.insert("TJD_MX", {{"ID", id}, {"XH", 1}, {"SPBM", "S1"}});
        }
        // Nothing ticked: the file still has the price adjustments' tables.
        const ExchangeExport base = ExportBaseData(set.connection(), {DefaultBaseDataFile(), {}, true, ServerToday});
        QVERIFY2(base.ok(), qPrintable(base.failure));
        QCOMPARE(base.memo, QStringList({"调价(促销)单: 2 条", ""}));
        QCOMPARE(fileRows(DefaultBaseDataFile(), "select ID from TJD_ZB order by ID"), QStringList({"T0", "T7"}));
        // The detail rows follow their headers: T8 and TN have a line each in the set, but neither
        // reaches the file.
        QCOMPARE(fileRows(DefaultBaseDataFile(), "select ID from TJD_MX order by ID"), QStringList({"T0", "T7"}));

        // The same path is exported again without price adjustments. The new file replaces the old
        // one as a whole, so TJD_ZB from the run before must be gone, and the memo has no entry,
        // not even an empty one.
        const ExchangeExport none = ExportBaseData(set.connection(), {DefaultBaseDataFile(), {}, false, ServerToday});
        QVERIFY2(none.ok(), qPrintable(none.failure));
        QVERIFY(none.memo.isEmpty());
        QVERIFY(!fileHasTable(DefaultBaseDataFile(), "TJD_ZB"));

        // Partners and cards are chosen by their own dates, DJRQ and FKRQ, within the same
        // full-day bounds as documents: W1 at the last second of March 31 goes, W2 one second
        // later does not.
        set.insert("BM_WLDW", {{"BM", "W1"}, {"MC", "三月登记"}, {"DJRQ", at(March31, QTime(23, 59, 59))}});
        set.insert("BM_WLDW", {{"BM", "W2"}, {"MC", "四月登记"}, {"DJRQ", at(QDate(2024, 4, 1), QTime(0, 0))}});
        set.insert("HY_CARD", {{"CARD", "C1"}, {"FKRQ", at(March1, QTime(0, 0))}});
        BusinessDataRequest request = businessRequest({});
        // No document table is asked for, so the rows in the file can only come from this switch.
        request.partnersAndCards = true;
        const ExchangeExport business = ExportBusinessData(set.connection(), request);
        QVERIFY2(business.ok(), qPrintable(business.failure));
        // Each of the two sections closes with its own empty entry.
        QCOMPARE(business.memo, QStringList({"往来单位: 1 条", "", "会员卡: 1 条", ""}));
        QCOMPARE(fileRows(request.path, "select BM from BM_WLDW"), QStringList{"W1"});
        QCOMPARE(fileRows(request.path, "select CARD from HY_CARD"), QStringList{"C1"});
    }

    // A failure at the second table leaves the file of the last export as it was, byte for byte.
    void failedExportKeepsTheEarlierFile_data()
    {
        QTest::addColumn<int>("kind");
        // The text is the expected start of the failure, and the test also picks its setup by it.
        QTest::addColumn<QString>("failure");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " table not made")) << kind << "创建T_NOKEY失败！原因：";
            QTest::newRow(qPrintable(name + " row not copied")) << kind << "导出失败！原因：";
        });
    }
    void failedExportKeepsTheEarlierFile()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, failure);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        set.insert("BM_SP", {{"BM", "001"}, {"MC", "商品一"}});
        const QString path = DefaultBaseDataFile();
        const ExchangeExport first = ExportBaseData(set.connection(), {path, {"BM_SP"}, false, ServerToday});
        QVERIFY2(first.ok(), qPrintable(first.failure));
        const QByteArray earlier = bytesOf(path);
        // bytesOf gives an empty array for an unreadable file, and two empty arrays would compare
        // as equal further down.
        QVERIFY(!earlier.isEmpty());

        QString second;
        if (failure.startsWith("创建")) {
            // No shipped table lacks a not-null column: the test's own, in the dictionary only.
            dictionaryTable(set, "T_NOKEY", "9902", {{"MC", "varchar", "10", "0", "T"}});
            second = "T_NOKEY";
        } else {
            // The dictionary holds a column not null that the goods table leaves empty.
            QVERIFY(set.connection().exec("update GG_TB_MX set AllowNull='F' where TableName='BM_JLDW' and MC='MC'"));
            // The row has no MC, while the file's table is now made with MC not null. The table is
            // created, and the failure comes only when this row is copied.
            set.insert("BM_JLDW", {{"BM", "ZZ9"}});
            second = "BM_JLDW";
        }
        // The set now differs from the first file. BM_SP stands first in the request, so a run
        // writing straight into the target would have changed it before the second table fails.
        set.insert("BM_SP", {{"BM", "002"}, {"MC", "商品二"}});
        const ExchangeExport failed = ExportBaseData(set.connection(), {path, {"BM_SP", second}, false, ServerToday});
        QVERIFY2(failed.failure.startsWith(failure), qPrintable(failed.failure));
        QCOMPARE(bytesOf(path), earlier);
        // The failed run must clear up after itself as well, hidden files included.
        QCOMPARE(QDir(DefaultTransferFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"BaseData.db"});
    }

    void pathChecks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure");
        // Blanks alone count as not filled in. A truly empty path column means something else
        // here: the test puts the default path in its place.
        QTest::newRow("empty") << "  " << "[导出数据文件]还没有填写！";
        QTest::newRow("typed folder missing") << "/no/such/folder/a.db" << "导出数据文件位置[/no/such/folder]不存在。请重新设置！";
        QTest::newRow("default folder made") << "" << "";
    }
    void pathChecks()
    {
        QFETCH(QString, path);
        QFETCH(QString, failure);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        // The folder is removed first, so the last row shows that the export makes the default
        // folder itself, while a missing folder typed by the operator is refused.
        QDir(DefaultTransferFolder()).removeRecursively();
        const ExchangeExport run = ExportBaseData(set.connection(), {path.isEmpty() ? DefaultBaseDataFile() : path, {}, false, ServerToday});
        QCOMPARE(run.failure, failure);
        // pathChecked tells a caller whether the export got past the path checks, and it stays
        // false for both refusals.
        QCOMPARE(run.pathChecked, failure.isEmpty());
        QCOMPARE(QFile::exists(DefaultBaseDataFile()), failure.isEmpty());
    }
};

// The class with Q_OBJECT is declared in a source file, so the moc output has to be included below
// it.
QTEST_MAIN(TestExchangeFiles)
#include "tst_exchangefiles.moc"
