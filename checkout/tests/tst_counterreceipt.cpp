// The counter's printout without a printer: the page subtotal, the template variables of a sale
// and the copies and rows a format row leaves at their defaults.
#include "CounterFixture.h"

#include "checkout/CounterReceipt.h"
#include "platform/report/ReportExpression.h"

using namespace counter;

class TestCounterReceipt : public QObject {
    Q_OBJECT
private slots:
    void pageSubtotal_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("line");
        QTest::addColumn<double>("subtotal");
        QTest::newRow("first page") << 2 << 1 << 3.0;
        QTest::newRow("second page") << 2 << 2 << 12.0;
        QTest::newRow("last page, short") << 2 << 4 << 16.0;
        QTest::newRow("one page") << 7 << 3 << 31.0;
        QTest::newRow("no rows per page") << 0 << 3 << 8.0;
    }
    void pageSubtotal()
    {
        QFETCH(int, rows);
        QFETCH(int, line);
        QFETCH(double, subtotal);
        COMPARE_EXACT(PageSubtotal({1, 2, 4, 8, 16}, rows, line), subtotal);
    }

    void variables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("value");
        QTest::newRow("rows per page by default") << "AllRows" << "" << "7";
        QTest::newRow("page subtotal") << "CurrentXJ" << "" << "88.50";
        QTest::newRow("card read") << "HYKH" << "C0009" << "C0009";
        QTest::newRow("member's first card") << "HYKH" << "" << "C0001";
        QTest::newRow("paid by the method") << "JSFS#01" << "" << "88.50";
        QTest::newRow("method not used") << "JSFS#02" << "" << "0.00";
        QTest::newRow("every document's") << "DX" << "" << "捌拾捌元伍角";
        QTest::newRow("unknown") << "XYZ" << "" << report::NoValue;
    }
    void variables()
    {
        QFETCH(QString, name);
        QFETCH(QString, card);
        QFETCH(QString, value);
        testing::AccountSet set(db::SQLite);
        prepare(set);
        for (const char *number : {"C0002", "C0001"})
            set.insert("HY_CARD", {{"CARD", number}, {"KHBM", "M1"}, {"STATE", "在用"}});
        Sale sale(set.connection(), "S1", "M1");
        NextPayment = QList<Tender>{{"01", 100}};
        QVERIFY(SettleSale(nullptr, sale.sale));
        CounterReceipt receipt;
        receipt.LoadPrintFormat();
        QVERIFY(!receipt.hasFormat());
        QCOMPARE(receipt.copies(), 1);
        QCOMPARE(receipt.variables({sale.header, sale.lines, sale.settlement, card})(name), value);
    }
};

QTEST_MAIN(TestCounterReceipt)
#include "tst_counterreceipt.moc"
