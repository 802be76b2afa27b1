// Closing the month on formal account sets of both kinds: the lines and signs of each
// profit-and-loss type, the vouchers and their numbers, what is left out, the period advanced and
// moved back, a stale period refused, a failure inside writing nothing, two workstations at once.
#include "accounting/PeriodClosing.h"
#include "accounting/tests/LedgerBooks.h"
#include "core/Settings.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/TestDb.h"
#include "testing/Workstations.h"

#include <QtTest>

using ledgertests::Books;
using ledgertests::Line;

namespace {

// An enabled formal set in March 2024, closed by operator 0001 "张会计".
struct Closing {
    explicit Closing(int kind, int year = 2024, int month = 3) : books(kind)
    {
        books.set.loginEmployee("0001", "张会计");
        setStoredPeriod(year, 1, month);
        AccountSetEnabled = true;
        AccountYear = year;
        FirstPeriodMonth = 1;
        CurrentPeriodMonth = month;
    }
    void setStoredPeriod(int year, int first, int month)
    {
        QVERIFY(books.set.connection().exec("update GG_XTBL set QYBJ='T', QYND=:y, QYYF=:f, DQYF=:m",
                                            {{"y", year}, {"f", first}, {"m", month}}));
    }
    ClosingRequest request() const
    {
        return {LoginPeriod(), QStringLiteral("记"), ClosingSummary(LoginPeriod().month), QStringLiteral("3103")};
    }
    // The lines' full names as the chart gives them, then the close.
    Result<AccountPeriod> close()
    {
        if (!books.set.connection().exec("update JZPZ_MX set KMQC=(select QC from BM_KM where BM=JZPZ_MX.KMBM)"))
            return Outcome::failure(books.set.connection().lastError());
        return CarryForwardProfitLoss(books.set.connection(), request());
    }
    QString storedPeriod()
    {
        QString text;
        books.set.connection().forEachRow("select QYND,QYYF,DQYF from GG_XTBL", {}, [&](const db::Row &row) {
            text = QString("%1/%2/%3").arg(row.value(0).toInt()).arg(row.value(1).toInt()).arg(row.value(2).toInt());
        });
        return text;
    }
    // "ID|PZZ|DJLX|SSNY|SH|ZDR|SHR|RQ|PZH" of the carry-forward headers, in ID order.
    QStringList headers()
    {
        QStringList rows;
        books.set.connection().forEachRow(
            "select ID,PZZ,DJLX,SSNY,SH,ZDR,SHR,RQ,PZH from JZPZ_ZB where DJLX='JZ' order by ID", {}, [&](const db::Row &row) {
                rows << QStringList{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                                    row.value(3).toString(), row.value(4).toString(), row.value(5).toString(),
                                    row.value(6).toString(), row.value(7).toDate().toString(Qt::ISODate),
                                    row.value(8).toString()}
                            .join('|');
            });
        return rows;
    }
    // "XH|ZY|KMBM|KMQC|JFJE|DFJE" of a voucher's lines, amounts empty when null.
    QStringList lines(const QString &id)
    {
        QStringList rows;
        books.set.connection().forEachRow("select XH,ZY,KMBM,KMQC,JFJE,DFJE from JZPZ_MX where ID=:id order by XH",
                                          {{"id", id}}, [&](const db::Row &row) {
                                              const auto amount = [&](int column) {
                                                  return row.value(column).isNull() ? QString()
                                                                                    : QString::number(row.value(column).toDouble());
                                              };
                                              rows << QStringList{row.value(0).toString(), row.value(1).toString(),
                                                                  row.value(2).toString(), row.value(3).toString(),
                                                                  amount(4), amount(5)}
                                                          .join('|');
                                          });
        return rows;
    }
    int count(const char *table) { return books.set.scalar(QString("select count(*) from ") + table).toInt(); }

    Books books;
};

} // namespace

class TestPeriodClosing : public QObject {
    Q_OBJECT

private slots:
    void init() { AccountSetEnabled = false; }

    // One type's movements give lines on the side that closes them and the closing line to the
    // profit account on the other; a negative balance stays negative.
    void typeLines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<double>("debit");
        QTest::addColumn<double>("credit");
        QTest::addColumn<QStringList>("lines");
        const auto rows = [](const char *name, const QString &account, double debit, double credit, const QStringList &lines) {
            testing::forEachKind([&](int kind, const QString &kindName) {
                QTest::newRow(qPrintable(kindName + ' ' + name)) << kind << account << debit << credit << lines;
            });
        };
        rows("营业收入", "5001", 200, 1000,
             {"1|结转3月份损益-营业收入|5001|主营业务收入|800|", "2|结转3月份损益-营业收入|3103|本年利润||800"});
        rows("其它收益", "5301", 0, 50, {"1|结转3月份损益-其它收益|5301|营业外收入|50|", "2|结转3月份损益-其它收益|3103|本年利润||50"});
        rows("成本", "5401", 600, 0, {"1|结转3月份损益-成本|5401|主营业务成本||600", "2|结转3月份损益-成本|3103|本年利润|600|"});
        rows("营业成本及税金", "5403", 40, 0,
             {"1|结转3月份损益-营业成本及税金|5403|税金及附加||40", "2|结转3月份损益-营业成本及税金|3103|本年利润|40|"});
        rows("期间费用 more credits", "5602", 300, 500,
             {"1|结转3月份损益-期间费用|5602|管理费用||-200", "2|结转3月份损益-期间费用|3103|本年利润|-200|"});
        rows("其它损失", "5711", 7, 0, {"1|结转3月份损益-其它损失|5711|营业外支出||7", "2|结转3月份损益-其它损失|3103|本年利润|7|"});
        rows("所得税", "5801", 25, 0, {"1|结转3月份损益-所得税|5801|所得税费用||25", "2|结转3月份损益-所得税|3103|本年利润|25|"});
    }
    void typeLines()
    {
        QFETCH(int, kind);
        if (kind == db::PostgreSQL && !testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        QFETCH(QString, account);
        QFETCH(double, debit);
        QFETCH(double, credit);
        QFETCH(QStringList, lines);
        Closing c(kind);
        c.books.voucher(QDate(2024, 3, 10), {{account, debit, 0}, {"1001", 0, debit}});
        c.books.voucher(QDate(2024, 3, 12), {{"1001", credit, 0}, {account, 0, credit}});
        VERIFY_OK(c.close());
        const QStringList headers = c.headers();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(c.lines(headers.first().section('|', 0, 0)), lines);
    }

    // Operator 0001 closing March 2024: the numbers with digit 8, one voucher per type in type
    // order, the header's fields; unapproved, earlier carry-forward and other months' vouchers left
    // out; each posting code its own line; the period and the login state advanced.
    void closingMarch_data() { testing::addKindRows(); }
    void closingMarch()
    {
        KV_FETCH_KIND(kind);
        Closing c(kind);
        c.books.voucher(QDate(2024, 3, 5), {{"1122", 700, 0, "C01"}, {"5001,500101", 0, 700}});
        c.books.voucher(QDateTime(QDate(2024, 3, 31), QTime(18, 30)), {{"1001", 300, 0}, {"5001,500102", 0, 300}});
        c.books.voucher(QDate(2024, 3, 20), {{"5602", 90, 0}, {"1001", 0, 90}});
        c.books.voucher(QDate(2024, 3, 21), {{"5602", 1000, 0}, {"1001", 0, 1000}}, "F");  // unapproved
        c.books.voucher(QDate(2024, 2, 28), {{"5602", 2000, 0}, {"1001", 0, 2000}});       // February
        const QString earlier = c.books.voucher(QDate(2024, 3, 31), {{"5001", 50, 0}, {"3103", 0, 50}});
        QVERIFY(c.books.set.connection().exec("update JZPZ_ZB set DJLX='JZ' where ID=:id", {{"id", earlier}}));

        const Result<AccountPeriod> closed = c.close();
        VERIFY_OK(closed);
        QCOMPARE(closed.value(), (AccountPeriod{2024, 1, 4}));
        QCOMPARE(c.storedPeriod(), QString("2024/1/4"));
        QCOMPARE(CurrentPeriodMonth, 4);
        QStringList headers = c.headers();
        headers.removeAll(headers.filter(earlier + '|').value(0));
        QCOMPARE(headers, (QStringList{"2403310001800001|记|JZ|20243|T|张会计|张会计|2024-03-31|2403310001800001",
                                       "2403310001800002|记|JZ|20243|T|张会计|张会计|2024-03-31|2403310001800002"}));
        QCOMPARE(c.lines("2403310001800001"),
                 (QStringList{"1|结转3月份损益-营业收入|500101|主营业务收入-商品销售收入|700|",
                              "2|结转3月份损益-营业收入|500102|主营业务收入-商品调拨收入|300|",
                              "3|结转3月份损益-营业收入|3103|本年利润||1000"}));
        QCOMPARE(c.lines("2403310001800002"),
                 (QStringList{"1|结转3月份损益-期间费用|5602|管理费用||90", "2|结转3月份损益-期间费用|3103|本年利润|90|"}));
    }

    // No profit-and-loss movement: no voucher, no number drawn, the period still advances.
    void noMovement_data() { testing::addKindRows(); }
    void noMovement()
    {
        KV_FETCH_KIND(kind);
        Closing c(kind);
        c.books.voucher(QDate(2024, 3, 5), {{"1001", 100, 0}, {"3001", 0, 100}});
        VERIFY_OK(c.close());
        QCOMPARE(c.headers(), QStringList());
        QCOMPARE(c.storedPeriod(), QString("2024/1/4"));
    }

    // December goes to January of the next year with first month 1; its undo deletes December's
    // carry-forward vouchers only and goes back to December (the first month kept).
    void yearTurn_data() { testing::addKindRows(); }
    void yearTurn()
    {
        KV_FETCH_KIND(kind);
        Closing c(kind, 2024, 12);
        c.setStoredPeriod(2024, 3, 12);
        FirstPeriodMonth = 3;
        c.books.voucher(QDate(2024, 12, 31), {{"1001", 80, 0}, {"5001", 0, 80}});
        const QString november = c.books.voucher(QDate(2024, 11, 30), {{"5001", 10, 0}, {"3103", 0, 10}});
        QVERIFY(c.books.set.connection().exec("update JZPZ_ZB set DJLX='JZ', SSNY='202411' where ID=:id", {{"id", november}}));
        VERIFY_OK(c.close());
        QCOMPARE(c.storedPeriod(), QString("2025/1/1"));
        QCOMPARE(c.headers().filter("|202412|").size(), 1);
        QCOMPARE((QList<int>{AccountYear, FirstPeriodMonth, CurrentPeriodMonth}), (QList<int>{2025, 1, 1}));

        const Result<AccountPeriod> undone = UndoCarryForward(c.books.set.connection(), LoginPeriod());
        VERIFY_OK(undone);
        QCOMPARE(c.storedPeriod(), QString("2024/1/12"));
        QCOMPARE((QList<int>{AccountYear, CurrentPeriodMonth}), (QList<int>{2024, 12}));
        QCOMPARE(c.headers().size(), 1); // November's stays
        QCOMPARE(c.count("JZPZ_MX"), 4); // December's and November's vouchers
    }

    // A period another workstation changed meanwhile: refused with its text, nothing written.
    void stalePeriod_data() { testing::addKindRows(); }
    void stalePeriod()
    {
        KV_FETCH_KIND(kind);
        Closing c(kind);
        c.books.voucher(QDate(2024, 3, 5), {{"1001", 100, 0}, {"5001", 0, 100}});
        c.setStoredPeriod(2024, 1, 4);
        QCOMPARE(c.close().message(), PeriodChangedText);
        QCOMPARE(UndoCarryForward(c.books.set.connection(), LoginPeriod()).message(), PeriodChangedText);
        QCOMPARE(c.headers(), QStringList());
        QCOMPARE(c.storedPeriod(), QString("2024/1/4"));
        QCOMPARE(CurrentPeriodMonth, 3);
    }

    // The period's write failing after the vouchers were written: neither the vouchers nor the
    // period change, and the login state keeps its period.
    void failureInside_data() { testing::addKindRows(); }
    void failureInside()
    {
        KV_FETCH_KIND(kind);
        Closing c(kind);
        c.books.voucher(QDate(2024, 3, 5), {{"1001", 100, 0}, {"5001", 0, 100}});
        db::Connection &connection = c.books.set.connection();
        // A trigger of the test's own stands for a workstation dying inside the transaction.
        if (kind == db::SQLite) {
            QVERIFY(connection.exec("create trigger kill_period before update on GG_XTBL begin select raise(abort, 'killed'); end"));
        } else {
            QVERIFY(connection.exec("create function kill_period() returns trigger as $$ begin raise exception 'killed'; end $$"
                                    " language plpgsql"));
            QVERIFY(connection.exec("create trigger kill_period before update on GG_XTBL for each row execute function kill_period()"));
        }
        const int lines = c.count("JZPZ_MX");
        QVERIFY(c.close().message().contains("killed"));
        QCOMPARE(c.headers(), QStringList());
        QCOMPARE(c.count("JZPZ_MX"), lines);
        QCOMPARE(c.storedPeriod(), QString("2024/1/3"));
        QCOMPARE(CurrentPeriodMonth, 3);
    }

    // Two workstations closing March at once: one set of March vouchers, the period April, the
    // other refused with the period's text.
    void twoWorkstations()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Closing c(db::PostgreSQL);
        c.books.voucher(QDate(2024, 3, 5), {{"1001", 100, 0}, {"5001", 0, 100}});
        c.books.voucher(QDate(2024, 3, 6), {{"5602", 30, 0}, {"1001", 0, 30}});
        const ClosingRequest request = c.request();
        QStringList results = testing::RunStationThreads(c.books.set.database().params(), 2, [&](db::Connection &connection, int) {
            return CarryForwardProfitLoss(connection, request).message();
        });
        results.sort();
        QCOMPARE(results, (QStringList{"", PeriodChangedText}));
        QCOMPARE(c.headers().size(), 2);
        QCOMPARE(c.storedPeriod(), QString("2024/1/4"));
    }
};

QTEST_MAIN(TestPeriodClosing)
#include "tst_periodclosing.moc"
