// The counter's printout without a printer: the page subtotal, the template variables of a sale
// and the copies and rows a format row leaves at their defaults.
#include "CounterFixture.h"

#include "checkout/CounterReceipt.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportTemplate.h"
#include "sales/tests/DeliveryPrintFormat.h"

using namespace counter;

namespace {

// A template of the counter: the goods with the page subtotal, and what cash paid.
QByteArray saleTemplate()
{
    // The sale's template starts from the goods band of PageSubtotalLines(), which must hold at
    // least one band with one object, because first() is called on both lists.
    report::ReportTemplate sale = PageSubtotalLines();
    sale.title = "零售单";
    report::Band summary;
    summary.kind = report::BandKind::Summary;
    // Copying an existing object keeps its placement and other attributes, so only the text has to
    // be replaced.
    report::ReportObject cash = sale.bands.first().objects.first();
    cash.text = "现金[JSFS#01]";
    summary.objects << cash;
    sale.bands << summary;
    return report::toJson(sale);
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. QFETCH finds
// columns by name, so a column's name and type must match in both.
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
        // With 0 rows per page there is no page to add up, and the result is the line's own
        // amount: index 3 gives 8.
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
        // C0009 is not among the cards inserted below; a card that was read takes precedence over
        // the member's stored ones.
        QTest::newRow("card read") << "HYKH" << "C0009" << "C0009";
        QTest::newRow("member's first card") << "HYKH" << "" << "C0001";
        // The customer hands over 100 for a sale of 88.50, and the variable shows the 88.50
        // settled, not the cash tendered.
        QTest::newRow("paid by the method") << "JSFS#01" << "" << "88.50";
        QTest::newRow("method not used") << "JSFS#02" << "" << "0.00";
        QTest::newRow("every document's") << "DX" << "" << "捌拾捌元伍角";
        // An unknown name yields NoValue, which keeps it apart from a known method without
        // payment, shown as 0.00.
        QTest::newRow("unknown") << "XYZ" << "" << report::NoValue;
    }
    void variables()
    {
        QFETCH(QString, name);
        QFETCH(QString, card);
        QFETCH(QString, value);
        testing::AccountSet set(db::SQLite);
        prepare(set);
        // C0002 goes in before C0001, so expecting C0001 shows that the first card is chosen by
        // number and not by order of insertion.
        for (const char *number : {"C0002", "C0001"})
            set.insert("HY_CARD", {{"CARD", number}, {"KHBM", "M1"}, {"STATE", "在用"}});
        Sale sale(set.connection(), "S1", "M1");
        // The payment has to be set before SettleSale, which takes it in place of a cashier's
        // entry.
        NextPayment = QList<Tender>{{"01", 100}};
        QVERIFY(SettleSale(nullptr, sale.sale));
        CounterReceipt receipt;
        receipt.LoadPrintFormat();
        QVERIFY(!receipt.hasFormat());
        QCOMPARE(receipt.copies(), 1);
        QCOMPARE(receipt.variables({sale.header, sale.lines, sale.settlement, card})(name), value);
    }

    // A template prints its copies in one job and counts once; a preview or a failed print is
    // not counted.
    void templatePrint_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("count");
        for (int kind : {int(db::SQLite), int(db::PostgreSQL)}) {
            const QString prefix = kind == db::SQLite ? "sqlite: " : "pg: ";
            QTest::newRow(qPrintable(prefix + "printed")) << kind << "F" << "" << "print" << 1;
            QTest::newRow(qPrintable(prefix + "previewed")) << kind << "T" << "" << "preview" << 0;
            QTest::newRow(qPrintable(prefix + "printer failed")) << kind << "F" << "缺纸" << "" << 0;
        }
    }
    void templatePrint()
    {
        KV_FETCH_KIND(kind);
        QFETCH(QString, preview);
        QFETCH(QString, failure);
        QFETCH(QString, output);
        QFETCH(int, count);
        testing::AccountSet set(kind);
        prepare(set);
        // The format row asks for 2 copies and must exist before LoadPrintFormat reads it.
        addPrintFormat(set, 2, "pos.frf", saleTemplate(), preview);
        CounterReceipt receipt;
        receipt.LoadPrintFormat();
        QVERIFY(receipt.hasFormat());
        Sale sale(set.connection(), NextDocNumber(DeliveryKind));
        NextPayment = QList<Tender>{{"01", 100}};
        QCOMPARE(int(FinishSale(nullptr, sale.sale).stage), int(SaleStage::Posted));
        report::ScriptedOutput printer;
        if (!failure.isEmpty())
            printer.failPrinting(failure);
        // PrintSale returns true only for a real print; a preview returns false even though it
        // produces output.
        QCOMPARE(receipt.PrintSale(nullptr, {sale.header, sale.lines, sale.settlement, {}}), count == 1);
        QCOMPARE(set.scalar("select CS from XSD_ZB").toInt(), count);
        // Only the failed print expects no output. It ends here, since the checks below take the
        // first record of a list that is empty in this case.
        if (output.isEmpty()) {
            QCOMPARE(printer.records().size(), 0);
            QVERIFY(set.ui().lastText().startsWith("打印失败！"));
            return;
        }
        QCOMPARE(printer.records().size(), 1);
        QCOMPARE(printer.records().first().kind, output);
        // Both copies belong to a single record, so CS rises by 1 and not by 2; a preview ignores
        // the format's 2 and shows one.
        QCOMPARE(printer.records().first().copies, output == "print" ? 2 : 1);
        QCOMPARE(printer.records().first().pageTexts.first(), (QStringList{"商品一 88.50", "现金88.50"}));
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCounterReceipt)
#include "tst_counterreceipt.moc"
