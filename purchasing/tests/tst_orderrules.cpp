// Rules of the purchase order: the quantity still to come, the prepayment's check, approval and
// reversal with the supplier's prepaid balance, and the lines copied from orders and requests.
#include "purchasing/OrderRules.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// Declares the "kind" column with one row per database, so a test whose data slot calls this runs
// once on SQLite and once on PostgreSQL. The column name has to match the one the test body
// fetches.
void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sqlite") << int(db::SQLite);
    QTest::newRow("postgresql") << int(db::PostgreSQL);
}

// Reads one order fresh from the tables, lines and settlements in XH order. The tests build a new
// one after each change, so they see what was stored and not an earlier buffer. An ID with no rows
// gives three empty datasets that can still be appended to, which is how D2 is used below.
struct Order {
    Order(db::Connection &c, const QString &id) : header(&c), lines(&c), settlement(&c)
    {
        const db::Params params{{"ID", id}};
        QVERIFY(header.open("select * from DHD_ZB where ID=:ID", params));
        QVERIFY(lines.open("select * from DHD_MX where ID=:ID order by XH", params));
        QVERIFY(settlement.open("select * from DHD_JS where ID=:ID order by XH", params));
    }
    db::Dataset header, lines, settlement;
};

// Supplier S1 with no balances and an unapproved order D1 of one line worth 400 with the prepayment.
void orderFixture(testing::AccountSet &set, const QVariant &prepaid)
{
    // Both balances start at 0, so whatever a test reads back later is exactly what approving or
    // reversing added.
    set.insert("BM_WLDW", {{"BM", "S1"}, {"MC", "甲供货商"}, {"DWLX", 1}, {"QY_FLAG", "T"}, {"YUFYE", 0}, {"WLYE", 0}});
    set.insert("DHD_ZB", {{"ID", "D1"}, {"DWBM", "S1"}, {"SH", "F"}, {"ZHJ", 400}, {"YJS", prepaid}});
    // WDSL equals SL, so nothing of the order has been received yet, and the line's HJ matches the
    // header's ZHJ of 400.
    set.insert("DHD_MX", {{"ID", "D1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 4}, {"HJ", 400}, {"WDSL", 4}});
}

// The column name is spliced into the statement, so callers pass fixed names only. A null balance
// would read as 0.
double supplierValue(testing::AccountSet &set, const QString &column)
{
    return set.scalar("select " + column + " from BM_WLDW where BM='S1'").toDouble();
}

} // namespace

// Drives the order rules against real account sets and checks the outcome by reading the tables
// back with separate queries. Most tests start from the same order D1 and supplier S1, approve
// with PostOrder, and then reverse it or try to. The supplier's YUFYE and WLYE must follow each
// approval and reversal, and stay put when a reversal is refused. The last test needs a PostgreSQL
// server, because it sets two connections against each other.
class TestOrderRules : public QObject {
    Q_OBJECT
private slots:
    // The open quantity is ordered less received and is not cut off at zero: 2 ordered with 3
    // received gives -1.
    void openQuantity_data()
    {
        QTest::addColumn<double>("ordered");
        QTest::addColumn<double>("received");
        QTest::addColumn<double>("open");
        QTest::newRow("nothing received") << 1.0 << 0.0 << 1.0;
        QTest::newRow("part received") << 7.0 << 2.0 << 5.0;
        QTest::newRow("over-received") << 2.0 << 3.0 << -1.0;
    }
    void openQuantity()
    {
        QFETCH(double, ordered);
        QFETCH(double, received);
        QFETCH(double, open);
        QCOMPARE(OpenOrderQuantity(ordered, received), open);
    }

    void prepaymentSaveApproveReverse_data() { addKinds(); }
    // Takes one order through its whole life on each database: check, save, approve, edit the
    // notes, reverse. The inner blocks end each Order before the next step opens the stored rows
    // again.
    void prepaymentSaveApproveReverse()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        orderFixture(set, 0);
        {
            Order order(set.connection(), "D1");
            order.header.edit();
            order.header["YJS"].setValue(500);
            QCOMPARE(CheckPrepaid(order.header).message(), QString("[预付]不能大于[总合计]！"));
            // The total itself is the highest prepayment accepted: 500 against 400 was refused,
            // 400 against 400 passes.
            order.header["YJS"].setValue(400);
            VERIFY_OK(CheckPrepaid(order.header));
            VERIFY_OK(RecalcTotals(order.header, order.lines));
            QCOMPARE(order.header["ZHJ"].asFloat(), 400.0);
            QCOMPARE(order.header["YJS"].asFloat(), 400.0); // typed, never computed from the total
            // The fixture stored a prepayment of 0, so the 400 typed above reaches the table
            // through this save, ahead of the approval that books it.
            VERIFY_OK(SaveDocument(set.connection(), OrderKind(), order.header, order.lines, order.settlement, false).outcome());
            // The last argument gives the direction: true approves and sets SH to T, false
            // reverses and sets it back to F.
            VERIFY_OK(PostOrder(set.connection(), order.header, true));
        }
        QCOMPARE(set.scalar("select SH from DHD_ZB where ID='D1'").toString(), QString("T"));
        // Nothing is settled yet, so the unsettled amount WJS is the whole prepayment of 400.
        QCOMPARE(set.scalar("select WJS from DHD_ZB where ID='D1'").toDouble(), 400.0);
        QCOMPARE(supplierValue(set, "YUFYE"), 400.0);
        QCOMPARE(supplierValue(set, "WLYE"), 400.0);
        {
            Order order(set.connection(), "D1"); // the approved order's remark and termination only
            order.header.edit();
            order.header["BZ"].setValue("先到一半");
            order.header["ZZ"].setValue("T");
            // Changed in the buffer only to show that SaveOrderNotes leaves it out: ZZ arrives in
            // the table while YJS stays 400.
            order.header["YJS"].setValue(1);
            VERIFY_OK(SaveOrderNotes(set.connection(), order.header));
            QCOMPARE(set.scalar("select ZZ from DHD_ZB where ID='D1'").toString(), QString("T"));
            QCOMPARE(set.scalar("select YJS from DHD_ZB where ID='D1'").toDouble(), 400.0);
            QCOMPARE(set.scalar("select SH from DHD_ZB where ID='D1'").toString(), QString("T"));
        }
        {
            Order order(set.connection(), "D1");
            VERIFY_OK(PostOrder(set.connection(), order.header, false));
        }
        QCOMPARE(set.scalar("select SH from DHD_ZB where ID='D1'").toString(), QString("F"));
        // Reversing takes the 400 off both supplier balances but leaves WJS on the order as
        // approval set it.
        QCOMPARE(set.scalar("select WJS from DHD_ZB where ID='D1'").toDouble(), 400.0);
        QCOMPARE(supplierValue(set, "YUFYE"), 0.0);
        QCOMPARE(supplierValue(set, "WLYE"), 0.0);
    }

    void nothingPrepaidLeavesTheSupplier_data() { addKinds(); }
    // With a prepayment of 0, approval writes no unsettled amount: WJS, which the fixture never
    // fills, is still null, and both balances stay 0.
    void nothingPrepaidLeavesTheSupplier()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        orderFixture(set, 0);
        Order order(set.connection(), "D1");
        VERIFY_OK(PostOrder(set.connection(), order.header, true));
        QVERIFY(set.scalar("select WJS from DHD_ZB where ID='D1'").isNull());
        QCOMPARE(supplierValue(set, "YUFYE"), 0.0);
        QCOMPARE(supplierValue(set, "WLYE"), 0.0);
    }

    // Two refusals on two databases make four rows. The prefix keeps the row names distinct, and
    // "settled" tells the body which obstacle to put in the way.
    void reversalRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QString>("refusal");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "settled 100")) << kind << true << "该单已有其它相关结算记录，不能取消审核！";
            QTest::newRow(qPrintable(prefix + "referenced by a receipt")) << kind << false << "该单已被采购入库单(R1)引用，不能取消审核！";
        }
    }
    // Approves the order, puts one obstacle in place and expects the exact refusal text. The
    // receipt R1 is itself unapproved (SH is F), so a mere reference is enough to block the
    // reversal.
    void reversalRefusals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, settled);
        QFETCH(QString, refusal);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        orderFixture(set, 400);
        {
            Order order(set.connection(), "D1");
            VERIFY_OK(PostOrder(set.connection(), order.header, true));
        }
        if (settled) // as a payment settling 100 of the prepayment leaves it
            QVERIFY(set.connection().exec("update DHD_ZB set EJS=100, WJS=300 where ID='D1'"));
        else
            set.insert("RKD_ZB", {{"ID", "R1"}, {"SH", "F"}, {"ID_DHD", "D1"}});
        // Opened after the obstacle was written, so the header passed to PostOrder carries the
        // changed settlement amounts.
        Order order(set.connection(), "D1");
        QCOMPARE(PostOrder(set.connection(), order.header, false).message(), refusal);
        // A refused reversal must change nothing: the order stays approved and the supplier keeps
        // the 400.
        QCOMPARE(set.scalar("select SH from DHD_ZB where ID='D1'").toString(), QString("T"));
        QCOMPARE(supplierValue(set, "YUFYE"), 400.0);
    }

    // Covers the three ways a line gets into an order: from the goods, copied from another order,
    // and taken from a purchase request. Copying keeps lines apart, while taking requests merges
    // lines of the same goods.
    void copiedAndRequestedLines()
    {
        testing::AccountSet set(db::SQLite);
        // GZJ is 0 here and 3 on G2, so the two goods exercise both sides of the price rule: G1
        // falls back to JJ, G2 uses GZJ.
        set.insert("BM_SP", {{"BM", "G1"}, {"MC", "甲"}, {"LB", "01"}, {"QY_FLAG", "T"}, {"JJ", 2}, {"GZJ", 0}, {"PFJ", 9}, {"RT", 0}});
        set.insert("BM_SP", {{"BM", "G2"}, {"MC", "乙"}, {"LB", "01"}, {"QY_FLAG", "T"}, {"JJ", 2}, {"GZJ", 3}, {"RT", 0}});
        // Two of the seven are already received on this source line. The copy must not inherit
        // that progress.
        set.insert("DHD_MX", {{"ID", "D0"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 7}, {"YDSL", 2}, {"WDSL", 5}, {"DJ", 1.5}, {"JE", 10.5}, {"HJ", 10.5}});
        set.insert("DHD_MX", {{"ID", "D0"}, {"XH", 2}, {"SPBM", "G1"}, {"SL", 1}, {"DJ", 1.5}, {"JE", 1.5}, {"HJ", 1.5}});
        set.insert("BHD_MX", {{"ID", "B1"}, {"XH", 1}, {"SPBM", "G2"}, {"SL", 3}});
        set.insert("BHD_MX", {{"ID", "B1"}, {"XH", 2}, {"SPBM", "G2"}, {"SL", 5}});
        Order order(set.connection(), "D2");
        db::Dataset goods(&set.connection());
        QVERIFY(OpenGoodsMatches(goods, "G1", GoodsEntry::Picked));
        QVERIFY(order.lines.append());
        LineDefaults defaults;
        defaults.salePrices = false;
        FillLineFromGoods(order.header, goods, order.lines, defaults); // a new line: no warehouse on an order
        QCOMPARE(order.lines["SL"].asFloat(), 1.0);
        QCOMPARE(order.lines["SS"].asFloat(), 1.0);
        QCOMPARE(order.lines["WDSL"].asFloat(), 1.0);
        QVERIFY(order.lines["YDSL"].isNull());
        QCOMPARE(order.lines[PurchasePriceRule].asFloat(), 2.0); // GZJ 0: the purchase price JJ
        // Removes the trial line so that the count of 2 below comes from the copied lines alone.
        QVERIFY(order.lines.remove());
        QVERIFY(CopyOrderLines(order.lines, "D0"));
        QCOMPARE(order.lines.recordCount(), 2); // nothing merged
        order.lines.first();
        QCOMPARE(order.lines["SL"].asFloat(), 7.0);
        // The copy starts with all 7 outstanding, not the source's 5, and YDSL is null instead of
        // 2.
        QCOMPARE(order.lines["WDSL"].asFloat(), 7.0);
        QVERIFY(order.lines["YDSL"].isNull());
        QCOMPARE(order.lines["JE"].asFloat(), 10.5);
        QCOMPARE(order.lines["DJ"].asFloat(), 1.5);
        QCOMPARE(order.lines["PFJ"].asFloat(), 9.0); // from the goods
        QVERIFY(TakeRequestLines(order.lines, "B1"));
        // The request's two G2 lines, 3 and 5, became one line of 8, so the two copied lines grow
        // to three. The checks that follow read the current row, which is that new line.
        QCOMPARE(order.lines.recordCount(), 3);
        QCOMPARE(order.lines["SPBM"].asString(), QString("G2"));
        QCOMPARE(order.lines["SL"].asFloat(), 8.0);
        QCOMPARE(order.lines["WDSL"].asFloat(), 8.0);
        QCOMPARE(order.lines[PurchasePriceRule].asFloat(), 3.0); // the tracking price
        QCOMPARE(order.lines["ZK"].asFloat(), 100.0);
    }

    // Shows that a reversal cannot slip past a receipt being saved at the same moment. The main
    // thread locks the order and holds it, a second thread tries to reverse, and only after the
    // receipt commits may the reversal go on and find it.
    void receiptSaveMeanwhileBlocksTheReversal()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL, testing::BaseData::Formal);
        orderFixture(set, 400);
        {
            Order order(set.connection(), "D1");
            VERIFY_OK(PostOrder(set.connection(), order.header, true));
        }
        // Each side opens its own connection from these parameters, since the two must contend as
        // separate sessions.
        const db::ConnectionParams params = set.database().params();
        db::Connection receiptSide;
        QVERIFY(receiptSide.open(params));
        db::Dataset header(&receiptSide), lines(&receiptSide), settlement(&receiptSide);
        QVERIFY(header.open("select * from RKD_ZB where ID='R1'"));
        QVERIFY(lines.open("select * from RKD_MX where ID='R1'"));
        QVERIFY(settlement.open("select * from RKD_JS where ID='R1'"));
        QVERIFY(header.append());
        header["ID"].setValue("R1");
        header["SH"].setValue("F");
        header["ID_DHD"].setValue("D1");
        QVERIFY(header.post());
        // The receipt's save holds the order's lock while the reversal starts on another connection.
        QString reversal;
        // Written by the reversing thread and polled by this one, hence atomic. The plain string
        // "reversal" is read only after join().
        std::atomic<bool> finished = false;
        std::thread reversing;
        // Begun before the lock is taken, so the lock lasts until the commit below.
        db::Transaction transaction(receiptSide);
        QVERIFY(LockReferencedOrder(receiptSide, header));
        // Everything is captured by reference, so the thread has to be joined before these locals
        // go out of scope. If a connection or query fails to open, "reversal" stays empty and the
        // final comparison fails.
        reversing = std::thread([&] {
            db::Connection other;
            if (!other.open(params))
                return;
            db::Dataset order(&other);
            if (order.open("select * from DHD_ZB where ID='D1'"))
                reversal = PostOrder(other, order, false).message();
            finished = true;
        });
        QThread::msleep(300); // the reversal now waits on the order's lock
        // Still unfinished after 300 ms, which shows the reversal is held up and has not answered
        // without seeing the receipt.
        QVERIFY(!finished);
        QVERIFY(WriteBatch(header));
        // The commit releases the order and makes R1 visible in one step, so the waiting reversal
        // meets the reference and gives the same refusal as in the sequential case.
        QVERIFY(transaction.commit());
        reversing.join();
        QCOMPARE(reversal, QString("该单已被采购入库单(R1)引用，不能取消审核！"));
    }
};

QTEST_MAIN(TestOrderRules)
#include "tst_orderrules.moc"
