// The ledgers and balance tables on formal account sets of both kinds: the opening row from the
// year-start balance (both sides), the accumulated amounts and the movements before the period,
// the running balance and the closing rows; an account's lines by level and item; the balance
// table's rows up the chart and its filter; the trial balance and its total row.
#include "accounting/Ledgers.h"
#include "accounting/tests/LedgerBooks.h"
#include "core/DataModule.h"
#include "testing/DatasetRows.h"
#include "testing/TestDb.h"

#include <QtTest>

using ledgertests::Books;
using ledgertests::Line;

namespace {

const ReportPeriod March15To20{QDate(2024, 3, 15), QDate(2024, 3, 20)};

LedgerSelection selectionOf(db::Connection &connection, const QString &code, const ReportPeriod &period,
                            const QString &item = {})
{
    const Result<LedgerAccount> account = LoadLedgerAccount(connection, code);
    if (!account)
        qFatal("%s", qPrintable(account.message()));
    return {account.value(), item, item.isEmpty() ? QString() : QString("客户" + item), period};
}

QStringList ledgerTexts(Books &books, LedgerKind kind, const LedgerSelection &selection)
{
    db::Dataset rows;
    DeclareLedgerFields(rows, kind);
    const Outcome filled = FillLedger(books.set.connection(), rows, kind, selection);
    if (!filled)
        qWarning("%s", qPrintable(filled.message()));
    return testing::RowsAsText(rows, {"ZY", "JFJE", "DFJE", "FX", "YE"});
}

// Cash (1001, debit side) with a year-start balance, movements before 15 March, in the period and
// after it, and vouchers not approved.
void cashMovements(Books &books, double yearStartCredit)
{
    books.opening("1001", "1001", "借", 1000, yearStartCredit);
    books.voucher(QDate(2024, 1, 1), {{"1001", 200, 0}});
    books.voucher(QDate(2024, 3, 14), {{"1001", 0, 50}});
    books.voucher(QDate(2024, 3, 16), {{"1001", 100, 0}});
    books.voucher(QDateTime(QDate(2024, 3, 20), QTime(15, 30)), {{"1001", 0, 1250 - yearStartCredit}}); // the last day, with a time
    books.voucher(QDate(2024, 3, 17), {{"1001", 999, 0}}, "F");
    books.voucher(QDate(2024, 3, 21), {{"1001", 999, 0}});
    books.voucher(QDate(2023, 12, 31), {{"1001", 999, 0}}); // last year's
}

} // namespace

class TestLedgers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { db::SetStrictFieldNames(true); }

    // Both ledgers open alike: the year-start balance on either side, the accumulated amounts and
    // the movements from 1 January; then the running balance, "平" at zero, the closing rows.
    void ledgerRows_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("ledger");
        QTest::addColumn<double>("yearStartCredit");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            for (const auto &[ledger, word, body] :
                 {std::tuple{LedgerKind::General, "general", "汇总"}, std::tuple{LedgerKind::Detail, "detail", ""}}) {
                const QString first = *body ? QString(body) : QString("摘要V3");
                const QString second = *body ? QString(body) : QString("摘要V4");
                QTest::newRow(qPrintable(name + " " + word + " debit year start"))
                    << kind << int(ledger) << 0.0
                    << QStringList{"期初余额|1200|50|借|1150", first + "|100||借|1250", second + "||1250|平|",
                                   "本期发生额及本期余额|100|1250|借|-1150", "累计发生额及期未余额|1300|1300|平|"};
                QTest::newRow(qPrintable(name + " " + word + " year start on both sides"))
                    << kind << int(ledger) << 300.0
                    << QStringList{"期初余额|1200|350|借|850", first + "|100||借|950", second + "||950|平|",
                                   "本期发生额及本期余额|100|950|借|-850", "累计发生额及期未余额|1300|1300|平|"};
            }
        });
    }
    void ledgerRows()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, ledger);
        QFETCH(double, yearStartCredit);
        QFETCH(QStringList, expected);
        Books books(kind);
        cashMovements(books, yearStartCredit);
        QCOMPARE(ledgerTexts(books, LedgerKind(ledger), selectionOf(books.set.connection(), "1001", March15To20)), expected);
    }

    // The detail ledger's voucher, day and source columns, in day order.
    void detailColumns()
    {
        Books books(db::SQLite);
        books.voucher(QDate(2024, 3, 18), {{"1001", 5, 0}});
        books.voucher(QDate(2024, 3, 16), {{"1001", 7, 0}});
        db::Dataset rows;
        DeclareLedgerFields(rows, LedgerKind::Detail);
        QVERIFY(FillLedger(books.set.connection(), rows, LedgerKind::Detail,
                           selectionOf(books.set.connection(), "1001", March15To20)));
        QCOMPARE(testing::RowsAsText(rows, {"RQ", "PZH", "DJMC", "DJID", "YE"}).mid(1, 2),
                 (QStringList{"2024-03-16|V2|销售出库单|XV2|7", "2024-03-18|V1|销售出库单|XV1|12"}));
    }

    // An account's lines at its level, its sub-accounts and items included; one item narrows the
    // lines and the opening to the item's posting code.
    void accountLines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("period");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " receivables, every item")) << kind << "1122" << "" << "500" << "70|";
            QTest::newRow(qPrintable(name + " receivables of C01")) << kind << "1122" << "C01" << "300" << "30|";
            QTest::newRow(qPrintable(name + " level 1 with its level-3 lines")) << kind << "2221" << "" << "" << "8|6";
            QTest::newRow(qPrintable(name + " level 2")) << kind << "222101" << "" << "" << "8|6";
            QTest::newRow(qPrintable(name + " level 3")) << kind << "22210105" << "" << "" << "|6";
        });
    }
    void accountLines()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, account);
        QFETCH(QString, item);
        QFETCH(QString, opening);
        QFETCH(QString, period);
        Books books(kind);
        books.opening("1122", "1122", "借", 500, 0);
        books.opening("1122,1122C01", "1122C01", "借", 300, 0);
        books.opening("1122,1122C02", "1122C02", "借", 200, 0);
        books.voucher(QDate(2024, 3, 16), {{"1122", 30, 0, "C01"}, {"1122", 40, 0, "C02"}, {"2221,222101,22210101", 8, 0},
                                           {"2221,222101,22210105", 0, 6}});
        const QStringList rows = ledgerTexts(books, LedgerKind::Detail,
                                            selectionOf(books.set.connection(), account, March15To20, item));
        QCOMPARE(rows.first().section('|', 1, 1), opening);
        QCOMPARE(rows.at(rows.size() - 2).section('|', 1, 2), period); // 本期发生额及本期余额
    }

    void periodWithinYear_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("across the new year") << QDate(2023, 12, 20) << QDate(2024, 1, 5) << false;
        QTest::newRow("into the next year") << QDate(2024, 3, 1) << QDate(2025, 3, 1) << false;
        QTest::newRow("a whole year") << QDate(2024, 1, 1) << QDate(2024, 12, 31) << true;
    }
    void periodWithinYear()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, accepted);
        const Outcome outcome = PeriodWithinYear({from, to});
        QCOMPARE(outcome.ok(), accepted);
        QCOMPARE(outcome.message(), accepted ? QString() : QString("日期范围不能跨年度！"));
    }

    // The balance table: year start, before, opening, in, closing and the year's totals; the
    // other side's year-start amount taken off the opening balance; a level-3 line on its three
    // rows; an item's opening row one level below its account.
    void balanceTable_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("yearStartCredit");
        QTest::addColumn<QString>("cash");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " debit year start")) << kind << 0.0 << "1001|1000||200|50|1150||100|300|950||300|350";
            QTest::newRow(qPrintable(name + " year start on both sides"))
                << kind << 300.0 << "1001|1000|300|200|50|850||100|300|650||300|350";
        });
    }
    void balanceTable()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, yearStartCredit);
        QFETCH(QString, cash);
        Books books(kind);
        books.opening("1001", "1001", "借", 1000, yearStartCredit);
        books.opening("1122", "1122", "借", 300, 0);
        books.opening("1122,1122C01", "1122C01", "借", 300, 0);
        books.voucher(QDate(2024, 2, 1), {{"1001", 200, 0}, {"1001", 0, 50}});
        books.voucher(QDate(2024, 3, 15), {{"1001", 100, 0}, {"2221,222101,22210101", 0, 300}});
        books.voucher(QDate(2024, 3, 20), {{"1001", 0, 300}}, "F");
        books.voucher(QDate(2024, 3, 20), {{"1001", 0, 300}, {"2221,222101,22210101", 300, 0}});
        db::Dataset rows;
        DeclareBalanceTableFields(rows);
        QVERIFY(FillBalanceTable(books.set.connection(), rows, March15To20));
        const QStringList fields{"KMBM",    "NCYE_JF", "NCYE_DF", "QCFS_JF", "QCFS_DF", "QCYE_JF", "QCYE_DF",
                                 "BQFS_JF", "BQFS_DF", "QMYE_JF", "QMYE_DF", "BNLJ_JF", "BNLJ_DF"};
        const QStringList all = testing::RowsAsText(rows, fields);
        const auto rowOf = [&all](const QString &code) {
            for (const QString &row : all)
                if (row.section('|', 0, 0) == code)
                    return row;
            return QString();
        };
        QCOMPARE(rowOf("1001"), cash);
        for (const QString code : {"2221", "222101", "22210101"}) // the level-3 line on its three rows
            QCOMPARE(rowOf(code).section('|', 7, 12), QString("300|300|||300|300"));
        QCOMPARE(rowOf("22210102").section('|', 1, 12), QString(11, '|'));
        QCOMPARE(rowOf("1122C01"), QString("1122C01|300||||300||||300|||"));
        QVERIFY(rows.locate("KMBM", {"1122C01"}));
        QCOMPARE(rows["KMCC"].asInteger(), 1);
        QVERIFY(rows.locate("KMBM", {"22210101"}));
        QCOMPARE(rows["KMCC"].asInteger(), 2);
    }

    void balanceTableFilter_data()
    {
        QTest::addColumn<QString>("node");
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"1001", "1122", "1122C01", "2221", "222101", "22210101", "5001"};
        QTest::newRow("all, level 3") << "%" << 3 << all;
        QTest::newRow("all, level 1") << "%" << 1 << QStringList{"1001", "1122", "2221", "5001"};
        QTest::newRow("all, level 2: items under level-1 accounts") << "%" << 2 << QStringList{"1001", "1122", "1122C01", "2221", "222101", "5001"};
        QTest::newRow("class 2") << "2" << 3 << QStringList{"2221", "222101", "22210101"};
        QTest::newRow("an account and its sub-accounts, level 2") << "2221" << 2 << QStringList{"2221", "222101"};
    }
    void balanceTableFilter()
    {
        QFETCH(QString, node);
        QFETCH(int, level);
        QFETCH(QStringList, shown);
        db::Dataset rows;
        DeclareBalanceTableFields(rows);
        const std::pair<const char *, int> accounts[] = {{"1001", 0}, {"1122", 0},   {"1122C01", 1}, {"2221", 0},
                                                         {"222101", 1}, {"22210101", 2}, {"5001", 0}};
        for (const auto &[code, depth] : accounts)
            testing::AppendRow(rows, {{"KMBM", code}, {"KMCC", depth}});
        rows.setFilter(BalanceTableFilter(node, level));
        QCOMPARE(testing::RowsAsText(rows, {"KMBM"}), shown);
    }

    // The trial balance over balanced vouchers: the total row's period debit equals its credit; a
    // level-1 account without an opening balance is listed once it moves, its opening side from
    // the movements before the period.
    void trialBalance_data()
    {
        testing::addKindRows();
    }
    void trialBalance()
    {
        KV_FETCH_KIND(kind);
        Books books(kind);
        books.opening("1001", "1001", "借", 1000, 0);
        books.opening("3001", "3001", "贷", 0, 1000);
        books.voucher(QDate(2024, 2, 1), {{"1122", 80, 0, "C01"}, {"5001", 0, 80}});
        books.voucher(QDate(2024, 3, 16), {{"1001", 50, 0}, {"1122", 0, 50, "C01"}});
        books.voucher(QDate(2024, 3, 17), {{"2221,222101,22210101", 13, 0}, {"1001", 0, 13}});
        books.voucher(QDate(2024, 3, 18), {{"1001", 500, 0}}, "F");
        db::Dataset rows;
        DeclareTrialBalanceFields(rows);
        QVERIFY(FillTrialBalance(books.set.connection(), rows, March15To20));
        QCOMPARE(testing::RowsAsText(rows, {"KMBM", "KMMC", "QCJFYE", "QCDFYE", "BQJFJE", "BQDFJE", "QMJFYE", "QMDFYE"}),
                 (QStringList{"1001|库存现金|1000||50|13|1037|", "1122|应收账款|80|||50|30|",
                              "2221|应交税费|||13|||-13", "3001|实收资本||1000||||1000", "5001|主营业务收入||80||||80",
                              "99999|合 计|1080|1080|63|63|1067|1067"}));
    }
};

QTEST_MAIN(TestLedgers)
#include "tst_ledgers.moc"
