#pragma once
// Member cards (HY_CARD): the record, when a card may be used, and the one rule by which a card
// password is stored and checked. Every window and posting that reads or writes a card goes
// through these routines.
//
// A protected password is the salted one-way form of core/Passwords.h (it begins with the marker
// "$argon2id$"). A stored value without the marker is a clear password of older data: it is
// compared exactly and replaced by the protected form at the next change. An empty MM means the
// card has no password and nothing is asked. Exchange and import files carry MM as stored.
#include "core/DataModule.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

inline const QString CardTable = QStringLiteral("HY_CARD");
inline const QString CardInUse = QStringLiteral("在用");
inline const QString CardLost = QStringLiteral("挂失");
inline const QString CardStopped = QStringLiteral("停用");

struct MemberCard {
    QString number;     // CARD, up to 20 characters, unique
    QString memberCode; // KHBM
    QString memberName; // KHMC at the last save
    QString password;   // MM as stored: protected, legacy clear, or empty
    QDate issued;       // FKRQ
    QDate validTo;      // YXQZ, valid up to and including this day
    QString state;      // STATE: CardInUse, CardLost or CardStopped
    QString issuer;     // CZY
    QString remark;     // BZ
};

// In use and valid today (YXQZ not before today).
bool CardUsable(const MemberCard &card, const QDate &today = ServerToday);
// Why a card may not be used: "该会员卡号已过期！\r\r有效期至：" + the date, or
// "该会员卡号已" + state + "！"; success for a usable card.
Outcome CardRefusal(const MemberCard &card, const QDate &today = ServerToday);

// The value MM takes for a typed password: empty for an empty one, else the protected form.
QString ProtectCardPassword(const QString &typed);
// True when the typed text opens a card whose MM is `stored`; an empty MM opens with anything.
bool CardPasswordMatches(const QString &typed, const QString &stored);

// The card of that number; nullopt when there is none.
Result<std::optional<MemberCard>> ReadCard(db::Connection &connection, const QString &number);
// Every card of the member, whatever its state, by number.
Result<QList<MemberCard>> ReadMemberCards(db::Connection &connection, const QString &memberCode);
// Stores a new password for the card (ProtectCardPassword; empty clears it).
Outcome SetCardPassword(db::Connection &connection, const QString &number, const QString &typed);

// Asks the operator for the card password: the typed text, or nullopt when cancelled.
using CardPasswordPrompt = std::function<std::optional<QString>()>;

// The card check before a sale, a return or a counter posting spends stored value or uses a card.
// With a card number read for the document, that card must exist and be usable; otherwise the
// member's cards are read whatever their state: a member without a card goes on, one whose cards
// are all unusable is refused with the first card's reason. A usable card with a password asks
// for it once; the text may open any of the member's usable cards, and a usable card without a
// password asks nothing. Refused with "密码错!" for a wrong text; a cancelled question fails with
// an empty message (the caller stops without a box).
Outcome CheckCardForPosting(db::Connection &connection, const QString &enteredCard, const QString &memberCode,
                            const CardPasswordPrompt &askPassword, const QDate &today = ServerToday);
