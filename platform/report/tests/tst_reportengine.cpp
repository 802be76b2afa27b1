/*
 * Covers the report engine from template to output: band order, grouping, sums, page breaks,
 * expressions, labels, stretching and pictures, then PDF files and printing. The helpers build a
 * small sales document as a dataset and a matching template, tied together by the dataset name
 * SQL_MX. The usual path is to set the template, register the dataset and optionally a value
 * callback, then prepare and compare the texts or rectangles of the pages. PDF results are checked
 * on the written file, while preview and print go to a scripted output that records them.
 */
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "testing/PdfReader.h"
#include "testing/Taken.h"

#include <QBuffer>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace report;

namespace {

// One row of the document. The amount is not kept here: fillLines derives it as quantity times
// price, for example 2 x 3.5 = 7.
struct Line {
    QString category;
    QString name;
    double quantity;
    double price;
};

// Lines of a document: category LB, goods name SPMC, quantity SL, price DJ, amount JE.
void fillLines(db::Dataset &lines, const QList<Line> &rows)
{
    lines.addField("LB", db::FieldType::String, 10);
    lines.addField("SPMC", db::FieldType::String, 50);
    lines.addField("SL", db::FieldType::Float, 0, 2);
    lines.addField("DJ", db::FieldType::Float, 0, 2);
    lines.addField("JE", db::FieldType::Float, 0, 2);
    lines.createDataset();
    for (const Line &row : rows) {
        lines.append();
        lines["LB"].setValue(row.category);
        lines["SPMC"].setValue(row.name);
        lines["SL"].setValue(row.quantity);
        lines["DJ"].setValue(row.price);
        lines["JE"].setValue(row.quantity * row.price);
        lines.post();
    }
    // Leaves the cursor on the first row; a test that cares about the position moves it itself.
    lines.first();
}

ReportObject textObject(double x, double y, double w, const QString &content, const QString &format = {})
{
    // The height is fixed at 5 mm, so a text fits into the 6 mm bands used below. The kind stays
    // at its default.
    ReportObject o;
    o.rect = QRectF(x, y, w, 5);
    o.text = content;
    o.format = format;
    return o;
}

Band band(BandKind kind, double height, QList<ReportObject> objects, const QString &group = {})
{
    // Only the master band is bound to data, under the name SQL_MX. An engine without a dataset of
    // that name refuses to prepare such a template.
    Band b;
    b.kind = kind;
    b.height = height;
    b.group = group;
    b.objects = std::move(objects);
    if (kind == BandKind::MasterData)
        b.dataset = "SQL_MX";
    return b;
}

// A document: title, column header, lines grouped by category with sums, page number footer.
ReportTemplate documentTemplate(double paperHeight = 297)
{
    ReportTemplate t;
    t.title = "销售出库单";
    t.page.paper = QSizeF(210, paperHeight);
    // The tests depend on this order; one adds an object to bands[5], the summary. Group header
    // and footer carry the same group expression, which pairs them and decides where a group ends.
    t.bands = {
        band(BandKind::ReportTitle, 10, {textObject(0, 0, 190, "[TITLE]")}),
        band(BandKind::PageHeader, 6, {textObject(0, 0, 100, "商品名称")}),
        band(BandKind::GroupHeader, 6, {textObject(0, 0, 100, "类别：[SQL_MX.\"LB\"]")}, "SQL_MX.\"LB\""),
        band(BandKind::MasterData, 6,
             {textObject(0, 0, 20, "[LINE#]"), textObject(20, 0, 80, "[SQL_MX.\"SPMC\"]"), textObject(100, 0, 30, "[SL*DJ]", "0.00")}),
        band(BandKind::GroupFooter, 6, {textObject(0, 0, 100, "小计：[SUM(SQL_MX.\"JE\")]", "0.00")}, "SQL_MX.\"LB\""),
        band(BandKind::Summary, 6, {textObject(0, 0, 100, "合计：[SUM(SQL_MX.\"JE\")] 共[COUNT()]行", "#,##0.00")}),
        band(BandKind::PageFooter, 6, {textObject(0, 0, 100, "第[PAGE#]页 共[TOTALPAGES#]页 本页[SUM(JE)]")}),
    };
    return t;
}

// A PDF file's text, empty when it is none.
QString pdfSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Latin-1 turns each byte into one character, so the compressed parts of the file do no harm
    // to the pattern searches.
    const QByteArray pdf = file.readAll();
    return pdf.startsWith("%PDF") ? QString::fromLatin1(pdf) : QString();
}

int pdfPages(const QString &path)
{
    // Counts the page objects. The character after Page must not be an s, or the Pages nodes of
    // the page tree would count as well. A file that is no PDF gives -1, which equals no page
    // count.
    const QString pdf = pdfSource(path);
    return pdf.isEmpty() ? -1 : int(pdf.count(QRegularExpression("/Type\\s*/Page[^s]")));
}

// The first page's paper in millimetres, from its media box in points.
QSizeF pdfPaperMm(const QString &path)
{
    // Takes the first box whose origin is 0 0. A point is 1/72 inch, so a width of 595.28 gives
    // 595.28 x 25.4 / 72 = 210 mm. Without a match the size is invalid and fails the comparison.
    const QRegularExpressionMatch box = QRegularExpression(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])").match(pdfSource(path));
    constexpr double MmPerPoint = 25.4 / 72;
    return box.hasMatch() ? QSizeF(box.captured(1).toDouble(), box.captured(2).toDouble()) * MmPerPoint : QSizeF();
}

// Wide enough to hold all lines of the documents below on one page.
const QList<Line> SampleLines = {
    {"01", "苹果", 2, 3.5}, {"01", "香蕉", 1, 1000}, {"02", "牛奶", 3, 2.1},
};

// The sample sales delivery on its template, ready to preview or print.
struct SampleDocument {
    // Declared before the engine, which is given a pointer to it, so the dataset outlives the
    // engine on destruction.
    db::Dataset lines;
    ReportEngine engine;
    // Leaves preparing to the preview or print that follows.
    SampleDocument()
    {
        fillLines(lines, SampleLines);
        engine.setTemplate(documentTemplate());
        engine.setDataset("SQL_MX", &lines);
    }
};

} // namespace

class TestReportEngine : public QObject {
    Q_OBJECT
private slots:
    void bandsInOrderWithGroupsAndSums()
    {
        db::Dataset lines;
        fillLines(lines, SampleLines);
        // An inner record, so that a cursor left at either end by the run would be noticed.
        lines.setRecNo(2);
        ReportEngine engine;
        engine.setTemplate(documentTemplate());
        engine.setDataset("SQL_MX", &lines);
        // NoValue tells the engine that the callback does not know the name, so that fields and
        // other names are still resolved in the usual way.
        engine.setValueCallback([](const QString &name) {
            return name.toUpper() == "TITLE" ? QString("某某公司销售出库单") : NoValue;
        });
        QString error;
        QVERIFY2(done(engine.prepare(), &error), qPrintable(error));
        QCOMPARE(engine.pageCount(), 1);
        // The change of category from 01 to 02 closes one group and opens the next: 7.00 + 1000.00
        // gives 1007.00, then the sum starts again and reaches 6.30. The line number and the
        // summary run on across groups, to 3 and 1,013.30. The page footer has no format, so its
        // sum prints as 1013.3.
        QCOMPARE(engine.prepared().pageTexts(0),
                 QStringList({"某某公司销售出库单", "商品名称", "类别：01", "1", "苹果", "7.00", "2", "香蕉", "1000.00",
                              "小计：1007.00", "类别：02", "3", "牛奶", "6.30", "小计：6.30", "合计：1,013.30 共3行",
                              "第1页 共1页 本页1013.3"}));
        QCOMPARE(lines.recNo(), 2); // the dataset is left where it was
    }

    void pageBreaksRepeatHeadersAndCountPages()
    {
        db::Dataset lines;
        // One category and prices from 1 to 30 with quantity 1, so the amounts add up to 30 x 31 /
        // 2 = 465.
        QList<Line> many;
        for (int i = 1; i <= 30; ++i)
            many << Line{"01", QString("商品%1").arg(i), 1, double(i)};
        fillLines(lines, many);
        ReportEngine engine;
        // 80 mm paper, 60 mm printable: title 10 + header 6 + footer 6 leaves room for 6 lines
        // on the first page, 8 on the others.
        engine.setTemplate(documentTemplate(80));
        engine.setDataset("SQL_MX", &lines);
        engine.setValueCallback([](const QString &name) { return name == "TITLE" ? QString("销售出库单") : NoValue; });
        QVERIFY(engine.prepare());
        const PreparedReport &report = engine.prepared();
        // Group header, 30 lines, group footer and summary make 33 rows of 6 mm, while three pages
        // hold only 6 + 8 + 8 = 22.
        QVERIFY(engine.pageCount() > 3);
        for (int page = 0; page < engine.pageCount(); ++page) {
            const QStringList texts = report.pageTexts(page);
            QCOMPARE(texts.count("商品名称"), 1);
            // Sections 0 and 1 are the page number and the page total, without the page sum that
            // follows. The total must be right on the first page too, although it is known only
            // once the last page is laid out.
            QCOMPARE(texts.last().section(' ', 0, 1),
                     QString("第%1页 共%2页").arg(page + 1).arg(engine.pageCount()));
        }
        QCOMPARE(report.pageTexts(0).first(), QString("销售出库单")); // the title only on the first page
        QVERIFY(!report.pageTexts(1).contains("销售出库单"));
        // Page sums add up to the summary.
        double pageTotal = 0;
        // Takes the number after 本页 from each footer. A page sum has to start again on each page,
        // and a line moved to the next page must count there and nowhere else.
        for (int page = 0; page < engine.pageCount(); ++page)
            pageTotal += report.pageTexts(page).last().section("本页", 1).toDouble();
        QCOMPARE(pageTotal, 465.0);
        QVERIFY(report.pageTexts(engine.pageCount() - 1).contains("合计：465.00 共30行"));
        // No object reaches into the footer's place.
        for (const PlacedObject &placed : report.pages[0].objects)
            QVERIFY(placed.object.rect.bottom() <= 70.01);
    }

    // Each row gives a text with bracketed expressions, the object's format and the text that must
    // be printed. They are evaluated in a summary band after the three sample lines.
    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("literal text") << "单价" << "" << "单价";
        QTest::newRow("arithmetic") << "[1+2*3]" << "" << "7";
        QTest::newRow("parentheses and division") << "[(1+2)/4]" << "" << "0.75";
        // A zero divisor prints 0 and does not make preparing fail.
        QTest::newRow("division by zero") << "[5/0]" << "" << "0";
        QTest::newRow("text joined") << "['第'+PAGE#+'页']" << "" << "第1页";
        // The summary comes after the data, so a plain field still shows the last record.
        QTest::newRow("field by dataset") << "[SQL_MX.\"SPMC\"]" << "" << "牛奶"; // the last line
        QTest::newRow("bare field") << "[SPMC]/[SL]" << "" << "牛奶/3.00";
        QTest::newRow("field in its own decimals") << "[SQL_MX.\"DJ\"]" << "" << "2.10";
        // The format belongs to the object and applies to the calculated value: 3 x 2.1 = 6.3
        // becomes 6.300.
        QTest::newRow("product formatted") << "[SQL_MX.\"SL\" * SQL_MX.\"DJ\"]" << "0.000" << "6.300";
        QTest::newRow("thousands") << "[SUM(JE)]" << "#,##0.00" << "1,013.30";
        // The field's own decimals count only when it stands alone. [SL] prints 3.00, but after
        // the minus sign it is a plain number and prints -3.
        QTest::newRow("negative") << "[-SL]" << "" << "-3";
        QTest::newRow("unknown name prints nothing") << "<[NOSUCH]>" << "" << "<>";
        // The callback returns the text 12.5; since it reads as a number, the number format
        // applies and gives 12.50.
        QTest::newRow("callback number formatted") << "[AMOUNT]" << "0.00" << "12.50";
        // In this format mm means the month, and the time of day in the value is dropped.
        QTest::newRow("date given as text") << "[STAMP]" << "yyyy-mm-dd" << "2024-03-01";
        // A bracket's content may be a name with a space; it reaches the callback whole.
        QTest::newRow("callback text with spaces") << "[公司 名称]" << "" << "某某公司";
        QTest::newRow("unclosed bracket stays") << "a[b" << "" << "a[b";
        // Quantities 2, 1 and 3 average to 2, printed without decimals. The largest amount in the
        // next row is 1 x 1000.
        QTest::newRow("average") << "[AVG(SL)]" << "" << "2";
        QTest::newRow("maximum") << "[MAX(JE)]" << "" << "1000";
    }
    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        db::Dataset lines;
        fillLines(lines, SampleLines);
        ReportTemplate t;
        t.bands = {band(BandKind::Summary, 6, {report::ReportObject(::textObject(0, 0, 100, text, format))})};
        // A master band without height or objects prints nothing but makes the engine run through
        // the lines. Without it there would be no sums and no last record for the summary to show.
        t.bands.prepend(band(BandKind::MasterData, 0, {}));
        ReportEngine engine;
        engine.setTemplate(t);
        engine.setDataset("SQL_MX", &lines);
        engine.setValueCallback([](const QString &name) {
            if (name == "AMOUNT")
                return QString("12.5");
            if (name == "STAMP")
                return QString("2024-03-01 09:30:00");
            return name == "公司 名称" ? QString("某某公司") : NoValue;
        });
        QVERIFY(engine.prepare());
        // The summary is the last band to print, so its text is the last on the page.
        QCOMPARE(engine.prepared().pageTexts(0).last(), expected);
    }

    void callbackSeesTheCurrentLine()
    {
        db::Dataset lines;
        fillLines(lines, SampleLines);
        ReportTemplate t;
        t.bands = {band(BandKind::MasterData, 6, {textObject(0, 0, 100, "[PMGG]")})};
        ReportEngine engine;
        engine.setTemplate(t);
        engine.setDataset("SQL_MX", &lines);
        // The callback reads the dataset directly. That works only because the engine moves the
        // dataset's own cursor from line to line and asks for the value again on each.
        engine.setValueCallback([&lines](const QString &name) {
            return name == "PMGG" ? lines["SPMC"].asString() + "*" : NoValue;
        });
        QVERIFY(engine.prepare());
        QCOMPARE(engine.prepared().pageTexts(0), QStringList({"苹果*", "香蕉*", "牛奶*"}));
    }

    void labelsFillTheGrid()
    {
        db::Dataset lines;
        QList<Line> rows;
        for (int i = 1; i <= 7; ++i)
            rows << Line{"01", QString::number(i), 1, 1};
        fillLines(lines, rows);
        ReportTemplate t;
        // 100 x 80 mm less 5 mm on each side leaves 90 x 70 mm for the grid.
        t.page.paper = QSizeF(100, 80);
        t.page.margins = QMarginsF(5, 5, 5, 5);
        // The size is left empty, so cells share the space that the gaps of 2 and 4 mm leave: (90
        // - 2 x 2) / 3 = 28.67 wide and (70 - 4) / 2 = 33 high.
        t.page.labels = {3, 2, QSizeF(), 2, 4}; // 3 across, 2 down: cells 28.67 x 33
        // The band's own height of 0 does not matter, as the grid sets the distance between
        // labels. The footer is there to show that it is left out on label pages.
        t.bands = {band(BandKind::MasterData, 0, {textObject(1, 1, 20, "[SPMC]")}),
                   band(BandKind::PageFooter, 5, {textObject(0, 0, 20, "不打印")})};
        ReportEngine engine;
        engine.setTemplate(t);
        engine.setDataset("SQL_MX", &lines);
        QVERIFY(engine.prepare());
        // Six cells to a page, so the seventh label opens a second one.
        QCOMPARE(engine.pageCount(), 2);
        QCOMPARE(engine.prepared().pageTexts(0), QStringList({"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(engine.prepared().pageTexts(1), QStringList({"7"}));
        const QList<PlacedObject> &cells = engine.prepared().pages[0].objects;
        const double cellWidth = (90 - 2 * 2) / 3.0;
        // Second cell of the first row: margin 5, one cell, gap 2 and the text's own offset 1 make
        // x = 36.67; y is 5 + 1 = 6.
        QCOMPARE(cells[1].object.rect.topLeft(), QPointF(5 + cellWidth + 2 + 1, 6));
        // Cells fill row by row, so index 4 is the second cell of the second row, at the same x
        // and y = 5 + 33 + 4 + 1 = 43.
        QCOMPARE(cells[4].object.rect.topLeft(), QPointF(5 + cellWidth + 2 + 1, 5 + 33 + 4 + 1));
    }

    void stretchedBandGrowsWithItsText()
    {
        db::Dataset lines;
        // Sixty ideographs in a column 30 mm wide need several lines, while the second name fits
        // on one.
        fillLines(lines, {{"01", QString(60, QChar(0x5b57)), 1, 1}, {"01", "短", 1, 1}});
        ReportTemplate t;
        Band data = band(BandKind::MasterData, 6, {textObject(0, 0, 30, "[SPMC]"), textObject(30, 0, 20, "[SL]")});
        data.objects[0].wordWrap = true;
        // Both objects start at the full 6 mm of the band instead of the helper's 5, so an
        // unstretched row is exactly 6 mm high.
        data.objects[0].rect.setHeight(6);
        data.objects[1].rect.setHeight(6);
        data.stretch = true;
        t.bands = {data};
        ReportEngine engine;
        engine.setTemplate(t);
        engine.setDataset("SQL_MX", &lines);
        QVERIFY(engine.prepare());
        // Two objects to a row: 0 and 1 come from the long name, 2 and 3 from the short one. The
        // last check shows that growth does not carry over to the next record.
        const QList<PlacedObject> &objects = engine.prepared().pages[0].objects;
        const QRectF longName = objects[0].object.rect;
        QVERIFY2(longName.height() > 20, qPrintable(QString::number(longName.height())));
        QCOMPARE(objects[1].object.rect.height(), longName.height()); // cells of the row stay level
        QCOMPARE(objects[2].object.rect.top(), longName.bottom());    // the next row starts below
        QCOMPARE(objects[2].object.rect.height(), 6.0);
    }

    void picturesFromFilesAndBlobs()
    {
        QTemporaryDir dir;
        QImage red(20, 10, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(dir.filePath("logo.png")));
        QImage blue(10, 10, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QByteArray blueBytes;
        QBuffer buffer(&blueBytes);
        // The blob field gets the bytes of a complete PNG file, not raw pixels.
        QVERIFY(buffer.open(QIODevice::WriteOnly) && blue.save(&buffer, "PNG"));
        db::Dataset goods;
        goods.addField("TP", db::FieldType::Blob);
        goods.createDataset();
        goods.append();
        goods["TP"].setValue(blueBytes);
        goods.post();

        ReportTemplate t;
        t.page.paper = QSizeF(100, 50);
        // Without margins, band positions in millimetres are page positions, which keeps the pixel
        // checks simple.
        t.page.margins = QMarginsF(0, 0, 0, 0);
        ReportObject logo;
        logo.kind = ObjectKind::Picture;
        logo.rect = QRectF(0, 0, 40, 20);
        logo.text = "logo.png"; // beside the template file
        ReportObject photo = logo;
        photo.rect = QRectF(50, 0, 20, 20);
        photo.text = "[SQL_MX.\"TP\"]";
        t.bands = {band(BandKind::MasterData, 20, {logo, photo})};
        const QString path = dir.filePath("goods.frf");
        // Saved and loaded as a file, because the relative name logo.png is resolved against the
        // template's folder; a template set directly would have none.
        QVERIFY(done(saveTemplate(path, t), nullptr));
        ReportEngine engine;
        QVERIFY(engine.loadFromFile(path));
        engine.setDataset("SQL_MX", &goods);
        QVERIFY(engine.prepare());
        const QImage page = engine.pageImage(0, 254); // 10 pixels per mm
        // Pixel (200, 100) is (20, 10) mm, the middle of the logo. The next one, at 60 mm, is the
        // middle of the photo, which spans 50 to 70 mm, and the one at 80 mm lies outside both.
        QCOMPARE(page.pixelColor(200, 100), QColor(Qt::red));
        QCOMPARE(page.pixelColor(600, 100), QColor(Qt::blue));
        QCOMPARE(page.pixelColor(800, 100), QColor(Qt::white));
    }

    void unknownDatasetIsRefused()
    {
        ReportEngine engine;
        engine.setTemplate(documentTemplate());
        QString error;
        // The template names SQL_MX in its master band but no dataset was registered. The error
        // has to name it.
        QVERIFY(!done(engine.prepare(), &error));
        QCOMPARE(error, QString("没有数据集：SQL_MX"));
    }

    void pdfAndPrinterPages()
    {
        db::Dataset lines;
        fillLines(lines, SampleLines);
        QTemporaryDir dir;
        ReportEngine engine;
        // The three lines in two groups plus the summary make 8 rows; the first page holds 6, so
        // the file has more than one page to count.
        engine.setTemplate(documentTemplate(80));
        engine.setDataset("SQL_MX", &lines);
        const QString pdf = dir.filePath("单据.pdf");
        QString error;
        QVERIFY2(done(engine.exportPdf(pdf), &error), qPrintable(error));
        QCOMPARE(pdfPages(pdf), engine.pageCount());

        QVERIFY2(done(PrintToPdf(engine, dir.filePath("printed.pdf"), 3), &error), qPrintable(error));
        // Copies are written out as repeated pages.
        QCOMPARE(pdfPages(dir.filePath("printed.pdf")), 3 * engine.pageCount());
        const QSizeF paper = pdfPaperMm(dir.filePath("printed.pdf"));
        // Shows that the template's paper reaches the printer. The tolerance allows for a media
        // box in whole points: 595 points are 209.9 mm.
        QVERIFY2(qAbs(paper.width() - 210) < 0.5 && qAbs(paper.height() - 80) < 0.5,
                 qPrintable(QString("%1 x %2").arg(paper.width()).arg(paper.height())));
    }

    // Ideographs the CJK font draws with the glyph of a radical, goods codes, amounts, the amount
    // in capitals, full-width punctuation and page numbers read back as printed, written as a
    // file and printed to one.
    void pdfTextLayerHoldsThePrintedCharacters()
    {
        db::Dataset lines;
        // Three different categories, so each line brings its own group header and footer.
        fillLines(lines, {{"金大户", "SP0001 牛肉面（大碗）", 2, 12.5},
                          {"行口", "SP0102 山水片干", 3, 1234.56},
                          {"黑力飞", "SP9870 面“黑力飞”", 1, 0.78}});
        // 40 printable millimetres leave room for 3 rows on the first page and 4 on the others.
        // Three groups of 3 rows plus the summary are 10, so they fall on three pages: 3 + 4 + 3.
        ReportTemplate t = documentTemplate(60);
        t.title = "销售出库单：页角金";
        // Index 5 is the summary band; the added text stands to the right of its total.
        t.bands[5].objects << textObject(100, 0, 100, "大写：壹仟贰佰叁拾肆元柒角捌分；《》【】、，。！？");
        QTemporaryDir dir;
        ReportEngine engine;
        engine.setTemplate(t);
        engine.setDataset("SQL_MX", &lines);
        QString error;
        QVERIFY2(done(PrintToPdf(engine, dir.filePath("printed.pdf"), 1), &error), qPrintable(error));
        QVERIFY2(done(engine.exportPdf(dir.filePath("单据.pdf")), &error), qPrintable(error));
        QVERIFY(engine.pageCount() > 1);
        for (const QString &pdf : {dir.filePath("单据.pdf"), dir.filePath("printed.pdf")}) {
            for (int page = 0; page < engine.pageCount(); ++page) {
                // The reader counts pages from 1, the engine from 0.
                const QString read = testing::pdfText(pdf, page + 1);
                for (const QString &printed : engine.prepared().pageTexts(page))
                    QVERIFY2(read.contains(printed), qPrintable(QString("page %1: %2 not in\n%3").arg(page + 1).arg(printed, read)));
            }
            // Each entry ends with whether the font is embedded; characters drawn with a font that
            // is not could look different elsewhere.
            for (const QString &font : testing::pdfFontsEmbedded(pdf))
                QVERIFY2(font.endsWith(": yes"), qPrintable(font));
        }
        QVERIFY2(testing::pdfText(dir.filePath("单据.pdf"), 1).contains("第1页 共3页"), qPrintable(testing::pdfText(dir.filePath("单据.pdf"), 1)));
    }

    // Every ideograph and full-width sign whose glyph the font also maps from a lower code point
    // (compatibility ideographs read back as the unified ideographs they stand for).
    void sharedGlyphsReadBackAsDrawn()
    {
        // The default family, which the text objects below also use, so the glyphs compared here
        // are the ones the report draws.
        const QRawFont face = QRawFont::fromFont(QFont(FontSpec().family));
        // Glyphs already reached from a lower code point. Codes are visited in rising order, so a
        // second hit means the glyph is shared.
        QSet<quint32> drawnGlyphs;
        QString shared;
        for (char16_t code = 0x20; code < 0xFFF0; ++code) {
            const QChar c(code);
            quint32 glyph = 0;
            // On input the room for glyph indexes, on output the number found, hence set again for
            // each character.
            int one = 1;
            // Skips halves of surrogate pairs and characters the font has no glyph for. The latter
            // would all share glyph 0.
            if (c.isSurrogate() || !face.glyphIndexesForChars(&c, 1, &glyph, &one) || glyph == 0)
                continue;
            const bool ideographOrSign = (code >= 0x3000 && code < 0x3040) || (code >= 0x3400 && code < 0xA000)
                || (code >= 0xF900 && code < 0xFB00) || code >= 0xFF01;
            // False for compatibility ideographs: U+F900, for one, normalizes to U+8C48 and could
            // not be read back as itself.
            const bool canonical = QString(c).normalized(QString::NormalizationForm_C) == QString(c);
            if (drawnGlyphs.contains(glyph) && ideographOrSign && canonical)
                shared += c;
            // Entered after the test, or each character would find its own glyph. Characters
            // outside the ranges are entered as well, since a radical may be the lower code point.
            drawnGlyphs.insert(glyph);
        }
        // Guards against a font without shared glyphs, with which the comparison below would prove
        // nothing.
        QVERIFY2(shared.size() > 200, qPrintable(shared)); // 页, 金, 大 ... in Noto Sans CJK
        shared.remove(QChar(0x3000)); // the ideographic space reads back as white space
        Band all;
        all.kind = BandKind::ReportTitle;
        all.height = 0;
        // Lines of 40 characters, each 6 mm below the last; the band's height grows along and
        // doubles as the position of the next line.
        for (qsizetype i = 0; i < shared.size(); i += 40) {
            all.objects << textObject(0, all.height, 190, shared.mid(i, 40));
            all.height += 6;
        }
        ReportTemplate t;
        t.bands = {all};
        ReportEngine engine;
        engine.setTemplate(t);
        QTemporaryDir dir;
        QVERIFY(engine.exportPdf(dir.filePath("shared.pdf")));
        QString read = testing::pdfText(dir.filePath("shared.pdf"));
        // Drops the line breaks between the pieces, so the whole string can be compared in order
        // and not just searched for.
        read.remove(QRegularExpression("\\s"));
        QCOMPARE(read, shared);
    }

    void scriptedOutputRecordsPreviewAndPrint()
    {
        SampleDocument document;
        ReportEngine &engine = document.engine;
        // Has to exist before the first preview or print, which it then takes in place of a window
        // or a printer.
        ScriptedOutput output;
        engine.preview();
        QVERIFY(engine.print(2));
        // Makes the next print fail with this text. The failed attempt leaves no record, so two
        // remain: the preview and the print with 2 copies.
        output.failPrinting("缺纸");
        QString error;
        QVERIFY(!done(engine.print(1, nullptr), &error));
        QCOMPARE(error, QString("缺纸"));
        QCOMPARE(output.records().size(), 2);
        QCOMPARE(output.records()[0].kind, QString("preview"));
        QCOMPARE(output.records()[1].kind, QString("print"));
        QCOMPARE(output.records()[1].copies, 2);
        // The title comes from the template, not from the printed [TITLE] object.
        QCOMPARE(output.records()[1].title, QString("销售出库单"));
        QVERIFY(output.records()[1].pageTexts[0].contains("牛奶"));
    }

    // The printer picked in the printer dialog takes every later preview and print of the run;
    // a cancelled dialog keeps the printer chosen before.
    void chosenPrinterTakesEveryLaterPrint()
    {
        SampleDocument document;
        ReportEngine &engine = document.engine;
        ScriptedOutput output;
        QVERIFY(engine.print(1));
        output.pickPrinter("仓库-针式");
        // The choice is held outside the engine, so an engine created before it is affected too.
        ChoosePrinter();
        engine.preview();
        QVERIFY(engine.print(1));
        // An empty name plays the cancelled dialog.
        output.pickPrinter({});
        ChoosePrinter(); // cancelled
        QVERIFY(engine.print(1));
        // Clears the choice, which would otherwise last into later tests of the same run.
        SetChosenPrinter({});
        QStringList went;
        for (const OutputRecord &record : output.records())
            went << record.kind + ":" + record.printer;
        // The dialogs leave entries of their own. The first print has no printer yet, the
        // cancelled dialog records an empty name, and the print after it still goes to 仓库-针式.
        QCOMPARE(went, QStringList({"print:", "printer:仓库-针式", "preview:仓库-针式", "print:仓库-针式", "printer:",
                                    "print:仓库-针式"}));
    }
};

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
