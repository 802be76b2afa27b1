/*
 * Builds an in-memory list of table and column descriptions and turns a description into a
 * create-table statement for SQLite or for the server kind. The descriptions come either from text
 * files, whose tables are added to those already held, or from two dictionary tables of a
 * database, which replace the list. Both ways lead to the same structures, so the SQL functions
 * need not know the source. The nullable flag carries the most weight: a column that refuses null
 * also becomes part of the primary key. Lookups hand out pointers into the list, which hold only
 * until it changes.
 */
#include "core/Dictionary.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSqlRecord>
#include <algorithm>

// Names match in any letter case. The pointer leads into the column list, so it must not be kept
// across a change to that list.
const DictColumn *DictTable::column(const QString &columnName) const
{
    for (const DictColumn &c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool DictFlag(const QString &text)
{
    // Blank text gives a null character and so reads false. For AllowNull this means an empty cell
    // makes the column not null, and with that a key column.
    const QChar c = text.trimmed().isEmpty() ? QChar() : text.trimmed().at(0).toUpper();
    return c == QLatin1Char('T') || c == QLatin1Char('Y');
}

namespace {

bool parseType(const QString &text, DictColumn &column)
{
    // "numeric(12,2)" gives the type numeric, width 12 and decimals 2. A bare "int" leaves both
    // numbers at 0, because an absent group converts to 0. The type is stored in lower case, which
    // the comparisons in columnType rely on.
    static const QRegularExpression form(QStringLiteral("^([A-Za-z]+)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    column.type = m.captured(1).toLower();
    column.width = m.captured(2).toInt();
    column.decimals = m.captured(3).toInt();
    static const QStringList known = {"varchar", "numeric", "int", "datetime", "image", "text", "identity"};
    return known.contains(column.type);
}

} // namespace

Outcome Dictionary::parse(const QString &text, const QString &source)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Starts empty for each text, so a column line at the top of a file is refused instead of
    // joining the last table of the file before.
    DictTable *current = nullptr;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        auto fail = [&](const QString &why) { return Outcome::failure(QStringLiteral("%1:%2: %3").arg(source).arg(n + 1).arg(why)); };
        QStringList cells = line.split(QLatin1Char('|'));
        for (QString &cell : cells)
            cell = cell.trimmed();
        if (line.startsWith(QLatin1String("table "))) {
            // Drops the six characters of "table " so that the first cell holds the name alone.
            cells[0] = cells[0].mid(6).trimmed();
            if (cells.size() != 9 || cells[0].isEmpty())
                return fail(QStringLiteral("a table line has nine cells"));
            // The search covers the tables of earlier texts too, so a name repeated in another
            // file is also refused.
            if (table(cells[0]))
                return fail(QStringLiteral("table %1 is defined twice").arg(cells[0]));
            DictTable t;
            t.name = cells[0];
            t.id = cells[1];
            t.isType = cells[2];
            t.isUse = cells[3];
            t.isExecute = cells[4];
            t.isEnd = cells[5];
            t.upDownFlag = cells[6];
            t.billName = cells[7];
            t.displayName = cells[8];
            m_tables.append(t);
            // Appending may move the elements and invalidate the old pointer, so it is taken again
            // after each append. Nothing else is added to the list while columns are being read.
            current = &m_tables.last();
            continue;
        }
        if (!current)
            return fail(QStringLiteral("a column line before any table line"));
        // The count is exact: a '|' inside a default clause or caption would make a sixth cell and
        // the line would be refused.
        if (cells.size() != 5 || cells[0].isEmpty())
            return fail(QStringLiteral("a column line has five cells"));
        DictColumn c;
        c.name = cells[0];
        if (!parseType(cells[1], c))
            return fail(QStringLiteral("unknown column type '%1'").arg(cells[1]));
        c.allowNull = DictFlag(cells[2]);
        c.defaultClause = cells[3];
        c.caption = cells[4];
        if (current->column(c.name))
            return fail(QStringLiteral("column %1.%2 is defined twice").arg(current->name, c.name));
        // Counted before the append, so the first column gets 1.
        c.xh = int(current->columns.size()) + 1;
        current->columns.append(c);
    }
    return {};
}

Outcome Dictionary::loadFolder(const QString &folder)
{
    const QDir dir(folder);
    // The name order of the files decides the order of the tables in the list. Reading stops at
    // the first failure, and the tables read up to then stay in the list.
    const QStringList files = dir.entryList({QStringLiteral("*.dict")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        return Outcome::failure(QStringLiteral("no dictionary files in %1").arg(folder));
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return Outcome::failure(QStringLiteral("cannot read %1").arg(file.fileName()));
        if (const Outcome parsed = parse(QString::fromUtf8(file.readAll()), name); !parsed)
            return parsed;
    }
    return {};
}

namespace {

// The fields of a read by position, looked up by name at its first row: a lookup by name per value
// costs more than the value.
class FieldsByName {
public:
    // Keeps the pointers, not copies of the names, so pass string literals. The field numbers used
    // later are positions in this list.
    FieldsByName(std::initializer_list<const char *> names) : m_names(names) {}
    bool has(const db::Row &row, int field) { return at(row, field) >= 0; }
    QVariant value(const db::Row &row, int field)
    {
        // A column the result lacks has position -1 and yields an invalid value, which reads as
        // empty text or 0. Older or narrower dictionary tables therefore still load.
        const int column = at(row, field);
        return column < 0 ? QVariant() : row.value(column);
    }
    QString text(const db::Row &row, int field) { return value(row, field).toString(); }

private:
    int at(const db::Row &row, int field)
    {
        // The positions are taken from the first row and kept, so one object serves one query; a
        // second query with other columns needs its own.
        if (m_at.isEmpty()) {
            const QSqlRecord record = row.record();
            for (const char *name : m_names)
                m_at << record.indexOf(QLatin1String(name));
        }
        return m_at[field];
    }
    QList<const char *> m_names;
    QList<int> m_at;
};

// " where upper(TableName) in (...)" for the tables, with their names bound; empty for none.
QString tablesCondition(const QStringList &tables, db::Params &names)
{
    if (tables.isEmpty())
        return {};
    QStringList markers;
    for (const QString &table : tables) {
        // Two tables "a" and "b" give "(:t0,:t1)", with "A" bound to t0 and "B" to t1. The
        // parameter keys go without the colon.
        markers << QStringLiteral(":t%1").arg(markers.size());
        names.insert(markers.last().mid(1), table.toUpper());
    }
    return QStringLiteral(" where upper(TableName) in (%1)").arg(markers.join(QLatin1Char(',')));
}

} // namespace

Outcome Dictionary::loadFromDatabase(db::Connection &connection, const QString &tableDict, const QString &columnDict,
                                     const QStringList &onlyTables)
{
    // Cleared before the first read, so a failure does not bring the former tables back; the list
    // then holds whatever was read up to that point.
    m_tables.clear();
    db::Params names;
    const QString where = tablesCondition(onlyTables, names);
    // The order must match the names given to tableFields, since each value serves as an index
    // into them. The same holds for the second enum and columnFields.
    enum { Name, Id, IsType, IsUse, IsExecute, IsEnd, UpDownFlag, BillName, DisplayName };
    FieldsByName tableFields{"TableName", "ID", "IsType", "IsUse", "IsExecute", "IsEnd", "UpDownFlag", "BillName", "DisplayName"};
    // Maps the upper-case name to a position, not a pointer, because the list may move its
    // elements while rows are appended.
    QHash<QString, qsizetype> byName;
    const bool tablesRead = connection.forEachRow(QStringLiteral("select * from %1%2 order by ID").arg(tableDict, where), names, [&](const db::Row &row) {
        DictTable t;
        t.name = tableFields.text(row, Name);
        t.id = tableFields.text(row, Id);
        t.isType = tableFields.text(row, IsType);
        // A dictionary without the IsUse column counts its tables as in use; a present but empty
        // value stays empty.
        t.isUse = tableFields.has(row, IsUse) ? tableFields.text(row, IsUse) : QStringLiteral("T");
        t.isExecute = tableFields.text(row, IsExecute);
        t.isEnd = tableFields.text(row, IsEnd);
        t.upDownFlag = tableFields.text(row, UpDownFlag);
        t.billName = tableFields.text(row, BillName);
        t.displayName = tableFields.text(row, DisplayName);
        if (!byName.contains(t.name.toUpper())) // the columns go to the first table of the name
            byName.insert(t.name.toUpper(), m_tables.size());
        m_tables.append(t);
    });
    if (!tablesRead)
        return Outcome::failure(connection.lastError());
    enum { Table, Xh, Mc, Lx, Kd, Xsw, AllowNull, Mr, Bz };
    FieldsByName columnFields{"TableName", "XH", "MC", "LX", "KD", "XSW", "AllowNull", "MR", "BZ"};
    const bool columnsRead = connection.forEachRow(QStringLiteral("select * from %1%2 order by TableName, XH").arg(columnDict, where), names, [&](const db::Row &row) {
        const auto found = byName.constFind(columnFields.text(row, Table).toUpper());
        // Column rows whose table was not read are skipped, not treated as an error.
        if (found == byName.constEnd())
            return;
        DictColumn c;
        c.xh = columnFields.value(row, Xh).toInt();
        c.name = columnFields.text(row, Mc);
        c.type = columnFields.text(row, Lx).trimmed().toLower();
        c.width = columnFields.value(row, Kd).toInt();
        c.decimals = columnFields.value(row, Xsw).toInt();
        c.allowNull = DictFlag(columnFields.text(row, AllowNull));
        c.defaultClause = columnFields.text(row, Mr);
        c.caption = columnFields.text(row, Bz);
        m_tables[*found].columns.append(c);
    });
    if (!columnsRead)
        return Outcome::failure(connection.lastError());
    return {};
}

const DictTable *Dictionary::table(const QString &name) const
{
    for (const DictTable &t : m_tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QList<const DictTable *> Dictionary::tablesById() const
{
    QList<const DictTable *> ordered;
    for (const DictTable &t : m_tables)
        ordered << &t;
    // IDs compare as text, so "10" comes before "9", while "09" comes before "10". Tables with
    // equal IDs keep their list order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const DictTable *a, const DictTable *b) { return a->id < b->id; });
    return ordered;
}

namespace {

// Gives the type alone, without a null or default clause. The kind is either SQLite or treated as
// the server; a type not named here, "text" included, becomes text.
QString columnType(const DictColumn &c, int kind, bool soleKey)
{
    const bool sqlite = kind == db::SQLite;
    if (c.type == QLatin1String("varchar"))
        return sqlite ? QStringLiteral("TEXT") : QStringLiteral("varchar(%1)").arg(c.width);
    if (c.type == QLatin1String("numeric"))
        return QString::fromLatin1(sqlite ? "NUMERIC(%1,%2)" : "numeric(%1,%2)").arg(c.width).arg(c.decimals); // datasets write at the scale
    if (c.type == QLatin1String("int"))
        return sqlite ? QStringLiteral("INTEGER") : QStringLiteral("integer");
    if (c.type == QLatin1String("identity")) {
        // AUTOINCREMENT is accepted by SQLite only on a column declared INTEGER PRIMARY KEY, so an
        // identity column in a wider key falls back to a plain integer.
        if (sqlite)
            return soleKey ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("INTEGER");
        return QStringLiteral("integer generated by default as identity");
    }
    if (c.type == QLatin1String("datetime"))
        return sqlite ? QStringLiteral("DATETIME") : QStringLiteral("timestamp(0)");
    if (c.type == QLatin1String("image"))
        return sqlite ? QStringLiteral("BLOB") : QStringLiteral("bytea");
    return sqlite ? QStringLiteral("TEXT") : QStringLiteral("text");
}

} // namespace

void Dictionary::replaceTable(const DictTable &table)
{
    for (DictTable &t : m_tables)
        if (t.name.compare(table.name, Qt::CaseInsensitive) == 0) {
            t = table;
            return;
        }
    // Appending may move the tables, so pointers obtained earlier from table() or tablesById()
    // must be fetched again.
    m_tables.append(table);
}

QString ColumnDefinitionSql(const DictColumn &c, int kind)
{
    QString sql = c.name + QLatin1Char(' ') + columnType(c, kind, false);
    // Decided first, so a default clause on a not-null column is left out of the statement.
    if (!c.allowNull)
        return sql + QStringLiteral(" not null");
    if (c.defaultClause.isEmpty())
        return sql + QStringLiteral(" null");
    if (c.defaultClause.compare(QLatin1String("@@datetime"), Qt::CaseInsensitive) == 0)
        return sql + (kind == db::SQLite ? QStringLiteral(" default (datetime('now','localtime'))") : QStringLiteral(" default localtimestamp(0)"));
    // The clause is expected to bring its own keyword: "default 0" on a nullable int gives
    // "integer default 0" on the server.
    return sql + QLatin1Char(' ') + c.defaultClause;
}

QString CreateTableSql(const DictTable &table, int kind)
{
    QStringList keys;
    for (const DictColumn &c : table.columns)
        if (!c.allowNull)
            keys << c.name;
    // SQLite numbers its own rows only for a column that is the whole key.
    const bool sqliteIdentityKey = kind == db::SQLite && keys.size() == 1
        && table.column(keys.first())->type == QLatin1String("identity");

    QString sql = QStringLiteral("create table ") + table.name + QLatin1Char('(');
    for (const DictColumn &c : table.columns) {
        // The key column is written with PRIMARY KEY in its own definition, bypassing
        // ColumnDefinitionSql, which would give a plain INTEGER not null.
        const bool identityKey = sqliteIdentityKey && c.name == keys.first();
        sql += (identityKey ? c.name + QLatin1Char(' ') + columnType(c, kind, true) : ColumnDefinitionSql(c, kind)) + QLatin1Char(',');
    }
    // With the key already declared on the column, a constraint would be a second primary key,
    // which SQLite refuses; only the trailing comma is removed. Otherwise that comma separates the
    // constraint: keys A and B of table T end in "constraint T_INDEX primary key (A,B)".
    if (sqliteIdentityKey)
        sql.chop(1);
    else
        sql += QStringLiteral("constraint %1_INDEX primary key (%2)").arg(table.name, keys.join(QLatin1Char(',')));
    return sql + QLatin1Char(')');
}
