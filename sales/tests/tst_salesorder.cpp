// The sales order without its window, on both database kinds: the reservation and the advance its
// approval books and its reversal undoes (also from two workstations at once), the reversal's
// refusals on the stored row, the save's checks, the lines in order mode, the copy of an order
// and the customer's sales history.
#include "sales/SalesOrder.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/WindowRegistry.h"
#include "sales/DeliveryLineSources.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QtTest>
#include <barrier>
#include <memory>
#include <thread>

namespace {

// Used as the department of the stored orders and as the stock department, so the reservations
// land where reservation() looks for them.
const QString Dept = QStringLiteral("01");

// The reservation row of G1 in the department: YDSL, KYSL; "none" without one.
QString reservation(testing::AccountSet &set)
{
    // Stays in place when the query yields no row, so a missing row differs from one that has gone
    // back to "0,0".
    QString row = QStringLiteral("none");
    (void)set.connection().forEachRow("select YDSL,KYSL,CKMC from KC_KCDTB where BMBM=:d and CKBM='' and SPBM='G1'", {{"d", Dept}},
                                      [&](const db::Row &r) {
                                          // After an order of 5 is approved the text is "5,-5,预定":
                                          // reserved, available and the name in the warehouse
                                          // column. Comparing one string checks all three
                                          // together.
                                          row = QString("%1,%2,%3").arg(r.value(0).toDouble()).arg(r.value(1).toDouble()).arg(r.value(2).toString());
                                      });
    return row;
}

// An order's datasets, opened as the window opens them, on a connection of its own.
struct Order {
    // The datasets are tied to the connection given, so it must outlive the Order. The struct
    // takes a connection and not the account set so that a thread can bring its own.
    db::Dataset header, lines, settlement, customer, methods;
    DeliveryInput input;
    Order(db::Connection &connection, const QString &id)
        : header(&connection), lines(&connection), settlement(&connection), customer(&connection), methods(&connection)
    {
        if (!OpenDeliveryDatasets(id, header, lines, settlement, SalesOrderTables) || !OpenOrderSettlementMethods(methods))
            qFatal("the order could not be opened");
        // A number that is not stored yet, such as O3, gives an empty header with no customer code
        // to look up, so the customer is left unopened.
        if (!header.isEmpty() && !OpenCustomerRow(customer, header["DWBM"].asString()))
            qFatal("the customer could not be read");
        input.date = QDate(2026, 12, 20);
        input.stockDept = Dept;
    }
    DeliveryDatasets sets() { return {header, lines, settlement, customer, &SalesOrderTables}; }
    // Goes through RunPosting, with header and customer named as the datasets involved. The
    // advance test relies on this when it reads WJS from the open header after an approval.
    bool post(bool approving)
    {
        return RunPosting([&] { return PostSalesOrder(*header.connection(), sets(), Dept, approving); }, {&header, &customer},
                          *header.connection());
    }
};

// A formal set with goods G1 and G2, the customer K1 and the stored orders O1 (5 × G1) and O2
// (3 × G1), each of total 500 with the given advance.
struct Fixture {
    explicit Fixture(int kind, double advance = 0) : set(kind, testing::BaseData::Formal)
    {
        // These are program-wide settings, so they are set before any row or amount is made and do
        // not depend on an earlier test.
        PriceDecimals = 2;
        QtyDecimals = 2;
        // LSJ 100 and ZDJ 80 are the figures the ordered line must pick up as its price and its
        // lowest price.
        for (const char *goods : {"G1", "G2"})
            set.insert("BM_SP", {{"BM", goods}, {"MC", QString("商品%1").arg(QLatin1String(goods))}, {"TM", QString("69%1").arg(QLatin1String(goods))},
                                 {"JP", QString("SP%1").arg(QLatin1String(goods))}, {"LB", "01"}, {"LSJ", 100}, {"ZDJ", 80}, {"RT", 0},
                                 {"QY_FLAG", "T"}, {"DZ_FLAG", "T"}, {"JF_FLAG", "T"}, {"ZP_FLAG", "F"}, {"KB_FLAG", "F"}});
        // The balances start at 50 and -50 and not at zero, so a posting that overwrites them
        // instead of adding gives a different result: 200 more must make 250.
        set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "客户一"}, {"DWLX", 1}, {"QY_FLAG", "T"}, {"YUSYE", 50}, {"WLYE", -50}});
        addOrder("O1", 5, advance);
        addOrder("O2", 3, advance);
    }
    void addOrder(const QString &id, double quantity, double advance)
    {
        // Stored unapproved and in the name of the current operator, ready for an approval.
        set.insert("XDD_ZB", {{"ID", id}, {"DWBM", "K1"}, {"DWMC", "客户一"}, {"BMBM", Dept}, {"JBRBM", "E1"}, {"JBRMC", "小王"},
                              {"JSFSBM", "01"}, {"JSFSMC", "现金"}, {"ZDR", CurrentOperatorName}, {"SH", "F"}, {"ZHJ", 500},
                              {"YJS", advance}});
        // WFSL equals SL, so nothing is delivered yet. JE and HJ are 500 whatever the quantity, so
        // for O2 they differ from 3 × 100; the copy test uses that to tell a copied amount from a
        // recalculated one.
        set.insert("XDD_MX", {{"ID", id}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "商品G1"}, {"SL", quantity}, {"WFSL", quantity},
                              {"DJ", 100}, {"JE", 500}, {"HJ", 500}});
    }
    bool post(const QString &id, bool approving)
    {
        // Opens the order afresh on each call, so the posting starts from the row as it is stored
        // now. Tests that need an outdated view keep an Order of their own.
        Order order(set.connection(), id);
        return order.post(approving);
    }
    double balance(const char *field)
    {
        // A column name cannot be bound as a parameter, so it is put into the text; the callers
        // pass literals only.
        return set.scalar(QString("select %1 from BM_WLDW where BM='K1'").arg(QLatin1String(field))).toDouble();
    }

    testing::AccountSet set;
};

} // namespace

class TestSalesOrder : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test and every data row. It puts the program-wide settings
    // back to known values and takes away the picker of orderedLines, whose function refers to
    // local variables of that test and must not be called after it ends.
    void init()
    {
        AllowNegativeStock = false;
        DefaultTaxRate = 0;
        SalePriceRule = "DJ";
        SalesAmountDecimals = 2;
        RegisterPicker(ProductMatchList, {});
    }

    void reservationAddsUpAndReversesExactly_data() { testing::addKindRows(); }
    void reservationAddsUpAndReversesExactly()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        QVERIFY2(f.post("O1", true), qPrintable(f.set.connection().lastError()));
        QCOMPARE(reservation(f.set), QString("5,-5,预定"));
        QVERIFY2(f.post("O2", true), qPrintable(f.set.connection().lastError()));
        // The second order adds to the row of the first, 5 + 3 = 8, for the same goods and
        // department.
        QCOMPARE(reservation(f.set), QString("8,-8,预定"));
        QCOMPARE(f.set.scalar("select SH from XDD_ZB where ID='O2'").toString(), QString("T"));
        QCOMPARE(f.set.scalar("select SHR from XDD_ZB where ID='O2'").toString(), CurrentOperatorName);
        QVERIFY2(f.post("O2", false), qPrintable(f.set.connection().lastError()));
        QCOMPARE(reservation(f.set), QString("5,-5,预定"));
        QVERIFY(f.post("O1", false));
        // Reversing both leaves the row in place with zeros; it is not deleted.
        QCOMPARE(reservation(f.set), QString("0,0,预定"));
        QCOMPARE(f.set.scalar("select count(*) from XDD_ZB where SH='F'").toInt(), 2);
        // A second approval of the same order finds no row in the state it saw and changes nothing.
        Order stale(f.set.connection(), "O1");
        QVERIFY(stale.post(true));
        // Called without RunPosting, on datasets that have just been through an approval, so the
        // refusal has to come from the posting itself.
        QVERIFY(!PostSalesOrder(f.set.connection(), stale.sets(), Dept, true));
        QCOMPARE(f.set.connection().lastError(), QString("该单的审核状态已被其它操作改变，请重新打开！"));
        // Still 5 and not 10: the refused approval reserved nothing.
        QCOMPARE(reservation(f.set), QString("5,-5,预定"));
    }

    // Two workstations approving an order of 5 (advance 200) at once: the reservation row and the
    // customer's advance take both.
    void concurrentApprovalsAddUp()
    {
        // Runs on PostgreSQL alone, with two connections to one server, and is skipped where none
        // is configured.
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Fixture f(db::PostgreSQL, 200);
        // Both orders now reserve the same quantity, so an update lost by either side shows as 5
        // in place of 10.
        QVERIFY(f.set.connection().exec("update XDD_MX set SL=5, WFSL=5 where ID='O2'"));
        // Holds both threads until each has its order open, so the approvals start together and
        // neither sees the other's result on opening.
        std::barrier start(2);
        QStringList failures;
        std::mutex failureLock;
        std::vector<std::thread> workstations;
        // The id is copied into the lambda, since the loop variable is gone before the thread may
        // run. The rest is taken by reference and stays valid because the threads are joined in
        // this function.
        for (const QString id : {"O1", "O2"})
            workstations.emplace_back([&, id] {
                // Each thread has its own connection, as a workstation would, so the two approvals
                // run in separate sessions.
                auto connection = f.set.database().connect();
                Order order(*connection, id);
                start.arrive_and_wait();
                if (!order.post(true)) {
                    // The list is shared by both threads and QStringList does not guard itself.
                    // Failures are collected and not checked here, because QVERIFY would only
                    // return from the lambda.
                    std::lock_guard guard(failureLock);
                    failures << connection->lastError();
                }
            });
        // Joined before any check: a failing QVERIFY leaves the function, and destroying a thread
        // that is still joinable ends the program.
        for (std::thread &workstation : workstations)
            workstation.join();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QCOMPARE(reservation(f.set), QString("10,-10,预定"));
        // 50 to start with and 200 from each order make 450; a lost update would leave 250.
        COMPARE_EXACT(f.balance("YUSYE"), 450.0);
        COMPARE_EXACT(f.balance("WLYE"), -450.0);
    }

    // The advance is booked to the customer and stays open on the order; none leaves both alone.
    void advance_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("advance");
        QTest::addColumn<QVariant>("open"); // WJS after the approval and again after the reversal
        QTest::addColumn<double>("advanceReceived");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": advance 200")) << kind << 200.0 << QVariant(200.0) << 250.0;
            // With no advance WJS must stay null and not become 0, hence the empty QVariant; the
            // customer keeps the 50.
            QTest::newRow(qPrintable(name + ": no advance")) << kind << 0.0 << QVariant() << 50.0;
        });
    }
    void advance()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, advance);
        QFETCH(QVariant, open);
        QFETCH(double, advanceReceived);
        Fixture f(kind, advance);
        Order order(f.set.connection(), "O1");
        QVERIFY2(order.post(true), qPrintable(f.set.connection().lastError()));
        // A lambda, so that each use reads the stored row again, first after the approval and
        // later after the reversal.
        const auto storedOpen = [&] { return f.set.scalar("select WJS from XDD_ZB where ID='O1'"); };
        QCOMPARE(storedOpen().isNull(), open.isNull());
        COMPARE_EXACT(storedOpen().toDouble(), open.toDouble());
        COMPARE_EXACT(order.header["WJS"].asFloat(), open.toDouble()); // the window shows it as stored
        COMPARE_EXACT(f.balance("YUSYE"), advanceReceived);
        COMPARE_EXACT(f.balance("WLYE"), -advanceReceived);
        // WJS still equals the advance here, which counts as nothing settled since, so the
        // reversal is open.
        VERIFY_OK(OrderReversalRefusal(order.header));
        QVERIFY2(order.post(false), qPrintable(f.set.connection().lastError()));
        // The reversal takes the advance back from the customer, 250 to 50, but leaves WJS on the
        // order as the approval set it.
        QCOMPARE(storedOpen().isNull(), open.isNull());
        COMPARE_EXACT(storedOpen().toDouble(), open.toDouble());
        COMPARE_EXACT(f.balance("YUSYE"), 50.0);
        COMPARE_EXACT(f.balance("WLYE"), -50.0);
    }

    // What another workstation changed on the approved order after this one opened it refuses the
    // reversal on the stored row, before any row moves.
    void reversalRefusedOnTheStoredRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        testing::forEachKind([](int kind, const QString &name) {
            // The return type is spelled out to keep the reference, so the caller can go on
            // streaming values into the same row.
            const auto row = [&](const char *label) -> QTestData & { return QTest::newRow(qPrintable(name + ": " + label)) << kind; };
            // The approval left 200 open; 150 means that 50 was settled afterwards.
            row("a later settlement") << "update XDD_ZB set WJS=150 where ID='O1'" << "该单已有其它相关结算记录，不能取消审核！";
            row("vouchered") << "update XDD_ZB set PZH='记-1' where ID='O1'" << "该单已记帐，取消审核前，请先反记帐(编制)！";
            row("a delivery of 4") << "" << OrderDelivered;
        });
    }
    void reversalRefusedOnTheStoredRow()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, change);
        QFETCH(QString, message);
        Fixture f(kind, 200);
        QVERIFY(f.post("O1", true));
        // Opened after the approval but before the change, so this header keeps showing the order
        // as reversible while the stored row moves on.
        Order order(f.set.connection(), "O1");
        VERIFY_OK(OrderReversalRefusal(order.header));
        if (change.isEmpty()) // a delivery's approval releasing 4 of the order
            QVERIFY(ReleaseReservation(Dept, "O1", {{"G1", 4}}, true, f.set.connection()));
        else
            QVERIFY(f.set.connection().exec(change));
        // Taken after the change, because the delivery case moves the reservation itself; only
        // what the refused reversal would do must be missing.
        const QString before = reservation(f.set);
        QVERIFY(!order.post(false));
        QCOMPARE(f.set.connection().lastError(), message);
        QCOMPARE(reservation(f.set), before);
        QCOMPARE(f.set.scalar("select SH from XDD_ZB where ID='O1'").toString(), QString("T"));
        // 50 plus the advance of 200 is still booked, so the refusal came without touching the
        // customer.
        COMPARE_EXACT(f.balance("YUSYE"), 250.0);
        Order reopened(f.set.connection(), "O1");
        if (message != OrderDelivered) // what the window refuses before the transaction
            QCOMPARE(OrderReversalRefusal(reopened.header).message(), message);
    }

    // What stops the save, in the order it is checked; nothing reaches the database.
    void saveRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<double>("advance");
        QTest::addColumn<QString>("gift");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        testing::forEachKind([](int kind, const QString &name) {
            const auto row = [&](const char *label) -> QTestData & { return QTest::newRow(qPrintable(name + ": " + label)) << kind; };
            row("no handler") << "" << 0.0 << "F" << 5.0 << "请先填写[经办人]！" << "JBRBM";
            // 600 against a total of 500 is refused, while the last row shows that an advance
            // equal to the total is accepted.
            row("advance above the total") << "E1" << 600.0 << "F" << 5.0 << AdvanceAboveTotal << "YJS";
            row("a gift without quantity") << "E1" << 0.0 << "T" << 0.0 << "当前行的[数量]还没有填写呢！" << "";
            row("advance equal to the total") << "E1" << 500.0 << "F" << 5.0 << "" << "";
        });
    }
    void saveRefusals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, handler);
        QFETCH(double, advance);
        QFETCH(QString, gift);
        QFETCH(double, quantity);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Fixture f(kind);
        // The stored O1 is removed, lines first, so that the number opens empty and the test can
        // fill in a new order as the window would.
        QVERIFY(f.set.connection().exec("delete from XDD_MX where ID='O1'"));
        QVERIFY(f.set.connection().exec("delete from XDD_ZB where ID='O1'"));
        Order order(f.set.connection(), "O1");
        StartDeliveryHeader(order.header, "O1", RetailSale);
        order.header.edit();
        // The first pair fixes the element type as name and QVariant; the others are converted to
        // it. The handler is empty in the first case, which is what that refusal looks for.
        for (auto [field, value] : {std::pair{"DWBM", QVariant("K1")}, {"BMBM", Dept}, {"JBRBM", handler}, {"ZHJ", 500}})
            order.header[QLatin1String(field)].setValue(value);
        order.header.post();
        // The method is chosen before the advance here; settlementLineFollowsTheAdvance takes them
        // the other way round.
        SetOrderSettlementMethod(order.header, order.settlement, order.methods, "02");
        SetOrderAdvance(order.header, order.settlement, advance);
        AppendDeliveryLine(order.lines, "O1");
        order.lines.edit();
        for (auto [field, value] : {std::pair{"SPBM", QVariant("G1")}, {"SPMC", "商品G1"}, {"SL", quantity}, {"ZP", gift}, {"HJ", 500}})
            order.lines[QLatin1String(field)].setValue(value);
        order.lines.post();
        order.input.isNew = true;
        const DeliverySaved saved = SaveSalesOrder(f.set.connection(), order.sets(), order.input);
        // An accepted save carries no refusal, which is matched by the empty message and focus of
        // the last case.
        QCOMPARE(saved.refusal ? saved.refusal->message : QString(), message);
        QCOMPARE(saved.refusal ? saved.refusal->focusField : QString(), focus);
        // A database failure is reported apart from a refusal and must be empty in every case, or
        // a broken save could pass for a refused one.
        QVERIFY2(saved.failure.isEmpty(), qPrintable(saved.failure));
        // A refused order must leave no header row behind; the accepted one leaves exactly one.
        QCOMPARE(f.set.scalar("select count(*) from XDD_ZB where ID='O1'").toInt(), message.isEmpty() ? 1 : 0);
        if (!message.isEmpty())
            return;
        // The date comes from the input and not from the header, which the test did not fill in.
        QCOMPARE(f.set.scalar("select RQ from XDD_ZB where ID='O1'").toDate(), order.input.date);
        QCOMPARE(f.set.scalar("select ZY from XDD_ZB where ID='O1'").toString().contains("商品G1"), true);
        // Method 02 and the advance of 500 must arrive together in the single settlement row.
        QCOMPARE(f.set.scalar("select count(*) from XDD_JS where ID='O1' and XH=1 and BM='02' and JSJE=500").toInt(), 1);
    }

    // The one settlement line follows the method and the advance in either order.
    void settlementLineFollowsTheAdvance()
    {
        Fixture f(db::SQLite);
        Order order(f.set.connection(), "O1");
        // The advance is set before any method, so the 120 has to survive until a method is chosen
        // and then changed.
        SetOrderAdvance(order.header, order.settlement, 120);
        SetOrderSettlementMethod(order.header, order.settlement, order.methods, "01");
        SetOrderSettlementMethod(order.header, order.settlement, order.methods, "02");
        // Changing from 01 to 02 rewrites the line instead of adding a second one.
        QCOMPARE(order.settlement.recordCount(), 1);
        QCOMPARE(order.settlement["BM"].asString(), QString("02"));
        COMPARE_EXACT(order.settlement["JSJE"].asFloat(), 120.0);
        SetOrderAdvance(order.header, order.settlement, 80);
        COMPARE_EXACT(order.settlement["JSJE"].asFloat(), 80.0);
        QCOMPARE(order.header["JSFSMC"].asString(), QString("银行卡"));
    }

    // Goods with a warehouse row and the reservation row is offered once per row; the line takes
    // the chosen row's available quantity, SL 1 and WFSL 1, and the quantity moves WFSL.
    void orderedLines_data() { testing::addKindRows(); }
    void orderedLines()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // The warehouse row has 7 available and the reservation row -3, so the quantity on the
        // line tells which row was chosen.
        f.set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", "010101"}, {"CKMC", "一号仓"}, {"SPBM", "G1"}, {"KCSL", 7}, {"KYSL", 7}});
        QVERIFY(f.post("O2", true)); // the reservation row: KYSL -3
        int offered = 0;
        // Stands in for the user: it notes how many rows are offered, moves the cursor to the one
        // with -3 and confirms. If that row is absent it answers as if the choice were cancelled.
        RegisterPicker(ProductMatchList, [&](QWidget *, const DatasetQuery &query) -> std::optional<Confirmed> {
            offered = query.dataset->recordCount();
            return query.dataset->locate("SL", {-3.0}) ? std::optional<Confirmed>(Confirmed{}) : std::nullopt;
        });
        Order order(f.set.connection(), "O3");
        StartDeliveryHeader(order.header, "O3", RetailSale);
        order.header.edit();
        order.header["BMBM"].setValue(Dept);
        order.header.post();
        AppendDeliveryLine(order.lines, "O3");
        // Left unopened, so the line is priced without any promotion.
        db::Dataset promotions(&f.set.connection());
        DeliveryState state;
        state.stockDept = Dept;
        DeliveryLines rules(order.header, order.lines, promotions, state);
        // Must be set before the goods are put on the line: it makes the rules offer the
        // reservation row and keep WFSL in step with SL.
        rules.options.ordered = true;
        // The hooks have to be in place before any field is set, since the later change of SL
        // reaches WFSL, HJ and the header total through them.
        rules.hookFields();
        HookBcdSetText(order.lines, DecimalFieldTextHandler());
        QVERIFY(rules.putGoodsOnLine("G1", LineEntryMode::TypedCode).ok());
        QCOMPARE(offered, 2);
        // A negative available quantity is accepted for an order, although init() has negative
        // stock turned off.
        COMPARE_EXACT(order.lines["KYSL"].asFloat(), -3.0);
        COMPARE_EXACT(order.lines["SL"].asFloat(), 1.0);
        COMPARE_EXACT(order.lines["WFSL"].asFloat(), 1.0);
        COMPARE_EXACT(order.lines["DJ"].asFloat(), 100.0);
        COMPARE_EXACT(order.lines["DJ_ZDJ"].asFloat(), 80.0);
        order.lines.edit();
        // Set as text, so the change takes the same path as typing into the grid.
        order.lines["SL"].setText("5");
        order.lines.post();
        COMPARE_EXACT(order.lines["WFSL"].asFloat(), 5.0);
        // 5 × 100 from the unit price, carried on into the header total as the only line.
        COMPARE_EXACT(order.lines["HJ"].asFloat(), 500.0);
        COMPARE_EXACT(order.header["ZHJ"].asFloat(), 500.0);
    }

    // A copied line is undelivered whatever the source delivered.
    void copiedLinesStartUndelivered()
    {
        Fixture f(db::SQLite);
        // The source line is given a delivered and a remaining quantity, so a plain copy of all
        // fields would bring 2 and 1 into the new order.
        QVERIFY(f.set.connection().exec("update XDD_MX set YFSL=2, WFSL=1, JS=0, SS=3 where ID='O2'"));
        Order order(f.set.connection(), "O3");
        StartDeliveryHeader(order.header, "O3", RetailSale);
        AppendDeliveryLine(order.lines, "O3");
        DeliveryState state;
        VERIFY_OK(CopyOrderIntoOrder(f.set.connection(), order.header, order.lines, state, "O2"));
        // The blank line appended above does not stay beside the copied one.
        QCOMPARE(order.lines.recordCount(), 1);
        QCOMPARE(order.lines["SPBM"].asString(), QString("G1"));
        COMPARE_EXACT(order.lines["SL"].asFloat(), 3.0);
        // The full quantity of 3 is open again, not the 1 that remained on the source.
        COMPARE_EXACT(order.lines["WFSL"].asFloat(), 3.0);
        QVERIFY(order.lines["YFSL"].isNull());
        // 500 is the stored amount; working it out again from 3 × 100 would give 300.
        COMPARE_EXACT(order.lines["HJ"].asFloat(), 500.0);
        QCOMPARE(order.lines["ID"].asString(), QString("O3"));
        QVERIFY(state.linesLive);
    }

    // The customer's ten newest sales of the goods, approved or not; nothing without both.
    void salesHistory_data() { testing::addKindRows(); }
    void salesHistory()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // Day 11 sells other goods and day 12 goes to another customer, so S01 to S10 are the ten
        // rows that match. Approval alternates by day, so a filter on it would halve them.
        for (int day = 1; day <= 12; ++day) {
            // Padded to two digits, so the numbers sort in the same order as the days.
            const QString id = QString("S%1").arg(day, 2, 10, QChar('0'));
            f.set.insert("XSD_ZB", {{"ID", id}, {"RQ", QDateTime(QDate(2026, 11, day), QTime())}, {"DWBM", day == 12 ? "K2" : "K1"},
                                    {"SH", day % 2 ? "T" : "F"}, {"JBRMC", "小王"}});
            f.set.insert("XSD_MX", {{"ID", id}, {"XH", 1}, {"SPBM", day == 11 ? "G2" : "G1"}, {"SL", day}});
        }
        db::Dataset history(&f.set.connection());
        VERIFY_OK(OpenSalesHistory(history, "K1", "G1"));
        QCOMPARE(history.recordCount(), 10);
        // Newest first: S10 stands at the top and S01 at the end.
        QCOMPARE(history["ID"].asString(), QString("S10"));
        history.last();
        QCOMPARE(history["ID"].asString(), QString("S01"));
        for (const auto &[customer, goods] : {std::pair{"", "G1"}, std::pair{"K1", ""}}) {
            VERIFY_OK(OpenSalesHistory(history, customer, goods));
            // Without a customer or goods the dataset must still be open, only empty, so a grid
            // bound to it can show no rows; failing or staying closed is not accepted.
            QVERIFY(history.isActive() && history.isEmpty());
        }
    }
};

QTEST_MAIN(TestSalesOrder)
#include "tst_salesorder.moc"
