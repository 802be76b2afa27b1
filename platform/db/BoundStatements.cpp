#include "platform/db/BoundStatements.h"
#include "platform/db/Connection.h"
#include "platform/db/DeferredWrites.h"
#include "platform/loader/Libpq.h"

#include <QLocale>
#include <QSqlField>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <sqlite3.h>
#include <vector>

namespace db {
namespace {

constexpr int MaxStatements = 256;

// "?" markers as "$1", "$2" ... for the server kind; quoted runs are left alone.
QString numberedMarkers(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out;
}

bool isInteger(int type)
{
    switch (type) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isDouble(int type)
{
    return type == QMetaType::Double || type == QMetaType::Float;
}

// The value as written: dates and flags converted into spare, anything else as it is.
const QVariant &storedForm(const QVariant &value, QVariant &spare)
{
    switch (value.typeId()) {
    case QMetaType::QDate: case QMetaType::QDateTime: case QMetaType::Bool:
        return spare = Connection::toStored(value);
    default:
        return value;
    }
}

QVariant sqliteColumn(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
    case SQLITE_NULL: return {};
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                 sqlite3_column_bytes(statement, column));
    }
}

// Binds the values to the statement's markers and keeps the texts bound without a copy until the
// bindings are cleared after the step. A batch binds row after row, so a value costs no more than
// its bind: its type is read once, a number is bound from its storage, and the texts' UTF-8 goes
// into one buffer sized before the first is written (no pointer into it moves), on the stack for
// the usual few short values, instead of an allocation per text.
class SqliteBindings {
public:
    SqliteBindings(sqlite3_stmt *statement, const QVariantList &values)
    {
        QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        qsizetype room = 0;
        for (const QVariant &value : values)
            if (value.typeId() == QMetaType::QString)
                room += utf8.requiredSpace(static_cast<const QString *>(value.constData())->size());
        m_utf8.resize(room);
        char *free = m_utf8.data();
        QVariant spare;
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = storedForm(values[i], spare);
            const int type = value.typeId(), at = i + 1;
            if (value.isNull()) {
                sqlite3_bind_null(statement, at);
            } else if (type == QMetaType::Double) {
                sqlite3_bind_double(statement, at, *static_cast<const double *>(value.constData()));
            } else if (isInteger(type)) {
                sqlite3_bind_int64(statement, at, value.toLongLong());
            } else if (isDouble(type)) {
                sqlite3_bind_double(statement, at, value.toDouble());
            } else if (type == QMetaType::QByteArray) {
                const QByteArray bytes = value.toByteArray();
                sqlite3_bind_blob(statement, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            } else if (type == QMetaType::QString && &value != &spare) { // room was made for these
                char *text = free;
                free = utf8.appendToBuffer(free, *static_cast<const QString *>(value.constData()));
                sqlite3_bind_text(statement, at, text, int(free - text), SQLITE_STATIC);
            } else {
                const QByteArray &text = m_others.emplace_back(value.toString().toUtf8());
                sqlite3_bind_text(statement, at, text.constData(), int(text.size()), SQLITE_STATIC);
            }
        }
    }

private:
    QVarLengthArray<char, 1024> m_utf8;
    std::list<QByteArray> m_others; // texts of other values (a stored date): their places never move
};

QString utf16Text(const void *text)
{
    return QString(static_cast<const QChar *>(text));
}

// The type Qt's SQLite driver gives a declared column type.
QMetaType::Type driverType(const QString &declared)
{
    const QString type = declared.toLower();
    if (type == QLatin1String("integer") || type == QLatin1String("int"))
        return QMetaType::Int;
    if (type == QLatin1String("double") || type == QLatin1String("float") || type == QLatin1String("real")
        || type.startsWith(QLatin1String("numeric")))
        return QMetaType::Double;
    if (type == QLatin1String("blob"))
        return QMetaType::QByteArray;
    if (type == QLatin1String("boolean") || type == QLatin1String("bool"))
        return QMetaType::Bool;
    return QMetaType::QString;
}

// A result column as Qt's SQLite driver describes it: a computed column takes the type of its
// value in the first row, none when there is no row.
QSqlField driverField(sqlite3_stmt *statement, int column, bool hasRow)
{
    const QString declared = utf16Text(sqlite3_column_decltype16(statement, column));
    QMetaType::Type type = QMetaType::UnknownType;
    if (!declared.isEmpty()) {
        type = driverType(declared);
    } else if (hasRow) {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: type = QMetaType::Int; break;
        case SQLITE_FLOAT: type = QMetaType::Double; break;
        case SQLITE_BLOB: type = QMetaType::QByteArray; break;
        case SQLITE_TEXT: type = QMetaType::QString; break;
        default: break;
        }
    }
    return QSqlField(utf16Text(sqlite3_column_name16(statement, column)).remove(QLatin1Char('"')), QMetaType(type));
}

// A value as Qt's SQLite driver gives it (a null is a null text). Read through the column's value
// object: each sqlite3_column_* call takes the connection's mutex, the value's readers do not (a
// connection serves one thread).
QVariant driverValue(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_value_int64(value));
    case SQLITE_FLOAT: return sqlite3_value_double(value);
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
    default: // from the stored UTF-8 at once: sqlite3's own UTF-16 form would be a second copy
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
    }
}

// The last few distinct values of a column by their bytes. Values repeat from row to row or
// alternate among a few (a state, a department, a voucher word, a date, a unit), and making one
// costs an allocation, its decoding or parsing and later its release: a column gives a value it
// made again, shared, for the same bytes. A column whose values kept being new (a key, an amount)
// is read without the comparison from then on.
class RecentValues {
public:
    template <typename Make>
    QVariant value(const char *text, size_t length, Make make)
    {
        if (m_newInARow >= GiveUpAfter)
            return make();
        for (Slot &slot : m_slots)
            if (slot.known && slot.text.size() == length && std::memcmp(slot.text.data(), text, length) == 0) {
                m_newInARow = 0;
                return slot.value;
            }
        ++m_newInARow;
        Slot &slot = m_slots[m_next];
        m_next = (m_next + 1) % m_slots.size();
        slot.text.assign(text, length);
        slot.value = make();
        slot.known = true;
        return slot.value;
    }

private:
    static constexpr int GiveUpAfter = 32;
    struct Slot {
        std::string text; // the value's bytes; the storage is reused by the next value in the slot
        QVariant value;
        bool known = false;
    };
    std::array<Slot, 4> m_slots;
    size_t m_next = 0;
    int m_newInARow = 0;
};

// A select's columns read as driverValue reads them, texts through the column's recent values.
class SqliteColumns {
public:
    SqliteColumns(sqlite3_stmt *statement, int count) : m_statement(statement), m_columns(size_t(count)) {}
    int count() const { return int(m_columns.size()); }
    QVariant value(int column)
    {
        sqlite3_value *value = sqlite3_column_value(m_statement, column);
        if (sqlite3_value_type(value) != SQLITE_TEXT)
            return driverValue(value);
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        const size_t length = size_t(sqlite3_value_bytes(value));
        return m_columns[size_t(column)].value(text, length, [&] { return QString::fromUtf8(text, qsizetype(length)); });
    }

private:
    sqlite3_stmt *m_statement;
    std::vector<RecentValues> m_columns;
};

// The next row of rows, its values made by read(column) where they stay: a value returned and
// then moved into place costs a round trip through the stack for every value read.
template <typename Read>
void appendRow(std::vector<QList<QVariant>> &rows, int columns, Read read)
{
    QVariant *value = rows.emplace_back(columns).data();
    for (int i = 0; i < columns; ++i) {
        value[i].~QVariant(); // a default value: nothing to release
        ::new (static_cast<void *>(value + i)) QVariant(read(i));
    }
}

class SqliteRow final : public BoundRow {
public:
    explicit SqliteRow(sqlite3_stmt *statement) : m_statement(statement) {}
    QString text(int column) const override
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column)),
                                 sqlite3_column_bytes(m_statement, column));
    }
    double number(int column) const override { return sqlite3_column_double(m_statement, column); }

private:
    sqlite3_stmt *m_statement;
};

// The row a statement stands on, as Qt's SQLite driver gives it.
class SqliteDriverRow final : public Row {
public:
    explicit SqliteDriverRow(sqlite3_stmt *statement) : m_statement(statement), m_columns(statement, sqlite3_column_count(statement)) {}
    QVariant value(int column) const override
    {
        return column >= 0 && column < m_columns.count() ? m_columns.value(column)
                                                         : driverValue(sqlite3_column_value(m_statement, column));
    }
    QVariant value(const QString &name) const override
    {
        for (int i = 0, columns = sqlite3_column_count(m_statement); i < columns; ++i)
            if (name.compare(utf16Text(sqlite3_column_name16(m_statement, i)).remove(QLatin1Char('"')), Qt::CaseInsensitive) == 0)
                return value(i);
        return {};
    }
    QSqlRecord record() const override
    {
        QSqlRecord fields;
        for (int i = 0, columns = sqlite3_column_count(m_statement); i < columns; ++i)
            fields.append(driverField(m_statement, i, true));
        return fields;
    }

private:
    sqlite3_stmt *m_statement;
    mutable SqliteColumns m_columns;
};

// Column types of the server kind (pg_type oids) that Qt's driver reads as other than text.
enum ServerType : Oid {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, RegprocOid = 24, OidOid = 26,
    XidOid = 28, CidOid = 29, Float4Oid = 700, Float8Oid = 701, AbstimeOid = 702, ReltimeOid = 703,
    DateOid = 1082, TimeOid = 1083, TimestampOid = 1114, TimestampTzOid = 1184, TimeTzOid = 1266,
    BitOid = 1560, VarbitOid = 1562, NumericOid = 1700,
};

// The type Qt's server driver gives a column type.
QMetaType::Type serverType(Oid type)
{
    switch (type) {
    case BoolOid: return QMetaType::Bool;
    case Int8Oid: return QMetaType::LongLong;
    case Int2Oid: case Int4Oid: case OidOid: case RegprocOid: case XidOid: case CidOid: return QMetaType::Int;
    case NumericOid: case Float4Oid: case Float8Oid: return QMetaType::Double;
    case AbstimeOid: case ReltimeOid: case DateOid: return QMetaType::QDate;
    case TimeOid: case TimeTzOid: return QMetaType::QTime;
    case TimestampOid: case TimestampTzOid: return QMetaType::QDateTime;
    case ByteaOid: return QMetaType::QByteArray;
    default: return QMetaType::QString;
    }
}

// A result column as Qt's server driver describes it: its name, type, length and decimals.
QSqlField serverField(const PGresult *result, int column)
{
    const Oid type = libpq::PQftype(result, column);
    QSqlField field(QString::fromUtf8(libpq::PQfname(result, column)), QMetaType(serverType(type)));
    constexpr int Header = 4; // the type modifier counts a varlena header
    int length = libpq::PQfsize(result, column);
    int precision = libpq::PQfmod(result, column);
    if (type == TimestampOid || type == TimestampTzOid) {
        precision = 3;
    } else if (type == NumericOid) {
        if (precision != -1) {
            length = precision >> 16;
            precision = (precision - Header) & 0xffff;
        }
    } else if (type == BitOid || type == VarbitOid) {
        length = precision;
        precision = -1;
    } else if (length == -1 && precision >= Header) {
        length = precision - Header;
        precision = -1;
    }
    field.setLength(length);
    field.setPrecision(precision);
    return field;
}

double serverDouble(const char *text, int length, bool &ok)
{
    // The server's own digits: std::from_chars reads them as Qt does, correctly rounded, in a
    // fraction of the time; anything it leaves (a range error, a text of another shape) goes
    // Qt's way.
    double number = 0;
    const auto [end, error] = std::from_chars(text, text + length, number);
    ok = error == std::errc() && end == text + length;
    if (ok)
        return number;
    number = QByteArray::fromRawData(text, length).toDouble(&ok);
    if (ok)
        return number;
    ok = true;
    if (qstricmp(text, "NaN") == 0)
        return qQNaN();
    if (qstricmp(text, "Infinity") == 0)
        return qInf();
    if (qstricmp(text, "-Infinity") == 0)
        return -qInf();
    ok = false;
    return 0;
}

// A value as Qt's server driver gives it with low-precision doubles (a null is a typed null).
QVariant serverValue(const PGresult *result, int row, int column, QMetaType::Type type)
{
    if (libpq::PQgetisnull(result, row, column))
        return QVariant(QMetaType(type));
    const char *text = libpq::PQgetvalue(result, row, column);
    const int length = libpq::PQgetlength(result, row, column);
    switch (type) {
    case QMetaType::Bool:
        return text[0] == 't';
    case QMetaType::LongLong: {
        const QByteArray digits = QByteArray::fromRawData(text, length);
        return text[0] == '-' ? QVariant(digits.toLongLong()) : QVariant(digits.toULongLong());
    }
    case QMetaType::Int:
        return QByteArray::fromRawData(text, length).toInt();
    case QMetaType::Double: {
        bool ok = false;
        const double number = serverDouble(text, length, ok);
        return ok ? QVariant(number) : QVariant();
    }
    case QMetaType::QDate:
        return QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate);
    case QMetaType::QTime:
        return QTime::fromString(QString::fromLatin1(text, length), Qt::ISODate);
    case QMetaType::QDateTime: {
        QString stamp = QString::fromLatin1(text, length);
        // The server writes a zone as "+08"; the ISO reader wants "+08:00".
        if (!stamp.endsWith(QLatin1Char('Z')) && stamp.size() > 2
            && (stamp.at(stamp.size() - 3) == QLatin1Char('+') || stamp.at(stamp.size() - 3) == QLatin1Char('-')))
            stamp += QLatin1String(":00");
        return QDateTime::fromString(stamp, Qt::ISODate);
    }
    case QMetaType::QByteArray: {
        size_t size = 0;
        unsigned char *bytes = libpq::PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        QByteArray value(reinterpret_cast<const char *>(bytes), qsizetype(size));
        libpq::PQfreemem(bytes);
        return value;
    }
    default:
        return QString::fromUtf8(text, length);
    }
}

// A server result's columns read as Qt's driver reads them, every type through the column's
// recent values (a date costs more to parse than the rest of a row).
class ServerColumns {
public:
    explicit ServerColumns(const PGresult *result) : m_result(result), m_columns(size_t(libpq::PQnfields(result)))
    {
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_columns[i].type = serverType(libpq::PQftype(result, int(i)));
    }
    int count() const { return int(m_columns.size()); }
    QVariant value(int row, int column)
    {
        Column &reader = m_columns[size_t(column)];
        if (libpq::PQgetisnull(m_result, row, column))
            return serverValue(m_result, row, column, reader.type);
        const char *text = libpq::PQgetvalue(m_result, row, column);
        const int length = libpq::PQgetlength(m_result, row, column);
        return reader.recent.value(text, size_t(length), [&] { return serverValue(m_result, row, column, reader.type); });
    }

private:
    struct Column {
        QMetaType::Type type = QMetaType::QString;
        RecentValues recent;
    };
    const PGresult *m_result;
    std::vector<Column> m_columns;
};

// A row of a server result, as Qt's server driver gives it.
class PostgresDriverRow final : public Row {
public:
    PostgresDriverRow(const PGresult *result, ServerColumns &columns) : m_result(result), m_columns(columns) {}
    void moveTo(int row) { m_row = row; }
    QVariant value(int column) const override
    {
        if (column < 0 || column >= m_columns.count())
            return {};
        return m_columns.value(m_row, column);
    }
    QVariant value(const QString &name) const override
    {
        for (int i = 0; i < m_columns.count(); ++i)
            if (name.compare(QString::fromUtf8(libpq::PQfname(m_result, i)), Qt::CaseInsensitive) == 0)
                return value(i);
        return {};
    }
    QSqlRecord record() const override
    {
        QSqlRecord fields;
        for (int i = 0; i < m_columns.count(); ++i)
            fields.append(serverField(m_result, i));
        return fields;
    }

private:
    const PGresult *m_result;
    ServerColumns &m_columns;
    int m_row = 0;
};

// Values as the server's text parameters; a byte array goes as it is, in binary.
struct ServerValues {
    explicit ServerValues(const QVariantList &values)
        : texts(size_t(values.size())), pointers(texts.size(), nullptr), lengths(texts.size(), 0), formats(texts.size(), 0)
    {
        QVariant spare;
        for (size_t i = 0; i < texts.size(); ++i) {
            const QVariant &value = storedForm(values[int(i)], spare);
            if (value.isNull())
                continue;
            if (isDouble(value.typeId()))
                texts[i] = QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
            else if (value.typeId() == QMetaType::QByteArray) {
                texts[i] = value.toByteArray();
                formats[i] = 1;
            } else
                texts[i] = value.toString().toUtf8();
            pointers[i] = texts[i].constData();
            lengths[i] = int(texts[i].size());
        }
    }
    int count() const { return int(texts.size()); }

    std::vector<QByteArray> texts;
    std::vector<const char *> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
};

class PostgresRow final : public BoundRow {
public:
    PostgresRow(const PGresult *result, int row) : m_result(result), m_row(row) {}
    QString text(int column) const override
    {
        return QString::fromUtf8(libpq::PQgetvalue(m_result, m_row, column), libpq::PQgetlength(m_result, m_row, column));
    }
    double number(int column) const override { return std::strtod(libpq::PQgetvalue(m_result, m_row, column), nullptr); }

private:
    const PGresult *m_result;
    int m_row;
};

} // namespace

BoundStatements::~BoundStatements()
{
    clear();
}

void BoundStatements::release(Statement &statement)
{
    if (statement.sqlite)
        sqlite3_finalize(statement.sqlite);
    if (!statement.pgName.isEmpty())
        libpq::PQclear(libpq::PQexec(m_pg, QByteArray("DEALLOCATE " + statement.pgName).constData())); // fails harmlessly in an aborted transaction
}

void BoundStatements::clear()
{
    for (Statement &statement : m_statements)
        release(statement);
    m_statements.clear();
    m_last = {};
    m_lastSql.clear();
}

bool BoundStatements::prepare(const QString &sql, Statement &statement, QString &error)
{
    if (m_sqlite) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_sqlite, text.constData(), int(text.size()), &statement.sqlite, nullptr) == SQLITE_OK)
            return true;
        error = QString::fromUtf8(sqlite3_errmsg(m_sqlite));
        return false;
    }
    const QByteArray name = "kv_bound_" + QByteArray::number(++m_nextName);
    PGresult *result = libpq::PQprepare(m_pg, name.constData(), numberedMarkers(sql).toUtf8().constData(), 0, nullptr);
    const bool ok = libpq::PQresultStatus(result) == PGRES_COMMAND_OK;
    if (ok)
        statement.pgName = name;
    else
        error = QString::fromUtf8(libpq::PQresultErrorMessage(result)).trimmed();
    libpq::PQclear(result);
    return ok;
}

bool BoundStatements::use(const QString &sql, QString &error)
{
    // A batch runs the same text row after row: the last statement is found without hashing it.
    if (sql.constData() == m_lastSql.constData() && sql.size() == m_lastSql.size())
        return true;
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        if (m_statements.size() >= MaxStatements && m_stepping == 0)
            clear();
        Statement statement;
        if (!prepare(sql, statement, error))
            return false;
        it = m_statements.insert(sql, statement);
    }
    m_last = *it;
    m_lastSql = sql;
    return true;
}

BoundStatements::Result BoundStatements::exec(const QString &sql, const QVariantList &values, const BoundRowHandler &row)
{
    Result failed;
    if (!use(sql, failed.error))
        return failed;
    return m_sqlite ? execSqlite(m_last.sqlite, values, row) : execPostgres(m_last.pgName, values, row);
}

BoundStatements::Result BoundStatements::sqliteOutcome(sqlite3_stmt *statement, int rc)
{
    Result result;
    result.ok = rc == SQLITE_DONE;
    if (result.ok)
        result.rowsAffected = sqlite3_changes(m_sqlite);
    else
        result.error = QString::fromUtf8(sqlite3_errmsg(m_sqlite));
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return result;
}

BoundStatements::Result BoundStatements::execSqlite(sqlite3_stmt *statement, const QVariantList &values, const BoundRowHandler &row)
{
    const SqliteBindings bound(statement, values);
    int rc = sqlite3_step(statement);
    QVariant firstValue;
    if (rc == SQLITE_ROW)
        firstValue = sqliteColumn(statement, 0);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(statement))
        if (row)
            row(SqliteRow(statement));
    Result result = sqliteOutcome(statement, rc);
    result.firstValue = std::move(firstValue);
    return result;
}

BoundStatements::Result BoundStatements::select(const QString &sql, const QVariantList &values, SelectedRows &rows)
{
    rows.record.clear();
    rows.rows.clear();
    if (m_pg)
        return selectServer(sql, values, rows);
    Result failed;
    if (!use(sql, failed.error))
        return failed;
    sqlite3_stmt *statement = m_last.sqlite;
    const SqliteBindings bound(statement, values);
    int rc = sqlite3_step(statement);
    const int columns = sqlite3_column_count(statement);
    for (int i = 0; i < columns; ++i)
        rows.record.append(driverField(statement, i, rc == SQLITE_ROW));
    SqliteColumns reader(statement, columns);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(statement))
        appendRow(rows.rows, columns, [&](int column) { return reader.value(column); });
    return sqliteOutcome(statement, rc);
}

BoundStatements::Result BoundStatements::select(const QString &sql, const QVariantList &values, const RowHandler &row)
{
    if (m_pg)
        return selectServer(sql, values, row);
    Result failed;
    if (!use(sql, failed.error))
        return failed;
    Statement own; // where a caller up the stack is stepping the kept statement of the same text
    sqlite3_stmt *statement = m_last.sqlite;
    if (sqlite3_stmt_busy(statement)) {
        if (!prepare(sql, own, failed.error))
            return failed;
        statement = own.sqlite;
    }
    const SqliteBindings bound(statement, values);
    ++m_stepping;
    int rc = sqlite3_step(statement);
    for (const SqliteDriverRow current(statement); rc == SQLITE_ROW; rc = sqlite3_step(statement))
        row(current);
    --m_stepping;
    const Result result = sqliteOutcome(statement, rc);
    release(own);
    return result;
}

BoundStatements::Result BoundStatements::serverOutcome(const PGresult *pg)
{
    Result result;
    const ExecStatusType status = libpq::PQresultStatus(pg);
    result.ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (result.ok) {
        result.rowsAffected = QByteArray(libpq::PQcmdTuples(const_cast<PGresult *>(pg))).toInt();
    } else {
        result.error = QString::fromUtf8(libpq::PQresultErrorMessage(pg)).trimmed();
        result.errorState = QString::fromUtf8(libpq::PQresultErrorField(pg, PG_DIAG_SQLSTATE));
    }
    return result;
}

BoundStatements::Result BoundStatements::execPostgres(const QByteArray &name, const QVariantList &values, const BoundRowHandler &row)
{
    const ServerValues bound(values);
    PGresult *pg = libpq::PQexecPrepared(m_pg, name.constData(), bound.count(), bound.pointers.data(), bound.lengths.data(),
                                         bound.formats.data(), 0);
    Result result = serverOutcome(pg);
    if (result.ok) {
        if (libpq::PQntuples(pg) > 0 && libpq::PQnfields(pg) > 0 && !libpq::PQgetisnull(pg, 0, 0)) {
            const QByteArray text(libpq::PQgetvalue(pg, 0, 0));
            bool integer = false;
            const qlonglong number = text.toLongLong(&integer);
            result.firstValue = integer ? QVariant(number) : QVariant(QString::fromUtf8(text));
        }
        for (int r = 0; row && r < libpq::PQntuples(pg); ++r)
            row(PostgresRow(pg, r));
    }
    libpq::PQclear(pg);
    return result;
}

bool BoundStatements::serverIdle() const
{
    return libpq::PQtransactionStatus(m_pg) != PQTRANS_ACTIVE;
}

// A select runs unnamed, planned afresh: a kept plan of "select *" would fail once its table
// gained a column, and the rows, not the planning, are the cost of a read.
PGresult *BoundStatements::selectServer(const QString &sql, const QVariantList &values)
{
    const ServerValues bound(values);
    return libpq::PQexecParams(m_pg, numberedMarkers(sql).toUtf8().constData(), bound.count(), nullptr, bound.pointers.data(),
                               bound.lengths.data(), bound.formats.data(), 0);
}

BoundStatements::Result BoundStatements::selectServer(const QString &sql, const QVariantList &values, SelectedRows &rows)
{
    PGresult *pg = selectServer(sql, values);
    const Result result = serverOutcome(pg);
    if (result.ok) {
        ServerColumns reader(pg);
        const int columns = reader.count();
        for (int i = 0; i < columns; ++i)
            rows.record.append(serverField(pg, i));
        const int count = libpq::PQntuples(pg);
        rows.rows.reserve(size_t(count));
        for (int r = 0; r < count; ++r)
            appendRow(rows.rows, columns, [&](int column) { return reader.value(r, column); });
    }
    libpq::PQclear(pg);
    return result;
}

// The whole result is read before the first row is handed out, so row may run other statements.
BoundStatements::Result BoundStatements::selectServer(const QString &sql, const QVariantList &values, const RowHandler &row)
{
    PGresult *pg = selectServer(sql, values);
    const Result result = serverOutcome(pg);
    if (result.ok) {
        ServerColumns reader(pg);
        PostgresDriverRow current(pg, reader);
        for (int r = 0, count = libpq::PQntuples(pg); r < count; ++r) {
            current.moveTo(r);
            row(current);
        }
    }
    libpq::PQclear(pg);
    return result;
}

// Every statement is sent, then the sync, before the first outcome is read: their answers are
// short, so neither side fills its buffer waiting on the other.
PipelineOutcome RunServerPipeline(pg_conn *handle, const std::vector<PipelinedStatement> &statements)
{
    PipelineOutcome outcome;
    const auto failed = [&](const PGresult *result) {
        outcome.error = QString::fromUtf8(result ? libpq::PQresultErrorMessage(result) : libpq::PQerrorMessage(handle)).trimmed();
        outcome.errorState = result ? QString::fromUtf8(libpq::PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    };
    if (libpq::PQtransactionStatus(handle) == PQTRANS_ACTIVE) {
        outcome.error = QStringLiteral("数据库连接正忙");
        return outcome;
    }
    if (!libpq::PQenterPipelineMode(handle)) {
        failed(nullptr);
        return outcome;
    }
    size_t sent = 0;
    for (; sent < statements.size(); ++sent) {
        const ServerValues bound(statements[sent].values);
        if (!libpq::PQsendQueryParams(handle, numberedMarkers(statements[sent].text).toUtf8().constData(), bound.count(), nullptr,
                                      bound.pointers.data(), bound.lengths.data(), bound.formats.data(), 0))
            break;
    }
    bool ok = sent == statements.size();
    if (!ok)
        failed(nullptr);
    const bool synced = libpq::PQpipelineSync(handle);
    for (size_t i = 0; i < sent; ++i)
        while (PGresult *result = libpq::PQgetResult(handle)) { // a statement's results end in null
            const ExecStatusType status = libpq::PQresultStatus(result);
            if (ok && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                ok = false;
                failed(result);
            }
            libpq::PQclear(result);
        }
    if (synced)
        libpq::PQclear(libpq::PQgetResult(handle)); // the sync's own result
    libpq::PQexitPipelineMode(handle);
    outcome.ok = ok && synced;
    if (ok && !synced)
        failed(nullptr);
    return outcome;
}

} // namespace db
