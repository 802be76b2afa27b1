// Worksheets of .xls workbooks (Excel 97-2003, BIFF in an OLE compound file) through FreeXL.
// FreeXL trusts the file's structure: a damaged file can make it read past its buffers. It
// therefore runs in a child process, which sends the cells back as a stream of records; a
// child that crashes or hangs means a damaged file.
#include "platform/files/ChildProcess.h"
#include "platform/files/Failure.h"
#include "platform/files/Workbook.h"
#include "platform/loader/Libfreexl.h"

#include <QFile>
#include <cstring>

namespace files {
namespace {

// Two minutes for the reading of a whole sheet, from opening the file to the last cell.
constexpr int readTimeoutMs = 120000;

// Returns false so that a caller can store the reason and leave in one statement; a null error
// drops the text.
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

// ---------------------------------------------------------------- the stream from the child

enum class ChildAnswer : qint32 { Cells, FreeXlError, Password, NoSheets, NoSuchSheet };
// Cannot clash with a row: the row counter stays below an unsigned row count, so it ends at
// 0xFFFFFFFE at the latest.
constexpr quint32 endOfCells = 0xFFFFFFFF; // in place of a row number

// Values go in as raw bytes in the machine's own order, without tags or padding. StreamReader must
// therefore take the same types in the same order, and a change to one side needs the same change
// to the other.
class Stream {
public:
    template<typename T> void put(T value) { bytes.append(reinterpret_cast<const char *>(&value), sizeof value); }
    void putText(const char *text)
    {
        // A null text is sent as length 0, so the reader cannot tell it from an empty one.
        const quint32 size = text ? quint32(std::strlen(text)) : 0;
        put(size);
        bytes.append(text, size);
    }
    QByteArray bytes;
};

// Keeps a reference, so the bytes must outlive the reader. Running short does not stop it: take()
// returns zero and complete() stays false from then on, which lets callers read several values and
// check once.
class StreamReader {
public:
    explicit StreamReader(const QByteArray &bytes) : m_bytes(bytes) {}
    template<typename T> T take()
    {
        T value{};
        if (m_at + qsizetype(sizeof value) > m_bytes.size()) {
            m_complete = false;
            return value;
        }
        std::memcpy(&value, m_bytes.constData() + m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    QByteArray takeText()
    {
        // If the length itself is cut off, size is 0 and an empty text comes back, with complete()
        // already false.
        const quint32 size = take<quint32>();
        if (m_at + qsizetype(size) > m_bytes.size()) {
            m_complete = false;
            return {};
        }
        m_at += size;
        return m_bytes.mid(m_at - size, size);
    }
    bool complete() const { return m_complete; }

private:
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
    bool m_complete = true;
};

// Closes the workbook at whichever return readInChild leaves by; the handle stays null if nothing
// was opened.
class XlsHandle {
public:
    ~XlsHandle()
    {
        if (handle)
            libfreexl::freexl_close(handle);
    }
    const void *handle = nullptr;
};

// FreeXL hands dates and times over as text, so they travel like strings, and valueOf turns them
// back by their type.
bool isText(unsigned char type)
{
    return type == FREEXL_CELL_TEXT || type == FREEXL_CELL_SST_TEXT || type == FREEXL_CELL_DATE
        || type == FREEXL_CELL_DATETIME || type == FREEXL_CELL_TIME;
}

// One record is the row (4 bytes), the column (2), the type (1) and the value: an integer cell
// takes 11 bytes, a double 15, and the text "AB" 4 bytes of length and 2 of text, 13 in all.
void putCell(Stream &out, unsigned int row, unsigned short column, const FreeXL_CellValue &cell)
{
    // Empty cells and types without a value form here are not sent, since the reader would not
    // know how many bytes to take for them.
    if (cell.type == FREEXL_CELL_NULL || (cell.type != FREEXL_CELL_INT && cell.type != FREEXL_CELL_DOUBLE && !isText(cell.type)))
        return;
    out.put(quint32(row));
    out.put(quint16(column));
    out.put(quint8(cell.type));
    if (cell.type == FREEXL_CELL_INT)
        out.put(qint32(cell.value.int_value));
    else if (cell.type == FREEXL_CELL_DOUBLE)
        out.put(cell.value.double_value);
    else
        out.putText(cell.value.text_value);
}

// In the child: the chosen sheet's cells, or why there are none.
QByteArray readInChild(const QByteArray &path, const QString &sheetName)
{
    // The stream begins with a ChildAnswer at each return below; what follows it depends on that
    // answer and is read accordingly in readSheet.
    Stream out;
    XlsHandle xls;
    const int opened = libfreexl::freexl_open(path.constData(), &xls.handle);
    if (opened != FREEXL_OK) {
        out.put(ChildAnswer::FreeXlError);
        out.put(qint32(opened));
        return out.bytes;
    }
    unsigned int info = 0;
    if (libfreexl::freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        out.put(ChildAnswer::Password);
        return out.bytes;
    }
    // Stays 0 if the query fails, which then counts as a workbook without sheets.
    unsigned int sheetCount = 0;
    libfreexl::freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    int chosen = -1;
    QList<const char *> names;
    // The bound keeps the index within the unsigned short that FreeXL takes; a larger one would
    // wrap round to an earlier sheet.
    for (unsigned int i = 0; i < sheetCount && i <= 0xFFFF; ++i) {
        const char *name = nullptr;
        libfreexl::freexl_get_worksheet_name(xls.handle, (unsigned short)i, &name);
        names.append(name);
        // The first match is kept, but the loop runs on, because the names are needed for the
        // message when none matches.
        if (chosen < 0 && (sheetName.isEmpty() || QString::fromUtf8(name).compare(sheetName, Qt::CaseInsensitive) == 0))
            chosen = int(i);
    }
    if (chosen < 0) {
        out.put(names.isEmpty() ? ChildAnswer::NoSheets : ChildAnswer::NoSuchSheet);
        out.put(quint32(names.size()));
        for (const char *name : names)
            out.putText(name);
        return out.bytes;
    }
    // Sent before the sheet is selected, so a failure from here on travels in the closing result
    // and not as an answer of its own.
    out.put(ChildAnswer::Cells);
    unsigned int rows = 0;
    unsigned short columns = 0;
    int result = libfreexl::freexl_select_active_worksheet(xls.handle, (unsigned short)chosen);
    if (result == FREEXL_OK)
        result = libfreexl::freexl_worksheet_dimensions(xls.handle, &rows, &columns);
    // Row by row, as takeCells starts a new row whenever the row number changes. The first failing
    // call ends both loops.
    for (unsigned int r = 0; r < rows && result == FREEXL_OK; ++r) {
        for (unsigned short c = 0; c < columns && result == FREEXL_OK; ++c) {
            FreeXL_CellValue cell;
            result = libfreexl::freexl_get_cell_value(xls.handle, r, c, &cell);
            if (result == FREEXL_OK)
                putCell(out, r, c, cell);
        }
    }
    out.put(endOfCells);
    out.put(qint32(result));
    return out.bytes;
}

QVariant valueOf(unsigned char type, StreamReader &in)
{
    // Integers become doubles like the other numbers, so a column mixing both still has one value
    // type.
    if (type == FREEXL_CELL_INT)
        return double(in.take<qint32>());
    if (type == FREEXL_CELL_DOUBLE)
        return in.take<double>();
    const QByteArray text = in.takeText();
    switch (type) {
    case FREEXL_CELL_DATE:
        return QDateTime(QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    case FREEXL_CELL_DATETIME:
        return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case FREEXL_CELL_TIME: // a time of day alone, on the zero date as the serial reader has it
        // "06:00:00" is 21,600 seconds, a serial of 0.25, and reads as 1899-12-30 06:00.
        return fromExcelSerial(QTime(0, 0).secsTo(QTime::fromString(QString::fromLatin1(text), QStringLiteral("hh:mm:ss")))
                               / 86400.0);
    default:
        return text.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(text));
    }
}

// The cells the child sent, in rows; the FreeXL result that ended the reading in *result.
bool takeCells(StreamReader &in, SheetCells &out, int *result)
{
    SheetRow row;
    quint32 rowNumber = 0;
    for (;;) {
        // Checked before use, because a stream cut short yields 0, which is also a valid row
        // number. A cut inside a cell is caught here on the next round.
        const quint32 r = in.take<quint32>();
        if (!in.complete())
            return false;
        // A new row number or the end mark closes the row collected so far. Cells in rows 0, 0 and
        // 4 give two rows; the blank ones between leave no trace.
        if (r != rowNumber || r == endOfCells) {
            if (!row.isEmpty())
                out.append(std::move(row));
            row = SheetRow();
            rowNumber = r;
        }
        if (r == endOfCells)
            break;
        const quint16 column = in.take<quint16>();
        const QVariant value = valueOf(in.take<quint8>(), in);
        if (!value.isNull())
            setCell(row, column, value);
    }
    *result = in.take<qint32>();
    return in.complete();
}

bool readSheet(const QString &path, const QString &sheetName, SheetCells &out, QString *error)
{
    // Encoded before the child starts, which then gets plain bytes for FreeXL.
    const QByteArray nativePath = QFile::encodeName(path);
    QByteArray stream;
    if (!runInChildProcess([&] { return readInChild(nativePath, sheetName); }, stream, readTimeoutMs))
        return fail(error, QStringLiteral("文件已损坏，或不是Excel工作簿（读取时出错）"));
    StreamReader in(stream);
    // An empty stream reads as 0, which is Cells, but complete is then false, so takeCells is not
    // called and the file is reported as damaged.
    const ChildAnswer outcome = in.take<ChildAnswer>();
    int result = FREEXL_OK;
    bool complete = in.complete();
    switch (outcome) {
    case ChildAnswer::FreeXlError:
        result = in.take<qint32>();
        break;
    case ChildAnswer::Password:
        return fail(error, QStringLiteral("工作簿有密码保护"));
    case ChildAnswer::NoSheets:
        return fail(error, QStringLiteral("工作簿中没有工作表"));
    case ChildAnswer::NoSuchSheet: {
        QStringList names;
        // The test of complete() ends the loop when the count promises more names than the stream
        // holds.
        for (quint32 n = in.take<quint32>(); n > 0 && in.complete(); --n)
            names.append(QString::fromUtf8(in.takeText()));
        return fail(error, QStringLiteral("工作簿中没有名为[%1]的工作表（有：%2）").arg(sheetName, names.join(QStringLiteral("、"))));
    }
    case ChildAnswer::Cells:
        complete = complete && takeCells(in, out, &result);
        break;
    }
    if (!complete || result != FREEXL_OK) {
        // Rows taken before the fault are dropped, so a failure never comes with part of a sheet.
        out.clear();
        return fail(error, complete ? reasonOf(result) : QStringLiteral("文件已损坏，或不是Excel工作簿（读取时出错）"));
    }
    return true;
}

} // namespace

Result<SheetCells> readXlsSheet(const QString &path, const QString &sheetName)
{
    return detail::resultOf<SheetCells>([&](SheetCells &out, QString *error) { return readSheet(path, sheetName, out, error); });
}

} // namespace files
