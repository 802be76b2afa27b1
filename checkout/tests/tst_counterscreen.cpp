// The counter sale screen's 落单, 挂单 and 提单 driven offscreen through its buttons: the sale is
// paid (a stand-in of the payment dialog), posted, the drawer opened, the receipt printed once and
// the next sale started under a new number; a held sale comes back with the recaller as its maker.
// Its hot keys and the toolbar's 表栏, 消费, 拆零 and 补货.
#include "CounterFixture.h"

#include "checkout/forms/CheckoutModule.h"
#include "checkout/HeldSales.h"
#include "checkout/forms/FormXS_XSD_POS.h"
#include "core/CashDrawer.h"
#include "core/GridLayout.h"
#include "core/Passwords.h"
#include "core/PrintFormats.h"
#include "core/Receipts.h"
#include "core/forms/FormOperatorDialogs.h"
#include "members/MemberWindows.h"
#include "platform/devices/RawPort.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "sales/DeliveryCustomer.h"
#include "sales/SaleDialogs.h"
#include "sales/SignOff.h"
#include "testing/Screenshots.h"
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
    // A second goods item in the till's warehouse.
    void addGoods(const QString &code, const QString &barcode, double price)
    {
        set.insert("BM_SP", {{"BM", code}, {"TM", barcode}, {"MC", QString("商品").append(code)}, {"JP", code}, {"LSJ", price}, {"PFJ", price},
                             {"RT", 0}, {"JJ", 1}, {"QY_FLAG", "T"}, {"DZ_FLAG", "T"}, {"JF_FLAG", "T"}, {"ZP_FLAG", "F"},
                             {"KB_FLAG", "F"}});
        set.insert("KC_KCDTB", {{"BMBM", TillDept}, {"CKBM", "0101"}, {"CKMC", "一店仓库"}, {"SPBM", code}, {"KCSL", 10},
                                {"KYSL", 10}, {"KCJE", 10}, {"CBJJ", 1}});
    }
    testing::AccountSet set;
};

// The nearest named control of a widget (the grid's viewport and editors report the grid).
QString controlName(QWidget *widget)
{
    while (widget && widget->objectName().isEmpty())
        widget = widget->parentWidget();
    return widget ? widget->objectName() : QString();
}

// What one action did on the screen: the boxes shown (a window the test program lacks says
// "该功能尚未提供。"), the lock screen, the print-format setup, the control the focus went to,
// another sale in the number box, the lines added or deleted and the drawer's pulse.
QStringList effectsOf(TFormXS_XSD_POS &screen, testing::AccountSet &set, devices::ScriptedPorts &ports, QWidget *focus,
                      const std::function<void()> &action)
{
    QStringList effects;
    const QString id = screen.Edit_ID->text();
    const int lines = screen.SQL_MX.recordCount();
    const qsizetype sent = ports.sent().size();
    const auto chooser = PrintFormatChooser;
    PrintFormatChooser = [&effects](const QString &, const QString &, QWidget *) { effects << "print format"; };
    QTimer unlock;
    QObject::connect(&unlock, &QTimer::timeout, [&effects] {
        if (auto *lock = qobject_cast<TFormLockScreen *>(QApplication::activeModalWidget())) {
            effects << "locked";
            QTest::keyClicks(lock->Edit_Password, "pw1");
            lock->btOK->click();
        }
    });
    unlock.start(10);
    focus->setFocus();
    set.ui().clear();
    action();
    unlock.stop();
    PrintFormatChooser = chooser;
    effects << set.ui().texts();
    if (QApplication::focusWidget() != focus)
        effects << "focus " + controlName(QApplication::focusWidget());
    if (screen.Edit_ID->text() != id)
        effects << "another sale";
    if (screen.SQL_MX.recordCount() != lines)
        effects << QString("lines %1").arg(screen.SQL_MX.recordCount());
    if (ports.sent().size() != sent)
        effects << "drawer";
    return effects;
}

void addCodeRows(std::initializer_list<int> codes, bool acts)
{
    testing::forEachKind([&](int kind, const QString &name) {
        for (int code : codes)
            QTest::newRow(qPrintable(QString("%1: %2").arg(name).arg(code))) << kind << code << acts;
    });
}

} // namespace

class TestCounterScreenFinish : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RegisterCheckout();
        QVERIFY(FindPicker(ReplenishmentRequestWindow)); // the counter program has no sales module of its own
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
        QCOMPARE(till.set.scalar("select count(*) from XSD_ZB where SH='T'").toInt(), 0);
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

    // A posted sale takes only the codes that look: the number box, the print format, the lock,
    // the drawer, the adjacent sales, the goods picture and the line search. Every other code of
    // the counter leaves it as it is.
    void postedSaleTakesViewingCodesOnly_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("acts");
        addCodeRows({101, 421, 490, 491, 701, 702, 403, 404}, true);
        addCodeRows({111, 121, 162, 171, 301, 311, 352, 361, 401, 402, 408, 409, 410, 430, 600, 601, 602, 603, 604, 801}, false);
    }
    void postedSaleTakesViewingCodesOnly()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, code);
        QFETCH(bool, acts);
        Till till(kind);
        CurrentPassword = ProtectPassword("pw1");
        devices::ScriptedPorts ports;
        const auto window = till.openSale();
        TFormXS_XSD_POS &screen = *window;
        QStringList posted;
        for (int sale = 0; sale < 2; ++sale) {
            if (sale > 0) {
                screen.DBLookupComboboxEh_JBR->setCurrentIndex(screen.DBLookupComboboxEh_JBR->findData("E1"));
                typeInto(screen.Edit_Codebar, "6901");
            }
            posted << screen.Edit_ID->text();
            NextPayment = QList<Tender>{{"01", 10}};
            screen.btLD->click();
        }
        screen.OpenSale(posted[code == 702 ? 0 : 1]); // the later sale has one before it, the earlier one after it
        QVERIFY(screen.posted());
        const QStringList effects = effectsOf(screen, till.set, ports, screen.btJS, [&] { screen.RunHotKey(code); });
        QVERIFY2(effects.isEmpty() != acts, qPrintable(effects.join(", ")));
        QCOMPARE(till.set.scalar("select count(*) from XSD_ZB where SH='T'").toInt(), 2);
    }

    // No two codes of the counter share a shipped key: the first row would answer and the other
    // code could never be reached.
    void shippedKeysAreDistinct()
    {
        testing::AccountSet set(db::SQLite, testing::BaseData::Formal);
        QMap<QString, QStringList> codesOfKey;
        QVERIFY(set.connection().forEachRow("select XH,KEY_LIST from GG_KEY_HOT where RANGE like :scope and KEY_VALUE is not null",
                                            {{"scope", "%XSD_POS,%"}}, [&](const db::Row &row) {
                                                codesOfKey[row.value(1).toString()] << row.value(0).toString();
                                            }));
        QVERIFY(codesOfKey.size() > 20);
        for (auto it = codesOfKey.constBegin(); it != codesOfKey.constEnd(); ++it)
            QVERIFY2(it.value().size() == 1, qPrintable(it.key() + ": " + it.value().join(',')));
    }

    // The shipped keys of the counter's scope, pressed on a new sale.
    void shippedKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("effects");
        testing::forEachKind([](int kind, const QString &name) {
            const auto row = [&](const char *what, int key, Qt::KeyboardModifiers modifiers, const QStringList &effects) {
                QTest::newRow(qPrintable(name + ": " + what)) << kind << key << int(modifiers) << effects;
            };
            row("Alt+D 单号", Qt::Key_D, Qt::AltModifier, {"focus Edit_ID"});
            row("Alt+B 部门", Qt::Key_B, Qt::AltModifier, {"focus DBLookupComboboxEh_BM"});
            row("Alt+W 往来单位", Qt::Key_W, Qt::AltModifier, {"focus DBEdit_DW"});
            row("Alt+L 销售类型", Qt::Key_L, Qt::AltModifier, {"focus DBComboBox_LX"});
            row("Alt+T 调减", Qt::Key_T, Qt::AltModifier, {"focus DBEdit_TJ"});
            row("Alt+M 备注", Qt::Key_M, Qt::AltModifier, {"focus DBEdit_BZ"});
            row("F3 营业员", Qt::Key_F3, Qt::NoModifier, {"focus DBLookupComboboxEh_JBR"});
            row("F5 选择往来单位", Qt::Key_F5, Qt::NoModifier, {NotProvidedText, "focus DBEdit_DW"});
            row("F6 选择商品", Qt::Key_F6, Qt::NoModifier, {NotProvidedText, "focus DBGridEh1"});
            row("Ctrl+F 明细查找", Qt::Key_F, Qt::ControlModifier, {NotProvidedText});
            row("Ctrl+G 打印格式", Qt::Key_G, Qt::ControlModifier, {"print format"});
            row("Ctrl+Alt+Q 钱箱", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, {"drawer"});
        });
    }
    void shippedKeys()
    {
        KV_FETCH_KIND(kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, effects);
        Till till(kind);
        devices::ScriptedPorts ports;
        const auto window = till.openSale();
        TFormXS_XSD_POS &screen = *window;
        QCOMPARE(effectsOf(screen, till.set, ports, screen.Edit_Codebar,
                           [&] { QTest::keyClick(screen.Edit_Codebar, Qt::Key(key), Qt::KeyboardModifiers(modifiers)); }),
                 effects);
    }

    // 整单折扣 (409, bound to no key at the counter): with SJTZ the typed number, rounded to the
    // cent, or 100 for a text that is not a number, and the discountable line follows; without
    // the right nothing is asked.
    void wholeSaleDiscount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("discount");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": not a number")) << kind << true << "abc" << 100.0;
            QTest::newRow(qPrintable(name + ": a number")) << kind << true << "85" << 85.0;
            QTest::newRow(qPrintable(name + ": rounded")) << kind << true << "85.456" << 85.46;
            QTest::newRow(qPrintable(name + ": without SJTZ")) << kind << false << "85" << 100.0;
        });
    }
    void wholeSaleDiscount()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, right);
        QFETCH(QString, typed);
        QFETCH(double, discount);
        Till till(kind);
        const auto window = till.openSale();
        TFormXS_XSD_POS &screen = *window;
        if (right) {
            till.set.ui().input("90");
            screen.RunHotKey(409);
            QCOMPARE(screen.SQL_ZB["ZDZK"].asFloat(), 90.0);
        } else {
            till.set.loginEmployee("E1", "小王", {}, {}, "'XSD1','XSD2','XSD6'", {}, {});
        }
        till.set.ui().clear();
        if (right)
            till.set.ui().input(typed);
        screen.RunHotKey(409);
        QCOMPARE(till.set.ui().shown().size(), right ? 1 : 0);
        QCOMPARE(screen.SQL_ZB["ZDZK"].asFloat(), discount);
        QCOMPARE(screen.SQL_MX["ZK"].asFloat(), discount);
    }

    // 库存分布 (410) and the 库存数量 column after 表栏 only for an operator with POS_SEE_KCSL.
    void stockOnlyWithItsRight_data()
    {
        QTest::addColumn<bool>("right");
        QTest::newRow("with POS_SEE_KCSL") << true;
        QTest::newRow("without") << false;
    }
    void stockOnlyWithItsRight()
    {
        QFETCH(bool, right);
        Till till(db::SQLite);
        till.set.loginEmployee("E1", "小王", {}, {}, "'XSD1','XSD2','XSD6'", {}, right ? "'POS_SEE_KCSL'" : "");
        QStringList spread;
        RegisterPicker(StockSpreadWindow, [&spread](QWidget *, const GoodsWindowQuery &query) -> std::optional<Confirmed> {
            spread << query.code + "@" + query.department;
            return Confirmed{};
        });
        RegisterDisplayStyleEditor([](grid::DataGrid &grid, const QString &, const QString &) {
            for (int column = 0; column < grid.model()->columnCount(); ++column) // the operator ticks every column
                grid.setColumnVisible(column, true);
        });
        const auto window = till.openSale();
        TFormXS_XSD_POS &screen = *window;
        screen.RunHotKey(410);
        screen.tbSZBL->click();
        QCOMPARE(spread, right ? QStringList{"G1@%"} : QStringList());
        QCOMPARE(screen.DBGridEh1->isColumnVisible(screen.DBGridEh1->columnOf("KCSL")), right);
        QCOMPARE(till.set.ui().texts(), QStringList());
        RegisterPicker(StockSpreadWindow, {});
        RegisterDisplayStyleEditor({});
    }

    // Ctrl+Delete (801) in the grid deletes the current line, except while the lines stand at
    // their beginning: right after a stored sale was opened or after a jump to the first line;
    // stepping up to the first line is no such jump.
    void deleteLineKey_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("lines");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": right after opening")) << kind << "" << 2;
            QTest::newRow(qPrintable(name + ": stepped down and up")) << kind << "next prior" << 1;
            QTest::newRow(qPrintable(name + ": jumped to the start")) << kind << "next first" << 2;
        });
    }
    void deleteLineKey()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, steps);
        QFETCH(int, lines);
        Till till(kind);
        const auto window = till.openSale();
        TFormXS_XSD_POS &screen = *window;
        typeInto(screen.Edit_Codebar, "6901");
        const QString id = screen.Edit_ID->text();
        screen.btGD->click();
        screen.OpenSale(id);
        QCOMPARE(screen.SQL_MX.recordCount(), 2);
        const QMap<QString, QToolButton *> navigator{{"next", screen.navNext}, {"prior", screen.navPrior}, {"first", screen.navFirst}};
        for (const QString &step : steps.split(' ', Qt::SkipEmptyParts))
            navigator[step]->click();
        screen.DBGridEh1->setFocus();
        QTest::keyClick(screen.DBGridEh1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(screen.SQL_MX.recordCount(), lines);
    }

    // 拆零[&C] with the pack split's answer: the part goes onto the line holding the pack, or
    // onto a new line when the current one holds other goods, at the sale's price and with the
    // grid on 数量; a split not approved changes nothing; without a department the split is not
    // opened.
    void packSplit_data()
    {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<QString>("pack");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::newRow("the line holds the pack") << TillDept << "6901" << "G1" << QStringList{"G2"} << QString();
        QTest::newRow("the line holds other goods") << TillDept << "6903" << "G1" << QStringList{"G3", "G2"} << QString();
        QTest::newRow("not approved") << TillDept << "6901" << "" << QStringList{"G1"} << QString();
        QTest::newRow("no department") << "" << "" << "G1" << QStringList{""} << "请先填写[部门]！";
    }
    void packSplit()
    {
        QFETCH(QString, department);
        QFETCH(QString, scanned);
        QFETCH(QString, pack);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        Till till(db::SQLite);
        till.addGoods("G2", "6902", 1.2);
        till.addGoods("G3", "6903", 3);
        CurrentOperatorDept = department;
        if (department.isEmpty()) // an operator of no department: the sale starts without one
            till.set.loginEmployee("E1", "小王", {}, {}, "'XSD1','XSD2','XSD6'");
        QStringList splitFrom;
        RegisterPicker(CounterPackSplitWindow, [&](QWidget *, const PackSplitQuery &query) -> std::optional<PackSplitDone> {
            splitFrom << (*query.saleHeader)["BMBM"].asString() + "/" + (*query.saleLines)["SPBM"].asString();
            return pack.isEmpty() ? PackSplitDone{} : PackSplitDone{pack, "G2"};
        });
        auto screen = std::make_unique<TFormXS_XSD_POS>(nullptr);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        if (!scanned.isEmpty())
            typeInto(screen->Edit_Codebar, scanned);
        screen->DBGridEh1->setFocus();
        screen->tbCL->click();
        QCOMPARE(till.set.ui().lastText(), message);
        const QString current = scanned == "6901" ? "G1" : "G3";
        QCOMPARE(splitFrom, message.isEmpty() ? QStringList{TillDept + "/" + current} : QStringList());
        QStringList goods;
        for (int row = 0; row < screen->SQL_MX.recordCount(); ++row)
            goods << screen->SQL_MX.valueAt(row, screen->SQL_MX.fieldIndex("SPBM")).toString();
        QCOMPARE(goods, lines);
        if (lines.last() == "G2") {
            QCOMPARE(screen->SQL_MX["SPBM"].asString(), QString("G2"));
            QCOMPARE(screen->SQL_MX["DJ"].asFloat(), 1.2);
            QCOMPARE(screen->SQL_MX["SL"].asFloat(), 1.0);
            QCOMPARE(screen->DBGridEh1->currentIndex().column(), screen->DBGridEh1->columnOf("SL"));
            QCOMPARE(screen->SQL_ZB["ZHJ"].asFloat(), lines.size() == 1 ? 1.2 : 4.2);
            if (lines.size() == 2)
                QVERIFY(testing::SaveScreenshot(*screen, "counter-pack-split"));
        }
        RegisterPicker(CounterPackSplitWindow, {});
    }

    // 补货[&H] opens the request last shown ("Default.ini" XSD/ID_BHD, none the first time) and
    // keeps the number the window held last; a window closed on no request keeps the one before.
    void replenishment_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("keptAfter");
        QTest::newRow("the first time") << "" << "BH0001" << "BH0001";
        QTest::newRow("the last one shown") << "BH0001" << "BH0002" << "BH0002";
        QTest::newRow("closed on none") << "BH0001" << "" << "BH0001";
    }
    void replenishment()
    {
        QFETCH(QString, kept);
        QFETCH(QString, shown);
        QFETCH(QString, keptAfter);
        Till till(db::SQLite);
        QVERIFY(DefaultIni->writeString("XSD", "ID_BHD", kept));
        QStringList asked;
        RegisterPicker(ReplenishmentRequestWindow, [&](QWidget *, const ReplenishmentQuery &query) -> std::optional<ReplenishmentShown> {
            asked << query.requestId + "|" + query.salesOrderId;
            return ReplenishmentShown{shown};
        });
        const auto window = till.openSale();
        window->tbBH->click();
        QCOMPARE(asked, QStringList{kept + "|"});
        QCOMPARE(DefaultIni->readString("XSD", "ID_BHD"), keptAfter);
        QCOMPARE(till.set.ui().texts(), QStringList());
        RegisterCheckout();
    }
};

QTEST_MAIN(TestCounterScreenFinish)
#include "tst_counterscreen.moc"
