// The income statement and the balance sheet over the shipped definitions on formal account sets
// of both kinds: the formula reader, whole-item code lists, the lines' amounts, the shipped
// definitions against the shipped chart, carry-forward vouchers, a formula that cannot be read.
#include "accounting/PeriodClosing.h"
#include "accounting/Statements.h"
#include "accounting/tests/LedgerBooks.h"
#include "core/Settings.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/TestDb.h"

#include <QRegularExpression>
#include <QtTest>

using ledgertests::Books;

namespace {

// "line:BQ|LJ" (income) or "line:NC|YE" (balance sheet side) of the lines with a number.
QStringList lineValues(db::Dataset &rows, const char *line, const char *first, const char *second)
{
    QStringList values;
    for (const QString &row : testing::RowsAsText(rows, {line, first, second}))
        if (!row.startsWith('|'))
            values << row.section('|', 0, 0) + ':' + row.section('|', 1);
    return values;
}

QString valueOf(const QStringList &values, const QString &line)
{
    for (const QString &value : values)
        if (value.section(':', 0, 0) == line)
            return value.section(':', 1);
    return QStringLiteral("<none>");
}

struct Statements {
    explicit Statements(int kind) : books(kind) {}

    QStringList income(const QDate &from, const QDate &to)
    {
        DeclareIncomeStatementFields(rows);
        const Outcome filled = FillIncomeStatement(books.set.connection(), rows, {from, to});
        if (!filled)
            return {filled.message()};
        return lineValues(rows, "HC", "BQ", "LJ");
    }
    // The left side's lines, then the right side's.
    QStringList sheet(const QDate &day)
    {
        DeclareBalanceSheetFields(rows);
        const Outcome filled = FillBalanceSheet(books.set.connection(), rows, day);
        if (!filled)
            return {filled.message()};
        return lineValues(rows, "HC1", "NC1", "YE1") + lineValues(rows, "HC2", "NC2", "YE2");
    }

    Books books;
    db::Dataset rows;
};

} // namespace

class TestStatements : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { db::SetStrictFieldNames(true); }

    void readFormula_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("terms"); // "+4 -5", or empty when refused
        QTest::newRow("difference") << "H4-H5" << "+4 -5";
        QTest::newRow("sum") << "H1+H2+H6" << "+1 +2 +6";
        QTest::newRow("leading sign") << "-H3+H40" << "-3 +40";
        QTest::newRow("blanks") << "H24 - H25" << "+24 -25";
        QTest::newRow("one line") << "H7" << "+7";
        QTest::newRow("stray letter") << "H4-X" << "";
        QTest::newRow("two signs") << "H4--H5" << "";
        QTest::newRow("trailing sign") << "H4+" << "";
        QTest::newRow("decimal") << "H4.5" << "";
        QTest::newRow("letters only") << "H" << "";
    }
    void readFormula()
    {
        QFETCH(QString, formula);
        QFETCH(QString, terms);
        const std::optional<QList<FormulaTerm>> read = ReadFormula(formula);
        QStringList shown;
        for (const FormulaTerm &term : read.value_or(QList<FormulaTerm>{}))
            shown << (term.sign < 0 ? "-" : "+") + QString::number(term.line);
        QCOMPARE(read.has_value(), !terms.isEmpty());
        QCOMPARE(shown.join(' '), terms);
    }

    // A code is a whole item of a list, never a part of a longer code.
    void listHoldsCode_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("held");
        QTest::newRow("first") << "1001,1002" << "1001" << true;
        QTest::newRow("last") << "1001,1002" << "1002" << true;
        QTest::newRow("longer code ending in it") << "111001" << "1001" << false;
        QTest::newRow("shorter code") << "1001" << "100" << false;
        QTest::newRow("blanks around") << "1001, 1002" << "1002" << true;
        QTest::newRow("empty code") << "1001,,1002" << "" << false;
    }
    void listHoldsCode()
    {
        QFETCH(QString, list);
        QFETCH(QString, code);
        QFETCH(bool, held);
        QCOMPARE(ListHoldsCode(list, code), held);
    }

    // The shipped income statement on the shipped chart: its captions with their blanks, the
    // range and year-to-date amounts, carry-forward vouchers left out, sub-accounts summed.
    void incomeStatement_data() { testing::addKindRows(); }
    void incomeStatement()
    {
        KV_FETCH_KIND(kind);
        Statements s(kind);
        s.books.voucher(QDate(2024, 3, 5), {{"1001", 1000, 0}, {"5001,500101", 0, 1000}});
        s.books.voucher(QDate(2024, 3, 6), {{"5401", 600, 0}, {"1405", 0, 600}});
        s.books.voucher(QDate(2024, 2, 6), {{"1001", 500, 0}, {"5001", 0, 500}});
        QStringList values = s.income(QDate(2024, 3, 1), QDate(2024, 3, 31));
        QCOMPARE(values.mid(0, 5), (QStringList{"1:1000|1500", "2:600|600", "3:|", "4:|", "5:400|900"}));
        QCOMPARE(testing::RowsAsText(s.rows, {"XM"}).mid(1, 3),
                 (QStringList{"    减：产品销售成本", "        产品销售费用", "        产品销售税金及附加"}));

        s.books.voucher(QDate(2024, 3, 7), {{"5602", 100, 0}, {"1001", 0, 100}});
        values = s.income(QDate(2024, 3, 1), QDate(2024, 3, 31));
        for (const auto &[line, expected] : {std::pair{"8", "100|100"}, {"10", "300|800"}, {"14", "300|800"}, {"16", "300|800"}})
            QCOMPARE(valueOf(values, line), QString(expected));
        // An expense with more credits than debits raises the result.
        s.books.voucher(QDate(2024, 3, 8), {{"1001", 30, 0}, {"5603", 0, 30}});
        values = s.income(QDate(2024, 3, 1), QDate(2024, 3, 31));
        QCOMPARE(valueOf(values, "9"), QString("-30|-30"));
        QCOMPARE(valueOf(values, "16"), QString("330|830"));

        // The month's carry-forward changes nothing.
        s.books.set.loginEmployee("0001", "张会计");
        QVERIFY(s.books.set.connection().exec("update GG_XTBL set QYBJ='T', QYND=2024, QYYF=1, DQYF=3"));
        VERIFY_OK(CarryForwardProfitLoss(s.books.set.connection(), {{2024, 1, 3}, "记", ClosingSummary(3), "3103"}));
        QVERIFY(s.books.set.scalar("select count(*) from JZPZ_ZB where DJLX='JZ'").toInt() > 0);
        QCOMPARE(s.income(QDate(2024, 3, 1), QDate(2024, 3, 31)), values);

        QCOMPARE(s.income(QDate(2023, 12, 1), QDate(2024, 3, 31)), QStringList{"日期范围不能跨年度！"});
    }

    // The year-to-date takes the opening document's year-start balance and its own side's
    // accumulated amounts.
    void incomeYearToDate_data() { testing::addKindRows(); }
    void incomeYearToDate()
    {
        KV_FETCH_KIND(kind);
        Statements s(kind);
        s.books.opening("5001", "5001", "贷", 0, 0, 150, 2000);
        s.books.opening("5602", "5602", "借", 0, 0, 300, 20);
        s.books.voucher(QDate(2024, 5, 5), {{"1001", 100, 0}, {"5001", 0, 100}});
        const QStringList values = s.income(QDate(2024, 5, 1), QDate(2024, 5, 31));
        QCOMPARE(valueOf(values, "1"), QString("100|2100"));
        QCOMPARE(valueOf(values, "8"), QString("|300"));
        QCOMPARE(valueOf(values, "16"), QString("100|1800"));
    }

    // The shipped balance sheet names every level-1 account of classes 1 to 4 of the shipped
    // chart on exactly one line, and each line takes accounts of one balance side only.
    void shippedSheetCoversTheChart_data() { testing::addKindRows(); }
    void shippedSheetCoversTheChart()
    {
        KV_FETCH_KIND(kind);
        Statements s(kind);
        DeclareBalanceSheetFields(s.rows);
        VERIFY_OK(LoadStatementLines(s.books.set.connection(), s.rows, StatementKind::BalanceSheet));
        QStringList lists;
        for (const QString &row : testing::RowsAsText(s.rows, {"KMBM1"}) + testing::RowsAsText(s.rows, {"KMBM2"}))
            if (!row.isEmpty())
                lists << row;
        QHash<QString, QString> sides;
        s.books.set.connection().forEachRow("select BM,FX from BM_KM where FL<>'*' and ID not like '%,%'", {},
                                            [&](const db::Row &row) { sides.insert(row.value(0).toString(), row.value(1).toString()); });
        for (auto account = sides.cbegin(); account != sides.cend(); ++account) {
            int lines = 0;
            for (const QString &list : lists)
                lines += ListHoldsCode(list, account.key()) ? 1 : 0;
            QVERIFY2(lines == (account.key().startsWith('5') ? 0 : 1), qPrintable(account.key()));
        }
        for (const QString &list : lists) {
            QSet<QString> listSides;
            for (const QString &code : list.split(','))
                listSides.insert(sides.value(code, "<not in the chart>"));
            QVERIFY2(listSides.size() == 1, qPrintable(list));
            QVERIFY2(!listSides.contains("<not in the chart>"), qPrintable(list));
        }
    }

    // Cash and bank on line 1, depreciation taken off the fixed assets, the opening amounts, the
    // sides in balance after a month and its carry-forward; profit-and-loss accounts only through
    // the profit account.
    void balanceSheet_data() { testing::addKindRows(); }
    void balanceSheet()
    {
        KV_FETCH_KIND(kind);
        Statements s(kind);
        s.books.opening("1001", "1001", "借", 500, 0);
        s.books.opening("3001", "3001", "贷", 0, 500);
        s.books.voucher(QDate(2024, 3, 1), {{"1002", 20000, 0}, {"3001", 0, 20000}});
        s.books.voucher(QDate(2024, 3, 2), {{"1601", 10000, 0}, {"1002", 0, 10000}});
        s.books.voucher(QDate(2024, 3, 3), {{"5602", 1000, 0}, {"1602", 0, 1000}});
        s.books.voucher(QDate(2024, 3, 4), {{"1001", 3000, 0}, {"5001", 0, 3000}});
        s.books.voucher(QDate(2024, 3, 5), {{"4101", 400, 0}, {"2211", 0, 400}});
        s.books.voucher(QDate(2024, 3, 6), {{"5401", 700, 0}, {"1405", 0, 700}});
        s.books.voucher(QDate(2024, 3, 7), {{"1405", 2000, 0}, {"2202", 0, 2000}});

        QStringList values = s.sheet(QDate(2024, 3, 31));
        QCOMPARE(valueOf(values, "1"), QString("500|13500"));
        QCOMPARE(valueOf(values, "10"), QString("|1700"));  // stock and the cost account
        QCOMPARE(valueOf(values, "24"), QString("|10000"));
        QCOMPARE(valueOf(values, "25"), QString("|1000"));
        QCOMPARE(valueOf(values, "26"), QString("|9000"));
        QCOMPARE(valueOf(values, "95"), QString("|"));      // not closed yet: no profit on the sheet
        QVERIFY(valueOf(values, "50") != valueOf(values, "100"));

        s.books.set.loginEmployee("0001", "张会计");
        QVERIFY(s.books.set.connection().exec("update GG_XTBL set QYBJ='T', QYND=2024, QYYF=1, DQYF=3"));
        VERIFY_OK(CarryForwardProfitLoss(s.books.set.connection(), {{2024, 1, 3}, "记", ClosingSummary(3), "3103"}));
        values = s.sheet(QDate(2024, 3, 31));
        QCOMPARE(valueOf(values, "95"), QString("|1300"));
        QCOMPARE(valueOf(values, "50"), QString("500|24200"));
        QCOMPARE(valueOf(values, "100"), valueOf(values, "50"));
        QCOMPARE(s.sheet(QDate(2024, 2, 29)).filter(QRegularExpression("^(50|100):")), (QStringList{"50:500|500", "100:500|500"}));
    }

    // A list holding a longer code never takes the shorter code's movements.
    void wholeItems_data() { testing::addKindRows(); }
    void wholeItems()
    {
        KV_FETCH_KIND(kind);
        Statements s(kind);
        QVERIFY(s.books.set.connection().exec("update GG_ZCFZB set KMBM1='111001,1002' where HC1=1"));
        s.books.voucher(QDate(2024, 3, 1), {{"1001", 70, 0}, {"3001", 0, 70}});
        s.books.voucher(QDate(2024, 3, 2), {{"1002", 30, 0}, {"3001", 0, 30}});
        QCOMPARE(valueOf(s.sheet(QDate(2024, 3, 31)), "1"), QString("|30"));
    }

    // A formula term that is not a line number: the message, no rows.
    void unreadableFormula_data() { testing::addKindRows(); }
    void unreadableFormula()
    {
        KV_FETCH_KIND(kind);
        Statements s(kind);
        QVERIFY(s.books.set.connection().exec("update GG_ZCFZB set GS1='H4-X' where HC1=6"));
        const int id = s.books.set.scalar("select ID from GG_ZCFZB where HC1=6").toInt();
        QCOMPARE(s.sheet(QDate(2024, 3, 31)),
                 QStringList{QString("资产负债表第[%1]行的计算公式[H4-X]不正确！").arg(id)});
        QCOMPARE(s.rows.recordCount(), 0);
        QCOMPARE(CheckBalanceSheetFormulas(s.books.set.connection()).message(),
                 QString("资产负债表第[%1]行的计算公式[H4-X]不正确！").arg(id));
    }
};

QTEST_MAIN(TestStatements)
#include "tst_statements.moc"
