// The cost difference adjustment window driven offscreen through its controls on both database
// kinds: the fill on the department's one warehouse, another department's warehouse replacing the
// lines, one with several warehouses clearing them, save, print, approval, reopening and the
// refused reversal of a vouchered document.
#include "inventory/forms/FormKC_TZD.h"

#include "core/DocumentOpener.h"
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
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

using stockwindows::choose;

// A formal set with the stores 03 (one warehouse 0301) and 04 (one warehouse 0401); in 0301 the
// goods G1 and G2 hold values without quantities, G3 holds goods; in 0401 G1 holds 9.00.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        CurrentOperatorDept = "03";
        CurrentOperatorCode = "E1";
        for (const char *dept : {"03", "04"}) {
            set.insert("BM_BM", {{"BM", dept}, {"MC", QString(QString(dept) + "店")}, {"LX", "门店"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
            set.insert("BM_CK", {{"BM", QString(QString(dept) + "01")}, {"MC", QString(QString(dept) + "仓")}, {"BMBM", dept}, {"QY_FLAG", "T"}});
        }
        set.insert("BM_YG", {{"BM", "E1"}, {"MC", "张三"}, {"BMBM", "03"}, {"QY_FLAG", "T"}});
        for (const char *goods : {"G1", "G2", "G3"})
            set.insert("BM_SP", {{"BM", goods}, {"MC", QString(QString("商品") + goods)}, {"LB", "01"}, {"QY_FLAG", "T"}});
        stock("03", "0301", "G1", 0, 0.37);
        stock("03", "0301", "G2", 0, -1.20);
        stock("03", "0301", "G3", 2, 5);
        stock("04", "0401", "G1", 0, 9);
        // The shipped format previews; the test prints straight to the captured output.
        QVERIFY(set.connection().exec("update GG_PZ set Preview='F' where ShortName='TZD'"));
    }
    void stock(const char *dept, const char *warehouse, const char *goods, double quantity, double value)
    {
        set.insert("KC_KCDTB", {{"BMBM", dept}, {"CKBM", warehouse}, {"CKMC", "仓"}, {"SPBM", goods}, {"KCSL", quantity},
                                {"KYSL", quantity}, {"KCJE", value}, {"CBJJ", 1.5}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
    }
    double value(const char *warehouse, const char *goods)
    {
        return set.scalar("select KCJE from KC_KCDTB where CKBM=:c and SPBM=:s", {{"c", warehouse}, {"s", goods}}).toDouble();
    }
    testing::AccountSet set;
};

QStringList lineGoods(TFormKC_TZD &window)
{
    QStringList goods;
    for (int row = 0; row < window.SQL_MX.recordCount(); ++row)
        goods << window.DBGridEh1->model()->index(row, window.DBGridEh1->columnOf("SPBM")).data().toString();
    return goods;
}

} // namespace

class TestFormKC_TZD : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterInventory(); }

    void adjustment_data() { testing::addKindRows(); }
    void adjustment()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        std::unique_ptr<TFormKC_TZD> window(qobject_cast<TFormKC_TZD *>(ShowChildWindow("TFormKC_TZD")));
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QString("库存成本差额调整单"));
        window->show();
        window->tbADD->click();
        const QString id = window->Edit_ID->text();
        QCOMPARE(window->DBLookupComboboxEh_CK->currentData().toString(), QString("0301")); // the one warehouse
        QCOMPARE(lineGoods(*window), QStringList({"G1", "G2"}));
        QVERIFY(window->DBGridEh1->isReadOnly());
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JE")).trimmed(), QString("-0.83"));

        choose(window->DBLookupComboboxEh_BM, "04");
        QCOMPARE(lineGoods(*window), QStringList({"G1"}));
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JE")).trimmed(), QString("9.00"));
        choose(window->DBLookupComboboxEh_BM, "0101"); // two warehouses: the operator chooses
        QCOMPARE(window->DBLookupComboboxEh_CK->currentData().toString(), QString());
        QVERIFY(window->SQL_MX.isEmpty());
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"请先填写[仓库]！"});
        choose(window->DBLookupComboboxEh_CK, "010101");
        QVERIFY(window->SQL_MX.isEmpty());
        choose(window->DBLookupComboboxEh_JBR, "E1");
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"还没有填商品明细呢！"});

        choose(window->DBLookupComboboxEh_BM, "03");
        choose(window->DBLookupComboboxEh_JBR, "E1");
        QCOMPARE(lineGoods(*window), QStringList({"G1", "G2"}));
        const testing::PrintedPage page = testing::PrintFirstPage(window->tbPrint, set.ui()); // saves first
        QVERIFY2(page.printed, qPrintable(page.text));
        QVERIFY2(page.text.contains("库存成本差额调整单") && page.text.contains("商品G2") && page.text.contains("-1.20"), qPrintable(page.text));
        QCOMPARE(set.scalar("select ZJE from TZD_ZB where ID=:ID", {{"ID", id}}).toDouble(), -0.83);

        set.ui().clear();
        window->btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        QCOMPARE(f.value("0301", "G1"), 0.0);
        QCOMPARE(f.value("0301", "G2"), 0.0);
        QCOMPARE(f.value("0301", "G3"), 5.0);
        QCOMPARE(set.scalar("select KCSL from KC_KCDTB where CKBM='0301' and SPBM='G3'").toDouble(), 2.0);

        // Reopened, the stored lines and total show although the rows have no leftovers now.
        window->tbADD->click();
        QVERIFY(window->SQL_MX.isEmpty()); // 0301 has nothing left
        OpenDocument("TZD_ZB", id);
        QCOMPARE(window->Edit_ID->text(), id);
        QCOMPARE(lineGoods(*window), QStringList({"G1", "G2"}));
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JE")).trimmed(), QString("-0.83"));
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormKC_TZD")); // for the record

        QVERIFY(set.connection().exec("update TZD_ZB set PZH='记-3' where ID=:ID", {{"ID", id}}));
        window->SQL_ZB.requery();
        set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"该单已记帐，取消审核前，请先反记帐(编制)！"});
        QVERIFY(set.connection().exec("update TZD_ZB set PZH=null where ID=:ID", {{"ID", id}}));
        window->SQL_ZB.requery();
        set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(f.value("0301", "G1"), 0.37);
        QCOMPARE(f.value("0301", "G2"), -1.2);
        QCOMPARE(f.value("0401", "G1"), 9.0);
    }
};

QTEST_MAIN(TestFormKC_TZD)
#include "tst_formkc_tzd.moc"
