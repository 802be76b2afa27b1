/*
 * Tests how goods movements change the stock table KC_KCDTB and the order, partner and document
 * rows tied to it. Small helpers build a StockMove, post it and read the stock row back, so a test
 * states the figures it expects after each step. The tests go from single postings through
 * reservations and purchase receipts to whole documents, and end with RunApproval, which wraps
 * stock, header and partner in one transaction. A refusal comes back as false with its reason in
 * the connection's lastError. The cases run for SQLite and PostgreSQL, and init resets the global
 * settings before each.
 */
#include "core/PartnerBalances.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QtTest>


namespace {

const QString Dept = "01";
const QString Warehouse = "0101";

// One posting of a sequence and the stock row it leaves.
struct Step {
    QString action;
    // Both are signed: goods going out are negative, and so is the reversal of a receipt.
    double quantity, value;
    // The totals expected after the step, in the order in which verifyStock takes them.
    double kcsl, kysl, kcje, cbjj;
};

// One step of the sales order reservation and what it leaves on the reservation row and order line.
enum class OrderEvent { ApproveOrder, ReverseOrder, ApproveDelivery, ReverseDelivery };
struct ReservationStep {
    OrderEvent event;
    // Given without a sign; the event decides the direction.
    double quantity;
    // The first two are read from the reservation row, the last two from the order line.
    double ydsl, kysl, wfsl, yfsl;
};

// The defaults double as the answer for a missing row. A row cleared to zero looks the same in its
// figures, so exists has to be asked where the difference matters.
struct StockValues {
    double kcsl = 0, kysl = 0, kcje = 0, cbjj = 0, ydsl = 0;
    QString name;
    bool exists = false;
};

// Department, warehouse and goods together pick out one row. Passing an empty warehouse fetches
// the reservation row instead of a real one.
StockValues stockRow(testing::AccountSet &set, const QString &goods, const QString &warehouse = Warehouse, const QString &dept = Dept)
{
    db::Dataset row(&set.connection());
    row.open("select * from KC_KCDTB where BMBM=:b and CKBM=:c and SPBM=:s", {{"b", dept}, {"c", warehouse}, {"s", goods}});
    if (row.isEmpty())
        return {};
    // The values are assigned by position, so their order must follow the order of the fields in
    // StockValues.
    return {row["KCSL"].asFloat(), row["KYSL"].asFloat(), row["KCJE"].asFloat(), row["CBJJ"].asFloat(), row["YDSL"].asFloat(),
            row["CKMC"].asString(), true};
}

void verifyStock(testing::AccountSet &set, const QString &goods, double kcsl, double kysl, double kcje, double cbjj)
{
    const StockValues row = stockRow(set, goods);
    // Checked first so that a missing row is reported by its goods and not as a wrong figure.
    QVERIFY2(row.exists, qPrintable("no stock row of " + goods));
    COMPARE_EXACT(row.kcsl, kcsl);
    COMPARE_EXACT(row.kysl, kysl);
    COMPARE_EXACT(row.kcje, kcje);
    COMPARE_EXACT(row.cbjj, cbjj);
}

// Builds a movement in the one warehouse the tests use. The sign of quantity and value is passed
// on unchanged, and the fields not set here keep the defaults of StockMove.
StockMove move(const QString &goods, double quantity, double value)
{
    StockMove m;
    m.dept = Dept;
    m.warehouse = Warehouse;
    m.warehouseName = "一号仓";
    m.goods = goods;
    m.quantity = quantity;
    m.value = value;
    return m;
}

// Posts one movement on the set's connection. When it returns false, the reason is in that
// connection's lastError.
bool post(testing::AccountSet &set, const QString &goods, double quantity, double value, const QString &action = ApproveAction)
{
    return PostStockLine(move(goods, quantity, value), action, set.connection());
}

// Data rows for each database kind in turn.
template <typename AddCases>
void forEachKind(AddCases addCases)
{
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        addCases(kind, QString(kind == db::SQLite ? "sqlite: " : "postgresql: "));
}

double scalarOf(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql).toDouble();
}

// Lines of a document in memory: goods, quantity and cost value in the line's warehouse.
struct Line {
    QString goods;
    double quantity, cost;
};
// Builds a dataset without a connection. The fields must be declared before createDataset, and
// rows can be appended after it. Quantities are given as they stand on a document, without a sign;
// the code that posts the lines turns them into stock going out.
std::unique_ptr<db::Dataset> makeLines(const QList<Line> &lines)
{
    auto ds = std::make_unique<db::Dataset>();
    ds->addField("CKBM", db::FieldType::String, 10);
    ds->addField("CKMC", db::FieldType::String, 50);
    ds->addField("SPBM", db::FieldType::String, 30);
    ds->addField("SL", db::FieldType::Float, 0, 4);
    ds->addField("XSCB", db::FieldType::Float, 0, 4);
    ds->createDataset();
    for (const Line &line : lines) {
        ds->append();
        (*ds)["CKBM"].setValue(Warehouse);
        (*ds)["CKMC"].setValue("一号仓");
        (*ds)["SPBM"].setValue(line.goods);
        (*ds)["SL"].setValue(line.quantity);
        (*ds)["XSCB"].setValue(line.cost);
        ds->post();
    }
    return ds;
}

} // namespace

// The macro has to stand outside any namespace and ahead of the addColumn and QFETCH calls that
// use these list types.
Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(QList<Line>)
Q_DECLARE_METATYPE(QList<ReservationStep>)

class TestStockPosting : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each data row, so a test that changes a global, as postingSequence
    // does with AllowNegativeStock, does not affect the next one. Two price decimals and the
    // prefix F are assumed by the expected figures below.
    void init()
    {
        PriceDecimals = 2;
        AllowNegativeStock = false;
        CostItemPrefix = "F";
    }

    void postingSequence_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("allowNegative");
        QTest::addColumn<QList<Step>>("steps");
        const QString in = ApproveAction, back = ReverseAction;
        forEachKind([&](int kind, const QString &prefix) {
            // 10 pieces for 100 give an average of 10; taking out 4 for 40 leaves 6 pieces worth
            // 60, still at 10.
            QTest::newRow(qPrintable(prefix + "moving average")) << kind << false
                << QList<Step>{{in, 10, 100, 10, 10, 100, 10}, {in, -4, -40, 6, 6, 60, 10}};
            // 6 pieces worth 60 plus 5 for 80 make 11 worth 140, and 140 / 11 is rounded to 12.73.
            // Taking the receipt back returns to 60 / 6 = 10. At the end the quantity is 0 and
            // nothing can be divided, so the last average of 10 stays.
            QTest::newRow(qPrintable(prefix + "reversals restore")) << kind << false
                << QList<Step>{{in, 10, 100, 10, 10, 100, 10}, {in, -4, -40, 6, 6, 60, 10}, {in, 5, 80, 11, 11, 140, 12.73},
                               {back, -5, -80, 6, 6, 60, 10}, {back, 4, 40, 10, 10, 100, 10}, {back, -10, -100, 0, 0, 0, 10}};
            // 10 - 11 leaves -1 piece worth -10, at an average of 10. The next receipt of 3 for 36
            // brings this to 2 pieces worth 26, so the average becomes 13.
            QTest::newRow(qPrintable(prefix + "negative stock allowed keeps the cost")) << kind << true
                << QList<Step>{{in, 10, 100, 10, 10, 100, 10}, {in, -11, -110, -1, -1, -10, 10}, {in, 3, 36, 2, 2, 26, 13}};
            // In doubles 0.1 + 0.2 is 0.30000000000000004, and taking 0.3 away would leave a tiny
            // rest. The stored sums must be exactly 0.3 and then exactly 0, with the average kept
            // at 1.
            QTest::newRow(qPrintable(prefix + "decimal-exact sums")) << kind << false
                << QList<Step>{{in, 0.1, 0.1, 0.1, 0.1, 0.1, 1}, {in, 0.2, 0.2, 0.3, 0.3, 0.3, 1}, {in, -0.3, -0.3, 0, 0, 0, 1}};
            // 10 / 3 is cut to the two price decimals as 3.33, while the stock value keeps the
            // full 10.
            QTest::newRow(qPrintable(prefix + "cost at the price decimals")) << kind << false
                << QList<Step>{{in, 3, 10, 3, 3, 10, 3.33}};
        });
    }
    void postingSequence()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, allowNegative);
        QFETCH(QList<Step>, steps);
        testing::AccountSet set(kind);
        AllowNegativeStock = allowNegative;
        // The steps work on one and the same row, so each starts from what the step before has
        // left.
        for (const Step &step : steps) {
            QVERIFY2(post(set, "G1", step.quantity, step.value, step.action), qPrintable(set.connection().lastError()));
            verifyStock(set, "G1", step.kcsl, step.kysl, step.kcje, step.cbjj);
        }
        QCOMPARE(stockRow(set, "G1").name, QString("一号仓"));
    }

    void newRowTakesTheAttributes_data() { testing::addKindRows(); }
    void newRowTakesTheAttributes()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        StockMove receipt = move("G1", 2, 20);
        receipt.attributes = QStringList{"红", "XL"};
        QVERIFY(PostStockLine(receipt, ApproveAction, set.connection()));
        QCOMPARE(set.scalar("select DEF1 from KC_KCDTB").toString(), QString("红"));
        // The second receipt brings one attribute: it replaces DEF1, while DEF2 keeps the XL of
        // the first receipt. The quantities add up as usual, 2 + 2 pieces for 20 + 20.
        receipt.attributes = QStringList{"蓝"};
        QVERIFY(PostStockLine(receipt, ApproveAction, set.connection()));
        QCOMPARE(set.scalar("select DEF1 from KC_KCDTB").toString(), QString("蓝"));
        QCOMPARE(set.scalar("select DEF2 from KC_KCDTB").toString(), QString("XL"));
        verifyStock(set, "G1", 4, 4, 40, 10);
    }

    void negativeStockRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("itemText");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("reason"); // empty: the posting goes through
        // The stock is 6 in each of these cases, and the refusal names that quantity, not the
        // negative one that would result. Taking out exactly 6 is allowed because 0 is not
        // negative. The action changes the opening words of the message, and itemText replaces the
        // words for the current line's goods.
        forEachKind([&](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "sale beyond the stock")) << kind << -11.0 << ApproveAction << "" << true
                << "审核通过后，当前行商品的可用库存数量(6)将为负数！";
            QTest::newRow(qPrintable(prefix + "reversal of a sold receipt")) << kind << -10.0 << ReverseAction << "" << true
                << "取消审核后，当前行商品的可用库存数量(6)将为负数！";
            QTest::newRow(qPrintable(prefix + "pack split source")) << kind << -6.5 << ApproveAction << "拆零商品" << true
                << "审核通过后，拆零商品的可用库存数量(6)将为负数！";
            QTest::newRow(qPrintable(prefix + "the last unit")) << kind << -6.0 << ApproveAction << "" << true << "";
            QTest::newRow(qPrintable(prefix + "counter return makes no check")) << kind << -7.0 << ApproveAction << "" << false << "";
        });
    }
    void negativeStockRefused()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, quantity);
        QFETCH(QString, action);
        QFETCH(QString, itemText);
        QFETCH(bool, check);
        QFETCH(QString, reason);
        testing::AccountSet set(kind);
        // 10 in and 4 out leave 6 pieces worth 60, the starting point the messages refer to.
        QVERIFY(post(set, "G1", 10, 100));
        QVERIFY(post(set, "G1", -4, -40));
        // The value follows the average cost of 10, so a posting that goes through leaves the cost
        // alone.
        StockMove out = move("G1", quantity, quantity * 10);
        out.checkNegative = check;
        if (!itemText.isEmpty())
            out.itemText = itemText;
        const bool posted = PostStockLine(out, action, set.connection());
        if (!reason.isEmpty()) {
            QVERIFY(!posted);
            QCOMPARE(set.connection().lastError(), reason);
            // A refusal must leave quantity, availability, value and cost as they were.
            verifyStock(set, "G1", 6, 6, 60, 10);
        } else {
            QVERIFY2(posted, qPrintable(set.connection().lastError()));
            // With the check turned off the quantity may go below zero: 6 - 7 leaves -1.
            QCOMPARE(stockRow(set, "G1").kysl, 6 + quantity);
        }
        // A refused first posting leaves no row behind.
        QVERIFY(!post(set, "G2", -1, -10));
        // This movement is built by post and so has the default check, even in the data row that
        // turned the check off for G1.
        QVERIFY(!stockRow(set, "G2").exists);
    }

    void reservation_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("reservedBefore"); // a reservation row before the order; < 0: none
        QTest::addColumn<QList<ReservationStep>>("steps");
        using E = OrderEvent;
        forEachKind([&](int kind, const QString &prefix) {
            // The order of 5 reserves 5 and lowers the availability by 5. A delivery of 3 leaves 2
            // reserved and 2 open. A delivery of 8 releases the 5 still held and no more, although
            // the order line goes on to -3 open and 8 delivered; its reversal reserves 5 again,
            // not 8.
            QTest::newRow(qPrintable(prefix + "order, delivery and their reversals")) << kind << -1.0
                << QList<ReservationStep>{{E::ApproveOrder, 5, 5, -5, 5, 0},     {E::ApproveDelivery, 3, 2, -2, 2, 3},
                                          {E::ReverseDelivery, 3, 5, -5, 5, 0},  {E::ApproveDelivery, 8, 0, 0, -3, 8},
                                          {E::ReverseDelivery, 8, 5, -5, 5, 0},  {E::ReverseOrder, 5, 0, 0, 5, 0}};
            // After 4 of 5 are delivered, 1 is still held. The next 3 release that 1 and take the
            // open quantity to -2. Reversing the 3 brings back 1, and reversing the 4 brings back
            // 4, which makes 5 again.
            QTest::newRow(qPrintable(prefix + "deliveries beyond the order release what it still holds")) << kind << -1.0
                << QList<ReservationStep>{{E::ApproveOrder, 5, 5, -5, 5, 0}, {E::ApproveDelivery, 4, 1, -1, 1, 4},
                                          {E::ApproveDelivery, 3, 0, 0, -2, 7}, {E::ReverseDelivery, 3, 1, -1, 1, 4},
                                          {E::ReverseDelivery, 4, 5, -5, 5, 0}};
            // A release beyond the row's reservation leaves a positive KYSL that the reversal takes back.
            QTest::newRow(qPrintable(prefix + "release beyond the reservation row is restored")) << kind << 2.0
                << QList<ReservationStep>{{E::ApproveDelivery, 5, -3, 3, 0, 5}, {E::ReverseDelivery, 5, 2, -2, 5, 0}};
        });
    }
    void reservation()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, reservedBefore);
        QFETCH(QList<ReservationStep>, steps);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        // The order line starts with 5 ordered, 0 delivered and 5 open, also in the case where no
        // order approval precedes the delivery.
        set.insert("XDD_MX", {{"ID", "X1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 5}, {"YFSL", 0}, {"WFSL", 5}});
        // Zero would be a valid reservation, so a negative number marks the cases that start
        // without a row. Such a row holds its reserved quantity again as negative availability.
        if (reservedBefore >= 0)
            set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", ""}, {"CKMC", "预定"}, {"SPBM", "G1"}, {"YDSL", reservedBefore},
                                    {"KYSL", -reservedBefore}});
        // The goods need real stock; otherwise the deliveries below would be refused for negative
        // stock.
        QVERIFY(post(set, "G1", 100, 1000));
        for (const ReservationStep &step : steps) {
            const bool approving = step.event == OrderEvent::ApproveOrder || step.event == OrderEvent::ApproveDelivery;
            if (step.event == OrderEvent::ApproveOrder || step.event == OrderEvent::ReverseOrder) {
                QVERIFY2(PostReservation(Dept, {{"G1", step.quantity}}, approving, c), qPrintable(c.lastError()));
            } else {
                // A delivery is two postings: the goods leave the warehouse, then the reservation
                // is released against order X1. A reversal does the same with the signs turned
                // round.
                QVERIFY(post(set, "G1", approving ? -step.quantity : step.quantity, approving ? -step.quantity * 10 : step.quantity * 10));
                QVERIFY2(ReleaseReservation(Dept, "X1", {{"G1", step.quantity}}, approving, c), qPrintable(c.lastError()));
            }
            const StockValues reserved = stockRow(set, "G1", "");
            QCOMPARE(reserved.name, QString("预定"));
            COMPARE_EXACT(reserved.ydsl, step.ydsl);
            COMPARE_EXACT(reserved.kysl, step.kysl);
            COMPARE_EXACT(scalarOf(set, "select WFSL from XDD_MX"), step.wfsl);
            COMPARE_EXACT(scalarOf(set, "select YFSL from XDD_MX"), step.yfsl);
        }
        // In each sequence the deliveries are matched by their reversals, so the warehouse row
        // must be back at 100. This also shows that reserving does not touch the real quantity.
        QCOMPARE(stockRow(set, "G1").kcsl, 100.0);
    }

    void deliveryWithoutReservation_data() { testing::addKindRows(); }
    void deliveryWithoutReservation()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        set.insert("XDD_MX", {{"ID", "X1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 5}, {"YFSL", 0}, {"WFSL", 5}});
        // No reservation row: none is made, the order line still follows.
        QVERIFY(ReleaseReservation(Dept, "X1", {{"G1", 3}}, true, c));
        QVERIFY(!stockRow(set, "G1", "").exists);
        // The line has 5 - 3 = 2 left open although there was nothing to release.
        QCOMPARE(scalarOf(set, "select WFSL from XDD_MX"), 2.0);
        // Goods that the order does not hold change nothing.
        QVERIFY(ReleaseReservation(Dept, "X1", {{"G2", 3}}, true, c));
        QCOMPARE(scalarOf(set, "select count(*) from KC_KCDTB"), 0.0);
        QCOMPARE(scalarOf(set, "select WFSL from XDD_MX"), 2.0);
    }

    void purchaseOrderReceipt_data() { testing::addKindRows(); }
    void purchaseOrderReceipt()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        set.insert("DHD_MX", {{"ID", "D1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 10}, {"YDSL", 0}, {"WDSL", 10}});
        // A second line of the same goods on the same order, there to show that one receipt is not
        // booked twice.
        set.insert("DHD_MX", {{"ID", "D1"}, {"XH", 2}, {"SPBM", "G1"}, {"SL", 1}, {"YDSL", 0}, {"WDSL", 1}});
        QVERIFY(ReceiveOnPurchaseOrder("D1", "G1", 4.5, true, c));
        QCOMPARE(scalarOf(set, "select YDSL from DHD_MX where XH=1"), 4.5);
        // The receipt goes on the first line: 10 - 4.5 leaves 5.5 outstanding, and the second line
        // keeps its 1.
        QCOMPARE(scalarOf(set, "select WDSL from DHD_MX where XH=1"), 5.5);
        QCOMPARE(scalarOf(set, "select WDSL from DHD_MX where XH=2"), 1.0);
        // Passing false takes the same receipt back, and the first line returns to 0 received and
        // 10 outstanding.
        QVERIFY(ReceiveOnPurchaseOrder("D1", "G1", 4.5, false, c));
        QCOMPARE(scalarOf(set, "select YDSL from DHD_MX where XH=1"), 0.0);
        QCOMPARE(scalarOf(set, "select WDSL from DHD_MX where XH=1"), 10.0);
    }

    void applyStockLines_data() { testing::addKindRows(); }
    void applyStockLines()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        set.insert("BM_BM", {{"BM", Dept}, {"MC", "门店"}, {"LX", "门店"}});
        // This section belongs to department 01 through FL. Its movements must land on the stock
        // rows of 01, which are the ones verifyStock reads.
        set.insert("BM_BM", {{"BM", "0102"}, {"MC", "维修科"}, {"LX", "科室"}, {"FL", Dept}});
        QVERIFY(post(set, "G1", 10, 100));
        QVERIFY(post(set, "G2", 10, 100));
        // Two of the four lines are no stock: F01 begins with the cost item prefix, and one line
        // has no goods code.
        auto parts = makeLines({{"G1", 2, 20}, {"F01", 5, 50}, {"", 1, 1}, {"G2", 3, 30}});

        QVERIFY2(ApplyStockLines("0102", "保存成功", *parts, true, c), qPrintable(c.lastError()));
        // 10 - 2 = 8 pieces worth 80, and for the other goods 10 - 3 = 7 worth 70.
        verifyStock(set, "G1", 8, 8, 80, 10);
        verifyStock(set, "G2", 7, 7, 70, 10);
        // Still two rows: none was made for the cost item, the blank line or the section itself.
        QCOMPARE(scalarOf(set, "select count(*) from KC_KCDTB"), 2.0);

        // With false the same unsigned lines go back into stock, here for the department directly.
        QVERIFY(ApplyStockLines(Dept, QString(), *parts, false, c));
        verifyStock(set, "G1", 10, 10, 100, 10);
        verifyStock(set, "G2", 10, 10, 100, 10);

        // All lines or none: the second line's refusal takes back the first one's posting.
        auto tooMany = makeLines({{"G1", 2, 20}, {"G2", 11, 110}});
        QVERIFY(!ApplyStockLines(Dept, "保存成功", *tooMany, true, c));
        // The label handed over opens the message, and the 10 is the stock of G2, the line that
        // was refused.
        QCOMPARE(c.lastError(), QString("保存成功后，当前行商品的可用库存数量(10)将为负数！"));
        verifyStock(set, "G1", 10, 10, 100, 10);
    }

    void documentLinesTogether_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<Line>>("moves"); // signed quantity and value
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QList<Line>>("stock"); // goods, KCSL, KCJE afterwards
        forEachKind([&](int kind, const QString &prefix) {
            // Both lines count against the same row, one after the other: 10 - 4 - 5 = 1 piece
            // worth 10. G2 is on no line and keeps its 5.
            QTest::newRow(qPrintable(prefix + "one goods on two lines")) << kind << QList<Line>{{"G1", -4, -40}, {"G1", -5, -50}}
                                                                         << "" << QList<Line>{{"G1", 1, 10}, {"G2", 5, 50}};
            // The second line sees the 4 that the first has left, not the stored 10, and the
            // message says so. The refusal then takes back the first line as well.
            QTest::newRow(qPrintable(prefix + "the second line of one goods refused"))
                << kind << QList<Line>{{"G1", -6, -60}, {"G1", -6, -60}} << "审核通过后，当前行商品的可用库存数量(4)将为负数！"
                << QList<Line>{{"G1", 10, 100}};
            // The third line could not be posted either, with 11 wanted and 9 left, but the reason
            // reported is that of the second line, which comes first.
            QTest::newRow(qPrintable(prefix + "the first refusal in line order"))
                << kind << QList<Line>{{"G1", -1, -10}, {"G2", -6, -60}, {"G1", -11, -110}}
                << "审核通过后，当前行商品的可用库存数量(5)将为负数！" << QList<Line>{{"G1", 10, 100}, {"G2", 5, 50}};
            // One document may mix goods that have a row with goods that have none: G3 gets a new
            // row while G1 grows to 15.
            QTest::newRow(qPrintable(prefix + "existing and new rows")) << kind << QList<Line>{{"G3", 2, 30}, {"G1", 5, 50}}
                                                                        << "" << QList<Line>{{"G1", 15, 150}, {"G3", 2, 30}};
            // the present row's move would refuse from zero: the new row still gets its values
            QTest::newRow(qPrintable(prefix + "out of a present row, into a new one"))
                << kind << QList<Line>{{"G1", -4, -40}, {"G3", 4, 40}} << "" << QList<Line>{{"G1", 6, 60}, {"G3", 4, 40}};
        });
    }
    void documentLinesTogether()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QList<Line>, moves);
        QFETCH(QString, refusal);
        QFETCH(QList<Line>, stock);
        testing::AccountSet set(kind);
        QVERIFY(post(set, "G1", 10, 100));
        QVERIFY(post(set, "G2", 5, 50));
        QList<StockMove> document;
        for (const Line &line : moves)
            document << move(line.goods, line.quantity, line.cost);
        // The lines go in as one list and no transaction is opened here, so the restored figures
        // after a refusal are the work of PostStockLines itself.
        QCOMPARE(PostStockLines(document, ApproveAction, set.connection()), refusal.isEmpty());
        if (!refusal.isEmpty())
            QCOMPARE(set.connection().lastError(), refusal);
        for (const Line &row : stock) {
            const StockValues values = stockRow(set, row.goods);
            COMPARE_EXACT(values.kcsl, row.quantity);
            COMPARE_EXACT(values.kcje, row.cost);
        }
    }

    // The refusal's box comes up only after the rollback: while it is up another workstation posts
    // the same goods at once (it would wait for the locks otherwise, and give up after two seconds).
    void refusalShownAfterTheRowsAreUnlocked_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("reason");
        forEachKind([&](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "negative stock")) << kind << "G1" << -11.0 << -110.0
                                                                 << "审核通过后，当前行商品的可用库存数量(10)将为负数！";
            // 100000000 / 0.001 gives an average of 100000000000, the number quoted in the
            // message. The goods have no row yet, so the refusal concerns a row being created.
            QTest::newRow(qPrintable(prefix + "average cost out of range on a new row"))
                << kind << "G2" << 0.001 << 100000000.0 << "[成本均价]的值[100000000000]超出允许范围！";
        });
    }
    void refusalShownAfterTheRowsAreUnlocked()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, goods);
        QFETCH(double, quantity);
        QFETCH(double, value);
        QFETCH(QString, reason);
        testing::AccountSet set(kind);
        QVERIFY(post(set, "G1", 10, 100));
        // The second connection uses the same account with a short timeout, so that a lock still
        // held shows up as an error and not as a test that hangs.
        db::ConnectionParams params = set.database().params();
        params.timeoutSeconds = 2;
        db::Connection other;
        QVERIFY(other.open(params));
        // The server kind needs its own limit for waiting on a lock.
        if (kind == db::PostgreSQL)
            QVERIFY(other.exec("set lock_timeout = '2s'"));
        // Three outcomes can be told apart: this text if the box never came up, an empty string if
        // the other posting went through, and otherwise its error.
        QString otherResult = "not run";
        set.ui().whileShown([&](const ui::ShownBox &) {
            otherResult = PostStockLine(move(goods, 1, 10), ApproveAction, other) ? QString() : other.lastError();
        });

        // The approval runs without a parent window and without datasets to restore; the work is
        // handed over as a function so that RunApproval can place the transaction around it.
        const bool approved = RunApproval(nullptr, ApproveAction, [&] {
            // The line for G3 is valid and stands first, so there is something to roll back when
            // the second line is refused.
            return PostStockLines({move("G3", 1, 10), move(goods, quantity, value)}, ApproveAction, set.connection());
        }, {}, set.connection());

        QVERIFY(!approved);
        QCOMPARE(set.ui().texts(), QStringList{"审核通过失败！原因：" + reason});
        QCOMPARE(otherResult, QString());
        // What remains is the other connection's single piece: 10 + 1 for G1, and 1 for G2, whose
        // row did not exist before.
        QCOMPARE(stockRow(set, goods).kcsl, goods == "G1" ? 11.0 : 1.0);
        QVERIFY(!stockRow(set, "G3").exists);
    }

    void countSheetBookQuantity_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QVariant>("book"); // null: the sheet does not check
        QTest::addColumn<QString>("refusal");
        forEachKind([&](int kind, const QString &prefix) {
            // The book quantity has to match the stored one for the line to be posted.
            QTest::newRow(qPrintable(prefix + "book quantity as stored")) << kind << "G1" << QVariant(10.0) << "";
            QTest::newRow(qPrintable(prefix + "stock moved since the count"))
                << kind << "G1" << QVariant(9.5) << "当前行商品的[帐面数量]发生变化，其值(即当前库存数量)为10。\n\n"
                                                  "建议在该盘点单中取消选择该商品或重新生成盘点单。";
            QTest::newRow(qPrintable(prefix + "not checked")) << kind << "G1" << QVariant() << "";
            // A missing stock row counts as a quantity of 0, so a book quantity of 0 fits and one
            // of 3 is refused.
            QTest::newRow(qPrintable(prefix + "no row, empty book quantity")) << kind << "G2" << QVariant(0.0) << "";
            QTest::newRow(qPrintable(prefix + "no row, book quantity given"))
                << kind << "G2" << QVariant(3.0) << "当前行商品的[帐面数量]发生变化，其值(即当前库存数量)为0。\n\n"
                                                  "建议在该盘点单中取消选择该商品或重新生成盘点单。";
        });
    }
    // A count sheet's line posts its gain (SL) on approval, after the book quantity is checked.
    void countSheetBookQuantity()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, goods);
        QFETCH(QVariant, book);
        QFETCH(QString, refusal);
        testing::AccountSet set(kind);
        QVERIFY(post(set, "G1", 10, 100));
        StockMove line = move(goods, 2, 20);
        // Leaving bookQuantity unset turns the check off; this differs from setting it to 0, which
        // demands an empty stock.
        if (!book.isNull())
            line.bookQuantity = book.toDouble();
        // G3 goes first and is valid, so its row tells whether a refused count line takes the
        // whole list back.
        QCOMPARE(PostStockLines({move("G3", 1, 10), line}, ApproveAction, set.connection()), refusal.isEmpty());
        if (!refusal.isEmpty())
            QCOMPARE(set.connection().lastError(), refusal);
        // The gain of 2 is added to the 10 of G1 or to the 0 of G2 if the line is accepted; after
        // a refusal the starting quantity stands.
        QCOMPARE(stockRow(set, goods).kcsl, (goods == "G1" ? 10.0 : 0.0) + (refusal.isEmpty() ? 2.0 : 0.0));
        QCOMPARE(stockRow(set, "G3").exists, refusal.isEmpty());
    }

    void approvalFrame_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("lastLineQuantity");
        QTest::addColumn<double>("cardPayment");
        QTest::addColumn<QString>("message");
        forEachKind([&](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "approved")) << kind << 3.0 << 20.0 << "审核通过成功！";
            // The refused line is the second of four, with 11 pieces wanted and 10 in stock.
            QTest::newRow(qPrintable(prefix + "a refused line in the middle"))
                << kind << 11.0 << 20.0 << "审核通过失败！原因：审核通过后，当前行商品的可用库存数量(10)将为负数！";
            // The stock can be posted in full here, but the card holds 50 and 80 are to be paid.
            // The refusal comes last, so it has to undo the stock and the approved header too.
            QTest::newRow(qPrintable(prefix + "refused after every line"))
                << kind << 3.0 << 80.0 << "审核通过失败！原因：王五(M1)的卡中没有足够的金额支付！";
        });
    }
    // A sales delivery's approval as the document windows run it: lines last to first, header,
    // partner balance and member counters, all in one transaction.
    void approvalFrame()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, lastLineQuantity);
        QFETCH(double, cardPayment);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        set.insert("XSD_ZB", {{"ID", "S1"}, {"BMBM", Dept}, {"DWBM", "M1"}, {"SH", "F"}, {"WJS", 300}, {"YJS", 320}, {"BCJF", 32},
                              {"DXJF", 0}, {"CZJE", cardPayment}});
        set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "王五"}, {"DWLX", 3}, {"YINSYE", 100}, {"YUSYE", 50}, {"CARD_YE", 50}, {"WLYE", 50}});
        for (const char *goods : {"G1", "G2", "G3"})
            QVERIFY(post(set, goods, 10, 100));
        // Both datasets are opened before the approval. The work function edits them, and
        // RunApproval gets them as well so that they can be brought back to the stored state after
        // a failure.
        db::Dataset header(&c), partner(&c);
        QVERIFY(header.open("select * from XSD_ZB where ID='S1'"));
        QVERIFY(partner.open("select * from BM_WLDW where BM='M1'"));
        // The third line is a cost item without a stock row. If it were posted as a movement it
        // would be refused for negative stock, so the approved case also shows that it is passed
        // over.
        auto lines = makeLines({{"G1", 2, 20}, {"G2", lastLineQuantity, lastLineQuantity * 10}, {"F01", 1, 0}, {"G3", 3, 30}});

        const bool approved = RunApproval(nullptr, ApproveAction, [&] {
            QList<StockMove> moves;
            ForEachLineBackward(*lines, true, [&] {
                // Factor -1 turns the positive quantities and costs of the delivery into goods
                // going out. The movements are merely collected here and posted together
                // afterwards.
                moves << LineMove(*lines, Dept, "XSCB", -1);
                return true;
            });
            // The chain stops at the first step that returns false, and the steps after it are not
            // run. StampApproval stands before a comma, so its own result is dropped and that of
            // WriteBatch counts. The partner is written once, at the end, after the balance and
            // the member figures have both been changed in memory.
            return PostStockLines(moves, ApproveAction, c) && (StampApproval(header, true), WriteBatch(header))
                && UpdatePartnerBalance(partner, "YINSYE", true, false, header["WJS"].asFloat())
                && UpdateMemberAccount(partner, header, MemberDirection::Add) && WriteBatch(partner);
        }, {&header, &partner}, c);

        QCOMPARE(set.ui().lastText(), message);
        // The return value and the message shown must agree.
        QCOMPARE(approved, message.endsWith("成功！"));
        if (approved) {
            verifyStock(set, "G1", 8, 8, 80, 10);
            verifyStock(set, "G2", 7, 7, 70, 10);
            verifyStock(set, "G3", 7, 7, 70, 10);
            QCOMPARE(set.scalar("select SH from XSD_ZB").toString(), QString("T"));
            // The approver's name is that of the user the account set starts with.
            QCOMPARE(set.scalar("select SHR from XSD_ZB").toString(), QString("管理员"));
            // YINSYE rises by the header's WJS of 300, from 100 to 400, and LJXF takes its YJS of
            // 320. The card falls by the payment of 20, from 50 to 30. WLYE goes from 50 to 370,
            // which is 300 and 20 more.
            QCOMPARE(scalarOf(set, "select YINSYE from BM_WLDW"), 400.0);
            QCOMPARE(scalarOf(set, "select LJXF from BM_WLDW"), 320.0);
            QCOMPARE(scalarOf(set, "select CARD_YE from BM_WLDW"), 30.0);
            QCOMPARE(scalarOf(set, "select WLYE from BM_WLDW"), 370.0);
            return;
        }
        // After either refusal the goods are back at their 10 pieces, including those whose lines
        // had been accepted.
        for (const char *goods : {"G1", "G2", "G3"})
            verifyStock(set, goods, 10, 10, 100, 10);
        // The three rows posted at the beginning and no others.
        QCOMPARE(scalarOf(set, "select count(*) from KC_KCDTB"), 3.0);
        QCOMPARE(set.scalar("select SH from XSD_ZB").toString(), QString("F"));
        QCOMPARE(scalarOf(set, "select YINSYE from BM_WLDW"), 100.0);
        QCOMPARE(scalarOf(set, "select CARD_YE from BM_WLDW"), 50.0);
        // The window's datasets show the stored state again.
        QCOMPARE(header["SH"].asString(), QString("F"));
        QCOMPARE(partner["YINSYE"].asFloat(), 100.0);
        // No edit may be left behind in memory, or a later write of this dataset would store the
        // figures of the refused approval.
        QVERIFY(!partner.hasUnsavedChanges());
    }
};

QTEST_MAIN(TestStockPosting)
#include "tst_stockposting.moc"
