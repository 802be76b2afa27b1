#pragma once
#include "platform/Outcome.h"
#include "platform/files/RecordSet.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// Excel workbooks as tables: the .xlsx of Excel 2007 on and the .xls of Excel 97-2003 are
// read, .xlsx is written. Failures come back as a Chinese text for the operator.
namespace files {

// The rows of a worksheet that hold at least one value, in sheet order. A row holds only its
// cells with a value, by column (from 0 for column A), so a far-right cell costs no more than
// any other. A value is a QString, a double (every number), a bool, or a QDateTime (local
// time) when its number format shows a date or time; empty cells and error values are absent.
struct SheetCell {
    int column = 0;
    QVariant value;
    bool operator==(const SheetCell &) const = default;
};
using SheetRow = QList<SheetCell>;
using SheetCells = QList<SheetRow>;

// Sets the cell of `column`, keeping the row in column order.
void setCell(SheetRow &row, int column, const QVariant &value);

// What a workbook may declare, as Excel has it: columns A to XFD, 1,048,576 rows, 32,767
// characters in a cell. A file past them is refused.
constexpr int maxSheetColumns = 16384;
constexpr int maxSheetRows = 1048576;
constexpr qsizetype maxCellText = 32767;

// The worksheet named `sheetName` (letter case aside), or the first one when the name is empty.
Result<SheetCells> readXlsxSheet(const QString &path, const QString &sheetName);
Result<SheetCells> readXlsSheet(const QString &path, const QString &sheetName);

// Reads a worksheet as a record set, the file's kind told by its content rather than its
// name: the first row with a value gives the field names (an empty title becomes "F" and
// the column number, as the Excel drivers name it; a column with neither title nor values is
// left out), every later row is a record. A column whose values are all numbers is Float, all
// dates DateTime, all booleans Boolean; any other column is String with the values as text.
Result<RecordSet> readWorkbookFile(const QString &path, const QString &sheetName);
// The worksheet's cells, the file's kind told by its content as readWorkbookFile tells it.
Result<SheetCells> readWorkbookCells(const QString &path, const QString &sheetName);
// A cell value as the record set's text: a whole number as its integer digits ("6901234567890",
// never an exponent or ".0"), a date "yyyy-MM-dd" (with " hh:mm:ss" for a time), TRUE or FALSE.
QString cellText(const QVariant &value);
RecordSet recordSetFromCells(const SheetCells &cells);

// Writes the record set as an .xlsx workbook with one sheet: the field names in row 1, one
// record per row below. Binary fields have no cell form and are left out. Replaces an
// existing file only when the whole workbook was written.
Outcome writeWorkbookFile(const QString &path, const RecordSet &set, const QString &sheetName);

// Day numbers of Excel's 1900 date system, which counts the fictitious 1900-02-29, or of the
// 1904 system. Dates before 1900 have no day number. A serial below 1 is a time of day and
// reads as that time on 1899-12-30, the zero date of the other Windows programs.
// The wall-clock date and time as they stand: no conversion through a time zone.
std::optional<double> excelSerial(QDate date, QTime time = QTime(0, 0));
std::optional<double> excelSerial(const QDateTime &value);
// Text as the embedded database gives dates: "yyyy-MM-dd", then " hh:mm:ss" (or "T") for a
// time of day; what follows the date otherwise is ignored. Nullopt unless it starts with a date.
std::optional<double> excelSerialOfText(QStringView text);
QDateTime fromExcelSerial(double serial, bool date1904 = false);

// Whether an Excel number format (built-in id, or the code of a custom one) shows a date or time.
bool isDateFormat(int numFmtId, const QString &formatCode);

} // namespace files
