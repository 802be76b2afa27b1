/*
 * Exercises the compiling of approved business documents into bookkeeping vouchers, and the
 * reversal of that, on SQLite and PostgreSQL account sets. A fixture writes documents straight
 * into the kind's tables, hands them to VoucherRun, and reads the outcome back from PZH in the
 * document header and from the JZPZ_ZB and JZPZ_MX rows. Other tests reach the same code through
 * the window's buttons, from two threads at once, or from a sale entered, saved and posted by the
 * delivery code. Several tests also set program-wide globals such as ServerToday or
 * AccountSetEnabled, which have to be in place before the window or the period check reads them.
 */
#include "accounting/VoucherRun.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"
#include "testing/Screenshots.h"

#include "accounting/forms/FormZW_MakeJzpz.h"
#include "core/StockPosting.h"
#include "masterdata/ScaleRules.h"
#include "sales/DeliveryCustomer.h"
#include "sales/DeliveryPosting.h"
#include "sales/SalesDelivery.h"
#include "platform/grid/DataGrid.h"

#include <QDateEdit>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTest>
#include <thread>

namespace {

// A formal set as a shop gets it: its chart mapping and its document kinds.
struct Fixture {
    // The account codes are looked up in the body, once set has been built, because the lookup is
    // handed no connection of its own.
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal) { codes = LookUpVoucherAccountCodes(); }
    // An approved document of 100 in cash; a sales delivery also carries its cost.
    void document(const QString &kind, const QString &id, const QString &when, const QVariantMap &extra = {},
                  const QList<QVariantMap> &lines = {})
    {
        // The defaults agree with each other: YJS, XJS and the settlement line's JSJE are all 100.
        // A test that changes just one of them, such as XJS to 90, gets a document whose voucher
        // does not balance.
        QVariantMap header{{"ID", id}, {"RQ", QDateTime::fromString(when, "yyyy-MM-dd hh:mm")}, {"ZY", "摘要"}, {"BMBM", "01"},
                           {"BMMC", "门店"}, {"DWBM", "C01"}, {"DWMC", "张三"}, {"SH", "T"}, {"YJS", 100}, {"XJS", 100},
                           {"ZJE", 100}, {"ZSE", 0}, {"TJE", 0}};
        // The cost is what gives a delivery its second voucher, so only XSD gets it by default.
        if (kind == "XSD")
            header.insert("ZCB", 60);
        // Keys in extra replace the defaults, so this has to follow them. It also has to come
        // before the column filter, which then applies to the extra fields too.
        header.insert(extra);
        const QStringList columns = set.connection().tableColumns(kind + "_ZB"); // the kind's own columns only
        // keys() returns a separate list, so removing entries from header inside the loop does not
        // disturb the iteration.
        for (const QString &name : header.keys())
            if (!columns.contains(name, Qt::CaseInsensitive))
                header.remove(name);
        set.insert(kind + "_ZB", header);
        if (set.connection().tableExists(kind + "_JS")) // kinds without settlement lines have none
            set.insert(kind + "_JS", {{"ID", id}, {"XH", 1}, {"KM1BM", "1001"}, {"KMBM", "1001"}, {"KMQC", "库存现金"}, {"JSJE", 100}});
        // Lines are numbered from 1 in the order given, and ID and XH are set here even if the
        // caller supplied them.
        for (int i = 0; i < lines.size(); ++i) {
            QVariantMap line = lines[i];
            line.insert({{"ID", id}, {"XH", i + 1}});
            set.insert(kind + "_MX", line);
        }
    }
    // One VoucherRun serves all the kinds, so the serial carries on from one kind to the next in
    // the order given. A kind that fails adds "kind:message" to the returned list and the loop
    // goes on; documents refused within a kind are reported separately through messages.
    QStringList run(const QDate &date, const QStringList &kinds, QStringList *messages = nullptr)
    {
        VoucherRun voucherRun(set.connection(), date, codes);
        QStringList failures;
        for (const QString &kind : kinds) {
            const KindRunResult result = voucherRun.runKind({kind, kind + "单", true});
            if (!result.outcome)
                failures << kind + ":" + result.outcome.message();
            if (messages)
                *messages << result.refused;
        }
        return failures;
    }
    // A null PZH reads as an empty string, which is how the tests recognise a document that has no
    // voucher. The table name is joined into the SQL because only values can be bound.
    QString pzh(const QString &table, const QString &id)
    {
        return set.scalar("select PZH from " + table + " where ID=:id", db::Params{{"id", id}}).toString();
    }
    // Gives one string per voucher header, "ID PZH DJLX DJID", in ID order, so a whole run can be
    // compared at once. A document with two vouchers shows up twice, with IDs ending in -1 and -2
    // and the same PZH.
    QStringList vouchers()
    {
        QStringList ids;
        set.connection().forEachRow("select ID, PZH, DJLX, DJID from JZPZ_ZB order by ID", {}, [&](const db::Row &row) {
            ids << QStringList{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(), row.value(3).toString()}.join(' ');
        });
        return ids;
    }
    testing::AccountSet set;
    VoucherAccountCodes codes;
};

// A test using these rows runs once for each database kind and builds a new Fixture each time, so
// the same expected values must hold on both.
void addKinds()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sqlite") << int(db::SQLite);
    QTest::newRow("pg") << int(db::PostgreSQL);
}

// The first six digits are the date as yyMMdd. A five-digit serial follows the prefix, so the
// first number of 31 March 2024 is 240331000900001.
const QString Day30 = "2403300009", Day31 = "2403310009"; // the prefixes of admin ("000")

// A sale of 4.200 kg at 12.30 from a scale's barcode, entered by the line rules of the delivery or
// of the counter, paid in cash, saved and approved; the goods' own rate is 13%, the default 17%.
void sellWeighedGoods(Fixture &f, const QString &id, bool counter)
{
    testing::AccountSet &set = f.set;
    set.insert("BM_CK", {{"BM", "0101"}, {"MC", "一库"}, {"BMBM", "01"}, {"QY_FLAG", "T"}}); // under the shipped 01
    set.insert("BM_WLDW", {{"BM", "C01"}, {"MC", "张三"}, {"DWLX", 4}, {"QY_FLAG", "T"}});
    set.insert("BM_SP", {{"BM", "W1"}, {"TM", "40678"}, {"MC", "散装米"}, {"JLDW", "千克"}, {"RT", 13}, {"LSJ", 12.3},
                         {"QY_FLAG", "T"}, {"DZ_FLAG", "F"}, {"JF_FLAG", "F"}, {"ZP_FLAG", "F"}, {"KB_FLAG", "F"}});
    set.insert("KC_KCDTB", {{"BMBM", "01"}, {"CKBM", "0101"}, {"CKMC", "一库"}, {"SPBM", "W1"}, {"KCSL", 50}, {"KYSL", 50},
                            {"KCJE", 300}, {"CBJJ", 6}});
    // Each pair is a start position, counted from 1, and a length. In 240678042001230, "2,5" gives
    // 40678, the TM of the goods; "7,5" gives 04200, read as 4.200 kg; "12,4" gives 1230, read as
    // 12.30.
    set.insert("GG_DZC", {{"CZTMBZ", "2"}, {"BMW", "2,5"}, {"SLW", "7,5"}, {"DJW", "12,4"}});
    db::Connection &connection = set.connection();
    // The settlement methods already in the set are removed, so that cash, 01, is the only one
    // from which settlement lines can be built.
    connection.exec("delete from BM_JSFS");
    set.insert("BM_JSFS", {{"BM", "01"}, {"MC", "现金"}, {"LX", 0}, {"KM1BM", "1001"}, {"KMBM", "1001"}, {"KMQC", "库存现金"},
                           {"QY_FLAG", "T"}});
    db::Dataset header(&connection), lines(&connection), settlement(&connection), customer(&connection),
        promotions(&connection), methods(&connection);
    VERIFY_OK(OpenDeliveryDatasets(id, header, lines, settlement));
    VERIFY_OK(OpenSettlementMethods(methods));
    StartDeliveryHeader(header, id, RetailSale);
    const QVariantMap filled{{"DWBM", "C01"}, {"DWMC", "张三"}, {"BMBM", "01"}, {"BMMC", "总店"}, {"JBRBM", "000"}, {"JSFSBM", "01"}};
    header.edit();
    for (auto it = filled.begin(); it != filled.end(); ++it)
        header[it.key()].setValue(it.value());
    header.post();
    AppendDeliveryLine(lines, id);
    DeliveryState state;
    state.stockDept = "01";
    state.priceColumn = "LSJ";
    state.scaleLayout = LoadWeighedBarcodeLayout(connection);
    DeliveryLines rules(header, lines, promotions, state);
    // The counter option is set before the fields are hooked and the barcode is entered, so the
    // line is entered under the chosen rules from the start.
    rules.options.counter = counter;
    rules.hookFields();
    BarcodeAction action;
    const LineEntry entry = rules.enterBarcode("240678042001230", true, nullptr, action);
    QVERIFY2(entry.ok(), qPrintable(entry.message));
    // From here the order matters: the barcode line has already put the amount due into the
    // header, the settlement lines are built, they follow that amount, and then YJS is tendered in
    // full. Built before the line was entered, the settlement would have no sale to follow.
    BuildSettlementLines(settlement, methods, id, "01");
    FollowAmountDue(header, settlement);
    SetTendered(header, settlement, header["YJS"].asFloat());
    VERIFY_OK(OpenCustomerRow(customer, "C01"));
    const DeliveryDatasets sets{header, lines, settlement, customer};
    DeliveryInput input;
    input.date = QDate(2024, 3, 31);
    input.stockDept = "01";
    // The totals are taken from the rules after the line is in, since saving receives them as part
    // of its input.
    input.lineTotals = rules.totals();
    const DeliverySaved saved = SaveDelivery(connection, sets, input, false);
    QVERIFY2(saved.ok(), qPrintable(saved.refusal ? saved.refusal->message : saved.failure));
    // Posting needs the voucher numbers that saving returned, so it can only run after a
    // successful save.
    QVERIFY2(RunPosting([&] { return PostDelivery(connection, sets, input, saved.voucherNumbers, {}); }, {}, connection),
             qPrintable(connection.lastError()));
}

} // namespace

// QtTest runs the private slots in declaration order and calls the matching _data slot first to
// get the rows. All tests but accountingPeriod work on a Fixture of their own, so no documents or
// vouchers pass from one test to the next.
class TestVoucherRun : public QObject {
    Q_OBJECT
private slots:
    // The compile day's deliveries of any time are taken, other kinds' only up to its start;
    // numbers follow the kind order, then RQ and ID; a second run continues the serial.
    void runTakesDocumentsUpToTheCompileDate_data() { addKinds(); }
    // R1 and X1 share the time 18:30 on the compile day, yet only the delivery is taken. R0 is
    // left out because its SH is F. R3 gets 00001 ahead of R2, since 10 February comes before 31
    // March although its ID sorts later.
    void runTakesDocumentsUpToTheCompileDate()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        f.document("XSD", "X1", "2024-03-31 18:30");
        f.document("RKD", "R1", "2024-03-31 18:30");
        f.document("RKD", "R2", "2024-03-31 00:00");
        f.document("RKD", "R0", "2024-03-01 00:00", {{"SH", "F"}});
        f.document("RKD", "R3", "2024-02-10 00:00");
        const QDate day(2024, 3, 31);
        QCOMPARE(f.run(day, {"RKD", "XSD"}), QStringList());
        QCOMPARE(f.vouchers(), (QStringList{Day31 + "00001 " + Day31 + "00001 RKD R3", Day31 + "00002 " + Day31 + "00002 RKD R2",
                                            Day31 + "00003-1 " + Day31 + "00003 XSD X1", Day31 + "00003-2 " + Day31 + "00003 XSD X1"}));
        QCOMPARE(f.pzh("RKD_ZB", "R1"), QString());
        QCOMPARE(f.pzh("RKD_ZB", "R0"), QString());
        QCOMPARE(f.pzh("XSD_ZB", "X1"), Day31 + "00003");
        // The -2 voucher books the cost of the delivery: two lines, of which the second credits
        // the 60 that the fixture puts into ZCB.
        QCOMPARE(f.set.scalar("select count(*) from JZPZ_MX where ID=:id", db::Params{{"id", QString(Day31 + "00003-2")}}).toInt(), 2);
        QCOMPARE(f.set.scalar("select XH from JZPZ_MX where ID=:id and DFJE=60", db::Params{{"id", QString(Day31 + "00003-2")}}).toInt(), 2);

        // The header as the run writes it.
        QSqlQuery header(f.set.connection().database());
        QVERIFY(f.set.connection().run(header, "select RQ, PZZ, FJS, DJMC, ZDR, SHR, SH from JZPZ_ZB where ID=:id", db::Params{{"id", QString(Day31 + "00002")}}));
        QVERIFY(header.next());
        // Only the date part is compared, so the time and the way each driver writes it out do not
        // matter.
        QCOMPARE(header.value(0).toString().left(10), QString("2024-03-31"));
        // DJMC is the name passed in with the kind, which the fixture's run() makes by adding 单 to
        // the code.
        QCOMPARE((QStringList{header.value(1).toString(), header.value(2).toString(), header.value(3).toString(),
                              header.value(4).toString(), header.value(5).toString(), header.value(6).toString()}),
                 (QStringList{"记帐", "1", "RKD单", "管理员", "管理员", "T"}));

        // Documents that already have a number must not be taken again. If R2, R3 or X1 were, X2
        // would not get 00004.
        f.document("XSD", "X2", "2024-03-31 20:00");
        QCOMPARE(f.run(day, {"RKD", "XSD"}), QStringList());
        QCOMPARE(f.pzh("XSD_ZB", "X2"), Day31 + "00004");
        QCOMPARE(LastCompileDate(f.set.connection()).value(), day);
    }

    // The reversal removes only the date's vouchers of the kinds it is given; the next run draws
    // the same numbers again.
    void reversalUndoesTheLastDate_data() { addKinds(); }
    void reversalUndoesTheLastDate()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        QCOMPARE(LastCompileDate(f.set.connection()).value(), ZeroDate);
        f.document("RKD", "R1", "2024-03-30 00:00");
        QCOMPARE(f.run(QDate(2024, 3, 30), {"RKD"}), QStringList());
        f.document("RKD", "R2", "2024-03-31 00:00");
        f.document("XSD", "X1", "2024-03-31 09:00");
        QCOMPARE(f.run(QDate(2024, 3, 31), {"RKD", "XSD"}), QStringList());
        // Four vouchers exist here: R1, R2 and the two of X1. Reversing RKD for the 31st removes
        // one and leaves three; reversing XSD then removes both of X1 and leaves R1 alone.
        const QStringList before = f.vouchers();

        VERIFY_OK(ReverseKind(f.set.connection(), {"RKD", "采购入库单", true}, QDate(2024, 3, 31)));
        QCOMPARE(f.pzh("RKD_ZB", "R2"), QString());
        QCOMPARE(f.pzh("RKD_ZB", "R1"), Day30 + "00001");
        QCOMPARE(f.pzh("XSD_ZB", "X1"), Day31 + "00002"); // not reversed: its kind was not given
        QCOMPARE(f.vouchers().size(), 3);
        VERIFY_OK(ReverseKind(f.set.connection(), {"XSD", "销售出库单", true}, QDate(2024, 3, 31)));
        QCOMPARE(f.vouchers(), QStringList{Day30 + "00001 " + Day30 + "00001 RKD R1"});
        QCOMPARE(f.set.scalar("select count(*) from JZPZ_MX where ID like :p", db::Params{{"p", QString(Day31 + "%")}}).toInt(), 0);
        // With the vouchers of the 31st gone, the last compile date falls back to the 30th, the
        // date of the one voucher still there.
        QCOMPARE(LastCompileDate(f.set.connection()).value(), QDate(2024, 3, 30));

        QCOMPARE(f.run(QDate(2024, 3, 31), {"RKD", "XSD"}), QStringList());
        QCOMPARE(f.vouchers(), before);
    }

    // A kind without its tables (a rule-only kind) or a set made before a column was defined fails
    // alone, saying so in words on both kinds; unconfirmed transfers and write-offs of kind 3 are
    // not taken; a document the rules refuse gets no number and stays unvouchered.
    void kindsFailAlone_data() { addKinds(); }
    void kindsFailAlone()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        QVERIFY(f.set.connection().exec("alter table XTD_ZB drop column ZSE")); // as an older set's table
        // The column lists have to be read afresh, as document() filters the header by them and
        // would otherwise still try to write ZSE.
        f.set.connection().invalidateSchema();
        f.document("XTD", "T1", "2024-03-01 00:00");
        // D1 and D2 differ only in QR, so it is the missing confirmation alone that keeps D1 out.
        f.document("DBD", "D1", "2024-03-01 00:00", {{"QR", "F"}, {"ZCB", 100}, {"ZCE", 0}, {"DRBMBM", "02"}, {"DCBMBM", "01"}});
        f.document("DBD", "D2", "2024-03-01 00:00", {{"QR", "T"}, {"ZCB", 100}, {"ZCE", 0}, {"DRBMBM", "02"}, {"DCBMBM", "01"}});
        f.document("HXD", "H3", "2024-03-01 00:00", {{"LX", 3}});
        f.document("HXD", "H1", "2024-03-01 00:00", {{"LX", 1}});
        f.document("RKD", "R1", "2024-03-01 00:00", {{"XJS", 90}}); // settlement 100 of 90 paid now: unbalanced
        f.document("RKD", "R2", "2024-03-02 00:00");
        QStringList refused;
        const QStringList failures = f.run(QDate(2024, 3, 31), {"LLD", "XTD", "DBD", "HXD", "RKD"}, &refused);
        QCOMPARE(failures, (QStringList{"LLD:数据库中没有数据表[LLD_ZB]！", "XTD:数据表[XTD_ZB]中没有字段[ZSE]！"}));
        // A refused document is not a failed kind: RKD is absent from the failures, R1 is reported
        // in refused, and R2 still gets its voucher.
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().startsWith("单据[R1]的凭证借贷不平衡"), qPrintable(refused.first()));
        QCOMPARE(f.pzh("DBD_ZB", "D1"), QString());
        QCOMPARE(f.pzh("HXD_ZB", "H3"), QString());
        QCOMPARE(f.pzh("RKD_ZB", "R1"), QString());
        QCOMPARE(f.pzh("XTD_ZB", "T1"), QString());
        // LLD failed but its serial is not reused; R1 drew none.
        QCOMPARE(f.pzh("DBD_ZB", "D2"), Day31 + "00001");
        QCOMPARE(f.pzh("HXD_ZB", "H1"), Day31 + "00002");
        QCOMPARE(f.pzh("RKD_ZB", "R2"), Day31 + "00003");
    }

    // The window: unticked kinds are left alone; 反编制 asks first and removes the last date's
    // vouchers of the ticked kinds.
    void windowRunsAndReverses_data() { addKinds(); }
    void windowRunsAndReverses()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // Set before the window is built, because the window takes its compile date from it.
        ServerToday = QDate(2024, 3, 31);
        f.document("RKD", "R1", "2024-03-31 00:00");
        f.document("XSD", "X1", "2024-03-31 09:00");
        TFormZW_MakeJzpz window;
        QCOMPARE(window.DateTimePicker_rq1->date(), ServerToday);
        QCOMPARE(window.DateTimePicker_rq2->date(), ZeroDate);
        QCOMPARE(window.DateTimePicker_rq2->text().trimmed(), QString()); // no run yet, not "1899-12-30"
        QCOMPARE(window.lbTS->text(), QString());
        db::Dataset &kinds = *window.DBGridEh1->dataset();
        QCOMPARE(kinds.recordCount(), 22);
        QCOMPARE(window.DBGridEh1->columnTitle(0), QString("单据名称"));
        // All ticks are cleared first and RKD is ticked again through the dataset, so X1 is due by
        // date but belongs to an unticked kind.
        window.findChild<QPushButton *>("BitBtn2")->click(); // 全撤
        QVERIFY(kinds.locate("ShortName", {"RKD"}));
        kinds.edit();
        kinds["IsMake"].setValue("T");
        kinds.post();
        window.findChild<QPushButton *>("btJG")->click();
        QCOMPARE(window.lbTS->text(), QString("完成！！生成记帐凭证：采购入库单 1 张"));
        QCOMPARE(f.pzh("RKD_ZB", "R1"), Day31 + "00001");
        QCOMPARE(f.pzh("XSD_ZB", "X1"), QString());
        QCOMPARE(window.DateTimePicker_rq2->date(), ServerToday);
        if (kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(window, "FormZW_MakeJzpz")); // for the record

        // Every kind is ticked again, so the reversal is limited only by the date.
        window.findChild<QPushButton *>("BitBtn1")->click(); // 全选
        // The answer is queued before the click because the question is asked and answered while
        // click() is still running.
        f.set.ui().answer(ui::Answer::No);
        window.findChild<QPushButton *>("btFJG")->click();
        QCOMPARE(f.set.ui().lastText(), QString("您确信要反编制[2024-03-31]的记帐凭证吗？"));
        QCOMPARE(f.pzh("RKD_ZB", "R1"), Day31 + "00001");
        f.set.ui().answer(ui::Answer::Yes);
        window.findChild<QPushButton *>("btFJG")->click();
        QCOMPARE(f.pzh("RKD_ZB", "R1"), QString());
        QCOMPARE(f.set.scalar("select count(*) from JZPZ_ZB").toInt(), 0);
        QCOMPARE(window.DateTimePicker_rq2->date(), ZeroDate);
        QCOMPARE(window.lbTS->text(), QString("完成！！"));
    }

    // A fresh set's every offered kind, one approved document each, all ticked: one run vouchers
    // them all, with no failure and no refusal shown.
    void everyOfferedKindInOneRun_data() { addKinds(); }
    void everyOfferedKindInOneRun()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        ServerToday = QDate(2024, 3, 31);
        // Builds the three account fields of a header or line. The prefix tells two accounts in
        // one row apart, as in ZZD, where ZR_KMBM is 1001 and ZC_KMBM is 1002.
        const auto account = [](const char *code, const char *name, const char *prefix = "") {
            const QString p = QString::fromLatin1(prefix);
            return QVariantMap{{p + "KM1BM", QString(code).left(4)}, {p + "KMBM", code}, {p + "KMQC", QString::fromUtf8(name)}};
        };
        const auto with = [](QVariantMap first, const QVariantMap &second) {
            first.insert(second);
            return first;
        };
        // Only the kinds that need more than the fixture's defaults are listed. For the others
        // value() returns an empty map, and document() drops the fields their tables do not have.
        const QHash<QString, QVariantMap> headers{
            {"DBD", {{"QR", "T"}, {"ZCB", 100}, {"ZCE", 0}, {"DRBMBM", "02"}, {"DRBMMC", "分店"}, {"DCBMBM", "01"}, {"DCBMMC", "门店"}}},
            {"ASS", {{"FY", 100}}},
            {"SKD", {{"YSE", 100}}},
            {"FKD", {{"YFE", 100}}},
            {"HXD", {{"LX", 0}}},
            {"CZD", {{"HJ", 100}, {"ZS", 0}}},
            {"ZZD", with(with(account("1001", "库存现金", "ZR_"), account("1002", "银行存款", "ZC_")), {{"JE", 100}})},
            {"TXD", account("5602", "管理费用")},
        };
        const QHash<QString, QList<QVariantMap>> lines{
            {"SRD", {with(account("5101", "其他业务收入"), {{"JE", 100}})}},
            {"ZCD", {with(account("5602", "管理费用"), {{"JE", 100}})}},
            {"FSD", {with(account("1801", "待摊费用"), {{"DTX", 100}})}},
            {"TXD", {with(account("1801", "待摊费用"), {{"XTX", 100}})}},
        };
        const Result<QList<VoucherKindRow>> offered = LoadVoucherKinds(f.set.connection());
        QVERIFY(offered);
        QCOMPARE(offered.value().size(), 22);
        for (const VoucherKindRow &row : offered.value())
            f.document(row.code, row.code + "1", "2024-03-30 10:00", headers.value(row.code), lines.value(row.code));

        TFormZW_MakeJzpz window;
        window.findChild<QPushButton *>("BitBtn1")->click(); // 全选
        window.findChild<QPushButton *>("btJG")->click();
        // Every message shown during the run is checked, not just the last, so one failing kind
        // cannot be hidden by a later message.
        for (const QString &text : f.set.ui().texts())
            QVERIFY2(!text.contains("编制记帐凭证失败") && !text.contains("没有生成凭证") && !text.contains("ERROR"), qPrintable(text));
        for (const VoucherKindRow &row : offered.value())
            QVERIFY2(!f.pzh(row.code + "_ZB", row.code + "1").isEmpty(), qPrintable(row.code));
        QCOMPARE(window.DateTimePicker_rq2->date(), ServerToday);
    }

    // A voucher of zero lines only is no voucher: an order without prepayment keeps no number.
    void zeroLinesMakeNoVoucher_data() { addKinds(); }
    void zeroLinesMakeNoVoucher()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // Inserted directly, since document() would add a settlement line of 100. An invalid QTime
        // gives midnight, so D0 has the same RQ as D1 and comes before it by ID; D1 still gets
        // 00001, which shows that D0 used up no number.
        f.set.insert("DHD_ZB", {{"ID", "D0"}, {"RQ", QDateTime(QDate(2024, 3, 1), QTime())}, {"BMBM", "01"}, {"DWBM", "G01"},
                                {"DWMC", "供应商"}, {"SH", "T"}, {"YJS", 0}, {"XJS", 0}});
        f.document("DHD", "D1", "2024-03-01 00:00");
        QCOMPARE(f.run(QDate(2024, 3, 31), {"DHD"}), QStringList());
        QCOMPARE(f.pzh("DHD_ZB", "D0"), QString());
        QCOMPARE(f.vouchers(), QStringList{Day31 + "00001 " + Day31 + "00001 DHD D1"});
    }

    // On an enabled set the dates must lie in the current period: nothing runs otherwise.
    void windowKeepsToThePeriod()
    {
        Fixture f(db::SQLite);
        AccountSetEnabled = true;
        AccountYear = 2024;
        CurrentPeriodMonth = 2;
        ServerToday = QDate(2024, 3, 10);
        f.document("RKD", "R1", "2024-02-01 00:00");
        {
            TFormZW_MakeJzpz window;
            // Today, 10 March, lies after the current period, so the window offers the period's
            // last day, 29 February in the leap year 2024.
            QCOMPARE(window.DateTimePicker_rq1->date(), QDate(2024, 2, 29));
            window.DateTimePicker_rq1->setDate(QDate(2024, 3, 1));
            window.findChild<QPushButton *>("btJG")->click();
            QCOMPARE(f.set.ui().lastText(), QString("当前会计期间是2024年2月。\n\n[编制日期]应该介于2024-02-01至2024-02-29之间。"));
            // R1 itself is dated within the period; it stays without a voucher because the compile
            // date is refused before anything runs.
            QCOMPARE(f.pzh("RKD_ZB", "R1"), QString());
            window.findChild<QPushButton *>("btFJG")->click(); // no document voucher: the zero date
            QVERIFY(f.set.ui().lastText().contains("[上次编制日期]应该介于"));
        }
        // The flag is global and outlives the fixture, so it is switched off again for the tests
        // that follow.
        AccountSetEnabled = false;
    }

    // A weighed sale, from the delivery or the counter: its line is taxed at the default rate and
    // the voucher's output tax is the sum of its lines' tax.
    void weighedSaleBooksItsLinesTax_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("counter");
        // Gives four rows, each database kind with the delivery and with the counter.
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (bool counter : {false, true})
                QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite " : "pg ") + (counter ? "counter" : "delivery")))
                    << kind << counter;
    }
    void weighedSaleBooksItsLinesTax()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, counter);
        Fixture f(kind);
        // The rollbacks restore these globals however the test ends, including the early returns
        // that QCOMPARE and QVERIFY make on failure.
        const QScopedValueRollback rate(DefaultTaxRate, 17.0);
        const QScopedValueRollback rule(SalePriceRule, QStringLiteral("DJ"));
        const QScopedValueRollback quantities(QtyDecimals, 3);
        const QScopedValueRollback prices(PriceDecimals, 2);
        const QScopedValueRollback negative(AllowNegativeStock, false);
        const QScopedValueRollback today(ServerToday, QDate(2024, 3, 31));
        sellWeighedGoods(f, "W1", counter);
        // A failed check inside sellWeighedGoods only leaves that function, so the test has to ask
        // whether it failed before going on.
        if (QTest::currentTestFailed())
            return;
        // The line takes the default 17%, not the 13% of the goods. 4.200 × 12.30 is 51.66, and
        // 17% of that is 8.7822, rounded to 8.78; at 13% it would be 6.72.
        QCOMPARE(f.set.scalar("select RT from XSD_MX where ID='W1'").toDouble(), 17.0);
        QCOMPARE(f.set.scalar("select JE from XSD_MX where ID='W1'").toDouble(), 51.66);
        const double linesTax = f.set.scalar("select sum(SE) from XSD_MX where ID='W1'").toDouble();
        QCOMPARE(linesTax, 8.78);
        QStringList refused;
        QCOMPARE(f.run(QDate(2024, 3, 31), {"XSD"}, &refused), QStringList());
        QCOMPARE(refused.join(';'), QString());
        QVERIFY(!f.pzh("XSD_ZB", "W1").isEmpty());
        // Only credits on the VAT account are summed, so the figure is the output tax the voucher
        // booked, to be compared with the tax of the saved lines.
        const double booked = f.set.scalar("select sum(DFJE) from JZPZ_MX where KM2BM=:km", {{"km", f.codes[NamedAccount::Vat]}})
                                  .toDouble();
        QCOMPARE(booked, linesTax);
    }

    void accountingPeriod()
    {
        AccountSetEnabled = true;
        AccountYear = 2024;
        CurrentPeriodMonth = 2;
        const std::optional<AccountingPeriod> period = CurrentAccountingPeriod();
        // Switched off before the checks, so a failing one cannot leave it on for later tests. The
        // period already fetched stays usable, and the last check relies on the flag being off.
        AccountSetEnabled = false;
        QVERIFY(period);
        QCOMPARE(period->message("编制日期"), QString("当前会计期间是2024年2月。\n\n[编制日期]应该介于2024-02-01至2024-02-29之间。"));
        QVERIFY(!period->contains(QDate(2024, 3, 1)));
        QCOMPARE(period->clamp(QDate(2024, 3, 10)), QDate(2024, 2, 29));
        QCOMPARE(period->clamp(QDate(2024, 1, 10)), QDate(2024, 2, 1));
        QVERIFY(!CurrentAccountingPeriod());
    }

    // Two workstations running the deliveries at once voucher each document once.
    void concurrentRunsOnPostgreSQL()
    {
        if (!testing::postgresAvailable())
            QSKIP("no PostgreSQL server (KV_TEST_PG not set)");
        Fixture f(db::PostgreSQL);
        for (int i = 1; i <= 40; ++i)
            f.document("XSD", QString("X%1").arg(i, 2, 10, QChar('0')), "2024-03-31 10:00");
        const db::ConnectionParams params = f.set.database().params();
        QStringList results[2];
        // Each thread opens a connection of its own, because a Qt database connection may only be
        // used in the thread that created it. Each also writes only to its own slot of results,
        // which is read after both have been joined.
        const auto work = [&](int slot) {
            db::Connection connection;
            if (!connection.open(params))
                return;
            VoucherRun run(connection, QDate(2024, 3, 31), f.codes);
            const KindRunResult result = run.runKind({"XSD", "销售出库单", true});
            results[slot] << (result.outcome ? QString::number(result.vouchered) : result.outcome.message());
        };
        std::thread first(work, 0), second(work, 1);
        first.join();
        second.join();
        // A thread adds at most one entry and none if it cannot connect, so a total of 2 means
        // both slots are filled and first() may be called on each.
        QCOMPARE(results[0].size() + results[1].size(), 2);
        // How the documents are split between the two runs is left open; only the sum is fixed. A
        // run that failed leaves its message here, which toInt() turns into 0, so the sum would
        // normally fall short.
        QCOMPARE(results[0].first().toInt() + results[1].first().toInt(), 40);
        // Each of the 40 deliveries has a sale voucher and a cost voucher under one shared number,
        // hence 80 headers but 40 distinct PZH values.
        QCOMPARE(f.set.scalar("select count(*) from JZPZ_ZB").toInt(), 80);
        QCOMPARE(f.set.scalar("select count(distinct PZH) from JZPZ_ZB").toInt(), 40);
        QCOMPARE(f.set.scalar("select count(*) from XSD_ZB where PZH is null").toInt(), 0);
    }
};

QTEST_MAIN(TestVoucherRun)
#include "tst_voucherrun.moc"
