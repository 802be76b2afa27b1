// The repair board's rules on both database kinds: the transition table, state changes on the
// stored row only from the states seen, cancelling a repair with its parts, collections with
// payment or on credit and their cancellation on the customer's receivable, the lists' conditions,
// and two PostgreSQL workstations collecting one order at once.
#include "sales/RepairBoard.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "sales/RepairOrders.h"
#include "sales/RepairParts.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Workstations.h"

#include <QtTest>

namespace {

// The three texts are the repair, factory and pickup states in that order, exactly as stored in
// WXZT, FCZT and QJZT. The constants serve both to seed orders and as expected results.
const RepairStates Waiting{"待维修", "未返厂", "未取件"};
const RepairStates Underway{"维修中", "未返厂", "未取件"};
const RepairStates AtFactory{"维修中", "返厂中", "未取件"};
const RepairStates Back{"维修中", "已返回", "未取件"};
// The factory state here is 已返回, so redoing such an order leads to Back and not to Underway.
const RepairStates Done{"已完工", "已返回", "未取件"};
const RepairStates Collected{"已完工", "已返回", "已取件"};

// One customer, one article with stock and any number of repair orders in a fresh account set,
// with short readers for what the tests compare afterwards.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        // The customer already owes 100 before any repair. A collection must add to that and a
        // cancellation return to exactly 100, so overwriting or clearing the balance would be
        // noticed.
        set.insert("BM_WLDW", {{"BM", "C1"}, {"MC", "张三"}, {"YINSYE", 100}, {"YUSYE", 0}, {"YINFYE", 0}, {"YUFYE", 0}, {"WLYE", 100}});
        set.insert("BM_SP", {{"BM", "G1"}, {"MC", "主板"}, {"JP", "ZB"}, {"LB", "01"}, {"LSJ", 300}, {"QY_FLAG", "T"}});
        // 10 pieces at a cost of 20 make the stock value 200; quantity, value and unit cost have
        // to agree.
        set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "010101"}, {"CKMC", "仓库"}, {"SPBM", "G1"}, {"KCSL", 10}, {"KYSL", 10},
                                {"KCJE", 200}, {"CBJJ", 20}});
    }
    // Stores an order directly in the given states. SH follows from the pickup state, so a
    // collected order is also approved. The whole due is open and nothing is paid, and the term of
    // 30 days is what a later collection adds to its date.
    void order(const QString &id, const RepairStates &states, double due = 0, const QString &dept = "0101")
    {
        set.insert("WXD_ZB", {{"ID", id}, {"RQ", QDateTime(QDate(2026, 12, 10), QTime(9, 0))}, {"BMBM", dept}, {"DWBM", "C1"},
                              {"WXZT", states.repair}, {"FCZT", states.factory}, {"QJZT", states.pickup}, {"SKQX", 30},
                              {"SH", states.pickup == "已取件" ? "T" : "F"}, {"YJS", due}, {"WJS", due}, {"XJS", 0}, {"EJS", 0}});
    }
    // Reads the row anew on each call, so it shows what is in the database. If the query fails,
    // the empty states equal none of the constants and the comparison fails.
    RepairStates stored(const QString &id)
    {
        db::Dataset row(&set.connection());
        if (!row.open("select * from WXD_ZB where ID=:id", {{"id", id}}))
            return {};
        return StatesOf(row);
    }
    // A column name can't be a bound parameter, so it is put into the statement text; pass
    // literals only. The ID is bound.
    QVariant value(const QString &id, const char *field)
    {
        return set.scalar(QStringLiteral("select %1 from WXD_ZB where ID=:id").arg(field), {{"id", id}});
    }
    // The receivable and the net balance are separate columns that must move together when an
    // order is collected on credit.
    double receivable() { return set.scalar("select YINSYE from BM_WLDW where BM='C1'").toDouble(); }
    double net() { return set.scalar("select WLYE from BM_WLDW where BM='C1'").toDouble(); }

    testing::AccountSet set;
};

} // namespace

// Needed to use RepairStates as a column type in addColumn and QFETCH. It has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(RepairStates)

static bool operator==(const RepairStates &a, const RepairStates &b)
{
    // QCOMPARE needs this operator. All three states count, so a transition that changes one state
    // too many fails.
    return a.repair == b.repair && a.factory == b.factory && a.pickup == b.pickup;
}

namespace QTest {
// Lets a failed QCOMPARE print the states, such as 维修中/返厂中/未取件, in place of a bare mismatch.
template <>
char *toString(const RepairStates &states)
{
    // Qt Test frees the returned text with delete[], so it must be a copy made by qstrdup and not
    // a pointer into the temporary string.
    return qstrdup(qPrintable(states.repair + "/" + states.factory + "/" + states.pickup));
}
} // namespace QTest

// Tests with a _data partner run once per row. Those that build a Fixture get a new account set
// each time, so no order or balance carries over.
class TestRepairBoard : public QObject {
    Q_OBJECT
private slots:
    // Which actions each state allows (the board's buttons follow it on every row).
    void allowed_data()
    {
        // The action travels as an int, which needs no metatype registration, and is cast back in
        // the test.
        QTest::addColumn<int>("action");
        QTest::addColumn<QList<bool>>("from"); // Waiting, Underway, AtFactory, Back, Done, Collected
        using A = RepairAction;
        QTest::newRow("派工") << int(A::StartRepair) << QList<bool>{true, false, false, false, false, false};
        // The factory can be chosen from waiting as well as from a started repair, but not a
        // second time once the order has been there.
        QTest::newRow("返厂维修") << int(A::ToFactory) << QList<bool>{true, true, false, false, false, false};
        QTest::newRow("返厂返回") << int(A::BackFromFactory) << QList<bool>{false, false, true, false, false, false};
        QTest::newRow("维修领料") << int(A::Parts) << QList<bool>{false, true, true, true, false, false};
        QTest::newRow("维修完成") << int(A::Finish) << QList<bool>{false, true, true, true, false, false};
        QTest::newRow("取消维修") << int(A::CancelRepair) << QList<bool>{false, true, true, true, false, false};
        QTest::newRow("删除单据") << int(A::Delete) << QList<bool>{true, false, false, false, false, false};
        QTest::newRow("打印单据") << int(A::PrintOrder) << QList<bool>{true, true, true, true, false, false};
        QTest::newRow("维修措施") << int(A::Measures) << QList<bool>{true, true, true, true, false, false};
        QTest::newRow("重新修理") << int(A::Redo) << QList<bool>{false, false, false, false, true, false};
        QTest::newRow("取件") << int(A::Collect) << QList<bool>{false, false, false, false, true, false};
        // The only action left for a collected order; the rows above all end in false.
        QTest::newRow("取消取件") << int(A::CancelCollection) << QList<bool>{false, false, false, false, false, true};
    }
    void allowed()
    {
        QFETCH(int, action);
        QFETCH(QList<bool>, from);
        // Must keep the order of the flags in the data rows, since the results are compared by
        // position.
        const QList<RepairStates> states{Waiting, Underway, AtFactory, Back, Done, Collected};
        QList<bool> actual;
        for (const RepairStates &state : states)
            actual << RepairActionAllowed(RepairAction(action), state);
        QCOMPARE(actual, from);
    }

    void transitions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("action");
        QTest::addColumn<RepairStates>("from");
        QTest::addColumn<RepairStates>("to");
        testing::forEachKind([](int kind, const QString &name) {
            // Returns the new row with the kind already filled in, so each caller adds just the
            // remaining three columns.
            const auto row = [&](const char *label) -> QTestData & { return QTest::newRow(qPrintable(name + ": " + label)) << kind; };
            row("start") << int(RepairAction::StartRepair) << Waiting << Underway;
            // Sending a waiting order to the factory changes two states at once: the repair counts
            // as started too.
            row("to factory from waiting") << int(RepairAction::ToFactory) << Waiting << AtFactory;
            row("to factory in repair") << int(RepairAction::ToFactory) << Underway << AtFactory;
            row("back") << int(RepairAction::BackFromFactory) << AtFactory << Back;
            row("finish") << int(RepairAction::Finish) << Back << Done;
            // Redo changes the repair state alone, so the order can't be sent to the factory
            // again.
            row("redo keeps 已返回") << int(RepairAction::Redo) << Done << Back;
        });
    }
    void transitions()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, action);
        QFETCH(RepairStates, from);
        QFETCH(RepairStates, to);
        Fixture f(kind);
        f.order("W1", from);
        // The last argument is what the caller saw on the board. The change takes effect only if
        // the stored row still has these states.
        VERIFY_OK(ApplyRepairTransition(f.set.connection(), "W1", RepairAction(action), from));
        QCOMPARE(f.stored("W1"), to);
        // An implication: if the new state still allows sending to the factory, the order must not
        // have been there. Of these rows only the started repair reaches such a state.
        QVERIFY(!RepairActionAllowed(RepairAction::ToFactory, f.stored("W1")) || to.factory == "未返厂");
        // The same again from the states seen before: the stored row has moved on.
        QCOMPARE(ApplyRepairTransition(f.set.connection(), "W1", RepairAction(action), from).message(), StateChangedText);
        // The refused second call must leave the row as the first one wrote it.
        QCOMPARE(f.stored("W1"), to);
    }

    // The extra columns ride with the state change; a change another workstation made first wins.
    void extrasAndStaleRows()
    {
        Fixture f(db::SQLite);
        f.order("W1", Waiting);
        const QDate day(2026, 12, 20);
        // The last argument adds column values to the same change, here the date of sending.
        VERIFY_OK(ApplyRepairTransition(f.set.connection(), "W1", RepairAction::ToFactory, Waiting, {{"FCRQ", day.startOfDay()}}));
        QCOMPARE(f.value("W1", "FCRQ").toDate(), day);
        f.order("W2", Waiting);
        // Plays the other workstation with a direct update: W2 is now in repair under 甲, while the
        // call below still believes it is waiting.
        QVERIFY(f.set.connection().exec("update WXD_ZB set WXZT='维修中',JBRMC='甲' where ID='W2'"));
        QCOMPARE(ApplyRepairTransition(f.set.connection(), "W2", RepairAction::StartRepair, Waiting,
                                       {{"JBRBM", "E2"}, {"JBRMC", "乙"}}).message(),
                 StateChangedText);
        // The refusal covers the extra columns as well: had they been written regardless of the
        // states, 乙 would stand here.
        QCOMPARE(f.value("W2", "JBRMC").toString(), QString("甲"));
        // W1 really is in the states passed, so this refusal comes from the action itself: Redo
        // isn't allowed for an order at the factory. The text is the same as for a stale row.
        QCOMPARE(ApplyRepairTransition(f.set.connection(), "W1", RepairAction::Redo, AtFactory).message(), StateChangedText);
    }

    void finishRefusals_data()
    {
        QTest::addColumn<QString>("measures");
        QTest::addColumn<RepairStates>("states");
        QTest::addColumn<QString>("refusal");
        // FinishRefusal works on plain values. An empty text means that the repair may be
        // finished, as in the last row.
        QTest::newRow("no measures") << "" << Underway << "还没有填写[维修措施]呢！";
        // Measures are filled in here, so the factory state alone causes the refusal.
        QTest::newRow("at the factory") << "更换主板" << AtFactory << "该商品还在返厂维修过程中呢！";
        QTest::newRow("back") << "更换主板" << Back << "";
    }
    void finishRefusals()
    {
        QFETCH(QString, measures);
        QFETCH(RepairStates, states);
        QFETCH(QString, refusal);
        QCOMPARE(FinishRefusal(measures, states), refusal);
    }

    // 取消维修 at the factory: back to waiting, parts in stock, lines gone, totals 0.
    void cancelRepair_data() { testing::addKindRows(); }
    void cancelRepair()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // Starting at the factory makes the cancellation reset two states, the repair and the
        // factory one.
        f.order("W1", AtFactory);
        db::Dataset lines(&f.set.connection());
        // The order has no lines yet; the query opens an empty dataset with the table's columns,
        // to which one line is added.
        QVERIFY(lines.open("select * from WXD_MX where ID='W1'"));
        QVERIFY(lines.append());
        // The list type is spelled out because a range-for can't deduce one from nested braces
        // with mixed values. The line is 2 pieces at 300, amount 600, cost 20 each.
        for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"ID", "W1"}, {"SPBM", "G1"}, {"SPMC", "主板"}, {"SL", 2}, {"DJ", 300}, {"JE", 600}, {"CBJJ", 20}, {"CKBM", "010101"},
                 {"CKMC", "仓库"}})
            lines[QString::fromLatin1(field)].setValue(value);
        QVERIFY(lines.post());
        // The check comes first because the names it returns are an argument of the save.
        const Result<QString> names = CheckRepairLines(lines, "W1");
        VERIFY_OK(SaveRepairParts(f.set.connection(), "W1", lines, names.value()));
        // Saving takes the 2 pieces out of stock at once, 10 - 2 = 8, so the cancellation has
        // something to put back.
        QCOMPARE(f.set.scalar("select KCSL from KC_KCDTB where SPBM='G1'").toDouble(), 8.0);
        VERIFY_OK(CancelRepair(f.set.connection(), "W1", AtFactory));
        QCOMPARE(f.stored("W1"), Waiting);
        QCOMPARE(f.set.scalar("select KCSL from KC_KCDTB where SPBM='G1'").toDouble(), 10.0);
        QCOMPARE(f.set.scalar("select count(*) from WXD_MX").toInt(), 0);
        // Each total is checked on its own, and the column name serves as the failure message.
        for (const char *total : {"ZSL", "ZJE", "ZCB", "ZML", "ZHJ", "YJS", "WJS"})
            QVERIFY2(f.value("W1", total).toDouble() == 0, total);
        // The order is waiting by now, so the states passed no longer match. Returning the parts
        // again would give a stock of 12 instead of 10.
        QCOMPARE(CancelRepair(f.set.connection(), "W1", AtFactory).message(), StateChangedText); // nothing twice
        QCOMPARE(f.set.scalar("select KCSL from KC_KCDTB where SPBM='G1'").toDouble(), 10.0);
    }

    // On credit: the open amount on the receivable; cancelled: taken off again, back to waiting.
    void creditCollection_data() { testing::addKindRows(); }
    void creditCollection()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.order("W1", Done, 300);
        const QDate day(2026, 12, 28);
        // With a date alone, and no header or payment lines, the whole amount goes on credit.
        VERIFY_OK(CollectRepair(f.set.connection(), "W1", Done, {day}));
        QCOMPARE(f.stored("W1"), Collected);
        QCOMPARE(f.value("W1", "SH").toString(), QString("T"));
        QCOMPARE(f.value("W1", "SHR").toString(), CurrentOperatorName);
        QCOMPARE(f.value("W1", "QJRQ").toDate(), day);
        // The due date is the collection date plus the order's 30 days: 28 December 2026 gives 27
        // January 2027.
        QCOMPARE(f.value("W1", "SKQZ").toDate(), day.addDays(30));
        // 100 owed before plus the open 300.
        QCOMPARE(f.receivable(), 400.0);
        QCOMPARE(f.net(), 400.0);
        // A second collection from the same seen states is refused before it touches the balance,
        // which would otherwise reach 700.
        QCOMPARE(CollectRepair(f.set.connection(), "W1", Done, {day}).message(), StateChangedText);
        QCOMPARE(f.receivable(), 400.0);
        // Unlike the other actions, this one is given no states seen, just the order.
        VERIFY_OK(CancelCollection(f.set.connection(), "W1"));
        QCOMPARE(f.stored("W1"), Done);
        QCOMPARE(f.value("W1", "SH").toString(), QString("F"));
        // 400 - 300: the earlier debt of 100 is left as it was.
        QCOMPARE(f.receivable(), 100.0);
        QCOMPARE(f.net(), 100.0);
    }

    // Paid 280 of 300: the remainder on the receivable, and only that taken off on cancelling.
    void paidCollection_data() { testing::addKindRows(); }
    void paidCollection()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.order("W1", Done, 300);
        // Stand in for what the payment window would hand over: the order's header with the
        // payment fields and the list of tenders.
        db::Dataset header(&f.set.connection()), payment(&f.set.connection());
        QVERIFY(header.open("select * from WXD_ZB where ID='W1'"));
        QVERIFY(payment.open("select * from WXD_JS where ID='W1'"));
        header.edit();
        // 300 tendered less 20 change is 280 paid, which leaves 20 of the 300 open. The payment
        // line below must carry the same figures.
        for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"SK", 300}, {"ZL", 20}, {"XJS", 280}, {"EJS", 280}, {"WJS", 20}, {"JSFSBM", "01"}, {"JSFSMC", "现金"}})
            header[QString::fromLatin1(field)].setValue(value);
        header.post();
        QVERIFY(payment.append());
        for (const auto &[field, value] : std::initializer_list<std::pair<const char *, QVariant>>{
                 {"ID", "W1"}, {"XH", 1}, {"BM", "01"}, {"MC", "现金"}, {"SK", 300}, {"ZL", 20}, {"JSJE", 280}})
            payment[QString::fromLatin1(field)].setValue(value);
        QVERIFY(payment.post());
        // The datasets are passed by pointer, so they have to live until the call returns.
        VERIFY_OK(CollectRepair(f.set.connection(), "W1", Done, {QDate(2026, 12, 28), &header, &payment}));
        QCOMPARE(f.value("W1", "WJS").toDouble(), 20.0);
        QCOMPARE(f.value("W1", "EJS").toDouble(), 280.0);
        QCOMPARE(f.set.scalar("select JSJE from WXD_JS where ID='W1'").toDouble(), 280.0);
        // Only the open 20 is added to the 100. Booking the full order would give 400.
        QCOMPARE(f.receivable(), 120.0);
        VERIFY_OK(CancelCollection(f.set.connection(), "W1"));
        // The cancellation takes off the same 20; taking off the full 300 would leave -180.
        QCOMPARE(f.receivable(), 100.0);
    }

    // A receipt settled part of the collected order: its collection stays.
    void settledMeanwhile()
    {
        Fixture f(db::SQLite);
        f.order("W1", Collected, 300);
        // Acts as a receipt booked after the collection: 100 is settled although XJS, the amount
        // paid at pickup, is still 0. In the paid collection above, EJS and XJS were both 280 and
        // cancelling went through.
        QVERIFY(f.set.connection().exec("update WXD_ZB set EJS=100,WJS=200 where ID='W1'"));
        QCOMPARE(CancelCollection(f.set.connection(), "W1").message(), QString("该单已有其它相关结算记录，不能取消取件！"));
        // The refusal must leave the order collected, with none of its states changed.
        QCOMPARE(f.stored("W1"), Collected);
    }

    void pickupMethods()
    {
        Fixture f(db::SQLite);
        db::Dataset methods(&f.set.connection());
        VERIFY_OK(OpenPickupMethods(methods));
        QList<int> kinds;
        for (bool more = methods.first(); more; more = methods.next())
            kinds << methods["LX"].asInteger();
        // Checked first because an empty list would pass the exclusions below without proving
        // anything.
        QVERIFY(!kinds.isEmpty());
        QVERIFY(!kinds.contains(2) && !kinds.contains(4) && !kinds.contains(8));
    }

    // The lists: page 1 without finished orders, page 2 finished and waiting, page 3 in the period
    // and the chosen department (its sub-departments too) or the operator's.
    void lists_data() { testing::addKindRows(); }
    void lists()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // The four orders share date and customer and differ in state and department, so each
        // query below can be told apart by the numbers it returns.
        f.order("W1", Waiting);
        f.order("W2", AtFactory, 0, "0102");
        f.order("W3", Done);
        f.order("W4", Collected, 0, "01");
        db::Dataset list(&f.set.connection());
        // If the list can't be opened, the message becomes the single entry, so the failed
        // comparison shows the reason.
        const auto ids = [&](const RepairListQuery &query) {
            QStringList found;
            if (const Outcome opened = OpenRepairList(list, query); !opened)
                return QStringList{opened.message()};
            for (bool more = list.first(); more; more = list.next())
                found << list["ID"].asString();
            return found;
        };
        // The order of the rows is checked as well: this page gives W2 before W1, while the query
        // page below starts with W1. A 0 leaves the condition out.
        QCOMPARE(ids({RepairPage::Repair, 0, 0, 0, {}, {}, {}}), (QStringList{"W2", "W1"}));
        // The two choices together select orders in repair and at the factory, which leaves W2.
        QCOMPARE(ids({RepairPage::Repair, 2, 2, 0, {}, {}, {}}), QStringList{"W2"});
        QCOMPARE(ids({RepairPage::Pickup, 0, 0, 0, {}, {}, {}}), QStringList{"W3"});
        // The orders are from 9:00 on the last day of the period, so they are found only if that
        // day counts to its end and not just to midnight at its start.
        const QDate from(2026, 12, 1), to(2026, 12, 10);
        QCOMPARE(ids({RepairPage::Query, 0, 0, 0, from, to, {}}), (QStringList{"W1", "W2", "W3", "W4"}));
        // Department 01 brings in 0101 and 0102 as well, hence all four; the next query for 0101
        // leaves out both its parent and its sibling.
        QCOMPARE(ids({RepairPage::Query, 0, 0, 0, from, to, "01"}), (QStringList{"W1", "W2", "W3", "W4"}));
        QCOMPARE(ids({RepairPage::Query, 0, 0, 0, from, to, "0101"}), (QStringList{"W1", "W3"}));
        // W3 and W4 are both finished; the third choice keeps the collected one.
        QCOMPARE(ids({RepairPage::Query, 3, 0, 2, from, to, {}}), QStringList{"W4"});
        // This period ends on 9 December, the day before the orders.
        QCOMPARE(ids({RepairPage::Query, 0, 0, 0, from, from.addDays(8), {}}), QStringList{});
        // Taken as a pattern, 0_ would match the departments of all four orders; as plain text it
        // matches none.
        QCOMPARE(ids({RepairPage::Query, 0, 0, 0, from, to, "0_"}), QStringList{}); // typed wildcards literal
        // Comes last because the login affects the queries after it. From here an empty department
        // on the query page means the operator's own, 0102, where before it meant no limit.
        f.set.loginEmployee("E1", "李四", {}, {}, {}, "0102,");
        QCOMPARE(ids({RepairPage::Query, 0, 0, 0, from, to, {}}), QStringList{"W2"});
        QCOMPARE(ids({RepairPage::Repair, 0, 0, 0, {}, {}, {}}), (QStringList{"W2", "W1"})); // every department
    }

    // Two workstations collect one order on credit at once: one collects, the other is told.
    void concurrentCollections()
    {
        // Needs a real server with several connections, so it is skipped and not failed where none
        // is set up.
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Fixture f(db::PostgreSQL);
        f.order("W1", Done, 300);
        // Each thread works on the connection it is given and returns just its message; the
        // comparisons wait until both have finished. Both stations claim to have seen the order as
        // Done.
        QStringList results = testing::RunStationThreads(f.set.database().params(), 2, [](db::Connection &connection, int) {
            return CollectRepair(connection, "W1", Done, {QDate(2026, 12, 28)}).message();
        });
        // Which station wins isn't fixed. Sorting puts the winner's empty message first, so the
        // comparison holds either way.
        results.sort();
        QCOMPARE(results, (QStringList{"", StateChangedText}));
        // Exactly one collection reached the balance: 100 + 300, where two would have made 700.
        QCOMPARE(f.receivable(), 400.0);
    }
};

// Supplies main() for this program, and the .moc file below it is needed for the Q_OBJECT class
// defined here.
QTEST_MAIN(TestRepairBoard)
#include "tst_repairboard.moc"
