// The steps every report takes over its in-memory rows: margin rate, totals row with zeros
// stored empty, ranking; and the conditions a run binds.
#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/ReportRules.h"
#include "testing/Compare.h"

#include <QtTest>

namespace {

// A small summary: key, net amount, margin, rate, rank, Sort.
void makeRows(db::Dataset &rows, const QList<std::tuple<QString, double, double>> &values)
{
    rows.addField("BM", db::FieldType::String, 15);
    for (const char *field : {"SXJE", "XSML", "XSMLL"})
        rows.addField(QLatin1String(field), db::FieldType::Float, 0, 4);
    rows.addField("IsMC", db::FieldType::Integer);
    rows.addField("Sort", db::FieldType::Integer);
    rows.createDataset();
    for (const auto &[key, net, margin] : values) {
        rows.append();
        rows["BM"].setValue(key);
        rows["SXJE"].setValue(net);
        rows["XSML"].setValue(margin);
        rows.post();
    }
}

const ReportTotals Totals{{"SXJE", "XSML"}, "BM", "合计", "XSML", "SXJE", "XSMLL"};

// Each shown row as "key rank".
QStringList ranks(db::Dataset &rows)
{
    QStringList shown;
    for (bool more = rows.first(); more; more = rows.next())
        shown << rows["BM"].asString() + ' ' + rows["IsMC"].asString();
    return shown;
}

QVariant rowValue(db::Dataset &rows, const QString &key, const QString &field)
{
    return rows.locate("BM", {key}) ? rows[field].value() : QVariant("missing");
}

} // namespace

class TestReportRules : public QObject {
    Q_OBJECT
private slots:
    // Half a unit added, then truncated toward zero; no rate without a positive net amount.
    void marginRate_data()
    {
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("net");
        QTest::addColumn<QVariant>("rate");
        QTest::newRow("half up") << 12.375 << 100.0 << QVariant(12.38);
        QTest::newRow("negative toward zero") << -12.375 << 100.0 << QVariant(-12.37);
        QTest::newRow("quarter") << 250.0 << 800.0 << QVariant(31.25);
        QTest::newRow("net zero") << 5.0 << 0.0 << QVariant();
        QTest::newRow("net negative") << -50.0 << -200.0 << QVariant();
    }
    void marginRate()
    {
        QFETCH(double, margin);
        QFETCH(double, net);
        QFETCH(QVariant, rate);
        const std::optional<double> computed = MarginRate(margin, net);
        QCOMPARE(computed.has_value(), rate.isValid());
        if (computed)
            COMPARE_EXACT(*computed, rate.toDouble());
    }

    // The index as a fill uses it: each key finds its row or gets a new one. Runs of keys in
    // order, against the order, far and near from the last find, absent between present ones;
    // whatever the order, every key finds the one row it was given and no other.
    void rowIndex_data()
    {
        QTest::addColumn<QList<QStringList>>("runs");
        QTest::addColumn<bool>("ordered");
        QStringList many;
        for (int i = 0; i < 100; ++i)
            many << QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0'));
        QTest::newRow("in order, then a new key last") << QList<QStringList>{{"A", "C", "E", "G"}, {"A", "E", "G", "H"}} << true;
        QTest::newRow("in order, then new keys between")
            << QList<QStringList>{{"A", "C", "E", "G"}, {"A", "B", "E", "F", "H"}, {"C", "H", "B", "F", "D"}} << false;
        QTest::newRow("second run against the order") << QList<QStringList>{{"B", "D", "F"}, {"F", "B", "D", "Z", "A"}, {"A", "Z"}} << false;
        QTest::newRow("first run out of order") << QList<QStringList>{{"D", "B", "C"}, {"B", "D", "C", "A"}} << false;
        QTest::newRow("empty key") << QList<QStringList>{{"", "A"}, {"", "A"}} << true;
        QTest::newRow("far and near lookups")
            << QList<QStringList>{many, {"K099", "K000", "K050", "K051", "K0505", "K098", "K010", "K011", "K013", "K012", "K1"}}
            << false;
    }
    void rowIndex()
    {
        QFETCH(QList<QStringList>, runs);
        QFETCH(bool, ordered);
        db::Dataset rows;
        rows.addField("BM", db::FieldType::String, 15);
        rows.createDataset();
        ReportRowIndex index(rows, "BM");
        QStringList given; // the keys in the order their rows were made
        for (const QStringList &run : runs)
            for (const QString &key : run) {
                const bool found = index.editRow(key);
                QCOMPARE(found, given.contains(key));
                if (found) {
                    QCOMPARE(rows["BM"].asString(), key);
                } else {
                    index.appendRow(key);
                    given << key;
                }
                QVERIFY(rows.post());
            }
        QCOMPARE(index.ordered(), ordered);
        QStringList made;
        for (bool more = rows.first(); more; more = rows.next())
            made << rows["BM"].asString();
        QCOMPARE(made, given);
    }

    // Zeros become empty on data rows and totals alike; the totals row's rate comes from the
    // totals, not from the rows' rates (10 % and 30 % average 20 %, the totals give 25 %).
    void totalsRow()
    {
        db::Dataset rows;
        makeRows(rows, {{"A", 100, 10}, {"B", 300, 90}, {"C", 0, 0}});
        FinishReportRows(rows, Totals);
        QCOMPARE(rows.recordCount(), 4);
        QVERIFY(rowValue(rows, "C", "SXJE").isNull());
        QVERIFY(rowValue(rows, "C", "XSMLL").isNull());
        COMPARE_EXACT(rowValue(rows, "A", "XSMLL").toDouble(), 10);
        QCOMPARE(rowValue(rows, "A", "Sort").toInt(), 1);
        COMPARE_EXACT(rowValue(rows, "合计", "SXJE").toDouble(), 400);
        COMPARE_EXACT(rowValue(rows, "合计", "XSMLL").toDouble(), 25);
        QCOMPARE(rowValue(rows, "合计", "Sort").toInt(), 0);

        db::Dataset cancelling;
        makeRows(cancelling, {{"A", 50, 5}, {"B", -50, -5}});
        FinishReportRows(cancelling, Totals);
        QVERIFY(rowValue(cancelling, "合计", "SXJE").isNull());
        QVERIFY(rowValue(cancelling, "合计", "XSMLL").isNull());
    }

    // The largest value ranks 1, the totals row stands first without a rank; ordering by the key
    // keeps the ranks. Rows without a rate rank below every row with one.
    void ranking()
    {
        db::Dataset rows;
        makeRows(rows, {{"A", 500, 50}, {"B", 800, 40}, {"C", 300, -10}});
        FinishReportRows(rows, Totals);
        RankReportRows(rows, "SXJE", "BM");
        QCOMPARE(ranks(rows), QStringList({"合计 ", "B 1", "A 2", "C 3"}));
        RankReportRows(rows, "BM", "BM");
        QCOMPARE(ranks(rows), QStringList({"合计 ", "A 2", "B 1", "C 3"}));

        db::Dataset rated;
        makeRows(rated, {{"A", 500, 50}, {"B", -100, -20}, {"C", 400, 60}});
        FinishReportRows(rated, Totals);
        RankReportRows(rated, "XSMLL", "BM");
        QCOMPARE(ranks(rated), QStringList({"合计 ", "C 1", "A 2", "B 3"}));
    }

    // A department takes its sub-departments through a bound prefix; 全部 takes the operator's
    // departments; a category takes its sub-categories, 全部 none; the extra condition keeps its
    // own parameters and stands in brackets.
    void conditions()
    {
        const QString loginBefore = CurrentLoginName;
        CurrentLoginName = "admin";
        ReportConditions all;
        all.addDepartment("Z.BMBM", AllCode);
        all.addCategory("S.LB", AllCode);
        QCOMPARE(all.text.trimmed(), QString());

        ReportConditions chosen;
        chosen.addExtra({"Z.DWBM = :cx1", {{"cx1", "K1"}}});
        chosen.addDepartment("Z.BMBM", "01");
        chosen.addCategory("S.LB", "0101");
        QCOMPARE(chosen.text, QString(" and (Z.DWBM = :cx1) and Z.BMBM like :dept and S.LB like :lb"));
        QCOMPARE(chosen.params.value("dept").toString(), QString("01%"));
        QCOMPARE(chosen.params.value("lb").toString(), QString("0101%"));
        QCOMPARE(chosen.params.value("cx1").toString(), QString("K1"));
        CurrentLoginName = loginBefore;
    }

    // The period's texts carry the times; the parameters are date-times spanning whole days.
    void period()
    {
        const ReportPeriod period{QDate(2024, 3, 1), QDate(2024, 3, 31)};
        QCOMPARE(period.startText(), QString("2024-03-01 00:00:00"));
        QCOMPARE(period.endText(), QString("2024-03-31 23:59:59"));
        QCOMPARE(period.params().value("rq2").toDateTime(), QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)));
    }
};

QTEST_GUILESS_MAIN(TestReportRules)
#include "tst_reportrules.moc"
