// The rules of a delivery header that follow its customer: the customer search and the walk-in
// customer on both kinds, the price column and discount, the settlement lines of a method and the
// payment fields.
#include "core/DataModule.h"
#include "sales/DeliveryCustomer.h"
#include "sales/Payment.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// Checks the customer and payment rules of a delivery in two ways. The money and price rules run
// on in-memory datasets built field by field, so they need no account set. The method list, the
// customer search and the walk-in customer run against a fresh account set, once per database
// kind. Data functions supply named rows and the slot of the same name runs once for each,
// building its own fixture, so no test depends on another. The money checks read the settlement
// lines by moving their current row, so the order of the assertions matters where a field is read
// directly afterwards.
void declare(db::Dataset &dataset, const QStringList &numbers, const QStringList &texts = {})
{
    for (const QString &field : numbers)
        dataset.addField(field, db::FieldType::Float, 0, 4);
    for (const QString &field : texts)
        dataset.addField(field, db::FieldType::String, 200);
    dataset.createDataset();
}

struct Payment {
    // Both datasets live in memory and belong to the fixture, so the routines under test change
    // them in place and the test reads the results straight back.
    db::Dataset header, settlement;

    // Starts an unpaid document: total and amount due are equal, with no deduction and nothing
    // tendered. XJS, EJS, WJS and ZL are left unset and read as 0 until a routine writes them.
    Payment(double due, int lines)
    {
        declare(header, {"ZHJ", "TJE", "YJS", "SK", "XJS", "EJS", "WJS", "ZL"}, {"SH"});
        declare(settlement, {"SK", "ZL", "JSJE", "DXJF"}, {"PH"});
        header.append();
        header["ZHJ"].setValue(due);
        header["TJE"].setValue(0);
        header["YJS"].setValue(due);
        header["SK"].setValue(0);
        header.post();
        for (int line = 0; line < lines; ++line) {
            settlement.append();
            // "V1" and 7 are marks that no expected result contains. A line still holding them was
            // left alone; an empty PH or another amount shows that the routine wrote to it.
            settlement["PH"].setValue("V1");
            settlement["JSJE"].setValue(7);
            settlement.post();
        }
    }
    // Rows count from 1. The call leaves the settlement on that row, so a later direct read such
    // as settlement["PH"] refers to the row asked for last.
    double line(int row, const char *field)
    {
        settlement.setRecNo(row);
        return settlement[field].asFloat();
    }
};

void addMethod(testing::AccountSet &set, const QString &code, const QString &name, int kind, const QString &enabled = "T")
{
    // The account code is "1001" followed by the method's code, so "03" gives "100103" and a line
    // shows by its KMBM which method it was made from.
    set.insert("BM_JSFS", {{"BM", code}, {"MC", name}, {"LX", kind}, {"QY_FLAG", enabled}, {"KMBM", QString("1001" + code)}});
}

// Reads by row index from 0 without moving the current row, so a test can still check afterwards
// where the routine left the dataset. The order of the result is the order of the rows, which
// makes the comparisons check sorting too.
QStringList codesOf(db::Dataset &rows, const QString &field = "BM")
{
    QStringList codes;
    for (int row = 0; row < rows.recordCount(); ++row)
        codes << rows.valueAt(row, rows.fieldIndex(field)).toString();
    return codes;
}

} // namespace

// A slot ending in _data fills the table for the slot it is named after, and Qt Test pairs them by
// that name. Renaming one without the other leaves the test without its rows.
class TestDeliveryCustomer : public QObject {
    Q_OBJECT
private slots:
    // Cash gives change; less than due leaves the rest open; the first settlement line takes the
    // tendered amount and the others are cleared.
    void tenderedIsDistributed_data()
    {
        // In each row paid plus open is the 100 due, and tendered less change is paid: 150 gives
        // 100 + 0 and 150 - 50, 60 gives 60 + 40 and 60 - 0.
        QTest::addColumn<double>("tendered");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("open");
        QTest::addColumn<double>("change");
        QTest::newRow("150 of 100") << 150.0 << 100.0 << 0.0 << 50.0;
        QTest::newRow("60 of 100") << 60.0 << 60.0 << 40.0 << 0.0;
        QTest::newRow("exactly 100") << 100.0 << 100.0 << 0.0 << 0.0;
        QTest::newRow("nothing") << 0.0 << 0.0 << 100.0 << 0.0;
    }
    void tenderedIsDistributed()
    {
        QFETCH(double, tendered);
        QFETCH(double, paid);
        QFETCH(double, open);
        QFETCH(double, change);
        // Two lines are needed: the first to receive the amount, the second to show that its 7 is
        // cleared.
        Payment payment(100, 2);
        SetTendered(payment.header, payment.settlement, tendered);
        COMPARE_EXACT(payment.header["XJS"].asFloat(), paid);
        COMPARE_EXACT(payment.header["EJS"].asFloat(), paid);
        COMPARE_EXACT(payment.header["WJS"].asFloat(), open);
        COMPARE_EXACT(payment.header["ZL"].asFloat(), change);
        COMPARE_EXACT(payment.line(1, "SK"), tendered);
        COMPARE_EXACT(payment.line(1, "ZL"), change);
        // The line settles what stays in the till, not what was handed over: 150 tendered with 50
        // change settles 100.
        COMPARE_EXACT(payment.line(1, "JSJE"), tendered - change);
        QVERIFY(payment.settlement["PH"].asString().isEmpty());
        COMPARE_EXACT(payment.line(2, "JSJE"), 0);
        COMPARE_EXACT(payment.line(2, "SK"), 0);
    }

    // While the payment dialog holds the settlement lines, a tendered amount written to the
    // header distributes nothing and a method change rebuilds nothing.
    void lockedLinesAreLeftAlone_data() { testing::addKindRows(); }
    void lockedLinesAreLeftAlone()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // The account set may bring its own methods; emptying the table makes the two added below
        // the complete list.
        set.connection().exec("delete from BM_JSFS");
        addMethod(set, "01", "现金", 0);
        addMethod(set, "02", "银行存款", 1);
        db::Dataset methods(&set.connection());
        VERIFY_OK(OpenSettlementMethods(methods));
        Payment payment(100, 2);
        SetSettlementLinesLocked(payment.settlement, true);
        SetTendered(payment.header, payment.settlement, 150);
        // The lock stops only the distribution. The tendered amount itself is stored in the
        // header, while the change stays 0 instead of becoming 50.
        COMPARE_EXACT(payment.header["SK"].asFloat(), 150);
        COMPARE_EXACT(payment.header["ZL"].asFloat(), 0);
        COMPARE_EXACT(payment.line(1, "JSJE"), 7);
        COMPARE_EXACT(payment.line(2, "JSJE"), 7);
        QCOMPARE(payment.settlement["PH"].asString(), QString("V1"));

        db::Dataset header(&set.connection()), lines(&set.connection()), settlement(&set.connection());
        VERIFY_OK(OpenDeliveryDatasets("S1", header, lines, settlement));
        BuildSettlementLines(settlement, methods, "S1", "01");
        SetSettlementLinesLocked(settlement, true);
        // Asks for another method while locked, and the line of "01" must survive. The same call
        // after unlocking replaces it, which shows that the lock alone held it back.
        BuildSettlementLines(settlement, methods, "S1", "02");
        QCOMPARE(codesOf(settlement), QStringList({"01"}));
        SetSettlementLinesLocked(settlement, false);
        BuildSettlementLines(settlement, methods, "S1", "02");
        QCOMPARE(codesOf(settlement), QStringList({"02"}));
    }

    // Typing SK: kind 9 never; any method but cash not above the amount due.
    void tenderedEntryRefusals()
    {
        QCOMPARE(TenderedTypingAllowed(MethodKind::MultiAccount).message(),
                 QString("使用当前结算方式时,不能直接输入[收款金额],应在[结算金额分配]中操作！"));
        VERIFY_OK(TenderedTypingAllowed(1));
        // Cash may exceed the amount due because the excess goes back as change. For kind 1 the
        // limit is inclusive: 100 of 100 passes and 120 is refused.
        VERIFY_OK(TenderedAmountAllowed(150, MethodKind::Cash, 100));
        VERIFY_OK(TenderedAmountAllowed(100, 1, 100));
        QCOMPARE(TenderedAmountAllowed(120, 1, 100).message(), QString("使用当前结算方式时,[收款金额]不能大于[应收金额]！"));
    }

    // A deduction or a new total after SK resets it: nothing paid, all of the new YJS open.
    void amountDueChangeResetsTendered()
    {
        Payment payment(100, 1);
        // Gives the header and the line non-zero amounts first (paid 100, change 50); without this
        // the zeros expected below would prove nothing.
        SetTendered(payment.header, payment.settlement, 150);
        payment.header.edit();
        payment.header["TJE"].setValue(10);
        payment.header.post();
        // This header has no change hook, so the new deduction takes effect only through this
        // call: 100 - 10 leaves 90 due.
        FollowAmountDue(payment.header, payment.settlement);
        COMPARE_EXACT(payment.header["YJS"].asFloat(), 90);
        COMPARE_EXACT(payment.header["SK"].asFloat(), 0);
        COMPARE_EXACT(payment.header["XJS"].asFloat(), 0);
        COMPARE_EXACT(payment.header["ZL"].asFloat(), 0);
        COMPARE_EXACT(payment.header["WJS"].asFloat(), 90);
        COMPARE_EXACT(payment.line(1, "SK"), 0);
        COMPARE_EXACT(payment.line(1, "JSJE"), 0);
    }

    // Once hooked, every change of ZHJ or TJE moves the amount due, by whatever routine it came;
    // a document being opened or already approved keeps what it holds.
    void amountDueFollowsEveryChange_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("opening");
        QTest::addColumn<QString>("approved");
        QTest::addColumn<double>("due");
        // The number of callbacks expected, 1 or 0. It also tells whether the open amount is
        // written at all.
        QTest::addColumn<int>("followed");
        QTest::newRow("total") << "ZHJ" << false << "F" << 55.5 << 1;
        // The deduction becomes 5.5, so 100 - 5.5 = 94.5 is due; in the row above the total itself
        // becomes 55.5.
        QTest::newRow("deduction") << "TJE" << false << "F" << 94.5 << 1;
        QTest::newRow("while opening") << "ZHJ" << true << "F" << 100.0 << 0;
        QTest::newRow("approved") << "ZHJ" << false << "T" << 100.0 << 0;
    }
    void amountDueFollowsEveryChange()
    {
        QFETCH(QString, field);
        QFETCH(bool, opening);
        QFETCH(QString, approved);
        QFETCH(double, due);
        QFETCH(int, followed);
        Payment payment(100, 1);
        payment.header.edit();
        payment.header["SH"].setValue(approved);
        payment.header.post();
        bool openingFlag = opening;
        int calls = 0;
        // Hooked only after the fixture and the SH value are written, so the counter sees nothing
        // but the one change made below.
        FollowAmountDueOnChange(payment.header, payment.settlement, openingFlag, [&] { ++calls; });
        payment.header.edit();
        payment.header[field].setValue(field == "ZHJ" ? 55.5 : 5.5);
        payment.header.post();
        COMPARE_EXACT(payment.header["YJS"].asFloat(), due);
        // WJS was never set by the fixture, so 0 here means the hook left the header alone, while
        // a followed change puts the whole new amount into it.
        COMPARE_EXACT(payment.header["WJS"].asFloat(), followed ? due : 0);
        QCOMPARE(calls, followed);
    }

    // The price column and discount new lines take.
    void priceColumn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("priceName");
        QTest::addColumn<double>("memberDiscount");
        QTest::addColumn<QString>("saleType");
        QTest::addColumn<double>("storeRate");
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("discount");
        QTest::newRow("member discount 0") << 3 << "会员价" << 0.0 << RetailSale << 100.0 << "HYJ" << 100.0;
        // A member discount of 0 counts as none given, so the store rate of 90 applies. In the
        // next row the member's 85 is given and the store rate does not replace it.
        QTest::newRow("store rate 90") << 3 << "售价一" << 0.0 << RetailSale << 90.0 << "P1" << 90.0;
        QTest::newRow("member 85 stays") << 3 << "售价一" << 85.0 << RetailSale << 90.0 << "P1" << 85.0;
        QTest::newRow("member wholesale") << 3 << "零售价" << 95.0 << WholesaleSale << 100.0 << "LSJ" << 95.0;
        // Kind 4 ignores the price name and the discount of its own record: neither the member
        // price nor 80 comes through, and the sale type alone picks PFJ.
        QTest::newRow("walk-in wholesale") << 4 << "会员价" << 80.0 << WholesaleSale << 100.0 << "PFJ" << 100.0;
        QTest::newRow("walk-in retail, store 90") << 4 << "" << 0.0 << RetailSale << 90.0 << "LSJ" << 90.0;
    }
    void priceColumn()
    {
        // This is the partner's DWLX, not a database kind, so it is fetched as an ordinary column.
        QFETCH(int, kind);
        QFETCH(QString, priceName);
        QFETCH(double, memberDiscount);
        QFETCH(QString, saleType);
        QFETCH(double, storeRate);
        QFETCH(QString, column);
        QFETCH(double, discount);
        db::Dataset partner;
        declare(partner, {"DWLX", "SYZK"}, {"SYJG"});
        partner.append();
        partner["DWLX"].setValue(kind);
        partner["SYZK"].setValue(memberDiscount);
        partner["SYJG"].setValue(priceName);
        partner.post();
        const PriceChoice choice = ChoosePriceColumn(partner, saleType, 100, storeRate);
        QCOMPARE(choice.priceColumn, column);
        COMPARE_EXACT(choice.headerDiscount, discount);
    }

    // Kind 9 gives a line per enabled method of another kind, by code; another method one line.
    void settlementLinesFollowTheMethod_data() { testing::addKindRows(); }
    void settlementLinesFollowTheMethod()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.connection().exec("delete from BM_JSFS");
        // Inserted out of code order, so that the ascending codes expected below come from sorting
        // and not from the order of insertion.
        addMethod(set, "09", "多帐户", 9);
        addMethod(set, "03", "储值卡", 2);
        addMethod(set, "01", "现金", 0);
        addMethod(set, "02", "银行存款", 1);
        addMethod(set, "04", "停用", 1, "F");
        db::Dataset methods(&set.connection());
        VERIFY_OK(OpenSettlementMethods(methods));
        QCOMPARE(StoredValueMethod(methods), QString("03"));
        db::Dataset header(&set.connection()), lines(&set.connection()), settlement(&set.connection());
        VERIFY_OK(OpenDeliveryDatasets("S1", header, lines, settlement));

        BuildSettlementLines(settlement, methods, "S1", "09");
        // "09" is left out as a kind 9 method itself and "04" as disabled; the remaining three are
        // numbered from 1 in XH.
        QCOMPARE(codesOf(settlement), QStringList({"01", "02", "03"}));
        QCOMPARE(codesOf(settlement, "XH"), QStringList({"1", "2", "3"}));
        QCOMPARE(codesOf(settlement, "KMBM"), QStringList({"100101", "100102", "100103"}));
        // The build returns to the first line after adding the last.
        QCOMPARE(settlement.recNo(), 1);
        // Building again replaces the three earlier lines; they are not added to.
        BuildSettlementLines(settlement, methods, "S1", "03");
        QCOMPARE(codesOf(settlement), QStringList({"03"}));
        QCOMPARE(settlement["LX"].asInteger(), 2);
        QCOMPARE(settlement["MC"].asString(), QString("储值卡"));
        QCOMPARE(MethodKindOf(methods, "09"), 9);
        // A disabled method counts as unknown and gives -1, although its row in the table holds
        // kind 1.
        QCOMPARE(MethodKindOf(methods, "04"), -1);
    }

    // Typed text matches the code, or JP, DH, SJ containing it literally; disabled partners never.
    void customerSearch_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QStringList>("found");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "code")) << kind << "K1" << true << QStringList{"K1"};
            QTest::newRow(qPrintable(k + "pinyin part")) << kind << "ZS" << true << QStringList{"K1", "K2"};
            // As an unescaped LIKE wildcard "%" would find every enabled partner; only K2 has the
            // character in its JP. The same holds for "_" and K3.
            QTest::newRow(qPrintable(k + "percent literal")) << kind << "%" << true << QStringList{"K2"};
            QTest::newRow(qPrintable(k + "underscore literal")) << kind << "_" << true << QStringList{"K3"};
            // The quote would end a text literal if the typed text were pasted into the statement.
            QTest::newRow(qPrintable(k + "quote")) << kind << "o'b" << true << QStringList{"K3"};
            QTest::newRow(qPrintable(k + "mobile")) << kind << "1390" << true << QStringList{"K1"};
            // Text set by the program is compared with the code only, so "ZS", which finds two
            // partners when typed, finds none.
            QTest::newRow(qPrintable(k + "programmatic code only")) << kind << "ZS" << false << QStringList{};
            QTest::newRow(qPrintable(k + "disabled")) << kind << "OFF" << true << QStringList{};
        }
    }
    void customerSearch()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, text);
        QFETCH(bool, typed);
        QFETCH(QStringList, found);
        testing::AccountSet set(kind);
        set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "张三"}, {"JP", "ZS"}, {"SJ", "13900001111"}, {"DWLX", 4}, {"QY_FLAG", "T"}});
        set.insert("BM_WLDW", {{"BM", "K2"}, {"MC", "张四"}, {"JP", "ZS100%"}, {"DWLX", 2}, {"QY_FLAG", "T"}});
        set.insert("BM_WLDW", {{"BM", "K3"}, {"MC", "李"}, {"JP", "LI_o'b"}, {"DWLX", 4}, {"QY_FLAG", "T"}});
        set.insert("BM_WLDW", {{"BM", "K4"}, {"MC", "停"}, {"JP", "OFF"}, {"DWLX", 4}, {"QY_FLAG", "F"}});
        db::Dataset partners(&set.connection());
        VERIFY_OK(FindCustomers(partners, text, typed));
        QCOMPARE(codesOf(partners), found);
    }

    // No ordinary customer: "40001" is made once and used after; a row of that code that is no
    // ordinary customer cannot be made and fails with the database's reason.
    void walkInCustomer_data() { testing::addKindRows(); }
    void walkInCustomer()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // Kind 2 is no ordinary customer, so the first round still has to make "40001"; the second
        // must find that row again.
        set.insert("BM_WLDW", {{"BM", "D1"}, {"MC", "经销商"}, {"DWLX", 2}, {"QY_FLAG", "T"}});
        db::Dataset partners(&set.connection());
        for (int round = 0; round < 2; ++round) {
            VERIFY_OK(OpenWalkInCustomer(partners));
            QCOMPARE(partners["BM"].asString(), QString("40001"));
            QCOMPARE(partners["MC"].asString(), QString("零散客户"));
            QCOMPARE(partners["JP"].asString(), QString("LSKH"));
        }
        QCOMPARE(set.scalar("select count(*) from BM_WLDW where BM='40001'").toInt(), 1);

        // Now the code is taken but no longer belongs to an ordinary customer, so the row is
        // neither found nor can be inserted a second time.
        set.connection().exec("update BM_WLDW set DWLX=2 where BM='40001'");
        const Outcome blocked = OpenWalkInCustomer(partners);
        // The reason is worded by the database and differs between the kinds, so only its presence
        // is checked.
        QVERIFY(!blocked.ok() && !blocked.message().isEmpty());
    }
};

// Supplies main with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestDeliveryCustomer)
#include "tst_deliverycustomer.moc"
