#pragma once
// A serial port on the system's terminal calls: raw bytes, 8 data bits, no parity, one stop bit,
// no flow control. The devices on serial ports (printers, drawers, customer displays, card
// readers) take short blocking exchanges, and the start does not load Qt's serial port library.
#include <QByteArray>
#include <QString>

namespace devices {

// Writes every byte to a non-blocking descriptor within the time, so that a device that stops
// taking bytes cannot hang the caller: 0 when done, else the error (ETIMEDOUT when time ran out).
int WriteWithin(int fd, const QByteArray &bytes, int timeoutMs);

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    // The device ("/dev/ttyS0"; a bare name is taken under /dev) at the rate; false with
    // errorString(). The port is held exclusively while open.
    bool open(const QString &name, int baud);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    QString portName() const { return m_name; }
    int baudRate() const { return m_baud; }
    QString errorString() const { return m_error; }

    // Every byte handed to the port within the time; false with errorString().
    bool write(const QByteArray &bytes, int timeoutMs);
    bool timedOut() const { return m_timedOut; }
    // What arrives within the time (at least one byte); empty when nothing came.
    QByteArray read(int timeoutMs);
    // Drops what arrived and was not read.
    void discardInput();

private:
    bool fail(const QString &error);
    int m_fd = -1;
    QString m_name;
    int m_baud = 0;
    QString m_error;
    bool m_timedOut = false;
};

} // namespace devices
