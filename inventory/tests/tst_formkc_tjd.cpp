// The price adjustment window driven offscreen through its controls on both database kinds: goods
// by code and by extra barcode, the markup generator and its refusals, extraction by category,
// save with the validity period, print, approval without and with the right, and what the sale
// side's price lookup sees before and after a reversal.
#include "inventory/forms/FormKC_TJD.h"
#include "masterdata/tests/WindowDriving.h"

#include "core/DataModule.h"
#include "core/LineArithmetic.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "inventory/forms/InventoryModule.h"
#include "inventory/tests/StockWindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/PrintedPage.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

namespace {

using stockwindows::choose;
using stockwindows::typeInto;

// Categories 07 with 0701 and 0702; goods G1 (purchase 8.00, retail 12) and G2 (3.33, extra barcode
// EXTRA1) allow discounts, G3 does not.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        PriceDecimals = 2;
        const auto goods = [&](const char *code, const char *category, double purchase, const char *discounts) {
            set.insert("BM_SP", {{"BM", code}, {"MC", QString(QString("商品") + code)}, {"JP", code}, {"LB", category}, {"JJ", purchase},
                                 {"PFJ", 11}, {"LSJ", 12}, {"HYJ", 11.5}, {"QY_FLAG", "T"}, {"DZ_FLAG", discounts}});
        };
        set.insert("BM_SPLB", {{"BM", "07"}, {"MC", "饮料"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
        set.insert("BM_SPLB", {{"BM", "0701"}, {"MC", "碳酸饮料"}, {"FL", "07"}, {"CC", 1}, {"QY_FLAG", "T"}});
        set.insert("BM_SPLB", {{"BM", "0702"}, {"MC", "果汁"}, {"FL", "07"}, {"CC", 1}, {"QY_FLAG", "T"}});
        goods("G1", "0701", 8, "T");
        goods("G2", "0702", 3.33, "T");
        goods("G3", "0701", 5, "F");
        set.insert("SP_YPDM", {{"SPBM", "G2"}, {"SPTM", "EXTRA1"}});
        set.insert("BM_YG", {{"BM", "E1"}, {"MC", "张三"}, {"BMBM", "0101"}, {"QY_FLAG", "T"}});
        // The shipped format previews; the test prints straight to the captured output.
        QVERIFY(set.connection().exec("update GG_PZ set Preview='F' where ShortName='TJD'"));
    }
    testing::AccountSet set;
};

QStringList column(TFormKC_TJD &window, const char *field)
{
    QStringList values;
    for (int row = 0; row < window.SQL_MX.recordCount(); ++row)
        values << window.DBGridEh1->model()->index(row, window.DBGridEh1->columnOf(field)).data().toString().trimmed();
    return values;
}

} // namespace

class TestFormKC_TJD : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterInventory(); }

    void promotion_data() { testing::addKindRows(); }
    void promotion()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        std::unique_ptr<TFormKC_TJD> window(qobject_cast<TFormKC_TJD *>(ShowChildWindow("TFormKC_TJD")));
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("调价(促销)单"));
        windowtests::showActive(*window);
        window->tbADD->click();
        const QString id = window->Edit_ID->text();
        const QDate today = window->DateTimePicker_RQ->date();
        QCOMPARE(window->DateTimePicker11->date(), today);
        QCOMPARE(window->DateTimePicker21->date(), today.addDays(30));
        QCOMPARE(window->DateTimePicker12->time(), QTime(0, 0));
        QCOMPARE(window->DateTimePicker22->time(), QTime(23, 59));
        QCOMPARE(window->ComboBox_ZK->currentText(), QString("零售价生成幅度"));
        QCOMPARE(window->DBLookupComboboxEh_LB->currentData().toString(), QString("%"));
        choose(window->DBLookupComboboxEh_BM, "%");
        QCOMPARE(window->SQL_ZB["BMMC"].asString(), QString("全部"));
        choose(window->DBLookupComboboxEh_JBR, "E1");

        windowtests::typeIntoCell(window->DBGridEh1, "SPBM", "G1");
        typeInto(window->Edit_Codebar, "EXTRA1");
        QCOMPARE(column(*window, "SPBM"), QStringList({"G1", "G2"}));
        QVERIFY(window->Edit_Codebar->text().isEmpty());

        set.ui().clear();
        window->BitBtn2->click();
        typeInto(window->Edit_ZK, "x");
        window->BitBtn2->click();
        QCOMPARE(set.ui().texts(), QStringList({"请先填写[零售价生成幅度]！", "[零售价生成幅度]不是合法的小数！"}));
        typeInto(window->Edit_ZK, "25");
        window->BitBtn2->click();
        window->SQL_MX.first();
        QCOMPARE(window->SQL_MX["LSJ"].asFloat(), 10.0);
        QCOMPARE(window->SQL_MX["PFJ"].asFloat(), 11.0);
        QCOMPARE(window->SQL_MX["HYJ"].asFloat(), 11.5);
        window->SQL_MX.last();
        QCOMPARE(window->SQL_MX["LSJ"].asFloat(), 4.16); // 3.33 x 1.25 = 4.1625
        QCOMPARE(window->SQL_MX["LSJ_OLD"].asFloat(), 12.0);

        // Extraction of the category 0701: refused by No, then G1 added once more (G3 no discounts).
        choose(window->DBLookupComboboxEh_LB, "0701");
        set.ui().clear();
        window->BitBtn1->click();
        QCOMPARE(set.ui().texts(), QStringList{"您确信要提取选中类别中的全部商品吗?"});
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        set.ui().answer(ui::Answer::Yes);
        window->BitBtn1->click();
        QCOMPARE(column(*window, "SPBM"), QStringList({"G1", "G2", "G1"}));

        // Without the right "OK" the document is saved and stays unapproved.
        set.loginEmployee("E1", "张三", "01", {}, "'TJD1','TJD2','TJD5'", {}, {});
        set.ui().clear();
        window->btOK->click();
        QCOMPARE(set.ui().texts().size(), 1);
        QVERIFY2(set.ui().texts().first().contains("审核权"), qPrintable(set.ui().texts().first()));
        QCOMPARE(set.scalar("select SH from TJD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("F"));
        QCOMPARE(set.scalar("select count(*) from TJD_MX where ID=:ID", {{"ID", id}}).toInt(), 3);
        QCOMPARE(set.scalar("select BMMC from TJD_ZB where ID=:ID", {{"ID", id}}).toString(), QString("全部"));
        set.loginAdmin();

        const testing::PrintedPage page = testing::PrintFirstPage(window->tbPrint, set.ui());
        QVERIFY2(page.printed, qPrintable(page.text));
        QVERIFY2(page.text.startsWith("调价单|") && page.text.contains("G1|商品G1||8.00|11.00|11.00|12.00|10.00|") && page.text.contains("G2|商品G2||3.33|"), qPrintable(page.text));

        set.ui().clear();
        window->btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        QVERIFY(!window->BitBtn1->isEnabled() && !window->DateTimePicker21->isEnabled());
        QCOMPARE(PromotionPrice("0101", "G1", "LSJ", today, set.connection()), 10.0);
        QCOMPARE(PromotionPrice("0101", "G1", "LSJ", today.addDays(30), set.connection()), 10.0);
        QCOMPARE(PromotionPrice("0101", "G1", "LSJ", today.addDays(31), set.connection()), 0.0);
        QCOMPARE(ProductFieldValue("LSJ", "G1", set.connection()), 12.0);
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormKC_TJD")); // for the record

        set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(PromotionPrice("0101", "G1", "LSJ", today, set.connection()), 0.0);
    }
};

QTEST_MAIN(TestFormKC_TJD)
#include "tst_formkc_tjd.moc"
