/*
 * Checks closing a business year and switching the books on and off. Year2023 builds a small set
 * whose rows either must be carried over or must be left out for one reason each, and the tests
 * then call CarryOverYear, CleanUpYear or the listing functions on it. Cleaning up needs a
 * finished carry-over, and a year can be carried once. Besides the tables, the tests read the
 * globals AccountYear, CurrentPeriodMonth and AccountSetEnabled, which LoadEnablingState fills
 * from GG_XTBL and later calls keep in step, so the row must exist before the state is loaded.
 */
#include "accountsets/Enabling.h"
#include "accountsets/YearEnd.h"
#include "core/DataModule.h"
#include "core/Registry.h"
#include "core/Settings.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>

namespace {

// Expects the full form with the time; for other text fromString returns an invalid date and
// raises no error.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, "yyyy-MM-dd hh:mm:ss");
}

// A small year 2023: stock in two departments, vouchers, open documents, an opening document of
// the year with a still-open line, and members with counters.
struct Year2023 {
    explicit Year2023(int kind) : set(kind)
    {
        db::Connection &c = set.connection();
        VERIFY_OK(StoreDictionary(c, testing::ShippedDictionary(), "GG_TB_ZB", "GG_TB_MX"));
        set.insert("GG_XTBL", {{"DWMC", "测试公司"}, {"QYBJ", "T"}, {"QYND", 2023}, {"QYYF", 1}, {"DQYF", 12}});
        // Has to follow the insert above, since it takes the account year 2023 and the current
        // month 12 from that row.
        VERIFY_OK(LoadEnablingState(c));
        set.insert("BM_BM", {{"BM", "01"}, {"MC", "门店"}, {"QY_FLAG", "T"}});
        set.insert("BM_BM", {{"BM", "02"}, {"MC", "仓库"}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "G1"}, {"MC", "商品一"}, {"JLDW", "个"}});
        set.insert("BM_SP", {{"BM", "G2"}, {"MC", "商品二"}, {"JLDW", "个"}});
        // The warehouse code is the department followed by 01, so department 01 gets 0101. Rows
        // differ in quantity, value and available stock, which decide whether they are carried.
        const auto stock = [&](const QString &dept, const QString &goods, double quantity, double amount, double available) {
            set.insert("KC_KCDTB", {{"BMBM", dept}, {"CKBM", QString(dept + "01")}, {"CKMC", "默认仓库"}, {"SPBM", goods},
                                    {"KCSL", quantity}, {"KCJE", amount}, {"KYSL", available}, {"CBJJ", 10}});
        };
        stock("01", "G1", 10, 100, 10);
        stock("01", "G2", 0, 0, 5); // no value, but 5 available: carried
        stock("02", "G1", 0, 0, 0); // nothing: department 02 gets no document

        // The id is the path of codes joined by commas, so 1001 under 1 becomes "1,1001", and the
        // top accounts have "*" as their parent. Passing T for partners, as 1122 does, makes the
        // carry-over keep a balance per partner besides the account's own.
        const auto account = [&](const QString &id, const QString &code, const QString &name, const QString &parent, int level,
                                 const QString &side, const QString &partners = "F") {
            set.insert("BM_KM", {{"ID", id}, {"BM", code}, {"MC", name}, {"FL", parent}, {"CC", level}, {"FX", side},
                                 {"FZ_DW", partners}, {"QY_FLAG", "T"}});
        };
        account("1", "1", "<<资产类>>", "*", 0, "借");
        account("2", "2", "<<负债类>>", "*", 0, "贷");
        account("1,1001", "1001", "库存现金", "1", 1, "借");
        account("1,1122", "1122", "应收账款", "1", 1, "借", "T");
        account("2,2202", "2202", "应付账款", "2", 1, "贷");

        // Gives the balances expected later: 1001 has 50 against 80, which is -30 on the debit
        // side; 2202 has 100 against 300, which is 200 on the credit side; 1122 has 70, posted for
        // partner C01.
        voucher("V1", "2023-05-01 10:00:00", "T",
                {{"1001", "", 50, 0, ""}, {"1001", "", 0, 80, ""}, {"2202", "", 100, 0, ""}, {"2202", "", 0, 300, ""},
                 {"1122", "C01", 70, 0, "C01"}});
        voucher("V2", "2022-05-01 10:00:00", "T", {{"1001", "", 999, 0, ""}}); // another year
        voucher("V3", "2023-06-01 10:00:00", "F", {{"1001", "", 999, 0, ""}}); // not approved

        const auto open = [&](const QString &table, const QString &id, double open, const QVariantMap &extra = {}) {
            QVariantMap row{{"ID", id}, {"RQ", at("2023-06-01 09:00:00")}, {"DWBM", "C01"}, {"DWMC", "客户一"},
                            {"BMBM", "01"}, {"SH", "T"}, {"WJS", open}};
            // Inserting a map replaces values under keys that are already there, so an extra SH of
            // F overrides the T set above. X9 becomes an unapproved document this way.
            row.insert(extra);
            set.insert(table, row);
        };
        open("XSD_ZB", "X1", 40, {{"SKQZ", at("2023-07-01 00:00:00")}});
        open("XSD_ZB", "X0", 0);                       // settled
        open("SKD_ZB", "S1", 300, {{"BJ", "T"}});        // an advance receipt
        open("SKD_ZB", "S2", 10, {{"BJ", "F"}});         // a receipt that settled documents
        open("XDD_ZB", "D1", 25);                        // a sales order's open deposit
        open("ZCD_ZB", "Z1", 15);                        // an open other expense
        open("XSD_ZB", "X9", 7, {{"SH", "F"}});          // not approved

        set.insert("QCWLD_ZB", {{"ID", "Q1"}, {"RQ", at("2023-01-01 00:00:00")}, {"SH", "T"}});
        // Of 100 originally owed 40 are settled, so 60 are still open. The second line is settled
        // in full, 50 of 50, and must not appear in the new year.
        set.insert("QCWLD_MX", {{"ID", "Q1"}, {"XH", 1}, {"DJLX", "QCWLD-YS"}, {"DJID", "Q1"}, {"DWBM", "C02"}, {"KXLX", "应收账款"},
                                {"YJS", 100}, {"EJS", 40}, {"WJS", 60}, {"JSQZ", at("2023-03-01 00:00:00")}});
        set.insert("QCWLD_MX", {{"ID", "Q1"}, {"XH", 2}, {"DWBM", "C03"}, {"KXLX", "应收账款"}, {"YJS", 50}, {"EJS", 50}, {"WJS", 0}});

        // The card was charged with 200 and 200 were spent, so its balance is 0 and no recharge
        // line is due. The points are 30 earned less 10 used, which leaves 20.
        set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "会员一"}, {"QY_FLAG", "T"}, {"LJXF", 500}, {"CARD_CZ", 200}, {"CARD_XF", 200},
                               {"CARD_YE", 0}, {"LJJF", 30}, {"DXJF", 10}, {"SYJF", 20}});
    }

    // One voucher line. An empty level2 means that the posting is on the first-level account
    // itself; the pointers refer to string literals, so nothing has to be freed.
    struct Line {
        const char *level1, *level2;
        double debit, credit;
        const char *partner;
    };
    void voucher(const QString &id, const QString &when, const QString &approved, std::initializer_list<Line> lines)
    {
        set.insert("JZPZ_ZB", {{"ID", id}, {"RQ", at(when)}, {"SH", approved}, {"DJLX", "XSD"}});
        int position = 0;
        // Lines are numbered from 1. KMBM takes the second level when it is not empty and the
        // first otherwise: {"1122", "C01"} gives C01, {"1001", ""} gives 1001.
        for (const Line &line : lines)
            set.insert("JZPZ_MX", {{"ID", id}, {"XH", ++position}, {"KM1BM", QString(line.level1)}, {"KM2BM", QString(line.level2)},
                                   {"KMBM", QString(*line.level2 ? line.level2 : line.level1)}, {"KMQC", "科目"}, {"JFJE", line.debit},
                                   {"DFJE", line.credit}, {"DWBM", QString(line.partner)}});
    }

    int count(const QString &sql) { return set.scalar(sql).toInt(); }
    QVariant value(const QString &sql) { return set.scalar(sql); }

    testing::AccountSet set;
};

} // namespace

class TestYearEnd : public QObject {
    Q_OBJECT

private slots:
    // A balance stays on the account's own side and turns negative there instead of moving across.
    // A credit account with 100 debit and 300 credit shows 200 credit; a debit account with 50 and
    // 80 shows -30 debit; a credit account with 90 and 40 shows -50 credit. The other side is 0 in
    // each case.
    void balanceOnItsSide_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<double>("debitSum");
        QTest::addColumn<double>("creditSum");
        QTest::addColumn<double>("debit");
        QTest::addColumn<double>("credit");
        QTest::newRow("credit account") << "贷" << 100.0 << 300.0 << 0.0 << 200.0;
        QTest::newRow("debit account on its other side") << "借" << 50.0 << 80.0 << -30.0 << 0.0;
        QTest::newRow("credit account on its other side") << "贷" << 90.0 << 40.0 << 0.0 << -50.0;
    }
    void balanceOnItsSide()
    {
        QFETCH(QString, side);
        QFETCH(double, debitSum);
        QFETCH(double, creditSum);
        const SidedBalance balance = BalanceOnSide(side, debitSum, creditSum);
        QTEST(balance.debit, "debit");
        QTEST(balance.credit, "credit");
    }

    // The suggestion is the calendar year before the given date, so 15 January 2024 gives 2023.
    void defaultYearIsTheBusinessYearBefore() { QCOMPARE(DefaultCarryYear(QDate(2024, 1, 15)), 2023); }

    void carryOverMakesTheOpeningDocuments_data() { testing::addKindRows(); }
    void carryOverMakesTheOpeningDocuments()
    {
        KV_FETCH_KIND(kind);
        Year2023 y(kind);
        VERIFY_OK(CarryOverYear(y.set.connection(), 2023));
        const QString newYear = "RQ = :d";
        const db::Params d{{"d", at("2024-01-01 00:00:00")}};

        // Stock: department 01 only, both rows; everything dated 1 January, approved, by the operator.
        QCOMPARE(y.count("select count(*) from QCKCD_ZB"), 1);
        QCOMPARE(y.set.scalar("select count(*) from QCKCD_ZB where " + newYear + " and SH='T' and ZDR='000' and BMBM='01' and ZY='年初结转'", d).toInt(), 1);
        // The total adds the quantities, 10 for G1 and 0 for G2. The 5 available pieces bring G2
        // into the document but do not count here.
        COMPARE_EXACT(y.value("select ZSL from QCKCD_ZB").toDouble(), 10);
        COMPARE_EXACT(y.value("select ZJE from QCKCD_ZB").toDouble(), 100);
        QCOMPARE(y.count("select count(*) from QCKCD_MX"), 2);
        COMPARE_EXACT(y.value("select DJ from QCKCD_MX where SPBM='G1'").toDouble(), 10);
        // The stock row was stored without a goods name, so the name in the document comes from
        // BM_SP.
        QCOMPARE(y.value("select SPMC from QCKCD_MX where SPBM='G2'").toString(), QString("商品二"));

        // Account balances: year-opening balance plus the approved vouchers of 2023, on each side.
        const auto amount = [&](const char *column, const char *id) {
            return y.set.scalar(QString("select %1 from QCKMD_MX where KMID=:id").arg(column), {{"id", id}}).toDouble();
        };
        // At the start of a year the opening balance (NC) and the current balance (YE) are equal.
        // The 999 of the 2022 voucher and of the unapproved one would show here if either were
        // counted.
        COMPARE_EXACT(amount("NC_JF", "1,1001"), -30);
        COMPARE_EXACT(amount("YE_JF", "1,1001"), -30);
        COMPARE_EXACT(amount("NC_DF", "2,2202"), 200);
        COMPARE_EXACT(amount("YE_DF", "2,2202"), 200);
        COMPARE_EXACT(amount("NC_JF", "1,1122"), 70);
        // The partner's line has the account id with the partner code appended, and the account's
        // own line still carries the full 70. With a second partner the account line would be the
        // sum of both.
        COMPARE_EXACT(amount("NC_JF", "1,1122,C01"), 70);
        QCOMPARE(y.value("select DWBM from QCKMD_MX where KMID='1,1122,C01'").toString(), QString("C01"));
        QCOMPARE(y.value("select FZHS from QCKMD_MX where KMID='1,1122'").toString(), QString("DWBM"));
        // The name is indented by two spaces for its level, so the comparison includes them.
        QCOMPARE(y.value("select KMMC from QCKMD_MX where KMID='1,1001'").toString(), QString("  库存现金"));

        // Partner balances: four documents; open items of the kinds, in their order.
        QCOMPARE(y.count("select count(*) from QCWLD_ZB where SH='T' and ZY like '年初结转-%'"), 4);
        QStringList items;
        y.set.connection().forEachRow(
            "select M.DJLX, M.KXLX, M.DJID, M.YJS, M.WJS, M.EJS from QCWLD_MX M, QCWLD_ZB Z where M.ID=Z.ID and Z.ZY='年初结转-应收应付' order by M.XH",
            {}, [&](const db::Row &r) {
                // Builds type, kind, document and "original/open"; the word "settled" is added if
                // EJS is not null, so a carried item must leave that column null.
                items << QString("%1 %2 %3 %4/%5%6").arg(r.value(0).toString(), r.value(1).toString(), r.value(2).toString())
                             .arg(r.value(3).toDouble()).arg(r.value(4).toDouble()).arg(r.value(5).isNull() ? "" : " settled");
            });
        // Left out are X0 with nothing open, X9 which is not approved, S2 whose BJ is F, and the
        // second line of Q1. For the first line of Q1 the remaining 60 becomes the new original
        // amount, not the former 100.
        QCOMPARE(items, QStringList({"销售出库单 应收账款 X1 40/40", "收款单 预收账款 S1 300/300", "支出单 应付账款 Z1 15/15",
                                     "销售订货单 预收账款 D1 25/25", "QCWLD-YS 应收账款 Q1 60/60"}));
        QCOMPARE(y.value("select JSQZ from QCWLD_MX where DJID='X1'").toDateTime(), at("2023-07-01 00:00:00"));
        // The old opening line also has the DJID Q1, so the condition on ID picks out the carried
        // one.
        QCOMPARE(y.value("select JSQZ from QCWLD_MX where DJID='Q1' and ID<>'Q1'").toDateTime(), at("2023-03-01 00:00:00"));
        // Members: the spent total and the points, no recharge line for an empty card.
        QCOMPARE(y.count("select count(*) from QCWLD_MX where KXLX='累计消费' and WJS=500"), 1);
        QCOMPARE(y.count("select count(*) from QCWLD_MX where KXLX='会员积分' and YJS=30 and EJS=10 and WJS=20"), 1);
        QCOMPARE(y.count("select count(*) from QCWLD_MX where KXLX='会员充值'"), 0);

        // The year moved on, and is recorded as carried.
        QCOMPARE(y.count("select QYND from GG_XTBL"), 2024);
        QCOMPARE(y.count("select DQYF from GG_XTBL"), 1);
        QCOMPARE(AccountYear, 2024);
        QCOMPARE(CurrentPeriodMonth, 1);
        // JZND records the last year carried; the second call further down must be refused for
        // this same year.
        QCOMPARE(y.count("select JZND from GG_XTBL"), 2023);
        QCOMPARE(y.value("select QYBJ from GG_XTBL").toString(), QString("T"));

        // Once only: a second carry-over of 2023 is refused and adds nothing.
        const Outcome again = CarryOverYear(y.set.connection(), 2023);
        QVERIFY(!again);
        QVERIFY(again.message().contains("已经结转过"));
        // Five is the original Q1 plus the four documents of the first run, so the refused call
        // added none.
        QCOMPARE(y.count("select count(*) from QCWLD_ZB"), 5);
    }

    // Without any voucher the account balances are still carried.
    void balancesCarriedWithoutVouchers()
    {
        Year2023 y(db::SQLite);
        QVERIFY(y.set.connection().exec("delete from JZPZ_MX"));
        QVERIFY(y.set.connection().exec("delete from JZPZ_ZB"));
        y.set.insert("QCKMD_ZB", {{"ID", "K1"}, {"RQ", at("2023-01-01 00:00:00")}, {"SH", "T"}});
        // The opening balance of 500 credit is the sole source left once the vouchers are deleted:
        // 500 plus no movement must come out as 500. The later conditions on K1 keep this row from
        // being read as the result.
        y.set.insert("QCKMD_MX", {{"ID", "K1"}, {"KMID", "2,2202"}, {"KMBM", "2202"}, {"FX", "贷"}, {"FL", "2"}, {"NC_DF", 500}, {"YE_DF", 500}});
        VERIFY_OK(CarryOverYear(y.set.connection(), 2023));
        QCOMPARE(y.count("select count(*) from QCKMD_ZB where ID<>'K1'"), 1);
        COMPARE_EXACT(y.value("select NC_DF from QCKMD_MX where KMID='2,2202' and ID<>'K1'").toDouble(), 500);
    }

    void unapprovedAndUnvoucheredDocumentsAreNamed()
    {
        Year2023 y(db::SQLite);
        const Result<QStringList> unapproved = UnapprovedDocumentsOfYear(y.set.connection(), 2023);
        VERIFY_OK(unapproved);
        // These are X9 and the voucher V3. Kinds without an unapproved document are not listed,
        // and a year with none gives an empty list rather than a failure.
        QCOMPARE(unapproved.value(), QStringList({"销售出库单 1份", "记帐凭证 1份"}));
        const Result<int> missing = DocumentsWithoutVoucher(y.set.connection(), 2023);
        VERIFY_OK(missing);
        QVERIFY(missing.value() >= 3); // X0, X1 and the order, receipts and expense of 2023
        const Result<QStringList> nextYear = UnapprovedDocumentsOfYear(y.set.connection(), 2024);
        VERIFY_OK(nextYear);
        QVERIFY(nextYear->isEmpty());
    }

    void cleanUpKeepsTheNextYear_data() { testing::addKindRows(); }
    void cleanUpKeepsTheNextYear()
    {
        KV_FETCH_KIND(kind);
        Year2023 y(kind);
        db::Connection &c = y.set.connection();
        // The two documents lie one second apart on either side of the year's end. Cleaning up
        // 2023 must take the first with its detail line and leave the second, though that one is
        // not approved.
        y.set.insert("XSD_ZB", {{"ID", "LAST"}, {"RQ", at("2023-12-31 23:59:59")}, {"SH", "T"}});
        y.set.insert("XSD_ZB", {{"ID", "FIRST"}, {"RQ", at("2024-01-01 00:00:00")}, {"SH", "F"}});
        y.set.insert("XSD_MX", {{"ID", "LAST"}, {"XH", 1}, {"SPBM", "G1"}});
        y.set.insert("XSD_MX", {{"ID", "FIRST"}, {"XH", 1}, {"SPBM", "G1"}});

        const Outcome early = CleanUpYear(c, 2023);
        QVERIFY(!early); // not carried yet
        QVERIFY(early.message().contains("还没有结转"));
        // Five are X1, X0, X9, LAST and FIRST, so the refused clean-up deleted nothing.
        QCOMPARE(y.count("select count(*) from XSD_ZB"), 5);

        VERIFY_OK(CarryOverYear(c, 2023));
        // The order matters: the carry-over reads the documents that the clean-up then deletes.
        VERIFY_OK(CleanUpYear(c, 2023));
        QCOMPARE(y.value("select ID from XSD_ZB").toString(), QString("FIRST"));
        QCOMPARE(y.value("select ID from XSD_MX").toString(), QString("FIRST"));
        // The set also has a voucher from 2022, so zero means that earlier years are removed along
        // with 2023, approved or not.
        QCOMPARE(y.count("select count(*) from JZPZ_ZB"), 0);
        QCOMPARE(y.count("select count(*) from QCWLD_ZB where ID='Q1'"), 0);
        QCOMPARE(y.count("select count(*) from QCWLD_MX where ID='Q1'"), 0);
        QCOMPARE(y.count("select count(*) from QCWLD_ZB"), 4); // the new year's opening documents stay
        QCOMPARE(y.count("select count(*) from QCKCD_MX"), 2);
        QCOMPARE(y.count("select count(*) from KC_KCDTB"), 3); // stock is no document
    }

    void enablingSwitchesTheBooks()
    {
        testing::AccountSet set(db::SQLite);
        db::Connection &c = set.connection();
        set.insert("GG_XTBL", {{"DWMC", "测试公司"}, {"QYBJ", "F"}});
        VERIFY_OK(LoadEnablingState(c));
        // A two-digit year, a month past 12 and an empty month are each refused, with a message
        // naming the field at fault. The check after the loop confirms that none of them switched
        // the books on.
        for (const auto &[year, month, reason] : {std::tuple{"24", "3", "启用年度"}, {"2024", "13", "启用月份"}, {"2024", "", "启用月份"}}) {
            const Outcome refused = SwitchEnabling(c, true, year, month);
            QVERIFY(!refused);
            QVERIFY2(refused.message().contains(reason), qPrintable(refused.message()));
        }
        QVERIFY(!AccountSetEnabled);
        VERIFY_OK(SwitchEnabling(c, true, "2024", "3"));
        QVERIFY(AccountSetEnabled);
        QCOMPARE(AccountYear, 2024);
        QCOMPARE(FirstPeriodMonth, 3);
        QCOMPARE(CurrentPeriodMonth, 3);

        QVERIFY(c.exec("update GG_XTBL set DQYF = 7"));
        // Switching off needs no year or month. It takes the current month back to the first one,
        // 3, and leaves the account year at 2024.
        VERIFY_OK(SwitchEnabling(c, false, {}, {}));
        QVERIFY(!AccountSetEnabled);
        QCOMPARE(CurrentPeriodMonth, 3); // back to the first month
        QCOMPARE(AccountYear, 2024);

        // Carry-forward vouchers of the account year keep the books enabled.
        VERIFY_OK(SwitchEnabling(c, true, "2024", "3"));
        // The type JZ and a date within the account year 2024 are what block switching off. Both
        // the global and QYBJ in the table must still say enabled afterwards.
        set.insert("JZPZ_ZB", {{"ID", "JZ1"}, {"RQ", at("2024-03-31 00:00:00")}, {"DJLX", "JZ"}, {"SH", "T"}});
        const Outcome refused = SwitchEnabling(c, false, {}, {});
        QVERIFY(!refused);
        QVERIFY(refused.message().contains("结转损益凭证"));
        QVERIFY(AccountSetEnabled);
        QCOMPARE(set.scalar("select QYBJ from GG_XTBL").toString(), QString("T"));
    }
};

QTEST_MAIN(TestYearEnd)
#include "tst_yearend.moc"
