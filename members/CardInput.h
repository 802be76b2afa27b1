#pragma once
// What the member-card dialog checks: the number a card gives, whether the card may be used, the
// card a card clock's member is accepted with, and a password change of the accepted card.
#include "core/DataModule.h"
#include "members/MemberCards.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <optional>

// A magnetic track as a keyboard-wedge reader types it (";digits?") gives the digits; any other
// text is the number as it stands.
QString CardNumberFromSwipe(const QString &text);

// The card of the number when it may be used today: "该会员卡号不存在！", or CardRefusal's
// reason.
Result<MemberCard> AcceptableCard(db::Connection &connection, const QString &number, const QDate &today = ServerToday);

// The member's first usable card by number (in use and valid today); nullopt when none is.
Result<std::optional<MemberCard>> FirstUsableCard(db::Connection &connection, const QString &memberCode,
                                                  const QDate &today = ServerToday);

// Why a password change of the accepted card is refused, naming the box to correct.
struct PasswordChangeRefusal {
    enum Box { CardBox, OldBox, NewBox } box;
    QString message;
};
// The accepted card (empty: none), its MM as read when accepted, and the three boxes. A card
// without a password wants an empty old box.
std::optional<PasswordChangeRefusal> PasswordChangeRefused(const QString &acceptedCard, const QString &storedPassword,
                                                           const QString &oldPassword, const QString &newPassword,
                                                           const QString &verification);
// Stores the typed password (empty clears it) for the card and gives MM as now stored.
Result<QString> StoreCardPassword(db::Connection &connection, const QString &cardNumber, const QString &typed);
