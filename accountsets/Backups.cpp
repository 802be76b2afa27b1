/*
 * Makes, checks and restores the backup files of an account set and keeps the log of the backups
 * made. A backup is a short text header followed by the database itself: a snapshot for the
 * embedded kind, a pg_dump archive for the server kind. The header's length and SHA-256 are
 * compared with the file before a restore touches anything. Both kinds restore into a new database
 * beside the current one, admit only objects the set may hold, carry the current backup log over,
 * and swap the new database in as the last step. Up to that swap a failure leaves the set as it
 * was, so the order of the steps matters. The server tools get their password through a temporary
 * file that lives as long as the run.
 */
#include "accountsets/Backups.h"
#include "core/DataModule.h"
#include "core/DatabaseFiles.h"
#include "core/Processes.h"
#include "core/SearchIndex.h"
#include "core/SetPresence.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "platform/db/SqlText.h"
#include "platform/files/FileReplacement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTime>
#include <algorithm>
#include <unistd.h>

namespace {

// First line of the header. parseHeader demands it together with its line end, so a longer text
// that merely begins the same way is not accepted.
const QByteArray Magic = QByteArrayLiteral("KVBAK 1");
// parseHeader looks no further than this for the empty line that ends the header; a file without
// one in its first 4096 bytes counts as foreign.
constexpr qint64 MaxHeaderSize = 4096;
// 1 << 20 is 1,048,576 bytes: the most copyBytes holds in memory at once, however large the
// database is.
constexpr qint64 ChunkSize = 1 << 20;
constexpr int PgToolTimeoutSeconds = 6 * 3600;
// The 15 characters an SQLite file starts with. ReadBackupFile peeks this many bytes, which also
// covers the 5 of PgDumpMagic.
const QByteArray SqliteMagic = QByteArrayLiteral("SQLite format 3");
const QByteArray PgDumpMagic = QByteArrayLiteral("PGDMP");
const QString BackupSection = QStringLiteral("Backup");

// "/a/b" becomes "/a/b/"; a folder already ending in a slash stays as it is. Callers append the
// file name directly.
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// --- file pieces ------------------------------------------------------------------------------------

// Copies `size` bytes from `in` (at its position) to `out`, hashing them when asked.
bool copyBytes(QFile &in, QFile &out, qint64 size, QCryptographicHash *hash)
{
    QByteArray chunk;
    while (size > 0) {
        // Never asks for more than is left, so bytes behind the wanted part stay unread: 2,500,000
        // bytes come as 1,048,576, 1,048,576 and 402,848.
        chunk = in.read(qMin(size, ChunkSize));
        // An empty chunk means the file ended or failed before `size` bytes were read. An `out`
        // that is not open is skipped, which lets ReadBackupFile hash without writing.
        if (chunk.isEmpty() || (out.isOpen() && out.write(chunk) != chunk.size()))
            return false;
        if (hash)
            hash->addData(chunk);
        // Counts what was really read, as a read may return less than it was asked for. A size of
        // 0 never enters the loop and succeeds.
        size -= chunk.size();
    }
    return true;
}

// Gives 64 lower-case hexadecimal digits, the form parseHeader expects by length and
// ReadBackupFile compares exactly.
Result<QByteArray> fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return Outcome::failure(file.errorString());
    return hash.result().toHex();
}

// Builds the magic line, one key=value line per field and an empty line. parseHeader finds the
// values by key, so their order is free, but the keys must agree with it.
QByteArray headerText(const BackupHeader &header)
{
    const auto line = [](const char *key, const QString &value) -> QByteArray {
        // A line end inside a value would cut it short, and two in a row would end the header
        // early; each becomes a blank, and is read back as one.
        QString plain = value;
        plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return QByteArray(key) + '=' + plain.toUtf8() + '\n';
    };
    // The last '\n' follows the line end of the size line; together they are the "\n\n" that marks
    // where the database part begins.
    return Magic + '\n' + line("kind", QString::number(header.kind)) + line("set", header.accountSet)
        + line("time", header.time.toString(Qt::ISODate)) + line("program", header.programVersion)
        + line("softversion", header.softVersion) + line("sha256", QString::fromLatin1(header.sha256))
        + line("size", QString::number(header.payloadSize)) + '\n';
}

// Writes header + database part into `path` through a file beside it, renamed on success.
Outcome assembleBackup(const QString &path, BackupHeader header, const QString &payload)
{
    // Length and hash stand in front of the data they describe, so the payload is read once for
    // the hash and a second time for the copy.
    const Result<QByteArray> sha = fileSha256(payload);
    if (!sha)
        return sha.outcome();
    header.sha256 = sha.value();
    header.payloadSize = QFileInfo(payload).size();
    // An early return from here on skips the commit, so an unfinished file is never renamed to
    // `path`.
    files::FileReplacement target(path);
    if (!target.isValid())
        return Outcome::failure(target.errorString());
    QFile in(payload), out(target.tempPath());
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return Outcome::failure(in.isOpen() ? out.errorString() : in.errorString());
    // The header is a copy of the caller's, completed above with hash and size; its text must not
    // be made before both are set.
    const QByteArray text = headerText(header);
    // The fsync puts the bytes on the disk before the rename, so that a power failure cannot leave
    // the final name on a file whose contents were never written.
    if (out.write(text) != text.size() || !copyBytes(in, out, header.payloadSize, nullptr) || !out.flush()
        || ::fsync(out.handle()) != 0)
        return Outcome::failure(QStringLiteral("写入备份文件失败：") + out.errorString());
    out.close();
    QString error;
    if (!target.commit(&error))
        return Outcome::failure(error);
    return {};
}

// Refuses a file lacking the magic line, the empty line, a numeric kind and size or a 64-character
// hash. The other fields may be missing and then stay empty or invalid. Whether the data match the
// header is left to ReadBackupFile.
Result<BackupHeader> parseHeader(QFile &file)
{
    // peek leaves the file position where it was; the caller seeks to the database part itself.
    const QByteArray head = file.peek(MaxHeaderSize);
    const qsizetype end = head.indexOf("\n\n");
    const auto foreign = [&] { return Outcome::failure(QStringLiteral("文件[%1]不是本系统的备份文件").arg(file.fileName())); };
    if (!head.startsWith(QByteArray(Magic + '\n')) || end < 0)
        return foreign();
    QHash<QByteArray, QString> values;
    // mid(1) skips the magic line. A key that occurs twice keeps its last value.
    for (const QByteArray &line : head.left(end).split('\n').mid(1)) {
        // Splits at the first '=', so a value may contain more of them: "set=a=b" gives the key
        // "set" and the value "a=b". Lines without a key are passed over.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.insert(line.left(equals), QString::fromUtf8(line.mid(equals + 1)));
    }
    BackupHeader header;
    bool kindOk = false, sizeOk = false;
    header.kind = values.value("kind").toInt(&kindOk);
    header.payloadSize = values.value("size").toLongLong(&sizeOk);
    header.accountSet = values.value("set");
    header.time = QDateTime::fromString(values.value("time"), Qt::ISODate);
    header.programVersion = values.value("program");
    header.softVersion = values.value("softversion");
    header.sha256 = values.value("sha256").toLatin1();
    // `end` is the first of the two line ends: when they stand at 200 and 201, the database part
    // begins at 202.
    header.payloadOffset = end + 2;
    // A missing kind or size gives an empty text, which the number conversion reports as not ok.
    if (!kindOk || !sizeOk || header.sha256.size() != 64 || (header.kind != db::SQLite && header.kind != db::PostgreSQL))
        return foreign();
    return header;
}

// Writes the database part of a checked backup file into `target`.
Outcome extractPayload(const QString &path, const BackupHeader &header, const QString &target)
{
    // Relies on the offset and size ReadBackupFile has compared with the file; nothing is hashed
    // again here.
    QFile in(path), out(target);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(header.payloadOffset))
        return Outcome::failure(in.errorString());
    // Truncate, because `target` may exist already: restoreServer passes a temporary file made
    // only to have a name.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Outcome::failure(out.errorString());
    if (!copyBytes(in, out, header.payloadSize, nullptr) || !out.flush())
        return Outcome::failure(out.errorString());
    return {};
}

// --- the server tools -----------------------------------------------------------------------------

QString passFileField(const QString &value)
{
    // Backslash and colon have a meaning in a password file. The backslash goes first, else the
    // ones put before the colons would be doubled: a:b\c becomes a\:b\\c.
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char(':'), QStringLiteral("\\:"));
    return escaped;
}

// The server is given as "host,port": "db1, 5433" means host db1 and port 5433. An empty host
// means this machine.
QString hostOf(const db::ConnectionParams &params)
{
    const QString host = params.server.section(QLatin1Char(','), 0, 0).trimmed();
    return host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
}

// The part behind the first comma; without one, PostgreSQL's standard port 5432.
QString portOf(const db::ConnectionParams &params)
{
    const QString port = params.server.section(QLatin1Char(','), 1, 1).trimmed();
    return port.isEmpty() ? QStringLiteral("5432") : port;
}

// A private password file for the tools of one run, in the run's own folder; removed with the
// object, or by the next start when the run is killed.
class PassFile {
public:
    explicit PassFile(const db::ConnectionParams &params)
    {
        m_file.setFileTemplate(PrivateTempFolder() + QStringLiteral("pgpass-XXXXXX"));
        if (!m_file.open()) // QTemporaryFile creates it readable by its owner only
            return;
        // One line host:port:database:user:password. Host and port must be the texts
        // PgConnectionArguments hands to the tool, else the line does not match; the asterisk lets
        // it serve any database on that server.
        const QByteArray line = QStringList{passFileField(hostOf(params)), passFileField(portOf(params)), QStringLiteral("*"),
                                            passFileField(params.login), passFileField(params.password)}
                                    .join(QLatin1Char(':'))
                                    .toUtf8()
            + '\n';
        // Flushed, because another process reads the file while this object still holds it open.
        m_ok = m_file.write(line) == line.size() && m_file.flush();
    }
    bool ok() const { return m_ok; }
    QString path() const { return m_file.fileName(); }

private:
    // The file exists as long as this member does, so the object must outlive the tool that is
    // given path().
    QTemporaryFile m_file;
    // Stays false when the file could not be created or not wholly written; callers ask ok()
    // before they use path().
    bool m_ok = false;
};

// Runs one tool to its end and turns each way it can end into an Outcome. Only exit code 0 is
// success.
Outcome runPgTool(const QString &tool, const QStringList &arguments, const db::ConnectionParams &params, QWidget *parent)
{
    const QString program = PgToolPath(tool);
    if (program.isEmpty())
        return Outcome::failure(QStringLiteral("找不到程序%1，请安装PostgreSQL客户端程序").arg(tool));
    // Lives until this function returns, and RunAndWait returns only when the run is over, so the
    // tool finds the file throughout.
    PassFile passFile(params);
    if (!passFile.ok())
        return Outcome::failure(QStringLiteral("不能建立临时文件"));
    QString errors;
    // The connection options come first, so the caller's last argument, such as the dump's path,
    // stays last on the command line.
    const RunResult run = RunAndWait(program, PgConnectionArguments(params) + arguments, PgToolTimeoutSeconds, parent,
                                     PgToolEnvironment(passFile.path()), &errors);
    switch (run.outcome) {
    case RunOutcome::Finished:
        if (run.exitCode == 0)
            return {};
        // What the tool wrote as errors says more than its exit code; the code is named only when
        // it wrote nothing.
        return Outcome::failure(errors.isEmpty() ? QStringLiteral("%1退出代码%2").arg(tool).arg(run.exitCode) : errors);
    case RunOutcome::NotStarted:
        return Outcome::failure(QStringLiteral("程序%1不能启动").arg(program));
    case RunOutcome::Cancelled:
        return Outcome::failure(QStringLiteral("操作已取消"));
    case RunOutcome::TimedOut:
        return Outcome::failure(QStringLiteral("%1运行超时").arg(tool));
    case RunOutcome::Crashed:
        // Reported by the message behind the switch.
        break;
    }
    return Outcome::failure(QStringLiteral("%1异常结束").arg(tool));
}

// Names cannot be bound as parameters, so they go into the statement quoted, with inner quotes
// doubled: a"b becomes "a""b". Quoting also keeps upper and lower case as given.
QString quotedIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// --- restoring --------------------------------------------------------------------------------------

// The backup log of the replaced database replaces the restored one's.
Outcome carryBackupLog(db::Connection &from, db::Connection &into)
{
    // Read before the transaction begins, so a log that cannot be read leaves the restored
    // database untouched.
    const Result<QList<BackupLogRow>> rows = LoadBackupLog(from);
    if (!rows)
        return rows.outcome();
    // Deleting and refilling belong together: a return before the commit must not leave the log
    // emptied or half filled.
    db::Transaction transaction(into);
    if (!into.exec(QStringLiteral("delete from GG_LOG_BF")))
        return Outcome::failure(into.lastError());
    // XZ is not among the loaded columns, so each carried row gets 'F', as AddBackupLog writes it.
    for (const BackupLogRow &row : rows.value())
        if (!into.exec(QStringLiteral("insert into GG_LOG_BF (BF_TIME, BF_FILE, JQH, CZY, XZ) values (:t, :f, :j, :c, 'F')"),
                       {{QStringLiteral("t"), row.time}, {QStringLiteral("f"), row.file}, {QStringLiteral("j"), row.computer},
                        {QStringLiteral("c"), row.operatorCode}}))
            return Outcome::failure(into.lastError());
    if (!transaction.commit())
        return Outcome::failure(into.lastError());
    return {};
}

// Takes these two tables as the mark of an account set. It runs before carryBackupLog, which needs
// GG_LOG_BF to exist.
Outcome checkAccountDatabase(db::Connection &restored)
{
    if (!restored.tableExists(QStringLiteral("GG_XTBL")) || !restored.tableExists(QStringLiteral("GG_LOG_BF")))
        return Outcome::failure(QStringLiteral("备份文件中没有帐套数据"));
    return {};
}

// --- what a restore may bring -----------------------------------------------------------------------

Outcome foreignObject(const QString &object)
{
    return Outcome::failure(QStringLiteral("备份文件中含有帐套以外的对象，未恢复：") + object);
}

// The tables a restored set may hold (upper case): those of the set's dictionary and those the
// set holds now. Any other table, and any view, trigger or function, is foreign to the set.
Result<QSet<QString>> knownTables(db::Connection &current)
{
    // Asked of the current set, not of the backup, so a backup cannot widen the list by what it
    // holds. Callers must look names up in upper case too.
    QSet<QString> names;
    const auto add = [&](const db::Row &row) { names.insert(row.value(0).toString().toUpper()); };
    const QString present = current.isSQLite() ? QStringLiteral("select name from sqlite_master where type = 'table'")
                                               : QStringLiteral("select tablename from pg_tables where schemaname = 'public'");
    // Both queries fill the same set, so a name in both counts once. If either fails there is no
    // list, and the restore stops rather than refuse tables by an incomplete one.
    if (!current.forEachRow(QStringLiteral("select TableName from GG_TB_ZB"), {}, add) || !current.forEachRow(present, {}, add))
        return Outcome::failure(current.lastError());
    return names;
}

// The embedded file before anything runs in it: the search indexes it brings are dropped (made
// afresh from its rows, so no trigger of the file survives), and any other view, trigger or
// unknown table refuses it.
Outcome admitEmbeddedObjects(db::Connection &restored, const QSet<QString> &tables)
{
    QList<QPair<QString, QString>> objects; // a virtual table first: dropping it drops the tables behind it
    // The comparison gives 1 for virtual tables and 0 for others, hence "desc" to have them first;
    // the rest follow in the order of their rowid.
    if (!restored.forEachRow(QStringLiteral("select type, name from sqlite_master where type in ('table', 'view', 'trigger') "
                                            "order by sql like 'create virtual%' desc, rowid"),
                             {}, [&](const db::Row &row) { objects.append({row.value(0).toString(), row.value(1).toString()}); }))
        return Outcome::failure(restored.lastError());
    // The whole list is judged before the first drop.
    for (const auto &[type, name] : objects) {
        const bool internal = name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
        // Passes are search-index objects of any type, SQLite's own tables and known tables:
        // gg_xtbl is looked up as GG_XTBL, while a view is refused even under a known table's
        // name.
        if (!IsSearchIndexObject(name) && (type != QLatin1String("table") || !(internal || tables.contains(name.toUpper()))))
            return foreignObject(type + QLatin1Char(' ') + name);
    }
    // "if exists" is needed because the list was read beforehand: dropping a virtual table has
    // already removed the tables behind it that come later.
    for (const auto &[type, name] : objects)
        if (IsSearchIndexObject(name) && !restored.exec(QStringLiteral("drop %1 if exists %2").arg(type, quotedIdentifier(name))))
            return Outcome::failure(restored.lastError());
    // The drops changed the schema, and CreateSearchIndexes works on this same connection next.
    restored.invalidateSchema();
    return {};
}

// The new database, complete: checked to be an account set holding nothing foreign, its search
// indexes made, given the current backup log; then the last word before the swap.
Outcome finishRestored(db::Connection &current, const db::ConnectionParams &fresh)
{
    {
        // The block closes this connection before the swap: a PostgreSQL database cannot be
        // renamed while a session uses it, and an SQLite file should not be moved while open.
        db::Connection restored;
        if (!restored.open(fresh))
            return Outcome::failure(restored.lastError());
        // The checks come before anything is written into the new database.
        if (const Outcome checked = checkAccountDatabase(restored); !checked)
            return checked;
        // For the server kind writeRestoreList has already made this choice from the dump's table
        // of contents, before pg_restore ran.
        if (restored.isSQLite()) {
            const Result<QSet<QString>> tables = knownTables(current);
            if (!tables)
                return tables.outcome();
            if (const Outcome admitted = admitEmbeddedObjects(restored, tables.value()); !admitted)
                return admitted;
        }
        if (const Outcome indexed = CreateSearchIndexes(restored); !indexed)
            return indexed;
        if (const Outcome carried = carryBackupLog(current, restored); !carried)
            return carried;
    }
    // An optional hook. Its failure stops the restore while the current set is still in place;
    // when none is set, the swap goes ahead.
    return BeforeRestoreSwap ? BeforeRestoreSwap() : Outcome();
}

Outcome restoreEmbedded(db::Connection &connection, const QString &path, const BackupHeader &header)
{
    const db::ConnectionParams params = connection.params();
    const QString database = params.filePath;
    // Beside the database and so on the same file system, which a swap by renaming needs.
    const QString fresh = database + QStringLiteral(".restore");
    // A restore killed earlier may have left a file under this fixed name.
    RemoveDatabaseFile(fresh);
    // Each following step runs only if the one before succeeded, and all of them work on the new
    // file; the current database stays open and is only read.
    Outcome done = extractPayload(path, header, fresh);
    if (done)
        done = CheckDatabaseFile(fresh);
    if (done)
        done = finishRestored(connection, db::ConnectionParams::sqliteFile(fresh));
    if (!done) {
        RemoveDatabaseFile(fresh);
        return done;
    }
    // Closed only now, when the new file is complete, so that no open handle keeps using the file
    // being replaced.
    connection.close();
    // The last connection of a WAL database removes its -wal file on closing; one left behind
    // belongs to another connection, which must not see the file change under it.
    if (QFileInfo::exists(database + QStringLiteral("-wal")))
        done = Outcome::failure(QStringLiteral("数据库仍被本程序的其他连接使用"));
    if (done)
        done = ReplaceFileInOneStep(fresh, database);
    // After a failed swap the new file is still there and is removed here.
    RemoveDatabaseFile(fresh);
    // The open stands first in the condition, so it runs after a failed swap too and the program
    // gets its set back. Its own error is returned only if the restore succeeded; otherwise the
    // earlier failure is the one to report.
    if (!connection.open(params) && done)
        return Outcome::failure(connection.lastError());
    return done;
}

// `maintenance` must be connected to another database and have no transaction open; PostgreSQL
// refuses the drop otherwise. A database that does not exist counts as dropped.
Outcome dropDatabase(db::Connection &maintenance, const QString &name)
{
    if (maintenance.exec(QStringLiteral("drop database if exists ") + quotedIdentifier(name)))
        return {};
    return Outcome::failure(maintenance.lastError());
}

// --- the server dump's table of contents -----------------------------------------------------------

enum class TocUse { Restore, LeaveOut, Refuse };

// Entries of `pg_restore --list` by type, longer types first so that "TABLE DATA" is not read as
// "TABLE". Restored: the tables, their data, indexes, keys and sequences; left out: rights,
// comments and the settings of the dump; the search indexes' extension, function and trigger
// are the program's own and made afresh. Any other type is refused.
const QList<QPair<QString, TocUse>> &tocTypes()
{
    static const QList<QPair<QString, TocUse>> types = [] {
        QList<QPair<QString, TocUse>> list;
        for (const char *type : {"TABLE DATA", "TABLE", "INDEX", "FK CONSTRAINT", "CONSTRAINT", "SEQUENCE OWNED BY",
                                 "SEQUENCE SET", "SEQUENCE", "DEFAULT"})
            list.append({QString::fromLatin1(type), TocUse::Restore});
        for (const char *type : {"DEFAULT ACL", "ACL", "COMMENT", "SCHEMA", "DATABASE PROPERTIES", "DATABASE", "ENCODING",
                                 "STDSTRINGS", "SEARCHPATH", "EXTENSION", "FUNCTION", "TRIGGER"})
            list.append({QString::fromLatin1(type), TocUse::LeaveOut});
        // tocUse takes the first type that fits. With "DEFAULT" ahead of "DEFAULT ACL", a rights
        // entry would be read as a default in the schema "ACL" and refuse the whole dump.
        std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
        return list;
    }();
    return types;
}

// What becomes of one entry, "<id>; <tableoid> <oid> <TYPE> <schema> <tag> <owner>"; `object`
// names it for a refusal.
TocUse tocUse(const QString &line, const QSet<QString> &tables, QString *object)
{
    // "215; 1259 16385 TABLE public gg_km admin" leaves "TABLE public gg_km admin"; its type is
    // TABLE, its schema public and its tag gg_km.
    static const QRegularExpression entry(QStringLiteral("^\\d+; \\d+ \\d+ (.*)$"));
    const QRegularExpressionMatch match = entry.match(line);
    if (!match.hasMatch())
        return TocUse::LeaveOut; // a comment or an empty line
    const QString text = match.captured(1);
    *object = text;
    // The blank behind the type makes sure a whole word matched, not the beginning of a longer
    // one.
    const auto known = std::find_if(tocTypes().cbegin(), tocTypes().cend(),
                                    [&](const auto &type) { return text.startsWith(type.first + QLatin1Char(' ')); });
    // A type not listed refuses the dump, so a kind of object nobody has considered is not
    // restored by default.
    if (known == tocTypes().cend())
        return TocUse::Refuse;
    const QString &type = known->first;
    const QStringList fields = text.mid(type.size() + 1).split(QLatin1Char(' '));
    const QString schema = fields.value(0);
    // A tag may hold blanks, so it is all between the schema and the owner: "public gg_km fk_km
    // admin" gives "gg_km fk_km". With only two fields there is no owner and the second is the
    // tag.
    const QString tag = fields.size() > 2 ? fields.mid(1, fields.size() - 2).join(QLatin1Char(' ')) : fields.value(1);
    *object = type + QLatin1Char(' ') + tag;
    // Asked before the general rule for entries left out, since only this one extension may be
    // passed over.
    if (type == QLatin1String("EXTENSION"))
        return tag == QLatin1String("pg_trgm") ? TocUse::LeaveOut : TocUse::Refuse;
    if (type == QLatin1String("FUNCTION") || type == QLatin1String("TRIGGER")) // "f(args)", "table trigger"
        return IsSearchIndexObject(type == QLatin1String("FUNCTION") ? tag.section(QLatin1Char('('), 0, 0) : tag.section(QLatin1Char(' '), 1))
                   ? TocUse::LeaveOut
                   : TocUse::Refuse;
    // Stands before the schema check because entries such as ENCODING belong to no schema and
    // would be refused there.
    if (known->second == TocUse::LeaveOut)
        return TocUse::LeaveOut;
    if (schema != QLatin1String("public"))
        return TocUse::Refuse;
    // Sequences are named for themselves, not for a table, so they are not looked up in `tables`.
    if (type.startsWith(QLatin1String("SEQUENCE")))
        return TocUse::Restore;
    // Keys and defaults are tagged "table name", the others by their own name.
    const bool ofTable = type.endsWith(QLatin1String("CONSTRAINT")) || type == QLatin1String("DEFAULT");
    const QString subject = ofTable ? tag.section(QLatin1Char(' '), 0, 0) : tag;
    // CreateSearchIndexes makes these again after the restore; restored as well, they would be
    // there twice.
    if (IsSearchIndexObject(subject))
        return TocUse::LeaveOut;
    // Only TABLE and TABLE DATA are compared with the known names. An index goes by its own name,
    // which the list of tables does not hold.
    if (type.startsWith(QLatin1String("TABLE")) && !tables.contains(subject.toUpper()))
        return TocUse::Refuse;
    return TocUse::Restore;
}

// Lists the dump's table of contents into `listPath` and cuts it to what may be restored, for
// pg_restore's --use-list; refused when the dump holds anything foreign to the set.
Outcome writeRestoreList(db::Connection &current, const QString &dump, const QString &listPath, QWidget *parent)
{
    const Result<QSet<QString>> tables = knownTables(current);
    if (!tables)
        return tables.outcome();
    // --list only reads the dump and changes nothing on the server.
    if (const Outcome listed = runPgTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), QStringLiteral("--file=") + listPath, dump},
                                         current.params(), parent);
        !listed)
        return listed;
    QFile list(listPath);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return Outcome::failure(list.errorString());
    QByteArray kept;
    while (!list.atEnd()) {
        // trimmed also takes away the blank left at the end where an entry has no owner, which
        // tocUse's count of fields depends on.
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        QString object;
        switch (tocUse(line, tables.value(), &object)) {
        case TocUse::Refuse:
            return foreignObject(object);
        case TocUse::Restore:
            // The lines stay whole and in their order, because pg_restore works through a
            // --use-list file in the order it finds there.
            kept += line.toUtf8() + '\n';
            break;
        case TocUse::LeaveOut:
            break;
        }
    }
    list.close();
    // Overwrites the full list with the shortened one; the caller passes the same path on to
    // --use-list.
    if (!list.open(QIODevice::WriteOnly | QIODevice::Truncate) || list.write(kept) != kept.size() || !list.flush())
        return Outcome::failure(list.errorString());
    return {};
}

// What a restore stopped on the way (its program killed) left of the set on the server: a new
// database never swapped in, or the replaced one not yet dropped, and the restoring role. The set
// itself is whole.
void dropLeftovers(db::Connection &maintenance, const QString &database)
{
    // Finds names that begin with the set's name and `middle`. The text is escaped because "_"
    // stands for any character in a like pattern: unescaped, "kv_restore_" would also match
    // "kv1restore2". A failing query yields no names, so clearing up never stops the restore.
    const auto named = [&](const QString &sql, const char *middle) {
        QStringList names;
        maintenance.forEachRow(sql + db::likeEscapeSql(),
                               {{QStringLiteral("name"), QString(db::likeText(database + QLatin1String(middle), false) + QLatin1Char('%'))}},
                               [&](const db::Row &row) { names << row.value(0).toString(); });
        return names;
    };
    const QString databases = QStringLiteral("select datname from pg_database where datname like :name");
    for (const QString &name : named(databases, "_restore_") + named(databases, "_old_")) // a tool the killed program started may still be connected
        if (!maintenance.exec(QStringLiteral("drop database if exists %1 with (force)").arg(quotedIdentifier(name))))
            qWarning("restore: the leftover database %s stays: %s", qPrintable(name), qPrintable(maintenance.lastError()));
    // After the databases, since a role cannot be dropped while it owns one.
    for (const QString &role : named(QStringLiteral("select rolname from pg_roles where rolname like :name"), "_restore_"))
        if (!maintenance.exec(QStringLiteral("drop role if exists ") + quotedIdentifier(role)))
            qWarning("restore: the leftover role %s stays: %s", qPrintable(role), qPrintable(maintenance.lastError()));
}

// The login that pg_restore works as. A superuser login hands the work to a role made for the
// attempt (named as the new database, which it owns) without any other right, so that whatever
// the dump makes the server run does not run as a superuser; another login restores as itself.
// Empty when the login restores as itself.
Result<QString> makeRestoringRole(db::Connection &maintenance, const QString &fresh)
{
    // Only a superuser hands the work over; for any other login the empty name tells the callers
    // to leave out the owner clause and --role.
    if (!maintenance.scalar(QStringLiteral("select rolsuper from pg_roles where rolname = current_user")).toBool())
        return QString();
    // "nologin" is enough, as pg_restore connects with the usual login and then switches by
    // --role. Sharing the database's name lets restoreServer and dropLeftovers find the role
    // without keeping a record of it.
    if (!maintenance.exec(QStringLiteral("create role %1 nologin nosuperuser nocreatedb nocreaterole").arg(quotedIdentifier(fresh))))
        return Outcome::failure(maintenance.lastError());
    return fresh;
}

// Gives the login what the restoring role made (the new database with it) and drops the role.
Outcome takeOverFromRole(db::Connection &maintenance, const db::ConnectionParams &freshParams, const QString &role)
{
    {
        // "reassign owned" reaches only the objects of the database it runs in, besides shared
        // ones such as the database itself, so it needs a connection to the new database.
        db::Connection restored;
        if (!restored.open(freshParams) || !restored.exec(QStringLiteral("reassign owned by %1 to current_user").arg(quotedIdentifier(role))))
            return Outcome::failure(restored.lastError());
    }
    // Possible only once the role owns nothing, hence after the reassignment.
    if (!maintenance.exec(QStringLiteral("drop role ") + quotedIdentifier(role)))
        return Outcome::failure(maintenance.lastError());
    return {};
}

// Restores the dump's tables into the new database `fresh`, made here.
Outcome restoreIntoNewDatabase(db::Connection &connection, db::Connection &maintenance, const QString &dump, const QString &fresh,
                               QWidget *parent)
{
    QTemporaryFile list(PrivateTempFolder() + QStringLiteral("restore-XXXXXX.list"));
    if (!list.open())
        return Outcome::failure(list.errorString());
    // Closed but not removed: the name stays reserved while `list` lives, and pg_restore writes to
    // it by name.
    list.close();
    // Comes before the role and the database are made, so a refused dump leaves nothing on the
    // server.
    if (const Outcome listed = writeRestoreList(connection, dump, list.fileName(), parent); !listed)
        return listed;
    const Result<QString> role = makeRestoringRole(maintenance, fresh);
    if (!role)
        return role.outcome();
    // Empty when the login restores as itself; otherwise the role must own the database to create
    // tables in it.
    const QString owner = role->isEmpty() ? QString() : QStringLiteral(" owner ") + quotedIdentifier(role.value());
    // template0 brings no local additions that could collide with the dump, and it permits an
    // encoding other than the server's default.
    if (!maintenance.exec(QStringLiteral("create database %1%2 template template0 encoding 'UTF8'").arg(quotedIdentifier(fresh), owner)))
        return Outcome::failure(maintenance.lastError());
    // One transaction that ends at the first error: the dump goes in whole or not at all. Owners
    // and rights recorded in it are not applied, as their roles may not exist on this server.
    QStringList arguments = {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"), QStringLiteral("--no-owner"),
                             QStringLiteral("--no-acl"), QStringLiteral("--use-list=") + list.fileName(), QStringLiteral("--dbname=") + fresh};
    if (!role->isEmpty())
        arguments << QStringLiteral("--role=") + role.value();
    const db::ConnectionParams params = connection.params();
    // A failure here leaves the new database and role behind; restoreServer drops both.
    if (const Outcome restored = runPgTool(QStringLiteral("pg_restore"), arguments << dump, params, parent); !restored)
        return restored;
    db::ConnectionParams freshParams = params;
    freshParams.database = fresh;
    // Before finishRestored, which connects as the login and has to alter the tables.
    if (!role->isEmpty())
        if (const Outcome taken = takeOverFromRole(maintenance, freshParams, role.value()); !taken)
            return taken;
    return finishRestored(connection, freshParams);
}

Outcome restoreServer(db::Connection &connection, const QString &path, const BackupHeader &header, QWidget *parent)
{
    const db::ConnectionParams params = connection.params();
    // Unique per attempt, so that a retry at once never meets a name a killed attempt left.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) + QLatin1Char('_')
                          + QString::number(QRandomGenerator::global()->bounded(0x10000), 16);
    // Both names share one stamp and contain the texts "_restore_" and "_old_" that dropLeftovers
    // searches for; change them only together.
    const QString fresh = params.database + QStringLiteral("_restore_") + stamp;
    const QString replaced = params.database + QStringLiteral("_old_") + stamp;
    db::ConnectionParams maintenanceParams = params;
    // A session cannot rename or drop the database it is connected to, so this work goes through
    // the server's "postgres" database.
    maintenanceParams.database = QStringLiteral("postgres");
    db::Connection maintenance;
    if (!maintenance.open(maintenanceParams))
        return Outcome::failure(maintenance.lastError());
    dropLeftovers(maintenance, params.database);

    QTemporaryFile dump(PrivateTempFolder() + QStringLiteral("restore-XXXXXX.dump"));
    if (!dump.open())
        return Outcome::failure(dump.errorString());
    // pg_restore needs the archive as a file of its own without the backup header; extractPayload
    // fills it by name.
    dump.close();
    Outcome done = extractPayload(path, header, dump.fileName());
    if (done)
        done = restoreIntoNewDatabase(connection, maintenance, dump.fileName(), fresh, parent);
    if (done) {
        // PostgreSQL refuses to rename a database in use, the program's own connection included.
        connection.close();
        // Both renames in one transaction: the set's name points at the old or the new database.
        db::Transaction swap(maintenance);
        // The set's name must be free before the new database can take it. If the second rename or
        // the commit fails, the first does not take effect either.
        if (!maintenance.exec(QStringLiteral("alter database %1 rename to %2").arg(quotedIdentifier(params.database), quotedIdentifier(replaced)))
            || !maintenance.exec(QStringLiteral("alter database %1 rename to %2").arg(quotedIdentifier(fresh), quotedIdentifier(params.database)))
            || !swap.commit())
            done = Outcome::failure(maintenance.lastError());
    }
    // `swap` has ended with the block above, which the drop needs: "drop database" cannot run
    // inside a transaction.
    if (!done) {
        (void)dropDatabase(maintenance, fresh);
        // After the database, which the role may own. It does not exist when the login restores as
        // itself or the attempt failed early, hence "if exists".
        maintenance.tryExec(QStringLiteral("drop role if exists ") + quotedIdentifier(fresh));
        // Still open if the attempt failed before the swap, closed if the swap itself failed.
        if (!connection.isOpen())
            connection.open(params);
        return done;
    }
    // The set is already restored here, so a failure is only logged; the next restore tries again
    // through dropLeftovers.
    if (const Outcome dropped = dropDatabase(maintenance, replaced); !dropped)
        qWarning("restore: the replaced database %s stays: %s", qPrintable(replaced), qPrintable(dropped.message()));
    // The parameters are unchanged, but the name now leads to the restored database.
    if (!connection.open(params))
        return Outcome::failure(connection.lastError());
    return {};
}

} // namespace

// --- names and folders -----------------------------------------------------------------------------

QString DefaultBackupFileName(const QString &accountSet, const QDate &serverDay)
{
    // Set 001 gives "001(yyyyMMdd).bak" with the day filled in, so a second backup on one day gets
    // the same name. DeleteBackupLogs removes only files with the suffix bak.
    return accountSet + QLatin1Char('(') + serverDay.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(").bak");
}

QString DefaultBackupFolder()
{
    // Joined without a separator, so AppDir has to end in a slash.
    return AppDir + QStringLiteral("backup/");
}

QString LocalBackupFolder(const QString &typed)
{
    // Blank input means the default folder; the result ends in a slash in both cases.
    return typed.trimmed().isEmpty() ? DefaultBackupFolder() : withSlash(typed.trimmed());
}

// Looks up where the share is mounted. Each line of the table names the source first and the mount
// point second; the first line whose source matches, regardless of case, decides. `mountTable`
// replaces the system's table when given.
QString RemoteBackupFolder(const QString &server, const QString &share, const QString &mountTable)
{
    const QString source = QStringLiteral("//") + server.trimmed() + QLatin1Char('/') + share.trimmed();
    QFile mounts(mountTable.isEmpty() ? QStringLiteral("/proc/mounts") : mountTable);
    if (mounts.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!mounts.atEnd()) {
            const QStringList fields = QString::fromUtf8(mounts.readLine()).split(QLatin1Char(' '));
            // The table escapes blanks in names as \040.
            const auto unescape = [](QString text) { return text.replace(QStringLiteral("\\040"), QStringLiteral(" ")); };
            if (fields.size() >= 2 && unescape(fields[0]).compare(source, Qt::CaseInsensitive) == 0)
                return withSlash(unescape(fields[1]));
        }
    }
    // Not mounted, or the table could not be read: the result names the share itself, for example
    // "//nas/bak/".
    return source + QLatin1Char('/');
}

// A missing lx0 means local mode and a missing lx1 means no copy. The keys must be those
// SaveBackupSettings writes.
BackupSettings LoadBackupSettings()
{
    BackupSettings settings;
    settings.localMode = DefaultIni->readBool(BackupSection, QStringLiteral("lx0"), true);
    settings.copyToLocal = DefaultIni->readBool(BackupSection, QStringLiteral("lx1"), false);
    settings.serverName = DefaultIni->readString(BackupSection, QStringLiteral("ServerName"));
    settings.shareName = DefaultIni->readString(BackupSection, QStringLiteral("BackupName"));
    settings.localFolder = DefaultIni->readString(BackupSection, QStringLiteral("BackupPath"));
    return settings;
}

void SaveBackupSettings(const BackupSettings &settings)
{
    DefaultIni->writeBool(BackupSection, QStringLiteral("lx0"), settings.localMode);
    DefaultIni->writeBool(BackupSection, QStringLiteral("lx1"), settings.copyToLocal);
    DefaultIni->writeString(BackupSection, QStringLiteral("ServerName"), settings.serverName);
    DefaultIni->writeString(BackupSection, QStringLiteral("BackupName"), settings.shareName);
    DefaultIni->writeString(BackupSection, QStringLiteral("BackupPath"), settings.localFolder);
}

// --- the file --------------------------------------------------------------------------------------

Outcome WriteBackupFile(db::Connection &connection, const QString &path, const QString &accountSet, QWidget *parent)
{
    BackupHeader header;
    header.kind = connection.kind();
    header.accountSet = accountSet;
    header.time = QDateTime::currentDateTime();
    header.programVersion = ProgramVersion;
    header.softVersion = connection.scalar(QStringLiteral("select SoftVersion from GG_XTBL")).toString();

    const QFileInfo target(path);
    // Made in the target's folder, which for a while has to hold both this file and the finished
    // backup.
    QTemporaryFile payload(target.absolutePath() + QStringLiteral("/.~kvbak-XXXXXX"));
    if (!payload.open())
        return Outcome::failure(QStringLiteral("无法在文件夹[%1]中创建文件：%2").arg(target.absolutePath(), payload.errorString()));
    // Only the name is needed from here; the snapshot or pg_dump fills the file.
    payload.close();
    Outcome done;
    if (connection.isSQLite()) {
        done = SnapshotDatabase(connection, payload.fileName());
        // Checks the snapshot before it is wrapped up, so a damaged database does not replace a
        // good backup at `path`.
        if (done)
            done = CheckDatabaseFile(payload.fileName());
    } else {
        // The custom format is the one pg_restore can list and restore in parts, and the one that
        // starts with the bytes ReadBackupFile looks for.
        done = runPgTool(QStringLiteral("pg_dump"),
                         {QStringLiteral("--format=custom"), QStringLiteral("--compress=0"), QStringLiteral("--file=") + payload.fileName(),
                          QStringLiteral("--dbname=") + connection.params().database},
                         connection.params(), parent);
    }
    if (done)
        done = assembleBackup(path, header, payload.fileName());
    // Runs after failures too, so no half-made database part stays in the backup folder.
    RemoveDatabaseFile(payload.fileName());
    return done;
}

// Checks a file from the cheapest test to the dearest: header, total length, first bytes, then the
// hash of the whole database part. It changes nothing.
Result<BackupHeader> ReadBackupFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::failure(file.errorString());
    const Result<BackupHeader> header = parseHeader(file);
    if (!header)
        return header;
    const auto damaged = [&] { return Outcome::failure(QStringLiteral("备份文件[%1]已损坏或不完整").arg(path)); };
    // The length must fit exactly: with an offset of 202 and a size of 1000 the file has 1202
    // bytes, and 1201 or 1203 mean damage.
    if (file.size() != header->payloadOffset + header->payloadSize || !file.seek(header->payloadOffset))
        return damaged();
    const QByteArray start = file.peek(SqliteMagic.size());
    if (!start.startsWith(header->kind == db::SQLite ? SqliteMagic : PgDumpMagic))
        return damaged();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Never opened, so copyBytes writes nothing and only feeds the hash.
    QFile none;
    if (!copyBytes(file, none, header->payloadSize, &hash) || hash.result().toHex() != header->sha256)
        return damaged();
    return header;
}

// The file, its kind and the presence of other users are checked before either way of restoring
// changes anything.
Outcome RestoreBackupFile(db::Connection &connection, const QString &path, QWidget *parent)
{
    const Result<BackupHeader> header = ReadBackupFile(path);
    if (!header)
        return header.outcome();
    if (header->kind != connection.kind())
        return Outcome::failure(header->kind == db::SQLite ? QStringLiteral("备份文件是嵌入式帐套的备份，不能恢复到服务器帐套")
                                                           : QStringLiteral("备份文件是服务器帐套的备份，不能恢复到嵌入式帐套"));
    // If it cannot be found out whether others are working in the set, the restore stops as well.
    const Result<bool> others = OthersInAccountSet(connection);
    if (!others)
        return others.outcome();
    if (others.value())
        return Outcome::failure(QStringLiteral("其他用户正在使用当前帐套，请让他们先退出"));
    return connection.isSQLite() ? restoreEmbedded(connection, path, header.value())
                                 : restoreServer(connection, path, header.value(), parent);
}

// --- the backup log --------------------------------------------------------------------------------

Outcome AddBackupLog(db::Connection &connection, const QString &file)
{
    // BF_TIME keys the log: a second backup within the same second takes the next second.
    QDateTime time = QDateTime::currentDateTime();
    // Cuts off the milliseconds, so the comparison below works in whole seconds.
    time.setTime(QTime(time.time().hour(), time.time().minute(), time.time().second()));
    const QDateTime latest = connection.scalar(QStringLiteral("select max(BF_TIME) from GG_LOG_BF")).toDateTime();
    // "<=" also covers a clock set back: with the latest entry at 10:00:05 and the clock at
    // 10:00:03, the new one gets 10:00:06. An empty log gives no valid time, and the clock's
    // stands.
    if (latest.isValid() && time <= latest)
        time = latest.addSecs(1);
    if (connection.exec(QStringLiteral("insert into GG_LOG_BF (BF_TIME, BF_FILE, JQH, CZY, XZ) values (:t, :f, :j, :c, 'F')"),
                        {{QStringLiteral("t"), time}, {QStringLiteral("f"), file},
                         {QStringLiteral("j"), HostName}, {QStringLiteral("c"), CurrentOperatorCode}}))
        return {};
    return Outcome::failure(connection.lastError());
}

Result<QList<BackupLogRow>> LoadBackupLog(db::Connection &connection)
{
    QList<BackupLogRow> rows;
    // Oldest first. The order of the columns is that of the fields filled below, so change both
    // together.
    if (!connection.forEachRow(QStringLiteral("select BF_TIME, BF_FILE, JQH, CZY from GG_LOG_BF order by BF_TIME"), {},
                               [&](const db::Row &row) {
                                   rows.append({row.value(0).toDateTime(), row.value(1).toString(), row.value(2).toString(),
                                                row.value(3).toString()});
                               }))
        return Outcome::failure(connection.lastError());
    return rows;
}

// Deletes the log rows and then their files, but only files ending in .bak that lie directly in
// one of `backupFolders`. Returns the files that still exist, for the caller to report.
Result<QStringList> DeleteBackupLogs(db::Connection &connection, const QList<BackupLogRow> &rows, const QStringList &backupFolders)
{
    QStringList folders;
    for (const QString &folder : backupFolders)
        if (const QString canonical = QFileInfo(folder).canonicalFilePath(); !canonical.isEmpty())
            folders << canonical;
    QStringList removable, kept;
    {
        db::Transaction transaction(connection);
        for (const BackupLogRow &row : rows) {
            if (!connection.exec(QStringLiteral("delete from GG_LOG_BF where BF_FILE = :f and BF_TIME = :t"),
                                 {{QStringLiteral("f"), row.file}, {QStringLiteral("t"), row.time}}))
                return Outcome::failure(connection.lastError());
            const QFileInfo file(row.file);
            // The file is already gone; deleting its row was all there was to do.
            if (!file.exists())
                continue;
            // With the folder /b, /b/x.bak may be removed, while /b/old/x.bak and /b/x.db are
            // kept.
            const bool inFolder = folders.contains(QFileInfo(file.absolutePath()).canonicalFilePath());
            (inFolder && file.suffix().compare(QLatin1String("bak"), Qt::CaseInsensitive) == 0 ? removable : kept) << row.file;
        }
        if (!transaction.commit())
            return Outcome::failure(connection.lastError());
    }
    // Files go only after the commit, so a failed transaction does not leave rows whose files were
    // deleted.
    for (const QString &file : removable)
        if (!QFile::remove(file) && QFileInfo::exists(file))
            kept << file;
    kept.removeDuplicates();
    return kept;
}

// --- the server tools ------------------------------------------------------------------------------

QString PgToolPath(const QString &tool)
{
    // The search path comes first, then the fixed folder. An empty result means not found, which
    // runPgTool turns into a message.
    const QString found = QStandardPaths::findExecutable(tool);
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/lib/postgresql/15/bin")});
}

QProcessEnvironment PgToolEnvironment(const QString &passFile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PGPASSWORD would take precedence over the password file, so one inherited from the program's
    // surroundings must not reach the tool.
    environment.remove(QStringLiteral("PGPASSWORD"));
    environment.insert(QStringLiteral("PGPASSFILE"), passFile);
    return environment;
}

QStringList PgConnectionArguments(const db::ConnectionParams &params)
{
    // With --no-password a tool fails instead of waiting for a password nobody can type in.
    return {QStringLiteral("--host=") + hostOf(params), QStringLiteral("--port=") + portOf(params),
            QStringLiteral("--username=") + params.login, QStringLiteral("--no-password")};
}
