#pragma once
// Backups of the logged-in account set and their way back.
//
// A backup file (".bak") is a short text header followed by the database itself: a checked
// snapshot of the embedded file, or the server database in pg_dump's custom format. The header
// names the kind, the set, the time, the program and data versions and the SHA-256 of what
// follows, so a restore refuses a foreign, damaged, cut-off or other-kind file before it changes
// anything. A restore builds the new database beside the old one and swaps the two in one step.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// --- names and folders ---------------------------------------------------------------------------

// "总店", 2024-03-05 -> "总店(20240305).bak".
QString DefaultBackupFileName(const QString &accountSet, const QDate &serverDay);
// AppDir + "backup/".
QString DefaultBackupFolder();
// The typed folder with a trailing "/", or the default folder when nothing is typed.
QString LocalBackupFolder(const QString &typed);
// The folder where "//server/share" is mounted (per the mount table, /proc/mounts by default),
// with a trailing "/"; "//server/share/" itself when it is not mounted (a folder that does not exist).
QString RemoteBackupFolder(const QString &server, const QString &share, const QString &mountTable = {});

// The settings of section Backup of "Default.ini".
struct BackupSettings {
    bool localMode = true;  // lx0
    bool copyToLocal = false; // lx1
    QString serverName;     // ServerName
    QString shareName;      // BackupName
    QString localFolder;    // BackupPath
};
BackupSettings LoadBackupSettings();
void SaveBackupSettings(const BackupSettings &settings);

// --- the file --------------------------------------------------------------------------------------

struct BackupHeader {
    int kind = db::SQLite;
    QString accountSet;
    QDateTime time;
    QString programVersion;
    QString softVersion;
    QByteArray sha256; // hexadecimal, of the database part
    qint64 payloadOffset = 0;
    qint64 payloadSize = 0;
};

// Backs the connection's database up into `path` (an existing file is replaced only once the new
// one is complete). The server kind runs pg_dump; parent shows its waiting window.
Outcome WriteBackupFile(db::Connection &connection, const QString &path, const QString &accountSet,
                        QWidget *parent = nullptr);
// The header of a backup file, the database part checked against its SHA-256.
Result<BackupHeader> ReadBackupFile(const QString &path);

// Puts the backup in place of the connection's database and reopens the connection on it. Refused,
// with nothing changed, while another program works in the set, for a file ReadBackupFile refuses
// or of the other kind, and for a backup holding anything but the tables of the set's dictionary
// or of the set as it is, their data, indexes, keys and sequences: a function, trigger, view,
// rule, extension or unknown table. The search indexes are made afresh from the restored rows;
// on the server kind a superuser login restores through a role without rights of its own. The
// backup log GG_LOG_BF of the replaced database is kept.
Outcome RestoreBackupFile(db::Connection &connection, const QString &path, QWidget *parent = nullptr);
// Called after the new database is complete and checked, just before the swap; a failure stops the
// restore there (for tests of an interrupted restore).
inline std::function<Outcome()> BeforeRestoreSwap;

// --- the backup log GG_LOG_BF ----------------------------------------------------------------------

struct BackupLogRow {
    QDateTime time;
    QString file;
    QString computer;
    QString operatorCode;
};
// Appends the row of a backup just made: now, this computer, the operator.
Outcome AddBackupLog(db::Connection &connection, const QString &file);
Result<QList<BackupLogRow>> LoadBackupLog(db::Connection &connection);
// Deletes the log rows and their backup files; a file is removed only when it is a ".bak" in one of
// the backup folders. Gives the files left in place.
Result<QStringList> DeleteBackupLogs(db::Connection &connection, const QList<BackupLogRow> &rows,
                                     const QStringList &backupFolders);

// --- the server tools ----------------------------------------------------------------------------

// The PostgreSQL program (pg_dump, pg_restore) on the search path or in the server's bin folder.
QString PgToolPath(const QString &tool);
// The environment of a server tool: the password only in `passFile` (a 0600 file the caller keeps),
// never in the arguments or PGPASSWORD.
QProcessEnvironment PgToolEnvironment(const QString &passFile);
// The connection arguments of a server tool (host, port, login, no password prompt).
QStringList PgConnectionArguments(const db::ConnectionParams &params);
