/*
 * Fills a year of payroll headers and lines, runs the yearly summary by employee and by month, and
 * compares each result as text, row by row. A summary dataset is declared for its kind before it
 * is run, and it can be run again for another year. The amounts are chosen so that a wrongly
 * included month or year would show in the totals.
 */
#include "assets_hr/PayrollSummary.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>

namespace {

using testing::BaseData;

void addMonth(testing::AccountSet &set, int year, int month, const QString &audited, double total)
{
    set.insert("GZ_ZB", {{"ND", QString::number(year)}, {"YF", QString::number(month)}, {"SH", audited}, {"ZJE", total}});
}

void addLine(testing::AccountSet &set, int year, int month, const QString &code, const QString &name, double net)
{
    set.insert("GZ_MX", {{"ND", QString::number(year)}, {"YF", QString::number(month)}, {"BM", code}, {"MC", name}, {"SFGZ", net}});
}

// Every row as its values joined by "|", empty values as "".
QStringList rowsOf(db::Dataset &summary)
{
    QStringList rows;
    // An empty dataset gives an empty list, because first() fails. The check on the record number
    // ends the loop at the last row whatever next() returns there.
    for (bool more = summary.first(); more && !summary.eof(); more = summary.next()) {
        QStringList values;
        for (int i = 0; i < summary.fieldCount(); ++i)
            values << summary.field(i).asString();
        rows << values.join('|');
        if (summary.recNo() == summary.recordCount())
            break;
    }
    return rows;
}

} // namespace

class TestPayrollSummary : public QObject {
    Q_OBJECT

private slots:
    // Months match exactly (1, 11, 12 kept apart), months in their order, unaudited ones and other
    // years left out, zeros empty, the total row last.
    void summaries_data() { testing::addKindRows(); }
    void summaries()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addMonth(set, 2024, 1, "T", 100);
        addMonth(set, 2024, 2, "F", 999);
        // March has a header but no lines, so its 40 appears by month and not by employee. That is
        // why the totals differ, 640 against 600.
        addMonth(set, 2024, 3, "T", 40);
        addMonth(set, 2024, 11, "T", 200);
        addMonth(set, 2024, 12, "T", 300);
        addMonth(set, 2023, 1, "T", 50);
        addLine(set, 2024, 1, "9001", "张三", 100);
        addLine(set, 2024, 2, "9001", "张三", 999);
        addLine(set, 2024, 11, "9001", "张三", 150);
        addLine(set, 2024, 11, "9002", "李四", 50);
        addLine(set, 2024, 12, "9002", "李四", 300);
        addLine(set, 2023, 1, "9002", "李四", 50);

        db::Dataset byEmployee;
        DeclarePayrollSummary(byEmployee, PayrollSummaryKind::ByEmployee);
        VERIFY_OK(RunPayrollSummary(set.connection(), byEmployee, PayrollSummaryKind::ByEmployee, 2024));
        QCOMPARE(rowsOf(byEmployee), (QStringList{"9001|张三|100||||||||||150||250", "9002|李四|||||||||||50|300|350",
                                                  "|合计|100||||||||||200|300|600"}));
        // Fields 0 and 1 are code and name, so field 2 is the first month.
        QCOMPARE(byEmployee.fieldInfo(2).label(), QString("1月"));

        db::Dataset byMonth;
        DeclarePayrollSummary(byMonth, PayrollSummaryKind::ByMonth);
        VERIFY_OK(RunPayrollSummary(set.connection(), byMonth, PayrollSummaryKind::ByMonth, 2024));
        QCOMPARE(rowsOf(byMonth), (QStringList{"1|100", "3|40", "11|200", "12|300", "合计|640"}));

        // The second run must replace the rows of 2024. A year without data leaves just the total
        // row, with an empty amount.
        VERIFY_OK(RunPayrollSummary(set.connection(), byMonth, PayrollSummaryKind::ByMonth, 2022));
        QCOMPARE(rowsOf(byMonth), QStringList{"合计|"});
    }
};

QTEST_MAIN(TestPayrollSummary)
#include "tst_payrollsummary.moc"
