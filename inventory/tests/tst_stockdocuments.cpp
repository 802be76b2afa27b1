// Rules of the stock documents on both database kinds: the quantity checks, totals, summaries, the
// reason lookup, the goods lookup and entry price, and approval and reversal of each kind.
#include "inventory/StockDocuments.h"

#include "core/DataModule.h"
#include "core/Numbering.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QtTest>
#include <thread>

namespace {

// Document headers, seeded stock rows, the goods lookup and posting share this department and
// warehouse. A stock row is read by department, warehouse and goods together, so a different code
// in one place would make the others miss the row.
const QString Dept = QStringLiteral("01");
const QString Warehouse = QStringLiteral("0101");

// Calls addCases once per database kind, with a prefix that keeps row names distinct: "loss"
// becomes "sqlite: loss" and "postgresql: loss".
template <typename AddCases>
void forEachKind(AddCases addCases)
{
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        addCases(kind, QString(kind == db::SQLite ? "sqlite: " : "postgresql: "));
}

// A stock document as an entry window would hold it: one header record and its lines, edited in
// datasets and written by save. A failed QVERIFY in these helpers leaves only the helper, so the
// calling test runs on, though it is already marked as failed.
struct Document {
    Document(db::Connection &c, const StockDocKind &kind, const QString &id) : kind(kind), header(&c), lines(&c)
    {
        // An ID not yet saved opens both datasets empty, ready for start and line. The ID of a
        // saved document loads it, which is how a second connection gets its own view of the same
        // document.
        const db::Params params{{"ID", id}};
        QVERIFY(header.open("select * from " + kind.headerTable() + " where ID=:ID", params));
        QVERIFY(lines.open("select * from " + kind.lineTable() + " where ID=:ID order by XH", params));
    }
    // Fills every header field that MissingHeaderField asks for, with SH at F, meaning not yet
    // approved. The record stays in the dataset until save writes it.
    void start(const QString &id, const QString &type = "0")
    {
        QVERIFY(header.append());
        header["ID"].setValue(id);
        header["SH"].setValue("F");
        header["ZDR"].setValue(CurrentOperatorName);
        header["BMBM"].setValue(Dept);
        header["CKBM"].setValue(Warehouse);
        header["CKMC"].setValue("一号仓");
        header["JBRBM"].setValue("E1");
        // Only the lending and borrowing kinds carry a partner and a type; for the others the type
        // argument is ignored.
        if (kind.lendBorrow) {
            header["DWBM"].setValue("P1");
            header["LX"].setValue(type);
        }
        QVERIFY(header.post());
    }
    // Leaves ID and XH unset, because CheckStockLines numbers the lines. A test that skips the
    // check and then saves must set both itself.
    void line(const QString &goods, double quantity, double amount)
    {
        QVERIFY(lines.append());
        lines["SPBM"].setValue(goods);
        lines["SPMC"].setValue(goods == "G1" ? "可乐" : "雪碧");
        lines["SL"].setValue(quantity);
        lines["JE"].setValue(amount);
        QVERIFY(lines.post());
    }
    // Runs the steps in the order they depend on each other. The check drops lines without goods
    // and writes the summary, the totals then count only the lines that are left, and the save
    // stores the result. The first refusal is returned and nothing after it runs.
    Outcome save(bool isNew = true)
    {
        if (const Outcome checked = CheckStockLines(kind, header, lines); !checked)
            return checked;
        if (const Outcome totals = RecalcStockTotals(kind, header, lines); !totals)
            return totals;
        return SaveStockDocument(*header.connection(), kind, header, lines, isNew).outcome();
    }
    // Approves when approving is true and reverses an approval when it is false. It works on the
    // saved document, so changed lines need a save first.
    Outcome post(bool approving) { return PostStockDocument(*header.connection(), kind, header, lines, Dept, approving); }
    // Held by reference, so the kind passed in must outlive the document.
    const StockDocKind &kind;
    db::Dataset header, lines;
};

// The figures of one stock row. A loss or overflow moves kcsl, kysl and kcje together, while
// lending and borrowing move kysl and either jcsl or jrsl and leave quantity, value and cost
// alone. The short-stock check looks at kysl.
struct Stock {
    double kcsl = 0, kysl = 0, kcje = 0, jcsl = 0, jrsl = 0;
    QVariant cbjj;
    bool exists = false;
};

// Reads the current figures from the database. Goods without a row give zeros and exists at false,
// so tests can compare quantities without asking whether a row was created.
Stock stockOf(db::Connection &c, const QString &goods = "G1")
{
    Stock stock;
    (void)c.forEachRow("select KCSL, KYSL, KCJE, JCSL, JRSL, CBJJ from KC_KCDTB where BMBM=:b and CKBM=:c and SPBM=:s",
                       {{"b", Dept}, {"c", Warehouse}, {"s", goods}}, [&](const db::Row &row) {
                           // Filled by position: the select list must keep the order of the
                           // members of Stock.
                           stock = {row.value(0).toDouble(), row.value(1).toDouble(), row.value(2).toDouble(),
                                    row.value(3).toDouble(), row.value(4).toDouble(), row.value(5), true};
                       });
    return stock;
}

// Puts the same quantity in KCSL and KYSL, so nothing is lent or borrowed at the start. Value and
// cost are stored as given; callers keep value equal to quantity times cost, as in 2, 20, 10.
void stockRow(testing::AccountSet &set, const QString &goods, double quantity, double value, double cost)
{
    set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", Warehouse}, {"CKMC", "一号仓"}, {"SPBM", goods}, {"KCSL", quantity},
                            {"KYSL", quantity}, {"KCJE", value}, {"CBJJ", cost}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
}

// On a formal set (its document kinds), the goods G1 and G2.
void baseRows(testing::AccountSet &set)
{
    // The purchase price JJ of 2.5 differs from the stock cost of 10 that the tests give G1, so a
    // price check shows which of the two was used.
    set.insert("BM_SP", {{"BM", "G1"}, {"MC", "可乐"}, {"JP", "KL"}, {"TM", "690001"}, {"LB", "01"}, {"JJ", 2.5}, {"QY_FLAG", "T"}});
    set.insert("BM_SP", {{"BM", "G2"}, {"MC", "雪碧"}, {"JP", "XB"}, {"TM", "690002"}, {"LB", "01"}, {"JJ", 3}, {"QY_FLAG", "T"}});
}

} // namespace

// Qt Test runs each private slot as a test, once per row added by the slot of the same name ending
// in _data. Every test builds its own account set, so the only state that could pass from one to
// the next is the global settings that init resets.
class TestStockDocuments : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. Several tests switch AllowNegativeStock on and do
    // not restore it, so without this reset the refusal tests would depend on the order of
    // execution.
    void init()
    {
        AllowNegativeStock = false;
        PriceDecimals = 2;
    }

    void lossRefusedOnShortStock_data()
    {
        QTest::addColumn<int>("kind");
        forEachKind([](int kind, const QString &prefix) { QTest::newRow(qPrintable(prefix + "loss")) << kind; });
    }
    // Both lines ask for more than is available: 5 of 3 for G1 and 4 of 1 for G2. A refusal must
    // leave the stock and the approval flag untouched, in the database and in the dataset.
    void lossRefusedOnShortStock()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        baseRows(set);
        stockRow(set, "G1", 3, 30, 10);
        stockRow(set, "G2", 1, 3, 3);
        Document doc(set.connection(), LossKind(), "B1");
        doc.start("B1");
        doc.line("G1", 5, 50);
        doc.line("G2", 4, 12);
        VERIFY_OK(doc.save());
        // The lines are posted from the last: of two refused lines the last in display order is named.
        QCOMPARE(doc.post(true).message(), QString("审核通过后，当前行商品的可用库存数量(1)将为负数！"));
        QCOMPARE(set.scalar("select SH from BSD_ZB where ID='B1'").toString(), QString("F"));
        QCOMPARE(doc.header["SH"].asString(), QString("F"));
        COMPARE_EXACT(stockOf(set.connection()).kysl, 3.0);
        COMPARE_EXACT(stockOf(set.connection(), "G2").kysl, 1.0);
        // With G2 gone, G1 is the only short line, so the message now gives its 3. The quantity
        // named is what is available before posting, not the negative result.
        doc.lines.last();
        doc.lines.remove();
        VERIFY_OK(doc.save(false));
        QCOMPARE(doc.post(true).message(), QString("审核通过后，当前行商品的可用库存数量(3)将为负数！"));
        COMPARE_EXACT(stockOf(set.connection()).kcsl, 3.0);
    }

    void lossAndOverflowPosting_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("stocked");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("kcsl");
        QTest::addColumn<double>("kcje");
        QTest::addColumn<QVariant>("cbjj");
        forEachKind([](int kind, const QString &prefix) {
            // Starting from nothing, 0 - 2 = -2 and 0 - 5 = -5. The cost stays 0 and not 2.5,
            // because a loss does not work out a new cost.
            QTest::newRow(qPrintable(prefix + "loss of goods never stocked")) << kind << "BSD" << false << 2.0 << 5.0 << -2.0 << -5.0 << QVariant(0.0);
            // A negative loss puts goods back: 2 - (-2) = 4 and 20 - (-20) = 40, with the cost
            // still at 10.
            QTest::newRow(qPrintable(prefix + "loss of -2 adds 2")) << kind << "BSD" << true << -2.0 << -20.0 << 4.0 << 40.0 << QVariant(10.0);
            QTest::newRow(qPrintable(prefix + "loss to 0 keeps the cost")) << kind << "BSD" << true << 2.0 << 20.0 << 0.0 << 0.0 << QVariant(10.0);
            // The cost is value over quantity, rounded to PriceDecimals: 10 / 3 = 3.33.
            QTest::newRow(qPrintable(prefix + "overflow creates the row")) << kind << "BYD" << false << 3.0 << 10.0 << 3.0 << 10.0 << QVariant(3.33);
            // The new cost is the average over old and new stock: (20 + 40) / (2 + 2) = 15.
            QTest::newRow(qPrintable(prefix + "overflow on stock")) << kind << "BYD" << true << 2.0 << 40.0 << 4.0 << 60.0 << QVariant(15.0);
        });
    }
    void lossAndOverflowPosting()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, code);
        QFETCH(bool, stocked);
        QFETCH(double, quantity);
        QFETCH(double, amount);
        QFETCH(double, kcsl);
        QFETCH(double, kcje);
        QFETCH(QVariant, cbjj);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        baseRows(set);
        // A loss of goods without a stock row goes below zero at once, so those rows need negative
        // stock allowed. The stocked rows run with the check on.
        AllowNegativeStock = !stocked;
        if (stocked)
            stockRow(set, "G1", 2, 20, 10);
        const StockDocKind &docKind = code == "BSD" ? LossKind() : OverflowKind();
        Document doc(set.connection(), docKind, "D1");
        doc.start("D1");
        doc.line("G1", quantity, amount);
        VERIFY_OK(doc.save());
        VERIFY_OK(doc.post(true));
        Stock after = stockOf(set.connection());
        COMPARE_EXACT(after.kcsl, kcsl);
        COMPARE_EXACT(after.kysl, kcsl);
        COMPARE_EXACT(after.kcje, kcje);
        COMPARE_EXACT(after.cbjj.toDouble(), cbjj.toDouble()); // a created row starts at 0: a cost never computed stays 0
        QCOMPARE(doc.header["SH"].asString(), QString("T"));
        // Reversal must bring back the starting figures. For goods never stocked, zero is right
        // whether the created row stays or goes, since stockOf reads a missing row as zeros.
        VERIFY_OK(doc.post(false));
        after = stockOf(set.connection());
        COMPARE_EXACT(after.kcsl, stocked ? 2.0 : 0.0);
        COMPARE_EXACT(after.kcje, stocked ? 20.0 : 0.0);
    }

    void quantityRuleAndTotals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("refusal");
        // Zero is refused for a loss and for an overflow. Below zero the kinds differ: a loss or
        // other issue accepts -1, an overflow does not.
        QTest::newRow("loss 0") << "BSD" << 0.0 << "当前行的[数量]还没有填写呢！";
        QTest::newRow("loss -1 accepted") << "BSD" << -1.0 << "";
        QTest::newRow("overflow 0") << "BYD" << 0.0 << "当前行的[数量]还没有填写呢！";
        QTest::newRow("overflow -1") << "BYD" << -1.0 << "当前行的[数量]还没有填写呢！";
        QTest::newRow("other issue -1 accepted") << "OCD" << -1.0 << "";
    }
    void quantityRuleAndTotals()
    {
        QFETCH(QString, code);
        QFETCH(double, quantity);
        QFETCH(QString, refusal);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        baseRows(set);
        // A code that is neither BSD nor BYD falls through to the other issue, so a new data row
        // for another kind needs its own branch here.
        const StockDocKind &kind = code == "BSD" ? LossKind() : code == "BYD" ? OverflowKind() : OtherIssueKind();
        Document doc(set.connection(), kind, "D1");
        doc.start("D1");
        doc.line("", 1, 1); // dropped silently
        doc.line("G1", 1, 1);
        doc.line("G2", quantity, 1);
        const Outcome checked = CheckStockLines(kind, doc.header, doc.lines);
        QCOMPARE(checked.message(), refusal);
        if (!refusal.isEmpty()) {
            QCOMPARE(doc.lines["SPBM"].asString(), QString("G2")); // the refused line stays current
            return;
        }
        doc.lines.first();
        // Numbering follows the removal of the blank line, so G1, entered second, gets XH 1 and
        // two lines remain.
        QCOMPARE(doc.lines["XH"].asInteger(), 1);
        QCOMPARE(doc.lines.recordCount(), 2);
    }

    void totalsRounding_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("total");
        // Three lines of 0.333 add up to 0.999. A loss keeps that sum, while an overflow and an
        // other receipt round it to two decimals, giving 1.00.
        QTest::newRow("loss: plain sum") << "BSD" << 0.999;
        QTest::newRow("overflow: cents") << "BYD" << 1.0;
        QTest::newRow("other receipt: cents") << "ORD" << 1.0;
    }
    void totalsRounding()
    {
        QFETCH(QString, code);
        QFETCH(double, total);
        testing::AccountSet set(db::SQLite);
        const StockDocKind &kind = code == "BSD" ? LossKind() : code == "BYD" ? OverflowKind() : OtherReceiptKind();
        Document doc(set.connection(), kind, "D1");
        doc.start("D1");
        for (int i = 0; i < 3; ++i)
            doc.line("G1", 0.333, 1);
        VERIFY_OK(RecalcStockTotals(kind, doc.header, doc.lines));
        COMPARE_EXACT(doc.header["ZSL"].asFloat(), total);
        COMPARE_EXACT(doc.header["ZJE"].asFloat(), 3.0);
    }

    void summaries_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("summary");
        QTest::newRow("loss") << "BSD" << "0" << "报损[可乐]";
        QTest::newRow("overflow") << "BYD" << "0" << "报溢[可乐]";
        // For the lending and borrowing kinds the type chooses the wording: 0 on a receipt is
        // goods borrowed in, 1 on an issue is borrowed goods given back.
        QTest::newRow("borrowed in") << "ORD" << "0" << "其它入库[借入商品：可乐]";
        QTest::newRow("borrowed returned") << "OCD" << "1" << "其它出库[归还借入商品：可乐]";
    }
    void summaries()
    {
        QFETCH(QString, code);
        QFETCH(QString, type);
        QFETCH(QString, summary);
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        baseRows(set);
        const StockDocKind *kind = nullptr;
        // The code must belong to one of the StockDocKinds, because the pointer stays null
        // otherwise and is dereferenced below.
        for (const StockDocKind *k : StockDocKinds())
            kind = k->code == code ? k : kind;
        Document doc(set.connection(), *kind, "D1");
        doc.start("D1", type);
        doc.line("G1", 1, 1);
        // The summary is written to ZY by the line check, so no save is needed to see it.
        VERIFY_OK(CheckStockLines(*kind, doc.header, doc.lines));
        QCOMPARE(doc.header["ZY"].asString(), summary);
    }

    void lossReasons_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one match by name") << "过期" << QStringList{"过期变质"};
        // Initials match anywhere: P is found in PS and in BZPS, but not in GQBZ or 5SH. The list
        // is compared in order, here by code.
        QTest::newRow("two by initials") << "P" << QStringList{"破损", "包装破损"};
        QTest::newRow("code equal") << "01" << QStringList{"过期变质"};
        QTest::newRow("none") << "被盗" << QStringList{};
        // A typed % or _ stands for itself. Taken as a LIKE wildcard, either one would return all
        // four reasons instead of one and none.
        QTest::newRow("percent literal") << "%" << QStringList{"5%损耗"};
        QTest::newRow("underscore literal") << "_" << QStringList{};
    }
    void lossReasons()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        // Both databases run inside one data row, so a missing PostgreSQL server skips only that
        // half and the SQLite result still counts.
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            if (kind == db::PostgreSQL && !testing::postgresAvailable())
                continue;
            testing::AccountSet set(kind);
            set.insert("BM_BSYY", {{"BM", "01"}, {"MC", "过期变质"}, {"JP", "GQBZ"}});
            set.insert("BM_BSYY", {{"BM", "02"}, {"MC", "破损"}, {"JP", "PS"}});
            set.insert("BM_BSYY", {{"BM", "03"}, {"MC", "包装破损"}, {"JP", "BZPS"}});
            set.insert("BM_BSYY", {{"BM", "04"}, {"MC", "5%损耗"}, {"JP", "5SH"}});
            QStringList found;
            // Finding no reason is still a success, with an empty list; false is kept for a lookup
            // that failed.
            QVERIFY(MatchLossReasons(set.connection(), typed, found));
            QCOMPARE(found, names);
        }
    }

    void goodsLookupAndEntryPrice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("allowNegative");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<double>("price"); // of the first found
        forEachKind([](int kind, const QString &prefix) {
            // G is only part of the code G1 and occurs in neither its name nor its initials, so
            // nothing is found: a code has to be typed whole.
            QTest::newRow(qPrintable(prefix + "loss: stocked only")) << kind << "BSD" << false << "G" << QStringList{} << 0.0;
            QTest::newRow(qPrintable(prefix + "loss: by code")) << kind << "BSD" << false << "G1" << QStringList{"G1"} << 10.0;
            QTest::newRow(qPrintable(prefix + "loss: never stocked, off")) << kind << "BSD" << false << "XB" << QStringList{} << 0.0;
            // G2 has no stock row. It can be chosen for a loss only while negative stock is
            // allowed, and with no stock cost to take, the price falls back to its JJ of 3.
            QTest::newRow(qPrintable(prefix + "loss: never stocked, on: JJ")) << kind << "BSD" << true << "XB" << QStringList{"G2"} << 3.0;
            QTest::newRow(qPrintable(prefix + "overflow: every goods at JJ")) << kind << "BYD" << false << "690002" << QStringList{"G2"} << 3.0;
            QTest::newRow(qPrintable(prefix + "other issue: cost")) << kind << "OCD" << false << "KL" << QStringList{"G1"} << 10.0;
        });
    }
    void goodsLookupAndEntryPrice()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, code);
        QFETCH(bool, allowNegative);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        QFETCH(double, price);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        baseRows(set);
        stockRow(set, "G1", 2, 20, 10);
        AllowNegativeStock = allowNegative;
        const StockDocKind &docKind = code == "BSD" ? LossKind() : code == "BYD" ? OverflowKind() : OtherIssueKind();
        db::Dataset goods(&set.connection());
        QVERIFY(OpenStockDocGoods(docKind, goods, typed, false, Dept, Warehouse));
        QStringList codes;
        for (bool more = goods.first(); more; more = goods.next())
            codes << goods["BM"].asString();
        QCOMPARE(codes, found);
        if (found.isEmpty())
            return;
        goods.first();
        // JJ is passed in as the price to use when stock cost does not apply. G1 on a loss gives
        // 10 from its stock row and not its JJ of 2.5.
        COMPARE_EXACT(EntryUnitPrice(docKind, set.connection(), Dept, Warehouse, goods["BM"].asString(), goods["JJ"].asFloat()), price);
    }

    void lentAndBorrowed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("jrsl");
        QTest::addColumn<double>("jcsl");
        QTest::addColumn<double>("kysl");
        forEachKind([](int kind, const QString &prefix) {
            // From a stock of 10, a receipt of 4 raises the available quantity to 14 and an issue
            // lowers it to 6. The type decides which counter moves: own goods coming back take 4
            // off JCSL, borrowed goods given back take 4 off JRSL, and either may go below zero.
            QTest::newRow(qPrintable(prefix + "ORD 借入商品")) << kind << "ORD" << "0" << 4.0 << 0.0 << 14.0;
            QTest::newRow(qPrintable(prefix + "ORD 收到借出商品")) << kind << "ORD" << "1" << 0.0 << -4.0 << 14.0;
            QTest::newRow(qPrintable(prefix + "OCD 借出商品")) << kind << "OCD" << "0" << 0.0 << 4.0 << 6.0;
            QTest::newRow(qPrintable(prefix + "OCD 归还借入商品")) << kind << "OCD" << "1" << -4.0 << 0.0 << 6.0;
        });
    }
    void lentAndBorrowed()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, code);
        QFETCH(QString, type);
        QFETCH(double, jrsl);
        QFETCH(double, jcsl);
        QFETCH(double, kysl);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        baseRows(set);
        stockRow(set, "G1", 10, 100, 10);
        Document doc(set.connection(), code == "ORD" ? OtherReceiptKind() : OtherIssueKind(), "D1");
        doc.start("D1", type);
        // The amount of 99 is deliberately unlike 4 * 10: value staying at 100 and cost at 10 show
        // that lending and borrowing ignore it.
        doc.line("G1", 4, 99);
        VERIFY_OK(doc.save());
        // Approval has to come first, since the second pass reverses it and expects all the
        // starting figures back.
        for (const bool approving : {true, false}) {
            VERIFY_OK(doc.post(approving));
            const Stock after = stockOf(set.connection());
            COMPARE_EXACT(after.jrsl, approving ? jrsl : 0.0);
            COMPARE_EXACT(after.jcsl, approving ? jcsl : 0.0);
            COMPARE_EXACT(after.kysl, approving ? kysl : 10.0);
            COMPARE_EXACT(after.kcsl, 10.0);
            COMPARE_EXACT(after.kcje, 100.0);
            COMPARE_EXACT(after.cbjj.toDouble(), 10.0);
        }
    }

    void lendingChecksAvailableStock_data()
    {
        QTest::addColumn<int>("kind");
        forEachKind([](int kind, const QString &prefix) { QTest::newRow(qPrintable(prefix + "lend and borrow")) << kind; });
    }
    void lendingChecksAvailableStock()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        baseRows(set);
        stockRow(set, "G1", 3, 30, 10);
        Document lend(set.connection(), OtherIssueKind(), "O1");
        lend.start("O1", "0");
        lend.line("G1", 5, 0);
        VERIFY_OK(lend.save());
        QCOMPARE(lend.post(true).message(), QString("审核通过后，当前行商品的可用库存数量(3)将为负数！"));
        // The refused document is still unapproved, so it can be posted again once the setting
        // allows it: 3 - 5 = -2 available and 5 lent out.
        AllowNegativeStock = true;
        VERIFY_OK(lend.post(true));
        Stock after = stockOf(set.connection());
        COMPARE_EXACT(after.kysl, -2.0);
        COMPARE_EXACT(after.jcsl, 5.0);

        // Borrowed goods on no row create it; once sold, the reversal is refused.
        AllowNegativeStock = false;
        Document borrow(set.connection(), OtherReceiptKind(), "R1");
        borrow.start("R1", "0");
        borrow.line("G2", 4, 0);
        VERIFY_OK(borrow.save());
        VERIFY_OK(borrow.post(true));
        after = stockOf(set.connection(), "G2");
        COMPARE_EXACT(after.jrsl, 4.0);
        COMPARE_EXACT(after.kysl, 4.0);
        COMPARE_EXACT(after.kcsl, 0.0);
        COMPARE_EXACT(after.cbjj.toDouble(), 0.0);
        // Imitates a sale of 3 of the 4 borrowed: 4 - 3 = 1 available and 0 - 3 = -3 in quantity.
        // Taking the 4 back would leave -3 available, so the reversal is refused and the receipt
        // stays approved.
        QVERIFY(set.connection().exec("update KC_KCDTB set KYSL=1, KCSL=-3 where SPBM='G2'")); // 3 sold
        QCOMPARE(borrow.post(false).message(), QString("取消审核后，当前行商品的可用库存数量(1)将为负数！"));
        QCOMPARE(set.scalar("select SH from ORD_ZB where ID='R1'").toString(), QString("T"));
    }

    void voucheredNotReversed()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        baseRows(set);
        Document doc(set.connection(), OverflowKind(), "Y1");
        doc.start("Y1");
        doc.line("G1", 1, 2);
        VERIFY_OK(doc.save());
        VERIFY_OK(doc.post(true));
        // Written past the open dataset, whose header knows nothing of the voucher. The refusal
        // below therefore depends on posting looking at the database and not only at the header it
        // is given.
        QVERIFY(set.connection().exec("update BYD_ZB set PZH='记-1' where ID='Y1'"));
        QCOMPARE(doc.post(false).message(), QString("该单已记帐，取消审核前，请先反记帐(编制)！"));
        QCOMPARE(DeleteStockDocument(set.connection(), OverflowKind(), "Y1").message(), QString("该单已审核通过，不能删除！"));
        // Deletion looks at the approval, so both marks are cleared before it can succeed. It must
        // take the lines along with the header.
        QVERIFY(set.connection().exec("update BYD_ZB set PZH=null, SH='F' where ID='Y1'"));
        VERIFY_OK(DeleteStockDocument(set.connection(), OverflowKind(), "Y1"));
        QCOMPARE(set.scalar("select count(*) from BYD_MX").toInt(), 0);
    }

    void missingHeaderField_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("cleared");
        QTest::addColumn<QString>("label");
        // When several fields are empty only the first is named: the partner comes before the
        // department, and the department before the handler.
        QTest::newRow("partner first") << "ORD" << "DWBM,BMBM" << "往来单位";
        QTest::newRow("department") << "BSD" << "BMBM,JBRBM" << "部门";
        QTest::newRow("warehouse") << "BYD" << "CKBM" << "仓库";
        QTest::newRow("handler") << "OCD" << "JBRBM" << "经办人";
        QTest::newRow("complete") << "OCD" << "" << "";
    }
    void missingHeaderField()
    {
        QFETCH(QString, code);
        QFETCH(QString, cleared);
        QFETCH(QString, label);
        testing::AccountSet set(db::SQLite);
        const StockDocKind *kind = nullptr;
        for (const StockDocKind *k : StockDocKinds())
            kind = k->code == code ? k : kind;
        Document doc(set.connection(), *kind, "D1");
        doc.start("D1");
        doc.header.edit();
        // Skipping empty parts makes the "complete" row clear nothing; otherwise an empty string
        // would be looked up as a field name.
        for (const QString &field : cleared.split(',', Qt::SkipEmptyParts))
            doc.header[field].setValue(QVariant());
        QCOMPARE(MissingHeaderField(*kind, doc.header), label);
    }

    // A save whose lines fail after the header was written rolls back and leaves both datasets
    // unsaved, so the corrected save writes the header too.
    void failedSaveKeepsChanges()
    {
        testing::AccountSet set(db::SQLite);
        const StockDocKind *kind = nullptr;
        for (const StockDocKind *k : StockDocKinds())
            kind = k->code == "BSD" ? k : kind;
        Document doc(set.connection(), *kind, "D1");
        doc.start("D1");
        doc.line("G1", 1, 10);
        VERIFY_OK(CheckStockLines(*kind, doc.header, doc.lines));
        // Added after the check, so this line was never numbered and takes the key set by hand
        // below.
        doc.line("G2", 1, 10);
        doc.lines.edit();
        doc.lines["ID"].setValue("D1");
        doc.lines["XH"].setValue(1); // the key of the first line again
        doc.lines.post();
        // Calls SaveStockDocument directly. Document::save would run the check first, which
        // renumbers the lines and would remove the duplicate key this test needs.
        QVERIFY(!SaveStockDocument(set.connection(), *kind, doc.header, doc.lines, false).outcome().ok());
        QCOMPARE(set.scalar("select count(*) from " + kind->headerTable()).toInt(), 0);
        doc.lines.edit();
        doc.lines["XH"].setValue(2);
        doc.lines.post();
        // The header has not changed since the failed save. It is written now only if that save
        // left it marked as unsaved, which the count of 1 below proves.
        VERIFY_OK(SaveStockDocument(set.connection(), *kind, doc.header, doc.lines, false).outcome());
        QCOMPARE(set.scalar("select count(*) from " + kind->headerTable() + " where ID='D1'").toInt(), 1);
        QCOMPARE(set.scalar("select count(*) from " + kind->lineTable() + " where ID='D1'").toInt(), 2);
    }

    // Two connections approve different reports that all draw on the same stock row, then two
    // windows approve the same report. It needs a PostgreSQL server and is skipped without one.
    void concurrentLossReports()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        testing::AccountSet set(db::PostgreSQL, testing::BaseData::Formal);
        baseRows(set);
        constexpr int Rounds = 20;
        // Stock is exactly enough: 40 reports of 1 piece at 10 against 40 pieces worth 400. If one
        // thread overwrote the other's change, some stock would be left at the end.
        stockRow(set, "G1", 2 * Rounds, 20.0 * Rounds, 10);
        for (int i = 0; i < 2 * Rounds; ++i) {
            Document doc(set.connection(), LossKind(), QString("B%1").arg(i));
            doc.start(QString("B%1").arg(i));
            doc.line("G1", 1, 10);
            VERIFY_OK(doc.save(false));
        }
        // Approves every second report, starting at parity, over a connection of its own. The
        // first failure is handed back as text through fault and ends the loop, so the checking is
        // left to the main thread.
        const auto approveEvery = [&](int parity, QString *fault) {
            db::Connection c;
            if (!c.open(set.database().params()))
                return void(*fault = c.lastError());
            for (int i = parity; i < 2 * Rounds; i += 2) {
                db::Dataset header(&c), lines(&c);
                const db::Params params{{"ID", QString("B%1").arg(i)}};
                if (!header.open("select * from BSD_ZB where ID=:ID", params) || !lines.open("select * from BSD_MX where ID=:ID", params))
                    return void(*fault = c.lastError());
                if (const Outcome posted = PostStockDocument(c, LossKind(), header, lines, Dept, true); !posted)
                    return void(*fault = posted.message());
            }
        };
        QString first, second;
        std::thread a(approveEvery, 0, &first), b(approveEvery, 1, &second);
        a.join();
        b.join();
        // The texts may be read only after both joins, as the threads write to them until then.
        QVERIFY2(first.isEmpty() && second.isEmpty(), qPrintable(first + second));
        const Stock after = stockOf(set.connection());
        COMPARE_EXACT(after.kcsl, 0.0);
        COMPARE_EXACT(after.kcje, 0.0);

        // One report approved from two windows: posted once.
        stockRow(set, "G2", 5, 15, 3);
        Document here(set.connection(), LossKind(), "ONE");
        here.start("ONE");
        here.line("G2", 2, 6);
        VERIFY_OK(here.save(false));
        db::Connection other;
        QVERIFY(other.open(set.database().params()));
        // Opened after the save, so it loads the stored report through the second connection,
        // still unapproved.
        Document there(other, LossKind(), "ONE");
        VERIFY_OK(there.post(true));
        // The header held here still says F, so the refusal has to come from the state in the
        // database. Stock falls once, 5 - 2 = 3; a second posting would leave 1.
        QCOMPARE(here.post(true).message(), QString("该单已审核通过！"));
        COMPARE_EXACT(stockOf(set.connection(), "G2").kcsl, 3.0);
    }
};

// Supplies main for the test program. The class with Q_OBJECT is defined in this source file, so
// the generated moc code has to be included after it, or its meta-object would be missing at link
// time.
QTEST_MAIN(TestStockDocuments)
#include "tst_stockdocuments.moc"
