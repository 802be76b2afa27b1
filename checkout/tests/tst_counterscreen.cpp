// The counter sale screen's 落单, 挂单 and 提单 driven offscreen through its buttons: the sale is
// paid (a stand-in of the payment dialog), posted, the drawer opened, the receipt printed once and
// the next sale started under a new number; a held sale comes back with the recaller as its maker.
#include "CounterFixture.h"

#include "checkout/forms/CheckoutModule.h"
#include "checkout/HeldSales.h"
#include "checkout/forms/FormXS_XSD_POS.h"
#include "core/CashDrawer.h"
#include "core/Passwords.h"
#include "core/Receipts.h"
#include "core/forms/FormOperatorDialogs.h"
#include "members/MemberWindows.h"
#include "platform/devices/RawPort.h"
#include "sales/DeliveryCustomer.h"
#include "sales/SignOff.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace counter;

namespace {

const QString TillDept = "02"; // a store beside the shipped ones

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// A till of department 02 on a formal set selling goods G1 (barcode 6901, 8.85) from its warehouse,
// paid in the shipped cash method, the walk-in customer K1, a receipt format of one copy and the
// [POS] switches QX, DY and DH on.
struct Till {
    explicit Till(int kind) : set(kind, testing::BaseData::Formal)
    {
        useSettings();
        set.insert("BM_YG", {{"BM", "E1"}, {"MC", "小王"}, {"BMBM", TillDept}, {"QY_FLAG", "T"}});
        set.insert("BM_BM", {{"BM", TillDept}, {"MC", "一店"}, {"QY_FLAG", "T"}});
        set.insert("BM_CK", {{"BM", "0101"}, {"MC", "一店仓库"}, {"BMBM", TillDept}, {"QY_FLAG", "T"}});
        set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "散客"}, {"DWLX", 4}, {"QY_FLAG", "T"}, {"YINSYE", 0}, {"YUSYE", 0}});
        set.insert("BM_SP", {{"BM", "G1"}, {"TM", "6901"}, {"MC", "商品一"}, {"JP", "SP1"}, {"LSJ", 8.85}, {"PFJ", 8},
                             {"RT", 0}, {"JJ", 2}, {"QY_FLAG", "T"}, {"DZ_FLAG", "T"}, {"JF_FLAG", "T"}, {"ZP_FLAG", "F"},
                             {"KB_FLAG", "F"}});
        set.insert("KC_KCDTB", {{"BMBM", TillDept}, {"CKBM", "0101"}, {"CKMC", "一店仓库"}, {"SPBM", "G1"}, {"KCSL", 10},
                                {"KYSL", 10}, {"KCJE", 40}, {"CBJJ", 4}});
        addPrintFormat(set, 1);
        DefaultSettlement = "01";
        DefaultCustomer = "K1";
        CurrentOperatorDept = TillDept;
        DrawerPort = "LPT2";
        for (const char *key : {"DH", "QX", "DY"})
            DefaultIni->writeBool("POS", key, true);
        usePaymentStandIn();
    }
    // The screen shown on a new sale of one G1 by salesperson E1.
    std::unique_ptr<TFormXS_XSD_POS> openSale()
    {
        auto screen = std::make_unique<TFormXS_XSD_POS>(nullptr);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen.get()))
            qFatal("the counter sale screen was not shown");
        screen->DBLookupComboboxEh_JBR->setCurrentIndex(screen->DBLookupComboboxEh_JBR->findData("E1"));
        typeInto(screen->Edit_Codebar, "6901");
        return screen;
    }
    testing::AccountSet set;
};

} // namespace

class TestCounterScreenFinish : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterCheckout();
    }

    void finishThroughTheScreen_data() { testing::addKindRows(); }
    void finishThroughTheScreen()
    {
        KV_FETCH_KIND(kind);
        Till till(kind);
        usePaymentStandIn();
        devices::ScriptedPorts ports;
        const auto window = till.openSale();
        TFormXS_XSD_POS &screen = *window;
        const QString id = screen.Edit_ID->text();
        QCOMPARE(screen.SQL_MX.recordCount(), 1);
        NextPayment = QList<Tender>{{"01", 10}};
        screen.btLD->click();
        QCOMPARE(till.set.ui().texts(), QStringList());
        QCOMPARE(till.set.scalar("select SH from XSD_ZB where ID=:id", {{"id", id}}).toString(), QString("T"));
        QCOMPARE(till.set.scalar("select CS from XSD_ZB where ID=:id", {{"id", id}}).toInt(), 1);
        QCOMPARE(till.set.scalar("select KCSL from KC_KCDTB where SPBM='G1'").toDouble(), 9.0);
        QCOMPARE(ports.sent().size(), 2); // the drawer's pulse and one receipt
        QCOMPARE(ports.sent().first().bytes, DrawerPulseBytes({}));
        QVERIFY(screen.Edit_ID->text() != id);
        QCOMPARE(screen.Edit_YS->text(), QString("8.85"));
        QCOMPARE(screen.Edit_ZL->text(), QString("1.15"));
    }

    // On the shipped base data, with 营业员必选 off, a sale in the cashier's department needs no
    // salesperson chosen: logged in as the shipped cashier it is the cashier's, and the
    // administrator's sale takes the cashier as the department's first employee.
    void shippedCashierSells_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("cashierLoggedIn");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "postgresql: ";
            QTest::newRow(qPrintable(prefix + "cashier")) << kind << true;
            QTest::newRow(qPrintable(prefix + "administrator")) << kind << false;
        }
    }
    void shippedCashierSells()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, cashierLoggedIn);
        testing::AccountSet set(kind, testing::BaseData::Demo);
        useSettings();
        const QString cashier = set.scalar("select BM from BM_YG").toString();
        const QString cashierDept = set.scalar("select BMBM from BM_YG").toString();
        const QString goods = set.scalar("select BM from BM_SP order by BM").toString();
        const QString storeDept = set.scalar("select FL from BM_BM where BM=:bm", {{"bm", cashierDept}}).toString();
        set.insert("KC_KCDTB", {{"BMBM", storeDept}, {"CKBM", set.scalar("select min(BM) from BM_CK where BMBM=:d", {{"d", storeDept}})},
                                {"CKMC", "仓库"}, {"SPBM", goods}, {"KCSL", 10}, {"KYSL", 10}, {"KCJE", 20}, {"CBJJ", 2}});
        DefaultCustomer = WalkInCustomerCode; // the walk-in customer, made at the first sale
        DefaultIni->writeBool("POS", "BX", false);
        usePaymentStandIn();
        if (cashierLoggedIn)
            set.loginEmployee(cashier, set.scalar("select MC from BM_YG").toString(), {}, {}, "'XSD1','XSD2','XSD6'");
        CurrentOperatorDept = cashierDept; // the till's department
        auto screen = std::make_unique<TFormXS_XSD_POS>(nullptr);
        screen->show();
        typeInto(screen->Edit_Codebar, set.scalar("select TM from BM_SP where BM=:bm", {{"bm", goods}}).toString());
        QCOMPARE(screen->SQL_MX.recordCount(), 1);
        const QString id = screen->Edit_ID->text();
        NextPayment = QList<Tender>{{"01", 100}};
        screen->btLD->click();
        QVERIFY2(set.ui().texts().isEmpty(), qPrintable(set.ui().texts().join('\n')));
        QCOMPARE(set.scalar("select SH from XSD_ZB where ID=:id", {{"id", id}}).toString(), QString("T"));
        QCOMPARE(set.scalar("select JBRBM from XSD_ZB where ID=:id", {{"id", id}}).toString(), cashier);
    }

    void holdAndRecall_data() { testing::addKindRows(); }
    void holdAndRecall()
    {
        KV_FETCH_KIND(kind);
        Till till(kind);
        const auto window = till.openSale();
        TFormXS_XSD_POS &screen = *window;
        const QString id = screen.Edit_ID->text();
        screen.btGD->click();
        QCOMPARE(till.set.scalar("select SH from XSD_ZB where ID=:id", {{"id", id}}).toString(), QString("F"));
        QVERIFY(screen.Edit_ID->text() != id);
        RegisterPicker(HeldSalesWindow, PickerKey<QString, NoQuery>::Function([id](QWidget *, const NoQuery &) {
                           return std::optional<QString>(id);
                       }));
        screen.btTD->click();
        QCOMPARE(screen.Edit_ID->text(), id);
        QCOMPARE(screen.SQL_MX.recordCount(), 1);
        QCOMPARE(screen.SQL_ZB["ZDR"].asString(), CurrentOperatorName);
        RegisterCheckout();
    }

    // F7 is bound to the manager's sign-off (430): the sale is saved unposted with its checks, the
    // sign-off runs on the stored sale and the sale is read again with its totals recalculated;
    // nothing is posted, where the key once ran 落单. A sale that fails its checks shows the check's
    // message and opens no sign-off.
    void managerDiscountKeyPostsNothing_data() { testing::addKindRows(); }
    void managerDiscountKeyPostsNothing()
    {
        KV_FETCH_KIND(kind);
        Till till(kind);
        QStringList opened;
        RegisterPicker(SignOffWindow, PickerKey<Confirmed, SignOffQuery>::Function([&](QWidget *, const SignOffQuery &query) {
                           opened << query.saleId + ":"
                                         + till.set.scalar("select SH from XSD_ZB where ID=:id", {{"id", query.saleId}}).toString();
                           (void)till.set.connection().exec("update XSD_MX set DJ=8,DJ_HS=8,JE=8,HJ=8 where ID=:id",
                                                            {{"id", query.saleId}});
                           return std::optional<Confirmed>(Confirmed{});
                       }));
        const auto window = till.openSale();
        TFormXS_XSD_POS &screen = *window;
        const QString id = screen.Edit_ID->text();
        NextPayment = QList<Tender>{{"01", 10}};
        PaymentsShown = 0;
        screen.Edit_Codebar->setFocus();
        QTest::keyClick(screen.Edit_Codebar, Qt::Key_F7);
        QCOMPARE(till.set.ui().texts(), QStringList());
        QCOMPARE(opened, QStringList{id + ":F"});
        QCOMPARE(PaymentsShown, 0);
        QCOMPARE(screen.Edit_ID->text(), id);
        QVERIFY(!screen.posted());
        QCOMPARE(screen.SQL_MX["DJ"].asFloat(), 8.0);
        QCOMPARE(screen.SQL_ZB["ZJE"].asFloat(), 8.0);
        QCOMPARE(till.set.scalar("select count(*) from XSD_ZB where SH='T'").toInt(), 0);
        QCOMPARE(till.set.scalar("select KCSL from KC_KCDTB where SPBM='G1'").toDouble(), 10.0);
        QCOMPARE(till.set.scalar("select KYSL from KC_KCDTB where SPBM='G1'").toDouble(), 10.0);

        auto empty = std::make_unique<TFormXS_XSD_POS>(nullptr);
        empty->show();
        QVERIFY(QTest::qWaitForWindowExposed(empty.get()));
        empty->DBLookupComboboxEh_JBR->setCurrentIndex(empty->DBLookupComboboxEh_JBR->findData("E1"));
        empty->Edit_Codebar->setFocus();
        QTest::keyClick(empty->Edit_Codebar, Qt::Key_F7);
        QCOMPARE(till.set.ui().lastText(), QString("还没有填写商品明细呢！"));
        QCOMPARE(opened.size(), 1);
        RegisterCheckout();
    }

    // Ctrl+Alt+L (490) locks the screen until the operator's password is typed; 消费[&X] opens the
    // customer's consumption history, and only with the right POS_SEE_XFJL.
    void lockScreenAndConsumptionHistory()
    {
        Till till(db::SQLite);
        CurrentPassword = ProtectPassword("pw1");
        const auto window = till.openSale();
        TFormXS_XSD_POS &screen = *window;
        bool locked = false;
        QTimer::singleShot(0, [&locked] {
            auto *lock = qobject_cast<TFormLockScreen *>(QApplication::activeModalWidget());
            QVERIFY(lock);
            locked = true;
            QTest::keyClicks(lock->Edit_Password, "pw1");
            lock->btOK->click();
        });
        screen.Edit_Codebar->setFocus();
        QTest::keyClick(screen.Edit_Codebar, Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(locked);
        QVERIFY(till.set.ui().texts().isEmpty());

        QStringList shown;
        RegisterPicker(ConsumptionHistoryWindow, [&shown](QWidget *, const MemberWindowQuery &query) -> std::optional<Confirmed> {
            shown << query.memberCode;
            return Confirmed{};
        });
        screen.tbXF->click();
        QCOMPARE(shown, QStringList{"K1"});
        till.set.loginEmployee("0101", "张三", TillDept); // holds no other rights
        screen.tbXF->click();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(till.set.ui().lastText().contains("[前台查看消费记录]"), qPrintable(till.set.ui().lastText()));
        RegisterPicker(ConsumptionHistoryWindow, {});
    }
};

QTEST_MAIN(TestCounterScreenFinish)
#include "tst_counterscreen.moc"
