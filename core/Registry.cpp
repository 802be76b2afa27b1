#include "core/Registry.h"
#include "core/DataModule.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

QString RegistryPath()
{
    return AppDir + QStringLiteral("data/zt.db");
}

QString DictionaryFolder()
{
    return AppDir + QStringLiteral("data/dictionary");
}

QString ResolveEmbeddedPath(const QString &name)
{
    QString path = name.trimmed();
    if (path.isEmpty())
        return path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.contains(QLatin1Char('/')))
        path = AppDir + QStringLiteral("DATA/") + path;
    else if (QDir::isRelativePath(path)) // inside the program folder, wherever the program was started
        path = AppDir + path;
    if (!QFileInfo(path).fileName().contains(QLatin1Char('.')))
        path += QStringLiteral(".db");
    return path;
}

namespace {

// Inserts the rows (values by column name) a hundred to a statement: a statement per row costs a
// round trip each on the server kind.
bool insertRows(db::Connection &connection, const QString &table, const QStringList &columns, const QList<db::Params> &rows)
{
    constexpr qsizetype RowsPerStatement = 100;
    for (qsizetype first = 0; first < rows.size(); first += RowsPerStatement) {
        QStringList tuples;
        db::Params values;
        for (qsizetype r = first; r < qMin(first + RowsPerStatement, rows.size()); ++r) {
            QStringList markers;
            for (const QString &column : columns) {
                const QString marker = QStringLiteral("%1_%2").arg(column).arg(r - first);
                markers << QLatin1Char(':') + marker;
                values.insert(marker, rows[r].value(column));
            }
            tuples << QLatin1Char('(') + markers.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (!connection.exec(QStringLiteral("insert into %1 (%2) values %3").arg(table, columns.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", "))),
                             values))
            return false;
    }
    return true;
}

} // namespace

Outcome StoreDictionary(db::Connection &connection, const Dictionary &dictionary, const QString &tableDict,
                        const QString &columnDict, const QStringList &onlyTables)
{
    db::SelectedRows none; // the columns alone: a schema read costs two round trips on the server kind
    if (!connection.readAll(QStringLiteral("select * from %1 where 1 = 0").arg(tableDict), {}, none))
        return Outcome::failure(connection.lastError());
    const bool withIsUse = none.record.contains(QStringLiteral("IsUse"));
    db::Transaction transaction(connection);
    const auto failed = [&] { return Outcome::failure(connection.lastError()); };
    const auto clear = [&](const QString &dict) {
        if (onlyTables.isEmpty())
            return connection.exec(QStringLiteral("delete from ") + dict);
        QStringList markers;
        db::Params names;
        for (const QString &table : onlyTables) {
            markers << QStringLiteral(":n%1").arg(markers.size());
            names.insert(markers.last().mid(1), table);
        }
        return connection.exec(QStringLiteral("delete from %1 where TableName in (%2)").arg(dict, markers.join(QLatin1Char(','))), names);
    };
    if (!clear(tableDict) || !clear(columnDict))
        return failed();
    QStringList tableColumns{"TableName", "IsType", "IsExecute", "IsEnd", "UpDownFlag", "BillName", "DisplayName", "ID"};
    if (withIsUse)
        tableColumns << QStringLiteral("IsUse");
    const QStringList columnColumns{"TableName", "XH", "MC", "LX", "KD", "XSW", "AllowNull", "MR", "BZ"};
    QList<db::Params> tableRows, columnRows;
    for (const DictTable &t : dictionary.tables()) {
        if (!onlyTables.isEmpty() && !onlyTables.contains(t.name, Qt::CaseInsensitive))
            continue;
        tableRows.append({{"TableName", t.name}, {"IsType", t.isType}, {"IsExecute", t.isExecute}, {"IsEnd", t.isEnd},
                          {"UpDownFlag", t.upDownFlag}, {"BillName", t.billName}, {"DisplayName", t.displayName}, {"ID", t.id},
                          {"IsUse", t.isUse}});
        for (const DictColumn &c : t.columns)
            columnRows.append({{"TableName", t.name}, {"XH", c.xh}, {"MC", c.name}, {"LX", c.type}, {"KD", c.width}, {"XSW", c.decimals},
                               {"AllowNull", c.allowNull ? "T" : "F"}, {"MR", c.defaultClause}, {"BZ", c.caption}});
    }
    if (!insertRows(connection, tableDict, tableColumns, tableRows) || !insertRows(connection, columnDict, columnColumns, columnRows))
        return failed();
    if (!transaction.commit())
        return failed();
    return {};
}

namespace {

// The tables of data/registry.dict the registry lacks (all of a new one; those a later program
// brought, for an older one).
Outcome createMissingTables(db::Connection &registry)
{
    Dictionary schema;
    if (const Outcome loaded = schema.loadFolder(AppDir + QStringLiteral("data")); !loaded)
        return loaded;
    db::Transaction transaction(registry);
    for (const DictTable *t : schema.tablesById())
        if (!registry.tableExists(t->name) && !registry.exec(CreateTableSql(*t, db::SQLite)))
            return Outcome::failure(registry.lastError());
    const bool committed = transaction.commit();
    registry.invalidateSchema(); // the table list read above is out of date
    if (!committed)
        return Outcome::failure(registry.lastError());
    return {};
}

const QString DigestTable = QStringLiteral("TB_DictDigest");

// The fingerprint of the shipped files the registry is made from (the dictionary files and the
// registry's own schema): their names, sizes and modification times, in name order. A program
// update writes them anew, so the fingerprint changes at the first start after one; reading them
// whole at every start would cost more than the rest of the registry's opening.
QByteArray shippedFilesFingerprint()
{
    QFileInfoList files = QDir(DictionaryFolder()).entryInfoList({QStringLiteral("*.dict")}, QDir::Files, QDir::Name);
    files << QFileInfo(AppDir + QStringLiteral("data/registry.dict"));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QFileInfo &file : files) {
        if (!file.exists())
            continue;
        hash.addData(file.fileName().toUtf8());
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(QByteArray(QByteArray::number(file.size()) + ' ' + QByteArray::number(file.lastModified().toMSecsSinceEpoch())));
        hash.addData(QByteArrayView("\0", 1));
    }
    return hash.result().toHex();
}

// The registry's tables and dictionary rows were made from files with this fingerprint and the
// rows are still there.
bool registryCurrent(db::Connection &registry, const QByteArray &fingerprint)
{
    if (!registry.tableExists(DigestTable))
        return false;
    return registry.scalar(QStringLiteral("select Digest from ") + DigestTable).toByteArray() == fingerprint
        && registry.scalar(QStringLiteral("select count(*) from TB_ZB")).toInt() > 0;
}

bool storeDigest(db::Connection &registry, const QByteArray &digest)
{
    return registry.exec(QStringLiteral("create table if not exists ") + DigestTable + QStringLiteral(" (Digest varchar(64))"))
        && registry.exec(QStringLiteral("delete from ") + DigestTable)
        && registry.exec(QStringLiteral("insert into ") + DigestTable + QStringLiteral(" (Digest) values (:d)"),
                         {{"d", QString::fromLatin1(digest)}});
}

} // namespace

bool WithRegistry(const std::function<bool(db::Connection &)> &use)
{
    if (FormDM->ZTConnection.isOpen())
        return use(FormDM->ZTConnection);
    if (!QFileInfo::exists(RegistryPath()))
        return false;
    db::Connection own;
    if (!own.open(db::ConnectionParams::sqliteFile(RegistryPath()))) {
        qWarning().noquote() << "registry:" << own.lastError();
        return false;
    }
    return use(own);
}

Outcome OpenRegistry()
{
    const QString path = RegistryPath();
    const bool existed = QFileInfo::exists(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    db::ConnectionParams params = db::ConnectionParams::sqliteFile(path);
    params.createIfMissing = true;
    db::Connection &registry = FormDM->ZTConnection;
    if (!registry.open(params))
        return Outcome::failure(registry.lastError());
    // Unchanged files since the last opening that finished: the tables and rows made then stand.
    const QByteArray fingerprint = shippedFilesFingerprint();
    if (existed && registryCurrent(registry, fingerprint))
        return {};
    // A registry kept without its schema file (a copied program folder) is taken as it is.
    const bool schemaShipped = QFileInfo::exists(AppDir + QStringLiteral("data/registry.dict"));
    if (const Outcome created = existed && !schemaShipped ? Outcome() : createMissingTables(registry); !created) {
        registry.close();
        if (!existed)
            QFile::remove(path);
        return created;
    }
    Dictionary dictionary;
    if (const Outcome loaded = dictionary.loadFolder(DictionaryFolder()); !loaded) {
        registry.close();
        return loaded;
    }
    if (const Outcome stored = StoreDictionary(registry, dictionary, "TB_ZB", "TB_MX"); !stored) {
        registry.close();
        return stored;
    }
    storeDigest(registry, fingerprint); // not stored: the rows are simply rewritten at the next opening
    return {};
}

QList<AccountSetRow> ReadAccountSets(db::Connection &registry)
{
    QList<AccountSetRow> rows;
    QSqlQuery q;
    if (!registry.run(q, QStringLiteral("select * from GG_ZT order by XH")))
        return rows;
    while (q.next()) {
        AccountSetRow r;
        r.xh = q.value(QStringLiteral("XH")).toInt();
        r.name = q.value(QStringLiteral("MC")).toString();
        r.dbType = q.value(QStringLiteral("DBType")).toInt();
        r.dbName1 = q.value(QStringLiteral("DBName1")).toString();
        r.dbName2 = q.value(QStringLiteral("DBName2")).toString();
        r.serverName = q.value(QStringLiteral("ServerName")).toString();
        r.userId = q.value(QStringLiteral("UserID")).toString();
        r.userPass = q.value(QStringLiteral("UserPass")).toString();
        r.timeOut = q.value(QStringLiteral("TimeOut")).toInt();
        r.isDefault = q.value(QStringLiteral("Default")).toInt();
        r.ztType = q.value(QStringLiteral("ZTType")).toInt();
        rows << r;
    }
    return rows;
}
