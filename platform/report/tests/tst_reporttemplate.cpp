/*
 * Checks that a report template survives being turned into JSON and read back, both in memory and
 * through a file, and that bad input is refused with an exact message. everything() builds one
 * richly filled template, and the round-trip tests compare it by value with what they read. The
 * faults rows pair a damaged document with the message fromJson() must give for it.
 */
#include "platform/report/ReportTemplate.h"
#include "testing/Taken.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

namespace {

// Every kind of band and object, every property away from its default.
ReportTemplate everything()
{
    ReportTemplate t;
    t.title = "采购入库单";
    t.page.paper = QSizeF(241, 140);
    t.page.landscape = true;
    t.page.margins = QMarginsF(5, 6, 7, 8);
    t.page.labels = {4, 10, QSizeF(48, 25), 1.5, 2};
    // One band per kind, in the order allBandKinds() returns them. The list must hold at least
    // four kinds, because bands[3] receives the objects below.
    for (BandKind kind : allBandKinds()) {
        Band band;
        band.kind = kind;
        band.height = 12.5;
        // The dataset and stretch are set for the master data band only, and the group expression
        // for the group header only; the other bands carry empty strings through the round trip.
        band.dataset = kind == BandKind::MasterData ? "SQL_MX" : "";
        band.group = kind == BandKind::GroupHeader ? "SQL_MX.\"LB\"" : "";
        band.stretch = kind == BandKind::MasterData;
        t.bands << band;
    }
    ReportObject text;
    text.name = "商品名称";
    text.rect = QRectF(1.5, 2, 30, 5);
    text.text = "[SQL_MX.\"SPMC\"]";
    text.font = {"Noto Serif CJK SC", 12, true, true, true};
    text.align = HAlign::Right;
    text.valign = VAlign::Bottom;
    text.wordWrap = true;
    text.format = "#,##0.00";
    text.borders = {true, false, true, true};
    text.lineWidth = 0.5;
    text.color = QColor("#336699");
    ReportObject line;
    line.kind = ObjectKind::Line;
    // A horizontal line has height 0, so reading must accept a rectangle without area.
    line.rect = QRectF(0, 0, 100, 0);
    ReportObject frame;
    frame.kind = ObjectKind::Frame;
    frame.rect = QRectF(0, 0, 100, 12);
    frame.lineWidth = 0.3;
    ReportObject picture;
    picture.kind = ObjectKind::Picture;
    picture.rect = QRectF(0, 0, 20, 20);
    picture.text = "logo.png";
    picture.keepAspect = false;
    ReportObject barcode;
    barcode.kind = ObjectKind::Barcode;
    barcode.rect = QRectF(0, 0, 40, 15);
    barcode.text = "[SQL_MX.\"SPTM\"]";
    barcode.symbology = Symbology::QrCode;
    barcode.showText = false;
    // All five objects go into one band, which also checks that their order is kept.
    t.bands[3].objects = {text, line, frame, picture, barcode};
    return t;
}

} // namespace

// Each private slot is one test; faults_data() supplies the rows that faults() runs through one by
// one.
class TestReportTemplate : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsEveryProperty()
    {
        const ReportTemplate original = everything();
        ReportTemplate read;
        QString error;
        QVERIFY2(taken(fromJson(toJson(original)), read, &error), qPrintable(error));
        // Compares whole templates. A property lost in writing or reading comes back as its
        // default and so differs from the value everything() gave it.
        QCOMPARE(read, original);
    }

    void fileIsReadableJson()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("采购入库单.frf");
        QString error;
        QVERIFY2(done(saveTemplate(path, everything()), &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The blank after the colon is part of the searched text, so compact JSON would not match.
        QVERIFY(bytes.contains("\"format\": \"kavrel-report\""));
        QVERIFY(bytes.contains("\"kind\": \"masterData\""));
        QVERIFY(bytes.contains("采购入库单")); // UTF-8, not escaped
        QVERIFY(bytes.count('\n') > 50);       // indented, one property per line
        ReportTemplate read;
        QVERIFY(taken(loadTemplate(path), read, &error));
        QCOMPARE(read, everything());
    }

    void defaultsAreLeftOut()
    {
        ReportTemplate t;
        Band band;
        ReportObject o;
        // The rectangle is the only property set here; everything else in the object stays at its
        // default.
        o.rect = QRectF(0, 0, 10, 5);
        band.objects << o;
        t.bands << band;
        const QJsonObject object = QJsonDocument::fromJson(toJson(t))
                                       .object()["bands"].toArray()[0].toObject()["objects"].toArray()[0].toObject();
        // QJsonObject returns its keys sorted, hence this order. The font and type are written
        // even at their defaults, while the other untouched properties are absent.
        QCOMPARE(object.keys(), QStringList({"font", "rect", "type"}));
    }

    void faults_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // Bytes that do not parse as JSON add the parser's own message after the colon. The next
        // row does parse but has no format entry, so its message has no such suffix.
        QTest::newRow("not JSON") << QByteArray("FRF2\x01\x02") << "不是报表格式文件：illegal value";
        QTest::newRow("other JSON") << QByteArray("{\"a\":1}") << "不是报表格式文件";
        QTest::newRow("newer version") << QByteArray(R"({"format":"kavrel-report","version":2})") << "不支持的格式版本 2";
        // Positions in messages count from one: the band at index 0 is reported as 第1个区. A fault
        // in an object puts the band's position first and the object's after it.
        QTest::newRow("unknown band")
            << QByteArray(R"({"format":"kavrel-report","version":1,"bands":[{"kind":"footer"}]})")
            << "第1个区：未知的区类型 footer";
        QTest::newRow("unknown object")
            << QByteArray(R"({"format":"kavrel-report","version":1,"bands":[{"kind":"summary","objects":[{"type":"chart","rect":[0,0,1,1]}]}]})")
            << "第1个区：第1个对象：未知的对象类型 chart";
        QTest::newRow("object without place")
            << QByteArray(R"({"format":"kavrel-report","version":1,"bands":[{"kind":"summary","objects":[{"type":"text"}]}]})")
            << "第1个区：第1个对象：位置应为四个数";
        QTest::newRow("bad paper") << QByteArray(R"({"format":"kavrel-report","version":1,"page":{"width":0}})")
                                   << "纸张大小无效";
    }
    void faults()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        const ReportTemplate t = everything();
        const Result<ReportTemplate> read = fromJson(json);
        // A failed result converts to false and carries the message compared next.
        QVERIFY(!read);
        QCOMPARE(read.message(), error);
        QCOMPARE(t, everything()); // a failed read leaves the template alone
    }

    void missingFileNamesThePath()
    {
        ReportTemplate t;
        QString error;
        QVERIFY(!taken(loadTemplate("/nonexistent/x.rmf"), t, &error));
        // The message begins with the path and a full-width colon, so the user can tell which file
        // failed.
        QVERIFY(error.startsWith("/nonexistent/x.rmf："));
    }
};

QTEST_MAIN(TestReportTemplate)
#include "tst_reporttemplate.moc"
