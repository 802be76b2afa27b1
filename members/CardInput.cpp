/*
 * Decides which card the dialog works with and whether its password may change. Typed or swiped
 * text becomes a number, and AcceptableCard reads and judges that card, while FirstUsableCard
 * starts from a member instead. PasswordChangeRefused only compares the values it is given;
 * StoreCardPassword does the writing.
 */
#include "members/CardInput.h"

QString CardNumberFromSwipe(const QString &text)
{
    // ";123?" gives "123". Text with only one of the two marks is left unchanged.
    if (text.size() >= 2 && text.startsWith(QLatin1Char(';')) && text.endsWith(QLatin1Char('?')))
        return text.mid(1, text.size() - 2);
    return text;
}

Result<MemberCard> AcceptableCard(db::Connection &connection, const QString &number, const QDate &today)
{
    const Result<std::optional<MemberCard>> card = ReadCard(connection, number);
    if (!card)
        return card.outcome();
    // A failed read and an unknown number are told apart, and both must be ruled out before the
    // card is dereferenced.
    if (!card.value())
        return Outcome::failure(QStringLiteral("该会员卡号不存在！"));
    if (const Outcome refused = CardRefusal(*card.value(), today); !refused)
        return refused;
    return *card.value();
}

Result<std::optional<MemberCard>> FirstUsableCard(db::Connection &connection, const QString &memberCode,
                                                  const QDate &today)
{
    const Result<QList<MemberCard>> cards = ReadMemberCards(connection, memberCode);
    if (!cards)
        return cards.outcome();
    for (const MemberCard &card : cards.value())
        if (CardUsable(card, today))
            return std::optional<MemberCard>(card);
    // No usable card is a success with an empty optional; a failure means that the cards could not
    // be read.
    return std::optional<MemberCard>();
}

std::optional<PasswordChangeRefusal> PasswordChangeRefused(const QString &acceptedCard, const QString &storedPassword,
                                                           const QString &oldPassword, const QString &newPassword,
                                                           const QString &verification)
{
    if (acceptedCard.isEmpty())
        return PasswordChangeRefusal{PasswordChangeRefusal::CardBox, QStringLiteral("[会员卡号]还没有填写！")};
    // CardPasswordMatches is asked only when a password is stored; without one, any text in the
    // old box is refused.
    const bool oldMatches = storedPassword.isEmpty() ? oldPassword.isEmpty() : CardPasswordMatches(oldPassword, storedPassword);
    if (!oldMatches)
        return PasswordChangeRefusal{PasswordChangeRefusal::OldBox, QStringLiteral("[原密码]错，请重新填写！")};
    if (newPassword != verification)
        return PasswordChangeRefusal{PasswordChangeRefusal::NewBox,
                                     QStringLiteral("[新密码]与[验证密码]不一致！，请重新填写！")};
    return std::nullopt;
}

Result<QString> StoreCardPassword(db::Connection &connection, const QString &cardNumber, const QString &typed)
{
    if (const Outcome stored = SetCardPassword(connection, cardNumber, typed); !stored)
        return stored;
    // Read back so that the caller gets MM as the table holds it, which is what
    // PasswordChangeRefused expects as storedPassword. A card gone by now gives an empty text.
    const Result<std::optional<MemberCard>> card = ReadCard(connection, cardNumber);
    if (!card)
        return card.outcome();
    return card.value() ? card.value()->password : QString();
}
