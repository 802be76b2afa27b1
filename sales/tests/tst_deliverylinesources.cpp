// Lines that reach a delivery from elsewhere, on both kinds without a window: a spreadsheet
// import completed from goods and stock, copies of a sales order's open quantities or an earlier
// delivery with their refusals, and the part of a split pack put on the line.
#include "sales/DeliveryLineSources.h"

#include "core/LineArithmetic.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QScopedValueRollback>
#include <QtTest>
#include <memory>

namespace {

// Department shared by the delivery header, both warehouses, the stock rows and the matching
// orders. The copy tests rely on order O2 having a different one.
const QString Dept = "D1";

// Stores one goods row under `code`. The barcode is "TM" plus the code, so P1 is found by TMP1.
// Cost 6 and bin H-0 differ from the stock values 5.5 and H-2, so a test can tell which source
// filled a line.
void addGoods(testing::AccountSet &set, const QString &code, const QVariantMap &extra = {})
{
    QVariantMap row{{"BM", code},  {"TM", QString("TM%1").arg(code)}, {"MC", QString("商品%1").arg(code)}, {"JP", code}, {"LB", "01"},      {"JLDW", "个"},
                    {"MJSL", 1},   {"RT", 0},           {"JJ", 6},             {"LSJ", 10},  {"QY_FLAG", "T"}, {"DZ_FLAG", "T"},
                    {"JF_FLAG", "T"}, {"ZP_FLAG", "F"}, {"KB_FLAG", "F"}, {"HWBH", "H-0"}};
    // Inserting an existing key into the map replaces its value, so `extra` overrides the defaults
    // above, as with P1's MJSL of 12.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    set.insert("BM_SP", row);
}

// Department D1 with two warehouses (so none is its default); goods G1 (in stock in C2 at 5.5,
// bin H-2 there), P1 (12 a pack, no stock) and the pack split's A1 (in stock); customer K1; a new delivery
// S9 of K1 in D1 with one empty line, its header discount 90.
struct Delivery {
    // Declared first because the datasets below are built on its connection. Members are destroyed
    // in reverse order, so the connection also outlives them.
    testing::AccountSet set;
    db::Dataset header{&set.connection()}, lines{&set.connection()}, settlement{&set.connection()}, promotions{&set.connection()};
    DeliveryState state;
    std::unique_ptr<DeliveryLines> rules;

    explicit Delivery(int kind) : set(kind)
    {
        // These settings are globals that outlive the fixture, so each construction sets them
        // again. The expected amounts and tax depend on them.
        AllowNegativeStock = false;
        PriceDecimals = 2;
        DefaultTaxRate = 13;
        SalePriceRule = "DJ";
        set.insert("BM_BM", {{"BM", Dept}, {"MC", "一部"}, {"QY_FLAG", "T"}});
        for (const char *warehouse : {"C1", "C2"})
            set.insert("BM_CK", {{"BM", warehouse}, {"MC", QString("仓库%1").arg(warehouse)}, {"BMBM", Dept}, {"QY_FLAG", "T"}});
        addGoods(set, "G1");
        addGoods(set, "P1", {{"MJSL", 12}, {"JJ", 70}});
        addGoods(set, "A1", {{"LSJ", 1.5}});
        // P1 gets no stock row on purpose; the cases that fall back to the goods' own cost and bin
        // use it.
        for (const char *goods : {"G1", "A1"})
            set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", "C2"}, {"CKMC", "仓库C2"}, {"SPBM", goods}, {"KCSL", 5}, {"KYSL", 5}, {"CBJJ", 5.5}});
        // The bin is tied to C2 only, so a G1 line in C1 has to fall back to H-0 from the goods
        // row.
        set.insert("SP_HWBH", {{"BMBM", Dept}, {"CKBM", "C2"}, {"CKMC", "仓库C2"}, {"SPBM", "G1"}, {"HWBH", "H-2"}});
        state.stockDept = Dept;
        state.headerDiscount = 90;
        state.priceColumn = "LSJ";
        // A QVERIFY here would only return from the constructor and let the test run on with
        // closed datasets, so a failure ends the program instead.
        if (!OpenDeliveryDatasets("S9", header, lines, settlement))
            qFatal("the delivery could not be opened");
        StartDeliveryHeader(header, "S9", RetailSale);
        header.edit();
        // O7 stands for an order number already on the header. The copy tests use it to see
        // whether the number is kept, replaced or cleared.
        for (auto [field, value] : {std::pair{"DWBM", "K1"}, std::pair{"BMBM", "D1"}, std::pair{"ID_DHD", "O7"}})
            header[field].setValue(value);
        header.post();
        AppendDeliveryLine(lines, "S9");
        rules = std::make_unique<DeliveryLines>(header, lines, promotions, state);
        rules->hookFields();
    }
    // Sets fields on the current line as the import does, with the line arithmetic off.
    void write(const QVariantMap &values)
    {
        // The flag gets its earlier value back when the function returns, after the post, so the
        // arithmetic is off for the whole edit.
        const QScopedValueRollback quiet(state.linesLive, false);
        lines.edit();
        // A QVariantMap iterates in key order, not in the order written in the test, so the fields
        // are not set in the sequence a user would type them.
        for (auto it = values.begin(); it != values.end(); ++it)
            lines[it.key()].setValue(it.value());
        lines.post();
    }
    // One order line of 10 pieces with 4 still open. The price 9 is 10 at 90 percent and the
    // amount 90 is for all 10, so a copy of the open part must come to 4 x 9 = 36.
    void addOrder(const QString &id, const QString &dept, const QString &customer)
    {
        set.insert("XDD_ZB", {{"ID", id}, {"RQ", QDate(2026, 12, 1)}, {"BMBM", dept}, {"DWBM", customer}, {"SH", "T"}});
        set.insert("XDD_MX", {{"ID", id}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "商品G1"}, {"SL", 10}, {"WFSL", 4}, {"YJ", 10},
                              {"ZK", 90}, {"DJ", 9}, {"DJ_HS", 9}, {"RT", 0}, {"JE", 90}, {"SE", 0}, {"HJ", 90}, {"JFGZ", "1-10"}, {"DEF1", "甲"}});
    }
};

// Checks the current record only, so the caller must position the dataset first. A failed
// comparison returns from this helper alone; the calling test continues, though it is marked as
// failed.
void compareFields(db::Dataset &lines, const QVariantMap &expected)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // The type of the expected literal picks the comparison: 12.0 is compared as a number, "2"
        // as text. Write numeric expectations with a decimal point.
        if (it.value().typeId() == QMetaType::Double)
            COMPARE_EXACT(lines[it.key()].asFloat(), it.value().toDouble());
        else
            QCOMPARE(lines[it.key()].asString(), it.value().toString());
    }
}

// The column order must match the order in which the rows stream their values: kind, typed,
// expected.
void addCaseColumns()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantMap>("typed");
    QTest::addColumn<QVariantMap>("expected");
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to supply its rows.
class TestDeliveryLineSources : public QObject {
    Q_OBJECT
private slots:
    void importedLineCompleted_data()
    {
        addCaseColumns();
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            // Most rows type a JE of 1 so that the line already has an amount; the row without one
            // covers the pricing.
            const auto row = [&](const char *name, const QVariantMap &typed, const QVariantMap &expected) {
                QTest::newRow(qPrintable(prefix + name)) << kind << typed << expected;
            };
            row("only a barcode", {{"SPTM", "TMP1"}, {"JE", 1}},
                {{"SPBM", "P1"}, {"SPMC", "商品P1"}, {"JLDW", "个"}, {"MJSL", 12.0}});
            // 30 pieces at 12 a pack are 2 packs and 6 loose pieces.
            row("packs from the quantity", {{"SPBM", "P1"}, {"SL", 30}, {"JE", 1}}, {{"JS", 2.0}, {"SS", 6.0}});
            // 2 packs of 12 and 3 loose pieces are 27.
            row("quantity from the packs", {{"SPBM", "P1"}, {"JS", 2}, {"SS", 3}, {"JE", 1}}, {{"SL", 27.0}});
            // The typed pack size 6 wins over the 12 of the goods, so 30 pieces make 5 packs.
            row("typed goods fields kept", {{"SPBM", "P1"}, {"SPMC", "自带名称"}, {"MJSL", 6}, {"SL", 30}, {"JE", 1}},
                {{"SPMC", "自带名称"}, {"MJSL", 6.0}, {"JS", 5.0}});
            row("total from amount and tax", {{"SPBM", "G1"}, {"SL", 10}, {"JE", 100}, {"SE", 13}}, {{"HJ", 113.0}, {"JE", 100.0}});
            // The typed price 9 is not discounted again: 10 x 9 = 90, with 90 only recorded as the
            // discount. Tax at 13 percent, the default rate although G1 is stored with 0, is 11.7,
            // giving 101.7.
            row("no amount: priced at the header discount", {{"SPBM", "G1"}, {"SL", 10}, {"DJ", 9}},
                {{"ZK", 90.0}, {"RT", 13.0}, {"JE", 90.0}, {"SE", 11.7}, {"HJ", 101.7}});
            row("warehouse, cost and bin from the stock", {{"SPBM", "G1"}, {"SL", 1}, {"JE", 1}},
                {{"CKBM", "C2"}, {"CKMC", "仓库C2"}, {"CBJJ", 5.5}, {"HWBH", "H-2"}});
            row("no stock: the goods' cost and bin", {{"SPBM", "P1"}, {"SL", 1}, {"JE", 1}},
                {{"CKBM", ""}, {"CBJJ", 70.0}, {"HWBH", "H-0"}});
            // The cost 5.5 still comes from the stock row in C2, while the bin does not, because
            // H-2 belongs to C2.
            row("imported warehouse kept", {{"SPBM", "G1"}, {"CKBM", "C1"}, {"CKMC", "仓库C1"}, {"SL", 1}, {"JE", 1}},
                {{"CKBM", "C1"}, {"CBJJ", 5.5}, {"HWBH", "H-0"}});
            row("unknown goods: no cost", {{"SPBM", "X9"}, {"SL", 1}, {"JE", 1}}, {{"SPMC", ""}, {"CBJJ", 0.0}});
        }
    }
    void importedLineCompleted()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QVariantMap, typed);
        QFETCH(QVariantMap, expected);
        Delivery delivery(kind);
        delivery.write(typed);
        VERIFY_OK(CompleteImportedSaleLines(delivery.set.connection(), delivery.lines, delivery.state));
        // The completion must leave the line arithmetic switched on, or later edits of the line
        // would not be calculated.
        QVERIFY(delivery.state.linesLive);
        compareFields(delivery.lines, expected);
        QCOMPARE(delivery.set.scalar("select count(*) from XSD_MX").toInt(), 0); // nothing stored before the save
    }

    // Without a stock row the fixed warehouse is the line's.
    void importedLineTakesTheFixedWarehouse()
    {
        Delivery delivery(db::SQLite);
        // P1 is used because it has no stock row that could supply a warehouse.
        delivery.state.fixedWarehouse = {"C1", "仓库C1"};
        delivery.write({{"SPBM", "P1"}, {"SL", 1}, {"JE", 1}});
        VERIFY_OK(CompleteImportedSaleLines(delivery.set.connection(), delivery.lines, delivery.state));
        compareFields(delivery.lines, {{"CKBM", "C1"}, {"CKMC", "仓库C1"}});
    }

    void copy_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("orderShown");
        QTest::addColumn<QVariantMap>("expected");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            // The source travels through the table as an int and is cast back to the enum in the
            // test.
            const int order = int(SaleLineSource::Order), delivery = int(SaleLineSource::Delivery);
            // The order line has no warehouse, cost or bin, so these are expected from the stock
            // of G1.
            QTest::newRow(qPrintable(prefix + "open quantity of an order")) << kind << order << "O1" << "" << "O1"
                << QVariantMap{{"SL", 4.0}, {"DJ", 9.0}, {"ZK", 90.0}, {"JE", 36.0}, {"HJ", 36.0}, {"JFGZ", "1-10"},
                               {"DEF1", "甲"}, {"CKBM", "C2"}, {"CBJJ", 5.5}, {"HWBH", "H-2"}};
            // After a refusal the header still shows O7 and the single line is still empty.
            QTest::newRow(qPrintable(prefix + "order of another department")) << kind << order << "O2"
                << "该销售出库单中[部门]与销售订货单中的[部门]不一致！" << "O7" << QVariantMap{{"SPBM", ""}};
            QTest::newRow(qPrintable(prefix + "order of another customer")) << kind << order << "O3"
                << "该销售出库单中[客户]与销售订货单中的[客户]不一致！" << "O7" << QVariantMap{{"SPBM", ""}};
            // The amount 33 is deliberately not 3 x 10, which shows that the stored figures are
            // copied and not recalculated. The header's order number is cleared.
            QTest::newRow(qPrintable(prefix + "earlier delivery as it stands")) << kind << delivery << "S0" << "" << ""
                << QVariantMap{{"SL", 3.0}, {"JE", 33.0}, {"HJ", 33.0}, {"CKBM", "C2"}};
        }
    }
    void copy()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, source);
        QFETCH(QString, id);
        QFETCH(QString, refusal);
        QFETCH(QString, orderShown);
        QFETCH(QVariantMap, expected);
        Delivery delivery(kind);
        // O2 and O3 each differ from the delivery in one field only, so each refusal has a single
        // cause.
        delivery.addOrder("O1", Dept, "K1");
        delivery.addOrder("O2", "D2", "K1");
        delivery.addOrder("O3", Dept, "K2");
        delivery.set.insert("XSD_ZB", {{"ID", "S0"}, {"RQ", QDate(2026, 12, 1)}, {"BMBM", Dept}, {"DWBM", "K1"}, {"SH", "T"}});
        delivery.set.insert("XSD_MX", {{"ID", "S0"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 3}, {"DJ", 10}, {"JE", 33}, {"HJ", 33}});
        const Outcome copied = CopySaleSourceLines(delivery.set.connection(), delivery.header, delivery.lines, delivery.state,
                                                   SaleLineSource(source), id);
        QCOMPARE(copied.message(), refusal);
        QCOMPARE(delivery.header["ID_DHD"].asString(), orderShown);
        // One line in every case: a copy fills the empty line, and a refusal adds none.
        QCOMPARE(delivery.lines.recordCount(), 1);
        QVERIFY(delivery.state.linesLive);
        compareFields(delivery.lines, expected);
        // Limited to S9 because the stored delivery S0 has a line of its own in this table.
        QCOMPARE(delivery.set.scalar("select count(*) from XSD_MX where ID='S9'").toInt(), 0); // nothing stored before the save
    }

    // A line that holds goods stays; the copy goes on a new line after it.
    void copyAfterALineWithGoods()
    {
        Delivery delivery(db::SQLite);
        delivery.addOrder("O1", Dept, "K1");
        delivery.write({{"SPBM", "A1"}, {"SL", 2}});
        VERIFY_OK(CopySaleSourceLines(delivery.set.connection(), delivery.header, delivery.lines, delivery.state,
                                      SaleLineSource::Order, "O1"));
        QCOMPARE(delivery.lines.recordCount(), 2);
        // The current record after the copy is expected to be the A1 line, so the copied line is
        // reached with last() below.
        QCOMPARE(delivery.lines["SPBM"].asString(), QString("A1"));
        delivery.lines.last();
        compareFields(delivery.lines, {{"SPBM", "G1"}, {"SL", 4.0}, {"XH", "2"}});
    }

    // The part of a split pack: on the line of the pack, else after a line with other goods.
    void splitPart_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("lineCount");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "line of the pack")) << kind << "P1" << 1;
            QTest::newRow(qPrintable(prefix + "line of other goods")) << kind << "G1" << 2;
            QTest::newRow(qPrintable(prefix + "empty line")) << kind << "" << 1;
        }
    }
    void splitPart()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, current);
        QFETCH(int, lineCount);
        Delivery delivery(kind);
        // An empty code leaves the fixture's blank line untouched.
        if (!current.isEmpty())
            delivery.write({{"SPBM", current}, {"SL", 1}});
        const LineEntry entry = PutSplitPartOnLine(*delivery.rules, delivery.header, delivery.lines, {"P1", "A1"});
        QVERIFY2(entry.ok(), qPrintable(entry.message));
        QCOMPARE(delivery.lines.recordCount(), lineCount);
        // The part's line must be current after the call. Its retail price 1.5 is A1's own, set in
        // the fixture in place of the default 10.
        compareFields(delivery.lines, {{"SPBM", "A1"}, {"SPMC", "商品A1"}, {"SL", 1.0}, {"DJ_LSJ", 1.5}});
        QVERIFY(!PutSplitPartOnLine(*delivery.rules, delivery.header, delivery.lines, {}).ok()); // no pack: nothing
        QCOMPARE(delivery.lines.recordCount(), lineCount);
    }
};

QTEST_MAIN(TestDeliveryLineSources)
#include "tst_deliverylinesources.moc"
