// Replenishment requests on both database kinds: generation from an approved sales order, the
// line rules, the save (one request per order), approval and deletion.
#include "sales/Replenishment.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QtTest>
#include <thread>

namespace {

// Used for the order, the stock row, the reservation and the request header alike; generation
// compares the order with the stock of this one department.
const QString Dept = QStringLiteral("01");

// A formal set with goods G1 and the approved sales order D1 of 5 × G1 in the department, its
// reservation posted as the order's approval does.
struct Fixture {
    // header and lines take the address of set's connection, so set has to be declared before
    // them: members are built in declaration order and destroyed in reverse, which keeps the
    // connection alive as long as both datasets.
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal), header(&set.connection()), lines(&set.connection())
    {
        set.insert("BM_SP", {{"BM", "G1"}, {"MC", "可乐"}, {"TM", "690001"}, {"JP", "KL"}, {"LB", "01"}, {"LSJ", 2.5}, {"QY_FLAG", "T"}});
        set.insert("XDD_ZB", {{"ID", "D1"}, {"BMBM", Dept}, {"SH", "T"}});
        // MJSL 24 and DJ_LSJ 2.5 are the values generation() expects back on the request line as
        // MJSL and DJ.
        set.insert("XDD_MX", {{"ID", "D1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPTM", "690001"}, {"SPMC", "可乐"}, {"JLDW", "瓶"},
                              {"MJSL", 24}, {"SL", 5}, {"DJ_LSJ", 2.5}});
    }
    // Call it after stock(), which writes the quantities as they stood before the reservation. A
    // failing QVERIFY in this and the other helpers marks the test failed but returns only from
    // the helper, so the calling test runs on.
    void reserve() { QVERIFY(PostReservation(Dept, {{"G1", 5}}, true, set.connection())); }
    void stock(double quantity)
    {
        set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", "010101"}, {"CKMC", "一号仓"}, {"SPBM", "G1"}, {"KCSL", quantity},
                                {"KYSL", quantity}, {"KCJE", 0}, {"CBJJ", 0}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
    }
    // For an ID not stored yet both datasets open empty, ready for start() and the line functions
    // to append to. The order by XH keeps the lines in number order.
    void open(db::Dataset &h, db::Dataset &l, const QString &id)
    {
        QVERIFY(h.open("select * from BHD_ZB where ID=:ID", {{"ID", id}}));
        QVERIFY(l.open("select * from BHD_MX where ID=:ID order by XH", {{"ID", id}}));
    }
    // Needs h opened by open(). The post ends the edit in the dataset only: generation() counts no
    // row in BHD_ZB after a refused check, so the header reaches the table with SaveRequest.
    void start(db::Dataset &h, const QString &id, const QString &order = {})
    {
        QVERIFY(h.append());
        h["ID"].setValue(id);
        h["ZDR"].setValue(CurrentOperatorName);
        h["SH"].setValue("F");
        h["BMBM"].setValue(Dept);
        h["JBRBM"].setValue("E1");
        // A request without an order carries null here, not an empty string.
        h["ID_XDD"].setValue(order.isEmpty() ? QVariant() : QVariant(order));
        QVERIFY(h.post());
    }
    // A request generated from D1 under the number.
    void generate(db::Dataset &h, db::Dataset &l, const QString &id)
    {
        open(h, l, id);
        start(h, id, "D1");
        VERIFY_OK(FillRequestFromOrder(set.connection(), l, "D1", Dept));
    }
    // Runs check, totals and save in that order and stops at the first refusal, so the message a
    // test compares belongs to the earliest step that failed. When the check or the totals refuse,
    // SaveRequest is not reached and nothing is written.
    Outcome save(db::Dataset &h, db::Dataset &l, bool isNew = true)
    {
        if (const Outcome checked = CheckRequestLines(h, l); !checked)
            return checked;
        if (const Outcome totals = RecalcRequestTotals(h, l); !totals)
            return totals;
        return SaveRequest(set.connection(), h, l, isNew).outcome();
    }
    // Joins the columns in table order, null as an empty text, so that approval() can split the
    // result and address a column by its field index. A value containing '|' would shift the
    // positions after it.
    QString storedRow(const QString &id)
    {
        QStringList values;
        (void)set.connection().forEachRow("select * from BHD_ZB where ID=:id", {{"id", id}}, [&](const db::Row &row) {
            for (int i = 0; i < row.record().count(); ++i)
                values << row.value(i).toString();
        });
        return values.join('|');
    }

    testing::AccountSet set;
    db::Dataset header, lines;
};

} // namespace

class TestReplenishment : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and each of its data rows, so the global
    // rounding setting is the same for all of them.
    void init() { QtyDecimals = 2; }

    // What the department's stock leaves open of an order line of 5.
    void generation_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("stock"); // KYSL of the warehouse row before the reservation; none: no row
        QTest::addColumn<QVariant>("requested");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "stock 0")) << kind << QVariant(0.0) << QVariant(5.0);
            // 5 ordered, 3 in stock: 5 - 3 = 2 remain to be requested.
            QTest::newRow(qPrintable(prefix + "stock 3")) << kind << QVariant(3.0) << QVariant(2.0);
            // 10 covers the 5, so nothing is open; the invalid QVariant stands for a quantity left
            // null, not for zero.
            QTest::newRow(qPrintable(prefix + "stock 10")) << kind << QVariant(10.0) << QVariant();
            // The request is capped at the ordered quantity: a stock of -2 gives 5, not 5 + 2 = 7.
            QTest::newRow(qPrintable(prefix + "stock -2")) << kind << QVariant(-2.0) << QVariant(5.0);
            QTest::newRow(qPrintable(prefix + "no stock row")) << kind << QVariant() << QVariant(5.0);
        }
    }
    void generation()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QVariant, stock);
        QFETCH(QVariant, requested);
        Fixture f(kind);
        // An invalid value means the department has no warehouse row at all, which is a different
        // case from a row holding 0.
        if (stock.isValid())
            f.stock(stock.toDouble());
        f.reserve();
        f.generate(f.header, f.lines, "R1");
        QCOMPARE(f.lines.recordCount(), 1);
        QCOMPARE(f.lines["SPMC"].asString(), QString("可乐"));
        COMPARE_EXACT(f.lines["MJSL"].asFloat(), 24.0);
        COMPARE_EXACT(f.lines["DJ"].asFloat(), 2.5);
        // A fully covered order line still appears on the request, with its goods but no quantity.
        // The check then refuses the save until someone enters one, and BHD_ZB stays empty.
        if (!requested.isValid()) {
            QVERIFY(f.lines["SL"].isNull());
            QCOMPARE(f.save(f.header, f.lines).message(), QString("当前行的[数量]还没有填写呢！"));
            QVERIFY(!f.set.scalar("select count(*) from BHD_ZB").toInt());
            return;
        }
        COMPARE_EXACT(f.lines["SL"].asFloat(), requested.toDouble());
        // The amount follows the requested quantity, not the ordered one: for stock 3 it is 2 ×
        // 2.5 = 5, for stock 0 it is 5 × 2.5 = 12.5.
        COMPARE_EXACT(f.lines["JE"].asFloat(), requested.toDouble() * 2.5);
        VERIFY_OK(f.save(f.header, f.lines));
        QCOMPARE(f.set.scalar("select ID_XDD from BHD_ZB where ID='R1'").toString(), QString("D1"));
        QCOMPARE(f.set.scalar("select ZY from BHD_ZB where ID='R1'").toString().contains("可乐"), true);
    }

    // 生成补货单 a second time opens the request made the first time; another request of the order
    // stored meanwhile is refused.
    void onePerOrder_data() { testing::addKindRows(); }
    void onePerOrder()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.reserve();
        // The query answers with one of two IDs: the order's while no request exists, the
        // request's once one is stored. The other stays empty, as the second call below shows.
        const ReplenishmentQuery first = RequestQueryForOrder(f.set.connection(), "D1");
        QCOMPARE(first.requestId, QString());
        QCOMPARE(first.salesOrderId, QString("D1"));
        QCOMPARE(OrderDepartment(f.set.connection(), "D1"), Dept);
        db::Dataset otherHeader(&f.set.connection()), otherLines(&f.set.connection());
        f.generate(f.header, f.lines, "R1");
        // Filling the lines succeeds because no request is stored yet; the rule of one request per
        // order has to hold again at the save.
        f.generate(otherHeader, otherLines, "R2"); // a second workstation, before the first saves
        VERIFY_OK(f.save(f.header, f.lines));
        QCOMPARE(f.save(otherHeader, otherLines).message(), QString("该销售订单已生成补货单[R1]！"));
        // Both tables are counted without a filter, so a header or line left behind by the refused
        // R2 would show.
        QCOMPARE(f.set.scalar("select count(*) from BHD_ZB").toInt(), 1);
        QCOMPARE(f.set.scalar("select count(*) from BHD_MX").toInt(), 1);
        const ReplenishmentQuery again = RequestQueryForOrder(f.set.connection(), "D1");
        QCOMPARE(again.requestId, QString("R1"));
        QCOMPARE(again.salesOrderId, QString());
        // The search for another request of the same order must leave out the one being saved, or
        // no generated request could be changed later.
        VERIFY_OK(f.save(f.header, f.lines, false)); // the request itself saves again
    }

    // Two workstations generating from one order at the same moment: one request is stored.
    void concurrentGeneration()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Fixture f(db::PostgreSQL);
        f.reserve();
        // Sized before the threads start: each writes only its own element, and the list is read
        // after both have been joined.
        QStringList results(2);
        std::vector<std::thread> stations;
        for (int i = 0; i < 2; ++i)
            stations.emplace_back([&, i] {
                // Each station works on its own connection, with its datasets bound to it, so the
                // two saves meet in the database and not in shared objects. The outcome is handed
                // back as text and compared on the main thread.
                std::unique_ptr<db::Connection> own = f.set.database().connect();
                const QString id = QString("R%1").arg(i + 1);
                db::Dataset header(own.get()), lines(own.get());
                header.open("select * from BHD_ZB where ID=:ID", {{"ID", id}});
                lines.open("select * from BHD_MX where ID=:ID order by XH", {{"ID", id}});
                header.append();
                header["ID"].setValue(id);
                header["SH"].setValue("F");
                header["BMBM"].setValue(Dept);
                header["JBRBM"].setValue("E1");
                header["ID_XDD"].setValue("D1");
                header.post();
                Outcome saved = FillRequestFromOrder(*own, lines, "D1", Dept);
                if (saved)
                    saved = CheckRequestLines(header, lines);
                if (saved)
                    saved = SaveRequest(*own, header, lines, false).outcome();
                // The first 12 characters end with the opening bracket, which cuts off the request
                // number: either R1 or R2 may win.
                results[i] = saved ? "ok" : saved.message().left(12);
            });
        for (std::thread &station : stations)
            station.join();
        // Which thread succeeds is open, so the results are sorted; "ok" comes before the Chinese
        // text by character code.
        results.sort();
        QCOMPARE(results, QStringList({"ok", "该销售订单已生成补货单["}));
        QCOMPARE(f.set.scalar("select count(*) from BHD_ZB where ID_XDD='D1'").toInt(), 1);
    }

    void typedLines_data() { testing::addKindRows(); }
    void typedLines()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.open(f.header, f.lines, "R1");
        f.start(f.header, "R1");
        QVERIFY(f.lines.append());
        QVERIFY(f.lines.append());
        // Two lines without goods count as no lines, so the save is refused as if the request were
        // empty.
        QCOMPARE(f.save(f.header, f.lines).message(), QString("还没有填写商品明细呢！"));
        db::Dataset goods(&f.set.connection());
        QVERIFY(goods.open("select * from BM_SP where BM='G1'"));
        QVERIFY(f.lines.append());
        PutGoodsOnRequestLine(f.lines, goods);
        f.lines["SL"].setValue(3);
        VERIFY_OK(PriceRequestLine(f.lines));
        // 3 × 2.5 = 7.5, with the price taken from the goods row's LSJ.
        COMPARE_EXACT(f.lines["JE"].asFloat(), 7.5);
        QVERIFY(f.lines.append());
        PutGoodsOnRequestLine(f.lines, goods);
        // A negative quantity is accepted and lowers the totals: 7.5 - 2.5 = 5 for ZJE and 3 - 1 =
        // 2 for ZSL.
        f.lines["SL"].setValue(-1);
        VERIFY_OK(PriceRequestLine(f.lines));
        VERIFY_OK(f.save(f.header, f.lines));
        COMPARE_EXACT(f.set.scalar("select ZJE from BHD_ZB where ID='R1'").toDouble(), 5.0);
        COMPARE_EXACT(f.set.scalar("select ZSL from BHD_ZB where ID='R1'").toDouble(), 2.0);
        // Four lines were appended, but the two blank ones are not stored; the line of -1 is
        // therefore number 2.
        QCOMPARE(f.set.scalar("select count(*) from BHD_MX where ID='R1'").toInt(), 2);
        QCOMPARE(f.set.scalar("select SPTM from BHD_MX where ID='R1' and XH=2").toString(), QString("690001"));
    }

    // Approval marks the request and nothing else; reversal needs nothing but the state.
    void approval_data() { testing::addKindRows(); }
    void approval()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.reserve();
        f.generate(f.header, f.lines, "R1");
        VERIFY_OK(f.save(f.header, f.lines));
        const QString before = f.storedRow("R1");
        QVERIFY(RunPosting([&] { return PostRequestApproval(f.set.connection(), "R1", true); }, {}, f.set.connection()));
        QStringList changed = f.storedRow("R1").split('|');
        // The expected row is the old one with just SH and SHR replaced, so a change to any other
        // column fails the comparison.
        QStringList expected = before.split('|');
        f.header.requery();
        expected[f.header.fieldIndex("SH")] = "T";
        expected[f.header.fieldIndex("SHR")] = CurrentOperatorName;
        QCOMPARE(changed, expected);
        QCOMPARE(DeleteRequest(f.set.connection(), "R1").message(), QString("该单已审核通过，不能删除！"));
        // The window saw it unapproved: a second approval finds no row in that state.
        QVERIFY(!RunPosting([&] { return PostRequestApproval(f.set.connection(), "R1", true); }, {}, f.set.connection()));
        // RunPosting reports only success or failure here; the reason is read from the connection.
        QCOMPARE(f.set.connection().lastError(), QString("该单的审核状态已被其它操作改变，请重新打开！"));
        QVERIFY(RunPosting([&] { return PostRequestApproval(f.set.connection(), "R1", false); }, {}, f.set.connection()));
        QCOMPARE(f.set.scalar("select SH from BHD_ZB where ID='R1'").toString(), QString("F"));
        // Deletion goes through once the reversal has set SH back to F, and it takes the lines
        // along with the header.
        VERIFY_OK(DeleteRequest(f.set.connection(), "R1"));
        QCOMPARE(f.set.scalar("select count(*) from BHD_MX").toInt(), 0);
        QCOMPARE(f.set.scalar("select count(*) from BHD_ZB").toInt(), 0);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestReplenishment)
#include "tst_replenishment.moc"
