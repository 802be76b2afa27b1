// Saving, approving, reversing and deleting a sales delivery without its window, on both kinds:
// the checks and points of the save, the posting effects, the refusals that leave every row as it
// was, the sales order's reservation, the vouchers, and two workstations approving one document.
#include "sales/DeliveryPosting.h"

#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "sales/SalesDelivery.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Workstations.h"

#include <QtTest>
#include <memory>

namespace {

// Marks a run of this same program as one approving station. It arrives as argument 1, followed by
// the database file as argument 2 and the operator's name as argument 3.
const char *const ApproveWorkerSwitch = "--approve-delivery";
const QString Dept = "D1";

// These settings are globals that several tests change, for example PointsPerYuan = 0 or
// CostItemPrefix = "FY". They are put back here before each test row, in prepare(), and in the
// worker process, which shares no memory with the test that starts it.
void useSettings()
{
    AllowNegativeStock = false;
    WarnBelowCost = false;
    VoucherEarnsPoints = false;
    YuanPerPoint = 10;
    PointsPerYuan = 100;
    PointsDecimals = 0;
    PriceDecimals = 2;
    CostItemPrefix.clear();
    // The day is fixed so that expected dates can be written out, and the voucher batches get
    // their validity from it.
    ServerToday = QDate(2026, 12, 20);
}

// A member M1 (receivable 100, advance 30, 50 points left), an ordinary customer K1, goods G1 in
// stock 10 at 55.00, the settlement methods and three free vouchers V1..V3 of one batch; the sale
// S1: 4 x G1 at 10.00 to M1 with cost 22.00, 40.00 still open.
void prepare(testing::AccountSet &set)
{
    // Must come before the inserts, because the voucher batches are dated from ServerToday. It
    // also means that a test wanting other settings has to make them after prepare(), or they are
    // lost again.
    useSettings();
    // Leaves exactly the four methods below, so codes such as "01" and "02" cannot clash with rows
    // the account set already holds.
    set.connection().exec("delete from BM_JSFS");
    for (auto [code, name, kind] : {std::tuple{"01", "现金", 0}, std::tuple{"02", "储值卡", 2}, std::tuple{"04", "代金券", 4},
                                    std::tuple{"08", "积分兑现金", 8}})
        set.insert("BM_JSFS", {{"BM", code}, {"MC", name}, {"LX", kind}, {"QY_FLAG", "T"}});
    // The figures agree with each other, which the posting tests build on: WLYE 70 is YINSYE 100
    // less YUSYE 30, and LJJF 50 is DXJF 0 plus SYJF 50.
    set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "会员甲"}, {"DWLX", 3}, {"QY_FLAG", "T"}, {"YINSYE", 100}, {"YUSYE", 30},
                           {"YINFYE", 0}, {"YUFYE", 0}, {"WLYE", 70}, {"LJXF", 0}, {"LJJF", 50}, {"DXJF", 0}, {"SYJF", 50},
                           {"CARD_CZ", 30}, {"CARD_XF", 0}, {"CARD_YE", 30}});
    set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "客户乙"}, {"DWLX", 2}, {"QY_FLAG", "T"}, {"YINSYE", 0}, {"YUSYE", 0}});
    // 55 / 10 gives the average cost 5.5, so selling 4 takes out 22 and leaves 6 worth 33, still
    // at 5.5.
    set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"SPBM", "G1"}, {"KCSL", 10}, {"KYSL", 10},
                            {"KCJE", 55}, {"CBJJ", 5.5}, {"YDSL", 0}});
    // ZQ is ServerToday itself, so the tests that approve with V1 or V2 also show that a voucher
    // is still good on its last day. B2 stays empty until a test adds a number of another sale to
    // it.
    for (const char *batch : {"B1", "B2"})
        set.insert("DJQ_ZB", {{"PH", batch}, {"MC", "十元券"}, {"SL", 3}, {"MZ", 10}, {"QQ", ServerToday.addDays(-1)},
                              {"ZQ", ServerToday}});
    for (const char *number : {"V1", "V2", "V3"})
        set.insert("DJQ_MX", {{"PH", "B1"}, {"HM", number}, {"ZT", "0"}});
    // Nothing is settled yet: WJS 40 is YJS 40 less XJS 0 and EJS 0. SH "F" marks the sale as
    // unapproved, the state every approval starts from.
    set.insert("XSD_ZB", {{"ID", "S1"}, {"RQ", QDate(2026, 12, 20)}, {"DWBM", "M1"}, {"DWMC", "会员甲"}, {"BMBM", Dept},
                          {"BMMC", "一部"}, {"JBRBM", "E1"}, {"JBRMC", "小王"}, {"JSFSBM", "01"}, {"JSFSMC", "现金"},
                          {"ZDR", "管理员"}, {"SH", "F"}, {"SKQX", 30}, {"ZJE", 40}, {"ZHJ", 40}, {"YJS", 40}, {"XJS", 0},
                          {"EJS", 0}, {"WJS", 40}});
    // The price 10 is above both the cost 5.5 and the lowest price 0, so neither price check can
    // refuse the sale until a test changes one of these values.
    set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "商品一"}, {"SL", 4}, {"DJ", 10}, {"JE", 40},
                          {"XSCB", 22}, {"CBJJ", 5.5}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"ZP", "F"}, {"DJ_ZDJ", 0}});
}

// DXJF is left out on purpose: the settlement check then works out the points itself. A test that
// needs a fixed number of points updates the row afterwards.
void addSettlement(testing::AccountSet &set, int xh, const QString &method, int kind, double amount, const QString &numbers = {})
{
    set.insert("XSD_JS", {{"ID", "S1"}, {"XH", xh}, {"BM", method}, {"LX", kind}, {"JSJE", amount}, {"SK", amount}, {"PH", numbers}});
}

// The delivery's datasets as a window opens them.
struct Sale {
    // All four datasets work on the connection passed in, and save() and post() take it back from
    // the header, so a Sale must not outlive its account set.
    db::Dataset header, lines, settlement, customer;
    DeliveryInput input;
    explicit Sale(db::Connection &connection, const QString &id = "S1")
        : header(&connection), lines(&connection), settlement(&connection), customer(&connection)
    {
        // The customer is looked up by the code in the header, so the header has to be open first;
        // the || keeps that order. QVERIFY cannot be used in a constructor, hence qFatal, which
        // ends the program.
        if (!OpenDeliveryDatasets(id, header, lines, settlement) || !OpenCustomerRow(customer, header["DWBM"].asString()))
            qFatal("the delivery could not be opened");
        input.date = QDate(2026, 12, 20);
        input.stockDept = Dept;
        // Worked out once, from the customer stored with the sale. A test that later puts another
        // customer in the header has to set input.member as well.
        input.member = customer["DWLX"].asInteger() == 3;
    }
    DeliveryDatasets sets() { return {header, lines, settlement, customer}; }
    DeliverySaved save() { return SaveDelivery(*header.connection(), sets(), input); }
    // Approval or reversal through the approval frame, without a save: the reason of a refusal, or
    // empty. An approval takes the voucher numbers of the settlement lines as the save gathers them.
    QString post(bool approving, bool belowCostAccepted = false)
    {
        // Approving directly needs settlement lines that pass CheckSettlementLines, as its result
        // is used at once. approve() meets this by saving first. A reversal takes the numbers from
        // the lines through VoucherNumbersOf instead.
        const QStringList vouchers =
            approving ? CheckSettlementLines(settlement, input.member)->voucherNumbers : VoucherNumbersOf(settlement);
        db::Connection &connection = *header.connection();
        // The posting runs inside RunPosting, which is also given the datasets: after a refusal
        // they show the stored state again, which approveAndReverse and reversalRefusals rely on.
        const bool posted = RunPosting(
            [&] { return PostDelivery(connection, sets(), input, vouchers, {approving, belowCostAccepted, {}}); },
            {&header, &lines, &settlement, &customer}, connection);
        // RunPosting is taken here as a plain yes or no; the text of the refusal is left on the
        // connection.
        return posted ? QString() : connection.lastError();
    }
    // The window's approval: a silent save, then the posting.
    QString approve(bool belowCostAccepted = false)
    {
        // A save can stop in two ways: a refusal is a failed check with a message and perhaps a
        // field to focus, a failure is everything else, such as a document that has been approved
        // meanwhile. Both become one text, so that a test can compare it with the posting's own
        // reason.
        const DeliverySaved saved = save();
        if (!saved.ok())
            return saved.refusal ? saved.refusal->message : saved.failure;
        return post(true, belowCostAccepted);
    }
};

// The rows a posting changes, to compare before and after.
QString storedState(testing::AccountSet &set)
{
    // Each row becomes one line of text with its values joined by "|". The queries are ordered by
    // key, so two snapshots differ only when a value or a row differs, not because the database
    // returned rows in another order.
    QStringList rows;
    const auto add = [&](const QString &sql) {
        (void)set.connection().forEachRow(sql, {}, [&](const db::Row &row) {
            QStringList values;
            for (int i = 0; i < row.record().count(); ++i)
                values << row.value(i).toString();
            rows << values.join('|');
        });
    };
    add("select BMBM,CKBM,SPBM,KCSL,KYSL,KCJE,CBJJ,YDSL from KC_KCDTB order by BMBM,CKBM,SPBM");
    add("select BM,YINSYE,WLYE,LJXF,LJJF,DXJF,SYJF,CARD_YE,YUSYE from BM_WLDW order by BM");
    add("select HM,ZT,ID from DJQ_MX order by HM");
    // Only SH and SHR are taken from the header. approve() saves before it posts, and that save
    // may rewrite other header columns such as BCJF even when the posting is then refused.
    add("select SH,SHR from XSD_ZB order by ID");
    return rows.join('\n');
}

// The column name is put into the text because SQL cannot bind an identifier; the values are
// bound. An empty warehouse code reads the reservation row that orderReservation sets up.
double stock(testing::AccountSet &set, const char *column, const QString &warehouse = "C1")
{
    return set.scalar(QString("select %1 from KC_KCDTB where BMBM=:d and CKBM=:c and SPBM='G1'").arg(column),
                      {{"d", Dept}, {"c", warehouse}}).toDouble();
}

double member(testing::AccountSet &set, const char *column)
{
    return set.scalar(QString("select %1 from BM_WLDW where BM='M1'").arg(column)).toDouble();
}

// A second program on the same SQLite file: says "ready", waits for a line, approves S1 and prints
// the reason of a refusal (or nothing).
int runApproveWorker(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A new process starts with its own default globals, so the settings and the operator have to
    // be set here before anything is posted.
    useSettings();
    CurrentLoginName = "admin";
    CurrentOperatorName = QCoreApplication::arguments().value(3);
    return testing::RunSqliteStation(QCoreApplication::arguments().value(2), [](db::Connection &connection) {
        // Opening and approving are separate steps: this part opens the document, the returned
        // function approves it when told to. The shared pointer keeps the datasets alive between
        // the two and lets the returned function be copied.
        auto document = std::make_shared<Sale>(connection);
        return [document] { return document->post(true); };
    });
}

} // namespace

class TestDeliveryPosting : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every data row, not just once for each test function, so a setting
    // changed by one row cannot reach the next.
    void init() { useSettings(); }

    // Each check stops the save with its message on the field or line; nothing is written.
    void saveChecks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The table is a short key for the dataset to change: "ZB" header, "MX" lines, "JS"
        // settlement. An empty focus means that the message concerns a line and names no header
        // field. Clearing SPBM gives the "no lines" message because a line without goods is
        // dropped, and S1 has only one.
        const struct {
            const char *name, *table, *field;
            QVariant value;
            const char *message, *focus;
        } cases[] = {
            {"no customer", "ZB", "DWBM", "", "请先填写[客户]！", "DWBM"},
            {"no handler", "ZB", "JBRBM", "", "请先填写[经办人]！", "JBRBM"},
            {"ordinary customer by stored value", "ZB", "DWBM", "K1", "普通客户不能使用[储值卡]结算方式！", "JSFSBM"},
            {"no warehouse", "MX", "CKBM", "", "当前行的[仓库]还没有填写呢！", ""},
            {"no quantity", "MX", "SL", 0, "当前行的[数量]还没有填写呢！", ""},
            {"no goods: no line left", "MX", "SPBM", "", "还没有填写商品明细呢！", ""},
            {"ordinary customer's stored-value line", "JS", "LX", 2, "普通客户不能使用[储值卡]结算方式！", ""},
            {"points without a rate", "JS", "LX", 8, "系统中没有设置积分兑现金的比例，不能使用[积分兑现金]结算方式！", ""},
        };
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (const auto &c : cases)
                QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite: " : "pg: ") + c.name))
                    << kind << c.table << c.field << c.value << c.message << c.focus;
    }
    void saveChecks()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        testing::AccountSet set(kind);
        prepare(set);
        addSettlement(set, 1, "01", 0, 40);
        Sale sale(set.connection());
        db::Dataset &dataset = table == "ZB" ? sale.header : table == "MX" ? sale.lines : sale.settlement;
        // The change goes into the opened dataset only, as a user's typing would. That is why the
        // stored rows can be checked at the end for the old values.
        dataset.edit();
        dataset[field].setValue(value);
        dataset.post();
        // input.member still says member from M1, so it is changed along with the customer. The
        // settlement line stays cash (kind 0); the refusal therefore has to come from the header's
        // method "02", which is why JSFSBM is the field to focus.
        if (field == "DWBM" && value == "K1") {
            sale.input.member = false;
            sale.header.edit();
            sale.header["JSFSBM"].setValue("02");
            sale.header.post();
        }
        // Kind 2 must meet an ordinary customer to be refused. Kind 8 needs a member, so that the
        // missing rate is the only thing left to object to.
        if (table == "JS")
            sale.input.member = value.toInt() == 8;
        // The rate is cleared only now because prepare() sets it to 100.
        if (value.toInt() == 8)
            PointsPerYuan = 0;
        const DeliverySaved saved = sale.save();
        QVERIFY(saved.refusal);
        QTEST(saved.refusal->message, "message");
        QTEST(saved.refusal->focusField, "focus");
        QCOMPARE(set.scalar("select DWBM from XSD_ZB where ID='S1'").toString(), QString("M1"));
        // Counts the line with its old warehouse and quantity, so it would also notice a line that
        // the save had deleted.
        QCOMPARE(set.scalar("select count(*) from XSD_MX where ID='S1' and CKBM='C1' and SL=4").toInt(), 1);
    }

    // A gift line needs no quantity; the rest is numbered, the summary set, header written with the
    // stored value, points spent and points earned; a non-member earns none.
    void saveWritesPointsAndTotals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("isMember");
        QTest::addColumn<bool>("doublePoints");
        QTest::addColumn<QVariant>("earned");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            // The base 300 less 20 paid with points and 30 with vouchers is 250; 250 / 10 is 25,
            // plus 5 rule points gives 30. Stored value does not lower the base. Doubling covers
            // the rule points too: 2 x 30 = 60, not 55.
            QTest::newRow(qPrintable(prefix + "member")) << kind << true << false << QVariant(30.0);
            QTest::newRow(qPrintable(prefix + "double points")) << kind << true << true << QVariant(60.0);
            // The empty QVariant stands for a null column: a non-member's BCJF is left null, not
            // set to 0.
            QTest::newRow(qPrintable(prefix + "non-member")) << kind << false << false << QVariant();
        }
    }
    void saveWritesPointsAndTotals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, isMember);
        QFETCH(bool, doublePoints);
        QFETCH(QVariant, earned);
        testing::AccountSet set(kind);
        prepare(set);
        set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 7}, {"SPBM", "G1"}, {"SL", 0}, {"CKBM", "C1"}, {"ZP", "T"}});
        set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 8}, {"SPBM", ""}});
        addSettlement(set, 1, "08", 8, 20);
        // The space after the comma is deliberate: the numbers have to come back as "V1" and "V2"
        // without it.
        addSettlement(set, 2, "04", 4, 30, "V1, V2");
        addSettlement(set, 3, "02", 2, 12.5);
        Sale sale(set.connection());
        sale.input.member = isMember;
        sale.input.doublePoints = doublePoints;
        // The totals are given by hand and need not match the 40.00 of the lines; the save takes
        // them from the input as they are.
        sale.input.lineTotals.pointsBase = 300;
        sale.input.lineTotals.rulePoints = 5;
        if (!isMember) { // no kind 2 or 8 for an ordinary customer
            // Moves on only past a line that is kept, because remove() itself brings up the
            // following one. With kinds 8, 4, 2: 8 is removed, 4 is now current and is stepped
            // over, 2 is removed, and the end is reached. The casts to void give both branches of
            // the ?: one type.
            sale.settlement.first();
            while (!sale.settlement.eof())
                sale.settlement["LX"].asInteger() == 4 ? (void)sale.settlement.next() : (void)sale.settlement.remove();
        }
        const DeliverySaved saved = sale.save();
        QVERIFY2(saved.ok(), qPrintable(saved.refusal ? saved.refusal->message : saved.failure));
        QCOMPARE(saved.voucherNumbers, QStringList({"V1", "V2"}));
        QCOMPARE(set.scalar("select count(*) from XSD_MX where ID='S1'").toInt(), 2);
        QCOMPARE(set.scalar("select XH from XSD_MX where ID='S1' and ZP='T'").toInt(), 2);
        const QVariant stored = set.scalar("select BCJF from XSD_ZB where ID='S1'");
        QCOMPARE(stored.isNull() ? QVariant() : QVariant(stored.toDouble()), earned);
        QCOMPARE(set.scalar("select CZJE from XSD_ZB where ID='S1'").toDouble(), isMember ? 12.5 : 0.0);
        // 20.00 paid with points at 100 points each makes 2000.
        QCOMPARE(set.scalar("select DXJF from XSD_ZB where ID='S1'").toDouble(), isMember ? 2000.0 : 0.0);
        QCOMPARE(set.scalar("select RQ from XSD_ZB where ID='S1'").toDate(), QDate(2026, 12, 20));
        // The header's SKQX is 30, and 30 days after 20 December 2026 is 19 January 2027.
        QCOMPARE(set.scalar("select SKQZ from XSD_ZB where ID='S1'").toDate(), QDate(2027, 1, 19));
    }

    // Points to cash: a line without DXJF gets the whole points of its amount.
    void pointsOfAPointsLine_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("points");
        QTest::newRow("5.00 at 100") << 5.0 << 500.0;
        // 3.335 x 100 is 333.5, and 333 is expected: the half point is not rounded up.
        QTest::newRow("3.335 at 100") << 3.335 << 333.0;
    }
    void pointsOfAPointsLine()
    {
        QFETCH(double, amount);
        // A dataset in memory, with no connection, is enough for this check. DXJF is left null so
        // that the check has to fill it; the result must appear both in the returned total and in
        // the line itself.
        db::Dataset lines;
        lines.addField("LX", db::FieldType::Integer);
        lines.addField("JSJE", db::FieldType::Float);
        lines.addField("DXJF", db::FieldType::Float);
        lines.addField("PH", db::FieldType::String, 200);
        lines.createDataset();
        lines.append();
        lines["LX"].setValue(8);
        lines["JSJE"].setValue(amount);
        lines.post();
        const Result<SettlementTotals> paid = CheckSettlementLines(lines, true);
        VERIFY_OK(paid.outcome());
        QTEST(paid->pointsSpent, "points");
        QTEST(lines["DXJF"].asFloat(), "points");
    }

    // The posting effects and their reversal: stock, the receivable and net, the member's counters,
    // the vouchers of this sale; reversing twice or approving a stale view is refused.
    void approveAndReverse_data() { testing::addKindRows(); }
    void approveAndReverse()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // W1 belongs to another sale. It is here to show that a reversal frees only the vouchers
        // carrying this sale's ID.
        set.insert("DJQ_MX", {{"PH", "B2"}, {"HM", "W1"}, {"ZT", "1"}, {"ID", "OTHER"}});
        addSettlement(set, 1, "04", 4, 20, "V1,V2");
        // Both views are opened before the approval, so early still holds SH "F" when the stored
        // row already says "T".
        Sale sale(set.connection()), early(set.connection()); // early: a second view, opened unapproved
        sale.input.lineTotals.pointsBase = 40;
        QCOMPARE(sale.approve(), QString());
        // Stock goes from 10 to 6 and its value from 55 to 33, which keeps the average at 5.5.
        QCOMPARE(stock(set, "KCSL"), 6.0);
        QCOMPARE(stock(set, "KYSL"), 6.0);
        QCOMPARE(stock(set, "KCJE"), 33.0);
        QCOMPARE(stock(set, "CBJJ"), 5.5);
        // The receivable grows by the full 40, from 100 to 140, although 20 is covered by
        // vouchers; less the advance of 30 the net is 110.
        QCOMPARE(member(set, "YINSYE"), 140.0);
        QCOMPARE(member(set, "WLYE"), 110.0);
        QCOMPARE(member(set, "LJXF"), 40.0);
        QCOMPARE(member(set, "LJJF"), 52.0); // (40 - 20 by vouchers) / 10
        QCOMPARE(set.scalar("select SH from XSD_ZB where ID='S1'").toString(), QString("T"));
        QCOMPARE(set.scalar("select count(*) from DJQ_MX where ZT='1' and ID='S1'").toInt(), 2);
        QCOMPARE(set.scalar("select ZT from DJQ_MX where HM='V3'").toString(), QString("0"));

        // The stale view: saving and approving again are refused, and it shows the stored state.
        QCOMPARE(early.save().failure, QString("该单已审核通过，不能修改！"));
        QCOMPARE(early.post(true), QString("该单的审核状态已被其它操作改变，请重新打开！"));
        // The refused posting has refreshed this view, so from here on early believes the document
        // is approved. The last check of this test depends on that.
        QCOMPARE(early.header["SH"].asString(), QString("T"));
        QCOMPARE(DeleteDelivery(set.connection(), "S1").message(), QString("该单已审核通过，不能删除！"));
        QCOMPARE(stock(set, "KCSL"), 6.0);

        QCOMPARE(sale.post(false), QString());
        QCOMPARE(stock(set, "KCSL"), 10.0);
        QCOMPARE(stock(set, "KCJE"), 55.0);
        QCOMPARE(member(set, "YINSYE"), 100.0);
        QCOMPARE(member(set, "WLYE"), 70.0);
        QCOMPARE(member(set, "LJJF"), 50.0);
        // V1 and V2 are free again and V3 was never touched, which makes three; W1 does not count,
        // as it is still used.
        QCOMPARE(set.scalar("select count(*) from DJQ_MX where ZT='0' and ID is null").toInt(), 3);
        QCOMPARE(set.scalar("select ID from DJQ_MX where HM='W1'").toString(), QString("OTHER"));
        // early was refreshed to "T" above, and sale has since put the row back to "F". The view
        // is stale once more, this time in the other direction.
        QCOMPARE(early.post(false), QString("该单的审核状态已被其它操作改变，请重新打开！"));
    }

    // A refusal inside the posting leaves every row as it was.
    void refusalsChangeNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("message");
        // The scenario number selects the preparation in the test's switch; the messages include
        // the values set there, so both places have to be changed together.
        const struct {
            const char *name;
            int scenario;
            const char *message;
        } cases[] = {
            {"available 2, sale 3", 1, "审核通过后，当前行商品的可用库存数量(2)将为负数！"},
            {"below the lowest price with CanLowPrice", 2, "当前行商品的售价低于最低售价(12)！"},
            {"below cost without CanLowPrice", 3, "当前行商品的售价低于成本均价！"},
            {"below cost, asked and not accepted", 4, "当前行商品的售价低于成本均价！"},
            {"unknown voucher", 5, "代金券编号(V9)不存在！"},
            {"used voucher", 6, "代金券编号(W1)已使用！"},
            {"voucher number as SQL", 7, "代金券编号(1') or ('1'='1)不存在！"},
            {"too few points", 8, "会员甲(M1)没有足够的[剩余积分]兑现！"},
            {"expired voucher", 9, "代金券编号(V2)已过期！"},
        };
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (const auto &c : cases)
                QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite: " : "pg: ") + c.name))
                    << kind << c.scenario << c.message;
    }
    void refusalsChangeNothing()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, scenario);
        testing::AccountSet set(kind);
        prepare(set);
        set.insert("DJQ_MX", {{"PH", "B2"}, {"HM", "W1"}, {"ZT", "1"}, {"ID", "OTHER"}});
        const auto line = [&](const char *field, const QVariant &value) {
            set.connection().exec(QString("update XSD_MX set %1=:v where ID='S1'").arg(field), {{"v", value}});
        };
        switch (scenario) {
        case 1:
            // Only the available quantity is cut to 2, while KCSL stays 10. A sale of 3 is
            // therefore refused because of KYSL, not because of the goods in stock.
            set.connection().exec("update KC_KCDTB set KYSL=2");
            line("SL", 3);
            break;
        case 2:
            // 10 is below 12 but above the cost 5.5, so only the lowest-price check can refuse.
            line("DJ_ZDJ", 12);
            break;
        case 3:
        case 4:
            // A price of 5 is below the cost 5.5 in both cases. In 3 the employee lacks the right;
            // in 4 the right is there, but WarnBelowCost asks for a consent that approve() does
            // not give by default.
            set.loginEmployee("E1", "小王", "1", {}, {}, {}, scenario == 4 ? "'CanLowPrice'" : "");
            WarnBelowCost = scenario == 4;
            line("DJ", 5);
            break;
        case 5:
        case 6:
        case 7:
            // In scenario 5 the valid V1 stands before V9, so the comparison also shows that V1 is
            // still free after the refusal. In 7 the quotes are part of the number: it has no
            // comma, stays one number, and must come back unchanged in the message.
            addSettlement(set, 1, "04", 4, 10, scenario == 5 ? "V1,V9" : scenario == 6 ? "W1" : "1') or ('1'='1");
            break;
        case 8:
            addSettlement(set, 1, "08", 8, 1, {});
            // 60 points are asked for and M1 has 50 left. DXJF is set directly, so the number does
            // not depend on the rate.
            set.connection().exec("update XSD_JS set DXJF=60 where ID='S1'");
            break;
        case 9:
            // Moves the end of the batch to the day before ServerToday; V2 itself stays unused, so
            // only the date can refuse it.
            set.connection().exec("update DJQ_ZB set ZQ=:day where PH='B1'", {{"day", ServerToday.addDays(-1)}});
            addSettlement(set, 1, "04", 4, 10, "V2");
            break;
        }
        // Taken after the scenario's own updates and before the document is opened, so that only
        // what approve() does can make a difference.
        const QString before = storedState(set);
        Sale sale(set.connection());
        QTEST(sale.approve(), "message");
        QCOMPARE(storedState(set), before);
    }

    // Gifts are exempt from the price checks; with CanLowPrice below cost passes unasked, or asked
    // and accepted when WarnBelowCost is set; the question comes before the transaction.
    void priceChecksThatPass_data() { testing::addKindRows(); }
    void priceChecksThatPass()
    {
        KV_FETCH_KIND(kind);
        // Round 0 is a gift, round 1 has the right and no question, round 2 has the right and an
        // accepted question. Each round gets a new account set because the approval uses up the
        // stock.
        for (int round = 0; round < 3; ++round) {
            testing::AccountSet set(kind);
            prepare(set);
            set.connection().exec("update XSD_MX set DJ=5, DJ_ZDJ=8, ZP='T' where ID='S1'");
            if (round > 0) {
                // The lowest price is cleared because CanLowPrice does not lift that limit; with 8
                // left in place, a price of 5 would still be refused.
                set.connection().exec("update XSD_MX set DJ_ZDJ=0, ZP='F' where ID='S1'");
                set.loginEmployee("E1", "小王", "1", {}, {}, {}, "'CanLowPrice'");
                WarnBelowCost = round == 2;
            }
            Sale sale(set.connection());
            // This is the question a window asks before it starts posting. It compares prices with
            // cost and ignores both the right and the setting: it is true in round 1 as well,
            // where nobody has to be asked, and false for the gift.
            const Result<bool> below = SellsBelowCost(set.connection(), sale.lines, Dept);
            VERIFY_OK(below.outcome());
            QCOMPARE(below.value(), round > 0);
            QCOMPARE(sale.post(true, round == 2), QString());
            QCOMPARE(stock(set, "KCSL"), 6.0);
        }
    }

    // 12 against an open 10: 10 released, WFSL -2; reversed: 10 back. Without a reservation row
    // none is made and the order still moves.
    void orderReservation_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("reserved");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "reservation row")) << kind << true;
            QTest::newRow(qPrintable(prefix + "no reservation row")) << kind << false;
        }
    }
    void orderReservation()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, reserved);
        testing::AccountSet set(kind);
        prepare(set);
        // Raises stock to 20 at the same 5.5 so that 12 can leave; otherwise the check of the
        // available quantity would refuse the sale first.
        set.connection().exec("update KC_KCDTB set KCSL=20, KYSL=20, KCJE=110");
        set.connection().exec("update XSD_MX set SL=12, XSCB=66");
        set.connection().exec("update XSD_ZB set ID_DHD='O1'");
        set.insert("XDD_MX", {{"ID", "O1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 10}, {"YFSL", 0}, {"WFSL", 10}});
        // The reservation is a stock row of its own with an empty warehouse code: 10 reserved,
        // nothing in stock, and the available quantity lowered to -10.
        if (reserved)
            set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", ""}, {"CKMC", "预定"}, {"SPBM", "G1"}, {"KCSL", 0}, {"KYSL", -10},
                                    {"KCJE", 0}, {"YDSL", 10}});
        Sale sale(set.connection());
        QCOMPARE(sale.post(true), QString());
        // The order takes the whole 12, so 10 - 12 gives -2. The reservation gives back no more
        // than the 10 still open, which brings YDSL and KYSL to 0 and not past it.
        QCOMPARE(set.scalar("select WFSL from XDD_MX where ID='O1'").toDouble(), -2.0);
        QCOMPARE(set.scalar("select YFSL from XDD_MX where ID='O1'").toDouble(), 12.0);
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB where CKBM=''").toInt(), reserved ? 1 : 0);
        if (reserved) {
            QCOMPARE(stock(set, "YDSL", ""), 0.0);
            QCOMPARE(stock(set, "KYSL", ""), 0.0);
        }
        QCOMPARE(sale.post(false), QString());
        QCOMPARE(set.scalar("select WFSL from XDD_MX where ID='O1'").toDouble(), 10.0);
        QCOMPARE(set.scalar("select YFSL from XDD_MX where ID='O1'").toDouble(), 0.0);
        if (reserved) {
            // The reversal restores 10, not the 12 delivered: WFSL climbs from -2 to 10, and only
            // the part above zero is reserved again.
            QCOMPARE(stock(set, "YDSL", ""), 10.0);
            QCOMPARE(stock(set, "KYSL", ""), -10.0);
        }
        QCOMPARE(stock(set, "KCSL"), 20.0);
    }

    // Stored value: the card check runs, and stops the approval; without stored value or card
    // nothing is checked. Cost items never touch stock; stored value moves the card and advance.
    void cardCheckAndStoredValue_data() { testing::addKindRows(); }
    void cardCheckAndStoredValue()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // Has to follow prepare(), which clears the prefix. From here on FY01 counts as a cost
        // item, and it has no stock row to draw on.
        CostItemPrefix = "FY";
        set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 2}, {"SPBM", "FY01"}, {"SPMC", "运费"}, {"SL", 1}, {"DJ", 5}, {"JE", 5},
                              {"CKBM", "C1"}, {"ZP", "F"}});
        addSettlement(set, 1, "02", 2, 10);
        Sale sale(set.connection());
        // The save writes the 10.00 of the settlement line into the header's CZJE, which the card
        // check looks at.
        QVERIFY(sale.save().ok());
        QStringList calls;
        const auto ask = [] { return std::optional<QString>("123"); };
        VERIFY_OK(CheckDeliveryCard(set.connection(), sale.header, {}, ask)); // a member without a card goes on
        QCOMPARE(CheckDeliveryCard(set.connection(), sale.header, "C-9", ask).message(), QString("该会员卡号不存在！"));
        // Replaces the real check with one that records its arguments and always refuses. The
        // password is requested inside the check, so "123" in the record proves that the prompt
        // was passed through.
        DeliveryCardCheck = [&](db::Connection &, const QString &card, const QString &memberCode, const CardPasswordPrompt &password) {
            calls << card + "/" + memberCode + "/" + password().value_or("");
            return Outcome::failure("该会员卡号已过期！\r\r有效期至：2026-01-01");
        };
        QCOMPARE(CheckDeliveryCard(set.connection(), sale.header, "C-9", ask).message(),
                 QString("该会员卡号已过期！\r\r有效期至：2026-01-01"));
        QCOMPARE(calls, QStringList({"C-9/M1/123"}));
        sale.header.edit();
        // With no stored value and no card the check must not be called at all, so the number of
        // recorded calls stays at 1.
        sale.header["CZJE"].setValue(0);
        sale.header.post();
        VERIFY_OK(CheckDeliveryCard(set.connection(), sale.header, {}, ask));
        QCOMPARE(calls.size(), 1);
        // The hook is a global and the replacement refers to the local list, so the real check
        // goes back before the test continues.
        DeliveryCardCheck = MemberCardCheck;

        // approve() saves again, which brings CZJE back from the settlement line after it was set
        // to 0 above. Card and advance then each drop from 30 to 20.
        QCOMPARE(sale.approve(), QString());
        QCOMPARE(stock(set, "KCSL"), 6.0);
        QCOMPARE(set.scalar("select count(*) from KC_KCDTB where SPBM='FY01'").toInt(), 0);
        QCOMPARE(member(set, "CARD_YE"), 20.0);
        QCOMPARE(member(set, "YUSYE"), 20.0);
    }

    // Reversal refusals on the opened header; the posting re-tests them on the locked row.
    void reversalRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("message");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            // The second column is the SET part of an UPDATE, which the test appends to its
            // statement.
            QTest::newRow(qPrintable(prefix + "vouchered")) << kind << "PZH='记-1'" << "该单已记帐，取消审核前，请先反记帐(编制)！";
            QTest::newRow(qPrintable(prefix + "settled later")) << kind << "EJS=15" << "该单已有其它相关结算记录，不能取消审核！";
        }
    }
    void reversalRefusals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, update);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        prepare(set);
        Sale sale(set.connection());
        QCOMPARE(sale.post(true), QString());
        // Changes the row behind the opened view, as another program would, so the view itself
        // knows nothing of the voucher or the settlement.
        set.connection().exec("update XSD_ZB set " + update);
        const QString before = storedState(set);
        QCOMPARE(sale.post(false), message); // the view opened before the change: the locked row refuses
        // The refused posting has reloaded the header, so the check on the opened data now finds
        // the same reason by itself.
        QCOMPARE(ReversalRefusal(sale.header).message(), message); // reloaded
        QCOMPARE(storedState(set), before);
    }

    void deletion_data() { testing::addKindRows(); }
    void deletion()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // Gives the third table a row, so that its count of 0 means something. S1 is the only
        // sale, which is why whole tables can be counted.
        addSettlement(set, 1, "01", 0, 40);
        VERIFY_OK(DeleteDelivery(set.connection(), "S1"));
        for (const char *table : {"XSD_ZB", "XSD_MX", "XSD_JS"})
            QCOMPARE(set.scalar(QString("select count(*) from ") + table).toInt(), 0);
    }

    // Two workstations approve one document at once: one posts, everything moves once, the other is
    // refused with the reason. PostgreSQL: two connections; SQLite: two programs.
    void twoWorkstationsApproveAtOnce_data() { testing::addKindRows(); }
    void twoWorkstationsApproveAtOnce()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // A voucher is included because it can be used only once, so the race covers it along with
        // stock and receivable.
        addSettlement(set, 1, "04", 4, 10, "V1");
        const QString file = set.database().params().filePath;
        // Threads with a connection each serve PostgreSQL. For SQLite the program starts itself
        // twice, and the arguments stand in the order runApproveWorker reads them: switch, file,
        // operator.
        QStringList results = kind == db::PostgreSQL
            ? testing::RunStationThreads(set.database().params(), 2,
                                         [](db::Connection &connection, int) { return Sale(connection).post(true); })
            : testing::RunStationPrograms({{ApproveWorkerSwitch, file, "甲"}, {ApproveWorkerSwitch, file, "乙"}});
        // Either station may win, so the results are sorted; the winner's empty text then comes
        // first.
        results.sort();
        QCOMPARE(results, QStringList({"", "该单的审核状态已被其它操作改变，请重新打开！"}));
        // Had both approvals been posted, stock would be 2 and the receivable 180.
        QCOMPARE(stock(set, "KCSL"), 6.0);
        QCOMPARE(member(set, "YINSYE"), 140.0);
        QCOMPARE(set.scalar("select ID from DJQ_MX where HM='V1'").toString(), QString("S1"));
    }
};

int main(int argc, char **argv)
{
    // Tested before anything else, because the worker creates its own application object and Qt
    // allows only one in a process. Qt Test would not know the switch either.
    if (argc > 1 && qstrcmp(argv[1], ApproveWorkerSwitch) == 0)
        return runApproveWorker(argc, argv);
    QApplication app(argc, argv);
    TestDeliveryPosting test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deliveryposting.moc"
