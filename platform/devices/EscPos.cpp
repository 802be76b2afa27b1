/*
 * Each method appends one printer command or piece of text to m_bytes and returns the writer, so
 * calls chain and the bytes stand in call order. Nothing is sent from here; the caller takes the
 * result through bytes().
 */
#include "platform/devices/EscPos.h"
#include "platform/text/TextCodec.h"

#include <QtGlobal>

namespace devices {
namespace {

constexpr char ESC = 0x1B;
constexpr char FS = 0x1C;
constexpr char GS = 0x1D;
const QByteArray LineEnd("\r\n");

} // namespace

EscPosWriter &EscPosWriter::chineseMode()
{
    m_bytes.append(FS).append('&');
    return *this;
}

EscPosWriter &EscPosWriter::leaveChineseMode()
{
    m_bytes.append(FS).append('.');
    return *this;
}

EscPosWriter &EscPosWriter::line(const QString &text)
{
    m_bytes.append(text::toGbk(text)).append(LineEnd);
    return *this;
}

EscPosWriter &EscPosWriter::lineEnds(int count)
{
    for (int i = 0; i < count; ++i)
        m_bytes.append(LineEnd);
    return *this;
}

EscPosWriter &EscPosWriter::cut()
{
    m_bytes.append(ESC).append('i');
    return *this;
}

EscPosWriter &EscPosWriter::drawerPulse(quint8 pin, quint8 onTime, quint8 offTime)
{
    // Appended as single chars, so a zero pin or time still goes in as a byte.
    m_bytes.append(ESC).append('p').append(char(pin)).append(char(onTime)).append(char(offTime));
    return *this;
}

EscPosWriter &EscPosWriter::bold(bool on)
{
    m_bytes.append(ESC).append('E').append(char(on ? 1 : 0));
    return *this;
}

EscPosWriter &EscPosWriter::characterSize(int width, int height)
{
    // The command holds each size less one, width in the high four bits: 2 wide and 3 high gives
    // 0x12.
    const int w = qBound(1, width, 8) - 1;
    const int h = qBound(1, height, 8) - 1;
    m_bytes.append(GS).append('!').append(char(w << 4 | h));
    return *this;
}

EscPosWriter &EscPosWriter::raw(const QByteArray &bytes)
{
    m_bytes.append(bytes);
    return *this;
}

} // namespace devices
