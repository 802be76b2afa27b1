// The cost difference adjustment and the price adjustment on both database kinds: the fill of a
// warehouse's leftover values and their value-only approval, the promotion lines, the extraction by
// category, the markup generator, and what an approved promotion does to the sale side's price.
#include "inventory/Adjustments.h"

#include "core/DataModule.h"
#include "core/LineArithmetic.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QtTest>
#include <thread>

namespace {

const QString Dept = QStringLiteral("01");

// Must be called before other columns are added, since the rows stream the kind first.
void addKindColumn()
{
    QTest::addColumn<int>("kind");
}

// Adds each case once for each database. The prefix keeps the row names distinct, as in "sqlite:
// all" and "postgresql: all".
template <typename AddCases>
void forEachKind(AddCases addCases)
{
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        addCases(kind, QString(kind == db::SQLite ? "sqlite: " : "postgresql: "));
}

// One stock document as a test handles it: header and lines opened by ID, both empty for a new ID
// until start adds the header. It keeps only a reference to the kind, which must outlive it. A
// failing QVERIFY in here returns from the constructor or method alone, so the test is marked
// failed but the caller goes on.
struct Document {
    Document(db::Connection &c, const StockDocKind &kind, const QString &id) : kind(kind), header(&c), lines(&c)
    {
        const db::Params params{{"ID", id}};
        QVERIFY(header.open("select * from " + kind.headerTable() + " where ID=:ID", params));
        // Sorted by line number, so that first, last and goods follow the document's own order.
        QVERIFY(lines.open("select * from " + kind.lineTable() + " where ID=:ID order by XH", params));
    }
    // The caller's values are set after the defaults and so can override them. SH "F" marks the
    // document as not approved.
    void start(const QString &id, const QVariantMap &values)
    {
        QVERIFY(header.append());
        header["ID"].setValue(id);
        header["SH"].setValue("F");
        header["ZDR"].setValue(CurrentOperatorName);
        header["JBRBM"].setValue("E1");
        for (auto it = values.begin(); it != values.end(); ++it)
            header[it.key()].setValue(it.value());
        QVERIFY(header.post());
    }
    // Value-only documents have their own line check, which needs no header. When a check fails,
    // nothing is saved and its message is what the tests compare.
    Outcome save(bool isNew = true)
    {
        const Outcome checked = kind.valueOnly ? CheckLeftoverLines(lines) : CheckStockLines(kind, header, lines);
        if (!checked)
            return checked;
        return SaveStockDocument(*header.connection(), kind, header, lines, isNew).outcome();
    }
    // True approves the document, false takes the approval back.
    Outcome post(bool approving) { return PostStockDocument(*header.connection(), kind, header, lines, Dept, approving); }
    // Moves the cursor through all lines, so a test has to position it again before reading a
    // line's fields.
    QStringList goods()
    {
        QStringList codes;
        for (bool more = lines.first(); more; more = lines.next())
            codes << lines["SPBM"].asString();
        return codes;
    }
    const StockDocKind &kind;
    db::Dataset header, lines;
};

// The four numbers stand in the order in which compareStock lists its expected values.
struct StockRow {
    const char *goods, *warehouse;
    double kcsl, kysl, kcje, cbjj;
};

// The lent, borrowed and reserved quantities are zero; the available quantity is given on its own
// and not derived from the stock quantity.
void stockRow(testing::AccountSet &set, const StockRow &row)
{
    set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", row.warehouse}, {"CKMC", "仓"}, {"SPBM", row.goods}, {"KCSL", row.kcsl},
                            {"KYSL", row.kysl}, {"KCJE", row.kcje}, {"CBJJ", row.cbjj}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
}

// KCSL, KYSL, KCJE and CBJJ of the goods in warehouse W1 as expected (doubles compared as QCOMPARE does).
void compareStock(db::Connection &c, const QString &goods, const QList<double> &expected)
{
    // Four values are collected per row found, so the size check catches a missing row (0 values)
    // or a doubled one (8) before the loop indexes the list.
    QList<double> values;
    QVERIFY(c.forEachRow("select KCSL, KYSL, KCJE, CBJJ from KC_KCDTB where BMBM=:b and CKBM='W1' and SPBM=:s",
                         {{"b", Dept}, {"s", goods}}, [&](const db::Row &row) {
                             for (int i = 0; i < 4; ++i)
                                 values << row.value(i).toDouble();
                         }));
    QCOMPARE(values.size(), expected.size());
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(values[i], expected[i]);
}

// Derives the other prices from the retail price so that all differ: retail 10 gives PFJ 9, HYJ
// 9.5 and P3 11. Both flags are "T", which the extraction requires of goods.
void goodsRow(testing::AccountSet &set, const QString &code, const QString &category, double purchase, double retail)
{
    set.insert("BM_SP", {{"BM", code}, {"MC", QString("商品" + code)}, {"TM", QString("69" + code)}, {"LB", category}, {"JJ", purchase}, {"PFJ", retail - 1},
                         {"LSJ", retail}, {"HYJ", retail - 0.5}, {"P3", retail + 1}, {"QY_FLAG", "T"}, {"DZ_FLAG", "T"}});
}

// A promotion of the goods G1 at the new retail and member prices, saved and approved.
struct Promotion {
    // The department "%" stands for all departments.
    const char *id, *dept;
    QDateTime date, from, to;
    // A price of 0 means that the promotion sets none for that field.
    double retail, member;
};

// Goes the whole way of a document: header, line, goods data, new prices, save, approval. The
// goods G1 must exist beforehand.
void approvePromotion(testing::AccountSet &set, const Promotion &p)
{
    Document doc(set.connection(), PriceAdjustmentKind(), p.id);
    doc.start(p.id, {{"RQ", p.date}, {"BMBM", p.dept}, {"SSSJ1", p.from}, {"SSSJ2", p.to}});
    AppendPromotionLine(doc.lines);
    db::Dataset goods(&set.connection());
    QVERIFY(goods.open("select * from BM_SP where BM='G1'"));
    // Takes the line's values from the goods record, so the promotion prices have to be written
    // after it or they would be overwritten.
    SetPromotionLineGoods(doc.lines, [&](const QString &field) { return goods[field].value(); });
    doc.lines.edit();
    doc.lines["LSJ"].setValue(p.retail);
    doc.lines["HYJ"].setValue(p.member);
    doc.lines.post();
    VERIFY_OK(doc.save());
    VERIFY_OK(doc.post(true));
}

} // namespace

// Each test builds its own AccountSet, so no data passes from one data row to the next; only the
// global settings are shared, and init resets those.
class TestAdjustments : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and each of its data rows, so a changed setting
    // cannot leak into the next one.
    void init()
    {
        PriceDecimals = 2;
        AllowNegativeStock = false;
    }

    void leftoverValues_data() { testing::addKindRows(); }
    // Follows leftover values through fill, save, approval and reversal, then through a refused
    // reversal and repeated fills of a second document.
    void leftoverValues()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        goodsRow(set, "G1", "02", 1, 2);
        goodsRow(set, "G2", "01", 1, 2);
        goodsRow(set, "G3", "01", 1, 2);
        set.insert("BM_SP", {{"BM", "G4"}, {"MC", "停用"}, {"LB", "03"}, {"QY_FLAG", "F"}});
        // In W1 only G1 and G2 have no stock quantity but a value left. G2's available quantity of
        // -1 does not keep it out, so the available quantity is not what decides.
        const StockRow rows[] = {
            {"G1", "W1", 0, 0, 0.37, 1.5}, {"G2", "W1", 0, -1, -1.20, 2}, {"G3", "W1", 2, 2, 5, 2.5},
            {"G4", "W1", 0, 0, 0, 3},      {"G1", "W2", 0, 0, 9, 1},     {"G4", "W2", 0, 0, 0.5, 1},
        };
        for (const StockRow &row : rows)
            stockRow(set, row);
        Document doc(set.connection(), CostAdjustmentKind(), "Z1");
        doc.start("Z1", {{"BMBM", Dept}, {"CKBM", "W1"}, {"CKMC", "一号仓"}});
        VERIFY_OK(FillLeftoverValues(doc.header, doc.lines, Dept, "W1"));
        // By category, then code: a row holding goods (G3) and a row without value (G4) are not listed.
        QCOMPARE(doc.goods(), QStringList({"G2", "G1"}));
        // The header total is the sum of the lines: -1.20 + 0.37 = -0.83.
        COMPARE_EXACT(doc.header["ZJE"].asFloat(), -0.83);
        // The summary text names the goods of the first line, which is G2 by its category "01".
        QCOMPARE(doc.header["ZY"].asString(), QString("库存调整[商品G2]"));
        doc.lines.first();
        QCOMPARE(doc.lines["XH"].asInteger(), 1);
        COMPARE_EXACT(doc.lines["JE"].asFloat(), -1.20);
        VERIFY_OK(doc.save());

        // The line amount as filled is taken off, even after the row's value changed since.
        QVERIFY(set.connection().exec("update KC_KCDTB set KCJE=0.5 where SPBM='G1' and CKBM='W1'"));
        VERIFY_OK(doc.post(true));
        // 0.50 less the line's 0.37 leaves 0.13; quantity and cost price stay as they were.
        compareStock(set.connection(), "G1", {0, 0, 0.13, 1.5});
        compareStock(set.connection(), "G2", {0, -1, 0, 2});
        compareStock(set.connection(), "G3", {2, 2, 5, 2.5});
        VERIFY_OK(doc.post(false));
        // Reversal adds the line amounts back: 0.13 + 0.37 = 0.50 for G1, and 0 - 1.20 = -1.20 for
        // G2.
        compareStock(set.connection(), "G1", {0, 0, 0.5, 1.5});
        compareStock(set.connection(), "G2", {0, -1, -1.2, 2});

        VERIFY_OK(doc.post(true));
        // With a voucher number in the header the reversal is refused, and the comparison below
        // shows that the stock value was not touched.
        QVERIFY(set.connection().exec("update TZD_ZB set PZH='记-7' where ID='Z1'"));
        QCOMPARE(doc.post(false).message(), QString("该单已记帐，取消审核前，请先反记帐(编制)！"));
        compareStock(set.connection(), "G2", {0, -1, 0, 2});

        // Another warehouse replaces the lines; one without leftovers leaves none and ZJE 0.
        Document next(set.connection(), CostAdjustmentKind(), "Z2");
        next.start("Z2", {{"BMBM", Dept}, {"CKBM", "W1"}});
        VERIFY_OK(FillLeftoverValues(next.header, next.lines, Dept, "W1"));
        QCOMPARE(next.goods(), QStringList({"G1"})); // G2 cleared by Z1
        VERIFY_OK(FillLeftoverValues(next.header, next.lines, Dept, "W2"));
        QCOMPARE(next.goods(), QStringList({"G1", "G4"})); // a goods item no longer enabled too
        // The sum of the second warehouse alone, 9 + 0.5, which shows that the line of W1 was
        // replaced and not added to.
        COMPARE_EXACT(next.header["ZJE"].asFloat(), 9.5);
        VERIFY_OK(FillLeftoverValues(next.header, next.lines, Dept, "W9"));
        QVERIFY(next.lines.isEmpty());
        COMPARE_EXACT(next.header["ZJE"].asFloat(), 0.0);
        // A document without lines is stopped by the line check, before anything is written.
        QCOMPARE(next.save().message(), QString("还没有填商品明细呢！"));
    }

    // The item is an index into MarkupTargets, so the cases depend on the order of that list.
    void markup_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<double>("purchase");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("fault");
        QTest::newRow("retail 25% of 8.00") << 1 << 8.0 << 25.0 << 10.0 << "";
        // 3.33 * 1.125 = 3.74625, which becomes 3.75 at two decimals.
        QTest::newRow("retail 12.5% of 3.33, half away") << 1 << 3.33 << 12.5 << 3.75 << "";
        QTest::newRow("below the purchase price") << 0 << 10.0 << -20.0 << 8.0 << "";
        QTest::newRow("price five") << 7 << 4.0 << 50.0 << 6.0 << "";
        // 9e9 * 2 = 18000000000 is refused with a message and the line's price becomes 0.
        QTest::newRow("out of range") << 3 << 9e9 << 100.0 << 0.0 << "[参考售价一]的值[18000000000]超出允许范围！";
    }
    void markup()
    {
        QFETCH(int, item);
        QFETCH(double, purchase);
        QFETCH(double, percent);
        QFETCH(double, price);
        QFETCH(QString, fault);
        testing::AccountSet set(db::SQLite);
        db::Dataset lines(&set.connection());
        QVERIFY(lines.open("select * from TJD_MX where 1=0"));
        // The second line has a fixed purchase price of 2, so it shows whether the markup goes on
        // past the first line, even when that one is out of range.
        for (double jj : {purchase, 2.0}) {
            AppendPromotionLine(lines);
            lines.edit();
            lines["JJ"].setValue(jj);
            // The same 7.5 in every target price makes a change to the wrong column visible.
            for (const MarkupTarget &target : MarkupTargets())
                lines[target.field].setValue(7.5);
            lines.post();
        }
        const MarkupTarget &target = MarkupTargets().at(item);
        QCOMPARE(ApplyMarkup(lines, target, percent).message(), fault);
        lines.first();
        COMPARE_EXACT(lines[target.field].asFloat(), price);
        for (const MarkupTarget &other : MarkupTargets()) {
            if (other.field != target.field)
                COMPARE_EXACT(lines[other.field].asFloat(), 7.5);
        }
        lines.last();
        // At 25 percent this is 2 * 1.25 = 2.50. In the out-of-range case it is 4, so one refused
        // line does not stop the others.
        COMPARE_EXACT(lines[target.field].asFloat(), RoundValue(2, {}, 2 * (percent / 100 + 1)));
    }

    // The expected lists are ordered by category and then by code, which puts X3 of category 0101
    // before 01020001.
    void extraction_data()
    {
        addKindColumn();
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("goods");
        forEachKind([](int kind, const QString &prefix) {
            QTest::newRow(qPrintable(prefix + "all")) << kind << "%" << QStringList{"01010001", "01010002", "X3", "01020001", "02000001"};
            QTest::newRow(qPrintable(prefix + "carbonated")) << kind << "0101" << QStringList{"01010001", "01010002", "X3"};
            QTest::newRow(qPrintable(prefix + "drinks and below")) << kind << "01" << QStringList{"01010001", "01010002", "X3", "01020001"};
            // As a LIKE wildcard the underscore would let "0_01" match "0101"; the empty list
            // shows that it does not.
            QTest::newRow(qPrintable(prefix + "underscore taken literally")) << kind << "0_01" << QStringList{};
        });
    }
    void extraction()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, category);
        QFETCH(QStringList, goods);
        testing::AccountSet set(kind, testing::BaseData::Demo);
        // X1 and X2 each lack one of the two flags and must not be extracted; X3 has both.
        set.insert("BM_SP", {{"BM", "X1"}, {"LB", "0101"}, {"QY_FLAG", "T"}, {"DZ_FLAG", "F"}});
        set.insert("BM_SP", {{"BM", "X2"}, {"LB", "0101"}, {"QY_FLAG", "F"}, {"DZ_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "X3"}, {"LB", "0101"}, {"QY_FLAG", "T"}, {"DZ_FLAG", "T"}, {"JJ", 4}, {"LSJ", 6}, {"P5", 9}});
        Document doc(set.connection(), PriceAdjustmentKind(), "J1");
        doc.start("J1", {{"BMBM", "%"}});
        AppendPromotionLine(doc.lines); // the empty line of a new document is filled first
        VERIFY_OK(ExtractDiscountableGoods(doc.lines, category));
        // The second run appends the same goods again, so extraction does not leave out goods
        // already listed.
        VERIFY_OK(ExtractDiscountableGoods(doc.lines, category));
        const QStringList twice = goods + goods;
        // When nothing matches, the document keeps its single empty line, whose goods code is "".
        QCOMPARE(doc.goods(), twice.isEmpty() ? QStringList{""} : twice);
        if (goods.isEmpty())
            return;
        QVERIFY(doc.lines.locate("SPBM", {"X3"}));
        // The line number is the place in the list, counted from 1: in the "all" case X3 has index
        // 2 and so number 3.
        QCOMPARE(doc.lines["XH"].asInteger(), goods.indexOf("X3") + 1);
        // The old prices start equal to the current ones, and the wholesale price, not set for X3,
        // arrives as 0.
        const QVariantMap prices{{"JJ", 4}, {"LSJ", 6}, {"LSJ_OLD", 6}, {"P5", 9}, {"P5_OLD", 9}, {"PFJ", 0}};
        for (auto it = prices.begin(); it != prices.end(); ++it)
            COMPARE_EXACT(doc.lines[it.key()].asFloat(), it.value().toDouble());
        doc.lines.last();
        // Numbering runs on through both extractions: five goods extracted twice end at 10.
        QCOMPARE(doc.lines["XH"].asInteger(), twice.size());
        VERIFY_OK(doc.save());
        QCOMPARE(set.scalar("select count(*) from TJD_MX where ID='J1'").toInt(), twice.size());
    }

    // What the sale side finds once promotions are approved or reversed.
    void promotionPricing_data()
    {
        addKindColumn();
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("price");
        forEachKind([](int kind, const QString &prefix) {
            const auto row = [&](const char *name, const char *dept, QDate day, const char *field, double price) {
                QTest::newRow(qPrintable(prefix + name)) << kind << QString(dept) << day << QString(field) << price;
            };
            // On 10 March T1, T2 and T3 are all valid for "01". T3 has the latest document date,
            // 25 February, so its 7 wins although it belongs to the sub-department 0101.
            row("the newest of its own, a sub-department's and all's", "01", QDate(2026, 3, 10), "LSJ", 7);
            // T5 is dated 28 February and valid from 15 March, so on the 16th its 6.5 comes before
            // T3.
            row("all departments' when newer", "01", QDate(2026, 3, 16), "LSJ", 6.5);
            row("a department's own", "0101", QDate(2026, 3, 10), "LSJ", 7);
            // Only T1, which is for all departments, applies to 02 on that day.
            row("another department's never", "02", QDate(2026, 3, 10), "LSJ", 9);
            // T3 is still the document chosen; its 0 is returned as it is, without falling back to
            // the 8.5 of T1.
            row("a new price 0 is no promotion", "0101", QDate(2026, 3, 10), "HYJ", 0);
            // The day is compared as its midnight, which lies before the 08:00 start of T4, and
            // the March promotions have ended.
            row("from 08:00: not that day", "03", QDate(2026, 4, 1), "LSJ", 0);
            row("from 08:00: the next day", "03", QDate(2026, 4, 2), "LSJ", 6);
            // Midnight of 31 March is still before the end at 23:59, so the last day counts.
            row("until 23:59 of the last day", "02", QDate(2026, 3, 31), "LSJ", 9);
            row("not after it", "02", QDate(2026, 4, 1), "LSJ", 0);
        });
    }
    void promotionPricing()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, dept);
        QFETCH(QDate, day);
        QFETCH(QString, field);
        QFETCH(double, price);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        goodsRow(set, "G1", "01", 5, 10);
        const QDateTime march1(QDate(2026, 3, 1), QTime(0, 0)), march31(QDate(2026, 3, 31), QTime(23, 59));
        const Promotion promotions[] = {
            {"T1", "%", QDateTime(QDate(2026, 2, 10), QTime()), march1, march31, 9, 8.5},
            {"T2", "01", QDateTime(QDate(2026, 2, 20), QTime()), march1, march31, 8, 7.5},
            {"T3", "0101", QDateTime(QDate(2026, 2, 25), QTime()), march1, march31, 7, 0},
            {"T5", "%", QDateTime(QDate(2026, 2, 28), QTime()), QDateTime(QDate(2026, 3, 15), QTime()),
             QDateTime(QDate(2026, 3, 20), QTime(23, 59)), 6.5, 6},
            {"T4", "03", QDateTime(QDate(2026, 3, 20), QTime()), QDateTime(QDate(2026, 4, 1), QTime(8, 0)),
             QDateTime(QDate(2026, 4, 30), QTime(23, 59)), 6, 5.5},
        };
        for (const Promotion &p : promotions)
            approvePromotion(set, p);
        COMPARE_EXACT(PromotionPrice(dept, "G1", field, day, set.connection()), price);
        // Approval marks the header only: the goods' own prices stay.
        COMPARE_EXACT(ProductFieldValue("LSJ", "G1", set.connection()), 10.0);
        QCOMPARE(set.scalar("select SHR from TJD_ZB where ID='T2'").toString(), CurrentOperatorName);

        // Reversing every document withdraws the price at once.
        for (const Promotion &p : promotions) {
            // Opened afresh so that the reversal works on the approved state as stored.
            Document doc(set.connection(), PriceAdjustmentKind(), p.id);
            VERIFY_OK(doc.post(false));
        }
        // With no approved promotion left the price is 0 in every case, whatever it was before.
        COMPARE_EXACT(PromotionPrice(dept, "G1", field, day, set.connection()), 0.0);
    }

    // Two connections approve the same document at the same time, and exactly one may succeed. It
    // runs on PostgreSQL alone and is skipped when no server is set up.
    void promotionApprovedOnce()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL, testing::BaseData::Formal);
        goodsRow(set, "G1", "01", 5, 10);
        Document here(set.connection(), PriceAdjustmentKind(), "ONE");
        here.start("ONE", {{"RQ", QDateTime(QDate(2026, 3, 1), QTime())}, {"BMBM", "%"}});
        AppendPromotionLine(here.lines);
        here.lines.edit();
        here.lines["SPBM"].setValue("G1");
        here.lines.post();
        VERIFY_OK(here.save());
        QString fault[2];
        // Each thread opens its own connection and datasets and writes only its own slot of fault,
        // so no lock is needed. Errors are returned as texts and compared after the threads have
        // ended.
        const auto approve = [&](int at) {
            db::Connection c;
            if (!c.open(set.database().params()))
                return void(fault[at] = c.lastError());
            db::Dataset header(&c), lines(&c);
            if (!header.open("select * from TJD_ZB where ID='ONE'") || !lines.open("select * from TJD_MX where ID='ONE'"))
                return void(fault[at] = c.lastError());
            fault[at] = PostStockDocument(c, PriceAdjustmentKind(), header, lines, Dept, true).message();
        };
        std::thread a(approve, 0), b(approve, 1);
        // Both threads must have ended before their messages are read.
        a.join();
        b.join();
        QStringList faults{fault[0], fault[1]};
        // Either thread may win, so the messages are sorted; the winner's empty one comes first.
        faults.sort();
        QCOMPARE(faults, QStringList({"", "该单已审核通过！"}));
        // The refused second approval leaves the document approved.
        QCOMPARE(set.scalar("select SH from TJD_ZB where ID='ONE'").toString(), QString("T"));
    }
};

QTEST_MAIN(TestAdjustments)
#include "tst_adjustments.moc"
