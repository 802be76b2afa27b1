// The sales order window driven offscreen through its controls on both database kinds: a new
// order's customer typed, goods typed into the grid, the advance, the save, the approval with its
// reservation and advance, the replenishment request made from it and the reversal; the rights
// that shape the window.
#include "sales/forms/FormXS_DHD.h"

#include "core/DocumentOpener.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "sales/SaleDialogs.h"
#include "sales/SalesOrder.h"
#include "sales/forms/SalesModule.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // Selecting everything first makes the typed text replace the old value instead of being added
    // to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Types into the current line's cell of the field as the operator does: the cell's editor opened,
// the text typed, Enter.
void typeIntoCell(grid::DataGrid &grid, const QString &field, const QString &text)
{
    // Without a current cell the row is -1, which max() turns into the first row.
    const QModelIndex cell = grid.model()->index(std::max(grid.currentIndex().row(), 0), grid.columnOf(field));
    grid.setFocus();
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    // An item view's open editor is a child of its viewport, so finding a QLineEdit there means
    // the cell really went into editing; a read-only column would yield none.
    auto *editor = grid.viewport()->findChild<QLineEdit *>();
    QVERIFY2(editor, qPrintable(field));
    editor->selectAll();
    editor->insert(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view removes a closed editor later through the event loop, so this polls until it is
    // gone. Otherwise the next call could find the old editor.
    QTRY_VERIFY(!grid.viewport()->findChild<QLineEdit *>());
    QCoreApplication::sendPostedEvents(); // the recompute after the editor closed
}

// A formal set with the department D1 the operator works in, the customer K1 without balances,
// goods G1 (retail 100) with 7 in a warehouse of D1, and an earlier delivery of 2 × G1 to K1.
void prepare(testing::AccountSet &set)
{
    set.insert("BM_BM", {{"BM", "D1"}, {"MC", "一部"}, {"FL", "0"}, {"QY_FLAG", "T"}});
    set.insert("BM_CK", {{"BM", "C1"}, {"MC", "一库"}, {"BMBM", "D1"}, {"QY_FLAG", "T"}});
    set.insert("BM_YG", {{"BM", "E1"}, {"MC", "小王"}, {"BMBM", "D1"}, {"QY_FLAG", "T"}});
    // LLR points to E1, which is why typing K1 is expected to bring 小王 in as the handler.
    set.insert("BM_WLDW", {{"BM", "K1"}, {"MC", "客户一"}, {"DWLX", 1}, {"LLBM", "D1"}, {"LLR", "E1"}, {"QY_FLAG", "T"}});
    // With a retail price of 100 and RT at 0, a line's total is simply quantity × 100.
    set.insert("BM_SP", {{"BM", "G1"}, {"TM", "6901"}, {"MC", "毛巾"}, {"JP", "MJ"}, {"LB", "01"}, {"JLDW", "条"}, {"RT", 0},
                         {"LSJ", 100}, {"ZDJ", 80}, {"QY_FLAG", "T"}, {"DZ_FLAG", "T"}, {"JF_FLAG", "T"}, {"ZP_FLAG", "F"}, {"KB_FLAG", "F"}});
    // The 7 available here show up as KYSL on the order line and cover the 5 ordered later.
    set.insert("KC_KCDTB", {{"BMBM", "D1"}, {"CKBM", "C1"}, {"CKMC", "一库"}, {"SPBM", "G1"}, {"KCSL", 7}, {"KYSL", 7}});
    // An approved delivery, so that the purchase history has one row to show once G1 is entered
    // for K1.
    set.insert("XSD_ZB", {{"ID", "S1"}, {"RQ", QDateTime(QDate(2026, 11, 3), QTime())}, {"DWBM", "K1"}, {"SH", "T"}, {"JBRMC", "小王"}});
    set.insert("XSD_MX", {{"ID", "S1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 2}, {"DJ", 95}});
    // These settings are shared by the whole program, so prepare() sets them anew for each run.
    // Settlement 01 is the one a new order shows as 现金.
    DefaultSettlement = "01";
    DefaultCustomer = "";
    CurrentOperatorDept = "D1";
    ServerToday = QDate::currentDate();
    QtyDecimals = 2;
    PriceDecimals = 2;
    SalesAmountDecimals = 2;
    SalePriceRule = "DJ";
    AllowNegativeStock = false;
}

// Opens the window by its class name through the registry, so RegisterSales() must have run. The
// result is null if the window is missing or of another type, which newOrder() checks before using
// it.
QPointer<TFormXS_DHD> openWindow()
{
    QPointer<TFormXS_DHD> window = qobject_cast<TFormXS_DHD *>(ShowChildWindow("TFormXS_DHD"));
    if (window) {
        window->show();
        window->activateWindow();
        // The tests type through keyboard focus, which needs an active window. A timeout only
        // warns, and the checks that follow show whether it mattered.
        if (!QTest::qWaitForWindowActive(window))
            qWarning("the order window did not become active");
    }
    return window;
}

// Deletes the window on every way out of a test, including the early return of a failed check.
// Declare it after the account set and the pointer, so that the window goes before the set it
// works on. A window already destroyed leaves the QPointer null, and deleting null does nothing.
struct WindowCloser {
    QPointer<TFormXS_DHD> &window;
    ~WindowCloser() { delete window.data(); }
};

double stored(testing::AccountSet &set, const QString &sql, const QString &id)
{
    return set.scalar(sql, {{"id", id}}).toDouble();
}

} // namespace

class TestFormXS_DHD : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSales(); }

    void newOrder_data() { testing::addKindRows(); }
    void newOrder()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        QList<ReplenishmentQuery> requested;
        // Takes the place of the real request window that RegisterSales() registers: it records
        // what the order window asks for and opens nothing.
        RegisterPicker(ReplenishmentRequestWindow, [&](QWidget *, const ReplenishmentQuery &query) -> std::optional<ReplenishmentShown> {
            requested << query;
            return ReplenishmentShown{};
        });
        QPointer<TFormXS_DHD> window = openWindow();
        WindowCloser closer{window};
        QVERIFY(window);

        window->tbADD->click();
        const QString id = window->Edit_ID->text();
        QVERIFY(window->headerOpen() && !id.isEmpty());
        typeInto(window->DBEdit_DWBM, "K1");
        db::Dataset &header = window->SQL_ZB;
        QCOMPARE(header["DWMC"].asString(), QString("客户一"));
        QCOMPARE(header["JBRMC"].asString(), QString("小王"));
        // K1 has no balances, and the labels then stay blank rather than showing zero.
        for (QLineEdit *balance : {window->stYUSYE, window->stYINSYE, window->stYINFYE})
            QCOMPARE(balance->text(), QString());
        QCOMPARE(window->DBEdit_JSFSMC->text(), QString("现金"));

        typeIntoCell(*window->DBGridEh1, "SPBM", "G1");
        db::Dataset &lines = window->SQL_MX;
        QCOMPARE(lines["SPMC"].asString(), QString("毛巾"));
        QCOMPARE(lines["KYSL"].asFloat(), 7.0);
        // A new line starts with quantity 1, all of it undelivered; WFSL follows SL when that
        // becomes 5 below.
        QCOMPARE(lines["WFSL"].asFloat(), 1.0);
        QCOMPARE(window->SQL_XSJL.recordCount(), 1); // the customer bought G1 before
        QCOMPARE(window->SQL_XSJL["ID"].asString(), QString("S1"));
        typeIntoCell(*window->DBGridEh1, "SL", "5");
        QCOMPARE(lines["WFSL"].asFloat(), 5.0);
        // 5 × 100 = 500, the total against which the advance is checked.
        QCOMPARE(window->DBEdit_HJ->text(), QString("500.00"));
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("WFSL")).trimmed(), QString("5.00"));

        window->DBLookupComboboxEh_JSFS->setFocus();
        // One step down the list from the default 01; the header's code has to follow the key
        // press.
        QTest::keyClick(window->DBLookupComboboxEh_JSFS, Qt::Key_Down); // 02 银行卡
        QCOMPARE(header["JSFSBM"].asString(), QString("02"));
        // 600 exceeds the total of 500, so the save is refused, and the count of 0 shows that
        // nothing was written before the check.
        typeInto(window->DBEdit_YS, "600");
        window->tbSave->click();
        QCOMPARE(set.ui().lastText(), AdvanceAboveTotal);
        QCOMPARE(set.scalar("select count(*) from XDD_ZB").toInt(), 0);
        typeInto(window->DBEdit_YS, "200");
        QCOMPARE(window->SQL_JS["JSJE"].asFloat(), 200.0);

        set.ui().clear();
        // No save has succeeded yet, so the approval also has to store the order, and it does so
        // with a single message.
        window->btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        // The reservation is kept in a stock row of the department with a blank warehouse, not in
        // the row of C1.
        QCOMPARE(stored(set, "select YDSL from KC_KCDTB where BMBM='D1' and CKBM='' and SPBM='G1'", id), 5.0);
        QCOMPARE(stored(set, "select WJS from XDD_ZB where ID=:id", id), 200.0);
        QCOMPARE(stored(set, "select JSJE from XDD_JS where ID=:id and BM='02'", id), 200.0);
        // The advance of 200 has become the customer's balance, and the label is refreshed without
        // reopening the order.
        QCOMPARE(window->stYUSYE->text(), QString("200.00"));
        QVERIFY(window->btNotOK->isEnabled() && window->btGenerate->isEnabled() && !window->btOK->isEnabled());

        // Clicked once without a stored request and once with one. The first query carries the
        // order's number so that a request can be made from it; the second carries only B1, so
        // that the existing one is opened.
        window->btGenerate->click();
        set.insert("BHD_ZB", {{"ID", "B1"}, {"ID_XDD", id}, {"SH", "F"}}); // the request saved from the window
        window->btGenerate->click();
        QCOMPARE(requested.size(), 2);
        QCOMPARE(requested[0].salesOrderId, id);
        QCOMPARE(requested[0].requestId, QString());
        QCOMPARE(requested[1].requestId, QString("B1"));
        QCOMPARE(requested[1].salesOrderId, QString());
        if (kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(*window, "FormXS_DHD")); // for the record

        set.ui().clear();
        // Undoes both effects of the approval: the 5 reserved and the 200 of balance return to 0,
        // and the label is blank again.
        window->btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(stored(set, "select YDSL from KC_KCDTB where BMBM='D1' and CKBM='' and SPBM='G1'", id), 0.0);
        QCOMPARE(stored(set, "select YUSYE from BM_WLDW where BM='K1'", id), 0.0);
        QCOMPARE(window->stYUSYE->text(), QString());
        QVERIFY(window->btOK->isEnabled() && !window->btGenerate->isEnabled());
        // The registered function refers to the local list, so it is taken out before that list
        // goes out of scope.
        RegisterPicker(ReplenishmentRequestWindow, {});
    }

    // Without SJTZ the price columns are read-only and the whole-document discount does nothing, so
    // no price below the operator's rights reaches a delivery through its reference.
    void pricesNeedTheRight_data() { testing::addKindRows(); }
    void pricesNeedTheRight()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind, testing::BaseData::Formal);
        prepare(set);
        // Made by 李四, the name logged in below, so the operator opens an order of his own. ZDZK
        // starts at 100, the value expected unchanged at the end.
        set.insert("XDD_ZB", {{"ID", "O1"}, {"ZDR", "李四"}, {"SH", "F"}, {"DWBM", "K1"}, {"BMBM", "D1"}, {"ZDZK", 100}});
        set.insert("XDD_MX", {{"ID", "O1"}, {"XH", 1}, {"SPBM", "G1"}, {"SL", 1}, {"DJ", 100}, {"ZK", 100}, {"DZ", "T"}});
        // SJTZ is not among the rights granted. The login comes before openWindow(), so the window
        // is created under these rights.
        set.loginEmployee("E1", "李四", "11", {}, "'XDD1','XDD2'", {}, "'HY_SG','CanUsePFJ'");
        QPointer<TFormXS_DHD> window = openWindow();
        WindowCloser closer{window};
        // Typing a number into the box and pressing Enter loads that order.
        typeInto(window->Edit_ID, "O1");
        QVERIFY(window->headerOpen());
        for (const QString field : {"YJ", "YJ_HS", "ZK", "DJ", "DJ_HS", "JE", "RT", "SE", "HJ", "ZP", "DZ", "JF"})
            QVERIFY2(window->DBGridEh1->isColumnReadOnly(window->DBGridEh1->columnOf(field)), qPrintable(field));
        // The quantity stays editable, which shows that single columns are locked and not the
        // whole grid.
        QVERIFY(!window->DBGridEh1->isColumnReadOnly(window->DBGridEh1->columnOf("SL")));
        set.ui().clear();
        // Called directly instead of through a key press; without the right it must return without
        // a question and leave ZDZK alone.
        window->RunHotKey(409);
        QVERIFY(set.ui().texts().isEmpty()); // no discount asked
        QCOMPARE(window->SQL_ZB["ZDZK"].asFloat(), 100.0);
    }
};

QTEST_MAIN(TestFormXS_DHD)
#include "tst_formxs_dhd.moc"
