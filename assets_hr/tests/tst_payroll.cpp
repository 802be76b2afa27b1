/*
 * Checks payroll from the tax formula up to whole months stored in the database. The sheet tests
 * share one path: insert items or employees, open a PayrollSheet for a month of 2025, change its
 * lines in memory, save through the row checks, then read the result back with SQL. Several tests
 * change the month's header behind an open sheet, or open two sheets on one month, to show that
 * saving and auditing go by the stored state and not by what the sheet loaded. The remaining tests
 * cover the salary item list and the rules for which commands a month allows.
 */
#include "assets_hr/Payroll.h"
#include "core/DataModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/DatasetRows.h"
#include "testing/TestDb.h"

#include <QTest>

// Qt Test carries column values by meta type, so the bracket type has to be declared to Qt before
// tax_data can add a column of TaxBrackets.
Q_DECLARE_METATYPE(TaxBracket)

namespace {

using testing::AppendRow;
using testing::BaseData;

// The kind follows from the column's first letter, so the two cannot disagree: "K1" stores KCXM
// "T", a deduction, and "F1" stores "F", a pay item.
void addItem(testing::AccountSet &set, int xh, const QString &name, const QString &column, bool shown = true)
{
    set.insert("GZ_XM", {{"XH", xh}, {"XM", name}, {"KCXM", column.startsWith('K') ? "T" : "F"},
                         {"SHOW", shown ? "T" : "F"}, {"LH", column}});
}

// 基本工资 F1, the hidden 奖金 F2 and the deduction 社保 K1.
void addThreeItems(testing::AccountSet &set)
{
    addItem(set, 1, "基本工资", "F1");
    addItem(set, 2, "奖金", "F2", false);
    addItem(set, 3, "社保", "K1");
}

// An empty login is stored as null, not as an empty string.
void addEmployee(testing::AccountSet &set, const QString &code, const QString &name, const QString &enabled = "T",
                 const QString &login = {})
{
    set.insert("BM_YG", {{"BM", code}, {"MC", name}, {"QY_FLAG", enabled}, {"DLMC", login.isEmpty() ? QVariant() : login}});
}

// Items a test needs in the layout must be in GZ_XM before this call, because the layout is loaded
// here, ahead of the month's lines.
void openSheet(PayrollSheet &sheet, const QString &month = "1")
{
    VERIFY_OK(sheet.loadLayout());
    VERIFY_OK(sheet.open("2025", month));
}

// Saves the sheet as the window does: the row checks, then the write.
Outcome save(PayrollSheet &sheet)
{
    // A failed check returns before store(), so nothing is written and the caller gets the check's
    // own message.
    if (Outcome checked = sheet.checkRows(); !checked)
        return checked;
    return sheet.store();
}

// Audits or un-audits; the refusal's text on failure.
QString moveApproval(PayrollSheet &sheet, bool approving)
{
    const Outcome moved = sheet.approve(approving);
    return moved ? QStringLiteral("ok") : moved.message();
}

// Reads one value from the database and not from a sheet, so a check on it proves what was written
// and not what is still held in memory.
QVariant stored(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql);
}

} // namespace

class TestPayroll : public QObject {
    Q_OBJECT
private slots:
    void tax_data()
    {
        QTest::addColumn<TaxBrackets>("brackets");
        QTest::addColumn<double>("taxable");
        QTest::addColumn<bool>("taxOn");
        QTest::addColumn<double>("tax");
        // A bracket is lower bound, upper bound, rate in percent and the amount taken off
        // afterwards. 4500 falls in the second: 4500 * 10 % - 105 = 345. 1500 is the bound of both
        // and is taxed by the first: 1500 * 3 % = 45.
        const TaxBrackets three = {{0, 1500, 3, 0}, {1500, 4500, 10, 105}};
        // The upper bound 0 stands for no upper bound; otherwise 12.5 would find no bracket and
        // give 0.
        const TaxBrackets onePercent = {{0, 0, 1, 0}};
        QTest::newRow("1000 at 3 %") << three << 1000.0 << true << 30.0;
        QTest::newRow("tax off") << three << 1000.0 << false << 0.0;
        QTest::newRow("an upper bound belongs to its bracket") << three << 1500.0 << true << 45.0;
        QTest::newRow("4500 at 10 %") << three << 4500.0 << true << 345.0;
        QTest::newRow("above the last bound") << three << 4500.01 << true << 0.0;
        // A tie at the third decimal goes to the even cent: 12.5 * 1 % = 0.125 becomes 0.12, while
        // 37.5 * 1 % = 0.375 becomes 0.38.
        QTest::newRow("half a cent down to even") << onePercent << 12.5 << true << 0.12;
        QTest::newRow("half a cent up to even") << onePercent << 37.5 << true << 0.38;
        QTest::newRow("no brackets") << TaxBrackets{} << 1000.0 << true << 0.0;
        // A bracket that would tax 0 and less shows they are never looked up.
        const TaxBrackets belowZero = {{-1000, 1000, 10, -5}};
        QTest::newRow("taxable 0") << belowZero << 0.0 << true << 0.0;
        QTest::newRow("taxable below 0") << belowZero << -10.0 << true << 0.0;
    }
    void tax()
    {
        QFETCH(TaxBrackets, brackets);
        QFETCH(double, taxable);
        QFETCH(bool, taxOn);
        QFETCH(double, tax);
        QCOMPARE(GetSDS(brackets, taxable, taxOn), tax);
    }

    // A new set's brackets are those of the 3500 allowance, the last without an upper bound.
    void shippedBrackets_data() { testing::addKindRows(); }
    void shippedBrackets()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        const Result<TaxBrackets> brackets = LoadTaxBrackets(set.connection());
        VERIFY_OK(brackets.outcome());
        QCOMPARE(brackets->size(), 7);
        QCOMPARE(GetSDS(brackets.value(), 1500, true), 45.0);
        QCOMPARE(GetSDS(brackets.value(), 4500, true), 345.0);
        // A sum above the last bound gives 0, as 4500.01 does in tax_data, so a tax on 100000
        // shows that the last bracket is open upwards.
        QCOMPARE(GetSDS(brackets.value(), 100000, true), 31495.0);
    }

    // Gross 5000 (4000 shown, 1000 hidden), deductions 500: taxable 1000 at 3 %.
    void compute_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("taxOn");
        QTest::addColumn<double>("sds");
        QTest::addColumn<double>("deducted");
        QTest::addColumn<double>("net");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            // The taxable amount is 5000 - 500 - 3500 = 1000 and the tax 30. The tax counts as a
            // deduction, so 500 + 30 = 530 is deducted and 5000 - 530 = 4470 paid out. With tax
            // off the deductions stay at 500 and 4500 is paid.
            QTest::newRow(qPrintable(k + "tax on")) << kind << true << 30.0 << 530.0 << 4470.0;
            QTest::newRow(qPrintable(k + "tax off")) << kind << false << 0.0 << 500.0 << 4500.0;
        }
    }
    void compute()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, taxOn);
        QFETCH(double, sds);
        QFETCH(double, deducted);
        QFETCH(double, net);
        testing::AccountSet set(kind, BaseData::Formal);
        addThreeItems(set);
        PayrollSheet sheet(set.connection());
        openSheet(sheet);
        // F2 belongs to the hidden item, yet its 1000 must count in YFXMHJ, which is 5000 and not
        // 4000.
        AppendRow(sheet.lines(), {{"BM", "9001"}, {"MC", "张三"}, {"F1", 4000}, {"F2", 1000}, {"K1", 500}});
        // Fills the totals in the sheet's lines; they reach GZ_MX with the save that follows, so
        // the order matters.
        VERIFY_OK(sheet.compute(taxOn));
        VERIFY_OK(save(sheet));
        const QString line = "select %1 from GZ_MX where BM='9001'";
        QCOMPARE(stored(set, line.arg("YFXMHJ")).toDouble(), 5000.0);
        QCOMPARE(stored(set, line.arg("SDS")).toDouble(), sds);
        QCOMPARE(stored(set, line.arg("KCXMHJ")).toDouble(), deducted);
        QCOMPARE(stored(set, line.arg("SFGZ")).toDouble(), net);
    }

    // The header sums the net pay by expense type; an empty month cannot be audited, a month with
    // its accrual voucher cannot be un-audited, and of two sheets auditing one month the second is refused.
    void totalsAndApproval_data() { testing::addKindRows(); }
    void totalsAndApproval()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        PayrollSheet empty(set.connection());
        openSheet(empty, "2");
        // The month is saved without lines, so the audit meets a net pay of zero and is refused
        // for that.
        VERIFY_OK(save(empty));
        QCOMPARE(moveApproval(empty, true), QString("本月实发工资为零,审核不能通过！"));

        PayrollSheet sheet(set.connection());
        openSheet(sheet);
        // No FYLX is given here and the 4470 is expected under GLFY; the 3000 of the SalesExpense
        // line goes to YYFY, and ZJE holds both, 7470.
        AppendRow(sheet.lines(), {{"BM", "9001"}, {"MC", "张三"}, {"SFGZ", 4470}});
        AppendRow(sheet.lines(), {{"BM", "9002"}, {"MC", "李四"}, {"SFGZ", 3000}, {"FYLX", SalesExpense}});
        VERIFY_OK(save(sheet));
        const QString header = "select %1 from GZ_ZB where ND='2025' and YF='1'";
        QCOMPARE(stored(set, header.arg("GLFY")).toDouble(), 4470.0);
        QCOMPARE(stored(set, header.arg("YYFY")).toDouble(), 3000.0);
        QCOMPARE(stored(set, header.arg("ZJE")).toDouble(), 7470.0);

        // Opened before the first sheet audits, so it still holds the month as not audited. Its
        // own attempt must then notice that the stored state has changed.
        PayrollSheet other(set.connection());
        openSheet(other);
        QCOMPARE(moveApproval(sheet, true), QString("ok"));
        QCOMPARE(moveApproval(other, true), QString("本月工资的审核状态已被其它操作改变，请重新打开！"));
        QCOMPARE(stored(set, header.arg("SH")).toString(), QString("T"));
        QCOMPARE(stored(set, header.arg("SHR")).toString(), CurrentOperatorName);

        // Written directly to the header while the sheet is open. The refusal that follows shows
        // that un-auditing looks at the stored voucher number, and clearing it again lifts the
        // refusal without reopening the sheet.
        QVERIFY(set.connection().exec("update GZ_ZB set PZH_JT='JT0001' where ND='2025' and YF='1'"));
        QCOMPARE(moveApproval(sheet, false), QString("本月工资已生成计提工资凭证，取消审核前，请先删除计提工资凭证！"));
        QVERIFY(set.connection().exec("update GZ_ZB set PZH_JT=null where ND='2025' and YF='1'"));
        QCOMPARE(moveApproval(sheet, false), QString("ok"));
        QCOMPARE(stored(set, header.arg("SH")).toString(), QString("F"));
    }

    // A save that meets a month audited meanwhile is refused and keeps every edit unsaved.
    void saveRefusedOnceAudited_data() { testing::addKindRows(); }
    void saveRefusedOnceAudited()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        PayrollSheet sheet(set.connection());
        openSheet(sheet);
        AppendRow(sheet.lines(), {{"BM", "9001"}, {"MC", "张三"}, {"SFGZ", 100}});
        VERIFY_OK(save(sheet));
        // From here the sheet holds 200 and the database 100. After the refused save both must be
        // unchanged, and the sheet must still report unsaved changes.
        testing::SetValues(sheet.lines(), {{"SFGZ", 200}});
        QVERIFY(set.connection().exec("update GZ_ZB set SH='T' where ND='2025' and YF='1'"));
        QCOMPARE(save(sheet).message(), QString("本月工资数据已审核，不能保存！"));
        QVERIFY(sheet.hasUnsavedChanges());
        QCOMPARE(sheet.lines()["SFGZ"].asFloat(), 200.0);
        QCOMPARE(stored(set, "select SFGZ from GZ_MX where BM='9001'").toDouble(), 100.0);
    }

    void rowChecks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "9003" << "" << "当前行[姓名]还没有填呢！";
        // With both fields empty the name is reported, so the name is checked before the code.
        QTest::newRow("neither names the name") << "" << "" << "当前行[姓名]还没有填呢！";
        QTest::newRow("no code") << "" << "王五" << "当前行[编码]还没有填呢！";
        QTest::newRow("a code twice") << "9001" << "王五" << "员工编码[9001]重复！";
    }
    void rowChecks()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        PayrollSheet sheet(set.connection());
        openSheet(sheet);
        AppendRow(sheet.lines(), {{"BM", "9001"}, {"MC", "张三"}});
        AppendRow(sheet.lines(), {{"BM", code}, {"MC", name}});
        // A good row after the faulty one, so that record 2 at the end means checkRows() moved to
        // the fault and is not just the last row appended. For the repeated code, that is the
        // later of the two rows.
        AppendRow(sheet.lines(), {{"BM", "9002"}, {"MC", "李四"}});
        QCOMPARE(sheet.checkRows().message(), message);
        QCOMPARE(sheet.lines().recNo(), 2);
    }

    // Enabled employees but the login "sa", in code order, once per run; nothing in an audited month.
    void takingEmployees()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        // Inserted out of code order, so that the expected 9001, 9002 can only come from sorting.
        addEmployee(set, "9002", "李四");
        addEmployee(set, "9001", "张三");
        addEmployee(set, "9003", "停用", "F");
        addEmployee(set, "9004", "系统", "T", "sa");
        PayrollSheet sheet(set.connection());
        openSheet(sheet);
        VERIFY_OK(sheet.appendEmployees());
        VERIFY_OK(sheet.appendEmployees());
        QStringList codes;
        for (int row = 0; row < sheet.lines().recordCount(); ++row)
            codes << sheet.lines().valueAt(row, sheet.lines().fieldIndex("BM")).toString();
        QCOMPARE(codes, (QStringList{"9001", "9002", "9001", "9002"}));
        QCOMPARE(sheet.lines()["FYLX"].asString(), ManagementExpense);
        QCOMPARE(sheet.lines()["YF"].asString(), QString("1"));
        // Taking employees twice does not filter out those already listed; the repeated codes are
        // caught by the row checks when saving.
        QCOMPARE(save(sheet).message(), QString("员工编码[9001]重复！"));
    }

    // A pasted month brings every field but the year and month; an audited month takes nothing.
    void pasting_data() { testing::addKindRows(); }
    void pasting()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addThreeItems(set);
        PayrollSheet source(set.connection());
        openSheet(source);
        AppendRow(source.lines(), {{"BM", "9001"}, {"MC", "张三"}, {"F2", 800}, {"FYLX", SalesExpense}});
        // The paste below finds the month by year and number in the database, so the source has to
        // be saved first.
        VERIFY_OK(save(source));

        PayrollSheet target(set.connection());
        openSheet(target, "2");
        VERIFY_OK(target.paste("2025", "1"));
        QCOMPARE(target.lines().recordCount(), 1);
        QCOMPARE(target.lines()["YF"].asString(), QString("2"));
        // F2 is the hidden item's column; hidden amounts are pasted too.
        QCOMPARE(target.lines()["F2"].asFloat(), 800.0);
        QCOMPARE(target.lines()["FYLX"].asString(), SalesExpense);

        QVERIFY(set.connection().exec("insert into GZ_ZB (ND, YF, SH) values ('2025', '3', 'T')"));
        PayrollSheet audited(set.connection());
        openSheet(audited, "3");
        // Both calls report success on an audited month although they add nothing, so the row
        // count is what shows that the month was left alone.
        VERIFY_OK(audited.paste("2025", "1"));
        VERIFY_OK(audited.appendEmployees());
        QCOMPARE(audited.lines().recordCount(), 0);
    }

    // The first 30 pay and 20 deduction items pass; the next of each kind is refused.
    void itemCounts()
    {
        testing::AccountSet set(db::SQLite);
        db::Dataset items(&set.connection());
        QVERIFY(OpenSalaryItems(items));
        // The second argument of SalaryItemCountFault is a row index from 0. Pay items take rows 0
        // to 30, so row 29 is the 30th and row 30 the 31st. Deductions follow at rows 31 to 51, so
        // row 50 is the 20th and row 51 the 21st. Rows without KCXM count as pay items.
        for (int n = 1; n <= 31; ++n)
            AppendRow(items, {{"XH", n}, {"XM", QString("应发%1").arg(n)}});
        for (int n = 1; n <= 21; ++n)
            AppendRow(items, {{"XH", 100 + n}, {"XM", QString("扣除%1").arg(n)}, {"KCXM", "T"}});
        QCOMPARE(SalaryItemCountFault(items, 29), QString());
        QCOMPARE(SalaryItemCountFault(items, 30), QString("[应发项目]最多只能设置30项！"));
        QCOMPARE(SalaryItemCountFault(items, 50), QString());
        QCOMPARE(SalaryItemCountFault(items, 51), QString("[扣除项目]最多只能设置20项！"));
    }

    // Items keep their columns: a new item numbered between two others gets a free column and
    // every stored amount stays under its item; an item with amounts is not deleted, nor moved
    // to the other kind.
    void itemsKeepTheirColumns_data() { testing::addKindRows(); }
    void itemsKeepTheirColumns()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addItem(set, 1, "基本工资", "F1");
        addItem(set, 3, "奖金", "F2");
        addItem(set, 4, "补贴", "F3");
        QVERIFY(set.connection().exec("insert into GZ_MX (ND, YF, BM, MC, F1, F2) values ('2025', '1', '9001', '张三', 100, 200)"));
        db::Dataset items(&set.connection());
        QVERIFY(OpenSalaryItems(items));
        items.setRecNo(3);
        items.remove(); // 补贴 has no amounts
        // The new item has no column yet; PrepareSalaryItemColumns gives it one, so it must run
        // before the batch is written. If columns were dealt out again by XH, this item would take
        // F2 and show the 200 that belongs to 奖金.
        AppendRow(items, {{"XH", 2}, {"XM", "加班费"}});
        VERIFY_OK(PrepareSalaryItemColumns(set.connection(), items));
        QVERIFY2(items.updateBatch(), qPrintable(items.lastError()));

        PayrollSheet sheet(set.connection());
        openSheet(sheet);
        QStringList amounts;
        for (const SalaryItem &item : sheet.layout().payItems) {
            // A null amount becomes empty text, which keeps "no amount yet" apart from a stored 0.
            const db::Field amount = sheet.lines()[item.column];
            amounts << item.name + "=" + (amount.isNull() ? QString() : QString::number(amount.asFloat()));
        }
        QCOMPARE(amounts, (QStringList{"基本工资=100", "加班费=", "奖金=200"}));

        QCOMPARE(SalaryItemDeletable(set.connection(), "奖金", "F2").message(), QString("工资项目[奖金]已有工资数据，不能删除！"));
        QVERIFY(items.locate("XM", {"奖金"}));
        // The removal is still pending in the batch, so the preparation step can refuse it before
        // anything is written. cancelBatch() then drops it, and the next case starts from the
        // stored items.
        items.remove();
        QCOMPARE(PrepareSalaryItemColumns(set.connection(), items).message(), QString("工资项目[奖金]已有工资数据，不能删除！"));
        items.cancelBatch();
        QVERIFY(OpenSalaryItems(items));
        QVERIFY(items.locate("XM", {"基本工资"}));
        // Turning a pay item into a deduction would need a K column, while its 100 is stored under
        // F1.
        testing::SetValues(items, {{"KCXM", "T"}});
        QCOMPARE(PrepareSalaryItemColumns(set.connection(), items).message(),
                 QString("工资项目[基本工资]已有工资数据，不能改变扣除项目！"));
    }

    // The header's state decides the commands and whether the grid takes typing.
    void states_data()
    {
        // The enabled column lists command names in the order of the flags table in states(),
        // joined by single spaces, so a change of order there must be made here too. Empty flags
        // count like "F". Each later step blocks undoing the one before: an accrued month cannot
        // be un-audited, and a paid one cannot lose its accrual.
        QTest::addColumn<QString>("sh");
        QTest::addColumn<QString>("jt");
        QTest::addColumn<QString>("zf");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("not audited") << "F" << "F" << "F" << "审核通过 计算保存 帐户" << false;
        QTest::newRow("new month") << "" << "" << "" << "审核通过 计算保存 帐户" << false;
        QTest::newRow("audited") << "T" << "F" << "F" << "取消审核 生成计提 帐户" << true;
        QTest::newRow("accrued") << "T" << "T" << "F" << "删除计提 调阅计提 生成支付 帐户" << true;
        QTest::newRow("paid") << "T" << "T" << "T" << "调阅计提 删除支付 调阅支付" << true;
    }
    void states()
    {
        QFETCH(QString, sh);
        QFETCH(QString, jt);
        QFETCH(QString, zf);
        QFETCH(QString, enabled);
        QFETCH(bool, readOnly);
        const PayrollState state = PayrollStateOf(sh, jt, zf);
        QStringList on;
        const std::pair<bool, const char *> flags[] = {
            {state.approve, "审核通过"},     {state.unapprove, "取消审核"},   {state.makeAccrual, "生成计提"},
            {state.deleteAccrual, "删除计提"}, {state.viewAccrual, "调阅计提"}, {state.makePayment, "生成支付"},
            {state.deletePayment, "删除支付"}, {state.viewPayment, "调阅支付"}, {state.computeAndSave, "计算保存"},
            {state.accountBoxEnabled, "帐户"}};
        for (const auto &[flag, name] : flags)
            if (flag)
                on << QString::fromUtf8(name);
        QCOMPARE(on.join(' '), enabled);
        QCOMPARE(state.gridReadOnly, readOnly);
    }

    // 清除所有未审核数据 leaves the audited months whole.
    void clearingUnaudited_data() { testing::addKindRows(); }
    void clearingUnaudited()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        for (const char *month : {"1", "2"}) {
            // The month is turned into a QString for the comparison, because == on two char
            // pointers would compare addresses and not text.
            set.insert("GZ_ZB", {{"ND", "2025"}, {"YF", month}, {"SH", QString(month) == "1" ? "T" : "F"}});
            set.insert("GZ_MX", {{"ND", "2025"}, {"YF", month}, {"BM", "9001"}, {"MC", "张三"}});
        }
        VERIFY_OK(ClearUnauditedPayroll(set.connection()));
        QCOMPARE(stored(set, "select count(*) from GZ_ZB").toInt(), 1);
        QCOMPARE(stored(set, "select YF from GZ_MX").toString(), QString("1"));
    }
};

QTEST_MAIN(TestPayroll)
#include "tst_payroll.moc"
