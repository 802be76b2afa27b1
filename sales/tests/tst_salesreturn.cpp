// The sales return without its window, on both database kinds: the save's checks and points, the
// paid-now amount on the settlement lines, a refused save that keeps every change for the next,
// the delete, the copy of a sales delivery, and the delivery's line rules in return mode.
#include "sales/SalesReturn.h"

#include "core/GridLayout.h"
#include "core/LineArithmetic.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "sales/DeliveryCustomer.h"
#include "sales/DeliveryLineSources.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"

#include <QtTest>
#include <memory>

namespace {

// The department shared by the prepared return header and the stock department in Return's input.
// Tests that move the return to D2 must change both the stored header and
// DeliveryState::stockDept.
const QString Dept = "D1";

// These settings are globals, so a value changed by one test would carry over to the next.
// prepare() calls this first, which is why refusals() changes PointsPerYuan and totals() changes
// PointsDecimals after prepare() and not before it.
void useSettings()
{
    YuanPerPoint = 10;
    PointsPerYuan = 100;
    PointsDecimals = 0;
    PriceDecimals = 2;
    VoucherEarnsPoints = false;
    AllowNegativeStock = false;
    DefaultTaxRate = 0;
    ServerToday = QDate(2026, 12, 20);
}

// Methods of every kind the return meets, a member M1, a double-points member M2, an ordinary
// customer K1, goods G1 (purchase price 6) and G2 (kept cold), departments D1 (one warehouse C1)
// and D2 (a normal and a cold warehouse); the return R1 of 1 x G1 at 100 to the customer, unsaved
// amounts as the window leaves them.
void prepare(testing::AccountSet &set, const QString &customer = "M1")
{
    useSettings();
    // Leaves the six methods below as the only ones, so paidNowUndoesSplit() can count on exactly
    // five settlement lines next to the multi-account method 09.
    set.connection().exec("delete from BM_JSFS");
    for (auto [code, name, kind] : {std::tuple{"01", "现金", 0}, std::tuple{"02", "银行卡", 1}, std::tuple{"03", "储值卡", 2},
                                    std::tuple{"04", "代金券", 4}, std::tuple{"08", "积分兑现金", 8}, std::tuple{"09", "多帐户", 9}})
        set.insert("BM_JSFS", {{"BM", code}, {"MC", name}, {"LX", kind}, {"QY_FLAG", "T"}});
    // DWLX 3 is what Return::openCustomer() takes as a member and SB_FLAG "T" as double points, so
    // M1, M2 and K1 cover member, doubled member and ordinary customer.
    for (auto [code, kind, doubled] : {std::tuple{"M1", 3, "F"}, std::tuple{"M2", 3, "T"}, std::tuple{"K1", 4, "F"}})
        set.insert("BM_WLDW", {{"BM", code}, {"MC", QString(QString("客户") + QLatin1String(code))}, {"DWLX", kind}, {"SB_FLAG", doubled}, {"QY_FLAG", "T"}});
    for (auto [dept, fl] : {std::pair{"D1", "0"}, std::pair{"D2", "0"}})
        set.insert("BM_BM", {{"BM", dept}, {"MC", QString(QString("部门") + QLatin1String(dept))}, {"FL", fl}, {"QY_FLAG", "T"}});
    // C1 has no storage condition while both D2 warehouses have one. The choice of a warehouse by
    // condition is therefore tested with D2.
    set.insert("BM_CK", {{"BM", "C1"}, {"MC", "一库"}, {"BMBM", "D1"}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "W21"}, {"MC", "常温库"}, {"BMBM", "D2"}, {"CCTJ", "常温"}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "W22"}, {"MC", "冷藏库"}, {"BMBM", "D2"}, {"CCTJ", "冷藏"}, {"QY_FLAG", "T"}});
    // Both goods cost 6 (JJ) and sell at 10 (LSJ), and both allow discounts and earn points
    // (DZ_FLAG and JF_FLAG "T"). An "F" found on a line in adjustedPrice() thus can't come from
    // the goods.
    for (auto [code, condition] : {std::pair{"G1", "常温"}, std::pair{"G2", "冷藏"}})
        set.insert("BM_SP", {{"BM", code}, {"TM", QString(QString("TM") + QLatin1String(code))}, {"MC", QString(QString("商品") + QLatin1String(code))}, {"JP", QString(QString("SP") + QLatin1String(code))},
                             {"LB", "01"}, {"JLDW", "个"}, {"RT", 0}, {"JJ", 6}, {"LSJ", 10}, {"HYJ", 9}, {"CCTJ", condition},
                             {"QY_FLAG", "T"}, {"DZ_FLAG", "T"}, {"JF_FLAG", "T"}, {"ZP_FLAG", "F"}, {"KB_FLAG", "F"}});
    // The amounts agree with the single line below: total 100, nothing paid, 100 open. FKQZ is
    // left out on purpose of the checks in refusals(), which read an empty FKQZ as "not saved".
    set.insert("XTD_ZB", {{"ID", "R1"}, {"DWBM", customer}, {"DWMC", "客户"}, {"BMBM", Dept}, {"JBRBM", "E1"}, {"JBRMC", "小王"},
                          {"JSFSBM", "01"}, {"JSFSMC", "现金"}, {"ZDR", "管理员"}, {"SH", "F"}, {"FKQX", 30}, {"ZHJ", 100},
                          {"YJS", 100}, {"XJS", 0}, {"EJS", 0}, {"WJS", 100}});
    // The cost of 6 per unit matters to totals(), which raises the quantity to 3 and expects a
    // header cost of 18.
    set.insert("XTD_MX", {{"ID", "R1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "商品G1"}, {"SL", 1}, {"DJ", 100}, {"JE", 100}, {"HJ", 100},
                          {"CBJJ", 6}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"ZP", "F"}});
}

// The return's datasets as the window opens them.
struct Return {
    db::Dataset header, lines, settlement, customer, methods;
    // Filled by hand: the line totals in it are not derived from the lines dataset, so a test that
    // needs a points base sets input.lineTotals itself.
    DeliveryInput input;
    explicit Return(db::Connection &connection, const QString &id = "R1")
        : header(&connection), lines(&connection), settlement(&connection), customer(&connection), methods(&connection)
    {
        // The test macros leave a function by returning, which would not end the test from inside
        // a constructor, so a failed open aborts the whole run instead.
        if (!OpenDeliveryDatasets(id, header, lines, settlement, ReturnTables) || !OpenSettlementMethods(methods))
            qFatal("the return could not be opened");
        // Has to come after the header is open, because the customer code is read from DWBM.
        openCustomer();
        input.date = QDate(2026, 12, 20);
        input.stockDept = Dept;
    }
    // Reads the customer row for the header's DWBM and derives the two points flags from it. Call
    // it again after changing DWBM, or the save would work with the former customer and flags.
    void openCustomer()
    {
        if (!OpenCustomerRow(customer, header["DWBM"].asString()))
            qFatal("the customer could not be read");
        // With no customer row both flags are false, which is the state the "no customer" case
        // saves with.
        input.member = !customer.isEmpty() && customer["DWLX"].asInteger() == 3;
        input.doublePoints = !customer.isEmpty() && customer["SB_FLAG"].asString() == "T";
    }
    // Changes one header field through edit and post. The change stays in the dataset until
    // save(), and handlers hooked to the header see it as they would see typing.
    void setHeader(const QString &field, const QVariant &value)
    {
        header.edit();
        header[field].setValue(value);
        header.post();
    }
    // Appends a settlement line for one method code. The line is posted in the dataset but reaches
    // XTD_JS only with save().
    void addSettlement(const QString &method, double amount)
    {
        settlement.append();
        settlement["ID"].setValue(header["ID"].value());
        settlement["XH"].setValue(settlement.recordCount());
        settlement["BM"].setValue(method);
        // The kind is looked up in the opened methods and not passed in, so a test gives just the
        // code; "08" stands for kind 8 and "04" for kind 4.
        settlement["LX"].setValue(MethodKindOf(methods, method));
        settlement["JSJE"].setValue(amount);
        settlement.post();
    }
    // Saves on the connection the header was opened with, so all datasets and the save share one
    // database session.
    DeliverySaved save() { return SaveReturn(*header.connection(), header, lines, settlement, customer, input); }
};

// Reads one value as text. A null column comes back as an empty string, which refusals() relies on
// to tell an unsaved return from a saved one.
QString stored(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql).toString();
}

} // namespace

// Qt Test runs each private slot as a test and feeds it from the slot of the same name with _data,
// row by row. QFETCH finds a value by column name and type, so a renamed or retyped column must
// change in both slots. Every test builds its own AccountSet, so no rows pass from one case to the
// next.
class TestSalesReturn : public QObject {
    Q_OBJECT
private slots:
    // What stops the save, in the order it is checked; nothing reaches the database.
    void refusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("paidNow");
        QTest::addColumn<QString>("paidBy"); // a settlement line's method, paid 5
        QTest::addColumn<QString>("gift");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("pointsPerYuan");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Each case is added once per database kind; the prefix keeps the row names apart and
        // shows which database failed.
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            // Starts a row and streams the kind, so the values after row(...) begin at the
            // "customer" column. They must follow the column order above, since streaming goes by
            // position.
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(prefix + name)) << kind;
            };
            row("no customer") << "" << "01" << 0.0 << "" << "F" << 1.0 << 100.0 << "请先填写[客户]！" << "DWBM";
            row("stored value for an ordinary customer") << "K1" << "03" << 0.0 << "" << "F" << 1.0 << 100.0
                                                         << "普通客户不能使用[储值卡]结算方式！" << "JSFSBM";
            // The prepared return is due 100, so 120 paid now is above it.
            row("paid now above the amount due") << "M1" << "01" << 120.0 << "" << "F" << 1.0 << 100.0 << PaidNowAboveDue << "XJS";
            row("a line without quantity") << "M1" << "01" << 0.0 << "" << "F" << 0.0 << 100.0 << "当前行的[数量]还没有填写呢！" << "";
            row("points to cash for an ordinary customer") << "K1" << "01" << 0.0 << "08" << "F" << 1.0 << 100.0
                                                           << "普通客户不能使用[积分兑现金]结算方式！" << "";
            // The customer is a member here, so the previous rule lets the line pass and only the
            // ratio of 0 can stop the save.
            row("points to cash without a ratio") << "M1" << "01" << 0.0 << "08" << "F" << 1.0 << 0.0
                                                  << "系统中没有设置积分兑现金的比例，不能使用[积分兑现金]结算方式！" << "";
            // The counterpart of "a line without quantity": the same quantity of 0, but with ZP
            // "T". The empty message means the save must succeed.
            row("a gift without quantity passes") << "M1" << "01" << 0.0 << "" << "T" << 0.0 << 100.0 << "" << "";
        }
    }
    void refusals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, customer);
        QFETCH(QString, method);
        QFETCH(double, paidNow);
        QFETCH(QString, paidBy);
        QFETCH(QString, gift);
        QFETCH(double, quantity);
        QFETCH(double, pointsPerYuan);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set, customer);
        // Set after prepare(), which puts the ratio back to 100.
        PointsPerYuan = pointsPerYuan;
        Return r(set.connection());
        r.setHeader("JSFSBM", method);
        SetReturnPaidNow(r.header, r.settlement, paidNow);
        // Added after the paid-now amount, because SetReturnPaidNow() gathers the money on one
        // line and empties the others, as paidNowUndoesSplit() shows. In the reverse order the 5
        // would be lost before the save could check it.
        if (!paidBy.isEmpty())
            r.addSettlement(paidBy, 5);
        r.lines.edit();
        r.lines["ZP"].setValue(gift);
        r.lines["SL"].setValue(quantity);
        r.lines.post();

        const DeliverySaved saved = r.save();
        // A save that passes has no refusal, so it compares as an empty message and an empty focus
        // field.
        QCOMPARE(saved.refusal ? saved.refusal->message : QString(), message);
        QCOMPARE(saved.refusal ? saved.refusal->focusField : QString(), focus);
        // The save fills FKQZ, so it must be empty exactly when a message is expected. This
        // catches both a refused save that still wrote and a passed save that wrote nothing.
        QCOMPARE(stored(set, "select FKQZ from XTD_ZB where ID='R1'").isEmpty(), !message.isEmpty());
    }

    // The points of a member's return: (base - points-cash - vouchers) / YuanPerPoint + the rule
    // points, doubled for a double-points member; a points-to-cash line takes its points.
    void points_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<double>("pointsCash");
        QTest::addColumn<double>("vouchers");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("pointsSpent");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            // (300 - 20 - 30) / 10 = 25, plus 5 rule points gives 30. The 20 paid from points
            // takes 20 x 100 = 2000 points.
            QTest::newRow(qPrintable(prefix + "member")) << kind << "M1" << 20.0 << 30.0 << 30.0 << 2000.0;
            // The same amounts as for M1: 25 + 5 = 30, doubled to 60, so the rule points are
            // doubled too. The points spent stay at 2000.
            QTest::newRow(qPrintable(prefix + "double points")) << kind << "M2" << 20.0 << 30.0 << 60.0 << 2000.0;
            // (300 - 5 - 25) / 10 = 27, plus 5 gives 32; 5 x 100 = 500 points spent.
            QTest::newRow(qPrintable(prefix + "5.00 to cash")) << kind << "M1" << 5.0 << 25.0 << 32.0 << 500.0;
        }
    }
    void points()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, customer);
        QFETCH(double, pointsCash);
        QFETCH(double, vouchers);
        QFETCH(double, points);
        QFETCH(double, pointsSpent);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set, customer);
        Return r(set.connection());
        r.addSettlement("08", pointsCash);
        r.addSettlement("04", vouchers);
        // Set directly and unrelated to the prepared line of 100, so this test covers the save's
        // formula without the line totals.
        r.input.lineTotals.pointsBase = 300;
        r.input.lineTotals.rulePoints = 5;

        const DeliverySaved saved = r.save();
        // Prints whichever text the save gave: a refusal from the checks, or a failure from the
        // writing.
        QVERIFY2(saved.ok(), qPrintable(saved.refusal ? saved.refusal->message : saved.failure));
        QCOMPARE(set.scalar("select BCJF from XTD_ZB where ID='R1'").toDouble(), points);
        QCOMPARE(set.scalar("select DXJF from XTD_ZB where ID='R1'").toDouble(), pointsSpent);
        // The points spent are stored twice, on the points-to-cash line and as the header's sum,
        // and the two must agree.
        QCOMPARE(set.scalar("select DXJF from XTD_JS where ID='R1' and BM='08'").toDouble(), pointsSpent);
        // The payment date is the document date plus FKQX: 20 December 2026 plus 30 days is 19
        // January 2027. Only the first ten characters are compared, so a time part after the date
        // does not matter.
        QCOMPARE(stored(set, "select FKQZ from XTD_ZB where ID='R1'").left(10), QString("2027-01-19"));
    }

    // A split of 60 cash and 40 bank is undone by paid now typed: one line takes it all; the
    // header's amounts follow the total and the deduction.
    void paidNowUndoesSplit_data() { testing::addKindRows(); }
    void paidNowUndoesSplit()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        Return r(set.connection());
        bool opening = false;
        // Hooks the header so that its amounts are recalculated when one of them changes. Without
        // it the deduction set at the end would leave YJS and WJS as they were.
        FollowReturnAmountsOnChange(r.header, opening);
        BuildSettlementLines(r.settlement, r.methods, "R1", "09");
        // Five of the six methods get a line; 09 itself, the multi-account method that asks for
        // the split, gets none.
        QCOMPARE(r.settlement.recordCount(), 5);
        for (auto [row, amount] : {std::pair{1, 60.0}, std::pair{2, 40.0}}) {
            r.settlement.setRecNo(row);
            r.settlement.edit();
            r.settlement["JSJE"].setValue(amount);
            // Gives both split lines a PH text, so the comparison below also shows that undoing
            // the split clears it.
            r.settlement["PH"].setValue("P");
            r.settlement.post();
        }
        SetReturnPaidNow(r.header, r.settlement, 70);
        QStringList lines;
        for (bool more = r.settlement.first(); more; more = r.settlement.next())
            lines << r.settlement["BM"].asString() + "=" + r.settlement["JSJE"].asString() + r.settlement["PH"].asString();
        // The amounts of the other lines are empty, not 0: a zero would read "02=0". No "P" is
        // left on any line, not even on 01, which keeps its place and takes the 70.
        QCOMPARE(lines, (QStringList{"01=70", "02=", "03=", "04=", "08="}));
        // Reads the header anew at each call, so the same lambda serves before and after the
        // deduction.
        const auto amounts = [&] {
            return QStringList{r.header["YJS"].asString(), r.header["XJS"].asString(), r.header["EJS"].asString(), r.header["WJS"].asString()};
        };
        // Due 100, paid 70 now, 70 paid in all, 100 - 70 = 30 open.
        QCOMPARE(amounts(), (QStringList{"100", "70", "70", "30"}));
        r.setHeader("TJE", 10);
        // The deduction of 10 lowers the amount due to 90 and the open amount to 20; what was paid
        // stays at 70.
        QCOMPARE(amounts(), (QStringList{"90", "70", "70", "20"}));
    }

    // A save refused because another workstation approved the return keeps the header, line and
    // settlement changes unsaved; once the return is open again for edits the next save writes
    // all three.
    void refusedSaveKeepsChanges_data() { testing::addKindRows(); }
    void refusedSaveKeepsChanges()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        Return r(set.connection());
        // One change in each of the three datasets, so that the test notices if any of them is
        // lost or marked as saved by the refused save.
        r.setHeader("BZ", "改过");
        r.lines.edit();
        r.lines["SL"].setValue(2);
        r.lines.post();
        r.addSettlement("01", 0);
        // Written past the datasets, as another workstation would do it. r.header still holds SH
        // "F", so only a look at the database during the save can find the approval.
        set.connection().exec("update XTD_ZB set SH='T' where ID='R1'");

        DeliverySaved saved = r.save();
        // Reported as a failure and not as a refusal: the checks on the entered data pass, and the
        // save stops at the stored state.
        QCOMPARE(saved.failure, QString("该单已审核通过，不能修改！"));
        QVERIFY(HasUnsavedChanges(r.header) && HasUnsavedChanges(r.lines) && HasUnsavedChanges(r.settlement));
        // No settlement line may be stored by a save that was turned down.
        QCOMPARE(stored(set, "select count(*) from XTD_JS"), QString("0"));

        set.connection().exec("update XTD_ZB set SH='F' where ID='R1'");
        // Nothing is entered again before this save; what it writes can only come from the changes
        // kept since the first attempt.
        saved = r.save();
        QVERIFY2(saved.ok(), qPrintable(saved.failure));
        QCOMPARE(stored(set, "select BZ from XTD_ZB where ID='R1'"), QString("改过"));
        QCOMPARE(set.scalar("select SL from XTD_MX where ID='R1'").toDouble(), 2.0);
        QCOMPARE(stored(set, "select BM from XTD_JS where ID='R1'"), QString("01"));
    }

    // The delete takes the return's three tables in one; an approved return stays whole; a delivery
    // of the same number is not touched.
    void deleting_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("approved");
        QTest::addColumn<QString>("message");
        // Row counts after the delete, in the order XTD_JS, XTD_MX, XTD_ZB, XSD_ZB. The last one
        // is the delivery's header and must stay 1 in both cases.
        QTest::addColumn<QString>("left");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "open")) << kind << "F" << "" << "0/0/0/1";
            QTest::newRow(qPrintable(prefix + "approved")) << kind << "T" << "该单已审核通过，不能删除！" << "1/1/1/1";
        }
    }
    void deleting()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, approved);
        QFETCH(QString, message);
        QFETCH(QString, left);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        set.connection().exec("update XTD_ZB set SH=:sh", {{"sh", approved}});
        // prepare() makes no settlement line, so without this one the count for XTD_JS would be 0
        // whatever the delete does.
        set.insert("XTD_JS", {{"ID", "R1"}, {"XH", 1}, {"BM", "01"}, {"JSJE", 0}});
        // An open delivery numbered R1 as well. Its approval would not protect it, so it survives
        // only if the delete keeps to the tables in ReturnTables.
        set.insert("XSD_ZB", {{"ID", "R1"}, {"SH", "F"}});
        const Outcome deleted = DeleteDelivery(set.connection(), "R1", ReturnTables);
        QCOMPARE(deleted.message(), message);
        QStringList counts;
        for (const char *table : {"XTD_JS", "XTD_MX", "XTD_ZB", "XSD_ZB"})
            counts << stored(set, QString("select count(*) from %1 where ID='R1'").arg(table));
        QCOMPARE(counts.join('/'), left);
    }

    // A delivery copied in: its customer; its department and handler when it stocks from the
    // return's stock department, whose warehouses the lines then keep; else the return's own
    // department and the warehouses it has for each goods' storage condition. The copied lines
    // follow the return's, with the sale's prices and cost. A customer gone stops before the lines.
    void copyFromDelivery_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("returnDept");
        QTest::addColumn<bool>("customerGone");
        QTest::addColumn<QString>("header");
        // The return's own first line is written as goods/warehouse/amount, the copied ones as
        // goods/warehouse/cost/quantity/amount/JF.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "same department")) << kind << "D1" << false << "K1/D1/部门D1/E7"
                << QStringList{"G1/C1/100", "G1/C1/6.5/2/24/X", "G2/C1/3.25/0/0/X"} << "";
            // The return keeps D2, and its department name and handler stay empty, hence the two
            // slashes at the end. The warehouse C1 belongs to D1, so G1 goes to the normal W21 and
            // G2 to the cold W22.
            QTest::newRow(qPrintable(prefix + "another department")) << kind << "D2" << false << "K1/D2//"
                << QStringList{"G1/C1/100", "G1/W21/6.5/2/24/X", "G2/W22/3.25/0/0/X"} << "";
            // The header already carries K9 and the delivery's handler E7 when the copy stops,
            // while the lines still hold just the return's own one.
            QTest::newRow(qPrintable(prefix + "customer gone")) << kind << "D1" << true << "K9/D1/部门D1/E7"
                << QStringList{"G1/C1/100"} << ReferenceCustomerMissing;
        }
    }
    void copyFromDelivery()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, returnDept);
        QFETCH(bool, customerGone);
        QFETCH(QString, header);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // K9 has no row in BM_WLDW, which is what makes the customer "gone".
        set.insert("XSD_ZB", {{"ID", "S1"}, {"DWBM", customerGone ? "K9" : "K1"}, {"DWMC", "客户乙"}, {"BMBM", "D1"}, {"BMMC", "部门D1"},
                              {"JBRBM", "E7"}, {"JBRMC", "老李"}, {"SH", "T"}});
        // The cost of 6.5 differs from the goods' JJ of 6 and JF "X" is no value the goods could
        // give, so both show that the sale's own figures are copied.
        set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "商品G1"}, {"SL", 2}, {"DJ", 12}, {"JE", 24},
                              {"HJ", 24}, {"CBJJ", 6.5}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"ZP", "F"}, {"JF", "X"}});
        // A gift with quantity 0, to see that the copy takes it over and that the line check
        // afterwards accepts it.
        set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 2}, {"SPBM", "G2"}, {"SPMC", "商品G2"}, {"SL", 0}, {"JE", 0}, {"HJ", 0},
                              {"CBJJ", 3.25}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"ZP", "T"}, {"JF", "X"}});
        // Clears the handler, so an E7 on the header afterwards can only come from the delivery.
        set.connection().exec("update XTD_ZB set BMBM=:d, BMMC=:n, JBRBM=null, JBRMC=null",
                              {{"d", returnDept}, {"n", returnDept == "D1" ? "部门D1" : ""}});
        Return r(set.connection());
        DeliveryState state;
        // Must match the header's BMBM set above; the copy compares the delivery's department with
        // the stock department to decide whose warehouses count.
        state.stockDept = returnDept;

        const Outcome copied = CopyDeliveryIntoReturn(set.connection(), r.header, r.lines, r.customer, state, "S1");
        QCOMPARE(copied.message(), message);
        QCOMPARE(QStringList({r.header["DWBM"].asString(), r.header["BMBM"].asString(), r.header["BMMC"].asString(),
                              r.header["JBRBM"].asString()})
                     .join('/'),
                 header);
        // The cursor has to stand on the first line after the copy, also when the copy stopped
        // early.
        QCOMPARE(r.lines.recNo(), 1);
        QStringList got;
        for (bool more = r.lines.first(); more; more = r.lines.next()) {
            QStringList line{r.lines["SPBM"].asString(), r.lines["CKBM"].asString()};
            if (r.lines.recNo() == 1)
                line << r.lines["JE"].asString();
            else
                line << r.lines["CBJJ"].asString() << r.lines["SL"].asString() << r.lines["JE"].asString() << r.lines["JF"].asString();
            got << line.join('/');
        }
        QCOMPARE(got, lines);
        // Checked for the stopped copy too: linesLive must be true whichever way the copy ends.
        QCOMPARE(state.linesLive, true);
        if (!customerGone) { // the gift without quantity passes the lines check; the lines are numbered
            QVERIFY(!CheckDeliveryLines(r.header, r.lines, ReturnKind));
            r.lines.last();
            // The return's own line is 1, so the two copied lines, numbered 1 and 2 in the
            // delivery, become 2 and 3.
            QCOMPARE(r.lines["XH"].asInteger(), 3);
        }
    }

    // The delivery's line rules on a return's lines: goods found without stock, the warehouse of
    // the department for the goods' storage condition and the cost at JJ whatever the stock row
    // holds, one barcode three times adding up or not, "+5" and "12.50", no weighed barcode, and
    // the totals with their rule points on the return's header.
    void lines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("addUp");
        QTest::addColumn<QStringList>("scans");
        // Each line is written as goods/warehouse/cost/quantity/price/amount.
        QTest::addColumn<QStringList>("expected");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "adding up")) << kind << true << QStringList{"TMG2", "TMG2", "TMG2"}
                << QStringList{"G2/W22/6/3/10/30"};
            QTest::newRow(qPrintable(prefix + "a line each")) << kind << false << QStringList{"TMG2", "TMG2", "TMG2"}
                << QStringList{"G2/W22/6/1/10/10", "G2/W22/6/1/10/10", "G2/W22/6/1/10/10"};
            // "+5" sets the quantity and "12.50" the price of the line scanned just before: 5 x
            // 12.5 = 62.5.
            QTest::newRow(qPrintable(prefix + "quantity and price")) << kind << false << QStringList{"TMG1", "+5", "12.50"}
                << QStringList{"G1/W21/6/5/12.5/62.5"};
            // Under the layout set in lines(), this barcode starts with the mark 2 and carries
            // 40678, the barcode of G3, in the five places from the second. A match would fill the
            // line with G3; in return mode the line must stay blank.
            QTest::newRow(qPrintable(prefix + "no weighed barcode")) << kind << false << QStringList{"240678005000"}
                << QStringList{"//0/0/0/0"};
        }
    }
    void lines()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, addUp);
        QFETCH(QStringList, scans);
        QFETCH(QStringList, expected);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        set.connection().exec("delete from XTD_MX");
        // Moves the return to D2, the department with two warehouses, in step with state.stockDept
        // below.
        set.connection().exec("update XTD_ZB set BMBM='D2'");
        set.connection().exec("delete from GG_DZC");
        set.insert("GG_DZC", {{"CZTMBZ", "2"}, {"BMW", "2,5"}, {"SLW", "7,5"}});
        set.insert("BM_SP", {{"BM", "G3"}, {"TM", "40678"}, {"MC", "散称"}, {"JJ", 6}, {"LSJ", 10}, {"QY_FLAG", "T"}});
        // A stock row that points the wrong way: G2 in the normal warehouse at a cost of 8. The
        // expected W22 and 6 show that neither its warehouse nor its cost is used.
        set.insert("KC_KCDTB", {{"BMBM", "D2"}, {"CKBM", "W21"}, {"CKMC", "常温库"}, {"SPBM", "G2"}, {"KCSL", 0}, {"KYSL", 0}, {"CBJJ", 8}});
        Return r(set.connection());
        db::Dataset promotions(&set.connection());
        DeliveryState state;
        state.stockDept = "D2";
        // Read after GG_DZC has been filled; the state keeps the layout as it was at this moment.
        state.scaleLayout = LoadWeighedBarcodeLayout(set.connection());
        DeliveryLines rules(r.header, r.lines, promotions, state);
        // The options are set before the first scan, since enterBarcode() works by them.
        rules.options.returned = true;
        rules.options.addUp = addUp;
        rules.hookFields();
        HookBcdSetText(r.lines, DecimalFieldTextHandler());
        // The first scan needs a blank line to land on. The weighed barcode case ends with this
        // same line, still empty.
        AppendDeliveryLine(r.lines, "R1");
        for (const QString &scan : scans) {
            BarcodeAction action;
            const LineEntry entry = rules.enterBarcode(scan, true, nullptr, action);
            // Not found is let through for the weighed barcode. Should another scan wrongly end
            // this way, the comparison of the lines below still fails.
            QVERIFY(entry.ok() || entry.status == LineEntry::NotFound);
        }
        QStringList got;
        // The numbers go through asFloat() and QString::number(), so 12.50 reads "12.5" and the
        // text does not depend on how a database pads its decimals.
        for (bool more = r.lines.first(); more; more = r.lines.next())
            got << QStringList{r.lines["SPBM"].asString(), r.lines["CKBM"].asString(), QString::number(r.lines["CBJJ"].asFloat()),
                               QString::number(r.lines["SL"].asFloat()), QString::number(r.lines["DJ"].asFloat()),
                               QString::number(r.lines["JE"].asFloat())}
                       .join('/');
        QCOMPARE(got, expected);
        rules.recalcTotals(false);
        double total = 0;
        // Section 5 counts from 0 and is the amount, so the header total is checked against the
        // same expected lines: 10 + 10 + 10 = 30.
        for (const QString &line : expected)
            total += line.section('/', 5).toDouble();
        QCOMPARE(r.header["ZHJ"].asFloat(), total);
    }

    // A price-adjustment price in force today: the line takes it with DZ and JF "F", and the
    // whole-document discount passes it by while the other line takes it; the points base leaves
    // the adjusted line out.
    void adjustedPrice_data() { testing::addKindRows(); }
    void adjustedPrice()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        set.connection().exec("delete from XTD_MX");
        // The adjustment runs from the day before ServerToday to the day after and is approved (SH
        // "T"). With "%" as department it reaches the return's D1.
        set.insert("TJD_ZB", {{"ID", "T1"}, {"BMBM", "%"}, {"SSSJ1", ServerToday.addDays(-1).startOfDay()},
                              {"SSSJ2", ServerToday.addDays(1).startOfDay()}, {"SH", "T"}});
        set.insert("TJD_MX", {{"ID", "T1"}, {"XH", 1}, {"SPBM", "G1"}, {"LSJ", 7}});
        Return r(set.connection());
        db::Dataset promotions(&set.connection());
        DeliveryState state;
        state.stockDept = Dept;
        DeliveryLines rules(r.header, r.lines, promotions, state);
        rules.options.returned = true;
        rules.hookFields();
        for (const char *goods : {"G1", "G2"}) {
            AppendDeliveryLine(r.lines, "R1");
            // putGoodsOnLine() fills the current line, so the cursor is put on the one just
            // appended.
            r.lines.last();
            QVERIFY(rules.putGoodsOnLine(QString::fromLatin1(goods), LineEntryMode::Picked).ok());
        }
        // Applied after both lines have their goods, because ApplyHeaderDiscount() decides line by
        // line from the DZ that the goods or the adjustment left there.
        state.headerDiscount = 90;
        ApplyHeaderDiscount(r.lines, state);
        rules.recalcTotals(false);
        QStringList got;
        for (bool more = r.lines.first(); more; more = r.lines.next())
            got << QStringList{r.lines["SPBM"].asString(), r.lines["DZ"].asString(), r.lines["JF"].asString(),
                               QString::number(r.lines["ZK"].asFloat()), QString::number(r.lines["JE"].asFloat())}
                       .join('/');
        // G1 keeps the adjusted 7 at 100%; G2 gets its list price of 10 at 90%, which is 9.
        QCOMPARE(got, (QStringList{"G1/F/F/100/7", "G2/T/T/90/9"}));
        // Only G2's 9 counts; G1 with JF "F" would have made it 16.
        QCOMPARE(rules.totals().pointsBase, 9.0);
    }

    // Rule points and the discount amount on a return's lines: "2-5" on 3 units gives 15, "1-10"
    // on 95.00 gives 9.5 at one decimal; a line at 100% or a gift shows no discount amount.
    void totals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("gift");
        QTest::addColumn<double>("rulePoints");
        QTest::addColumn<QString>("discountAmount");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            // A "2" rule goes by units: 3 x 5 = 15. The discount amount is 3 x 33.3333, rounded to
            // 100.00, less 95.
            QTest::newRow(qPrintable(prefix + "2-5 on 3 units")) << kind << "2-5" << 95.0 << "F" << 15.0 << "5";
            // A "1" rule goes by money: one point for each 10, so 95 / 10 = 9.5.
            QTest::newRow(qPrintable(prefix + "1-10 on 95")) << kind << "1-10" << 95.0 << "F" << 9.5 << "5";
            // The line still has list price 33.3333 and amount 95, a difference of 5; at 100% the
            // discount amount must be empty all the same.
            QTest::newRow(qPrintable(prefix + "no discount")) << kind << "" << 100.0 << "F" << 0.0 << "";
            QTest::newRow(qPrintable(prefix + "a gift")) << kind << "" << 95.0 << "T" << 0.0 << "";
        }
    }
    void totals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, rule);
        QFETCH(double, discount);
        QFETCH(QString, gift);
        QFETCH(double, rulePoints);
        QFETCH(QString, discountAmount);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // With the 0 decimals set by prepare() the 9.5 points could not be held, so one decimal is
        // allowed here.
        PointsDecimals = 1;
        // 3 units at a list price of 33.3333 less the discount: JE 95 at 95%
        set.connection().exec("update XTD_MX set SL=3, YJ=33.3333, ZK=:zk, JE=95, HJ=95, JF='T', JFGZ=:rule, ZP=:gift",
                              {{"zk", discount}, {"rule", rule}, {"gift", gift}});
        Return r(set.connection());
        db::Dataset promotions(&set.connection());
        DeliveryState state;
        DeliveryLines rules(r.header, r.lines, promotions, state);
        rules.options.returned = true;
        rules.recalcTotals(true);
        QCOMPARE(rules.totals().rulePoints, rulePoints);
        QCOMPARE(r.lines["ZKJE"].asString(), discountAmount);
        // The total and the cost of 3 x 6 = 18 are the same in all cases, the gift included: ZP
        // affects the discount amount shown, not these sums.
        QCOMPARE(r.header["ZHJ"].asFloat(), 95.0);
        QCOMPARE(r.header["ZCB"].asFloat(), 18.0);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included
// here, after the class.
QTEST_MAIN(TestSalesReturn)
#include "tst_salesreturn.moc"
