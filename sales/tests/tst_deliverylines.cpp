// The line rules of a sale on both database kinds, without a window: finding goods by code,
// barcode and weighed barcode against the stock, the warehouse and cost, accumulation and the
// barcode box's quantities and prices, the price order, gift and amount promotions, kits, the
// totals and the points.
#include "sales/DeliveryLines.h"

#include "core/GridLayout.h"
#include "core/LineArithmetic.h"
#include "core/Pickers.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QtTest>
#include <memory>

namespace {

// Stock rows, warehouses and the header all carry this department, so that the rules find the
// stock the tests put down.
const QString Dept = "01";

// Keys in extra replace the defaults or add columns. The tests count on LSJ 10 as the price of a
// line and JJ 6 as its cost when no stock row gives one. DZ_FLAG and JF_FLAG let the line take
// discounts and earn points.
void addGoods(testing::AccountSet &set, const QString &code, const QVariantMap &extra = {})
{
    QVariantMap row{{"BM", code}, {"TM", QString("TM%1").arg(code)}, {"MC", QString("商品%1").arg(code)}, {"JP", QString("SP%1").arg(code)}, {"LB", "01"}, {"JLDW", "个"},
                    {"RT", 0},    {"JJ", 6},           {"LSJ", 10},         {"ZDJ", 8},           {"QY_FLAG", "T"}, {"DZ_FLAG", "T"},
                    {"JF_FLAG", "T"}, {"ZP_FLAG", "F"}, {"KB_FLAG", "F"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    set.insert("BM_SP", row);
}

// Stock on hand and available stock are set alike; a test passes 0 for a row that exists without
// anything to sell. The cost lands in the line's CBJJ.
void addStock(testing::AccountSet &set, const QString &goods, const QString &warehouse, double available, double cost)
{
    set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", warehouse}, {"CKMC", QString("仓库%1").arg(warehouse)}, {"SPBM", goods},
                            {"KCSL", available}, {"KYSL", available}, {"CBJJ", cost}});
}

// Kind "0" is a gift plan and "1" a tiered amount plan. Goods join a plan by carrying its code in
// ZPCX. The period covers 2026 and so includes the moment for which open() loads the plans.
void addPlan(testing::AccountSet &set, const QString &code, const QString &kind, const QVariantMap &numbers)
{
    QVariantMap row{{"BM", code}, {"MC", QString("方案%1").arg(code)}, {"LX", kind}, {"QSSJ", QDateTime(QDate(2026, 1, 1), QTime())},
                    {"JZSJ", QDateTime(QDate(2026, 12, 31), QTime())}, {"QY_FLAG", "T"}};
    for (auto it = numbers.begin(); it != numbers.end(); ++it)
        row.insert(it.key(), it.value());
    set.insert("BM_ZPCX", row);
}

// One account set with a department, two warehouses and an open new delivery of one empty line.
struct Sale {
    // Writes base rows only and opens nothing. A test adds its goods, stock and plans between this
    // and open(), which loads the promotions once.
    explicit Sale(int kind) : set(kind)
    {
        set.insert("BM_BM", {{"BM", Dept}, {"MC", "门店"}, {"QY_FLAG", "T"}});
        set.insert("BM_CK", {{"BM", "0101"}, {"MC", "仓库0101"}, {"BMBM", Dept}, {"QY_FLAG", "T"}});
        set.insert("BM_CK", {{"BM", "0102"}, {"MC", "仓库0102"}, {"BMBM", Dept}, {"QY_FLAG", "T"}});
        state.stockDept = Dept;
        state.priceColumn = "LSJ";
    }
    // Opens the document after the test's rows are in.
    void open()
    {
        ServerToday = QDate(2026, 6, 1); // inside the promotional prices' period
        // No document S1 exists yet, so the datasets come up empty; the header and the first line
        // are added below.
        VERIFY_OK(OpenDeliveryDatasets("S1", header, lines, settlement));
        VERIFY_OK(OpenActivePromotions(promotions, QDateTime(QDate(2026, 6, 1), QTime(10, 0))));
        StartDeliveryHeader(header, "S1", RetailSale);
        header.edit();
        header["BMBM"].setValue(Dept);
        header.post();
        AppendDeliveryLine(lines, "S1");
        // The rules are built when the datasets are open and hold a header and an empty line. They
        // work on the same state object as the test, so later changes to sale.state take effect at
        // the next call.
        rules = std::make_unique<DeliveryLines>(header, lines, promotions, state);
        rules->hookFields();
        // Text set on a decimal field now passes through the application's number handler, the way
        // a typed cell does. setQuantity depends on it.
        HookBcdSetText(lines, DecimalFieldTextHandler());
    }
    // Scans as with an editable price and without a list of settlement methods, so a text can
    // never be taken for a method's code. The kind of action is dropped; tests that need it call
    // enterBarcode themselves.
    LineEntry scan(const QString &text)
    {
        BarcodeAction action;
        return rules->enterBarcode(text, true, nullptr, action);
    }
    // Puts the goods on the current line by code, as if picked from a list, without any reading of
    // the text as barcode, quantity or price.
    LineEntry put(const QString &code) { return rules->putGoodsOnLine(code, LineEntryMode::Picked); }
    // The line of the goods (the first; the gift line with gift true).
    bool onLine(const QString &goods, bool gift = false)
    {
        for (bool more = lines.first(); more; more = lines.next())
            if (lines["SPBM"].asString() == goods && (lines["ZP"].asString() == "T") == gift)
                return true;
        return false;
    }
    // Reads the current line, so the cursor has to be placed first.
    double value(const QString &field) { return lines[field].asFloat(); }

    // Members are destroyed in reverse order: the rules go before the datasets and state they work
    // on, and the datasets before the account set.
    testing::AccountSet set;
    db::Dataset header{&FormDM->MainConnection}, lines{&FormDM->MainConnection}, settlement{&FormDM->MainConnection},
        promotions{&FormDM->MainConnection};
    DeliveryState state;
    std::unique_ptr<DeliveryLines> rules;
};

// Goes through setText, not setValue, so the quantity takes the path of a typed one. It changes
// the current line, and the promotion and kit rules may add or remove other lines after it.
void setQuantity(Sale &sale, double quantity)
{
    sale.lines.edit();
    sale.lines["SL"].setText(QString::number(quantity));
    sale.lines.post();
}

} // namespace

// Most tests build a Sale, add their rows, call open(), act on the current line and compare
// fields. The options belong to the rules and can be set only after open().
class TestDeliveryLines : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each data row, so a setting changed by one run, such as
    // DefaultTaxRate 17 or YuanPerPoint 10, doesn't leak into the next.
    void init()
    {
        AllowNegativeStock = false;
        DefaultTaxRate = 0;
        SalePriceRule = "DJ";
        QtyDecimals = 3;
        PriceDecimals = 2;
        PointsDecimals = 2;
        SalesAmountDecimals = 2;
        YuanPerPoint = 1;
        // Replaces a picker left by warehouseAndCost, whose lambda refers to local variables that
        // no longer exist after that test.
        RegisterPicker(StockWarehousePicker, {});
    }

    // Goods without available stock are found by no road unless negative stock is allowed; then
    // they cost their purchase price and take the fixed, default or last warehouse.
    void stockDecidesWhatIsFound_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("negative");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            for (bool negative : {false, true}) {
                const QString n = negative ? "negative " : "";
                QTest::newRow(qPrintable(k + n + "code")) << kind << "G1" << negative;
                QTest::newRow(qPrintable(k + n + "barcode")) << kind << "TMG1" << negative;
                // Read with the layout below: the leading 2 marks a weighed barcode, five
                // characters from position 2 give the code 40678, and five from position 7 give
                // 01250, a weight of 1.250.
                QTest::newRow(qPrintable(k + n + "scale")) << kind << "24067801250" << negative;
            }
        }
    }
    void stockDecidesWhatIsFound()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, text);
        QFETCH(bool, negative);
        Sale sale(kind);
        // The code part of a weighed barcode is looked up in TM, so the scale rows need goods
        // whose barcode is 40678.
        addGoods(sale.set, "G1", {{"TM", text.startsWith("2") ? "40678" : "TMG1"}, {"JJ", 6.5}});
        addStock(sale.set, "G1", "0101", 0, 0); // a stock row without available stock
        sale.set.insert("GG_DZC", {{"CZTMBZ", "2"}, {"BMW", "2,5"}, {"SLW", "7,5"}});
        sale.state.scaleLayout = LoadWeighedBarcodeLayout(sale.set.connection());
        AllowNegativeStock = negative;
        sale.open();
        const LineEntry entry = sale.scan(text);
        if (!negative) {
            // The answer is NotFound, not Refused, and the empty line must stay as it was.
            QCOMPARE(entry.status, LineEntry::NotFound);
            QCOMPARE(entry.message, NoGoodsFound);
            QVERIFY(sale.lines["SPBM"].asString().isEmpty());
            return;
        }
        QVERIFY2(entry.ok(), qPrintable(entry.message));
        QVERIFY(sale.onLine("G1"));
        // The cost is the purchase price 6.5, not the 0 of the stock row, which has nothing
        // available.
        COMPARE_EXACT(sale.value("CBJJ"), 6.5);
        QCOMPARE(sale.lines["CKBM"].asString(), QString(text.startsWith("2") ? "0101" : "")); // two warehouses: no default
    }

    // The warehouse and cost of a new line: the one stocked warehouse, the picker between two,
    // else the fixed warehouse, the department's default, the last one used.
    void warehouseAndCost_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stocked"); // warehouses with available stock, comma separated
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("picked");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "one stocked")) << kind << "0102" << "" << "" << "0102" << false;
            // The picker registered in the test takes the last row offered, hence 0102.
            QTest::newRow(qPrintable(k + "two stocked: picker")) << kind << "0101,0102" << "" << "" << "0102" << true;
            // Both a fixed and a last warehouse are given here, which shows that the fixed one
            // wins.
            QTest::newRow(qPrintable(k + "none: fixed")) << kind << "" << "0101" << "0102" << "0101" << false;
            QTest::newRow(qPrintable(k + "none: last")) << kind << "" << "" << "0102" << "0102" << false;
        }
    }
    void warehouseAndCost()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, stocked);
        QFETCH(QString, fixed);
        QFETCH(QString, last);
        QFETCH(QString, expected);
        QFETCH(bool, picked);
        Sale sale(kind);
        addGoods(sale.set, "G1");
        // Skipping empty parts matters for the rows without stock: a plain split of an empty text
        // would give one warehouse with no name.
        for (const QString &warehouse : stocked.split(',', Qt::SkipEmptyParts))
            addStock(sale.set, "G1", warehouse, 5, warehouse == "0102" ? 7.25 : 7);
        // Without stock the goods are found only when negative stock is allowed; with stock it
        // stays off, so that the available quantity decides.
        AllowNegativeStock = stocked.isEmpty();
        bool asked = false;
        // Stands in for the user's choice. It confirms the row the query's cursor is on, and asked
        // records whether the rules opened the picker at all: with a single stocked warehouse they
        // must not.
        RegisterPicker(StockWarehousePicker, [&](QWidget *, const DatasetQuery &query) -> std::optional<Confirmed> {
            asked = true;
            query.dataset->last();
            return Confirmed{};
        });
        sale.open();
        sale.state.fixedWarehouse = {fixed, fixed.isEmpty() ? QString() : QString("仓库%1").arg(fixed)};
        sale.state.lastWarehouse = {last, QString("仓库%1").arg(last)};
        QVERIFY(sale.put("G1").ok());
        QCOMPARE(asked, picked);
        QCOMPARE(sale.lines["CKBM"].asString(), expected);
        // Every stocked case ends in 0102, which costs 7.25; the others fall back on the purchase
        // price 6.
        COMPARE_EXACT(sale.value("CBJJ"), stocked.isEmpty() ? 6 : 7.25);

        // Another warehouse chosen: it is the last one, and the line costs what that row holds (the
        // purchase price when negative stock is allowed and the row holds none).
        const QString other = expected == "0101" ? "0102" : "0101";
        sale.rules->setLineWarehouse(other, QString("仓库%1").arg(other));
        QCOMPARE(sale.state.lastWarehouse.code, other);
        // Moving the line to 0101 shows the three outcomes: 7 where 0101 is stocked, 0 where it is
        // not and negative stock is off, 6 where negative stock is allowed.
        const double cost = stocked.contains(other) ? (other == "0102" ? 7.25 : 7) : (AllowNegativeStock ? 6 : 0);
        COMPARE_EXACT(sale.value("CBJJ"), cost);
        // The line holds one piece, so the header's total cost equals the line's cost.
        COMPARE_EXACT(sale.header["ZCB"].asFloat(), cost);
    }

    // Scans: accumulation, a quantity, a price (or a barcode when the price is not editable), the
    // settlement-method code.
    void barcodeBox_data()
    {
        testing::addKindRows();
    }
    void barcodeBox()
    {
        KV_FETCH_KIND(kind);
        Sale sale(kind);
        addGoods(sale.set, "G1");
        // These goods have a code that is also a number, so the same text can mean a price or
        // goods, depending on whether the price may be edited.
        addGoods(sale.set, "12.5");
        addStock(sale.set, "G1", "0101", 10, 5);
        addStock(sale.set, "12.5", "0101", 10, 5);
        // A further barcode for G1. Scanning it must accumulate on the line that TMG1 started,
        // since both lead to the same goods.
        sale.set.insert("SP_YPDM", {{"SPTM", "EXTRA1"}, {"SPBM", "G1"}});
        sale.open();
        // In the first pass the second scan raises the line to 2 pieces; in the second pass each
        // scan opens a line of its own, which makes three.
        for (bool addUp : {true, false}) {
            sale.rules->options.addUp = addUp;
            QVERIFY(sale.scan("TMG1").ok());
            QVERIFY(sale.scan("EXTRA1").ok());
        }
        QCOMPARE(sale.lines.recordCount(), 3); // added up once, then two more lines
        for (const char *wildcard : {"%", "_"}) // typed wildcards match only themselves
            QCOMPARE(sale.scan(wildcard).status, LineEntry::NotFound);
        sale.lines.first();
        COMPARE_EXACT(sale.value("SL"), 2);
        COMPARE_EXACT(sale.value("JE"), 20);
        // The typed +3 replaces the quantity 2 and isn't added to it, so the line holds 3 and not
        // 5, at 3 x 10 = 30.
        QVERIFY(sale.scan("+3").ok());
        COMPARE_EXACT(sale.value("SL"), 3);
        COMPARE_EXACT(sale.value("JE"), 30);
        // With an editable price the number becomes the price of the current line: 3 x 12.5 =
        // 37.5.
        QVERIFY(sale.scan("12.5").ok());
        COMPARE_EXACT(sale.value("DJ"), 12.5);
        COMPARE_EXACT(sale.value("JE"), 37.5);
        BarcodeAction action;
        QVERIFY(sale.rules->enterBarcode("12.5", false, nullptr, action).ok()); // not editable: the goods 12.5
        QVERIFY(action == BarcodeAction::Goods && sale.onLine("12.5"));
        // The first line brings 37.5; the two single lines of G1 and the new line of goods 12.5
        // bring 10 each.
        COMPARE_EXACT(sale.header["ZJE"].asFloat(), 37.5 + 10 + 10 + 10);

        db::Dataset methods(&sale.set.connection());
        sale.set.connection().exec("delete from BM_JSFS");
        sale.set.insert("BM_JSFS", {{"BM", "02"}, {"MC", "存款"}, {"LX", 1}, {"QY_FLAG", "T"}});
        VERIFY_OK(OpenSettlementMethods(methods));
        // With a list of methods passed in, a text that is a method's code selects the method. The
        // list's cursor is then on that row, which the name below confirms.
        QVERIFY(sale.rules->enterBarcode("02", true, &methods, action).ok());
        QVERIFY(action == BarcodeAction::SettlementMethod);
        QCOMPARE(methods["MC"].asString(), QString("存款"));
    }

    // Weighed barcodes: the code part is the barcode TM; quantity or price follow from the amount;
    // the default tax rate; a part that is no number adds nothing.
    void weighedBarcode_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("layoutPrice");
        QTest::addColumn<QString>("layoutAmount");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("goodsPrice");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "weight")) << kind << "" << "" << "24067801250" << 4.0 << 1.25 << 4.0;
            // The weight part is 00000, so the quantity follows from the amount part 01230: 12.30
            // / 4.1 = 3.
            QTest::newRow(qPrintable(k + "amount and price")) << kind << "" << "12,5" << "2406780000001230" << 4.1 << 3.0 << 4.1;
            // The goods have no price, so it follows from the other two parts: 10.00 / 1.250 = 8.
            QTest::newRow(qPrintable(k + "no price: amount / weight")) << kind << "" << "12,5" << "2406780125001000" << 0.0 << 1.25 << 8.0;
            // The weight part reads 0A250. The expected quantity 0 tells the test that the scan
            // must be refused.
            QTest::newRow(qPrintable(k + "not a number")) << kind << "" << "" << "2406780A250" << 4.0 << 0.0 << 0.0;
        }
    }
    void weighedBarcode()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, layoutPrice);
        QFETCH(QString, layoutAmount);
        QFETCH(QString, text);
        QFETCH(double, goodsPrice);
        QFETCH(double, quantity);
        QFETCH(double, price);
        Sale sale(kind);
        // The goods' own rate of 13 differs from the default of 17, so the RT checked below shows
        // which one was taken.
        addGoods(sale.set, "W1", {{"TM", "40678"}, {"LSJ", goodsPrice}, {"RT", 13}});
        addStock(sale.set, "W1", "0101", 10, 3);
        sale.set.insert("GG_DZC", {{"CZTMBZ", "2"}, {"BMW", "2,5"}, {"SLW", "7,5"}, {"DJW", layoutPrice}, {"HJW", layoutAmount}});
        sale.state.scaleLayout = LoadWeighedBarcodeLayout(sale.set.connection());
        DefaultTaxRate = 17;
        sale.open();
        const LineEntry entry = sale.scan(text);
        if (quantity == 0) {
            QCOMPARE(entry.status, LineEntry::Refused);
            QVERIFY(entry.message.contains("不是数字"));
            // A refused barcode leaves the line empty, although its code part 40678 does name
            // existing goods.
            QVERIFY(sale.lines["SPBM"].asString().isEmpty());
            return;
        }
        QVERIFY2(entry.ok(), qPrintable(entry.message));
        QCOMPARE(sale.lines["SPBM"].asString(), QString("W1"));
        COMPARE_EXACT(sale.value("SL"), quantity);
        COMPARE_EXACT(sale.value("DJ"), price);
        COMPARE_EXACT(sale.value("RT"), 17);
        COMPARE_EXACT(sale.value("ZK"), 100);
        QCOMPARE(sale.lines["CKBM"].asString(), QString("0101"));
    }

    // 4.200 kg at 12.30 are taxed at the default rate, on the delivery and at the counter; the
    // goods' own 13% never applies, also not when there is no default rate.
    void weighedLineTax_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("counter");
        QTest::addColumn<double>("defaultRate");
        QTest::addColumn<double>("tax");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            for (bool counter : {false, true}) {
                const QString k = QString(kind == db::SQLite ? "sqlite " : "pg ") + (counter ? "counter " : "delivery ");
                QTest::newRow(qPrintable(k + "17%")) << kind << counter << 17.0 << 8.78;
                QTest::newRow(qPrintable(k + "no default rate")) << kind << counter << 0.0 << 0.0;
            }
        }
    }
    void weighedLineTax()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, counter);
        QFETCH(double, defaultRate);
        QFETCH(double, tax);
        Sale sale(kind);
        addGoods(sale.set, "W1", {{"TM", "40678"}, {"RT", 13}});
        addStock(sale.set, "W1", "0101", 10, 3);
        sale.set.insert("GG_DZC", {{"CZTMBZ", "2"}, {"BMW", "2,5"}, {"SLW", "7,5"}, {"DJW", "12,4"}});
        sale.state.scaleLayout = LoadWeighedBarcodeLayout(sale.set.connection());
        DefaultTaxRate = defaultRate;
        sale.open();
        // The counter option is set here because the rules exist only after open(). It must make
        // no difference to the result.
        sale.rules->options.counter = counter;
        // Behind the code 40678 stand 04200, a weight of 4.200, and 1230, a price of 12.30 that
        // takes the place of the goods' price 10.
        const LineEntry entry = sale.scan("240678042001230");
        QVERIFY2(entry.ok(), qPrintable(entry.message));
        COMPARE_EXACT(sale.value("SL"), 4.2);
        COMPARE_EXACT(sale.value("DJ"), 12.3);
        COMPARE_EXACT(sale.value("RT"), defaultRate);
        // 4.2 x 12.3 = 51.66, and 17% of that is 8.7822, rounded to 8.78. HJ is the sum of both.
        COMPARE_EXACT(sale.value("JE"), 51.66);
        COMPARE_EXACT(sale.value("SE"), tax);
        COMPARE_EXACT(sale.value("HJ"), 51.66 + tax);
        COMPARE_EXACT(sale.header["ZSE"].asFloat(), tax);
    }

    // The price order: the promotional price takes no discount and no points; the customer's last
    // price wins over it; a department's price over the price column.
    void priceOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("promotion");
        QTest::addColumn<bool>("deptPrice");
        QTest::addColumn<bool>("lastPrice");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("flags"); // DZ JF
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "column")) << kind << false << false << false << 10.0 << "TT";
            QTest::newRow(qPrintable(k + "department")) << kind << false << true << false << 9.0 << "TT";
            // The promotional price also beats the department's 9, and it switches off both flags
            // the goods would give the line.
            QTest::newRow(qPrintable(k + "promotion")) << kind << true << true << false << 7.0 << "FF";
            // The last price wins while the promotion is still running, and the line keeps its
            // discount and points flags.
            QTest::newRow(qPrintable(k + "last sale")) << kind << true << true << true << 6.0 << "TT";
        }
    }
    void priceOrder()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, promotion);
        QFETCH(bool, deptPrice);
        QFETCH(bool, lastPrice);
        QFETCH(double, price);
        QFETCH(QString, flags);
        Sale sale(kind);
        addGoods(sale.set, "G1");
        addStock(sale.set, "G1", "0101", 10, 5);
        if (promotion) {
            // The department "%" makes the promotion hold for department 01 too; pointsOfSale
            // covers one that names its department.
            sale.set.insert("TJD_ZB", {{"ID", "T1"}, {"RQ", QDateTime(QDate(2026, 5, 1), QTime())}, {"BMBM", "%"}, {"SH", "T"},
                                       {"SSSJ1", QDateTime(QDate(2026, 5, 1), QTime())}, {"SSSJ2", QDateTime(QDate(2026, 7, 1), QTime())}});
            sale.set.insert("TJD_MX", {{"ID", "T1"}, {"XH", 1}, {"SPBM", "G1"}, {"LSJ", 7}});
        }
        if (deptPrice)
            sale.set.insert("SP_PRICE", {{"BMBM", Dept}, {"SPBM", "G1"}, {"LSJ", 9}});
        if (lastPrice) {
            // The earlier sale is an approved one to K1, the same customer the header gets below;
            // the last price is looked up by customer.
            sale.set.insert("XSD_ZB", {{"ID", "OLD"}, {"RQ", QDateTime(QDate(2026, 4, 1), QTime())}, {"DWBM", "K1"}, {"SH", "T"}});
            sale.set.insert("XSD_MX", {{"ID", "OLD"}, {"XH", 1}, {"SPBM", "G1"}, {"YJ", 6}, {"ZK", 100}, {"DJ", 6}, {"DJ_HS", 6}, {"RT", 0}});
        }
        sale.open();
        sale.header.edit();
        // Set before the goods are put on the line, since the price is settled at that moment.
        sale.header["DWBM"].setValue("K1");
        sale.header.post();
        sale.rules->options.lastPrice = lastPrice;
        QVERIFY(sale.put("G1").ok());
        COMPARE_EXACT(sale.value("DJ"), price);
        COMPARE_EXACT(sale.value("JE"), price);
        QCOMPARE(sale.lines["DZ"].asString() + sale.lines["JF"].asString(), flags);
        QCOMPARE(DiscountRefused(sale.lines), flags == "FF");
    }

    // Gifts of the same goods by quantity and by amount, of another goods; a deleted line takes
    // its same-goods gift with it.
    void giftPromotion_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("plan");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("giftGoods");
        QTest::addColumn<double>("giftQuantity");
        QTest::addColumn<double>("giftAmount");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            // 25 pieces contain the threshold of 10 twice, so two pieces are given at an amount of
            // 0.
            QTest::newRow(qPrintable(k + "1 per 10")) << kind << QVariantMap{{"MZSL", 10}, {"ZSSL", 1}} << 25.0 << "G1" << 2.0 << 0.0;
            // 23 x 10 = 230 contains 100 twice. The gift line then has no quantity and an amount
            // of -10.
            QTest::newRow(qPrintable(k + "5 off per 100")) << kind << QVariantMap{{"MZJE", 100}, {"ZSJE", 5}} << 23.0 << "G1" << 0.0 << -10.0;
            // Two full tens give 2 x 2 = 4 pieces of X, at an amount of 0 in spite of X's price of
            // 3.
            QTest::newRow(qPrintable(k + "other goods")) << kind << QVariantMap{{"MZSL", 10}, {"ZPBM", "X"}, {"ZPSL", 2}} << 25.0 << "X" << 4.0 << 0.0;
        }
    }
    void giftPromotion()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QVariantMap, plan);
        QFETCH(double, quantity);
        QFETCH(QString, giftGoods);
        QFETCH(double, giftQuantity);
        QFETCH(double, giftAmount);
        Sale sale(kind);
        addGoods(sale.set, "G1", {{"ZPCX", "01"}});
        addGoods(sale.set, "X", {{"LSJ", 3}});
        addStock(sale.set, "G1", "0101", 100, 5);
        addStock(sale.set, "X", "0102", 100, 2);
        addPlan(sale.set, "01", "0", plan);
        sale.open();
        QVERIFY(sale.put("G1").ok());
        setQuantity(sale, quantity);
        // This also puts the cursor on the gift line, which the next comparisons read.
        QVERIFY(sale.onLine(giftGoods, true));
        COMPARE_EXACT(sale.value("SL"), giftQuantity);
        COMPARE_EXACT(sale.value("JE"), giftAmount);
        COMPARE_EXACT(sale.value("HJ"), giftAmount);
        QCOMPARE(sale.lines.recordCount(), 2);
        // Only the money gift changes the total: 230 - 10 = 220, while the gifts in pieces leave
        // it at 250.
        COMPARE_EXACT(sale.header["ZJE"].asFloat(), quantity * 10 + giftAmount);

        QVERIFY(sale.onLine("G1"));
        setQuantity(sale, 9); // threshold no longer met
        // At 9 pieces the gift of the same goods disappears by itself, but a gift line of other
        // goods stays in the document.
        QCOMPARE(sale.onLine(giftGoods, true), giftGoods == "X");
        if (giftGoods == "X")
            return;
        setQuantity(sale, quantity);
        QVERIFY(sale.onLine("G1"));
        // Has to run while the line to be deleted is still current, as it removes the gift
        // belonging to it. That moves the cursor, so the goods line is looked up again before
        // remove.
        sale.rules->beforeDelete();
        QVERIFY(sale.onLine("G1"));
        sale.lines.remove();
        // Called after the removal, so that the header's totals are summed over the lines that
        // remain.
        sale.rules->recalcTotals(false);
        QVERIFY(sale.lines.isEmpty());
        COMPARE_EXACT(sale.header["ZJE"].asFloat(), 0);
    }

    // Repriced for another price column, the lines meet or miss a gift threshold at once.
    void repricingRunsTheGiftPromotion_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fromColumn");
        QTest::addColumn<QString>("toColumn");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "threshold met")) << kind << "PFJ" << "LSJ";
            QTest::newRow(qPrintable(k + "threshold missed")) << kind << "LSJ" << "PFJ";
        }
    }
    void repricingRunsTheGiftPromotion()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, fromColumn);
        QFETCH(QString, toColumn);
        Sale sale(kind);
        addGoods(sale.set, "G1", {{"ZPCX", "01"}, {"PFJ", 9}});
        addStock(sale.set, "G1", "0101", 100, 5);
        addPlan(sale.set, "01", "0", {{"MZJE", 100}, {"ZSJE", 5}});
        sale.state.priceColumn = fromColumn;
        sale.open();
        QVERIFY(sale.put("G1").ok());
        setQuantity(sale, 10);
        const bool metBefore = fromColumn == "LSJ"; // 10 x 10 reaches 100, 10 x 9 does not
        QCOMPARE(sale.onLine("G1", true), metBefore);

        sale.state.priceColumn = toColumn;
        // Reprices from the column now named in the state and runs the gift rule on the new
        // amounts; the totals are summed afterwards, with the gift line included.
        sale.rules->repriceLines();
        sale.rules->recalcTotals(false);
        QCOMPARE(sale.onLine("G1", true), !metBefore);
        if (!metBefore)
            COMPARE_EXACT(sale.value("JE"), -5);
        QCOMPARE(sale.lines.recordCount(), metBefore ? 1 : 2);
        // 10 x 9 = 90 without a gift, or 10 x 10 - 5 = 95 with one.
        COMPARE_EXACT(sale.header["ZJE"].asFloat(), metBefore ? 90 : 95);
    }

    // Tiered amount plans: the highest tier the plan's lines reach, summed over the plans.
    void amountPromotion_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("twoPlans");
        QTest::addColumn<double>("deduction");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            // 250 passes the tiers of 100 and 200. Only the higher one counts, giving 12 and not 5
            // + 12.
            QTest::newRow(qPrintable(k + "250")) << kind << 250.0 << false << 12.0;
            // Each plan is measured by its own lines, so 250 in each gives 12 + 12. Taken
            // together, the 500 would reach the tier of 300 and give 20.
            QTest::newRow(qPrintable(k + "250 twice")) << kind << 250.0 << true << 24.0;
            QTest::newRow(qPrintable(k + "90")) << kind << 90.0 << false << 0.0;
            // An amount equal to the threshold already reaches the tier.
            QTest::newRow(qPrintable(k + "300")) << kind << 300.0 << false << 20.0;
        }
    }
    void amountPromotion()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, amount);
        QFETCH(bool, twoPlans);
        QFETCH(double, deduction);
        Sale sale(kind);
        const QVariantMap tiers{{"JE1", 100}, {"ZS1", 5}, {"JE2", 200}, {"ZS2", 12}, {"JE3", 300}, {"ZS3", 20}};
        addPlan(sale.set, "11", "1", tiers);
        addPlan(sale.set, "12", "1", tiers);
        // At a price of 1 the quantity set below is also the line's amount.
        addGoods(sale.set, "A", {{"ZPCX", "11"}, {"LSJ", 1}});
        addGoods(sale.set, "B", {{"ZPCX", "12"}, {"LSJ", 1}});
        addStock(sale.set, "A", "0101", 1000, 0.5);
        addStock(sale.set, "B", "0101", 1000, 0.5);
        sale.open();
        sale.header.edit();
        sale.header["TJE"].setValue(3); // typed: replaced at the next line change
        sale.header.post();
        QVERIFY(sale.put("A").ok());
        setQuantity(sale, amount);
        if (twoPlans) {
            // The goods go onto the current line, so a second plan needs a fresh line first.
            AppendDeliveryLine(sale.lines, "S1");
            QVERIFY(sale.put("B").ok());
            setQuantity(sale, amount);
        }
        COMPARE_EXACT(sale.header["TJE"].asFloat(), deduction);
    }

    // A kit brings its components at its quantity times theirs, and changes them in place.
    void kitComponents_data() { testing::addKindRows(); }
    void kitComponents()
    {
        KV_FETCH_KIND(kind);
        Sale sale(kind);
        addGoods(sale.set, "K", {{"KB_FLAG", "T"}, {"LSJ", 50}});
        addGoods(sale.set, "A", {{"LSJ", 10}, {"RT", 13}});
        addGoods(sale.set, "B", {{"LSJ", 20}});
        for (const char *goods : {"K", "A", "B"})
            addStock(sale.set, goods, "0101", 100, 1);
        // The component with XH 2 is inserted first, so the order checked below must come from XH
        // and not from the order of the rows.
        sale.set.insert("SP_KB", {{"SPBM", "K"}, {"XH", 2}, {"KBBM", "B"}, {"KBSL", 1}});
        sale.set.insert("SP_KB", {{"SPBM", "K"}, {"XH", 1}, {"KBBM", "A"}, {"KBSL", 2}});
        sale.open();
        QVERIFY(sale.put("K").ok());
        // The second pass changes 3 kits to 4. The count staying at three lines shows that the
        // components are updated and not added again.
        for (double kits : {3.0, 4.0}) {
            QVERIFY(sale.onLine("K"));
            setQuantity(sale, kits);
            QCOMPARE(sale.lines.recordCount(), 3);
            sale.lines.setRecNo(2);
            // A component's SSSP names the kit it belongs to, so the first component reads A and
            // K.
            QCOMPARE(sale.lines["SPBM"].asString() + sale.lines["SSSP"].asString(), QString("AK"));
            // Each kit holds two of A: 3 kits give 6 pieces, and at 10 each an amount of 60.
            COMPARE_EXACT(sale.value("SL"), kits * 2);
            COMPARE_EXACT(sale.value("JE"), kits * 20);
            // A component keeps its goods' own tax rate, unlike a weighed line, which takes the
            // default rate.
            COMPARE_EXACT(sale.value("RT"), 13);
            sale.lines.setRecNo(3);
            QCOMPARE(sale.lines["SPBM"].asString(), QString("B"));
            COMPARE_EXACT(sale.value("SL"), kits);
            COMPARE_EXACT(sale.header["ZJE"].asFloat(), kits * 50 + kits * 20 + kits * 20); // kit and parts as written
        }
    }

    // Cost, margin, discount amount and saving of a line and the header's totals.
    void lineTotals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("discount");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "90%")) << kind << 90.0;
            QTest::newRow(qPrintable(k + "100%")) << kind << 100.0;
        }
    }
    void lineTotals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, discount);
        Sale sale(kind);
        sale.open();
        sale.state.linesLive = false; // the values as they stand, not recomputed
        sale.lines.edit();
        for (auto [field, value] : {std::pair{"SPBM", QVariant("G1")}, std::pair{"YJ", QVariant(100)}, std::pair{"SL", QVariant(2)},
                                    std::pair{"JE", QVariant(180)}, std::pair{"ZK", QVariant(discount)}, std::pair{"CBJJ", QVariant(55.5)},
                                    std::pair{"DJ_LSJ", QVariant(100)}, std::pair{"HJ", QVariant(180)}})
            sale.lines[field].setValue(value);
        sale.lines.post();
        // Switched on again only after the post, so the typed amounts reach recalcTotals
        // untouched.
        sale.state.linesLive = true;
        sale.rules->recalcTotals(false);
        // Cost is 2 x 55.5 = 111 and margin 180 - 111 = 69.
        COMPARE_EXACT(sale.value("XSCB"), 111);
        COMPARE_EXACT(sale.value("XSML"), 69);
        // A line at 100% has no discount amount at all: the field is null, not 0, although its
        // amount lies below the list price.
        QCOMPARE(sale.lines["ZKJE"].isNull(), discount == 100);
        if (discount != 100)
            COMPARE_EXACT(sale.value("ZKJE"), 20);
        // The saving is 2 x 100 - 180 = 20 at either discount rate, while the discount total ZZK
        // counts it only for the line sold at 90%.
        COMPARE_EXACT(sale.header["YHE"].asFloat(), 20);
        COMPARE_EXACT(sale.header["ZCB"].asFloat(), 111);
        COMPARE_EXACT(sale.header["ZML"].asFloat(), 69);
        COMPARE_EXACT(sale.header["ZZK"].asFloat(), discount == 100 ? 0 : 20);
        COMPARE_EXACT(sale.rules->totals().pointsBase, 0); // JF not set: earns nothing
    }

    // The points of a line's rule, and the base of lines without one.
    void points_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("margin");
        QTest::addColumn<double>("points");
        // The part before the dash is the rule's type, the part after it a number. Type 3 gives
        // that number as a percentage of the amount: 5% of 200 is 10.
        QTest::newRow("3-5 on 200") << "3-5" << 200.0 << 1.0 << 0.0 << 10.0;
        // Type 2 counts pieces and ignores the amount: 5 x 3 = 15.
        QTest::newRow("2-5 x 3") << "2-5" << 30.0 << 3.0 << 0.0 << 15.0;
        // The points keep their fraction, 9.5, within PointsDecimals.
        QTest::newRow("1-10 on 95") << "1-10" << 95.0 << 1.0 << 0.0 << 9.5;
        // Type 4 works from the margin of 55; the amount of 100 would have given 10.
        QTest::newRow("4-10 margin 55") << "4-10" << 100.0 << 1.0 << 55.0 << 5.5;
        // A rule that can't be read, in either part, earns 0 and raises no error.
        QTest::newRow("x-abc") << "x-abc" << 100.0 << 1.0 << 0.0 << 0.0;
        QTest::newRow("1-abc") << "1-abc" << 100.0 << 1.0 << 0.0 << 0.0;
        QTest::newRow("5-10: other type") << "5-10" << 100.0 << 1.0 << 0.0 << 0.0;
    }
    void points()
    {
        QFETCH(QString, rule);
        QFETCH(double, amount);
        QFETCH(double, quantity);
        QFETCH(double, margin);
        QFETCH(double, points);
        PointsDecimals = 2;
        COMPARE_EXACT(RulePoints(rule, amount, quantity, margin), points);
    }

    // The points walk: a rule line, a line without a rule, a promotion-priced line (no points).
    void pointsOfSale_data() { testing::addKindRows(); }
    void pointsOfSale()
    {
        KV_FETCH_KIND(kind);
        Sale sale(kind);
        addGoods(sale.set, "R", {{"JFGZ", "3-5"}, {"LSJ", 200}});
        addGoods(sale.set, "P", {{"LSJ", 200}});
        addGoods(sale.set, "Q", {{"LSJ", 50}});
        for (const char *goods : {"R", "P", "Q"})
            addStock(sale.set, goods, "0101", 10, 1);
        sale.set.insert("TJD_ZB", {{"ID", "T1"}, {"RQ", QDateTime(QDate(2026, 5, 1), QTime())}, {"BMBM", Dept}, {"SH", "T"},
                                   {"SSSJ1", QDateTime(QDate(2026, 5, 1), QTime())}, {"SSSJ2", QDateTime(QDate(2026, 7, 1), QTime())}});
        sale.set.insert("TJD_MX", {{"ID", "T1"}, {"XH", 1}, {"SPBM", "Q"}, {"LSJ", 40}});
        sale.open();
        for (const char *goods : {"R", "P", "Q"}) {
            // The first goods go onto the empty line that open() left; the others need a line of
            // their own.
            if (QString(goods) != "R")
                AppendDeliveryLine(sale.lines, "S1");
            QVERIFY(sale.put(goods).ok());
        }
        // Each line feeds a different total: R earns 5% of 200 = 10 by its rule, P adds its 200 to
        // the points base, and Q's promotional 40 counts only as amount without discount.
        COMPARE_EXACT(sale.rules->totals().rulePoints, 10);
        COMPARE_EXACT(sale.rules->totals().pointsBase, 200);
        COMPARE_EXACT(sale.rules->totals().nonDiscountAmount, 40);
        YuanPerPoint = 10;
        // The base earns 200 / 10 = 20, and the 10 rule points come on top. Double points, the
        // last argument, double the whole sum and not just the base.
        COMPARE_EXACT(SalePoints(sale.rules->totals(), 0, 0, false), 30);
        COMPARE_EXACT(SalePoints(sale.rules->totals(), 0, 0, true), 60);
    }
};

QTEST_MAIN(TestDeliveryLines)
#include "tst_deliverylines.moc"
