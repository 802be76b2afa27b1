// The three order-suggestion generators on a shipped formal set of both kinds: stock limits with
// department rows, period sales with the day bounds and the stock limit, the model with its
// rounding and the open purchase orders, the supplier limit, and the goods-code order.
#include "purchasing/OrderSuggestions.h"

#include "core/ListFillers.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QtTest>

namespace {

// Gives a test one row per database under the column "kind", which the body uses to create its
// Shop.
void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sqlite") << int(db::SQLite);
    QTest::newRow("postgresql") << int(db::PostgreSQL);
}

// Goods in category 91 of supplier S1; stock rows in department 0101 (warehouse 010101 of the
// shipped set) unless told otherwise.
struct Shop {
    // Each test builds its own account set. The supplier limit and quantity decimals are
    // program-wide settings, so they are put to known values here and not left to whatever ran
    // before.
    explicit Shop(int kind) : set(kind, testing::BaseData::Formal)
    {
        LimitGoodsBySupplier = false;
        QtyDecimals = 2;
        set.insert("BM_SPLB", {{"BM", "91"}, {"MC", "饮料"}, {"QY_FLAG", "T"}, {"CC", 1}});
    }
    // Resets the supplier limit even when a failed check leaves the test early, so the tests after
    // it do not run with the limit on.
    ~Shop() { LimitGoodsBySupplier = false; }
    // JJ is fixed at 2 and GZJ defaults to 2.5, so a suggested price shows which of the two it
    // came from.
    void goods(const QString &code, double minimum, double maximum, double tracking = 2.5, const QString &enabled = "T")
    {
        set.insert("BM_SP", {{"BM", code}, {"MC", QString("商品" + code)}, {"LB", "91"}, {"GHSBM", "S1"}, {"QY_FLAG", enabled}, {"MIN_KC", minimum},
                             {"MAX_KC", maximum}, {"GZJ", tracking}, {"JJ", 2}, {"RT", 13}});
    }
    // The warehouse stays 010101 whatever the department, so only the department code tells stock
    // rows apart.
    void stock(const QString &code, double quantity, const QString &dept = "0101")
    {
        set.insert("KC_KCDTB", {{"BMBM", dept}, {"CKBM", "010101"}, {"SPBM", code}, {"KCSL", quantity}});
    }
    // One approved (or not) document of the kind ("XSD", "XDD", "DHD") with one line.
    void document(const QString &kind, const QString &id, const QString &code, double quantity, const QDateTime &date,
                  const QString &approved = "T", const QString &terminated = "F")
    {
        QVariantMap header{{"ID", id}, {"RQ", date}, {"BMBM", "0101"}, {"SH", approved}};
        QVariantMap line{{"ID", id}, {"XH", 1}, {"SPBM", code}, {"SL", quantity}};
        // Only purchase orders carry the termination flag and an outstanding quantity. WDSL is set
        // to the full quantity, so nothing has been received.
        if (kind == "DHD") {
            header.insert("ZZ", terminated);
            line.insert("WDSL", quantity);
        }
        set.insert(kind + "_ZB", header);
        set.insert(kind + "_MX", line);
    }
    // Generators replace the contents instead of adding to them: a call that finds nothing leaves
    // this empty even after an earlier call filled it.
    SuggestedRows rows;
    testing::AccountSet set;
};

// Department, category and supplier in that order. The supplier counts only while
// LimitGoodsBySupplier is on.
SuggestionFilter everywhere() { return {AllCode, AllCode, "S1"}; }

// Keeps the order of the rows, so comparing the result checks the sorting as well as the
// selection.
QStringList codesOf(const SuggestedRows &rows)
{
    QStringList codes;
    for (const SuggestedGoods &row : rows)
        codes << row.code;
    return codes;
}

} // namespace

// Checks the three generators, each of which fills a list of goods with quantity, stock and price
// from a filter. Every test fills a Shop with a few goods, stock rows and documents, runs a
// generator on its connection and compares the rows. The numbers are chosen so that a record
// wrongly counted or left out changes the result visibly.
class TestOrderSuggestions : public QObject {
    Q_OBJECT

private slots:
    // Goods are suggested when stock is below the minimum, and the quantity is maximum less stock:
    // 50 - 4 = 46. Stock of exactly 10 against a minimum of 10 gives nothing. With department 0101
    // chosen its own limits apply, 30 - 4 = 26. A maximum below the minimum is not clamped: 5 - 7
    // = -2.
    void stockLimits_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("stock"); // < 0: no stock row
        QTest::addColumn<bool>("deptRow"); // SP_KCYJ of 0101: 20 / 30
        QTest::addColumn<QString>("dept");
        QTest::addColumn<double>("expected"); // < -100: not suggested
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            // newRow returns a reference, which a lambda with a deduced return type would turn
            // into a copy. It returns the address instead, and each line below dereferences it.
            const auto row = [&](const char *name) { return &QTest::newRow(qPrintable(k + name)); };
            *row("below the minimum") << kind << 10.0 << 50.0 << 4.0 << false << "%" << 46.0;
            *row("at the minimum") << kind << 10.0 << 50.0 << 10.0 << false << "%" << -999.0;
            *row("no stock row") << kind << 10.0 << 50.0 << -1.0 << false << "%" << 50.0;
            *row("department limits") << kind << 10.0 << 50.0 << 4.0 << true << "0101" << 26.0;
            *row("全部 ignores department limits") << kind << 10.0 << 50.0 << 4.0 << true << "%" << 46.0;
            *row("maximum below minimum") << kind << 10.0 << 5.0 << 7.0 << false << "%" << -2.0;
            *row("own maximum 0 with a department row") << kind << 0.0 << 0.0 << 4.0 << true << "0101" << -999.0;
        }
    }
    // Runs one case from the table above with a single item, G1, so the result is either no row or
    // exactly one.
    void stockLimits()
    {
        QFETCH(int, kind);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(double, stock);
        QFETCH(bool, deptRow);
        QFETCH(QString, dept);
        QFETCH(double, expected);
        Shop shop(kind);
        shop.goods("G1", minimum, maximum);
        // A negative value means that no stock row is written at all. The generator must then
        // report a stock of 0, as checked at the end.
        if (stock >= 0)
            shop.stock("G1", stock);
        if (deptRow)
            shop.set.insert("SP_KCYJ", {{"BMBM", "0101"}, {"SPBM", "G1"}, {"MIN_KC", 20}, {"MAX_KC", 30}});
        QVERIFY2(StockLimitSuggestions(shop.set.connection(), {dept, AllCode, "S1"}, shop.rows).ok(), qPrintable(shop.set.connection().lastError()));
        // The marker for "not suggested" lies far below zero because -2 is a genuine expected
        // quantity in the table.
        if (expected < -100) {
            QVERIFY(shop.rows.empty());
            return;
        }
        QCOMPARE(shop.rows.size(), size_t(1));
        QCOMPARE(shop.rows[0].quantity, expected);
        QCOMPARE(shop.rows[0].stock, stock < 0 ? 0.0 : stock);
        QCOMPARE(shop.rows[0].price, 2.5);
    }

    // The price is GZJ above 0, else JJ; rows come in goods-code order; disabled goods and other
    // categories are passed over; with the supplier limit only the order's supplier's goods.
    void pricesOrderAndFilters_data() { addKinds(); }
    void pricesOrderAndFilters()
    {
        QFETCH(int, kind);
        Shop shop(kind);
        // Inserted in reverse, so the order G1, G2, G3 in the result cannot come from insertion.
        // With no stock rows, each counts as 0 and falls below the minimum of 10.
        shop.goods("G3", 10, 50, -1);
        shop.goods("G2", 10, 50, 0);
        shop.goods("G1", 10, 50, 2.5);
        shop.goods("G4", 10, 50, 2.5, "F");
        db::Connection &c = shop.set.connection();
        QVERIFY(StockLimitSuggestions(c, everywhere(), shop.rows).ok());
        QCOMPARE(codesOf(shop.rows), (QStringList{"G1", "G2", "G3"}));
        // G2 with a GZJ of 0 and G3 with -1 both fall back to JJ, which is 2.
        QCOMPARE(shop.rows[1].price, 2.0);
        QCOMPARE(shop.rows[2].price, 2.0);
        // The goods all lie in category 91, so asking for 92 must clear the three rows found
        // before.
        QVERIFY(StockLimitSuggestions(c, {AllCode, "92", "S1"}, shop.rows).ok());
        QVERIFY(shop.rows.empty());
        // From here on the supplier in the filter matters: a blank one matches no goods instead of
        // lifting the limit, while S1 brings all three enabled goods back.
        LimitGoodsBySupplier = true;
        QVERIFY(StockLimitSuggestions(c, {AllCode, AllCode, ""}, shop.rows).ok());
        QVERIFY(shop.rows.empty());
        QVERIFY(PeriodSalesSuggestions(c, {AllCode, AllCode, ""}, 30, {}, QDate::currentDate(), shop.rows).ok());
        QVERIFY(shop.rows.empty());
        QVERIFY(ModelSuggestions(c, {AllCode, AllCode, ""}, {QDate(2000, 1, 1), QDate::currentDate()}, 1, 2, shop.rows).ok());
        QVERIFY(shop.rows.empty());
        QVERIFY(StockLimitSuggestions(c, {AllCode, AllCode, "S1"}, shop.rows).ok());
        QCOMPARE(shop.rows.size(), size_t(3));
    }

    // Deliveries dated today and 30 days ago count, 31 days ago and unapproved ones do not; with a
    // stock limit only goods whose stock rows sum below it.
    void periodSales_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("below"); // empty: no limit
        QTest::addColumn<QStringList>("expected");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(k + "no limit")) << kind << "" << QStringList{"G1:7", "G2:2"};
            QTest::newRow(qPrintable(k + "limit 5")) << kind << "5" << QStringList{"G1:7"};
        }
    }
    // Places deliveries on both edges of the 30-day window and just outside it. Those that must
    // not count are of 100 each, so a single one let in would be obvious.
    void periodSales()
    {
        QFETCH(int, kind);
        QFETCH(QString, below);
        QFETCH(QStringList, expected);
        Shop shop(kind);
        // Read once, so the documents and the window handed to the generator are based on the same
        // day.
        const QDate today = QDate::currentDate();
        shop.goods("G1", 0, 0);
        shop.goods("G2", 0, 0);
        shop.stock("G1", 3);
        shop.stock("G2", 8); // G2 is above the limit
        // Late in the day on purpose: the last day counts in full and not just up to midnight at
        // its start.
        shop.document("XSD", "X1", "G1", 4, QDateTime(today, QTime(18, 30)));
        // The earliest moment that still counts. With the 4 from today it makes up the expected 7
        // for G1.
        shop.document("XSD", "X2", "G1", 3, today.addDays(-30).startOfDay());
        // One minute before the window opens, so it must be left out.
        shop.document("XSD", "X3", "G1", 100, QDateTime(today.addDays(-31), QTime(23, 59)));
        shop.document("XSD", "X4", "G1", 100, today.startOfDay(), "F");
        // Gives G2 sales of its own, so with a limit of 5 it is dropped for its stock of 8 alone,
        // while G1 with 3 stays.
        shop.document("XSD", "X5", "G2", 2, today.startOfDay());
        const std::optional<double> limit = below.isEmpty() ? std::nullopt : std::optional(below.toDouble());
        QVERIFY2(PeriodSalesSuggestions(shop.set.connection(), everywhere(), 30, limit, today, shop.rows).ok(),
                 qPrintable(shop.set.connection().lastError()));
        // Joining code and quantity into one text lets a single comparison cover selection, order
        // and amounts.
        QStringList got;
        for (const SuggestedGoods &row : shop.rows)
            got << row.code + ":" + QString::number(row.quantity);
        QCOMPARE(got, expected);
    }

    // (orders + deliveries) x coefficient, rounded at the quantity decimals, - stock - open
    // purchase orders; terminated and unapproved orders do not subtract.
    void model_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("orderState"); // the open purchase order of 2: "open", "terminated", "unapproved"
        QTest::addColumn<double>("coefficient");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("expected"); // 0: not suggested
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(k + "12 - 3 - 2")) << kind << 3.0 << "open" << 0.75 << 2 << 7.0;
            QTest::newRow(qPrintable(k + "stock covers")) << kind << 12.0 << "open" << 0.75 << 2 << 0.0;
            QTest::newRow(qPrintable(k + "terminated order")) << kind << 3.0 << "terminated" << 0.75 << 2 << 9.0;
            QTest::newRow(qPrintable(k + "unapproved order")) << kind << 3.0 << "unapproved" << 0.75 << 2 << 9.0;
            QTest::newRow(qPrintable(k + "16 x 0.14 = 2.24 at 0")) << kind << 0.0 << "terminated" << 0.14 << 0 << 2.0;
            QTest::newRow(qPrintable(k + "16 x 0.15625 = 2.5 at 0")) << kind << 0.0 << "terminated" << 0.15625 << 0 << 3.0;
        }
    }
    // Adds one counted and one ignored document for both sales orders and deliveries. The ignored
    // ones are of 50 each: one is unapproved, the other lies 40 days back, outside the 10-day
    // period.
    void model()
    {
        QFETCH(int, kind);
        QFETCH(double, stock);
        QFETCH(QString, orderState);
        QFETCH(double, coefficient);
        QFETCH(int, decimals);
        QFETCH(double, expected);
        Shop shop(kind);
        const QDate today = QDate::currentDate();
        shop.goods("G1", 0, 0);
        shop.stock("G1", stock);
        shop.document("XDD", "O1", "G1", 10, QDateTime(today, QTime(23, 0)));
        shop.document("XDD", "O2", "G1", 50, QDateTime(today, QTime(10, 0)), "F");
        shop.document("XSD", "X1", "G1", 6, today.startOfDay());
        shop.document("XSD", "X2", "G1", 50, today.addDays(-40).startOfDay());
        // Dated 90 days back, well before the period: an open purchase order is subtracted
        // whatever its age. Only approval and termination decide whether it counts.
        shop.document("DHD", "P1", "G1", 2, today.addDays(-90).startOfDay(), orderState == "unapproved" ? "F" : "T",
                      orderState == "terminated" ? "T" : "F");
        QVERIFY2(ModelSuggestions(shop.set.connection(), everywhere(), {today.addDays(-10), today}, coefficient, decimals, shop.rows).ok(),
                 qPrintable(shop.set.connection().lastError()));
        if (expected == 0) {
            QVERIFY(shop.rows.empty());
            return;
        }
        QCOMPARE(shop.rows.size(), size_t(1));
        QCOMPARE(shop.rows[0].quantity, expected);
        // The sales figures are reported as they stand, before the coefficient: 10 and 6, not 7.5
        // and 4.5.
        QCOMPARE(shop.rows[0].salesOrdered, 10.0);
        QCOMPARE(shop.rows[0].salesDelivered, 6.0);
        QCOMPARE(shop.rows[0].name, QString("商品G1"));
        QCOMPARE(shop.rows[0].price, 2.5);
    }

    // A department code includes its sub-departments; "全部" is the operator's departments, none
    // for an operator without any.
    void departments_data() { addKinds(); }
    // G1 and G2 hold the same stock in sibling departments, so the stock shown for each tells
    // which departments were counted. Goods outside the chosen department are still suggested,
    // with a stock of 0.
    void departments()
    {
        QFETCH(int, kind);
        Shop shop(kind);
        shop.goods("G1", 10, 50);
        shop.goods("G2", 10, 50);
        shop.stock("G1", 4, "0101");
        shop.stock("G2", 4, "0102");
        db::Connection &c = shop.set.connection();
        // The parent code 01 takes in both 0101 and 0102, so both goods show their 4.
        QVERIFY(StockLimitSuggestions(c, {"01", AllCode, "S1"}, shop.rows).ok());
        QCOMPARE(shop.rows[0].stock, 4.0);
        QCOMPARE(shop.rows[1].stock, 4.0);
        QVERIFY(StockLimitSuggestions(c, {"0101", AllCode, "S1"}, shop.rows).ok());
        QCOMPARE(shop.rows[1].stock, 0.0); // G2's stock lies in 0102
        // The operator's departments are passed as a quoted list. "All departments" now means 0102
        // alone, so G1's stock in 0101 drops to 0 and G2's is seen again.
        shop.set.loginEmployee("E1", "张三", {}, {}, {}, "'0102'");
        QVERIFY(StockLimitSuggestions(c, everywhere(), shop.rows).ok());
        QCOMPARE(shop.rows[0].stock, 0.0);
        QCOMPARE(shop.rows[1].stock, 4.0);
        shop.set.loginEmployee("E2", "李四");
        // This sale is approved and dated now, so it would be suggested if its department counted.
        // E2 has no departments, and the result is therefore empty.
        shop.document("XSD", "X1", "G1", 4, QDateTime::currentDateTime());
        QVERIFY(PeriodSalesSuggestions(c, everywhere(), 30, {}, QDate::currentDate(), shop.rows).ok());
        QVERIFY(shop.rows.empty());
        // Leaves the admin logged in and not E2, who would see no departments.
        shop.set.loginAdmin();
    }
};

QTEST_MAIN(TestOrderSuggestions)
#include "tst_ordersuggestions.moc"
