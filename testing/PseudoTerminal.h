#pragma once
// Both ends of a pseudo-terminal in raw mode, for tests of serial and device ports: the slave's
// path stands in for the device, the test reads what arrived at the master.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace testing {

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        termios raw{};
        cfmakeraw(&raw);
        char name[256] = {};
        m_opened = ::openpty(&m_master, &m_slave, name, &raw, nullptr) == 0;
        m_path = QString::fromLocal8Bit(name);
        if (m_opened)
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        if (m_opened) {
            ::close(m_master);
            ::close(m_slave);
        }
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool opened() const { return m_opened; }
    QString path() const { return m_path; }

    // What arrived, waiting up to two seconds for the expected number of bytes.
    QByteArray read(qsizetype expected) const
    {
        QByteArray data;
        for (QDeadlineTimer deadline(2000); data.size() < expected && !deadline.hasExpired();) {
            char buffer[512];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                data.append(buffer, int(n));
            else
                QThread::msleep(5);
        }
        return data;
    }

    // Sends the bytes as the device would.
    bool write(const QByteArray &data) const
    {
        return ::write(m_master, data.constData(), size_t(data.size())) == data.size();
    }

private:
    bool m_opened = false;
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

} // namespace testing
