/*
 * Checks voucher numbering, the mapping of an account and its item to line columns, and the
 * approval and deletion of stored vouchers. The tests that touch a database build their own
 * testing::AccountSet, insert the rows they need, call the function and compare its result or the
 * rows left behind. Refusals are mostly compared by their message text, so a reworded message
 * fails here too. CurrentOperatorCode is shared global state that becomes part of a drawn number,
 * so the tests that compare numbers set it before they draw.
 */
#include "accounting/VoucherStore.h"
#include "core/DataModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>
#include <thread>

namespace {

// Row table for tests that vary only by database kind; machineNumbers needs more columns and
// builds its own.
void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sqlite") << int(db::SQLite);
    QTest::newRow("pg") << int(db::PostgreSQL);
}

// Draws one number in a transaction of its own and stores a voucher under it.
Result<QString> drawAndStore(db::Connection &connection, const QDate &date)
{
    // Opened before the draw and committed after the insert, so that the number and the row that
    // uses it up stand or fall together.
    db::Transaction transaction(connection);
    const Result<QString> number = NextVoucherNumber(connection, date, VoucherSource::Documents);
    if (!number)
        return number;
    // The row has to be stored before the commit: the next draw looks for the greatest stored
    // number and would otherwise return this serial again.
    if (!connection.exec("insert into JZPZ_ZB (ID, PZH, PZZ, SH) values (:n, :n, '记帐', 'T')", {{"n", number.value()}})
        || !transaction.commit())
        return Outcome::failure(connection.lastError());
    return number;
}

} // namespace

// Qt Test runs the private slots as tests. One whose name ends in _data only fills a table, and
// the slot without that ending runs once for every row of it.
class TestVoucherStore : public QObject {
    Q_OBJECT
private slots:
    // The serial follows the greatest stored number of the prefix; the operator part is the code's
    // last four characters.
    void machineNumbers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("operatorCode");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("expected");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            // The expected number is the date 240315, the operator part 0001, a 9 and the
            // five-digit serial 00001.
            QTest::newRow(qPrintable(k + "first of the day")) << kind << "0001" << QStringList{} << "2403150001900001";
            // Only 41 and 7 share the prefix 24031500019, so 42 follows, whatever the order of
            // insertion. Serial 99 belongs to operator 0002, and serial 50 has an 8 where the
            // prefix has a 9.
            QTest::newRow(qPrintable(k + "after 41")) << kind << "0001"
                << QStringList{"2403150001900041", "2403150001900007", "2403150002900099", "2403150001800050"}
                << "2403150001900042";
            // A short code is not padded: 240315, 000, 9 and 00001 make 15 characters instead of
            // 16.
            QTest::newRow(qPrintable(k + "three-character code")) << kind << "000" << QStringList{} << "240315000900001";
            // A12345 is cut to 2345. The stored serial 3 is from the day before, so counting
            // starts again at 1.
            QTest::newRow(qPrintable(k + "long code")) << kind << "A12345" << QStringList{"2403142345900003"}
                << "2403152345900001";
            // After 99999 the five digits have no room left, so the draw must fail and name the
            // prefix instead of growing longer.
            QTest::newRow(qPrintable(k + "serials used up")) << kind << "0001" << QStringList{"2403150001999999"}
                << "机制凭证号[24031500019]的流水号已经用完！";
        }
    }
    void machineNumbers()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, operatorCode);
        QFETCH(QStringList, stored);
        QFETCH(QString, expected);
        testing::AccountSet set(kind);
        for (const QString &number : stored)
            set.insert("JZPZ_ZB", {{"ID", number}, {"PZH", number}, {"PZZ", "记帐"}});
        // NextVoucherNumber has no operator parameter, so the code reaches it through this global.
        CurrentOperatorCode = operatorCode;
        db::Transaction transaction(set.connection());
        const Result<QString> number = NextVoucherNumber(set.connection(), QDate(2024, 3, 15), VoucherSource::Documents);
        // The expected column holds either a number or an error message, which lets one comparison
        // serve both outcomes.
        QCOMPARE(number.ok() ? number.value() : number.message(), expected);
    }

    // With no transaction open the draw must fail, since nothing would hold the prefix until the
    // voucher is stored.
    void numbersNeedTheWritersTransaction()
    {
        testing::AccountSet set(db::SQLite);
        QVERIFY(!NextVoucherNumber(set.connection(), QDate(2024, 3, 15), VoucherSource::Documents).ok());
    }

    // While one workstation's transaction holds the prefix, another waits and then draws the next
    // serial instead of the same one.
    void concurrentDrawsOnPostgreSQL()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL);
        CurrentOperatorCode = "0001";
        // Both connections are opened with these parameters, so they compete for the prefix in the
        // same database.
        const db::ConnectionParams params = set.database().params();
        db::Connection first;
        QVERIFY(first.open(params));
        const QDate day(2024, 3, 15);
        // Written by the thread and read only after join, so it needs no lock.
        QString secondNumber;
        std::thread waiting;
        {
            db::Transaction transaction(first);
            const Result<QString> number = NextVoucherNumber(first, day, VoucherSource::Documents);
            VERIFY_OK(number.outcome());
            QCOMPARE(number.value(), QString("2403150001900001"));
            waiting = std::thread([&] { // a connection belongs to the thread that opens it
                db::Connection second;
                // If the connection fails, secondNumber stays empty and the last comparison
                // reports it.
                if (!second.open(params))
                    return;
                const Result<QString> drawn = drawAndStore(second, day);
                secondNumber = drawn.ok() ? drawn.value() : drawn.message();
            });
            QTest::qWait(300); // the second draw is waiting on the prefix now
            // Stored before the commit that lets the second draw go on, so that draw finds serial
            // 1 taken and returns 2.
            QVERIFY(first.exec("insert into JZPZ_ZB (ID, PZH, PZZ) values (:n, :n, '记帐')", {{"n", number.value()}}));
            QVERIFY(transaction.commit());
        }
        waiting.join();
        QCOMPARE(secondNumber, QString("2403150001900002"));
    }

    // The month follows the year without padding: January gives 20241, December 202412.
    void carryForwardPeriod()
    {
        QCOMPARE(CarryForwardPeriod(2024, 1), QString("20241"));
        QCOMPARE(CarryForwardPeriod(2024, 12), QString("202412"));
    }

    // The last two rows fix the precedence: an employee or a department flag wins over the partner
    // flag.
    void auxKind_data()
    {
        QTest::addColumn<bool>("partner");
        QTest::addColumn<bool>("department");
        QTest::addColumn<bool>("employee");
        QTest::addColumn<int>("aux");
        QTest::newRow("none") << false << false << false << int(AuxKind::None);
        QTest::newRow("partner") << true << false << false << int(AuxKind::Partner);
        QTest::newRow("partner and employee") << true << false << true << int(AuxKind::Employee);
        QTest::newRow("partner and department") << true << true << false << int(AuxKind::Department);
    }
    void auxKind()
    {
        QFETCH(bool, partner);
        QFETCH(bool, department);
        QFETCH(bool, employee);
        QFETCH(int, aux);
        QCOMPARE(int(AuxKindOf(partner, department, employee)), aux);
    }

    // The item's code joins the account in KMBM and in the path level below the account.
    void lineAccount_data()
    {
        // Account codes from level 1 downwards; the last one is the account itself.
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("aux");
        QTest::addColumn<bool>("withItem");
        QTest::addColumn<QStringList>("columns"); // KM1BM, KM2BM, KM3BM, KMBM, KMQC, DWBM, BMBM, YGBM
        // 1131 and C01 join to 1131C01, which fills both KM2BM and KMBM, while the bare C01 goes
        // to the partner's column DWBM.
        QTest::newRow("level 1 partner") << QStringList{"1131"} << int(AuxKind::Partner) << true
            << QStringList{"1131", "1131C01", "", "1131C01", "科目 - 张三(C01)", "C01", "", ""};
        QTest::newRow("level 2 department") << QStringList{"1001", "100101"} << int(AuxKind::Department) << true
            << QStringList{"1001", "100101", "100101C01", "100101C01", "科目 - 张三(C01)", "", "C01", ""};
        // There is no column below level 3, so KM3BM keeps the account's own code and only KMBM
        // carries the joined one.
        QTest::newRow("level 3 employee") << QStringList{"1001", "100101", "10010101"} << int(AuxKind::Employee) << true
            << QStringList{"1001", "100101", "10010101", "10010101C01", "科目 - 张三(C01)", "", "", "C01"};
        // Without an item KMBM is the plain account code and the name gets no suffix, although the
        // account takes partners.
        QTest::newRow("no item chosen") << QStringList{"1131"} << int(AuxKind::Partner) << false
            << QStringList{"1131", "", "", "1131", "科目", "", "", ""};
        // An item is passed here, but the account takes none, so it must leave no trace in the
        // columns.
        QTest::newRow("account without items") << QStringList{"1001", "100101"} << int(AuxKind::None) << true
            << QStringList{"1001", "100101", "", "100101", "科目", "", "", ""};
    }
    void lineAccount()
    {
        QFETCH(QStringList, path);
        QFETCH(int, aux);
        QFETCH(bool, withItem);
        QFETCH(QStringList, columns);
        const VoucherAccount account{path.last(), path, "科目", AuxKind(aux)};
        const VoucherLineAccount line =
            LineAccount(account, withItem ? std::optional<AuxItem>(AuxItem{"C01", "张三"}) : std::nullopt);
        QCOMPARE((QStringList{line.km1, line.km2, line.km3, line.kmbm, line.kmqc, line.dwbm, line.bmbm, line.ygbm}), columns);
    }

    void loadAccount_data() { addKinds(); }
    void loadAccount()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // Row 9 is the parent of 9131, yet it must stay out of the path and must be refused when
        // asked for as an account.
        set.insert("BM_KM", {{"ID", "9"}, {"BM", "9"}, {"MC", "类"}, {"FL", "*"}});
        // Both the partner and the employee flag are set, so the loaded kind must be Employee, as
        // in auxKind.
        set.insert("BM_KM", {{"ID", "9131"}, {"BM", "9131"}, {"MC", "应收账款"}, {"QC", "应收账款"}, {"FL", "9"},
                             {"CC", 0}, {"FZ_DW", "T"}, {"FZ_YG", "T"}});
        const Result<VoucherAccount> account = LoadVoucherAccount(set.connection(), "9131");
        VERIFY_OK(account.outcome());
        QCOMPARE(account->path, QStringList{"9131"});
        QCOMPARE(int(account->aux), int(AuxKind::Employee));
        QCOMPARE(LoadVoucherAccount(set.connection(), "9").message(), QString("科目[9]不存在！"));
    }

    // Approving and un-approving a manual voucher; an approved one is not deleted, a machine one
    // is not un-approved here.
    void approvalAndDeletion_data() { addKinds(); }
    void approvalAndDeletion()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // Approval writes CurrentOperatorName to SHR, so an operator has to be logged in first.
        set.loginAdmin();
        set.insert("JZPZ_ZB", {{"ID", "V1"}, {"PZZ", "记帐"}, {"DJLX", "SG"}, {"SH", "F"}});
        set.insert("JZPZ_MX", {{"ID", "V1"}, {"XH", 1}, {"ZY", "摘要"}, {"KMBM", "1001"}, {"JFJE", 10}});
        set.insert("JZPZ_ZB", {{"ID", "M1"}, {"PZH", "M1"}, {"PZZ", "记帐"}, {"DJLX", "XSD"}, {"SH", "T"}});

        VERIFY_OK(SetVoucherApproval(set.connection(), "V1", true));
        QCOMPARE(set.scalar("select SH from JZPZ_ZB where ID='V1'").toString(), QString("T"));
        QCOMPARE(set.scalar("select SHR from JZPZ_ZB where ID='V1'").toString(), CurrentOperatorName);
        // The refusal must come before any delete; the count below proves that the voucher's line
        // is still there.
        QCOMPARE(DeleteVoucher(set.connection(), "V1").message(), QString("该单已审核通过，不能删除！"));
        QCOMPARE(set.scalar("select count(*) from JZPZ_MX where ID='V1'").toInt(), 1);

        const QString machine = "该凭证是机制凭证,不能在此取消审核！";
        // The rights check and the approval itself must refuse a machine voucher with the same
        // message.
        QCOMPARE(VoucherApprovalRight(false, "XSD").message(), machine);
        QCOMPARE(SetVoucherApproval(set.connection(), "M1", false).message(), machine);
        QCOMPARE(set.scalar("select SH from JZPZ_ZB where ID='M1'").toString(), QString("T"));

        VERIFY_OK(SetVoucherApproval(set.connection(), "V1", false));
        VERIFY_OK(DeleteVoucher(set.connection(), "V1"));
        QCOMPARE(set.scalar("select count(*) from JZPZ_ZB where ID='V1'").toInt(), 0);
        QCOMPARE(set.scalar("select count(*) from JZPZ_MX where ID='V1'").toInt(), 0);
        // Deleting a voucher that is already gone counts as a failure, not as a silent success.
        QVERIFY(!DeleteVoucher(set.connection(), "V1").ok());
        // The refusals above came back as outcomes only; none of them showed the user a message.
        QVERIFY(set.ui().texts().isEmpty());
    }

    // The right is asked before anything is written; the refusal names the right.
    void approvalNeedsTheRight()
    {
        testing::AccountSet set(db::SQLite);
        // With this login approving is refused while un-approving is allowed, so the two depend on
        // separate rights.
        set.loginEmployee("0001", "张三", {}, {}, "'JZPZ7'");
        QVERIFY(!VoucherApprovalRight(true, "SG").ok());
        // Unlike the refusals in approvalAndDeletion, a missing right is also shown to the user,
        // exactly once.
        QCOMPARE(set.ui().texts().size(), 1);
        QVERIFY(set.ui().texts().first().contains("审核权"));
        VERIFY_OK(VoucherApprovalRight(false, "SG"));
    }
};

// The test class is declared in a .cpp file, so moc's output has to be included after it to define
// what Q_OBJECT declares.
QTEST_MAIN(TestVoucherStore)
#include "tst_voucherstore.moc"
