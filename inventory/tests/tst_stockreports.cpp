// The stock reports' rules on both database kinds: the detail's rows, packs, scope and values at
// the sale prices, the goods count, the summary's sums and margins, the deletion of empty rows,
// the stock row corrected by hand, and the open reservations of one goods item.
#include "inventory/StockReports.h"

#include "core/DataModule.h"
#include "core/ListFillers.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QScopedValueRollback>
#include <QtTest>

namespace {

// Defaults give goods code a name, category 01, no pack size (MJSL 0) and a sale price of 0;
// values then replaces or adds columns. addGoods(set, "B", {{"LSJ", 12}}) stores LSJ 12 and keeps
// MJSL 0.
void addGoods(testing::AccountSet &set, const QString &code, const QVariantMap &values = {})
{
    QVariantMap row{{"BM", code}, {"MC", QString("商品" + code)}, {"LB", "01"}, {"QY_FLAG", "T"}, {"MJSL", 0}, {"LSJ", 0}};
    // QVariantMap::insert replaces the value of a key already there, so the caller's values must
    // come after the defaults; the other way round the defaults would win.
    for (auto it = values.begin(); it != values.end(); ++it)
        row.insert(it.key(), it.value());
    set.insert("BM_SP", row);
}

// Inserts one stock row of a goods item in one warehouse. Figures not passed are left out of the
// insert, and KYSL is not derived here, so a test that filters on it has to give it.
void addStock(testing::AccountSet &set, const QString &dept, const QString &warehouse, const QString &goods,
              const QVariantMap &figures)
{
    QVariantMap row{{"BMBM", dept}, {"CKBM", warehouse}, {"CKMC", QString("库" + warehouse)}, {"SPBM", goods}};
    for (auto it = figures.begin(); it != figures.end(); ++it)
        row.insert(it.key(), it.value());
    set.insert("KC_KCDTB", row);
}

// The scope without limits: every department, warehouse and category and an empty supplier, so
// only the display type varies. The fields are filled by position, so a new order in StockScope
// would silently shift the codes here and in the tests.
StockScope everywhere(int displayType = 0)
{
    return {AllCode, AllCode, AllCode, {}, displayType};
}

// The dataset's rows as "BMBM/CKBM/BM" in their order.
QStringList places(db::Dataset &rows)
{
    // The walk moves the dataset's own cursor to the end, so a caller that reads fields afterwards
    // has to call first() or locate() again. Repeated places stay in the list and would fail a
    // comparison.
    QStringList list;
    for (rows.first(); !rows.eof(); rows.next())
        list << rows["BMBM"].asString() + '/' + rows["CKBM"].asString() + '/' + rows["BM"].asString();
    return list;
}

// Reads a field of the row of one goods item and leaves the cursor on it. A missing goods item
// gives -999, a figure no test expects, so the comparison fails instead of reading whatever row is
// current.
double value(db::Dataset &rows, const QString &goods, const char *field)
{
    return rows.locate("BM", {goods}) ? rows[QLatin1String(field)].asFloat() : -999;
}

} // namespace

// Qt Test runs each slot once for every row its _data slot adds, here the database kinds. Each run
// builds its own AccountSet and inserts its own rows, so no test relies on the order of the slots.
class TestStockReports : public QObject {
    Q_OBJECT
private slots:
    // Packs from the available quantity, the display types, the department prefix and the
    // warehouse, and the goods count that ignores warehouses, display type and supplier.
    void detailRowsAndScope_data() { testing::addKindRows(); }
    void detailRowsAndScope()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // A is the only goods item with a pack size and a supplier; the pack figures and the
        // supplier filter below both rest on it.
        addGoods(set, "A", {{"MJSL", 12}, {"GHSBM", "S1"}});
        addGoods(set, "B");
        addGoods(set, "C");
        addStock(set, "01", "W1", "A", {{"KCSL", 30}, {"KYSL", 30}});
        addStock(set, "0101", "W2", "A", {{"KCSL", 4}, {"KYSL", 4}});
        addStock(set, "0102", "W3", "A", {{"KCSL", 1}, {"KYSL", 1}});
        addStock(set, "0101", "W2", "B", {{"KCSL", 30}, {"KYSL", 30}});
        // On hand 5 but available 0: this row tells the display types apart and shows that the
        // goods count looks beyond the quantity on hand.
        addStock(set, "0101", "W2", "C", {{"KCSL", 5}, {"JCSL", 5}, {"KYSL", 0}}); // all lent out

        db::Dataset rows(&set.connection());
        // The fields are declared once, before the first fill; later fills reuse the same dataset
        // and replace its rows.
        DeclareStockDetailFields(rows);
        VERIFY_OK(FillStockDetail(set.connection(), rows, everywhere(0)));
        // Rows come by department, then warehouse, then goods code, so 01 stands before 0101 and
        // A, B, C follow each other within W2.
        QCOMPARE(places(rows), QStringList({"01/W1/A", "0101/W2/A", "0101/W2/B", "0101/W2/C", "0102/W3/A"}));
        // places() left the cursor at the end; the next three checks read the first row, 01/W1/A.
        rows.first();
        // 30 available in packs of 12: 2 full packs take 24, and 6 units stay loose in SZSL.
        QCOMPARE(rows["ZJSL"].asFloat(), 2.0);
        QCOMPARE(rows["SZSL"].asFloat(), 6.0);
        QCOMPARE(rows["BMMC"].asString(), QString("总店"));
        QVERIFY(rows.locate("BM", {"B"}));
        QVERIFY(rows["ZJSL"].isNull()); // no pack size: every unit loose
        QCOMPARE(rows["SZSL"].asFloat(), 30.0);

        // Type 1 leaves out C, which has nothing available, and type 2 shows it; type 0 above
        // listed both sorts of row.
        VERIFY_OK(FillStockDetail(set.connection(), rows, everywhere(1)));
        QVERIFY(!places(rows).contains("0101/W2/C"));
        VERIFY_OK(FillStockDetail(set.connection(), rows, everywhere(2)));
        QVERIFY(places(rows).contains("0101/W2/C"));

        // The department works as a prefix: 0101 takes neither its parent 01 nor its neighbour
        // 0102.
        StockScope store{"0101", AllCode, AllCode, {}, 0};
        VERIFY_OK(FillStockDetail(set.connection(), rows, store));
        QCOMPARE(places(rows), QStringList({"0101/W2/A", "0101/W2/B", "0101/W2/C"}));
        // The prefix 01 covers all three departments, so it is the warehouse W1 that brings the
        // list down to one row.
        StockScope chain{"01", "W1", AllCode, {}, 0};
        VERIFY_OK(FillStockDetail(set.connection(), rows, chain));
        QCOMPARE(places(rows), QStringList({"01/W1/A"}));
        // S1 stands on the goods A and not on the stock rows, so every row of A stays, whatever
        // its department.
        StockScope supplied{AllCode, AllCode, AllCode, "S1", 0};
        VERIFY_OK(FillStockDetail(set.connection(), rows, supplied));
        QCOMPARE(places(rows), QStringList({"01/W1/A", "0101/W2/A", "0102/W3/A"}));

        // A in three departments counts once, C (only KYSL 0) not; 0101 takes A and B.
        const Result<int> all = StockGoodsCount(set.connection(), everywhere(3));
        // QVERIFY leaves the test on failure, so value() is not read from a result that holds an
        // error.
        QVERIFY(all);
        QCOMPARE(all.value(), 2);
        // No goods item has the supplier S9, so a count that respected it would be 0; the 1 is A
        // in department 0102.
        const Result<int> own = StockGoodsCount(set.connection(), {"0102", "W3", AllCode, "S9", 3});
        QVERIFY(own);
        QCOMPARE(own.value(), 1);
    }

    // An operator without departments sees no rows on "全部"; one of 0102 only his own.
    void detailTakesTheOperatorsDepartments_data() { testing::addKindRows(); }
    void detailTakesTheOperatorsDepartments()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        addGoods(set, "A");
        addStock(set, "0101", "W1", "A", {{"KCSL", 1}, {"KYSL", 1}});
        addStock(set, "0102", "W2", "A", {{"KCSL", 1}, {"KYSL", 1}});
        db::Dataset rows(&set.connection());
        DeclareStockDetailFields(rows);
        // The last argument is the operator's department list as quoted codes. The login has to
        // come before the fill, which narrows AllCode to these departments.
        set.loginEmployee("E1", "张三", {}, {}, {}, "'0102'");
        VERIFY_OK(FillStockDetail(set.connection(), rows, everywhere()));
        QCOMPARE(places(rows), QStringList({"0102/W2/A"}));
        // Without a department list AllCode means no department at all, so the fill succeeds with
        // an empty dataset and does not fall back to every row.
        set.loginEmployee("E2", "李四");
        VERIFY_OK(FillStockDetail(set.connection(), rows, everywhere()));
        QVERIFY(rows.isEmpty());
    }

    // Each row's KCSL × price rounded at the price decimals (halves up by truncation, negative
    // values too), then summed; the quantities summed as they stand.
    void detailValuesAtSalePrices_data() { testing::addKindRows(); }
    void detailValuesAtSalePrices()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // PriceDecimals is shared by the whole program. The rollback restores it at the end of the
        // scope, also when a failed check leaves the test early.
        const QScopedValueRollback decimals(PriceDecimals, 2);
        addGoods(set, "A", {{"LSJ", 2.345}});
        // The two quantities cancel out on purpose: 3 × 2.345 = 7.035 becomes 7.04 but -7.035
        // becomes -7.03, so the sum of rounded rows is about 0.01, while rounding after summing
        // would give 0.
        addStock(set, "0101", "W1", "A", {{"KCSL", -3}, {"KYSL", -3}, {"KCJE", -6}});
        addStock(set, "0101", "W2", "A", {{"KCSL", 3}, {"YDSL", 1}, {"KYSL", 2}, {"KCJE", 6.5}});
        db::Dataset rows(&set.connection());
        DeclareStockDetailFields(rows);
        VERIFY_OK(FillStockDetail(set.connection(), rows, everywhere()));
        const StockTotals totals = StockDetailTotals(rows);
        QCOMPARE(totals.rows, 2);
        // values[1] is the value at the sale price LSJ. The expectation is written as a sum
        // because binary doubles need not give exactly 0.01 for it.
        COMPARE_EXACT(totals.values[1], -7.03 + 7.04);
        COMPARE_EXACT(totals.KCSL, 0.0);
        COMPARE_EXACT(totals.YDSL, 1.0);
        // -3 + 2 = -1 and -6 + 6.5 = 0.5: these figures come from the stored columns and have
        // nothing to do with the price.
        COMPARE_EXACT(totals.KYSL, -1.0);
        COMPARE_EXACT(totals.KCJE, 0.5);

        // The negative row alone, so that its rounding is checked without the positive row beside
        // it.
        VERIFY_OK(FillStockDetail(set.connection(), rows, {"0101", "W1", AllCode, {}, 0}));
        COMPARE_EXACT(StockDetailTotals(rows).values[1], -7.03);
    }

    // One line a goods item over its warehouses: the average from the sums, the values at three
    // prices, the retail margin only on a retail value above 0.
    void summarySumsAndMargins_data() { testing::addKindRows(); }
    void summarySumsAndMargins()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        const QScopedValueRollback decimals(PriceDecimals, 2);
        addGoods(set, "A", {{"LSJ", 12}, {"PFJ", 10}, {"HYJ", 11}});
        addGoods(set, "B", {{"LSJ", 12}});
        addGoods(set, "C", {{"LSJ", 0}});
        addGoods(set, "D", {{"LSJ", 5}});
        addStock(set, "0101", "W1", "A", {{"KCSL", 4}, {"KYSL", 4}, {"KCJE", 30}});
        addStock(set, "0101", "W2", "A", {{"KCSL", 6}, {"KYSL", 6}, {"KCJE", 60}});
        addStock(set, "0101", "W1", "B", {{"KCSL", 10}, {"KYSL", 10}, {"KCJE", 130}});
        addStock(set, "0101", "W1", "C", {{"KCSL", 3}, {"KYSL", 3}, {"KCJE", 3}});
        addStock(set, "0101", "W1", "D", {{"KCSL", 0}, {"KYSL", 0}, {"KCJE", 0}});
        db::Dataset rows(&set.connection());
        DeclareStockSummaryFields(rows);
        // Display type 1 works on the stock rows here too, so a goods item whose rows have nothing
        // available gets no line.
        VERIFY_OK(FillStockSummary(set.connection(), rows, everywhere(1)));
        QCOMPARE(rows.recordCount(), 3); // D's only row has nothing available
        COMPARE_EXACT(value(rows, "A", "KCSL"), 10.0);
        // (30 + 60) / (4 + 6) = 9. Averaging the two warehouses' own averages, 7.5 and 10, would
        // give 8.75.
        COMPARE_EXACT(value(rows, "A", "CBJJ"), 9.0);
        COMPARE_EXACT(value(rows, "A", "LSJE"), 120.0);
        COMPARE_EXACT(value(rows, "A", "PFJE"), 100.0);
        COMPARE_EXACT(value(rows, "A", "HYJE"), 110.0);
        // The margin is taken on the retail value: (120 - 90) / 120 × 100 = 25.
        COMPARE_EXACT(value(rows, "A", "MLL"), 25.0);
        // (120 - 130) / 120 × 100 = -8.333…, halves up by truncation as every report figure: -8.32
        COMPARE_EXACT(value(rows, "B", "MLL"), -8.32);
        // C sells at 0, so its retail value cannot be a divisor: the margin stays null and not 0.
        // The average does not depend on the price and is still 3 / 3 = 1.
        QVERIFY(rows.locate("BM", {"C"}));
        QVERIFY(rows["MLL"].isNull());
        COMPARE_EXACT(rows["CBJJ"].asFloat(), 1.0);
        const StockTotals totals = StockSummaryTotals(rows);
        QCOMPARE(totals.rows, 3);
        // 90 + 130 + 3 for the stock value; the retail value below is 120 + 120 + 0, C adding
        // nothing.
        COMPARE_EXACT(totals.KCJE, 223.0);
        COMPARE_EXACT(totals.values[1], 240.0);

        // Type 0 brings D back. Its quantity 0 cannot divide the value, so the average is null.
        VERIFY_OK(FillStockSummary(set.connection(), rows, everywhere(0)));
        QVERIFY(rows.locate("BM", {"D"}));
        QVERIFY(rows["CBJJ"].isNull()); // nothing on hand: no average
        // addGoods puts all four goods into category 01, so category 02 matches none and gives an
        // empty summary without an error.
        StockScope category{AllCode, AllCode, "02", {}, 0};
        VERIFY_OK(FillStockSummary(set.connection(), rows, category));
        QVERIFY(rows.isEmpty());
    }

    // Below the minimum or above the maximum, the department's own limits in its place, the
    // department itself without those below it, by goods code.
    void stockAlarm_data() { testing::addKindRows(); }
    void stockAlarm()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        set.insert("BM_WLDW", {{"BM", "H1"}, {"MC", "供货商一"}, {"DH", "010-1"}, {"SJ", "139"}, {"DWLX", 1}, {"QY_FLAG", "T"}});
        // The supplier code NOPE has no row in BM_WLDW. The goods item must still be listed, with
        // an empty supplier name, which an inner join would prevent.
        addGoods(set, "B2", {{"LB", "02"}, {"MIN_KC", 10}, {"MAX_KC", 100}, {"GHSBM", "NOPE"}});
        // C3 gets no stock row at all and has to count as 0 on hand, so it is 5 short of its
        // minimum.
        addGoods(set, "C3", {{"LB", "01"}, {"MIN_KC", 5}, {"MAX_KC", 50}, {"GHSBM", "H1"}});
        addGoods(set, "D4", {{"MIN_KC", 1}, {"MAX_KC", 10}});
        addGoods(set, "Z0", {{"MIN_KC", 10}, {"MAX_KC", 0}}); // no maximum: never an alarm
        addStock(set, "0101", "W1", "B2", {{"KCSL", 4}});
        addStock(set, "0101", "W1", "D4", {{"KCSL", 30}});
        // A department below 0101: its 100 must not be added to the 30 of the store, but counts
        // when every department is asked for.
        addStock(set, "010101", "W2", "D4", {{"KCSL", 100}});
        // The department's limits are stored under d4 while the goods code is D4, so on both kinds
        // the match has to ignore case. They replace the limits 1 and 10 of the goods row.
        set.insert("SP_KCYJ", {{"BMBM", "0101"}, {"SPBM", "d4"}, {"MIN_KC", 20}, {"MAX_KC", 50}});
        db::Dataset rows(&set.connection());
        DeclareStockAlarmFields(rows);
        // One text a row: code, minimum/maximum, on hand, difference, supplier. An empty supplier
        // leaves the space at the end that the expected texts carry.
        const auto listed = [&] {
            QStringList list;
            for (rows.first(); !rows.eof(); rows.next())
                list << QString("%1 %2/%3 %4 %5 %6").arg(rows["SPBM"].asString()).arg(rows["MINSL"].asFloat()).arg(rows["MAXSL"].asFloat())
                            .arg(rows["KCSL"].asFloat()).arg(rows["CYSL"].asFloat()).arg(rows["DWMC"].asString());
            return list;
        };
        const StockScope store{"0101", AllCode, AllCode, {}, 0};
        VERIFY_OK(FillStockAlarm(set.connection(), rows, store, StockAlarm::Lower));
        // The difference is minimum less on hand: 10 - 4 = 6. Z0 has nothing on hand against a
        // minimum of 10 and is still absent, so a maximum of 0 switches off the lower alarm as
        // well.
        QCOMPARE(listed(), QStringList({"B2 10/100 4 6 ", "C3 5/50 0 5 供货商一"}));
        QVERIFY(rows.locate("SPBM", {"C3"}));
        QCOMPARE(rows["SJ"].asString(), QString("139"));
        VERIFY_OK(FillStockAlarm(set.connection(), rows, store, StockAlarm::Upper));
        QCOMPARE(listed(), QStringList()); // D4: 30 within the store's own 20..50
        VERIFY_OK(FillStockAlarm(set.connection(), rows, everywhere(), StockAlarm::Upper));
        // Over all departments the limits of the goods row apply again, not those of 0101: 30 +
        // 100 = 130 on hand, 120 above the maximum of 10.
        QCOMPARE(listed(), QStringList({"D4 1/10 130 120 "}));
        // Category 01 drops B2, which is in 02, and keeps C3.
        VERIFY_OK(FillStockAlarm(set.connection(), rows, {"0101", AllCode, "01", {}, 0}, StockAlarm::Lower));
        QCOMPARE(listed(), QStringList({"C3 5/50 0 5 供货商一"}));
    }

    // Only rows empty in every figure go, in every department; lent goods stay on record.
    void deletingEmptyRows_data() { testing::addKindRows(); }
    void deletingEmptyRows()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        addGoods(set, "A");
        addStock(set, "0101", "W1", "A", {{"KCSL", 0}, {"KYSL", 0}, {"KCJE", 0}});
        addStock(set, "0102", "W2", "A", {{"KCSL", 0}, {"KYSL", 0}, {"KCJE", 0}});
        addStock(set, "0101", "W3", "A", {{"KCSL", 5}, {"JCSL", 5}, {"KYSL", 0}, {"KCJE", 0}});
        // No quantity but a value of 1.5 left over: deleting this row would lose money from the
        // stock value, so it must stay.
        addStock(set, "0101", "W4", "A", {{"KCSL", 0}, {"KYSL", 0}, {"KCJE", 1.5}});
        VERIFY_OK(DeleteEmptyStockRows(set.connection()));
        // W1 and W2 go although they belong to different departments; W3 and W4 remain.
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB where SPBM='A'").toInt(), 2);
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB where CKBM='W3'").toInt(), 1);
    }

    // The row's available quantity and value follow the typed figures; a typed value stays; a
    // posting made meanwhile is never overwritten.
    void stockRowByHand_data() { testing::addKindRows(); }
    void stockRowByHand()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        addGoods(set, "A");
        // The figures agree at the start: KYSL = KCSL - JCSL + JRSL, 10 - 2 + 1 = 9, with YDSL at
        // 0, and KCJE = 10 × 2.5.
        addStock(set, "0101", "W1", "A", {{"KCSL", 10}, {"YDSL", 0}, {"JCSL", 2}, {"JRSL", 1}, {"KYSL", 9}, {"CBJJ", 2.5}, {"KCJE", 25}});
        db::Dataset row;
        QVERIFY(OpenStockRow(set.connection(), row, "0101", "W1", "A"));
        QVERIFY(row.edit());
        // setText enters the figure as typed text, and the dependent fields follow at once, before
        // any save: 10 - 0 + 1 = 11.
        row["JCSL"].setText("0");
        COMPARE_EXACT(row["KYSL"].asFloat(), 11.0);
        // A new quantity moves both dependents: 7 - 0 + 1 = 8 available, and 7 × 2.5 = 17.5 as the
        // value.
        row["KCSL"].setText("7");
        COMPARE_EXACT(row["KYSL"].asFloat(), 8.0);
        COMPARE_EXACT(row["KCJE"].asFloat(), 17.5);
        // The value is typed after the quantity, because a change of KCSL computes it anew. The
        // average stays 2.5 and is not recalculated as 20 / 7.
        row["KCJE"].setText("20");
        COMPARE_EXACT(row["KCJE"].asFloat(), 20.0);
        COMPARE_EXACT(row["CBJJ"].asFloat(), 2.5);
        VERIFY_OK(SaveStockRow(set.connection(), row));
        QCOMPARE(set.scalar("select KCSL from KC_KCDTB where CKBM='W1'").toDouble(), 7.0);
        QCOMPARE(set.scalar("select KCJE from KC_KCDTB where CKBM='W1'").toDouble(), 20.0);
        QCOMPARE(set.scalar("select KYSL from KC_KCDTB where CKBM='W1'").toDouble(), 8.0);

        // Another workstation posts 3 more between opening and saving.
        QVERIFY(OpenStockRow(set.connection(), row, "0101", "W1", "A"));
        // The update goes past the open dataset, which still holds the 7 it read, while the table
        // now has 10.
        QVERIFY(set.connection().exec("update KC_KCDTB set KCSL=KCSL+3, KYSL=KYSL+3 where CKBM='W1'"));
        QVERIFY(row.edit());
        row["KCSL"].setText("1");
        // Saving the typed 1 would wipe out the 3 just posted. The save is refused, the table
        // keeps 10, and the typed figure stays in the dataset as an unsaved change.
        const Outcome saved = SaveStockRow(set.connection(), row);
        QVERIFY(!saved);
        QCOMPARE(saved.message(), QString("该库存记录已被其它操作改变，请重新打开！"));
        QCOMPARE(set.scalar("select KCSL from KC_KCDTB where CKBM='W1'").toDouble(), 10.0);
        QVERIFY(row.hasUnsavedChanges());
    }

    // Approved orders with an undelivered quantity in the period; the total row sums WFSL.
    void reservations_data() { testing::addKindRows(); }
    void reservations()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        // Writes an order head and its single line under the same ID. One unit is always
        // delivered, so SL = YFSL + WFSL holds: open 4 gives 5 ordered and 1 delivered.
        const auto order = [&](const QString &id, const QString &dept, const QString &approved, const QDate &day, double open) {
            set.insert("XDD_ZB", {{"ID", id}, {"RQ", day}, {"BMBM", dept}, {"SH", approved}, {"DWMC", QString("客户" + id)}});
            set.insert("XDD_MX", {{"ID", id}, {"XH", 1}, {"SPBM", "A"}, {"SL", open + 1}, {"YFSL", 1}, {"WFSL", open}});
        };
        order("D1", "0101", "T", QDate(2026, 3, 1), 4);
        order("D2", "0102", "T", QDate(2026, 3, 2), 6);
        order("D3", "0101", "T", QDate(2026, 3, 3), 0);  // fully delivered
        order("D4", "0101", "F", QDate(2026, 3, 4), 9);  // not approved
        order("D5", "0101", "T", QDate(2026, 4, 1), 7);  // after the period
        db::Dataset rows(&set.connection());
        // The prefix 01 takes in 0101 and 0102, so D3, D4 and D5 each drop out for the one reason
        // noted beside them.
        VERIFY_OK(LoadReservations(rows, "A", "01", QDate(2026, 1, 1), QDate(2026, 3, 31)));
        QStringList ids;
        for (rows.first(); !rows.eof(); rows.next())
            ids << rows["ID"].asString();
        // The total is a row of the dataset itself, placed last with its caption in ID; code that
        // counts orders has to leave it out.
        QCOMPARE(ids, QStringList({"D1", "D2", "合  计"}));
        // After the loop the fields still read the last row, which is the total: 4 + 6 = 10.
        COMPARE_EXACT(rows["WFSL"].asFloat(), 10.0);

        set.loginEmployee("E1", "张三", {}, {}, {}, "'0102'");
        // The period now reaches to December and would admit D5, but that order is of 0101,
        // outside the operator's departments. D2 and the total remain.
        VERIFY_OK(LoadReservations(rows, "A", AllCode, QDate(2026, 1, 1), QDate(2026, 12, 31)));
        QCOMPARE(rows.recordCount(), 2);
        // Read without first(): loading leaves the cursor on the first row.
        QCOMPARE(rows["ID"].asString(), QString("D2"));
        VERIFY_OK(LoadReservations(rows, "B", AllCode, QDate(2026, 1, 1), QDate(2026, 12, 31)));
        // Without any order the total row is still there, with the sum 0.
        QCOMPARE(rows.recordCount(), 1);
        COMPARE_EXACT(rows["WFSL"].asFloat(), 0.0);
    }
};

// The guiless main starts no GUI application, so no widget may be created in these tests. The moc
// include after it is needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestStockReports)
#include "tst_stockreports.moc"
