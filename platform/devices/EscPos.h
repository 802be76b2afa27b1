#pragma once
// The ESC/POS commands our receipt printers and cash drawers take, written into one byte string
// that a port then sends whole.
#include <QByteArray>
#include <QString>

namespace devices {

class EscPosWriter {
public:
    EscPosWriter &chineseMode();      // FS & (1C 26): double-byte characters on
    EscPosWriter &leaveChineseMode(); // FS . (1C 2E)
    // The text in GBK followed by CR LF; characters outside GBK print as '?'.
    EscPosWriter &line(const QString &text);
    EscPosWriter &lineEnds(int count); // that many CR LF; none for a count below 1
    EscPosWriter &cut();               // ESC i (1B 69)
    // ESC p m t1 t2 (1B 70): a pulse on drawer pin m, on for t1 and off for t2 times 2 ms.
    EscPosWriter &drawerPulse(quint8 pin, quint8 onTime, quint8 offTime);
    EscPosWriter &bold(bool on);       // ESC E n (1B 45)
    // GS ! n (1D 21): characters 1 to 8 times as wide and as high (values outside are clamped).
    EscPosWriter &characterSize(int width, int height);
    EscPosWriter &raw(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace devices
