/*
 * Builds the drawer pulse and sends it by the route that the name in DrawerPort selects.
 * DrawerCommand has two roles: for a port it holds the pulse choice, for DrawerProgramPort the
 * program to start. Failures travel up as an Outcome, and OpenCashDrawer alone shows them.
 */
#include "core/CashDrawer.h"
#include "core/DataModule.h"
#include "core/Receipts.h"
#include "core/Settings.h"
#include "platform/devices/EscPos.h"
#include "platform/devices/RawPort.h"
#include "platform/ui/Messages.h"

#include <QProcess>
#include <QRegularExpression>
#include <array>

namespace {

// The fields stand in the order in which the command sends them; row 0 of the table below is
// choice 02, so the index is the choice minus 2.
struct Pulse {
    quint8 pin, onTime, offTime;
};
// ESC p m t1 t2 of the choices 02 to 07; choice 01 is the short form ESC p 07.
constexpr std::array<Pulse, 6> Pulses{{{0x00, 0x11, 0x08}, {0x00, 0x05, 0xFF}, {0x00, 0x32, 0xC8},
                                       {0x00, 0x3C, 0xFF}, {0x00, 0x3C, 0xF0}, {0x00, 0x64, 0x96}}};
// Must stay within 2 to 7, because it indexes Pulses after the same subtraction.
constexpr int DefaultChoice = 4;

const QString FailureText = QStringLiteral("弹出钱箱失败！原因：");

Outcome drawerFailure(const QString &reason)
{
    return Outcome::failure(FailureText + reason);
}

// A port name with its number ("USB2" -> 2); 0 when the name is not the prefix and a number.
int portNumber(const QString &prefix, const QString &port)
{
    // Accepts 1 to 99 without a leading zero: "usb12" gives 12, while "USB0", "USB01" and "USB100"
    // give 0. The prefix enters the pattern unescaped, so it must hold no special characters.
    const QRegularExpression numbered(QLatin1Char('^') + prefix + QStringLiteral("([1-9][0-9]?)$"),
                                      QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = numbered.match(port.trimmed());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

devices::PortTarget usbTarget(const QString &port)
{
    // An entry under Ports wins over the number in the name.
    const QString mapped = DefaultIni ? DefaultIni->readString(QStringLiteral("Ports"), port.trimmed()) : QString();
    if (!mapped.trimmed().isEmpty())
        return devices::PortTarget::parse(mapped);
    const int number = portNumber(QStringLiteral("USB"), port);
    // Device files count from 0, so "USB1" becomes /dev/usb/lp0. A name without a usable number
    // yields an empty target, which sendToUsb reports.
    return number > 0 ? devices::PortTarget::parse(QStringLiteral("/dev/usb/lp") + QString::number(number - 1))
                      : devices::PortTarget();
}

Outcome sendTo(const QString &port, const devices::PortTarget &target, const QByteArray &bytes)
{
    const devices::SendResult sent = devices::SendRawKeepingOpen(target, bytes);
    return sent.ok() ? Outcome() : drawerFailure(PortFailureText(port, target, sent));
}

Outcome sendToUsb(const QString &port, const QByteArray &bytes)
{
    const devices::PortTarget target = usbTarget(port);
    if (target.address.isEmpty())
        return Outcome::failure(QStringLiteral("打开端口读写接口(PortApi.dll)失败！"));
    const devices::SendResult sent = devices::SendRaw(target, bytes);
    if (sent.outcome == devices::SendResult::Outcome::NotOpened)
        return Outcome::failure(QStringLiteral("打印机联机失败！\n") + sent.reason);
    return sent.ok() ? Outcome() : drawerFailure(PortFailureText(port, target, sent));
}

Outcome sendToSerial(const QString &port, const QByteArray &bytes)
{
    devices::PortTarget target = DevicePortTarget(port);
    bool numeric = false;
    const int baud = DrawerBaud.trimmed().toInt(&numeric);
    // A blank, non-numeric or non-positive setting keeps the speed that DevicePortTarget supplied.
    if (target.kind == devices::PortTarget::Kind::Serial && numeric && baud > 0)
        target.baud = baud;
    return sendTo(port, target, bytes);
}

Outcome runDrawerProgram()
{
    const QString program = DrawerCommand.trimmed();
    // A blank command counts as success with nothing started. The whole text is the program name,
    // without arguments, and success means only that it was started, not that it finished.
    if (program.isEmpty() || QProcess::startDetached(program, {}))
        return {};
    return drawerFailure(QStringLiteral("未能运行") + program + QStringLiteral("！"));
}

} // namespace

// Only the first two characters count: "03" picks Pulses[1], that is 00 05 FF. Text that is no
// number, or a number outside 1 to 7, falls back to choice 4 with 00 32 C8.
QByteArray DrawerPulseBytes(const QString &commandChoice)
{
    bool numeric = false;
    const int number = commandChoice.left(2).toInt(&numeric);
    devices::EscPosWriter out;
    if (numeric && number == 1)
        return out.raw(QByteArray::fromHex("1b7007")).bytes();
    const Pulse pulse = Pulses[size_t((numeric && number >= 2 && number <= 7 ? number : DefaultChoice) - 2)];
    return out.drawerPulse(pulse.pin, pulse.onTime, pulse.offTime).bytes();
}

// The tests are case-sensitive and the first match wins, so their order matters for a name that
// fits more than one.
Outcome SendDrawerPulse()
{
    const QString port = DrawerPort;
    const QByteArray bytes = DrawerPulseBytes(DrawerCommand);
    if (port.contains(QLatin1String("LPT")))
        return sendTo(port, DevicePortTarget(port), bytes);
    if (port.contains(QLatin1String("USB")))
        return sendToUsb(port, bytes);
    if (port == ReceiptDriverPort)
        return sendTo(port, devices::PortTarget::queue({}), bytes);
    if (port.contains(QLatin1String("COM")))
        return sendToSerial(port, bytes);
    if (port == DrawerProgramPort)
        return runDrawerProgram();
    // A port name that matches no route, an empty one included, sends nothing and counts as
    // success, so OpenCashDrawer stays silent.
    return {};
}

void OpenCashDrawer()
{
    if (const Outcome opened = SendDrawerPulse(); !opened)
        ui::ShowMsg(nullptr, opened.message(), QStringLiteral("提示"), ui::IconWarning);
}
