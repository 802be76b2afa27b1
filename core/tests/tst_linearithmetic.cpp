/*
 * Checks how a document line's prices, discount, tax and amounts follow from the field that was
 * edited, how a quantity splits into packs and loose units, and how prices and bin numbers are
 * looked up. The calculations run on an in-memory line: makeLine fills it, one function changes it
 * and verifyValues compares the fields that matter. The lookups instead insert their own rows into
 * an AccountSet, with the database kind as test data. Decimals and price rules are globals that
 * several tests change, so init sets them back before each test function and each of its data
 * rows.
 */
#include "core/LineArithmetic.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"

#include <QtTest>
#include <memory>

namespace {

using Values = QVariantMap;

// Numeric fields that makeLine creates; a field used in the test data has to be listed here. As
// the cases below show, DJ is YJ times ZK percent, a price ending in _HS is the plain one raised
// by RT percent, and HJ is JE plus SE.
const QStringList LineNumbers = {"SL", "MJSL", "JS", "SS", "YJ", "YJ_HS", "ZK", "DJ", "DJ_HS", "RT",
                                 "JE", "SE", "HJ", "YDSL", "WDSL", "WFSL"};

// A priced document line in memory, all numbers 0 unless given.
std::unique_ptr<db::Dataset> makeLine(const Values &values)
{
    auto line = std::make_unique<db::Dataset>();
    line->addField("SPBM", db::FieldType::String, 30);
    line->addField("ZP", db::FieldType::String, 1);
    for (const QString &name : LineNumbers)
        line->addField(name, db::FieldType::Float, 0, 4);
    line->createDataset();
    line->append();
    for (const QString &name : LineNumbers)
        (*line)[name].setValue(0.0);
    // Applied after the zeros so that the given values win. SPBM and ZP get a value only if the
    // caller passes one.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        (*line)[it.key()].setValue(it.value());
    line->post();
    return line;
}

// Compares without a tolerance, so a result has to be the very double that the literal in the test
// data gives; an unrounded product can miss it in the last digit, which is why the message prints
// 17 digits. Fields that aren't named in expected go unchecked. A mismatch returns from this
// helper only, so the calling test is marked failed but runs on.
void verifyValues(db::Dataset &line, const Values &expected)
{
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        QVERIFY2(line[it.key()].asFloat() == it.value().toDouble(),
                 qPrintable(QString("%1 is %2, expected %3").arg(it.key(), QString::number(line[it.key()].asFloat(), 'g', 17),
                                                                  it.value().toString())));
}

// Writes the globals that the calculations read: two decimals throughout, and DJ as the driving
// field for both sides.
void useDefaultSettings()
{
    PriceDecimals = 2;
    QtyDecimals = 2;
    SalesAmountDecimals = 2;
    PurchasePriceRule = SalePriceRule = "DJ";
}

// Stores a header and one line for product G1, joined by the ID; kind is the prefix of both table
// names. The prices follow from listPrice with 90 percent and 13 percent tax: 20 gives YJ_HS 22.6,
// DJ 18 and DJ_HS 20.34. RoundStored removes the binary remainder of the products, so the exact
// comparison can succeed later.
void addPricedDocument(testing::AccountSet &set, const QString &kind, const QString &id, const QDate &date, const QString &partner,
                       const QString &approved, double listPrice)
{
    set.insert(kind + "_ZB", {{"ID", id}, {"RQ", date}, {"DWBM", partner}, {"SH", approved}});
    set.insert(kind + "_MX", {{"ID", id}, {"XH", 1}, {"SPBM", "G1"}, {"YJ", listPrice}, {"YJ_HS", RoundStored(listPrice * 1.13)},
                              {"DJ", RoundStored(listPrice * 0.9)}, {"DJ_HS", RoundStored(listPrice * 0.9 * 1.13)}, {"ZK", 90}, {"RT", 13}});
}

// Data rows for each database kind in turn.
template <typename AddCases>
void forEachKind(AddCases addCases)
{
    // The kind is passed as an int to match the type of the data column. The prefix keeps the row
    // names of the two kinds apart in the test output.
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        addCases(kind, QString(kind == db::SQLite ? "sqlite: " : "postgresql: "));
}

} // namespace

class TestLineArithmetic : public QObject {
    Q_OBJECT
private slots:
    void init() { useDefaultSettings(); }

    // Each start already holds the new value of the edited field, just as a line does when its
    // change handler runs. Where a row expects a field to keep its value, that field is listed in
    // expected too.
    void calcDocLine_data()
    {
        QTest::addColumn<Values>("start");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("salesDecimals");
        QTest::addColumn<Values>("expected");
        const int sales = int(LineSide::Sales), purchase = int(LineSide::Purchase);
        // 100 at 90 percent is 90, and 13 percent tax makes it 101.7. Three units give 270 and
        // 305.1, and the tax of 35.1 is the difference between the two.
        QTest::newRow("list price") << Values{{"YJ", 100}, {"ZK", 90}, {"RT", 13}, {"SL", 3}} << "YJ" << sales << 2
                                    << Values{{"YJ_HS", 113}, {"DJ", 90}, {"DJ_HS", 101.7}, {"JE", 270}, {"HJ", 305.1}, {"SE", 35.1}};
        // With a list price present, an edited DJ changes the discount and not the list price: 80
        // of 100 replaces the 90 percent by 80.
        QTest::newRow("unit price gives the discount")
            << Values{{"YJ", 100}, {"YJ_HS", 113}, {"ZK", 90}, {"RT", 13}, {"SL", 3}, {"DJ", 80}} << "DJ" << sales << 2
            << Values{{"DJ_HS", 90.4}, {"ZK", 80}, {"YJ", 100}, {"YJ_HS", 113}, {"JE", 240}, {"HJ", 271.2}, {"SE", 31.2}};
        // Without a list price the calculation turns round and uses the discount to find it: 80 /
        // 0.80 = 100.
        QTest::newRow("unit price without list price gives the list price")
            << Values{{"ZK", 80}, {"RT", 13}, {"SL", 1}, {"DJ", 80}} << "DJ" << sales << 2
            << Values{{"YJ", 100}, {"YJ_HS", 113}, {"DJ_HS", 90.4}, {"ZK", 80}};
        // With a discount of 0 there is nothing to divide by, so the list price stays 0 and only
        // the price with tax and the amounts are filled.
        QTest::newRow("unit price without list price or discount") << Values{{"SL", 1}, {"DJ", 5}} << "DJ" << sales << 2
                                                                   << Values{{"YJ", 0}, {"YJ_HS", 0}, {"DJ_HS", 5}, {"ZK", 0}, {"JE", 5}};
        // Starts from the price with tax and works back: 113 / 1.13 = 100, and 113 at 90 percent
        // is 101.7.
        QTest::newRow("list price with tax") << Values{{"ZK", 90}, {"RT", 13}, {"SL", 2}, {"YJ_HS", 113}} << "YJ_HS" << sales << 2
                                             << Values{{"YJ", 100}, {"DJ_HS", 101.7}, {"DJ", 90}, {"JE", 180}, {"HJ", 203.4}, {"SE", 23.4}};
        // The discount comes from the two prices with tax, 90.4 / 113 = 80 percent.
        QTest::newRow("unit price with tax gives the discount")
            << Values{{"YJ_HS", 113}, {"ZK", 100}, {"RT", 13}, {"SL", 1}, {"DJ_HS", 90.4}} << "DJ_HS" << sales << 2
            << Values{{"DJ", 80}, {"ZK", 80}, {"YJ", 100}, {"YJ_HS", 113}};
        QTest::newRow("unit price with tax without list price")
            << Values{{"ZK", 80}, {"RT", 13}, {"SL", 1}, {"DJ_HS", 90.4}} << "DJ_HS" << sales << 2
            << Values{{"DJ", 80}, {"YJ_HS", 113}, {"YJ", 100}, {"ZK", 80}};
        QTest::newRow("discount") << Values{{"YJ", 100}, {"RT", 13}, {"SL", 2}, {"ZK", 75}} << "ZK" << sales << 2
                                  << Values{{"DJ", 75}, {"DJ_HS", 84.75}, {"JE", 150}, {"HJ", 169.5}, {"SE", 19.5}};
        // A new rate leaves the prices before tax alone and moves only those with tax: 100 becomes
        // 106 and 90 becomes 95.4.
        QTest::newRow("tax rate") << Values{{"YJ", 100}, {"DJ", 90}, {"SL", 1}, {"RT", 6}} << "RT" << sales << 2
                                  << Values{{"YJ_HS", 106}, {"DJ_HS", 95.4}, {"JE", 90}, {"HJ", 95.4}, {"SE", 5.4}};
        // The total is divided back into prices: 339 / 3 = 113 with tax, 113 / 1.13 = 100 before
        // it.
        QTest::newRow("total with tax") << Values{{"SL", 3}, {"RT", 13}, {"ZK", 100}, {"HJ", 339}} << "HJ" << sales << 2
                                        << Values{{"DJ_HS", 113}, {"DJ", 100}, {"YJ_HS", 113}, {"YJ", 100}, {"JE", 300}, {"SE", 39}, {"HJ", 339}};
        // There is no quantity to divide by, so the unit price stays at 113 and only the total is
        // split: 50 / 1.13 rounds to 44.25, and the tax is the remainder, 5.75.
        QTest::newRow("total with tax and no quantity keeps the unit price")
            << Values{{"RT", 13}, {"ZK", 100}, {"DJ_HS", 113}, {"HJ", 50}} << "HJ" << sales << 2
            << Values{{"DJ_HS", 113}, {"DJ", 100}, {"JE", 44.25}, {"SE", 5.75}, {"HJ", 50}};
        // The amount may differ from price times quantity, here 25 against 20. Only the total
        // follows, 25 + 2.6 = 27.6.
        QTest::newRow("amount edited keeps the prices")
            << Values{{"DJ", 10}, {"DJ_HS", 11.3}, {"SL", 2}, {"JE", 25}, {"SE", 2.6}} << "JE" << sales << 2
            << Values{{"HJ", 27.6}, {"JE", 25}, {"DJ", 10}, {"DJ_HS", 11.3}};
        QTest::newRow("tax edited") << Values{{"DJ", 10}, {"DJ_HS", 11.3}, {"SL", 2}, {"JE", 20}, {"SE", 3}} << "SE" << purchase << 2
                                    << Values{{"HJ", 23}, {"SE", 3}};
        // 3 times 1.005 is 3.015, which has to round to 3.02. As a double 1.005 lies slightly
        // below its decimal value, so rounding the raw binary product would give 3.01.
        QTest::newRow("quantity: amounts decimal-exact") << Values{{"DJ", 1.005}, {"DJ_HS", 1.005}, {"SL", 3}} << "SL" << sales << 2
                                                         << Values{{"JE", 3.02}, {"HJ", 3.02}, {"SE", 0}};
        // ZP "T" on the sales side clears amounts that the line already had, while its prices
        // stay. The same mark on the purchase side, in the next row, has no such effect.
        QTest::newRow("gift sale has no amounts")
            << Values{{"ZP", "T"}, {"DJ", 10}, {"DJ_HS", 11.3}, {"SL", 2}, {"JE", 5}, {"SE", 1}, {"HJ", 6}} << "SL" << sales << 2
            << Values{{"JE", 0}, {"SE", 0}, {"HJ", 0}};
        QTest::newRow("gift purchase is priced") << Values{{"ZP", "T"}, {"DJ", 10}, {"DJ_HS", 11.3}, {"SL", 2}} << "SL" << purchase << 2
                                                 << Values{{"JE", 20}, {"HJ", 22.6}, {"SE", 2.6}};
        // Each amount is rounded by itself, 7.5 to 8 and 8.49 to 8, and the tax is the difference
        // of the rounded amounts, so it becomes 0.
        QTest::newRow("sales amounts in yuan") << Values{{"DJ", 2.5}, {"DJ_HS", 2.83}, {"SL", 3}} << "SL" << sales << 0
                                               << Values{{"JE", 8}, {"HJ", 8}, {"SE", 0}};
        QTest::newRow("purchase amounts in fen whatever the sales setting")
            << Values{{"DJ", 2.5}, {"DJ_HS", 2.83}, {"SL", 3}} << "SL" << purchase << 0 << Values{{"JE", 7.5}, {"HJ", 8.49}, {"SE", 0.99}};
        // SL_DH isn't a field of the line but a name for the quantity edit of an order. Besides
        // the amounts it keeps the open quantity: 10 - 3.3 = 6.7. SL_XD in the next row does the
        // same for WFSL.
        QTest::newRow("purchase order quantity") << Values{{"SL", 10}, {"YDSL", 3.3}, {"DJ", 2}, {"DJ_HS", 2}} << "SL_DH" << purchase << 2
                                                 << Values{{"WDSL", 6.7}, {"JE", 20}};
        QTest::newRow("sales order quantity") << Values{{"SL", 4}, {"DJ", 2}, {"DJ_HS", 2}} << "SL_XD" << sales << 2
                                              << Values{{"WFSL", 4}, {"JE", 8}};
    }
    void calcDocLine()
    {
        QFETCH(Values, start);
        QFETCH(QString, field);
        QFETCH(int, side);
        QFETCH(int, salesDecimals);
        QFETCH(Values, expected);
        // Replaces the value that init has just set; the next data row starts from the default
        // again.
        SalesAmountDecimals = salesDecimals;
        ui::ScriptedUi ui;
        auto line = makeLine(start);
        // The guard has to be on for the call to do anything, and it must be on again afterwards
        // or the next edit would be ignored.
        bool guard = true;
        CalcDocLine(field, *line, guard, LineSide(side));
        QVERIFY(guard);
        verifyValues(*line, expected);
        // None of these cases goes out of range, so no message may have been shown.
        QVERIFY(ui.shown().isEmpty());
    }

    // A guard that is off means a calculation is already running. The call must then leave the
    // line alone and must not switch the guard on, because that is left to the outer call.
    void calcDocLineDoesNothingWhileGuardIsOff()
    {
        auto line = makeLine({{"YJ", 100}, {"ZK", 90}, {"SL", 3}});
        bool guard = false;
        CalcDocLine("YJ", *line, guard, LineSide::Sales);
        QVERIFY(!guard);
        verifyValues(*line, {{"DJ", 0}, {"JE", 0}});
    }

    // The window's field-change handlers call it for every field it writes; only the edit itself runs.
    void calcDocLineIgnoresItsOwnWrites()
    {
        auto line = makeLine({{"ZK", 90}, {"RT", 13}, {"SL", 3}});
        bool guard = true;
        int runs = 0;
        for (const char *name : {"YJ", "YJ_HS", "ZK", "DJ", "DJ_HS", "RT", "SL", "JE", "SE", "HJ"})
            line->fieldInfo(line->fieldIndex(name)).onChange = [&, name](db::Field &) {
                // Read before the call, since CalcDocLine itself switches the guard off. Every
                // field written by the calculation comes through here again with the guard off and
                // isn't counted, which leaves the one run for YJ.
                runs += guard ? 1 : 0;
                CalcDocLine(name, *line, guard, LineSide::Sales);
            };
        (*line)["YJ"].setValue(100.0);
        QCOMPARE(runs, 1);
        verifyValues(*line, {{"YJ_HS", 113}, {"DJ", 90}, {"DJ_HS", 101.7}, {"JE", 270}, {"HJ", 305.1}, {"SE", 35.1}});
    }

    // With no tax and a discount of 100, YJ_HS and DJ both come out at 9e10 and are refused. Each
    // is stored as 0 with a message of its own, in the order of calculation, and what follows is
    // worked out from those zeros.
    void calcDocLineStoresZeroOutOfRange()
    {
        ui::ScriptedUi ui;
        auto line = makeLine({{"YJ", 9e10}, {"ZK", 100}, {"SL", 1}});
        bool guard = true;
        CalcDocLine("YJ", *line, guard, LineSide::Purchase);
        verifyValues(*line, {{"YJ_HS", 0}, {"DJ", 0}, {"DJ_HS", 0}, {"JE", 0}});
        QCOMPARE(ui.texts().value(0), QString("[含税原价]的值[90000000000]超出允许范围！"));
        QCOMPARE(ui.texts().value(1), QString("[单价]的值[90000000000]超出允许范围！"));
    }

    // taxRate and discount matter only where setDiscountAndTax is true. The other rows pass 0 for
    // both and work with the RT and ZK already in the line.
    void applyPriceRule_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("drivingField"); // the price rule setting of the rule's side
        QTest::addColumn<bool>("setDiscountAndTax");
        QTest::addColumn<double>("taxRate");
        QTest::addColumn<double>("discount");
        QTest::addColumn<Values>("start");
        QTest::addColumn<Values>("expected");
        // DJ drives, so 80 is kept and the discount of 100 is replaced by 80 / 100 = 80 percent.
        QTest::newRow("purchase from the unit price")
            << "JJ" << "DJ" << false << 0.0 << 0.0 << Values{{"YJ", 100}, {"DJ", 80}, {"RT", 13}, {"SL", 2}, {"ZK", 100}}
            << Values{{"DJ_HS", 90.4}, {"ZK", 80}, {"YJ_HS", 113}, {"JE", 160}, {"HJ", 180.8}, {"SE", 20.8}};
        // Discount and tax are written into the line before the prices are worked out, so 100
        // gives 90 and 101.7 although the line started with neither.
        QTest::newRow("purchase from the list price, discount and tax set")
            << "JJ" << "YJ" << true << 13.0 << 90.0 << Values{{"YJ", 100}, {"SL", 1}}
            << Values{{"ZK", 90}, {"RT", 13}, {"YJ_HS", 113}, {"DJ", 90}, {"DJ_HS", 101.7}, {"JE", 90}, {"HJ", 101.7}};
        // A rate of 0 means "not given": RT stays at 6 and 90 becomes 95.4.
        QTest::newRow("no tax rate keeps the line's") << "ZK" << "" << true << 0.0 << 90.0 << Values{{"YJ", 100}, {"RT", 6}, {"SL", 1}}
                                                      << Values{{"RT", 6}, {"ZK", 90}, {"DJ", 90}, {"DJ_HS", 95.4}};
        // The price is always recalculated from YJ and ZK, 50 at 80 percent = 40, and the 1 that
        // stood in DJ is lost.
        QTest::newRow("header discount") << "ZK" << "" << false << 0.0 << 0.0 << Values{{"YJ", 50}, {"ZK", 80}, {"SL", 1}, {"DJ", 1}}
                                         << Values{{"DJ", 40}, {"DJ_HS", 40}, {"JE", 40}};
        // A ZK of 0 counts as "no discount" and not as a price of 0, so DJ stays at 45 and only
        // the amounts follow, 2 times 45 = 90.
        QTest::newRow("no discount keeps the prices") << "ZK_XS" << "" << false << 0.0 << 0.0
                                                      << Values{{"YJ", 50}, {"DJ", 45}, {"DJ_HS", 45}, {"SL", 2}}
                                                      << Values{{"DJ", 45}, {"DJ_HS", 45}, {"JE", 90}};
        // The prices are still worked out for a gift, 11.3 / 1.13 = 10; only its amounts are 0.
        QTest::newRow("sale from the unit price with tax, gift")
            << "SJ" << "DJ_HS" << false << 0.0 << 0.0 << Values{{"ZK", 100}, {"RT", 13}, {"DJ_HS", 11.3}, {"SL", 2}, {"ZP", "T"}}
            << Values{{"DJ", 10}, {"YJ_HS", 11.3}, {"YJ", 10}, {"JE", 0}, {"HJ", 0}, {"SE", 0}};
        QTest::newRow("purchase gift is priced") << "JJ" << "DJ" << false << 0.0 << 0.0
                                                 << Values{{"ZP", "T"}, {"YJ", 10}, {"DJ", 10}, {"SL", 1}, {"ZK", 100}}
                                                 << Values{{"JE", 10}, {"HJ", 10}};
    }
    void applyPriceRule()
    {
        QFETCH(QString, rule);
        QFETCH(QString, drivingField);
        QFETCH(bool, setDiscountAndTax);
        QFETCH(double, taxRate);
        QFETCH(double, discount);
        QFETCH(Values, start);
        QFETCH(Values, expected);
        (rule == "SJ" ? SalePriceRule : PurchasePriceRule) = drivingField;
        auto line = makeLine(start);
        // The setting was chosen just above by the rule: SJ reads the sales one, while all the
        // other rules in the data go with the purchase one.
        ApplyPriceRule(rule, *line, setDiscountAndTax, taxRate, discount);
        verifyValues(*line, expected);
    }

    void syncPackQuantities_data()
    {
        QTest::addColumn<Values>("start");
        QTest::addColumn<QString>("field");
        QTest::addColumn<Values>("expected");
        // 30 / 12 gives 2 whole packs, and 30 - 24 = 6 loose units remain.
        QTest::newRow("quantity to packs") << Values{{"MJSL", 12}, {"SL", 30}} << "SL" << Values{{"JS", 2}, {"SS", 6}, {"SL", 30}};
        // Editing the packs drops the 4 loose units: the quantity is 3 times 12 = 36 and not 40.
        QTest::newRow("packs to quantity") << Values{{"MJSL", 12}, {"JS", 3}, {"SS", 4}} << "JS" << Values{{"SL", 36}, {"SS", 0}};
        // Editing the loose units keeps the packs, 3 times 12 + 5 = 41.
        QTest::newRow("loose units to quantity") << Values{{"MJSL", 12}, {"JS", 3}, {"SS", 5}} << "SS" << Values{{"SL", 41}, {"JS", 3}};
        // Without a pack size the whole quantity counts as loose units. In the next row an edit of
        // the packs has nothing to multiply by and leaves the quantity alone.
        QTest::newRow("no pack size") << Values{{"SL", 7}} << "SL" << Values{{"JS", 0}, {"SS", 7}};
        QTest::newRow("packs without pack size change nothing") << Values{{"SL", 7}, {"JS", 3}} << "JS" << Values{{"SL", 7}, {"JS", 3}};
        // 30.5 leaves 6.5 after two packs, but SS takes only the whole 6. The half is kept in SL
        // alone, which is why SL must not be rebuilt from the other two.
        QTest::newRow("fraction stays in the quantity") << Values{{"MJSL", 12}, {"SL", 30.5}} << "SL"
                                                        << Values{{"JS", 2}, {"SS", 6}, {"SL", 30.5}};
        // In binary 1.2 / 0.4 comes out just below 3, so cutting off the raw quotient would give 2
        // packs and a false remainder.
        QTest::newRow("decimal-exact packs") << Values{{"MJSL", 0.4}, {"SL", 1.2}} << "SL" << Values{{"JS", 3}, {"SS", 0}};
        // Packs are cut towards zero and both parts keep the sign: -24 and -6, not -36 and +6.
        QTest::newRow("returned quantity") << Values{{"MJSL", 12}, {"SL", -30}} << "SL" << Values{{"JS", -2}, {"SS", -6}};
        // 3 times 0.333 = 0.999 is rounded to the two quantity decimals and gives 1.
        QTest::newRow("quantity at its decimals") << Values{{"MJSL", 0.333}, {"JS", 3}} << "JS" << Values{{"SL", 1}};
    }
    void syncPackQuantities()
    {
        QFETCH(Values, start);
        QFETCH(QString, field);
        QFETCH(Values, expected);
        auto line = makeLine(start);
        SyncPackQuantities(field, *line);
        verifyValues(*line, expected);
    }

    // With the window's handlers on all three fields, the packs that follow a quantity must not
    // write a whole-pack quantity back over it.
    void syncPackQuantitiesIgnoresItsOwnWrites()
    {
        auto line = makeLine({{"MJSL", 12}});
        for (const char *name : {"SL", "JS", "SS"})
            line->fieldInfo(line->fieldIndex(name)).onChange = [&, name](db::Field &) { SyncPackQuantities(name, *line); };
        (*line)["SL"].setValue(30.0);
        // If the handler of JS ran for its own write, SL would fall back to 2 times 12 = 24.
        verifyValues(*line, {{"SL", 30}, {"JS", 2}, {"SS", 6}});
        (*line)["JS"].setValue(4.0);
        // An edit made afterwards must work again: 4 times 12 = 48, with the loose units reset to
        // 0.
        verifyValues(*line, {{"SL", 48}, {"JS", 4}, {"SS", 0}});
    }

    // A known name wins over the default: the member row passes LSJ and still gets HYJ. The
    // default counts only for an unknown name, and LSJ is the last resort.
    void priceFieldOfName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("defaultField");
        QTest::addColumn<QString>("field");
        QTest::newRow("cost") << "成本价" << "" << "CBJJ";
        QTest::newRow("wholesale") << "批发价" << "" << "PFJ";
        QTest::newRow("member") << "会员价" << "LSJ" << "HYJ";
        QTest::newRow("price three") << "售价三" << "" << "P3";
        QTest::newRow("price five") << "售价五" << "" << "P5";
        QTest::newRow("unknown name, default") << "特价" << "HYJ" << "HYJ";
        QTest::newRow("unknown name, no default") << "" << "" << "LSJ";
    }
    void priceFieldOfName()
    {
        QFETCH(QString, name);
        QFETCH(QString, defaultField);
        QFETCH(QString, field);
        QCOMPARE(PriceFieldOfName(name, defaultField), field);
    }

    // The flag puts the cost price at the front and leaves the order of the others unchanged.
    void priceTypeNames()
    {
        QCOMPARE(PriceTypeNames(false), QString("批发价,零售价,会员价,售价一,售价二,售价三,售价四,售价五"));
        QCOMPARE(PriceTypeNames(true), QString("成本价,批发价,零售价,会员价,售价一,售价二,售价三,售价四,售价五"));
    }

    // The document name serves both as the table prefix for the inserted rows and as the choice
    // between the purchase and the sales side.
    void lastPrice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("document");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "purchase")) << kind << "RKD";
            QTest::newRow(qPrintable(prefix + "sale")) << kind << "XSD";
        });
    }
    void lastPrice()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, document);
        testing::AccountSet set(kind);
        const bool purchase = document == "RKD";
        const auto lookup = purchase ? LastPurchasePrice : LastSalePrice;
        // A reference to the global, so the assignment near the end changes the setting that the
        // lookup reads. It has to belong to the same side as the lookup.
        QString &rule = purchase ? PurchasePriceRule : SalePriceRule;
        db::Dataset header;
        header.addField("DWBM", db::FieldType::String, 15);
        header.createDataset();
        header.append();
        header["DWBM"].setValue("P1");
        header.post();
        // DJ starts at 1 so that the first lookup, which finds nothing, can be seen to return 0
        // without writing to the line.
        auto line = makeLine({{"DJ", 1}});
        line->edit();
        (*line)["SPBM"].setValue("G1");
        line->post();

        QCOMPARE(lookup(header, *line, set.connection()), 0.0);
        verifyValues(*line, {{"DJ", 1}, {"YJ", 0}});

        // D2 has to win: D1 is older, D3 is newer but not approved, and D4 is approved and the
        // newest but belongs to another partner.
        addPricedDocument(set, document, "D1", QDate(2026, 3, 1), "P1", "T", 10);
        addPricedDocument(set, document, "D2", QDate(2026, 3, 5), "P1", "T", 20); // the newest approved one
        addPricedDocument(set, document, "D3", QDate(2026, 3, 9), "P1", "F", 30);
        addPricedDocument(set, document, "D4", QDate(2026, 3, 10), "P2", "T", 40);
        QCOMPARE(lookup(header, *line, set.connection()), 18.0);
        // The lookup also copies the prices, discount and tax rate of the found document into the
        // line; the DJ of 1 is replaced by 18.
        verifyValues(*line, {{"YJ", 20}, {"YJ_HS", 22.6}, {"ZK", 90}, {"DJ", 18}, {"DJ_HS", 20.34}, {"RT", 13}});
        rule = "YJ_HS";
        // Same document, other rule: the returned value is the field that the price rule names,
        // here YJ_HS.
        QCOMPARE(lookup(header, *line, set.connection()), 22.6);
    }

    void promotionPrice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("price");
        forEachKind([](int kind, const QString &prefix) {
            const QDate inMarch(2026, 3, 15);
            // Department 01 has no valid promotion of its own, but T1 belongs to 0101 beneath it.
            // Its price of 8 goes before the 9 that T2 offers to all.
            QTest::newRow(qPrintable(prefix + "sub-department before all departments")) << kind << "01" << inMarch << "LSJ" << 8.0;
            // The same promotion T1, whose HYJ was inserted as 8 - 0.5 = 7.5.
            QTest::newRow(qPrintable(prefix + "other price field")) << kind << "01" << inMarch << "HYJ" << 7.5;
            QTest::newRow(qPrintable(prefix + "own department")) << kind << "02" << inMarch << "LSJ" << 7.0;
            // No promotion names 03, so T2 with its "%" applies.
            QTest::newRow(qPrintable(prefix + "all departments")) << kind << "03" << inMarch << "LSJ" << 9.0;
            // The end date belongs to the period.
            QTest::newRow(qPrintable(prefix + "last day of the period")) << kind << "01" << QDate(2026, 3, 31) << "LSJ" << 8.0;
            QTest::newRow(qPrintable(prefix + "outside every period")) << kind << "01" << QDate(2026, 5, 1) << "LSJ" << 0.0;
            // Anything other than a plain field name gives 0, the same result as no promotion.
            QTest::newRow(qPrintable(prefix + "field name with SQL")) << kind << "01" << inMarch << "LSJ from BM_SP--" << 0.0;
        });
    }
    void promotionPrice()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dept);
        QFETCH(QDate, date);
        QFETCH(QString, field);
        QFETCH(double, price);
        testing::AccountSet set(kind);
        struct Promotion {
            const char *id, *dept, *approved;
            QDate date, from, to;
            double price;
        };
        const QDate march1(2026, 3, 1), march31(2026, 3, 31);
        // T4 and T5 are there to be passed over in March: both name department 01 directly, with
        // later dates and lower prices than T1, but T4 isn't approved and T5 starts in April.
        const Promotion promotions[] = {
            {"T1", "0101", "T", QDate(2026, 2, 20), march1, march31, 8},
            {"T2", "%", "T", QDate(2026, 2, 10), march1, march31, 9},
            {"T3", "02", "T", QDate(2026, 2, 25), march1, march31, 7},
            {"T4", "01", "F", QDate(2026, 2, 28), march1, march31, 6},
            {"T5", "01", "T", QDate(2026, 2, 27), QDate(2026, 4, 1), QDate(2026, 4, 30), 5},
        };
        for (const Promotion &p : promotions) {
            set.insert("TJD_ZB", {{"ID", p.id}, {"RQ", p.date}, {"BMBM", p.dept}, {"SSSJ1", p.from}, {"SSSJ2", p.to}, {"SH", p.approved}});
            set.insert("TJD_MX", {{"ID", p.id}, {"XH", 1}, {"SPBM", "G1"}, {"LSJ", p.price}, {"HYJ", p.price - 0.5}});
        }
        QCOMPARE(PromotionPrice(dept, "G1", field, date, set.connection()), price);
        QCOMPARE(PromotionPrice(dept, "G2", "LSJ", date, set.connection()), 0.0);
    }

    void goodsLookups_data()
    {
        testing::addKindRows();
    }
    // Each lookup is tried with a key that exists and one that doesn't. A missing price comes back
    // as 0, a missing bin number as the default passed in.
    void goodsLookups()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.insert("BM_SP", {{"BM", "G1"}, {"JJ", 5.5}, {"MJSL", 12}});
        set.insert("BM_SP", {{"BM", "G2"}, {"MJSL", 0}});
        set.insert("SP_PRICE", {{"BMBM", "01"}, {"SPBM", "G1"}, {"LSJ", 12}});
        set.insert("SP_HWBH", {{"BMBM", "01"}, {"CKBM", "0101"}, {"SPBM", "G1"}, {"HWBH", "A-01"}});
        set.insert("SP_HWBH", {{"BMBM", "01"}, {"CKBM", "0102"}, {"SPBM", "G1"}, {"HWBH", ""}});
        db::Connection &c = set.connection();

        QCOMPARE(ProductFieldValue("JJ", "G1", c), 5.5);
        QCOMPARE(ProductFieldValue("JJ", "G9", c), 0.0);
        QCOMPARE(DeptPrice("01", "G1", "LSJ", c), 12.0);
        QCOMPARE(DeptPrice("02", "G1", "LSJ", c), 0.0);
        QCOMPARE(BinNumber("01", "0101", "G1", "Z-9", c), QString("A-01"));
        // 0102 has a row without a usable number and 0103 has no row at all; both must fall back
        // to Z-9.
        QCOMPARE(BinNumber("01", "0102", "G1", "Z-9", c), QString("Z-9"));
        QCOMPARE(BinNumber("01", "0103", "G1", "Z-9", c), QString("Z-9"));

        auto line = makeLine({{"SL", 30.5}});
        line->edit();
        (*line)["SPBM"].setValue("G1");
        // The pack size comes from the product's row in BM_SP, since the line's own MJSL is 0
        // here. 30.5 gives 2 packs of 12 and 6.5 loose: the fraction is kept, while
        // SyncPackQuantities would store 6.
        const PackSplit packs = SplitIntoPacks(*line, c);
        QCOMPARE(packs.whole, 2.0);
        QCOMPARE(packs.loose, 6.5);
        (*line)["SPBM"].setValue("G2");
        // G2 has a pack size of 0, so nothing is divided and the whole quantity is loose.
        const PackSplit loose = SplitIntoPacks(*line, c);
        QCOMPARE(loose.whole, 0.0);
        QCOMPARE(loose.loose, 30.5);
    }
};

// Supplies main() and runs the private slots of the class; the moc file has to follow because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestLineArithmetic)
#include "tst_linearithmetic.moc"
