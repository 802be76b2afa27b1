#include "platform/files/AdoXml.h"
#include "platform/files/Failure.h"
#include "platform/files/ImportBound.h"
#include "platform/files/PlainXmlRows.h"
#include "platform/files/XmlAttributeLimit.h"
#include "platform/text/TextCodec.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <optional>
#include <vector>

namespace files {
namespace {

const QString schemaNs = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString typeNs = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString rowsetNs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString rowNs = QStringLiteral("#RowsetSchema");

// dt:type names. Writing uses the first entry of the field's kind, or of its kind and width
// for the fixed-size numbers; reading accepts them all.
struct AdoType {
    QStringView name;
    FieldKind kind;
    int size; // storage bytes of integer and floating types, else 0
};
constexpr AdoType adoTypes[] = {
    {u"string", FieldKind::String, 0},
    {u"int", FieldKind::Integer, 4},     {u"i2", FieldKind::Integer, 2},
    {u"ui1", FieldKind::Integer, 1},     {u"i8", FieldKind::Integer, 8},
    {u"i4", FieldKind::Integer, 4},      {u"i1", FieldKind::Integer, 1},
    {u"ui2", FieldKind::Integer, 2},     {u"ui4", FieldKind::Integer, 4},
    {u"ui8", FieldKind::Integer, 8},
    {u"r8", FieldKind::Float, 8},        {u"r4", FieldKind::Float, 4},
    {u"float", FieldKind::Float, 8},
    {u"number", FieldKind::Numeric, 0},
    {u"boolean", FieldKind::Boolean, 0},
    {u"dateTime", FieldKind::DateTime, 0},
    {u"bin.base64", FieldKind::Blob, 0}, {u"bin.hex", FieldKind::Blob, 0},
};

// Untyped columns and types without a kind here (uuid ...) are read as text, as ADO does.
const AdoType &typeNamed(QStringView name)
{
    for (const AdoType &type : adoTypes) {
        if (name.compare(type.name, Qt::CaseInsensitive) == 0)
            return type;
    }
    return adoTypes[0];
}

const AdoType &typeFor(const RecordField &field)
{
    const AdoType *firstOfKind = nullptr;
    for (const AdoType &type : adoTypes) {
        if (type.kind != field.kind)
            continue;
        if (type.size == field.width)
            return type;
        if (!firstOfKind)
            firstOfKind = &type;
    }
    return *firstOfKind;
}

// Declared lengths of unbounded ("long") text and binary columns, and of numeric columns.
constexpr int longStringLength = 1073741823;
constexpr int longBlobLength = 2147483647;
constexpr int numericLength = 19;

// ---------------------------------------------------------------- decoding

// A view of the bytes (no copy): valid while they are.
QByteArray withoutUtf8Bom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3) : bytes;
}

QString declaredEncoding(const QByteArray &bytes)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*?encoding\s*=\s*["']([^"']+)["'])"));
    return declaration.match(QString::fromLatin1(withoutUtf8Bom(bytes).left(256))).captured(1);
}

// How a document's bytes are fed to the XML reader. Older files are in the Chinese code page:
// declared so, or recognisable by not being UTF-8. Other declared encodings are the reader's.
enum class Encoding { Utf8, Utf16, Gbk, Declared };

Encoding encodingOf(const QByteArray &bytes)
{
    static const QStringList gbkNames{QStringLiteral("GB2312"), QStringLiteral("GBK"),
                                      QStringLiteral("GB18030"), QStringLiteral("CP936")};
    const QString encoding = declaredEncoding(bytes);
    if (gbkNames.contains(encoding, Qt::CaseInsensitive))
        return Encoding::Gbk;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return Encoding::Utf16;
    if (!encoding.isEmpty() && encoding.compare(u"UTF-8", Qt::CaseInsensitive) != 0)
        return Encoding::Declared;
    return text::isValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Gbk;
}

// ---------------------------------------------------------------- values

QString nonNullString(QStringView text)
{
    // An empty attribute is an empty string, which must stay distinct from a null cell.
    QString value = text.toString();
    return value.isNull() ? QStringLiteral("") : value;
}

std::optional<QVariant> parseInteger(QStringView text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional<QVariant>(value) : std::nullopt;
}

std::optional<QVariant> parseNumber(QStringView text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && qIsFinite(value) ? std::optional<QVariant>(value) : std::nullopt;
}

std::optional<QVariant> parseBoolean(QStringView text)
{
    if (text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0)
        return QVariant(true);
    if (text == u"0" || text.compare(u"false", Qt::CaseInsensitive) == 0)
        return QVariant(false);
    return std::nullopt;
}

// ISO date, optionally with time and fraction (kept to the millisecond). A zone suffix is
// ignored: values are the local wall-clock time they were saved with.
std::optional<QVariant> parseDateTime(QStringView text)
{
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?(?:Z|[+-]\d{2}:?\d{2})?$)"));
    const QRegularExpressionMatch match = iso.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto part = [&match](int index) { return match.capturedView(index).toInt(); };
    const int msecs = match.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QDate date(part(1), part(2), part(3));
    const QTime time(part(4), part(5), part(6), msecs);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QVariant(QDateTime(date, time));
}

std::optional<QVariant> parseBinary(QStringView text, bool hex)
{
    QByteArray digits = text.toLatin1();
    digits.removeIf([](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
    if (hex) {
        const bool wellFormed = digits.size() % 2 == 0
            && std::all_of(digits.cbegin(), digits.cend(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        return wellFormed ? std::optional<QVariant>(QByteArray::fromHex(digits)) : std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(digits, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional<QVariant>(*decoded) : std::nullopt;
}

std::optional<QVariant> parseValue(const AdoType &type, QStringView text)
{
    switch (type.kind) {
    case FieldKind::String:
        return QVariant(nonNullString(text));
    case FieldKind::Integer:
        return parseInteger(text);
    case FieldKind::Float:
    case FieldKind::Numeric:
        return parseNumber(text);
    case FieldKind::Boolean:
        return parseBoolean(text);
    case FieldKind::DateTime:
        return parseDateTime(text);
    case FieldKind::Blob:
        return parseBinary(text, type.name == u"bin.hex");
    }
    return std::nullopt;
}

// Digits with an optional minus and, for fractions, one decimal point between digits: the form
// numbers are written in, read without the general number parser (both give the nearest value).
// False, `cell` untouched, for any other form.
bool plainNumber(FieldKind kind, QByteArrayView text, QVariant &cell)
{
    constexpr qsizetype longest = 18; // fits a qlonglong, far from a double's limits
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *const digits = begin + (text.startsWith('-') ? 1 : 0);
    const char *const dot = std::find(digits, end, '.');
    const auto allDigits = [](const char *from, const char *to) {
        return from < to && std::all_of(from, to, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (text.size() > longest || !allDigits(digits, dot) || (dot != end && !allDigits(dot + 1, end)))
        return false;
    if (kind == FieldKind::Integer) {
        qlonglong value = 0;
        if (dot != end || std::from_chars(begin, end, value).ptr != end)
            return false;
        cell = QVariant(value);
        return true;
    }
    double value = 0;
    if (std::from_chars(begin, end, value).ptr != end)
        return false;
    cell = QVariant(value);
    return true;
}

// A value met by the plain row scan into `cell`, read as parseValue() reads the XML reader's text.
bool plainValue(const AdoType &type, QByteArrayView utf8, QVariant &cell)
{
    if (type.kind == FieldKind::String) {
        cell = QVariant(utf8.isEmpty() ? QStringLiteral("") : QString::fromUtf8(utf8));
        return true;
    }
    const bool number = type.kind == FieldKind::Integer || type.kind == FieldKind::Float || type.kind == FieldKind::Numeric;
    if (number && plainNumber(type.kind, utf8, cell))
        return true;
    constexpr qsizetype shortText = 64; // numbers, dates and flags: widened on the stack
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::optional<QVariant> parsed;
    if (utf8.size() > shortText || !ascii) {
        parsed = parseValue(type, QString::fromUtf8(utf8));
    } else {
        char16_t wide[shortText];
        std::copy(utf8.begin(), utf8.end(), wide);
        parsed = parseValue(type, QStringView(wide, utf8.size()));
    }
    if (!parsed)
        return false;
    cell = std::move(*parsed);
    return true;
}

// Rounds plain decimal text half away from zero to `scale` fraction digits.
QString roundedDecimal(const QString &plain, int scale)
{
    const qsizetype dot = plain.indexOf(u'.');
    if (dot < 0 || plain.size() - dot - 1 <= scale)
        return plain;
    const bool roundUp = plain.at(dot + 1 + scale) >= u'5';
    QString kept = plain.left(scale == 0 ? dot : dot + 1 + scale);
    if (!roundUp)
        return kept;
    for (qsizetype i = kept.size() - 1; i >= 0; --i) {
        const QChar digit = kept.at(i);
        if (digit == u'.')
            continue;
        if (digit == u'-')
            return kept.insert(i + 1, u'1');
        if (digit != u'9') {
            kept[i] = QChar(digit.unicode() + 1);
            return kept;
        }
        kept[i] = u'0';
    }
    return kept.prepend(u'1');
}

QString withoutTrailingZeros(QString text)
{
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text == u"-0" ? QStringLiteral("0") : text;
}

// Plain notation (no exponent) from the shortest digits that read back as the same double,
// so binary noise such as 0.30000000000000004 disappears once a scale is given.
QString decimalText(double value, int scale)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (scale >= 0)
        text = roundedDecimal(text, scale);
    return withoutTrailingZeros(text);
}

std::optional<QString> valueText(const RecordField &field, const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    switch (field.kind) {
    case FieldKind::String:
        return value.toString();
    case FieldKind::Integer:
        return QString::number(value.toLongLong());
    case FieldKind::Float:
    case FieldKind::Numeric: {
        const double number = value.toDouble();
        if (!qIsFinite(number))
            return std::nullopt;
        const bool hasScale = field.kind == FieldKind::Numeric && field.precision > 0;
        return decimalText(number, hasScale ? field.scale : -1);
    }
    case FieldKind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::DateTime: {
        const QDateTime time = value.toDateTime();
        if (!time.isValid())
            return std::nullopt;
        return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    }
    case FieldKind::Blob:
        return QString::fromLatin1(value.toByteArray().toBase64());
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- reading

// Type facets of a column from s:AttributeType and its s:datatype child.
struct TypeFacets {
    QString type;
    QString dbType;
    int maxLength = 0;
    int precision = 0;
    std::optional<int> scale;
    bool isLong = false;
    bool notNull = false;

    void merge(const QXmlStreamAttributes &attributes)
    {
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QStringView name = attribute.name();
            const QStringView value = attribute.value();
            if (attribute.namespaceUri() == typeNs) {
                if (name == u"type")
                    type = value.toString();
                else if (name == u"maxLength")
                    maxLength = value.toInt();
            } else if (attribute.namespaceUri() == rowsetNs) {
                if (name == u"dbtype")
                    dbType = value.toString();
                else if (name == u"precision")
                    precision = value.toInt();
                else if (name == u"scale")
                    scale = value.toInt();
                else if (name == u"long")
                    isLong = value == u"true";
                else if (name == u"maybenull" || name == u"nullable")
                    notNull = notNull || value == u"false";
            }
        }
    }

    RecordField field(const QString &name) const
    {
        const AdoType &adoType = typeNamed(type);
        RecordField field{name, adoType.kind};
        field.nullable = !notNull;
        switch (adoType.kind) {
        case FieldKind::String:
        case FieldKind::Blob:
            field.width = isLong ? 0 : maxLength;
            break;
        case FieldKind::Integer:
        case FieldKind::Float:
            field.width = adoType.size;
            break;
        case FieldKind::Numeric:
            field.precision = precision;
            field.scale = scale.value_or(dbType.compare(u"currency", Qt::CaseInsensitive) == 0 ? 4 : 0);
            break;
        default:
            break;
        }
        return field;
    }
};

// A name the plain row scan may meet as it stands: one the XML reader takes for an attribute
// name without a prefix.
bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name.contains(u':'))
        return false;
    QXmlStreamReader probe(QStringLiteral("<a ") + name + QStringLiteral("='1'/>"));
    return probe.readNextStartElement() && !probe.hasError() && probe.attributes().size() == 1
        && probe.attributes().first().name() == name;
}

// The byte offset in UTF-8 text of a position counted in UTF-16 units; -1 past the end.
qsizetype byteOffset(QByteArrayView utf8, qint64 units)
{
    qint64 counted = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if ((byte & 0xC0) == 0x80)
            continue;
        if (counted == units)
            return i;
        counted += byte >= 0xF0 ? 2 : 1;
    }
    return counted == units ? utf8.size() : -1;
}

// What the plain row scan needs of the first data section.
struct PlainColumn {
    QByteArray name; // as rows use it
    int field;
    const AdoType *type;
};
struct DataStart {
    qsizetype offset; // bytes, just past the data element's start tag
    QByteArray rowTag;
    QByteArray endTag; // the data element's name
    QList<PlainColumn> columns; // in field order
    QList<RecordField> fields;
};

class Reader {
public:
    Reader(const QByteArray &bytes, Encoding encoding)
    {
        if (encoding == Encoding::Gbk) {
            const QString text = text::fromGbk(withoutUtf8Bom(bytes)); // decoded text: the declaration is ignored
            if (withinAttributeLimit(text))
                xml.addData(text);
        } else if (encoding == Encoding::Utf16) {
            QStringDecoder utf16(bytes.startsWith("\xFF") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
            if (withinAttributeLimit(QString(utf16.decode(bytes))))
                xml.addData(bytes);
        } else if (withinAttributeLimit(bytes)) {
            xml.addData(bytes);
        }
    }

    bool read(RecordSet &out, QString *error)
    {
        if (xml.readNextStartElement())
            readDocumentElement();
        while (!xml.atEnd())
            xml.readNext(); // reports truncation and anything after the document element
        const QString problem = this->problem();
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
        out = std::move(set);
        return true;
    }

    // The rows read count on from those of another reading of the same file.
    void countOnFrom(const ImportBound &counted) { bound = counted; }

    // Reads up to the start of the first data section as read() does. Nothing where the text is
    // faulty there or its rows are not for the plain scan.
    std::optional<DataStart> readToData(QByteArrayView utf8)
    {
        if (!m_refusal.isEmpty() || !xml.readNextStartElement())
            return std::nullopt;
        const QXmlStreamNamespaceDeclarations outer = xml.namespaceDeclarations();
        while (xml.readNextStartElement()) {
            if (at(schemaNs, u"Schema"))
                readSchema();
            else if (at(rowsetNs, u"data"))
                return dataStart(outer, utf8);
            else
                xml.skipCurrentElement();
        }
        return std::nullopt;
    }

private:
    QString problem() const
    {
        if (!m_refusal.isEmpty())
            return m_refusal;
        if (xml.hasError())
            return QStringLiteral("line %1, column %2: %3").arg(xml.lineNumber()).arg(xml.columnNumber()).arg(xml.errorString());
        if (set.fields.isEmpty())
            return QStringLiteral("no rowset schema (s:Schema declaring the fields) found");
        return {};
    }

    struct Column {
        int field;
        const AdoType *type;
    };

    // Rows naming fields beyond the declared ones are refused before the XML reader sees
    // them: it checks a tag's attributes pairwise for duplicates, so 100,000 of them would
    // take it seconds. The allowance covers the rs: attributes of rows and the schema's tags.
    template<typename Text>
    bool withinAttributeLimit(const Text &text)
    {
        constexpr int allowance = 32;
        int declared = 0;
        XmlAttributeLimit limit([&declared](const QString &tag) {
            if (tag == u"AttributeType" || tag.endsWith(u":AttributeType"))
                ++declared;
            return declared + allowance;
        });
        if (limit.scan(text))
            return true;
        m_refusal = QStringLiteral("line %1: element %2 carries more than %3 attributes, more than its %4 declared fields allow")
                        .arg(limit.line()).arg(limit.tagName()).arg(limit.limit()).arg(declared);
        return false;
    }

    bool at(const QString &ns, QStringView name) const
    {
        return xml.namespaceUri() == ns && xml.name() == name;
    }
    bool atRow() const { return at(rowNs, rowName); }
    QList<QVariant> nullRow() const { return QList<QVariant>(set.fields.size()); }

    void readDocumentElement()
    {
        while (xml.readNextStartElement()) {
            if (at(schemaNs, u"Schema"))
                readSchema();
            else if (at(rowsetNs, u"data"))
                readData();
            else
                xml.skipCurrentElement();
        }
    }

    void readSchema()
    {
        while (xml.readNextStartElement()) {
            if (at(schemaNs, u"ElementType") && set.fields.isEmpty())
                readElementType();
            else
                xml.skipCurrentElement();
        }
    }

    void readElementType()
    {
        const QStringView name = xml.attributes().value(QLatin1StringView("name"));
        if (!name.isEmpty())
            rowName = name.toString();
        while (xml.readNextStartElement()) {
            if (at(schemaNs, u"AttributeType"))
                readAttributeType();
            else
                xml.skipCurrentElement(); // s:extends
        }
    }

    void readAttributeType()
    {
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString attributeName = attributes.value(QLatin1StringView("name")).toString();
        if (attributeName.isEmpty()) {
            xml.raiseError(QStringLiteral("s:AttributeType without a name"));
            return;
        }
        TypeFacets facets;
        facets.merge(attributes);
        while (xml.readNextStartElement()) {
            if (at(schemaNs, u"datatype"))
                facets.merge(xml.attributes());
            xml.skipCurrentElement();
        }
        const QString displayName = attributes.value(rowsetNs, QLatin1StringView("name")).toString();
        columns.insert(attributeName, Column{int(set.fields.size()), &typeNamed(facets.type)});
        set.fields.append(facets.field(displayName.isEmpty() ? attributeName : displayName));
    }

    void readData()
    {
        if (set.fields.isEmpty()) {
            xml.raiseError(QStringLiteral("rowset data without a schema before it"));
            return;
        }
        while (xml.readNextStartElement()) {
            if (atRow())
                keep(readRow(nullRow()));
            else if (at(rowsetNs, u"insert"))
                readChildRows(nullRow(), [this](QList<QVariant> &&row) { keep(std::move(row)); });
            else if (at(rowsetNs, u"update"))
                readUpdate();
            else
                xml.skipCurrentElement(); // rs:delete: rows that are gone
        }
    }

    // The original row comes first; the current row then lists only the changed fields.
    void readUpdate()
    {
        QList<QVariant> row = nullRow();
        bool seen = false;
        while (xml.readNextStartElement()) {
            if (at(rowsetNs, u"original")) {
                readChildRows(row, [&](QList<QVariant> &&original) {
                    row = std::move(original);
                    seen = true;
                });
            } else if (atRow()) {
                row = readRow(row);
                seen = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        if (seen)
            keep(std::move(row));
    }

    // Each row of the element, over `base`, handed to `take`.
    void readChildRows(const QList<QVariant> &base, const std::function<void(QList<QVariant> &&)> &take)
    {
        while (xml.readNextStartElement()) {
            if (atRow())
                take(readRow(base));
            else
                xml.skipCurrentElement();
        }
    }

    // A row of the recordset, within the bound of an import; past it the reading stops.
    void keep(QList<QVariant> &&row)
    {
        if (!m_refusal.isEmpty())
            return;
        if (bound.admit(row, &m_refusal))
            set.rows.append(std::move(row));
        else
            xml.raiseError(m_refusal);
    }

    ImportBound bound;

    // The row's attributes over `row`; rs:forcenull lists fields an update set to null.
    QList<QVariant> readRow(QList<QVariant> row)
    {
        QStringList forcedNull;
        for (const QXmlStreamAttribute &attribute : xml.attributes()) {
            if (attribute.namespaceUri() == rowsetNs && attribute.name() == u"forcenull")
                forcedNull = attribute.value().toString().split(u' ', Qt::SkipEmptyParts);
            if (!attribute.namespaceUri().isEmpty())
                continue;
            const auto column = columns.constFind(attribute.name().toString());
            if (column == columns.cend())
                continue; // undeclared attributes are ignored, as the format prescribes
            const std::optional<QVariant> value = parseValue(*column->type, attribute.value());
            if (!value) {
                xml.raiseError(QStringLiteral("field '%1' holds a malformed %2 value")
                                   .arg(attribute.name(), column->type->name));
                return row;
            }
            row[column->field] = *value;
        }
        for (const QString &name : std::as_const(forcedNull)) {
            const auto column = columns.constFind(name);
            if (column != columns.cend())
                row[column->field] = QVariant();
        }
        xml.skipCurrentElement();
        return row;
    }

    std::optional<DataStart> dataStart(const QXmlStreamNamespaceDeclarations &outer, QByteArrayView utf8)
    {
        const std::optional<QString> prefix = rowPrefix(outer);
        const qsizetype offset = byteOffset(utf8, xml.characterOffset());
        if (xml.hasError() || set.fields.isEmpty() || !prefix || !isPlainName(rowName) || offset < 2
            || utf8[offset - 1] != '>' || utf8[offset - 2] == '/' || utf8.first(offset).contains("<!DOCTYPE"))
            return std::nullopt;
        DataStart start{offset, (prefix->isEmpty() ? rowName : *prefix + u':' + rowName).toUtf8(),
                        xml.qualifiedName().toUtf8(), {}, set.fields};
        for (auto column = columns.cbegin(); column != columns.cend(); ++column)
            if (isPlainName(column.key()))
                start.columns.append({column.key().toUtf8(), column->field, column->type});
        std::sort(start.columns.begin(), start.columns.end(),
                  [](const PlainColumn &a, const PlainColumn &b) { return a.field < b.field; });
        return start;
    }

    // The prefix of the rows' namespace at the data element ("" for the default namespace).
    std::optional<QString> rowPrefix(const QXmlStreamNamespaceDeclarations &outer) const
    {
        const QXmlStreamNamespaceDeclarations inner = xml.namespaceDeclarations();
        for (const QXmlStreamNamespaceDeclaration &declaration : inner)
            if (declaration.namespaceUri() == rowNs)
                return declaration.prefix().toString();
        for (const QXmlStreamNamespaceDeclaration &declaration : outer) {
            const auto redeclared = [&declaration](const QXmlStreamNamespaceDeclaration &other) {
                return other.prefix() == declaration.prefix();
            };
            if (declaration.namespaceUri() == rowNs && std::none_of(inner.cbegin(), inner.cend(), redeclared))
                return declaration.prefix().toString();
        }
        return std::nullopt;
    }

    QXmlStreamReader xml;
    RecordSet set;
    QHash<QString, Column> columns; // by the name rows use
    QString rowName = QStringLiteral("row");
    QString m_refusal;
};

// ---------------------------------------------------------------- writing

bool isXmlName(const QString &name)
{
    if (name.isEmpty() || !(name.front().isLetter() || name.front() == u'_'))
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.';
    });
}

// Names rows use for the fields. A field name that is no XML name (spaces, brackets ...)
// gets an alias, and the real name goes into rs:name.
QStringList attributeNames(const QList<RecordField> &fields)
{
    QStringList names;
    for (const RecordField &field : fields)
        names.append(isXmlName(field.name) ? field.name : QString());
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!names.at(i).isEmpty())
            continue;
        QString alias = QStringLiteral("c%1").arg(i + 1);
        while (names.contains(alias))
            alias += u'_';
        names[i] = alias;
    }
    return names;
}

void writeDatatype(QXmlStreamWriter &xml, const RecordField &field)
{
    const auto dt = [&xml](const char *name, const QString &value) {
        xml.writeAttribute(typeNs, QLatin1StringView(name), value);
    };
    const auto rs = [&xml](const char *name, const QString &value) {
        xml.writeAttribute(rowsetNs, QLatin1StringView(name), value);
    };
    const QString yes = QStringLiteral("true");
    xml.writeEmptyElement(schemaNs, QStringLiteral("datatype"));
    dt("type", typeFor(field).name.toString());
    switch (field.kind) {
    case FieldKind::String:
    case FieldKind::Blob: {
        const int unbounded = field.kind == FieldKind::String ? longStringLength : longBlobLength;
        dt("maxLength", QString::number(field.width > 0 ? field.width : unbounded));
        if (field.width <= 0)
            rs("long", yes);
        break;
    }
    case FieldKind::Integer:
    case FieldKind::Float:
        dt("maxLength", QString::number(typeFor(field).size));
        rs("fixedlength", yes);
        break;
    case FieldKind::Numeric:
        rs("dbtype", QStringLiteral("numeric"));
        dt("maxLength", QString::number(numericLength));
        if (field.precision > 0) {
            rs("scale", QString::number(field.scale));
            rs("precision", QString::number(field.precision));
        }
        rs("fixedlength", yes);
        break;
    case FieldKind::Boolean:
        dt("maxLength", QStringLiteral("2"));
        rs("fixedlength", yes);
        break;
    case FieldKind::DateTime:
        rs("dbtype", QStringLiteral("timestamp"));
        dt("maxLength", QStringLiteral("16"));
        rs("scale", QStringLiteral("0"));
        rs("precision", QStringLiteral("19"));
        rs("fixedlength", yes);
        break;
    }
    if (!field.nullable)
        rs("maybenull", QStringLiteral("false"));
}

void writeSchema(QXmlStreamWriter &xml, const QList<RecordField> &fields, const QStringList &names)
{
    xml.writeStartElement(schemaNs, QStringLiteral("Schema"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    xml.writeStartElement(schemaNs, QStringLiteral("ElementType"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    xml.writeAttribute(rowsetNs, QStringLiteral("updatable"), QStringLiteral("true"));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const RecordField &field = fields.at(i);
        xml.writeStartElement(schemaNs, QStringLiteral("AttributeType"));
        xml.writeAttribute(QStringLiteral("name"), names.at(i));
        if (names.at(i) != field.name)
            xml.writeAttribute(rowsetNs, QStringLiteral("name"), field.name);
        xml.writeAttribute(rowsetNs, QStringLiteral("number"), QString::number(i + 1));
        if (field.nullable)
            xml.writeAttribute(rowsetNs, QStringLiteral("nullable"), QStringLiteral("true"));
        xml.writeAttribute(rowsetNs, QStringLiteral("writeunknown"), QStringLiteral("true"));
        writeDatatype(xml, field);
        xml.writeEndElement();
    }
    xml.writeEmptyElement(schemaNs, QStringLiteral("extends"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    xml.writeEndElement(); // ElementType
    xml.writeEndElement(); // Schema
}

void writeRows(QXmlStreamWriter &xml, const RecordSet &set, const QStringList &names)
{
    xml.writeStartElement(rowsetNs, QStringLiteral("data"));
    for (const QList<QVariant> &row : set.rows) {
        xml.writeEmptyElement(rowNs, QStringLiteral("row"));
        for (qsizetype i = 0; i < set.fields.size(); ++i) {
            if (const std::optional<QString> text = valueText(set.fields.at(i), row.value(i)))
                xml.writeAttribute(names.at(i), *text);
        }
    }
    xml.writeEndElement();
}

// The rows of the first data section as the plain scan reads them; the offset of the section's
// end tag, or -1 where the scan gave up (with the refusal set when the rows passed the bound).
qsizetype scanPlainRows(QByteArrayView utf8, const DataStart &start, QList<QList<QVariant>> &rows, ImportBound &bound,
                        QString *refusal)
{
    QList<QVariant> row;
    std::vector<char> seen(size_t(start.columns.size()));
    qsizetype next = 0; // rows name the fields in order as a rule
    const auto columnNamed = [&](QByteArrayView name) -> qsizetype {
        for (qsizetype i = 0; i < start.columns.size(); ++i) {
            const qsizetype c = (next + i) % start.columns.size();
            if (start.columns[c].name == name)
                return c;
        }
        return -1;
    };
    PlainXmlRows scanner(utf8, start.rowTag, start.endTag);
    return scanner.scan(
        start.offset,
        [&] {
            row = QList<QVariant>(start.fields.size());
            std::fill(seen.begin(), seen.end(), false);
            next = 0;
            return true;
        },
        [&](QByteArrayView name, QByteArrayView value) {
            const qsizetype c = start.columns.isEmpty() ? -1 : columnNamed(name);
            if (c < 0 || seen[size_t(c)])
                return false; // other attributes and repeated ones are the XML reader's
            if (!plainValue(*start.columns[c].type, value, row[start.columns[c].field]))
                return false;
            seen[size_t(c)] = true;
            next = c + 1;
            return true;
        },
        [&] {
            if (!bound.admit(row, refusal))
                return false;
            rows.append(std::move(row));
            return true;
        });
}

// The rows of the first data section by the plain scan, the rest of the document by the XML
// reader with those rows taken out. False where the rows are not plain or the document is faulty:
// the XML reader then reads it whole; false with the refusal set where the rows pass the bound.
bool readWithPlainRows(const QByteArray &utf8, RecordSet &out, QString *refusal)
{
    // The head reader gets the text up to the end of the first tag named "…:data" (so its
    // attribute check runs over that part alone); where that tag is not the data section's,
    // the head is cut short and the whole document goes to the XML reader.
    constexpr QByteArrayView dataName(":data");
    qsizetype dataTag = utf8.indexOf(dataName);
    while (dataTag >= 0 && dataTag + dataName.size() < utf8.size() && !QByteArrayView(" \t\r\n>").contains(utf8[dataTag + dataName.size()]))
        dataTag = utf8.indexOf(dataName, dataTag + 1); // "s:datatype" ...
    const qsizetype headEnd = dataTag < 0 ? -1 : utf8.indexOf('>', dataTag);
    if (headEnd < 0)
        return false;
    Reader head(QByteArray::fromRawData(utf8.constData(), headEnd + 1), Encoding::Utf8);
    const std::optional<DataStart> start = head.readToData(utf8);
    if (!start)
        return false;
    QList<QList<QVariant>> rows;
    ImportBound bound;
    const qsizetype end = scanPlainRows(utf8, *start, rows, bound, refusal);
    if (end < 0)
        return false;
    // A fault in the rest goes to the XML reader with the whole document, for its message.
    const QByteArray withoutRows = utf8.first(start->offset) + QByteArrayView(utf8).sliced(end);
    RecordSet rest;
    Reader restReader(withoutRows, Encoding::Utf8);
    restReader.countOnFrom(bound); // the other sections' rows count on from the scanned ones
    if (!restReader.read(rest, refusal) || rest.fields != start->fields) {
        if (!refusal->startsWith(beyondImportRange({})))
            refusal->clear();
        return false;
    }
    rows.append(std::move(rest.rows));
    rest.rows = std::move(rows);
    out = std::move(rest);
    return true;
}

} // namespace

Result<RecordSet> readAdoXml(const QByteArray &bytes)
{
    return detail::resultOf<RecordSet>([&bytes](RecordSet &out, QString *error) {
        const Encoding encoding = encodingOf(bytes);
        QString refusal;
        if (encoding == Encoding::Utf8 && readWithPlainRows(withoutUtf8Bom(bytes), out, &refusal))
            return true;
        if (!refusal.isEmpty()) {
            *error = refusal;
            return false;
        }
        // Other encodings are decoded whole before they are read.
        if (encoding != Encoding::Utf8 && bytes.size() > maxImportValueBytes) {
            *error = beyondImportRange(QStringLiteral("文件大于%1MB").arg(maxImportValueBytes >> 20));
            return false;
        }
        return Reader(bytes, encoding).read(out, error);
    });
}

Result<RecordSet> readAdoXmlFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    // Mapped rather than read: the file's bytes take no memory of the program beside its rows.
    const qint64 size = file.size();
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    Result<RecordSet> read = readAdoXml(mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size) : file.readAll());
    if (!read)
        return Outcome::failure(QStringLiteral("%1: %2").arg(path, read.message()));
    return read;
}

QByteArray writeAdoXml(const RecordSet &set)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // tabs, like ADO
    xml.writeNamespace(schemaNs, QStringLiteral("s"));
    xml.writeNamespace(typeNs, QStringLiteral("dt"));
    xml.writeNamespace(rowsetNs, QStringLiteral("rs"));
    xml.writeNamespace(rowNs, QStringLiteral("z"));
    xml.writeStartElement(QStringLiteral("xml"));
    const QStringList names = attributeNames(set.fields);
    writeSchema(xml, set.fields, names);
    writeRows(xml, set, names);
    xml.writeEndElement();
    bytes.append('\n');
    if (bytes.startsWith('\n'))
        bytes.remove(0, 1); // auto-formatting starts with a line break where no declaration is written
    return bytes;
}

Outcome writeAdoXmlFile(const QString &path, const RecordSet &set)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(writeAdoXml(set)) >= 0 && file.commit())
        return {};
    return Outcome::failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace files
