#include "core/DatabaseFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Outcome SnapshotDatabase(db::Connection &source, const QString &copy)
{
    RemoveDatabaseFile(copy); // VACUUM INTO refuses an existing file
    if (source.exec(QStringLiteral("VACUUM INTO ") + db::Connection::quoted(copy)))
        return {};
    return Outcome::failure(source.lastError());
}

Outcome CheckDatabaseFile(const QString &path)
{
    db::Connection check;
    if (!check.open(db::ConnectionParams::sqliteFile(path)))
        return Outcome::failure(check.lastError());
    const QString verdict = check.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (verdict != QLatin1String("ok"))
        return Outcome::failure(QStringLiteral("数据库文件未通过检查：") + (verdict.isEmpty() ? check.lastError() : verdict));
    return {};
}

namespace {

// Flushes what the system holds of a file (or of a folder's entries) to the disk.
bool syncToDisk(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

Outcome replaceFailure(const QString &target)
{
    return Outcome::failure(QStringLiteral("不能替换文件%1：").arg(target) + QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

// The replacement's bytes are on the disk before the rename, and the rename after it, so a power
// cut leaves the old file or the whole new one, never a renamed file with its bytes still cached.
Outcome ReplaceFileInOneStep(const QString &replacement, const QString &target)
{
    if (!syncToDisk(replacement, O_RDONLY))
        return replaceFailure(target);
    if (std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(target).constData()) != 0)
        return replaceFailure(target);
    (void)syncToDisk(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY); // the rename is done either way
    return {};
}

void RemoveDatabaseFile(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}
