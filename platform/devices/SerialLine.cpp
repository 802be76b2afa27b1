/*
 * Drives a serial device through a non-blocking descriptor, with poll() doing all the waiting, so
 * a silent or stalled device costs the caller no more than its timeout. Opening claims the port
 * exclusively, then switches it to raw mode at the requested speed; a failure on the way closes it
 * again and leaves its text in m_error. WriteWithin() works on a bare descriptor and returns an
 * errno value, which write() turns into that text and the timed-out flag.
 */
#include "platform/devices/SerialLine.h"

#include <QDeadlineTimer>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace devices {

namespace {

speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // B0 stands for "not supported" here; open() refuses it before it touches the device.
    default: return B0;
    }
}

// The default argument is read at the call, so call this before anything else that may change
// errno.
QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Waits for the descriptor to be ready for events; false when the time ran out.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    pollfd ready{fd, events, 0};
    int result;
    // The remaining time is computed afresh on each pass, so interrupting signals do not lengthen
    // the wait.
    do
        result = ::poll(&ready, 1, int(deadline.remainingTime()));
    while (result < 0 && errno == EINTR);
    return result > 0;
}

} // namespace

int WriteWithin(int fd, const QByteArray &bytes, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // A write may take only part of the bytes: if 6 of 10 are accepted, the next pass offers the
    // remaining 4. Empty input returns 0 at once.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written > 0) {
            done += written;
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return errno;
        if (!waitFor(fd, POLLOUT, deadline))
            return ETIMEDOUT;
    }
    return 0;
}

SerialLine::~SerialLine()
{
    close();
}

bool SerialLine::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool SerialLine::open(const QString &name, int baud)
{
    close();
    m_name = name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
    const speed_t speed = speedOf(baud);
    if (speed == B0)
        return fail(QStringLiteral("不支持的波特率%1").arg(baud));
    // O_NONBLOCK also keeps open() from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the program's controlling terminal.
    m_fd = ::open(QFile::encodeName(m_name).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return fail(systemError());
    termios settings{};
    if (::ioctl(m_fd, TIOCEXCL) != 0 || ::tcgetattr(m_fd, &settings) != 0) {
        // The text is taken before close(), whose system calls may overwrite errno.
        const QString error = systemError();
        close();
        return fail(error);
    }
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    if (::tcsetattr(m_fd, TCSANOW, &settings) != 0) {
        const QString error = systemError();
        close();
        return fail(error);
    }
    m_baud = baud;
    return true;
}

void SerialLine::close()
{
    if (m_fd >= 0) {
        ::ioctl(m_fd, TIOCNXCL); // the exclusive hold stays on the device while others keep it open
        ::close(m_fd);
    }
    m_fd = -1;
}

bool SerialLine::write(const QByteArray &bytes, int timeoutMs)
{
    const int error = WriteWithin(m_fd, bytes, timeoutMs);
    m_timedOut = error == ETIMEDOUT;
    if (m_timedOut)
        return fail(QStringLiteral("写入超时"));
    return error == 0 || fail(systemError(error));
}

QByteArray SerialLine::read(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray received;
    char buffer[512];
    // Stops after the first successful read, so a longer message may need several calls; one call
    // returns at most 512 bytes.
    while (received.isEmpty() && waitFor(m_fd, POLLIN, deadline)) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got > 0)
            received.append(buffer, got);
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return received;
}

void SerialLine::discardInput()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
}

} // namespace devices
