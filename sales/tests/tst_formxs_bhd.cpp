// The replenishment request window driven offscreen through its controls: a request typed by
// goods code and barcode box, saved and approved; one generated from a sales order; the registered
// opener keeping the number shown.
#include "sales/forms/FormXS_BHD.h"
#include "masterdata/tests/WindowDriving.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "sales/Replenishment.h"
#include "sales/forms/SalesModule.h"
#include "testing/AccountSet.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// The list item of the code chosen as a click on it does.
void choose(QComboBox *combo, const QString &code)
{
    // findData looks up the code held as item data, not the text shown, and gives -1 when the list
    // lacks it.
    const int index = combo->findData(code);
    // A failed check here returns only from choose(); the calling test is marked failed but runs
    // on.
    QVERIFY2(index >= 0, qPrintable(code));
    combo->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so it is emitted by hand for the handlers bound to it.
    emit combo->activated(index);
}

// The barcode box typed into and entered.
void scan(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Builds a formal account set of the given kind, then adds the goods and the employee both tests
// use. A test that needs more rows inserts them through set.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Formal)
    {
        // These settings live outside the fixture and outlast it, so each test sets them again by
        // building its own.
        QtyDecimals = 2;
        PriceDecimals = 2;
        // The tests reach this goods item three ways: by its code G1, by KL typed in the grid and
        // by the barcode 690001. The retail price of 2.5 is behind the amounts checked below.
        set.insert("BM_SP", {{"BM", "G1"}, {"MC", "可乐"}, {"TM", "690001"}, {"JP", "KL"}, {"LB", "01"}, {"LSJ", 2.5}, {"QY_FLAG", "T"}});
        set.insert("BM_YG", {{"BM", "E1"}, {"MC", "张三"}, {"BMBM", "01"}, {"QY_FLAG", "T"}});
    }
    testing::AccountSet set;
};

// The footer's text as displayed, so a comparison covers the decimals too: "7.50", not 7.5.
QString footer(TFormXS_BHD &window, const char *field)
{
    return window.DBGridEh1->footerText(window.DBGridEh1->columnOf(field)).trimmed();
}

} // namespace

class TestFormXS_BHD : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterSales(); }

    void typedRequest_data() { testing::addKindRows(); }
    void typedRequest()
    {
        // Declares kind from the current data row; the whole flow runs once for each row.
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        testing::AccountSet &set = f.set;
        TFormXS_BHD window(nullptr, QString());
        QCOMPARE(window.windowTitle(), QString("销售补货单"));
        windowtests::showActive(window);
        window.tbADD->click();
        // Kept because the stored rows are looked up by this number, even after the delete.
        const QString id = window.Edit_ID->text();
        QVERIFY(!id.isEmpty());
        choose(window.DBLookupComboboxEh_BM, "01");
        choose(window.DBLookupComboboxEh_JBR, "E1");
        windowtests::typeIntoCell(window.DBGridEh1, "SPBM", "KL");
        QCOMPARE(window.SQL_MX["SPMC"].asString(), QString("可乐"));
        // "+3" in the barcode box is a quantity for the current line, not a barcode: SL becomes 3
        // and JE 3 × 2.5 = 7.5.
        scan(window.Edit_Codebar, "+3");
        QCOMPARE(window.SQL_MX["SL"].asFloat(), 3.0);
        QCOMPARE(window.SQL_MX["JE"].asFloat(), 7.5);
        QCOMPARE(footer(window, "JE"), QString("7.50"));
        scan(window.Edit_Codebar, "690001"); // a scanned goods item on a new line
        QCOMPARE(window.SQL_MX.recordCount(), 2);
        // The second line now counts -1 × 2.5 = -2.5, so the total stored below is 7.5 - 2.5 =
        // 5.0.
        windowtests::typeIntoCell(window.DBGridEh1, "SL", "-1"); // a negative quantity is accepted
        // Emptied so that texts() holds only what the save says; comparing the whole list also
        // catches an extra message.
        set.ui().clear();
        window.tbSave->click();
        QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
        QCOMPARE(set.scalar("select ZJE from BHD_ZB where ID=:id", {{"id", id}}).toDouble(), 5.0);
        QCOMPARE(set.scalar("select JBRBM from BHD_ZB where ID=:id", {{"id", id}}).toString(), QString("E1"));
        set.ui().clear();
        window.btOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"审核通过成功！"});
        // Approval swaps the two buttons and locks the header's department box.
        QVERIFY(window.btNotOK->isEnabled() && !window.btOK->isEnabled());
        QVERIFY(!window.DBLookupComboboxEh_BM->isEnabled());
        QCOMPARE(set.scalar("select SH from BHD_ZB where ID=:id", {{"id", id}}).toString(), QString("T"));
        if (!testing::ScreenshotFolder().isEmpty() && kind == db::SQLite)
            QVERIFY(testing::SaveScreenshot(window, "FormXS_BHD")); // for the record
        set.ui().clear();
        window.btNotOK->click();
        QCOMPARE(set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(set.scalar("select SH from BHD_ZB where ID=:id", {{"id", id}}).toString(), QString("F"));
        // Reversing the approval leaves the same request open, which the delete below relies on.
        QCOMPARE(window.shownNumber(), id);
        // The answer is set before the click because the delete asks its question while the click
        // is being handled.
        set.ui().answer(ui::Answer::Yes);
        window.tbDelete->click();
        QCOMPARE(set.scalar("select count(*) from BHD_ZB where ID=:id", {{"id", id}}).toInt(), 0);
        QCOMPARE(window.shownNumber(), QString()); // nothing for the caller to reopen
    }

    // 生成补货单: the order's open quantities; the second time the same request.
    void generatedFromOrder()
    {
        Fixture f(db::SQLite);
        testing::AccountSet &set = f.set;
        set.insert("XDD_ZB", {{"ID", "D1"}, {"BMBM", "01"}, {"SH", "T"}});
        set.insert("XDD_MX", {{"ID", "D1"}, {"XH", 1}, {"SPBM", "G1"}, {"SPMC", "可乐"}, {"SL", 5}, {"DJ_LSJ", 2.5}});
        // The order is inserted as already approved, without going through an approval, so its
        // reservation of 5 × G1 is posted here.
        QVERIFY(PostReservation("01", {{"G1", 5}}, true, set.connection()));
        ReplenishmentQuery query = RequestQueryForOrder(set.connection(), "D1");
        QString first;
        {
            // No request exists for D1 yet, so the window fills itself from the order: one line
            // with all 5 open, and the order's department 01.
            TFormXS_BHD window(nullptr, query.requestId, query.salesOrderId);
            windowtests::showActive(window);
            QCOMPARE(window.SQL_MX.recordCount(), 1);
            QCOMPARE(window.SQL_MX["SL"].asFloat(), 5.0);
            QCOMPARE(window.SQL_ZB["BMBM"].asString(), QString("01"));
            // The inserted order names no handler, so one is chosen before the save.
            choose(window.DBLookupComboboxEh_JBR, "E1");
            set.ui().clear();
            window.tbSave->click();
            QCOMPARE(set.ui().texts(), QStringList{"保存成功！"});
            // Kept outside the block, which destroys the first window before the order is asked
            // about again.
            first = window.shownNumber();
        }
        // The same call now finds the saved request, and opening it adds neither a second line nor
        // a second header.
        query = RequestQueryForOrder(set.connection(), "D1");
        QCOMPARE(query.requestId, first);
        TFormXS_BHD again(nullptr, query.requestId, query.salesOrderId);
        QCOMPARE(again.SQL_MX.recordCount(), 1);
        QCOMPARE(set.scalar("select count(*) from BHD_ZB").toInt(), 1);
        QVERIFY(FindPicker(ReplenishmentRequestWindow));
        QVERIFY(FindDocumentOpener("BHD_ZB"));
    }
};

QTEST_MAIN(TestFormXS_BHD)
#include "tst_formxs_bhd.moc"
