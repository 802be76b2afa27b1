// The manual voucher's rules on a formal account set of both kinds: auto-balance, the save's
// checks and its numbering, the typed account and the save refused once the stored voucher moved on.
#include "accounting/VoucherEntry.h"
#include "core/DataModule.h"
#include "core/Numbering.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>

// One voucher line as a data row writes it, an aggregate filled in order. Leaving out the last
// value gives the default summary, so a row must write "" there to get a line without summary.
struct Line {
    QString account;
    double debit = 0;
    double credit = 0;
    QString summary = QStringLiteral("收货款");
};
using Lines = QList<Line>;
// Lets QVariant hold the list, as addColumn and QFETCH need. The macro specializes a Qt template
// and so has to stand outside the unnamed namespace below.
Q_DECLARE_METATYPE(Lines)

namespace {

void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sqlite") << int(db::SQLite);
    QTest::newRow("pg") << int(db::PostgreSQL);
}

// Prefix for a row name, ending in the space before the next word. A kind other than SQLite reads
// as pg, so a third kind would need its own branch.
QString kindName(int kind)
{
    return kind == db::SQLite ? QStringLiteral("sqlite ") : QStringLiteral("pg ");
}

// A new voucher of that number, not stored, with the lines.
struct Voucher {
    // Both datasets hang on FormDM's main connection. The tests construct their AccountSet before
    // the Voucher and, as locals are destroyed in reverse, the datasets go before the set.
    explicit Voucher(const QString &id, const Lines &given = {})
        : header(&FormDM->MainConnection), lines(&FormDM->MainConnection)
    {
        // A QVERIFY here would only leave the constructor and let the test run on, so the result
        // is kept for the test to check.
        opened = OpenVoucher(header, lines, id).ok();
        header.append();
        header[QStringLiteral("ID")].setValue(id);
        StartNewVoucher(header);
        header[QStringLiteral("RQ")].setValue(QDate(2024, 3, 15).startOfDay());
        header.post();
        for (const Line &line : given) {
            lines.append();
            // Empty text goes in as a null value, so it stands for a column left unfilled.
            lines[QStringLiteral("ZY")].setValue(line.summary.isEmpty() ? QVariant() : QVariant(line.summary));
            lines[QStringLiteral("KMBM")].setValue(line.account.isEmpty() ? QVariant() : QVariant(line.account));
            lines[QStringLiteral("JFJE")].setValue(line.debit);
            lines[QStringLiteral("DFJE")].setValue(line.credit);
            lines.post();
        }
    }
    QStringList column(const char *field)
    {
        QStringList values;
        // The walk moves the cursor off the current line, so a test that cares about the position
        // must read it before calling this.
        for (bool more = lines.first(); more; more = lines.next())
            values << lines[QLatin1String(field)].asString();
        return values;
    }
    bool opened = false;
    db::Dataset header, lines;
};

} // namespace

class TestVoucherEntry : public QObject {
    Q_OBJECT
private slots:
    // The difference goes to the first line with both amounts 0, else to a new line with the
    // remembered summary and no account: credit when the debits are greater, debit otherwise.
    void balance_data()
    {
        QTest::addColumn<Lines>("given");
        // The 1-based record expected to hold the difference; a number above the size of given
        // means a line was appended.
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("debit");
        QTest::addColumn<double>("credit");
        QTest::addColumn<QString>("summary");
        QTest::newRow("first empty line") << Lines{{"1001", 100, 0}, {"", 0, 0, "空行"}, {"1122", 0, 60}, {"", 0, 0}} << 2 << 0.0
                                          << 40.0 << "空行";
        QTest::newRow("new line") << Lines{{"1001", 100, 0}, {"1122", 0, 60}} << 3 << 0.0 << 40.0 << "记住的摘要";
        QTest::newRow("credits greater") << Lines{{"1001", 60, 0}, {"1122", 0, 100}} << 3 << 40.0 << 0.0 << "记住的摘要";
        QTest::newRow("balanced") << Lines{{"1001", 60, 0}, {"1122", 0, 60}} << 2 << 0.0 << 60.0 << "收货款";
    }
    void balance()
    {
        QFETCH(Lines, given);
        QFETCH(int, row);
        QFETCH(double, debit);
        QFETCH(double, credit);
        QFETCH(QString, summary);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        Voucher voucher(QStringLiteral("V1"), given);
        QVERIFY(voucher.opened);
        BalanceVoucherLines(voucher.lines, SumVoucherLines(voucher.lines), QStringLiteral("记住的摘要"));
        // max gives 4 for the first row, whose four lines suffice, and 3 for the rows where a
        // third line joins the two given.
        QCOMPARE(voucher.lines.recordCount(), std::max(row, int(given.size())));
        QVERIFY(voucher.lines.setRecNo(row));
        COMPARE_EXACT(voucher.lines[QStringLiteral("JFJE")].asFloat(), debit);
        COMPARE_EXACT(voucher.lines[QStringLiteral("DFJE")].asFloat(), credit);
        QCOMPARE(voucher.lines[QStringLiteral("ZY")].asString(), summary);
        const VoucherTotals totals = SumVoucherLines(voucher.lines);
        COMPARE_EXACT(totals.debit, totals.credit);
    }

    // The save's walk: lines without account dropped and the rest numbered; the faulty line's
    // message (the last of its faults), then the totals (below 0.01 apart pass), then no lines.
    void check_data()
    {
        QTest::addColumn<Lines>("given");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("accounts");
        // The record the cursor must stand on after the check; 0 leaves the position untested.
        QTest::addColumn<int>("current");
        // The first line goes although it has a debit of 5: the missing account alone decides.
        // What remains balances at 100.
        QTest::newRow("dropped and numbered") << Lines{{"", 5, 0}, {"1001", 100, 0}, {"", 0, 0}, {"1122", 0, 100}} << ""
                                              << QStringList{"1001", "1122"} << 0;
        QTest::newRow("0.005 apart") << Lines{{"1001", 100.005, 0}, {"1122", 0, 100}} << "" << QStringList{"1001", "1122"} << 0;
        QTest::newRow("0.01 apart") << Lines{{"1001", 100.01, 0}, {"1122", 0, 100}} << "借方和贷方金额合计不相等！"
                                    << QStringList{"1001", "1122"} << 0;
        // The credit of 100 sits on the line without account and is dropped with it, so 100 stands
        // against 0.
        QTest::newRow("one line left") << Lines{{"1001", 100, 0}, {"", 0, 100}} << "借方和贷方金额合计不相等！"
                                       << QStringList{"1001"} << 0;
        // After the drop both totals are 0 and agree, which lets the check reach the message for
        // an empty voucher.
        QTest::newRow("no line left") << Lines{{"", 100, 0}} << "还没有填写记帐凭证明细呢！" << QStringList{} << 0;
        QTest::newRow("no amount") << Lines{{"1001", 100, 0}, {"1122", 0, 0}} << "当前行的借方或贷方金额还没有填写呢！"
                                   << QStringList{"1001", "1122"} << 2;
        QTest::newRow("both amounts") << Lines{{"1001", 100, 0}, {"1122", 5, 100}, {"1002", 0, 0}}
                                      << "当前行的借方和贷方金额同时不为零是错误的！" << QStringList{"1001", "1122", "1002"} << 2;
        // Dropping the first line makes 1122 record 1. It has both amounts and no summary, and the
        // later fault, the summary, gives the message.
        QTest::newRow("no summary, the last fault") << Lines{{"", 1, 0}, {"1122", 5, 100, ""}}
                                                    << "当前行[摘要]还没有填写呢！" << QStringList{"1122"} << 1;
    }
    void check()
    {
        QFETCH(Lines, given);
        QFETCH(QString, message);
        QFETCH(QStringList, accounts);
        QFETCH(int, current);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        Voucher voucher(QStringLiteral("V1"), given);
        const Outcome checked = CheckVoucherLines(voucher.lines, QStringLiteral("V1"));
        QCOMPARE(checked.ok() ? QString() : checked.message(), message);
        if (current > 0)
            QCOMPARE(voucher.lines.recNo(), current);
        QCOMPARE(voucher.column("KMBM"), accounts);
        if (checked.ok()) {
            // Numbers run from 1 without gaps over the kept lines: records 2 and 4 of the first
            // row become 1 and 2.
            QStringList numbers;
            for (int i = 1; i <= accounts.size(); ++i)
                numbers << QString::number(i);
            QCOMPARE(voucher.column("XH"), numbers);
            QCOMPARE(voucher.column("ID"), QStringList(accounts.size(), QStringLiteral("V1")));
        }
    }

    // A new voucher claims its number at the first save; later saves draw and record none; a
    // number taken meanwhile by another workstation gives the next one, to header and lines.
    void numbering_data() { addKinds(); }
    void numbering()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        db::Connection &connection = set.connection();
        const QString first = NextDocNumber(connection, VoucherKind, {QStringLiteral("JZPZ_ZB")});
        QVERIFY(!first.isEmpty());
        // Highest serial recorded for this document type, read afresh at each call so that the
        // readings before and after a save can be compared.
        const auto serial = [&] { return set.scalar("select max(LSH) from GG_LSH where DJLX='JZPZ'").toInt(); };
        const int drawn = serial();
        Voucher voucher(first, {{"1001", 100, 0}, {"1122", 0, 100}});
        // Meanwhile another workstation saved a voucher under the same proposed number.
        set.insert("JZPZ_ZB", {{"ID", first}, {"PZZ", "记"}, {"SH", "F"}, {"DJLX", "SG"}});
        VERIFY_OK(CheckVoucherLines(voucher.lines, first));
        const Result<QString> saved = SaveVoucher(connection, voucher.header, voucher.lines, true);
        VERIFY_OK(saved);
        QVERIFY(saved.value() != first);
        // The lines were checked under the first number, so the save has to rewrite their ID as
        // well as the header's.
        QCOMPARE(voucher.column("ID"), QStringList(2, saved.value()));
        QCOMPARE(set.scalar("select count(*) from JZPZ_MX where ID=:ID", {{"ID", saved.value()}}).toInt(), 2);
        const int claimed = serial();
        QVERIFY(claimed > drawn);
        // A changed summary gives each later save something to write; the text of the last round
        // is looked up in the database at the end.
        for (int save = 2; save <= 4; ++save) {
            voucher.lines.first();
            voucher.lines.edit();
            voucher.lines[QStringLiteral("ZY")].setValue(QStringLiteral("第%1次").arg(save));
            voucher.lines.post();
            const Result<QString> again = SaveVoucher(connection, voucher.header, voucher.lines, false);
            QCOMPARE(again.ok() ? again.value() : again.message(), saved.value());
        }
        QCOMPARE(serial(), claimed);
        QCOMPARE(set.scalar("select ZY from JZPZ_MX where ID=:ID and XH=1", {{"ID", saved.value()}}).toString(), QString("第4次"));
    }

    // A voucher approved or deleted elsewhere after it was loaded is refused by the locked re-read,
    // and the edits stay unsaved in the datasets.
    void savedVoucherMovedOn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("message");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            // Without a where clause the statement hits the stored voucher whatever number its
            // save gave it.
            QTest::newRow(qPrintable(kindName(kind) + "approved")) << kind << "update JZPZ_ZB set SH='T'" << "该凭证已审核通过，不能修改！";
            QTest::newRow(qPrintable(kindName(kind) + "deleted")) << kind << "delete from JZPZ_ZB" << "该凭证已被其他用户删除！";
        }
    }
    void savedVoucherMovedOn()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, elsewhere);
        QFETCH(QString, message);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        Voucher voucher(QStringLiteral("V1"), {{"1001", 100, 0}, {"1122", 0, 100}});
        VERIFY_OK(CheckVoucherLines(voucher.lines, QStringLiteral("V1")));
        VERIFY_OK(SaveVoucher(set.connection(), voucher.header, voucher.lines, true));
        QVERIFY(set.connection().exec(elsewhere));
        voucher.lines.first();
        voucher.lines.edit();
        // 90 against 100 would fail CheckVoucherLines, which is not run again here, so the
        // expected message has to come from the look at the stored voucher.
        voucher.lines[QStringLiteral("JFJE")].setValue(90);
        voucher.lines.post();
        const Result<QString> saved = SaveVoucher(set.connection(), voucher.header, voucher.lines, false);
        QCOMPARE(saved.ok() ? saved.value() : saved.message(), message);
        QVERIFY(voucher.lines.hasUnsavedChanges());
        QCOMPARE(voucher.lines[QStringLiteral("JFJE")].asFloat(), 90.0);
        QVERIFY(set.scalar("select count(*) from JZPZ_MX where JFJE=90").toInt() == 0);
    }

    // A typed code gives the account only when the chart holds exactly one account of it.
    void typedAccount_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("found");
        QTest::newRow("one") << "1122" << true;
        // The chart's own 1001 and the one inserted by the test make two, and an ambiguous code is
        // treated like an unknown one.
        QTest::newRow("twice") << "1001" << false;
        QTest::newRow("none") << "9999" << false;
        QTest::newRow("a class row") << "1" << false;
    }
    void typedAccount()
    {
        QFETCH(QString, code);
        QFETCH(bool, found);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        // A second account coded 1001 under another parent, as an edited chart can hold.
        set.insert("BM_KM", {{"ID", "1002,1001"}, {"BM", "1001"}, {"MC", "重码"}, {"QC", "银行存款 - 重码"}, {"FL", "1002"}, {"CC", 1},
                             {"QY_FLAG", "T"}});
        const Result<std::optional<VoucherAccount>> account = TypedAccount(set.connection(), code);
        // Finding no single account is not an error: the outcome is ok and the optional empty.
        VERIFY_OK(account);
        QCOMPARE(account.value().has_value(), found);
        if (found) {
            QCOMPARE(account.value()->fullName, QString("应收账款"));
            QVERIFY(account.value()->aux == AuxKind::Partner);
        }
    }
};

QTEST_GUILESS_MAIN(TestVoucherEntry)
#include "tst_voucherentry.moc"
