/*
 * Checks how the partner row takes changes to its balances and member counters, when a booked
 * document is refused, and which start date an opening gives. A database test builds an account
 * set, opens the partner in a dataset, lets the update function change that dataset and stores it
 * with WriteBatch; verifyPartner then reads the row through a second dataset. The update alone
 * does not reach the table, so WriteBatch has to come before the check. PointsDecimals and
 * ServerToday are globals that the tests set before the updates run.
 */
#include "core/PartnerBalances.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "testing/AccountSet.h"

#include <QtTest>

namespace {

using Values = QVariantMap;

// The refusal texts expected in memberAccount_data contain this code and the name from addPartner,
// as in 王五(M1), so they change together.
const QString Partner = "M1";

// Values from the caller replace the defaults of the same name, because insert on a map
// overwrites: {"DWLX", 4} turns the default member into another kind of partner.
void addPartner(testing::AccountSet &set, const Values &values)
{
    Values row{{"BM", Partner}, {"MC", "王五"}, {"DWLX", 3}};
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        row.insert(it.key(), it.value());
    set.insert("BM_WLDW", row);
}

// Succeeds with an empty dataset when the partner does not exist; balanceRefusals depends on that.
bool openPartner(db::Dataset &partner)
{
    return partner.open("select * from BM_WLDW where BM=:bm", {{"bm", Partner}});
}

// The partner's stored values; text columns compare as text, the others as numbers.
void verifyPartner(testing::AccountSet &set, const Values &expected)
{
    // A dataset of its own reads what is stored, not the edited copy the caller still holds.
    db::Dataset row(&set.connection());
    // A failing check here returns from this helper only; QtTest records the failure, but the
    // calling test runs on.
    QVERIFY(openPartner(row));
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        // The type of the expected value picks the comparison. Numbers are compared with ==,
        // without the tolerance QCOMPARE grants doubles, so a stored 0.30000000000000004 does not
        // pass for 0.3.
        if (it.value().typeId() == QMetaType::QString)
            QCOMPARE(row[it.key()].asString(), it.value().toString());
        else
            QVERIFY2(row[it.key()].asFloat() == it.value().toDouble(),
                     qPrintable(QString("%1 is %2, expected %3").arg(it.key(), row[it.key()].asString(), it.value().toString())));
    }
}

// Builds a document header in memory, without a connection, holding one posted row. The caller
// names only the amounts a case needs; the other fields stay as append left them.
std::unique_ptr<db::Dataset> makeHeader(const Values &values)
{
    auto header = std::make_unique<db::Dataset>();
    for (const char *name : {"YJS", "BCJF", "DXJF", "CZJE"})
        header->addField(name, db::FieldType::Float, 0, 4);
    header->addField("PZH", db::FieldType::String, 30);
    // The fields are declared before the dataset is created, and the row is appended before the
    // values are set, so that each assignment has a record to go into.
    header->createDataset();
    header->append();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        (*header)[it.key()].setValue(it.value());
    header->post();
    return header;
}

// Keeps the order of the list, which lets a test store the bands unsorted.
void createLevels(testing::AccountSet &set, const QList<Values> &levels)
{
    for (const Values &level : levels)
        set.insert("BM_HYJB", level);
}

// Two bands that meet at 100 points: SX is the lower bound and XX the upper one. The XX of 0 on
// level 2 means no upper limit, since 110 points have to land there. JG and ZK are what the
// partner row receives as SYJG and SYZK.
const QList<Values> TwoLevels = {{{"BM", "1"}, {"SX", 0}, {"XX", 100}, {"JG", "零售价"}, {"ZK", 100}},
                                 {{"BM", "2"}, {"SX", 100}, {"XX", 0}, {"JG", "会员价"}, {"ZK", 90}}};

// One change of a member's counters and what it leaves (or the refusal it gives).
struct MemberStep {
    MemberDirection direction;
    Values header;
    // Only the columns listed here are compared; the others may hold anything.
    Values expected;
    // Empty when the step has to succeed. Otherwise it is the exact error text, and expected is
    // not looked at.
    QString refusal;
};

// Calls addCases once for each database kind with a prefix for the row names, so that one case
// shows up as "sqlite: payable" and as "postgresql: payable".
template <typename AddCases>
void forEachKind(AddCases addCases)
{
    for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
        addCases(kind, QString(kind == db::SQLite ? "sqlite: " : "postgresql: "));
}

} // namespace

// The macro specialises a Qt template and therefore has to stand at global scope, after the
// anonymous namespace is closed. It lets a list of steps be a test data column.
Q_DECLARE_METATYPE(QList<MemberStep>)

class TestPartnerBalances : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before every test function and every data row, so none depends on the
    // setting another one left.
    void init() { PointsDecimals = 2; }

    void partnerBalance_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Values>("start");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("add");
        QTest::addColumn<double>("amount");
        QTest::addColumn<Values>("expected");
        forEachKind([](int kind, const QString &prefix) {
            // The net WLYE is YINSYE plus YUFYE less YINFYE and YUSYE, here 100 - 50 = 50. The
            // expected nets of the rows below follow from it: 400 - 50 = 350 after the delivery,
            // 100 - 80 - 50 = -30 after the payable.
            const Values start{{"YINSYE", 100}, {"YUSYE", 50}, {"WLYE", 50}};
            QTest::newRow(qPrintable(prefix + "delivery raises the receivable"))
                << kind << start << "YINSYE" << true << 300.0 << Values{{"YINSYE", 400}, {"WLYE", 350}};
            QTest::newRow(qPrintable(prefix + "its reversal")) << kind << Values{{"YINSYE", 400}, {"YUSYE", 50}, {"WLYE", 350}} << "YINSYE"
                                                               << false << 300.0 << Values{{"YINSYE", 100}, {"WLYE", 50}};
            // The stored net of 999 does not agree with 100 - 50 on purpose: if an amount of zero
            // led to a recalculation, it would turn into 50.
            QTest::newRow(qPrintable(prefix + "no amount leaves the net alone"))
                << kind << Values{{"YINSYE", 100}, {"YUSYE", 50}, {"WLYE", 999}} << "YINSYE" << true << 0.0
                << Values{{"YINSYE", 100}, {"WLYE", 999}};
            QTest::newRow(qPrintable(prefix + "payable")) << kind << start << "YINFYE" << true << 80.0 << Values{{"YINFYE", 80}, {"WLYE", -30}};
            QTest::newRow(qPrintable(prefix + "prepaid")) << kind << start << "YUFYE" << true << 20.5 << Values{{"YUFYE", 20.5}, {"WLYE", 70.5}};
            // Taking 50 off the advance raises the net from 50 to 100, because YUSYE counts
            // against it.
            QTest::newRow(qPrintable(prefix + "advance settled")) << kind << start << "YUSYE" << false << 50.0 << Values{{"YUSYE", 0}, {"WLYE", 100}};
            // In binary floating point 0.1 + 0.2 is not equal to 0.3, so this row passes only if
            // the sum is rounded before it is stored.
            QTest::newRow(qPrintable(prefix + "decimal-exact")) << kind << Values{{"YINSYE", 0.1}} << "YINSYE" << true << 0.2
                                                                << Values{{"YINSYE", 0.3}, {"WLYE", 0.3}};
        });
    }
    void partnerBalance()
    {
        KV_FETCH_KIND(kind);
        QFETCH(Values, start);
        QFETCH(QString, column);
        QFETCH(bool, add);
        QFETCH(double, amount);
        QFETCH(Values, expected);
        testing::AccountSet set(kind);
        addPartner(set, start);
        db::Dataset partner(&set.connection());
        QVERIFY(openPartner(partner));
        // The partner is opened before the transaction begins, so the update works with a row that
        // was read earlier.
        db::Transaction transaction(set.connection());
        QVERIFY(UpdatePartnerBalance(partner, column, add, false, amount));
        QVERIFY(WriteBatch(partner));
        QVERIFY(transaction.commit());
        verifyPartner(set, expected);
    }

    // Another workstation's change after the window opened the partner is neither lost nor overwritten.
    void balanceReadsTheRowAfresh_data() { testing::addKindRows(); }
    void balanceReadsTheRowAfresh()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        addPartner(set, {{"YINSYE", 100}});
        db::Dataset partner(&set.connection());
        QVERIFY(openPartner(partner));
        // A second connection to the same database plays the other workstation; its update is
        // committed before this one posts.
        auto other = set.database().connect();
        QVERIFY(other->exec("update BM_WLDW set YINSYE=500, WLYE=500"));

        // With false as the fourth argument the row is read again first, so 10 is added to the
        // stored 500. Counting from the copy opened at 100 would give 110 and lose the other
        // change.
        QVERIFY(UpdatePartnerBalance(partner, "YINSYE", true, false, 10));
        QVERIFY(WriteBatch(partner));
        verifyPartner(set, {{"YINSYE", 510}, {"WLYE", 510}});

        QVERIFY(other->exec("update BM_WLDW set YINSYE=600"));
        QVERIFY(UpdatePartnerBalance(partner, "YINSYE", true, true, 10)); // kept open: stale
        // The kept copy still holds 510 and would store 520 over the 600 written meanwhile, so the
        // write has to fail and leave the table as it is.
        QVERIFY(!WriteBatch(partner));
        QVERIFY(!set.connection().lastError().isEmpty());
        verifyPartner(set, {{"YINSYE", 600}});
    }

    void balanceRefusals_data() { testing::addKindRows(); }
    void balanceRefusals()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Dataset partner(&set.connection());
        QVERIFY(openPartner(partner));
        QVERIFY(UpdatePartnerBalance(partner, "YINSYE", true, false, 10)); // no such partner: nothing
        // A missing partner counts as success, but it must not leave a new or changed row waiting
        // for the next WriteBatch.
        QVERIFY(!partner.hasUnsavedChanges());
        // WLYE exists as a column but is derived from the four balances, so it cannot be posted to
        // directly. The name is refused even though there is no partner row to change.
        QVERIFY(!UpdatePartnerBalance(partner, "WLYE", true, false, 10));
        QCOMPARE(set.connection().lastError(), QString("[WLYE]不是往来余额"));
    }

    // The steps of a case run one after the other on the same stored row, so a second step starts
    // from what the first one left.
    void memberAccount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Values>("start");
        QTest::addColumn<QList<MemberStep>>("steps");
        using D = MemberDirection;
        forEachKind([](int kind, const QString &prefix) {
            // 90 + 20 = 110 points cross the limit of 100 and bring level 2 with its price and
            // discount; the reversal goes back to 90 and has to restore level 1 with both.
            QTest::newRow(qPrintable(prefix + "level follows the points both ways"))
                << kind << Values{{"LJJF", 90}, {"SYJF", 90}, {"LJXF", 1000}, {"HYJB", "1"}, {"SJ_FLAG", "T"}}
                << QList<MemberStep>{{D::Add,
                                      {{"YJS", 200}, {"BCJF", 20}},
                                      {{"LJJF", 110}, {"SYJF", 110}, {"LJXF", 1200}, {"HYJB", "2"}, {"SYJG", "会员价"}, {"SYZK", 90}},
                                      {}},
                                     {D::Subtract,
                                      {{"YJS", 200}, {"BCJF", 20}},
                                      {{"LJJF", 90}, {"SYJF", 90}, {"LJXF", 1000}, {"HYJB", "1"}, {"SYJG", "零售价"}, {"SYZK", 100}},
                                      {}}};
            // The points cross the same limit, but SJ_FLAG is "F", so HYJB keeps its value.
            QTest::newRow(qPrintable(prefix + "level stays without automatic upgrade"))
                << kind << Values{{"LJJF", 90}, {"HYJB", "1"}, {"SJ_FLAG", "F"}}
                << QList<MemberStep>{{D::Add, {{"BCJF", 20}}, {{"LJJF", 110}, {"HYJB", "1"}}, {}}};
            // Cashing does not lower the total earned: LJJF grows by 5 to 105, DXJF by 50 to 70,
            // and 80 + 5 - 50 = 35 points remain.
            QTest::newRow(qPrintable(prefix + "points cashed")) << kind << Values{{"LJJF", 100}, {"DXJF", 20}, {"SYJF", 80}}
                << QList<MemberStep>{{D::Add, {{"BCJF", 5}, {"DXJF", 50}}, {{"LJJF", 105}, {"DXJF", 70}, {"SYJF", 35}}, {}}};
            QTest::newRow(qPrintable(prefix + "not enough points")) << kind << Values{{"LJJF", 100}, {"DXJF", 70}, {"SYJF", 30}}
                << QList<MemberStep>{{D::Add, {{"DXJF", 50}}, {}, "王五(M1)没有足够的[剩余积分]兑现！"}};
            // A card payment uses up the advance as well: CARD_YE and YUSYE both fall by 80,
            // CARD_XF rises by 80, and the net moves from -100 to -20.
            QTest::newRow(qPrintable(prefix + "card payment and its reversal"))
                << kind << Values{{"CARD_YE", 100}, {"CARD_XF", 0}, {"YUSYE", 100}, {"WLYE", -100}}
                << QList<MemberStep>{
                       {D::Add, {{"CZJE", 80}}, {{"CARD_YE", 20}, {"CARD_XF", 80}, {"YUSYE", 20}, {"WLYE", -20}}, {}},
                       {D::Subtract, {{"CZJE", 80}}, {{"CARD_YE", 100}, {"CARD_XF", 0}, {"YUSYE", 100}, {"WLYE", -100}}, {}}};
            QTest::newRow(qPrintable(prefix + "card short")) << kind << Values{{"CARD_YE", 50}, {"YUSYE", 50}}
                << QList<MemberStep>{{D::Add, {{"CZJE", 80}}, {}, "王五(M1)的卡中没有足够的金额支付！"}};
            // The same shortage as in the case before, but this direction lets the card go to 50 -
            // 80 = -30.
            QTest::newRow(qPrintable(prefix + "card short on a sale from another store"))
                << kind << Values{{"CARD_YE", 50}, {"YUSYE", 50}, {"WLYE", -50}}
                << QList<MemberStep>{{D::AddWithoutCardCheck, {{"CZJE", 80}}, {{"CARD_YE", -30}, {"YUSYE", -30}, {"WLYE", 30}}, {}}};
            // For another kind of partner the call succeeds and changes nothing, although the
            // header carries amounts.
            QTest::newRow(qPrintable(prefix + "not a member")) << kind << Values{{"DWLX", 4}, {"LJXF", 10}, {"CARD_YE", 5}}
                << QList<MemberStep>{{D::Add, {{"YJS", 200}, {"CZJE", 80}}, {{"LJXF", 10}, {"CARD_YE", 5}}, {}}};
        });
    }
    void memberAccount()
    {
        KV_FETCH_KIND(kind);
        QFETCH(Values, start);
        QFETCH(QList<MemberStep>, steps);
        testing::AccountSet set(kind);
        createLevels(set, TwoLevels);
        Values row = start;
        // A known old date makes it visible whether a step moves the date of the last purchase.
        row.insert("ZJXFRQ", QDate(2020, 1, 1));
        addPartner(set, row);
        ServerToday = QDate(2026, 6, 1);
        const bool member = start.value("DWLX", 3).toInt() == 3;
        QDate lastPurchase(2020, 1, 1);
        for (const MemberStep &step : steps) {
            db::Dataset partner(&set.connection());
            QVERIFY(openPartner(partner));
            auto header = makeHeader(step.header);
            const bool applied = UpdateMemberAccount(partner, *header, step.direction);
            if (!step.refusal.isEmpty()) {
                QVERIFY(!applied);
                QCOMPARE(set.connection().lastError(), step.refusal);
                // A refused step writes nothing and leaves the server's date where it is.
                continue;
            }
            QVERIFY2(applied, qPrintable(set.connection().lastError()));
            QVERIFY(WriteBatch(partner));
            verifyPartner(set, step.expected);
            // Both adding directions set the date, a reversal does not: a purchase on 1 June that
            // is reversed on 2 June still leaves 1 June.
            if (member && step.direction != MemberDirection::Subtract)
                lastPurchase = ServerToday;
            QVERIFY(openPartner(partner));
            QCOMPARE(partner["ZJXFRQ"].asDate(), lastPurchase);
            ServerToday = ServerToday.addDays(1); // a reversal keeps the date of the last purchase
        }
    }

    void overlappingLevelsTakeTheHighestBand_data() { testing::addKindRows(); }
    void overlappingLevelsTakeTheHighestBand()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        // With 240 + 10 = 250 points all three bands apply: 100 to 500, 0 to 300, and 200 upwards.
        // The one with the highest lower bound wins, which is code 2; choosing by the greatest
        // code would give 3.
        createLevels(set, {{{"BM", "3"}, {"SX", 100}, {"XX", 500}, {"JG", "售价一"}, {"ZK", 95}},
                           {{"BM", "1"}, {"SX", 0}, {"XX", 300}, {"JG", "零售价"}, {"ZK", 100}},
                           {{"BM", "2"}, {"SX", 200}, {"XX", 0}, {"JG", "会员价"}, {"ZK", 90}}});
        addPartner(set, {{"LJJF", 240}, {"SJ_FLAG", "T"}});
        db::Dataset partner(&set.connection());
        QVERIFY(openPartner(partner));
        auto header = makeHeader({{"BCJF", 10}});
        QVERIFY(UpdateMemberAccount(partner, *header, MemberDirection::Add));
        // Read from the edited dataset before any WriteBatch, since the update itself already sets
        // the level.
        QCOMPARE(partner["HYJB"].asString(), QString("2"));
    }

    void checkNotVouchered_data()
    {
        QTest::addColumn<QString>("voucher");
        QTest::addColumn<bool>("refused");
        QTest::newRow("not booked") << "" << false;
        QTest::newRow("booked") << "记-0012" << true;
    }
    void checkNotVouchered()
    {
        QFETCH(QString, voucher);
        QFETCH(bool, refused);
        // Has to exist before the call, because it records the message that would otherwise be
        // shown.
        ui::ScriptedUi ui;
        auto header = makeHeader({{"PZH", voucher}});
        // The result is true when the document is refused, the opposite of what the name suggests.
        QCOMPARE(CheckNotVouchered(nullptr, *header), refused);
        QCOMPARE(ui.shown().size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(ui.lastText(), QString("该单已记帐，取消审核前，请先反记帐(编制)！"));
            QCOMPARE(ui.shown().last().caption, QString("提示："));
            // Only the bits under the mask are compared, so the flags outside it may differ.
            QCOMPARE(ui.shown().last().flags & 0xF0, unsigned(ui::IconWarning));
        }
    }

    // An approved opening dated in the year of the reference gives 1 January of that year; without
    // one the result is 1 January 1899.
    void openingStartDate_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("side");
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<QDate>("start");
        forEachKind([](int kind, const QString &prefix) {
            const int partners = int(OpeningSide::Partners), stock = int(OpeningSide::Stock);
            QTest::newRow(qPrintable(prefix + "partners, opening in that year"))
                << kind << partners << QDate(2026, 8, 1) << QDate(2026, 1, 1);
            QTest::newRow(qPrintable(prefix + "partners, only an unapproved opening"))
                << kind << partners << QDate(2027, 5, 1) << QDate(1899, 1, 1);
            QTest::newRow(qPrintable(prefix + "stock, opening in that year")) << kind << stock << QDate(2025, 12, 31) << QDate(2025, 1, 1);
            // One day after the previous case the year is 2026, which has an approved opening for
            // partners but none for stock, so the two sides must not be mixed up.
            QTest::newRow(qPrintable(prefix + "stock, opening of another year")) << kind << stock << QDate(2026, 1, 1) << QDate(1899, 1, 1);
        });
    }
    void openingStartDate()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, side);
        QFETCH(QDate, reference);
        QFETCH(QDate, start);
        testing::AccountSet set(kind);
        // The same three openings are stored for every case; only the reference date and the side
        // vary. SH marks approval, so W2 must not count for 2027.
        set.insert("QCWLD_ZB", {{"ID", "W1"}, {"RQ", QDateTime(QDate(2026, 3, 1), QTime(9, 30))}, {"SH", "T"}});
        set.insert("QCWLD_ZB", {{"ID", "W2"}, {"RQ", QDate(2027, 1, 5)}, {"SH", "F"}});
        set.insert("QCKCD_ZB", {{"ID", "K1"}, {"RQ", QDate(2025, 2, 1)}, {"SH", "T"}});
        QCOMPARE(OpeningStartDate(reference, OpeningSide(side), set.connection()), start);
    }
};

QTEST_MAIN(TestPartnerBalances)
#include "tst_partnerbalances.moc"
