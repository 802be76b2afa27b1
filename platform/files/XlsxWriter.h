#pragma once
#include "platform/files/FileReplacement.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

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
// as text), bool as a boolean, null as an empty cell, anything else as text (cut to Excel's
// 32767 characters). Columns are as wide as their longest value or title. The first failure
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
    lxw_format *format(const QString &numberFormat);
    void writeCell(int column, const QVariant &value);
    void writeText(int column, const QString &text, lxw_format *format);
    void writeNumber(int column, double value);
    void widen(int column, int width);
    void check(int result); // keeps the first libxlsxwriter error

    FileReplacement m_target;
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QList<SheetColumn> m_columns;
    QList<lxw_format *> m_cellFormats; // by column; null = General without frame
    QList<int> m_decimals;             // digits after the point of each column's number format
    QList<bool> m_dateColumns;         // whether each column's number format shows dates
    QList<int> m_widths;               // widest value so far, in characters (CJK count 2)
    lxw_format *m_headerFormat = nullptr;
    lxw_format *m_dateFormat = nullptr; // dates in a column without a date format
    bool m_borders = false;
    unsigned m_row = 0;
    QString m_error;
};

} // namespace files
