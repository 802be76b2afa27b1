/*
 * Takes the payroll windows through a month: taking employees, typing amounts, calculating,
 * auditing, booking the accrual and the payment, and summing the year, plus the editors for tax
 * brackets and pay items. The windows share the database of the test's account set: items in GZ_XM
 * decide the sheet's columns, GZ_ZB holds a month's totals and state, GZ_MX its lines. Each state
 * opens the next step and closes the step back, so the order of the clicks matters. ServerToday
 * decides which month the sheet opens on and is therefore set before the window is created.
 */
#include "assets_hr/forms/AssetsHrModule.h"
#include "assets_hr/forms/FormGZ_HZB.h"
#include "assets_hr/forms/FormGZ_Main.h"
#include "assets_hr/forms/FormGZ_SL.h"
#include "assets_hr/forms/FormGZ_XM.h"
#include "core/DataModule.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testing::BaseData;
using windowtests::click;
using windowtests::showActive;
using windowtests::typeIntoCell;

// One item that adds to the pay and one that is deducted (KCXM is T), stored in the sheet columns
// F1 and K1 named by LH. The tests type into those columns, so a change of LH here must be
// followed there.
void addPayrollBasics(testing::AccountSet &set)
{
    set.insert("GZ_XM", {{"XH", 1}, {"XM", "基本工资"}, {"KCXM", "F"}, {"SHOW", "T"}, {"LH", "F1"}});
    set.insert("GZ_XM", {{"XH", 2}, {"XM", "社保"}, {"KCXM", "T"}, {"SHOW", "T"}, {"LH", "K1"}});
    set.insert("BM_YG", {{"BM", "9001"}, {"MC", "张三"}, {"QY_FLAG", "T"}});
    set.insert("BM_YG", {{"BM", "9002"}, {"MC", "李四"}, {"QY_FLAG", "T"}});
}

void chooseMenuCommand(QWidget &window, const QString &text)
{
    // The text must match in full, the "&" of the shortcut included. The first match is triggered
    // and the search ends; no match fails the test with the text that was looked for.
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text() == text) {
            action->trigger();
            return;
        }
    QFAIL(qPrintable(text));
}

// The main, summary, bracket and item windows all use this object name for their grid, so the
// window passed in decides which one is returned.
grid::DataGrid *gridOf(QWidget &window)
{
    return window.findChild<grid::DataGrid *>("DBGridEh1");
}

void tick(QWidget &window, const char *name)
{
    auto *box = window.findChild<QCheckBox *>(QLatin1String(name));
    QVERIFY2(box && box->isVisible(), name);
    // Clicks near the left edge, on the box itself. In a widget wider than its label the centre
    // can lie outside the clickable area, and the click would be lost.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

} // namespace

class TestFormGZ_Main : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test; the summary window opened from 报表 is later looked up by its
    // registered class name.
    void initTestCase() { RegisterAssetsHr(); }

    void menuOpener()
    {
        const MenuOpener *opener = FindMenuOpener("FZ_GZ");
        QVERIFY(opener && ChildWindowRegistered(opener->windowClass));
    }

    // Opened in January on the January sheet: the employees taken, amounts typed, 计算 with the
    // tax, 保存, 审核通过; the audited sheet takes no typing.
    void monthFromTakingToAudit_data() { testing::addKindRows(); }
    // The amounts can be followed by hand. The first employee has 5000 - 500 = 4500, less 30 tax
    // leaves 4470; the second keeps 3000 without tax. Together that is 7470, the total stored in
    // the month's header.
    void monthFromTakingToAudit()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addPayrollBasics(set);
        ServerToday = QDate(2025, 1, 20);
        TFormGZ_Main window;
        window.resize(1100, 600);
        showActive(window);
        QCOMPARE(window.findChild<QLineEdit *>("Edit1")->text(), QString("2025"));
        QCOMPARE(window.findChild<QSpinBox *>("Edit2")->value(), 1);
        QCOMPARE(window.sheet().header()["ZBR"].asString(), CurrentOperatorName);

        chooseMenuCommand(window, "从[基础资料->员工资料]中提取员工(&T)");
        grid::DataGrid *grid = gridOf(window);
        // Typing goes to the current row, so the cursor is set to the first employee explicitly
        // and moved on before the second amount.
        click(window, "navFirst");
        typeIntoCell(grid, "F1", "5000");
        typeIntoCell(grid, "K1", "500");
        click(window, "navNext");
        typeIntoCell(grid, "F1", "3000");
        typeIntoCell(grid, "FYLX", "营业费用");
        tick(window, "CheckBox1");
        tick(window, "CheckBox2");
        click(window, "tbJS");
        click(window, "tbSave");
        QCOMPARE(set.ui().texts().last(), QString("保存成功！"));
        // Read from the database and not from the grid, so calculation and saving are both proven.
        QCOMPARE(set.scalar("select SFGZ from GZ_MX where BM='9001'").toDouble(), 4470.0);
        QCOMPARE(set.scalar("select SDS from GZ_MX where BM='9001'").toDouble(), 30.0);
        QCOMPARE(set.scalar("select ZJE from GZ_ZB where ND='2025' and YF='1'").toDouble(), 7470.0);

        // The shipped salary roll prints the sheet under its title.
        report::ReportEngine engine;
        bool preview = false;
        QVERIFY(!GetReportPrintFormat("GZ001", preview, &engine).isEmpty());
        // The dataset must be registered under the name the roll's layout uses, and before
        // prepare, which reads the rows.
        engine.setDataset("SQL_MX", &window.sheet().lines());
        engine.setValueCallback([&](const QString &name) { return window.sheet().rollVariable(name); });
        QVERIFY(engine.prepare());
        const QStringList printed = engine.prepared().pageTexts(0);
        QVERIFY2(printed.contains(CompanyName + "《工资花名册》"), qPrintable(printed.join('|')));
        // contains compares whole printed texts, so the month must stand alone as "2025年1月",
        // without a leading zero, and the amount with two decimals.
        QVERIFY2(printed.contains("2025年1月") && printed.contains("张三") && printed.contains("4470.00"), qPrintable(printed.join('|')));

        click(window, "btOK");
        QCOMPARE(set.ui().texts().last(), QString("审核通过成功！"));
        // The audit closes the sheet for typing and saving and leaves cancelling the audit as the
        // way back.
        QVERIFY(grid->isReadOnly());
        QVERIFY(!window.findChild<QToolButton *>("tbSave")->isEnabled());
        QVERIFY(window.findChild<QToolButton *>("btNotOK")->isEnabled());
        QVERIFY(testing::SaveScreenshot(window, QString("payroll-%1").arg(kind)));
    }

    // An audited January: the accrual, then the payment from cash, each button as the month's state
    // allows; 报表 then sums the month per employee.
    void vouchersAndSummary_data() { testing::addKindRows(); }
    // The month is inserted as already audited instead of being built through the window, so its
    // figures must agree among themselves: 4470 + 3000 = 7470 both as the two expense shares and
    // as the two employees' net pay.
    void vouchersAndSummary()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, BaseData::Formal);
        addPayrollBasics(set);
        set.insert("GZ_ZB", {{"ND", "2025"}, {"YF", "1"}, {"SH", "T"}, {"JT", "F"}, {"ZF", "F"}, {"ZJE", 7470}, {"GLFY", 4470},
                             {"YYFY", 3000}, {"SDS", 30}});
        set.insert("GZ_MX", {{"ND", "2025"}, {"YF", "1"}, {"BM", "9001"}, {"MC", "张三"}, {"SFGZ", 4470}});
        set.insert("GZ_MX", {{"ND", "2025"}, {"YF", "1"}, {"BM", "9002"}, {"MC", "李四"}, {"SFGZ", 3000}});
        ServerToday = QDate(2025, 1, 20);
        TFormGZ_Main window;
        window.resize(1100, 600);
        showActive(window);
        const auto button = [&](const char *name) { return window.findChild<QToolButton *>(name); };
        // Payment presupposes the accrual, so at first only the accrual can be clicked.
        QVERIFY(button("btJT")->isEnabled() && !button("btZF")->isEnabled());

        click(window, "btJT");
        QCOMPARE(set.ui().texts().last(), QString("生成计提工资凭证成功！"));
        QVERIFY(!button("btJT")->isEnabled() && button("btNotJT")->isEnabled() && button("btDYJT")->isEnabled());
        // Once a voucher exists, the audit can no longer be cancelled; the accrual has to be taken
        // back first.
        QVERIFY(button("btZF")->isEnabled() && !button("btNotOK")->isEnabled());
        // The subquery relies on GZ_ZB holding a single row, the one inserted above.
        QCOMPARE(set.scalar("select count(*) from JZPZ_MX where ID=(select PZH_JT from GZ_ZB)").toInt(), 5);

        // Without an account the payment only reports the gap and books nothing, so the same
        // button can be used again below.
        click(window, "btZF");
        QCOMPARE(set.ui().texts().last(), QString("还没有选择[支付帐户]呢！"));
        auto *account = window.findChild<QComboBox *>("DBLookupComboboxEh_ZH");
        account->setFocus();
        QTest::keyClick(account, Qt::Key_Down); // the first account: 库存现金
        QCOMPARE(account->currentData().toString(), QString("1001"));
        click(window, "btZF");
        QCOMPARE(set.ui().texts().last(), QString("生成支付工资凭证成功！"));
        // The payment locks what it was built on: the account can no longer be changed, nor the
        // accrual taken back, until the payment is undone.
        QVERIFY(!account->isEnabled() && button("btNotZF")->isEnabled() && !button("btNotJT")->isEnabled());
        QCOMPARE(account->currentData().toString(), QString("1001"));
        QVERIFY(testing::SaveScreenshot(window, QString("payroll-vouchers-%1").arg(kind)));

        click(window, "tbReport");
        QWidget *summary = ChildWindowInstance("TFormGZ_HZB");
        QVERIFY(summary);
        // The old year is selected so that the typed digits replace it.
        summary->findChild<QLineEdit *>("Edit_ND")->selectAll();
        QTest::keyClicks(summary->findChild<QLineEdit *>("Edit_ND"), "2025");
        click(*summary, "tbHZ");
        grid::DataGrid *rows = gridOf(*summary);
        // Two employees and a closing total row make three; counted from 0, the total is row 2,
        // with 4470 + 3000 = 7470.
        QCOMPARE(rows->dataset()->recordCount(), 3);
        QCOMPARE(rows->dataset()->valueAt(2, rows->dataset()->fieldIndex("HJ")).toDouble(), 7470.0);
        QVERIFY(testing::SaveScreenshot(*summary, QString("payroll-summary-%1").arg(kind)));
        summary->close();
    }

    // 打印 and 导出 take the chosen kind's table under its own caption, also after the other kind
    // was summed first.
    void summaryPrintsAndExportsChosenKind_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("otherLabel");
        QTest::newRow("per employee") << "rb1" << "分人汇总表" << "编码" << "月份";
        QTest::newRow("per month") << "rb2" << "分月汇总表" << "月份" << "编码";
    }
    // The window keeps a summary per click, so the test sums the other kind first: any table,
    // title or label left over from it would show up in the print or in the file name.
    void summaryPrintsAndExportsChosenKind()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        QFETCH(QString, otherLabel);
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        addPayrollBasics(set);
        set.insert("GZ_ZB", {{"ND", "2025"}, {"YF", "2"}, {"SH", "T"}, {"ZJE", 4470}});
        set.insert("GZ_MX", {{"ND", "2025"}, {"YF", "2"}, {"BM", "9001"}, {"MC", "张三"}, {"SFGZ", 4470}});
        CompanyName = "测试公司";
        TFormGZ_HZB window;
        showActive(window);
        auto *year = window.findChild<QLineEdit *>("Edit_ND");
        year->selectAll();
        QTest::keyClicks(year, "2025");
        // For rb1 the order is rb2, then rb1; for rb2 it is the other way round. The kind summed
        // last is the one expected in the output.
        const QString other = button == "rb1" ? "rb2" : "rb1";
        for (const QString &kind : {other, button}) {
            QTest::mouseClick(window.findChild<QRadioButton *>(kind), Qt::LeftButton);
            click(window, "tbHZ");
        }

        // Has to exist before the print click, as it takes the job in place of a printer and keeps
        // the title and page texts.
        report::ScriptedOutput output;
        click(window, "tbPrint");
        QCOMPARE(output.records().size(), 1);
        const report::OutputRecord &printed = output.records()[0];
        QCOMPARE(printed.title, "测试公司" + caption);
        const QStringList page = printed.pageTexts.value(0);
        QCOMPARE(page.value(0), "测试公司" + caption);
        // Each kind has a column heading the other lacks, so one text that must be there and one
        // that must not tell the tables apart.
        QVERIFY(page.contains(label) && !page.contains(otherLabel));
        // The footer carries the computer's date, not ServerToday; only its beginning is compared,
        // so more text may follow.
        QVERIFY(page.last().startsWith("制表日期：" + QDate::currentDate().toString("yyyy-MM-dd")));

        QTemporaryDir dir;
        const QString path = dir.filePath("summary.xlsx");
        // Sets the answer of the file dialog beforehand. The name the window suggests is checked
        // separately below, since the answer replaces it.
        set.ui().file(path);
        click(window, "tbDC");
        QVERIFY(set.ui().shown().last().initial.endsWith("测试公司" + caption + ".xlsx"));
        QVERIFY(QFileInfo(path).size() > 0);
    }

    // Unsaved rows ask before the window closes; No keeps it open.
    void closingAsksWhileUnsaved()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        addPayrollBasics(set);
        TFormGZ_Main window;
        showActive(window);
        chooseMenuCommand(window, "从[基础资料->员工资料]中提取员工(&T)");
        set.ui().answer(ui::Answer::No);
        // close returns false when the window refuses, so the result itself shows that No kept it
        // open; after Yes the same call succeeds.
        QVERIFY(!window.close());
        QCOMPARE(set.ui().texts().last(), QString("数据没有保存，您确信要退出吗"));
        set.ui().answer(ui::Answer::Yes);
        QVERIFY(window.close());
    }

    // The brackets read SX as the lower and XX as the upper bound, and say so; a new bracket is
    // numbered after the shipped seven.
    void bracketsEditor()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        TFormGZ_SL dialog;
        showActive(dialog);
        grid::DataGrid *grid = gridOf(dialog);
        QCOMPARE(grid->columnTitle(grid->columnOf("SX")), QString("下限"));
        QCOMPARE(grid->columnTitle(grid->columnOf("XX")), QString("上限"));
        click(dialog, "navInsert");
        // The number is given on insert, before any typing: seven brackets exist, so the new one
        // is 8, and the query below finds it by that number.
        QCOMPARE(dialog.brackets()->list()["JS"].asInteger(), 8);
        typeIntoCell(grid, "SL", "50");
        click(dialog, "tbSave");
        QCOMPARE(set.ui().texts().last(), QString("保存成功！"));
        QCOMPARE(set.scalar("select SL from GZ_SL where JS=8").toDouble(), 50.0);
        dialog.reject();
    }

    // A new item typed into the items editor is a shown pay item and gets the first free column;
    // a row without a name stops the save.
    void itemsEditor()
    {
        testing::AccountSet set(db::SQLite, BaseData::Formal);
        TFormGZ_XM dialog;
        showActive(dialog);
        grid::DataGrid *grid = gridOf(dialog);
        click(dialog, "navInsert");
        typeIntoCell(grid, "XH", "1");
        typeIntoCell(grid, "XM", "基本工资");
        click(dialog, "tbSave");
        QCOMPARE(set.ui().texts().last(), QString("保存成功！"));
        // The three values are read as one string: F for not deducted, T for shown, F1 for the
        // column. None of them was typed, and F1 is free because the table was empty.
        QCOMPARE(set.scalar("select KCXM || SHOW || LH from GZ_XM where XH=1").toString(), QString("FTF1"));
        click(dialog, "navInsert");
        typeIntoCell(grid, "XH", "2");
        // The second item has a number but no name, so the save stops with a message about that
        // row.
        click(dialog, "tbSave");
        QCOMPARE(set.ui().texts().last(), QString("当前行[项目名称]还没有填呢！"));
        // The nameless row is still unsaved, so a Yes is ready for the question on leaving.
        set.ui().answer(ui::Answer::Yes);
        dialog.reject();
    }
};

QTEST_MAIN(TestFormGZ_Main)
#include "tst_formgz_main.moc"
