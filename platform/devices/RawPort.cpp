/*
 * Sends bytes unchanged to a device file, a serial port or a print queue, as the kind of the
 * PortTarget says. SendRaw opens the target for one call; SendRawKeepingOpen differs for serial
 * ports, which stay open in a process-wide map until a write fails. A failure before the data is
 * sent is reported as NotOpened, a later one as NotWritten, each with a reason for the operator.
 * While a ScriptedPorts object exists, both functions hand their bytes to it and touch no device.
 */
#include "platform/devices/RawPort.h"
#include "platform/devices/SerialLine.h"

#include <QFile>
#include <QLibrary>

#include <cups/cups.h>
#include <cerrno>
#include <map>
#include <memory>
#include <type_traits>
#include <sys/socket.h>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace devices {
namespace {

// Set for the lifetime of a ScriptedPorts object and not owned here; null means real ports.
ScriptedPorts *scripted = nullptr;

// Both prefixes are read by parse and written by text, so a saved target parses back to the same
// kind.
const QString SerialPrefix = QStringLiteral("serial:");
const QString QueuePrefix = QStringLiteral("queue:");

SendResult failed(SendResult::Outcome outcome, const QString &reason)
{
    return {outcome, reason};
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString timedOut(int timeoutMs)
{
    // Dividing by 1000.0 keeps fractions: 2500 ms reads as 2.5.
    return QStringLiteral("写入超时（%1 秒）").arg(timeoutMs / 1000.0);
}

SendResult sendToDeviceFile(const QString &path, const QByteArray &bytes, int timeoutMs)
{
    // Without O_CREAT a missing device is an error, not a new plain file. O_NONBLOCK keeps a
    // stalled device from blocking past the time limit, O_NOCTTY keeps a terminal device from
    // becoming the controlling terminal, and O_CLOEXEC keeps the descriptor out of programs
    // started later.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failed(SendResult::Outcome::NotOpened, path + QStringLiteral("：") + systemError(errno));
    // The result is an error number, 0 for success, held in a variable so that the close cannot
    // disturb it.
    const int error = WriteWithin(fd, bytes, timeoutMs);
    ::close(fd);
    if (error)
        return failed(SendResult::Outcome::NotWritten,
                      path + QStringLiteral("：") + (error == ETIMEDOUT ? timedOut(timeoutMs) : systemError(error)));
    return {};
}

SendResult openSerialPort(SerialLine &port, const PortTarget &target)
{
    if (!port.open(target.address, target.baud))
        return failed(SendResult::Outcome::NotOpened, target.address + QStringLiteral("：") + port.errorString());
    return {};
}

SendResult writeSerialPort(SerialLine &port, const PortTarget &target, const QByteArray &bytes, int timeoutMs)
{
    if (!port.write(bytes, timeoutMs))
        return failed(SendResult::Outcome::NotWritten,
                      target.address + QStringLiteral("：") + (port.timedOut() ? timedOut(timeoutMs) : port.errorString()));
    return {};
}

SendResult sendToSerialPort(const PortTarget &target, const QByteArray &bytes, int timeoutMs)
{
    SerialLine port;
    if (SendResult opened = openSerialPort(port, target); !opened.ok())
        return opened;
    return writeSerialPort(port, target, bytes, timeoutMs);
}

// The serial ports kept open by SendRawKeepingOpen, by their text form.
std::map<QString, std::unique_ptr<SerialLine>> &keptSerialPorts()
{
    static std::map<QString, std::unique_ptr<SerialLine>> ports;
    return ports;
}

SendResult sendToKeptSerialPort(const PortTarget &target, const QByteArray &bytes, int timeoutMs)
{
    // Indexing inserts an empty entry for a new key. The key includes the baud rate, so one
    // address at two speeds has two entries.
    std::unique_ptr<SerialLine> &port = keptSerialPorts()[target.text()];
    if (!port) {
        auto opening = std::make_unique<SerialLine>();
        if (SendResult opened = openSerialPort(*opening, target); !opened.ok()) {
            // Removes the empty entry made above; the reference port is dangling from here on.
            keptSerialPorts().erase(target.text());
            return opened;
        }
        port = std::move(opening);
    }
    SendResult written = writeSerialPort(*port, target, bytes, timeoutMs);
    if (!written.ok())
        keptSerialPorts().erase(target.text()); // a port that failed is opened afresh next time
    return written;
}

// The print system's client library, loaded with the first job for a queue: a program that never
// sends one does not load it, nor the TLS, Kerberos and service-discovery libraries it brings.
struct Cups {
    // decltype takes the types from the CUPS header without calling the functions, so the pointers
    // match their signatures.
    decltype(&cupsLastErrorString) lastErrorString = nullptr;
    decltype(&cupsServer) server = nullptr;
    decltype(&ippPort) port = nullptr;
    decltype(&cupsEncryption) encryption = nullptr;
    decltype(&httpConnect2) connect = nullptr;
    decltype(&httpSetTimeout) setTimeout = nullptr;
    decltype(&httpClose) close = nullptr;
    decltype(&cupsGetNamedDest) namedDest = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsCreateJob) createJob = nullptr;
    decltype(&cupsStartDocument) startDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsFinishDocument) finishDocument = nullptr;
    decltype(&cupsCancelJob2) cancelJob = nullptr;
    QString error; // empty once every function is there
};

Cups loadCups()
{
    Cups api;
    // Version 2 selects libcups.so.2 on Linux. Destroying a QLibrary does not unload the library,
    // so the pointers outlive this local object.
    QLibrary library(QStringLiteral("cups"), 2);
    const auto resolve = [&library](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        return function != nullptr;
    };
    // The chain stops at the first function not found, so errorString below tells of that one.
    const bool complete = resolve(api.lastErrorString, "cupsLastErrorString") && resolve(api.server, "cupsServer") &&
                          resolve(api.port, "ippPort") && resolve(api.encryption, "cupsEncryption") &&
                          resolve(api.connect, "httpConnect2") && resolve(api.setTimeout, "httpSetTimeout") &&
                          resolve(api.close, "httpClose") && resolve(api.namedDest, "cupsGetNamedDest") &&
                          resolve(api.freeDests, "cupsFreeDests") && resolve(api.createJob, "cupsCreateJob") &&
                          resolve(api.startDocument, "cupsStartDocument") &&
                          resolve(api.writeRequestData, "cupsWriteRequestData") &&
                          resolve(api.finishDocument, "cupsFinishDocument") && resolve(api.cancelJob, "cupsCancelJob2");
    if (!complete)
        api.error = QStringLiteral("打印系统的库 libcups 不能加载：%1").arg(library.errorString());
    return api;
}

const Cups &cups()
{
    // Loaded once, on first use; a failed load is kept as well and not tried again while the
    // program runs.
    static const Cups api = loadCups();
    return api;
}

// One raw job on the named queue; the default queue when the name is empty or no queue has it.
// The print system is reached over a connection of our own so that a server that does not
// answer fails after the time-out.
SendResult sendToQueue(const QString &name, const QByteArray &bytes, int timeoutMs)
{
    const Cups &api = cups();
    if (!api.error.isEmpty())
        return failed(SendResult::Outcome::NotOpened, api.error);
    const auto lastError = [&api] { return QString::fromUtf8(api.lastErrorString()); };
    // The smart pointer closes the connection on every return below. The 1 asks for a blocking
    // connection, and timeoutMs limits the connecting.
    const std::unique_ptr<http_t, void (*)(http_t *)> http(
        api.connect(api.server(), api.port(), nullptr, AF_UNSPEC, api.encryption(), 1, timeoutMs, nullptr), api.close);
    if (!http)
        return failed(SendResult::Outcome::NotOpened, lastError());
    // The limit for later waits on the server, in seconds here. It applies to each wait, so a
    // whole job may take longer than timeoutMs.
    api.setTimeout(http.get(), timeoutMs / 1000.0, nullptr, nullptr);
    const QByteArray queueName = name.toUtf8();
    cups_dest_t *dest = name.isEmpty() ? nullptr : api.namedDest(http.get(), queueName.constData(), nullptr);
    // A null name asks for the default queue.
    if (!dest)
        dest = api.namedDest(http.get(), nullptr, nullptr);
    if (!dest)
        return failed(SendResult::Outcome::NotOpened, lastError());
    // Copied because freeDests releases the name along with the destination.
    const QByteArray destName = dest->name;
    api.freeDests(1, dest);
    const int job = api.createJob(http.get(), destName.constData(), "receipt", 0, nullptr);
    if (job == 0)
        return failed(SendResult::Outcome::NotOpened, lastError());
    // The raw format has the queue pass the bytes on without converting them; the final 1 marks
    // the job's last document.
    const bool written =
        api.startDocument(http.get(), destName.constData(), job, "receipt", CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE &&
        api.writeRequestData(http.get(), bytes.constData(), size_t(bytes.size())) == HTTP_STATUS_CONTINUE;
    // Called even after a failed write, to end the document request before the job is cancelled.
    const bool finished = api.finishDocument(http.get(), destName.constData()) == IPP_STATUS_OK;
    if (!written || !finished) {
        // Read before the cancel, which is a request of its own and may replace the last error.
        const QString reason = lastError();
        api.cancelJob(http.get(), destName.constData(), job, 0);
        return failed(SendResult::Outcome::NotWritten, reason);
    }
    return {};
}

} // namespace

PortTarget PortTarget::parse(const QString &text)
{
    const QString spec = text.trimmed();
    if (spec.startsWith(QueuePrefix))
        return queue(spec.mid(QueuePrefix.size()).trimmed());
    // Text without a known prefix is a device path, so empty text gives an empty address, which
    // SendRaw refuses.
    if (!spec.startsWith(SerialPrefix))
        return {Kind::DeviceFile, spec, DefaultBaud};
    const QString rest = spec.mid(SerialPrefix.size());
    const qsizetype comma = rest.lastIndexOf(QLatin1Char(','));
    bool numeric = false;
    // "serial:/dev/ttyS0, 9600" gives /dev/ttyS0 at 9600. With no comma, or no positive number
    // after the last one, the whole rest is the address at DefaultBaud.
    const int baud = comma < 0 ? 0 : rest.mid(comma + 1).trimmed().toInt(&numeric);
    if (numeric && baud > 0)
        return {Kind::Serial, rest.left(comma).trimmed(), baud};
    return {Kind::Serial, rest.trimmed(), DefaultBaud};
}

QString PortTarget::text() const
{
    switch (kind) {
    case Kind::Serial:
        // The baud rate is written even when it is the default; this text is also the key of the
        // kept ports.
        return SerialPrefix + address + QLatin1Char(',') + QString::number(baud);
    case Kind::Queue:
        return QueuePrefix + address;
    case Kind::DeviceFile:
        break;
    }
    return address;
}

SendResult SendRaw(const PortTarget &target, const QByteArray &bytes, int timeoutMs)
{
    // Comes before the address check, so a script also receives targets with no address.
    if (scripted)
        return scripted->send(target, bytes);
    // A queue may have an empty address, meaning the default queue.
    if (target.address.isEmpty() && target.kind != PortTarget::Kind::Queue)
        return failed(SendResult::Outcome::NotOpened, QStringLiteral("没有设置端口"));
    switch (target.kind) {
    case PortTarget::Kind::Serial:
        return sendToSerialPort(target, bytes, timeoutMs);
    case PortTarget::Kind::Queue:
        return sendToQueue(target.address, bytes, timeoutMs);
    case PortTarget::Kind::DeviceFile:
        break;
    }
    return sendToDeviceFile(target.address, bytes, timeoutMs);
}

SendResult SendRawKeepingOpen(const PortTarget &target, const QByteArray &bytes, int timeoutMs)
{
    // A serial target with no address goes to SendRaw too, which refuses it before an entry is
    // made in the map.
    if (scripted || target.kind != PortTarget::Kind::Serial || target.address.isEmpty())
        return SendRaw(target, bytes, timeoutMs);
    return sendToKeptSerialPort(target, bytes, timeoutMs);
}

ScriptedPorts::ScriptedPorts()
{
    // One script at a time: a second would replace the first, and the destructor of either clears
    // the pointer.
    Q_ASSERT(!scripted);
    scripted = this;
}

ScriptedPorts::~ScriptedPorts()
{
    scripted = nullptr;
}

SendResult ScriptedPorts::send(const PortTarget &target, const QByteArray &bytes)
{
    // Answers are used up in order; once none are left, each send succeeds. Failed sends are not
    // added to m_sent.
    const SendResult result = m_answers.isEmpty() ? SendResult{} : m_answers.dequeue();
    if (result.ok())
        m_sent.append({target, bytes});
    return result;
}

} // namespace devices
