// The transfer window driven offscreen through its controls on both database kinds, on a demo
// account set: a transfer entered by barcode and repriced by the price box, completed from a
// receipt and by 全部调拨, saved and printed with the source stock; the pack columns as typed; the
// price box without the right; loading and the target box repricing nothing; the same stock row on
// both sides refused; a cancelled import.
#include "inventory/forms/FormKC_DBD.h"
#include "inventory/forms/FormKC_DRQR.h"
#include "masterdata/tests/WindowDriving.h"

#include "core/DocumentOpener.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "inventory/forms/InventoryModule.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/grid/DataGrid.h"
#include "testing/AccountSet.h"
#include "testing/PrintedPage.h"
#include "testing/Screenshots.h"
#include "testing/TestDb.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

using windowtests::typeIntoCell;

const QString Juice = QStringLiteral("01020001"); // 橙汁1L, 12 a pack, barcode 6901234567816
const QString Cola = QStringLiteral("01010001");  // 可口可乐330ml, 24 a pack

// Focus is set first so the keys reach the box as they would from a user, the old text is cleared
// so the new one does not append to it, and Return at the end hands the entry over. The barcode
// entries in the tests depend on that last key.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The user's choice of the list entry with that item data (or text).
void choose(QComboBox *combo, const QVariant &data)
{
    // Item data is tried first and the shown text second, so the same call takes a code such as
    // 010101 or a caption such as 零售价.
    int index = combo->findData(data);
    if (index < 0)
        index = combo->findText(data.toString());
    // A miss records a failure naming the box and the value looked for, and returns from this
    // helper before the box is touched.
    QVERIFY2(index >= 0, qPrintable(combo->objectName() + ": " + data.toString()));
    combo->setCurrentIndex(index);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand for the handlers that listen to it.
    emit combo->activated(index);
}

// The demo set's department 0101 (warehouses 010101 and 010102) as the operator's, with its
// handler E1; the store 02 with its one warehouse 0201; juice 100 at 5.00 (retail 8.00) and cola
// 48 at 1.50 in 010101.
struct Fixture {
    explicit Fixture(int kind) : set(kind, testing::BaseData::Demo)
    {
        PriceDecimals = 2;
        QtyDecimals = 0;
        AllowNegativeStock = false;
        // Each Fixture turns the confirmation off, so a test that needs it on must set it after
        // constructing its Fixture.
        TransferNeedsConfirm = false;
        CurrentOperatorDept = "0101";
        CurrentOperatorCode = "E1";
        set.insert("BM_YG", {{"BM", "E1"}, {"MC", "张三"}, {"BMBM", "0101"}, {"QY_FLAG", "T"}});
        set.insert("BM_BM", {{"BM", "02"}, {"MC", "二号店"}, {"LX", "门店"}, {"FL", "*"}, {"CC", 0}, {"QY_FLAG", "T"}});
        // The store 02 gets a single warehouse, so choosing 02 as the target is enough for the
        // window to fill in 0201; mainPath checks this by the warehouse name.
        set.insert("BM_CK", {{"BM", "0201"}, {"MC", "二号店仓库"}, {"BMBM", "02"}, {"QY_FLAG", "T"}});
        // With cost 5 and retail 8 apart, a line's price shows which of the two price types was
        // applied.
        QVERIFY(set.connection().exec("update BM_SP set LSJ=8 where BM=:g", {{"g", Juice}}));
        stock(Juice, 100, 5);
        stock(Cola, 48, 1.5);
        // The folder has to exist first because QFile::copy creates none. The template is copied
        // only when absent, since QFile::copy does not overwrite, and a failed copy is not
        // reported here but would show up where mainPath prints.
        QDir().mkpath(AppDir + "data/reports");
        if (!QFile::exists(ShippedDocTemplate("DBD")))
            (void)QFile::copy(qEnvironmentVariable("KV_DATA_DIR") + "/reports/DBD.frf", ShippedDocTemplate("DBD"));
    }
    void stock(const QString &goods, double quantity, double cost)
    {
        // The stock value is derived from quantity and cost, so juice starts at 100 x 5 = 500 and
        // cola at 48 x 1.5 = 72. The tests compare later stock rows with these amounts. KYSL
        // starts equal to KCSL, with nothing held back.
        set.insert("KC_KCDTB", {{"BMBM", "0101"}, {"CKBM", "010101"}, {"CKMC", "一号门店仓库"}, {"SPBM", goods}, {"KCSL", quantity},
                                {"KYSL", quantity}, {"KCJE", quantity * cost}, {"CBJJ", cost}, {"JCSL", 0}, {"JRSL", 0}, {"YDSL", 0}});
    }
    // The window with a new transfer from 0101/010101, the target chosen when given.
    std::unique_ptr<TFormKC_DBD> open(const QString &target = "02")
    {
        // The cast gives null when no window of this type comes back, and the early return passes
        // that null on, so callers check the pointer with QVERIFY before using it. The unique_ptr
        // owns the window from here on.
        std::unique_ptr<TFormKC_DBD> window(qobject_cast<TFormKC_DBD *>(ShowChildWindow("TFormKC_DBD")));
        if (!window)
            return window;
        windowtests::showActive(*window);
        window->tbADD->click();
        choose(window->DBLookupComboboxEh_DCCK, "010101");
        // An empty target leaves the box unchosen, which lets loadingRepricesNothing enter and
        // price a line first and choose the target afterwards.
        if (!target.isEmpty())
            choose(window->DBLookupComboboxEh_DRBM, target);
        return window;
    }
    // A stored transfer of 10 juice at the price 7.00 under the price type.
    void storedTransfer(const QString &id, const QString &priceType, const QString &approved)
    {
        set.insert("DBD_ZB", {{"ID", id}, {"SH", approved}, {"ZDR", CurrentOperatorName}, {"DCBMBM", "0101"}, {"DCCKBM", "010101"},
                              {"DRBMBM", "02"}, {"DRCKBM", "0201"}, {"JBRBM", "E1"}, {"SYJG", priceType}, {"QR", "F"}});
        // The rows go straight into the tables, past the window's own calculations. The price 7 is
        // neither the cost 5 nor the retail price 8, so a repricing on load would change it and be
        // noticed. DBCB, DBCE and the header totals are not written here.
        set.insert("DBD_MX", {{"ID", id}, {"XH", 1}, {"SPBM", Juice}, {"SPMC", "橙汁1L"}, {"MJSL", 12}, {"SL", 10}, {"JS", 0}, {"SS", 10},
                              {"DJ", 7}, {"JE", 70}, {"CBJJ", 5}});
    }
    // The juice row of the department and warehouse as "KCSL KCJE", "none" without one.
    QString row(const QString &dept, const QString &warehouse)
    {
        // The text stays "none" when the query yields no row, which keeps a missing row apart from
        // one that has gone down to "0 0"; approvalAndConfirmation relies on that difference.
        QString text = "none";
        (void)set.connection().forEachRow("select KCSL,KCJE from KC_KCDTB where BMBM=:b and CKBM=:c and SPBM=:s",
                                          {{"b", dept}, {"c", warehouse}, {"s", Juice}}, [&](const db::Row &r) {
                                              text = QString("%1 %2").arg(r.value(0).toDouble()).arg(r.value(1).toDouble());
                                          });
        return text;
    }
    double header(const QString &id, const QString &field)
    {
        // A column name cannot be bound as a parameter, so it is joined into the statement and
        // must be a literal from the test; the id is bound.
        return set.scalar("select " + field + " from DBD_ZB where ID=:id", {{"id", id}}).toDouble();
    }
    // The tests declare their Fixture before any window, and locals are destroyed in reverse
    // order, so the windows are gone before the account set they work on.
    testing::AccountSet set;
};

// Reads the current record only, so a test moves SQL_MX to the wanted line first. The values hang
// together: in "10 0 10 5 8 80 50 30", JE is 10 x 8 = 80, DBCB is 10 x 5 = 50 and DBCE is 80 - 50
// = 30.
QString lineValues(TFormKC_DBD &window)
{
    QStringList values;
    for (const char *field : {"SL", "JS", "SS", "CBJJ", "DJ", "JE", "DBCB", "DBCE"})
        values << QString::number(window.SQL_MX[field].asFloat());
    return values.join(' ');
}

} // namespace

// Each test builds its own Fixture and drives real windows on it, with messages and questions
// going through the account set's ui(), where texts are read back and answers are queued before
// the action that asks. Settings and registered pickers are global and outlive a Fixture, hence
// the cleanup between tests.
class TestFormKC_DBD : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterInventory(); }
    void cleanup()
    {
        // QtTest calls this after each data row, also when a check failed and left the test early.
        // The chooser registered in mainPath refers to a local variable there, so it must not stay
        // registered once that function has returned.
        RegisterPicker(ReferenceDocChooser, {});
        TransferNeedsConfirm = false;
    }

    // These two rows also serve packColumns, priceWithoutRight, approvalAndConfirmation and
    // sameRowAndCancelledImport, so a kind added here runs through those tests as well.
    void mainPath_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << int(db::SQLite);
        QTest::newRow("postgresql") << int(db::PostgreSQL);
    }
    void mainPath()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // Only the receipt's line is stored, without a header, because the chooser below names R1
        // directly. Its price 1.2 differs from cola's stock cost 1.5, so the imported line shows
        // which of the two became its cost.
        f.set.insert("RKD_MX", {{"ID", "R1"}, {"XH", 1}, {"SPBM", Cola}, {"SPMC", "可乐(入库)"}, {"MJSL", 24}, {"SL", 30}, {"JS", 1},
                                {"SS", 6}, {"DJ", 1.2}, {"JE", 36}});
        std::unique_ptr<TFormKC_DBD> window = f.open();
        QVERIFY(window);
        const QString id = window->Edit_ID->text();
        QCOMPARE(window->DBEdit_DCBMMC->text(), QString("一号门店"));
        QCOMPARE(window->DBEdit_DRCKMC->text(), QString("二号店仓库")); // the target's only warehouse
        QCOMPARE(window->DBComboBox_JG->currentText(), QString("成本价"));
        QVERIFY(window->DBComboBox_JG->isEnabled());
        QVERIFY(!window->lbMessage->isVisible());

        typeInto(window->Edit_Codebar, "6901234567816");
        typeIntoCell(window->DBGridEh1, "SL", "10");
        // At the cost price DJ equals CBJJ, so nothing is gained and DBCE is 0; ten pieces stay
        // below the pack of 12, so JS is 0.
        QCOMPARE(lineValues(*window), QString("10 0 10 5 5 50 50 0"));
        choose(window->DBComboBox_JG, "零售价");
        QCOMPARE(lineValues(*window), QString("10 0 10 5 8 80 50 30"));
        QCOMPARE(window->SQL_ZB["ZJE"].asFloat(), 80.0);
        QCOMPARE(window->SQL_ZB["ZCB"].asFloat(), 50.0);
        QCOMPARE(window->SQL_ZB["ZCE"].asFloat(), 30.0);
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("JE")).trimmed(), QString("80.00"));

        ReferenceDocQuery asked;
        // Answers the request for a reference document at once and keeps the query, so the test
        // can check what the window asked for without a dialog opening.
        RegisterPicker(ReferenceDocChooser, [&](QWidget *, const ReferenceDocQuery &query) -> std::optional<ReferenceDocChoice> {
            asked = query;
            return ReferenceDocChoice{"R1"};
        });
        window->PopupMenu1_RKD->trigger();
        QCOMPARE(asked.headerTable + " " + asked.kindName + " " + asked.department, QString("RKD_ZB 采购入库单 0101"));
        QCOMPARE(window->SQL_MX.recordCount(), 2);
        QCOMPARE(window->SQL_MX.recNo(), 1);
        // The import leaves the first line current, and lineValues reads the current one, so the
        // new line has to be selected. Its figures follow from the chosen price type: 30 x 3 = 90,
        // 30 x 1.2 = 36 and 90 - 36 = 54.
        QVERIFY(window->SQL_MX.setRecNo(2));
        QCOMPARE(lineValues(*window), QString("30 1 6 1.2 3 90 36 54")); // retail 3.00, the receipt's price the cost

        choose(window->DBLookupComboboxEh_LB, "0102");
        // With the category 0102 chosen only juice is added, not cola. It comes as a third line
        // with the full stock of 100, although juice already stands on the first line, and 100
        // splits into 8 x 12 + 4.
        window->btALL->click();
        QCOMPARE(window->SQL_MX.recordCount(), 3);
        QVERIFY(window->SQL_MX.setRecNo(3));
        QCOMPARE(window->SQL_MX["SPBM"].asString(), Juice);
        QCOMPARE(lineValues(*window), QString("100 8 4 5 8 800 500 300"));

        f.set.ui().clear();
        window->tbSave->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"保存成功！"});
        // The stored totals are sums over the three lines: ZSL 10 + 30 + 100, ZJS 0 + 1 + 8, ZSS
        // 10 + 6 + 4, ZJE 80 + 90 + 800, ZCB 50 + 36 + 500 and ZCE 30 + 54 + 300.
        QCOMPARE(f.header(id, "ZSL"), 140.0);
        QCOMPARE(f.header(id, "ZJS"), 9.0);
        QCOMPARE(f.header(id, "ZSS"), 20.0);
        QCOMPARE(f.header(id, "ZJE"), 970.0);
        QCOMPARE(f.header(id, "ZCB"), 586.0);
        QCOMPARE(f.header(id, "ZCE"), 384.0);
        QCOMPARE(f.set.scalar("select SYJG from DBD_ZB where ID=:id", {{"id", id}}).toString(), QString("零售价"));
        QCOMPARE(f.set.scalar("select DRBMMC from DBD_ZB where ID=:id", {{"id", id}}).toString(), QString("二号店"));
        QCOMPARE(f.set.scalar("select ZY from DBD_ZB where ID=:id", {{"id", id}}).toString().contains("橙汁1L"), true);

        window->SQL_MX.first();
        const testing::PrintedPage page = testing::PrintFirstPage(window->tbPrint, f.set.ui());
        QVERIFY2(page.printed, qPrintable(page.text));
        // 48 is cola's stock in the source warehouse and occurs in none of the transfer's
        // quantities or amounts, so finding it shows that the stock was printed.
        QVERIFY2(page.text.contains("调拨单") && page.text.contains("二号店仓库") && page.text.contains("48"), qPrintable(page.text));
        QVERIFY(testing::SaveScreenshot(*window, "FormKC_DBD"));

        GoodsWindowQuery spread;
        RegisterPicker(StockSpreadWindow, [&](QWidget *, const GoodsWindowQuery &query) {
            spread = query;
            return std::optional<Confirmed>(Confirmed{});
        });
        window->RunHotKey(410);
        // Unregistered before the comparison, because the picker refers to the local spread,
        // cleanup does not remove this one, and a failing comparison would leave the function at
        // once.
        RegisterPicker(StockSpreadWindow, {});
        QCOMPARE(spread.code + " " + spread.department + " " + spread.warehouse, Juice + " % %");

        window->close(); // the price type kept for the next window
        window.reset();
        std::unique_ptr<TFormKC_DBD> next = f.open();
        QVERIFY(next);
        QCOMPARE(next->DBComboBox_JG->currentText(), QString("零售价"));
    }

    // Typing into the pack columns: packs and loose units follow the quantity and the reverse;
    // whole packs of goods without a pack size are not taken.
    void packColumns_data() { mainPath_data(); }
    void packColumns()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // Done before the window opens and the line is entered, so that cola comes into the
        // transfer without a pack size.
        QVERIFY(f.set.connection().exec("update BM_SP set MJSL=0 where BM=:g", {{"g", Cola}}));
        std::unique_ptr<TFormKC_DBD> window = f.open();
        QVERIFY(window);
        typeIntoCell(window->DBGridEh1, "SPBM", Juice);
        const auto packs = [&] {
            return QString("%1 %2 %3").arg(window->SQL_MX["SL"].asFloat()).arg(window->SQL_MX["JS"].asFloat()).arg(window->SQL_MX["SS"].asFloat());
        };
        // The quantity is split by the pack of 12: 25 = 2 x 12 + 1. Typing 3 into JS next gives 3
        // x 12 = 36 and drops the loose 1, and typing 1 into SS adds to the packs, 36 + 1 = 37.
        typeIntoCell(window->DBGridEh1, "SL", "25");
        QCOMPARE(packs(), QString("25 2 1"));
        typeIntoCell(window->DBGridEh1, "JS", "3");
        QCOMPARE(packs(), QString("36 3 0"));
        typeIntoCell(window->DBGridEh1, "SS", "1");
        QCOMPARE(packs(), QString("37 3 1"));
        QCOMPARE(window->SQL_ZB["ZJS"].asFloat(), 3.0);
        QCOMPARE(window->DBGridEh1->footerText(window->DBGridEh1->columnOf("SS")).trimmed(), QString("1.00"));

        typeInto(window->Edit_Codebar, "6901234567892"); // cola, no pack size
        typeIntoCell(window->DBGridEh1, "JS", "2");
        // The scanned line starts with quantity 1; the 2 typed into JS has no pack size to
        // multiply and goes back to 0, leaving the quantity alone.
        QCOMPARE(packs(), QString("1 0 1"));
    }

    // Without the other right YJDB the price box shows the cost price and stays disabled, also on
    // an approved document; the lines are priced at the source cost.
    void priceWithoutRight_data() { mainPath_data(); }
    void priceWithoutRight()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        // The remembered price type is retail, so the box can show the cost price only if the
        // missing right outweighs the remembered choice. The juice line below then has to come at
        // 5 and not at 8.
        DefaultIni->writeString("DBD", "SYJG", "零售价");
        f.set.loginEmployee("E1", "张三", "1", {}, "'DBD1','DBD2','DBD3','DBD4','DBD5','DBD6','DBD7'", "'0101'", {});
        // Set again after the login, so the department holds whatever the login has put there.
        CurrentOperatorDept = "0101";
        QVERIFY(f.set.connection().exec("update BM_YG set QX_CD=:rights where BM='E1'", {{"rights", "'KC_DBD'"}}));
        f.storedTransfer("D-9", "成本价", "T");
        std::unique_ptr<TFormKC_DBD> window = f.open();
        QVERIFY(window);
        QCOMPARE(window->DBComboBox_JG->currentText(), QString("成本价"));
        QVERIFY(!window->DBComboBox_JG->isEnabled());
        typeInto(window->Edit_Codebar, "6901234567816");
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 5.0);
        window->Edit_ID->setText(QString());
        OpenDocument("DBD_ZB", "D-9");
        QCOMPARE(window->Edit_ID->text(), QString("D-9"));
        QVERIFY(!window->DBComboBox_JG->isEnabled());
    }

    // Opening a document and choosing the target reprice nothing; the confirmation label shows
    // only with the setting on.
    void loadingRepricesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("confirm");
        // Crosses both database kinds with the setting off and on, four rows in all, since the
        // label depends on the setting.
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)})
            for (bool confirm : {false, true})
                QTest::newRow(qPrintable(QString(kind == db::SQLite ? "sqlite" : "postgresql") + (confirm ? " confirming" : "")))
                    << kind << confirm;
    }
    void loadingRepricesNothing()
    {
        KV_FETCH_KIND(kind);
        QFETCH(bool, confirm);
        Fixture f(kind);
        TransferNeedsConfirm = confirm;
        f.storedTransfer("D-1", "零售价", "F");
        std::unique_ptr<TFormKC_DBD> window = f.open(QString());
        QVERIFY(window);
        typeInto(window->Edit_Codebar, "6901234567816");
        window->SQL_MX.edit();
        // 6 is neither the cost 5 nor the retail price 8, so choosing the target afterwards would
        // visibly overwrite it if it repriced the lines.
        window->SQL_MX["DJ"].setText("6"); // typed
        window->SQL_MX.post();
        choose(window->DBLookupComboboxEh_DRBM, "02");
        QCOMPARE(window->SQL_MX["DJ"].asFloat(), 6.0);

        window->Edit_ID->setText(QString());
        // The question comes up inside OpenDocument, so its answer must be waiting before the
        // call.
        f.set.ui().answer(ui::Answer::Yes); // leave the unsaved transfer
        OpenDocument("DBD_ZB", "D-1");
        QCOMPARE(window->Edit_ID->text(), QString("D-1"));
        QCOMPARE(window->DBComboBox_JG->currentText(), QString("零售价"));
        // The price box shows retail, yet the line keeps its stored 7 and not 8. The last two
        // values were not stored with the line: 10 x 5 = 50, and 70 - 50 = 20, which also becomes
        // the header's ZCE.
        QCOMPARE(lineValues(*window), QString("10 0 10 5 7 70 50 20"));
        QCOMPARE(window->SQL_ZB["ZCE"].asFloat(), 20.0);
        QCOMPARE(window->lbMessage->isVisible(), confirm);
        if (confirm)
            QCOMPARE(window->lbMessage->text(), QString("【未确认调入】"));
    }

    // With the confirmation required: approved in the transfer window, confirmed in the
    // confirmation window, the reversal refused until the confirmation is taken back, reversed.
    void approvalAndConfirmation_data() { mainPath_data(); }
    void approvalAndConfirmation()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        TransferNeedsConfirm = true;
        std::unique_ptr<TFormKC_DBD> window = f.open();
        QVERIFY(window);
        const QString id = window->Edit_ID->text();
        typeInto(window->Edit_Codebar, "6901234567816");
        typeIntoCell(window->DBGridEh1, "SL", "10");
        choose(window->DBComboBox_JG, "零售价");
        f.set.ui().clear();
        window->btOK->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"审核通过成功！"});
        // Approval takes the goods out of the source at cost, 100 - 10 = 90 and 500 - 50 = 450,
        // while the target has no row at all until the transfer is confirmed.
        QCOMPARE(f.row("0101", "010101"), QString("90 450"));
        QCOMPARE(f.row("02", "0201"), QString("none"));

        std::unique_ptr<TFormKC_DRQR> confirm(qobject_cast<TFormKC_DRQR *>(ShowChildWindow("TFormKC_DRQR")));
        QVERIFY(confirm);
        windowtests::showActive(*confirm);
        QCOMPARE(confirm->SQL_ZB.recordCount(), 1);
        QCOMPARE(confirm->SQL_MX.recordCount(), 1);
        QCOMPARE(confirm->sbCmd->text(), QString("调入确认[Q]"));
        f.set.ui().clear();
        f.set.ui().answer(ui::Answer::Yes);
        confirm->sbCmd->click();
        QCOMPARE(f.set.ui().texts(), QStringList({"您确信要执行[确认调入]吗?", "确认调入成功！"}));
        // The target receives the goods at the transfer price, 10 x 8 = 80, not at the source cost
        // of 50.
        QCOMPARE(f.row("02", "0201"), QString("10 80"));
        QCOMPARE(confirm->SQL_ZB.recordCount(), 0); // no longer awaiting
        // Switches the list to the confirmed transfers, where the same button takes a confirmation
        // back. The choice stays in place, so the later click on sbCmd cancels instead of
        // confirming.
        QTest::mouseClick(confirm->rb2, Qt::LeftButton);
        QCOMPARE(confirm->SQL_ZB.recordCount(), 1);
        QCOMPARE(confirm->sbCmd->text(), QString("取消确认[Q]"));
        QVERIFY(testing::SaveScreenshot(*confirm, "FormKC_DRQR"));

        // The confirmation was made in the other window, so the transfer is opened again here to
        // bring its new state into this one; the same is done after the confirmation is taken
        // back.
        window->Edit_ID->setText(QString());
        OpenDocument("DBD_ZB", id);
        QCOMPARE(window->lbMessage->text(), QString("【已确认调入】"));
        f.set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"该单已[确认调入]，取消审核前，请先取消[确认调入]！"});
        f.set.ui().clear();
        f.set.ui().answer(ui::Answer::Yes);
        confirm->sbCmd->click();
        QCOMPARE(f.set.ui().texts(), QStringList({"您确信要执行[取消确认]吗?", "取消确认成功！"}));
        // Taking the confirmation back empties the target's row but does not delete it, hence "0
        // 0" and not "none".
        QCOMPARE(f.row("02", "0201"), QString("0 0"));

        window->Edit_ID->setText(QString());
        OpenDocument("DBD_ZB", id);
        f.set.ui().clear();
        window->btNotOK->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"取消审核成功！"});
        QCOMPARE(f.row("0101", "010101"), QString("100 500"));
        QCOMPARE(f.row("02", "0201"), QString("0 0"));
    }

    // The source's stock row as the target is refused at save and nothing is stored; a cancelled
    // import leaves the lines and the totals still follow.
    void sameRowAndCancelledImport_data() { mainPath_data(); }
    void sameRowAndCancelledImport()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        std::unique_ptr<TFormKC_DBD> window = f.open("0101");
        QVERIFY(window);
        // Department 0101 has two warehouses, so the source's own is chosen explicitly. The window
        // accepts the choice; the refusal comes only at saving.
        choose(window->DBLookupComboboxEh_DRCK, "010101");
        typeInto(window->Edit_Codebar, "6901234567816");

        // Queued before the click because the import dialog blocks inside it; the timer fires in
        // the dialog's own event loop and rejects it from there.
        QTimer::singleShot(0, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        window->tbImport->click();
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        // The window is made active again after the dialog, so that the typed quantity reaches its
        // grid. The cost total then follows the edit, 3 x 5 = 15.
        windowtests::showActive(*window);
        typeIntoCell(window->DBGridEh1, "SL", "3");
        QCOMPARE(window->SQL_ZB["ZCB"].asFloat(), 15.0);

        f.set.ui().clear();
        window->tbSave->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"保存失败！原因：调出仓库与调入仓库不能相同！"});
        QCOMPARE(f.set.scalar("select count(*) from DBD_ZB").toInt(), 0);
        QCOMPARE(window->SQL_MX.recordCount(), 1);
        // Another warehouse of the same department is accepted, so it is the pair of department
        // and warehouse that must differ. The refused save kept the line, and the transfer is
        // stored without entering it again.
        choose(window->DBLookupComboboxEh_DRCK, "010102");
        f.set.ui().clear();
        window->tbSave->click();
        QCOMPARE(f.set.ui().texts(), QStringList{"保存成功！"});
    }
};

// The test class with Q_OBJECT is defined in a source file and not in a header, so its generated
// moc code has to be included here, after the class.
QTEST_MAIN(TestFormKC_DBD)
#include "tst_formkc_dbd.moc"
