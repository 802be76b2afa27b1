// The counter sale screen driven offscreen through its controls: opening and starting sales, the
// customer entry, goods through the barcode box and the picker, prices, discounts and totals.
#include "checkout/forms/FormXS_XSD_POS.h"

#include "checkout/forms/CheckoutModule.h"
#include "core/CounterWindows.h"
#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "sales/DeliveryCustomer.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

const QString Dept = "02"; // a store beside the shipped ones
const int Kinds[] = {db::SQLite, db::PostgreSQL};

const char *kindName(int kind)
{
    return kind == db::SQLite ? "sqlite" : "postgresql";
}

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void addGoods(testing::AccountSet &set, const QString &code, const QString &barcode, double price, const QString &discount = "T")
{
    set.insert("BM_SP", {{"BM", code}, {"TM", barcode}, {"MC", QString("商品" + code)}, {"JP", QString("SP" + code)}, {"LSJ", price}, {"PFJ", price - 1},
                         {"RT", 0}, {"JJ", 2}, {"QY_FLAG", "T"}, {"DZ_FLAG", discount}, {"JF_FLAG", "T"}, {"ZP_FLAG", "F"}, {"KB_FLAG", "F"}});
}

void addStock(testing::AccountSet &set, const QString &code, double available)
{
    set.insert("KC_KCDTB", {{"BMBM", Dept}, {"CKBM", "0101"}, {"CKMC", "一店仓库"}, {"SPBM", code}, {"KCSL", available},
                            {"KYSL", available}, {"CBJJ", 4}});
}

// A till of department 02 on a formal set with one warehouse of its own, the shipped methods, hot keys and rights'
// names, an ordinary customer K1 and the [POS] switches given.
struct Till {
    explicit Till(int kind, bool addUp = false, bool newNumber = true) : set(kind, testing::BaseData::Formal)
    {
        set.insert("BM_BM", {{"BM", Dept}, {"MC", "一店"}, {"QY_FLAG", "T"}});
        set.insert("BM_CK", {{"BM", "0101"}, {"MC", "一店仓库"}, {"BMBM", Dept}, {"QY_FLAG", "T"}});
        set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "甲客户"}, {"DWLX", 4}, {"QY_FLAG", "T"}, {"YINSYE", 120.5}});
        DefaultSettlement = "01";
        DefaultCustomer = "K1";
        CurrentOperatorDept = Dept;
        AllowNegativeStock = false;
        StoreDiscountRate = 100;
        ServerToday = QDate(2026, 6, 1);
        DefaultIni->writeBool("POS", "LJ", addUp);
        DefaultIni->writeBool("POS", "DH", newNumber);
    }
    std::unique_ptr<TFormXS_XSD_POS> open(const QString &id = {})
    {
        auto window = std::make_unique<TFormXS_XSD_POS>(nullptr, id);
        window->show();
        return window;
    }
    testing::AccountSet set;
};

QString footer(TFormXS_XSD_POS &window, const char *field)
{
    return window.DBGridEh1->footerText(window.DBGridEh1->columnOf(field));
}

} // namespace

class TestFormXS_XSD_POS : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterCheckout(); }

    // The screen opens on a new sale: a number of the XSD series, the department and salesperson
    // of the operator, the default customer with its figures, an empty line; the caption and the
    // banner from the option row.
    void opensOnANewSale_data() { testing::addKindRows(); }
    void opensOnANewSale()
    {
        KV_FETCH_KIND(kind);
        Till till(kind);
        CompanyName = "一号店";
        QVERIFY(till.set.connection().exec("update GG_XTBL set DWMC=:mc, Adv_Word=:word, Adv_FontColor=:color, MSG=:msg", // the shipped row
                                           {{"mc", "一号店"}, {"word", "欢迎光临"}, {"color", "clRed"}, {"msg", "今日特价"}}));
        auto window = till.open();
        QVERIFY(window->headerOpen());
        QVERIFY(!window->Edit_ID->text().isEmpty());
        QVERIFY(window->state().isNew);
        QCOMPARE(window->SQL_ZB["BMBM"].asString(), Dept);
        QCOMPARE(window->SQL_ZB["BMMC"].asString(), QString("一店"));
        QCOMPARE(window->SQL_ZB["JBRBM"].asString(), window->SQL_BM_YG.isEmpty() ? QString() : window->SQL_BM_YG["BM"].asString());
        QCOMPARE(window->SQL_ZB["JSFSMC"].asString(), QString("现金"));
        QCOMPARE(window->DBEdit_DWMC->text(), QString("甲客户"));
        QCOMPARE(window->stYINSYE->text(), QString("120.50"));
        QVERIFY(window->stYUSYE->text().isEmpty());
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QVERIFY(window->windowTitle().endsWith("Ver18.0312 － 一号店专用"));
        QCOMPARE(window->lbTitle->text(), QString(" - 欢迎光临"));
        QCOMPARE(window->Memo_Message->toPlainText(), QString("今日特价"));
        QVERIFY(!window->btJS->isEnabled() && window->btLD->isEnabled() && window->Edit_Codebar->isEnabled());
        QCOMPARE(window->Edit_ID->isReadOnly(), true);
        QVERIFY(till.set.ui().texts().isEmpty());
    }

    // 相同商品自动累加: one barcode scanned thrice adds up on one line; the picker's three picks
    // are three lines. Without it every scan is a line.
    void sameGoodsAddUp_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("addUp");
        QTest::addColumn<int>("scannedLines");
        for (const int kind : Kinds) {
            QTest::addRow("%s on", kindName(kind)) << kind << true << 1;
            QTest::addRow("%s off", kindName(kind)) << kind << false << 3;
        }
    }
    void sameGoodsAddUp()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, addUp);
        QFETCH(int, scannedLines);
        Till till(kind, addUp);
        addGoods(till.set, "G1", "6901", 10);
        addStock(till.set, "G1", 50);
        auto window = till.open();
        for (int scan = 0; scan < 3; ++scan)
            typeInto(window->Edit_Codebar, "6901");
        QCOMPARE(window->SQL_MX.recordCount(), scannedLines);
        QCOMPARE(footer(*window, "SL"), QString("3.000")); // quantities at the shipped three decimals
        QCOMPARE(window->DBEdit_ZJ->text(), QString("30.00"));
        QCOMPARE(window->DBEdit_YS->text(), QString("30.00"));
        QCOMPARE(window->SQL_MX["KCSL"].asFloat(), 50.0);

        RegisterPicker(StockProductPicker, [](QWidget *, const StockProductQuery &) -> std::optional<ProductChoice> {
            return ProductChoice{{"G1", "G1", "G1"}};
        });
        window->StartNextSale();
        window->RunHotKey(402);
        RegisterPicker(StockProductPicker, {});
        QCOMPARE(window->SQL_MX.recordCount(), 3);
        QCOMPARE(window->SQL_ZB["ZSL"].asFloat(), 3.0);
    }

    // A weighed-goods barcode gives the goods of its barcode part and the quantity of its quantity
    // part at the price column, taxed at the default rate and not the goods' 13%; without
    // available stock (and negative stock off) nothing is found.
    void weighedBarcode_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("available");
        QTest::addColumn<QString>("message");
        for (const int kind : Kinds) {
            QTest::addRow("%s stocked", kindName(kind)) << kind << 5.0 << QString();
            QTest::addRow("%s none available", kindName(kind)) << kind << 0.0 << NoGoodsFound;
        }
    }
    void weighedBarcode()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, available);
        QFETCH(QString, message);
        Till till(kind);
        till.set.insert("GG_DZC", {{"CZTMBZ", "2"}, {"BMW", "2,5"}, {"SLW", "7,5"}});
        addGoods(till.set, "W1", "40678", 8);
        QVERIFY(till.set.connection().exec("update BM_SP set RT=13 where BM='W1'"));
        addStock(till.set, "W1", available);
        const QScopedValueRollback rate(DefaultTaxRate, 17.0);
        const QScopedValueRollback prices(PriceDecimals, 2); // the price with tax 9.36
        auto window = till.open();
        typeInto(window->Edit_Codebar, "24067801250");
        QCOMPARE(till.set.ui().lastText(), message);
        if (!message.isEmpty()) {
            QVERIFY(window->SQL_MX["SPBM"].asString().isEmpty());
            return;
        }
        QCOMPARE(window->SQL_MX["SPTM"].asString(), QString("40678"));
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 1.25);
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 8.0);
        QCOMPARE(window->SQL_MX["RT"].asFloat(), 17.0);
        QCOMPARE(window->SQL_MX["SE"].asFloat(), 1.7);
        QCOMPARE(window->DBEdit_ZJ->text(), QString("11.70"));
        typeInto(window->Edit_Codebar, "24067A01250"); // a goods part that is no number
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        QVERIFY(!till.set.ui().lastText().isEmpty());
    }

    // A promotional price takes no discount: the whole-sale discount leaves the line, a typed one
    // is refused; a line at 100 shows no discount amount. "+3" is the quantity, "12.50" the price
    // while the price column is editable; the non-discount amount is the JE of those lines.
    void promotionalPriceAndBarcodeBox_data() { testing::addKindRows(); }
    void promotionalPriceAndBarcodeBox()
    {
        KV_FETCH_KIND(kind);
        Till till(kind);
        addGoods(till.set, "G1", "6901", 10);
        addGoods(till.set, "P1", "6902", 10);
        addStock(till.set, "G1", 50);
        addStock(till.set, "P1", 50);
        const QDateTime now = QDateTime::currentDateTime(); // the screen takes the server's date
        till.set.insert("TJD_ZB", {{"ID", "T1"}, {"RQ", now.addDays(-30)}, {"BMBM", "%"}, {"SH", "T"}, {"SSSJ1", now.addDays(-30)},
                                   {"SSSJ2", now.addDays(30)}});
        till.set.insert("TJD_MX", {{"ID", "T1"}, {"XH", 1}, {"SPBM", "P1"}, {"LSJ", 7}});
        auto window = till.open();
        typeInto(window->Edit_Codebar, "6902");
        QCOMPARE(window->SQL_MX["DZ"].asString(), QString("F"));
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 7.0);
        QCOMPARE(window->SQL_MX["ZKJE"].asFloat(), 0.0); // ZK 100 below the list price
        window->SQL_MX["ZK"].setText("90");
        QCOMPARE(till.set.ui().lastText(), NoDiscountAllowed);
        QCOMPARE(window->SQL_MX["ZK"].asFloat(), 100.0);
        typeInto(window->Edit_Codebar, "+3");
        QCOMPARE(window->SQL_MX["SL"].asFloat(), 3.0);
        QCOMPARE(window->stSPMC->text(), QString("商品P1 ￥") + QString("7").rightJustified(12));

        typeInto(window->Edit_Codebar, "6901");
        window->SetWholeSaleDiscount(90);
        QCOMPARE(window->SQL_MX["ZK"].asFloat(), 90.0);
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 9.0);
        window->SQL_MX.first();
        QCOMPARE(window->SQL_MX["ZK"].asFloat(), 100.0);
        QCOMPARE(window->SQL_MX["JE"].asFloat(), 21.0);
        QCOMPARE(window->lines().totals().nonDiscountAmount, 21.0);
        QCOMPARE(window->SQL_ZB["ZHJ"].asFloat(), 30.0);
        QCOMPARE(window->saleInput().lineTotals.nonDiscountAmount, 21.0);

        typeInto(window->Edit_Codebar, "12.50");
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 12.5);
        QCOMPARE(window->SQL_MX.recordCount(), 2);
    }

    // Without the right to change prices "12.50" is a barcode like any other.
    void priceTextIsABarcodeWithoutSJTZ_data() { testing::addKindRows(); }
    void priceTextIsABarcodeWithoutSJTZ()
    {
        KV_FETCH_KIND(kind);
        Till till(kind);
        till.set.loginEmployee("0101", "李四", "11", {}, "'XSD1','XSD2'", {}, {});
        addGoods(till.set, "G1", "12.50", 10);
        addStock(till.set, "G1", 5);
        auto window = till.open();
        QVERIFY(!window->CheckBox_Price->isVisible());
        typeInto(window->Edit_Codebar, "12.50");
        QCOMPARE(window->SQL_MX["SPBM"].asString(), QString("G1"));
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 10.0);
    }

    // 检索加速 off: the barcode's end finds the goods; on: only the whole barcode or code.
    void searchFast_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("fast");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        for (const int kind : Kinds) {
            QTest::addRow("%s off, end", kindName(kind)) << kind << false << "0678" << "G1";
            QTest::addRow("%s off, wildcard", kindName(kind)) << kind << false << "0_78" << "";
            QTest::addRow("%s off, initials", kindName(kind)) << kind << false << "SPG" << "G1";
            QTest::addRow("%s on, end", kindName(kind)) << kind << true << "0678" << "";
            QTest::addRow("%s on, whole", kindName(kind)) << kind << true << "40678" << "G1";
        }
    }
    void searchFast()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, fast);
        QFETCH(QString, text);
        QFETCH(QString, found);
        Till till(kind);
        addGoods(till.set, "G1", "40678", 10);
        addStock(till.set, "G1", 5);
        auto window = till.open();
        window->CheckBox_SearchFast->setChecked(fast);
        typeInto(window->Edit_Codebar, text);
        QCOMPARE(window->SQL_MX["SPBM"].asString(), found);
        QCOMPARE(till.set.ui().lastText(), found.isEmpty() ? NoGoodsFound : QString());
    }

    // The customer entry: a code that is another partner's phone too lists both; a silent entry
    // without any ordinary customer makes "40001" once; a member's discount and the store rate.
    void customerEntry_data() { testing::addKindRows(); }
    void customerEntry()
    {
        KV_FETCH_KIND(kind);
        Till till(kind);
        till.set.insert("BM_WLDW", {{"BM", "K2"}, {"MC", "乙客户"}, {"DWLX", 4}, {"QY_FLAG", "T"}, {"DH", "138K1"}});
        int listed = 0;
        RegisterPicker(PartnerMatchList, [&](QWidget *, const DatasetQuery &query) -> std::optional<Confirmed> {
            listed = query.dataset->recordCount();
            query.dataset->last();
            return Confirmed{};
        });
        auto window = till.open();
        window->DBEdit_DW->setFocus();
        typeInto(window->DBEdit_DW, "K1");
        RegisterPicker(PartnerMatchList, {});
        QCOMPARE(listed, 2);
        QCOMPARE(window->SQL_ZB["DWBM"].asString(), QString("K2"));
        QCOMPARE(window->SQL_ZB["BMBM"].asString(), Dept); // the customer brings no department

        typeInto(window->DBEdit_DW, "nobody");
        QCOMPARE(till.set.ui().lastText(), QString("无符合条件的客户！"));
        QVERIFY(window->SQL_ZB["DWBM"].asString().isEmpty());

        till.set.connection().exec("update BM_WLDW set DWLX=3");
        DefaultCustomer.clear();
        window->StartNextSale();
        window->StartNextSale();
        QCOMPARE(window->SQL_ZB["DWBM"].asString(), WalkInCustomerCode);
        QCOMPARE(till.set.scalar("select count(*) from BM_WLDW where BM='40001'").toInt(), 1);
    }

    void memberDiscount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("memberDiscount");
        QTest::addColumn<double>("storeRate");
        QTest::addColumn<double>("discount");
        for (const int kind : Kinds) {
            QTest::addRow("%s none", kindName(kind)) << kind << 0.0 << 100.0 << 100.0;
            QTest::addRow("%s store lowers", kindName(kind)) << kind << 98.0 << 95.0 << 95.0;
            QTest::addRow("%s member lower", kindName(kind)) << kind << 90.0 << 95.0 << 90.0;
        }
    }
    void memberDiscount()
    {
        KV_FETCH_KIND(kind);
        QFETCH(double, memberDiscount);
        QFETCH(double, storeRate);
        QFETCH(double, discount);
        Till till(kind);
        till.set.insert("BM_WLDW", {{"BM", "M1"}, {"MC", "会员"}, {"DWLX", 3}, {"QY_FLAG", "T"}, {"SYZK", memberDiscount}, {"YUSYE", 50}});
        addGoods(till.set, "G1", "6901", 10);
        addStock(till.set, "G1", 5);
        auto window = till.open();
        StoreDiscountRate = storeRate;
        typeInto(window->DBEdit_DW, "M1");
        QCOMPARE(window->state().headerDiscount, discount);
        typeInto(window->Edit_Codebar, "6901");
        QCOMPARE(window->SQL_MX["ZK"].asFloat(), discount); // a new line takes the member's discount
        QVERIFY(window->state().member);
        QCOMPARE(window->SQL_ZB["JSFSBM"].asString(), QString("05")); // the shipped stored-value card
        QCOMPARE(window->stYUSYE->text(), QString("50.00"));
    }

    // Opening a stored sale: another cashier's needs SEE_ALL_DJ; a posted one is read-only with
    // 结算 enabled; without 自动新增单号 the screen waits for a typed number.
    void storedSales_data() { testing::addKindRows(); }
    void storedSales()
    {
        KV_FETCH_KIND(kind);
        Till till(kind, false, false);
        till.set.insert("XSD_ZB", {{"ID", "S1"}, {"RQ", QDate(2026, 5, 1)}, {"ZDR", "别人"}, {"SH", "F"}, {"BMBM", Dept}, {"ZDZK", 100}});
        till.set.insert("XSD_ZB", {{"ID", "S2"}, {"RQ", QDate(2026, 5, 1)}, {"ZDR", "李四"}, {"SH", "T"}, {"BMBM", Dept}, {"ZDZK", 100}});
        till.set.insert("XSD_MX", {{"ID", "S2"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 2}, {"JE", 20}, {"HJ", 20}});
        till.set.loginEmployee("0101", "李四", "11", {}, "'XSD1','XSD2'", {}, {});
        {
            auto window = till.open("S1");
            QVERIFY(till.set.ui().lastText().startsWith("对不起，您没有[查看他人单据]！"));
            QVERIFY(!window->headerOpen());
            QVERIFY(window->Edit_ID->text().isEmpty());
        }
        auto posted = till.open("S2");
        QVERIFY(posted->posted());
        QVERIFY(posted->btJS->isEnabled());
        for (QWidget *control : std::initializer_list<QWidget *>{posted->btLD, posted->btGD, posted->btTD, posted->Edit_Codebar,
                                                                  posted->DBEdit_DW, posted->DBLookupComboboxEh_BM, posted->DBEdit_TJ})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QCOMPARE(posted->SQL_ZB["ZSL"].asFloat(), 2.0);
        QVERIFY(!posted->DeleteCurrentLine());

        auto typed = till.open();
        QVERIFY(!typed->headerOpen());
        QVERIFY(!typed->Edit_ID->isReadOnly());
        typeInto(typed->Edit_ID, "N1");
        QVERIFY(typed->headerOpen());
        QCOMPARE(typed->SQL_ZB["ZDR"].asString(), QString("李四"));
        QCOMPARE(typed->SQL_ZB["JBRBM"].asString(), QString("0101"));

        // The counter program's front desk and the shift list reach the screen by its keys.
        QVERIFY(FindPickerFunction(CounterSaleWindow.name) && FindPickerFunction(CounterSaleDocument.name));
        QVERIFY(FindMenuOpener("FZ_XS"));
    }

    // Esc with unsaved lines asks; No keeps the screen, Yes closes it and stores the choices.
    void escapeAsks_data() { testing::addKindRows(); }
    void escapeAsks()
    {
        KV_FETCH_KIND(kind);
        Till till(kind);
        addGoods(till.set, "G1", "6901", 10);
        addStock(till.set, "G1", 5);
        auto window = till.open();
        typeInto(window->Edit_Codebar, "6901");
        window->CheckBox_SearchFast->setChecked(true);
        till.set.ui().answer(ui::Answer::No);
        QTest::keyClick(window->Edit_Codebar, Qt::Key_Escape);
        QCOMPARE(till.set.ui().lastText(), QString("数据还没有保存，您确信要退出吗？"));
        QVERIFY(window->isVisible());
        QVERIFY(window->headerOpen());
        till.set.ui().answer(ui::Answer::Yes);
        QTest::keyClick(window->Edit_Codebar, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        QCOMPARE(DefaultIni->readBool("XSD_POS", "SearchFast", false), true);
    }

    // Opened from the back office's menu and from the front desk's key alike, the screen fills
    // the available screen: the grid's price and amount columns are in view.
    void shownMaximised_data()
    {
        QTest::addColumn<bool>("fromTheMenu");
        QTest::newRow("back-office menu") << true;
        QTest::newRow("front-desk key") << false;
    }
    void shownMaximised()
    {
        QFETCH(bool, fromTheMenu);
        Till till(db::SQLite);
        QRect frame, available;
        bool maximised = false;
        QTimer watch; // the screen's making runs the event loop: it is looked at once it runs modally
        int shownFor = 0;
        connect(&watch, &QTimer::timeout, [&] {
            auto *screen = qobject_cast<TFormXS_XSD_POS *>(QApplication::activeModalWidget());
            if (!screen || ++shownFor < 5) // the window system's answers come in first
                return;
            watch.stop();
            maximised = screen->isMaximized();
            frame = screen->frameGeometry();
            available = screen->screen()->availableGeometry();
            till.set.ui().answer(ui::Answer::Yes); // leaving the screen asks first
            screen->reject();
        });
        watch.start(20);
        if (fromTheMenu)
            FindMenuOpener("FZ_XS")->runDialog(nullptr);
        else
            RunPicker(CounterSaleWindow, QVariantMap(), nullptr);
        QVERIFY(maximised);
        QCOMPARE(frame, available);
    }

    // The finishing commands check the sale first: without a salesperson each says so, stores
    // nothing and leaves the sale on the screen.
    void finishingChecksTheSale()
    {
        Till till(db::SQLite);
        auto window = till.open();
        for (QPushButton *button : {window->btLD, window->btGD, window->btDY}) {
            button->click();
            QCOMPARE(till.set.ui().lastText(), QString("请先填写[营业员]！"));
        }
        QVERIFY(window->headerOpen());
        QCOMPARE(till.set.scalar("select count(*) from XSD_ZB").toInt(), 0);
    }

    // The screen as a cashier sees it, written to KV_SCREENSHOT when that names a file.
    void screenshot()
    {
        Till till(db::SQLite);
        till.set.insert("GG_XTBL", {{"DWMC", "一号店"}, {"Adv_Word", "质量第一.信誉至上"}, {"Adv_FontSize", 18}, {"Adv_FontColor", "clGreen"}});
        addGoods(till.set, "G1", "6901", 10);
        addStock(till.set, "G1", 5);
        auto window = till.open();
        window->resize(1024, 700);
        QVERIFY(!window->Image1->pixmap().isNull() && !window->Image3->pixmap().isNull());
        typeInto(window->Edit_Codebar, "6901");
        const QImage image = window->grab().toImage();
        QVERIFY(!image.isNull());
        if (const QString path = qEnvironmentVariable("KV_SCREENSHOT"); !path.isEmpty())
            QVERIFY(image.save(path));
    }
};

QTEST_MAIN(TestFormXS_XSD_POS)
#include "tst_formxs_xsd_pos.moc"
