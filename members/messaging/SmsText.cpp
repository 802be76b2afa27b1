/*
 * Turns message text into what gateways and carriers work with. Text becomes percent-encoded bytes
 * in GBK or UTF-8, and lengths are counted on the GBK form, so one double-byte character counts
 * once. Gateway replies are cut into fields, and the first mobile number is picked out of free
 * text. Member templates are filled by replacing bracketed placeholders one after another. The
 * functions keep no state between calls except the compiled number pattern.
 */
#include "members/messaging/SmsText.h"

#include "platform/text/TextCodec.h"

#include <QRegularExpression>

namespace {

// Bytes of 128 and above match none of these ranges, so each byte of a Chinese character is
// percent-encoded.
bool StaysUnencoded(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
        || QByteArrayLiteral("@*._-$!'()").contains(c);
}

// The characters of the text up to the byte count in GBK, never half a character.
QString LeadingGbkBytes(const QString &text, int bytes)
{
    QString taken;
    int used = 0;
    for (const QChar c : text) {
        // The width is added before the test, so a character that would cross the limit is dropped
        // whole: "A王" with 2 bytes reaches 3 at the second character and yields "A".
        used += text::gbkLength(QString(c));
        if (used > bytes)
            break;
        taken += c;
    }
    return taken;
}

} // namespace

QByteArray FormUrlEncode(const QString &text, TextBytes bytes)
{
    const QByteArray raw = bytes == TextBytes::Gbk ? text::toGbk(text) : text.toUtf8();
    QByteArray encoded;
    // The worst case is three output characters for each byte.
    encoded.reserve(raw.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : raw) {
        if (StaysUnencoded(c)) {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            // Where char is signed, a byte such as 0xD6 is negative and would index outside the
            // hex table. As unsigned it gives 13 and 6, written "%D6".
            const auto b = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += hex[b >> 4];
            encoded += hex[b & 0xF];
        }
    }
    return encoded;
}

int SmsCharCount(const QString &text)
{
    const QByteArray bytes = text::toGbk(text);
    int count = 0;
    // A byte of 128 or more starts a two-byte character, so i jumps over its second byte: "A王" is
    // 3 bytes and counts 2.
    for (qsizetype i = 0; i < bytes.size(); ++count)
        i += static_cast<unsigned char>(bytes[i]) >= 128 ? 2 : 1;
    return count;
}

QString SmsLengthReport(const QString &text)
{
    if (text.isEmpty())
        return {};
    constexpr int limit = 280;
    const int n = SmsCharCount(text);
    QString report = QStringLiteral("检查结果：当前短信内容一共包含%1个字").arg(n);
    // Adding one less than the part size rounds the division up: 65 characters make (65+63)/64 = 2
    // messages for one carrier and (65+69)/70 = 1 for the others.
    if (n <= limit)
        report += QStringLiteral("。移动手机按%1条发送；电信和联通手机按%2条发送。").arg((n + 63) / 64).arg((n + 69) / 70);
    else
        report += QStringLiteral("\r\r，超出规定长度%1个字，需要精简。").arg(n - limit);
    return report + QStringLiteral("\r\r计费标准：1.移动手机，短信内容最多280个字，每64个字1条，计费1次。"
                                   "\r\r          2.电信和联通手机，短信内容最多280个字，每70个字1条，计费1次。");
}

bool IsMobileNumber(const QString &text)
{
    static const QRegularExpression mobile(QStringLiteral("^1[3-9][0-9]{9}$"));
    return mobile.match(text).hasMatch();
}

QString FirstMobileNumber(const QStringList &texts)
{
    // Joining with a blank keeps the end of one text from running into the next, and earlier texts
    // win.
    for (const QString &piece : texts.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (IsMobileNumber(piece.trimmed()))
            return piece.trimmed();
    return {};
}

QStringList SplitReplyFields(const QString &reply, QChar delimiter)
{
    QStringList fields;
    const auto separates = [&](QChar c) { return c == delimiter || c <= QLatin1Char(' '); };
    qsizetype i = 0;
    const qsizetype n = reply.size();
    while (i < n && reply[i] <= QLatin1Char(' '))
        ++i;
    // Each round starts on a character above the blank, so it consumes at least that character and
    // the loop ends. With a comma, a,,"b ""c""" gives a, an empty field, and b "c".
    while (i < n) {
        QString field;
        if (reply[i] == QLatin1Char('"')) {
            for (++i; i < n; ++i) {
                if (reply[i] == QLatin1Char('"')) {
                    // A doubled quote inside quotes stands for one quote character; a single one
                    // closes the quoted part. Without a closing quote the field runs to the end of
                    // the reply.
                    if (i + 1 < n && reply[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += reply[i];
            }
        }
        // Reads an unquoted field, or whatever directly follows a closing quote, into the same
        // field.
        while (i < n && !separates(reply[i]))
            field += reply[i++];
        fields << field;
        while (i < n && reply[i] <= QLatin1Char(' '))
            ++i;
        if (i < n && reply[i] == delimiter) {
            ++i;
            while (i < n && reply[i] <= QLatin1Char(' '))
                ++i;
            // A delimiter at the very end still announces a field: "a," gives "a" and an empty
            // one.
            if (i == n)
                fields << QString();
        }
    }
    return fields;
}

QString GeneralNumber(double value)
{
    // Fifteen digits hide binary rounding, so 0.1 + 0.2 prints as 0.3. From 1e15 on the result has
    // an exponent.
    return QString::number(value, 'g', 15);
}

QString FillMemberTemplate(QString text, MemberTemplate kind, const MemberMessageValues &values, double amount,
                           double points)
{
    const bool recharge = kind == MemberTemplate::Recharge;
    text.replace(QStringLiteral("[会员姓名]"), values.name);
    text.replace(QStringLiteral("[会员姓氏]"), LeadingGbkBytes(values.name, 2));
    // Every value other than 女, an empty one included, gets 先生.
    text.replace(QStringLiteral("[会员称谓]"), values.sex == QStringLiteral("女") ? QStringLiteral("女士") : QStringLiteral("先生"));
    text.replace(QStringLiteral("[会员卡号]"), values.cardNumber);
    text.replace(QStringLiteral("[卡号尾号]"), values.cardNumber.right(4));
    text.replace(QStringLiteral("[业务时间]"), values.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    // Only the amount placeholder of the message's own kind is filled; the other kind's stays in
    // the text.
    text.replace(recharge ? QStringLiteral("[充值金额]") : QStringLiteral("[消费金额]"), GeneralNumber(amount));
    text.replace(QStringLiteral("[充值余额]"), values.balance);
    if (!recharge) {
        text.replace(QStringLiteral("[本次积分]"), GeneralNumber(points));
        text.replace(QStringLiteral("[累计积分]"), values.totalPoints);
        text.replace(QStringLiteral("[剩余积分]"), values.pointsLeft);
    }
    text.replace(QStringLiteral("[公司简称]"), values.company);
    return text;
}

// The literals must match those in FillMemberTemplate, and the position counts too: the bulk SMS
// test takes the company as item 12.
QStringList MemberTemplatePlaceholders()
{
    return {QStringLiteral("[会员姓名]"), QStringLiteral("[会员姓氏]"), QStringLiteral("[会员称谓]"),
            QStringLiteral("[会员卡号]"), QStringLiteral("[卡号尾号]"), QStringLiteral("[业务时间]"),
            QStringLiteral("[充值金额]"), QStringLiteral("[消费金额]"), QStringLiteral("[充值余额]"),
            QStringLiteral("[本次积分]"), QStringLiteral("[累计积分]"), QStringLiteral("[剩余积分]"),
            QStringLiteral("[公司简称]")};
}

// Uses only placeholders that the recharge kind fills, so none of them is left in a sent message.
QString DefaultRechargeTemplate()
{
    return QStringLiteral("尊敬的[会员姓氏][会员称谓]，您本次成功充值[充值金额]元，本次充值时间是[业务时间]，"
                          "截止本次充值时间，您的充值余额为[充值余额]元。【[公司简称]】");
}

QString DefaultConsumeTemplate()
{
    return QStringLiteral("尊敬的[会员姓氏][会员称谓]，您尾号为[卡号尾号]的会员卡于[业务时间]在[公司简称]消费[消费金额]元，"
                          "预存余额为[充值余额]，本次积分为[本次积分]，剩余积分为[剩余积分]。");
}
