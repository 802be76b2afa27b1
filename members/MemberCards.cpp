/*
 * Reads card records, decides whether a card can be used, and stores and checks its password.
 * Reads by card number and by member share one query builder, and the posting check combines them
 * with the usability and password rules. That check first settles which cards are eligible and
 * then asks for a password, so an unusable card is refused without a question. Changing a password
 * goes through the same protection routine that the comparison relies on.
 */
#include "members/MemberCards.h"

#include "core/Passwords.h"
#include "platform/db/Dataset.h"

namespace {

// Ends in "where ", so whoever uses it has to add a condition.
const QString CardColumns = QStringLiteral("select CARD,KHBM,KHMC,MM,FKRQ,YXQZ,STATE,CZY,BZ from HY_CARD where ");

// Reads the current row by column name; the caller moves to the row first.
MemberCard cardOfRow(db::Dataset &row)
{
    return MemberCard{row[QStringLiteral("CARD")].asString(), row[QStringLiteral("KHBM")].asString(),
                      row[QStringLiteral("KHMC")].asString(),  row[QStringLiteral("MM")].asString(),
                      row[QStringLiteral("FKRQ")].asDate(),    row[QStringLiteral("YXQZ")].asDate(),
                      row[QStringLiteral("STATE")].asString(), row[QStringLiteral("CZY")].asString(),
                      row[QStringLiteral("BZ")].asString()};
}

// The condition becomes part of the SQL, so values belong in params. No matching card is a success
// with an empty list.
Result<QList<MemberCard>> readCards(db::Connection &connection, const QString &condition, const db::Params &params)
{
    db::Dataset rows(&connection);
    if (!rows.open(CardColumns + condition + QStringLiteral(" order by CARD"), params))
        return Outcome::failure(rows.lastError());
    QList<MemberCard> cards;
    // Record numbers start at 1.
    for (int row = 1; row <= rows.recordCount(); ++row) {
        rows.setRecNo(row);
        cards << cardOfRow(rows);
    }
    return cards;
}

// Asks once when one of the cards has a password; a card without one opens without a question.
Outcome passwordOpensOneOf(const QList<MemberCard> &cards, const CardPasswordPrompt &askPassword)
{
    // One card without a password is enough to skip the question, even when the others have one.
    // The list must not be empty: with no card, the question would be asked and any answer
    // refused.
    for (const MemberCard &card : cards)
        if (card.password.isEmpty())
            return {};
    const std::optional<QString> typed = askPassword();
    if (!typed)
        return Outcome::failure(QString());
    for (const MemberCard &card : cards)
        if (CardPasswordMatches(*typed, card.password))
            return {};
    return Outcome::failure(QStringLiteral("密码错!"));
}

} // namespace

bool CardUsable(const MemberCard &card, const QDate &today)
{
    // The last day counts: a card valid to 31 May works on 31 May and is refused on 1 June.
    return card.state == CardInUse && card.validTo.isValid() && card.validTo >= today;
}

Outcome CardRefusal(const MemberCard &card, const QDate &today)
{
    // Expiry is tested before the state, so a lost card that has also expired reports its date.
    if (!card.validTo.isValid() || card.validTo < today)
        return Outcome::failure(QStringLiteral("该会员卡号已过期！\r\r有效期至：") + card.validTo.toString(QStringLiteral("yyyy-MM-dd")));
    if (card.state != CardInUse)
        return Outcome::failure(QStringLiteral("该会员卡号已") + card.state + QStringLiteral("！"));
    return {};
}

QString ProtectCardPassword(const QString &typed)
{
    // An empty entry must stay empty, since a protected empty text would make the card ask for a
    // password.
    return typed.isEmpty() ? QString() : ProtectPassword(typed);
}

bool CardPasswordMatches(const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return true;
    // A card's clear password of older data opens it until the set's upgrade protects it.
    return IsProtectedPassword(stored) ? PasswordMatches(typed, stored) : typed == stored;
}

Result<std::optional<MemberCard>> ReadCard(db::Connection &connection, const QString &number)
{
    const Result<QList<MemberCard>> cards = readCards(connection, QStringLiteral("CARD=:card"), {{QStringLiteral("card"), number}});
    if (!cards)
        return cards.outcome();
    return cards->isEmpty() ? std::optional<MemberCard>() : std::optional<MemberCard>(cards->first());
}

Result<QList<MemberCard>> ReadMemberCards(db::Connection &connection, const QString &memberCode)
{
    return readCards(connection, QStringLiteral("KHBM=:member"), {{QStringLiteral("member"), memberCode}});
}

Outcome SetCardPassword(db::Connection &connection, const QString &number, const QString &typed)
{
    const QString stored = ProtectCardPassword(typed);
    // An empty result for a non-empty entry means the protection failed; writing it would remove
    // the card's password.
    if (!typed.isEmpty() && stored.isEmpty())
        return Outcome::failure(QStringLiteral("密码加密失败！"));
    if (!connection.exec(QStringLiteral("update HY_CARD set MM=:mm where CARD=:card"),
                         {{QStringLiteral("mm"), stored}, {QStringLiteral("card"), number}}))
        return Outcome::failure(connection.lastError());
    // The update succeeds even when no row matches, so the row count is what reveals an unknown
    // number.
    if (connection.lastRowsAffected() == 0)
        return Outcome::failure(QStringLiteral("该会员卡号不存在！"));
    return {};
}

Outcome CheckCardForPosting(db::Connection &connection, const QString &enteredCard, const QString &memberCode,
                            const CardPasswordPrompt &askPassword, const QDate &today)
{
    // An entered card decides alone: the member's other cards are not read, and their passwords do
    // not open it.
    if (!enteredCard.isEmpty()) {
        const Result<std::optional<MemberCard>> card = ReadCard(connection, enteredCard);
        if (!card)
            return card.outcome();
        if (!card.value())
            return Outcome::failure(QStringLiteral("该会员卡号不存在！"));
        const MemberCard &entered = *card.value();
        if (const Outcome refused = CardRefusal(entered, today); !refused)
            return refused;
        return passwordOpensOneOf({entered}, askPassword);
    }
    const Result<QList<MemberCard>> cards = ReadMemberCards(connection, memberCode);
    if (!cards)
        return cards.outcome();
    if (cards->isEmpty())
        return {};
    QList<MemberCard> usable;
    // Unusable cards are dropped before the password step; otherwise an expired card without a
    // password would spare the question for the usable ones.
    for (const MemberCard &card : cards.value())
        if (CardUsable(card, today))
            usable << card;
    // The cards come ordered by number, so the reason given is that of the lowest number.
    if (usable.isEmpty())
        return CardRefusal(cards->first(), today);
    return passwordOpensOneOf(usable, askPassword);
}
