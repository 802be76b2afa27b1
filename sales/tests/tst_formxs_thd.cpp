// The sales return window driven offscreen through its controls on both database kinds: a new
// return's customer typed, goods scanned, a delivery copied in and the save; the rights that shape
// the window; an approved return.
#include "sales/forms/FormXS_THD.h"

#include "core/DocumentOpener.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/grid/DataGrid.h"
#include "sales/SalesReturn.h"
#include "sales/forms/SalesModule.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QtTest>

namespace {

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// A formal set with the department D1 (one warehouse C1) the operator works in, a walk-in
// customer K1, a member M1 reached by part of its phone number (no discount of its own, member
// prices), goods G1 and a delivery S1 of 2 x G1 to M1.
void prepare(testing::AccountSet &set)
{
    set.insert("BM_BM", {{"BM", "D1"}, {"MC", "一部"}, {"FL", "0"}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "C1"}, {"MC", "一库"}, {"BMBM", "D1"}, {"QY_FLAG", "T"}});
    set.insert("BM_YG", {{"BM", "E1"}, {"MC", "小王"}, {"BMBM", "D1"}, {"QY_FLAG", "T"}});
    set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "散客"}, {"DWLX", 4}, {"QY_FLAG", "T"}, {"XYTS", 7}});
    set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "会员甲"}, {"DWLX", 3}, {"DH", "0571-88123456"}, {"SYZK", 0}, {"SYJG", "会员价"},
                           {"LLBM", "D1"}, {"LLR", "E1"}, {"XYTS", 7}, {"YINFYE", 12.5}, {"QY_FLAG", "T"}});
    set.insert("BM_SP", {{"BM", "G1"}, {"TM", "6901"}, {"MC", "毛巾"}, {"JP", "MJ"}, {"LB", "01"}, {"JLDW", "条"}, {"RT", 0}, {"JJ", 6},
                         {"LSJ", 10}, {"HYJ", 9}, {"QY_FLAG", "T"}, {"DZ_FLAG", "T"}, {"JF_FLAG", "T"}, {"ZP_FLAG", "F"}, {"KB_FLAG", "F"}});
    set.insert("XSD_ZB", {{"ID", "S1"}, {"DWBM", "M1"}, {"DWMC", "会员甲"}, {"BMBM", "D1"}, {"BMMC", "一部"}, {"JBRBM", "E1"},
                          {"JBRMC", "小王"}, {"SH", "T"}});
    set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "毛巾"}, {"SL", 2}, {"DJ", 8}, {"JE", 16}, {"HJ", 16},
                          {"CBJJ", 5.5}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"ZP", "F"}, {"DZ", "T"}, {"JF", "T"}});
    DefaultSettlement = "01";
    DefaultCustomer = "K1";
    CurrentOperatorDept = "D1";
    ServerToday = QDate::currentDate();
}

QPointer<TFormXS_THD> openWindow()
{
    QPointer<TFormXS_THD> window = qobject_cast<TFormXS_THD *>(ShowChildWindow("TFormXS_THD"));
    if (window) {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qWarning("the return window did not become active");
    }
    return window;
}

void load(TFormXS_THD &window, const QString &id)
{
    typeInto(window.Edit_ID, id);
}

struct WindowCloser {
    QPointer<TFormXS_THD> &window;
    ~WindowCloser() { delete window.data(); }
};

QString stored(testing::AccountSet &set, const QString &sql)
{
    return set.scalar(sql).toString();
}

} // namespace

class TestFormXS_THD : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSales(); }

    // A new return: the walk-in customer with a term of 30 days; a text that finds nobody empties
    // the customer and leaves the operator's department and handler, and the save asks for the
    // customer; part of a phone finds the member at member prices; one barcode three times adds up;
    // a delivery copied in follows; the save stores all three tables with the due date.
    void newReturn_data() { testing::addKindRows(); }
    void newReturn()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        QStringList asked;
        RegisterPicker(ReferenceDocChooser, [&](QWidget *, const ReferenceDocQuery &query) -> std::optional<ReferenceDocChoice> {
            asked << query.headerTable + "/" + query.department;
            return ReferenceDocChoice{"S1"};
        });
        QPointer<TFormXS_THD> window = openWindow();
        WindowCloser closer{window};
        QVERIFY(window);

        window->tbADD->click();
        const QString id = window->Edit_ID->text();
        QVERIFY(window->headerOpen() && !id.isEmpty());
        db::Dataset &header = window->SQL_ZB;
        QCOMPARE(header["DWMC"].asString(), QString("散客"));
        QCOMPARE(header["FKQX"].asInteger(), 30);
        QCOMPARE(window->DBComboBox_FKQX->currentText(), QString("30"));
        QCOMPARE(header["LX"].asString(), QString("零售"));
        QCOMPARE(window->DBEdit_JSFSMC->text(), QString("现金"));

        typeInto(window->DBEdit_DWBM, "%"); // taken literally: no partner holds it
        QCOMPARE(set.ui().lastText(), QString("无符合条件的客户！"));
        QCOMPARE(header["DWBM"].asString(), QString());
        QCOMPARE(header["BMBM"].asString(), QString("D1"));
        QCOMPARE(header["JBRMC"].asString(), CurrentOperatorName);
        window->tbSave->click();
        QCOMPARE(set.ui().lastText(), QString("请先填写[客户]！"));

        typeInto(window->DBEdit_DWBM, "88123");
        QCOMPARE(header["DWBM"].asString(), QString("M1"));
        QCOMPARE(header["JBRMC"].asString(), QString("小王"));
        QCOMPARE(header["FKQX"].asInteger(), 30);
        QCOMPARE(window->state().headerDiscount, 100.0);
        QCOMPARE(window->state().priceColumn, QString("HYJ"));
        QCOMPARE(window->stYINFYE->text(), QString("12.50"));

        window->CheckBox_AddUp->setChecked(true);
        for (int scan = 0; scan < 3; ++scan)
            typeInto(window->Edit_Codebar, "6901");
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 3.0);
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 9.0);
        QCOMPARE(window->SQL_MX["CBJJ"].asFloat(), 6.0);
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("C1"));
        typeInto(window->Edit_Codebar, "02"); // a settlement method's code
        QCOMPARE(header["JSFSBM"].asString(), QString("02"));
        QCOMPARE(window->DBEdit_JSFSMC->text(), QString("银行卡"));
        QCOMPARE(window->SQL_MX.recordCount(), 1);

        window->tbCK->click();
        QCOMPARE(asked, QStringList{"XSD_ZB/D1"});
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        window->SQL_MX.last();
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 2.0);
        QCOMPARE(window->SQL_MX["CBJJ"].asFloat(), 5.5);
        QCOMPARE(header["ZHJ"].asFloat(), 43.0);
        QCOMPARE(window->DBEdit_YJS->text(), QString("43.00"));

        typeInto(window->DBEdit_XJS, "50");
        window->tbSave->click();
        QCOMPARE(set.ui().lastText(), PaidNowAboveDue);
        typeInto(window->DBEdit_XJS, "40");
        set.ui().clear();
        window->tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        const QString number = window->Edit_ID->text();
        QCOMPARE(stored(set, QString("select count(*) from XTD_MX where ID='%1'").arg(number)), QString("2"));
        QCOMPARE(set.scalar(QString("select JSJE from XTD_JS where ID='%1' and BM='02'").arg(number)).toDouble(), 40.0);
        QCOMPARE(set.scalar(QString("select WJS from XTD_ZB where ID='%1'").arg(number)).toDouble(), 3.0);
        QCOMPARE(set.scalar(QString("select FKQZ from XTD_ZB where ID='%1'").arg(number)).toDate(), QDate::currentDate().addDays(30));
        if (kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormXS_THD")); // for the record
        RegisterPicker(ReferenceDocChooser, {});
    }

    // Without SJTZ the twelve price columns are read-only and the last-price box is hidden; without
    // JETJ the deduction is locked; another maker's return needs SEE_ALL_DJ.
    void rights_data() { testing::addKindRows(); }
    void rights()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        set.insert("XTD_ZB", {{"ID", "R1"}, {"ZDR", "李四"}, {"SH", "F"}, {"DWBM", "K1"}, {"BMBM", "D1"}});
        set.insert("XTD_ZB", {{"ID", "R2"}, {"ZDR", "张三"}, {"SH", "F"}, {"DWBM", "K1"}, {"BMBM", "D1"}});
        set.loginEmployee("E1", "李四", "11", {}, "'XTD1','XTD2'", {}, "'HY_SG','CanUsePFJ'");
        QPointer<TFormXS_THD> window = openWindow();
        WindowCloser closer{window};
        load(*window, "R1");
        QVERIFY(window->headerOpen());
        QVERIFY(window->CheckBox_Price->isHidden());
        QVERIFY(window->DBEdit_TJE->isReadOnly());
        const QStringList priced{"YJ", "YJ_HS", "ZK", "DJ", "DJ_HS", "JE", "RT", "SE", "HJ", "ZP", "DZ", "JF"};
        for (const QString &field : priced)
            QVERIFY2(window->DBGridEh1->isColumnReadOnly(window->DBGridEh1->columnOf(field)), qPrintable(field));
        QVERIFY(!window->DBGridEh1->isColumnReadOnly(window->DBGridEh1->columnOf("SL")));

        load(*window, "R2");
        QCOMPARE(set.ui().lastText().section(QRegularExpression("[\r\n]"), 0, 0), QString("对不起，您没有[查看他人单据]！"));
        QVERIFY(!window->headerOpen());
        QCOMPARE(window->Edit_ID->text(), QString());
    }

    // An approved return: no delete; 取消审核(&Q) takes the goods out again and the payable back,
    // 审核通过(&T) posts it once more; a return settled later is refused its reversal. An approved
    // return closes without asking.
    void approvedReturn_data() { testing::addKindRows(); }
    void approvedReturn()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        for (auto [id, settled] : {std::pair{"R1", 0}, std::pair{"R2", 5}})
            set.insert("XTD_ZB", {{"ID", id}, {"ZDR", "管理员"}, {"SH", "T"}, {"DWBM", "K1"}, {"BMBM", "D1"}, {"JBRBM", "E1"},
                                  {"JSFSBM", "01"}, {"FKQX", 30}, {"ZHJ", 9}, {"YJS", 9}, {"XJS", 0}, {"EJS", settled}, {"WJS", 9}});
        set.insert("XTD_MX", {{"ID", "R1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 1}, {"XSCB", 6}, {"CKBM", "C1"}, {"CKMC", "一库"}});
        set.insert("KC_KCDTB", {{"BMBM", "D1"}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"SPBM", "G1"}, {"KCSL", 1}, {"KYSL", 1}, {"KCJE", 6}});
        QPointer<TFormXS_THD> window = openWindow();
        WindowCloser closer{window};
        load(*window, "R1");
        QVERIFY(window->approved());
        QVERIFY(window->btNotOK->isEnabled() && !window->btOK->isEnabled());
        window->tbDelete->click();
        QCOMPARE(set.ui().lastText(), QString("该单已审核通过，不能删除！"));

        window->btNotOK->click();
        QCOMPARE(set.ui().lastText(), QString("取消审核成功！"));
        QVERIFY(!window->approved() && window->btOK->isEnabled());
        QCOMPARE(stored(set, "select SH from XTD_ZB where ID='R1'"), QString("F"));
        QCOMPARE(set.scalar("select KCSL from KC_KCDTB").toDouble(), 0.0);
        QCOMPARE(set.scalar("select YINFYE from BM_WLDW where BM='K1'").toDouble(), -9.0);

        window->btOK->click();
        QCOMPARE(set.ui().lastText(), QString("审核通过成功！"));
        QVERIFY(window->approved() && window->btNotOK->isEnabled());
        QCOMPARE(stored(set, "select SH from XTD_ZB where ID='R1'"), QString("T"));
        QCOMPARE(set.scalar("select KCSL from KC_KCDTB").toDouble(), 1.0);
        QCOMPARE(set.scalar("select YINFYE from BM_WLDW where BM='K1'").toDouble(), 0.0);

        load(*window, "R2");
        window->btNotOK->click();
        QCOMPARE(set.ui().lastText(), QString("该单已有其它相关结算记录，不能取消审核！"));
        QCOMPARE(stored(set, "select SH from XTD_ZB where ID='R2'"), QString("T"));

        load(*window, "R1");
        set.ui().clear();
        window->SQL_ZB.edit();
        window->SQL_ZB["BZ"].setValue("x");
        window->SQL_ZB.post();
        QVERIFY(window->close());
        QVERIFY(set.ui().texts().isEmpty());
        QCOMPARE(DefaultIni->readString(ReturnKind, "LX"), QString("零售"));
    }
};

QTEST_MAIN(TestFormXS_THD)
#include "tst_formxs_thd.moc"
