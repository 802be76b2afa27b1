// Several workstations approving at once, each on its own connection in its own thread.
#include "core/Rounding.h"
#include "core/PartnerBalances.h"
#include "core/LineArithmetic.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QtTest>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <future>
#include <latch>
#include <mutex>
#include <thread>


namespace {

// Department, warehouse and goods together select one stock row in stockValue, so threads that use
// the same three values meet on the same row.
const QString Dept = "01";
const QString Warehouse = "0101";
const QString Goods = "G1";
const QString Partner = "P1";

// Quantity and value are signed: positive figures bring goods in, negative ones take them out.
StockMove stockMove(const QString &goods, double quantity, double value)
{
    StockMove move;
    move.dept = Dept;
    move.warehouse = Warehouse;
    move.goods = goods;
    move.quantity = quantity;
    move.value = value;
    return move;
}

// An approval as a document window runs it: the stock line, then the partner's balance, then the
// partner row written, all in one transaction. An empty result means it was approved.
QString approve(db::Connection &connection, const QString &goods, double quantity, double value, const QString &balance,
                double amount)
{
    db::Dataset partner(&connection); // the partner row the window keeps open
    partner.open("select * from BM_WLDW where BM=:bm", {{"bm", Partner}});
    db::Transaction transaction(connection);
    // The chain stops at the first step that fails, so a refused stock line never reaches the
    // partner's balance and nothing is committed.
    const bool done = transaction.active() && PostStockLine(stockMove(goods, quantity, value), ApproveAction, connection)
        && UpdatePartnerBalance(partner, balance, true, false, amount) && WriteBatch(partner) && transaction.commit();
    // The text is read before the transaction object goes out of scope, so it belongs to the step
    // that failed.
    return done ? QString() : connection.lastError();
}

// Callers pass positive figures. Quantity and cost are negated here because the goods leave the
// stock, while the amount is added to the receivable.
QString approveSale(db::Connection &connection, const QString &goods, double quantity, double cost, double amount)
{
    return approve(connection, goods, -quantity, -cost, "YINSYE", amount);
}

// The column name becomes part of the statement, as a name cannot be bound; the keys are bound.
// The read goes through the set's own connection, so it sees only what the workstations have
// committed.
double stockValue(testing::AccountSet &set, const QString &column, const QString &goods = Goods)
{
    return set.scalar("select " + column + " from KC_KCDTB where BMBM=:b and CKBM=:c and SPBM=:s",
                      {{"b", Dept}, {"c", Warehouse}, {"s", goods}})
        .toDouble();
}

double partnerValue(testing::AccountSet &set, const QString &column)
{
    return set.scalar("select " + column + " from BM_WLDW where BM=:bm", {{"bm", Partner}}).toDouble();
}

// Runs work on each of count connections of the set in a thread of its own; the failures they report.
QStringList onWorkstations(testing::AccountSet &set, int count, const std::function<void(db::Connection &, int, QStringList &)> &work)
{
    QStringList failures;
    std::mutex failureLock;
    std::vector<std::thread> threads;
    for (int w = 0; w < count; ++w)
        threads.emplace_back([&, w] {
            // Opened inside the thread, so each workstation has a session and transactions of its
            // own and none is shared.
            auto connection = set.database().connect();
            // Each thread gathers its failures in its own list and merges it once under the lock,
            // so work can append without locking.
            QStringList own;
            work(*connection, w, own);
            std::lock_guard guard(failureLock);
            failures << own;
        });
    // The threads refer to local variables of this function, so all of them have to end before it
    // returns.
    for (std::thread &thread : threads)
        thread.join();
    return failures;
}

// The 0 is the quantity the loser finds after the winner has taken the only unit. A loser that had
// checked the earlier quantity of 1 would not produce this text.
const QString LastUnitRefusal = "审核通过后，当前行商品的可用库存数量(0)将为负数！";

} // namespace

class TestPostingConcurrency : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The settings are globals that the worker threads share, so they are set here, before any
        // thread starts. Without negative stock the second sale of a last unit has to be refused.
        PriceDecimals = 2;
        AllowNegativeStock = false;
    }

    void lastUnitIsSoldOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("overlapping"); // the second starts while the first holds its transaction open
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "overlapping")) << kind << true;
            QTest::newRow(qPrintable(prefix + "simultaneous")) << kind << false;
        }
    }
    void lastUnitIsSoldOnce()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, overlapping);
        testing::AccountSet set(kind);
        set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", Warehouse}, {"SPBM", Goods}, {"KCSL", 1}, {"KYSL", 1}, {"KCJE", 10}, {"CBJJ", 10}});
        set.insert("BM_WLDW", {{"BM", Partner}, {"MC", "客户"}, {"DWLX", 4}, {"YINSYE", 0}, {"WLYE", 0}});

        // Holds both threads until each has its connection, so that the time for connecting does
        // not decide the order.
        std::latch start(2);
        std::promise<void> firstPosted, secondStarting;
        // The async policy is required: run lazily, the first task would wait at the latch for a
        // second one that had not been started.
        auto first = std::async(std::launch::async, [&] {
            auto connection = set.database().connect();
            start.arrive_and_wait();
            if (!overlapping)
                return approveSale(*connection, Goods, 1, 10, 15);
            // Holds the posted line uncommitted until the second cashier is under way.
            db::Transaction transaction(*connection);
            // This branch posts the stock line only and leaves the partner alone, which is why the
            // receivable stays 0 in the overlapping case.
            const bool posted = PostStockLine(stockMove(Goods, -1, -10), ApproveAction, *connection);
            // Signalled whether or not the line was posted, since the other thread waits for it.
            firstPosted.set_value();
            secondStarting.get_future().wait();
            // The second thread signals just before it posts, so this pause gives it time to reach
            // the row while the first transaction is still open.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return posted && transaction.commit() ? QString() : connection->lastError();
        });
        auto second = std::async(std::launch::async, [&] {
            auto connection = set.database().connect();
            start.arrive_and_wait();
            if (overlapping) {
                firstPosted.get_future().wait();
                secondStarting.set_value();
            }
            return approveSale(*connection, Goods, 1, 10, 15);
        });
        // The results stand in the order first, second, whichever thread finishes earlier, because
        // a braced list is evaluated from left to right.
        const QStringList results{first.get(), second.get()};

        QCOMPARE(results.count(QString()), 1);
        QCOMPARE(results.count(LastUnitRefusal), 1);
        // With overlapping transactions the winner is known: the first already holds the line.
        // Started together, either may win, so only the counts are checked.
        if (overlapping)
            QCOMPARE(results.first(), QString());
        COMPARE_EXACT(stockValue(set, "KCSL"), 0.0);
        COMPARE_EXACT(stockValue(set, "KYSL"), 0.0);
        COMPARE_EXACT(stockValue(set, "KCJE"), 0.0);
        // Only approveSale books the 15. In the overlapping case its sale is the refused one, so
        // the balance also shows that a refusal leaves nothing behind.
        COMPARE_EXACT(partnerValue(set, "YINSYE"), overlapping ? 0.0 : 15.0);
    }

    // Sixteen workstations receive the same goods, that have no stock row yet, each in its own line
    // order, round after round: rows are created and locked in one key order, so no transaction
    // waits for another crosswise and none needs the frame's retry.
    void receiptsIntoAbsentRowsInMixedOrders()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL);
        const int workstations = 16, rounds = 63, lines = 4; // 1,008 receipts
        // Used again in every round, so that all sixteen threads post the same new goods at the
        // same moment.
        std::barrier roundStart(workstations);
        std::atomic<int> attempts{0};
        // Every round has goods of its own, such as R03-2, so the creation of absent rows is
        // contested each time and not just in the first round.
        const auto goodsOf = [](int round, int line) { return QString("R%1-%2").arg(round, 2, 10, QChar('0')).arg(line); };
        const QStringList failures = onWorkstations(set, workstations, [&](db::Connection &connection, int w, QStringList &failed) {
            for (int r = 0; r < rounds; ++r) {
                QList<StockMove> receipt;
                for (int l = 0; l < lines; ++l)
                    receipt << stockMove(goodsOf(r, l), 1.5, 16.65);
                // Gives four different line orders. Workstation 1 turns 0123 into 1230 and, being
                // odd, reverses it to 0321; workstation 2 has 2301 and workstation 3 has 2103.
                std::rotate(receipt.begin(), receipt.begin() + w % lines, receipt.end());
                if (w % 2)
                    std::reverse(receipt.begin(), receipt.end());
                roundStart.arrive_and_wait();
                const bool posted = RunPosting([&] {
                    ++attempts;
                    return PostStockLines(receipt, ApproveAction, connection);
                }, {}, connection);
                // A failure is noted and the loop goes on. A thread that left early would keep the
                // others waiting at the barrier.
                if (!posted)
                    failed << connection.lastError();
            }
        });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        // The counter rises with each run of the posting, so exactly 16 * 63 = 1008 means that
        // nothing was run twice.
        QCOMPARE(attempts.load(), workstations * rounds);
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB").toInt(), rounds * lines);
        // Sixteen receipts of 1.5 units at 16.65 make 24 units worth 266.4, and 266.4 / 24 gives
        // the unit cost of 11.1.
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB where KCSL=24 and KYSL=24 and KCJE=266.4 and CBJJ=11.1").toInt(),
                 rounds * lines);
    }

    // Two documents of 700 lines (more than one read statement's worth) over the same rows in
    // opposite orders, posted at once again and again without the frame's retry: neither deadlocks.
    void longDocumentsLockInKeyOrder()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL);
        const int lines = 700, rounds = 6;
        QList<StockMove> document;
        for (int l = 0; l < lines; ++l)
            document << stockMove(QString("G%1").arg(l, 4, 10, QChar('0')), 1, 10);
        // One posting beforehand creates the rows, so the two threads compete for locks on
        // existing rows and not for their creation.
        QVERIFY(PostStockLines(document, ApproveAction, set.connection()));
        std::barrier roundStart(2);
        const QStringList failures = onWorkstations(set, 2, [&](db::Connection &connection, int w, QStringList &failed) {
            QList<StockMove> mine = document;
            if (w)
                std::reverse(mine.begin(), mine.end());
            for (int r = 0; r < rounds; ++r) {
                roundStart.arrive_and_wait();
                // A plain transaction is used here in place of RunPosting, so a deadlock would
                // appear in the failures and not be hidden by a second run.
                db::Transaction transaction(connection);
                if (!PostStockLines(mine, ApproveAction, connection) || !transaction.commit())
                    failed << connection.lastError();
            }
        });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        // One posting beforehand and two threads with six rounds each make 13 units, worth 10
        // apiece.
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB where KCSL=13 and KCJE=130").toInt(), lines);
    }

    // Two orders of 300 lines reserving the same goods, and then two deliveries releasing them,
    // each pair at once in opposite orders without the frame's retry: neither deadlocks.
    void reservationsLockInKeyOrder()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL);
        const int lines = 300, rounds = 4;
        QList<ReservedLine> document;
        for (int l = 0; l < lines; ++l) {
            document << ReservedLine{QString("G%1").arg(l, 4, 10, QChar('0')), 1};
            // Each order line has exactly as many units open as there are rounds, so the releases
            // of one unit per round use it up completely.
            for (const char *order : {"X0", "X1"})
                set.insert("XDD_MX", {{"ID", order}, {"XH", l + 1}, {"SPBM", document.last().goods}, {"SL", rounds},
                                      {"YFSL", 0}, {"WFSL", rounds}});
        }
        QVERIFY(PostReservation(Dept, document, true, set.connection())); // the reservation rows exist
        std::barrier roundStart(2);
        // Runs post in both threads, with the lines reversed for the second one. The thread number
        // is handed on so that each delivery can release its own order, X0 or X1.
        const auto inOpposingOrders = [&](const std::function<bool(db::Connection &, const QList<ReservedLine> &, int)> &post) {
            return onWorkstations(set, 2, [&](db::Connection &connection, int w, QStringList &failed) {
                QList<ReservedLine> mine = document;
                if (w)
                    std::reverse(mine.begin(), mine.end());
                for (int r = 0; r < rounds; ++r) {
                    roundStart.arrive_and_wait();
                    db::Transaction transaction(connection);
                    if (!post(connection, mine, w) || !transaction.commit())
                        failed << connection.lastError();
                }
            });
        };
        QStringList failures = inOpposingOrders([](db::Connection &connection, const QList<ReservedLine> &mine, int) {
            return PostReservation(Dept, mine, true, connection);
        });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        // One reservation beforehand and 2 * 4 from the threads make 9 reserved. No goods were
        // received, so the available quantity is -9.
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB where CKBM='' and YDSL=:r and KYSL=:k",
                            {{"r", 2 * rounds + 1}, {"k", -(2 * rounds + 1)}}).toInt(), lines);
        failures = inOpposingOrders([](db::Connection &connection, const QList<ReservedLine> &mine, int w) {
            return ReleaseReservation(Dept, QString("X%1").arg(w), mine, true, connection);
        });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        // The eight releases take 9 back to the single reservation made beforehand.
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB where CKBM='' and YDSL=1 and KYSL=-1").toInt(), lines);
        // Both orders have all their 300 lines delivered in full, which makes 600 rows.
        QCOMPARE(set.scalar("select count(*) from XDD_MX where YFSL=:r and WFSL=0", {{"r", rounds}}).toInt(), 2 * lines);
    }

    // Two transactions that lock two rows in opposite orders: the server refuses one of them as a
    // deadlock, and the frame runs it again whole, so both are posted.
    void deadlockedPostingIsRunAgain()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL);
        for (const char *goods : {"G1", "G2"})
            QVERIFY(PostStockLine(stockMove(goods, 10, 100), ApproveAction, set.connection()));
        // Lets neither thread go on to its second row before both have locked their first, so the
        // deadlock occurs every time and not by chance.
        std::barrier bothLocked(2);
        std::atomic<int> attempts{0};
        const QStringList failures = onWorkstations(set, 2, [&](db::Connection &connection, int w, QStringList &failed) {
            // The rows are posted by separate calls, so their order is the one given here; a
            // single call with both lines would lock them in key order.
            const QStringList order = w ? QStringList{"G2", "G1"} : QStringList{"G1", "G2"};
            bool first = true;
            const bool posted = RunPosting([&] {
                ++attempts;
                if (!PostStockLine(stockMove(order[0], -1, -10), ApproveAction, connection))
                    return false;
                // Only the first attempt waits. The other thread does not come back to the
                // barrier, so a second attempt that waited there would never continue.
                if (std::exchange(first, false))
                    bothLocked.arrive_and_wait();
                return PostStockLine(stockMove(order[1], -1, -10), ApproveAction, connection);
            }, {}, connection);
            if (!posted)
                failed << connection.lastError();
        });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        // Two first attempts and one repetition of the refused one.
        QCOMPARE(attempts.load(), 3);
        // Each row goes from 10 to 8, one unit for each thread, so the refused attempt left no
        // trace and its repetition counted once.
        COMPARE_EXACT(stockValue(set, "KCSL", "G1"), 8.0);
        COMPARE_EXACT(stockValue(set, "KCSL", "G2"), 8.0);
    }

    // Every workstation receives 2 units and sells 1, over and over, for one partner: on one stock
    // row that does not exist beforehand, or each on its own row, so that only the partner row is shared.
    void parallelApprovals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("sharedStock");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "one stock row")) << kind << true;
            QTest::newRow(qPrintable(prefix + "one partner")) << kind << false;
        }
    }
    void parallelApprovals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, sharedStock);
        testing::AccountSet set(kind);
        set.insert("BM_WLDW", {{"BM", Partner}, {"MC", "客户"}, {"DWLX", 4}});
        const int workstations = 8, rounds = 25;
        std::latch start(workstations);
        std::atomic<int> approved{0};
        QStringList failures;
        std::mutex failureLock;
        std::vector<std::thread> threads;
        // Gives G1 to all workstations, or G2 to G9, one for each.
        const auto goodsOf = [&](int workstation) { return sharedStock ? Goods : QString("G%1").arg(workstation + 2); };
        for (int w = 0; w < workstations; ++w)
            threads.emplace_back([&, goods = goodsOf(w)] {
                auto connection = set.database().connect();
                start.arrive_and_wait();
                // The counter is atomic, but the list of failures is shared by all threads and
                // needs the lock.
                const auto record = [&](const QString &failure) {
                    if (failure.isEmpty()) {
                        ++approved;
                        return;
                    }
                    std::lock_guard guard(failureLock);
                    failures << failure;
                };
                for (int r = 0; r < rounds; ++r) {
                    // The receipt is committed before the sale, so each workstation has brought in
                    // the unit it sells and the stock cannot run short, in whatever order the
                    // threads take turns.
                    record(approve(*connection, goods, 2, 22.22, "YINFYE", 22.22));
                    record(approveSale(*connection, goods, 1, 11.11, 33.3));
                }
            });
        for (std::thread &thread : threads)
            thread.join();

        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QCOMPARE(approved.load(), workstations * rounds * 2);
        // Each round leaves one unit, 2 received less 1 sold, so the number sold is also the stock
        // that remains: 200 on the shared row, or 25 on each of eight rows.
        const int rows = sharedStock ? 1 : workstations, sold = workstations * rounds / rows;
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB").toInt(), rows);
        for (int w = 0; w < rows; ++w) {
            COMPARE_EXACT(stockValue(set, "KCSL", goodsOf(w)), double(sold));
            COMPARE_EXACT(stockValue(set, "KYSL", goodsOf(w)), double(sold));
            // The unit cost stays at 22.22 / 2 = 11.11 throughout, which gives 2222 for 200 units
            // and 277.75 for 25. The product is rounded as stored values are, because the
            // comparison is exact.
            COMPARE_EXACT(stockValue(set, "KCJE", goodsOf(w)), RoundStored(sold * 11.11));
            COMPARE_EXACT(stockValue(set, "CBJJ", goodsOf(w)), 11.11);
        }
        // All 200 rounds go to the one partner: 200 * 22.22 = 4444 payable and 200 * 33.3 = 6660
        // receivable, so the net is 2216. A lost update would leave one of them short.
        COMPARE_EXACT(partnerValue(set, "YINFYE"), 4444.0);
        COMPARE_EXACT(partnerValue(set, "YINSYE"), 6660.0);
        COMPARE_EXACT(partnerValue(set, "WLYE"), 2216.0);
    }
};

QTEST_MAIN(TestPostingConcurrency)
#include "tst_posting_concurrency.moc"
