#pragma once
// Ports that take raw printer bytes: a device file (a parallel or USB printer such as
// /dev/usb/lp0, or any file the installation names), a serial port, or a print queue of the
// print system in raw mode. Each send opens the port, writes every byte and closes it again, so
// a printer switched off between two receipts is found at the next one.
#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QString>

namespace devices {

// Where a port name of the program leads. Its text form, as installations write it:
//   "serial:<device>[,<baud>]"  a serial port, 9600 baud unless given
//   "queue:<name>"             a print queue taking raw data; no name: the default queue
//   anything else              a device file written to directly
struct PortTarget {
    enum class Kind { DeviceFile, Serial, Queue };
    Kind kind = Kind::DeviceFile;
    QString address; // the device path or the queue name
    int baud = DefaultBaud;

    static constexpr int DefaultBaud = 9600;
    static PortTarget parse(const QString &text);
    static PortTarget queue(const QString &name) { return {Kind::Queue, name, DefaultBaud}; }
    QString text() const; // the form parse() reads
    bool operator==(const PortTarget &) const = default;
};

struct SendResult {
    enum class Outcome { Sent, NotOpened, NotWritten };
    Outcome outcome = Outcome::Sent;
    QString reason; // why it failed, as the system reports it
    bool ok() const { return outcome == Outcome::Sent; }
};

// A write that has not finished after this long fails (a printer out of paper or offline).
inline constexpr int DefaultSendTimeoutMs = 5000;

// Sends the bytes in one go; through the installed ScriptedPorts while there is one.
SendResult SendRaw(const PortTarget &target, const QByteArray &bytes, int timeoutMs = DefaultSendTimeoutMs);

// SendRaw, except that a serial port stays open after its first send for the rest of the run (a
// cash drawer on its own port); a port whose write fails is closed and opened afresh next time.
SendResult SendRawKeepingOpen(const PortTarget &target, const QByteArray &bytes,
                              int timeoutMs = DefaultSendTimeoutMs);

// Test double of every port: while alive it records each send and answers from a queue of
// outcomes (sent when the queue is empty).
class ScriptedPorts {
public:
    ScriptedPorts();
    ~ScriptedPorts();
    ScriptedPorts(const ScriptedPorts &) = delete;
    ScriptedPorts &operator=(const ScriptedPorts &) = delete;

    struct Sent {
        PortTarget target;
        QByteArray bytes;
    };
    void answer(SendResult result) { m_answers.enqueue(std::move(result)); }
    const QList<Sent> &sent() const { return m_sent; }

    SendResult send(const PortTarget &target, const QByteArray &bytes);

private:
    QList<Sent> m_sent;
    QQueue<SendResult> m_answers;
};

} // namespace devices
