// The month's close and the two statements driven offscreen through their controls on formal
// account sets: 月末结转损益 (the boxes, the refusals, the close and its undo, a disabled set, a
// missing right), 利润表 (汇总, 定义 with its account button and 保存, print), 资产负债表 (汇总,
// 定义 with both account buttons, 表栏, print, a formula that cannot be read).
#include "accounting/forms/AccountingModule.h"
#include "accounting/forms/FormZW_JZ.h"
#include "accounting/forms/FormZW_StatementDefinitions.h"
#include "accounting/forms/FormZW_Statements.h"
#include "accounting/tests/LedgerBooks.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridDelegate.h"
#include "platform/report/ReportOutput.h"
#include "testing/DatasetRows.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using ledgertests::Books;

namespace {

// A formal set in March 2024 with one month of movements, operator 0001 holding the close's right.
struct Fixture {
    explicit Fixture(int kind, bool enabled = true) : books(kind)
    {
        books.set.loginEmployee("0001", "张会计", {}, {}, {}, {}, "'JZSY'");
        // The stored period and the globals below must say the same. The dialog starts from March,
        // and periodChangedElsewhere makes the two differ on purpose.
        QVERIFY(books.set.connection().exec("update GG_XTBL set QYBJ=:on, QYND=2024, QYYF=1, DQYF=3",
                                            {{"on", enabled ? "T" : "F"}}));
        // These globals outlive the fixture, so each test builds its own fixture before it opens a
        // window or dialog.
        AccountSetEnabled = enabled;
        AccountYear = 2024;
        FirstPeriodMonth = 1;
        CurrentPeriodMonth = 3;
        // Income of 1000, cost of 600 and expenses of 1000 give a result of -600. The purchase of
        // 10000 moves money between two balance sheet accounts and leaves the result alone. All
        // dates lie in March, so the month and the year to date are equal.
        books.voucher(QDate(2024, 3, 5), {{"1001", 1000, 0}, {"5001", 0, 1000}});
        books.voucher(QDate(2024, 3, 6), {{"5401", 600, 0}, {"1405", 0, 600}});
        books.voucher(QDate(2024, 3, 7), {{"1601", 10000, 0}, {"1002", 0, 10000}});
        books.voucher(QDate(2024, 3, 8), {{"5602", 1000, 0}, {"1602", 0, 1000}});
        // chosenSubject is read when the button is clicked, not when the picker is registered, so
        // a test can change the answer between two clicks.
        RegisterPicker(SubjectPicker, [this](QWidget *, const SubjectQuery &query) -> std::optional<SubjectChoice> {
            subjectQueries << query.classDigit + ':' + query.initialSubject;
            return SubjectChoice{chosenSubject, QString()};
        });
    }
    // The registered closure points to this fixture and must not stay behind for the next test.
    ~Fixture() { RegisterPickerFunction(QLatin1String(SubjectPicker.name), {}); }

    int carryForwardVouchers() { return books.set.scalar("select count(*) from JZPZ_ZB where DJLX='JZ'").toInt(); }

    Books books;
    // Class and account code joined by a comma. The definition dialogs keep the part after it:
    // 5,5111 puts 5111 on the line.
    QString chosenSubject = QStringLiteral("5,5111");
    // Each entry is the class digit, a colon and the account the line held before, for example
    // 1:5051.
    QStringList subjectQueries;
};

void clickButton(QWidget &window, const char *name)
{
    // Found by object name. A wrong name fails the test with that name as the message, and the
    // click is skipped.
    auto *button = window.findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The modal dialog the click opens, given to drive before it returns.
template <class Dialog>
void withDialog(const std::function<void()> &open, const std::function<void(Dialog &)> &drive)
{
    // Set as the last thing after drive has run, so a dialog that never appeared, or a check
    // inside this closure that returned early, is noticed once open() is back.
    bool driven = false;
    // Has to be queued before open(), which does not return while the modal dialog runs. The
    // dialog's own event loop fires the timer, and close() then ends that loop and lets open()
    // return.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        drive(*dialog);
        driven = true;
        dialog->close();
    });
    open();
    QVERIFY(driven);
}

// The row counts from zero and is a position in the grid, not the line number printed on the
// statement. Scrolling comes first because the button's place is worked out from the cell's
// visible rectangle.
void clickCellButton(grid::DataGrid *grid, int row, const QString &field)
{
    const QModelIndex index = grid->model()->index(row, grid->columnOf(field));
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid::GridDelegate::buttonRect(grid->visualRect(index)).center());
}

QString shown(db::Dataset &rows, const QString &lineField, const QString &line, const QStringList &fields)
{
    for (const QString &row : testing::RowsAsText(rows, QStringList{lineField} + fields))
        if (row.section('|', 0, 0) == line)
            return row.section('|', 1);
    return QStringLiteral("<none>");
}

} // namespace

class TestFormZW_Statements : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { db::SetStrictFieldNames(true); }
    // Runs before each test and takes back the enabled state that an earlier fixture left in the
    // global.
    void init() { AccountSetEnabled = false; }

    // The menu items open the dialog modally and the statements as child windows.
    void menuItems()
    {
        Fixture f(db::SQLite);
        // Has to come before the lookups below, which find the openers by their menu names.
        RegisterAccounting();
        const MenuOpener *closing = FindMenuOpener("ZW_JZ");
        QVERIFY(closing && closing->runDialog);
        QString shown;
        // The texts are collected while the dialog is open and compared after it has closed.
        withDialog<TFormZW_JZ>([&] { closing->runDialog(nullptr); },
                               [&](TFormZW_JZ &dialog) { shown = dialog.windowTitle() + ' ' + dialog.Edit_ZY->text(); });
        QCOMPARE(shown, QString("月末结转损益 结转3月份损益"));
        QCOMPARE(FindMenuOpener("ZW_LRB")->windowClass, QString("TFormZW_LRB"));
        QCOMPARE(FindMenuOpener("ZW_ZCFZB")->windowClass, QString("TFormZW_ZCFZB"));
        QVERIFY(ChildWindowRegistered("TFormZW_LRB") && ChildWindowRegistered("TFormZW_ZCFZB"));
    }

    // The close and its undo through the dialog's boxes and buttons.
    void closingDialog_data() { testing::addKindRows(); }
    void closingDialog()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        TFormZW_JZ dialog;
        windowtests::showActive(dialog);
        QCOMPARE(dialog.ComboBox_PZZ->currentText(), QString("记"));
        QCOMPARE(dialog.Edit_ZY->text(), QString("结转3月份损益"));
        // The date is the last day of the current period, so March 2024 gives 2024-03-31.
        QCOMPARE((QStringList{dialog.Edit_ND->text(), dialog.Edit_YF->text(), dialog.Edit_RQ->text()}),
                 (QStringList{"2024", "3", "2024-03-31"}));
        QVERIFY(dialog.Edit_ND->isReadOnly() && dialog.Edit_YF->isReadOnly() && dialog.Edit_RQ->isReadOnly());

        ui::ScriptedUi &ui = f.books.set.ui();
        // The checks run in a fixed order: voucher word, summary, then the question. Each box must
        // be filled before the next refusal can be reached.
        dialog.ComboBox_PZZ->lineEdit()->clear();
        clickButton(dialog, "BitBtn1");
        QCOMPARE(ui.lastText(), QString("还没有填写[凭证字]呢！"));
        // Focus can be tested because showActive made the dialog the active window.
        QVERIFY(dialog.ComboBox_PZZ->hasFocus());
        dialog.ComboBox_PZZ->lineEdit()->insert("转"); // as an input method hands it over
        dialog.Edit_ZY->clear();
        clickButton(dialog, "BitBtn1");
        QCOMPARE(ui.lastText(), QString("还没有填写[摘要]呢！"));
        windowtests::typeIntoBox(dialog.Edit_ZY, "三月结转");

        // The answer is queued before the click, since the question is asked and answered inside
        // it.
        ui.answer(ui::Answer::No);
        clickButton(dialog, "BitBtn1");
        QCOMPARE(ui.lastText(), QString("您确信要结转本期损益吗?"));
        // The second button must be the default one on this question.
        QVERIFY(ui.shown().last().flags & ui::DefaultButton2);
        QCOMPARE(f.carryForwardVouchers(), 0);

        ui.answer(ui::Answer::Yes);
        clickButton(dialog, "BitBtn1");
        QCOMPARE(ui.lastText(), QString("结转损益成功！"));
        // One voucher for each group that had movements: income 1000, cost 600 and expenses 1000.
        QCOMPARE(f.carryForwardVouchers(), 3); // 营业收入, 成本, 期间费用
        // The summary is the typed text, a hyphen and the group's name. The expense voucher has
        // two lines, both bearing it.
        QCOMPARE(f.books.set.scalar("select count(*) from JZPZ_MX where ZY='三月结转-期间费用'").toInt(), 2);
        QCOMPARE(f.books.set.scalar("select min(PZZ) from JZPZ_ZB where DJLX='JZ'").toString(), QString("转"));
        // After the close the dialog moves on to April and writes a new default summary over the
        // typed one, so it is ready for the next month.
        QCOMPARE(dialog.Edit_ZY->text(), QString("结转4月份损益"));
        QCOMPARE(dialog.Edit_RQ->text(), QString("2024-04-30"));

        if (kind == db::SQLite && !testing::ScreenshotFolder().isEmpty())
            QVERIFY(testing::SaveScreenshot(dialog, "FormZW_JZ"));

        // The dialog now stands at April and the undo works on the period before it. Answering No
        // must leave the three March vouchers alone.
        ui.answer(ui::Answer::No);
        clickButton(dialog, "BitBtn2");
        QCOMPARE(ui.lastText(), QString("您确信要取消上期结转损益吗?"));
        QCOMPARE(f.carryForwardVouchers(), 3);
        ui.answer(ui::Answer::Yes);
        clickButton(dialog, "BitBtn2");
        QCOMPARE(ui.lastText(), QString("取消上期损益结转成功！"));
        QCOMPARE(f.carryForwardVouchers(), 0);
        // The undo also steps the dialog back, so March can be closed again.
        QCOMPARE(dialog.Edit_YF->text(), QString("3"));
    }

    // Another workstation closed the month meanwhile: the period message, nothing written.
    void periodChangedElsewhere()
    {
        Fixture f(db::SQLite);
        TFormZW_JZ dialog;
        windowtests::showActive(dialog);
        // Changed after the dialog has been built, so its boxes and the global still say March
        // while the database says April.
        QVERIFY(f.books.set.connection().exec("update GG_XTBL set DQYF=4"));
        // Even with the question answered Yes, the close must compare the stored period before it
        // writes.
        f.books.set.ui().answer(ui::Answer::Yes);
        clickButton(dialog, "BitBtn1");
        QCOMPARE(f.books.set.ui().lastText(), QString("会计期间已被其它操作改变，请重新打开！"));
        QCOMPARE(f.carryForwardVouchers(), 0);
    }

    // Without an enabled set both buttons are off and the boxes empty; without the right the
    // rights message and nothing else.
    void disabledAndRefused()
    {
        {
            // The inner block ends this fixture before the next one starts. If the two overlapped,
            // the first destructor would take away the picker that the second had registered.
            Fixture f(db::SQLite, false);
            TFormZW_JZ dialog;
            QVERIFY(!dialog.BitBtn1->isEnabled() && !dialog.BitBtn2->isEnabled());
            // Joined, the three texts are empty only when each of them is.
            QCOMPARE(dialog.Edit_ND->text() + dialog.Edit_YF->text() + dialog.Edit_RQ->text(), QString());
        }
        Fixture f(db::SQLite);
        // A second login replaces the operator of the fixture and passes no rights.
        f.books.set.loginEmployee("0002", "李出纳");
        TFormZW_JZ dialog;
        windowtests::showActive(dialog);
        clickButton(dialog, "BitBtn1");
        // A single message means the refusal comes before the confirmation question, for which no
        // answer has been queued.
        QCOMPARE(f.books.set.ui().shown().size(), 1);
        QVERIFY2(f.books.set.ui().lastText().startsWith("对不起，您没有[期末结转损益]！"), qPrintable(f.books.set.ui().lastText()));
        QCOMPARE(f.carryForwardVouchers(), 0);
    }

    // 汇总 over the shipped lines; 定义 puts a chosen account on a line and saves it, which the
    // next 汇总 takes; rows are neither added nor deleted; the grid print.
    void incomeStatement_data() { testing::addKindRows(); }
    void incomeStatement()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        TFormZW_LRB window(nullptr);
        windowtests::showActive(window);
        // The 16 lines are there before 汇总 is clicked.
        QCOMPARE(window.ClientDataSet1.recordCount(), 16);
        QCOMPARE(window.DateTimePicker1->date(), QDate(ServerToday.year(), ServerToday.month(), 1));
        window.DateTimePicker1->setDate(QDate(2024, 3, 1));
        window.DateTimePicker2->setDate(QDate(2024, 3, 31));
        windowtests::click(window, "tbHZ");
        QCOMPARE(shown(window.ClientDataSet1, "HC", "1", {"BQ", "LJ"}), QString("1000|1000"));
        QCOMPARE(shown(window.ClientDataSet1, "HC", "6", {"BQ", "LJ"}), QString("|"));
        // The last line follows from the three groups: 1000 - 600 - 1000 = -600.
        QCOMPARE(shown(window.ClientDataSet1, "HC", "16", {"BQ", "LJ"}), QString("-600|-600"));

        f.books.voucher(QDate(2024, 3, 9), {{"1001", 70, 0}, {"5111", 0, 70}});
        withDialog<TFormZW_LRB_DY>([&] { windowtests::click(window, "tbDefine"); },
                                   [&](TFormZW_LRB_DY &dialog) {
                                       grid::DataGrid *grid = dialog.DBGridEh1;
                                       QCOMPARE(grid->columnTitle(grid->columnOf("YSF")), QString("运算符"));
                                       clickCellButton(grid, 5, "KMBM"); // 加：其它业务收入
                                       QCOMPARE(dialog.SQL_ZB["KMBM"].asString(), QString("5111"));
                                       // Going down past the last row, inserting and deleting are
                                       // the keys that would change the row count in an editable
                                       // grid. It must stay at 16.
                                       QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
                                       QTest::keyClick(grid, Qt::Key_Down);
                                       QTest::keyClick(grid, Qt::Key_Insert);
                                       QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
                                       QCOMPARE(dialog.SQL_ZB.recordCount(), 16);
                                       windowtests::click(dialog, "tbSave");
                                       QCOMPARE(f.books.set.ui().lastText(), QString("保存成功！"));
                                   });
        QCOMPARE(f.subjectQueries, QStringList{"1:5051"});
        // Saving rewrites the lines in place; the table must not gain or lose rows.
        QCOMPARE(f.books.set.scalar("select count(*) from GG_LRB").toInt(), 16);
        windowtests::click(window, "tbHZ");
        QCOMPARE(shown(window.ClientDataSet1, "HC", "6", {"BQ"}), QString("70"));

        report::ScriptedOutput output;
        windowtests::click(window, "tbPrint");
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records().first().title, QString("利润表"));
        const QString page = output.records().first().pageTexts.value(0).join('|');
        QVERIFY2(page.contains("日期范围:2024-03-01至2024-03-31") && page.contains("打印日期："), qPrintable(page));

        // The end date stays at 31 March 2024, so moving the start alone makes the range cross the
        // year.
        window.DateTimePicker1->setDate(QDate(2023, 12, 1));
        windowtests::click(window, "tbHZ");
        QCOMPARE(f.books.set.ui().lastText(), QString("日期范围不能跨年度！"));
    }

    // 汇总 at the day; 定义 with the two account buttons; 表栏; the landscape print; a formula that
    // cannot be read stops with its message and shows nothing.
    void balanceSheet_data() { testing::addKindRows(); }
    void balanceSheet()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        TFormZW_ZCFZB window(nullptr);
        windowtests::showActive(window);
        // Checked after the window is shown, because in Qt the children of a hidden window count
        // as not visible anyway. The sheet is drawn up for one day and needs no second date.
        QVERIFY(!window.DateTimePicker2->isVisible() && !window.ComboBox_sd->isVisible());
        window.DateTimePicker1->setDate(QDate(2024, 3, 31));
        windowtests::click(window, "tbHZ");
        db::Dataset &rows = window.ClientDataSet1;
        // Cash and bank together: 1000 received on 1001 less 10000 paid from 1002.
        QCOMPARE(shown(rows, "HC1", "1", {"YE1"}), QString("-9000"));
        // The purchase of 10000 on 1601 less the 1000 credited to 1602.
        QCOMPARE(shown(rows, "HC1", "26", {"YE1"}), QString("9000"));
        QCOMPARE(shown(rows, "HC2", "95", {"YE2"}), QString(""));
        QVERIFY(!window.DBGridEh1->isColumnVisible(window.DBGridEh1->columnOf("JF1")));

        if (kind == db::SQLite && !testing::ScreenshotFolder().isEmpty()) {
            window.resize(1100, 700);
            QVERIFY(testing::SaveScreenshot(window, "FormZW_ZCFZB"));
        }

        f.chosenSubject = "1,1012";
        withDialog<TFormZW_ZCFZB_DY>([&] { windowtests::click(window, "tbDefine"); },
                                     [&](TFormZW_ZCFZB_DY &dialog) {
                                         grid::DataGrid *grid = dialog.DBGridEh1;
                                         QCOMPARE(grid->columnTitle(grid->columnOf("KMBM2")), QString("负债及所有者权益类|科目编码"));
                                         clickCellButton(grid, 2, "KMBM1"); // 短期投资
                                         QCOMPARE(dialog.SQL_ZB["KMBM1"].asString(), QString("1012"));
                                         // Changed while the dialog is open, so the liabilities
                                         // side of the same row receives an account of its own.
                                         f.chosenSubject = "2,2001";
                                         clickCellButton(grid, 2, "KMBM2"); // 应付票据
                                         QCOMPARE(dialog.SQL_ZB["KMBM2"].asString(), QString("2001"));
                                         windowtests::click(dialog, "tbSave");
                                         QCOMPARE(f.books.set.ui().lastText(), QString("保存成功！"));
                                     });
        QCOMPARE(f.subjectQueries, (QStringList{"1:1101", "1:2201"}));
        QCOMPARE(f.books.set.scalar("select KMBM1 from GG_ZCFZB where HC1=2").toString(), QString("1012"));

        QString styled;
        // The closure writes to a local variable, so the global editor is reset straight after the
        // click and before that variable goes away.
        RegisterDisplayStyleEditor([&styled](grid::DataGrid &grid, const QString &, const QString &) { styled = grid.objectName(); });
        windowtests::click(window, "tbSZBL");
        RegisterDisplayStyleEditor({});
        QCOMPARE(styled, QString("DBGridEh1"));

        report::ScriptedOutput output;
        windowtests::click(window, "tbPrint");
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records().first().title, QString("资产负债表"));
        const QString page = output.records().first().pageTexts.value(0).join('|');
        QVERIFY2(page.contains("截止日期：2024-03-31") && !page.contains("打印日期："), qPrintable(page));

        // Written straight to the table, so the bad formula is met by 汇总 when it reads the
        // definition.
        QVERIFY(f.books.set.connection().exec("update GG_ZCFZB set GS1='H4-X' where HC1=6"));
        f.books.set.ui().clear();
        windowtests::click(window, "tbHZ");
        // The messages were cleared just before, so the calculation must stop at this one error
        // and not report more.
        QCOMPARE(f.books.set.ui().texts().size(), 1);
        QVERIFY2(f.books.set.ui().lastText().endsWith("行的计算公式[H4-X]不正确！"), qPrintable(f.books.set.ui().lastText()));
        // Unlike a ledger refused for its dates, a failed calculation leaves no earlier figures on
        // the sheet.
        QCOMPARE(rows.recordCount(), 0);
    }
};

QTEST_MAIN(TestFormZW_Statements)
#include "tst_formzw_statements.moc"
