#pragma once
#include "platform/files/FileReplacement.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace files {

// A column of a written worksheet.
struct SheetColumn {
    QString title;
    QString numberFormat; // Excel format code ("0.00", "yyyy-mm-dd", "@" for text); empty = General
};

// Writes one worksheet of an .xlsx workbook row by row. Rows go to a temporary file as they
// come (constant memory), so a sheet of a million rows needs no more memory than one of ten.
// Cells by value type: numbers as numbers, QDateTime and QDate as Excel dates (before 1900
// as text) taken as the wall-clock time they hold, bool as a boolean, null as an empty
// cell, anything else as text (cut to Excel's 32767 characters). In a column whose number
// format shows dates, text such as "2026-05-01" or "2026-05-01 10:30:00" (dates as the
// embedded database gives them) is written as that date. Columns are as wide as their longest value or title. The first failure
// is kept: later calls do nothing and finish() reports it. The file appears only when
// finish() succeeds, replacing an earlier one.
class XlsxWriter {
public:
    explicit XlsxWriter(const QString &path, const QString &sheetName = QStringLiteral("Sheet1"));
    ~XlsxWriter(); // without finish() nothing is written
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    // False when the workbook could not be started (see finish() for the reason).
    bool isOpen() const { return m_book != nullptr; }

    // Before any row. With borders every header and data cell gets a thin frame.
    void setColumns(const QList<SheetColumn> &columns, bool borders);
    // A row with the title merged across all columns and centred, in the given font.
    void writeTitle(const QString &title, const QString &fontName, double fontSize);
    void writeHeader(); // the column titles
    void writeRow(const QVariantList &values); // one value per column

    bool finish(QString *error);

private:
    struct Column {
        SheetColumn sheet;
        lxw_format *format = nullptr; // null = General without frame
        int decimals = 0;             // digits after the point of the number format
        bool dates = false;           // whether the number format shows dates
        int width = 0;                // widest value so far, in characters (CJK count 2)
    };

    lxw_format *format(const QString &numberFormat);
    void writeCell(Column &column, int index, const QVariant &value);
    void writeDate(Column &column, int index, std::optional<double> serial, const QVariant &value);
    void writeText(Column &column, int index, const QString &text, lxw_format *format);
    void writeNumber(Column &column, int index, double value);
    void writeBlank(int index, lxw_format *format);
    void check(int result); // keeps the first libxlsxwriter error

    FileReplacement m_target;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    std::vector<Column> m_columns;
    lxw_format *m_headerFormat = nullptr;
    lxw_format *m_dateFormat = nullptr; // dates in a column without a date format
    bool m_borders = false;
    unsigned m_row = 0;
    QByteArray m_utf8; // the text of the cell being written
    QString m_error;
};

} // namespace files
