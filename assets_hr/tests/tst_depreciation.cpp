/*
 * Takes a month's depreciation through its whole life: calculated, generated as rows of a period,
 * audited into the register, and turned into a voucher. The figures are first checked on plain
 * values, then through the database functions, which depend on order: rows must exist before an
 * audit, the audit must come before the voucher, and a settled voucher blocks un-auditing. FA_Info
 * holds the running totals of an asset and FA_Depreciation its monthly rows; tests compare both
 * tables. Refusals are checked by their message.
 */
#include "accounting/VoucherStore.h"
#include "assets_hr/AssetCards.h"
#include "assets_hr/Depreciation.h"
#include "core/DataModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QTest>
#include <functional>
#include <thread>

// Lets a DepreciationBasis travel in a test data column; it has to stand at global scope, before
// the first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(DepreciationBasis)

namespace {

using testing::BaseData;

const QString March = QStringLiteral("202403");
// Lies after the period being depreciated; the voucher takes this date, not one in March.
const QDate Today(2024, 4, 2);

// A register asset entered on 2024-02-10, straight line, its accounts 5602 and 1602.
void addAsset(testing::AccountSet &set, const QString &code, const QVariantMap &changes = {})
{
    // The amounts belong together: 10000 less the 1000 already depreciated leaves 9000. A test
    // that changes AccDepValue to another amount has to change RemainderValue with it.
    QVariantMap values{{"Code", code},          {"Name", QString("资产" + code)},{"InState", "在册"},
                       {"DepMode", "平均年限法"}, {"InDate", QDate(2024, 2, 10)}, {"OrgValue", 10000},
                       {"NetValue", 400},        {"LifeSpan", 60},             {"PerValue", 150},
                       {"LastDepPerid", 0},      {"AccDepPerid", 0},           {"LastDepValue", 1000},
                       {"AccDepValue", 1000},    {"RemainderValue", 9000},     {"UseDept", "总店"},
                       {"DepExpSubCode", "5602"}, {"DepExpSubName", "管理费用"}, {"AccDepSubCode", "1602"},
                       {"AccDepSubName", "累计折旧"}};
    // Inserting an existing key replaces its value, so changes override the defaults above.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        values.insert(it.key(), it.value());
    set.insert("FA_Info", values);
}

QStringList periodCodes(testing::AccountSet &set, const QString &period = March)
{
    QStringList codes;
    set.connection().forEachRow("select FaCode from FA_Depreciation where Period=:p order by FaCode", {{"p", period}},
                                [&](const db::Row &row) { codes << row.value(0).toString(); });
    return codes;
}

// "AccDepPerid/AccDepValue/RemainderValue" of every asset in code order.
QStringList register_(testing::AccountSet &set)
{
    QStringList rows;
    // Going through double gives the same text for a number whichever database supplied it, so one
    // expected string serves both.
    set.connection().forEachRow("select AccDepPerid,AccDepValue,RemainderValue from FA_Info order by Code", {},
                                [&](const db::Row &row) {
                                    rows << QString::number(row.value(0).toDouble()) + '/' + QString::number(row.value(1).toDouble())
                                                + '/' + QString::number(row.value(2).toDouble());
                                });
    return rows;
}

} // namespace

class TestDepreciation : public QObject {
    Q_OBJECT

private slots:
    void period()
    {
        // A one-digit month is padded with a zero, keeping the period at six characters.
        QCOMPARE(DepreciationPeriod("2024", "3"), QString("202403"));
        QCOMPARE(DepreciationPeriod("2024", "11"), QString("202411"));
    }

    void straightLine_data()
    {
        QTest::addColumn<DepreciationBasis>("basis");
        QTest::addColumn<double>("month");
        QTest::addColumn<double>("remainder");
        QTest::addColumn<bool>("depreciates");
        // org, net, life, per, lastDepPerid, accDepPerid, accDepValue
        QTest::newRow("a plain month") << DepreciationBasis{10000, 0, 60, 150, 0, 0, 1000} << 150.0 << 8850.0 << true;
        // Period 60 of 60. Depreciated so far are 1000 + 59 * 143.33 = 9456.47, leaving 543.53;
        // down to the residual of 400 that is 143.53, so the rounding of the earlier months is
        // made up here.
        QTest::newRow("the last month takes the rest")
            << DepreciationBasis{10000, 400, 60, 143.33, 0, 59, 1000 + 59 * 143.33} << 143.53 << 400.0 << true;
        // Of the 70 periods 12 are prior ones, so 58 of 60 count and this is month 59, an ordinary
        // one. Counting all 70 would have ended the depreciation already.
        QTest::newRow("prior periods do not shorten the life")
            << DepreciationBasis{10000, 400, 60, 143.33, 12, 70, 1000 + 58 * 143.33} << 143.33 << 10000 - 1000 - 59 * 143.33
            << true;
        // 10000 - 9500 leaves 500, and only 100 of that lies above the residual of 400, so the
        // month takes 100 instead of 150.
        QTest::newRow("never below the residual")
            << DepreciationBasis{10000, 400, 60, 150, 0, 30, 9500} << 100.0 << 400.0 << true;
        // 72 - 12 = 60 periods reach the life exactly, which already ends the depreciation.
        QTest::newRow("at its life") << DepreciationBasis{10000, 400, 60, 143.33, 12, 72, 9600} << 0.0 << 400.0 << false;
    }
    void straightLine()
    {
        QFETCH(DepreciationBasis, basis);
        QFETCH(double, month);
        QFETCH(double, remainder);
        QFETCH(bool, depreciates);
        QCOMPARE(StillDepreciates(basis), depreciates);
        // An asset past its life has no month to calculate, so the other two columns of that row
        // go unused.
        if (!depreciates)
            return;
        const MonthDepreciation figures = StraightLineMonth(basis);
        QCOMPARE(figures.curDepValue, month);
        // The expected remainders are sums of products in floating point, so they may differ by
        // less than half a cent.
        QVERIFY(std::abs(figures.remainderValue - remainder) < 0.005);
    }

    void work()
    {
        // 3 units at 0.125 make 0.375, rounded to 0.38.
        QCOMPARE(WorkMonth({10000, 0, 1000, 0.125, 0, 10, 500}, 3).curDepValue, 0.38);
        // 3 units at 100 would be 300, but 500 remains and 400 is the residual, which leaves 100.
        QCOMPARE(WorkMonth({10000, 400, 1000, 100, 0, 10, 9500}, 3).curDepValue, 100.0); // down to the residual
    }

    // Who gets a row; the straight-line row carries the month, the units-of-work row waits for its work.
    void generation_data() { testing::addKindRows(); }
    void generation()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        // The last day before the period: entered by then, the asset depreciates in March.
        addAsset(set, "A1", {{"InDate", QDate(2024, 2, 29)}});
        // Entered on the first day of the period, so it gets no row for this month.
        addAsset(set, "A2", {{"InDate", QDate(2024, 3, 1)}});
        // 72 - 12 = 60 periods, its whole life, so it gets no row.
        addAsset(set, "A3", {{"LastDepPerid", 12}, {"AccDepPerid", 72}});
        addAsset(set, "A4", {{"InState", "退役"}});
        addAsset(set, "A5", {{"DepMode", "不计提折旧"}});
        // Here PerValue is the amount per unit, and LifeSpan and AccDepPerid count units of work
        // instead of months.
        addAsset(set, "A6", {{"DepMode", "工作量法"}, {"PerValue", 0.125}, {"LifeSpan", 1000}, {"AccDepPerid", 10}});
        const Result<int> generated = GenerateDepreciation(set.connection(), March, Today);
        VERIFY_OK(generated.outcome());
        QCOMPARE(generated.value(), 2);
        QCOMPARE(periodCodes(set), QStringList({"A1", "A6"}));
        QCOMPARE(set.scalar("select CurDepValue from FA_Depreciation where FaCode='A1'").toDouble(), 150.0);
        // The row holds the totals after the month: 1000 + 150 = 1150, and 10000 - 1150 = 8850
        // remains.
        QCOMPARE(set.scalar("select AccDepValue from FA_Depreciation where FaCode='A1'").toDouble(), 1150.0);
        QCOMPARE(set.scalar("select RemainderValue from FA_Depreciation where FaCode='A1'").toDouble(), 8850.0);
        // Taken from the AccDepPerid of the register, the work done before this month.
        QCOMPARE(set.scalar("select LastWork from FA_Depreciation where FaCode='A6'").toDouble(), 10.0);
        QVERIFY(set.scalar("select CurDepValue from FA_Depreciation where FaCode='A6'").isNull());
        // A second run for the same period is refused and leaves the two rows as they were.
        QCOMPARE(GenerateDepreciation(set.connection(), March, Today).message(), QString("本期折旧已经生成，不能再生成！"));
        QCOMPARE(periodCodes(set).size(), 2);

        // The work typed: 3 units at 0.125; an audited month keeps its work.
        db::Dataset rows(&set.connection());
        // Opened with true, the rows are limited to those that take work: A6 is there, A1 is not.
        QVERIFY(OpenDepreciationRows(rows, March, true));
        QCOMPARE(rows.recordCount(), 1);
        // Typing the work recalculates the open row: 3 * 0.125 gives 0.38 and the work done rises
        // from 10 to 13. The table gets it with SaveWork.
        SetMonthWork(rows, 3);
        QCOMPARE(rows.field("CurDepValue").asFloat(), 0.38);
        QCOMPARE(rows.field("AccDepPerid").asFloat(), 13.0);
        VERIFY_OK(SaveWork(rows, March));
        VERIFY_OK(AuditDepreciation(set.connection(), March));
        // The dataset was opened before the audit and still takes the 4, so the refusal has to
        // come from SaveWork; the table keeps 3.
        SetMonthWork(rows, 4);
        QCOMPARE(SaveWork(rows, March).message(), QString("本期固定资产折旧记录已审核，不能修改！"));
        QCOMPARE(set.scalar("select CurWork from FA_Depreciation where FaCode='A6'").toDouble(), 3.0);
    }

    // Audit moves the register by every row of the period, un-audit moves it back.
    void auditAndBack_data() { testing::addKindRows(); }
    void auditAndBack()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addAsset(set, "A1");
        // Three months at 80 on top of the 1000 make 1240, leaving 8760.
        addAsset(set, "A2", {{"PerValue", 80}, {"AccDepPerid", 3}, {"AccDepValue", 1240}, {"RemainderValue", 8760}});
        const QStringList before = register_(set);
        VERIFY_OK(GenerateDepreciation(set.connection(), March, Today).outcome());
        VERIFY_OK(AuditDepreciation(set.connection(), March));
        // A1 moves by one period and 150, A2 by one period and 80: 1240 + 80 = 1320 and 8760 - 80
        // = 8680.
        QCOMPARE(register_(set), QStringList({"1/1150/8850", "4/1320/8680"}));
        QCOMPARE(AuditDepreciation(set.connection(), March).message(), QString("本期固定资产折旧记录已审核，不能重复审核！"));
        // While the period is audited neither the whole month nor a single row may go, since the
        // register already contains their amounts.
        QCOMPARE(DeleteDepreciationPeriod(set.connection(), March).message(), QString("本期固定资产折旧记录已审核，不能删除！"));
        QCOMPARE(DeleteDepreciationRow(set.connection(), March, "A1").message(), QString("当前行固定资产折旧记录已审核，不能删除！"));
        VERIFY_OK(UnauditDepreciation(set.connection(), March));
        QCOMPARE(register_(set), before);
        // A second un-audit is refused, so the register cannot be moved back twice.
        QCOMPARE(UnauditDepreciation(set.connection(), March).message(), QString("本期固定资产折旧记录还没有审核，不能取消审核！"));
        VERIFY_OK(DeleteDepreciationRow(set.connection(), March, "A2"));
        QCOMPARE(periodCodes(set), QStringList({"A1"}));
        VERIFY_OK(DeleteDepreciationPeriod(set.connection(), March));
        QVERIFY(periodCodes(set).isEmpty());
    }

    // Two workstations generating, then auditing the month: one does it, the other is refused.
    void concurrentSteps_data() { testing::addKindRows(); }
    void concurrentSteps()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addAsset(set, "A1");
        // The order matters: the audit needs the row that the first step generated. Both lambdas
        // reduce their call to an Outcome, so the loop can treat them alike.
        const std::pair<std::function<Outcome(db::Connection &)>, QString> steps[] = {
            {[](db::Connection &own) { return GenerateDepreciation(own, March, Today).outcome(); },
             "本期折旧已经生成，不能再生成！"},
            {[](db::Connection &own) { return AuditDepreciation(own, March); }, "本期固定资产折旧记录已审核，不能重复审核！"}};
        for (const auto &[step, refusal] : steps) {
            QStringList results(2);
            std::vector<std::thread> workstations;
            for (int i = 0; i < 2; ++i)
                workstations.emplace_back([&, i] {
                    std::unique_ptr<db::Connection> own = set.database().connect();
                    const Outcome done = step(*own);
                    results[i] = done.ok() ? "ok" : done.message();
                });
            for (std::thread &workstation : workstations)
                workstation.join();
            // Either thread may win, so the results are sorted; ok comes before the Chinese
            // refusal text.
            results.sort();
            QCOMPARE(results, QStringList({"ok", refusal}));
        }
        // One period and 150 more; an audit that ran twice would have given 2/1300/8700.
        QCOMPARE(register_(set), QStringList({"1/1150/8850"}));
    }

    // The voucher: debit lines, then credit lines, unaudited; settled by what the voucher window left.
    void voucher_data() { testing::addKindRows(); }
    void voucher()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addAsset(set, "A1");
        addAsset(set, "A2", {{"PerValue", 80}});
        VERIFY_OK(GenerateDepreciation(set.connection(), March, Today).outcome());
        // Without an audit there is no voucher, even though the rows exist.
        QCOMPARE(MakeDepreciationVoucher(set.connection(), March, Today).message(),
                 QString("本期固定资产折旧记录还没有审核，不能生成凭证！"));
        VERIFY_OK(AuditDepreciation(set.connection(), March));
        Result<QString> number = MakeDepreciationVoucher(set.connection(), March, Today);
        VERIFY_OK(number.outcome());
        QVERIFY(number.value().startsWith(VoucherNumberPrefix(Today, CurrentOperatorCode, VoucherSource::Depreciation)));
        QStringList lines;
        set.connection().forEachRow("select XH,JFJE,DFJE,KM1BM,KMBM,ZY from JZPZ_MX where ID=:id order by XH",
                                    {{"id", number.value()}}, [&](const db::Row &row) {
                                        // A line has its amount on one side, so a nonzero JFJE
                                        // marks a debit and decides which of the two amount
                                        // columns is printed.
                                        const bool debit = row.value(1).toDouble() != 0;
                                        lines << QStringList{row.value(0).toString(), debit ? "Dr" : "Cr",
                                                             QString::number(row.value(debit ? 1 : 2).toDouble()),
                                                             row.value(3).toString(), row.value(4).toString(),
                                                             row.value(5).toString()}
                                                     .join(' ');
                                    });
        // The assets keep their own lines even though they share both accounts; the two sides add
        // up to 230 each.
        QCOMPARE(lines, QStringList({"1 Dr 150 5602 5602 计提固定资产折旧", "2 Dr 80 5602 5602 计提固定资产折旧",
                                     "3 Cr 150 1602 1602 计提固定资产折旧", "4 Cr 80 1602 1602 计提固定资产折旧"}));
        QCOMPARE(set.scalar("select RQ from JZPZ_ZB").toString().left(10), Today.toString(Qt::ISODate));
        // Joining with || gives null if one part is null, so this also proves that all four
        // columns are filled. The last letter is SH, F for a voucher not yet audited.
        QCOMPARE(set.scalar("select PZZ||FJS||DJLX||SH from JZPZ_ZB").toString(), QString("记帐1SGF"));
        QCOMPARE(set.scalar("select count(*) from FA_Depreciation where VoucherNumber=:n", {{"n", number.value()}}).toInt(), 2);

        // Closed unaudited: no voucher, no numbers; pressed again after a crash: the same voucher.
        QCOMPARE(MakeDepreciationVoucher(set.connection(), March, Today).value(), number.value());
        const Result<bool> dropped = SettleDepreciationVoucher(set.connection(), March, number.value());
        // The result succeeds with the value false: the voucher was not audited, so it was
        // dropped.
        QVERIFY(dropped && !dropped.value());
        QCOMPARE(set.scalar("select count(*) from JZPZ_ZB").toInt(), 0);
        QCOMPARE(set.scalar("select count(*) from JZPZ_MX").toInt(), 0);
        // count of a column skips nulls, so 0 means that both rows have lost their number and can
        // be booked again.
        QCOMPARE(set.scalar("select count(VoucherNumber) from FA_Depreciation").toInt(), 0);

        // Audited in the window: it stays, the rows carry "记" and the number, the month is fixed.
        number = MakeDepreciationVoucher(set.connection(), March, Today);
        // Stands in for the audit that the operator would do in the voucher window; Settle looks
        // at what is stored.
        QVERIFY(set.connection().exec("update JZPZ_ZB set SH='T'"));
        const Result<bool> kept = SettleDepreciationVoucher(set.connection(), March, number.value());
        QVERIFY(kept && kept.value());
        QCOMPARE(set.scalar("select min(VoucherWord||VoucherNumber) from FA_Depreciation").toString(), "记" + number.value());
        // With the voucher kept, the month can no longer be un-audited, and asking for a voucher
        // is now refused instead of returning the number.
        QCOMPARE(UnauditDepreciation(set.connection(), March).message(), QString("本期固定资产折旧记录已经生成凭证，不能取消审核！"));
        QCOMPARE(MakeDepreciationVoucher(set.connection(), March, Today).message(),
                 QString("本期固定资产折旧记录已生成凭证，不能重复生成凭证！"));
    }

    // An asset with depreciation rows stays on the card.
    void cardDeleteRefused()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        addAsset(set, "A1", {{"AccDepValue", 1000}});
        VERIFY_OK(GenerateDepreciation(set.connection(), March, Today).outcome());
        AssetCard card(set.connection());
        VERIFY_OK(card.load("A1", AssetMode::Edit, {}, Today));
        // The row was generated but never audited; its existence alone is enough to refuse the
        // deletion.
        QCOMPARE(card.deletable().message(), QString("该固定资产已生成折旧记录，不能删除！"));
    }
};

QTEST_MAIN(TestDepreciation)
#include "tst_depreciation.moc"
