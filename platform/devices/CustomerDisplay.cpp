#include "platform/devices/CustomerDisplay.h"

namespace devices {
namespace {

// A model belongs to a family when its name occurs in the family's list.
const QString SlowModels = QStringLiteral("DIY PD-LED8,VT-LED8CV");
const QString FastModels = QStringLiteral("LANPOS IC-851,HK-VC110");
const QString LampModels = QStringLiteral("DIY PD-LED8,VT-LED8CV,HK-VC110"); // ESC s n lights a caption lamp
const QString LanposModel = QStringLiteral("LANPOS IC-851");

constexpr char ESC = 0x1B;
constexpr char FF = 0x0C;
constexpr char CR = 0x0D;

// ESC Q A, the value, CR: the number on the display.
QByteArray showValue(double amount)
{
    return QByteArray("\x1BQA") + QString::number(amount, 'f', 2).right(8).toLatin1() + CR;
}

QByteArray lampBytes(int kind)
{
    switch (kind) {
    case DisplayDue:
    case DisplayReceived:
    case DisplayChange:
        return QByteArray(1, ESC) + 's' + char('0' + kind);
    default:
        return {};
    }
}

QByteArray lanposLamps(int kind)
{
    if (kind == DisplayDue)
        return QByteArray::fromHex("1b0c1b7302011b0c1b730500");
    if (kind == DisplayChange)
        return QByteArray::fromHex("1b0c1b7305011b0c1b730200");
    return {};
}

} // namespace

int CustomerDisplayBaud(const QString &model)
{
    if (SlowModels.contains(model))
        return 2400;
    return FastModels.contains(model) ? 9600 : 0;
}

QByteArray CustomerDisplayBytes(const QString &model, int kind, double amount)
{
    if (LampModels.contains(model))
        return kind == DisplayClear ? QByteArray(1, FF) : showValue(amount) + lampBytes(kind);
    if (model == LanposModel)
        return lanposLamps(kind) + showValue(amount);
    return {};
}

} // namespace devices
