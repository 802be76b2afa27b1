/*
 * Prints barcodes on a small goods label and reads them back with independent tools. Each data row
 * goes through labelTemplate into a ReportEngine; the page image is decoded by the zbarimg
 * program, and the exported PDF is searched for the label's texts. A last test feeds data that
 * cannot be encoded and expects the reader to find nothing.
 */
#include "platform/report/ReportEngine.h"
#include "testing/PdfReader.h"
#include "testing/Taken.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

namespace {

// What zbarimg reads from the image: "SYMBOLOGY:data" lines.
QStringList decoded(const QString &png)
{
    // A program that fails to start or takes over 30 seconds yields a marker text instead of an
    // empty list. Otherwise the test that expects no barcode would pass without any reader having
    // run.
    QProcess zbar;
    zbar.start("zbarimg", {"-q", png});
    if (!zbar.waitForFinished(30000))
        return {"zbarimg did not run"};
    return QString::fromUtf8(zbar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

ReportObject object(ObjectKind kind, const QRectF &rect, const QString &text = {})
{
    ReportObject o;
    o.kind = kind;
    o.rect = rect;
    o.text = text;
    return o;
}

// A goods label: a frame, the name, a rule, the price total and the barcode of the goods.
ReportTemplate labelTemplate(Symbology symbology, const QString &data)
{
    ReportTemplate t;
    // 80 x 60 mm less 4 mm on each side leaves 72 x 52 mm, exactly the size of the frame and the
    // band.
    t.page.paper = QSizeF(80, 60);
    t.page.margins = QMarginsF(4, 4, 4, 4);
    ReportObject barcode = object(ObjectKind::Barcode, QRectF(2, 22, 64, 26), data);
    barcode.symbology = symbology;
    // A QR code is square, so it gets 30 x 30 mm in place of the wide box for bars.
    if (symbology == Symbology::QrCode)
        barcode.rect = QRectF(20, 18, 30, 30);
    Band master;
    master.kind = BandKind::Summary;
    master.height = 52;
    master.objects = {object(ObjectKind::Frame, QRectF(0, 0, 72, 52)),
                      object(ObjectKind::Text, QRectF(2, 2, 68, 6), "商品：矿泉水 550ml"),
                      object(ObjectKind::Line, QRectF(2, 9, 68, 0)),
                      object(ObjectKind::Text, QRectF(2, 10, 68, 6), "合计：[2*1.25]元"),
                      barcode};
    t.bands = {master};
    return t;
}

} // namespace

class TestReportBarcode : public QObject {
    Q_OBJECT
private slots:
    void readersDecodeTheBarcodes_data()
    {
        QTest::addColumn<int>("symbology");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        // The engine must add the check digit: 26 from the odd places plus 3 x 34 from the even
        // ones makes 128, and 2 completes it to 130.
        QTest::newRow("EAN-13 from 12 digits") << int(Symbology::Ean13) << "690123456789" << "EAN-13:6901234567892";
        QTest::newRow("EAN-13 with its check digit") << int(Symbology::Ean13) << "2050700000006"
                                                     << "EAN-13:2050700000006";
        QTest::newRow("Code 128") << int(Symbology::Code128) << "XSD-2412-0001" << "CODE-128:XSD-2412-0001";
        QTest::newRow("QR with Chinese text") << int(Symbology::QrCode) << "销售单 XSD0001" << "QR-Code:销售单 XSD0001";
    }
    void readersDecodeTheBarcodes()
    {
        QFETCH(int, symbology);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        ReportEngine engine;
        engine.setTemplate(labelTemplate(Symbology(symbology), data));
        QVERIFY(engine.prepare());
        QTemporaryDir dir;
        const QString png = dir.filePath("label.png");
        QVERIFY(engine.pageImage(0, 300).save(png));
        QCOMPARE(decoded(png), QStringList{expected});
        // The barcode contributes its data as given, so 12 digits stay 12 here although the bars
        // carry 13. Frame and line add no text.
        QCOMPARE(engine.prepared().pageTexts(0), QStringList({"商品：矿泉水 550ml", "合计：2.5元", data}));
        QString error;
        QVERIFY2(done(engine.exportPdf(dir.filePath("label.pdf")), &error), qPrintable(error));
        QVERIFY(QFileInfo(dir.filePath("label.pdf")).size() > 1000);
        // The label's texts and the digits under the bars read back as printed.
        QString read = testing::pdfText(dir.filePath("label.pdf"));
        QVERIFY2(read.contains("商品：矿泉水 550ml") && read.contains("合计：2.5元"), qPrintable(read));
        // The QR code has no readable text beneath it to look for. For the others white space is
        // dropped first, because the digits may be read back in separate groups.
        if (symbology != int(Symbology::QrCode)) {
            read.remove(QRegularExpression("\\s"));
            QVERIFY2(read.contains(data), qPrintable(read));
        }
    }

    void invalidDataIsMarkedNotPrintedAsBars()
    {
        ReportEngine engine;
        // Twelve characters long, but the last is a letter. Preparing and drawing still succeed;
        // only the bars must be absent.
        engine.setTemplate(labelTemplate(Symbology::Ean13, "69012345678X"));
        QVERIFY(engine.prepare());
        QTemporaryDir dir;
        const QString png = dir.filePath("bad.png");
        QVERIFY(engine.pageImage(0, 300).save(png));
        QCOMPARE(decoded(png), QStringList());
    }
};

QTEST_MAIN(TestReportBarcode)
#include "tst_reportbarcode.moc"
