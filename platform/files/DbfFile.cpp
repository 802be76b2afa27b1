/*
 * Converts between dBASE tables and record sets through shapelib. Writing lays out the columns
 * from the values first, so that a value that does not fit is refused before a file is touched,
 * then fills a temporary file and renames it over the target. Reading checks the declared record
 * count against the import limit and the file's size, maps field types to field kinds, and parses
 * each cell from its text. The steps return false with a message in *error, which the two public
 * functions at the end turn into their results.
 */
#include "platform/files/DbfFile.h"

#include "platform/files/Failure.h"
#include "platform/files/FileReplacement.h"
#include "platform/files/ImportBound.h"
#include "platform/text/TextCodec.h"
#include "platform/loader/Libshp.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace files {
namespace {

constexpr int maxTextBytes = 254;
constexpr int maxNameBytes = 10;
// Eighteen digits always fit a qlonglong, whose largest value, 9223372036854775807, has nineteen.
constexpr int maxIntegerDigits = 18;
constexpr int maxDecimals = 10;
// Language driver 0x4D: code page 936, Chinese GBK.
const char gbkCodePage[] = "LDID/77";
const QString dateTimeText = QStringLiteral("yyyy-MM-dd hh:mm:ss");

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Closes the table on every way out of a scope. Copying is barred because two owners would close
// one handle twice; a null handle, left by a failed open, is not closed.
class DbfHandle {
public:
    explicit DbfHandle(DBFHandle handle) : handle(handle) {}
    ~DbfHandle()
    {
        if (handle)
            libshp::DBFClose(handle);
    }
    DbfHandle(const DbfHandle &) = delete;
    DbfHandle &operator=(const DbfHandle &) = delete;
    DBFHandle handle;
};

// ---------------------------------------------------------------- writing

struct DbfColumn {
    int source = 0; // field of the record set
    QByteArray name;
    char type = 'C';
    int width = 1;
    int decimals = 0;
};

// The bytes of a non-null value in the column; nullopt when the value does not fit its type.
std::optional<QByteArray> dbfText(const DbfColumn &column, const QVariant &value)
{
    bool ok = true;
    switch (column.type) {
    case 'N':
        if (column.decimals == 0) {
            const qlonglong n = value.toLongLong(&ok);
            return ok ? std::optional(QByteArray::number(n)) : std::nullopt;
        } else {
            const double d = value.toDouble(&ok);
            // Negative zero equals 0 and is replaced here, so it does not come out as -0.0.
            return ok ? std::optional(QByteArray::number(d == 0 ? 0.0 : d, 'f', column.decimals)) : std::nullopt;
        }
    case 'L':
        if (value.typeId() == QMetaType::Bool)
            return QByteArray(value.toBool() ? "T" : "F");
        // Other values are judged by their text: T, Y, TRUE and 1, in either case and with blanks
        // around them, give T. All other text gives F, so this type refuses no value.
        return QByteArray(QStringLiteral("T,Y,TRUE,1").split(u',').contains(value.toString().trimmed().toUpper()) ? "T" : "F");
    case 'D': {
        const QDate date = value.toDateTime().date();
        return date.isValid() ? std::optional(date.toString(QStringLiteral("yyyyMMdd")).toLatin1()) : std::nullopt;
    }
    default: {
        const bool dateTime = value.typeId() == QMetaType::QDateTime;
        return text::toGbk(dateTime ? value.toDateTime().toString(dateTimeText) : value.toString());
    }
    }
}

// Prints ten decimals and drops the trailing zeros: 2.5 becomes 2.5000000000, then 2.5, and gives
// 1; 3 is left as "3." and gives 0.
int decimalsNeeded(double value)
{
    QByteArray digits = QByteArray::number(value, 'f', maxDecimals);
    while (digits.endsWith('0'))
        digits.chop(1);
    const qsizetype point = digits.indexOf('.');
    return point < 0 ? 0 : int(digits.size() - point - 1);
}

// The column's name bytes: at most ten, never half a Chinese character.
QByteArray dbfName(const QString &name)
{
    QByteArray bytes;
    for (const QChar c : name) {
        const QByteArray next = text::toGbk(QString(c));
        // Stops at the first character that does not fit, so the result stays a prefix. One letter
        // and five two-byte characters keep nine bytes, since the fifth would make eleven.
        if (bytes.size() + next.size() > maxNameBytes)
            break;
        bytes += next;
    }
    return bytes;
}

// Type, decimals and width of a field from its kind and its values.
bool layoutColumn(const RecordSet &set, int field, DbfColumn &column, QString *error)
{
    const RecordField &f = set.fields[field];
    column.source = field;
    column.name = dbfName(f.name);
    switch (f.kind) {
    case FieldKind::Integer:
        column.type = 'N';
        break;
    case FieldKind::Float:
    case FieldKind::Numeric:
        column.type = 'N';
        // A Numeric field with a precision keeps its scale, and values with more decimals are
        // rounded to it. Otherwise the column takes the most decimals found in any row; a null
        // counts as 0 and adds none.
        if (f.kind == FieldKind::Numeric && f.precision > 0) {
            column.decimals = std::min(f.scale, maxDecimals);
        } else {
            for (const QList<QVariant> &row : set.rows)
                column.decimals = std::max(column.decimals, decimalsNeeded(row.value(field).toDouble()));
        }
        break;
    case FieldKind::Boolean:
        column.type = 'L';
        break;
    case FieldKind::DateTime:
        column.type = 'D';
        // One value with a time of day turns the whole column into text, midnight values included.
        for (const QList<QVariant> &row : set.rows) {
            const QVariant &v = row.value(field);
            if (!v.isNull() && v.toDateTime().time() != QTime(0, 0))
                column.type = 'C'; // dBASE dates hold no time of day
        }
        break;
    default:
        column.type = 'C';
        break;
    }
    // Type and decimals must be settled by now, as dbfText depends on both. Widths start at one
    // byte, so a column of nulls still has one, and grow with the values: 1.5 and 20 need one
    // decimal, become 1.5 and 20.0, and give width 4.
    column.width = column.type == 'D' ? 8 : 1;
    for (int r = 0; r < set.rows.size(); ++r) {
        const QVariant &v = set.rows[r].value(field);
        if (v.isNull())
            continue;
        const std::optional<QByteArray> bytes = dbfText(column, v);
        if (!bytes)
            return fail(error, QStringLiteral("第%1行字段[%2]的值[%3]不符合字段的类型").arg(r + 1).arg(f.name, v.toString()));
        column.width = std::max(column.width, int(bytes->size()));
    }
    if (column.type == 'C' && column.width > maxTextBytes)
        return fail(error, QStringLiteral("字段[%1]有超过%2字节的文本，dBASE文件放不下").arg(f.name).arg(maxTextBytes));
    return true;
}

bool layoutColumns(const RecordSet &set, QList<DbfColumn> &columns, QString *error)
{
    for (int i = 0; i < set.fields.size(); ++i) {
        if (set.fields[i].kind == FieldKind::Blob)
            continue;
        DbfColumn column;
        if (!layoutColumn(set, i, column, error))
            return false;
        // Names are compared after the cut, ignoring case: customer_name and Customer_number both
        // end as customer_n and are refused.
        for (const DbfColumn &other : columns)
            if (other.name.compare(column.name, Qt::CaseInsensitive) == 0)
                return fail(error, QStringLiteral("字段[%1]与[%2]的前%3个字节相同，dBASE文件不能区分")
                                       .arg(set.fields[other.source].name, set.fields[i].name).arg(maxNameBytes));
        columns.append(column);
    }
    if (columns.isEmpty())
        return fail(error, QStringLiteral("没有可以写入dBASE文件的字段"));
    return true;
}

// Goes through the rows in order because shapelib adds a new record only directly after the last
// one. The column's place in the list is its field number in the file.
bool writeRecords(DBFHandle dbf, const RecordSet &set, const QList<DbfColumn> &columns)
{
    for (int r = 0; r < set.rows.size(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const DbfColumn &column = columns[c];
            const QVariant &v = set.rows[r].value(column.source);
            bool written;
            if (v.isNull()) {
                written = libshp::DBFWriteNULLAttribute(dbf, r, c);
            } else {
                // This cannot be nullopt: layoutColumn has already converted the same value with
                // the same type and decimals.
                QByteArray bytes = *dbfText(column, v);
                // The bytes enter the field as they are, from its left edge, so numbers are padded
                // in front: 1.5 in width 4 gets one leading blank.
                if (column.type == 'N')
                    bytes = bytes.rightJustified(column.width, ' ');
                written = libshp::DBFWriteAttributeDirectly(dbf, r, c, bytes.data());
            }
            if (!written)
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- reading

QString decoded(const QByteArray &bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : text::fromGbk(bytes);
}

// A null code page counts as not UTF-8, so the table's text is then read as GBK.
bool isUtf8CodePage(const char *codePage)
{
    const QByteArray page = QByteArray(codePage ? codePage : "").toUpper();
    return page.contains("UTF-8") || page.contains("UTF8") || page == "65001";
}

// Ties a field of the record set to its number in the file. With types C, M and N the M is
// skipped, so the N is field 1 of the set but field 2 of the file.
struct SourceField {
    int index; // in the file
    char type;
};

// nullopt means the field is skipped, not that the file is bad. Without decimals, an N of width 10
// becomes Integer and one of width 20 Float, as it might not fit 64 bits.
std::optional<RecordField> fieldOf(const QString &name, char type, int width, int decimals)
{
    switch (type) {
    case 'C':
        return RecordField{name, FieldKind::String, width};
    case 'N':
    case 'F':
        if (decimals == 0 && width <= maxIntegerDigits)
            return RecordField{name, FieldKind::Integer};
        if (decimals == 0)
            return RecordField{name, FieldKind::Float};
        return RecordField{name, FieldKind::Numeric, 0, width, decimals};
    case 'L':
        return RecordField{name, FieldKind::Boolean};
    case 'D':
        return RecordField{name, FieldKind::DateTime};
    default:
        return std::nullopt;
    }
}

// A non-empty stored value as the field's kind; an invalid QVariant when it does not parse.
QVariant valueOf(const RecordField &field, const QByteArray &bytes, bool utf8)
{
    bool ok = true;
    QVariant value;
    switch (field.kind) {
    case FieldKind::Integer:
        value = bytes.toLongLong(&ok);
        break;
    case FieldKind::Float:
    case FieldKind::Numeric:
        value = bytes.toDouble(&ok);
        break;
    case FieldKind::Boolean:
        // Relies on bytes not being empty: an empty array counts as contained in any other and
        // would pass as true.
        ok = QByteArray("TtYyFfNn").contains(bytes.left(1));
        value = QByteArray("TtYy").contains(bytes.left(1));
        break;
    case FieldKind::DateTime: {
        const QDate date = QDate::fromString(QString::fromLatin1(bytes), QStringLiteral("yyyyMMdd"));
        ok = date.isValid();
        value = QDateTime(date, QTime(0, 0));
        break;
    }
    default:
        value = decoded(bytes, utf8);
        break;
    }
    return ok ? value : QVariant();
}

// Builds a local set and assigns it to out last, so a refused file leaves out unchanged. One cell
// that does not parse refuses the whole file.
bool readDbf(const QString &path, RecordSet &out, QString *error)
{
    if (!QFileInfo::exists(path))
        return fail(error, QStringLiteral("文件[%1]不存在").arg(path));
    DbfHandle dbf(libshp::DBFOpen(QFile::encodeName(path).constData(), "rb"));
    if (!dbf.handle)
        return fail(error, QStringLiteral("无法打开dBASE文件[%1]：文件无法读取、已损坏或不是dBASE文件").arg(path));
    const bool utf8 = isUtf8CodePage(libshp::DBFGetCodePage(dbf.handle));
    if (!ImportBound::admitsDeclared(libshp::DBFGetRecordCount(dbf.handle), error))
        return false;
    // A header declaring more records than the file holds would have every missing one read.
    const qint64 held = (QFileInfo(path).size() - dbf.handle->nHeaderLength) / std::max(dbf.handle->nRecordLength, 1);
    // A file of 500 bytes with a 97-byte header and 20-byte records holds (500 - 97) / 20 = 20
    // whole records, so 21 declared ones are refused. For a file shorter than its header the
    // quotient can be negative and is taken as 0.
    if (libshp::DBFGetRecordCount(dbf.handle) > std::max<qint64>(held, 0))
        return fail(error, QStringLiteral("dBASE文件[%1]已损坏：文件头声明%2条记录，文件只容纳%3条")
                               .arg(path).arg(libshp::DBFGetRecordCount(dbf.handle)).arg(std::max<qint64>(held, 0)));

    RecordSet set;
    QList<SourceField> sources;
    for (int i = 0; i < libshp::DBFGetFieldCount(dbf.handle); ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        libshp::DBFGetFieldInfo(dbf.handle, i, name, &width, &decimals);
        const char type = libshp::DBFGetNativeFieldType(dbf.handle, i);
        const std::optional<RecordField> field = fieldOf(decoded(name, utf8), type, width, decimals);
        if (!field)
            continue;
        set.fields.append(*field);
        sources.append({i, type});
    }
    ImportBound bound;
    for (int r = 0; r < libshp::DBFGetRecordCount(dbf.handle); ++r) {
        // Deleted records do not count towards the bound. Messages give r + 1, the place in the
        // file, which can differ from the place in set.rows.
        if (libshp::DBFIsRecordDeleted(dbf.handle, r))
            continue;
        QList<QVariant> values;
        for (int f = 0; f < sources.size(); ++f) {
            const bool null = libshp::DBFIsAttributeNULL(dbf.handle, r, sources[f].index);
            const char *raw = libshp::DBFReadStringAttribute(dbf.handle, r, sources[f].index);
            if (!raw)
                return fail(error, QStringLiteral("dBASE文件[%1]已损坏：第%2条记录无法读取").arg(path).arg(r + 1));
            // Copied at once, because the pointer leads into a buffer of the handle that the next
            // read reuses.
            const QByteArray bytes(raw);
            if (null || bytes.isEmpty()) {
                values.append(QVariant());
                continue;
            }
            const QVariant value = valueOf(set.fields[f], bytes, utf8);
            if (!value.isValid())
                return fail(error, QStringLiteral("dBASE文件[%1]第%2条记录字段[%3]的值[%4]无效")
                                       .arg(path).arg(r + 1).arg(set.fields[f].name, decoded(bytes, utf8)));
            values.append(value);
        }
        if (!bound.admit(values, error))
            return false;
        set.rows.append(values);
    }
    out = set;
    return true;
}

bool writeDbf(const QString &path, const RecordSet &set, QString *error)
{
    QList<DbfColumn> columns;
    if (!layoutColumns(set, columns, error))
        return false;
    FileReplacement target(path);
    if (!target.isValid())
        return fail(error, target.errorString());
    const QString failed = QStringLiteral("写入dBASE文件[%1]失败").arg(path);
    {
        // The handle lives in this inner block so that the table is closed, and thereby complete,
        // before commit() renames it. On an early return it closes first, and then target removes
        // the temporary file.
        DbfHandle dbf(libshp::DBFCreateEx(QFile::encodeName(target.tempPath()).constData(), gbkCodePage));
        if (!dbf.handle)
            return fail(error, failed);
        for (const DbfColumn &column : columns)
            if (libshp::DBFAddNativeFieldType(dbf.handle, column.name.constData(), column.type, column.width, column.decimals) < 0)
                return fail(error, failed);
        if (!writeRecords(dbf.handle, set, columns))
            return fail(error, failed);
        // shapelib takes the year counted from 1900, so 2024 is passed as 124.
        const QDate today = QDate::currentDate();
        libshp::DBFSetLastModifiedDate(dbf.handle, today.year() - 1900, today.month(), today.day());
    } // closing writes the header and the last record
    return target.commit(error);
}

} // namespace

Result<RecordSet> readDbfFile(const QString &path)
{
    return detail::resultOf<RecordSet>([&path](RecordSet &out, QString *error) { return readDbf(path, out, error); });
}

Outcome writeDbfFile(const QString &path, const RecordSet &set)
{
    return detail::outcomeOf([&](QString *error) { return writeDbf(path, set, error); });
}

} // namespace files
