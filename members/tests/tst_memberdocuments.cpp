// The recharge and the points redemption without their windows, on both kinds: the recharge's
// amounts and its effects on the member's card, advance and net balance, the refusals that change
// nothing, posting once against a second workstation, stored value never below zero; points
// redeemed within the remaining points; the redemption history and the consumption history.
#include "core/Numbering.h"
#include "core/PartnerBalances.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "members/ConsumptionHistory.h"
#include "members/PointsRedemption.h"
#include "members/Recharge.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Workstations.h"

#include <QSqlRecord>
#include <QtTest>
#include <cstdio>

namespace {

// Makes this same program act as a second workstation. atOnce puts the switch first in the
// arguments, main looks for it before any test object exists, and runWorker reads the database
// file and the work that follow it.
const char *const WorkerSwitch = "--member-worker";

// These are globals of the process, so a worker program has to set them for itself; it inherits
// nothing from the test that started it.
void useSettings()
{
    // The date is fixed because the consumption history is split into this year and earlier ones:
    // the rows of 2025 and 2026 and the opening document of 2026-01-01 give the expected figures
    // only while today lies in 2026.
    ServerToday = QDate(2026, 12, 20);
    PointsDecimals = 0;
}

// Member M1 (DWLX 3, everything 0, 300 points left), supplier G1 (DWLX 1), cash 01, bank 02,
// recharge types 1 (500 + 50 bonus) and 2 (no bonus).
void prepare(testing::AccountSet &set)
{
    useSettings();
    // Clears the payment methods first, so that codes 01 and 02 below are the only ones and cannot
    // collide with rows already there.
    set.connection().exec("delete from BM_JSFS");
    // The KMBM given here must turn up on the recharge's settlement line;
    // rechargeApproveAndReverse compares it with 1001.
    set.insert("BM_JSFS", {{"BM", "01"}, {"MC", "现金"}, {"LX", 0}, {"QY_FLAG", "T"}, {"KMBM", "1001"}});
    set.insert("BM_JSFS", {{"BM", "02"}, {"MC", "储值卡"}, {"LX", 2}, {"QY_FLAG", "T"}});
    set.insert("BM_CZLX", {{"BM", "1"}, {"MC", "充500送50"}, {"CZJE", 500}, {"ZSJE", 50}, {"QY_FLAG", "T"}});
    // With both amounts zero the type prescribes nothing, which is what lets newRecharge put in a
    // typed amount.
    set.insert("BM_CZLX", {{"BM", "2"}, {"MC", "自由充值"}, {"CZJE", 0}, {"ZSJE", 0}, {"QY_FLAG", "T"}});
    // Both partners get the same figures and differ only in DWLX. The points start consistent: 300
    // in LJJF less 0 in DXJF leaves 300 in SYJF.
    for (auto [code, type] : {std::pair{QString("M1"), 3}, std::pair{QString("G1"), 1}})
        set.insert("BM_WLDW", {{"BM", code}, {"MC", QString("单位" + code)}, {"DWLX", type}, {"QY_FLAG", "T"}, {"YINSYE", 0},
                               {"YUSYE", 0}, {"YINFYE", 0}, {"YUFYE", 0}, {"WLYE", 0}, {"CARD_CZ", 0}, {"CARD_XF", 0},
                               {"CARD_YE", 0}, {"LJJF", 300}, {"DXJF", 0}, {"SYJF", 300}, {"LJXF", 0}});
}

// The column name becomes part of the SQL text, because a name cannot be a bound parameter, so
// pass column literals only; the code is bound.
double memberValue(db::Connection &connection, const char *column, const QString &code = "M1")
{
    return connection.scalar(QString("select %1 from BM_WLDW where BM=:bm").arg(column), {{"bm", code}}).toDouble();
}

// Puts seven balances into one string with two decimals, so that "nothing changed" is a single
// comparison. After prepare, M1 gives 0.00|0.00|0.00|0.00|0.00|0.00|300.00.
QString memberState(db::Connection &connection, const QString &code = "M1")
{
    QStringList values;
    for (const char *column : {"CARD_CZ", "CARD_XF", "CARD_YE", "YUSYE", "WLYE", "DXJF", "SYJF"})
        values << QString::number(memberValue(connection, column, code), 'f', 2);
    return values.join('|');
}

// Leaves the list standing on the row with the code, as a lookup would after a choice. A failed
// open skips the locate, and a code that is not found also gives false.
bool openList(db::Dataset &list, const QString &sql, const QString &code)
{
    return list.open(sql) && list.locate("BM", {code});
}

// A new recharge for the member with the type and the cash method, saved; its number.
QString newRecharge(db::Connection &connection, const QString &member, const QString &type, double typedAmount = 0)
{
    MemberDocument recharge(RechargeKind, connection);
    // The number is drawn before the document is opened. Only a failed open stops the helper;
    // whether a document with that number exists is not asked here, unlike in post.
    const QString id = NextDocNumber(connection, "CZD", {"CZD_ZB"});
    if (!recharge.open(id) || !recharge.findMembers(member, false))
        qFatal("cannot open");
    // The order counts: the member has been found above, the new document is started, and only
    // then is the member put into it.
    recharge.startNew();
    recharge.putMember();
    db::Dataset types(&connection), methods(&connection);
    // A broken setup ends the whole program, because this helper returns a number and the
    // comparisons after it would mean nothing.
    if (!openList(types, RechargeTypesSql, type) || !openList(methods, RechargeMethodsSql, "01"))
        qFatal("no lists");
    // A type with its own amounts wins over the typed one. Type 1 brings 500 and 50 and the typed
    // amount is ignored; type 2 brings none, so 188 goes in through SetRechargeAmount.
    if (!ApplyRechargeType(recharge, types) && typedAmount != 0)
        SetRechargeAmount(recharge, typedAmount);
    ApplyRechargeMethod(recharge, methods);
    // Comes after the amounts are settled, since the total is made from them: 500 + 50 = 550, or
    // 188 with no bonus.
    ComputeRechargeTotal(recharge.header);
    if (const Outcome saved = recharge.save(); !saved)
        qFatal("save: %s", qPrintable(saved.message()));
    // Callers get the number the document reports after saving, not the one drawn at the start.
    return recharge.storedId();
}

// Opens the stored document with its member row as the window does; the posting's refusal or empty.
QString post(db::Connection &connection, const MemberDocKind &kind, const QString &id, bool approving)
{
    // A new object for each call reads the stored document again, so the posting is judged on what
    // the database holds and not on what an earlier step left in memory.
    MemberDocument document(kind, connection);
    // Here the value of the open matters too: the document must exist. The text returned matches
    // none of the expected refusals, so a failed open shows up in the comparison.
    if (!document.open(id).value() || !document.openMember())
        return "cannot open";
    // Code CZD selects the recharge effects and any other kind the redemption effects; a third
    // kind would need its own branch here.
    const Outcome posted = document.post(approving, kind.code == "CZD" ? ApplyRechargeEffects : ApplyRedemptionEffects);
    // An empty string stands for success throughout these helpers, which is why the tests compare
    // with QString().
    return posted ? QString() : posted.message();
}

// Writes the points straight into the header, without the window's check on leaving the field.
// That is how 350 points can be stored for a member with 300 and be refused only at approval.
QString newRedemption(db::Connection &connection, double points, const QString &content = "礼品")
{
    MemberDocument redemption(RedemptionKind, connection);
    const QString id = NextDocNumber(connection, "DFD", {"DFD_ZB"});
    if (!redemption.open(id) || !redemption.findMembers("M1", false))
        qFatal("cannot open");
    redemption.startNew();
    redemption.putMember();
    redemption.header.edit();
    redemption.header["DXJF"].setValue(points);
    redemption.header["DXNR"].setValue(content);
    redemption.header.post();
    if (!redemption.save())
        qFatal("save");
    return redemption.storedId();
}

// A stored-value sale of the member: M1 pays amount from the card (the delivery's member rule);
// Subtract reverses it.
QString spendFromCard(db::Connection &connection, double amount, MemberDirection direction = MemberDirection::Add)
{
    // The header lives in memory without a connection and carries just the four fields declared
    // below, in place of a real delivery document.
    db::Dataset member(&connection), header;
    header.addField("YJS", db::FieldType::Float);
    header.addField("BCJF", db::FieldType::Float);
    header.addField("DXJF", db::FieldType::Float);
    header.addField("CZJE", db::FieldType::Float);
    header.createDataset();
    header.append();
    // The sale amount and the card payment are equal, so the whole sale is paid from the card.
    // BCJF and DXJF stay unset, so no points are given.
    header["YJS"].setValue(amount);
    header["CZJE"].setValue(amount);
    header.post();
    if (!member.open("select * from BM_WLDW where BM='M1'"))
        return member.lastError();
    // As a sale's posting: the member row read again with a lock before it changes.
    const bool posted = RunPosting([&] {
        // The steps stop at the first false, so a refused account update is never written. The
        // refresh must come first: with 100 on the card and two sales of 60, the second has to see
        // the 40 left by the first, not the 100 it read before the posting began.
        return RefreshPartnerRow(member) && UpdateMemberAccount(member, header, direction) && WriteBatch(member);
    },
                                   {&member}, connection);
    // The refusal text comes from the connection, where the tests find the message about too
    // little money on the card.
    return posted ? QString() : connection.lastError();
}

// A workstation's work: "spend <amount>" from M1's card or "reverse <recharge>".
QString act(db::Connection &connection, const QStringList &work)
{
    // Only the word "spend" is tested; any other first word is taken as a reversal of the recharge
    // named second.
    return work.value(0) == "spend" ? spendFromCard(connection, work.value(1).toDouble())
                                    : post(connection, RechargeKind, work.value(1), false);
}

// The works at the same moment: threads on PostgreSQL, programs on SQLite. Their results, sorted.
QStringList atOnce(testing::AccountSet &set, int kind, const QList<QStringList> &works)
{
    QStringList results;
    if (kind == db::PostgreSQL) {
        // Each thread works on the connection handed to it and picks its work by its station
        // number, so there must be one station for each entry in works.
        results = testing::RunStationThreads(set.database().params(), int(works.size()),
                                             [&](db::Connection &connection, int station) { return act(connection, works[station]); });
    } else {
        QList<QStringList> arguments;
        // The order of the arguments must match runWorker. A sale arrives as the switch, the file
        // path, "spend" and "60", at positions 1 to 4 after the program name.
        for (const QStringList &work : works)
            arguments << (QStringList{WorkerSwitch, set.database().params().filePath} + work);
        results = testing::RunStationPrograms(arguments);
    }
    // Which station wins is not fixed, so the results are sorted. Success is the empty string and
    // sorts before any message, which lets a test write the expected list in one order.
    results.sort();
    return results;
}

// The worker program on the SQLite file: its work when told, the result printed.
int runWorker(int argc, char **argv)
{
    // The worker shows no window, so the core application is enough.
    QCoreApplication app(argc, argv);
    useSettings();
    // No login takes place in this process, so the operator's names are set by hand before any
    // posting runs.
    CurrentLoginName = "admin";
    CurrentOperatorName = "乙";
    const QStringList arguments = QCoreApplication::arguments();
    db::Connection connection;
    // The connection is opened before waiting for the start, so that opening the file does not
    // spread out the moment at which the stations begin. Exit code 2 means that no work was
    // attempted.
    if (!connection.open(db::ConnectionParams::sqliteFile(arguments.value(2))) || !testing::AwaitStart())
        return 2;
    // Success prints an empty line. The work begins at position 3, after the program name, the
    // switch and the file path.
    std::printf("%s\n", qPrintable(act(connection, arguments.mid(3))));
    return 0;
}

// A field as the tests compare it: empty when null, else the plain number or text.
QString shownValue(const db::Field &field)
{
    // Null must stay distinct from zero: the redemption document D1 has no cash amount and shows
    // as 200||毛巾, whereas a real zero would show as 0.
    if (field.isNull())
        return {};
    return field.info().type == db::FieldType::Float ? QString::number(field.asFloat()) : field.asString();
}

QString shownRow(db::Dataset &rows, const QStringList &fields)
{
    // The values follow the order of the given fields, so the expected strings in the tests depend
    // on the order of the field list passed.
    QStringList values;
    for (const QString &field : fields)
        values << shownValue(rows[field]);
    return values.join('|');
}

void addSale(testing::AccountSet &set, const QString &table, const QString &id, const QDate &date, const QVariantMap &values)
{
    // Defaults for an approved document of M1, used for sales and returns alike.
    QVariantMap row{{"ID", id}, {"RQ", date}, {"DWBM", "M1"}, {"DWMC", "单位M1"}, {"SH", "T"}, {"BMMC", "一部"}, {"JBRMC", "小王"}};
    // Runs after the defaults because inserting replaces keys that are already there; sale S3
    // becomes unapproved by passing SH as F.
    row.insert(values);
    set.insert(table, row);
}

} // namespace

// Each test builds and prepares its own account set, so none depends on rows left by another. The
// document tests act through the helpers above and read the outcome back with SQL, which checks
// what was stored and not what an object remembers.
class TestMemberDocuments : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each of its data rows.
    void init() { useSettings(); }

    // Type 500 + 50: the amounts, the settlement line, approval +550 on the counters, reversal back
    // exactly; a type without bonus takes the typed amount.
    void rechargeApproveAndReverse_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("total");
        for (int kind : {db::SQLite, db::PostgreSQL}) {
            const char *name = kind == db::SQLite ? "sqlite" : "postgresql";
            // In column order: type 1 with nothing typed is paid 500 and credits 550. In the row
            // below, the typed 188 is both paid and credited, as there is no bonus.
            QTest::addRow("%s bonus", name) << kind << "1" << 0.0 << 500.0 << 550.0;
            QTest::addRow("%s typed", name) << kind << "2" << 188.0 << 188.0 << 188.0;
        }
    }
    void rechargeApproveAndReverse()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, type);
        QFETCH(double, typed);
        QFETCH(double, paid);
        QFETCH(double, total);
        testing::AccountSet set(kind);
        prepare(set);
        // Kept for the comparison after the reversal, which must bring all seven balances back to
        // this string.
        const QString before = memberState(set.connection());
        const QString id = newRecharge(set.connection(), "M1", type, typed);
        QCOMPARE(set.scalar("select JE from CZD_ZB where ID=:id", {{"id", id}}).toDouble(), paid);
        QCOMPARE(set.scalar("select HJ from CZD_ZB where ID=:id", {{"id", id}}).toDouble(), total);
        // The settlement line carries the money received, so it is 500 for type 1 and leaves out
        // the bonus of 50.
        QCOMPARE(set.scalar("select JSJE from CZD_JS where ID=:id and XH=1", {{"id", id}}).toDouble(), paid);
        QCOMPARE(set.scalar("select KMBM from CZD_JS where ID=:id", {{"id", id}}).toString(), QString("1001"));

        QCOMPARE(post(set.connection(), RechargeKind, id, true), QString());
        // The card and the advance rise by the total with the bonus, 550, not by the 500 paid.
        for (const char *column : {"CARD_CZ", "CARD_YE", "YUSYE"})
            QCOMPARE(memberValue(set.connection(), column), total);
        // An advance counts against the net balance, so it falls by the same amount: 0 - 550 =
        // -550.
        QCOMPARE(memberValue(set.connection(), "WLYE"), -total);
        QCOMPARE(set.scalar("select SH from CZD_ZB where ID=:id", {{"id", id}}).toString(), QString("T"));

        QCOMPARE(post(set.connection(), RechargeKind, id, false), QString());
        QCOMPARE(memberState(set.connection()), before);
        QCOMPARE(set.scalar("select SH from CZD_ZB where ID=:id", {{"id", id}}).toString(), QString("F"));
    }

    // Refusals leave the member row and the document as they were.
    void rechargeRefusals_data()
    {
        // The scenario numbers are read by the branches in rechargeRefusals, so a new row needs
        // its branch there.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("message");
        for (int kind : {db::SQLite, db::PostgreSQL}) {
            const char *name = kind == db::SQLite ? "sqlite" : "postgresql";
            QTest::addRow("%s not a member", name) << kind << 0 << "单位M1(M1)不是会员，不能充值！";
            QTest::addRow("%s approved twice", name) << kind << 1 << "该单的审核状态已被其它操作改变，请重新打开！";
            QTest::addRow("%s vouchered", name) << kind << 2 << "该单已记帐，取消审核前，请先反记帐(编制)！";
            // The 450.00 in the message is 550 recharged less 100 spent; the reversal would have
            // to take back 550.
            QTest::addRow("%s spent before reversal", name) << kind << 3
                                                            << "单位M1(M1)的卡中余额(450.00)已不足本单的充值金额，不能取消审核！";
        }
    }
    void rechargeRefusals()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, scenario);
        QFETCH(QString, message);
        testing::AccountSet set(kind);
        prepare(set);
        const QString id = newRecharge(set.connection(), "M1", "1");
        // Changed only after the recharge was saved for a member, so the refusal has to come from
        // the approval itself.
        if (scenario == 0) // no longer a member when approved
            set.connection().exec("update BM_WLDW set DWLX=1 where BM='M1'");
        bool approving = true;
        if (scenario > 0) {
            QCOMPARE(post(set.connection(), RechargeKind, id, true), QString());
            // Scenario 1 approves a second time, 2 and 3 try a reversal, and 0 skips this block
            // and makes its first approval below.
            approving = scenario == 1;
        }
        if (scenario == 2)
            set.connection().exec("update CZD_ZB set PZH='记-1'");
        // The sale must succeed, otherwise the card would still hold 550 and the reversal would
        // have nothing to refuse.
        if (scenario == 3)
            QCOMPARE(spendFromCard(set.connection(), 100), QString());
        // Covers both partners and the approval flag. The flag is read without a condition because
        // the set holds a single recharge.
        const auto state = [&]() -> QString {
            return memberState(set.connection()) + memberState(set.connection(), "G1") + set.scalar("select SH from CZD_ZB").toString();
        };
        const QString before = state();
        QCOMPARE(post(set.connection(), RechargeKind, id, approving), message);
        QCOMPARE(state(), before);
    }

    // An approved recharge saves its remark only; it cannot be deleted; an unapproved one can.
    void rechargeSaveAndDeleteWhenApproved_data() { testing::addKindRows(); }
    void rechargeSaveAndDeleteWhenApproved()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        const QString id = newRecharge(set.connection(), "M1", "1");
        QCOMPARE(post(set.connection(), RechargeKind, id, true), QString());
        MemberDocument recharge(RechargeKind, set.connection());
        QVERIFY(recharge.open(id).value());
        recharge.header.edit();
        recharge.header["BZ"].setValue("补记备注");
        // Changed together with the remark to show that saving an approved document keeps the
        // remark and drops the rest: JE is still 500 afterwards.
        recharge.header["JE"].setValue(1);
        recharge.header.post();
        VERIFY_OK(recharge.save());
        QCOMPARE(set.scalar("select BZ from CZD_ZB").toString(), QString("补记备注"));
        QCOMPARE(set.scalar("select JE from CZD_ZB").toDouble(), 500.0);
        QCOMPARE(recharge.remove().message(), QString("该单已审核通过，不能删除！"));
        QCOMPARE(post(set.connection(), RechargeKind, id, false), QString());
        // The reversal ran on another document object inside post, so this one is opened again to
        // see that the approval is gone.
        QVERIFY(recharge.open(id).value());
        VERIFY_OK(recharge.remove());
        // A sum of zero shows that the settlement lines went together with the header.
        QCOMPARE(set.scalar("select count(*) from CZD_ZB").toInt() + set.scalar("select count(*) from CZD_JS").toInt(), 0);
    }

    // CARD_YE 100: two sales of 60 at once, one posts; a reversal of a 100 recharge while 60 is
    // spent never leaves the card below zero. PostgreSQL: connections; SQLite: programs.
    void storedValueSpentOnce_data() { testing::addKindRows(); }
    void storedValueSpentOnce()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // Type 2 has no bonus, so exactly the typed 100 reaches the card.
        const QString id = newRecharge(set.connection(), "M1", "2", 100);
        QCOMPARE(post(set.connection(), RechargeKind, id, true), QString());

        QCOMPARE(atOnce(set, kind, {{"spend", "60"}, {"spend", "60"}}),
                 QStringList({"", "单位M1(M1)的卡中没有足够的金额支付！"}));
        QCOMPARE(memberValue(set.connection(), "CARD_YE"), 40.0);
        QCOMPARE(memberValue(set.connection(), "CARD_XF"), 60.0);

        // Subtract turns the sale around: CARD_XF goes from 60 back to 0 and CARD_YE from 40 to
        // 100.
        QCOMPARE(spendFromCard(set.connection(), 60, MemberDirection::Subtract), QString()); // the sale reversed: 100 again
        QCOMPARE(memberValue(set.connection(), "CARD_YE"), 100.0);
        // Either order is right. If the sale comes first, 40 is left and the reversal of 100 is
        // refused; if the reversal comes first, the card holds 0 and the sale of 60 is refused.
        const QStringList results = atOnce(set, kind, {{"spend", "60"}, {"reverse", id}});
        QVERIFY2(results.count(QString()) == 1, qPrintable(results.join(" / ")));
        QVERIFY(memberValue(set.connection(), "CARD_YE") >= 0);
        // What is left plus what was spent must equal what was charged, whoever won: 40 + 60 =
        // 100, or 0 + 0 = 0.
        QCOMPARE(memberValue(set.connection(), "CARD_YE") + memberValue(set.connection(), "CARD_XF"),
                 memberValue(set.connection(), "CARD_CZ"));
    }

    // SYJF 300: 350 refused at approval, 300 leaves 0 and DXJF 300; reversal restores both.
    void redemptionWithinRemainingPoints_data() { testing::addKindRows(); }
    void redemptionWithinRemainingPoints()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // Saving 350 succeeds; the limit is applied when the document is approved.
        const QString tooMany = newRedemption(set.connection(), 350);
        QCOMPARE(post(set.connection(), RedemptionKind, tooMany, true), PointsAboveRemaining);
        QCOMPARE(memberValue(set.connection(), "SYJF"), 300.0);
        QCOMPARE(set.scalar("select SH from DFD_ZB where ID=:id", {{"id", tooMany}}).toString(), QString("F"));

        // The boundary case: exactly the remaining 300 is allowed and leaves 0.
        const QString id = newRedemption(set.connection(), 300);
        QCOMPARE(post(set.connection(), RedemptionKind, id, true), QString());
        QCOMPARE(memberValue(set.connection(), "SYJF"), 0.0);
        QCOMPARE(memberValue(set.connection(), "DXJF"), 300.0);
        QCOMPARE(post(set.connection(), RedemptionKind, id, false), QString());
        QCOMPARE(memberValue(set.connection(), "SYJF"), 300.0);
        QCOMPARE(memberValue(set.connection(), "DXJF"), 0.0);
    }

    // Sale 500 points (cash 50 on its points line), return 100 points, document 200: three rows
    // by date and a total of 600 points and 40.00 cash.
    void redemptionHistory_data() { testing::addKindRows(); }
    void redemptionHistory()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        addSale(set, "XSD_ZB", "S1", QDate(2026, 12, 1), {{"DXJF", 500}});
        set.insert("XSD_JS", {{"ID", "S1"}, {"XH", 1}, {"BM", "08"}, {"LX", 8}, {"JSJE", 50}});
        // A second payment line that must not count. Only the line with LX 8 supplies the cash, so
        // the history shows 50 and not 120.
        set.insert("XSD_JS", {{"ID", "S1"}, {"XH", 2}, {"BM", "01"}, {"LX", 0}, {"JSJE", 70}});
        addSale(set, "XTD_ZB", "T1", QDate(2026, 12, 2), {{"DXJF", 100}});
        set.insert("XTD_JS", {{"ID", "T1"}, {"XH", 1}, {"BM", "08"}, {"LX", 8}, {"JSJE", 10}});
        addSale(set, "XSD_ZB", "S2", QDate(2026, 12, 3), {{"DXJF", 0}}); // no points: not listed
        addSale(set, "XSD_ZB", "S3", QDate(2026, 12, 3), {{"DXJF", 9}, {"SH", "F"}}); // unapproved
        set.insert("DFD_ZB", {{"ID", "D1"}, {"RQ", QDate(2026, 12, 4)}, {"DWBM", "M1"}, {"SH", "T"}, {"DXJF", 200}, {"DXNR", "毛巾"}});
        db::Dataset rows;
        QVERIFY(LoadRedemptionHistory(set.connection(), "M1", rows));
        QStringList shown;
        for (bool more = rows.first(); more; more = rows.next())
            shown << shownRow(rows, {"LX", "ID", "DXJF", "DXJE", "DXNR"});
        // Returns count negative, so the totals are 500 - 100 + 200 = 600 points and 50 - 10 = 40
        // cash. The document shows its own text, while sales and returns show a fixed one.
        QCOMPARE(shown, QStringList({"销售出库单|S1|500|50|用积分兑换现金", "销售退货单|T1|-100|-10|用积分兑换现金",
                                     "兑现积分单|D1|200||毛巾", "合  计||600|40|"}));
    }

    // Recharge 550, sale 120 paid 100 by card with 20 open, a return: the rows, the totals row and
    // the summary; an opening document this year hides the earlier years and gives 上年结转.
    void consumptionHistory_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("opening");
        for (int kind : {db::SQLite, db::PostgreSQL}) {
            const char *name = kind == db::SQLite ? "sqlite" : "postgresql";
            QTest::addRow("%s since ever", name) << kind << false;
            QTest::addRow("%s opening this year", name) << kind << true;
        }
    }
    void consumptionHistory()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, opening);
        testing::AccountSet set(kind);
        prepare(set);
        set.insert("CZD_ZB", {{"ID", "C1"}, {"RQ", QDate(2026, 3, 1)}, {"DWBM", "M1"}, {"SH", "T"}, {"JE", 500}, {"ZS", 50}, {"HJ", 550}});
        addSale(set, "XSD_ZB", "S1", QDate(2026, 3, 2),
                {{"ZSL", 3}, {"YJS", 120}, {"EJS", 100}, {"WJS", 20}, {"CZJE", 100}, {"BCJF", 12}});
        // Lies in the year before, so it is listed only when no opening document carries the
        // earlier years forward.
        addSale(set, "XSD_ZB", "S0", QDate(2025, 6, 1), {{"ZSL", 1}, {"YJS", 30}, {"EJS", 30}, {"WJS", 0}});
        // Has the same date as S1 on purpose: the expected rows put the sale before the return.
        addSale(set, "XTD_ZB", "T1", QDate(2026, 3, 2), {{"ZSL", 1}, {"YJS", 40}, {"EJS", 40}, {"WJS", 0}, {"BCJF", 4}});
        if (opening) {
            set.insert("QCWLD_ZB", {{"ID", "Q1"}, {"RQ", QDate(2026, 1, 1)}, {"SH", "T"}});
            // The three lines feed the carried-forward figures of the summary: consumption 1000,
            // points 80 - 30 = 50, stored value 200 - 150 = 50.
            for (auto [xh, kx, yjs, ejs, wjs] : {std::tuple{1, "累计消费", 0, 0, 1000}, {2, "会员积分", 80, 30, 50}, {3, "会员充值", 200, 150, 50}})
                set.insert("QCWLD_MX", {{"ID", "Q1"}, {"XH", xh}, {"DWBM", "M1"}, {"KXLX", kx}, {"YJS", yjs}, {"EJS", ejs}, {"WJS", wjs}});
        }
        db::Dataset rows;
        const Result<ConsumptionSummary> summary = LoadConsumptionHistory(set.connection(), "M1", ServerToday, rows);
        VERIFY_OK(summary);
        QStringList shown;
        for (bool more = rows.first(); more; more = rows.next())
            shown << shownRow(rows, {"SORT", "LX", "ID", "YJS", "WJS", "CZJE", "CZXF", "BCJF"});
        QStringList expected{"1|会员充值单|C1|||550||", "2|销售出库单|S1|120|20||100|12", "3|销售退货单|T1|-40|0||0|-4"};
        if (!opening)
            expected.prepend("2|销售出库单|S0|30|0||0|0");
        // Consumption this year is 120 - 40 = 80, and S0 adds 30 to make 110. The points are 12 -
        // 4 = 8; the other totals are the same in both cases because S0 brings nothing to them.
        expected << (opening ? "|合  计||80|20|550|100|8" : "|合  计||110|20|550|100|8");
        QCOMPARE(shown, expected);
        if (opening) {
            QCOMPARE(summary->consumption, QString("累计消费：   1080.00  (上年结转   1000.00 + 本年发生     80.00)"));
            // The third line of the text: 50 carried forward plus this year's 550 - 100 = 450
            // gives 500.
            QCOMPARE(summary->storedValue.split('\n').value(2),
                     QString("当前余额：    500.00  (上年结转     50.00 + 本年发生    450.00)"));
            QCOMPARE(summary->points.split('\n').value(2), QString("剩余积分：     58.00  (上年结转     50.00 + 本年发生      8.00)"));
        } else {
            QCOMPARE(summary->storedValue.split('\n').value(2),
                     QString("当前余额：    450.00  (上年结转      0.00 + 本年发生    450.00)"));
        }
    }
};

int main(int argc, char **argv)
{
    // Tested before the QApplication is made, so a worker starts neither the widgets nor the
    // tests.
    if (argc > 1 && qstrcmp(argv[1], WorkerSwitch) == 0)
        return runWorker(argc, argv);
    QApplication app(argc, argv);
    TestMemberDocuments test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_memberdocuments.moc"
