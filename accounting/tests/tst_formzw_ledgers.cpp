// The ledger and balance windows driven offscreen through their controls on formal account sets
// of both kinds: the tree, the item choice, 汇总, the refusals before anything is read, opening the
// source document and the voucher, the grid print to PDF, a database error; the balance table's
// level box and tree; the trial balance's total row.
#include "accounting/forms/AccountTree.h"
#include "accounting/forms/FormZW_BalanceTables.h"
#include "accounting/forms/FormZW_Ledgers.h"
#include "accounting/tests/LedgerBooks.h"
#include "core/DocumentOpener.h"
#include "core/Pickers.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "testing/DatasetRows.h"
#include "testing/ReportChecks.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using ledgertests::Books;

namespace {

// Its answers are fixed so that each figure in the tests can be worked out by hand: the picker
// hands back C01 whatever is asked, and the document openers just note what they were told to
// open.
struct Fixture {
    explicit Fixture(int kind) : books(kind)
    {
        // The account's own 500 is the sum of its two items, 300 and 200. Change the three
        // together, or the ledger by account and the ledger by item no longer agree.
        books.opening("1122", "1122", "借", 500, 0);
        books.opening("1122,1122C01", "1122C01", "借", 300, 0);
        books.opening("1122,1122C02", "1122C02", "借", 200, 0);
        // The two debits go to different items, so choosing C01 must take 300 to 330 while the
        // whole account goes from 500 to 570. Both days fall inside the range that open() sets.
        books.voucher(QDate(2024, 3, 16), {{"1122", 30, 0, "C01"}, {"5001", 0, 30}});
        books.voucher(QDate(2024, 3, 18), {{"1122", 40, 0, "C02"}, {"5001", 0, 40}});
        // The registration is global and the closure holds this, so the fixture has to stay at one
        // address and take the picker back in its destructor.
        RegisterPicker(AuxItemPicker, [this](QWidget *, const AuxItemQuery &query) -> std::optional<CodeChoice> {
            auxKinds << query.kind;
            return CodeChoice{"C01", "张三"};
        });
        for (const QString table : {"XSD_ZB", "JZPZ_ZB"})
            RegisterDocumentKind(table, [this, table](const QString &number) { opened << table + " " + number; });
    }
    // Empty functions replace the closures, which would otherwise outlive the object they point to
    // and be called by a later test.
    ~Fixture()
    {
        RegisterPickerFunction(QLatin1String(AuxItemPicker.name), {});
        for (const QString table : {"XSD_ZB", "JZPZ_ZB"})
            RegisterDocumentKind(table, {});
    }
    // The tests declare the window after the fixture, so it is destroyed first, while the books it
    // reads are still there. The range of 15 to 20 March encloses the vouchers of the 16th and the
    // 18th.
    template <class Window> std::unique_ptr<Window> open()
    {
        std::unique_ptr<Window> window(new Window(nullptr));
        windowtests::showActive(*window);
        window->DateTimePicker1->setDate(QDate(2024, 3, 15));
        window->DateTimePicker2->setDate(QDate(2024, 3, 20));
        return window;
    }

    Books books;
    // The lists keep each call in order and the tests compare them whole, so an unexpected second
    // request fails as surely as a missing one.
    QStringList auxKinds;
    QStringList opened;
};

QStringList shownRows(db::Dataset &rows, const QStringList &fields)
{
    return testing::RowsAsText(rows, fields);
}

// Needs a current item, which chooseNode sets beforehand. The item is scrolled into view first
// because its rectangle is in viewport coordinates and a click outside the visible part would miss
// it.
void doubleClickNode(QTreeWidget *tree)
{
    tree->scrollToItem(tree->currentItem());
    const QRect rect = tree->visualItemRect(tree->currentItem());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center()); // a person's double click
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

class TestFormZW_Ledgers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { db::SetStrictFieldNames(true); }

    // The detail ledger's main path: a class node refused, an account and its item chosen on the
    // tree, the rows, the voucher and the source document opened, the print.
    void detailLedger_data() { testing::addKindRows(); }
    void detailLedger()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        auto window = f.open<TFormZW_MXZ>();
        QCOMPARE(window->tv_km->topLevelItemCount(), 5);
        QCOMPARE(window->tv_km->topLevelItem(4)->text(0), QString("5.损益类科目"));
        QCOMPARE(window->tv_km->toolTip(), QString("双击 => 选择辅助核算"));

        // Node 1 is a class and not an account, so 汇总 has nothing to list and must ask for one.
        windowtests::chooseNode(window->tv_km, "1");
        windowtests::click(*window, "tbHZ");
        QCOMPARE(f.books.set.ui().lastText(), QString("请选择科目！"));

        windowtests::chooseNode(window->tv_km, "1122");
        QCOMPARE(window->tv_km->currentItem()->text(0), QString("1122.应收账款"));
        windowtests::click(*window, "tbHZ");
        // The balance runs 500, 500 + 30 = 530, 530 + 40 = 570. The period line adds the two
        // vouchers to 70, and the cumulative line also takes in the opening amount: 500 + 70 =
        // 570.
        QCOMPARE(shownRows(window->ClientDataSet1, {"ZY", "JFJE", "FX", "YE"}),
                 (QStringList{"期初余额|500|借|500", "摘要V1|30|借|530", "摘要V2|40|借|570", "本期发生额及本期余额|70|借|70",
                              "累计发生额及期未余额|570|借|570"}));
        QCOMPARE(window->ProgressBar1->value(), 3);

        doubleClickNode(window->tv_km); // 辅助核算 by the tree
        QCOMPARE(f.auxKinds, QStringList{"DW"});
        windowtests::click(*window, "tbHZ");
        // Four rows instead of five: V2 belongs to C02 and drops out. The item's own opening 300
        // is used, and 300 + 30 = 330.
        QCOMPARE(shownRows(window->ClientDataSet1, {"ZY", "JFJE", "YE"}),
                 (QStringList{"期初余额|300|300", "摘要V1|30|330", "本期发生额及本期余额|30|30", "累计发生额及期未余额|330|330"}));
        QCOMPARE(window->lbKMMC->text(), QString("会计科目：应收账款 - 张三"));
        QCOMPARE(window->outputTitle(), QString("【应收账款 - 张三】明细账"));

        grid::DataGrid *grid = window->DBGridEh1;
        // Rows count from zero and row 0 is the opening balance, so row 1 is the first voucher
        // line.
        const QRect line = grid->visualRect(grid->model()->index(1, grid->columnOf("ZY")));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, line.center());
        QCOMPARE(f.opened, QStringList{"XSD_ZB XV1"});
        // The signal carries just the column, so the voucher number has to come from the row left
        // current by the click above, which is V1.
        emit grid->cellButtonClicked(grid->columnOf("PZH"));
        QCOMPARE(f.opened, (QStringList{"XSD_ZB XV1", "JZPZ_ZB V1"}));

        QTemporaryDir dir;
        // Nothing hands this object to the window, so it has to exist before the print button is
        // clicked in order to catch the output.
        report::ScriptedOutput output;
        output.keepPdfs(dir.path());
        windowtests::click(*window, "tbPrint");
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records().first().title, QString("【应收账款 - 张三】明细账"));
        const QString page = output.records().first().pageTexts.value(0).join('|');
        QVERIFY2(page.contains("日期:2024-03-15至2024-03-20") && page.contains("打印日期："), qPrintable(page));
        QVERIFY(QFileInfo(output.records().first().pdf).size() > 0);

        if (kind == db::SQLite && !testing::ScreenshotFolder().isEmpty())
            QVERIFY(testing::SaveScreenshot(*window, "FormZW_MXZ"));

        // A selecting node clears the item.
        windowtests::chooseNode(window->tv_km, "1001");
        windowtests::chooseNode(window->tv_km, "1122");
        windowtests::click(*window, "tbHZ");
        // Five rows show that C01 was dropped on the way through 1001; had it been kept, the four
        // rows of the item ledger would come back.
        QCOMPARE(window->ClientDataSet1.recordCount(), 5);
    }

    // Refused before anything is read: the rows of the last run stay.
    void acrossYears()
    {
        Fixture f(db::SQLite);
        auto window = f.open<TFormZW_ZZ>();
        windowtests::chooseNode(window->tv_km, "1122");
        windowtests::click(*window, "tbHZ");
        // The general ledger gives one 汇总 row per day, and its opening row has no date. The first
        // three of the five rows are compared here; the count is checked at the end.
        QCOMPARE(shownRows(window->ClientDataSet1, {"RQ", "ZY", "JFJE"}).mid(0, 3),
                 (QStringList{"|期初余额|500", "2024-03-16|汇总|30", "2024-03-18|汇总|40"}));
        // The start still lies before the end, so the change of year is the one thing wrong with
        // this range.
        window->DateTimePicker1->setDate(QDate(2023, 12, 20));
        window->DateTimePicker2->setDate(QDate(2024, 1, 5));
        QVERIFY(f.books.set.connection().exec("drop table QCKMD_MX")); // a read would fail
        f.books.set.ui().clear();
        windowtests::click(*window, "tbHZ");
        // The whole list is compared, so a database error from the dropped table, before or after
        // the refusal, would fail the test too.
        QCOMPARE(f.books.set.ui().texts(), QStringList{"日期范围不能跨年度！"});
        QCOMPARE(window->ClientDataSet1.recordCount(), 5);
    }

    // With a print format the general ledger previews it with the period and the account.
    void generalLedgerTemplate()
    {
        Fixture f(db::SQLite);
        const report::ReportTemplate format = testing::TitleLineTemplate("总分类账", "[起始日期]至[截止日期] [会计科目]");
        // This is an update, so it relies on the account set already having a ZW101 row. The
        // format is in place before the window opens.
        QVERIFY(f.books.set.connection().exec("update GG_BB set FileName = 'zw101.frf', FileData = :data, AddDate = :day"
                                              " where ShortName = 'ZW101'",
                                              {{"data", report::toJson(format)}, {"day", QDateTime(QDate(2024, 3, 1), QTime(8, 0))}}));
        auto window = f.open<TFormZW_ZZ>();
        windowtests::chooseNode(window->tv_km, "1122");
        windowtests::click(*window, "tbHZ");
        report::ScriptedOutput output;
        windowtests::click(*window, "tbPrint");
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records().first().kind, QString("preview"));
        // The page text is a list of lines, so contains() wants one whole line equal to this text,
        // with all three placeholders filled. value(0) gives an empty list when no page came out,
        // which fails instead of crashing.
        QVERIFY2(output.records().first().pageTexts.value(0).contains("2024-03-15至2024-03-20 应收账款"),
                 qPrintable(output.records().first().pageTexts.value(0).join('|')));
    }

    // A failing read shows the database's reason; the cursor and the grid come back.
    void databaseError()
    {
        Fixture f(db::SQLite);
        auto window = f.open<TFormZW_MXZ>();
        windowtests::chooseNode(window->tv_km, "1122");
        // Dropped after the window is open and the account chosen, so that the read behind 汇总 is
        // the one that fails.
        QVERIFY(f.books.set.connection().exec("drop table JZPZ_MX"));
        f.books.set.ui().clear();
        windowtests::click(*window, "tbHZ");
        QCOMPARE(f.books.set.ui().shown().size(), 1);
        QVERIFY2(f.books.set.ui().lastText().startsWith("查询数据失败！"), qPrintable(f.books.set.ui().lastText()));
        // Qt returns null here once each override cursor that was set has also been restored.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(window->DBGridEh1->dataset(), &window->ClientDataSet1);
    }

    // The balance table's level box and tree choose the rows shown.
    void balanceTable_data() { testing::addKindRows(); }
    void balanceTable()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        auto window = f.open<TFormZW_KMYEB>();
        QCOMPARE(window->ComboBox1->currentText(), QString("3"));
        QCOMPARE(window->tv_km->topLevelItem(0)->text(0), QString("全部"));
        // 汇总 is clicked once. The level and node choices below must change the rows by themselves,
        // without another click.
        windowtests::click(*window, "tbHZ");
        const QStringList all = shownRows(window->ClientDataSet1, {"KMBM"});
        QVERIFY(all.contains("1122C01") && all.contains("22210101"));
        // At level 1 the longer codes such as 1122C01 and 22210101 must vanish, leaving those of
        // four characters.
        windowtests::chooseByKeys(window->ComboBox1, "1");
        for (const QString &code : shownRows(window->ClientDataSet1, {"KMBM"}))
            QCOMPARE(code.size(), 4);
        windowtests::chooseNode(window->tv_km, "5");
        // 5001 has no opening balance, so the period's credit of 30 + 40 = 70 is also its closing
        // credit.
        QCOMPARE(shownRows(window->ClientDataSet1, {"KMBM", "KMMC", "BQFS_DF", "QMYE_DF"}).first(),
                 QString("5001|主营业务收入|70|70"));
        // Both conditions are checked together because choosing a node must not undo the level
        // chosen before it.
        for (const QString &code : shownRows(window->ClientDataSet1, {"KMBM"}))
            QVERIFY2(code.startsWith('5') && code.size() == 4, qPrintable(code));
    }

    void trialBalance()
    {
        Fixture f(db::SQLite);
        auto window = f.open<TFormZW_KMSSPHB>();
        windowtests::click(*window, "tbHZ");
        // Items are not listed or added again, so the opening total is 500 and not 1000. The
        // fixture's opening is one-sided, which is why the closing totals, 570 and 70, differ by
        // that same 500.
        QCOMPARE(shownRows(window->ClientDataSet1, {"KMBM", "QCJFYE", "BQJFJE", "BQDFJE", "QMJFYE", "QMDFYE"}),
                 (QStringList{"1122|500|70||570|", "5001|||70||70", "99999|500|70|70|570|70"}));

        QTemporaryDir dir;
        // The answer to the file dialog has to be waiting before the export button is clicked.
        f.books.set.ui().file(dir.filePath("trial.xlsx"));
        windowtests::click(*window, "tbDC");
        QVERIFY(f.books.set.ui().shown().last().initial.endsWith("科目试算平衡表.xlsx"));
        const Result<QStringList> rows = testing::WorkbookRows(dir.filePath("trial.xlsx"));
        QVERIFY2(rows.ok(), qPrintable(rows.message()));
        const QStringList &exported = rows.value();
        // The pattern is anchored at the code and the count must be one, so the total row is
        // exported once, with its label and opening figure.
        QVERIFY2(exported.filter(QRegularExpression("^99999\\|合 计\\|500\\|")).size() == 1, qPrintable(exported.join('\n')));
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc include below has to stay
// for the test to link.
QTEST_MAIN(TestFormZW_Ledgers)
#include "tst_formzw_ledgers.moc"
