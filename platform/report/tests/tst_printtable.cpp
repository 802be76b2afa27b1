/*
 * Checks that a dataset and its display settings become a table report that prints as expected.
 * fillGoods supplies the rows, tableTemplate derives the bands from the visible fields, and a
 * ReportEngine given that template and the same dataset lays out the pages whose texts are
 * compared. The second test stops at the template and measures its columns without an engine.
 */
#include "platform/report/PrintTable.h"
#include "platform/report/ReportEngine.h"

#include <QtTest>

using namespace report;

namespace {

// Goods with a two-level title over code and name, a hidden cost and a price.
void fillGoods(db::Dataset &goods, int rows)
{
    goods.addField("BM", db::FieldType::String, 10);
    goods.addField("MC", db::FieldType::String, 50);
    goods.addField("JJ", db::FieldType::Float, 0, 2);
    goods.addField("LSJ", db::FieldType::Float, 0, 2);
    goods.createDataset();
    // The bar separates title levels. Neighbouring fields with the same first part share one cell,
    // so code and name stand under a single 商品.
    goods.fieldInfo(0).displayLabel = "商品|编码";
    goods.fieldInfo(1).displayLabel = "商品|名称";
    goods.fieldInfo(2).visible = false;
    goods.fieldInfo(3).displayLabel = "零售价";
    for (int i = 1; i <= rows; ++i) {
        goods.append();
        goods["BM"].setValue(QString("%1").arg(i, 4, 10, QChar('0')));
        goods["MC"].setValue(QString("商品%1").arg(i));
        goods["JJ"].setValue(1.0);
        goods["LSJ"].setValue(i * 1.5);
        goods.post();
    }
    // Parked on record 3 so that a test can tell whether printing puts the cursor back; rows must
    // be at least 3 for this.
    goods.setRecNo(3);
}

} // namespace

class TestPrintTable : public QObject {
    Q_OBJECT
private slots:
    void visibleFieldsAsColumnsOnEveryPage()
    {
        db::Dataset goods;
        fillGoods(goods, 60);
        TableOptions options;
        options.title = "商品资料-全部";
        options.pageHeader = "日期范围:2024-01-01至2024-01-31";
        options.pageFooter = "制表日期：2024-02-01    第[PAGE#]页";
        ReportEngine engine;
        engine.setTemplate(tableTemplate(goods, options));
        engine.setDataset(TableDataset, &goods);
        QVERIFY(engine.prepare());
        QVERIFY(engine.pageCount() >= 2);
        const PreparedReport &report = engine.prepared();
        const QStringList first = report.pageTexts(0);
        QCOMPARE(first.mid(0, 7), QStringList({"商品资料-全部", "日期范围:2024-01-01至2024-01-31", "编码", "商品",
                                               "名称", "零售价", "0001"}));
        QCOMPARE(first.mid(7, 2), QStringList({"商品1", "1.50"}));
        // A cost of 1.0 would print as 1.00, which no price can produce, since they are multiples
        // of 1.50.
        QVERIFY(!first.contains("1.00")); // the hidden cost
        QCOMPARE(first.last(), QString("制表日期：2024-02-01    第1页"));
        const QStringList second = report.pageTexts(1);
        QCOMPARE(second.mid(0, 4), QStringList({"日期范围:2024-01-01至2024-01-31", "编码", "商品", "名称"}));
        QCOMPARE(second.last(), QString("制表日期：2024-02-01    第2页"));
        // The pattern is anchored at both ends, so the header 商品 and the report title do not
        // count. Exactly 60 matches mean that no row was lost or repeated at a page break.
        int dataCells = 0;
        for (int page = 0; page < engine.pageCount(); ++page)
            dataCells += report.pageTexts(page).filter(QRegularExpression("^商品\\d+$")).size();
        QCOMPARE(dataCells, 60);
        QCOMPARE(goods.recNo(), 3);
    }

    void columnsSpanThePrintableWidth()
    {
        db::Dataset goods;
        fillGoods(goods, 3);
        TableOptions options;
        options.landscape = true;
        const ReportTemplate t = tableTemplate(goods, options);
        QVERIFY(!t.band(BandKind::ReportTitle));
        QVERIFY(!t.band(BandKind::PageFooter));
        const Band *data = t.band(BandKind::MasterData);
        QVERIFY(data);
        QCOMPARE(data->objects.size(), 3);
        double width = 0;
        for (const ReportObject &o : data->objects)
            width += o.rect.width();
        // The long side of A4, 297 mm, less 20 mm of margins.
        QCOMPARE(width, 277.0);
        QCOMPARE(data->objects[2].align, HAlign::Right); // numbers to the right
        QCOMPARE(data->objects[0].align, HAlign::Left);
        // The shared title spans its two columns.
        const Band *header = t.band(BandKind::PageHeader);
        // Header objects follow the order of the page texts: 编码 first, then the shared title, then
        // 名称.
        const ReportObject &shared = header->objects[1];
        QCOMPARE(shared.text, QString("商品"));
        QCOMPARE(shared.rect.width(), data->objects[0].rect.width() + data->objects[1].rect.width());
    }
};

QTEST_MAIN(TestPrintTable)
#include "tst_printtable.moc"
