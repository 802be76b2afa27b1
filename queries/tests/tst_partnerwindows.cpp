// The partner statement, the four analyses and the balance list driven offscreen through their
// controls on formal account sets of both kinds: the partner box, 汇总, the red open rows, the
// double click, the cross-year refusal and a database error; the balance list's radio buttons,
// rights, search, paging and footers, its double click and analysis buttons.
#include "core/DocumentOpener.h"
#include "core/PrintVariables.h"
#include "core/WindowRegistry.h"
#include "masterdata/tests/WindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "queries/forms/FormJS103.h"
#include "queries/forms/FormJS106.h"
#include "queries/forms/FormJS301.h"
#include "queries/forms/QueriesModule.h"
#include "testing/AccountSet.h"
#include "testing/DatasetRows.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using windowtests::click;

namespace {

const QColor Red(Qt::red);

// The partners and the documents of the statement: a delivery partly paid by card and left open,
// a receipt and an advance receipt.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "张三"}, {"JP", "ZS"}, {"DWLX", 1}, {"YINFYE", 250}, {"WLYE", -250}});
        set.insert("BM_WLDW", {{"BM", "K2"}, {"MC", "李四"}, {"JP", "LS"}, {"DWLX", 3}, {"YINSYE", 40}, {"WLYE", 40}});
        const QDate today = ServerToday;
        const auto header = [&](const char *table, const char *id, const QVariantMap &values) {
            QVariantMap row{{"ID", id}, {"RQ", QDateTime(today, QTime(10, 0))}, {"SH", "T"}, {"DWBM", "K1"}};
            row.insert(values);
            set.insert(table, row);
        };
        header("XSD_ZB", "D1", {{"YJS", 100}, {"XJS", 50}, {"CZJE", 20}, {"WJS", 50}});
        header("SKD_ZB", "S1", {{"ZJE", 80}, {"YSE", 80}, {"BJ", "F"}});
        header("SKD_ZB", "S2", {{"ZJE", 500}, {"WJS", 500}, {"BJ", "T"}});
        RegisterDocumentKind("XSD_ZB", [this](const QString &number) { opened << "XSD_ZB " + number; });
        RegisterQueries();
    }
    ~Fixture() { RegisterDocumentKind("XSD_ZB", {}); }

    testing::AccountSet set;
    QStringList opened;
};

QStringList rowsOf(db::Dataset &rows, const QStringList &fields)
{
    return testing::RowsAsText(rows, fields);
}

QColor textColour(grid::DataGrid *grid, int row, const QString &field)
{
    return grid->model()->index(row, grid->columnOf(field)).data(Qt::ForegroundRole).value<QColor>();
}

// A person's double click on the row's cell of the field (a column that is not frozen).
void doubleClickRow(grid::DataGrid *grid, int row, const QString &field)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, grid->columnOf(field)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

QString footer(grid::DataGrid *grid, const QString &field)
{
    return grid->footerText(grid->columnOf(field));
}

} // namespace

class TestPartnerWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { db::SetStrictFieldNames(true); }

    // The statement's main path: the partner typed by its initials, 汇总, the open rows in red,
    // a document opened by a double click, the summary rows opening nothing.
    void statement_data() { testing::addKindRows(); }
    void statement()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        std::unique_ptr<TFormJS106> window(new TFormJS106(nullptr));
        window->resize(1280, 420);
        windowtests::showActive(*window);
        QCOMPARE(window->windowTitle(), QString("应收应付账款分析表"));
        windowtests::typeIntoBox(window->Edit_WLDW, "zs");
        QCOMPARE(window->Edit_WLDW->text(), QString("K1"));
        QCOMPARE(window->stWLDW->text(), QString("张三"));
        click(*window, "tbHZ");
        QCOMPARE(rowsOf(window->ClientDataSet1, {"LX", "ID", "YS_ZJ", "YS_JS", "US_ZJ", "US_JS", "BDWJS"}),
                 (QStringList{"期初发生额及余额||||||", "销售出库单|D1|100|30||20|50", "收款单|S1||80|||",
                              "收款单|S2|||500||500", "本期发生额||100|110|500|20|", "累计发生额及余额||100|110|500|20|"}));
        grid::DataGrid *grid = window->DBGridEh1;
        QCOMPARE(textColour(grid, 1, "ZY"), Red);
        QCOMPARE(textColour(grid, 3, "US_ZJ"), Red);
        QVERIFY(textColour(grid, 2, "ZY") != Red);
        QVERIFY(textColour(grid, 5, "LX") != Red);
        QCOMPARE(grid->toolTip(), QString("双击－打开单据"));
        for (int row : {0, 1, 5})
            doubleClickRow(grid, row, "LX");
        QCOMPARE(f.opened, QStringList{"XSD_ZB D1"});
        if (kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormJS106"));

        // a text naming no partner
        window->Edit_WLDW->clear();
        windowtests::typeIntoBox(window->Edit_WLDW, "Q9");
        QCOMPARE(f.set.ui().lastText(), QString("无符合条件的往来单位！"));
        QVERIFY(window->Edit_WLDW->text().isEmpty());
    }

    // Across two years once this year has an approved opening document: refused, the list empty.
    void acrossYears()
    {
        Fixture f(db::SQLite);
        const int year = ServerToday.year();
        f.set.insert("QCWLD_ZB", {{"ID", "QC1"}, {"RQ", QDate(year, 1, 1).startOfDay()}, {"SH", "T"}});
        std::unique_ptr<TFormJS106> window(new TFormJS106(nullptr));
        windowtests::showActive(*window);
        click(*window, "tbHZ");
        QVERIFY(!window->ClientDataSet1.isEmpty());
        window->DateTimePicker1->setDate(QDate(year - 1, 12, 1));
        f.set.ui().clear();
        click(*window, "tbHZ");
        QCOMPARE(f.set.ui().texts(), QStringList{"日期范围不能跨年度！"});
        QVERIFY(window->ClientDataSet1.isEmpty());
    }

    // A failing read shows the database's reason; the cursor and the grid come back.
    void databaseError()
    {
        Fixture f(db::SQLite);
        std::unique_ptr<TFormJS106> window(new TFormJS106(nullptr));
        windowtests::showActive(*window);
        QVERIFY(f.set.connection().exec("alter table SKD_ZB rename column WJS to WJS_OLD"));
        f.set.connection().invalidateSchema();
        click(*window, "tbHZ");
        QCOMPARE(f.set.ui().shown().size(), 1);
        QVERIFY2(f.set.ui().lastText().startsWith("查询数据失败！"), qPrintable(f.set.ui().lastText()));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(window->DBGridEh1->dataset(), &window->ClientDataSet1);
        QVERIFY(window->ClientDataSet1.isEmpty());
        // an analysis that cannot be read is not made
        QVERIFY(!TFormJS303::CreateForPartner(nullptr, "张三", "K1"));
        QCOMPARE(f.set.ui().shown().size(), 2);
    }

    // The balance list: the type it opens on, the net column in brackets and red under 全部,
    // turned round under 我欠对方 with a positive footer.
    void balanceList_data() { testing::addKindRows(); }
    void balanceList()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        std::unique_ptr<TFormJS103> window(new TFormJS103(nullptr));
        windowtests::showActive(*window);
        QVERIFY(window->RB11->isChecked());
        QCOMPARE(rowsOf(window->SQL_ZB, {"BM", "HJYE"}), QStringList{"K1|(250.00)"});
        QCOMPARE(window->DBGridEh1->frozenColumns(), 2);
        QTest::mouseClick(window->RB10, Qt::LeftButton);
        QCOMPARE(rowsOf(window->SQL_ZB, {"BM", "HJYE"}), (QStringList{"K1|(250.00)", "K2|40.00"}));
        QVERIFY(window->netInRed(0));
        QVERIFY(!window->netInRed(1));
        QCOMPARE(footer(window->DBGridEh1, "MC"), QString("合 计"));
        QCOMPARE(footer(window->DBGridEh1, "HJYE"), QString("-210.00"));
        QTest::mouseClick(window->RB21, Qt::LeftButton);
        QCOMPARE(rowsOf(window->SQL_ZB, {"BM", "HJYE"}), QStringList{"K1|250.00"});
        QVERIFY(!window->netInRed(0));
        QCOMPARE(footer(window->DBGridEh1, "HJYE"), QString("250.00"));
        QCOMPARE(footer(window->DBGridEh1, "YINFYE"), QString("250.00"));
        if (kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormJS103"));
    }

    // Without SEE_GHS the list opens on VIP会员 and 全部 lists no supplier.
    void withoutSupplierRight()
    {
        Fixture f(db::SQLite);
        f.set.loginEmployee("E1", "小王", {}, {}, {}, {}, "'HY_SEE'");
        std::unique_ptr<TFormJS103> window(new TFormJS103(nullptr));
        windowtests::showActive(*window);
        QVERIFY(window->RB13->isChecked());
        QVERIFY(!window->RB11->isEnabled());
        QVERIFY(window->RB12->isEnabled());
        QCOMPARE(rowsOf(window->SQL_ZB, {"BM"}), QStringList{"K2"});
        QTest::mouseClick(window->RB10, Qt::LeftButton);
        QCOMPARE(rowsOf(window->SQL_ZB, {"BM"}), QStringList{"K2"});
        f.set.loginEmployee("E2", "小李", {}, {}, {}, {}, {});
        std::unique_ptr<TFormJS103> plain(new TFormJS103(nullptr));
        QVERIFY(plain->RB14->isChecked());
        QVERIFY(!plain->RB13->isEnabled());
    }

    // Paging: page size 0 hides the bar and lists every match; after a search the footers sum
    // the page, after 下页 every match; the page size is kept for the next opening.
    void paging()
    {
        Fixture f(db::SQLite);
        for (int i = 1; i <= 3; ++i)
            f.set.insert("BM_WLDW", {{"BM", QString("P%1").arg(i)}, {"MC", QString("客户%1").arg(i)}, {"DWLX", 4},
                                     {"YINSYE", 10 * i}, {"WLYE", 10 * i}});
        std::unique_ptr<TFormJS103> window(new TFormJS103(nullptr));
        windowtests::showActive(*window);
        QCOMPARE(window->Edit_PageSize->toolTip(), QString("值为[0]时不分页"));
        windowtests::typeIntoBox(window->Edit_PageSize, "2");
        QTest::mouseClick(window->RB14, Qt::LeftButton);
        windowtests::typeIntoBox(window->Edit_FilterContent, "客户");
        QCOMPARE(rowsOf(window->SQL_ZB, {"BM"}), (QStringList{"P1", "P2"}));
        QCOMPARE(footer(window->DBGridEh1, "YINSYE"), QString("30.00"));
        QTRY_VERIFY(window->Panel_Page->lastButton()->isEnabled());
        QTest::mouseClick(window->Panel_Page->nextButton(), Qt::LeftButton);
        QCOMPARE(rowsOf(window->SQL_ZB, {"BM"}), QStringList{"P3"});
        QCOMPARE(footer(window->DBGridEh1, "YINSYE"), QString("60.00"));
        QVERIFY(window->Panel_Page->isVisible());

        windowtests::typeIntoBox(window->Edit_PageSize, "0");
        QVERIFY(!window->Panel_Page->isVisible());
        QCOMPARE(rowsOf(window->SQL_ZB, {"BM"}), (QStringList{"P1", "P2", "P3"}));
        windowtests::typeIntoBox(window->Edit_PageSize, "x");
        QCOMPARE(window->Edit_PageSize->text(), QString("0"));
        window->close();
        window.release(); // deleted on close
        std::unique_ptr<TFormJS103> again(new TFormJS103(nullptr));
        QCOMPARE(again->Edit_PageSize->text(), QString("0"));
    }

    // From the list: a double click shows the statement of the partner on 本月 with the statement
    // run; (&3) the advances' analysis of the partner; nothing from an empty list.
    void drillDown()
    {
        Fixture f(db::SQLite);
        std::unique_ptr<TFormJS103> window(new TFormJS103(nullptr));
        window->resize(1200, 600);
        windowtests::showActive(*window);
        QCOMPARE(window->SQL_ZB.recordCount(), 1); // 供货商: K1 张三
        doubleClickRow(window->DBGridEh1, 0, "DZ");
        QPointer<TFormJS106> statement = qobject_cast<TFormJS106 *>(ChildWindowInstance("TFormJS106"));
        QVERIFY(statement);
        QCOMPARE(statement->Edit_WLDW->text(), QString("K1"));
        QCOMPARE(statement->stWLDW->text(), QString("张三"));
        QCOMPARE(statement->DateTimePicker1->date(), QDate(ServerToday.year(), ServerToday.month(), 1));
        QCOMPARE(statement->ClientDataSet1.recordCount(), 6);

        QString caption;
        QStringList shown;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<OpenDocumentsDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            caption = dialog->windowTitle();
            shown = rowsOf(dialog->ClientDataSet1, {"LX", "ID", "WJS", "JYE"});
            QVERIFY(dialog->StatusBar1);
            QCOMPARE(dialog->StatusBar1->text(), QString("说明：预收帐款余额 ＝ 未结算 + 充值 －消费"));
            QVERIFY(testing::SaveScreenshot(*dialog, "FormJS303"));
            click(*dialog, "tbExit");
        });
        QTest::mouseClick(window->BitBtn3, Qt::LeftButton);
        QCOMPARE(caption, QString("预收账款分析-张三"));
        QCOMPARE(shown, (QStringList{"合  计||500|500", "收款单|S2|500|500"}));

        windowtests::typeIntoBox(window->Edit_FilterContent, "nobody");
        QVERIFY(window->SQL_ZB.isEmpty());
        QTest::mouseClick(window->BitBtn1, Qt::LeftButton); // nothing opens: no modal loop to end
        delete statement.data();
    }

    // The analyses print their grid with the caption left-aligned, A4 portrait.
    void analysisPrint()
    {
        Fixture f(db::SQLite);
        const std::unique_ptr<TFormJS301> dialog = TFormJS301::CreateForPartner(nullptr, "张三", "K1");
        QVERIFY(dialog);
        QCOMPARE(rowsOf(dialog->ClientDataSet1, {"LX", "ID", "WJS"}), (QStringList{"合  计||50", "销售出库单|D1|50"}));
        QVERIFY(!dialog->StatusBar1);
        report::ScriptedOutput output;
        click(*dialog, "tbPrint");
        QCOMPARE(output.records().size(), 1);
        QCOMPARE(output.records().first().title, QString("应收账款分析-张三"));
        QVERIFY(output.records().first().pageTexts.value(0).join('|').contains("制表日期："));
    }
};

QTEST_MAIN(TestPartnerWindows)
#include "tst_partnerwindows.moc"
