#include "platform/files/FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace files {

FileReplacement::FileReplacement(const QString &target) : m_target(target)
{
    const QFileInfo info(target);
    // Lower case: some writers (shapelib) put a lower-case suffix on whatever name they get.
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.~XXXXXX.") + info.suffix().toLower());
    if (!temp.open()) {
        m_error = QStringLiteral("无法在文件夹[%1]中创建文件：%2").arg(info.absolutePath(), temp.errorString());
        return;
    }
    temp.setAutoRemove(false);
    m_temp = temp.fileName();
}

FileReplacement::~FileReplacement()
{
    if (!m_committed && !m_temp.isEmpty())
        QFile::remove(m_temp);
}

bool FileReplacement::commit(QString *error)
{
    // A temporary file is private to its owner; the result gets the rights a new file has.
    constexpr QFileDevice::Permissions newFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(m_temp, QFileInfo::exists(m_target) ? QFile::permissions(m_target) : newFile);
    // rename(2) replaces an existing target atomically; QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0) {
        if (error)
            *error = QStringLiteral("无法写入文件[%1]：%2").arg(m_target, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_committed = true;
    return true;
}

} // namespace files
