/*
 * Checks the rules behind goods scales and promotion plans by calling them directly, with no
 * window open. PLU files are written for six scale families and compared byte by byte. Weighed
 * barcodes are handled in two steps: ReadWeighedBarcode cuts up the digits, then
 * CompleteWeighedBarcode works out the values the barcode does not carry. The promotion part goes
 * from gift sums and validity dates to moving goods in and out of a plan. Tests that need tables
 * build an AccountSet of their own, so they do not depend on rows left by another test.
 */
#include "core/DataModule.h"
#include "masterdata/PromotionRules.h"
#include "masterdata/ScaleRules.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "platform/text/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

Q_DECLARE_METATYPE(WeighedBarcode)

namespace {

// Positions are "start,length", counted from 1. In 2240728002315 the prefix is 22, "3,5" takes
// 40728 and "8,5" takes 00231, which means 0.231; the 13th digit is the check digit.
const WeighedBarcodeLayout QuantityLayout{"22", "3,5", "8,5", {}, {}};
// The same cut, but the five digits from position 8 are money in hundredths: 01023 means 10.23. No
// quantity position is set, so the quantity has to be derived from a price.
const WeighedBarcodeLayout AmountLayout{"22", "3,5", {}, {}, "8,5"};



} // namespace

// QtTest finds the private slots by name and takes the rows of a test from the slot with _data
// appended, so a renamed test must take its data slot along. A failed check returns from the slot
// at once, and the lines after it do not run.
class TestScalePlanRules : public QObject {
    Q_OBJECT
private slots:
    // Every family's line for T 40728, N 苹果, P 8.5, byte for byte (GBK, CR LF, no BOM).
    void pluLines_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("expected");
        // Families 0 and 1 share the first three fields and the closing 1. Between them family 0
        // has 0, the code, 0, while family 1 has 1, 0, the code.
        QTest::newRow("寺冈") << 0 << "40728,苹果,8.5,0,40728,0,1\r\n";
        QTest::newRow("大和") << 1 << "40728,苹果,8.5,1,0,40728,1\r\n";
        // Families 2 and 3 start with a header line, so one item gives two CR LF pairs.
        QTest::newRow("石田") << 2 << "Plu_No,SalesMode,ShelfLife,UnitPrice,DateFlag,Font1,Desc1\r\n40728,1,0,8.5,4,2,苹果\r\n";
        QTest::newRow("托利多 RL00") << 3 << "MTCN_RL00_4.1_ETH_PLU\r\n40728,苹果,40728,0,8.5,0,0,0,0,0,以重计价,否,否,0\r\n";
        QTest::newRow("托利多 其它") << 4 << "40728,0,0,8.5,0,0,0,0,0,0,1,0,0,苹果\r\n";
        // Family 5 has no commas: after 1P come the running number in four digits, A, the code and
        // the price in hundredths in six digits, so 8.5 becomes 000850. The runs of 10, 20 and 26
        // zeros belong to the layout, and the name closes the line after ##.
        QTest::newRow("大华")
            << 5
            << "1P0001A40728000850" + QString(10, '0') + "02" + QString(20, '0') + "01" + QString(26, '0') + "##苹果\r\n";
    }
    void pluLines()
    {
        QFETCH(int, family);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("scale.plu");
        VERIFY_OK(WritePluFile(path, family, {{"40728", "苹果", 8.5}}));
        QFile file(path);
        // Opened without QIODevice::Text, so CR LF reaches the comparison untranslated.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Bytes are compared, not decoded text: 苹果 takes four bytes in GBK and six in UTF-8, so a
        // wrong encoding fails here.
        QCOMPARE(bytes, text::toGbk(expected));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    }

    void emptyListAndPriceForms()
    {
        for (int family = 0; family < 6; ++family) {
            const QByteArray bytes = PluFileBytes(family, {});
            // An empty list gives no bytes at all, except in families 2 and 3, whose header is
            // still written and ends in the one CR LF counted below.
            QCOMPARE(bytes.isEmpty(), family != 2 && family != 3);
            QCOMPARE(bytes.count("\r\n"), family == 2 || family == 3 ? 1 : 0);
        }
        // A price is written without trailing zeros or a fixed number of decimals: 8 stays 8, not
        // 8.00.
        QCOMPARE(ShortestPrice(8), QString("8"));
        QCOMPARE(ShortestPrice(3.99), QString("3.99"));
        QCOMPARE(ShortestPrice(12.5), QString("12.5"));
        // Family 5: running number from 1 in list order; a name cut before a double-byte
        // character that would cross byte 24; prices in hundredths, rounded.
        const QString longName = "A" + QString(12, QChar(u'苹')); // 25 bytes
        // 3.999 is 399.9 hundredths and rounds to 400, hence 000400. Splitting at LF leaves the CR
        // on each line, which is why the name check below ends in one.
        const QList<QByteArray> lines = PluFileBytes(5, {{"1", longName, 3.999}, {"2", "梨", 8}}).split('\n');
        QVERIFY(lines[0].startsWith("1P0001A1000400"));
        // A takes byte 1 and eleven characters take bytes 2 to 23. The twelfth would need bytes 24
        // and 25, so it is dropped whole and the name ends at 23 bytes.
        QVERIFY(lines[0].endsWith(QByteArray("##" + text::toGbk("A" + QString(11, QChar(u'苹'))) + "\r")));
        QVERIFY(lines[1].startsWith("1P0002A2000800"));
    }

    // A failed export leaves the earlier file as it was: the write fails on a file-size limit,
    // which holds for root too.
    void failedExportKeepsTheEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("scale.plu");
        VERIFY_OK(WritePluFile(path, 0, {{"40728", "苹果", 8.5}}));
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // By default SIGXFSZ ends the process at a write beyond the limit. When it is ignored, the
        // write returns an error that WritePluFile can report.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit goes down. The hard limit stays, so an ordinary user may raise the
        // soft one again afterwards.
        small.rlim_cur = 8;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        const Outcome failed = WritePluFile(path, 1, {{"1", "梨", 1}});
        // Limit and handler belong to the whole process. They go back before the result is
        // checked, because a failing check leaves the slot at once and later tests could then not
        // write their files.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        QVERIFY(!failed.ok());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), text::toGbk("40728,苹果,8.5,0,40728,0,1\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"scale.plu"}); // no temporary file left
    }

    void weighedBarcodes_data()
    {
        QTest::addColumn<WeighedBarcodeLayout>("layout");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("counter");
        QTest::addColumn<double>("goodsPrice");
        QTest::addColumn<bool>("weighed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("amount");
        // The barcode carries no price, so 8.5 comes from the goods. The amount stays 0; it is not
        // filled with 0.231 × 8.5.
        QTest::newRow("quantity; price from the goods") << QuantityLayout << "2240728002315" << false << 8.5 << true << false
                                                          << "40728" << 0.231 << 8.5 << 0.0;
        // 10.23 / 8.5 = 1.2035, which rounds to 1.204 at three decimals. The amount from the
        // barcode is kept as read.
        QTest::newRow("amount; quantity from amount / price")
            << AmountLayout << "2240728010235" << false << 8.5 << true << false << "40728" << 1.204 << 8.5 << 10.23;
        // The right digit is 5: the odd places add up to 24 and the even ones to 7, and 24 + 3 × 7
        // = 45 needs 5 to reach 50. The values after the two flags are fillers, since the test
        // returns before comparing them.
        QTest::newRow("wrong check digit") << QuantityLayout << "2240728002314" << false << 8.5 << true << true << "" << 0.0
                                           << 0.0 << 0.0;
        // Every text begins with an empty string, so without this rule an unset prefix would turn
        // ordinary barcodes into weighed ones.
        QTest::newRow("empty prefix") << WeighedBarcodeLayout{{}, "3,5", "8,5", {}, {}} << "2240728002315" << false << 8.5
                                      << false << false << "" << 0.0 << 0.0 << 0.0;
        QTest::newRow("a point at the counter") << QuantityLayout << "22407.28" << true << 8.5 << false << false << "" << 0.0
                                                << 0.0 << 0.0;
        QTest::newRow("other prefix") << QuantityLayout << "6901234567892" << true << 8.5 << false << false << "" << 0.0
                                      << 0.0 << 0.0;
        // Position 8 gives 10, read as 0.010, and position 10 gives 100, read as 1.00. With no
        // price in the barcode and 0 on the goods, the price becomes 1.00 / 0.01 = 100.
        QTest::newRow("price 0 everywhere: amount / quantity")
            << WeighedBarcodeLayout{"22", "3,5", "8,2", {}, "10,3"} << "224072810100" << false << 0.0 << true << false
            << "40728" << 0.01 << 100.0 << 1.0;
    }
    void weighedBarcodes()
    {
        QFETCH(WeighedBarcodeLayout, layout);
        QFETCH(QString, text);
        QFETCH(bool, counter);
        QFETCH(double, goodsPrice);
        QFETCH(bool, weighed);
        QFETCH(bool, refused);
        QFETCH(QString, code);
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, amount);
        WeighedBarcode read = ReadWeighedBarcode(layout, text, counter);
        QCOMPARE(read.weighed, weighed);
        // A refused barcode keeps weighed true and carries a fault text, which tells a damaged
        // scale label from an ordinary barcode.
        QCOMPARE(!read.fault.isEmpty(), refused);
        if (!weighed || refused)
            return;
        CompleteWeighedBarcode(read, goodsPrice, 2, 3);
        QCOMPARE(read.code, code);
        QCOMPARE(read.quantity, quantity);
        QCOMPARE(read.price, price);
        QCOMPARE(read.amount, amount);
    }

    void layoutAndPrefixCheck_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << int(db::SQLite);
        QTest::newRow("pg") << int(db::PostgreSQL);
    }
    void layoutAndPrefixCheck()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // An ordinary item whose barcode starts with 22: the clash ScalePrefixInUse has to find.
        // The two items below have CZ_FLAG set and do not count as a clash.
        set.insert("BM_SP", {{"BM", "0101001"}, {"LB", "01"}, {"MC", "可乐"}, {"TM", "2201234"}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "0101002"}, {"LB", "01"}, {"MC", "苹果"}, {"TM", "40728"}, {"CZ_FLAG", "T"},
                             {"QY_FLAG", "T"}, {"LSJ", 8.5}});
        set.insert("BM_SP", {{"BM", "0201001"}, {"LB", "02"}, {"MC", "梨"}, {"TM", "40100"}, {"CZ_FLAG", "T"},
                             {"QY_FLAG", "T"}, {"LSJ", 3}});
        db::Connection &connection = set.connection();
        QVERIFY(ScalePrefixInUse(connection, "22"));
        QVERIFY(!ScalePrefixInUse(connection, "23"));
        QVERIFY(!ScalePrefixInUse(connection, "4")); // only weighed goods use it
        VERIFY_OK(SaveWeighedBarcodeLayout(connection, QuantityLayout));
        // The second save must replace the first completely. If empty fields were skipped, the old
        // quantity position would stay beside the new amount position.
        VERIFY_OK(SaveWeighedBarcodeLayout(connection, AmountLayout));
        const WeighedBarcodeLayout stored = LoadWeighedBarcodeLayout(connection);
        QCOMPARE(stored.prefix, QString("22"));
        QCOMPARE(stored.quantityPos, QString());
        QCOMPARE(stored.amountPos, QString("8,5"));
        QCOMPARE(set.scalar("select count(*) from GG_DZC").toInt(), 1);
        const Result<QList<WeighedGoods>> all = WeighedGoodsIn(connection, "%");
        VERIFY_OK(all.outcome());
        QCOMPARE(all.value().size(), 2);
        // Barcode order is the reverse of code order here: 40100 belongs to 0201001 and 40728 to
        // 0101002. The pages further down go by code, so 0201001 is on page 2.
        QCOMPARE(all.value()[0].barcode, QString("40100")); // by TM
        QCOMPARE(WeighedGoodsIn(connection, "01").value().size(), 1);
        // The window's pages follow the goods codes.
        db::Dataset goods(&connection);
        PageState paging;
        paging.pageSize = 1;
        QVERIFY(LoadWeighedGoodsPage(goods, paging, "%"));
        QCOMPARE(goods.recordCount(), 1);
        // The rows are counted in the background. Waiting here makes sure that the next load finds
        // the total, so rowTotal can be checked as 2.
        paging.cursor.pendingTotal().waitForFinished();
        paging.page = 2;
        QVERIFY(LoadWeighedGoodsPage(goods, paging, "%"));
        QCOMPARE(goods.field("BM").asString(), QString("0201001"));
        QCOMPARE(paging.rowTotal, 2);
    }

    void layoutSaveNeedsTheMenuRight()
    {
        testing::AccountSet set(db::SQLite);
        set.insert("BM_YG", {{"BM", "001"}, {"MC", "张三"}, {"QX_CD", "'FZ_XX'"}});
        set.loginEmployee("001", "张三", {}, "'FZ_XX'");
        QVERIFY(ScaleLayoutSaveDenied());
        // Changed in the table without a new login, so the check has to go by the employee's
        // current rights, not by those given at login.
        set.connection().exec("update BM_YG set QX_CD=:q", {{"q", "'FZ_DZC'"}});
        QVERIFY(!ScaleLayoutSaveDenied());
        set.loginAdmin();
        QVERIFY(!ScaleLayoutSaveDenied());
    }

    void singleItemPlans_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("giftGoods");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("giftQuantity");
        // Full multiples count: 7 pieces hold the threshold of 3 twice, and each time earns 1
        // piece. The seventh piece earns nothing.
        QTest::newRow("7 pieces: 2") << 7.0 << 70.0 << "" << int(PlanGift::SameGoodsQuantity) << 2.0;
        QTest::newRow("2 pieces: none") << 2.0 << 20.0 << "" << int(PlanGift::None) << 0.0;
        QTest::newRow("same goods wins over other goods") << 6.0 << 60.0 << "0101009" << int(PlanGift::SameGoodsQuantity)
                                                          << 2.0;
    }
    void singleItemPlans()
    {
        QFETCH(double, quantity);
        QFETCH(double, amount);
        QFETCH(QString, giftGoods);
        QFETCH(int, kind);
        QFETCH(double, giftQuantity);
        SingleItemPlan plan;
        plan.quantityThreshold = 3;
        plan.sameGoodsQuantity = 1;
        plan.giftGoods = giftGoods;
        plan.giftQuantity = 1;
        const PlanGift gift = SingleItemGift(plan, quantity, amount);
        QCOMPARE(int(gift.kind), kind);
        QCOMPARE(gift.quantity, giftQuantity);
    }

    void amountOffAndCombinationTiers()
    {
        SingleItemPlan moneyOff;
        moneyOff.amountThreshold = 100;
        moneyOff.sameGoodsAmount = 5;
        // 250 holds 100 twice, so 2 × 5 comes off. The gift amount is negative because it reduces
        // the bill.
        const PlanGift gift = SingleItemGift(moneyOff, 3, 250);
        QCOMPARE(int(gift.kind), int(PlanGift::SameGoodsAmount));
        QCOMPARE(gift.amount, -10.0);
        const QList<ReductionTier> tiers{{100, 10}, {200, 25}, {0, 0}};
        // The highest tier reached applies alone: 250 gives 25, not 10 + 25, and not 10 twice.
        QCOMPARE(CombinationReduction(tiers, 250), 25.0);
        QCOMPARE(CombinationReduction(tiers, 150), 10.0);
        QCOMPARE(CombinationReduction(tiers, 99), 0.0);
        QCOMPARE(CombinationReduction({{100, 10}, {200, 25}, {0, 99}}, 300), 25.0); // JE3 0 never counts
    }

    void planInForceUntilMidnight()
    {
        const QDate today(2026, 12, 26);
        // The last day counts in full. Comparing the time with the end date at 00:00 would end the
        // plan a day early.
        QVERIFY(PlanInForce(true, today.addDays(-5), today, QDateTime(today, QTime(23, 59, 59))));
        QVERIFY(!PlanInForce(true, today.addDays(-5), today, QDateTime(today.addDays(1), QTime(0, 0))));
        QVERIFY(!PlanInForce(true, today.addDays(1), today.addDays(3), QDateTime(today, QTime(12, 0))));
        // Today is both the first and the last day, so the false flag alone keeps this plan out.
        QVERIFY(!PlanInForce(false, today, today, QDateTime(today, QTime(12, 0))));
    }

    void planCodesAndMoves_data() { layoutAndPrefixCheck_data(); }
    void planCodesAndMoves()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        QCOMPARE(NextPlanCode({}), QString("01"));
        set.insert("BM_ZPCX", {{"BM", "01"}, {"MC", "春节"}, {"LX", "0"}, {"QY_FLAG", "T"}});
        // The next code follows from the code passed in, not from the table, which holds just 01
        // here. The leading zero is kept.
        QCOMPARE(NextPlanCode("07"), QString("08"));
        QCOMPARE(NextPlanCode("01"), QString("02"));
        for (const QString code : {"0101001", "0101002"})
            set.insert("BM_SP", {{"BM", code}, {"LB", "01"}, {"MC", code}, {"QY_FLAG", "T"}});
        VERIFY_OK(SetGoodsPlan(set.connection(), {"0101001", "0101002"}, "01"));
        QCOMPARE(set.scalar("select count(*) from BM_SP where ZPCX='01'").toInt(), 2);
        // An empty plan code takes goods out of their plan and must be stored as null, or the
        // count below would miss them. 0101001 is not in the list and keeps plan 01.
        VERIFY_OK(SetGoodsPlan(set.connection(), {"0101002"}, {}));
        QCOMPARE(set.scalar("select count(*) from BM_SP where ZPCX is null").toInt(), 1);
    }
};

QTEST_MAIN(TestScalePlanRules)
#include "tst_scaleplanrules.moc"
