// The stock ledger window driven offscreen through its controls on shipped formal account sets
// of both kinds: the goods search, the department and warehouse boxes, 汇总, the drill-down,
// 重摊成本 with a typed cost, 更新库存's refusal, printing, and how the stock reports open it.
#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "inventory/forms/FormCX_TZ.h"
#include "inventory/forms/InventoryModule.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportOutput.h"
#include "testing/AccountSet.h"
#include "testing/DatasetRows.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Every date in the fixture counts back from here: the receipt falls on 2 March and the sale on 5
// March, both inside the period that starts on 1 March.
const QDate Today(2026, 3, 10);

// Goods 01 gets a history that agrees with its stock row: 10 received at 5 less 4 sold at cost 5
// leaves 6 pieces worth 30. Goods 001 has a receipt line but no stock row, so stockUpdate can tell
// whether one was written.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        PriceDecimals = 2;
        ServerToday = Today;
        // One code contains the other on purpose: a search for "01" finds both goods, a search for
        // "001" just one.
        for (const char *code : {"01", "001"})
            set.insert("BM_SP", {{"BM", code}, {"MC", QString(QStringLiteral("商品") + QLatin1String(code))}, {"JLDW", "个"}, {"QY_FLAG", "T"}});
        set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "010101"}, {"SPBM", "01"}, {"KCSL", 6}, {"KYSL", 6}, {"KCJE", 30},
                                {"CBJJ", 5}});
        const QVariantMap header{{"SH", "T"}, {"BMBM", "0101"}, {"BMMC", "一号门店"}, {"DWMC", "甲"}, {"JBRMC", "小王"}, {"ZY", "摘要"}};
        QVariantMap receipt = header;
        receipt.insert({{"ID", "R1"}, {"RQ", QDateTime(Today.addDays(-8), QTime(9, 0))}});
        set.insert("RKD_ZB", receipt);
        set.insert("RKD_MX", {{"ID", "R1"}, {"XH", 1}, {"SPBM", "01"}, {"SL", 10}, {"DJ", 5}, {"JE", 50}, {"CKBM", "010101"}});
        set.insert("RKD_MX", {{"ID", "R1"}, {"XH", 2}, {"SPBM", "001"}, {"SL", 1}, {"DJ", 9}, {"JE", 9}, {"CKBM", "010101"}});
        QVariantMap sale = header;
        sale.insert({{"ID", "S1"}, {"RQ", QDateTime(Today.addDays(-5), QTime(9, 0))}, {"ZCB", 20}, {"ZML", 8}});
        set.insert("XSD_ZB", sale);
        set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 1}, {"SPBM", "01"}, {"SL", 4}, {"CBJJ", 5}, {"XSCB", 20}, {"XSML", 8},
                              {"CKBM", "010101"}, {"CKMC", "一号门店仓库"}});
        // Stands in for the receipt window and notes what was asked for. The lambda holds this, so
        // it may run only while the fixture lives.
        RegisterDocumentKind("RKD_ZB", [this](const QString &number) { opened << "RKD_ZB " + number; });
    }
    QVariant stored(const QString &sql) { return set.scalar(sql); }

    testing::AccountSet set;
    QStringList opened;
};

void click(QToolButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// A person's double click on the row: QTest's own sends only the second press.
void doubleClickRow(grid::DataGrid &grid, int row)
{
    // The row has to be in view already, as visualRect gives viewport coordinates and nothing here
    // scrolls.
    const QPoint cell = grid.visualRect(grid.model()->index(row, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell);
}

void clickRow(grid::DataGrid &grid, int row)
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(row, 1)).center());
}

// Looks the entry up by its code, not its caption. An unknown code gives index -1 and so clears
// the selection without an error.
void choose(QComboBox *box, const QString &code)
{
    box->setCurrentIndex(box->findData(code));
}

// The order matters: the expected strings list the values in this sequence, parted by "|", with a
// blank for an empty field.
const QStringList LedgerFields{"ID", "RKSL", "CKSL", "CKJE", "JCSL", "CBJJ", "JCJE"};

} // namespace

class TestFormCX_TZ : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterInventory(); }

    void mainPath_data() { testing::addKindRows(); }
    void mainPath()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        TFormCX_TZ window(nullptr);
        window.resize(1200, 640);
        window.show();
        QCOMPARE(window.DateTimePicker1->date(), QDate(2026, 3, 1));
        QVERIFY(!window.DBLookupComboboxEh_CK->isEnabled());
        QCOMPARE(window.DBLookupComboboxEh_BM->findData("0102"), -1); // no sections
        choose(window.DBLookupComboboxEh_BM, "0101");
        QVERIFY(window.DBLookupComboboxEh_CK->isEnabled());
        QCOMPARE(window.DBLookupComboboxEh_CK->currentData().toString(), AllCode);
        // The three entries include the AllCode one that has just been found current.
        QCOMPARE(window.DBLookupComboboxEh_CK->count(), 3);

        window.ComboBox_FilterItems->setCurrentText("编码");
        QTest::keyClicks(window.Edit_FilterContent, "01");
        QCOMPARE(testing::RowsAsText(window.SQL_BM_SP, {"BM"}), QStringList({"001", "01"}));
        // "001" sorts before "01", so row 1 is goods 01.
        doubleClickRow(*window.GoodsList, 1);
        // R1 brings 10 at 5, worth 50; S1 takes 4 costing 20 and leaves 6 worth 30. The last row
        // has no ID and carries the totals 10, 4 and 20 with the closing balance.
        QCOMPARE(testing::RowsAsText(window.ClientDataSet1, LedgerFields),
                 QStringList({"R1|10|||10|5|50", "S1||4|20|6|5|30", "|10|4|20|6|5|30"}));
        QCOMPARE(window.ProgressBar1->value(), window.ProgressBar1->maximum());
        QCOMPARE(window.lastSummary().goods, QString("01"));

        grid::DataGrid &ledger = *window.DBGridEh1;
        doubleClickRow(ledger, 0);
        doubleClickRow(ledger, 2); // the totals row opens nothing
        QCOMPARE(f.opened, QStringList{"RKD_ZB R1"});

        // 重摊成本 on the sale, the cost typed at the prompt: the receipt's average 5.00 proposed.
        clickRow(ledger, 1);
        // The answer is queued before the click, because the prompt comes up and is answered while
        // the click is still being handled.
        f.set.ui().input("4");
        click(window.tbUpdateCB);
        QCOMPARE(f.set.ui().shown().at(0).initial, QString("5.00"));
        QCOMPARE(f.set.ui().lastText(), QString("重新分摊成本成功！"));
        // Four pieces at the typed cost of 4 make 16, and the stock amount follows: 50 - 16 = 34.
        QCOMPARE(f.stored("select XSCB from XSD_MX where ID='S1'").toDouble(), 16.0);
        QCOMPARE(f.stored("select KCJE from KC_KCDTB where SPBM='01'").toDouble(), 34.0);
        // Has to be checked before RowsAsText below, which moves the dataset off this row.
        QCOMPARE(window.ClientDataSet1["ID"].asString(), QString("S1")); // the row re-costed stays current
        testing::SaveScreenshot(window, "TFormCX_TZ");
        // The receipt is unchanged; the balance after the sale is now 34 for 6 pieces, which
        // rounds to 5.67.
        QCOMPARE(testing::RowsAsText(window.ClientDataSet1, LedgerFields),
                 QStringList({"R1|10|||10|5|50", "S1||4|16|6|5.67|34", "|10|4|16|6|5.67|34"}));

        // 更新库存 needs one warehouse; a typed cost that is no number changes nothing.
        f.set.ui().clear();
        click(window.tbUpdateKC);
        QCOMPARE(f.set.ui().lastText(), QString("请先选择具体的[仓库]作为条件汇总！"));
        clickRow(ledger, 0); // the rows read above moved the dataset, not the grid
        // The grid already stood on row 1, so the click on row 0 comes first to make this one a
        // real change of row that takes the dataset along.
        clickRow(ledger, 1);
        f.set.ui().input("abc");
        click(window.tbUpdateCB);
        QCOMPARE(f.set.ui().lastText(), QString("[成本均价]不是合法的小数！"));
        QCOMPARE(f.stored("select XSCB from XSD_MX where ID='S1'").toDouble(), 16.0);

        report::ScriptedOutput output;
        click(window.tbPrint);
        QCOMPARE(output.records().size(), 1);
    }

    // One warehouse and the end today: the stock row rewritten after the question.
    void stockUpdate_data() { testing::addKindRows(); }
    void stockUpdate()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        TFormCX_TZ window(nullptr);
        window.show();
        choose(window.DBLookupComboboxEh_BM, "0101");
        choose(window.DBLookupComboboxEh_CK, "010101");
        // Leaves goods 001 alone in the list, so 汇总 runs on it without a row being picked.
        QTest::keyClicks(window.Edit_FilterContent, "001");
        click(window.tbHZ);
        QCOMPARE(window.lastSummary().goods, QString("001"));
        // Refusing must write nothing: the fixture has no stock row for 001, and there must still
        // be none afterwards.
        f.set.ui().answer(ui::Answer::No);
        click(window.tbUpdateKC);
        QCOMPARE(f.stored("select count(*) from KC_KCDTB where SPBM='001'").toInt(), 0);
        f.set.ui().answer(ui::Answer::Yes);
        click(window.tbUpdateKC);
        QCOMPARE(f.set.ui().lastText(), QString("更新库存成功！"));
        // The row is new and its quantity comes from the second line of receipt R1, the one
        // movement of goods 001.
        QCOMPARE(f.stored("select KCSL from KC_KCDTB where SPBM='001' and BMBM='0101' and CKBM='010101'").toDouble(), 1.0);
        QCOMPARE(f.stored("select CKMC from KC_KCDTB where SPBM='001'").toString(), QString("一号门店仓库"));
    }

    // The stock reports open the ledger of exactly that goods code, or nothing without the right.
    void openedForGoods_data() { testing::addKindRows(); }
    void openedForGoods()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // With this list of rights the call below must open no window at all.
        f.set.loginEmployee("E1", "小王", {}, "'KC_TZD'");
        TFormCX_TZ::ShowForGoods("01", "0101", "010101");
        QVERIFY(!ChildWindowInstance("TFormCX_TZ"));
        f.set.loginAdmin();
        // The period starts after the receipt of 2 March, so S1 is the one document listed, yet
        // its balance still counts the earlier 10: 10 - 4 = 6.
        TFormCX_TZ::ShowForGoods("01", "0101", "010101", QDate(2026, 3, 4), Today);
        // A QPointer turns null once the window is deleted, which lets the last check wait for the
        // deletion that follows close().
        QPointer<TFormCX_TZ> window = qobject_cast<TFormCX_TZ *>(ChildWindowInstance("TFormCX_TZ"));
        QVERIFY(window);
        QCOMPARE(window->SQL_BM_SP["BM"].asString(), QString("01"));
        QCOMPARE(window->DBLookupComboboxEh_CK->currentData().toString(), QString("010101"));
        QCOMPARE(testing::RowsAsText(window->ClientDataSet1, {"ID", "JCSL"}), QStringList({"S1|6", "|6"}));
        window->close();
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(TestFormCX_TZ)
#include "tst_formcx_tz.moc"
