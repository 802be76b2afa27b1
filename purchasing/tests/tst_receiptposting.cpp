// Approving purchase receipts and returns: the stock at the lines' amounts and its average cost,
// the negative-stock refusal that writes nothing, cost items, the supplier's payable and
// receivable, the goods' prices and sale prices, and the quantities received on an order; on both
// kinds, and two connections approving receipts of one goods on PostgreSQL.
#include "purchasing/ReceiptPosting.h"

#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QtTest>
#include <thread>

namespace {

void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sqlite") << int(db::SQLite);
    QTest::newRow("postgresql") << int(db::PostgreSQL);
}

// On a formal set, department 02 with warehouse 0101, supplier S1, the goods G1 (markups FD_LSJ 30, FD_HYJ -10)
// and G2, and the cost item "F01" (CostItemPrefix "F").
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        PriceDecimals = 2;
        CostItemPrefix = QStringLiteral("F");
        PurchasePriceRule = QStringLiteral("DJ");
        AutoSalePrice = false;
        AllowNegativeStock = false;
        set.insert("BM_BM", {{"BM", "02"}, {"MC", "采购部"}, {"QY_FLAG", "T"}, {"CC", 1}});
        set.insert("BM_WLDW", {{"BM", "S1"}, {"MC", "甲供货商"}, {"DWLX", 1}, {"QY_FLAG", "T"}, {"YINFYE", 0}, {"YINSYE", 0}, {"WLYE", 0}});
        set.insert("BM_SP", {{"BM", "G1"}, {"MC", "可乐"}, {"QY_FLAG", "T"}, {"GZJ", 2}, {"JJ", 2}, {"PFJ", 4}, {"LSJ", 5}, {"HYJ", 4.5},
                             {"FD_LSJ", 30}, {"FD_HYJ", -10}, {"FD_PFJ", 0}});
        set.insert("BM_SP", {{"BM", "G2"}, {"MC", "雪碧"}, {"QY_FLAG", "T"}, {"GZJ", 3}, {"JJ", 3}, {"LSJ", 6}});
    }
    ~Fixture() { CostItemPrefix.clear(); }

    // A stored, unapproved document of the kind with its lines (goods, quantity, amount, unit price
    // DJ, unit price with tax DJ_HS) and the open amount WJS.
    struct Line {
        QString goods;
        double quantity, amount, price = 0, priceWithTax = 0;
        QVariant retail = {};
    };
    void document(const QString &table, const QString &id, const QList<Line> &lines, double open, const QString &order = {})
    {
        QVariantMap header{{"ID", id}, {"DWBM", "S1"}, {"DWMC", "甲供货商"}, {"BMBM", "02"}, {"SH", "F"}, {"WJS", open}, {"XJS", 0}, {"EJS", 0}};
        if (!order.isEmpty())
            header.insert("ID_DHD", order);
        set.insert(table + "_ZB", header);
        int number = 0;
        for (const Line &line : lines) {
            QVariantMap row{{"ID", id},         {"XH", ++number},        {"SPBM", line.goods}, {"CKBM", "0101"}, {"CKMC", "一号仓"},
                            {"SL", line.quantity}, {"JE", line.amount}, {"DJ", line.price},   {"DJ_HS", line.priceWithTax}};
            if (table == "RKD") {
                row.insert("LSJ", line.retail);
                row.insert("DEF1", QString("批次%1").arg(number));
            }
            set.insert(table + "_MX", row);
        }
    }
    Outcome post(const QString &table, const QString &id, bool approving, const SalePriceEntry &prices = {})
    {
        db::Dataset header(&set.connection());
        if (!header.open("select * from " + table + "_ZB where ID=:ID", {{"ID", id}}))
            return Outcome::failure(header.lastError());
        return PostPurchase(set.connection(), table == "RKD" ? ReceiptKind() : ReturnKind(), header, approving, prices);
    }
    QList<double> stock(const QString &goods = "G1")
    {
        QList<double> values;
        set.connection().forEachRow("select KCSL, KYSL, KCJE, CBJJ from KC_KCDTB where BMBM='02' and CKBM='0101' and SPBM=:S",
                                    {{"S", goods}}, [&](const db::Row &row) {
                                        for (int i = 0; i < 4; ++i)
                                            values << row.value(i).toDouble();
                                    });
        return values;
    }
    QVariant goods(const QString &column, const QString &code = "G1")
    {
        return set.scalar("select " + column + " from BM_SP where BM=:B", {{"B", code}});
    }
    double supplier(const QString &column) { return set.scalar("select " + column + " from BM_WLDW where BM='S1'").toDouble(); }
    testing::AccountSet set;
};

using Values = QList<double>;

} // namespace

class TestReceiptPosting : public QObject {
    Q_OBJECT
private slots:
    void stockAndAverageCost_data() { addKinds(); }
    void stockAndAverageCost()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.document("RKD", "R1", {{"G1", 10, 50, 5}}, 0);
        f.document("RKD", "R2", {{"G1", 10, 70, 7}}, 0);
        VERIFY_OK(f.post("RKD", "R1", true));
        QCOMPARE(f.stock(), (Values{10, 10, 50, 5}));
        QCOMPARE(f.set.scalar("select DEF1 from KC_KCDTB where SPBM='G1'").toString(), QString("批次1"));
        VERIFY_OK(f.post("RKD", "R2", true));
        QCOMPARE(f.stock(), (Values{20, 20, 120, 6}));
        VERIFY_OK(f.post("RKD", "R2", false));
        QCOMPARE(f.stock(), (Values{10, 10, 50, 5}));
        QCOMPARE(f.set.scalar("select SH from RKD_ZB where ID='R2'").toString(), QString("F"));

        // 8 sold: the reversal would leave 2 - 10 available; nothing changes.
        f.set.connection().exec("update KC_KCDTB set KCSL=2, KYSL=2, KCJE=10");
        QCOMPARE(f.post("RKD", "R1", false).message(), QString("取消审核后，当前行商品的可用库存数量(2)将为负数！"));
        QCOMPARE(f.stock(), (Values{2, 2, 10, 5}));
        QCOMPARE(f.set.scalar("select SH from RKD_ZB where ID='R1'").toString(), QString("T"));

        // A return of 4 at 40 from 10 worth 50: the value leaves at the return's amount.
        f.set.connection().exec("update KC_KCDTB set KCSL=10, KYSL=10, KCJE=50");
        f.document("THD", "T1", {{"G1", 4, 40, 10}}, 0);
        VERIFY_OK(f.post("THD", "T1", true));
        QCOMPARE(f.stock(), (Values{6, 6, 10, 1.67}));
        f.document("THD", "T2", {{"G1", 7, 70, 10}}, 0);
        QCOMPARE(f.post("THD", "T2", true).message(), QString("审核通过后，当前行商品的可用库存数量(6)将为负数！"));
        AllowNegativeStock = true;
        VERIFY_OK(f.post("THD", "T2", true));
        AllowNegativeStock = false;
        QCOMPARE(f.stock().value(0), -1.0);
    }

    // The open amount WJS goes to the payable (receipt) or the receivable (return); a cost item
    // touches no stock, goods or order line.
    void balancesAndCostItems_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<double>("open");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<double>("net");
        QTest::newRow("receipt paid on the spot") << "RKD" << 0.0 << "YINFYE" << 0.0;
        QTest::newRow("receipt owed") << "RKD" << 100.0 << "YINFYE" << -100.0;
        QTest::newRow("return owed to us") << "THD" << 100.0 << "YINSYE" << 100.0;
    }
    void balancesAndCostItems()
    {
        QFETCH(QString, table);
        QFETCH(double, open);
        QFETCH(QString, balance);
        QFETCH(double, net);
        Fixture f(db::SQLite);
        f.set.insert("DHD_ZB", {{"ID", "D1"}, {"DWBM", "S1"}, {"SH", "T"}});
        f.set.insert("DHD_MX", {{"ID", "D1"}, {"XH", 1}, {"SPBM", "F01"}, {"SL", 1}, {"YDSL", 0}, {"WDSL", 1}});
        f.set.insert("BM_SP", {{"BM", "F01"}, {"MC", "运费"}, {"QY_FLAG", "T"}, {"GZJ", 0}});
        f.document(table, "X1", {{"F01", 1, 100, 100}}, open, table == "RKD" ? "D1" : QString());
        VERIFY_OK(f.post(table, "X1", true));
        QCOMPARE(f.set.scalar("select count(*) from KC_KCDTB").toInt(), 0);
        QCOMPARE(f.goods("GZJ", "F01").toDouble(), 0.0);
        QCOMPARE(f.set.scalar("select YDSL from DHD_MX").toDouble(), 0.0);
        QCOMPARE(f.supplier(balance), open);
        QCOMPARE(f.supplier("WLYE"), net);
        VERIFY_OK(f.post(table, "X1", false));
        QCOMPARE(f.supplier(balance), 0.0);
        QCOMPARE(f.supplier("WLYE"), 0.0);
    }

    // What the approval writes into the goods: the rule price and the net price, the supplier, the
    // markups (only over a rule price above 0), the typed sale prices of every line.
    void goodsPrices_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("autoPrices");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("priceWithTax");
        QTest::addColumn<double>("tracking");
        QTest::addColumn<double>("purchase");
        QTest::addColumn<double>("retail");
        QTest::addColumn<double>("member");
        QTest::newRow("markups over 10") << "DJ" << true << 10.0 << 11.3 << 10.0 << 10.0 << 13.0 << 9.0;
        QTest::newRow("negative markup over 8.50") << "DJ" << true << 8.5 << 9.6 << 8.5 << 8.5 << 11.05 << 7.65;
        QTest::newRow("rule with tax") << "DJ_HS" << false << 10.0 << 11.3 << 11.3 << 10.0 << 5.0 << 4.5;
        QTest::newRow("price 0 keeps prices") << "DJ" << true << 0.0 << 0.0 << 2.0 << 2.0 << 5.0 << 4.5;
    }
    void goodsPrices()
    {
        QFETCH(QString, rule);
        QFETCH(bool, autoPrices);
        QFETCH(double, price);
        QFETCH(double, priceWithTax);
        Fixture f(db::SQLite);
        PurchasePriceRule = rule;
        AutoSalePrice = autoPrices;
        f.set.connection().exec("update BM_SP set GHSBM=null");
        f.document("RKD", "R1", {{"G1", 1, price, price, priceWithTax}}, 0);
        VERIFY_OK(f.post("RKD", "R1", true));
        AutoSalePrice = false;
        PurchasePriceRule = "DJ";
        QTEST(f.goods("GZJ").toDouble(), "tracking");
        QTEST(f.goods("JJ").toDouble(), "purchase");
        QTEST(f.goods("LSJ").toDouble(), "retail");
        QTEST(f.goods("HYJ").toDouble(), "member");
        QCOMPARE(f.goods("PFJ").toDouble(), 4.0); // markup 0
        QCOMPARE(f.goods("GHSBM").toString(), QString("S1"));
        VERIFY_OK(f.post("RKD", "R1", false)); // the reversal keeps the goods as they are
        QTEST(f.goods("GZJ").toDouble(), "tracking");
    }

    // A retail price typed on one line sends every line's sale prices to their goods (or the
    // department rows); without typing none; an empty line price keeps the stored one; a goods on
    // two lines ends with the upper line's.
    void typedSalePrices_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("perDepartment");
        QTest::newRow("not typed") << false << false;
        QTest::newRow("typed: into the goods") << true << false;
        QTest::newRow("typed: into the department rows") << true << true;
    }
    void typedSalePrices()
    {
        QFETCH(bool, typed);
        QFETCH(bool, perDepartment);
        Fixture f(db::SQLite);
        f.document("RKD", "R1", {{"G1", 1, 2, 2, 2, 5.8}, {"G2", 1, 3, 3, 3, {}}, {"G1", 1, 2.2, 2.2, 2.2, 5.5}}, 0);
        VERIFY_OK(f.post("RKD", "R1", true, {typed, perDepartment}));
        const bool intoGoods = typed && !perDepartment;
        QCOMPARE(f.goods("LSJ").toDouble(), intoGoods ? 5.8 : 5.0);
        QCOMPARE(f.goods("LSJ", "G2").toDouble(), 6.0); // empty on its line: kept
        QCOMPARE(f.goods("JJ").toDouble(), 2.0);        // the upper line's price
        QCOMPARE(f.set.scalar("select LSJ from SP_PRICE where BMBM='02' and SPBM='G1'").toDouble(), perDepartment ? 5.8 : 0.0);
        QCOMPARE(f.set.scalar("select BMMC from SP_PRICE where SPBM='G1'").toString(), QString(perDepartment ? "采购部" : ""));
    }

    // A receipt taken from an order moves the first order line of each goods.
    void orderQuantities_data() { addKinds(); }
    void orderQuantities()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.set.insert("DHD_ZB", {{"ID", "D1"}, {"DWBM", "S1"}, {"SH", "T"}});
        f.set.insert("DHD_MX", {{"ID", "D1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 10}, {"YDSL", 0}, {"WDSL", 10}});
        f.set.insert("DHD_MX", {{"ID", "D1"}, {"XH", 2}, {"SPBM", "G1"}, {"SL", 5}, {"YDSL", 0}, {"WDSL", 5}});
        f.document("RKD", "R1", {{"G1", 4, 8, 2}, {"G1", 2, 4, 2}, {"G2", 1, 3, 3}}, 0, "D1");
        VERIFY_OK(f.post("RKD", "R1", true));
        const auto line = [&](int number) {
            return Values{f.set.scalar("select YDSL from DHD_MX where XH=:X", {{"X", number}}).toDouble(),
                          f.set.scalar("select WDSL from DHD_MX where XH=:X", {{"X", number}}).toDouble()};
        };
        QCOMPARE(line(1), (Values{6, 4}));
        QCOMPARE(line(2), (Values{0, 5}));
        VERIFY_OK(f.post("RKD", "R1", false));
        QCOMPARE(line(1), (Values{0, 10}));
    }

    // Two workstations approving receipts of one goods, many rounds: no change is lost.
    void concurrentApprovals()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Fixture f(db::PostgreSQL);
        constexpr int rounds = 15;
        for (int i = 0; i < 2 * rounds; ++i)
            f.document("RKD", QString("R%1").arg(i), {{"G1", 1, 3, 3}}, 3);
        const auto approveEvery = [&](int parity, QString *failure) {
            db::Connection connection;
            if (!connection.open(f.set.database().params())) {
                *failure = connection.lastError();
                return;
            }
            for (int i = parity; i < 2 * rounds; i += 2) {
                db::Dataset header(&connection);
                if (!header.open("select * from RKD_ZB where ID=:ID", {{"ID", QString("R%1").arg(i)}})) {
                    *failure = header.lastError();
                    return;
                }
                if (const Outcome posted = PostPurchase(connection, ReceiptKind(), header, true); !posted) {
                    *failure = posted.message();
                    return;
                }
            }
        };
        QString first, second;
        std::thread one(approveEvery, 0, &first);
        std::thread two(approveEvery, 1, &second);
        one.join();
        two.join();
        QVERIFY2(first.isEmpty() && second.isEmpty(), qPrintable(first + second));
        QCOMPARE(f.stock(), (Values{2 * rounds, 2 * rounds, 3 * 2 * rounds, 3}));
        QCOMPARE(f.supplier("YINFYE"), 3.0 * 2 * rounds);
    }
};

QTEST_MAIN(TestReceiptPosting)
#include "tst_receiptposting.moc"
