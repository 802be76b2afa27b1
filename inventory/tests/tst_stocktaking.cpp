// Rules of the stocktake on both database kinds: goods put on the preparation sheet by scans, the
// counting device's workbook, the sheet's save (with another workstation at the same sheet) and
// the goods nobody counted.
#include "inventory/Stocktaking.h"
#include "inventory/StockDocuments.h"
#include "purchasing/PurchaseRules.h"

#include "core/DataModule.h"
#include "platform/files/Workbook.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTemporaryDir>
#include <QtTest>
#include <thread>

namespace {

// The shipped department 01 and its warehouse 010101.
const QString Dept = QStringLiteral("01");
// The warehouse code begins with the department's. Stock rows, sheet rows and the department bin
// are written under this pair, and every test runs against it.
const QString Warehouse = QStringLiteral("010101");

// Adds the "kind" column with one row for each database kind, so a test whose data slot calls this
// runs once on SQLite and once on PostgreSQL. The test body reads the value back with
// KV_FETCH_KIND before it builds its fixture.
void addKindRows()
{
    QTest::addColumn<int>("kind");
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        QTest::newRow(kind == db::SQLite ? "sqlite" : "postgresql") << kind;
}

// Goods A and B (category 01), N with a 13-digit barcode (category 02), D disabled; A also has the
// extra barcode "EXTRA-A" and a department bin "S9" in the warehouse.
struct Fixture {
    // The account set is created first, then the goods, then the two rows that refer to goods A.
    // No stock and no sheet rows are written here: each test adds its own with stock() and
    // sheetRow(), so goods without a stock row stay possible.
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        goods("A", "690A", "可乐", "0101", "A1", "T");
        goods("B", "690B", "雪碧", "0102", "A2", "T");
        goods("N", "6901234567890", "矿泉水", "02", "B1", "T");
        goods("D", "690D", "停用品", "02", "B2", "F");
        set.insert("SP_YPDM", {{"SPTM", "EXTRA-A"}, {"SPBM", "A"}});
        set.insert("SP_HWBH", {{"BMBM", Dept}, {"CKBM", Warehouse}, {"SPBM", "A"}, {"HWBH", "S9"}});
    }
    void goods(const QString &code, const QString &barcode, const QString &name, const QString &category,
               const QString &bin, const QString &enabled)
    {
        // JP is filled as "JP" plus the code, in capitals. The scan of "jpa" relies on this: it
        // has to reach goods A through this column although the case differs.
        set.insert("BM_SP", {{"BM", code}, {"TM", barcode}, {"MC", name}, {"JP", QString("JP" + code)}, {"LB", category},
                             {"JLDW", "瓶"}, {"HWBH", bin}, {"QY_FLAG", enabled}});
    }
    // Writes one stock row with KCSL and KYSL equal. Value and cost are independent arguments, so
    // the caller keeps them consistent, as in stock("A", 10, 50, 5), where 10 pieces at 5 are
    // worth 50. Left out, both are zero.
    void stock(const QString &code, double quantity, double value = 0, double cost = 0)
    {
        set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", Warehouse}, {"SPBM", code}, {"KCSL", quantity}, {"KYSL", quantity},
                                {"KCJE", value}, {"CBJJ", cost}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
    }
    // Writes straight into the stored sheet, past scans and saves. XH stays 1 for every row, and
    // nothing merges a second row of the same goods, which is how a test gets one goods item on
    // two rows.
    void sheetRow(const QString &code, double count)
    {
        set.insert("PDD_FB", {{"CKBM", Warehouse}, {"XH", 1}, {"SPBM", code}, {"SPMC", code}, {"SPSL", count}});
    }
    // The stored sheet's goods and counts in their order.
    QStringList stored()
    {
        // Reads through the fixture's connection from the table itself, so changes that a sheet
        // still holds unsaved do not show. A failed query leaves the list short, and the
        // comparison in the test then reports it.
        QStringList rows;
        (void)set.connection().forEachRow("select XH, SPBM, SPSL, CKBM from PDD_FB order by XH, ID", {}, [&](const db::Row &row) {
            rows << QString("%1 %2 %3 %4").arg(row.value(0).toInt()).arg(row.value(1).toString()).arg(row.value(2).toDouble())
                        .arg(row.value(3).toString());
        });
        return rows;
    }
    testing::AccountSet set;
};

// The sheet's goods and counts as the window shows them.
QStringList shown(db::Dataset &sheet)
{
    // Walks by record number from 1 and leaves the cursor on the last row. A test that reads
    // single fields afterwards has to position the sheet again, as the scan test does with
    // first().
    QStringList rows;
    for (int row = 1; row <= sheet.recordCount(); ++row) {
        sheet.setRecNo(row);
        rows << sheet["SPBM"].asString() + " " + QString::number(sheet["SPSL"].asFloat());
    }
    return rows;
}

// A scan of the barcode box; false unless the text names one goods item.
bool putScanned(db::Dataset &sheet, const QString &text)
{
    db::Dataset goods(sheet.connection());
    // The extra barcodes are asked first. "EXTRA-A" gives the code "A", and the goods are then
    // opened by that code in ExtraBarcode mode; a text without an extra barcode gives an empty
    // code and is itself looked up as ScannedText.
    const QString code = ExtraBarcodeGoods(*sheet.connection(), text);
    const SheetGoodsMode mode = code.isEmpty() ? SheetGoodsMode::ScannedText : SheetGoodsMode::ExtraBarcode;
    // Exactly one goods record is required before the sheet is touched, so an unknown or ambiguous
    // text leaves the sheet as it was and yields false.
    if (!OpenSheetGoods(goods, code.isEmpty() ? text : code, mode) || goods.recordCount() != 1)
        return false;
    PutGoodsOnSheet(sheet, goods, mode, Dept, Warehouse);
    return true;
}

// Each count line as "goods book count gain price amount stock-value selected", "-" for empty.
QStringList countLines(db::Dataset &lines)
{
    // Null and zero are kept apart: null prints as "-" and zero as "0". The expected lines depend
    // on this, because an empty gain and a gain of 0 are different results.
    const auto number = [&](const char *field) {
        return lines[field].isNull() ? QString("-") : QString::number(lines[field].asFloat());
    };
    QStringList shown;
    for (lines.first(); !lines.eof(); lines.next())
        shown << QStringList{lines["SPBM"].asString(), number("ZMSL"), number("SPSL"), number("SL"), number("DJ"),
                             number("JE"), number("KCJE"), lines["FLAG"].asString()}.join(' ');
    return shown;
}

// A count sheet of the department and warehouse, saved as the window's silent save does.
struct CountSheet {
    // Opens header and lines by the document number. When no such document is stored, a header
    // record with the unapproved state "F", the department, warehouse and employee is appended and
    // posted into the dataset only; the database gets it at the save, which the refused save of
    // "P3" shows.
    CountSheet(db::Connection &c, const QString &id) : header(&c), lines(&c)
    {
        const db::Params params{{"ID", id}};
        QVERIFY(header.open("select * from PDD_ZB where ID=:ID", params));
        QVERIFY(lines.open("select * from PDD_MX where ID=:ID order by XH", params));
        if (!header.isEmpty())
            return;
        QVERIFY(header.append());
        header["ID"].setValue(id);
        header["SH"].setValue("F");
        header["BMBM"].setValue(Dept);
        header["CKBM"].setValue(Warehouse);
        header["JBRBM"].setValue("E1");
        QVERIFY(header.post());
    }
    // Three steps in a fixed order: the lines are checked, the totals recalculated from them, and
    // the document written. A failed step returns its own message before the write. Pass isNew as
    // false once the document has been stored, as the second save of "P2" does.
    Outcome saveSilently(bool isNew = true)
    {
        if (const Outcome checked = CheckStockLines(CountSheetKind(), header, lines); !checked)
            return checked;
        if (const Outcome totals = RecalcStockTotals(CountSheetKind(), header, lines); !totals)
            return totals;
        return SaveStockDocument(*header.connection(), CountSheetKind(), header, lines, isNew).outcome();
    }
    // With approving true the sheet's differences go into the stock, with false they are taken
    // back. With verify on, approval also requires that the book quantity on a line still equals
    // the quantity on hand.
    Outcome post(bool approving, bool verify = true)
    {
        return PostStockDocument(*header.connection(), CountSheetKind(), header, lines, Dept, approving, verify);
    }
    db::Dataset header, lines;
};

void scan(db::Dataset &sheet, const QString &text)
{
    // A failure here is recorded with the scanned text, but the macro returns only from this
    // helper. The calling test goes on, and its next comparison may fail as a consequence.
    QVERIFY2(putScanned(sheet, text), qPrintable(text));
}

// A device workbook of Sheet1 (titles, then the rows as given: barcode, quantity cell).
QString deviceFile(const QTemporaryDir &dir, const QList<QVariantList> &rows)
{
    files::RecordSet set;
    set.fields = {{"条码"}, {"数量"}};
    for (const QVariantList &row : rows)
        set.rows.append(row);
    // The name is fixed, so a second call with the same directory writes to the same path. A
    // failed write only gives a warning; the path is returned all the same and the reading side
    // then fails on it.
    const QString path = dir.filePath("device.xlsx");
    if (const Outcome written = files::writeWorkbookFile(path, set, "Sheet1"); !written)
        qWarning("%s", qPrintable(written.message()));
    return path;
}

} // namespace

// Qt Test pairs each slot ending in _data with the test of the same name and runs the test once
// per row. Each run on a database builds its own Fixture, so no test depends on rows left behind
// by another.
class TestStocktaking : public QObject {
    Q_OBJECT
private slots:
    void scansCountOneRowPerGoods_data() { addKindRows(); }
    void scansCountOneRowPerGoods()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        db::Dataset sheet(&f.set.connection());
        QVERIFY(OpenStocktakeSheet(sheet, Warehouse));
        // The first four texts all lead to goods A: its barcode, its code, its JP text in lower
        // case and its extra barcode. They make one row with count 4, and "690B" makes the second
        // row with count 1.
        for (const char *text : {"690A", "A", "jpa", "EXTRA-A", "690B"})
            scan(sheet, text);
        QCOMPARE(shown(sheet), (QStringList{"A 4", "B 1"}));
        sheet.first();
        QCOMPARE(sheet["HWBH"].asString(), QString("S9")); // the department's bin before the goods' own
        QCOMPARE(sheet["XH"].asInteger(), 1);
        sheet.last();
        QCOMPARE(sheet["HWBH"].asString(), QString("A2"));
        QCOMPARE(sheet["XH"].asInteger(), 2);

        // Disabled goods are not found by a scan; a picked code goes onto the current row, uncounted.
        db::Dataset goods(&f.set.connection());
        QVERIFY(OpenSheetGoods(goods, "690D", SheetGoodsMode::ScannedText));
        QVERIFY(goods.isEmpty());
        // A picked code fills the row the cursor is on, so an empty row is appended for it first.
        // The count of three below is the two scanned rows plus this one; the pick itself adds
        // none.
        QVERIFY(sheet.append());
        QVERIFY(OpenSheetGoods(goods, "N", SheetGoodsMode::PickedCode));
        PutGoodsOnSheet(sheet, goods, SheetGoodsMode::PickedCode, Dept, Warehouse);
        QCOMPARE(sheet["SPBM"].asString(), QString("N"));
        QVERIFY(sheet["SPSL"].isNull());
        QCOMPARE(sheet.recordCount(), 3);
        // Both results follow count - 1 + typed: the 1 that the scan put there is replaced by the
        // typed quantity. So 1 - 1 + 12 = 12, and with 12 counted before the scan 13 - 1 + 12 =
        // 24.
        COMPARE_EXACT(CountAfterQuantityBox(1, 1, 12), 12.0); // a scanned row takes the typed count
        COMPARE_EXACT(CountAfterQuantityBox(13, 1, 12), 24.0);
    }

    void deviceFileRows_data()
    {
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<QList<DeviceCount>>("counts");
        // A quantity cell that is empty, zero or not a number counts as one piece, while the text
        // "2.5" is read as a number. Rows of the same barcode stay separate at this stage; they
        // are summed only by the import.
        QTest::newRow("quantities") << QList<QVariantList>{{"690A", {}}, {"690A", 5.0}, {"690B", 0.0}, {"690B", "两个"}, {"690A", "2.5"}}
                                    << QList<DeviceCount>{{"690A", 1}, {"690A", 5}, {"690B", 1}, {"690B", 1}, {"690A", 2.5}};
        // A spreadsheet may hold a barcode as a number. It has to come back as its 13 plain
        // digits, without exponent or decimals, or no goods would match it.
        QTest::newRow("number barcode") << QList<QVariantList>{{6901234567890.0, 3.0}}
                                        << QList<DeviceCount>{{"6901234567890", 3}};
        // Rows with an empty or blank barcode are passed over even though they carry a quantity. A
        // negative quantity is kept as it is, unlike zero, which becomes 1.
        QTest::newRow("no barcode passed over") << QList<QVariantList>{{{}, 4.0}, {" ", 4.0}, {"690B", -2.0}}
                                                << QList<DeviceCount>{{"690B", -2}};
    }
    void deviceFileRows()
    {
        QFETCH(QList<QVariantList>, rows);
        QFETCH(QList<DeviceCount>, counts);
        QTemporaryDir dir;
        const Result<QList<DeviceCount>> read = ReadCountingDeviceFile(deviceFile(dir, rows));
        VERIFY_OK(read.outcome());
        QCOMPARE(read.value(), counts);
    }

    void deviceFileOfOtherKinds()
    {
        // An Excel 97-2003 workbook (made by another program): its Sheet1 holds codes and names.
        const Result<QList<DeviceCount>> xls = ReadCountingDeviceFile(qEnvironmentVariable("KV_SOURCE_DIR") + "/testing/fuzz/corpus/xls/xlwt.xls");
        VERIFY_OK(xls.outcome());
        // The second column of this file holds names, not numbers, so the quantity falls back to
        // 1. The code "001" keeps its leading zeros. value(0) gives an empty entry instead of an
        // assertion when nothing was read.
        QCOMPARE(xls.value().value(0), (DeviceCount{"001", 1}));
        // A damaged file and a workbook without Sheet1 are refused with the reader's text.
        QTemporaryDir dir;
        QFile damaged(dir.filePath("damaged.xls"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x7f'));
        damaged.close();
        QVERIFY(!ReadCountingDeviceFile(damaged.fileName()).message().isEmpty());
        // This workbook is written without error and has a barcode row, so the missing sheet name
        // alone is what the reader has to refuse.
        files::RecordSet other;
        other.fields = {{"条码"}};
        other.rows = {{"690A"}};
        VERIFY_OK(files::writeWorkbookFile(dir.filePath("other.xlsx"), other, "盘点"));
        QVERIFY(!ReadCountingDeviceFile(dir.filePath("other.xlsx")).message().isEmpty());
    }

    void deviceImport_data() { addKindRows(); }
    void deviceImport()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        db::Dataset sheet(&f.set.connection());
        QVERIFY(OpenStocktakeSheet(sheet, Warehouse));
        // The stored sheet starts with B counted once. This row makes visible that an import
        // replaces the window's rows instead of adding to them: B is 1 afterwards, not 2.
        scan(sheet, "690B");
        VERIFY_OK(SaveStocktakeSheet(sheet, Warehouse));
        const QList<DeviceCount> counts{{"690A", 1}, {"690A", 5}, {"690B", 1}, {"EXTRA-A", 2}, {"6901234567890", 1}, {"690D", 3}};
        VERIFY_OK(ImportDeviceCounts(sheet, counts, Dept, Warehouse));
        // A is 1 + 5 from its barcode plus 2 from "EXTRA-A", so 8. The rows stand in the order in
        // which the goods first occur in the device's list.
        QCOMPARE(shown(sheet), (QStringList{"A 8", "B 1", "N 1", "D 3"})); // disabled goods taken too
        QCOMPARE(f.stored(), QStringList{"1 B 1 010101"});                  // until saved

        // A barcode no goods has stops the import on its row; the rows before stay in the window only.
        const Outcome stopped = ImportDeviceCounts(sheet, {{"690A", 1}, {"690B", 2}, {"NOPE", 1}, {"690D", 1}}, Dept, Warehouse);
        QCOMPARE(stopped.message(), QString("[NOPE],该条码无符合条件的商品与之对应！"));
        // The second import again starts from an empty window, so A is 1 and not 9. It stops at
        // "NOPE", and the "690D" after it is never reached.
        QCOMPARE(shown(sheet), (QStringList{"A 1", "B 2"}));
        QCOMPARE(f.stored(), QStringList{"1 B 1 010101"});
    }

    void saveRenumbersAndKeepsOthersRows_data() { addKindRows(); }
    void saveRenumbersAndKeepsOthersRows()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        db::Dataset here(&f.set.connection());
        QVERIFY(OpenStocktakeSheet(here, Warehouse));
        for (const char *text : {"690A", "690B", "6901234567890"})
            scan(here, text);
        here.setRecNo(2);
        here.edit();
        here["SPBM"].setValue(QString()); // the goods code cleared: dropped at the save
        QVERIFY(here.post());
        // This appended row is left without goods and without a post, as when someone leaves the
        // window on a fresh line. The save has to drop it together with row 2.
        QVERIFY(here.append());
        VERIFY_OK(SaveStocktakeSheet(here, Warehouse));
        // Of the three scanned rows the second is gone, so N moves from number 3 to 2 and the
        // stored numbers have no gap.
        QCOMPARE(f.stored(), (QStringList{"1 A 1 010101", "2 N 1 010101"}));
        QVERIFY(!here.hasUnsavedChanges());

        // A second workstation at the same sheet: each writes only its own changes.
        const std::unique_ptr<db::Connection> other = f.set.database().connect();
        // A separate connection with its own dataset stands for the other workstation. Both sheets
        // hold their own copy of the rows and meet only in the database.
        db::Dataset there(other.get());
        QVERIFY(OpenStocktakeSheet(there, Warehouse));
        scan(there, "690B");
        scan(here, "690A");
        VERIFY_OK(SaveStocktakeSheet(there, Warehouse));
        VERIFY_OK(SaveStocktakeSheet(here, Warehouse));
        // The first save added B as row 3; the second knows nothing of B, raises A to 2 and leaves
        // B alone. Had a save rewritten the whole sheet, B would be lost here.
        QCOMPARE(f.stored(), (QStringList{"1 A 2 010101", "2 N 1 010101", "3 B 1 010101"}));

        // There the row of N is deleted; here it is counted again: that save fails whole and keeps its rows.
        there.setRecNo(2);
        QVERIFY(there.remove());
        VERIFY_OK(SaveStocktakeSheet(there, Warehouse));
        scan(here, "690A");
        scan(here, "6901234567890");
        // The row of N that this sheet wants to change no longer exists. The change to A in the
        // same save is rolled back with it, so the stored A stays at 2 while the window shows 3.
        QVERIFY(!SaveStocktakeSheet(here, Warehouse).message().isEmpty());
        QCOMPARE(f.stored(), (QStringList{"1 A 2 010101", "2 B 1 010101"}));
        // The window keeps its own counts after the failure and still reports them as unsaved. The
        // other workstation's row of B does not appear in it.
        QCOMPARE(shown(here), (QStringList{"A 3", "N 2"}));
        QVERIFY(here.hasUnsavedChanges());
    }

    void concurrentSaves()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Fixture f(db::PostgreSQL);
        // Both threads run this body, each with its own connection and sheet. It saves after every
        // scan, so that the saves of the two have many chances to overlap. Faults go into the
        // caller's string, since a test macro in a thread would only leave the lambda.
        const auto scanAndSave = [&](const QStringList &barcodes, QString *fault) {
            const std::unique_ptr<db::Connection> c = f.set.database().connect();
            db::Dataset sheet(c.get());
            if (!OpenStocktakeSheet(sheet, Warehouse))
                return void(*fault = sheet.lastError());
            for (const QString &barcode : barcodes) {
                if (!putScanned(sheet, barcode))
                    return void(*fault = barcode);
                if (const Outcome saved = SaveStocktakeSheet(sheet, Warehouse); !saved)
                    return void(*fault = saved.message());
            }
        };
        QString first, second;
        std::thread a(scanAndSave, QStringList{"690A", "690A", "690B"}, &first);
        std::thread b(scanAndSave, QStringList{"6901234567890", "6901234567890"}, &second);
        // Both threads are joined before the strings are read. Each thread writes only its own
        // string, so these need no lock.
        a.join();
        b.join();
        QVERIFY2(first.isEmpty() && second.isEmpty(), qPrintable(first + second));
        // The sums are compared, not the rows, because the order in which the two threads save is
        // open. No count may get lost: 2 of A and 1 of B from the first thread, 2 of N from the
        // second.
        QCOMPARE(f.set.scalar("select sum(SPSL) from PDD_FB where SPBM='A'").toDouble(), 2.0);
        QCOMPARE(f.set.scalar("select sum(SPSL) from PDD_FB where SPBM='B'").toDouble(), 1.0);
        QCOMPARE(f.set.scalar("select sum(SPSL) from PDD_FB where SPBM='N'").toDouble(), 2.0);
    }

    void missedGoods_data() { addKindRows(); }
    void missedGoods()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.stock("A", 5);
        f.stock("B", 0);
        f.stock("N", -2);
        f.stock("D", 1);
        db::Dataset sheet(&f.set.connection()), rows(&f.set.connection());
        QVERIFY(OpenStocktakeSheet(sheet, Warehouse));
        scan(sheet, "690A");
        scan(sheet, "690B");
        VERIFY_OK(SaveStocktakeSheet(sheet, Warehouse));
        scan(sheet, "6901234567890"); // unsaved: not counted
        const auto listed = [&](const MissedGoodsQuery &query) {
            QStringList codes;
            // A failed query puts the database's message into the list, so that the comparison
            // prints it instead of showing an unexplained empty result.
            if (!OpenMissedGoods(rows, query))
                return QStringList{rows.lastError()};
            for (rows.first(); !rows.eof(); rows.next())
                codes << rows["BM"].asString() + " " + QString::number(rows["KCSL"].asFloat());
            return codes;
        };
        MissedGoodsQuery query{MissedGoodsMode::PreparationSheet, Warehouse, Dept, {}, {}, "%"};
        // A and B are on the stored sheet and drop out. N stays in the list because its scan was
        // not saved. The disabled D and the negative stock of N are listed like other goods.
        QCOMPARE(listed(query), (QStringList{"D 1", "N -2"}));

        // Against a stored count sheet's lines; the bin is the goods' own, the category a prefix.
        f.set.insert("PDD_MX", {{"ID", "P1"}, {"XH", 1}, {"SPBM", "D"}});
        query = {MissedGoodsMode::CountSheet, Warehouse, Dept, "P1", {}, "%"};
        // Only D is on the lines of "P1", so A and B appear although the preparation sheet still
        // has them. B shows that goods with zero stock are listed too.
        QCOMPARE(listed(query), (QStringList{"A 5", "B 0", "N -2"}));
        query.bin = "A1";
        QCOMPARE(listed(query), QStringList{"A 5"}); // not A's department bin S9
        query.bin = "S9";
        QCOMPARE(listed(query), QStringList{});
        query.bin.clear();
        // The bin is cleared before this, so only the category narrows the list. "01" matches A in
        // "0101" and B in "0102", but not N in "02".
        query.category = "01";
        QCOMPARE(listed(query), (QStringList{"A 5", "B 0"}));
    }
    void countLinesFromPreparationSheet_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("priceName");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("typed"); // A and N put on a line by hand
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            // goods book count gain price amount stock-value selected
            QTest::newRow(qPrintable(prefix + "cost")) << kind << "成本价"
                                                       << QStringList{"A 10 8 -2 5 -10 50 T", "B 5 7 2 1 2 5 T", "N - 7 7 0 0 - T"}
                                                       << QStringList{"A 10 10 - 5 0 50 T S9", "N - - - 0 0 - T B1"};
            // Retail takes the department's price first: A is -2 × 3 = -6 although its own price
            // is 3.5. N has only its own price, 7 × 2.5 = 17.5, and B has none, so price and
            // amount are 0. The typed lines take the same prices.
            QTest::newRow(qPrintable(prefix + "retail")) << kind << "零售价"
                                                         << QStringList{"A 10 8 -2 3 -6 50 T", "B 5 7 2 0 0 5 T", "N - 7 7 2.5 17.5 - T"}
                                                         << QStringList{"A 10 10 - 3 0 50 T S9", "N - - - 2.5 0 - T B1"};
        }
    }
    void countLinesFromPreparationSheet()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, priceName);
        QFETCH(QStringList, lines);
        Fixture f(kind);
        f.stock("A", 10, 50, 5);
        f.stock("B", 5, 5, 1);
        f.stock("D", 1, 1, 1);
        f.sheetRow("A", 8);
        f.sheetRow("B", 3); // one goods on two rows: one line with the counts summed
        f.sheetRow("B", 4);
        f.sheetRow("N", 7); // no stock row
        f.sheetRow("D", 1); // counted as booked: no line
        // The department's price of 3 and the goods' own 3.5, set next, differ on purpose, so the
        // result shows which one was taken.
        f.set.insert("SP_PRICE", {{"BMBM", Dept}, {"SPBM", "A"}, {"LSJ", 3}});
        QVERIFY(f.set.connection().exec("update BM_SP set LSJ=3.5 where BM='A'"));
        QVERIFY(f.set.connection().exec("update BM_SP set LSJ=2.5 where BM='N'"));
        QVERIFY(f.set.connection().exec("update GG_XTBL set DJ_PDD=:name", {{"name", priceName}}));
        db::Dataset sheet(&f.set.connection());
        QVERIFY(sheet.open("select * from PDD_MX where ID='P1' order by XH"));
        // The price field is read from the setting, so the update of DJ_PDD has to come before
        // this line. The same source is used for the generated and the typed lines, which keeps
        // their prices alike.
        const CountLineSource source{Dept, Warehouse, CountPriceField(f.set.connection())};
        const Result<int> made = LinesFromPreparationSheet(sheet, source);
        VERIFY_OK(made.outcome());
        // Five sheet rows give three lines: the two rows of B are merged, 3 + 4 = 7, and D is left
        // out because 1 counted equals 1 booked.
        QCOMPARE(made.value(), 3);
        QCOMPARE(countLines(sheet), lines);

        // A goods typed onto a line is priced as the generation prices it, its bin the department's.
        QFETCH(QStringList, typed);
        db::Dataset goods(&f.set.connection());
        for (int i = 0; i < typed.size(); ++i) {
            QVERIFY(goods.open("select * from BM_SP where BM=:code", {{"code", typed[i].left(1)}}));
            sheet.last();
            sheet.append();
            // The goods go onto the line just appended, which is still in edit until the post. A
            // starts with the count equal to its book quantity of 10 and no gain; N has no stock
            // row, so its quantities stay empty.
            PutGoodsOnCountLine(sheet, goods, source);
            sheet.post();
            QCOMPARE(countLines(sheet).last() + " " + sheet["HWBH"].asString(), typed[i]);
        }

        // Only D is left on the stored sheet, counted as booked. The generation then makes no
        // line, and it also removes the earlier ones, including those typed above.
        QVERIFY(f.set.connection().exec("delete from PDD_FB where SPBM<>'D'"));
        QCOMPARE(LinesFromPreparationSheet(sheet, source).value(), 0); // everything as booked
        QVERIFY(sheet.isEmpty());
    }

    void countSheetApproval_data() { addKindRows(); }
    void countSheetApproval()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.stock("A", 10, 50, 5);
        f.sheetRow("A", 8);
        f.sheetRow("N", 7); // without a stock row
        const auto numbers = [&](const QString &goods) {
            QStringList values;
            (void)f.set.connection().forEachRow("select KCSL, KYSL, KCJE from KC_KCDTB where SPBM=:g", {{"g", goods}}, [&](const db::Row &row) {
                for (int i = 0; i < 3; ++i)
                    values << QString::number(row.value(i).toDouble());
            });
            // Goods without a stock row give an empty string here, which differs from "0 0 0". The
            // check on N after the approval is taken back uses this: its new row stays, with
            // zeros.
            return values.join(' ');
        };
        CountSheet sheet(f.set.connection(), "P1");
        VERIFY_OK(LinesFromPreparationSheet(sheet.lines, {Dept, Warehouse, "CBJJ"}).outcome());
        VERIFY_OK(sheet.saveSilently());
        // The total quantity is the sum of the gains, not of the counts: -2 for A and 7 for N make
        // 5. The amount is -2 × 5 for A and nothing for N, which has no cost.
        COMPARE_EXACT(sheet.header["ZSL"].asFloat(), 5.0);
        COMPARE_EXACT(sheet.header["ZJE"].asFloat(), -10.0);
        VERIFY_OK(sheet.post(true));
        QCOMPARE(numbers("A"), QString("8 8 40"));
        QCOMPARE(numbers("N"), QString("7 7 0"));
        VERIFY_OK(sheet.post(false));
        QCOMPARE(numbers("A"), QString("10 10 50"));
        QCOMPARE(numbers("N"), QString("0 0 0"));

        // Sold one after the generation: verified, the approval fails naming the new on-hand and
        // changes nothing; unverified, the recorded difference goes on top.
        QVERIFY(f.set.connection().exec("update KC_KCDTB set KCSL=9, KYSL=9 where SPBM='A'"));
        // The line recorded 10 as the book quantity, and 9 is on hand now. The checks below show
        // that stock and document state stay as they were.
        QCOMPARE(sheet.post(true).message(), QString("当前行商品的[帐面数量]发生变化，其值(即当前库存数量)为9。\n\n"
                                                     "建议在该盘点单中取消选择该商品或重新生成盘点单。"));
        QCOMPARE(numbers("A"), QString("9 9 50"));
        QCOMPARE(f.set.scalar("select SH from PDD_ZB where ID='P1'").toString(), QString("F"));
        VERIFY_OK(sheet.post(true, false));
        // The recorded difference of -2 is applied to the current 9, giving 7 rather than the
        // counted 8. The value falls by the recorded amount, 50 - 10 = 40.
        QCOMPARE(numbers("A"), QString("7 7 40"));
    }

    void countSheetSilentSave_data() { addKindRows(); }
    void countSheetSilentSave()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        for (int i = 0; i < 50; ++i) {
            const QString code = QString("G%1").arg(i, 2, 10, QLatin1Char('0'));
            f.goods(code, "69" + code, "商品" + code, "01", "", "T");
            f.stock(code, 10, 20, 2);
        }
        CountSheet sheet(f.set.connection(), "P2");
        // The fixture's own goods have no stock rows in this test, so the fifty made here are the
        // only lines. Each starts with its count equal to the book quantity and is not selected.
        QCOMPARE(LinesFromBookStock(sheet.lines, {Dept, Warehouse, "CBJJ"}).value(), 50);
        for (int line : {3, 20, 41}) { // counts typed on three lines
            sheet.lines.setRecNo(line);
            sheet.lines.edit();
            sheet.lines["SPSL"].setValue(7);
            // The line is recalculated while it is still in edit, so that gain and amount are
            // posted together with the typed count: 7 - 10 = -3 pieces, and -3 × 2 = -6.
            RecountLine(sheet.lines);
            QVERIFY(sheet.lines.post());
        }
        QCOMPARE(sheet.lines["JE"].asFloat(), -6.0);
        // An explicit save keeps every line; the silent one keeps the three.
        NumberCountLines(sheet.header, sheet.lines);
        VERIFY_OK(SaveStockDocument(f.set.connection(), CountSheetKind(), sheet.header, sheet.lines, true).outcome());
        QCOMPARE(f.set.scalar("select count(*) from PDD_MX where ID='P2'").toInt(), 50);
        VERIFY_OK(sheet.saveSilently(false));
        QCOMPARE(f.set.scalar("select count(*) from PDD_MX where ID='P2'").toInt(), 3);
        // The three kept lines stood at 3, 20 and 41 and are numbered anew from 1, so the highest
        // number is 3.
        QCOMPARE(f.set.scalar("select max(XH) from PDD_MX where ID='P2'").toInt(), 3);
        VERIFY_OK(sheet.post(true));
        // Fifty goods at 10 pieces are 500, and three lines each take 3 away, which leaves 491.
        QCOMPARE(f.set.scalar("select sum(KCSL) from KC_KCDTB where SPBM like 'G%'").toDouble(), 491.0);

        // A goods on two selected lines is refused at the silent save; nothing is dropped or written.
        CountSheet twice(f.set.connection(), "P3");
        for (int i = 0; i < 3; ++i) {
            QVERIFY(twice.lines.append());
            twice.lines["SPBM"].setValue(i == 1 ? "G05" : "G01");
            twice.lines["SPMC"].setValue(i == 1 ? "商品G05" : "商品G01");
            twice.lines["FLAG"].setValue(i == 1 ? "F" : "T");
            QVERIFY(twice.lines.post());
        }
        QCOMPARE(twice.saveSilently().message(), QString("盘点单中商品[商品G01]重复，请只保留一行！"));
        QCOMPARE(twice.lines.recordCount(), 3);
        QCOMPARE(f.set.scalar("select count(*) from PDD_ZB where ID='P3'").toInt(), 0);
        twice.lines.first();
        QVERIFY(twice.lines.edit());
        twice.lines["FLAG"].setValue("F");
        QVERIFY(twice.lines.post());
        twice.lines.setRecNo(2);
        QVERIFY(twice.lines.edit());
        twice.lines["FLAG"].setValue("F");
        QVERIFY(twice.lines.post());
        twice.lines.last();
        QVERIFY(twice.lines.edit());
        twice.lines["FLAG"].setValue("F");
        QVERIFY(twice.lines.post());
        // With no line selected there is nothing left for a silent save to keep, so it is refused
        // as an empty document.
        QCOMPARE(twice.saveSilently().message(), QString("还没有填写盘点商品明细呢！"));
    }
    void countLinesFromBookStock_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<QString>("bin");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("lines");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            // Without negative stock only quantities above zero give a line, so B at 0 and N at -2
            // are left out. The count equals the book quantity, gain and amount stay empty, and
            // the line is not selected.
            QTest::newRow(qPrintable(prefix + "on hand")) << kind << false << "" << "%"
                                                          << QStringList{"A 10 10 - 5 - 50 F", "D 1 1 - 1 - 1 F"};
            QTest::newRow(qPrintable(prefix + "with negative")) << kind << true << "" << "%"
                                                                << QStringList{"A 10 10 - 5 - 50 F", "B 0 0 - 0 - 0 F",
                                                                               "D 1 1 - 1 - 1 F", "N -2 -2 - 0 - 0 F"};
            // The bin is matched by its beginning, and the department's bin counts here: "S" finds
            // A through "S9" although its own bin is "A1". The missed goods query, in contrast,
            // looks at the goods' own bin.
            QTest::newRow(qPrintable(prefix + "department bin")) << kind << true << "S" << "%" << QStringList{"A 10 10 - 5 - 50 F"};
            // N has no bin in the department, so its own "B1" is used. An empty category sets no
            // limit, just like "%".
            QTest::newRow(qPrintable(prefix + "own bin")) << kind << true << "B1" << "" << QStringList{"N -2 -2 - 0 - 0 F"};
            QTest::newRow(qPrintable(prefix + "category")) << kind << true << "" << "01"
                                                           << QStringList{"A 10 10 - 5 - 50 F", "B 0 0 - 0 - 0 F"};
        }
    }
    void countLinesFromBookStock()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, negative);
        QFETCH(QString, bin);
        QFETCH(QString, category);
        QFETCH(QStringList, lines);
        Fixture f(kind);
        f.stock("A", 10, 50, 5);
        f.stock("B", 0);
        f.stock("N", -2);
        f.stock("D", 1, 1, 1);
        db::Dataset sheet(&f.set.connection());
        QVERIFY(sheet.open("select * from PDD_MX where ID='P1' order by XH"));
        CountLineSource source{Dept, Warehouse, "CBJJ", negative, bin, category};
        VERIFY_OK(LinesFromBookStock(sheet, source).outcome());
        QCOMPARE(countLines(sheet), lines);
        sheet.first();
        // The bin written on the line follows the same order as the filter. A heads the list in
        // every case but "own bin", where N is the only line and shows its own bin.
        QCOMPARE(sheet["HWBH"].asString(), QString(lines.first().startsWith("A") ? "S9" : "B1"));
    }
};

QTEST_MAIN(TestStocktaking)
#include "tst_stocktaking.moc"
