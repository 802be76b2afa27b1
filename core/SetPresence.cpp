#include "core/SetPresence.h"

#include <QFile>
#include <QHash>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Open lock files by path. A process-owned lock (fcntl) ends when any descriptor of the file in
// this process closes, so each file is opened once and never closed.
QHash<QString, int> &presenceFiles()
{
    static QHash<QString, int> files;
    return files;
}

int presenceDescriptor(const QString &databaseFile)
{
    const QString path = SetPresencePath(databaseFile);
    auto found = presenceFiles().constFind(path);
    if (found != presenceFiles().constEnd())
        return *found;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    ::fcntl(fd, F_SETLK, &shared); // refused only while a restore holds the file exclusively
    presenceFiles().insert(path, fd);
    return fd;
}

} // namespace

QString SetPresencePath(const QString &databaseFile)
{
    return databaseFile + QStringLiteral(".lock");
}

void HoldSetPresence(const QString &databaseFile)
{
    presenceDescriptor(databaseFile);
}

Result<bool> OthersInAccountSet(db::Connection &connection)
{
    if (connection.isSQLite()) {
        const int fd = presenceDescriptor(connection.params().filePath);
        if (fd < 0)
            return Outcome::failure(QStringLiteral("不能打开文件") + SetPresencePath(connection.params().filePath));
        struct flock probe {};
        probe.l_type = F_WRLCK; // conflicts with the shared lock of any other process
        probe.l_whence = SEEK_SET;
        if (::fcntl(fd, F_GETLK, &probe) != 0)
            return Outcome::failure(QStringLiteral("不能检查帐套的使用者"));
        return probe.l_type != F_UNLCK;
    }
    const QVariant others = connection.scalar(
        // Client sessions only: the server's own workers (autovacuum) visit the database too.
        QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                       "and backend_type = 'client backend' "
                       "and pid <> pg_backend_pid() and coalesce(application_name, '') <> :own"),
        {{QStringLiteral("own"), db::Connection::processTag()}});
    if (others.isNull())
        return Outcome::failure(connection.lastError());
    return others.toInt() > 0;
}
