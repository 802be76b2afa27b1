/*
 * Exercises the rules behind the printed label and tag lists and the price adjustments directly on
 * datasets, with no window involved. A typical test fills an AccountSet with goods, stock or
 * prices, opens an operator's list from SP_TMDY (labels) or SP_JQDY (tags), lets one rule change
 * it, and reads the result back from the dataset or by SQL. Edits stay in the dataset until a
 * save, so several tests check the dataset and the table separately. Every test that needs a
 * database builds its own AccountSet, so no test relies on rows left by another.
 */
#include "core/Codes.h"
#include "masterdata/PriceManagerRules.h"
#include "masterdata/PrintListRules.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QtTest>

namespace {

// The member price HYJ is given the retail price, so a test can tell a column that was left alone
// from one that was recalculated. Pass {} for a null barcode and "" for an empty one;
// stockExtraction uses both forms on purpose.
void insertGoods(testing::AccountSet &set, const QString &code, const QString &barcode, double jj, double pfj,
                 double lsj, const QString &category = QStringLiteral("01"))
{
    set.insert("BM_SP", {{"BM", code}, {"MC", QString(QStringLiteral("商品") + code)}, {"TM", barcode}, {"LB", category},
                         {"JJ", jj}, {"PFJ", pfj}, {"LSJ", lsj}, {"HYJ", lsj}, {"QY_FLAG", "T"}});
}

// Fills in the code, name and count alone. The post ends the edit in the dataset and stores
// nothing; the operator is named later, in the call that saves, and XH is still null until then.
void appendListRow(db::Dataset &list, const QString &code, int count)
{
    list.append();
    list.field("SPBM").setValue(code);
    list.field("SPMC").setValue(QString(QStringLiteral("商品") + code));
    list.field("SL").setValue(count);
    list.post();
}

// A null value and an empty string both come back as an empty QString. Where the difference
// matters, use scalar() with isNull(), as departmentSave does for P1.
QString text(testing::AccountSet &set, const QString &sql, const db::Params &params = {})
{
    return set.scalar(sql, params).toString();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot it is named after. The two must keep matching names.
class TestPrintLists : public QObject {
    Q_OBJECT
private slots:
    // A numeric code becomes "20", then the code filled with zeros on the right to ten digits,
    // then the EAN-13 check digit. That digit brings the sum of the digits, weighted 1 and 3 in
    // turn from the left, up to a multiple of ten.
    void inStoreBarcode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("barcode");
        // 205070000000 has the weighted sum 2 + 5 + 7 = 14, so the check digit is 6.
        QTest::newRow("short code filled with zeros") << "507" << "2050700000006";
        // 2 + 8 = 10 is already a multiple of ten; 10 - 0 would give the two-digit value 10, which
        // has to be written as 0 to keep the length at 13.
        QTest::newRow("check digit 10 becomes 0") << "80" << "2080000000000";
        QTest::newRow("five digits") << "12345" << "2012345000001";
        // The first ten digits are kept and the final "12" is dropped, so long codes that share
        // their first ten digits lead to the same barcode. The weighted sum is 27 + 3 * 20 = 87,
        // hence 3.
        QTest::newRow("twelve characters keep ten") << "123456789012" << "20" "1234567890" "3";
        QTest::newRow("letter code is its own barcode") << "A507" << "A507";
    }
    void inStoreBarcode()
    {
        QFETCH(QString, code);
        QFETCH(QString, barcode);
        QCOMPARE(InStoreBarcode(code), barcode);
    }

    // Two operators keep separate lists; a save renumbers only the saving operator's rows.
    void listsPerOperator_data() { testing::addKindRows(); }
    void listsPerOperator()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // Both tables go through the same steps in one account set, which shows that the list
        // functions depend on the table name they are given and not on one fixed table.
        for (const QString table : {"SP_TMDY", "SP_JQDY"}) {
            db::Dataset first(&set.connection()), second(&set.connection());
            QVERIFY(OpenPrintList(first, table, "001"));
            appendListRow(first, "0001", 2);
            appendListRow(first, "0002", 1);
            VERIFY_OK(SavePrintList(first, "001"));
            QVERIFY(OpenPrintList(second, table, "002"));
            QCOMPARE(second.recordCount(), 0);
            appendListRow(second, "0003", 5);
            VERIFY_OK(SavePrintList(second, "002"));
            QVERIFY(OpenPrintList(first, table, "001"));
            QCOMPARE(first.recordCount(), 2);
            // Record numbers count from 1, unlike the row argument of valueAt, which counts from
            // 0. This removes 0001, so the next save has to move 0002 up from XH 2 to XH 1.
            first.setRecNo(1);
            first.remove();
            VERIFY_OK(SavePrintList(first, "001"));
            QCOMPARE(text(set, "select SPBM from " + table + " where ID='001' and XH=1"), QString("0002"));
            // Operator 002 also has a line with XH 1. The number is therefore unique within one
            // operator's list and not in the table, and any query on XH needs the ID as well.
            QCOMPARE(text(set, "select SPBM from " + table + " where ID='002' and XH=1"), QString("0003"));
        }
    }

    // A refused row rolls the save back whole: nothing stored, the rows read still unsaved and
    // unnumbered. (A code wider than its column is refused by the server kind.)
    void failedSaveKeepsEdits()
    {
        if (!testing::postgresAvailable())
            QSKIP("KV_TEST_PG not set");
        testing::AccountSet set(db::PostgreSQL);
        db::Dataset list(&set.connection());
        QVERIFY(OpenPrintList(list, "SP_TMDY", "001"));
        // The good row comes before the refused one, so the zero count below shows that a row
        // already accepted is taken back too.
        appendListRow(list, "0001", 1);
        appendListRow(list, QString(31, 'X'), 1);
        QVERIFY(!SavePrintList(list, "001"));
        QCOMPARE(set.scalar("select count(*) from SP_TMDY").toInt(), 0);
        QVERIFY(list.hasUnsavedChanges());
        QCOMPARE(list.recordCount(), 2);
        // Numbers assigned during a failed save must not remain in the dataset, or the rows would
        // look as if they had been stored.
        QVERIFY(list.valueAt(0, list.fieldIndex("XH")).isNull());
    }

    // Limit ("仅提取没有条码…或条码是以20开头的商品") keeps a manufacturer's barcode out of the stock
    // extraction of labels; tags with the stock box take only goods available above 0.
    void stockExtraction_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("tags");
        for (const auto &[name, kind] : {std::pair{"sqlite", int(db::SQLite)}, {"postgresql", int(db::PostgreSQL)}}) {
            // The flag means something different for each list. For labels it drops D, whose
            // barcode does not start with 20, and keeps E although its stock is 0. For tags it
            // drops E for lack of stock and keeps D whatever its barcode.
            QTest::addRow("%s, limited", name) << kind << true << QStringList{"A", "B", "C", "E"}
                                               << QStringList{"A", "B", "C", "D"};
            QTest::addRow("%s, all", name) << kind << false << QStringList{"A", "B", "C", "D", "E"}
                                           << QStringList{"A", "B", "C", "D", "E"};
        }
    }
    void stockExtraction()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, limited);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, tags);
        testing::AccountSet set(kind);
        // A has a null barcode and B an empty one. Both must count as having no barcode, so a
        // condition that tests for just one of the two would lose a row.
        insertGoods(set, "A", {}, 1, 1, 1);
        insertGoods(set, "B", "", 1, 1, 1);
        insertGoods(set, "C", "2012345000001", 1, 1, 1);
        insertGoods(set, "D", "6901234567892", 1, 1, 1);
        insertGoods(set, "E", "2080000000000", 1, 1, 1);
        for (const QString code : {"A", "B", "C", "D"})
            set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "01"}, {"SPBM", code}, {"KCSL", 2}, {"KYSL", 2}});
        // E has nothing available in department 0101 but 5 in 0102. The tag list limited to goods
        // in stock must leave E out, which shows that another department's stock is not counted.
        set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "01"}, {"SPBM", "E"}, {"KCSL", 0}, {"KYSL", 0}});
        set.insert("KC_KCDTB", {{"BMBM", "0102"}, {"CKBM", "02"}, {"SPBM", "E"}, {"KCSL", 5}, {"KYSL", 5}});
        // Collects the codes in dataset order, so the comparisons check the order of the extracted
        // rows as well as which goods are present.
        const auto codes = [](db::Dataset &list) {
            QStringList found;
            for (int row = 0; row < list.recordCount(); ++row)
                found << list.valueAt(row, list.fieldIndex("SPBM")).toString();
            return found;
        };
        db::Dataset labelList(&set.connection()), tagList(&set.connection());
        // The extraction writes to the table through the connection and not through a dataset, so
        // the list has to be opened after it to see the new rows.
        VERIFY_OK(AppendStockGoods(set.connection(), "SP_TMDY", "001", "0101", "%", limited, ListCount::Stock));
        QVERIFY(OpenPrintList(labelList, "SP_TMDY", "001"));
        QCOMPARE(codes(labelList), labels);
        VERIFY_OK(AppendStockGoods(set.connection(), "SP_JQDY", "001", "0101", "%", limited, ListCount::One));
        QVERIFY(OpenPrintList(tagList, "SP_JQDY", "001"));
        QCOMPARE(codes(tagList), tags);
    }

    // Extraction numbers after the rows already stored, rounds the available stock and takes a
    // department price row whole (an empty price there reads 0) or the goods' own prices.
    void stockExtractionRows_data() { testing::addKindRows(); }
    void stockExtractionRows()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        insertGoods(set, "A", {}, 1, 6, 7);
        insertGoods(set, "B", {}, 1, 4, 5);
        // The department row for A has no HYJ. Its HYJ must read 0 in the list and not fall back
        // to the 7 in BM_SP, because the department row replaces the goods' prices as a whole.
        set.insert("SP_PRICE", {{"BMBM", "0101"}, {"SPBM", "A"}, {"PFJ", 8}, {"LSJ", 9}});
        set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "01"}, {"SPBM", "A"}, {"KCSL", 2.6}, {"KYSL", 2.6}});
        set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "01"}, {"SPBM", "B"}, {"KCSL", 1.4}, {"KYSL", 1.4}});
        // A line already stored at number 1. The extraction must leave it as it is and continue
        // with number 2.
        set.insert("SP_TMDY", {{"ID", "001"}, {"XH", 1}, {"SPBM", "Z"}, {"SL", 1}, {"PFJ", 1}, {"LSJ", 1}, {"HYJ", 1}});
        VERIFY_OK(AppendStockGoods(set.connection(), "SP_TMDY", "001", "0101", "%", false, ListCount::Stock));
        db::Dataset list(&set.connection());
        QVERIFY(OpenPrintList(list, "SP_TMDY", "001"));
        QStringList rows;
        for (bool more = list.first(); more; more = list.next())
            rows << QStringList{list.field("XH").asString(), list.field("SPBM").asString(), list.field("SL").asString(),
                                list.field("PFJ").asString(), list.field("LSJ").asString(), list.field("HYJ").asString()}
                        .join(',');
        // A has 2.6 available, which rounds up to 3, and carries the department prices 8 and 9. B
        // has 1.4, which rounds down to 1, and has no department row, so its own prices 4, 5 and 5
        // are used.
        QCOMPARE(rows, (QStringList{"1,Z,1,1,1,1", "2,A,3,8,9,0", "3,B,1,4,5,5"}));
    }

    // Generation skips a manufacturer's EAN-13 and a code another goods item holds, writes the rest
    // to the goods and the list in one step.
    void generation_data() { testing::addKindRows(); }
    void generation()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        insertGoods(set, "507", "", 5, 6, 7);
        insertGoods(set, "80", "6901234567892", 5, 6, 7);        // manufacturer's code stays
        // This is also the very code that 507 is due to receive. Because 12345 is in the same list
        // and gives it up, 507 must still get it and must not be reported as taken.
        insertGoods(set, "12345", "2050700000006", 5, 6, 7);      // an old in-store code is replaced
        insertGoods(set, "9", "", 5, 6, 7);
        // OLD is not in the list, so it keeps its barcode and 9 cannot have it. Compare 12345,
        // which holds a wanted code too but releases it in the same run.
        insertGoods(set, "OLD", "2090000000009", 5, 6, 7);        // holds 9's in-store code
        // Guards the test data: with a wrong check digit these would not be genuine EAN-13 codes,
        // and the expectations for 80 and 9 would rest on something else.
        QVERIFY(Ean13Valid("6901234567892") && Ean13Valid("2090000000009"));
        db::Dataset list(&set.connection());
        QVERIFY(OpenPrintList(list, "SP_TMDY", "001"));
        for (const QString code : {"507", "80", "12345", "9"})
            appendListRow(list, code, 1);
        const Result<BarcodeGeneration> made = GenerateInStoreBarcodes(list, "001");
        VERIFY_OK(made.outcome());
        QCOMPARE(made->keptManufacturer, QStringList{"80"});
        QCOMPARE(made->takenByOther, QStringList{"9: 2090000000009"});
        auto barcodeOf = [&](const char *code) { return text(set, "select TM from BM_SP where BM=:bm", {{"bm", code}}); };
        QCOMPARE(barcodeOf("507"), QString("2050700000006"));
        QCOMPARE(barcodeOf("80"), QString("6901234567892"));
        QCOMPARE(barcodeOf("12345"), QString("2012345000001"));
        QCOMPARE(barcodeOf("9"), QString());
        QCOMPARE(text(set, "select SPTM from SP_TMDY where ID='001' and SPBM='507'"), QString("2050700000006"));
        // All four rows are stored, including the two whose barcodes were not changed, and no
        // separate SavePrintList call is needed after generation.
        QCOMPARE(set.scalar("select count(*) from SP_TMDY").toInt(), 4);
        QVERIFY(!list.hasUnsavedChanges());
    }

    // A receipt line of 24 gives 24 labels but one tag; only ticked lines count.
    void receiptLines()
    {
        testing::AccountSet set(db::SQLite);
        insertGoods(set, "A", "", 5, 6, 7);
        insertGoods(set, "B", "", 5, 6, 7);
        set.insert("RKD_MX", {{"ID", "RK1"}, {"XH", 1}, {"SPBM", "A"}, {"SL", 24}});
        set.insert("RKD_MX", {{"ID", "RK1"}, {"XH", 2}, {"SPBM", "B"}, {"SL", 5}, {"FLAG", "F"}});
        db::Dataset lines(&set.connection());
        QVERIFY(OpenReceiptLines(lines, "RK1"));
        // The first line was inserted without a FLAG and still reads "F", so a line counts as not
        // ticked until someone ticks it.
        QCOMPARE(lines.field("FLAG").asString(), QString("F"));
        lines.edit();
        lines.field("FLAG").setValue("T");
        lines.post();
        // AppendReceiptGoods is given the receipt number and not this dataset, so the tick has to
        // be stored before the goods are appended.
        VERIFY_OK(SaveReceiptFlags(lines));
        for (const auto &[table, count, expected] : {std::tuple{"SP_TMDY", ListCount::Stock, 24}, {"SP_JQDY", ListCount::One, 1}}) {
            db::Dataset list(&set.connection());
            QVERIFY(OpenPrintList(list, table, "001"));
            QVERIFY(AppendReceiptGoods(list, "RK1", "01", count));
            QCOMPARE(list.recordCount(), 1);
            QCOMPARE(list.field("SPBM").asString(), QString("A"));
            QCOMPARE(list.field("SL").asInteger(), expected);
        }
    }

    void printCopies()
    {
        testing::AccountSet set(db::SQLite);
        // The copies dataset is created without a connection; FillPrintCopies gives it its fields
        // and rows in memory.
        db::Dataset list(&set.connection()), copies;
        QVERIFY(OpenPrintList(list, "SP_TMDY", "001"));
        appendListRow(list, "A", 3);
        appendListRow(list, "B", 0);
        appendListRow(list, "C", 1);
        // Each row is repeated SL times in list order: 3 for A, none for B, 1 for C, so 4 rows in
        // all. A count of 0 is a valid way to keep a line in the list without printing it.
        FillPrintCopies(list, copies);
        QCOMPARE(copies.recordCount(), 4);
        QStringList codes;
        for (int row = 0; row < copies.recordCount(); ++row)
            codes << copies.valueAt(row, copies.fieldIndex("SPBM")).toString();
        QCOMPARE(codes, (QStringList{"A", "A", "A", "C"}));
    }

    void adjust_data()
    {
        QTest::addColumn<double>("cost");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("percents"); // PFJ, LSJ
        QTest::addColumn<double>("wholesale");
        QTest::addColumn<double>("retail");
        // 8.00 less 10% is 7.20 for PFJ, and 8.00 plus 25% is 10.00 for LSJ. Both start from the
        // purchase price.
        QTest::newRow("from the purchase price") << 8.0 << "JJ" << QStringList{"-10", "25"} << 7.20 << 10.00;
        // PFJ is worked out first: 10 plus 10% is 11. LSJ then starts from that new value, 11 plus
        // 20% = 13.20, where the old PFJ would have given 12.00.
        QTest::newRow("retail from the new wholesale") << 8.0 << "PFJ" << QStringList{"10", "20"} << 11.00 << 13.20;
        // An empty percentage leaves PFJ at 10, while "0" still writes the base price to LSJ:
        // 8.004 rounded to 8.00. Empty and zero are therefore not interchangeable.
        QTest::newRow("empty leaves, 0 rewrites rounded") << 8.004 << "JJ" << QStringList{"", "0"} << 10.00 << 8.00;
    }
    void adjust()
    {
        QFETCH(double, cost);
        QFETCH(QString, base);
        QFETCH(QStringList, percents);
        QFETCH(double, wholesale);
        QFETCH(double, retail);
        testing::AccountSet set(db::SQLite);
        insertGoods(set, "A", "", cost, 10, 3);
        db::Dataset rows(&set.connection());
        QVERIFY(rows.open("select * from BM_SP"));
        VERIFY_OK(AdjustPrices(rows, base, percents, 2));
        QCOMPARE(rows.field("PFJ").asFloat(), wholesale);
        QCOMPARE(rows.field("LSJ").asFloat(), retail);
        QCOMPARE(rows.field("HYJ").asFloat(), 3.0);
    }

    void adjustRefusals()
    {
        testing::AccountSet set(db::SQLite);
        insertGoods(set, "A", "", 8, 10, 12);
        insertGoods(set, "B", "", 8, 10, 12);
        db::Dataset rows(&set.connection());
        QVERIFY(rows.open("select * from BM_SP order by BM"));
        // The empty first percentage is acceptable and the second is not a number. The call must
        // refuse before it touches a row, so the dataset has no unsaved changes afterwards.
        const Outcome refused = AdjustPrices(rows, "JJ", {"", "x"}, 2);
        QCOMPARE(refused.message(), QString("[调价幅度]在转换成数值时出错。"));
        QVERIFY(!rows.hasUnsavedChanges());
        // With a filter set, the adjustment reaches just the rows that pass it: B goes to 8 * 1.25
        // = 10 while A keeps 12. The filter is cleared before the checks so that locate can find A
        // again.
        rows.setFilter([](const db::RowView &row) { return row.string("BM") == "B"; });
        VERIFY_OK(AdjustPrices(rows, "JJ", {"", "25"}, 2));
        rows.clearFilter();
        rows.locate("BM", {"A"});
        QCOMPARE(rows.field("LSJ").asFloat(), 12.0);
        rows.locate("BM", {"B"});
        QCOMPARE(rows.field("LSJ").asFloat(), 10.0);
    }

    // A department save writes a row for every shown goods item (new rows named after the
    // department), updates the rows it finds, and leaves BM_SP alone.
    void departmentSave_data() { testing::addKindRows(); }
    void departmentSave()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        insertGoods(set, "A", "", 8, 10, 12);
        insertGoods(set, "B", "", 8, 10, 12);
        insertGoods(set, "C", "", 8, 10, 12, "02");
        // A row that already exists for A, with a different retail price. The save must update it
        // from 99 to 8 * 1.5 = 12 and not add a second one, hence the count of 2 for A and B.
        set.insert("SP_PRICE", {{"BMBM", "01"}, {"SPBM", "A"}, {"BMMC", "一店"}, {"LSJ", 99}});
        db::Dataset rows(&set.connection());
        QVERIFY(rows.open("select * from BM_SP where LB like '01%' order by BM"));
        VERIFY_OK(AdjustPrices(rows, "JJ", {"", "50"}, 2));
        rows.setRecNo(2);
        rows.edit();
        // An empty price must be stored in the department row as null, not as 0.
        rows.field("P1").clear();
        rows.post();
        VERIFY_OK(SaveDepartmentPrices(rows, "01", "一店"));
        QCOMPARE(set.scalar("select count(*) from SP_PRICE where BMBM='01'").toInt(), 2);
        QCOMPARE(set.scalar("select LSJ from SP_PRICE where SPBM='A'").toDouble(), 12.0);
        QCOMPARE(text(set, "select BMMC from SP_PRICE where SPBM='B'"), QString("一店"));
        QCOMPARE(set.scalar("select PFJ from SP_PRICE where SPBM='B'").toDouble(), 10.0);
        QVERIFY(set.scalar("select P1 from SP_PRICE where SPBM='B'").isNull());
        QCOMPARE(set.scalar("select count(*) from BM_SP where LSJ=12").toInt(), 3);

        // A row that cannot be written (no goods code) rolls the whole save back.
        set.connection().exec("delete from SP_PRICE");
        rows.first();
        rows.edit();
        rows.field("BM").clear();
        rows.post();
        QVERIFY(!SaveDepartmentPrices(rows, "02", "二店").ok());
        QCOMPARE(set.scalar("select count(*) from SP_PRICE").toInt(), 0);
    }
};

QTEST_MAIN(TestPrintLists)
#include "tst_printlists.moc"
