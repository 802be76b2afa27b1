#include "platform/files/XlsxWriter.h"

#include "platform/files/Workbook.h"

#include <xlsxwriter.h>

#include <QDateTime>
#include <algorithm>
#include <QRegularExpression>
#include <cmath>

namespace files {
namespace {

constexpr double maxColumnWidth = 100;
constexpr double minColumnWidth = 4;

// Characters as Excel's column width counts them: East Asian ones take two.
int displayWidth(const QString &text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? 2 : 1;
    return width;
}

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
    options.constant_memory = LXW_TRUE;
    m_book = workbook_new_opt(m_target.tempPath().toUtf8().constData(), &options);
    const QByteArray name = sheetName.toUtf8();
    if (m_book && workbook_validate_sheet_name(m_book, name.constData()) == LXW_NO_ERROR)
        m_sheet = workbook_add_worksheet(m_book, name.constData());
    if (!m_sheet) {
        m_error = QStringLiteral("无法创建工作簿[%1]：工作表名[%2]无效").arg(path, sheetName);
        lxw_workbook_free(m_book);
        m_book = nullptr;
    }
}

XlsxWriter::~XlsxWriter()
{
    lxw_workbook_free(m_book);
}

void XlsxWriter::check(int result)
{
    if (result != LXW_NO_ERROR && m_error.isEmpty())
        m_error = QStringLiteral("写入工作簿失败：%1").arg(QString::fromUtf8(lxw_strerror(lxw_error(result))));
}

lxw_format *XlsxWriter::format(const QString &numberFormat)
{
    if (numberFormat.isEmpty() && !m_borders)
        return nullptr;
    lxw_format *f = workbook_add_format(m_book);
    if (!numberFormat.isEmpty())
        format_set_num_format(f, numberFormat.toUtf8().constData());
    if (m_borders)
        format_set_border(f, LXW_BORDER_THIN);
    return f;
}

void XlsxWriter::setColumns(const QList<SheetColumn> &columns, bool borders)
{
    if (!m_error.isEmpty())
        return;
    m_columns = columns;
    m_borders = borders;
    m_headerFormat = format({});
    m_dateFormat = format(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    for (const SheetColumn &column : columns) {
        m_cellFormats.append(format(column.numberFormat));
        m_decimals.append(decimalsOf(column.numberFormat));
        m_dateColumns.append(isDateFormat(0, column.numberFormat));
        m_widths.append(0);
    }
}

void XlsxWriter::writeTitle(const QString &title, const QString &fontName, double fontSize)
{
    if (!m_error.isEmpty())
        return;
    lxw_format *f = workbook_add_format(m_book);
    format_set_font_name(f, fontName.toUtf8().constData());
    format_set_font_size(f, fontSize);
    format_set_align(f, LXW_ALIGN_CENTER);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    const QByteArray text = title.left(maxCellText).toUtf8();
    if (m_columns.size() > 1)
        check(worksheet_merge_range(m_sheet, m_row, 0, m_row, lxw_col_t(m_columns.size() - 1), text.constData(), f));
    else
        check(worksheet_write_string(m_sheet, m_row, 0, text.constData(), f));
    check(worksheet_set_row(m_sheet, m_row, std::ceil(fontSize * 4 / 3), nullptr)); // points for the font
    ++m_row;
}

void XlsxWriter::writeHeader()
{
    if (!m_error.isEmpty())
        return;
    for (int c = 0; c < m_columns.size(); ++c) {
        writeText(c, m_columns[c].title, m_headerFormat);
        widen(c, displayWidth(m_columns[c].title));
    }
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
    for (int c = 0; c < m_columns.size(); ++c)
        writeCell(c, values.value(c));
    ++m_row;
}

void XlsxWriter::writeCell(int column, const QVariant &value)
{
    lxw_format *f = m_cellFormats[column];
    const int type = value.typeId();
    if (value.isNull()) {
        if (f)
            check(worksheet_write_blank(m_sheet, m_row, lxw_col_t(column), f));
    } else if (type == QMetaType::Bool) {
        check(worksheet_write_boolean(m_sheet, m_row, lxw_col_t(column), value.toBool(), f));
        widen(column, 5);
    } else if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
        const QDateTime dt = value.toDateTime();
        const std::optional<double> serial = excelSerial(dt);
        const bool dateColumn = m_dateColumns[column];
        if (serial) {
            check(worksheet_write_number(m_sheet, m_row, lxw_col_t(column), *serial, dateColumn ? f : m_dateFormat));
            widen(column, int(dateColumn ? m_columns[column].numberFormat.size() : 19));
        } else {
            writeText(column, dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), f);
        }
    } else if (isNumberType(type)) {
        writeNumber(column, value.toDouble());
    } else if (type == QMetaType::QByteArray) {
        if (f)
            check(worksheet_write_blank(m_sheet, m_row, lxw_col_t(column), f));
    } else {
        writeText(column, value.toString(), f);
    }
}

void XlsxWriter::writeText(int column, const QString &text, lxw_format *format)
{
    if (text.isEmpty()) {
        if (format)
            check(worksheet_write_blank(m_sheet, m_row, lxw_col_t(column), format));
        return;
    }
    QString cut = text.left(maxCellText);
    // Readers take _xHHHH_ for an escaped character; text that looks like one gets its "_"
    // escaped (_x005F_), which libxlsxwriter leaves to the caller.
    if (cut.contains(QLatin1String("_x"))) {
        static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
        cut.replace(escapeLike, QStringLiteral("_x005F_\\1"));
    }
    check(worksheet_write_string(m_sheet, m_row, lxw_col_t(column), cut.toUtf8().constData(), format));
    widen(column, displayWidth(cut));
}

void XlsxWriter::writeNumber(int column, double value)
{
    lxw_format *f = m_cellFormats[column];
    if (!std::isfinite(value)) { // no such number in a workbook
        if (f)
            check(worksheet_write_blank(m_sheet, m_row, lxw_col_t(column), f));
        return;
    }
    check(worksheet_write_number(m_sheet, m_row, lxw_col_t(column), value, f));
    const int decimals = m_decimals[column];
    const double magnitude = std::abs(value);
    const int integerDigits = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    widen(column, integerDigits + (decimals ? decimals + 1 : 0) + (value < 0 ? 1 : 0));
}

void XlsxWriter::widen(int column, int width)
{
    if (width > m_widths[column])
        m_widths[column] = width;
}

bool XlsxWriter::finish(QString *error)
{
    if (m_book && m_error.isEmpty()) {
        for (int c = 0; c < m_columns.size(); ++c) {
            const double width = std::clamp(m_widths[c] + 2.0, minColumnWidth, maxColumnWidth);
            check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), width, nullptr));
        }
        const lxw_error closed = workbook_close(m_book); // writes the file and frees the workbook
        m_book = nullptr;
        check(closed);
    }
    if (m_error.isEmpty() && m_target.commit(&m_error))
        return true;
    if (error)
        *error = m_error;
    return false;
}

} // namespace files
