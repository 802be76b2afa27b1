/*
 * Checks the workbook code from single conversions up to whole files. Date serials, date text and
 * number formats are tried against tables of values; sheets made by XlsxWriter are read back both
 * by our reader and by openpyxl; and workbooks from other writers or built by hand go through the
 * reader. The last group covers refusals: damaged or oversized files must give a reason and an
 * empty RecordSet within a memory bound, and an unfinished write must leave the earlier file
 * alone. Tests work in a temporary directory of their own, and dense() and sparse() convert
 * between the reader's sparse rows and plain lists that are easy to compare.
 */
#include "platform/files/Workbook.h"
#include "platform/files/XlsxWriter.h"
#include "platform/files/tests/PackageBuilder.h"
#include "platform/files/tests/PeakMemory.h"
#include "platform/files/tests/PythonTools.h"
#include "testing/Taken.h"

#include <QtTest>

using namespace files;

namespace {

const QDateTime stamp(QDate(2026, 5, 1), QTime(10, 30));
// Midnight of the same date as stamp: a cell holding a date without a time is read back as this
// value.
const QDateTime day(QDate(2026, 5, 1), QTime(0, 0));

// A sheet row with every column up to its last cell, empty ones null.
QList<QVariant> dense(const SheetRow &row)
{
    QList<QVariant> values;
    for (const SheetCell &cell : row) {
        // Growing the list to the cell's column fills the gap with nulls. Cells at columns 0 and 4
        // give resize(0), append, resize(4), append: five values, three of them null. The cells
        // must come in ascending column order, since a smaller column would cut off values already
        // placed.
        values.resize(cell.column);
        values.append(cell.value);
    }
    return values;
}

// The reverse of dense(): null values get no cell, but the column numbers of the others are kept.
SheetCells sparse(const QList<QList<QVariant>> &rows)
{
    SheetCells cells;
    for (const QList<QVariant> &values : rows) {
        SheetRow row;
        for (int c = 0; c < values.size(); ++c)
            if (!values[c].isNull())
                row.append({c, values[c]});
        // A row of nulls is still appended, as an empty row, so that later rows keep their
        // numbers.
        cells.append(row);
    }
    return cells;
}

// A sheet as an export writes it: title, column titles, typed and formatted cells, frames.
void writeSample(const QString &path)
{
    // The calls follow the sheet from top to bottom: columns first, then title, header and rows,
    // and finish() to complete the file.
    XlsxWriter writer(path, QStringLiteral("商品"));
    writer.setColumns({{"编码", "@"}, {"名称", "@"}, {"数量", "0_ "}, {"金额", "0.00"}, {"日期", "yyyy-mm-dd"},
                       {"时间", "yyyy-mm-dd hh:mm:ss"}},
                      true);
    writer.writeTitle("商品列表", "黑体", 18);
    writer.writeHeader();
    writer.writeRow({"001", "可口可乐（罐装）", 12, 1234.5, QDate(2026, 5, 1), stamp});
    // Gaps in the middle of a row, zeros that must not turn into gaps, and a date too early to
    // have a serial number, which is expected back as text.
    writer.writeRow({"002", QVariant(), 0, 0.0, QVariant(), QDateTime(QDate(1899, 1, 1), QTime(0, 0))});
    // A line break inside a cell, a control character that XML 1.0 cannot hold directly, and the
    // literal text _x0041_, which has the look of an escape for the letter A and must not be
    // turned into one. The last value is a time of day on the zero date.
    writer.writeRow({"行1\n行2", "x\x07y _x0041_", -3, -0.25, day, QDateTime(QDate(1899, 12, 30), QTime(8, 0))});
    QString error;
    QVERIFY2(writer.finish(&error), qPrintable(error));
}

} // namespace

class TestXlsx : public QObject {
    Q_OBJECT
private slots:
    // Each pair is checked in both directions, so the table may hold only serials that convert
    // without loss.
    void serialDates_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<double>("serial");
        QTest::newRow("first day") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 1.0;
        QTest::newRow("before the fictitious leap day") << QDateTime(QDate(1900, 2, 28), QTime(0, 0)) << 59.0;
        // Excel counts a 29 February 1900 as day 60, so the serial jumps from 59 to 61 between two
        // neighbouring real dates.
        QTest::newRow("after it") << QDateTime(QDate(1900, 3, 1), QTime(0, 0)) << 61.0;
        QTest::newRow("2024") << QDateTime(QDate(2024, 1, 1), QTime(0, 0)) << 45292.0;
        // The time is the fraction of the day: 18 of 24 hours is 0.75.
        QTest::newRow("with time") << QDateTime(QDate(2024, 1, 1), QTime(18, 0)) << 45292.75;
        // 1899-12-30 is day zero, so noon on it is the bare fraction 0.5.
        QTest::newRow("time of day alone") << QDateTime(QDate(1899, 12, 30), QTime(12, 0)) << 0.5;
    }
    void serialDates()
    {
        QFETCH(QDateTime, value);
        QFETCH(double, serial);
        QCOMPARE(excelSerial(value).value(), serial);
        QCOMPARE(fromExcelSerial(serial), value);
    }

    void serialEdges()
    {
        QCOMPARE(fromExcelSerial(60), QDateTime(QDate(1900, 2, 28), QTime(0, 0))); // 1900-02-29 never was
        QCOMPARE(fromExcelSerial(45292.999999), QDateTime(QDate(2024, 1, 2), QTime(0, 0))); // rounds to the second
        // With the 1904 date system, day 0 is 1904-01-01. That leap year has 366 days, so day 366
        // is 1905-01-01, and the half day makes it noon.
        QCOMPARE(fromExcelSerial(366.5, true), QDateTime(QDate(1905, 1, 1), QTime(12, 0)));
        // Counting back from 1900-01-01 as 1 would give this day 0, which already stands for
        // 1899-12-30. It therefore gets no serial at all.
        QVERIFY(!excelSerial(QDateTime(QDate(1899, 12, 31), QTime(0, 0))));
        QVERIFY(!fromExcelSerial(-1).isValid());
    }

    void serialsOfDateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("serial"); // -1: not a date
        QTest::newRow("date") << "2024-01-01" << 45292.0;
        QTest::newRow("date and time") << "2024-01-01 18:00:00" << 45292.75;
        QTest::newRow("ISO separator") << "2024-01-01T18:00:00" << 45292.75;
        QTest::newRow("fraction of a second ignored") << "2024-01-01 18:00:00.123" << 45292.75;
        // A wrong time costs only the time, while a wrong date, as in the 2024-13-01 row, makes
        // the whole text no date.
        QTest::newRow("impossible time ignored") << "2024-01-01 25:00:00" << 45292.0;
        QTest::newRow("zero date") << "1899-12-30" << 0.0;
        QTest::newRow("impossible date") << "2024-13-01" << -1.0;
        QTest::newRow("other separators") << "2024/01/01" << -1.0;
        QTest::newRow("time alone") << "10:30:00" << -1.0;
        QTest::newRow("before 1900") << "1899-01-01" << -1.0;
    }
    void serialsOfDateText()
    {
        QFETCH(QString, text);
        QFETCH(double, serial);
        // The -1 can stand for "no serial" because no accepted date has a negative one.
        QCOMPARE(excelSerialOfText(text).value_or(-1), serial);
    }

    // Dates as text, as the embedded database gives them, are dates in a date column only.
    void dateTextWrittenAsDates()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("dates.xlsx");
        XlsxWriter writer(path);
        // The number format of the column decides: the same kind of text becomes a date in the
        // first column and stays text under "@".
        writer.setColumns({{"日期", "yyyy-mm-dd hh:mm:ss"}, {"备注", "@"}}, false);
        writer.writeRow({"2026-05-01 10:30:00", "2026-05-01"});
        // Text that does not parse stays text even in the date column, so nothing the user entered
        // is lost.
        writer.writeRow({"不是日期", QVariant()});
        QString error;
        QVERIFY2(writer.finish(&error), qPrintable(error));
        SheetCells cells;
        QVERIFY2(taken(readXlsxSheet(path, {}), cells, &error), qPrintable(error));
        QCOMPARE(dense(cells[0]), (QList<QVariant>{stamp, "2026-05-01"}));
        // The null last value was not written as a cell, so the row ends after its first column.
        QCOMPARE(dense(cells[1]), QList<QVariant>{"不是日期"});
    }

    void dateFormats_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("isDate");
        // Built-in formats are known by their number alone, which is why the code is empty in
        // these rows.
        QTest::newRow("built-in date") << 14 << "" << true;
        QTest::newRow("built-in date and time") << 22 << "" << true;
        QTest::newRow("built-in CJK date") << 58 << "" << true;
        QTest::newRow("built-in number") << 4 << "" << false;
        QTest::newRow("general") << 0 << "General" << false;
        // From here on the number says nothing and the code has to be examined.
        QTest::newRow("custom date") << 164 << "yyyy-mm-dd" << true;
        // The locale in brackets and the quoted characters have to be skipped while the y, m and d
        // between them still count.
        QTest::newRow("custom Chinese date") << 165 << "[$-804]yyyy\"年\"m\"月\"d\"日\"" << true;
        // Brackets cannot simply be ignored: [h] is elapsed hours and makes this a date format,
        // whereas the d in [Red] below must not.
        QTest::newRow("elapsed hours") << 166 << "[h]:mm" << true;
        QTest::newRow("decimal") << 167 << "#,##0.00" << false;
        QTest::newRow("colour") << 168 << "[Red]0.00" << false;
        // A date letter in quotes, or after a backslash as in the next row, is literal text and
        // leaves the format numeric.
        QTest::newRow("quoted letters") << 169 << "0\"d\"" << false;
        QTest::newRow("escaped letter") << 170 << "0\\h" << false;
        QTest::newRow("scientific") << 171 << "0.00E+00" << false;
    }
    void dateFormats()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(bool, isDate);
        QCOMPARE(isDateFormat(id, code), isDate);
    }

    // What the writer puts in cells comes back from the reader with its type.
    void writtenSheetReadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sample.xlsx");
        writeSample(path);
        SheetCells cells;
        QString error;
        QVERIFY2(taken(readXlsxSheet(path, "商品"), cells, &error), qPrintable(error));
        // The title, the column titles and three data rows.
        QCOMPARE(cells.size(), 5);
        QCOMPARE(dense(cells[0]), QList<QVariant>{"商品列表"});
        QCOMPARE(dense(cells[1]), (QList<QVariant>{"编码", "名称", "数量", "金额", "日期", "时间"}));
        // Integers come back as doubles, since a cell has one number type, and the QDate comes
        // back as a date and time at midnight.
        QCOMPARE(dense(cells[2]), (QList<QVariant>{"001", "可口可乐（罐装）", 12.0, 1234.5, day, stamp}));
        // The two nulls hold their places because later cells in the row have values. The date
        // before 1900 comes back as the text it was stored as.
        QCOMPARE(dense(cells[3]), (QList<QVariant>{"002", QVariant(), 0.0, 0.0, QVariant(), "1899-01-01 00:00:00"}));
        QCOMPARE(dense(cells[4]), (QList<QVariant>{"行1\n行2", "x\x07y _x0041_", -3.0, -0.25, day,
                                            QDateTime(QDate(1899, 12, 30), QTime(8, 0))}));
        // The list still holds the five rows of the first read, so the same count afterwards also
        // shows that a read replaces rather than appends.
        QVERIFY(taken(readXlsxSheet(path, {}), cells, &error)); // the first sheet
        QCOMPARE(cells.size(), 5);
    }

    // An independent reader sees the same layout and values.
    void openpyxlReadsWrittenSheet()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sample.xlsx");
        writeSample(path);
        QString error;
        const QJsonObject sheet = testing::openpyxlDump(path, 3, &error);
        QVERIFY2(!sheet.isEmpty(), qPrintable(error));
        QCOMPARE(sheet["sheet"].toString(), "商品");
        // The title is merged across all six columns, A to F.
        QCOMPARE(sheet["merged"].toArray(), QJsonArray{"A1:F1"});
        QCOMPARE(sheet["titleFont"].toArray(), (QJsonArray{"黑体", 18}));
        QCOMPARE(sheet["titleAlign"].toArray(), (QJsonArray{"center", "center"}));
        const QJsonArray rows = sheet["rows"].toArray();
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0].toArray()[0].toString(), "商品列表");
        QCOMPARE(rows[1].toArray(), (QJsonArray{"编码", "名称", "数量", "金额", "日期", "时间"}));
        // JSON has no date type, so real date cells arrive as ISO text with a T between date and
        // time.
        QCOMPARE(rows[2].toArray(), (QJsonArray{"001", "可口可乐（罐装）", 12, 1234.5, "2026-05-01T00:00:00", "2026-05-01T10:30:00"}));
        // The blank instead of the T shows that this cell holds text and not a date.
        QCOMPARE(rows[3].toArray(), (QJsonArray{"002", QJsonValue(), 0, 0, QJsonValue(), "1899-01-01 00:00:00"}));
        QCOMPARE(rows[4].toArray()[0].toString(), "行1\n行2");
        QCOMPARE(sheet["formats"].toArray(), (QJsonArray{"@", "@", "0_ ", "0.00", "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss"}));
        QCOMPARE(sheet["borders"].toArray(), (QJsonArray{"thin", "thin", "thin"}));
        const QJsonArray widths = sheet["widths"].toArray();
        QVERIFY(widths[1].toDouble() > widths[0].toDouble()); // the Chinese name is the widest value
        // The format yyyy-mm-dd hh:mm:ss takes 19 characters, which the column must have room for.
        QVERIFY(widths[5].toDouble() >= 19);
    }

    // Workbooks made by other programs: shared strings, dates by number format, booleans,
    // empty cells and rows, a formula without a stored result, the sheet chosen by name.
    void readsWorkbooksOfOtherWriters_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("suffix");
        // The expected booleans are QVariants because their type depends on the file form: true
        // and false for xlsx, 1.0 and 0.0 for xls.
        QTest::addColumn<QVariant>("yes");
        QTest::addColumn<QVariant>("no");
        QTest::newRow("openpyxl") << "openpyxl-sheet" << "xlsx" << QVariant(true) << QVariant(false);
        // Excel 97-2003 keeps booleans as numbers.
        QTest::newRow("xlwt") << "xlwt-sheet" << "xls" << QVariant(1.0) << QVariant(0.0);
    }
    void readsWorkbooksOfOtherWriters()
    {
        QFETCH(QString, command);
        QFETCH(QString, suffix);
        QFETCH(QVariant, yes);
        QFETCH(QVariant, no);
        QTemporaryDir dir;
        const QString path = dir.filePath("other." + suffix);
        // The helper returns the reason for a failure, and an empty string when the workbook was
        // made.
        const QString failure = testing::makeWorkbook(command, path);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        RecordSet set;
        QString error;
        QVERIFY2(taken(readWorkbookFile(path, "sheet1"), set, &error), qPrintable(error));
        QStringList names;
        for (const RecordField &f : set.fields)
            names << f.name;
        QCOMPARE(names, (QStringList{"编码", "名称", "数量", "日期", "时间", "有效"}));
        // The first sheet row gives the field names, and the kinds follow from the values below:
        // 12 and 0.5 make a Float column.
        QCOMPARE(set.fields[2].kind, FieldKind::Float);
        QCOMPARE(set.fields[3].kind, FieldKind::DateTime);
        QCOMPARE(set.rows.size(), 3);
        QCOMPARE(set.rows[0], (QList<QVariant>{"001", "可口可乐（罐装）", 12.0, day, stamp, yes}));
        QCOMPARE(set.rows[1], (QList<QVariant>{"002", QVariant(), 0.5, QVariant(), QVariant(), no}));
        // value() yields a null QVariant past the end of the list, so a shorter row fails the
        // comparison instead of stopping the program.
        QCOMPARE(set.rows[2].value(0), QVariant("003"));
        QVERIFY(set.rows[2].value(1).isNull() || set.rows[2].value(1) == QVariant("001")); // a stored result or none
    }

    // Package parts outside their usual places, rich text, phonetic guides, escapes, the 1904
    // date system, cells without references, text formulas, errors and styled empty rows.
    void readsHandMadePackage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("hand.xlsx");
        const QString failure = testing::makeWorkbook("hand-made", path);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        SheetCells cells;
        QString error;
        QVERIFY2(taken(readXlsxSheet(path, {}), cells, &error), qPrintable(error));
        QCOMPARE(cells.size(), 3);
        QCOMPARE(dense(cells[0]), (QList<QVariant>{"编码", "名称", 99.0, "是否"}));
        // Serial 0 under the 1904 date system is 1904-01-01; read under the usual system it would
        // be 1899-12-30.
        QCOMPARE(dense(cells[1]), (QList<QVariant>{"A1", QDateTime(QDate(1904, 1, 1), QTime(0, 0)), 1234.5, true}));
        // The nulls are gaps that the reader must keep, or the text would slide out of the fifth
        // column.
        QCOMPARE(dense(cells[2]), (QList<QVariant>{QVariant(), QDateTime(QDate(1905, 1, 1), QTime(12, 0)), QVariant(), QVariant(),
                                            "第一行\r\n第二行"}));

        RecordSet set = recordSetFromCells(cells);
        QCOMPARE(set.fields.size(), 5);
        // A numeric title becomes a name without a decimal part: 99.0 gives "99".
        QCOMPARE(set.fields[2].name, "99");
        QCOMPARE(set.fields[4].name, "F5"); // untitled, but with a value
        QCOMPARE(set.fields[0].kind, FieldKind::String);
        QCOMPARE(set.fields[1].kind, FieldKind::DateTime);
    }

    // Columns of mixed values read as text; untitled empty columns are left out.
    void mixedColumnsReadAsText()
    {
        // The middle column has neither a title nor a value, which is the condition for leaving it
        // out.
        const SheetCells cells = sparse({{"编码", QVariant(), "混合"},
                                         {1001.0, QVariant(), true},
                                         {"A-2", QVariant(), 2.5},
                                         {QVariant(), QVariant(), QDateTime(QDate(2026, 5, 1), QTime(9, 5))}});
        const RecordSet set = recordSetFromCells(cells);
        QCOMPARE(set.fields.size(), 2);
        QCOMPARE(set.fields[0].kind, FieldKind::String);
        // Numbers turn into text in their shortest form, 1001.0 into "1001", and true into "TRUE".
        // With the middle column gone, the mixed one is at index 1.
        QCOMPARE(set.rows[0], (QList<QVariant>{"1001", "TRUE"}));
        QCOMPARE(set.rows[1], (QList<QVariant>{"A-2", "2.5"}));
        QCOMPARE(set.rows[2], (QList<QVariant>{QVariant(), "2026-05-01 09:05:00"}));
    }

    void badFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("message");
        // No branch in badFiles() handles this kind, so the file is never created.
        QTest::newRow("missing") << "missing" << "Sheet1" << "不存在";
        QTest::newRow("empty") << "empty" << "Sheet1" << "不是Excel工作簿";
        QTest::newRow("text") << "text" << "Sheet1" << "不是Excel工作簿";
        QTest::newRow("truncated zip") << "truncated" << "Sheet1" << "已损坏";
        QTest::newRow("zip without workbook") << "other zip" << "Sheet1" << "已损坏";
        // The message lists the sheets the workbook does have, which also proves that the file
        // itself was read properly.
        QTest::newRow("wrong sheet") << "xlsx" << "Sheet9" << "没有名为[Sheet9]的工作表（有：Sheet1）";
        QTest::newRow("wrong sheet of xls") << "xls" << "Sheet9" << "没有名为[Sheet9]的工作表（有：数据）";
        QTest::newRow("damaged xls") << "damaged xls" << "Sheet1" << "已损坏";
        QTest::newRow("xls cut short") << "truncated xls" << "Sheet1" << "已损坏";
    }
    void badFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sheet);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // The name ends in .xlsx for every kind, the Excel 97-2003 ones included, so the reader
        // has to recognise the form by the content.
        const QString path = dir.filePath("bad.xlsx");
        // The QFile closes when the lambda returns, so the bytes are on disk before the reader
        // opens the path.
        auto writeBytes = [&](const QByteArray &bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        RecordSet sample;
        sample.fields = {{"编码"}, {"名称"}};
        for (int i = 0; i < 200; ++i)
            sample.rows.append({QString::number(i), QStringLiteral("商品%1").arg(i)});
        QString error;
        if (kind == "empty") {
            writeBytes({});
        } else if (kind == "text") {
            writeBytes("编码,名称\n001,可乐\n");
        } else if (kind == "truncated" || kind == "xlsx") {
            QVERIFY(done(writeWorkbookFile(path, sample, "Sheet1"), &error));
            // A zip archive keeps its directory at the end, so half of the file is an archive
            // without one.
            if (kind == "truncated") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.resize(f.size() / 2));
            }
        } else if (kind == "other zip") {
            QCOMPARE(testing::makeWorkbook("zip-without-workbook", path), QString());
        } else if (kind == "xls" || kind == "truncated xls") {
            QCOMPARE(testing::makeWorkbook("xls-one-sheet", path), QString());
            if (kind == "truncated xls") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.resize(f.size() * 3 / 4));
            }
        } else if (kind == "damaged xls") {
            // These leading bytes get the file reported as damaged, where plain text is reported
            // as not being a workbook. The filler after them cannot be read as contents.
            writeBytes(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4096, '\x5A'));
        }

        RecordSet read;
        // A field is planted first, so the checks below show that a failed read clears the set and
        // does not merely leave it untouched.
        read.fields = {{"left over"}};
        QVERIFY(!taken(readWorkbookFile(path, sheet), read, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(read.fields.isEmpty());
        QVERIFY(read.rows.isEmpty());
    }

    // Workbooks declaring more than a sheet holds, or more than a shop file ever has, are
    // refused whole with the reason, before they cost the memory they declare.
    void oversizedWorkbooksRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("peakMiB");
        // XFD, column 16384, is the last one a sheet has, and XFE is the next.
        QTest::newRow("column past XFD") << "XFE1" << "单元格[XFE1]超出了工作表的范围" << 32.0;
        // Seven Zs come to column 8353082582, past the range of a 32-bit int, so the limit has to
        // be applied while the letters are being added up.
        QTest::newRow("column overflowing int") << "ZZZZZZZ1" << "单元格[ZZZZZZZ1]超出" << 32.0;
        // This is column 12356630: it fits an int, but a row padded out to it would be enormous.
        QTest::newRow("column in the millions") << "ZZZZZ1" << "单元格[ZZZZZ1]超出" << 32.0;
        // A sheet has 1048576 rows, so this is one too many. The next case puts the same number on
        // the row element instead of a cell.
        QTest::newRow("row past the last") << "A1048577" << "单元格[A1048577]超出" << 32.0;
        QTest::newRow("row element past the last") << "row" << "行[1048577]超出了工作表的1048576行" << 32.0;
        QTest::newRow("cell text past Excel's") << "long text" << "单元格的文字超过32767个字符" << 32.0;
        QTest::newRow("shared strings past the count") << "many strings" << "共享字符串超过4194304个" << 160.0;
        QTest::newRow("shared strings past the size") << "much text" << "共享字符串合计超过67108864个字符" << 200.0;
        QTest::newRow("part unpacking past 1 GB") << "huge part" << "部件解压后超过1024 MB" << 32.0;
        QTest::newRow("element with 100,000 attributes") << "attributes" << "元素<c>的属性超过32个" << 32.0;
    }
    void oversizedWorkbooksRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(double, peakMiB);
        QTemporaryDir dir;
        const QString path = dir.filePath("declared.xlsx");
        {
            // The row is left open on purpose: each branch that uses it adds its own cell and the
            // closing tag.
            const QByteArray title = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编码</t></is></c>";
            QByteArray sheet;
            QByteArray strings;
            // The kinds that are cell references start with a capital and go into the sheet as
            // they are; the others are lower-case words.
            if (kind.front().isUpper()) {
                sheet = title + "<c r=\"" + kind.toLatin1() + "\"><v>1</v></c></row>";
            } else if (kind == "row") {
                sheet = title + "</row><row r=\"1048577\"><c><v>1</v></c></row>";
            } else if (kind == "long text") {
                sheet = title + "<c t=\"inlineStr\"><is><t>" + QByteArray(32768, 'x') + "</t></is></c></row>";
            } else if (kind == "many strings" || kind == "much text") {
                sheet = title + "<c t=\"s\"><v>0</v></c></row>";
                // The first list is one entry over 4194304. The second has 2049 strings of 32767
                // characters, 67139583 in all; with 2048 it would be 67106816 and still pass.
                strings = kind == "many strings" ? QByteArray("<si/>").repeated(4194305)
                                                 : QByteArray("<si><t>" + QByteArray(32767, 'x') + "</t></si>").repeated(2049);
            } else if (kind == "huge part") {
                sheet = title + "</row>";
            } else if (kind == "attributes") {
                sheet = "<row><c r=\"A1\"";
                // Each attribute has a name of its own, because XML does not allow the same one
                // twice on an element.
                for (int i = 0; i < 100000; ++i)
                    sheet += " a" + QByteArray::number(i) + "=\"\"";
                sheet += "><v>1</v></c></row>";
            }
            QVERIFY(testing::writePackage(path, testing::oneSheetPackage(sheet, strings)));
            // The part itself is tiny; only its declared size is raised, to 2147483647 bytes. The
            // refusal must therefore come from the declaration, without unpacking the part.
            if (kind == "huge part")
                QVERIFY(testing::declareUnpackedSize(path, "xl/worksheets/sheet1.xml", 0x7FFFFFFF));
        }
        // Created after the block above has released the package bytes, so that the test's own
        // buffers are not counted as the reader's.
        const testing::PeakMemory peak;
        RecordSet read;
        QString error;
        QVERIFY(!taken(readWorkbookFile(path, "Sheet1"), read, &error));
        // The text must say that nothing was imported as well as name the limit that was exceeded.
        QVERIFY2(error.contains("未导入任何数据") && error.contains(message), qPrintable(error));
        QVERIFY(read.fields.isEmpty() && read.rows.isEmpty());
        // The bounds differ by case: a sheet refused at one cell needs little, while the shared
        // string cases have to read up to their limit first.
        QVERIFY2(peak.growthMiB() < peakMiB, qPrintable(QString::number(peak.growthMiB())));
    }

    // One far-right cell makes no other row wider: memory follows the cells a sheet has.
    void farRightCellKeepsRowsNarrow()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("wide.xlsx");
        // Padded to column XFD, the title row and these rows would come to 200001 times 16384
        // cells, over three thousand million.
        constexpr int records = 200000;
        {
            QByteArray sheet = "<row><c r=\"A1\" t=\"inlineStr\"><is><t>编码</t></is></c>"
                               "<c r=\"XFD1\" t=\"inlineStr\"><is><t>备注</t></is></c></row>";
            // These cells carry no reference and have to be placed by their order in the row. Each
            // value equals its sheet row number, from 2 to 200001.
            for (int r = 2; r <= records + 1; ++r)
                sheet += "<row><c><v>" + QByteArray::number(r) + "</v></c></row>";
            QVERIFY(testing::writePackage(path, testing::oneSheetPackage(sheet)));
        }
        const testing::PeakMemory peak;
        RecordSet read;
        QString error;
        QVERIFY2(taken(readWorkbookFile(path, "Sheet1"), read, &error), qPrintable(error));
        // The 16382 columns between the two titles have neither title nor value and give no
        // fields.
        QCOMPARE(read.fields.size(), 2);
        QCOMPARE(read.fields[1].name, "备注");
        QCOMPARE(read.rows.size(), records);
        // The second field is null, as the row has no cell in column XFD; the record still has one
        // value per field.
        QCOMPARE(read.rows.last(), (QList<QVariant>{double(records + 1), QVariant()}));
        QVERIFY2(peak.growthMiB() < 100, qPrintable(QString::number(peak.growthMiB())));
    }

    // A failed write leaves an earlier file as it was.
    void failedWriteKeepsEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("keep.xlsx");
        writeSample(path);
        const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        {
            // The writer goes out of scope without finish(), which must count as giving up the
            // file.
            XlsxWriter writer(path);
            writer.setColumns({{"A", {}}}, false);
            writer.writeRow({"never finished"});
        }
        QString error;
        {
            // Square brackets are not allowed in an Excel sheet name. The constructor leaves the
            // writer closed, and finish() is where the reason comes out.
            XlsxWriter invalid(path, QStringLiteral("bad[name]"));
            QVERIFY(!invalid.isOpen());
            QVERIFY(!invalid.finish(&error));
        }
        QVERIFY2(error.contains("工作表名[bad[name]]无效"), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // Hidden files are listed too, so a temporary file left behind by either writer would show
        // up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.xlsx"});
    }
};

QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"
