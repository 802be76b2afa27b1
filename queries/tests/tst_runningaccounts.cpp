// The running accounts of goods bought and sold on formal account sets of both kinds: the return
// side negated so the sums net, lines of deleted goods kept, the settled boxes, the order, the
// sales' times, and the shipped free conditions with their values bound.
#include "core/DataModule.h"
#include "core/QueryConditions.h"
#include "queries/RunningAccounts.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

const QDate Day(2024, 4, 8);

struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        set.insert("BM_SPLB", {{"BM", "99"}, {"MC", "测试类"}, {"CC", 0}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "G1"}, {"MC", "甲"}, {"LB", "99"}});
    }
    // A header and one line of the amounts; a return's amounts are stored positive.
    void document(const QString &kind, const QString &id, const QDateTime &when, const QString &goods, double quantity,
                  const QVariant &open = 0, const QString &approved = "T")
    {
        set.insert(kind + "_ZB", {{"ID", id}, {"RQ", when}, {"SH", approved}, {"BMBM", "0101"}, {"DWBM", "P1"}, {"DWMC", "甲方"},
                                  {"WJS", open}});
        QVariantMap line{{"ID", id}, {"XH", 1}, {"SPBM", goods}, {"SL", quantity}, {"JE", 10 * quantity},
                         {"SE", quantity}, {"HJ", 11 * quantity}, {"ZKJE", 0.5 * quantity}, {"DJ", 10}};
        if (kind == "XSD" || kind == "XTD")
            line.insert({{"CBJJ", 6}, {"XSCB", 6 * quantity}, {"XSML", 4 * quantity}});
        set.insert(kind + "_MX", line);
    }
    QStringList run(RunningAccountQuery query, const QStringList &fields)
    {
        if (!query.from.isValid()) {
            query.from = Day.startOfDay();
            query.to = QDateTime(Day, QTime(23, 59, 59));
        }
        db::Dataset rows(&set.connection());
        const ReportStatement statement = RunningAccountStatement(query);
        if (!rows.open(statement.sql, statement.params))
            return {"failed: " + rows.lastError()};
        return testing::RowsAsText(rows, fields);
    }
    // The shipped condition item of the report with the value.
    ConditionSql shippedCondition(const QString &report, const QString &caption, const QString &value, const QString &op = "=")
    {
        db::Dataset item(&set.connection());
        if (!item.open("select * from GG_CXXM where BB=:bb and XM=:xm", {{"bb", report}, {"xm", caption}}) || item.isEmpty()) {
            QTest::qFail("no shipped item", __FILE__, __LINE__);
            return {};
        }
        const auto condition = ConditionItemOf(set.connection(), caption, item["LX"].asString(), item["Z1"].asString(),
                                               item["Z2"].asString(), item["ZD"].asString());
        const Result<QList<Condition>> made = MakeConditions(*condition, op, value, value);
        return made ? ConditionQuery(made.value()) : ConditionSql{};
    }

    testing::AccountSet set;
};

} // namespace

class TestRunningAccounts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { db::SetStrictFieldNames(true); }

    // A return line negates quantity, amount, tax, total and discount (sales also cost and
    // margin, the cost price as it is), so the sums net; receipts come before returns each day.
    void returnsNegated_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("side");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " purchases"))
                << kind << int(RunningSide::Purchases) << QStringList{"DJLX", "DJID", "SL", "JE", "SE", "HJ", "ZKJE", "SPLB"}
                << QStringList{"采购入库单|B|3|30|3|33|1.5|测试类", "采购退货单|A|-1|-10|-1|-11|-0.5|测试类"};
            QTest::newRow(qPrintable(name + " sales"))
                << kind << int(RunningSide::Sales) << QStringList{"DJLX", "DJID", "SL", "JE", "CBJJ", "XSCB", "XSML"}
                << QStringList{"销售出库单|B|3|30|6|18|12", "销售退货单|A|-1|-10|6|-6|-4"};
        });
    }
    void returnsNegated()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, side);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, expected);
        Fixture f(kind);
        const bool sales = RunningSide(side) == RunningSide::Sales;
        f.document(sales ? "XTD" : "THD", "A", QDateTime(Day, QTime(9, 0)), "G1", 1);
        f.document(sales ? "XSD" : "RKD", "B", QDateTime(Day, QTime(9, 0)), "G1", 3);
        f.document(sales ? "XSD" : "RKD", "C", QDateTime(Day, QTime(11, 0)), "G1", 5, 0, "F"); // not approved
        RunningAccountQuery query;
        query.side = RunningSide(side);
        QCOMPARE(f.run(query, fields), expected);
    }

    // A line whose goods item was deleted is listed with an empty category, so the totals are whole.
    void deletedGoodsListed_data() { testing::addKindRows(); }
    void deletedGoodsListed()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.document("RKD", "R1", Day.startOfDay(), "GONE", 2);
        f.document("RKD", "R2", Day.startOfDay(), "G1", 1);
        QCOMPARE(f.run({}, {"DJID", "SPBM", "SPLB", "SL"}), (QStringList{"R1|GONE||2", "R2|G1|测试类|1"}));
    }

    // The settled boxes: open, settled (an empty open amount counts as settled), both (nothing).
    void settledBoxes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " neither")) << kind << false << false << QStringList{"OPEN", "PAID", "UNSET"};
            QTest::newRow(qPrintable(name + " open")) << kind << true << false << QStringList{"OPEN"};
            QTest::newRow(qPrintable(name + " settled")) << kind << false << true << QStringList{"PAID", "UNSET"};
            QTest::newRow(qPrintable(name + " both")) << kind << true << true << QStringList{};
        });
    }
    void settledBoxes()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, open);
        QFETCH(bool, settled);
        QFETCH(QStringList, expected);
        Fixture f(kind);
        f.document("RKD", "OPEN", Day.startOfDay(), "G1", 1, 5);
        f.document("RKD", "PAID", Day.startOfDay(), "G1", 1, 0);
        f.document("RKD", "UNSET", Day.startOfDay(), "G1", 1, QVariant());
        RunningAccountQuery query;
        query.openOnly = open;
        query.settledOnly = settled;
        QCOMPARE(f.run(query, {"DJID"}), expected);
    }

    // The shipped conditions run with their values bound: a supplier value that tries to widen the
    // query finds nothing and fails nothing; the number item filters the header number.
    void shippedConditions_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " supplier attack")) << kind << "供货商" << "x' or '1'='1" << QStringList{};
            QTest::newRow(qPrintable(name + " supplier")) << kind << "供货商" << "P1" << QStringList{"R10", "R20"};
            QTest::newRow(qPrintable(name + " number")) << kind << "单据编号" << "R2" << QStringList{"R20"};
            QTest::newRow(qPrintable(name + " category")) << kind << "商品类别" << "99" << QStringList{"R10", "R20"};
        });
    }
    void shippedConditions()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, caption);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        Fixture f(kind);
        f.document("RKD", "R10", Day.startOfDay(), "G1", 1);
        f.document("RKD", "R20", Day.startOfDay(), "G1", 1);
        RunningAccountQuery query;
        query.extra = f.shippedCondition("LSZ_CG", caption, value);
        QVERIFY(!query.extra.text.isEmpty());
        QCOMPARE(f.run(query, {"DJID"}), expected);
    }

    // The sales range is to the second; the purchases' to-date takes the whole day.
    void salesTimes_data() { testing::addKindRows(); }
    void salesTimes()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.document("XSD", "EARLY", QDateTime(Day, QTime(7, 0)), "G1", 1);
        f.document("XSD", "MORNING", QDateTime(Day, QTime(9, 0)), "G1", 1);
        f.document("XSD", "EVENING", QDateTime(Day, QTime(20, 0)), "G1", 1);
        RunningAccountQuery query;
        query.side = RunningSide::Sales;
        query.from = QDateTime(Day, QTime(8, 0));
        query.to = QDateTime(Day, QTime(12, 0));
        QCOMPARE(f.run(query, {"DJID"}), QStringList{"MORNING"});
    }
};

QTEST_MAIN(TestRunningAccounts)
#include "tst_runningaccounts.moc"
