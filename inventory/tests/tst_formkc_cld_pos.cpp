// The counter's pack split window driven offscreen through its controls, opened on a sale line:
// the parts shown, its focus keys, the split quantity typed and refused, approval handing the codes back and
// closing the window; a pack without stock or definition; closing without approval.
#include "inventory/forms/FormKC_CLD_POS.h"
#include "masterdata/tests/WindowDriving.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "inventory/forms/InventoryModule.h"
#include "inventory/tests/StockWindowDriving.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

using stockwindows::typeInto;

// The pack P1 (12 bottles A at 100 %) with 5 in stock at 24.00 in the store 0101, and a sale of its
// cashier section 010101 standing on a line of P1.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal), sale(&set.connection()), saleLines(&set.connection())
    {
        QtyDecimals = 2;
        PriceDecimals = 2;
        AllowNegativeStock = false;
        AttributeCaptions = {"颜色", "规格", "", ""};
        set.insert("BM_SP", {{"BM", "P1"}, {"MC", "整箱可乐"}, {"LB", "01"}, {"JJ", 20}, {"JLDW", "箱"}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "A"}, {"MC", "可乐"}, {"LB", "01"}, {"JJ", 2}, {"QY_FLAG", "T"}});
        set.insert("SP_SPLIT", {{"SPBM", "P1"}, {"SPLIT_SPBM", "A"}, {"SPMC", "可乐"}, {"JLDW", "瓶"}, {"SPLIT_NUM", 12}, {"CBBL", 100}});
        set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "010101"}, {"CKMC", "一号仓"}, {"SPBM", "P1"}, {"KCSL", 5}, {"KYSL", 5},
                                {"KCJE", 120}, {"CBJJ", 24}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
        QVERIFY(sale.open("select * from XSD_ZB where ID='S1'"));
        QVERIFY(sale.append());
        sale["ID"].setValue("S1");
        sale["BMBM"].setValue("010101");
        QVERIFY(sale.post());
        QVERIFY(saleLines.open("select * from XSD_MX where ID='S1'"));
        QVERIFY(saleLines.append());
        saleLines["SPBM"].setValue("P1");
        QVERIFY(saleLines.post());
    }
    testing::AccountSet set;
    db::Dataset sale, saleLines;
};

} // namespace

class TestFormKC_CLD_POS : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterInventory(); }

    void splitOnASaleLine_data() { testing::addKindRows(); }
    void splitOnASaleLine()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        TFormKC_CLD_POS window(nullptr, f.sale, f.saleLines);
        windowtests::showActive(window);
        QCOMPARE(window.windowTitle(), QString("拆零单"));
        QCOMPARE(window.DBEdit_BM->text(), QString("P1"));
        QCOMPARE(window.DBEdit_MC->text(), QString("整箱可乐"));
        QCOMPARE(window.SQL_ZB["BMBM"].asString(), QString("0101")); // the section's stock department
        QCOMPARE(window.SQL_ZB["CKBM"].asString(), QString("010101"));
        QCOMPARE(window.SQL_MX.recordCount(), 1);
        QCOMPARE(window.SQL_MX["SL"].asFloat(), 12.0);
        QCOMPARE(window.SQL_MX["DJ"].asFloat(), 2.0);
        // The counter's own keys: 202 the split quantity, 201 the pack goods (shipped Alt+L, Alt+G).
        QTest::keyClick(window.focusWidget(), Qt::Key_L, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), window.DBEdit_SL);
        QTest::keyClick(window.focusWidget(), Qt::Key_G, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), window.DBEdit_BM);
        QTest::keyClick(window.focusWidget(), Qt::Key_R, Qt::AltModifier); // 102, a key of scope CLD_POS only
        QVERIFY(window.DateTimePicker_RQ->hasFocus());
        set.ui().clear();
        typeInto(window.DBEdit_SL, "0");
        QCOMPARE(set.ui().texts(), QStringList{"拆零数量必须大于零！"});
        QCOMPARE(window.DBEdit_SL->text(), QString("1"));
        typeInto(window.DBEdit_SL, "2");
        QCOMPARE(window.SQL_ZB["JE"].asFloat(), 48.0);
        QCOMPARE(window.SQL_MX["SL"].asFloat(), 24.0);
        QCOMPARE(window.DBGridEh1->footerText(window.DBGridEh1->columnOf("SL")).trimmed(), QString("24.00"));
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(window, "FormKC_CLD_POS")); // for the record
        set.ui().clear();
        window.btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        QVERIFY(!window.isVisible()); // closed itself
        QCOMPARE(window.result().packGoods, QString("P1"));
        QCOMPARE(window.result().firstPartGoods, QString("A"));
        QCOMPARE(set.scalar("select KCSL from KC_KCDTB where SPBM='P1'").toDouble(), 3.0);
        QCOMPARE(set.scalar("select KCSL from KC_KCDTB where SPBM='A' and CKBM='010101'").toDouble(), 24.0);
        QCOMPARE(set.scalar("select KCJE from KC_KCDTB where SPBM='A' and CKBM='010101'").toDouble(), 48.0);
    }

    // The refusals of the pack, and closing without approval: no codes, nothing stored.
    void packRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("no stock") << "update KC_KCDTB set KYSL=0" << QStringList{"该商品可用库存数量为零！"};
        QTest::newRow("no definition") << "delete from SP_SPLIT" << QStringList{"该商品无拆零信息！"};
    }
    void packRefused()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, texts);
        Fixture f(db::SQLite);
        testing::AccountSet &set = f.set;
        AllowNegativeStock = true; // shown in the lookup, still refused without available stock
        QVERIFY(set.connection().exec(change));
        set.ui().clear();
        TFormKC_CLD_POS window(nullptr, f.sale, f.saleLines);
        windowtests::showActive(window);
        QCOMPARE(set.ui().texts(), texts);
        QCOMPARE(window.SQL_MX.recordCount(), 0);
        set.ui().clear();
        window.tbSave->click();
        QVERIFY2(!set.ui().texts().isEmpty() && set.ui().texts().first() != "保存成功！", qPrintable(set.ui().texts().join('|')));
        set.ui().answer(ui::Answer::Yes); // the close question
        window.close();
        QVERIFY(window.result().packGoods.isEmpty() && window.result().firstPartGoods.isEmpty());
        QCOMPARE(set.scalar("select count(*) from CLD_ZB").toInt(), 0);
        QVERIFY(FindPicker(CounterPackSplitWindow));
    }
};

QTEST_MAIN(TestFormKC_CLD_POS)
#include "tst_formkc_cld_pos.moc"
