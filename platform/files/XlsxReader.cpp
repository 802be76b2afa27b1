// Worksheets of .xlsx workbooks (Office Open XML spreadsheets): a zip package of XML parts,
// found through the package's relationships. Parts are parsed as they are unpacked, so a
// large sheet is never held as XML text.
#include "platform/files/Failure.h"
#include "platform/files/Workbook.h"
#include "platform/files/XmlAttributeLimit.h"
#include "platform/loader/Libzip.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <vector>

namespace files {
namespace {

// Bounds no workbook of a shop meets, so that a damaged or hostile file is refused before it
// costs the memory or time it declares.
constexpr zip_uint64_t maxPartBytes = zip_uint64_t(1) << 30;  // one part unpacked
constexpr qsizetype maxSharedStrings = qsizetype(1) << 22;    // 4,194,304 strings ...
constexpr qint64 maxSharedText = qint64(1) << 26;              // ... of 67,108,864 characters in all
// 33,554,432 values: 32 fields fit at the full height of a sheet, and wider tables must have fewer
// records.
constexpr qint64 maxRecordCells = qint64(1) << 25;             // fields times records of the table read
constexpr int maxAttributes = 32;                              // of one element (a cell has six at most)

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// For faults of the file itself. A sheet that is missing or of the wrong kind goes through fail(),
// without the words about damage.
bool damaged(QString *error, const QString &detail)
{
    return fail(error, QStringLiteral("文件已损坏，或不是Excel工作簿：%1").arg(detail));
}

// Owns the open archive. After a failed opening zip() is null and error() has the reason, so
// callers test zip() before they look up parts.
class Package {
public:
    explicit Package(const QString &path)
    {
        int code = 0;
        m_zip = libzip::zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!m_zip) {
            // zip_open leaves a bare code; this error object exists just to turn it into text,
            // which is copied before the object is released.
            zip_error_t e;
            libzip::zip_error_init_with_code(&e, code);
            m_error = QString::fromUtf8(libzip::zip_error_strerror(&e));
            libzip::zip_error_fini(&e);
        }
    }
    ~Package()
    {
        // Discards instead of closing, as a package opened for reading has nothing to write back.
        if (m_zip)
            libzip::zip_discard(m_zip);
    }
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    zip_t *zip() const { return m_zip; }
    QString error() const { return m_error; }
    // Part names compare without letter case, as the package format has them.
    zip_int64_t locate(const QString &part) const { return libzip::zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE); }

private:
    zip_t *m_zip = nullptr;
    QString m_error;
};

// One part of the package fed to an XML reader chunk by chunk as it is unpacked.
class PartReader {
public:
    // Leaves the reader in one of three states: open, refused for its size, or without a file and
    // with a read error. The last two make next() return false at once, so callers loop without a
    // check and learn the reason from succeeded().
    PartReader(const Package &package, const QString &part)
        : m_part(part), m_attributes([](const QString &) { return maxAttributes; })
    {
        const zip_int64_t index = package.locate(part);
        zip_stat_t stat;
        // The declared size turns an oversized part away before a byte is unpacked. It may be
        // absent or wrong, so feed() also counts what really arrives.
        if (index >= 0 && libzip::zip_stat_index(package.zip(), zip_uint64_t(index), 0, &stat) == 0
            && (stat.valid & ZIP_STAT_SIZE) && stat.size > maxPartBytes) {
            refuse(tooLarge());
            return;
        }
        if (index >= 0)
            m_file = libzip::zip_fopen_index(package.zip(), zip_uint64_t(index), 0);
        if (!m_file)
            m_readError = index < 0 ? QStringLiteral("缺少部件 %1").arg(part) : QString::fromUtf8(libzip::zip_strerror(package.zip()));
    }
    // The file belongs to the package's archive, so a reader must not outlive its Package.
    ~PartReader()
    {
        if (m_file)
            libzip::zip_fclose(m_file);
    }
    PartReader(const PartReader &) = delete;
    PartReader &operator=(const PartReader &) = delete;

    // The next token; false at the end of the part, at a fault or at a refusal.
    bool next()
    {
        if (!m_file || !m_refusal.isEmpty())
            return false;
        for (;;) {
            // Before the first chunk, and whenever a chunk runs out within a token,
            // QXmlStreamReader reports a premature end. That error is recoverable: after more data
            // is added, readNext resumes where it stopped. Other errors end the reading.
            xml.readNext();
            if (xml.tokenType() == QXmlStreamReader::EndDocument)
                return false;
            if (!xml.hasError())
                return true;
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || !feed())
                return false;
        }
    }

    // Stops the reading: the part declares more than a workbook may.
    void refuse(const QString &why) { refuseAt(xml.lineNumber(), why); }

    // Whether the part was read through; else false with the reason in *error.
    bool succeeded(QString *error) const
    {
        // The order matters. A refusal also raises an error in the XML reader, and a failed
        // unpacking leaves it at a premature end; tested first, the XML error would hide the real
        // reason in both cases.
        if (!m_refusal.isEmpty())
            return fail(error, QStringLiteral("工作簿超出了能够导入的范围，未导入任何数据：%1").arg(m_refusal));
        if (!m_readError.isEmpty())
            return damaged(error, m_readError);
        if (xml.hasError())
            return damaged(error, QStringLiteral("%1 第%2行：%3").arg(m_part).arg(xml.lineNumber()).arg(xml.errorString()));
        return true;
    }

    // name() is the local name, so a file that writes its elements with a namespace prefix is
    // matched too.
    bool isStart(QStringView name) const { return xml.isStartElement() && xml.name() == name; }
    bool isEnd(QStringView name) const { return xml.isEndElement() && xml.name() == name; }
    // A missing attribute reads as an empty string, the same as an empty one.
    QString attribute(const char *name) const { return xml.attributes().value(QLatin1String(name)).toString(); }

    QXmlStreamReader xml;

private:
    static QString tooLarge() { return QStringLiteral("部件解压后超过%1 MB").arg(maxPartBytes >> 20); }

    void refuseAt(qint64 line, const QString &why)
    {
        // The first refusal is kept, as it names the cause. Raising the error as well stops the
        // XML reader within the chunk it already holds.
        if (m_refusal.isEmpty())
            m_refusal = QStringLiteral("%1 第%2行：%3").arg(m_part).arg(line).arg(why);
        xml.raiseError(why);
    }

    bool feed()
    {
        char buffer[1 << 16];
        // Zero is the end of the part. The XML reader keeps its premature-end error if the
        // document was not finished, so succeeded() reports a part cut short as damaged.
        const zip_int64_t n = libzip::zip_fread(m_file, buffer, sizeof buffer);
        if (n < 0)
            m_readError = QStringLiteral("%1：%2").arg(m_part, QString::fromUtf8(libzip::zip_file_strerror(m_file)));
        if (n <= 0)
            return false;
        // Counts unpacked bytes and not packed ones, so a small file that expands enormously stops
        // at the limit.
        m_unpacked += zip_uint64_t(n);
        const QByteArrayView chunk(buffer, qsizetype(n));
        if (m_unpacked > maxPartBytes)
            refuse(tooLarge());
        else if (!m_attributes.scan(chunk))
            refuseAt(m_attributes.line(),
                     QStringLiteral("元素<%1>的属性超过%2个").arg(m_attributes.tagName()).arg(m_attributes.limit()));
        else
            xml.addData(chunk.toByteArray());
        return m_refusal.isEmpty();
    }

    QString m_part;
    zip_file_t *m_file = nullptr;
    zip_uint64_t m_unpacked = 0;
    XmlAttributeLimit m_attributes;
    QString m_readError;
    QString m_refusal;
};

// ---------------------------------------------------------------- relationships

struct Relationship {
    QString type;   // the URI; compared by its last segment ("worksheet", "styles" ...)
    QString target; // part name within the package
};
using Relationships = QHash<QString, Relationship>;

QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty name of the package gives
// "_rels/.rels".
QString relationshipsPartOf(const QString &part)
{
    const QString folder = folderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
}

// From "xl/workbook.xml", the target "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml",
// while "/xl/styles.xml" counts from the root of the package and loses its slash.
QString resolveTarget(const QString &fromPart, const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString path = QDir::cleanPath(folderOf(fromPart) + u'/' + target);
    // For the package itself the folder is empty and the joined path starts with a slash, which
    // names in the zip do not have.
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return path;
}

// The relationships of a part (of the package itself for an empty name); none when it has no file.
bool readRelationships(const Package &package, const QString &part, Relationships &out, QString *error)
{
    const QString relsPart = relationshipsPartOf(part);
    if (package.locate(relsPart) < 0)
        return true;
    PartReader reader(package, relsPart);
    while (reader.next()) {
        // External targets are addresses outside the package and cannot be opened as parts. The
        // key is the Id by which the workbook refers to its sheets.
        if (reader.isStart(u"Relationship") && reader.attribute("TargetMode") != u"External")
            out.insert(reader.attribute("Id"), {reader.attribute("Type"), resolveTarget(part, reader.attribute("Target"))});
    }
    return reader.succeeded(error);
}

// Compares the end of the URI because the transitional and strict forms of the format differ in
// what comes before it. The hash has no order, so this suits types that occur once, not
// worksheets.
QString targetOfType(const Relationships &rels, QStringView type)
{
    for (const Relationship &rel : rels)
        if (rel.type.endsWith(u'/' + type.toString()))
            return rel.target;
    return {};
}

// ---------------------------------------------------------------- workbook, styles, strings

struct SheetEntry {
    QString name;
    QString relationshipId;
};

struct WorkbookInfo {
    QList<SheetEntry> sheets;
    bool date1904 = false;
};

// The sheets are listed in the order of the part, which decides what the first sheet is when no
// name is given.
bool readWorkbookPart(const Package &package, const QString &part, WorkbookInfo &out, QString *error)
{
    PartReader reader(package, part);
    while (reader.next()) {
        if (reader.isStart(u"workbookPr")) {
            const QString value = reader.attribute("date1904");
            out.date1904 = value == u"1" || value == u"true";
        } else if (reader.isStart(u"sheet")) {
            SheetEntry entry{reader.attribute("name"), {}};
            for (const QXmlStreamAttribute &a : reader.xml.attributes())
                if (a.name() == u"id" && !a.prefix().isEmpty()) // r:id; "sheetId" is another attribute
                    entry.relationshipId = a.value().toString();
            out.sheets.append(entry);
        }
    }
    return reader.succeeded(error);
}

// Whether each cell format (cellXfs, by index) shows dates.
bool readDateStyles(const Package &package, const QString &part, QList<bool> &out, QString *error)
{
    QHash<int, QString> customFormats;
    // Other lists in the part, such as cellStyleXfs, hold <xf> elements too. Counting those would
    // shift the indexes that cells refer to.
    bool inCellFormats = false;
    PartReader reader(package, part);
    while (reader.next()) {
        if (reader.isStart(u"numFmt")) {
            customFormats.insert(reader.attribute("numFmtId").toInt(), reader.attribute("formatCode"));
        } else if (reader.isStart(u"cellXfs")) {
            inCellFormats = true;
        } else if (reader.isEnd(u"cellXfs")) {
            inCellFormats = false;
        } else if (inCellFormats && reader.isStart(u"xf")) {
            const int id = reader.attribute("numFmtId").toInt();
            // The format schema puts numFmts before cellXfs, so the custom codes are known by now.
            // An id without one gets an empty code and is judged by its number.
            out.append(isDateFormat(id, customFormats.value(id)));
        }
    }
    return reader.succeeded(error);
}

// Control characters and a few others are stored escaped as _xHHHH_.
QString unescaped(const QString &text)
{
    // Spares most texts the regular expression, which matters with millions of strings.
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    // "a_x000A_b" becomes a, a line feed and b. The output is not searched again, so
    // "_x005F_x000A_", an escaped underscore before plain text, reads "_x000A_" as intended.
    for (const QRegularExpressionMatch &m : escape.globalMatch(text)) {
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(m.capturedView(1).toUShort(nullptr, 16));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Collects the text of a string item (<si> or <is>): every <t>, rich-text runs joined, the
// phonetic guide (<rPh>) left out. Text longer than a cell may hold is refused.
class StringItemText {
public:
    // Takes the tokens one at a time and keeps its place between calls. Runs holding "AB" and "C"
    // give "ABC", and text that the XML reader delivers in several pieces is joined the same way.
    void take(PartReader &reader)
    {
        if (reader.isStart(u"rPh"))
            m_phonetic = true;
        else if (reader.isEnd(u"rPh"))
            m_phonetic = false;
        else if (reader.isStart(u"t"))
            m_inText = !m_phonetic;
        else if (reader.isEnd(u"t"))
            m_inText = false;
        else if (m_inText && reader.xml.isCharacters())
            appendBounded(reader, m_text, reader.xml.text());
    }
    // Empties the buffer because readSharedStrings uses one object for all its items. The length
    // is checked after unescaping, on the text as the cell shows it. A text that is too long is
    // still returned, but the refusal ends the reading at the next token.
    QString finish(PartReader &reader)
    {
        const QString text = unescaped(m_text);
        m_text.clear();
        if (text.size() > maxCellText)
            refuseLong(reader);
        return text;
    }

    // The text as stored may be seven times as long as it reads: an escape (_xHHHH_) is one character.
    static void appendBounded(PartReader &reader, QString &text, QStringView more)
    {
        // The stored form may reach 7 × 32,767 = 229,369 characters. Checking before the append
        // keeps an endless text from piling up ahead of finish().
        if (text.size() + more.size() > maxCellText * 7)
            refuseLong(reader);
        else
            text += more;
    }
    static void refuseLong(PartReader &reader) { reader.refuse(QStringLiteral("单元格的文字超过%1个字符").arg(maxCellText)); }

private:
    QString m_text;
    bool m_inText = false;
    bool m_phonetic = false;
};

bool readSharedStrings(const Package &package, const QString &part, QStringList &out, QString *error)
{
    PartReader reader(package, part);
    StringItemText item;
    qint64 characters = 0;
    while (reader.next()) {
        // An empty item is appended as well: cells refer to strings by position, and leaving one
        // out would shift those after it.
        if (reader.isEnd(u"si")) {
            out.append(item.finish(reader));
            // The total is limited besides the count, since 4,194,304 strings at the full cell
            // length would come to far more than the memory meant for them.
            characters += out.last().size();
            if (out.size() > maxSharedStrings)
                reader.refuse(QStringLiteral("共享字符串超过%1个").arg(maxSharedStrings));
            else if (characters > maxSharedText)
                reader.refuse(QStringLiteral("共享字符串合计超过%1个字符").arg(maxSharedText));
        } else {
            item.take(reader);
        }
    }
    return reader.succeeded(error);
}

// ---------------------------------------------------------------- the worksheet

struct SheetContext {
    // What the cells refer to: strings by index in the shared string part, dateStyles by index in
    // cellXfs. Both must be complete before the sheet is read, as values are resolved cell by
    // cell.
    QStringList strings;
    QList<bool> dateStyles;
    bool date1904 = false;
};

// Column of a cell reference such as "AB12", from 0; nullopt unless the reference is letters
// and a row number within the sheet (XFD1048576 the last cell).
std::optional<int> columnOfReference(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    // Letters are digits in base 26 from A = 1: in "AB12", A gives 1 and B gives 1 × 26 + 2 = 28,
    // so the column is 27 from 0. XFD gives 16,384, the last one allowed. A fourth letter stays in
    // the row part and fails as a number.
    for (; i < reference.size() && i < 3 && reference[i] >= u'A' && reference[i] <= u'Z'; ++i)
        column = column * 26 + (reference[i].unicode() - u'A' + 1);
    bool ok = false;
    const qsizetype row = reference.mid(i).toLongLong(&ok);
    // The digit test turns down a sign, as in "A+5", which the conversion would accept. It stands
    // after !ok, so the character it looks at is known to exist.
    if (i == 0 || column > maxSheetColumns || !ok || !reference[i].isDigit() || row < 1 || row > maxSheetRows)
        return std::nullopt;
    return column - 1;
}

// A cell is gathered here between the start and the end of <c>, because its value depends on both
// the attributes and the elements inside.
struct PendingCell {
    int column = 0;
    QString type;
    int style = 0;
    QString value;     // text of <v>
    StringItemText inlineText;
    bool inValue = false;
    bool inInline = false;
};

// Gives a null QVariant for a cell without a usable value, and the caller then leaves the cell
// out. A type not named below, or none, is read as a number.
QVariant valueOf(PendingCell &cell, const SheetContext &context, PartReader &reader)
{
    const QString &type = cell.type;
    if (type == u"inlineStr") {
        const QString text = cell.inlineText.finish(reader);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (type == u"s") {
        bool ok = false;
        const int index = cell.value.toInt(&ok);
        // An index outside the list gives an empty text, so the cell counts as empty and the file
        // is not refused.
        const QString text = ok ? context.strings.value(index) : QString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (type == u"str") // the result of a text formula
        return cell.value.isEmpty() ? QVariant() : QVariant(unescaped(cell.value));
    if (type == u"b")
        return cell.value.isEmpty() ? QVariant() : QVariant(cell.value.trimmed() == u"1" || cell.value.trimmed() == u"true");
    if (type == u"e") // #DIV/0! and the other error values
        return {};
    if (type == u"d") {
        const QDateTime dt = QDateTime::fromString(cell.value.trimmed(), Qt::ISODate);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    bool ok = false;
    const double number = cell.value.trimmed().toDouble(&ok);
    if (!ok)
        return {};
    // A style index outside the list reads as false, so the number stays a number.
    if (context.dateStyles.value(cell.style)) {
        const QDateTime dt = fromExcelSerial(number, context.date1904);
        // A number shown as a date but outside the date range, such as -1, falls through and is
        // kept as a number.
        if (dt.isValid())
            return dt;
    }
    return number;
}

// The columns with a value so far: the table read gets a field for each, a record for each
// row after the first, and may hold no more than maxRecordCells.
class UsedColumns {
public:
    // The column must lie between 0 and 16,383, which readSheetPart checks before a cell gets this
    // far.
    void add(int column)
    {
        if (!m_used[size_t(column)]) {
            m_used[size_t(column)] = true;
            ++m_count;
        }
    }
    // With 100 columns, 335,544 records make 33,554,400 values and still fit; one record more does
    // not. A lone title row counts as one record. The product is taken in 64 bits, as 16,384
    // columns by a full sheet of rows exceed an int.
    bool fits(qsizetype rows) const { return qint64(m_count) * std::max<qint64>(rows - 1, 1) <= maxRecordCells; }

private:
    std::vector<bool> m_used = std::vector<bool>(maxSheetColumns);
    int m_count = 0;
};

bool readSheetPart(const Package &package, const QString &part, const SheetContext &context, SheetCells &out,
                   QString *error)
{
    PartReader reader(package, part);
    SheetRow row;
    PendingCell cell;
    UsedColumns used;
    // Column for a cell without a reference: the one after the previous cell, and 0 at the start
    // of a row.
    int nextColumn = 0;
    qsizetype rows = 0;
    while (reader.next()) {
        if (reader.isStart(u"row")) {
            row = SheetRow();
            nextColumn = 0;
            // The row number is optional and merely checked against the sheet's range. Rows are
            // kept in the order they appear, and blank ones are dropped.
            const QString number = reader.attribute("r");
            bool ok = number.isEmpty();
            const int rowNumber = ok ? 1 : number.toInt(&ok);
            // Counts <row> elements, empty ones included, so a file repeating them without numbers
            // also meets the limit. A number too large for an int fails the conversion and is
            // refused here as well.
            if (++rows > maxSheetRows || !ok || rowNumber < 1 || rowNumber > maxSheetRows)
                reader.refuse(QStringLiteral("行[%1]超出了工作表的%2行").arg(number.isEmpty() ? QString::number(rows) : number).arg(maxSheetRows));
        } else if (reader.isEnd(u"row")) {
            if (!row.isEmpty())
                out.append(std::move(row));
            // Tested after each row, so an oversized table stops while it grows. A column first
            // used far down counts for all the rows before it, because each record will have a
            // place for it.
            if (!used.fits(out.size()))
                reader.refuse(QStringLiteral("数据超过%1个单元格").arg(maxRecordCells));
        } else if (reader.isStart(u"c")) {
            const QStringView reference = reader.xml.attributes().value(QLatin1String("r"));
            const std::optional<int> column = reference.isEmpty() ? std::optional<int>(nextColumn) : columnOfReference(reference);
            // columnOfReference has checked its own result; the second test is for counted
            // columns, where a cell after XFD would come to 16,384.
            if (!column || *column >= maxSheetColumns) {
                reader.refuse(QStringLiteral("单元格[%1]超出了工作表的范围（A1至XFD%2）")
                                  .arg(reference.isEmpty() ? QStringLiteral("第%1列").arg(nextColumn + 1) : reference.toString())
                                  .arg(maxSheetRows));
                // Leaves the pending cell untouched; the refusal makes the next call of next() end
                // the loop.
                continue;
            }
            // A fresh cell drops the type, style and text of the previous one.
            cell = PendingCell();
            cell.column = *column;
            cell.type = reader.attribute("t");
            // Without the attribute this is 0, the first cell format.
            cell.style = reader.attribute("s").toInt();
        } else if (reader.isEnd(u"c")) {
            const QVariant value = valueOf(cell, context, reader);
            // Leaving out null values keeps the promise that a stored row holds only cells with a
            // value, and columns that are merely formatted do not count as used.
            if (!value.isNull()) {
                setCell(row, cell.column, value);
                used.add(cell.column);
            }
            // Moves on even when the cell was empty, since it still takes up its place in the row.
            nextColumn = cell.column + 1;
        } else if (reader.isStart(u"v")) {
            cell.inValue = true;
        } else if (reader.isEnd(u"v")) {
            cell.inValue = false;
        } else if (reader.isStart(u"is")) {
            cell.inInline = true;
        } else if (reader.isEnd(u"is")) {
            cell.inInline = false;
        } else if (cell.inInline) {
            cell.inlineText.take(reader);
        } else if (cell.inValue && reader.xml.isCharacters()) {
            // Text outside <v> and <is> is passed over. A cell with the formula B1*2 in <f> and 6
            // in <v> therefore reads 6, the stored result.
            StringItemText::appendBounded(reader, cell.value, reader.xml.text());
        }
    }
    return reader.succeeded(error);
}

QString sheetList(const QList<SheetEntry> &sheets)
{
    QStringList names;
    for (const SheetEntry &s : sheets)
        names.append(s.name);
    return names.join(QStringLiteral("、"));
}

// Follows the package from its root: relationships to the workbook, the workbook's list to the
// sheet, then strings and styles, and the cells last. Each step needs names or tables from those
// before it, and the first failure ends the reading with its reason in *error.
bool readSheet(const QString &path, const QString &sheetName, SheetCells &out, QString *error)
{
    Package package(path);
    if (!package.zip())
        return damaged(error, package.error());

    Relationships packageRels;
    if (!readRelationships(package, {}, packageRels, error))
        return false;
    // Falls back to the usual place of the workbook when the package names none; if that part is
    // missing too, the next step reports it.
    QString workbookPart = targetOfType(packageRels, u"officeDocument");
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");
    WorkbookInfo workbook;
    Relationships workbookRels;
    if (!readWorkbookPart(package, workbookPart, workbook, error) || !readRelationships(package, workbookPart, workbookRels, error))
        return false;

    // Points into workbook.sheets, which must not change while the pointer is in use.
    const SheetEntry *sheet = nullptr;
    for (const SheetEntry &entry : workbook.sheets) {
        if (sheetName.isEmpty() || entry.name.compare(sheetName, Qt::CaseInsensitive) == 0) {
            sheet = &entry;
            break;
        }
    }
    if (!sheet && workbook.sheets.isEmpty())
        return damaged(error, QStringLiteral("工作簿中没有工作表"));
    if (!sheet)
        return fail(error, QStringLiteral("工作簿中没有名为[%1]的工作表（有：%2）").arg(sheetName, sheetList(workbook.sheets)));
    // An unknown id gives an empty relationship and fails like a chart sheet, whose type ends in
    // another word. Neither has cells to read.
    const Relationship sheetRel = workbookRels.value(sheet->relationshipId);
    if (sheetRel.target.isEmpty() || !sheetRel.type.endsWith(QLatin1String("/worksheet")))
        return fail(error, QStringLiteral("[%1]不是数据工作表").arg(sheet->name));

    SheetContext context;
    context.date1904 = workbook.date1904;
    // Both parts are optional. Without strings, cells that refer to them read as empty; without
    // styles, no number becomes a date.
    const QString stringsPart = targetOfType(workbookRels, u"sharedStrings");
    const QString stylesPart = targetOfType(workbookRels, u"styles");
    if (!stringsPart.isEmpty() && !readSharedStrings(package, stringsPart, context.strings, error))
        return false;
    if (!stylesPart.isEmpty() && !readDateStyles(package, stylesPart, context.dateStyles, error))
        return false;
    return readSheetPart(package, sheetRel.target, context, out, error);
}

} // namespace

Result<SheetCells> readXlsxSheet(const QString &path, const QString &sheetName)
{
    return detail::resultOf<SheetCells>([&](SheetCells &out, QString *error) { return readSheet(path, sheetName, out, error); });
}

} // namespace files
