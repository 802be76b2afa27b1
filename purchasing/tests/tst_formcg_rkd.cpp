// The purchase receipt and return windows driven offscreen through their controls on both database
// kinds: a new document, goods by barcode, save, reopened by the document opener, deleted.
#include "purchasing/forms/FormCG_RKD.h"

#include "core/DocumentOpener.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "purchasing/PurchasingModule.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QPushButton>
#include <QDateEdit>
#include <QToolButton>
#include <QtTest>

namespace {

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class TestFormCG_RKD : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterPurchasing(); }

    void enterSaveReopenDelete_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("table");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "receipt")) << kind << "TFormCG_RKD" << "RKD";
            QTest::newRow(qPrintable(prefix + "return")) << kind << "TFormCG_THD" << "THD";
        }
    }
    void enterSaveReopenDelete()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, windowClass);
        QFETCH(QString, table);
        testing::AccountSet set(kind);
        PriceDecimals = 2;
        set.insert("GG_PZ", {{"ShortName", table}, {"FullName", table == "RKD" ? "采购入库单" : "采购退货单"}});
        set.insert("BM_WLDW", {{"BM", "S1"}, {"MC", "甲供货商"}, {"DWLX", 1}, {"QY_FLAG", "T"}, {"LLBM", "01"}});
        DefaultSettlement = "01";
        set.connection().exec("delete from BM_JSFS");
        set.insert("BM_JSFS", {{"BM", "01"}, {"MC", "现金"}, {"LX", 0}, {"QY_FLAG", "T"}});
        set.insert("BM_SP", {{"BM", "G1"}, {"TM", "690001"}, {"MC", "可乐"}, {"QY_FLAG", "T"}, {"GZJ", 2.5}, {"JJ", 2}});

        std::unique_ptr<TFormCG_RKD> window(qobject_cast<TFormCG_RKD *>(ShowChildWindow(windowClass)));
        QVERIFY(window);
        window->show();
        window->tbADD->click();
        const QString id = window->Edit_ID->text();
        QVERIFY(!id.isEmpty());

        typeInto(window->DBEdit_DW, "nothing");
        QCOMPARE(set.ui().texts().value(0), QString("无符合条件的供货商！"));
        typeInto(window->DBEdit_DW, "S1");
        QCOMPARE(window->DBEdit_DWMC->text(), QString("甲供货商"));
        window->CheckBox_AddUp->setChecked(true);
        typeInto(window->Edit_Codebar, "690001");
        typeInto(window->Edit_Codebar, "690001");
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 2.0);
        QCOMPARE(window->DBEdit_HJ->text(), QString("5.00"));
        typeInto(window->DBEdit_XF, "3");
        QCOMPARE(window->DBEdit_YF->text(), QString("5.00"));

        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        QCOMPARE(set.scalar("select WJS from " + table + "_ZB where ID=:ID", {{"ID", id}}).toDouble(), 2.0);
        QCOMPARE(set.scalar("select ZY from " + table + "_ZB where ID=:ID", {{"ID", id}}).toString(),
                 QString(table == "RKD" ? "采购入库[可乐]" : "采购退货[可乐]"));
        QCOMPARE(set.scalar("select SL from " + table + "_MX where ID=:ID and XH=1", {{"ID", id}}).toDouble(), 2.0);
        QCOMPARE(set.scalar("select JSJE from " + table + "_JS where ID=:ID and BM='01'", {{"ID", id}}).toDouble(), 3.0);

        window->Edit_ID->setText(QString());
        OpenDocument(table + "_ZB", id);
        QCOMPARE(window->Edit_ID->text(), id);
        QCOMPARE(window->DBEdit_DWMC->text(), QString("甲供货商"));
        QCOMPARE(window->SQL_MX.recordCount(), 1);

        // Approval runs the kind's posting hook (a stand-in here) in the approval frame.
        set.ui().clear();
        SetPostingHook(table, {});
        window->btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"该功能尚未提供。"});
        int posted = 0;
        SetPostingHook(table, [&](db::Connection &, bool approving) { return posted += approving ? 1 : -1, true; });
        set.ui().clear();
        window->btOK->click();
        window->tbDelete->click();
        QCOMPARE(set.ui().texts(), (QStringList{"审核通过成功！", "该单已审核通过，不能删除！"}));
        QCOMPARE(set.scalar("select SH from " + table + "_ZB where ID=:ID", {{"ID", id}}).toString(), QString("T"));
        QVERIFY(!window->Edit_Codebar->isEnabled());
        set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(posted, 0);
        SetPostingHook(table, {});

        set.ui().clear();
        set.ui().answer(ui::Answer::Yes);
        window->tbDelete->click();
        QCOMPARE(set.ui().texts(), (QStringList{"您确信要删除该单吗?", "删除成功！"}));
        QCOMPARE(set.scalar("select count(*) from " + table + "_ZB").toInt(), 0);
        QCOMPARE(set.scalar("select count(*) from " + table + "_MX").toInt(), 0);
    }
};

QTEST_MAIN(TestFormCG_RKD)
#include "tst_formcg_rkd.moc"
