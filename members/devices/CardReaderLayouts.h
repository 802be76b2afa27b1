#pragma once
// How each card medium holds the member-card number, and the frames of the identity-card
// readers' security module: pure conversions, no device.
#include <QByteArray>
#include <QString>
#include <optional>

// SLE4442 main memory: the number from byte 32, its characters followed by zero bytes, 21 bytes
// in all (numbers the system writes have at most 20 characters). The read takes the same 21
// bytes back, so every number written comes back whole.
inline constexpr int Sle4442NumberOffset = 32;
inline constexpr int Sle4442NumberBytes = 21;
QByteArray Sle4442NumberBytesOf(const QString &number);
QString Sle4442NumberOf(const QByteArray &bytes); // the text before the first zero byte

// Contactless card, block 4: 32 hexadecimal digits, the number followed by "f" (cut to 32); read
// back as upper-case digits, the number is the text before the first "F".
inline constexpr int RfNumberBlock = 4;
QString RfBlockTextOf(const QString &number);
QString RfNumberOf(const QString &blockText);

// Card clock: a record of its memory holds the member code in the six characters from the 20th.
inline constexpr int ClockRecordChars = 251;
QString ClockMemberCodeOf(const QByteArray &record);

// The security module of the resident identity-card readers. A request is the preamble
// AA AA AA 96 69, a two-byte length (of what follows), command, parameter, data and a checksum
// (the XOR of the bytes from the length on); a reply carries SW1 SW2 SW3 in place of command
// and parameter.
namespace sam {
inline constexpr quint8 Success = 0x90;
inline constexpr quint8 CardFound = 0x9F;
QByteArray Request(quint8 command, quint8 parameter, const QByteArray &data = {});
inline QByteArray FindCard() { return Request(0x20, 0x01); }
inline QByteArray SelectCard() { return Request(0x20, 0x02); }
inline QByteArray ReadBaseMessage() { return Request(0x30, 0x01); }
inline QByteArray ModuleStatus() { return Request(0x11, 0xFF); }

struct Reply {
    quint8 status = 0; // SW3
    QByteArray data;
};
// A reply for tests and for the reader's side: SW1 SW2 are 0.
QByteArray ReplyFrame(quint8 status, const QByteArray &data = {});
// The first whole frame of the received bytes (leading noise skipped): nothing while it is
// incomplete; a frame whose checksum does not match gives status 0.
std::optional<Reply> TakeReply(QByteArray &received);
// The identity-card number of the base message: its text (after the two-byte lengths of text
// and photo) is UCS-2 little-endian, the number 18 characters from byte 122; blanks trimmed.
QString IdNumberOf(const QByteArray &baseMessage);
} // namespace sam
