// Rules of the purchase documents: settlement and discount amounts, due dates, supplier defaults,
// the line checks, and the save, delete and approval transactions on both database kinds.
#include "purchasing/PurchaseRules.h"

#include "core/DataModule.h"
#include "core/Numbering.h"
#include "core/Registry.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QtTest>
#include <thread>

namespace {

// Calls addCases once for SQLite and once for PostgreSQL. The prefix goes in front of each row
// name, so the same case has a distinct name on both kinds, such as "sqlite: default exists" and
// "postgresql: default exists".
template <typename AddCases>
void forEachKind(AddCases addCases)
{
    // The enumerators are cast to int because the rows are streamed into a column declared as int,
    // and QTest checks the type of each value against its column.
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        addCases(kind, QString(kind == db::SQLite ? "sqlite: " : "postgresql: "));
}

// The three datasets of one receipt: header, lines and settlement lines. For an ID not stored yet
// they open empty, ready for the rows a test appends; for a stored ID they hold what the database
// had at that moment, which the tests on stale data rely on.
struct Document {
    explicit Document(db::Connection &c, const QString &id) : header(&c), lines(&c), settlement(&c)
    {
        const db::Params params{{"ID", id}};
        QVERIFY(header.open("select * from RKD_ZB where ID=:ID", params));
        // The order by XH makes the record number of a stored line agree with its line number.
        QVERIFY(lines.open("select * from RKD_MX where ID=:ID order by XH", params));
        QVERIFY(settlement.open("select * from RKD_JS where ID=:ID order by XH", params));
    }
    db::Dataset header, lines, settlement;
};

// Appends and posts one line and leaves it current, so a test can go on editing it. A null goods
// or warehouse stands for a field left blank. ID and XH stay unset, since CheckLines fills them
// in. JE and HJ get the same amount, so the line carries no tax.
void addLine(db::Dataset &lines, const QVariant &goods, const QVariant &warehouse, double quantity, double amount = 10)
{
    QVERIFY(lines.append());
    lines["SPBM"].setValue(goods);
    lines["CKBM"].setValue(warehouse);
    lines["SL"].setValue(quantity);
    lines["JE"].setValue(amount);
    lines["HJ"].setValue(amount);
    QVERIFY(lines.post());
}

// Posts a header in the unapproved state, SH = 'F', with no supplier and no amounts. The row is
// only in the dataset until SaveDocument writes it.
void newHeader(Document &doc, const QString &id)
{
    QVERIFY(doc.header.append());
    doc.header["ID"].setValue(id);
    doc.header["SH"].setValue("F");
    doc.header["ZDR"].setValue(CurrentOperatorName);
    QVERIFY(doc.header.post());
}

// A new receipt with one line of goods G1, not stored.
void newReceipt(Document &doc, const QString &id)
{
    newHeader(doc, id);
    addLine(doc.lines, "G1", "01", 2, 20);
}

} // namespace

// QTest runs each private slot as a test and takes the rows for it from the slot with the same
// name plus _data. The tests that need a database make an AccountSet of their own, so no documents
// or suppliers carry over from one to the next.
class TestPurchaseRules : public QObject {
    Q_OBJECT
private slots:
    void settlementAmounts_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("reduction");
        QTest::addColumn<double>("paidNow");
        QTest::addColumn<double>("due");
        QTest::addColumn<double>("open");
        QTest::addColumn<double>("settled");
        // due is total less reduction, 1000 - 50 = 950; open is due less what is paid now, 950 -
        // 300 = 650; settled is the amount paid, 300.
        QTest::newRow("reduction and part paid") << 1000.0 << 50.0 << 300.0 << 950.0 << 650.0 << 300.0;
        // An overpayment is not cut off at zero: 200 - 250 leaves -50 open, and settled keeps the
        // full 250.
        QTest::newRow("paid more than due") << 200.0 << 0.0 << 250.0 << 200.0 << -50.0 << 250.0;
        // In plain doubles 0.3 - 0.1 gives 0.19999999999999998, so this row passes only if the
        // amounts are worked out as decimals or rounded.
        QTest::newRow("decimal-exact") << 0.3 << 0.1 << 0.1 << 0.2 << 0.1 << 0.1;
    }
    void settlementAmounts()
    {
        QFETCH(double, total);
        QFETCH(double, reduction);
        QFETCH(double, paidNow);
        QFETCH(double, due);
        QFETCH(double, open);
        QFETCH(double, settled);
        const SettlementAmounts amounts = ComputeSettlement(total, reduction, paidNow);
        // QCOMPARE accepts doubles that differ by a tiny relative amount, which would hide the
        // binary remainder the decimal row looks for.
        COMPARE_EXACT(amounts.due, due);
        COMPARE_EXACT(amounts.open, open);
        COMPARE_EXACT(amounts.settled, settled);
    }

    void discountAmount_data()
    {
        QTest::addColumn<double>("listPrice");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QVariant>("expected");
        // Three pieces at a list price of 10 come to 30; the line amount is 27, so the discount is
        // worth 3.
        QTest::newRow("discounted") << 10.0 << 90.0 << QVariant(3.0);
        // The line amount is still 27 here, 3 below the list value, yet no discount is expected: a
        // rate of 100 alone settles it.
        QTest::newRow("no discount") << 10.0 << 100.0 << QVariant();
        QTest::newRow("no list price") << 0.0 << 90.0 << QVariant();
    }
    void discountAmount()
    {
        QFETCH(double, listPrice);
        QFETCH(double, discount);
        QFETCH(QVariant, expected);
        const std::optional<double> amount = LineDiscountAmount(listPrice, 3, discount, 27.00);
        // An empty optional is turned into an invalid QVariant, so "no discount amount" stays
        // distinct from an amount of 0.
        QCOMPARE(amount ? QVariant(*amount) : QVariant(), expected);
    }

    void dueDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("due");
        // The term counts days, not a calendar month: 2024 is a leap year, so 29 February is day
        // 29 after 31 January and 1 March is day 30.
        QTest::newRow("across February") << QDate(2024, 1, 31) << QDate(2024, 3, 1);
        // 16 days lead to 31 December and 14 more to 14 January.
        QTest::newRow("across the year") << QDate(2023, 12, 15) << QDate(2024, 1, 14);
    }
    void dueDate()
    {
        QFETCH(QDate, date);
        QFETCH(QDate, due);
        QCOMPARE(PaymentDueDate(date, 30), due);
    }

    // Follows one line through RecalcTotals and then CheckLines: the first fills the discount and
    // settlement amounts, the second the summary text in ZY.
    void totalsAndSummary()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        Document doc(set.connection(), "R1");
        newReceipt(doc, "R1");
        // The line that newReceipt appended is still current. It becomes 3 pieces at a list price
        // of 10 with a rate of 90, amount 27.
        doc.lines.edit();
        doc.lines["YJ"].setValue(10);
        doc.lines["ZK"].setValue(90);
        doc.lines["SL"].setValue(3);
        doc.lines["JE"].setValue(27);
        doc.lines["HJ"].setValue(27);
        doc.lines.post();
        doc.header.edit();
        doc.header["TJE"].setValue(2);
        doc.header["XJS"].setValue(5);
        // Expected from the line: discount 10 * 3 - 27 = 3 on the line and in the header, total
        // 27. With the reduction of 2 the amount due is 25, and with 5 paid now 20 stays open.
        VERIFY_OK(RecalcTotals(doc.header, doc.lines));
        QCOMPARE(doc.lines["ZKJE"].asFloat(), 3.0);
        QCOMPARE(doc.header["ZZK"].asFloat(), 3.0);
        QCOMPARE(doc.header["ZHJ"].asFloat(), 27.0);
        QCOMPARE(doc.header["YJS"].asFloat(), 25.0);
        QCOMPARE(doc.header["WJS"].asFloat(), 20.0);
        doc.lines.edit(); // the summary's kind name from the shipped GG_PZ row of RKD
        doc.lines["SPMC"].setValue("可乐");
        // This second line has no goods name, and the summary expected below names only the goods
        // of the first line.
        addLine(doc.lines, "G2", "01", 1);
        VERIFY_OK(CheckLines(ReceiptKind(), doc.header, doc.lines));
        QCOMPARE(doc.header["ZY"].asString(), QString("采购入库[可乐]"));
    }

    void outOfRangeTotalStopsTheSave()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        Document doc(set.connection(), "R1");
        newReceipt(doc, "R1");
        // Together with the 20 of the first line the total comes to 900000000020, which
        // RecalcTotals refuses with a message naming the total.
        addLine(doc.lines, "G2", "01", 1, 9e11);
        const Outcome totals = RecalcTotals(doc.header, doc.lines);
        QVERIFY(!totals);
        QVERIFY2(totals.message().contains("总金额"), qPrintable(totals.message()));
        QVERIFY(set.ui().texts().isEmpty()); // no box from the rule
    }

    void checkLines_data()
    {
        QTest::addColumn<QStringList>("goods"); // "" no goods; "-" no warehouse; "0" quantity 0; "00" both
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("remaining");
        // The first and third lines have no goods and are dropped; G1 and G2 move up to line
        // numbers 1 and 2.
        QTest::newRow("no goods dropped, renumbered") << QStringList{"", "G1", "", "G2"} << "" << 2;
        QTest::newRow("no warehouse") << QStringList{"G1", "-"} << "当前行的[仓库]还没有填写呢！" << 2;
        QTest::newRow("quantity 0") << QStringList{"0"} << "当前行的[数量]还没有填写呢！" << 1;
        // With both fields missing the message is about the quantity, so the quantity has to be
        // checked before the warehouse.
        QTest::newRow("both: quantity wins") << QStringList{"00"} << "当前行的[数量]还没有填写呢！" << 1;
        // Lines without goods are dropped before the lines are counted, so a document of blank
        // lines is refused as having none.
        QTest::newRow("no line") << QStringList{"", ""} << "还没有填写商品明细呢！" << 0;
        // Only a quantity of exactly 0 counts as not filled in.
        QTest::newRow("negative quantity kept") << QStringList{"-1"} << "" << 1;
    }
    void checkLines()
    {
        QFETCH(QStringList, goods);
        QFETCH(QString, refusal);
        QFETCH(int, remaining);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        Document doc(set.connection(), "R1");
        newHeader(doc, "R1");
        for (const QString &g : goods) {
            const bool noWarehouse = g == "-" || g == "00";
            const double quantity = g == "0" || g == "00" ? 0 : g == "-1" ? -1 : 1;
            // Every marker but the empty one stores the same goods code "G"; the markers differ
            // only in the warehouse and quantity they lead to.
            addLine(doc.lines, g.isEmpty() ? QVariant() : QVariant("G"), noWarehouse ? QVariant() : QVariant("01"), quantity);
        }
        const Outcome checked = CheckLines(ReceiptKind(), doc.header, doc.lines);
        // A successful outcome has an empty message, so this one comparison covers both the
        // accepted and the refused rows.
        QCOMPARE(checked.message(), refusal);
        QCOMPARE(doc.lines.recordCount(), remaining);
        if (refusal.isEmpty()) {
            // The lines were appended without ID and XH, so both values seen here come from
            // CheckLines.
            for (bool more = doc.lines.first(); more; more = doc.lines.next()) {
                QCOMPARE(doc.lines["XH"].asInteger(), doc.lines.recNo());
                QCOMPARE(doc.lines["ID"].asString(), QString("R1"));
            }
        } else if (remaining > 0) {
            // In the refused rows that keep lines, the faulty line is the last one, so the number
            // of remaining lines is also its record number.
            QCOMPARE(doc.lines.recNo(), remaining); // the marked line stays current
        }
    }

    void defaultSupplier_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored"); // suppliers stored before
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        forEachKind([](int kind, const QString &prefix) {
            // S2 is stored ahead of S1, so the next row can tell the lowest code from the first
            // one inserted.
            QTest::newRow(qPrintable(prefix + "default exists")) << kind << "S2,S1" << "S2" << "S2";
            QTest::newRow(qPrintable(prefix + "default gone: lowest supplier")) << kind << "S2,S1" << "S9" << "S1";
            // With no supplier stored at all, the unknown default S9 is not created; a supplier
            // with code 10001 is.
            QTest::newRow(qPrintable(prefix + "none: created")) << kind << "" << "S9" << "10001";
        });
    }
    void defaultSupplier()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, stored);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // Clears the partners the account set may start with; otherwise they could be picked as
        // the lowest supplier.
        set.connection().exec("delete from BM_WLDW");
        // Without SkipEmptyParts the empty list would yield one supplier with an empty code, and
        // the "none" case would not be tested. Each supplier gets a liaison department made from
        // its own code, "D" + code, to show that the whole row belongs to the supplier chosen.
        for (const QString &s : stored.split(',', Qt::SkipEmptyParts))
            set.insert("BM_WLDW", {{"BM", s}, {"MC", QVariant("供" + s)}, {"DWLX", 1}, {"QY_FLAG", "T"}, {"LLBM", QVariant("D" + s)}});
        const Result<SupplierRow> row = DefaultSupplierRow(set.connection(), code);
        VERIFY_OK(row.outcome());
        QCOMPARE(row->code, expected);
        if (expected == "10001") {
            // The created supplier must be stored as well as returned, with the partner type and
            // the active flag the query asks for.
            QCOMPARE(set.scalar("select MC from BM_WLDW where BM='10001' and DWLX=1 and QY_FLAG='T'").toString(), QString("我的供货商"));
            QCOMPARE(row->liaisonDept, QString());
        } else {
            QCOMPARE(row->liaisonDept, "D" + expected);
        }
    }

    void supplierOnHeader()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        set.insert("BM_WLDW", {{"BM", "S1"}, {"MC", "甲"}, {"DWLX", 1}, {"QY_FLAG", "T"}, {"LLBM", "02"}, {"LLR", "E7"}, {"DH", "555123"}});
        db::Dataset partners(&set.connection());
        // "5123" is found inside the phone number 555123, so a part of the number is enough for a
        // match.
        QVERIFY(OpenSupplierMatches(partners, "5123"));
        QCOMPARE(partners.recordCount(), 1);
        QVERIFY(OpenSupplierMatches(partners, "nothing") && partners.isEmpty());
        // An empty result gives a supplier with an empty code, the same value that clears the
        // header further down.
        QCOMPARE(SupplierOfRow(partners).code, QString());
        Document doc(set.connection(), "R1");
        newReceipt(doc, "R1");
        QVERIFY(OpenSupplierMatches(partners, "S1"));
        // The supplier's LLBM and LLR become the document's department and handler.
        ApplySupplier(doc.header, ReceiptKind(), SupplierOfRow(partners));
        QCOMPARE(doc.header["BMBM"].asString(), QString("02"));
        QCOMPARE(doc.header["JBRBM"].asString(), QString("E7"));
        // Department and handler must go back to the operator's own; otherwise 02 and E7 of the
        // earlier supplier would stay on a document that no longer names it. The payment term is
        // 30 days here.
        ApplySupplier(doc.header, ReceiptKind(), {}); // typed text that matched nothing
        QVERIFY(doc.header["DWBM"].isNull());
        QCOMPARE(doc.header["BMBM"].asString(), CurrentOperatorDept);
        QCOMPARE(doc.header["JBRBM"].asString(), CurrentOperatorCode);
        QCOMPARE(doc.header["FKQX"].asInteger(), 30);
    }

    void settlementLines_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("ordinary method") << "02" << QStringList{"02"};
        // Method 09 has kind 9 and is split over 01 and 02, of kinds 0 and 1. Neither 09 itself
        // nor 05 of kind 5 gets a line.
        QTest::newRow("multi-account: one per ordinary method") << "09" << QStringList{"01", "02"};
    }
    void settlementLines()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, lines);
        testing::AccountSet set(db::SQLite); // methods of its own, each with an account code of its own
        set.connection().exec("delete from BM_JSFS");
        for (const auto &[code, kind] : {std::pair{"01", 0}, std::pair{"02", 1}, std::pair{"09", 9}, std::pair{"05", 5}})
            set.insert("BM_JSFS", {{"BM", QString(code)}, {"MC", QVariant(QString("方式") + code)}, {"LX", kind}, {"QY_FLAG", "T"}, {"KMBM", QVariant("K" + QString(code))}});
        Document doc(set.connection(), "R1");
        newReceipt(doc, "R1");
        doc.header.edit();
        doc.header["JSFSBM"].setValue(method);
        doc.header["ZHJ"].setValue(100);
        doc.header["XJS"].setValue(40);
        // Works out the due and open amounts from the total of 100 and the 40 paid now.
        ApplySettlementAmounts(doc.header);
        QVERIFY(BuildSettlementLines(set.connection(), doc.header, doc.settlement));
        QStringList built;
        for (bool more = doc.settlement.first(); more; more = doc.settlement.next())
            built << doc.settlement["BM"].asString();
        QCOMPARE(built, lines);
        doc.settlement.first();
        QCOMPARE(doc.settlement["JSJE"].asFloat(), 40.0); // the paid-now amount on the first line
        QCOMPARE(doc.settlement["KMBM"].asString(), "K" + lines.first());
        doc.settlement.last();
        // With two lines the last one has no amount yet, null and not 0. With a single line the
        // last is also the first and holds the 40.
        QCOMPARE(doc.settlement["JSJE"].isNull(), lines.size() > 1);

        ClearSettlementSplit(doc.header, doc.settlement); // the split dialog cancelled
        QVERIFY(doc.settlement.isEmpty());
        QCOMPARE(doc.header["XJS"].asFloat(), 0.0);
        QCOMPARE(doc.header["EJS"].asFloat(), 0.0);
        // With the payment taken back, the whole total of 100 is open again.
        QCOMPARE(doc.header["WJS"].asFloat(), 100.0);
    }

    // A save whose lines fail after the header was written rolls back and leaves all three
    // datasets unsaved, so the corrected save writes the header too.
    void failedSaveKeepsChanges()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        const QString id = NextDocNumber(set.connection(), "RKD");
        Document doc(set.connection(), id);
        newReceipt(doc, id);
        VERIFY_OK(CheckLines(ReceiptKind(), doc.header, doc.lines));
        // Added after CheckLines on purpose: the check numbers the lines itself and would remove
        // the duplicate key this test needs.
        addLine(doc.lines, "G1", "0101", 1);
        doc.lines["ID"].setValue(id);
        doc.lines["XH"].setValue(1); // the key of the first line again
        doc.lines.post();
        QVERIFY(!SaveDocument(set.connection(), ReceiptKind(), doc.header, doc.lines, doc.settlement, true).outcome().ok());
        // The header was written before the line failed, so a count of 0 shows that both share one
        // transaction.
        QCOMPARE(set.scalar("select count(*) from RKD_ZB").toInt(), 0);
        doc.lines.last();
        doc.lines.edit();
        doc.lines["XH"].setValue(2);
        doc.lines.post();
        // The last argument is true again, as for a new document, because the first attempt left
        // nothing stored.
        VERIFY_OK(SaveDocument(set.connection(), ReceiptKind(), doc.header, doc.lines, doc.settlement, true).outcome());
        QCOMPARE(set.scalar("select count(*) from RKD_ZB where ID=:ID", {{"ID", id}}).toInt(), 1);
        QCOMPARE(set.scalar("select count(*) from RKD_MX where ID=:ID", {{"ID", id}}).toInt(), 2);
    }

    // A text wider than its column is refused on both kinds with the master data's message, the
    // header's field by its label, and nothing is written; a text as wide as the column is saved.
    void textWiderThanItsColumn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("inHeader");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("message");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "remark of 251")) << kind << true << 251 << "当前行的[备注]超过了250个字符，请改短！";
            QTest::newRow(qPrintable(prefix + "remark of 250")) << kind << true << 250 << "";
            QTest::newRow(qPrintable(prefix + "goods name of 51")) << kind << false << 51 << "当前行的[商品名称]超过了50个字符，请改短！";
        });
    }
    void textWiderThanItsColumn()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, inHeader);
        QFETCH(int, length);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        // This account set is made without base data, so the dictionary is stored here by hand.
        VERIFY_OK(StoreDictionary(set.connection(), testing::ShippedDictionary(), "GG_TB_ZB", "GG_TB_MX"));
        const QString id = NextDocNumber(set.connection(), "RKD");
        Document doc(set.connection(), id);
        newReceipt(doc, id);
        db::Dataset &rows = inHeader ? doc.header : doc.lines;
        rows.edit();
        // This character is one QChar but three bytes in UTF-8. The 250 that are accepted take 750
        // bytes, so the width is counted in characters and not in bytes.
        rows[inHeader ? "BZ" : "SPMC"].setValue(QString(length, QChar(u'字')));
        rows.post();
        // CheckLines lets the long text pass; the refusal comes from SaveDocument.
        VERIFY_OK(CheckLines(ReceiptKind(), doc.header, doc.lines));
        const Result<QString> saved = SaveDocument(set.connection(), ReceiptKind(), doc.header, doc.lines, doc.settlement, true);
        QCOMPARE(saved.message(), message);
        // The receipt has one header and one line, so the same count holds for both tables.
        const int stored = message.isEmpty() ? 1 : 0;
        QCOMPARE(set.scalar("select count(*) from RKD_ZB").toInt(), stored);
        QCOMPARE(set.scalar("select count(*) from RKD_MX").toInt(), stored);
        // The only accepted row is the remark of 250, so the text to measure is in the header.
        if (stored)
            QCOMPARE(set.scalar("select BZ from RKD_ZB").toString().size(), length);
    }

    // A line inserted with its amount left to the column's default holds the stored 0, so editing
    // that amount and saving again without reloading is no conflict; another workstation's change
    // of the row in between still is.
    void insertedLineHoldsItsDefaults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("changedElsewhere");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "saved again")) << kind << false;
            QTest::newRow(qPrintable(prefix + "changed by another workstation")) << kind << true;
        });
    }
    void insertedLineHoldsItsDefaults()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, changedElsewhere);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        const QString id = NextDocNumber(set.connection(), "RKD");
        Document doc(set.connection(), id);
        newHeader(doc, id);
        // The line is built by hand because addLine would set JE, and here that amount has to be
        // left to the column's default.
        QVERIFY(doc.lines.append());
        doc.lines["SPBM"].setValue("G1");
        doc.lines["CKBM"].setValue("01");
        doc.lines["SL"].setValue(2);
        QVERIFY(doc.lines.post());
        VERIFY_OK(CheckLines(ReceiptKind(), doc.header, doc.lines));
        VERIFY_OK(SaveDocument(set.connection(), ReceiptKind(), doc.header, doc.lines, doc.settlement, true).outcome());
        // Read from the dataset without reopening it: the save must have brought the stored
        // defaults back into the row. A null left here would differ from the stored 0 at the next
        // save.
        COMPARE_EXACT(doc.lines["JE"].asFloat(), 0);
        QVERIFY(!doc.lines["ZK"].isNull());
        if (changedElsewhere) {
            // A second connection to the same database plays the other workstation. It writes the
            // line directly, without SaveDocument.
            db::Connection other;
            QVERIFY(other.open(set.database().params()));
            Document there(other, id);
            there.lines.edit();
            there.lines["JE"].setValue(7);
            QVERIFY(there.lines.post() && there.lines.updateBatch());
        }
        doc.lines.edit();
        doc.lines["JE"].setValue(30);
        doc.lines.post();
        const Outcome saved = SaveDocument(set.connection(), ReceiptKind(), doc.header, doc.lines, doc.settlement, false).outcome();
        QCOMPARE(saved.message(), changedElsewhere ? QString("记录已被其他用户修改或删除，请重新打开后再保存") : QString());
        // On a conflict the other workstation's 7 stays and the 30 is not written.
        QCOMPARE(set.scalar("select JE from RKD_MX where ID=:ID", {{"ID", id}}).toDouble(), changedElsewhere ? 7.0 : 30.0);
    }

    void saveDeleteAndApprovalRefusals_data()
    {
        QTest::addColumn<int>("kind");
        forEachKind([](int kind, const QString &prefix) { QTest::newRow(qPrintable(prefix + "receipt")) << kind; });
    }
    // Takes one receipt through its life: saved, approved on another connection, refused a second
    // approval, a change and a deletion, then its approval is withdrawn and it is deleted. The
    // refusals depend on the stored state, not on what the dataset shows.
    void saveDeleteAndApprovalRefusals()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        const QString id = NextDocNumber(set.connection(), "RKD");
        QVERIFY(!id.isEmpty());
        {
            Document doc(set.connection(), id);
            newReceipt(doc, id);
            VERIFY_OK(CheckLines(ReceiptKind(), doc.header, doc.lines));
            VERIFY_OK(RecalcTotals(doc.header, doc.lines));
            const Result<QString> saved = SaveDocument(set.connection(), ReceiptKind(), doc.header, doc.lines, doc.settlement, true);
            VERIFY_OK(saved.outcome());
            QCOMPARE(saved.value(), id);
        }
        // newReceipt sets no header total, so the 20 was put there by RecalcTotals from the single
        // line.
        QCOMPARE(set.scalar("select ZHJ from RKD_ZB where ID=:ID", {{"ID", id}}).toDouble(), 20.0);
        QCOMPARE(set.scalar("select count(*) from RKD_MX where ID=:ID", {{"ID", id}}).toInt(), 1);

        // Another workstation approves while this one still shows the document unapproved.
        db::Connection other;
        QVERIFY(other.open(set.database().params()));
        // Opened before the other approval, so this header still says SH = 'F'.
        Document stale(set.connection(), id);
        {
            Document there(other, id);
            VERIFY_OK(PostDocument(other, ReceiptKind(), there.header, true));
        }
        QCOMPARE(PostDocument(set.connection(), ReceiptKind(), stale.header, true).message(), QString("该单已审核通过！"));
        QCOMPARE(stale.header["SH"].asString(), QString("T")); // reloaded: the stored state
        // The dataset itself accepts the edit; it is SaveDocument that refuses it, and the stored
        // quantity stays 2.
        stale.lines.edit();
        stale.lines["SL"].setValue(5);
        stale.lines.post();
        QCOMPARE(SaveDocument(set.connection(), ReceiptKind(), stale.header, stale.lines, stale.settlement, false).message(),
                 QString("该单已审核通过，不能修改！"));
        QCOMPARE(DeleteDocument(set.connection(), ReceiptKind(), id).message(), QString("该单已审核通过，不能删除！"));
        QCOMPARE(set.scalar("select SL from RKD_MX where ID=:ID", {{"ID", id}}).toDouble(), 2.0);

        // false as the last argument withdraws the approval. Doing it twice is refused, and once
        // it is withdrawn the document can be deleted.
        VERIFY_OK(PostDocument(set.connection(), ReceiptKind(), stale.header, false));
        QCOMPARE(PostDocument(set.connection(), ReceiptKind(), stale.header, false).message(), QString("该单还没有审核！"));
        VERIFY_OK(DeleteDocument(set.connection(), ReceiptKind(), id));
        // This receipt was the only one in the set, so whole-table counts of 0 show that header,
        // lines and settlement lines are all gone.
        for (const char *table : {"RKD_ZB", "RKD_MX", "RKD_JS"})
            QCOMPARE(set.scalar(QString("select count(*) from ") + table).toInt(), 0);
        // The refusals came back as messages in the results; no message box was shown on the way.
        QVERIFY(set.ui().texts().isEmpty());
    }

    // Two approvals of one document that overlap in time: exactly one may succeed. The overlap is
    // made inside the callback that PostDocument runs before it ends its transaction.
    void concurrentApprovalsOnPostgreSQL()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL, testing::BaseData::Formal);
        set.insert("RKD_ZB", {{"ID", "R1"}, {"SH", "F"}});
        db::ConnectionParams params = set.database().params();
        db::Connection first, second;
        QVERIFY(first.open(params));
        QVERIFY(second.open(params));
        // Both headers are loaded while the document is unapproved, so two is out of date by the
        // time it is used at the end.
        Document one(first, "R1"), two(second, "R1");
        // The second approval starts while the first holds the header's lock: it waits, then sees 'T'.
        QString secondResult = "not run";
        // Declared outside the callback because the thread outlives it. Joining inside the
        // callback would hang: the thread waits for a lock that is released only after the
        // callback returns.
        std::thread waiting;
        const Outcome approved = PostDocument(first, ReceiptKind(), one.header, true, [&](db::Connection &, bool) {
            // The thread opens a connection of its own, as the first one is in the middle of its
            // transaction. If that fails, secondResult stays "not run" and the comparison below
            // shows it.
            waiting = std::thread([&] {
                db::Connection third;
                if (!third.open(params))
                    return;
                db::Dataset header(&third);
                // A plain select in PostgreSQL does not wait for a row lock and reads the last
                // committed state, 'F'. So the wait happens in PostDocument, which has to look at
                // the state again once it holds the lock.
                if (header.open("select * from RKD_ZB where ID='R1'"))
                    secondResult = PostDocument(third, ReceiptKind(), header, true).message();
            });
            QThread::msleep(300); // the other transaction now waits on the lock
            return true;
        });
        // secondResult is written by the thread and may be read only after this join.
        waiting.join();
        VERIFY_OK(approved);
        QCOMPARE(secondResult, QString("该单已审核通过！"));
        // The same refusal without any overlap: a header loaded earlier, approved after the other
        // transaction is over.
        QCOMPARE(PostDocument(second, ReceiptKind(), two.header, true).message(), QString("该单已审核通过！"));
    }
};

// The test class with its Q_OBJECT is defined in this .cpp, so the moc output has to be included
// after it, or the test would not link.
QTEST_MAIN(TestPurchaseRules)
#include "tst_purchaserules.moc"
