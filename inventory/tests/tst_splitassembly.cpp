// Pack splits and assemblies on both database kinds: the split's source and its cost, the parts
// from the definition with the balancing rule, the quantity rule, the save checks and the approval
// moves; the assembly's components from the recipe at cost, its fee and header totals, its
// approval moves, the voucher refusal and the serial it shares with the cash transfer document.
#include "inventory/SplitAssembly.h"

#include "core/DataModule.h"
#include "core/DocSeries.h"
#include "core/Numbering.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QtTest>
#include <thread>

namespace {

const QString Dept = QStringLiteral("01");
const QString Warehouse = QStringLiteral("010101");

struct Part {
    QString code;
    double perPack;
    double share;
};

// A formal set with stock rows in the warehouse 010101 of the department 01.
struct StockSet {
    explicit StockSet(int kind) : set(kind, testing::BaseData::Formal) {}
    void stock(const QString &goods, double quantity, double value, double cost)
    {
        set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", Warehouse}, {"CKMC", "一号仓"}, {"SPBM", goods}, {"KCSL", quantity},
                                {"KYSL", quantity}, {"KCJE", value}, {"CBJJ", cost}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
    }
    // KCSL, KCJE and CBJJ of the goods' row, "none" without one.
    QString row(const QString &goods)
    {
        QString text = "none";
        (void)set.connection().forEachRow("select KCSL, KCJE, CBJJ from KC_KCDTB where BMBM=:b and CKBM=:c and SPBM=:s",
                                          {{"b", Dept}, {"c", Warehouse}, {"s", goods}}, [&](const db::Row &r) {
                                              text = QString("%1 %2 %3").arg(r.value(0).toDouble()).arg(r.value(1).toDouble()).arg(r.value(2).toDouble());
                                          });
        return text;
    }

    testing::AccountSet set;
};

// The pack P1 (purchase price 1.50) and the parts A, B, C.
struct Fixture : StockSet {
    explicit Fixture(int kind) : StockSet(kind), header(&set.connection()), lines(&set.connection())
    {
        set.insert("BM_SP", {{"BM", "P1"}, {"MC", "整箱可乐"}, {"JP", "ZXKL"}, {"TM", "690100"}, {"LB", "01"}, {"JJ", 1.5},
                             {"SX01", "红"}, {"SX02", "大"}, {"JLDW", "箱"}, {"QY_FLAG", "T"}});
        for (const QString code : {"A", "B", "C"})
            set.insert("BM_SP", {{"BM", code}, {"MC", QString("零" + code)}, {"LB", "01"}, {"JJ", 1}, {"QY_FLAG", "T"}});
        open("C1");
    }
    void open(const QString &id)
    {
        const db::Params params{{"ID", id}};
        QVERIFY(header.open("select * from CLD_ZB where ID=:ID", params));
        QVERIFY(lines.open("select * from CLD_MX where ID=:ID order by XH", params));
    }
    void definition(const QList<Part> &parts)
    {
        for (const Part &part : parts)
            set.insert("SP_SPLIT", {{"SPBM", "P1"}, {"SPLIT_SPBM", part.code}, {"SPMC", QString("零" + part.code)}, {"JLDW", "瓶"},
                                    {"SPLIT_NUM", part.perPack}, {"CBBL", part.share}});
    }
    // A new document on the pack, valued and filled as the windows do.
    Outcome choosePack(const QString &id = "C1")
    {
        if (!header.append())
            return Outcome::failure(header.lastError());
        header["ID"].setValue(id);
        header["SH"].setValue("F");
        header["BMBM"].setValue(Dept);
        header["JBRBM"].setValue("E1");
        db::Dataset goods(&set.connection());
        if (!OpenSplitSourceGoods(goods, "P1", true, Dept))
            return Outcome::failure(goods.lastError());
        if (goods.isEmpty())
            return Outcome::failure("无符合条件的商品！");
        CopySourceGoods(header, goods);
        const Result<SplitSource> source = SplitSourceStock(set.connection(), Dept, {}, "P1", goods["JJ"].asFloat());
        if (!source)
            return source.outcome();
        TakeSplitSource(header, source.value());
        header.post();
        return FillSplitLines(set.connection(), header, lines);
    }
    Outcome save()
    {
        if (const Outcome checked = CheckSplitDocument(header, lines); !checked)
            return checked;
        return SaveSplitDocument(set.connection(), header, lines, true).outcome();
    }
    Outcome post(bool approving, db::Connection &connection)
    {
        if (RunPosting([&] { return PostSplit(connection, header, lines, Dept, approving); }, {&header}, connection))
            return {};
        return Outcome::failure(connection.lastError());
    }
    Outcome post(bool approving) { return post(approving, set.connection()); }
    QStringList lineAmounts()
    {
        QStringList amounts;
        for (int row = 0; row < lines.recordCount(); ++row)
            amounts << QString::number(lines.numberAt(row, lines.fieldIndex("JE")), 'f', 2);
        return amounts;
    }

    db::Dataset header, lines;
};

// The product K (fee 2.50 per unit, purchase price 10) built from A × 2 and B × 0.5 (purchase
// prices 4 and 1).
struct AssemblyFixture : StockSet {
    explicit AssemblyFixture(int kind) : StockSet(kind), header(&set.connection()), lines(&set.connection())
    {
        set.insert("BM_SP", {{"BM", "K"}, {"MC", "礼品篮"}, {"LB", "01"}, {"JJ", 10}, {"FY", 2.5}, {"SX01", "红"}, {"SX02", "大"},
                             {"JLDW", "篮"}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "A"}, {"MC", "苹果"}, {"LB", "01"}, {"JJ", 4}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "B"}, {"MC", "彩带"}, {"LB", "01"}, {"JJ", 1}, {"QY_FLAG", "T"}});
        set.insert("SP_ASS", {{"SPBM", "K"}, {"ASS_SPBM", "A"}, {"SPMC", "苹果"}, {"JLDW", "个"}, {"ASS_NUM", 2}});
        set.insert("SP_ASS", {{"SPBM", "K"}, {"ASS_SPBM", "B"}, {"SPMC", "彩带"}, {"JLDW", "米"}, {"ASS_NUM", 0.5}});
    }
    Outcome open(const QString &id)
    {
        const db::Params params{{"ID", id}};
        if (!header.open("select * from ASS_ZB where ID=:ID", params) || !lines.open("select * from ASS_MX where ID=:ID order by XH", params))
            return Outcome::failure(header.lastError() + lines.lastError());
        return {};
    }
    // A new document on the product in the warehouse, filled as the window does.
    Outcome chooseProduct(const QString &id = "Z1")
    {
        if (const Outcome opened = open(id); !opened)
            return opened;
        header.append();
        header["ID"].setValue(id);
        header["SH"].setValue("F");
        header["BMBM"].setValue(Dept);
        header["CKBM"].setValue(Warehouse);
        header["CKMC"].setValue("一号仓");
        header["JBRBM"].setValue("E1");
        header.post();
        db::Dataset goods(&set.connection());
        if (!OpenEnabledGoods(goods, "K", true))
            return Outcome::failure(goods.lastError());
        return TakeAssemblyProduct(set.connection(), header, lines, goods, Dept);
    }
    Outcome save(bool isNew = true)
    {
        if (const Outcome checked = CheckAssemblyDocument(header, lines); !checked)
            return checked;
        return SaveAssemblyDocument(set.connection(), header, lines, isNew).outcome();
    }
    Outcome post(bool approving)
    {
        db::Connection &connection = set.connection();
        if (RunPosting([&] { return PostAssembly(connection, header, lines, Dept, approving); }, {&header}, connection))
            return {};
        return Outcome::failure(connection.lastError());
    }
    // Code, quantity, unit cost and amount of each line.
    QStringList lineTexts()
    {
        QStringList texts;
        for (bool more = lines.first(); more; more = lines.next())
            texts << QString("%1 %2 %3 %4").arg(lines["SPBM"].asString()).arg(lines["SL"].asFloat()).arg(lines["DJ"].asFloat())
                         .arg(lines["JE"].asFloat());
        return texts;
    }
    // FY, JE and DJ of the header.
    QString totals() { return QString("%1 %2 %3").arg(header["FY"].asFloat()).arg(header["JE"].asFloat()).arg(header["DJ"].asFloat()); }

    db::Dataset header, lines;
};

// The splits approved at once, each on a workstation of its own: "ok" or the refusal of each, sorted.
QStringList approvedAtOnce(Fixture &f, const QStringList &ids)
{
    QStringList results(ids.size());
    std::vector<std::thread> stations;
    for (int i = 0; i < ids.size(); ++i)
        stations.emplace_back([&, i] {
            std::unique_ptr<db::Connection> own = f.set.database().connect();
            db::Dataset header(own.get()), lines(own.get());
            const db::Params params{{"ID", ids[i]}};
            header.open("select * from CLD_ZB where ID=:ID", params);
            lines.open("select * from CLD_MX where ID=:ID order by XH", params);
            const bool posted = RunPosting([&] { return PostSplit(*own, header, lines, Dept, true); }, {}, *own);
            results[i] = posted ? "ok" : own->lastError();
        });
    for (std::thread &station : stations)
        station.join();
    results.sort();
    return results;
}

} // namespace

Q_DECLARE_METATYPE(Part)

class TestSplitAssembly : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        AllowNegativeStock = false;
        PriceDecimals = 2;
        QtyDecimals = 2;
        AttributeCaptions = {"颜色", "规格", "", ""};
    }

    // The parts' shares of the pack value, the first line taking the rounding remainder.
    void partsFromDefinition_data()
    {
        QTest::addColumn<double>("cost");
        QTest::addColumn<QList<Part>>("parts");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QStringList>("prices");
        QTest::newRow("thirds of 10.00") << 10.0 << QList<Part>{{"A", 1, 33.33}, {"B", 1, 33.33}, {"C", 1, 33.34}}
                                         << QStringList{"3.34", "3.33", "3.33"} << QStringList{"3.33", "3.33", "3.33"};
        QTest::newRow("a dozen at 24.00") << 24.0 << QList<Part>{{"A", 12, 100}} << QStringList{"24.00"} << QStringList{"2.00"};
        QTest::newRow("shares short of 100") << 10.0 << QList<Part>{{"A", 2, 50}, {"B", 1, 40}}
                                             << QStringList{"6.00", "4.00"} << QStringList{"2.50", "4.00"};
    }
    void partsFromDefinition()
    {
        QFETCH(double, cost);
        QFETCH(QList<Part>, parts);
        QFETCH(QStringList, amounts);
        QFETCH(QStringList, prices);
        Fixture f(db::SQLite);
        f.definition(parts);
        f.stock("P1", 5, 5 * cost, cost);
        VERIFY_OK(f.choosePack());
        QCOMPARE(f.lineAmounts(), amounts);
        QStringList unitCosts;
        for (bool more = f.lines.first(); more; more = f.lines.next()) {
            unitCosts << QString::number(f.lines["DJ"].asFloat(), 'f', 2);
            COMPARE_EXACT(f.lines["SL"].asFloat(), f.lines["SPLIT_NUM"].asFloat());
            QCOMPARE(f.lines["XH"].asInteger(), f.lines.recNo());
        }
        QCOMPARE(unitCosts, prices);
        COMPARE_EXACT(f.header["JE"].asFloat(), cost);
        QCOMPARE(f.header["CKBM"].asString(), Warehouse);
    }

    void splitQuantity()
    {
        Fixture f(db::SQLite);
        f.definition({{"A", 12, 100}});
        f.stock("P1", 5, 120, 24);
        VERIFY_OK(f.choosePack());
        QCOMPARE(SplitQuantityOf(0).message(), QString("拆零数量必须大于零！"));
        QCOMPARE(SplitQuantityOf(-1).message(), QString("拆零数量必须大于零！"));
        VERIFY_OK(ApplySplitQuantity(f.header, f.lines, SplitQuantityOf(2).value()));
        COMPARE_EXACT(f.header["JE"].asFloat(), 48.0);
        f.lines.first();
        COMPARE_EXACT(f.lines["SL"].asFloat(), 24.0);
        COMPARE_EXACT(f.lines["JE"].asFloat(), 48.0);
        COMPARE_EXACT(f.lines["DJ"].asFloat(), 2.0);
        QCOMPARE(SplitPrintGoods(f.header, AttributeCaptions[0], AttributeCaptions[1]),
                 QString("商品编码：P1；商品名称：整箱可乐；颜色：红；规格：大；拆零数量：2"));
    }

    // A typed amount or unit cost is taken back on its own line: the parts keep the pack value.
    void balancingOnTheEditedLine()
    {
        Fixture f(db::SQLite);
        f.definition({{"A", 1, 33.33}, {"B", 1, 33.33}, {"C", 1, 33.34}});
        f.stock("P1", 5, 50, 10);
        VERIFY_OK(f.choosePack());
        f.lines.setRecNo(2);
        f.lines.edit();
        f.lines["JE"].setValue(5.0);
        (void)BalanceSplitLines(f.header, f.lines);
        QCOMPARE(f.lineAmounts(), QStringList({"3.34", "3.33", "3.33"}));
        VERIFY_OK(ApplySplitLinePrice(f.header, f.lines, 4.0));
        QCOMPARE(f.lineAmounts(), QStringList({"3.34", "3.33", "3.33"}));
        COMPARE_EXACT(f.lines["DJ"].asFloat(), 4.0); // the typed unit cost stays
        // A part line removed leaves the others as they are; the save refuses the gap.
        f.lines.setRecNo(3);
        f.lines.remove();
        QCOMPARE(f.lineAmounts(), QStringList({"3.34", "3.33"}));
        QCOMPARE(CheckSplitDocument(f.header, f.lines).message(), QString("拆零明细金额合计不等于拆零金额！"));
    }

    void sourceRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("negativeAllowed");
        QTest::addColumn<double>("kysl");
        QTest::addColumn<double>("cbjj");
        QTest::addColumn<bool>("defined");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<double>("cost");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "no stock, not found")) << kind << false << 0.0 << 2.0 << true << "无符合条件的商品！" << 0.0;
            QTest::newRow(qPrintable(prefix + "no stock, negative allowed")) << kind << true << 0.0 << 2.0 << true << "该商品可用库存数量为零！" << 0.0;
            QTest::newRow(qPrintable(prefix + "zero cost, negative allowed")) << kind << true << 3.0 << 0.0 << true << "" << 1.5;
            QTest::newRow(qPrintable(prefix + "zero cost")) << kind << false << 3.0 << 0.0 << true << "" << 0.0;
            QTest::newRow(qPrintable(prefix + "no definition")) << kind << false << 3.0 << 2.0 << false << "该商品无拆零信息！" << 2.0;
        }
    }
    void sourceRefusals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, negativeAllowed);
        QFETCH(double, kysl);
        QFETCH(double, cbjj);
        QFETCH(bool, defined);
        QFETCH(QString, refusal);
        QFETCH(double, cost);
        Fixture f(kind);
        AllowNegativeStock = negativeAllowed;
        if (defined)
            f.definition({{"A", 6, 100}});
        f.stock("P1", kysl, kysl * cbjj, cbjj);
        const Outcome chosen = f.choosePack();
        QCOMPARE(chosen.message(), refusal);
        if (!refusal.isEmpty() && refusal != "该商品无拆零信息！")
            return;
        COMPARE_EXACT(f.header["DJ"].asFloat(), cost);
        if (!defined) {
            QCOMPARE(f.lines.recordCount(), 0);
            QCOMPARE(f.save().message(), QString("还没有填写拆零商品明细呢！"));
        }
    }

    // The typed text is bound and its wildcards literal; without negative stock only goods in stock.
    void sourceLookup_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("negativeAllowed");
        QTest::addColumn<QStringList>("found");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "initials")) << kind << "ZX" << false << QStringList{"P1"};
            QTest::newRow(qPrintable(prefix + "barcode")) << kind << "690100" << false << QStringList{"P1"};
            QTest::newRow(qPrintable(prefix + "percent is literal")) << kind << "%" << true << QStringList{};
            QTest::newRow(qPrintable(prefix + "quote")) << kind << "A' or '1'='1" << true << QStringList{};
            QTest::newRow(qPrintable(prefix + "out of stock hidden")) << kind << "A" << false << QStringList{};
            QTest::newRow(qPrintable(prefix + "out of stock shown")) << kind << "A" << true << QStringList{"A"};
        }
    }
    void sourceLookup()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, text);
        QFETCH(bool, negativeAllowed);
        QFETCH(QStringList, found);
        Fixture f(kind);
        AllowNegativeStock = negativeAllowed;
        f.stock("P1", 2, 20, 10);
        db::Dataset goods(&f.set.connection());
        QVERIFY2(OpenSplitSourceGoods(goods, text, false, Dept), qPrintable(goods.lastError()));
        QStringList codes;
        for (bool more = goods.first(); more; more = goods.next())
            codes << goods["BM"].asString();
        QCOMPARE(codes, found);
    }

    void approvalMoves_data() { testing::addKindRows(); }
    void approvalMoves()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.definition({{"A", 6, 50}, {"B", 6, 50}});
        f.stock("P1", 5, 61.75, 12.35);
        f.stock("B", 1, 1, 1);
        VERIFY_OK(f.choosePack());
        VERIFY_OK(ApplySplitQuantity(f.header, f.lines, 2));
        VERIFY_OK(f.save());
        VERIFY_OK(f.post(true));
        QCOMPARE(f.row("P1"), QString("3 37.05 12.35"));
        QCOMPARE(f.row("A"), QString("12 12.35 1.03"));
        QCOMPARE(f.row("B"), QString("13 13.35 1.03"));
        QCOMPARE(f.set.scalar("select SH from CLD_ZB where ID='C1'").toString(), QString("T"));
        QCOMPARE(f.set.scalar("select SHR from CLD_ZB where ID='C1'").toString(), CurrentOperatorName);
        // The parts sold since: the reversal would leave them below zero.
        QVERIFY(f.set.connection().exec("update KC_KCDTB set KCSL=KCSL-10, KYSL=KYSL-10 where SPBM='A'"));
        f.header.requery();
        QCOMPARE(f.post(false).message(), QString("取消审核后，当前行商品的可用库存数量(2)将为负数！"));
        QCOMPARE(f.row("P1"), QString("3 37.05 12.35"));
        QCOMPARE(f.set.scalar("select SH from CLD_ZB where ID='C1'").toString(), QString("T"));
        QVERIFY(f.set.connection().exec("update KC_KCDTB set KCSL=KCSL+10, KYSL=KYSL+10 where SPBM='A'"));
        VERIFY_OK(f.post(false));
        QCOMPARE(f.row("P1"), QString("5 61.75 12.35"));
        QCOMPARE(f.row("A"), QString("0 0 1.03"));
        QCOMPARE(f.row("B"), QString("1 1 1"));
    }

    // More packs split than are available: nothing moves, also not the parts.
    void shortSourceRefused_data() { approvalMoves_data(); }
    void shortSourceRefused()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.definition({{"A", 6, 100}});
        f.stock("P1", 2, 24.70, 12.35);
        VERIFY_OK(f.choosePack());
        VERIFY_OK(ApplySplitQuantity(f.header, f.lines, 3));
        VERIFY_OK(f.save());
        QCOMPARE(f.post(true).message(), QString("审核通过后，拆零商品的可用库存数量(2)将为负数！"));
        QCOMPARE(f.row("P1"), QString("2 24.7 12.35"));
        QCOMPARE(f.row("A"), QString("none"));
        QCOMPARE(f.set.scalar("select SH from CLD_ZB where ID='C1'").toString(), QString("F"));
    }

    // Two workstations approving one split at once: the stock moves once.
    void concurrentApprovals()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Fixture f(db::PostgreSQL);
        f.definition({{"A", 6, 100}});
        f.stock("P1", 5, 50, 10);
        VERIFY_OK(f.choosePack());
        VERIFY_OK(f.save());
        QCOMPARE(approvedAtOnce(f, {"C1", "C1"}), QStringList({"ok", "该单的审核状态已被其它操作改变，请重新打开！"}));
        QCOMPARE(f.row("P1"), QString("4 40 10"));
        QCOMPARE(f.row("A"), QString("6 10 1.67"));
    }

    // Two workstations approving splits of the last packs of one source: the second is refused by
    // the negative check, and only the first split's stock moves.
    void concurrentSplitsOfTheLastPacks()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Fixture f(db::PostgreSQL);
        f.definition({{"A", 6, 100}});
        f.stock("P1", 2, 20, 10);
        for (const QString id : {"C1", "C2"}) {
            f.open(id);
            VERIFY_OK(f.choosePack(id));
            VERIFY_OK(ApplySplitQuantity(f.header, f.lines, 2));
            VERIFY_OK(f.save());
        }
        QCOMPARE(approvedAtOnce(f, {"C1", "C2"}), QStringList({"ok", "审核通过后，拆零商品的可用库存数量(0)将为负数！"}));
        QCOMPARE(f.row("P1"), QString("0 0 10"));
        QCOMPARE(f.row("A"), QString("12 20 1.67"));
        QCOMPARE(f.set.scalar("select count(*) from CLD_ZB where SH='T'").toInt(), 1);
    }

    // The components' costs from their stock rows, the purchase price without a row or at cost 0,
    // the amounts in cents and the header totals over the fee.
    void assemblyFromRecipe_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("rowA");
        QTest::addColumn<double>("costA");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("totals");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " both at cost")) << kind << true << 3.0 << QStringList{"A 6 3 18", "B 1.5 1.25 1.88"}
                                                                 << "7.5 27.38 9.13";
            QTest::newRow(qPrintable(name + " cost 0")) << kind << true << 0.0 << QStringList{"A 6 4 24", "B 1.5 1.25 1.88"}
                                                           << "7.5 33.38 11.13";
            QTest::newRow(qPrintable(name + " no row")) << kind << false << 0.0 << QStringList{"A 6 4 24", "B 1.5 1.25 1.88"}
                                                           << "7.5 33.38 11.13";
        });
    }
    void assemblyFromRecipe()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, rowA);
        QFETCH(double, costA);
        AssemblyFixture f(kind);
        if (rowA)
            f.stock("A", 10, 10 * costA, costA);
        f.stock("B", 10, 12.5, 1.25);
        VERIFY_OK(f.chooseProduct());
        VERIFY_OK(ApplyAssemblyQuantity(f.set.connection(), f.header, f.lines, Dept, 3));
        QTEST(f.lineTexts(), "expected");
        QTEST(f.totals(), "totals");
    }

    // A typed fee moves the amount and unit cost at once; a new quantity recomputes the fee from
    // the fee per unit and rebuilds the lines, a line edited by hand included.
    void assemblyFeeAndQuantity_data() { testing::addKindRows(); }
    void assemblyFeeAndQuantity()
    {
        KV_FETCH_KIND(kind);
        AssemblyFixture f(kind);
        f.stock("A", 10, 30, 3);
        f.stock("B", 10, 12.5, 1.25);
        VERIFY_OK(f.chooseProduct());
        VERIFY_OK(ApplyAssemblyQuantity(f.set.connection(), f.header, f.lines, Dept, 3));
        VERIFY_OK(ApplyAssemblyFee(f.header, f.lines, 10).outcome());
        QCOMPARE(f.totals(), QString("10 29.88 9.96"));
        QVERIFY(f.lines.first());
        f.lines.edit();
        f.lines["DJ"].setValue(5);
        VERIFY_OK(ApplyAssemblyLineValue(f.header, f.lines).outcome());
        QCOMPARE(f.lineTexts().first(), QString("A 6 5 30"));
        QCOMPARE(f.totals(), QString("10 41.88 13.96"));
        VERIFY_OK(ApplyAssemblyQuantity(f.set.connection(), f.header, f.lines, Dept, 2));
        QCOMPARE(f.lineTexts(), QStringList({"A 4 3 12", "B 1 1.25 1.25"}));
        QCOMPARE(f.totals(), QString("5 18.25 9.13"));
        // Quantity 0 is taken by the rules and refused at save.
        VERIFY_OK(ApplyAssemblyQuantity(f.set.connection(), f.header, f.lines, Dept, 0));
        QCOMPARE(f.lineTexts(), QStringList({"A 0 3 0", "B 0 1.25 0"}));
        QCOMPARE(f.save().message(), QString("[组装数量]不正确！"));
    }

    // A deleted component stops carrying its value into the product once the document is saved;
    // until then the header stays as it was.
    void deletedComponentAtSave_data() { testing::addKindRows(); }
    void deletedComponentAtSave()
    {
        KV_FETCH_KIND(kind);
        AssemblyFixture f(kind);
        f.stock("A", 10, 30, 3);
        f.stock("B", 10, 12.5, 1.25);
        VERIFY_OK(f.chooseProduct());
        QVERIFY(f.lines.last());
        f.lines.remove();
        QCOMPARE(f.totals(), QString("2.5 9.13 9.13"));
        VERIFY_OK(f.save());
        QCOMPARE(f.set.scalar("select JE from ASS_ZB where ID='Z1'").toDouble(), 8.5);
        QVERIFY(f.set.scalar("select ZY from ASS_ZB where ID='Z1'").toString().contains("苹果"));
    }

    void assemblyRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withRecipe");
        QTest::addColumn<QString>("message");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + " no recipe")) << kind << false << "该商品无组装信息！";
            QTest::newRow(qPrintable(name + " no lines at save")) << kind << true << "还没有填写组装商品明细呢！";
        });
    }
    void assemblyRefusals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, withRecipe);
        QFETCH(QString, message);
        AssemblyFixture f(kind);
        if (!withRecipe)
            QVERIFY(f.set.connection().exec("delete from SP_ASS"));
        const Outcome chosen = f.chooseProduct();
        if (!withRecipe) {
            QCOMPARE(chosen.message(), message);
            QCOMPARE(f.lines.recordCount(), 0);
            return;
        }
        VERIFY_OK(chosen);
        while (f.lines.last())
            f.lines.remove();
        QCOMPARE(f.save().message(), message);
    }

    // Approval puts the product in at the header amount and takes the components out at their
    // lines' amounts; a short component refuses the whole; a voucher stops the reversal.
    void assemblyApproval_data() { testing::addKindRows(); }
    void assemblyApproval()
    {
        KV_FETCH_KIND(kind);
        AssemblyFixture f(kind);
        f.stock("A", 10, 30, 3);
        f.stock("B", 1, 1.25, 1.25);
        VERIFY_OK(f.chooseProduct());
        VERIFY_OK(ApplyAssemblyQuantity(f.set.connection(), f.header, f.lines, Dept, 3));
        VERIFY_OK(f.save());
        QCOMPARE(f.post(true).message(), QString("审核通过后，当前行商品的可用库存数量(1)将为负数！"));
        QCOMPARE(f.row("K"), QString("none"));
        QCOMPARE(f.row("A"), QString("10 30 3"));
        QCOMPARE(f.set.scalar("select SH from ASS_ZB where ID='Z1'").toString(), QString("F"));
        QVERIFY(f.set.connection().exec("update KC_KCDTB set KCSL=2, KYSL=2, KCJE=2.5 where SPBM='B'"));
        VERIFY_OK(f.post(true));
        QCOMPARE(f.row("K"), QString("3 27.38 9.13"));
        QCOMPARE(f.row("A"), QString("4 12 3"));
        QCOMPARE(f.row("B"), QString("0.5 0.62 1.24"));
        QVERIFY(f.set.connection().exec("update ASS_ZB set PZH='记-1' where ID='Z1'"));
        QCOMPARE(f.post(false).message(), QString("该单已记帐，取消审核前，请先反记帐(编制)！"));
        QCOMPARE(f.row("K"), QString("3 27.38 9.13"));
        QVERIFY(f.set.connection().exec("update ASS_ZB set PZH=null where ID='Z1'"));
        f.header.requery();
        VERIFY_OK(f.post(false));
        QCOMPARE(f.row("K"), QString("0 0 9.13"));
        QCOMPARE(f.row("A"), QString("10 30 3"));
        QCOMPARE(f.row("B"), QString("2 2.5 1.25"));
    }

    // The assembly and the cash transfer document draw one serial per operator and day.
    void sharedSerial_data() { testing::addKindRows(); }
    void sharedSerial()
    {
        KV_FETCH_KIND(kind);
        AssemblyFixture f(kind);
        const DocSeries assembly = DocSeriesOf(AssemblyKind().code);
        QCOMPARE(assembly.kind, CashTransferSeries().kind);
        const QString first = NextDocNumber(f.set.connection(), assembly.kind, assembly.headerTables);
        QVERIFY(!first.isEmpty());
        f.stock("A", 10, 30, 3);
        f.stock("B", 10, 12.5, 1.25);
        VERIFY_OK(f.chooseProduct(first));
        VERIFY_OK(f.save());
        const auto serial = [](const QString &number) { return number.right(4).toInt(); };
        const QString transfer = NextDocNumber(f.set.connection(), CashTransferSeries().kind, CashTransferSeries().headerTables);
        QCOMPARE(serial(transfer), serial(first) + 1);
        QCOMPARE(serial(NextDocNumber(f.set.connection(), assembly.kind, assembly.headerTables)), serial(transfer) + 1);
    }

    void printGoods()
    {
        AssemblyFixture f(db::SQLite);
        f.stock("A", 10, 30, 3);
        f.stock("B", 10, 12.5, 1.25);
        VERIFY_OK(f.chooseProduct());
        VERIFY_OK(ApplyAssemblyQuantity(f.set.connection(), f.header, f.lines, Dept, 2.5));
        QCOMPARE(AssemblyPrintGoods(f.header, "颜色", "规格"), QString("商品编码：K；商品名称：礼品篮；颜色：红；规格：大；组装数量：2.5"));
    }
};

QTEST_GUILESS_MAIN(TestSplitAssembly)
#include "tst_splitassembly.moc"
