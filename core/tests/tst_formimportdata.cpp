/*
 * Checks importing the records of a workbook into a document grid through a mapping that says
 * which sheet column fills which field. Fixture holds the whole path: a dataset shown in a grid,
 * an account set whose table GG_IMPORT keeps the mapping, and the dialog, driven by its buttons
 * and the keyboard. Browsing opens the sheet, and importing appends its records to the dataset,
 * which the caller has to save. Answers and file choices must be queued before the click that asks
 * for them. The last test checks the conversion of single values without the dialog.
 */
#include "core/forms/FormImportData.h"
#include "platform/db/DatasetModel.h"
#include "platform/files/Workbook.h"
#include "platform/files/tests/PythonTools.h"
#include "testing/AccountSet.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <memory>

using files::FieldKind;

namespace {

// Midnight, so that the text "2026/5/1" and the whole day number 46143 convert to exactly this
// value.
const QDateTime day(QDate(2026, 5, 1), QTime(0, 0));

// The sheet an operator prepares: titles of its own, one column the grid does not have.
files::RecordSet goodsSheet()
{
    files::RecordSet sheet;
    // 数量 and 日期 are titled like the grid's own columns, yet they are not mapped until someone
    // chooses them; the "nothing mapped" case relies on that. 产地 has no field to go to.
    sheet.fields = {{"商品编码"}, {"商品名称"}, {"数量", FieldKind::Float}, {"日期", FieldKind::DateTime}, {"产地"}};
    // The records thin out: the first is complete, the second has no date, the third only a code.
    // The gaps are null values, which must arrive as empty fields and not as errors.
    sheet.rows = {{"001", "可口可乐（罐装）", 12.0, day, "上海"},
                  {"002", "雪碧", 3.5, QVariant(), "广州"},
                  {"003", QVariant(), QVariant(), QVariant(), QVariant()}};
    return sheet;
}

// A document grid with the grid's dataset, an account set behind it and the dialog on it.
struct Fixture {
    explicit Fixture(int kind = db::SQLite) : set(kind)
    {
        // The fields are declared before createDataset() builds the dataset from them; the labels
        // are set afterwards.
        lines.addField("BM", db::FieldType::String, 20);
        lines.addField("ID", db::FieldType::String, 20);
        lines.addField("MC", db::FieldType::String, 40);
        lines.addField("SL", db::FieldType::Float, 0, 2);
        lines.addField("RQ", db::FieldType::DateTime);
        lines.addField("BZ", db::FieldType::String, 40);
        lines.createDataset();
        // One label for each field, in the order of the fields. ID gets none, and its column is
        // hidden below.
        const QStringList labels{"编码", "", "名称", "数量", "日期", "备注"};
        for (int i = 0; i < labels.size(); ++i)
            lines.fieldInfo(i).displayLabel = labels[i];
        grid.setModel(&model);
        grid.setColumnHidden(model.columnOf("ID"), true);
        // moveSection takes shown positions, which still equal the columns because nothing has
        // been moved yet. BZ goes from 5 to 3, which pushes SL to 4 and RQ to 5.
        grid.horizontalHeader()->moveSection(model.columnOf("BZ"), model.columnOf("SL")); // 备注 shown before 数量
    }

    TFormImportData *open()
    {
        // The new dialog is built before reset() deletes the old one. A pointer from an earlier
        // open() is dead after this call.
        dialog.reset(TFormImportData::CreateForGrid(nullptr, "TEST", &grid));
        dialog->show();
        return dialog.get();
    }

    QString writeSheet(const files::RecordSet &sheet, const QString &format = "xlsx", const QString &sheetName = "Sheet1")
    {
        const QString path = dir.filePath("sheet." + format);
        // For xls the workbook is first written as sheet.xls.xlsx and then converted by the tool
        // to sheet.xls.
        const Outcome written = files::writeWorkbookFile(format == "xlsx" ? path : path + ".xlsx", sheet, sheetName);
        QString error = written.message();
        // A failure is only logged and the path is returned all the same, so look for this warning
        // first when a later check fails.
        if (!written || (format != "xlsx" && !testing::runWorkbookTool("xlsx-to-xls", {path + ".xlsx", path}, nullptr, &error)))
            qWarning() << error;
        return path;
    }

    void browse(const QString &path)
    {
        set.ui().file(path);
        click("btnBrowse");
    }

    void click(const char *name)
    {
        auto *b = dialog->findChild<QPushButton *>(QLatin1String(name));
        // Buttons are found by object name; after a renaming in the dialog the test stops here and
        // prints the name it looked for.
        QVERIFY2(b, name);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    QTableView *mapping() const { return dialog->findChild<QTableView *>("MappingGrid"); }

    // Picks a sheet column in the drop-down of the mapping row of the field (empty clears it).
    void choose(const QString &field, const QString &sheetColumn)
    {
        // Column 2 holds the sheet column. For an unknown field mappingRow() gives -1, which makes
        // the index invalid, so no editor opens and the check on the box fails.
        const QModelIndex cell = mapping()->model()->index(mappingRow(field), 2);
        mapping()->setCurrentIndex(cell);
        // F2 opens the cell's editor. The box exists only while the cell is edited, so it has to
        // be looked up each time.
        QTest::keyClick(mapping(), Qt::Key_F2);
        auto *box = mapping()->findChild<QComboBox *>("SheetColumnBox");
        QVERIFY(box);
        QVERIFY2(box->findText(sheetColumn) >= 0, qPrintable(sheetColumn));
        box->setCurrentIndex(box->findText(sheetColumn));
        QTest::keyClick(box, Qt::Key_Tab); // leaves the cell
        // The view disposes of a closed editor with deleteLater(). If that event were not handled
        // here, the next choose() could find the old box under the same name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor goes
    }

    // Toggles the 选择 check box of the field's mapping row with the space bar.
    void toggle(const QString &field)
    {
        // The space bar acts on the current cell, so the check box cell has to be made current
        // first.
        mapping()->setCurrentIndex(mapping()->model()->index(mappingRow(field), 3));
        QTest::keyClick(mapping(), Qt::Key_Space);
    }

    bool ticked(const QString &field) const
    {
        return mapping()->model()->index(mappingRow(field), 3).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }

    int mappingRow(const QString &field) const
    {
        // The record number is used as the row of the grid's model, so the two must keep the same
        // order. A field that is not in the mapping gives -1.
        db::Dataset &m = dialog->SQL_Import;
        for (int row = 0; row < m.recordCount(); ++row)
            if (m.valueAt(row, m.fieldIndex("ZD")).toString() == field)
                return row;
        return -1;
    }

    void importAnswering(ui::Answer answer)
    {
        // The answer is queued first, because the question comes up inside the click.
        set.ui().answer(answer);
        click("btnImport");
    }

    // Members are destroyed in reverse order: the dialog goes first, then the grid, the model and
    // the dataset it works on, and the account set last. Keep this order when adding members.
    testing::AccountSet set;
    db::Dataset lines;
    db::DatasetModel model{&lines};
    QTableView grid;
    QTemporaryDir dir;
    std::unique_ptr<TFormImportData> dialog;
};

QStringList column(db::Dataset &ds, const char *field)
{
    QStringList values;
    // A null value comes out as an empty string, so "" in an expected list stands for a field that
    // was not filled.
    for (int row = 0; row < ds.recordCount(); ++row)
        values << ds.valueAt(row, ds.fieldIndex(field)).toString();
    return values;
}

} // namespace

class TestFormImportData : public QObject {
    Q_OBJECT
private slots:
    // A first import for a new key offers every visible grid column in shown order, none
    // selected; saved, the mapping comes back as it was.
    void firstImportOffersVisibleColumns_data() { testing::addKindRows(); }
    void firstImportOffersVisibleColumns()
    {
        KV_FETCH_KIND(kind);
        Fixture f(kind);
        TFormImportData *dialog = f.open();
        QCOMPARE(dialog->windowTitle(), "导入外部数据");
        // The hidden ID is missing and BZ stands before SL: the rows follow the header as shown,
        // not the order of the dataset.
        QCOMPARE(column(dialog->SQL_Import, "ZD"), (QStringList{"BM", "MC", "BZ", "SL", "RQ"}));
        QCOMPARE(column(dialog->SQL_Import, "ZDMC"), (QStringList{"编码", "名称", "备注", "数量", "日期"}));
        QCOMPARE(column(dialog->SQL_Import, "XH"), (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(column(dialog->SQL_Import, "XZ"), QStringList(5, "F"));
        // Offering the columns writes nothing; rows reach GG_IMPORT only with btnSave.
        QCOMPARE(f.set.scalar("select count(*) from GG_IMPORT").toInt(), 0);

        f.browse(f.writeSheet(goodsSheet()));
        f.choose("MC", "商品名称");
        QVERIFY(f.ticked("MC"));
        f.click("btnSave");
        QCOMPARE(f.set.ui().lastText(), "保存成功！");
        // All five rows are saved, not just the one that was mapped.
        QCOMPARE(f.set.scalar("select count(*) from GG_IMPORT where BBName='TEST'").toInt(), 5);
        QCOMPARE(f.set.scalar("select BL from GG_IMPORT where BBName='TEST' and ZD='MC'").toString(), "商品名称");

        // The pointer is taken anew because open() deletes the dialog it named. This time the
        // mapping comes from GG_IMPORT.
        dialog = f.open();
        QCOMPARE(dialog->SQL_Import.recordCount(), 5);
        QCOMPARE(column(dialog->SQL_Import, "BL"), (QStringList{"", "商品名称", "", "", ""}));
        QVERIFY(f.ticked("MC"));
    }

    // The mapped sheet columns fill their fields: choosing a column selects the row, a row
    // deselected by hand stays out, a sheet column mapped twice fills the later row's field,
    // text holding a number goes into a number field.
    void importsMappedColumns_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("xls") << "xls";
    }
    void importsMappedColumns()
    {
        QFETCH(QString, format);
        Fixture f;
        f.open();
        files::RecordSet sheet = goodsSheet();
        // The quantity column is declared as text; its first record keeps the number 12.0 and the
        // second gets the text "3.5". Both must end up as numbers in SL.
        sheet.fields[2].kind = FieldKind::String;
        sheet.rows[1][2] = "3.5";
        const QString path = f.writeSheet(sheet, format);
        f.browse(path);
        QCOMPARE(f.dialog->findChild<QLineEdit *>("Edit_File")->text(), path);
        f.choose("BM", "商品编码");
        f.choose("MC", "商品名称");
        // The same sheet column as for MC. The BZ row comes after the MC row, so the names land in
        // BZ and MC stays empty.
        f.choose("BZ", "商品名称");
        f.choose("SL", "数量");
        f.choose("RQ", "日期");
        QVERIFY(f.ticked("BM") && f.ticked("RQ"));
        // The row keeps its sheet column but loses its tick, so the dates must not arrive.
        f.toggle("RQ");
        QVERIFY(!f.ticked("RQ"));

        // Drops the boxes shown so far, so that the question is the first one in the list.
        f.set.ui().clear();
        f.importAnswering(ui::Answer::Yes);
        const ui::ShownBox question = f.set.ui().shown().value(0);
        QCOMPARE(question.text, "您确信要导入数据吗?");
        // The second button is the default, so pressing Enter by habit answers No.
        QCOMPARE(question.flags & (ui::detail::ButtonMask | ui::detail::DefaultMask), unsigned(ui::YesNo | ui::DefaultButton2));
        QCOMPARE(f.set.ui().lastText(), "导入成功！");
        QCOMPARE(column(f.lines, "BM"), (QStringList{"001", "002", "003"}));
        QCOMPARE(column(f.lines, "BZ"), (QStringList{"可口可乐（罐装）", "雪碧", ""}));
        QCOMPARE(column(f.lines, "MC"), QStringList(3, ""));
        QCOMPARE(f.lines.valueAt(0, f.lines.fieldIndex("SL")), QVariant(12.0));
        QCOMPARE(f.lines.valueAt(1, f.lines.fieldIndex("SL")), QVariant(3.5));
        QCOMPARE(column(f.lines, "RQ"), QStringList(3, ""));
        QVERIFY(f.grid.isEnabled());
        QVERIFY(f.lines.hasUnsavedChanges()); // the caller saves

        // The sheet stands at its end until the file is chosen again.
        f.importAnswering(ui::Answer::Yes);
        // Nothing is left to read, so the second import adds no rows. Choosing the file again
        // starts at its first record and keeps the mapping, and the new rows join the old ones: 3
        // + 3 = 6.
        QCOMPARE(f.lines.recordCount(), 3);
        f.browse(path);
        f.importAnswering(ui::Answer::Yes);
        QCOMPARE(f.lines.recordCount(), 6);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        QTest::newRow("no sheet chosen") << "no sheet" << "请先选择[数据源文件]！" << 0;
        // No further box follows the answer No, so the question itself stays the last text.
        QTest::newRow("answered no") << "no" << "您确信要导入数据吗?" << 0;
        QTest::newRow("nothing mapped") << "unmapped" << "请先设置[数据源文件表栏]，然后再导入！" << 0;
        QTest::newRow("mapped column not in the sheet") << "stale mapping"
                                                        << "当前行的[数据源文件表栏]在[数据源文件]中不存在！" << 0;
        // The first record, with 12, goes in. The second stops at 很多, so one row remains and the
        // third record is not reached.
        QTest::newRow("text in a number column") << "text in number"
                                                 << "导入失败！原因：[数量]的值'很多'不是有效的数值" << 1;
    }
    void refusals()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        QFETCH(int, rows);
        Fixture f;
        // Inserted before open(), so the dialog loads this row in place of the grid's columns. 旧表栏
        // is not a title in goodsSheet().
        if (situation == "stale mapping")
            f.set.insert("GG_IMPORT", {{"BBName", "TEST"}, {"XH", 1}, {"ZD", "BM"}, {"ZDMC", "编码"}, {"BL", "旧表栏"}, {"XZ", "T"}});
        f.open();
        files::RecordSet sheet = goodsSheet();
        if (situation == "text in number") {
            sheet.fields[2].kind = FieldKind::String;
            sheet.rows[1][2] = "很多";
        }
        if (situation != "no sheet")
            f.browse(f.writeSheet(sheet));
        if (situation == "no" || situation == "text in number") {
            f.choose("BM", "商品编码");
            f.choose("SL", "数量");
        }
        if (situation == "no sheet")
            f.click("btnImport"); // refused before the question
        else
            f.importAnswering(situation == "no" ? ui::Answer::No : ui::Answer::Yes);
        QCOMPARE(f.set.ui().lastText(), message);
        QCOMPARE(f.lines.recordCount(), rows);
        // The record that failed is not left half entered: the dataset is back in Browse, and the
        // count above does not include it.
        QCOMPARE(f.lines.state(), db::DatasetState::Browse);
        // The message speaks of the current row, so the mapping has to stand on the row it means.
        if (situation == "stale mapping")
            QCOMPARE(f.dialog->SQL_Import.recNo(), 1);
    }

    // A file that cannot be read as the sheet is refused with the reason, and nothing imports.
    void badFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << "[数据源文件]不存在！";
        QTest::newRow("truncated") << "truncated" << "打开数据源文件失败！\n\n失败原因：文件已损坏";
        QTest::newRow("no sheet Sheet1") << "other sheet" << "打开数据源文件失败！\n\n失败原因：工作簿中没有名为[Sheet1]的工作表";
        QTest::newRow("empty sheet") << "empty" << "[数据源文件]无数据！";
    }
    void badFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        Fixture f;
        f.open();
        QString path = f.dir.filePath("missing.xlsx");
        if (kind == "truncated") {
            path = f.writeSheet(goodsSheet());
            QFile file(path);
            // An xlsx workbook is a ZIP archive with its directory at the end, so cutting off 100
            // bytes makes it unreadable although the file is still there.
            QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(file.size() - 100));
        } else if (kind == "other sheet") {
            // A readable workbook, but its sheet is not called Sheet1, the name the import looks
            // for.
            path = f.writeSheet(goodsSheet(), "xlsx", "数据");
        } else if (kind == "empty") {
            path = f.writeSheet(files::RecordSet());
        }
        f.browse(path);
        // Only the start is compared, because two of the messages go on with the advice checked
        // next.
        QVERIFY2(f.set.ui().lastText().startsWith(message), qPrintable(f.set.ui().lastText()));
        if (message.startsWith("打开数据源文件失败！")) {
            QVERIFY(f.set.ui().lastText().endsWith("\n\n解决方法：请先关闭[" + path + "]，然后再尝试导入!"));
            QCOMPARE(f.set.ui().shown().last().flags & ui::detail::IconMask, unsigned(ui::IconWarning));
        }
        // A refused file counts as not chosen. The import stops before its question, so no answer
        // is queued for this click.
        f.click("btnImport");
        QCOMPARE(f.set.ui().lastText(), "请先选择[数据源文件]！");
        QCOMPARE(f.lines.recordCount(), 0);
    }

    void selectAllClearAndExit()
    {
        Fixture f;
        TFormImportData *dialog = f.open();
        f.click("btnSelectAll");
        QCOMPARE(column(dialog->SQL_Import, "XZ"), QStringList(5, "T"));
        f.click("btnSelectNone");
        QCOMPARE(column(dialog->SQL_Import, "XZ"), QStringList(5, "F"));
        f.click("btnSave");
        QCOMPARE(f.set.scalar("select count(*) from GG_IMPORT where BBName='TEST'").toInt(), 5);
        // Clearing empties the mapping in the dialog, and the save after it removes the five rows
        // stored before. An empty mapping is thus a valid one to save.
        f.click("btnClear");
        QCOMPARE(dialog->SQL_Import.recordCount(), 0);
        f.click("btnSave");
        QCOMPARE(f.set.ui().lastText(), "保存成功！");
        QCOMPARE(f.set.scalar("select count(*) from GG_IMPORT where BBName='TEST'").toInt(), 0);

        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void importValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("error");
        const int text = int(db::FieldType::String), integer = int(db::FieldType::Integer),
                  number = int(db::FieldType::Float), date = int(db::FieldType::DateTime);
        // Empty input is a success: the optional holds a null value. A refusal is an empty
        // optional together with a reason.
        QTest::newRow("empty") << number << QVariant() << QVariant() << "";
        // A whole number loses its decimal part, so 1001.0 becomes "1001" and not "1001.0", while
        // 2.5 in the next row keeps its fraction.
        QTest::newRow("code read as a number") << text << QVariant(1001.0) << QVariant("1001") << "";
        QTest::newRow("decimal into text") << text << QVariant(2.5) << QVariant("2.5") << "";
        QTest::newRow("boolean into text") << text << QVariant(true) << QVariant("T") << "";
        QTest::newRow("date into text") << text << QVariant(day) << QVariant("2026-05-01") << "";
        QTest::newRow("number") << number << QVariant(2.5) << QVariant(2.5) << "";
        QTest::newRow("number as text") << number << QVariant(" 2.5 ") << QVariant(2.5) << "";
        QTest::newRow("word into number") << number << QVariant("很多") << QVariant() << "[数量]的值'很多'不是有效的数值";
        // A date is refused for a number field, although the opposite way, from day number to
        // date, is accepted below.
        QTest::newRow("date into number") << number << QVariant(day) << QVariant() << "不是有效的数值";
        // The half goes up: 2.5 becomes 3, stored as a 64-bit integer. A fraction is no reason to
        // refuse the value.
        QTest::newRow("integer rounded") << integer << QVariant(2.5) << QVariant(3LL) << "";
        QTest::newRow("word into integer") << integer << QVariant("x") << QVariant() << "不是有效的整数";
        QTest::newRow("date") << date << QVariant(day) << QVariant(day) << "";
        QTest::newRow("date as text") << date << QVariant("2026/5/1") << QVariant(day) << "";
        // 46143 days after 30 December 1899 is 1 May 2026, the same value as day.
        QTest::newRow("day number") << date << QVariant(46143.0) << QVariant(day) << "";
        QTest::newRow("word into date") << date << QVariant("明天") << QVariant() << "不是有效的日期";
    }
    void importValues()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QVariant, stored);
        QFETCH(QString, error);
        db::FieldInfo field;
        field.name = "X";
        // The error text names the field by this label, not by X; the "word into number" row
        // checks that.
        field.displayLabel = "数量";
        field.type = db::FieldType(type);
        QString reason;
        const std::optional<QVariant> result = ImportValue(field, value, &reason);
        QCOMPARE(result.has_value(), error.isEmpty());
        if (result)
            QCOMPARE(*result, stored);
        else
            QVERIFY2(reason.contains(error), qPrintable(reason));
    }
};

QTEST_MAIN(TestFormImportData)
#include "tst_formimportdata.moc"
