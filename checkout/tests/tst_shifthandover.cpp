// The shift handover without its window, on both kinds: the shift's totals per kind and per
// settlement method, the handover stamping exactly the documents it counted, the floats, the
// refusals that roll everything back, two handovers of one shift at once, the held sales and the
// login switch to the successor.
#include "checkout/ShiftHandover.h"

#include "core/Passwords.h"
#include "core/Numbering.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Workstations.h"
#include "checkout/tests/ShiftFixture.h"

#include <QtTest>
#include <cstdio>

using namespace shifttests;

namespace {

const char *const WorkerSwitch = "--handover-worker";

Successor successorNamed(db::Connection &connection, const QString &code)
{
    const Result<QList<Successor>> successors = LoadSuccessors(connection, CurrentOperatorCode, CurrentOperatorDept);
    for (const Successor &successor : successors.value())
        if (successor.row.code == code)
            return successor;
    return {};
}

HandoverInput inputFor(db::Connection &connection, const ShiftTotals &shift, std::optional<double> retained)
{
    HandoverInput input;
    input.proposedId = NextDocNumber(connection, "JBD", {"JBD_ZB"});
    input.cashierName = CurrentOperatorName;
    input.cashierCode = CurrentOperatorCode;
    input.cashierDept = CurrentOperatorDept;
    input.cashierDeptName = "一部";
    input.successor = successorNamed(connection, "E2");
    input.initialCash = shift.cashierFloat;
    input.retainedCash = retained;
    return input;
}

QStringList stamps(testing::AccountSet &set)
{
    QStringList rows;
    for (const char *table : {"XSD_ZB", "XTD_ZB", "CZD_ZB"})
        (void)set.connection().forEachRow(QString("select ID,ID_JBD from %1 order by ID").arg(table), {}, [&](const db::Row &q) {
            rows << q.value(0).toString() + "=" + q.value(1).toString();
        });
    return rows;
}

double floatOf(testing::AccountSet &set, const QString &code)
{
    return set.scalar("select CSJE from BM_YG where BM=:bm", {{"bm", code}}).toDouble();
}

// A handover window of 甲 opened on the shift as it stands.
std::function<QString(db::Connection &)> handoverWindow(db::Connection &connection)
{
    const Result<ShiftTotals> shift = LoadShift(connection, "甲", "E1");
    if (!shift)
        return [message = shift.message()](db::Connection &) { return message; };
    const HandoverInput input = inputFor(connection, shift.value(), 0);
    return [shift = shift.value(), input](db::Connection &c) {
        const Result<QString> saved = SaveHandover(c, shift, input);
        return saved ? QString("saved") : saved.message();
    };
}

// The worker program on the SQLite file: a window opened, handed over when told.
int runWorker(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ServerToday = QDate(2026, 12, 20);
    CurrentLoginName = "jia";
    CurrentOperatorName = "甲";
    CurrentOperatorCode = "E1";
    CurrentOperatorId = "0001";
    CurrentOperatorDept = "D1";
    db::Connection connection;
    if (!connection.open(db::ConnectionParams::sqliteFile(QCoreApplication::arguments().value(2))))
        return 2;
    const auto handOver = handoverWindow(connection);
    if (!testing::AwaitStart())
        return 3;
    std::printf("%s\n", qPrintable(handOver(connection)));
    return 0;
}

} // namespace

class TestShiftHandover : public QObject {
    Q_OBJECT
private slots:
    // XJ1 500, XJ2 50, XJ3 200 and float 100: YYJE 650, QXJE 750; the method lines; BBYE 200 goes
    // to the successor, the cashier keeps 0; exactly the counted documents are stamped.
    void handoverStampsItsShift_data() { testing::addKindRows(); }
    void handoverStampsItsShift()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepareShift(set);
        const Result<ShiftTotals> shift = LoadShift(set.connection(), "甲", "E1");
        VERIFY_OK(shift);
        QCOMPARE(shift->sales.ids, QStringList({"S1"}));
        QCOMPARE(shift->sales.cash, 500.0);
        QCOMPARE(shift->returns.cash, 50.0);
        QCOMPARE(shift->recharges.cash, 200.0);
        QCOMPARE(shift->cashierFloat, 100.0);
        QCOMPARE(shift->businessCash(), 650.0);
        QCOMPARE(TotalCash(shift.value(), shift->cashierFloat), 750.0);
        QStringList methods;
        for (const ShiftMethodLine &line : shift->methods)
            methods << QString("%1 %2 %3 %4").arg(line.code).arg(line.received).arg(line.refunded).arg(line.balance());
        QCOMPARE(methods, QStringList({"01 700 50 650", "02 80 0 80", "03 0 30 -30"}));

        // A sale approved after the window opened waits for the next handover.
        addDocument(set, "XSD", "S2", "甲", {{"YJS", 40}}, {{"01", "现金", 0, 40}});
        const Result<QString> saved = SaveHandover(set.connection(), shift.value(), inputFor(set.connection(), shift.value(), 200));
        VERIFY_OK(saved);
        const QString id = saved.value();
        QCOMPARE(stamps(set), QStringList({"S0=旧班", "S1=" + id, "S2=", "S9=", "T1=" + id, "C1=" + id}));
        QCOMPARE(floatOf(set, "E1"), 0.0);
        QCOMPARE(floatOf(set, "E2"), 200.0);
        QCOMPARE(set.scalar("select GBR from JBD_ZB").toString(), QString("乙"));
        QCOMPARE(set.scalar("select QXJE from JBD_ZB").toDouble(), 750.0);
        QCOMPARE(set.scalar("select YYJE from JBD_ZB").toDouble(), 650.0);
        QCOMPARE(set.scalar("select SL1 from JBD_ZB").toInt(), 1);
        QVERIFY(set.scalar("select SL3 from JBD_ZB").isValid());
        QVERIFY(!set.scalar("select SJ from JBD_ZB").isNull());
        QVERIFY(set.scalar("select WJS2 from JBD_ZB").isNull()); // a zero sum stays empty
        QVERIFY(set.scalar("select SK from JBD_MX where BM='03'").isNull());
        QCOMPARE(set.scalar("select YE from JBD_MX where BM='03'").toDouble(), -30.0);

        // The next shift of 甲 is only S2; a second handover of the old totals changes nothing.
        QCOMPARE(LoadShift(set.connection(), "甲", "E1")->sales.ids, QStringList({"S2"}));
        QVERIFY(!SaveHandover(set.connection(), shift.value(), inputFor(set.connection(), shift.value(), 0)));
        QCOMPARE(set.scalar("select count(*) from JBD_ZB").toInt(), 1);
        QCOMPARE(floatOf(set, "E2"), 200.0);
    }

    // A document of the shift reversed after the window opened, a retained cash out of range or no
    // successor: refused with the reason, nothing stamped, no float moved, no handover saved.
    void refusalsChangeNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("message");
        for (int kind : {db::SQLite, db::PostgreSQL}) {
            const char *name = kind == db::SQLite ? "sqlite" : "postgresql";
            QTest::addRow("%s reversed meanwhile", name) << kind << 0 << "销售退货单[T1]已交班或已取消审核，本班数据已变化，请重新打开交(接)班单！";
            QTest::addRow("%s retained above total", name) << kind << 1 << "[留存现金]不能大于[现金合计]！";
            QTest::addRow("%s retained below zero", name) << kind << 2 << "[留存现金]不能小于零！";
            QTest::addRow("%s no successor", name) << kind << 3 << "请先填写[接班人]！";
        }
    }
    void refusalsChangeNothing()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, scenario);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        prepareShift(set);
        const Result<ShiftTotals> shift = LoadShift(set.connection(), "甲", "E1");
        VERIFY_OK(shift);
        HandoverInput input = inputFor(set.connection(), shift.value(), scenario == 1 ? 750.01 : scenario == 2 ? -1 : 0);
        if (scenario == 0)
            set.connection().exec("update XTD_ZB set SH='F' where ID='T1'");
        if (scenario == 3)
            input.successor = {};
        const QStringList before = stamps(set);
        QCOMPARE(SaveHandover(set.connection(), shift.value(), input).message(), message);
        QCOMPARE(stamps(set), before);
        QCOMPARE(floatOf(set, "E1") + floatOf(set, "E2"), 130.0);
        QCOMPARE(set.scalar("select count(*) from JBD_ZB").toInt() + set.scalar("select count(*) from JBD_MX").toInt(), 0);
    }

    // Two handovers of one shift at once: one stamps and saves, the other changes nothing.
    // PostgreSQL: two connections; SQLite: two programs.
    void twoHandoversOfOneShift_data() { testing::addKindRows(); }
    void twoHandoversOfOneShift()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepareShift(set);
        // On PostgreSQL both windows are opened here; on SQLite each worker opens its own.
        QStringList results;
        if (kind == db::PostgreSQL) {
            const auto window = handoverWindow(set.connection());
            results = testing::RunStationThreads(set.database().params(), 2, [&](db::Connection &c, int) { return window(c); });
        } else {
            const QStringList worker{WorkerSwitch, set.database().params().filePath};
            results = testing::RunStationPrograms({worker, worker});
        }
        QCOMPARE(results.count("saved"), 1);
        QCOMPARE(set.scalar("select count(*) from JBD_ZB").toInt(), 1);
        const QString id = set.scalar("select ID from JBD_ZB").toString();
        QCOMPARE(set.scalar("select count(*) from XSD_ZB where ID_JBD=:id", {{"id", id}}).toInt(), 1);
        QCOMPARE(set.scalar("select count(*) from JBD_MX").toInt(), 3);
        QCOMPARE(floatOf(set, "E1") + floatOf(set, "E2"), 0.0);
    }

    // The handover's template variables over the saved handover: matched by containment in their
    // order, SJJE the cash handed in, SKHJ the lines' balance, the current line's method.
    void printVariables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("handing over") << "JBR" << "甲";
        QTest::newRow("taking over") << "gbr_name" << "乙";
        QTest::newRow("sales count") << "KDSL" << "1";
        QTest::newRow("return cash") << "BBTK" << "50.00";
        QTest::newRow("total cash") << "QXJE" << "750.00";
        QTest::newRow("handed in") << "SJJE" << "550.00";
        QTest::newRow("lines balance") << "SKHJ" << "700.00";
        QTest::newRow("sales open") << "WJS_JB" << "20.00";
        QTest::newRow("line method") << "JSFS_JB" << "现金";
        QTest::newRow("line amount") << "JSJE_JB" << "650.00";
        QTest::newRow("another") << "TITLE" << "empty";
    }
    void printVariables()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        testing::AccountSet set(db::SQLite);
        prepareShift(set);
        const Result<ShiftTotals> shift = LoadShift(set.connection(), "甲", "E1");
        const Result<QString> saved = SaveHandover(set.connection(), shift.value(), inputFor(set.connection(), shift.value(), 200));
        VERIFY_OK(saved);
        db::Dataset header(&set.connection()), lines(&set.connection());
        QVERIFY(header.open("select * from JBD_ZB where ID=:ID", {{"ID", saved.value()}}));
        QVERIFY(lines.open("select * from JBD_MX where ID=:ID order by XH", {{"ID", saved.value()}}));
        QCOMPARE(HandoverPrintVariables(header, lines)(name), value);
    }

    // The successor list leaves out the cashier and disabled employees; the held sales of the
    // cashier go with their lines in one step, those of others and approved ones stay; the login
    // switches to the successor with both log entries.
    void successorsHeldSalesAndLogin_data() { testing::addKindRows(); }
    void successorsHeldSalesAndLogin()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepareShift(set);
        const Result<QList<Successor>> successors = LoadSuccessors(set.connection(), "E1", "D1");
        VERIFY_OK(successors);
        QCOMPARE(successors->size(), 1);
        QCOMPARE(successors->first().row.name, QString("乙"));
        QVERIFY(PasswordMatches("jb2", successors->first().password));

        for (auto [id, maker, sh] : {std::tuple{"H1", "甲", "F"}, {"H2", "甲", "F"}, {"H3", "乙", "F"}})
            addDocument(set, "XSD", id, maker, {{"SH", sh}, {"SHR", QString()}}, {{"01", "现金", 0, 1}});
        set.insert("XSD_MX", {{"ID", "H1"}, {"XH", 1}, {"SPBM", "G1"}});
        set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 1}, {"SPBM", "G1"}});
        const Result<int> deleted = DeleteHeldSales(set.connection(), "甲");
        VERIFY_OK(deleted);
        QCOMPARE(deleted.value(), 2);
        QCOMPARE(set.scalar("select count(*) from XSD_ZB where ID in ('H1','H2')").toInt()
                     + set.scalar("select count(*) from XSD_MX where ID='H1'").toInt()
                     + set.scalar("select count(*) from XSD_JS where ID in ('H1','H2')").toInt(),
                 0);
        QCOMPARE(set.scalar("select count(*) from XSD_ZB where ID in ('H3','S1')").toInt(), 2);
        QCOMPARE(set.scalar("select count(*) from XSD_MX where ID='S1'").toInt(), 1);

        SwitchToSuccessor(successors->first(), "jb2", "前台");
        QCOMPARE(CurrentOperatorName, QString("乙"));
        QCOMPARE(CurrentOperatorCode, QString("E2"));
        QCOMPARE(CurrentLoginName, QString("yi"));
        QCOMPARE(DocRights, QString("'XSD1'"));
        QVERIFY(!CostHidden);
        QStringList log;
        (void)set.connection().forEachRow("select MC,CONTENT from GG_LOG", {}, [&](const db::Row &q) {
            log << q.value(0).toString() + ":" + q.value(1).toString();
        });
        log.sort();
        QCOMPARE(log, QStringList({"乙:进入系统(前台)-接班", "甲:退出系统(前台)-交班"}));
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], WorkerSwitch) == 0)
        return runWorker(argc, argv);
    QApplication app(argc, argv);
    TestShiftHandover test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shifthandover.moc"
