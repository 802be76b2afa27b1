#include "platform/files/InstanceLock.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace files {
namespace {

// The whole file, locked by its open file description (not by the process: another opening in
// this process is refused too, and closing some other descriptor of the file keeps the lock).
struct flock wholeFile(short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return range;
}

int openFile(const QString &path, int mode)
{
    return ::open(QFile::encodeName(path).constData(), mode | O_CLOEXEC | O_NOFOLLOW, 0600);
}

} // namespace

InstanceLock::~InstanceLock()
{
    unlock();
}

bool InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    const int fd = openFile(m_path, O_RDWR | O_CREAT);
    if (fd < 0)
        return false;
    struct flock range = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void InstanceLock::unlock()
{
    if (m_fd < 0)
        return;
    ::close(m_fd); // the last descriptor of the open file: its lock goes with it
    m_fd = -1;
}

bool InstanceLock::isHeld(const QString &path)
{
    const int fd = openFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct flock range = wholeFile(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace files
