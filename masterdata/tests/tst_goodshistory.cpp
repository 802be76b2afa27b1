/*
 * Tests the goods history, loan, supplier and stock queries, and the windows that show them,
 * against small account sets filled in code. fillHistory writes the documents and fillStock the
 * departments and balances; a test then logs an operator in, runs a query or window and compares
 * row counts and sums. The query tests run on SQLite and PostgreSQL, the window tests on SQLite
 * alone. Expected numbers are derived from the two fill functions, so a change there must be
 * carried into the tests that use them.
 */
#include "core/DataModule.h"
#include "masterdata/GoodsHistoryRules.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "masterdata/forms/MasterDataModule.h"
#include "masterdata/forms/FormCX_GHS.h"
#include "masterdata/forms/FormCX_RKJL.h"
#include "masterdata/forms/FormKc006.h"
#include "masterdata/forms/FormKc103.h"
#include "testing/AccountSet.h"
#include "testing/Compare.h"
#include "testing/TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// End of the queried period. The fixture dates its sales and receipts relative to this day, and
// the sales window takes it as ServerToday, so they have to move together.
const QDate LastDay(2026, 6, 30);

// Sales and receipts of 0101001 in departments 01, 02 and 03; one sale at 18:00 of the last day.
void fillHistory(testing::AccountSet &set)
{
    // Three documents fall within a period ending on LastDay, at 18:00 on that day and two and
    // three days before. XS04 is stamped midnight of the following day, the first moment outside,
    // so an end bound that is one instant too wide adds a row.
    const QList<std::tuple<QString, QString, QDateTime>> documents{
        {"XS01", "01", QDateTime(LastDay, QTime(18, 0))},
        {"XS02", "02", QDateTime(LastDay.addDays(-3), QTime(9, 0))},
        {"XS03", "03", QDateTime(LastDay.addDays(-2), QTime(9, 0))},
        {"XS04", "01", QDateTime(LastDay.addDays(1), QTime(0, 0))}};
    // Counts on across both tables and all documents, so the eight detail rows get XH 1 to 8 and
    // no number repeats.
    int line = 0;
    for (const auto &[id, department, moment] : documents) {
        for (const QString table : {"XSD", "RKD"}) {
            // Each sale gets a twin receipt with the same digits, XS01 and RK01, which lets
            // history() check both kinds by the last two characters of the ID.
            const QString docId = table == "XSD" ? id : QString(id).replace("XS", "RK");
            set.insert(QString(table + "_ZB"), {{"ID", docId}, {"RQ", moment}, {"DWBM", QString("C" + department)}, {"DWMC", QString("客户" + department)},
                                       {"BMBM", department}, {"BMMC", QString("部门" + department)}, {"SH", "T"}});
            set.insert(QString(table + "_MX"), {{"ID", docId}, {"XH", ++line}, {"SPBM", "0101001"}, {"CKBM", "01"}, {"SL", 2},
                                       {"DJ", 5}, {"JE", 10}, {"SE", 1}, {"HJ", 11}});
        }
    }
    // The opening document puts 5 in JRSL and 0 in JCSL: it adds to the borrowed total but leaves
    // the lent total unchanged.
    set.insert("QCKCD_ZB", {{"ID", "QC01"}, {"RQ", QDateTime(QDate(2026, 1, 1), QTime())}, {"BMBM", "01"}, {"BMMC", "部门01"}, {"SH", "T"}});
    set.insert("QCKCD_MX", {{"ID", "QC01"}, {"XH", 1}, {"SPBM", "0101001"}, {"CKBM", "01"}, {"JRSL", 5}, {"JCSL", 0}});
    // Table, ID, LX and quantity. The loan tests count ORD with LX 0 as borrowed, OCD with LX 1 as
    // a return of borrowed goods, and OCD with LX 0 as lent. QR02 alone gets SH "F" below, so its
    // 9 must stay out of the sums.
    const QList<std::tuple<QString, QString, QString, double>> loans{
        {"ORD", "QR01", "0", 3}, {"OCD", "QC01", "1", 2}, {"OCD", "QC02", "0", 4}, {"ORD", "QR02", "0", 9}};
    for (const auto &[table, id, kind, quantity] : loans) {
        set.insert(QString(table + "_ZB"), {{"ID", id}, {"RQ", QDateTime(QDate(2026, 3, 1), QTime())}, {"DWMC", "邻店"}, {"BMBM", "01"},
                                   {"BMMC", "部门01"}, {"CKBM", "01"}, {"SH", id == "QR02" ? "F" : "T"}, {"LX", kind}});
        set.insert(QString(table + "_MX"), {{"ID", id}, {"XH", 1}, {"SPBM", "0101001"}, {"SL", quantity}});
    }
}

// Departments 01, 02, 03 with stock of 0101001 (01: 4 + 1 in two warehouses, 02: 6, 03: 9).
void fillStock(testing::AccountSet &set)
{
    for (const QString department : {"01", "02", "03"})
        set.insert("BM_BM", {{"BM", department}, {"MC", QString("部门" + department)}, {"CC", 0}, {"LX", "门店"}, {"QY_FLAG", "T"}});
    set.insert("BM_SP", {{"BM", "0101001"}, {"MC", "可乐"}, {"TM", "6901"}, {"JP", "KL"}, {"SX01", "红"}, {"JLDW", "瓶"},
                         {"LB", "01"}, {"QY_FLAG", "T"}});
    // Department 01 is split over two warehouses, so a query for it has to add 4 + 1 and not stop
    // at one row.
    const QList<std::tuple<QString, QString, double>> rows{{"01", "0101", 4}, {"01", "0102", 1}, {"02", "0201", 6}, {"03", "0301", 9}};
    for (const auto &[department, warehouse, available] : rows)
        set.insert("KC_KCDTB", {{"BMBM", department}, {"CKBM", warehouse}, {"CKMC", QString("库" + warehouse)},
                                {"SPBM", "0101001"}, {"KYSL", available}});
}

// Adds KCSL over all loaded rows by index; an empty result gives 0.
double stockSum(db::Dataset &rows)
{
    double sum = 0;
    for (int row = 0; row < rows.recordCount(); ++row)
        sum += rows.numberAt(row, rows.fieldIndex("KCSL"));
    return sum;
}

} // namespace

// A slot ending in _data supplies the rows for the slot it is named after. Each test builds its
// own AccountSet, so documents and logins do not carry over from one to the next.
class TestGoodsHistory : public QObject {
    Q_OBJECT
private slots:
    void history_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("sqlite") << int(db::SQLite);
        QTest::newRow("pg") << int(db::PostgreSQL);
    }
    // Both kinds count the whole last day; "%" shows only the operator's departments.
    void history()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        fillHistory(set);
        set.loginEmployee("001", "张三", {}, {}, {}, "'01','02'");
        db::Dataset rows(&set.connection());
        for (const HistoryKind history : {HistoryKind::Sales, HistoryKind::Purchase}) {
            // The braces hold department, warehouse, goods code, first day and last day. For "%"
            // the operator gets XS01 and XS02: XS03 belongs to department 03 and XS04 lies after
            // the period.
            QVERIFY(LoadGoodsHistory(rows, history, {"%", "%", "0101001", QDate(2026, 1, 1), LastDay}));
            QCOMPARE(rows.recordCount(), 2);
            QCOMPARE(rows.field("ID").asString().right(2), QString("01")); // the sale at 18:00, newest first
            // Naming department 03 by its code finds its one document although the operator has
            // only 01 and 02; the operator's list narrows "%" alone.
            QVERIFY(LoadGoodsHistory(rows, history, {"03", "%", "0101001", QDate(2026, 1, 1), LastDay}));
            QCOMPARE(rows.recordCount(), 1);
        }
        // An operator with no departments gets nothing for "%", not everything.
        set.loginEmployee("002", "李四", {}, {}, {}, {});
        QVERIFY(LoadGoodsHistory(rows, HistoryKind::Sales, {"%", "%", "0101001", QDate(2026, 1, 1), LastDay}));
        QCOMPARE(rows.recordCount(), 0);
    }

    // Opening 5 + borrowed 3 (an unapproved 9 not counted), returned 2 -> 8 / 2 / 6, total row first.
    void loans_data() { history_data(); }
    void loans()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        set.loginAdmin();
        fillHistory(set);
        db::Dataset rows(&set.connection());
        // Null dates leave the period open, so the January opening and the March loans all count.
        // The four rows are the total, the opening document, QR01 and the return QC01.
        VERIFY_OK(LoadLoans(rows, LoanKind::Borrowed, {"%", "%", "0101001", {}, {}}));
        QCOMPARE(rows.recordCount(), 4);
        QCOMPARE(rows.field("LX").asString(), QString("合  计"));
        QCOMPARE(rows.field("JRSL").asFloat(), 8.0);
        QCOMPARE(rows.field("GHSL").asFloat(), 2.0);
        QCOMPARE(rows.field("WHSL").asFloat(), 6.0);
        // The total is row one, so the opening document is reached by stepping once.
        rows.next();
        QCOMPARE(rows.field("LX").asString(), QString("期初库存单"));
        VERIFY_OK(LoadLoans(rows, LoanKind::Lent, {"%", "%", "0101001", {}, {}}));
        QCOMPARE(rows.field("JCSL").asFloat(), 4.0);
        QCOMPARE(rows.field("WSSL").asFloat(), 4.0);
        db::Dataset suppliers(&set.connection());
        QVERIFY(LoadGoodsSuppliers(suppliers, "0101001"));
        // Four receipts but three suppliers: RK01 and RK04 both carry C01, which is listed once.
        QCOMPARE(suppliers.recordCount(), 3);
    }

    // "全部" sums the operator's departments unless SEE_ALL_KC; one department alone by its code.
    void stockSpread_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("otherRights");
        QTest::addColumn<double>("sum");
        for (const auto &[name, kind] : {std::pair{"sqlite", db::SQLite}, {"pg", db::PostgreSQL}}) {
            // 4 + 1 from department 01 and 6 from 02 make 11. SEE_ALL_KC adds the 9 of department
            // 03 for 20, and 01 alone gives 5.
            QTest::addRow("%s all, two departments", name) << int(kind) << "%" << "" << 11.0;
            QTest::addRow("%s all, SEE_ALL_KC", name) << int(kind) << "%" << "'SEE_ALL_KC'" << 20.0;
            QTest::addRow("%s one department", name) << int(kind) << "01" << "" << 5.0;
        }
    }
    void stockSpread()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, department);
        QFETCH(QString, otherRights);
        QFETCH(double, sum);
        testing::AccountSet set(kind);
        fillStock(set);
        set.loginEmployee("001", "张三", {}, {}, {}, "'01','02'", otherRights);
        db::Dataset rows(&set.connection());
        QVERIFY2(LoadStockSpread(rows, department, "0101001"), qPrintable(rows.lastError()));
        QCOMPARE(stockSum(rows), sum);
    }

    // Typed by barcode: the name, the note and the stock; another department loads again.
    void stockSpreadWindow()
    {
        testing::AccountSet set(db::SQLite);
        fillStock(set);
        set.loginEmployee("001", "张三", {}, {}, {}, "'01','02'");
        // The captions label SX01 and SX02 in the note. The item has only SX01, so the expected
        // text also shows that an empty attribute keeps its line.
        AttributeCaptions[0] = "颜色";
        AttributeCaptions[1] = "规格";
        TFormKc006 window(nullptr, "%", {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.departmentBox()->count(), 3); // 全部, 01, 02
        window.goodsBox()->setFocus();
        QTest::keyClicks(window.goodsBox(), "6901");
        QTest::keyClick(window.goodsBox(), Qt::Key_Return);
        QCOMPARE(window.goodsBox()->text(), QString("0101001"));
        QCOMPARE(window.nameLabel()->text(), QString("可乐"));
        QCOMPARE(window.note()->toPlainText(), QString("颜色：红\n规格：\n计量单位：瓶"));
        // One row per warehouse: two for department 01 and one for 02.
        QCOMPARE(window.grid()->model()->rowCount(), 3);
        QCOMPARE(window.grid()->footerText(window.grid()->columnOf("KCSL")).toDouble(), 11.0);
        // The box keeps the department code as item data, and changing the selection is enough to
        // reload; no button is pressed.
        window.departmentBox()->setCurrentIndex(window.departmentBox()->findData("02"));
        QCOMPARE(window.grid()->footerText(window.grid()->columnOf("KCSL")).toDouble(), 6.0);
        window.goodsBox()->setFocus();
        window.goodsBox()->selectAll();
        QTest::keyClicks(window.goodsBox(), "ZZZ");
        QTest::keyClick(window.goodsBox(), Qt::Key_Return);
        QCOMPARE(set.ui().lastText(), QString("无符合条件的商品！"));
        // Rejecting the window also clears the goods name.
        window.reject();
        QVERIFY(window.nameLabel()->text().isEmpty());
    }

    // The pickers' menu opens the lent-goods window through the registry with "%" as 全部.
    void loanWindowFromPicker()
    {
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        fillHistory(set);
        registerMasterData();
        QString title;
        int rows = 0;
        // Queued before the window opens, because the modal call below does not return until the
        // window closes. The lambda runs inside the modal event loop, copies out the title and row
        // count, and presses btExit so that the test can continue.
        QTimer::singleShot(0, [&] {
            auto *window = qobject_cast<TFormKc104 *>(QApplication::activeModalWidget());
            QVERIFY(window);
            title = window->windowTitle();
            rows = window->grid()->model()->rowCount();
            QTest::mouseClick(window->button("btExit"), Qt::LeftButton);
        });
        ShowGoodsWindow(LentGoodsWindow, {"0101001", "可乐"});
        QCOMPARE(title, QString("商品借出记录[部门:全部][仓库:全部][品名:可乐]"));
        QCOMPARE(rows, 3); // the total, the opening line and the lending of 4
    }

    // Suppliers need SEE_GHS: refused without it; listed, unapproved receipts too, with it.
    void suppliersWindow()
    {
        testing::AccountSet set(db::SQLite);
        fillHistory(set);
        // An unapproved receipt from a supplier found nowhere else, so the fourth row in the
        // window can come only from it.
        set.insert("RKD_ZB", {{"ID", "RK09"}, {"RQ", QDateTime(LastDay, QTime())}, {"DWBM", "G9"}, {"DWMC", "新供货商"}, {"SH", "F"}});
        set.insert("RKD_MX", {{"ID", "RK09"}, {"XH", 99}, {"SPBM", "0101001"}, {"SL", 1}});
        set.loginEmployee("001", "张三", {}, {}, {}, "'01'");
        QWidget master;
        // The right is checked in ShowForGoods. Constructing the window directly, as below, skips
        // that check and lets the same operator's test reach the list.
        TFormCX_GHS::ShowForGoods(&master, "0101001", "可乐");
        QVERIFY(set.ui().lastText().startsWith("对不起，您没有["));
        TFormCX_GHS window(nullptr, "0101001", "可乐");
        QCOMPARE(window.windowTitle(), QString("供货商 - 可乐"));
        QCOMPARE(window.grid()->model()->rowCount(), 4);
        QCOMPARE(window.grid()->columnTitle(1), QString("供货商名称"));
    }

    // The sales window lists the period on opening, totals in the footer, filters by customer.
    void salesWindow()
    {
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        fillHistory(set);
        // Must be set before the window is constructed, since the period listed on opening depends
        // on it. XS04 falls on the next day and stays out, leaving three sales of 2 each, 6 in the
        // footer.
        ServerToday = LastDay;
        TFormCX_XSJL window(nullptr, {"%", "全部", "%", "全部", "0101001", "可乐"});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QString("商品销售出库记录[部门:全部][仓库:全部][品名:可乐]"));
        QCOMPARE(window.grid()->model()->rowCount(), 3);
        QCOMPARE(window.grid()->footerText(window.grid()->columnOf("SL")).toDouble(), 6.0);
        // The filter acts as soon as the text changes, without a new query being requested.
        window.filterBox()->setText("客户02");
        QCOMPARE(window.grid()->model()->rowCount(), 1);
        window.fromDate()->setDate(LastDay);
        window.filterBox()->clear();
        // The new first day is applied with this button. The customer filter is cleared
        // beforehand, so the single row left is XS01 at 18:00, selected by date and not by
        // customer.
        QTest::mouseClick(window.button("btHZ"), Qt::LeftButton);
        QCOMPARE(window.grid()->model()->rowCount(), 1);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestGoodsHistory)
#include "tst_goodshistory.moc"
