#include "members/devices/CardReaderSerial.h"

#include "core/DataModule.h"
#include "core/Receipts.h"
#include "members/devices/CardReaderLayouts.h"
#include "platform/devices/SerialLine.h"
#include "platform/settings/IniFile.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace {

const QString ReaderFailed = QStringLiteral("打开读卡器失败,请检查设备！");

class IdCardBinding final : public CardReaderBinding {
public:
    explicit IdCardBinding(bool findsPort) : m_findsPort(findsPort) {}

    Outcome open(QString &port) override
    {
        if (!m_findsPort)
            return openPort(port.toInt()) ? Outcome() : Outcome::failure(ReaderFailed);
        for (int number = 1; number <= IdReaderSearchPorts; ++number) {
            const devices::PortTarget target = targetOf(number);
            if (target.kind != devices::PortTarget::Kind::Serial || !QFileInfo::exists(target.address))
                continue;
            if (openPort(number)) {
                if (const auto status = exchange(sam::ModuleStatus()); status && status->status == sam::Success) {
                    port = QString::number(number);
                    return {};
                }
                m_serial.close();
            }
        }
        return Outcome::failure(QStringLiteral("没有找到读卡器,请检查设备！"));
    }
    Result<QString> read() override
    {
        exchange(sam::FindCard());
        exchange(sam::SelectCard());
        const std::optional<sam::Reply> message = exchange(sam::ReadBaseMessage());
        if (!message || message->status != sam::Success)
            return Outcome::failure(QStringLiteral("读取会员身份证失败！"));
        return sam::IdNumberOf(message->data);
    }
    Outcome write(const QString &, const QString &) override { return Outcome::failure({}); }
    void close() override { m_serial.close(); }

private:
    static devices::PortTarget targetOf(int number)
    {
        const QString name = QStringLiteral("COM%1").arg(number);
        devices::PortTarget target = DevicePortTarget(name);
        if (!(DefaultIni && DefaultIni->readString(QStringLiteral("Ports"), name).contains(u',')))
            target.baud = IdReaderBaud;
        return target;
    }

    bool openPort(int number)
    {
        const devices::PortTarget target = targetOf(number);
        if (target.kind != devices::PortTarget::Kind::Serial)
            return false;
        return m_serial.open(target.address, target.baud);
    }

    // One request and its reply; nothing after the timeout or a write that fails.
    std::optional<sam::Reply> exchange(const QByteArray &request)
    {
        m_serial.discardInput();
        if (!m_serial.write(request, CardReplyTimeoutMs))
            return std::nullopt;
        QByteArray received;
        for (QDeadlineTimer deadline(CardReplyTimeoutMs); !deadline.hasExpired();) {
            const QByteArray piece = m_serial.read(int(std::max<qint64>(deadline.remainingTime(), 1)));
            if (piece.isEmpty())
                break;
            received += piece;
            if (std::optional<sam::Reply> reply = sam::TakeReply(received))
                return reply;
        }
        return std::nullopt;
    }

    bool m_findsPort;
    devices::SerialLine m_serial;
};

} // namespace

std::unique_ptr<CardReaderBinding> MakeIdCardBinding(bool findsPort)
{
    return std::make_unique<IdCardBinding>(findsPort);
}
