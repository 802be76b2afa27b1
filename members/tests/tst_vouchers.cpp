/*
 * Checks creating, changing, redeeming, releasing and deleting vouchers by calling those functions
 * directly on an account set and then reading the tables DJQ_ZB (one row a batch) and DJQ_MX (one
 * row a voucher). Most tests run once for SQLite and once for PostgreSQL, with the kind coming
 * from the data rows. The executable has a second role: started with the worker switch it runs no
 * tests, but redeems one voucher and prints the outcome. The race test uses that to have two
 * separate programs compete for one SQLite file.
 */
#include "core/Settings.h"
#include "members/Vouchers.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Workstations.h"

#include <QCoreApplication>
#include <QtTest>
#include <cstdio>
#include <thread>

namespace {

// Must be the first argument. The database file and the document follow it, read back as arguments
// 2 and 3 by runRedeemWorker.
const char *const RedeemWorkerSwitch = "--redeem-worker";
// A fixed day handed to the calls under test, so the validity checks don't depend on the clock.
const QDate Today(2026, 12, 20);

// Builds a batch valid from 15 to 20 December 2026, with Today as its last day. The expired and
// too early rows of redemption_data are counted from these two dates, so moving them changes those
// expectations.
VoucherBatch batch(const QString &code, int count, const QString &first)
{
    VoucherBatch b;
    b.code = code;
    b.name = QStringLiteral("五十元券");
    b.issued = b.validFrom = Today.addDays(-5);
    b.validTo = Today;
    b.count = count;
    b.faceValue = 50;
    b.first = first;
    b.operatorName = QStringLiteral("管理员");
    return b;
}

// Lists the batch's free vouchers: ZT is '0' and no document in ID. The sort is by text, which
// agrees with the numeric order because the numbers of one batch are padded to the same width.
QStringList numbersOf(testing::AccountSet &set, const QString &code)
{
    QStringList numbers;
    set.connection().forEachRow("select HM from DJQ_MX where PH=:ph and ZT='0' and ID is null order by HM", {{"ph", code}},
                                [&](const db::Row &row) { numbers << row.value(0).toString(); });
    return numbers;
}

// Called as ::count in the tests, because refusedBatches has a local variable of the same name
// that would hide it.
int count(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql).toInt();
}

// Voucher 501 taken for the document in a transaction of its own: the refusal, or nothing.
QString takeVoucher(db::Connection &connection, const QString &document)
{
    db::Transaction transaction(connection);
    const Outcome taken = RedeemVouchers(connection, document, {"501"}, Today);
    // Commits only after a successful redemption. A refusal skips the commit and leaves by its
    // message; a failed commit reports the connection's last error, so an empty string means the
    // voucher is really taken.
    if (taken && !transaction.commit())
        return connection.lastError();
    return taken.message();
}

// A second program on the same SQLite file: takes voucher 501 for its document when told to go.
int runRedeemWorker(int argc, char **argv)
{
    // Has to exist before the arguments are read through QCoreApplication::arguments().
    QCoreApplication app(argc, argv);
    db::Connection connection;
    // The database is opened before waiting, so the time spent opening it doesn't spread the two
    // programs apart once they are told to go. If the open fails, the wait is skipped and the
    // program ends with code 2.
    if (!connection.open(db::ConnectionParams::sqliteFile(QCoreApplication::arguments().value(2))) || !testing::AwaitStart())
        return 2;
    // The printed line is this program's result. Success prints an empty line, which the race test
    // expects as an empty string.
    std::printf("%s\n", qPrintable(takeVoucher(connection, QCoreApplication::arguments().value(3))));
    return 0;
}

} // namespace

class TestVouchers : public QObject {
    Q_OBJECT
private slots:
    // A batch's numbers: the last number's width for all, the first number's zeros dropped.
    void numbering_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QStringList>("ends"); // first two and last number written
        // The kinds are stored as int so that they fit the int column "kind"; the prefix keeps the
        // row names of the two kinds apart.
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "100 from 501")) << kind << 100 << "501" << "600" << QStringList{"501", "502", "600"};
            // 1 + 100 - 1 = 100 has three digits, so the typed 0001 is written as 001.
            QTest::newRow(qPrintable(prefix + "100 from 0001")) << kind << 100 << "0001" << "100" << QStringList{"001", "002", "100"};
            // 9 + 12 - 1 = 20 has two digits, so the first voucher becomes 09.
            QTest::newRow(qPrintable(prefix + "12 from 9")) << kind << 12 << "9" << "20" << QStringList{"09", "10", "20"};
            QTest::newRow(qPrintable(prefix + "one from 7")) << kind << 1 << "7" << "7" << QStringList{"7"};
        }
    }
    void numbering()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QStringList, ends);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        VERIFY_OK(CreateVoucherBatch(set.connection(), batch("P1", count, first)));
        QCOMPARE(set.scalar("select ZH from DJQ_ZB where PH='P1'").toString(), last);
        // The batch row keeps the first number as typed, for example 0001, while the voucher rows
        // hold the padded form 001.
        QCOMPARE(set.scalar("select QH from DJQ_ZB where PH='P1'").toString(), first);
        const QStringList numbers = numbersOf(set, "P1");
        // This has to pass before the list is indexed below, since a failed comparison leaves the
        // test.
        QCOMPARE(numbers.size(), count);
        // A batch of one has no second number to read, so its list is compared whole.
        const QStringList shown = numbers.size() == 1 ? numbers : QStringList{numbers[0], numbers[1], numbers.last()};
        QCOMPARE(shown, ends);
    }

    // Refused batches leave nothing behind.
    void refusedBatches_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("message");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "letters")) << kind << "P2" << 10 << "12a" << "[起止号码]必须为数字！";
            QTest::newRow(qPrintable(prefix + "sign")) << kind << "P2" << 10 << "-5" << "[起止号码]必须为数字！";
            // The first number is twenty nines; ten vouchers from it would end at a number of 21
            // digits. It gets the same message as text that is no number.
            QTest::newRow(qPrintable(prefix + "past 20 digits")) << kind << "P2" << 10 << "99999999999999999999" << "[起止号码]必须为数字！";
            QTest::newRow(qPrintable(prefix + "no vouchers")) << kind << "P2" << 0 << "1" << "[发行数量]不能为零！";
            // The limit appears in the message as 100000, so a change of MaxVouchersPerBatch needs
            // this text changed too.
            QTest::newRow(qPrintable(prefix + "past the bound")) << kind << "P2" << MaxVouchersPerBatch + 1 << "1" << "[发行数量]不能大于100000！";
            // 900 to 909 lie clear of P1's 501 to 600, which leaves the code as the reason for the
            // refusal.
            QTest::newRow(qPrintable(prefix + "code used")) << kind << "P1" << 10 << "900" << "该批号已经使用！";
            // The code is a single blank, which counts as not filled in.
            QTest::newRow(qPrintable(prefix + "no code")) << kind << " " << 10 << "900" << "请先填写[批号]！";
            // 595 to 604 run past P1's end at 600; the message names the first number that
            // clashes.
            QTest::newRow(qPrintable(prefix + "overlaps the end")) << kind << "P2" << 10 << "595" << "代金券编号(595)已在批次[P1]中使用！";
            // 450 to 649 enclose P1 completely. 450 to 500 are free, so 501 is the first clash.
            QTest::newRow(qPrintable(prefix + "covers it")) << kind << "P2" << 200 << "450" << "代金券编号(501)已在批次[P1]中使用！";
        }
    }
    void refusedBatches()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, code);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, message);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // P1 holds 501 to 600 and is the batch that the clashing rows run into. P3 at the end runs
        // from 1 to 1000, is four digits wide and therefore doesn't meet it.
        VERIFY_OK(CreateVoucherBatch(set.connection(), batch("P1", 100, "501")));
        QCOMPARE(CreateVoucherBatch(set.connection(), batch(code, count, first)).message(), message);
        // One batch and 100 vouchers are P1's own, so the refused batch has written to neither
        // table.
        QCOMPARE(::count(set, "select count(*) from DJQ_ZB"), 1);
        QCOMPARE(::count(set, "select count(*) from DJQ_MX"), 100);
        // Other widths are other numbers: 0501 is not 501.
        VERIFY_OK(CreateVoucherBatch(set.connection(), batch("P3", 1000, "1")));
    }

    // A saved batch changes only its descriptive data.
    void updateKeepsNumbers_data() { testing::addKindRows(); }
    void updateKeepsNumbers()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        VERIFY_OK(CreateVoucherBatch(set.connection(), batch("P1", 12, "9")));
        // Carries a different count and first number on purpose: the update must succeed and still
        // leave 12 and 9 in the batch row.
        VoucherBatch changed = batch("P1", 99, "1");
        changed.name = "二十元券";
        changed.faceValue = 20;
        VERIFY_OK(UpdateVoucherBatch(set.connection(), changed));
        QCOMPARE(set.scalar("select MC from DJQ_ZB where PH='P1'").toString(), QString("二十元券"));
        QCOMPARE(set.scalar("select SL from DJQ_ZB where PH='P1'").toInt(), 12);
        QCOMPARE(set.scalar("select QH from DJQ_ZB where PH='P1'").toString(), QString("9"));
        QCOMPARE(numbersOf(set, "P1").size(), 12);
        // Asks with the padded number 09, as stored in the voucher row, and must get the new face
        // value of 20 instead of the 50 the batch was created with.
        QCOMPARE(FreeVoucherFaceValue(set.connection(), "09", Today).value(), 20.0);
    }

    // Taking a voucher: once, on the days of its batch; the reversal frees only its own.
    void redemption_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("message");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "last day")) << kind << "501" << Today << "";
            // Together with the row above this shows that both ends of the validity period count
            // as valid days.
            QTest::newRow(qPrintable(prefix + "first day")) << kind << "501" << Today.addDays(-5) << "";
            QTest::newRow(qPrintable(prefix + "expired")) << kind << "501" << Today.addDays(1) << "代金券编号(501)已过期！";
            QTest::newRow(qPrintable(prefix + "too early")) << kind << "501" << Today.addDays(-6) << "代金券编号(501)尚未到使用期！";
            QTest::newRow(qPrintable(prefix + "used")) << kind << "502" << Today << "代金券编号(502)已使用！";
            // Numbers are matched as text: 0501 is unknown although 501 exists.
            QTest::newRow(qPrintable(prefix + "unknown")) << kind << "0501" << Today << "代金券编号(0501)不存在！";
            // The quotes are part of the number looked up, so the whole text comes back in the
            // message as one unknown number.
            QTest::newRow(qPrintable(prefix + "as SQL")) << kind << "501' or '1'='1" << Today << "代金券编号(501' or '1'='1)不存在！";
        }
    }
    void redemption()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, number);
        QFETCH(QDate, day);
        QFETCH(QString, message);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        VERIFY_OK(CreateVoucherBatch(set.connection(), batch("P1", 3, "501")));
        // Gives 502 to another document first. The used row is refused because of it, and the
        // release below has a voucher that doesn't belong to S1.
        VERIFY_OK(RedeemVouchers(set.connection(), "S0", {"502"}, Today));
        db::Transaction transaction(set.connection());
        // The number under test comes first and the valid 503 second, so the accepted rows also
        // show two vouchers taken in one call.
        QCOMPARE(RedeemVouchers(set.connection(), "S1", {number, "503"}, day).message(), message);
        if (!message.isEmpty())
            return; // the caller rolls back what was taken before the refusal
        QVERIFY(transaction.commit());
        QCOMPARE(::count(set, "select count(*) from DJQ_MX where ZT='1' and ID='S1'"), 2);
        // 502 is in the list but belongs to S0. The call still succeeds; it frees 501 and 503 and
        // leaves 502 with its document.
        VERIFY_OK(ReleaseVouchers(set.connection(), "S1", {"501", "502", "503"}));
        QCOMPARE(numbersOf(set, "P1"), QStringList({"501", "503"}));
        QCOMPARE(set.scalar("select ID from DJQ_MX where HM='502'").toString(), QString("S0"));
    }

    // An older set holding a number twice (its unique index could not be made) takes neither.
    void numberStoredTwice_data() { testing::addKindRows(); }
    void numberStoredTwice()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        VERIFY_OK(CreateVoucherBatch(set.connection(), batch("P1", 3, "501")));
        // With the unique index in place the second row for 502 below could not be inserted.
        QVERIFY(set.connection().exec("drop index INDEX_DJQ_MX_HM"));
        set.insert("DJQ_MX", {{"PH", "P0"}, {"HM", "502"}, {"ZT", "0"}});
        set.insert("DJQ_ZB", {{"PH", "P0"}, {"MC", "旧券"}, {"MZ", 10}});
        db::Transaction transaction(set.connection());
        // Both rows for 502 are free, yet neither is chosen: P1 and P0 have different face values,
        // 50 and 10.
        QCOMPARE(RedeemVouchers(set.connection(), "S1", {"502"}, Today).message(), QString("代金券编号(502)在多个批次中重复！"));
    }

    // Two workstations take one voucher at once: one gets it, the other is told it is used.
    // PostgreSQL: two connections; SQLite: two programs.
    void twoWorkstationsTakeOneVoucher_data() { testing::addKindRows(); }
    void twoWorkstationsTakeOneVoucher()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        VERIFY_OK(CreateVoucherBatch(set.connection(), batch("P1", 3, "501")));
        // PostgreSQL stations are threads of this process, each handed a connection. The SQLite
        // stations get the arguments that main and runRedeemWorker read: switch, file and
        // document.
        QStringList results =
            kind == db::PostgreSQL
                ? testing::RunStationThreads(set.database().params(), 2,
                                             [](db::Connection &connection, int station) {
                                                 return takeVoucher(connection, QStringList{"S1", "S2"}[station]);
                                             })
                : testing::RunStationPrograms({{RedeemWorkerSwitch, set.database().params().filePath, "S1"},
                                               {RedeemWorkerSwitch, set.database().params().filePath, "S2"}});
        // Either station may win, so the order of the results is open. Sorting puts the winner's
        // empty string first.
        results.sort();
        QCOMPARE(results, QStringList({"", "代金券编号(501)已使用！"}));
        QCOMPARE(::count(set, "select count(*) from DJQ_MX where ZT='1'"), 1);
    }

    // A batch goes with its vouchers while all are free; one used keeps everything.
    void deletion_data() { testing::addKindRows(); }
    void deletion()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        VERIFY_OK(CreateVoucherBatch(set.connection(), batch("P1", 3, "501")));
        VERIFY_OK(CreateVoucherBatch(set.connection(), batch("P2", 3, "601")));
        // One used voucher out of 601 to 603 is enough to block the deletion of P2.
        VERIFY_OK(RedeemVouchers(set.connection(), "S1", {"603"}, Today));
        QCOMPARE(DeleteVoucherBatch(set.connection(), "P2").message(), QString("该代金券已有使用记录，不能删除！"));
        QCOMPARE(::count(set, "select count(*) from DJQ_MX where PH='P2'"), 3);
        QCOMPARE(::count(set, "select count(*) from DJQ_ZB where PH='P2'"), 1);
        // P1 can still go while P2 has a used voucher, because the check concerns the batch being
        // deleted.
        VERIFY_OK(DeleteVoucherBatch(set.connection(), "P1"));
        QCOMPARE(::count(set, "select count(*) from DJQ_MX where PH='P1'"), 0);
        QCOMPARE(::count(set, "select count(*) from DJQ_ZB where PH='P1'"), 0);
    }

    // A voucher taken while the deletion waits for its lock keeps the batch (server kind; the
    // embedded kind's write lock serialises the two).
    void deletionAfterConcurrentRedemption()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL, testing::BaseData::Formal);
        VERIFY_OK(CreateVoucherBatch(set.connection(), batch("P1", 3, "501")));
        // The till needs a connection of its own, so that its open transaction holds 502 against
        // the deletion running on another one.
        const std::unique_ptr<db::Connection> till = set.database().connect();
        QVERIFY(till->begin());
        VERIFY_OK(RedeemVouchers(*till, "S1", {"502"}, Today));
        Outcome deleted;
        // The deletion runs in a thread because it blocks until the till commits, and that commit
        // comes from this thread. The outcome is written there and read here only after join.
        std::thread office([&] {
            db::Connection connection;
            if (connection.open(set.database().params()))
                deleted = DeleteVoucherBatch(connection, "P1");
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the deletion waits on 502's lock
        QVERIFY(till->commit());
        office.join();
        // The redemption was uncommitted when the deletion began, so this message shows that the
        // deletion judges the vouchers by their state after the wait.
        QCOMPARE(deleted.message(), QString("该代金券已有使用记录，不能删除！"));
        QCOMPARE(::count(set, "select count(*) from DJQ_MX where PH='P1'"), 3);
    }

    void summary()
    {
        QCOMPARE(VoucherListSummary(3, 50), QString("( 共3 张 ; 面值 150 )"));
        // In doubles 3 * 0.1 gives 0.30000000000000004; the text has to show 0.3.
        QCOMPARE(VoucherListSummary(3, 0.1), QString("( 共3 张 ; 面值 0.3 )"));
    }
};

int main(int argc, char **argv)
{
    // Decided before QTest sees the arguments, since the worker's switch, file and document are
    // not options of the test runner.
    if (argc > 1 && qstrcmp(argv[1], RedeemWorkerSwitch) == 0)
        return runRedeemWorker(argc, argv);
    QCoreApplication app(argc, argv);
    TestVouchers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vouchers.moc"
