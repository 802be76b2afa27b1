/*
 * Copies whole tables between the database and one file per table, with a RecordSet as the common
 * form of the three formats. Both directions pass the same gate: the dictionary is loaded, the
 * table names are checked against it before they are joined into SQL, and the credential tables
 * are refused to anyone but the administrator. An export then finishes one table after another. An
 * import first reads the files into memory, each as a TableFile with its column mapping, and only
 * then opens the transaction in which rows are deleted and appended and sequences moved.
 */
#include "accountsets/TableTransfer.h"
#include "core/DataModule.h"
#include "platform/db/Dataset.h"
#include "platform/files/AdoXml.h"
#include "platform/files/DatasetRecords.h"
#include "platform/files/DbfFile.h"
#include "platform/files/Workbook.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <cmath>

namespace {

const QString SheetName = QStringLiteral("Sheet1");
// dBASE field names hold at most ten characters, so a longer column name comes back from such a
// file cut to this length.
constexpr int DbfNameLength = 10;
// Values bound to one statement: well below the limits of both kinds (SQLite 32766, libpq 65535).
constexpr int MaxBoundValues = 3000;

QString extensionOf(TransferFormat format)
{
    switch (format) {
    case TransferFormat::Dbf: return QStringLiteral(".dbf");
    case TransferFormat::Xls: return QStringLiteral(".xlsx");
    case TransferFormat::Dat: break;
    }
    return QStringLiteral(".dat");
}

// The dictionary's tables with their category; names outside it never reach SQL text.
Result<QHash<QString, QString>> dictionaryTables(db::Connection &connection)
{
    // Keys are in upper case, so a lookup has to upper-case the table name too.
    QHash<QString, QString> categories;
    if (!connection.forEachRow(QStringLiteral("select TableName, IsType from GG_TB_ZB"), {}, [&](const db::Row &row) {
            categories.insert(row.value(0).toString().toUpper(), row.value(1).toString().trimmed());
        }))
        return Outcome::failure(connection.lastError());
    return categories;
}

// Has to run before a name is appended to a statement, because table names are neither bound nor
// quoted there. A table that the dictionary lists but the database lacks fails with the same
// message.
Outcome checkTables(db::Connection &connection, const QStringList &tables, const QHash<QString, QString> &categories)
{
    for (const QString &table : tables)
        if (!categories.contains(table.toUpper()) || !connection.tableExists(table))
            return Outcome::failure(QStringLiteral("数据表[%1]不在数据字典中").arg(table));
    return {};
}

// Tables holding logins, password digests or rights: only the administrator moves them either way,
// so that no employee reads the digests or writes himself rights.
const QStringList CredentialTables{QStringLiteral("BM_YG"), QStringLiteral("BM_QXZ"), QStringLiteral("GG_XTBL")};

// One credential table in the list refuses the whole run, before a file is written or read. action
// is the verb for the message, 导出 or 导入.
Outcome checkCredentialTables(const QStringList &tables, const QString &action)
{
    if (IsAdministrator())
        return {};
    for (const QString &table : tables)
        if (CredentialTables.contains(table.toUpper()))
            return Outcome::failure(QStringLiteral("数据表[%1]含有登录与权限数据，只有系统管理员(admin)才能%2").arg(table, action));
    return {};
}

// --- export ---------------------------------------------------------------------------------------

// A value of the table that the format cannot hold.
Outcome checkExportable(const QString &table, const files::RecordSet &records, TransferFormat format)
{
    if (format == TransferFormat::Dat)
        return {};
    for (int f = 0; f < records.fields.size(); ++f) {
        if (records.fields[f].kind != files::FieldKind::Blob)
            continue;
        // A binary column alone is no obstacle: null and zero-length values pass, so a picture
        // column that nobody filled still goes into a workbook or dBASE file.
        for (const QList<QVariant> &row : records.rows)
            if (!row[f].isNull() && !row[f].toByteArray().isEmpty())
                return Outcome::failure(QStringLiteral("数据表[%1]的字段[%2]是图片或二进制数据，%3文件不能保存，请选择Dat文件类型")
                                            .arg(table, records.fields[f].name, format == TransferFormat::Dbf ? QStringLiteral("DBF")
                                                                                                              : QStringLiteral("XLS")));
    }
    return {};
}

Outcome exportTable(db::Connection &connection, const QString &table, const QString &path, TransferFormat format)
{
    db::Dataset rows(&connection);
    if (!rows.open(QStringLiteral("select * from ") + table))
        return Outcome::failure(connection.lastError());
    // The table is held in memory as a whole, so checkExportable sees its values before the target
    // file is touched.
    const files::RecordSet records = files::toRecordSet(rows);
    if (const Outcome exportable = checkExportable(table, records, format); !exportable)
        return exportable;
    const Outcome written = format == TransferFormat::Dbf   ? files::writeDbfFile(path, records)
                            : format == TransferFormat::Xls ? files::writeWorkbookFile(path, records, SheetName)
                                                            : files::writeAdoXmlFile(path, records);
    if (!written)
        return Outcome::failure(QStringLiteral("数据表[%1]：").arg(table) + written.message());
    return {};
}

// --- import ---------------------------------------------------------------------------------------

struct TableFile {
    QString table;
    files::RecordSet records;
    // Fields that match no column have no entry here, and appendRows passes them over.
    QList<QPair<int, QString>> mapping; // record field -> table column
};

// The file of the table in the folder; for the workbook type an ".xls" serves too.
QString existingFile(const QString &folder, const QString &table, TransferFormat format)
{
    // The path returned may name no file at all; ImportTables tests it again and then lists the
    // table as having none. When both workbook types are there, the .xlsx wins.
    const QString path = TransferFilePath(folder, table, format);
    if (QFileInfo::exists(path) || format != TransferFormat::Xls)
        return path;
    return path.chopped(1); // ".xlsx" -> ".xls"
}

// The table column a file field names: its own name, or for dBASE the column whose first ten
// characters it is (when only one column has them).
QString columnOf(const QString &field, const QStringList &columns, TransferFormat format)
{
    // Full names are compared over all columns first. With the columns CUSTOMERNOTE and
    // CUSTOMERNO, the field CUSTOMERNO goes to the second and is not taken for a cut form of the
    // first.
    for (const QString &column : columns)
        if (column.compare(field, Qt::CaseInsensitive) == 0)
            return column;
    // A field of fewer than ten characters was not cut, so a prefix match would be wrong for it.
    if (format != TransferFormat::Dbf || field.size() != DbfNameLength)
        return {};
    QString match;
    for (const QString &column : columns)
        if (column.left(DbfNameLength).compare(field, Qt::CaseInsensitive) == 0) {
            // DESCRIPTION1 and DESCRIPTION2 both shorten to DESCRIPTIO. Such a field is left
            // unmapped rather than put into one of them by chance.
            if (!match.isEmpty())
                return {};
            match = column;
        }
    return match;
}

Result<TableFile> readTableFile(db::Connection &connection, const QString &table, const QString &path, TransferFormat format)
{
    const Result<files::RecordSet> read = format == TransferFormat::Dbf   ? files::readDbfFile(path)
                                          : format == TransferFormat::Xls ? files::readWorkbookFile(path, SheetName)
                                                                          : files::readAdoXmlFile(path);
    if (!read)
        return Outcome::failure(QStringLiteral("文件[%1]：").arg(path) + read.message());
    TableFile file{table, read.value(), {}};
    const QStringList columns = connection.tableColumns(table);
    QStringList mapped;
    // The first field that leads to a column takes it. A second one is skipped, because an insert
    // may name a column only once.
    for (int f = 0; f < file.records.fields.size(); ++f)
        if (const QString column = columnOf(file.records.fields[f].name, columns, format); !column.isEmpty() && !mapped.contains(column)) {
            file.mapping.append({f, column});
            mapped << column;
        }
    // Other columns may be missing from the file and are then left out of the insert. A missing
    // key column ends the import here, while the table still has its old rows.
    for (const QString &key : connection.primaryKey(table))
        if (!mapped.contains(key, Qt::CaseInsensitive))
            return Outcome::failure(QStringLiteral("文件[%1]中没有数据表[%2]的关键字段[%3]").arg(path, table, key));
    return file;
}

// How a column stores what a file brings: numbers read from a workbook as decimals go into
// integer columns whole, codes read as numbers into text columns as their digits.
enum class ColumnStorage { Integer, Text, AsIs };

ColumnStorage storageOf(const QString &declaredType)
{
    // The search is case-sensitive and expects upper-case type names. BIGINT and SMALLINT count as
    // Integer, VARCHAR as Text, while DECIMAL falls through to AsIs.
    if (declaredType.contains(QLatin1String("INT")))
        return ColumnStorage::Integer;
    if (declaredType.contains(QLatin1String("CHAR")) || declaredType.contains(QLatin1String("TEXT")))
        return ColumnStorage::Text;
    return ColumnStorage::AsIs;
}

QVariant storedValue(QVariant value, ColumnStorage storage)
{
    const int type = value.typeId();
    const bool number = type == QMetaType::Double || type == QMetaType::LongLong || type == QMetaType::Int;
    // Text and nulls stay as they are even for an integer column; only values that arrived as
    // numbers are reshaped below.
    if (type == QMetaType::QString || value.isNull())
        return value;
    // What is neither text nor number, such as a date or a boolean, takes the connection's own
    // stored form.
    if (!number)
        return db::Connection::toStored(value);
    // Rounds to the nearest whole number, halves away from zero: 41.9999999 becomes 42 and -2.5
    // becomes -3.
    if (storage == ColumnStorage::Integer)
        return qlonglong(std::llround(value.toDouble()));
    // Fifteen significant digits write a code read as 1001.0 as 1001 and drop binary noise:
    // 0.30000000000000004 becomes 0.3.
    if (storage == ColumnStorage::Text)
        return type == QMetaType::Double ? QString::number(value.toDouble(), 'g', 15) : value.toString();
    return value;
}

// Rows go in statements of many rows each: one round trip to the server per statement. The
// file's values are moved out on the way.
Outcome appendRows(db::Connection &connection, TableFile &file)
{
    QStringList columns;
    QList<ColumnStorage> storages;
    for (const auto &[field, column] : file.mapping) {
        columns << column;
        storages << storageOf(connection.declaredType(file.table, column));
    }
    const QString row = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const QString head = QStringLiteral("insert into %1 (%2) values ").arg(file.table, columns.join(QLatin1Char(',')));
    // Twelve columns give 3000 / 12 = 250 rows per statement. The inner qMax avoids a division by
    // zero when no field was mapped, the outer one keeps at least one row per statement.
    const int perStatement = qMax(1, MaxBoundValues / int(qMax(qsizetype(1), columns.size())));
    const QString fullStatement = head + QStringList(perStatement, row).join(QLatin1Char(','));
    QVariantList values;
    values.reserve(perStatement * columns.size());
    // 600 rows at 250 per statement go as 250, 250 and 100. A file without rows runs no insert, so
    // with replace its table ends up empty.
    for (qsizetype start = 0; start < file.records.rows.size(); start += perStatement) {
        const qsizetype count = qMin<qsizetype>(perStatement, file.records.rows.size() - start);
        values.clear();
        for (qsizetype r = start; r < start + count; ++r) {
            QList<QVariant> &cells = file.records.rows[r];
            for (int m = 0; m < file.mapping.size(); ++m) {
                const int field = file.mapping[m].first;
                // A row shorter than the field list gives null for its missing cells. Since the
                // cells are moved out, appendRows can run only once per TableFile.
                values.append(storedValue(field < cells.size() ? std::move(cells[field]) : QVariant(), storages[m]));
            }
        }
        // Full batches share one prepared text; only a shorter last batch needs its own number of
        // markers.
        const QString sql = count == perStatement ? fullStatement : head + QStringList(count, row).join(QLatin1Char(','));
        if (!connection.execPositional(sql, values))
            return Outcome::failure(QStringLiteral("数据表[%1]：").arg(file.table) + connection.lastError());
    }
    return {};
}

// Identity values came with the rows: the server's sequence moves past the highest.
Outcome moveSequencesPast(db::Connection &connection, const QString &table)
{
    // SQLite works out the next identity value from the highest one in the table by itself.
    if (connection.isSQLite())
        return {};
    for (const QString &column : connection.tableColumns(table)) {
        if (!connection.isAutoIncrement(table, column))
            continue;
        // With false as its last argument setval makes the number the next one handed out: after a
        // highest value of 41 the next row gets 42, and in an empty table coalesce gives 0, so the
        // next is 1.
        const QString sql = QStringLiteral("select setval(pg_get_serial_sequence(:t, :c), coalesce((select max(%1) from %2), 0) + 1, false)")
                                .arg(column, table);
        // setval returns the number it set, so null is taken as a failure. The server folds
        // unquoted names to lower case, and pg_get_serial_sequence compares the column name
        // literally, hence toLower().
        if (connection.scalar(sql, {{QStringLiteral("t"), table.toLower()}, {QStringLiteral("c"), column.toLower()}}).isNull())
            return Outcome::failure(connection.lastError());
    }
    return {};
}

} // namespace

QString DefaultTransferFolder()
{
    // Nothing is put between the two parts, so AppDir has to end in a separator.
    return AppDir + QStringLiteral("backup");
}

QString TransferFilePath(const QString &folder, const QString &table, TransferFormat format)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return base + table + extensionOf(format);
}

Outcome ExportTables(db::Connection &connection, const QStringList &tables, const QString &folder, TransferFormat format,
                     const TransferProgress &progress)
{
    const Result<QHash<QString, QString>> categories = dictionaryTables(connection);
    if (!categories)
        return categories.outcome();
    if (const Outcome known = checkTables(connection, tables, categories.value()); !known)
        return known;
    if (const Outcome allowed = checkCredentialTables(tables, QStringLiteral("导出")); !allowed)
        return allowed;
    // The run stops at the first table that fails; the files of the tables before it are already
    // in the folder and stay there.
    for (int t = 0; t < tables.size(); ++t) {
        if (const Outcome exported = exportTable(connection, tables[t], TransferFilePath(folder, tables[t], format), format); !exported)
            return exported;
        if (progress)
            progress(t + 1);
    }
    return {};
}

Result<QStringList> ImportTables(db::Connection &connection, const QStringList &tables, const QString &folder, TransferFormat format,
                                 bool replace, const TransferProgress &progress)
{
    const Result<QHash<QString, QString>> categories = dictionaryTables(connection);
    if (!categories)
        return categories.outcome();
    if (const Outcome known = checkTables(connection, tables, categories.value()); !known)
        return known;
    if (const Outcome allowed = checkCredentialTables(tables, QStringLiteral("导入")); !allowed)
        return allowed;
    QList<TableFile> files;
    QStringList withoutFile;
    for (const QString &table : tables) {
        const QString path = existingFile(folder, table, format);
        if (!QFileInfo::exists(path)) {
            withoutFile << table;
            continue;
        }
        // Tested only after the file was found, so a ticked system table without a file does not
        // stop an employee's import.
        if (categories->value(table.toUpper()) == QLatin1String("9") && !IsAdministrator())
            return Outcome::failure(QStringLiteral("数据表[%1]是系统数据，只有系统管理员(admin)才能导入").arg(table));
        Result<TableFile> file = readTableFile(connection, table, path, format);
        if (!file)
            return file.outcome();
        files.append(std::move(file.value()));
    }
    // Nothing was written up to here: an unreadable file or a missing key column has already ended
    // the import.
    db::Transaction transaction(connection);
    for (int f = 0; f < files.size(); ++f) {
        // Without replace the rows join those already there, and a key that exists in the table
        // makes the insert fail and the import with it.
        if (replace && !connection.exec(QStringLiteral("delete from ") + files[f].table))
            return Outcome::failure(connection.lastError());
        if (const Outcome appended = appendRows(connection, files[f]); !appended)
            return appended;
        if (const Outcome moved = moveSequencesPast(connection, files[f].table); !moved)
            return moved;
        if (progress)
            progress(f + 1);
    }
    if (!transaction.commit())
        return Outcome::failure(connection.lastError());
    // A table without a file is no failure; it keeps its rows even with replace.
    return withoutFile;
}
