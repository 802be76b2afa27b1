#include "core/DatabaseFiles.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

Outcome ReplaceFileInOneStep(const QString &replacement, const QString &target)
{
    if (std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(target).constData()) == 0)
        return {};
    return Outcome::failure(QStringLiteral("不能替换文件%1：").arg(target) + QString::fromLocal8Bit(std::strerror(errno)));
}

void RemoveDatabaseFile(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}
