/*
 * Tests the fixed-asset card against test databases: field calculations, loading in the three
 * modes, entry checks, change records, stale saves, deletion and vouchers. The helpers enter a
 * standard asset through the card itself, so most tests begin from a saved A1 and then edit it,
 * retire it or change its rows by SQL. Results are read back from the tables as well as from the
 * card. Tests with kind rows repeat for each database kind, the others run on SQLite, and each
 * test with a database makes its own account set.
 */
#include "assets_hr/AssetCards.h"
#include "accounting/VoucherStore.h"
#include "core/DataModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>
#include <functional>

namespace {

using testing::BaseData;

// The working day passed to the card. It differs from EntryDay by month and day, so a check on a
// stored date shows which of the two was used.
const QDate Today(2026, 12, 20);
const QDate EntryDay(2026, 11, 3);

void setFields(db::Dataset &rows, const QVariantMap &values)
{
    // A QVariantMap iterates in key order, not in the order written: LifeSpan is set before
    // NetValue, and NetValue before OrgValue. Any rule that reacts to a field sees them arrive
    // that way.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        rows.field(it.key()).setValue(it.value());
}

// A straight-line entry booked on 1601/1602/5501 (cost 10000, prior 1000 over 12 periods).
QVariantMap entryValues()
{
    // Contains just what a user would enter; mode, state and depreciation method come from the
    // defaults that load gives a new card.
    return {{"Name", "收银机"},          {"TypeCode", "01"},           {"TypeName", "设备"},
            {"UseDept", "总店"},          {"InDate", EntryDay},         {"FaSubCode", "1601"},
            {"FaSubName", "固定资产"},    {"AccDepSubCode", "1602"},    {"AccDepSubName", "累计折旧"},
            {"DepExpSubCode", "5501"},    {"DepExpSubName", "营业费用"}, {"OrgValue", 10000.0},
            {"LifeSpan", 60.0},           {"NetValue", 400.0}};
}

// Saves a new asset entered with the values.
void enter(testing::AccountSet &set, const QString &code, const QVariantMap &values = entryValues(),
           double prior = 1000)
{
    // Goes through load and save like a user's entry, so the asset gets its change record too.
    // Prior depreciation is set after the cost, by its own function.
    AssetCard card(set.connection());
    VERIFY_OK(card.load(code, AssetMode::Add, "01", Today));
    setFields(card.info, values);
    SetPriorDepreciation(card.info, prior);
    VERIFY_OK(card.save());
}

// A1 entered, and the card on it in 修改.
void openEntered(testing::AccountSet &set, AssetCard &card)
{
    // The card is loaded anew from the database, so the test works on what was stored and not on
    // the entry's memory.
    enter(set, "A1");
    VERIFY_OK(card.load("A1", AssetMode::Edit, {}, Today));
}

// The voucher's lines as "XH side amount KM1BM/KM2BM KMBM ZY" texts.
QStringList voucherLines(testing::AccountSet &set, const QString &id)
{
    QStringList lines;
    set.connection().forEachRow("select XH,JFJE,DFJE,KM1BM,KM2BM,KMBM,ZY from JZPZ_MX where ID=:id order by XH",
                                {{"id", id}}, [&](const db::Row &row) {
                                    // The side follows the debit column: any non-zero JFJE is a
                                    // debit, otherwise the amount is taken from DFJE.
                                    const bool debit = row.value(1).toDouble() != 0;
                                    // Empty parts keep their separators. A credit of 11000 on 1002
                                    // without sub-accounts or summary becomes "3 Cr 11000 / 1002
                                    // ", with a space at the end.
                                    lines << QStringList{row.value(0).toString(), debit ? "Dr" : "Cr",
                                                         QString::number(row.value(debit ? 1 : 2).toDouble()),
                                                         row.value(3).toString() + '/' + row.value(4).toString(),
                                                         row.value(5).toString(), row.value(6).toString()}
                                                 .join(' ');
                                });
    return lines;
}

// Returns the first value as text; a null and an empty string look the same here.
QString text(testing::AccountSet &set, const QString &sql, const db::Params &params = {})
{
    return set.scalar(sql, params).toString();
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. The account sets are local to the slots, so no test depends on the order.
class TestAssetCards : public QObject {
    Q_OBJECT

private slots:
    void figures_data()
    {
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("life");
        QTest::addColumn<QVariant>("perValue");
        QTest::addColumn<QVariant>("perRate");
        QTest::addColumn<double>("netRate");
        // Cost 10000 less prior 1000 leaves 9000; less the residual 400 that is 8600, and over 60
        // periods 143.33 each. The rate is 100 / 60 = 1.67, and the residual is 400 / 10000 = 4
        // percent of cost.
        QTest::newRow("straight line") << 400.0 << 60.0 << QVariant(143.33) << QVariant(1.67) << 4.0;
        // With no life there is nothing to divide by, so both figures per period are null; the
        // residual rate does not need the life and stays 4.
        QTest::newRow("no life") << 400.0 << 0.0 << QVariant() << QVariant() << 4.0;
        // 9000 left against a residual of 9000 gives nothing to spread. The figures are expected
        // to be null, not zero, and the same holds for a residual of 9500.
        QTest::newRow("residual equals the net value") << 9000.0 << 60.0 << QVariant() << QVariant() << 90.0;
        QTest::newRow("residual above the net value") << 9500.0 << 60.0 << QVariant() << QVariant() << 95.0;
    }
    // The field rules on the card: prior depreciation carries into the accumulated, the net
    // value and the figures per period follow.
    void figures()
    {
        QFETCH(double, net);
        QFETCH(double, life);
        QFETCH(QVariant, perValue);
        QFETCH(QVariant, perRate);
        QFETCH(double, netRate);
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        AssetCard card(set.connection());
        VERIFY_OK(card.load("A1", AssetMode::Add, "", Today));
        setFields(card.info, {{"OrgValue", 10000.0}, {"NetValue", net}, {"LifeSpan", life}});
        // The setters carry the prior figures into the accumulated fields: 12 periods and 1000,
        // which leaves a remainder of 10000 - 1000 = 9000.
        SetPriorPeriods(card.info, 12);
        SetPriorDepreciation(card.info, 1000);
        QCOMPARE(card.info.field("AccDepPerid").asFloat(), 12.0);
        QCOMPARE(card.info.field("AccDepValue").asFloat(), 1000.0);
        QCOMPARE(card.info.field("RemainderValue").asFloat(), 9000.0);
        // Compared as variants, so an expected null is told apart from a calculated 0.
        QCOMPARE(card.info.field("PerValue").value(), perValue);
        QCOMPARE(card.info.field("PerRate").value(), perRate);
        QCOMPARE(card.info.field("NetRate").asFloat(), netRate);
    }

    void titles()
    {
        QCOMPARE(TitlesFor(UnitsOfWork)->life, QString("从入账日期起预计使用工作量："));
        QVERIFY(TitlesFor(UnitsOfWork)->showsWorkUnit);
        QCOMPARE(TitlesFor(StraightLine)->prior, QString("入账前已提折旧期间数："));
        // No depreciation has no titles at all, so callers must handle the empty optional, as
        // entryChecks does with value_or.
        QVERIFY(!TitlesFor(NoDepreciation));
    }

    // A new code starts with the defaults; the refusals of each mode leave no card.
    void loading_data() { testing::addKindRows(); }
    void loading()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        AssetCard card(set.connection());
        VERIFY_OK(card.load("A1", AssetMode::Add, "02", Today));
        QVERIFY(card.isNew());
        // Four texts are defaults of a new card; the fifth is the category code passed to load.
        QCOMPARE(QStringList({card.info.field("AddMode").asString(), card.info.field("UseState").asString(),
                              card.info.field("InState").asString(), card.info.field("DepMode").asString(),
                              card.info.field("TypeCode").asString()}),
                 QStringList({"购入", "使用中", "在册", "平均年限法", "02"}));
        QCOMPARE(card.info.field("InDate").asDate(), Today);
        QCOMPARE(card.info.field("UseDate").asDate(), Today);

        enter(set, "A2");
        const struct {
            const char *code;
            AssetMode mode;
            const char *message;
        } refusals[] = {{"A9", AssetMode::Edit, "该[固定资产编号]不存在！"},
                        {"A9", AssetMode::Cut, "该[固定资产编号]不存在！"},
                        {"A2", AssetMode::Add, "该[固定资产编号]已存在！"}};
        for (const auto &refusal : refusals) {
            // The same card object is used throughout. It still holds A1 at the first refusal, so
            // isLoaded also shows that a failed load drops the earlier card.
            QCOMPARE(card.load(refusal.code, refusal.mode, {}, Today).message(), QString(refusal.message));
            QVERIFY(!card.isLoaded());
        }
        // Opening for 减少 makes the card an exit dated with the working day, before anything is
        // saved.
        VERIFY_OK(card.load("A2", AssetMode::Cut, {}, Today));
        QVERIFY(card.isExit());
        QCOMPARE(card.info.field("CutDate").asDate(), Today);
        card.info.field("CutMode").setValue("报废");
        VERIFY_OK(card.save());
        // A retired asset cannot be retired twice, but 修改 still opens it, as an exit whose change
        // record is 减少 plus the chosen mode.
        QCOMPARE(card.load("A2", AssetMode::Cut, {}, Today).message(), QString("该[固定资产编号]已退役！"));
        VERIFY_OK(card.load("A2", AssetMode::Edit, {}, Today));
        QVERIFY(card.isExit());
        QCOMPARE(card.change.field("ChangeType").asString(), QString("减少:报废"));
    }

    void entryChecks_data()
    {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("field");
        // The page travels through the test data as an int, and the problem's page is cast the
        // same way for the comparison.
        const int basic = int(CardPage::Basic), depreciation = int(CardPage::Depreciation);
        QTest::newRow("category") << QVariantMap{{"TypeCode", ""}} << "还没有填写[资产类别]呢！" << basic << "TypeCode";
        QTest::newRow("entry mode") << QVariantMap{{"AddMode", ""}} << "还没有填写[增加方式]呢！" << basic << "AddMode";
        QTest::newRow("use state") << QVariantMap{{"UseState", ""}} << "还没有填写[使用情况]呢！" << depreciation << "UseState";
        QTest::newRow("department") << QVariantMap{{"UseDept", ""}} << "还没有填写[使用部门]呢！" << depreciation << "UseDept";
        // The account problems name a page but leave the field empty, unlike the others, which
        // name the field at fault.
        QTest::newRow("asset account") << QVariantMap{{"FaSubCode", ""}} << "还没有填写[固定资产科目]呢！" << basic << "";
        QTest::newRow("depreciation account") << QVariantMap{{"AccDepSubCode", ""}} << "还没有填写[固累计折旧科目]呢！" << basic << "";
        QTest::newRow("expense account") << QVariantMap{{"DepExpSubCode", ""}} << "还没有填写[折旧费用科目]呢！" << basic << "";
        QTest::newRow("cost") << QVariantMap{{"OrgValue", 0.0}} << "还没有填写[原值]呢！" << depreciation << "OrgValue";
        QTest::newRow("life") << QVariantMap{{"LifeSpan", 0.0}} << "还没有填写[从入账日期起预计使用期间数]呢！" << depreciation
                              << "LifeSpan";
        // The missing figure is the same LifeSpan field, but the message takes its wording from
        // the depreciation method, here work instead of periods.
        QTest::newRow("work") << QVariantMap{{"LifeSpan", 0.0}, {"DepMode", UnitsOfWork}}
                              << "还没有填写[从入账日期起预计使用工作量]呢！" << depreciation << "LifeSpan";
        // The asset account stays filled from entryValues; the cleared fields are the ones this
        // method does not ask for.
        QTest::newRow("no depreciation: no accounts, cost or life")
            << QVariantMap{{"DepMode", NoDepreciation}, {"AccDepSubCode", ""}, {"DepExpSubCode", ""}, {"OrgValue", 0.0},
                           {"LifeSpan", 0.0}}
            << "" << basic << "";
    }
    void entryChecks()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QString, message);
        QFETCH(int, page);
        QFETCH(QString, field);
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        AssetCard card(set.connection());
        VERIFY_OK(card.load("A1", AssetMode::Add, "01", Today));
        setFields(card.info, entryValues());
        // Applied over the complete entry, so each row has just its own fault.
        setFields(card.info, changes);
        // The method's title for the life supplies the words in the message. No depreciation has
        // none, so the straight-line title is used to have a label to pass.
        const std::optional<CardProblem> problem =
            EntryProblem(card.info, TitlesFor(card.info.field("DepMode").asString()).value_or(*TitlesFor(StraightLine)).life);
        // The row without a message must also survive a real save, not just the check.
        if (message.isEmpty()) {
            QVERIFY(!problem);
            VERIFY_OK(card.save());
            QCOMPARE(text(set, "select DepMode from FA_Info where Code='A1'"), NoDepreciation);
            return;
        }
        QVERIFY(problem);
        QCOMPARE(problem->message, message);
        QCOMPARE(int(problem->page), page);
        QCOMPARE(problem->field, field);
    }

    // The entry and the exit each leave their change record; the card's copies go with them.
    void changeRecords_data() { testing::addKindRows(); }
    void changeRecords()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        enter(set, "A1");
        // Amounts may come back with four decimals, as in 10000.0000; cutting them off lets one
        // expected text serve each database kind.
        QCOMPARE(text(set, "select ChangeType||'/'||OrgValueDedit||'/'||AccDepDedit||'/'||UseDept||'/'||FaSubCode "
                           "from FA_Change where FaCode='A1'").replace(".0000", ""),
                 QString("增加:购入/10000/1000/总店/1601"));

        AssetCard card(set.connection());
        // The entry edited again rewrites its own record under its new key.
        VERIFY_OK(card.load("A1", AssetMode::Edit, {}, Today));
        QVERIFY(!card.isExit());
        // Changes both the type and the date of the record, from 3 to 4 November. One row
        // afterwards means the old record was replaced and not joined by a second.
        setFields(card.info, {{"AddMode", "自建"}, {"InDate", EntryDay.addDays(1)}});
        VERIFY_OK(card.save());
        QCOMPARE(set.scalar("select count(*) from FA_Change").toInt(), 1);
        QCOMPARE(text(set, "select ChangeType from FA_Change"), QString("增加:自建"));
        QCOMPARE(text(set, "select ChangeDate from FA_Change").left(10), EntryDay.addDays(1).toString(Qt::ISODate));

        VERIFY_OK(card.load("A1", AssetMode::Cut, {}, Today));
        // Checked before a mode is given; the default exit date alone is not enough.
        QCOMPARE(ExitProblem(card.info)->message, QString("还没有填写[减少方式]呢！"));
        card.info.field("CutMode").setValue("报废");
        VERIFY_OK(card.save());
        QCOMPARE(text(set, "select InState from FA_Info where Code='A1'"), Retired);
        // The exit takes out the full cost and accumulated depreciation on the credit side, 10000
        // and 1000, and the entry's record stays beside it, which makes two.
        QCOMPARE(text(set, "select ChangeType||'/'||OrgValueCredit||'/'||AccDepCredit from FA_Change "
                           "where FaCode='A1' and ChangeType like '减少%'").replace(".0000", ""),
                 QString("减少:报废/10000/1000"));
        QCOMPARE(set.scalar("select count(*) from FA_Change").toInt(), 2);
    }

    // The save refuses a card another operation changed since it was loaded.
    void changedElsewhere_data() { testing::addKindRows(); }
    void changedElsewhere()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        AssetCard card(set.connection());
        openEntered(set, card);
        card.info.field("Name").setValue("改名");
        // Imitates one more period of depreciation behind the open card: 12 + 1 periods and 1000 +
        // 143.33 = 1143.33.
        QVERIFY(set.connection().exec("update FA_Info set AccDepPerid=13, AccDepValue=1143.33 where Code='A1'"));
        QCOMPARE(card.save().message(), QString("该固定资产已被其它操作改变，请重新打开！"));
        QCOMPARE(card.info.field("Name").asString(), QString("改名")); // the edit is kept to look at
        // Neither side is overwritten: the table keeps the other operation's 1143.33, and the new
        // name is not written.
        QCOMPARE(text(set, "select AccDepValue from FA_Info where Code='A1'").toDouble(), 1143.33);
        QCOMPARE(text(set, "select Name from FA_Info where Code='A1'"), QString("收银机"));
    }

    void deleting_data() { testing::addKindRows(); }
    void deleting()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        AssetCard card(set.connection());
        openEntered(set, card);
        card.equipment.append();
        card.equipment.field("Name").setValue("钱箱");
        card.equipment.append();
        card.equipment.field("Name").setValue("打印机");
        VERIFY_OK(card.save());
        // The save numbers the two appended rows itself; the test sets no SN, yet the highest is
        // 2.
        QCOMPARE(text(set, "select max(SN) from FA_Attachment where FaCode='A1'").toInt(), 2);

        // An exit deleted in 减少 right after its save returns the asset to the register.
        VERIFY_OK(card.load("A1", AssetMode::Cut, {}, Today));
        card.info.field("CutMode").setValue("出售");
        VERIFY_OK(card.save());
        QCOMPARE(text(set, "select InState from FA_Info where Code='A1'"), Retired);
        VERIFY_OK(card.deletable());
        // On a card in exit, remove takes back the exit and not the asset.
        VERIFY_OK(card.remove());
        // The coalesce keeps a null CutMode from turning the joined text null, so the comparison
        // shows the state restored and the mode emptied.
        QCOMPARE(text(set, "select InState||coalesce(CutMode,'') from FA_Info where Code='A1'"), InRegister);
        QCOMPARE(set.scalar("select count(*) from FA_Change where FaCode='A1'").toInt(), 1);

        // Depreciation accrued keeps it; so does a voucher of any of its records.
        QVERIFY(set.connection().exec("update FA_Info set AccDepValue=1143.33 where Code='A1'"));
        VERIFY_OK(card.load("A1", AssetMode::Edit, {}, Today));
        QCOMPARE(card.deletable().message(), QString("该固定资产已计提折旧，不能删除！"));
        QVERIFY(set.connection().exec("update FA_Info set AccDepValue=1000 where Code='A1'"));
        // Each direct update is followed by a load, because the card would otherwise judge the
        // values it read before.
        VERIFY_OK(card.load("A1", AssetMode::Edit, {}, Today));
        const Result<ChangeVoucher> voucher = card.writeVoucher(Today);
        VERIFY_OK(voucher.outcome());
        QCOMPARE(card.remove().message(), QString("该固定资产已生成记账凭证，不能删除！"));
        // Lines and heads are both deleted, which takes away the voucher that blocked the removal.
        QVERIFY(set.connection().exec("delete from JZPZ_MX"));
        QVERIFY(set.connection().exec("delete from JZPZ_ZB"));
        VERIFY_OK(card.load("A1", AssetMode::Edit, {}, Today));
        VERIFY_OK(card.remove());
        // Removing the entry leaves no rows of the asset behind, in the register, the changes or
        // the equipment.
        for (const char *table : {"FA_Info", "FA_Change", "FA_Attachment"})
            QCOMPARE(set.scalar(QString("select count(*) from ") + table).toInt(), 0);
    }

    // The voucher of the entry, pressed again after edits, an exit's, and an audited one.
    void changeVoucher_data() { testing::addKindRows(); }
    void changeVoucher()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        // Adds 160101 below 1601, so that a later step can book the cost on a sub-account.
        set.insert("BM_KM", {{"ID", "1601,160101"}, {"BM", "160101"}, {"MC", "设备"}, {"QC", "固定资产-设备"}, {"FL", "1601"},
                             {"CC", 1}, {"QY_FLAG", "T"}});
        AssetCard card(set.connection());
        openEntered(set, card);
        Result<ChangeVoucher> voucher = card.writeVoucher(Today);
        VERIFY_OK(voucher.outcome());
        const QString id = voucher.value().number;
        // The number is built from the working day, while the voucher's own date, checked below,
        // is the asset's entry day.
        QVERIFY(id.startsWith(VoucherNumberPrefix(Today, CurrentOperatorCode, VoucherSource::AssetChange)));
        QCOMPARE(voucherLines(set, id), QStringList({"1 Dr 10000 1601/ 1601 固定资产增加:购入",
                                                     "2 Dr 1000 1602/ 1602 固定资产增加:购入"}));
        QCOMPARE(text(set, "select RQ from JZPZ_ZB where ID=:id", {{"id", id}}).left(10), EntryDay.toString(Qt::ISODate));
        QCOMPARE(text(set, "select PZZ||FJS||DJLX||SH||ZDR from JZPZ_ZB where ID=:id", {{"id", id}}),
                 QString("记帐1SGF") + CurrentOperatorName);
        QCOMPARE(text(set, "select VoucherWord||VoucherNumber from FA_Change where FaCode='A1'"), QString("记") + id);

        // A line the user added stays; the asset's lines follow the card.
        set.insert("JZPZ_MX", {{"ID", id}, {"XH", 3}, {"KMBM", "1002"}, {"DFJE", 11000}});
        // Changes both amount and account; the card must be saved first, and the next writeVoucher
        // then brings the voucher into line.
        setFields(card.info, {{"OrgValue", 12000.0}, {"FaSubCode", "160101"}, {"FaSubName", "固定资产-设备"}});
        VERIFY_OK(card.save());
        voucher = card.writeVoucher(Today);
        // Pressing again rewrites the existing voucher under its number; the count of one rules
        // out a second.
        QCOMPARE(voucher.value().number, id);
        QCOMPARE(set.scalar("select count(*) from JZPZ_ZB").toInt(), 1);
        QCOMPARE(voucherLines(set, id), QStringList({"1 Dr 12000 1601/160101 160101 固定资产增加:购入",
                                                     "2 Dr 1000 1602/ 1602 固定资产增加:购入", "3 Cr 11000 / 1002 "}));
        // With no prior depreciation its line goes, which leaves the asset's line and the user's:
        // two.
        SetPriorDepreciation(card.info, 0);
        VERIFY_OK(card.save());
        VERIFY_OK(card.writeVoucher(Today).outcome());
        QCOMPARE(voucherLines(set, id).size(), 2);
        // The first eight characters tell 12000 ("1 Dr 120") from 10000 ("1 Dr 100") and 15000 ("1
        // Dr 150").
        QCOMPARE(voucherLines(set, id).first().left(8), QString("1 Dr 120"));

        // Audited: the voucher stays as it is, and so does what it booked.
        QVERIFY(set.connection().exec("update JZPZ_ZB set SH='T'"));
        // A booked figure cannot change once the voucher is audited. Putting 12000 back and
        // editing the remark alone saves, so the refusal depends on what changed.
        card.info.field("OrgValue").setValue(15000.0);
        QCOMPARE(card.save().message(), QString("该固定资产的变动记录已记账，不能修改！"));
        card.info.field("OrgValue").setValue(12000.0);
        card.info.field("Remark").setValue("只改备注");
        VERIFY_OK(card.save());
        voucher = card.writeVoucher(Today);
        // The call still answers with the voucher and marks it audited, but does not rewrite its
        // lines.
        QVERIFY(voucher.value().audited);
        QCOMPARE(voucherLines(set, id).first().left(8), QString("1 Dr 120"));

        // The exit credits on its own voucher, dated the exit day.
        VERIFY_OK(card.load("A1", AssetMode::Cut, {}, Today));
        // Two days before the working day, so the date check at the end shows that the voucher
        // follows CutDate.
        card.info.field("CutDate").setValue(QDate(2026, 12, 18));
        card.info.field("CutMode").setValue("报废");
        VERIFY_OK(card.save());
        voucher = card.writeVoucher(Today);
        VERIFY_OK(voucher.outcome());
        // Entry and exit keep separate vouchers, so retiring an asset does not touch the audited
        // one.
        QVERIFY(voucher.value().number != id);
        // One line is enough, since the prior depreciation was set to 0 above and there is none to
        // take out.
        QCOMPARE(voucherLines(set, voucher.value().number),
                 QStringList({"1 Cr 12000 1601/160101 160101 固定资产减少:报废"}));
        QCOMPARE(text(set, "select RQ from JZPZ_ZB where ID=:id", {{"id", voucher.value().number}}).left(10),
                 QString("2026-12-18"));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included after it for
// the test to link.
QTEST_MAIN(TestAssetCards)
#include "tst_assetcards.moc"
