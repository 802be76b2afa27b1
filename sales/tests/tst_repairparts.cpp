// Repair parts on both database kinds: the goods lookup with the stock join, the warehouse and
// cost of a line, the totals and repair measures, and the save that returns the stored parts and
// issues the new ones in one transaction (also from two PostgreSQL workstations at once).
#include "sales/RepairParts.h"

#include "core/DataModule.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "sales/RepairOrders.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Workstations.h"

#include <QtTest>

namespace {

const QString Dept = QStringLiteral("0101"); // two warehouses: 010101 and the cold store 010102

// A formal set with the order W1 of the department under repair, goods G1 (10 in 010101 at 20.00),
// G2 (cold, 5 in each warehouse at 6.00 and 8.00) and G3 without stock (purchase price 12.00).
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        QtyDecimals = 2;
        AllowNegativeStock = false;
        goods("G1", "主板", 300, 150, {});
        goods("G2", "电池", 50, 30, "冷藏");
        goods("G3", "螺丝", 1, 12, {});
        goods("G4", "屏幕", 200, 100, {});
        stock("010101", "G1", 10, 200);
        stock("010101", "G2", 5, 30);
        stock("010102", "G2", 5, 40);
        stock("010101", "G4", 10, 1000);
        set.insert("WXD_ZB", {{"ID", "W1"}, {"BMBM", Dept}, {"WXZT", "维修中"}, {"FCZT", "未返厂"}, {"QJZT", "未取件"}, {"SH", "F"}});
    }
    void goods(const QString &code, const QString &name, double retail, double purchase, const QString &storage)
    {
        set.insert("BM_SP", {{"BM", code}, {"MC", name}, {"JP", code}, {"LB", "01"}, {"LSJ", retail}, {"JJ", purchase},
                             {"CCTJ", storage}, {"QY_FLAG", "T"}});
    }
    void stock(const QString &warehouse, const QString &code, double quantity, double value)
    {
        set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", warehouse}, {"CKMC", warehouse}, {"SPBM", code}, {"KCSL", quantity},
                                {"KYSL", quantity}, {"KCJE", value}, {"CBJJ", value / quantity}});
    }
    double stored(const QString &warehouse, const QString &code)
    {
        return set.scalar("select KCSL from KC_KCDTB where BMBM=:dept and CKBM=:wh and SPBM=:code",
                          {{"dept", Dept}, {"wh", warehouse}, {"code", code}}).toDouble();
    }
    // The order's stored lines, on the connection.
    static void open(db::Connection &connection, db::Dataset &lines)
    {
        lines.setConnection(&connection);
        QVERIFY(lines.open("select * from WXD_MX where ID='W1' order by XH"));
    }
    // A line of the goods from its warehouse at its cost, quantity and price.
    static void add(db::Dataset &lines, const QString &code, const QString &warehouse, double quantity, double price,
                    double cost = 20)
    {
        QVERIFY(lines.append());
        lines["ID"].setValue("W1");
        lines["SPBM"].setValue(code);
        lines["SPMC"].setValue(code);
        lines["CKBM"].setValue(warehouse);
        lines["CKMC"].setValue(warehouse);
        lines["SL"].setValue(quantity);
        lines["DJ"].setValue(price);
        lines["CBJJ"].setValue(cost);
        VERIFY_OK(PriceRepairLine(lines));
        QVERIFY(lines.post());
    }
    static Outcome save(db::Connection &connection, db::Dataset &lines)
    {
        const Result<QString> names = CheckRepairLines(lines, "W1");
        if (!names)
            return names.outcome();
        return SaveRepairParts(connection, "W1", lines, names.value());
    }
    Outcome saveLines(const QList<std::tuple<QString, double, double>> &parts)
    {
        db::Dataset lines;
        open(set.connection(), lines);
        while (!lines.isEmpty())
            lines.remove();
        for (const auto &[code, quantity, price] : parts)
            add(lines, code, "010101", quantity, price);
        return save(set.connection(), lines);
    }
    QVariant order(const char *field) { return set.scalar(QStringLiteral("select %1 from WXD_ZB where ID='W1'").arg(field)); }

    testing::AccountSet set;
};

} // namespace

class TestRepairParts : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { AllowNegativeStock = false; }

    // The same lines saved again leave the stock as after the first save; a line deleted and
    // saved goes back to stock.
    void savingAgain_data() { testing::addKindRows(); }
    void savingAgain()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        VERIFY_OK(f.saveLines({{"G1", 2, 300}, {"G4", 1, 200}}));
        QCOMPARE(f.stored("010101", "G1"), 8.0);
        QCOMPARE(f.stored("010101", "G4"), 9.0);
        {
            db::Dataset lines;
            Fixture::open(f.set.connection(), lines);
            QCOMPARE(lines.recordCount(), 2);
            VERIFY_OK(Fixture::save(f.set.connection(), lines)); // unchanged
        }
        QCOMPARE(f.stored("010101", "G1"), 8.0);
        QCOMPARE(f.stored("010101", "G4"), 9.0);
        db::Dataset lines;
        Fixture::open(f.set.connection(), lines);
        lines.first();
        QVERIFY(lines.remove());
        VERIFY_OK(Fixture::save(f.set.connection(), lines));
        QCOMPARE(f.stored("010101", "G1"), 10.0);
        QCOMPARE(f.stored("010101", "G4"), 9.0);
        QCOMPARE(f.set.scalar("select XH from WXD_MX where ID='W1'").toInt(), 1); // renumbered
        COMPARE_EXACT(f.order("ZJE").toDouble(), 200.0);
    }

    // Above the available stock without negative stock: the whole save rolls back.
    void stockRefusal_data() { testing::addKindRows(); }
    void stockRefusal()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        VERIFY_OK(f.saveLines({{"G1", 2, 300}}));
        const Outcome refused = f.saveLines({{"G4", 1, 200}, {"G1", 11, 300}});
        QVERIFY2(refused.message().startsWith("保存成功后，"), qPrintable(refused.message()));
        QCOMPARE(f.stored("010101", "G1"), 8.0);
        QCOMPARE(f.stored("010101", "G4"), 10.0);
        QCOMPARE(f.set.scalar("select count(*) from WXD_MX").toInt(), 1);
        COMPARE_EXACT(f.order("ZJE").toDouble(), 600.0);
    }

    // Totals of the saved lines and the repair measures they leave.
    void totals_data() { testing::addKindRows(); }
    void totals()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        VERIFY_OK(f.saveLines({{"G1", 2, 299.99}, {"G4", 1.5, 100}, {"", 1, 5}})); // a line without goods is dropped
        const QVariantList expected{3.5, 749.98, 70.0, 679.98, 749.98, 749.98, 749.98};
        QVariantList totals;
        for (const char *field : {"ZSL", "ZJE", "ZCB", "ZML", "ZHJ", "YJS", "WJS"})
            totals << RoundMoney(QString(), f.order(field).toDouble());
        QCOMPARE(totals, expected);
        QCOMPARE(f.order("WXCS").toString(), QString("更换[G1][G4]等配件"));
        QCOMPARE(f.set.scalar("select XSCB from WXD_MX where SPBM='G4'").toDouble(), 30.0);
        QVERIFY(f.set.connection().exec("update WXD_ZB set WXCS='重新焊接电源' where ID='W1'"));
        VERIFY_OK(f.saveLines({{"G1", 1, 300}}));
        QCOMPARE(f.order("WXCS").toString(), QString("重新焊接电源")); // the technician's own text stays
    }

    void measures_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("names");
        QTest::addColumn<QString>("measures");
        QTest::newRow("empty") << "" << "[A][B]" << "更换[A][B]等配件";
        QTest::newRow("earlier parts text") << "更换[X]等配件" << "[A]" << "更换[A]等配件";
        QTest::newRow("typed by the technician") << "更换主板" << "[A]" << "更换主板";
        QTest::newRow("no parts") << "更换[X]等配件" << "" << "更换[X]等配件";
        QTest::newRow("cut to the column") << "" << QString("[%1]").arg(QString(300, u'件')) << "更换[" + QString(247, u'件');
    }
    void measures()
    {
        QFETCH(QString, stored);
        QFETCH(QString, names);
        QFETCH(QString, measures);
        QCOMPARE(MeasuresAfterParts(stored, names), measures);
    }

    // The first three part names in line order; the quantity named before the warehouse.
    void lineChecks_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QVariantList>("quantities");
        QTest::addColumn<QStringList>("warehouses");
        QTest::addColumn<QString>("result");
        QTest::newRow("four parts") << QStringList{"A", "B", "C", "D"} << QVariantList{1, 1, 1, 1}
                                    << QStringList{"w", "w", "w", "w"} << "[A][B][C]";
        QTest::newRow("no warehouse") << QStringList{"A", "B"} << QVariantList{1, 1} << QStringList{"w", ""}
                                      << "当前行的[仓库]还没有填写呢！";
        QTest::newRow("no quantity") << QStringList{"A"} << QVariantList{0} << QStringList{"w"} << "当前行的[数量]还没有填写呢！";
        QTest::newRow("neither") << QStringList{"A"} << QVariantList{QVariant()} << QStringList{""} << "当前行的[数量]还没有填写呢！";
    }
    void lineChecks()
    {
        QFETCH(QStringList, codes);
        QFETCH(QVariantList, quantities);
        QFETCH(QStringList, warehouses);
        QFETCH(QString, result);
        Fixture f(db::SQLite);
        db::Dataset lines;
        Fixture::open(f.set.connection(), lines);
        for (int at = 0; at < codes.size(); ++at) {
            QVERIFY(lines.append());
            lines["SPBM"].setValue(codes.at(at));
            lines["SPMC"].setValue(codes.at(at));
            lines["SL"].setValue(quantities.at(at));
            lines["CKBM"].setValue(warehouses.at(at));
            QVERIFY(lines.post());
        }
        const Result<QString> checked = CheckRepairLines(lines, "W1");
        QCOMPARE(checked ? checked.value() : checked.message(), result);
    }

    // The goods offered with the department's stock; wildcards typed match only themselves.
    void lookup_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        testing::forEachKind([](int kind, const QString &name) {
            const auto row = [&](const char *label) -> QTestData & { return QTest::newRow(qPrintable(name + ": " + label)) << kind; };
            row("with stock") << false << "G" << QStringList{"G1", "G2", "G4"};
            row("negative allowed") << true << "G" << QStringList{"G1", "G2", "G3", "G4"};
            row("percent") << true << "%" << QStringList{};
            row("underscore") << true << "G_" << QStringList{};
        });
    }
    void lookup()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, negative);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        Fixture f(kind);
        db::Dataset goods(&f.set.connection());
        VERIFY_OK(FindPartGoods(goods, Dept, typed, true, negative));
        QStringList codes;
        for (bool more = goods.first(); more; more = goods.next())
            codes << goods["BM"].asString();
        QCOMPARE(codes, found);
        if (!negative) {
            goods.first();
            COMPARE_EXACT(goods["SL"].asFloat(), 10.0); // the available quantity of the department
        }
    }

    // Where a line's parts come from.
    void source()
    {
        Fixture f(db::SQLite);
        db::Dataset rows(&f.set.connection());
        VERIFY_OK(OpenPartStockRows(rows, Dept, "G2"));
        QCOMPARE(rows.recordCount(), 2); // the operator picks one
        rows.last();
        const WarehouseFallback fallback{{}, {"010102", "一号门店冷库"}, {"010101", "一号门店仓库"}};
        PartSource chosen = PartSourceOf(rows, fallback, 30, false);
        QCOMPARE(chosen.warehouse.code, QString("010102"));
        COMPARE_EXACT(chosen.cost, 8.0);
        VERIFY_OK(OpenPartStockRows(rows, Dept, "G3"));
        PartSource none = PartSourceOf(rows, fallback, 12, true);
        QCOMPARE(none.warehouse.code, QString("010102")); // the storage condition's before the last used
        COMPARE_EXACT(none.cost, 12.0);
        none = PartSourceOf(rows, {{"0101", "默认仓库"}, {}, {}}, 12, false);
        QCOMPARE(none.warehouse.code, QString("0101"));
        COMPARE_EXACT(none.cost, 0.0);
        QCOMPARE(DefaultWarehouse("01").code, QString("0101")); // a department without warehouses
        QCOMPARE(DefaultWarehouse(Dept, "冷藏").code, QString("010102"));
        QVERIFY(DefaultWarehouse(Dept).code.isEmpty());
    }

    // Two workstations save parts of one order at once, each from the order without parts: the
    // stock moves by the lines stored last, never by both.
    void concurrentSaves()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Fixture f(db::PostgreSQL);
        const QStringList results = testing::RunStationThreads(f.set.database().params(), 2, [](db::Connection &connection, int station) {
            db::Dataset lines;
            lines.setConnection(&connection);
            if (!lines.open("select * from WXD_MX where ID='W1' order by XH"))
                return lines.lastError();
            Fixture::add(lines, "G1", "010101", station + 2, 300);
            return Fixture::save(connection, lines).message();
        });
        QCOMPARE(results, QStringList({"", ""}));
        const double kept = f.set.scalar("select sum(SL) from WXD_MX where ID='W1'").toDouble();
        QVERIFY(kept == 2 || kept == 3);
        QCOMPARE(f.stored("010101", "G1"), 10 - kept);
        COMPARE_EXACT(f.order("ZSL").toDouble(), kept);
    }
};

QTEST_MAIN(TestRepairParts)
#include "tst_repairparts.moc"
