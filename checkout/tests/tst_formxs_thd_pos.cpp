// The counter return screen driven offscreen through its controls: new and stored returns, the
// customer entry, goods through the barcode box, the picker and a reference sale, line deletions,
// the whole-document discount, the save before a print, the approval and the closing question.
#include "checkout/forms/FormXS_THD_POS.h"

#include "checkout/forms/CheckoutModule.h"
#include "core/CashDrawer.h"
#include "core/CounterWindows.h"
#include "core/DataModule.h"
#include "core/DocumentDialogs.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/devices/RawPort.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "sales/DeliveryLineSources.h"
#include "sales/forms/FormAssignJE1.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

const QString Dept = "02"; // a store beside the shipped ones

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void addGoods(testing::AccountSet &set, const QString &code, const QString &barcode, double price, const QString &discount = "T")
{
    set.insert("BM_SP", {{"BM", code}, {"TM", barcode}, {"MC", QString("商品" + code)}, {"JP", QString("SP" + code)}, {"LSJ", price},
                         {"PFJ", price - 1}, {"HYJ", price - 2}, {"RT", 0}, {"JJ", 2}, {"QY_FLAG", "T"}, {"DZ_FLAG", discount},
                         {"JF_FLAG", "T"}, {"ZP_FLAG", "F"}, {"KB_FLAG", "F"}});
}

// A till of department 02 with one warehouse of its own and a second store 03 with its own, an
// ordinary customer K1 owed 30.00, the employees E1 and E2 of 02, goods G1 (barcode 40678) at 10
// and the [POS] switches given. The operator is the administrator unless a test logs in another.
struct Till {
    explicit Till(int kind, bool newNumber = true, bool addUp = false, bool needSalesman = false)
        : set(kind, testing::BaseData::Formal)
    {
        for (const auto &[dept, name, warehouse, warehouseName] :
             {std::tuple{"02", "一店", "0201", "一店仓库"}, std::tuple{"03", "二店", "0301", "二店仓库"}}) {
            set.insert("BM_BM", {{"BM", QString(dept)}, {"MC", QString(name)}, {"QY_FLAG", "T"}});
            set.insert("BM_CK", {{"BM", QString(warehouse)}, {"MC", QString(warehouseName)}, {"BMBM", QString(dept)}, {"QY_FLAG", "T"}});
        }
        set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "甲客户"}, {"DWLX", 4}, {"QY_FLAG", "T"}, {"YINFYE", 30}, {"LLBM", "03"}, {"LLR", "E2"}});
        for (const auto &[code, name] : {std::pair{"E1", "小王"}, std::pair{"E2", "小李"}})
            set.insert("BM_YG", {{"BM", QString(code)}, {"MC", QString(name)}, {"BMBM", Dept}, {"QY_FLAG", "T"}});
        addGoods(set, "G1", "40678", 10);
        DefaultSettlement = "01";
        DefaultCustomer = "K1";
        CurrentOperatorDept = Dept;
        StoreDiscountRate = 100;
        ServerToday = QDate(2026, 6, 1);
        DefaultIni->writeBool("POS", "DH", newNumber);
        DefaultIni->writeBool("POS", "LJ", addUp);
        DefaultIni->writeBool("POS", "BX", needSalesman);
    }
    std::unique_ptr<TFormXS_THD_POS> open(const QString &id = {})
    {
        auto window = std::make_unique<TFormXS_THD_POS>(nullptr, id);
        window->show();
        return window;
    }
    // A cashier of 02 with the document rights of the counter return and the other rights given.
    void loginCashier(const QString &otherRights)
    {
        set.loginEmployee("E1", "小王", "11", {}, "'XTD1','XTD2','XTD5'", {}, otherRights);
    }
    testing::AccountSet set;
};

// An approved sale S1 of K1 (or a customer gone) in the department given: 2 x G1 at 9 from its
// warehouse, salesperson E2.
void addReferenceSale(testing::AccountSet &set, const QString &customer, const QString &dept)
{
    set.insert("XSD_ZB", {{"ID", "S1"}, {"RQ", QDate(2026, 5, 20)}, {"DWBM", customer}, {"DWMC", "甲客户"}, {"BMBM", dept},
                          {"BMMC", "某店"}, {"JBRBM", "E2"}, {"JBRMC", "小李"}, {"SH", "T"}, {"ZDR", "管理员"}});
    set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "商品G1"}, {"SL", 2}, {"YJ", 10}, {"ZK", 90}, {"DJ", 9},
                          {"JE", 18}, {"HJ", 18}, {"CBJJ", 3.5}, {"CKBM", QString(dept + "01")}, {"CKMC", "店仓库"}, {"ZP", "F"},
                          {"DZ", "T"}, {"JF", "T"}});
}

QStringList lineGoods(TFormXS_THD_POS &window)
{
    QStringList goods;
    for (int row = 0; row < window.SQL_MX.recordCount(); ++row)
        goods << window.SQL_MX.valueAt(row, window.SQL_MX.fieldIndex("SPBM")).toString() + "/"
                     + window.SQL_MX.valueAt(row, window.SQL_MX.fieldIndex("CKBM")).toString() + "/"
                     + QString::number(window.SQL_MX.valueAt(row, window.SQL_MX.fieldIndex("SL")).toDouble());
    return goods;
}

} // namespace

class TestFormXS_THD_POS : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterCheckout(); }

    // A new return: a number of the XTD series, the operator's department, the first
    // salesperson for the administrator or none with 营业员必选, the default customer with its
    // term of one day and without its own department or handler, the return's picture and caption.
    void newReturn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("needSalesman");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": first salesperson")) << kind << false;
            QTest::newRow(qPrintable(name + ": salesperson required")) << kind << true;
        });
    }
    void newReturn()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, needSalesman);
        Till till(kind, true, false, needSalesman);
        CompanyName = "一号店";
        auto window = till.open();
        QVERIFY(window->headerOpen());
        QVERIFY(window->state().isNew);
        QVERIFY(!window->Edit_ID->text().isEmpty());
        QCOMPARE(window->SQL_ZB["BMBM"].asString(), Dept);
        QCOMPARE(window->SQL_ZB["JBRBM"].asString(), needSalesman ? QString() : window->DBLookupComboboxEh_JBR->itemData(0).toString());
        QVERIFY(needSalesman || !window->SQL_ZB["JBRBM"].asString().isEmpty());
        QCOMPARE(window->SQL_ZB["DWBM"].asString(), QString("K1"));
        QCOMPARE(window->SQL_ZB["FKQX"].asInteger(), 1);
        QCOMPARE(window->stYINFYE->text(), QString("30.00"));
        QVERIFY(!window->stLJJF->isVisibleTo(window.get()));
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QVERIFY(window->windowTitle().endsWith("－ 一号店专用"));
        QVERIFY(!window->Image1->pixmap().isNull());
        QVERIFY(window->btOK->isEnabled() && !window->btAssignJE->isEnabled());
        QVERIFY(till.set.ui().texts().isEmpty());
        QCOMPARE(till.set.scalar("select count(*) from XTD_ZB").toInt(), 0); // nothing is written before a save
    }

    // The customer: a member's SYZK of 0 is no discount and the member's price column prices new
    // lines; an ordinary customer on 批发 takes PFJ; neither changes department or salesperson.
    void customerPricing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("saleType");
        QTest::addColumn<double>("price");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": member")) << kind << "M1" << RetailSale << 8.0;
            QTest::newRow(qPrintable(name + ": wholesale")) << kind << "K1" << WholesaleSale << 9.0;
            QTest::newRow(qPrintable(name + ": retail")) << kind << "K1" << RetailSale << 10.0;
        });
    }
    void customerPricing()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, customer);
        QFETCH(QString, saleType);
        QFETCH(double, price);
        Till till(kind);
        till.set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "会员"}, {"DWLX", 3}, {"QY_FLAG", "T"}, {"SYZK", 0}, {"SYJG", "会员价"},
                                    {"LLBM", "03"}, {"LLR", "E2"}});
        auto window = till.open();
        const QString salesperson = window->SQL_ZB["JBRBM"].asString();
        window->DBComboBox_LX->setCurrentText(saleType);
        typeInto(window->DBEdit_DW, customer);
        QCOMPARE(window->SQL_ZB["DWBM"].asString(), customer);
        QCOMPARE(window->SQL_ZB["FKQX"].asInteger(), 1);
        QCOMPARE(window->SQL_ZB["BMBM"].asString(), Dept);
        QCOMPARE(window->SQL_ZB["JBRBM"].asString(), salesperson);
        QCOMPARE(window->state().headerDiscount, 100.0);
        typeInto(window->Edit_Codebar, "40678");
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), price);
        QCOMPARE(window->SQL_MX["CBJJ"].asFloat(), 2.0); // a typed line's cost is the purchase price
        QCOMPARE(window->SQL_MX["CKBM"].asString(), QString("0201"));
    }

    // The customer's code is matched exactly and its initials, phone and mobile by containing the
    // text, with "%" and "_" as plain characters.
    void customerSearch_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": code")) << kind << "K2" << "K2";
            QTest::newRow(qPrintable(name + ": part of a phone")) << kind << "8765" << "K2";
            QTest::newRow(qPrintable(name + ": percent")) << kind << "%" << "";
            QTest::newRow(qPrintable(name + ": underscore")) << kind << "K_" << "";
        });
    }
    void customerSearch()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        Till till(kind);
        till.set.insert("BM_WLDW", {{"BM", "K2"}, {"MC", "乙客户"}, {"DWLX", 4}, {"QY_FLAG", "T"}, {"DH", "0398765432"}});
        auto window = till.open();
        typeInto(window->DBEdit_DW, typed);
        QCOMPARE(window->SQL_ZB["DWBM"].asString(), found);
        QCOMPARE(till.set.ui().lastText(), found.isEmpty() ? QString("无符合条件的客户！") : QString());
    }

    // The barcode box: the end of a barcode finds its goods, an extra barcode its own goods, "+3"
    // sets the quantity, "12.5" is a price with SJTZ and goods to look up without; with 相同商品
    // 自动累加 one barcode twice is one line of 2, without it two lines; the picker never adds up.
    void barcodeBox_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("addUp");
        QTest::addColumn<QStringList>("scans");
        QTest::addColumn<QStringList>("lines");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": end of a barcode")) << kind << false << QStringList{"0678"} << QStringList{"G1/0201/1"};
            QTest::newRow(qPrintable(name + ": twice, adding up")) << kind << true << QStringList{"0678", "40678"} << QStringList{"G1/0201/2"};
            QTest::newRow(qPrintable(name + ": twice, a line each")) << kind << false << QStringList{"0678", "0678"}
                                                                     << QStringList{"G1/0201/1", "G1/0201/1"};
            QTest::newRow(qPrintable(name + ": extra barcode")) << kind << true << QStringList{"0678", "X77"}
                                                                << QStringList{"G1/0201/1", "G2/0201/1"};
            QTest::newRow(qPrintable(name + ": quantity")) << kind << false << QStringList{"0678", "+3"} << QStringList{"G1/0201/3"};
            QTest::newRow(qPrintable(name + ": a wildcard is literal")) << kind << false << QStringList{"0_78"} << QStringList{"//0"};
        });
    }
    void barcodeBox()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, addUp);
        QFETCH(QStringList, scans);
        QFETCH(QStringList, lines);
        Till till(kind, true, addUp);
        addGoods(till.set, "G2", "990678", 12); // its own barcode ends like G1's, but is longer: "0678" lists both
        till.set.insert("SP_YPDM", {{"SPTM", "X77"}, {"SPBM", "G2"}});
        RegisterPicker(ProductMatchList, [](QWidget *, const DatasetQuery &query) -> std::optional<Confirmed> {
            return query.dataset->locate("BM", {"G1"}) ? std::optional<Confirmed>(Confirmed{}) : std::nullopt;
        });
        auto window = till.open();
        for (const QString &scan : scans)
            typeInto(window->Edit_Codebar, scan);
        RegisterPicker(ProductMatchList, {});
        QCOMPARE(lineGoods(*window), lines);
        QVERIFY(window->Edit_Codebar->text().isEmpty());

        RegisterPicker(StockProductPicker, [](QWidget *, const StockProductQuery &) -> std::optional<ProductChoice> {
            return ProductChoice{{"G1", "G1"}};
        });
        window->SQL_MX.last();
        window->RunHotKey(402);
        RegisterPicker(StockProductPicker, {});
        // The first pick goes onto the current line, the second onto one of its own: never added up.
        QCOMPARE(lineGoods(*window).mid(lines.size() - 1), QStringList({"G1/0201/1", "G1/0201/1"}));
    }

    // "12.5": the current line's price with SJTZ; without it goods to look up.
    void priceText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("mayChangePrices");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": SJTZ")) << kind << true;
            QTest::newRow(qPrintable(name + ": no SJTZ")) << kind << false;
        });
    }
    void priceText()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, mayChangePrices);
        Till till(kind);
        addGoods(till.set, "G3", "12.5", 7);
        till.loginCashier(mayChangePrices ? "'SJTZ','HY_SG'" : "'HY_SG'");
        auto window = till.open();
        typeInto(window->Edit_Codebar, "40678");
        typeInto(window->Edit_Codebar, "12.5");
        QCOMPARE(lineGoods(*window).size(), mayChangePrices ? 1 : 2);
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), mayChangePrices ? 12.5 : 7.0);
        QCOMPARE(window->CheckBox_Price->isVisibleTo(window.get()), mayChangePrices);
    }

    // Without POS_DeleteSP a line with goods stays and an empty one goes; 409 without SJTZ asks
    // nothing, with it a text that is no number sets 100; 491 opens the drawer.
    void linesAndKeys_data() { testing::addKindRows(); }
    void linesAndKeys()
    {
        KV_FETCH_KIND(kind);
        Till till(kind);
        DrawerPort = "LPT2";
        devices::ScriptedPorts ports;
        till.loginCashier("'HY_SG'");
        auto window = till.open();
        typeInto(window->Edit_Codebar, "40678");
        QVERIFY(!window->DeleteCurrentLine());
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QVERIFY(window->InsertLine());
        QVERIFY(window->DeleteCurrentLine());
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        window->RunHotKey(409);
        QVERIFY(till.set.ui().texts().isEmpty());
        window->RunHotKey(491);
        QCOMPARE(ports.sent().size(), 1);
        QCOMPARE(ports.sent().first().bytes, DrawerPulseBytes({}));

        till.set.loginAdmin();
        auto admin = till.open();
        till.set.ui().input(QString("abc"));
        admin->RunHotKey(409);
        QCOMPARE(admin->SQL_ZB["ZDZK"].asFloat(), 100.0);
    }

    // 参考: a sale of another department comes into the return's warehouse after the line there,
    // the return keeping its salesperson; a sale of the till's own department whose customer is
    // gone copies customer, department and salesperson but no line.
    void referenceSale_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("saleDept");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": another department")) << kind << "K1" << "03" << QStringList{"G1/0201/1", "G1/0201/2"} << "";
            QTest::newRow(qPrintable(name + ": customer gone")) << kind << "K9" << Dept << QStringList{"G1/0201/1"} << ReferenceCustomerMissing;
        });
    }
    void referenceSale()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, customer);
        QFETCH(QString, saleDept);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        Till till(kind);
        addReferenceSale(till.set, customer, saleDept);
        int mode = -1;
        RegisterPicker(ReferenceDocChooser, [&mode](QWidget *, const ReferenceDocQuery &query) -> std::optional<ReferenceDocChoice> {
            mode = query.mode;
            return ReferenceDocChoice{"S1"};
        });
        auto window = till.open();
        const QString salesperson = window->SQL_ZB["JBRBM"].asString();
        QVERIFY(salesperson != "E2");
        typeInto(window->Edit_Codebar, "40678");
        window->tbCK->click();
        RegisterPicker(ReferenceDocChooser, {});
        QCOMPARE(mode, 2);
        QCOMPARE(till.set.ui().lastText(), message);
        QCOMPARE(window->SQL_ZB["DWBM"].asString(), customer);
        QCOMPARE(window->SQL_ZB["BMBM"].asString(), Dept);
        QCOMPARE(window->SQL_ZB["JBRBM"].asString(), saleDept == Dept ? QString("E2") : salesperson);
        QCOMPARE(lineGoods(*window), lines);
        QCOMPARE(window->SQL_ZB["ZSL"].asFloat(), message.isEmpty() ? 3.0 : 1.0);
    }

    // 打印: an unapproved return is saved with its checks first; a refused save prints nothing.
    // A gift without quantity passes, another line without quantity names 数量, no goods at all
    // says so; a saved return is written with the server's date and FKQZ a day on.
    void printSavesFirst_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("gift");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": saved and printed")) << kind << "F" << "2" << "打印完成！";
            QTest::newRow(qPrintable(name + ": a gift of none")) << kind << "T" << "0" << "打印完成！";
            QTest::newRow(qPrintable(name + ": no quantity")) << kind << "F" << "0" << "当前行的[数量]还没有填写呢！";
            QTest::newRow(qPrintable(name + ": no goods")) << kind << "" << "" << "还没有填写商品明细呢！";
        });
    }
    void printSavesFirst()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, gift);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        Till till(kind);
        devices::ScriptedPorts printer; // the shipped receipt format prints on LPT1
        auto window = till.open();
        if (!gift.isEmpty()) {
            typeInto(window->Edit_Codebar, "40678");
            window->SQL_MX.edit();
            window->SQL_MX["ZP"].setValue(gift);
            window->SQL_MX.post();
            typeInto(window->Edit_Codebar, "+" + quantity);
        }
        const QString id = window->Edit_ID->text();
        window->btPrint->click();
        QCOMPARE(till.set.ui().lastText(), message);
        const bool saved = message == "打印完成！";
        QCOMPARE(printer.sent().size(), saved ? 1 : 0);
        QCOMPARE(till.set.scalar("select count(*) from XTD_ZB where ID=:id", {{"id", id}}).toInt(), saved ? 1 : 0);
        if (!saved)
            return;
        QCOMPARE(till.set.scalar("select FKQZ from XTD_ZB where ID=:id", {{"id", id}}).toDate(), ServerToday.addDays(1));
        QCOMPARE(till.set.scalar("select count(*) from XTD_MX where ID=:id", {{"id", id}}).toInt(), 1);
        QVERIFY(!window->state().isNew);
    }

    // 审核通过(&T): the goods scanned, the split dialog confirmed with nothing paid now, the
    // zero-refund question answered as given; Yes posts (all of it payable), prints when ticked
    // without "打印完成！" and starts the next return; No leaves the return saved and open.
    void approveAndNext_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("print");
        testing::forEachKind([](int kind, const QString &name) {
            QTest::newRow(qPrintable(name + ": posted and printed")) << kind << true << true;
            QTest::newRow(qPrintable(name + ": posted")) << kind << true << false;
            QTest::newRow(qPrintable(name + ": not now")) << kind << false << true;
        });
    }
    void approveAndNext()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, yes);
        QFETCH(bool, print);
        Till till(kind);
        devices::ScriptedPorts printer;
        RegisterPicker(SettlementSplitDialog, PickerKey<Confirmed, SettlementSplitQuery>::Function(RunSettlementSplit));
        auto window = till.open();
        window->CheckBox_Print->setChecked(print);
        typeInto(window->Edit_Codebar, "40678");
        const QString id = window->Edit_ID->text();
        QTimer::singleShot(50, [] {
            if (auto *dialog = qobject_cast<TFormAssignJE1 *>(QApplication::activeModalWidget()))
                dialog->btOK->click();
        });
        till.set.ui().answer(yes ? ui::Answer::Yes : ui::Answer::No);
        window->btOK->click();
        RegisterPicker(SettlementSplitDialog, {});
        QVERIFY(till.set.ui().texts().contains("您确信[本次现付]为零吗？"));
        QCOMPARE(till.set.scalar("select SH from XTD_ZB where ID=:id", {{"id", id}}).toString(), QString(yes ? "T" : "F"));
        QCOMPARE(till.set.scalar("select YINFYE from BM_WLDW where BM='K1'").toDouble(), yes ? 40.0 : 30.0);
        QCOMPARE(till.set.scalar("select KCSL from KC_KCDTB where BMBM=:d and SPBM='G1'", {{"d", Dept}}).toDouble(), yes ? 1.0 : 0.0);
        QCOMPARE(till.set.ui().texts().contains("审核成功！"), yes);
        QVERIFY(!till.set.ui().texts().contains("打印完成！"));
        QCOMPARE(printer.sent().size(), yes && print ? 1 : 0);
        QCOMPARE(window->Edit_ID->text() != id, yes); // the next return
        QCOMPARE(lineGoods(*window), QStringList(yes ? "//0" : "G1/0201/1"));
        QCOMPARE(window->state().isNew, yes); // a new one, or the saved one still open
        QVERIFY(!window->posted());
    }

    // Stored returns: without 自动新增单号 the number box waits for a typed number, a new one
    // starts a return under it, a stored one opens; another cashier's needs SEE_ALL_DJ; an
    // approved one is read-only but for print, 结算, picture and search.
    void storedReturns_data() { testing::addKindRows(); }
    void storedReturns()
    {
        KV_FETCH_KIND(kind);
        Till till(kind, false);
        till.set.insert("XTD_ZB", {{"ID", "R1"}, {"RQ", QDate(2026, 5, 1)}, {"ZDR", "别人"}, {"SH", "F"}, {"BMBM", Dept}, {"ZDZK", 100}});
        till.set.insert("XTD_ZB", {{"ID", "R2"}, {"RQ", QDate(2026, 5, 1)}, {"ZDR", "小王"}, {"SH", "T"}, {"BMBM", Dept}, {"ZDZK", 100},
                                   {"DWBM", "K1"}, {"YJS", 20}});
        till.set.insert("XTD_MX", {{"ID", "R2"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 2}, {"JE", 20}, {"HJ", 20}, {"CKBM", "0201"}});
        till.loginCashier("'HY_SG'");
        {
            auto window = till.open("R1");
            QVERIFY(till.set.ui().lastText().startsWith("对不起，您没有[查看他人单据]！"));
            QVERIFY(!window->headerOpen());
        }
        auto approved = till.open("R2");
        QVERIFY(approved->posted());
        QCOMPARE(approved->SQL_ZB["ZSL"].asFloat(), 2.0);
        QVERIFY(approved->btAssignJE->isEnabled() && approved->btPrint->isEnabled());
        for (QWidget *control : std::initializer_list<QWidget *>{approved->btOK, approved->Edit_Codebar, approved->DBEdit_DW,
                                                                  approved->DBLookupComboboxEh_BM, approved->DBEdit_TJ})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(!approved->DeleteCurrentLine());
        bool splitReadOnly = false;
        RegisterPicker(SettlementSplitDialog, [&](QWidget *, const SettlementSplitQuery &query) -> std::optional<Confirmed> {
            splitReadOnly = query.readOnly;
            return Confirmed{};
        });
        approved->btAssignJE->click();
        RegisterPicker(SettlementSplitDialog, {});
        QVERIFY(splitReadOnly);

        auto typed = till.open();
        QVERIFY(!typed->headerOpen());
        QVERIFY(!typed->Edit_ID->isReadOnly());
        typeInto(typed->Edit_ID, "N1");
        QVERIFY(typed->headerOpen());
        QVERIFY(typed->state().isNew);
        QCOMPARE(typed->SQL_ZB["ZDR"].asString(), QString("小王"));
        QCOMPARE(typed->SQL_ZB["JBRBM"].asString(), QString("E1"));
        typeInto(typed->Edit_ID, "R2");
        QVERIFY(typed->posted());

        till.set.ui().clear();
        approved->btExit->click(); // nothing unsaved on an approved return: no question
        QVERIFY(!approved->isVisible());
        QVERIFY(till.set.ui().texts().isEmpty());
    }

    // Unsaved entries are never dropped silently: Esc, 退出[&E] and the close box each ask; No
    // keeps the screen (an approved return closes without one: storedReturns).
    void closingAsks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("way");
        testing::forEachKind([](int kind, const QString &name) {
            for (const char *way : {"Esc", "exit button", "close box"})
                QTest::newRow(qPrintable(name + ": " + way)) << kind << QString(way);
        });
    }
    void closingAsks()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, way);
        Till till(kind);
        auto window = till.open();
        typeInto(window->Edit_Codebar, "40678");
        window->CheckBox_Print->setChecked(true);
        const auto close = [&] {
            if (way == "Esc")
                QTest::keyClick(window->Edit_Codebar, Qt::Key_Escape);
            else if (way == "exit button")
                window->btExit->click();
            else
                window->close();
        };
        till.set.ui().answer(ui::Answer::No);
        close();
        QCOMPARE(till.set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        QVERIFY(window->isVisible());
        till.set.ui().answer(ui::Answer::Yes);
        close();
        QVERIFY(!window->isVisible());
        QCOMPARE(DefaultIni->readBool("XTD_POS", "PrintDJ", false), true);
    }

    // The back office's menu item, the front desk's key and the shift list's number reach the
    // screen; shown modally it fills the screen and closes on 退出[&E].
    void openedByItsKeys_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"menu", "front desk", "by number"})
            QTest::newRow(way) << QString(way);
    }
    void openedByItsKeys()
    {
        QFETCH(QString, way);
        Till till(db::SQLite);
        till.set.insert("XTD_ZB", {{"ID", "R2"}, {"RQ", QDate(2026, 5, 1)}, {"ZDR", "管理员"}, {"SH", "T"}, {"BMBM", Dept}, {"ZDZK", 100}});
        QString shown;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            auto *screen = qobject_cast<TFormXS_THD_POS *>(QApplication::activeModalWidget());
            if (!screen)
                return;
            watch.stop();
            shown = screen->Edit_ID->text();
            till.set.ui().answer(ui::Answer::Yes);
            screen->btExit->click();
        });
        watch.start(20);
        if (way == "menu")
            FindMenuOpener("FZ_TH")->runDialog(nullptr);
        else if (way == "front desk")
            OpenCounterWindow(CounterReturnWindow, nullptr);
        else
            OpenCounterWindow(CounterReturnDocument, nullptr, {{"id", "R2"}});
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown == "R2", way == "by number");
    }

    // The screen as a cashier sees it after two scans, kept when KV_SCREENSHOT_DIR names a folder.
    void screenshot()
    {
        Till till(db::SQLite, true, true);
        auto window = till.open();
        window->resize(1024, 700);
        typeInto(window->Edit_Codebar, "40678");
        typeInto(window->Edit_Codebar, "40678");
        QCOMPARE(window->DBEdit_YS->text(), QString("20.00"));
        QVERIFY(testing::SaveScreenshot(*window, "FormXS_THD_POS"));
    }
};

QTEST_MAIN(TestFormXS_THD_POS)
#include "tst_formxs_thd_pos.moc"
