/*
 * Converts between card numbers or serial messages and the byte layouts that devices use, without
 * touching a device. The card functions pad a number to its field and cut the padding off again on
 * reading. In sam, frame builds messages in both directions, and TakeReply takes replies out of a
 * buffer that the caller keeps filling.
 */
#include "members/devices/CardReaderLayouts.h"

#include <QStringDecoder>

// Longer numbers are cut and shorter ones filled with zero bytes, so the whole field is
// overwritten.
QByteArray Sle4442NumberBytesOf(const QString &number)
{
    QByteArray bytes = number.toLatin1().left(Sle4442NumberBytes);
    bytes.append(Sle4442NumberBytes - bytes.size(), '\0');
    return bytes;
}

QString Sle4442NumberOf(const QByteArray &bytes)
{
    // A number that fills the field has no zero byte and is taken whole.
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}

// "5678" becomes 5678 followed by 28 "f", always 32 characters.
QString RfBlockTextOf(const QString &number)
{
    QString text = number.left(32);
    text.append(QString(32 - text.size(), u'f'));
    return text;
}

QString RfNumberOf(const QString &blockText)
{
    // The first F in either case ends the number, so a number must not contain that digit.
    const qsizetype end = blockText.indexOf(u'F', 0, Qt::CaseInsensitive);
    return end < 0 ? blockText : blockText.left(end);
}

QString ClockMemberCodeOf(const QByteArray &record)
{
    return QString::fromLatin1(record.mid(19, 6));
}

namespace sam {

namespace {

const QByteArray Preamble = QByteArray::fromHex("AAAAAA9669");

quint8 checksum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (const char byte : bytes)
        sum ^= quint8(byte);
    return sum;
}

QByteArray frame(const QByteArray &body)
{
    // The length counts the body and the checksum byte: a request without data has 2 + 1 = 3.
    const int length = int(body.size()) + 1;
    QByteArray counted;
    counted.append(char(length >> 8)).append(char(length & 0xFF)).append(body);
    return Preamble + counted + char(checksum(counted));
}

} // namespace

QByteArray Request(quint8 command, quint8 parameter, const QByteArray &data)
{
    return frame(QByteArray(1, char(command)) + char(parameter) + data);
}

QByteArray ReplyFrame(quint8 status, const QByteArray &data)
{
    return frame(QByteArray(2, '\0') + char(status) + data);
}

// No value means wait for more bytes; a default Reply means a damaged frame was removed.
std::optional<Reply> TakeReply(QByteArray &received)
{
    const qsizetype start = received.indexOf(Preamble);
    if (start < 0) {
        received = received.right(Preamble.size() - 1); // a preamble may still be arriving
        return std::nullopt;
    }
    received.remove(0, start);
    if (received.size() < Preamble.size() + 2)
        return std::nullopt;
    // The casts stop bytes above 127 from becoming negative.
    const int length = (quint8(received[5]) << 8) | quint8(received[6]);
    const qsizetype total = Preamble.size() + 2 + length;
    if (received.size() < total)
        return std::nullopt;
    const QByteArray counted = received.mid(Preamble.size(), total - Preamble.size() - 1);
    // Four is the minimum: two bytes, status and checksum. Shorter frames would make counted[4]
    // invalid.
    const bool intact = length >= 4 && checksum(counted) == quint8(received[total - 1]);
    received.remove(0, total);
    if (!intact)
        return Reply{};
    return Reply{quint8(counted[4]), counted.mid(5)};
}

QString IdNumberOf(const QByteArray &baseMessage)
{
    // 36 bytes are 18 UTF-16 characters.
    const QByteArray number = baseMessage.mid(4 + 122, 36);
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    return QString(decoder.decode(number)).trimmed();
}

} // namespace sam
