/*
 * Turns the cells of a worksheet into a typed table, writes such a table back as a workbook, and
 * converts between Excel day numbers and Qt dates. On reading, the first bytes of the file choose
 * the .xlsx or the .xls reader, whose sparse rows then become fields and records. Both readers
 * call back into this code to place cells and to turn serials into dates, and recordSetFromCells
 * relies on the column order that setCell keeps. On writing, fields are mapped to sheet columns
 * and the records go to the writer in turn. The functions share no changing state.
 */
#include "platform/files/Workbook.h"

#include "platform/files/Failure.h"
#include "platform/files/XlsxWriter.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <vector>

namespace files {
namespace {

// ---------------------------------------------------------------- dates

const QDate excelZero(1899, 12, 30); // day 0 from 1900-03-01 on, past the fictitious leap day
const QDate excelDayOne(1900, 1, 1);
const QDate excelLeapDay(1900, 3, 1);
const QDate excel1904(1904, 1, 1);
constexpr qint64 secondsPerDay = 86400;

// ---------------------------------------------------------------- cells to records

FieldKind kindOf(int typeId)
{
    // The default also takes a field without values (UnknownType) and one with mixed types (-1),
    // so both become String.
    switch (typeId) {
    case QMetaType::Double: return FieldKind::Float;
    case QMetaType::Bool: return FieldKind::Boolean;
    case QMetaType::QDateTime: return FieldKind::DateTime;
    default: return FieldKind::String;
    }
}

} // namespace

QString cellText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Whole numbers as integers: a code typed as a number reads "1001", not "1001.0".
        if (d == std::trunc(d) && std::abs(d) < 1e15)
            return QString::number(qlonglong(d));
        // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 reads 0.3, where
        // 17 digits would show 0.30000000000000004.
        return QString::number(d, 'g', 15);
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default:
        return v.toString();
    }
}

// ---------------------------------------------------------------- dates

std::optional<double> excelSerial(QDate date, QTime time)
{
    // The divisor is the milliseconds of a day: 06:00 is 21,600,000 ms, so 0.25. An invalid time
    // counts as midnight.
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / (secondsPerDay * 1000.0) : 0;
    // The zero date stands for a bare time of day, the reverse of fromExcelSerial for serials
    // below 1. It has to come before the next test, which turns down dates before 1900.
    if (date == excelZero)
        return fraction;
    if (!date.isValid() || date < excelDayOne)
        return std::nullopt;
    // Up to February 1900 the count starts at 1 on 1900-01-01, so 1900-02-28 is 58 + 1 = 59.
    // Counting from 1899-12-30 makes 1900-03-01 day 61, which leaves 60 for the fictitious day.
    const qint64 days = date >= excelLeapDay ? excelZero.daysTo(date) : excelDayOne.daysTo(date) + 1;
    return double(days) + fraction;
}

std::optional<double> excelSerial(const QDateTime &value)
{
    return excelSerial(value.date(), value.time());
}

std::optional<double> excelSerialOfText(QStringView text)
{
    // Gives -1 when a character is missing or not a digit. A month or day of -1 makes the date
    // invalid; a year of -1 is a valid QDate, but it lies before 1900 and excelSerial turns it
    // down.
    const auto number = [&text](qsizetype at, qsizetype digits) {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            if (i >= text.size() || !text[i].isDigit())
                return -1;
            value = value * 10 + text[i].digitValue();
        }
        return value;
    };
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    if (!date.isValid())
        return std::nullopt;
    // A time of day follows from the 11th character; anything else after the date is ignored.
    QTime time(0, 0);
    // The size is tested first because characters up to index 18 are read after it. "2024-05-01
    // 25:00:00" has the right shape but no valid time, so it keeps midnight instead of failing.
    if (text.size() >= 19 && (text[10] == u' ' || text[10] == u'T') && text[13] == u':' && text[16] == u':') {
        const QTime given(number(11, 2), number(14, 2), number(17, 2));
        if (given.isValid())
            time = given;
    }
    return excelSerial(date, time);
}

QDateTime fromExcelSerial(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) // 9999-12-31 is the last day
        return {};
    // Rounded to the second: stored fractions of a day miss whole seconds by a little.
    const qint64 seconds = std::llround(serial * secondsPerDay);
    // Splitting after the rounding lets a carry reach the date: 1.999999 days are 172,799.91
    // seconds, rounded to 172,800, which reads as day 2 at 00:00.
    const qint64 days = seconds / secondsPerDay;
    const QTime time = QTime(0, 0).addSecs(int(seconds % secondsPerDay));
    QDate date;
    if (date1904)
        date = excel1904.addDays(days);
    else if (days == 0)
        date = excelZero;
    else if (days < 60)
        date = excelDayOne.addDays(days - 1);
    else
        date = excelZero.addDays(days); // day 60, the fictitious 1900-02-29, reads as 02-28
    return QDateTime(date, time);
}

bool isDateFormat(int numFmtId, const QString &formatCode)
{
    // A built-in id in these ranges is decided by its number alone, without a look at the format
    // code.
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 27 && numFmtId <= 36) || (numFmtId >= 45 && numFmtId <= 47)
        || (numFmtId >= 50 && numFmtId <= 58))
        return true;
    // A custom code shows a date when a date or time letter stands outside quoted text,
    // escaped characters and bracketed colours or locales ([h], [mm], [ss] count: elapsed time).
    for (qsizetype i = 0; i < formatCode.size(); ++i) {
        const QChar c = formatCode[i];
        if (c == u'"') {
            // Jumps to the closing quote, so the d in a quoted "days" does not count. An unclosed
            // quote hides the rest of the code, and no date letter came before it.
            i = formatCode.indexOf(u'"', i + 1);
            if (i < 0)
                return false;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = formatCode.indexOf(u']', i);
            if (end < 0)
                return false;
            const QString inside = formatCode.mid(i + 1, end - i - 1).toLower();
            // One letter repeated, as in [h] or [mm], counts elapsed time. [Red] becomes "red",
            // whose letters differ, and is skipped with its brackets.
            if (!inside.isEmpty() && inside.count(inside[0]) == inside.size() && QStringLiteral("hms").contains(inside[0]))
                return true;
            i = end;
        } else if (QStringLiteral("ymdhsYMDHS").contains(c)) {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- reading

void setCell(SheetRow &row, int column, const QVariant &value)
{
    if (row.isEmpty() || row.last().column < column) { // cells come in column order as a rule
        row.append({column, value});
        return;
    }
    // Reached for a column at or before the last one. With columns 0 and 3 present, column 1 goes
    // between them, while a second value for column 3 replaces the first, so no column occurs
    // twice. The search needs the row to be in order already.
    const auto at = std::lower_bound(row.begin(), row.end(), column,
                                     [](const SheetCell &cell, int c) { return cell.column < c; });
    if (at != row.end() && at->column == column)
        at->value = value;
    else
        row.insert(at, {column, value});
}

RecordSet recordSetFromCells(const SheetCells &cells)
{
    RecordSet set;
    if (cells.isEmpty())
        return set;
    // Every sheet column with a title or a value becomes a field, in column order.
    int lastColumn = -1;
    // The last cell of a row has its highest column. A row out of order could make lastColumn too
    // small, and the indexing by column below would then run past fieldOf.
    for (const SheetRow &row : cells)
        if (!row.isEmpty())
            lastColumn = std::max(lastColumn, row.last().column);
    std::vector<int> fieldOf(size_t(lastColumn + 1), -1);
    for (const SheetRow &row : cells)
        for (const SheetCell &cell : row)
            fieldOf[size_t(cell.column)] = 0;
    QList<int> types; // value type shared by a field's records; UnknownType: none yet, -1: mixed
    // Turns the marks into field numbers: with cells in columns A and C alone, fieldOf becomes {0,
    // -1, 1}, and column C is named F3 unless it has a title.
    for (int c = 0; c <= lastColumn; ++c) {
        if (fieldOf[size_t(c)] < 0)
            continue;
        fieldOf[size_t(c)] = int(set.fields.size());
        set.fields.append({QStringLiteral("F%1").arg(c + 1)});
        types.append(QMetaType::UnknownType);
    }
    for (const SheetCell &cell : cells.first()) {
        const QString title = cellText(cell.value);
        if (!title.isEmpty())
            set.fields[fieldOf[size_t(cell.column)]].name = title;
    }
    // The title row takes no part in the types, so a text heading over numbers still gives a Float
    // field.
    for (qsizetype r = 1; r < cells.size(); ++r) {
        for (const SheetCell &cell : cells[r]) {
            int &type = types[fieldOf[size_t(cell.column)]];
            if (type == QMetaType::UnknownType)
                type = cell.value.typeId();
            else if (type != cell.value.typeId())
                type = -1;
        }
    }
    for (qsizetype f = 0; f < set.fields.size(); ++f)
        set.fields[f].kind = kindOf(types[f]);

    set.rows.reserve(cells.size() - 1);
    for (qsizetype r = 1; r < cells.size(); ++r) {
        // A cell absent from the row leaves an invalid QVariant in its field, which keeps a gap
        // distinct from zero or false.
        QList<QVariant> values(set.fields.size());
        for (const SheetCell &cell : cells[r]) {
            const int f = fieldOf[size_t(cell.column)];
            RecordField &field = set.fields[f];
            if (field.kind == FieldKind::String) {
                values[f] = cellText(cell.value);
                field.width = std::max(field.width, int(values[f].toString().size()));
            } else {
                values[f] = cell.value;
            }
        }
        set.rows.append(values);
    }
    return set;
}

Result<RecordSet> readWorkbookFile(const QString &path, const QString &sheetName)
{
    const Result<SheetCells> cells = readWorkbookCells(path, sheetName);
    if (!cells)
        return cells.outcome();
    return recordSetFromCells(cells.value());
}

Result<SheetCells> readWorkbookCells(const QString &path, const QString &sheetName)
{
    // Opened here first so that a missing or locked file gets its own message before its content
    // is judged. It is closed again before a reader opens it by path.
    QFile file(path);
    if (!file.exists())
        return Outcome::failure(QStringLiteral("文件[%1]不存在").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("无法打开文件[%1]，它可能正被别的程序独占，或没有读取权限（%2）")
                                    .arg(path, file.errorString()));
    const QByteArray magic = file.read(8);
    file.close();

    // The signature of a zip entry. A zip that is no workbook passes here and fails in
    // readXlsxSheet for want of a workbook part.
    if (magic.startsWith("PK\x03\x04"))
        return readXlsxSheet(path, sheetName);
    if (magic == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) // OLE compound file
        return readXlsSheet(path, sheetName);
    return Outcome::failure(QStringLiteral("文件[%1]不是Excel工作簿，或已损坏").arg(path));
}

// ---------------------------------------------------------------- writing

Outcome writeWorkbookFile(const QString &path, const RecordSet &set, const QString &sheetName)
{
    // Field index of each sheet column: with a Blob as the second of three fields it holds {0, 2},
    // so headings and values skip the same field.
    QList<int> written;
    QList<SheetColumn> columns;
    for (int i = 0; i < set.fields.size(); ++i) {
        const RecordField &field = set.fields[i];
        if (field.kind == FieldKind::Blob)
            continue;
        written.append(i);
        columns.append({field.name, field.kind == FieldKind::DateTime ? QStringLiteral("yyyy-mm-dd hh:mm:ss") : QString()});
    }
    XlsxWriter writer(path, sheetName);
    writer.setColumns(columns, false);
    writer.writeHeader();
    QVariantList values;
    for (const QList<QVariant> &row : set.rows) {
        values.clear();
        // A record shorter than the field list gives empty values for the fields it lacks.
        for (int i : written)
            values.append(row.value(i));
        writer.writeRow(values);
    }
    return detail::outcomeOf([&writer](QString *error) { return writer.finish(error); });
}

} // namespace files
