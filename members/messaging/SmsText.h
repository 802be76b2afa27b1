#pragma once
// The text rules of member messages: form encoding of request values, the length count of a
// message, the mobile-number rule, and the member templates with their placeholders.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

enum class TextBytes { Gbk, Utf8 }; // the gateways read GBK, the notice service UTF-8

// Letters, digits and "@*._-$!'()" stay, a blank becomes "+", every other byte "%XX".
QByteArray FormUrlEncode(const QString &text, TextBytes bytes);

// Characters of a message as the carriers count them: a Chinese character is one.
int SmsCharCount(const QString &text);
// The report of the length check; empty for an empty text.
QString SmsLengthReport(const QString &text);

// A mainland mobile number: 11 digits, "1" and then 3 to 9.
bool IsMobileNumber(const QString &text);
// The first mobile number among the blank-separated pieces of the texts; empty when none.
QString FirstMobileNumber(const QStringList &texts);

// The fields of a gateway reply split at the delimiter; blanks also separate, and a field may be
// enclosed in double quotes.
QStringList SplitReplyFields(const QString &reply, QChar delimiter);

// The shortest general form of an amount ("500", "12.5"), up to 15 significant digits.
QString GeneralNumber(double value);

// What a member template is filled from.
struct MemberMessageValues {
    QString name;        // MC
    QString sex;         // XB
    QString cardNumber;  // the card, or the member code when there is none
    QString balance;     // CARD_YE as text
    QString totalPoints; // LJJF
    QString pointsLeft;  // SYJF
    QString company;     // DWMC of the account set
    QDateTime time;
};
enum class MemberTemplate { Recharge, Consume };
// Replaces the placeholders the kind of message knows; the others stay as written. amount is
// the recharge or sale amount, points the sale's points (consumption only).
QString FillMemberTemplate(QString text, MemberTemplate kind, const MemberMessageValues &values, double amount,
                           double points = 0);

// The placeholders the account dialog offers, in its order.
QStringList MemberTemplatePlaceholders();
// The templates an empty template box receives.
QString DefaultRechargeTemplate();
QString DefaultConsumeTemplate();
