#include "core/ExcelExport.h"
#include "platform/files/tests/PythonTools.h"
#include "testing/AccountSet.h"

#include <QtTest>

namespace {

const QDateTime stamp(QDate(2026, 5, 1), QTime(10, 30));
const QDateTime day(QDate(2026, 5, 1), QTime(0, 0));

// A goods list as a list window shows it, with a hidden column between the visible ones.
void fillGoods(db::Dataset &ds)
{
    ds.addField("BM", db::FieldType::String, 20);
    ds.addField("MC", db::FieldType::String, 40);
    ds.addField("ID", db::FieldType::String, 20);
    ds.addField("SL", db::FieldType::Integer);
    ds.addField("JE", db::FieldType::Float, 0, 2);
    ds.addField("RQ", db::FieldType::DateTime);
    ds.addField("SJ", db::FieldType::DateTime);
    ds.createDataset();
    const QStringList labels{"编码", "名称", "", "数量", "金额", "日期", "时间"};
    for (int i = 0; i < labels.size(); ++i)
        ds.fieldInfo(i).displayLabel = labels[i];
    ds.fieldInfo(ds.fieldIndex("ID")).visible = false;
    ds.fieldInfo(ds.fieldIndex("SJ")).displayFormat = "yyyy-mm-dd hh:nn:ss";
    const QList<QVariantList> rows{{"001", "可口可乐（罐装）", "x1", 12, 0.0, day, stamp},
                                   {"002", QVariant(), "x2", QVariant(), 1234.5, QVariant(), QVariant()}};
    for (const QVariantList &row : rows) {
        ds.append();
        for (int i = 0; i < row.size(); ++i)
            ds.field(i).setValue(row[i]);
        ds.post();
    }
}

} // namespace

class TestExcelExport : public QObject {
    Q_OBJECT
private slots:
    // What an independent reader finds in the workbook: the title over exactly the visible
    // columns, their labels, values with the number format of their field's type, frames.
    void exportedWorkbookAsOpenpyxlReadsIt()
    {
        testing::AccountSet set(db::SQLite);
        db::Dataset goods;
        fillGoods(goods);
        QTemporaryDir dir;
        const QString path = dir.filePath("goods.xlsx");
        set.ui().file(path);
        QVERIFY(ExportToExcel(goods, "商品列表", "黑体", 18));

        const ui::ShownBox save = set.ui().shown().value(0);
        QCOMPARE(save.kind, "save");
        QCOMPARE(save.caption, "另存为");
        QCOMPARE(save.text, "Excel files (*.xlsx)");
        QVERIFY(save.initial.endsWith("商品列表.xlsx"));
        QCOMPARE(set.ui().shown().size(), 1); // no message

        QString error;
        const QJsonObject sheet = testing::openpyxlDump(path, 3, &error);
        QVERIFY2(!sheet.isEmpty(), qPrintable(error));
        QCOMPARE(sheet["merged"].toArray(), QJsonArray{"A1:F1"});
        QCOMPARE(sheet["titleFont"].toArray(), (QJsonArray{"黑体", 18}));
        QCOMPARE(sheet["titleAlign"].toArray(), (QJsonArray{"center", "center"}));
        const QJsonArray rows = sheet["rows"].toArray();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].toArray()[0].toString(), "商品列表");
        QCOMPARE(rows[1].toArray(), (QJsonArray{"编码", "名称", "数量", "金额", "日期", "时间"}));
        QCOMPARE(rows[2].toArray(), (QJsonArray{"001", "可口可乐（罐装）", 12, 0, "2026-05-01T00:00:00", "2026-05-01T10:30:00"}));
        QCOMPARE(rows[3].toArray(), (QJsonArray{"002", QJsonValue(), QJsonValue(), 1234.5, QJsonValue(), QJsonValue()}));
        QCOMPARE(sheet["formats"].toArray(), (QJsonArray{"@", "@", "0_ ", "0.00", "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss"}));
        QCOMPARE(sheet["borders"].toArray(), (QJsonArray{"thin", "thin", "thin"}));
    }

    // A closed dataset is opened; numbers come out as numbers and dates as dates, also where
    // the embedded kind stores the date as text.
    void opensClosedDataset_data() { testing::addKindRows(); }
    void opensClosedDataset()
    {
        KV_FETCH_KIND(kind);
        testing::AccountSet set(kind);
        db::Connection &c = set.connection();
        const QString dateType = kind == db::SQLite ? "DATETIME" : "timestamp(0)";
        // A table of its own with one column of each kind the export converts, the date declared as each kind stores it.
        QVERIFY(c.exec("create table T_EXPORT (BM varchar(10) not null primary key, JE numeric(16,2), RQ " + dateType + ")"));
        QVERIFY(c.exec("insert into T_EXPORT values ('01', 2.5, :rq)", {{"rq", day}}));
        db::Dataset list(&c);
        list.setSql("select * from T_EXPORT");
        QTemporaryDir dir;
        set.ui().file(dir.filePath("list")); // no suffix typed
        QVERIFY(ExportToExcel(list, "列表"));
        QVERIFY(list.isActive());

        QString error;
        const QJsonObject sheet = testing::openpyxlDump(dir.filePath("list.xlsx"), 3, &error);
        QVERIFY2(!sheet.isEmpty(), qPrintable(error));
        QCOMPARE(sheet["rows"].toArray()[2].toArray(), (QJsonArray{"01", 2.5, "2026-05-01T00:00:00"})); // a date on both kinds
    }

    void cancelledOrFailed()
    {
        testing::AccountSet set(db::SQLite);
        db::Dataset goods;
        fillGoods(goods);
        set.ui().file({});
        QVERIFY(!ExportToExcel(goods, "商品列表"));
        QCOMPARE(set.ui().shown().size(), 1); // the dialog alone

        QTemporaryDir dir;
        set.ui().file(dir.filePath("no such folder/goods.xlsx"));
        QVERIFY(!ExportToExcel(goods, "商品列表"));
        QVERIFY2(set.ui().lastText().startsWith("打开Excel失败！原因："), qPrintable(set.ui().lastText()));
        QVERIFY(!QFile::exists(dir.filePath("no such folder/goods.xlsx")));
    }
};

QTEST_MAIN(TestExcelExport)
#include "tst_excelexport.moc"
