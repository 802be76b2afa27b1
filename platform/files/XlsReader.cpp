// Worksheets of .xls workbooks (Excel 97-2003, BIFF in an OLE compound file) through FreeXL.
#include "platform/files/Workbook.h"

#include <freexl.h>

#include <QFile>

namespace files {
namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString reasonOf(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在或无法打开");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("文件中没有Excel 97-2003工作簿（可能是加密的文件或其他Office文档）");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("工作簿的字符集不受支持");
    default:
        return QStringLiteral("文件已损坏，或不是Excel工作簿（FreeXL错误%1）").arg(code);
    }
}

class XlsHandle {
public:
    ~XlsHandle()
    {
        if (handle)
            freexl_close(handle);
    }
    const void *handle = nullptr;
};

QVariant valueOf(const FreeXL_CellValue &cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return double(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return cell.value.double_value;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        const QString text = QString::fromUtf8(cell.value.text_value);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FREEXL_CELL_DATE:
        return QDateTime(QDate::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    case FREEXL_CELL_DATETIME:
        return QDateTime::fromString(QString::fromLatin1(cell.value.text_value), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case FREEXL_CELL_TIME: // a time of day alone, on the zero date as the serial reader has it
        return fromExcelSerial(QTime(0, 0).secsTo(QTime::fromString(QString::fromLatin1(cell.value.text_value),
                                                                     QStringLiteral("hh:mm:ss"))) / 86400.0);
    default:
        return {};
    }
}

} // namespace

bool readXlsSheet(const QString &path, const QString &sheetName, SheetCells &out, QString *error)
{
    out.clear();
    XlsHandle xls;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &xls.handle);
    if (opened != FREEXL_OK)
        return fail(error, reasonOf(opened));
    unsigned int info = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return fail(error, QStringLiteral("工作簿有密码保护"));
    unsigned int sheetCount = 0;
    freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount);

    int chosen = -1;
    QStringList names;
    for (unsigned int i = 0; i < sheetCount; ++i) {
        const char *name = nullptr;
        freexl_get_worksheet_name(xls.handle, (unsigned short)i, &name);
        names.append(QString::fromUtf8(name));
        if (chosen < 0 && (sheetName.isEmpty() || names.last().compare(sheetName, Qt::CaseInsensitive) == 0))
            chosen = int(i);
    }
    if (chosen < 0 && names.isEmpty())
        return fail(error, QStringLiteral("工作簿中没有工作表"));
    if (chosen < 0)
        return fail(error, QStringLiteral("工作簿中没有名为[%1]的工作表（有：%2）").arg(sheetName, names.join(QStringLiteral("、"))));

    unsigned int rows = 0;
    unsigned short columns = 0;
    int result = freexl_select_active_worksheet(xls.handle, (unsigned short)chosen);
    if (result == FREEXL_OK)
        result = freexl_worksheet_dimensions(xls.handle, &rows, &columns);
    for (unsigned int r = 0; r < rows && result == FREEXL_OK; ++r) {
        SheetRow row;
        for (unsigned short c = 0; c < columns && result == FREEXL_OK; ++c) {
            FreeXL_CellValue cell;
            result = freexl_get_cell_value(xls.handle, r, c, &cell);
            const QVariant value = result == FREEXL_OK ? valueOf(cell) : QVariant();
            if (!value.isNull())
                row.append({c, value});
        }
        if (!row.isEmpty())
            out.append(row);
    }
    if (result != FREEXL_OK) {
        out.clear();
        return fail(error, reasonOf(result));
    }
    return true;
}

} // namespace files
