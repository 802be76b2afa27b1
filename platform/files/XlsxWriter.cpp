/*
 * Turns rows of QVariant values into one worksheet through libxlsxwriter. setColumns() prepares
 * the formats that later calls read, so it comes before the title, the header and the rows;
 * finish() sets the widths, closes the workbook and commits the temporary file. m_row is the next
 * row to write and moves forward only. Library errors pass through check() into m_error, which the
 * public calls test before they write.
 */
#include "platform/files/XlsxWriter.h"

#include "platform/files/Workbook.h"
#include "platform/loader/Libxlsxwriter.h"

#include <QDateTime>
#include <algorithm>
#include <QRegularExpression>
#include <QStringEncoder>
#include <cmath>

namespace files {
namespace {

constexpr double maxColumnWidth = 100;
constexpr double minColumnWidth = 4;

// Characters as Excel's column width counts them: East Asian ones take two.
int displayWidth(QStringView text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

// Counts the 0 and # placeholders right after the first point: "0.00%" gives 2, since the % ends
// the run.
int decimalsOf(const QString &numberFormat)
{
    const qsizetype point = numberFormat.indexOf(u'.');
    if (point < 0)
        return 0;
    int decimals = 0;
    for (qsizetype i = point + 1; i < numberFormat.size() && (numberFormat[i] == u'0' || numberFormat[i] == u'#'); ++i)
        ++decimals;
    return decimals;
}

bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

XlsxWriter::XlsxWriter(const QString &path, const QString &sheetName) : m_target(path)
{
    if (!m_target.isValid()) {
        m_error = m_target.errorString();
        return;
    }
    lxw_workbook_options options{};
    // In this mode a row is flushed once a later one starts, so cells have to arrive in row order.
    options.constant_memory = LXW_TRUE;
    m_book = libxlsxwriter::workbook_new_opt(m_target.tempPath().toUtf8().constData(), &options);
    const QByteArray name = sheetName.toUtf8();
    if (m_book && libxlsxwriter::workbook_validate_sheet_name(m_book, name.constData()) == LXW_NO_ERROR)
        m_sheet = libxlsxwriter::workbook_add_worksheet(m_book, name.constData());
    // m_sheet is also null when m_book is, so one test covers both failures. Clearing m_book keeps
    // the destructor from freeing it again.
    if (!m_sheet) {
        m_error = QStringLiteral("无法创建工作簿[%1]：工作表名[%2]无效").arg(path, sheetName);
        libxlsxwriter::lxw_workbook_free(m_book);
        m_book = nullptr;
    }
}

XlsxWriter::~XlsxWriter()
{
    // Still set when finish() was not called or met an earlier error; freeing, unlike closing,
    // writes no file.
    libxlsxwriter::lxw_workbook_free(m_book);
}

void XlsxWriter::check(int result)
{
    if (result != LXW_NO_ERROR && m_error.isEmpty())
        m_error = QStringLiteral("写入工作簿失败：%1").arg(QString::fromUtf8(libxlsxwriter::lxw_strerror(lxw_error(result))));
}

// The workbook owns the returned format. Each call adds another one to the book, so formats are
// made per column, not per cell.
lxw_format *XlsxWriter::format(const QString &numberFormat)
{
    if (numberFormat.isEmpty() && !m_borders)
        return nullptr;
    lxw_format *f = libxlsxwriter::workbook_add_format(m_book);
    if (!numberFormat.isEmpty())
        libxlsxwriter::format_set_num_format(f, numberFormat.toUtf8().constData());
    if (m_borders)
        libxlsxwriter::format_set_border(f, LXW_BORDER_THIN);
    return f;
}

void XlsxWriter::setColumns(const QList<SheetColumn> &columns, bool borders)
{
    if (!m_error.isEmpty())
        return;
    // Set before the format() calls below, which read it.
    m_borders = borders;
    m_headerFormat = format({});
    m_dateFormat = format(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    m_columns.clear();
    for (const SheetColumn &sheet : columns)
        m_columns.push_back({sheet, format(sheet.numberFormat), decimalsOf(sheet.numberFormat), isDateFormat(0, sheet.numberFormat)});
}

void XlsxWriter::writeTitle(const QString &title, const QString &fontName, double fontSize)
{
    if (!m_error.isEmpty())
        return;
    lxw_format *f = libxlsxwriter::workbook_add_format(m_book);
    libxlsxwriter::format_set_font_name(f, fontName.toUtf8().constData());
    libxlsxwriter::format_set_font_size(f, fontSize);
    libxlsxwriter::format_set_align(f, LXW_ALIGN_CENTER);
    libxlsxwriter::format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    const QByteArray text = title.left(maxCellText).toUtf8();
    // libxlsxwriter refuses to merge a range of one cell, so a single column gets a plain string.
    if (m_columns.size() > 1)
        check(libxlsxwriter::worksheet_merge_range(m_sheet, m_row, 0, m_row, lxw_col_t(m_columns.size() - 1), text.constData(), f));
    else
        check(libxlsxwriter::worksheet_write_string(m_sheet, m_row, 0, text.constData(), f));
    // A font size of 18 gives a row 24 points high.
    check(libxlsxwriter::worksheet_set_row(m_sheet, m_row, std::ceil(fontSize * 4 / 3), nullptr)); // points for the font
    ++m_row;
}

void XlsxWriter::writeHeader()
{
    if (!m_error.isEmpty())
        return;
    for (size_t c = 0; c < m_columns.size(); ++c)
        writeText(m_columns[c], int(c), m_columns[c].sheet.title, m_headerFormat);
    ++m_row;
}

void XlsxWriter::writeRow(const QVariantList &values)
{
    if (!m_error.isEmpty())
        return;
    if (m_row >= LXW_ROW_MAX) {
        m_error = QStringLiteral("行数超过了Excel工作表的上限（%1行）").arg(LXW_ROW_MAX);
        return;
    }
    static const QVariant none;
    // Missing values become blank cells, so a frame still runs to the last column; surplus values
    // are ignored.
    for (size_t c = 0; c < m_columns.size(); ++c)
        writeCell(m_columns[c], int(c), qsizetype(c) < values.size() ? values[qsizetype(c)] : none);
    ++m_row;
}

void XlsxWriter::writeCell(Column &column, int index, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::QByteArray: // no cell form
        writeBlank(index, column.format);
        break;
    case QMetaType::Bool:
        check(libxlsxwriter::worksheet_write_boolean(m_sheet, m_row, lxw_col_t(index), value.toBool(), column.format));
        column.width = std::max(column.width, 5);
        break;
    case QMetaType::QDateTime:
        writeDate(column, index, excelSerial(*static_cast<const QDateTime *>(value.constData())), value);
        break;
    case QMetaType::QDate:
        writeDate(column, index, excelSerial(*static_cast<const QDate *>(value.constData())), value);
        break;
    case QMetaType::QString: {
        const QString &text = *static_cast<const QString *>(value.constData());
        const std::optional<double> serial = column.dates ? excelSerialOfText(text) : std::nullopt;
        if (serial)
            writeDate(column, index, serial, value);
        else
            writeText(column, index, text, column.format);
        break;
    }
    default:
        // A typed null, such as a null integer, would otherwise convert to 0 and look like a real
        // value.
        if (value.isNull())
            writeBlank(index, column.format);
        else if (isNumberType(value.typeId()))
            writeNumber(column, index, value.toDouble());
        else
            writeText(column, index, value.toString(), column.format);
    }
}

void XlsxWriter::writeDate(Column &column, int index, std::optional<double> serial, const QVariant &value)
{
    if (!serial) { // before 1900
        // In this Qt pattern MM is the month and mm the minutes. A QDate gets a time of midnight:
        // 1 May 1899 becomes "1899-05-01 00:00:00".
        writeText(column, index, value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), column.format);
        return;
    }
    // The serial is a plain number that shows as a date through its format alone, so a column
    // without a date format needs m_dateFormat.
    check(libxlsxwriter::worksheet_write_number(m_sheet, m_row, lxw_col_t(index), *serial, column.dates ? column.format : m_dateFormat));
    column.width = std::max(column.width, int(column.dates ? column.sheet.numberFormat.size() : 19));
}

void XlsxWriter::writeBlank(int index, lxw_format *format)
{
    // Without a format there is nothing to show and the cell is left out; with one it is written
    // to carry the frame.
    if (format)
        check(libxlsxwriter::worksheet_write_blank(m_sheet, m_row, lxw_col_t(index), format));
}

void XlsxWriter::writeText(Column &column, int index, const QString &text, lxw_format *format)
{
    if (text.isEmpty()) {
        writeBlank(index, format);
        return;
    }
    QStringView cut = QStringView(text).left(maxCellText);
    QString escaped;
    // Readers take _xHHHH_ for an escaped character; text that looks like one gets its "_"
    // escaped (_x005F_), which libxlsxwriter leaves to the caller.
    if (cut.contains(QLatin1String("_x"))) {
        static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
        // For example, _x0041_ becomes _x005F_x0041_, which a reader turns back into the original
        // text.
        escaped = cut.toString().replace(escapeLike, QStringLiteral("_x005F_\\1"));
        cut = escaped;
    }
    // appendToBuffer() checks no bounds, so this reserves the worst case: 3 bytes per UTF-16 unit
    // (a surrogate pair takes 4 for its two) and one for the terminator.
    m_utf8.resize(cut.size() * 3 + 1);
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    char *end = toUtf8.appendToBuffer(m_utf8.data(), cut);
    *end = '\0';
    check(libxlsxwriter::worksheet_write_string(m_sheet, m_row, lxw_col_t(index), m_utf8.constData(), format));
    column.width = std::max(column.width, displayWidth(cut));
}

void XlsxWriter::writeNumber(Column &column, int index, double value)
{
    if (!std::isfinite(value)) { // no such number in a workbook
        writeBlank(index, column.format);
        return;
    }
    check(libxlsxwriter::worksheet_write_number(m_sheet, m_row, lxw_col_t(index), value, column.format));
    int integerDigits = 1;
    // 1234.5 is divided three times, giving 4 digits; with the point and two decimals the width is
    // 7, as in 1234.50. A finite double has at most 309 integer digits.
    for (double magnitude = std::abs(value); magnitude >= 10 && integerDigits < 309; magnitude /= 10)
        ++integerDigits;
    column.width = std::max(column.width, integerDigits + (column.decimals ? column.decimals + 1 : 0) + (value < 0 ? 1 : 0));
}

bool XlsxWriter::finish(QString *error)
{
    if (m_book && m_error.isEmpty()) {
        // The widths are final only after the last row. Two characters of margin are added before
        // clamping: a width of 1 gives 4, one of 120 gives 100.
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const double width = std::clamp(m_columns[c].width + 2.0, minColumnWidth, maxColumnWidth);
            check(libxlsxwriter::worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr));
        }
        const lxw_error closed = libxlsxwriter::workbook_close(m_book); // writes the file and frees the workbook
        // workbook_close() frees the book even when it fails, so the destructor must not see the
        // old pointer.
        m_book = nullptr;
        check(closed);
    }
    // Commit follows the close, when the file is complete, and is skipped after any kept error.
    if (m_error.isEmpty() && m_target.commit(&m_error))
        return true;
    if (error)
        *error = m_error;
    return false;
}

} // namespace files
