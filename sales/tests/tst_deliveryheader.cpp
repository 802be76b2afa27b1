// The delivery window's header as its customer fills it, driven offscreen through the boxes on both
// kinds: the customer search and the walk-in customer, the overdue warning, the member's price,
// discount and stored-value method, repricing on a sale-type change, the warehouse columns and the
// payment boxes.
#include "sales/forms/FormXS_XSD.h"

#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "sales/forms/SalesModule.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/ShippedRows.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Types like a user at the keyboard: selectAll makes the keys replace the old text instead of
// adding to it, and Tab leaves the box, which is when the window takes the entry over. Callers
// read the header right after the return.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Lays down the settings and rows common to the window tests. A test that wants another setting,
// such as DefaultCustomer or StoreDiscountRate, must set it after this call, which would otherwise
// overwrite it, and before openWindow.
void prepare(testing::AccountSet &set)
{
    AllowNegativeStock = false;
    testing::LoadShippedRows(set, "GG_KEY_HOT");
    testing::LoadShippedRows(set, "GG_QX");
    // The table is emptied first so that exactly these four methods exist: paymentBoxes expects
    // the split to list 01, 02 and 03 and nothing else.
    set.connection().exec("delete from BM_JSFS");
    set.insert("BM_JSFS", {{"BM", "01"}, {"MC", "现金"}, {"LX", 0}, {"QY_FLAG", "T"}});
    set.insert("BM_JSFS", {{"BM", "02"}, {"MC", "银行存款"}, {"LX", 1}, {"QY_FLAG", "T"}});
    set.insert("BM_JSFS", {{"BM", "03"}, {"MC", "储值卡"}, {"LX", 2}, {"QY_FLAG", "T"}});
    set.insert("BM_JSFS", {{"BM", "09"}, {"MC", "多帐户"}, {"LX", 9}, {"QY_FLAG", "T"}});
    set.insert("BM_BM", {{"BM", "01"}, {"MC", "一店"}, {"CC", 1}, {"FL", "*"}, {"LX", "门店"}, {"QY_FLAG", "T"}});
    set.insert("BM_BM", {{"BM", "02"}, {"MC", "二店"}, {"CC", 1}, {"FL", "*"}, {"LX", "门店"}, {"QY_FLAG", "T"}});
    // Department 01 gets one warehouse and 02 gets two, because the number of warehouses decides
    // whether the grid shows the warehouse columns.
    set.insert("BM_CK", {{"BM", "01A"}, {"MC", "一店仓库"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "02A"}, {"MC", "二店甲库"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "02B"}, {"MC", "二店乙库"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
    set.insert("BM_YG", {{"BM", "E1"}, {"MC", "王营业"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
    // The three prices differ, so the price found on a line tells which column it came from: 10 is
    // LSJ, 8 is PFJ, 9 is HYJ.
    set.insert("BM_SP", {{"BM", "G1"}, {"MC", "水杯"}, {"LSJ", 10}, {"PFJ", 8}, {"HYJ", 9}, {"QY_FLAG", "T"}});
    DefaultSettlement = "01";
    // Just the code is set here. The customer row itself comes from the test through addCustomer,
    // and unknownAndWalkInCustomer points the setting at a code without a row.
    DefaultCustomer = "K1";
    CurrentOperatorDept = "01";
    StoreDiscountRate = 100;
    ServerToday = QDate(2024, 5, 9);
}

// The tests use kind 2 for a dealer, 3 for a member and 4 for the default customer K1. Keys in
// more replace the defaults of the same name, as QMap's insert of a whole map overwrites.
void addCustomer(testing::AccountSet &set, const QString &code, int kind, const QVariantMap &more = {})
{
    QVariantMap row{{"BM", code}, {"MC", QString("客户" + code)}, {"JP", QString("KH" + code)}, {"DWLX", kind}, {"QY_FLAG", "T"}};
    row.insert(more);
    set.insert("BM_WLDW", row);
}

// Keyboard focus belongs to the active window, so without the wait the keys typed later could miss
// their box. The QPointer turns null when the window is destroyed elsewhere, which WindowCloser
// relies on.
QPointer<TFormXS_XSD> openWindow()
{
    QPointer<TFormXS_XSD> window = qobject_cast<TFormXS_XSD *>(ShowChildWindow("TFormXS_XSD"));
    if (window) {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qWarning("the delivery window did not become active");
    }
    return window;
}

// Deletes the window at the end of the scope, also when a failed check returns early. It is
// declared after the account set and so runs before the set goes away. It holds the QPointer by
// reference: a window already gone reads as null, and deleting null does nothing.
struct WindowCloser {
    QPointer<TFormXS_XSD> &window;
    ~WindowCloser() { delete window.data(); }
};

// A line of goods G1 in the open document.
void putGoodsOnLine(TFormXS_XSD &window, double quantity)
{
    // Overwrites the first line in place, so the document must already have one, as it does after
    // tbADD. Writing the fields directly bypasses the goods search, which is why no stock row is
    // needed.
    db::Dataset &lines = window.SQL_MX;
    lines.first();
    lines.edit();
    lines["SPBM"].setValue("G1");
    lines["SPMC"].setValue("水杯");
    lines["SL"].setValue(quantity);
    // Marks the line as open to discount, which the member's 85 needs to reach it.
    lines["DZ"].setValue("T");
    lines["CKBM"].setValue("01A");
    lines.post();
}

// Return, not Tab, hands the text over here, and clear drops what an earlier entry left in the
// box.
void enterBarcode(TFormXS_XSD &window, const QString &text)
{
    window.Edit_Codebar->setFocus();
    window.Edit_Codebar->clear();
    QTest::keyClicks(window.Edit_Codebar, text);
    QTest::keyClick(window.Edit_Codebar, Qt::Key_Return);
}

// Changes the header's total as a changed goods line would, without needing goods. The window then
// derives the amount due from it: with a deduction of 10, a total of 120 gives YJS 110.
void setTotal(TFormXS_XSD &window, double total)
{
    window.SQL_ZB.edit();
    window.SQL_ZB["ZHJ"].setValue(total);
    window.SQL_ZB.post();
}

double header(TFormXS_XSD &window, const char *field)
{
    return window.SQL_ZB[field].asFloat();
}

// Qt sends activated for a user's choice only, not for setCurrentIndex, so the signal is emitted
// by hand. The row is found by the method's code, which the box keeps as item data, not by the
// name it shows.
void chooseMethod(TFormXS_XSD &window, const QString &code)
{
    const int row = window.DBLookupComboBox_JSFS->findData(code);
    window.DBLookupComboBox_JSFS->setCurrentIndex(row);
    emit window.DBLookupComboBox_JSFS->activated(row);
}

} // namespace

// Each run builds an account set of its own, so rows written by one test don't reach the next. The
// settings are globals and do survive, which is why prepare assigns them again each time.
class TestDeliveryHeader : public QObject {
    Q_OBJECT
private slots:
    // ShowChildWindow asks for the delivery window by its class name, so the sales windows have to
    // be registered before the first test.
    void initTestCase() { RegisterSales(); }

    // Cash gives change, another method is capped at the amount due, kind 9 refuses typing and
    // splits over the other methods; a deduction after SK takes it back.
    void paymentBoxes_data() { testing::addKindRows(); }
    void paymentBoxes()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        addCustomer(set, "K1", 4);
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        window->tbADD->click();
        setTotal(*window, 100);
        COMPARE_EXACT(header(*window, "YJS"), 100);

        // Of the 150 handed over, 50 go back as change, so 100 count as paid and nothing stays
        // open. The settlement row keeps all three: SK 150 less ZL 50 is JSJE 100.
        typeInto(window->DBEdit_SK, "150");
        COMPARE_EXACT(header(*window, "XJS"), 100);
        COMPARE_EXACT(header(*window, "ZL"), 50);
        COMPARE_EXACT(header(*window, "WJS"), 0);
        QCOMPARE(window->SQL_JS.recordCount(), 1);
        window->SQL_JS.first();
        COMPARE_EXACT(window->SQL_JS["SK"].asFloat(), 150);
        COMPARE_EXACT(window->SQL_JS["ZL"].asFloat(), 50);
        COMPARE_EXACT(window->SQL_JS["JSJE"].asFloat(), 100);
        QCOMPARE(window->DBEdit_ZL->text(), QString("50.00"));
        // Less than the amount due gives no change, and the rest stays open: 100 - 60 = 40.
        typeInto(window->DBEdit_SK, "60");
        COMPARE_EXACT(header(*window, "XJS"), 60);
        COMPARE_EXACT(header(*window, "WJS"), 40);
        COMPARE_EXACT(header(*window, "ZL"), 0);

        chooseMethod(*window, "02");
        QCOMPARE(window->SQL_ZB["JSFSMC"].asString(), QString("银行存款"));
        // 120 exceeds the 100 due, which only cash may do. The entry is refused and both the field
        // and the box's text return to the 60 typed before the method changed.
        typeInto(window->DBEdit_SK, "120");
        QCOMPARE(set.ui().lastText(), QString("使用当前结算方式时,[收款金额]不能大于[应收金额]！"));
        COMPARE_EXACT(header(*window, "SK"), 60);
        QCOMPARE(window->DBEdit_SK->text(), QString("60.00"));

        // The deduction lowers the amount due to 100 - 10 = 90. The 60 entered against the old
        // amount is dropped, so the full 90 is open again.
        typeInto(window->DBEdit_TJE, "10");
        COMPARE_EXACT(header(*window, "YJS"), 90);
        COMPARE_EXACT(header(*window, "SK"), 0);
        COMPARE_EXACT(header(*window, "WJS"), 90);
        // A payment is entered first so that the new total has something to reset. The deduction
        // survives the change: 120 - 10 = 110.
        typeInto(window->DBEdit_SK, "30");
        setTotal(*window, 120); // a line changed
        COMPARE_EXACT(header(*window, "SK"), 0);
        COMPARE_EXACT(header(*window, "YJS"), 110);

        chooseMethod(*window, "09");
        QStringList codes;
        // Record numbers count from 1. The split holds one row for each other method, in code
        // order, and none for 09 itself.
        for (int row = 1; row <= window->SQL_JS.recordCount(); ++row) {
            window->SQL_JS.setRecNo(row);
            codes << window->SQL_JS["BM"].asString();
        }
        QCOMPARE(codes, QStringList({"01", "02", "03"}));
        // Drops the earlier refusal, so lastText can only hold what the next typing brings up.
        set.ui().clear();
        typeInto(window->DBEdit_SK, "5");
        QCOMPARE(set.ui().lastText(), QString("使用当前结算方式时,不能直接输入[收款金额],应在[结算金额分配]中操作！"));
        COMPARE_EXACT(header(*window, "SK"), 0);
    }

    // A typed text that finds nothing empties the customer and gives the operator's department;
    // without any ordinary customer a new document makes "40001" once and then uses it.
    void unknownAndWalkInCustomer_data() { testing::addKindRows(); }
    void unknownAndWalkInCustomer()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // No customer row exists yet, so neither the default nor a substitute can be found and the
        // window has to create one.
        DefaultCustomer = "NOSUCH";
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        window->tbADD->click();
        QCOMPARE(window->SQL_ZB["DWBM"].asString(), QString("40001"));
        QCOMPARE(window->DBEdit_DWMC->text(), QString("零散客户"));
        QCOMPARE(window->SQL_ZB["BMBM"].asString(), QString("01"));
        QCOMPARE(window->SQL_ZB["BMMC"].asString(), QString("一店"));
        QCOMPARE(window->SQL_ZB["JBRBM"].asString(), QString("000"));
        // The second new document must find the 40001 made by the first. The count of 1 below
        // proves that no second row was written.
        window->tbADD->click();
        QCOMPARE(window->SQL_ZB["DWBM"].asString(), QString("40001"));
        QCOMPARE(set.scalar("select count(*) from BM_WLDW").toInt(), 1);

        // The customer's LLBM, LLR and XYTS are expected in the header as department 02, clerk E1
        // and a payment term of 30 days.
        addCustomer(set, "D1", 2, {{"LLBM", "02"}, {"LLR", "E1"}, {"XYTS", 30}});
        typeInto(window->DBEdit_DWBM, "D1");
        QCOMPARE(window->SQL_ZB["DWBM"].asString(), QString("D1"));
        QCOMPARE(window->SQL_ZB["BMBM"].asString(), QString("02"));
        QCOMPARE(window->SQL_ZB["JBRBM"].asString(), QString("E1"));
        QCOMPARE(window->SQL_ZB["JBRMC"].asString(), QString("王营业"));
        QCOMPARE(window->SQL_ZB["SKQX"].asInteger(), 30);

        // The failed search must also undo what D1 brought along: the department goes back to the
        // operator's 01 and the term from 30 to 0.
        typeInto(window->DBEdit_DWBM, "50%");
        QCOMPARE(set.ui().lastText(), QString("无符合条件的客户！"));
        QCOMPARE(window->SQL_ZB["DWBM"].asString(), QString());
        QCOMPARE(window->DBEdit_DWMC->text(), QString());
        QCOMPARE(window->SQL_ZB["BMBM"].asString(), QString("01"));
        QCOMPARE(window->SQL_ZB["SKQX"].asInteger(), 0);
    }

    // A dealer with an item due today opens the overdue window: 停止销售 keeps the customer,
    // 继续销售 takes the dealer.
    void overdueDealer_data() { testing::addKindRows(); }
    void overdueDealer()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        addCustomer(set, "K1", 4);
        addCustomer(set, "D1", 2);
        // The due date equals ServerToday, the earliest day that counts as overdue here, and the
        // 20 are wholly unpaid.
        set.insert("XSD_ZB", {{"ID", "OLD"}, {"RQ", QDate(2024, 4, 1).startOfDay()}, {"DWBM", "D1"}, {"SH", "T"},
                              {"SKQZ", ServerToday.startOfDay()}, {"YJS", 20}, {"EJS", 0}, {"WJS", 20}});
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        window->tbADD->click();
        // Both passes use the same document, so the order matters: after btContinue the header
        // would already hold D1, and btStop could no longer show that K1 is kept.
        for (const auto &[button, expected] : {std::pair{"btStop", "K1"}, std::pair{"btContinue", "D1"}}) {
            QString caption;
            // typeInto does not return while the modal window runs its own event loop, so the
            // click has to come from a timer firing inside that loop.
            QTimer poll; // until the modal window is up
            poll.setInterval(10);
            // The init capture copies the button's name into a QString, since a structured binding
            // can't be captured by reference portably before C++20. poll and caption are captured
            // by reference and outlive the timer's use of them.
            connect(&poll, &QTimer::timeout, [&poll, &caption, button = QString(button)] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    // Stopped before the click, so that no further tick looks for the button while
                    // the window closes.
                    poll.stop();
                    caption = modal->windowTitle();
                    modal->findChild<QPushButton *>(button)->click();
                }
            });
            poll.start();
            window->activateWindow(); // again after the modal window
            QVERIFY(QTest::qWaitForWindowActive(window));
            typeInto(window->DBEdit_DWBM, "D1");
            // The timer noted the caption; had no modal window opened, it would still be empty and
            // fail here.
            QCOMPARE(caption, QString("客户超期未付款记录-客户D1"));
            QCOMPARE(window->SQL_ZB["DWBM"].asString(), QString(expected));
        }
    }

    // A member: discount 85 and member prices; a stored-value balance switches to the
    // stored-value method.
    void memberPricesAndStoredValue_data() { testing::addKindRows(); }
    void memberPricesAndStoredValue()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        addCustomer(set, "K1", 4);
        addCustomer(set, "M1", 3, {{"SYJG", "会员价"}, {"SYZK", 85}, {"YUSYE", 50}, {"SB_FLAG", "T"}});
        // A store rate other than 100 and other than the member's 85 shows that the customer's
        // discount replaces the store's and is not multiplied with it.
        StoreDiscountRate = 90;
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        window->tbADD->click();
        COMPARE_EXACT(window->state().headerDiscount, 90);
        // The line is there before the customer is, so the prices checked below can only come from
        // repricing an existing line.
        putGoodsOnLine(*window, 2);
        typeInto(window->DBEdit_DWBM, "M1");
        QVERIFY(window->state().member && window->state().doublePoints);
        QCOMPARE(window->state().priceColumn, QString("HYJ"));
        COMPARE_EXACT(window->state().headerDiscount, 85);
        // The balance of 50 moves the document from the default method 01 to 03, the stored-value
        // one, and its settlement row follows.
        QCOMPARE(window->SQL_ZB["JSFSBM"].asString(), QString("03"));
        QCOMPARE(window->DBEdit_JSFSMC->text(), QString("储值卡"));
        QCOMPARE(window->SQL_JS.recordCount(), 1);
        QCOMPARE(window->SQL_JS["BM"].asString(), QString("03"));
        QCOMPARE(window->Edit_YUSYE->text(), QString("50.00"));
        window->SQL_MX.first();
        COMPARE_EXACT(window->SQL_MX["ZK"].asFloat(), 85);
        // SalePriceRule holds the name of a line field. That field carries the member price 9
        // before discount; the 85 stands apart in ZK.
        COMPARE_EXACT(window->SQL_MX[SalePriceRule].asFloat(), 9);
        // Lines posted while linesLive is off are not recomputed, so it has to be on once the
        // repricing is done.
        QVERIFY(window->state().linesLive);
    }

    // A member's delivery saved, closed and opened again in a new window: a line added then
    // takes the member's price column and discount, as on the first day.
    void memberPricesAfterReopening_data() { testing::addKindRows(); }
    void memberPricesAfterReopening()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        // The goods have no stock row, so the barcode box finds them only with negative stock
        // allowed.
        AllowNegativeStock = true;
        // The shared goods row leaves this flag out; the scanned line needs it to take the
        // member's discount.
        QVERIFY(set.connection().exec("update BM_SP set DZ_FLAG='T' where BM='G1'"));
        addCustomer(set, "K1", 4);
        addCustomer(set, "M1", 3, {{"SYJG", "会员价"}, {"SYZK", 85}});
        // The number is kept outside the block, at whose end the first window is deleted.
        // Reopening must start from a fresh window, as state left in the old one would hide a
        // price column that is not restored.
        QString id;
        {
            QPointer<TFormXS_XSD> window = openWindow();
            WindowCloser closer{window};
            window->tbADD->click();
            id = window->Edit_ID->text();
            typeInto(window->DBEdit_DWBM, "M1");
            enterBarcode(*window, "G1");
            window->tbSave->click();
            QCOMPARE(set.ui().lastText(), QString("保存成功！"));
            window->close();
        }
        QVERIFY(!ChildWindowInstance("TFormXS_XSD"));
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        // Leaving the number box with the number of a saved document opens that document, so isNew
        // must be false.
        typeInto(window->Edit_ID, id);
        QVERIFY(window->headerOpen() && !window->state().isNew);
        QCOMPARE(window->state().priceColumn, QString("HYJ"));
        enterBarcode(*window, "G1");
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        // No cursor move is needed: after the scan the new second line is the current one.
        COMPARE_EXACT(window->SQL_MX["ZK"].asFloat(), 85);
        COMPARE_EXACT(window->SQL_MX[SalePriceRule].asFloat(), 9);
    }

    // A number typed into a line cell that is no number is refused naming the column's title.
    void numberEntryNamesTheColumn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("title");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString k = kind == db::SQLite ? "sqlite " : "pg ";
            QTest::newRow(qPrintable(k + "SL")) << kind << "SL" << "数量";
            QTest::newRow(qPrintable(k + "DJ")) << kind << "DJ" << "单价";
            QTest::newRow(qPrintable(k + "JS")) << kind << "JS" << "件数";
        }
    }
    void numberEntryNamesTheColumn()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, field);
        QFETCH(QString, title);
        testing::AccountSet set(kind);
        prepare(set);
        AllowNegativeStock = true;
        addCustomer(set, "K1", 4);
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        window->tbADD->click();
        // The scan gives the grid a goods line, so the cell to be edited exists.
        enterBarcode(*window, "G1");
        grid::DataGrid *grid = window->DBGridEh1;
        const QModelIndex index = grid->model()->index(0, grid->columnOf(field));
        grid->setFocus();
        grid->setCurrentIndex(index);
        grid->edit(index);
        // The cell editor is created as a child of the grid's viewport by the edit call above, so
        // it can't be looked up earlier.
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        // insert replaces the selected text. Tab then commits the cell, and that is when the text
        // is checked.
        editor->insert("1x");
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(set.ui().lastText(), QString("[%1]的值[1x]不是合法的数字！").arg(title));
    }

    // A walk-in sale turned wholesale is repriced from PFJ; a department with one warehouse hides
    // the warehouse columns, one with two shows them.
    void saleTypeRepricesAndWarehouseColumns_data() { testing::addKindRows(); }
    void saleTypeRepricesAndWarehouseColumns()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        prepare(set);
        addCustomer(set, "K1", 4);
        QPointer<TFormXS_XSD> window = openWindow();
        WindowCloser closer{window};
        // Chosen before the new document, so that it starts as a retail sale and the later switch
        // is a real change.
        window->ComboBox_LX->setCurrentText(RetailSale);
        window->tbADD->click();
        putGoodsOnLine(*window, 2);
        // setCurrentText changes the index, which the window answers without an emitted activated,
        // unlike the lookup box below.
        window->ComboBox_LX->setCurrentText(WholesaleSale);
        QCOMPARE(window->state().priceColumn, QString("PFJ"));
        QCOMPARE(window->SQL_ZB["LX"].asString(), WholesaleSale);
        window->SQL_MX.first();
        // The line was written without a price, so the 8 can only come from PFJ, and the 100 is
        // the store's discount rate.
        COMPARE_EXACT(window->SQL_MX["DJ"].asFloat(), 8);
        COMPARE_EXACT(window->SQL_MX["ZK"].asFloat(), 100);
        grid::DataGrid &grid = *window->DBGridEh1;
        QVERIFY(!grid.isColumnVisible(grid.columnOf("CKMC")));

        const int second = window->DBLookupComboBox_BM->findData("02");
        window->DBLookupComboBox_BM->setCurrentIndex(second);
        emit window->DBLookupComboBox_BM->activated(second);
        QVERIFY(grid.isColumnVisible(grid.columnOf("CKMC")));
        // Clerks and warehouses belong to a department, so changing it empties both: 01A is a
        // warehouse of department 01 and must not stay on a line of 02.
        QVERIFY(window->SQL_ZB["JBRBM"].asString().isEmpty());
        QVERIFY(window->SQL_MX["CKBM"].asString().isEmpty());
    }
};

QTEST_MAIN(TestDeliveryHeader)
#include "tst_deliveryheader.moc"
