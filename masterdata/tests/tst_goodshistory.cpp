#include "core/DataModule.h"
#include "masterdata/GoodsHistoryRules.h"
#include "masterdata/forms/FormCX_RKJL.h"
#include "testing/AccountSet.h"
#include "testing/DocumentTables.h"
#include "testing/TestDb.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QDate LastDay(2026, 6, 30);

// Sales and receipts of 0101001 in departments 01, 02 and 03; one sale at 18:00 of the last day.
void fillHistory(testing::AccountSet &set)
{
    testing::CreateDocumentTables(set, {"QCKCD_MX", "ORD_ZB", "ORD_MX", "OCD_ZB", "OCD_MX"});
    const QList<std::tuple<QString, QString, QDateTime>> documents{
        {"XS01", "01", QDateTime(LastDay, QTime(18, 0))},
        {"XS02", "02", QDateTime(LastDay.addDays(-3), QTime(9, 0))},
        {"XS03", "03", QDateTime(LastDay.addDays(-2), QTime(9, 0))},
        {"XS04", "01", QDateTime(LastDay.addDays(1), QTime(0, 0))}};
    int line = 0;
    for (const auto &[id, department, moment] : documents) {
        for (const QString table : {"XSD", "RKD"}) {
            const QString docId = table == "XSD" ? id : QString(id).replace("XS", "RK");
            set.insert(QString(table + "_ZB"), {{"ID", docId}, {"RQ", moment}, {"DWBM", QString("C" + department)}, {"DWMC", QString("客户" + department)},
                                       {"BMBM", department}, {"BMMC", QString("部门" + department)}, {"SH", "T"}});
            set.insert(QString(table + "_MX"), {{"ID", docId}, {"XH", ++line}, {"SPBM", "0101001"}, {"CKBM", "01"}, {"SL", 2},
                                       {"DJ", 5}, {"JE", 10}, {"SE", 1}, {"HJ", 11}});
        }
    }
    set.insert("QCKCD_ZB", {{"ID", "QC01"}, {"RQ", QDateTime(QDate(2026, 1, 1), QTime())}, {"BMBM", "01"}, {"BMMC", "部门01"}, {"SH", "T"}});
    set.insert("QCKCD_MX", {{"ID", "QC01"}, {"XH", 1}, {"SPBM", "0101001"}, {"CKBM", "01"}, {"JRSL", 5}, {"JCSL", 0}});
    const QList<std::tuple<QString, QString, QString, double>> loans{
        {"ORD", "QR01", "0", 3}, {"OCD", "QC01", "1", 2}, {"OCD", "QC02", "0", 4}, {"ORD", "QR02", "0", 9}};
    for (const auto &[table, id, kind, quantity] : loans) {
        set.insert(QString(table + "_ZB"), {{"ID", id}, {"RQ", QDateTime(QDate(2026, 3, 1), QTime())}, {"DWMC", "邻店"}, {"BMBM", "01"},
                                   {"BMMC", "部门01"}, {"CKBM", "01"}, {"SH", id == "QR02" ? "F" : "T"}, {"LX", kind}});
        set.insert(QString(table + "_MX"), {{"ID", id}, {"XH", 1}, {"SPBM", "0101001"}, {"SL", quantity}});
    }
}

} // namespace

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
            QVERIFY(LoadGoodsHistory(rows, history, {"%", "%", "0101001", QDate(2026, 1, 1), LastDay}));
            QCOMPARE(rows.recordCount(), 2);
            QCOMPARE(rows.field("ID").asString().right(2), QString("01")); // the sale at 18:00, newest first
            QVERIFY(LoadGoodsHistory(rows, history, {"03", "%", "0101001", QDate(2026, 1, 1), LastDay}));
            QCOMPARE(rows.recordCount(), 1);
        }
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
        QString error;
        QVERIFY2(LoadLoans(rows, LoanKind::Borrowed, {"%", "%", "0101001", {}, {}}, &error), qPrintable(error));
        QCOMPARE(rows.recordCount(), 4);
        QCOMPARE(rows.field("LX").asString(), QString("合  计"));
        QCOMPARE(rows.field("JRSL").asFloat(), 8.0);
        QCOMPARE(rows.field("GHSL").asFloat(), 2.0);
        QCOMPARE(rows.field("WHSL").asFloat(), 6.0);
        rows.next();
        QCOMPARE(rows.field("LX").asString(), QString("期初库存单"));
        QVERIFY2(LoadLoans(rows, LoanKind::Lent, {"%", "%", "0101001", {}, {}}, &error), qPrintable(error));
        QCOMPARE(rows.field("JCSL").asFloat(), 4.0);
        QCOMPARE(rows.field("WSSL").asFloat(), 4.0);
        db::Dataset suppliers(&set.connection());
        QVERIFY(LoadGoodsSuppliers(suppliers, "0101001"));
        QCOMPARE(suppliers.recordCount(), 3);
    }

    // The sales window lists the period on opening, totals in the footer, filters by customer.
    void salesWindow()
    {
        testing::AccountSet set(db::SQLite);
        set.loginAdmin();
        fillHistory(set);
        ServerToday = LastDay;
        TFormCX_XSJL window(nullptr, {"%", "全部", "%", "全部", "0101001", "可乐"});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QString("商品销售出库记录[部门:全部][仓库:全部][品名:可乐]"));
        QCOMPARE(window.grid()->model()->rowCount(), 3);
        QCOMPARE(window.grid()->footerText(window.grid()->columnOf("SL")).toDouble(), 6.0);
        window.filterBox()->setText("客户02");
        QCOMPARE(window.grid()->model()->rowCount(), 1);
        window.fromDate()->setDate(LastDay);
        window.filterBox()->clear();
        QTest::mouseClick(window.button("btHZ"), Qt::LeftButton);
        QCOMPARE(window.grid()->model()->rowCount(), 1);
    }
};

QTEST_MAIN(TestGoodsHistory)
#include "tst_goodshistory.moc"
