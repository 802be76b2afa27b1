/*
 * Turns a committed recharge or sale into a message to the member, by WeChat template or by SMS.
 * The Notify functions pick the route from the account set's flags, with no fallback from one
 * route to the other. Both routes reread the member's row, so balance and points are those after
 * the posting, while the amounts come from the notice. The SMS route fills a text template and
 * hands it to SendSms; the WeChat route builds an encoded query and sends it as a GET. Nothing is
 * returned, so callers can't tell whether a message went.
 */
#include "members/messaging/MemberNotices.h"

#include "core/Settings.h"
#include "members/messaging/MessagingEndpoints.h"
#include "members/messaging/MessagingHttp.h"
#include "members/messaging/SmsGateway.h"
#include "members/messaging/SmsText.h"
#include "platform/ui/Messages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace {

struct MemberRow {
    bool found = false;
    QString name, sex, mobile, openId;
    double balance = 0, totalPoints = 0, pointsLeft = 0;
};

// An unknown code is no error here: the callback doesn't run and found stays false, which
// SmsWanted and WxMember test before they use the row.
MemberRow ReadMember(db::Connection &connection, const QString &code)
{
    MemberRow row;
    connection.forEachRow(QStringLiteral("select MC,XB,SJ,CARD_YE,LJJF,SYJF,OpenId from BM_WLDW where BM=:bm"),
                          {{QStringLiteral("bm"), code}}, [&](const db::Row &q) {
                              // The values follow the order of MemberRow's fields, not that of the
                              // select: column 6 (OpenId) comes before columns 3 to 5. A change to
                              // either list must be matched here, as the three doubles would swap
                              // unnoticed.
                              row = {true, q.value(0).toString(), q.value(1).toString(), q.value(2).toString().trimmed(),
                                     q.value(6).toString().trimmed(), q.value(3).toDouble(), q.value(4).toDouble(),
                                     q.value(5).toDouble()};
                          });
    return row;
}

// The member's first card by number, or the member code when there is none.
QString CardOfMember(db::Connection &connection, const QString &code)
{
    if (!connection.tableExists(QStringLiteral("HY_CARD")))
        return code;
    // min() over no rows gives one null, which reads as an empty string and so falls back to the
    // member code below.
    const QString card = connection.scalar(QStringLiteral("select min(CARD) from HY_CARD where KHBM=:bm"),
                                           {{QStringLiteral("bm"), code}}).toString();
    return card.isEmpty() ? code : card;
}

MemberMessageValues ValuesOf(const MemberRow &member, const QString &card)
{
    return {member.name, member.sex, card, GeneralNumber(member.balance), GeneralNumber(member.totalPoints),
            GeneralNumber(member.pointsLeft), CompanyName, QDateTime::currentDateTime()};
}

// Whether the SMS of the way goes: loads the templates first, asks when the way says so.
bool SmsWanted(SendWay (SmsSettings::*way), const MemberRow &member, QWidget *parent)
{
    // Runs once at most per run unless the settings are forgotten, because StoredWay never yields
    // NotLoaded. Loading must come before the next test, which would otherwise judge an unread
    // way.
    if (CurrentSmsSettings().*way == SendWay::NotLoaded)
        LoadSmsSettings(true);
    if (CurrentSmsSettings().*way == SendWay::Never || !member.found || !IsMobileNumber(member.mobile))
        return false;
    // Reached only when the message could really go, so the operator isn't asked about a member
    // without a usable mobile number. With SendWay::Direct the question is skipped.
    return CurrentSmsSettings().*way != SendWay::Ask
        || ui::AskYesNo(parent, QStringLiteral("需要短信提示吗?"));
}

QByteArray Utf8(const QString &value)
{
    // The WeChat notice service gets its text as UTF-8, whereas the SMS gateways get GBK; the two
    // encoders must not be mixed.
    return FormUrlEncode(value, TextBytes::Utf8);
}

QByteArray NowText()
{
    return Utf8(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

QByteArray Number(double value)
{
    return GeneralNumber(value).toUtf8();
}

// Sends the template message; a reply with retcode 0 is the service's refusal.
void SendWxNotice(const QByteArray &query, QWidget *parent)
{
    const Result<QByteArray> reply = MessagingRequest(CurrentMessagingEndpoints().noticeService + QStringLiteral("/Api/Wx/SendTemplateMessage"),
                                                      query, MessagingMethod::Get,
                                                      "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Win64; x64; Trident/5.0)");
    // A failed request ends silently, as the recharge or sale is already committed.
    if (!reply)
        return;
    // A reply that isn't a JSON object gives an empty one, whose retcode is undefined and
    // therefore not taken as a refusal.
    const QJsonObject object = QJsonDocument::fromJson(reply.value()).object();
    const QJsonValue code = object.value(QStringLiteral("retcode"));
    // The code may come as a number or as text, so 0 and "0" both count as refused. The type is
    // checked first because a missing retcode would convert to 0 and show a false failure.
    const bool zero = code.isDouble() ? code.toDouble() == 0 : code.isString() && code.toString().trimmed() == QStringLiteral("0");
    if (zero)
        ui::ShowMsg(parent, QStringLiteral("发送消息失败，原因：") + object.value(QStringLiteral("retmsg")).toVariant().toString());
}

// The member whose notice may go, or none (a missing account has been told).
std::optional<MemberRow> WxMember(db::Connection &connection, const QString &code, QWidget *parent)
{
    // Checked before the database is read, as no member can be notified without the account. A
    // member without an OpenId, by contrast, is skipped below without a message.
    if (WxTemplateAccount.isEmpty()) {
        ui::ShowMsg(parent, QStringLiteral("请先在帐套选项中填写微信帐号"));
        return std::nullopt;
    }
    MemberRow member = ReadMember(connection, code);
    if (!member.found || member.openId.isEmpty())
        return std::nullopt;
    return member;
}

QByteArray WxHead(const MemberRow &member, const char *messageType)
{
    // Values are encoded one by one, so an "&" inside a header text can't start a new parameter.
    // messageType goes in raw and must be a plain literal: "1" for a recharge, "2" for a sale.
    return "codeId=" + Utf8(WxTemplateAccount) + "&openId=" + Utf8(member.openId) + "&messageType=" + messageType
         + "&version=1&first=" + Utf8(WxTemplateHeader);
}

} // namespace

void NotifyRecharge(db::Connection &connection, const RechargeNotice &notice, QWidget *parent)
{
    if (WxNotifyOnRecharge)
        SendRechargeWxNotice(connection, notice, parent);
    else
        SendRechargeSms(connection, notice, parent);
}

void NotifySale(db::Connection &connection, const SaleNotice &notice, QWidget *parent)
{
    if (WxNotifyOnSale)
        SendConsumeWxNotice(connection, notice, parent);
    else
        SendConsumeSms(connection, notice, parent);
}

void SendRechargeSms(db::Connection &connection, const RechargeNotice &notice, QWidget *parent)
{
    const MemberRow member = ReadMember(connection, notice.memberCode);
    if (!SmsWanted(&SmsSettings::rechargeWay, member, parent))
        return;
    // The amount is the notice's and the balance the row's. The empty send time means now, and the
    // result of SendSms is dropped because it shows its own outcome.
    const QString text = FillMemberTemplate(CurrentSmsSettings().rechargeTemplate, MemberTemplate::Recharge,
                                            ValuesOf(member, CardOfMember(connection, notice.memberCode)), notice.amount);
    (void)SendSms({member.mobile}, text, {}, parent);
}

void SendConsumeSms(db::Connection &connection, const SaleNotice &notice, QWidget *parent)
{
    const MemberRow member = ReadMember(connection, notice.memberCode);
    if (!SmsWanted(&SmsSettings::consumeWay, member, parent))
        return;
    // Uses the card of this sale, not the member's lowest card number as the recharge text does,
    // since a member may hold several cards.
    const QString card = notice.cardNumber.isEmpty() ? notice.memberCode : notice.cardNumber;
    const QString text = FillMemberTemplate(CurrentSmsSettings().consumeTemplate, MemberTemplate::Consume,
                                            ValuesOf(member, card), notice.amount, notice.points);
    (void)SendSms({member.mobile}, text, {}, parent);
}

void SendRechargeWxNotice(db::Connection &connection, const RechargeNotice &notice, QWidget *parent)
{
    const std::optional<MemberRow> member = WxMember(connection, notice.memberCode, parent);
    if (!member)
        return;
    SendWxNotice(WxHead(*member, "1") + "&xfsj=" + NowText() + "&bmmc=" + Utf8(notice.departmentName)
                     + "&czje=" + Number(notice.amount) + "&czye=" + Number(member->balance)
                     + "&remark=" + Utf8(WxTemplateRemark),
                 parent);
}

void SendConsumeWxNotice(db::Connection &connection, const SaleNotice &notice, QWidget *parent)
{
    const std::optional<MemberRow> member = WxMember(connection, notice.memberCode, parent);
    if (!member)
        return;
    // Total, discount and the points of this sale come from the notice; the balance and both point
    // totals come from the row just read, so they already include the sale.
    SendWxNotice(WxHead(*member, "2") + "&djid=" + Utf8(notice.saleId) + "&bmmc=" + Utf8(notice.departmentName)
                     + "&xfsj=" + NowText() + "&xfje=" + Number(notice.totalWithTax) + "&yhje=" + Number(notice.discount)
                     + "&bcjf=" + Number(notice.points) + "&czje=" + Number(member->balance)
                     + "&ljjf=" + Number(member->totalPoints) + "&syjf=" + Number(member->pointsLeft)
                     + "&remark=" + Utf8(WxTemplateRemark),
                 parent);
}
