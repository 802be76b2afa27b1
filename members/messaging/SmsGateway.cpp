/*
 * Talks to the SMS gateways for sending, counts, balance and password change, using one settings
 * object shared by the whole run. LoadSmsSettings fills that object from the ini file, and the
 * templates and send ways are read only when asked for. Requests take their account part from
 * AccountA or AccountB and go through Ask, which shows transport failures and decodes the GBK
 * reply. The callers then read the reply by protocol: A separates fields with a colon or answers
 * with one bare value, B separates them with a bar and starts with a numeric code.
 */
#include "members/messaging/SmsGateway.h"

#include "core/DataModule.h"
#include "core/Secrets.h"
#include "core/TextDigest.h"
#include "members/messaging/MessagingEndpoints.h"
#include "members/messaging/MessagingHttp.h"
#include "members/messaging/SmsText.h"
#include "platform/settings/IniFile.h"
#include "platform/text/TextCodec.h"
#include "platform/ui/Messages.h"

namespace {

const QString Section = QStringLiteral("SMS");
constexpr int ProtocolA = 0;
constexpr int ProtocolB = 1;

SmsSettings &Settings()
{
    static SmsSettings settings;
    return settings;
}

// Reduces the stored number to a way that can be acted on. With a template, 1 gives Direct and 2
// gives Ask; 0, a missing entry or another number gives Never, and so does an empty template
// whatever the number.
SendWay StoredWay(const QString &key, const QString &templateText)
{
    const int way = DefaultIni->readInteger(Section, key, 0);
    if (templateText.isEmpty() || (way != 1 && way != 2))
        return SendWay::Never;
    return SendWay(way);
}

// The password the gateway is given: protocol B takes its digest.
QString SentPassword()
{
    const SmsSettings &s = Settings();
    return s.providerType == ProtocolA ? s.password : MD5HexUpper(s.password);
}

QString GatewayBase()
{
    const MessagingEndpoints &endpoints = CurrentMessagingEndpoints();
    return Settings().providerType == ProtocolA ? endpoints.gatewayA : endpoints.gatewayB;
}

// Both gateways take GBK text, so every value put in a query here goes through this function.
QByteArray Gbk(const QString &value)
{
    return FormUrlEncode(value, TextBytes::Gbk);
}

// The account part of every protocol A request.
QByteArray AccountA()
{
    const SmsSettings &s = Settings();
    return "CORPID=" + Gbk(s.userId) + "&USERNAME=" + Gbk(s.userName) + "&PASSWORD=" + Gbk(SentPassword());
}
QByteArray AccountB()
{
    return "uid=" + Gbk(Settings().userId) + "&pwd=" + Gbk(SentPassword());
}

// The reply as text; empty after a failure, which has been shown.
QString Ask(const QString &path, const QByteArray &query, bool post, QWidget *parent)
{
    // An empty result stands for failure, so callers test for it instead of showing a second
    // message.
    const Result<QByteArray> reply = MessagingRequest(GatewayBase() + path, query, post ? MessagingMethod::FormPost : MessagingMethod::Get, {});
    if (!reply) {
        ui::ShowError(parent, QStringLiteral("提交数据失败！"), reply.message(), ui::IconWarning);
        return {};
    }
    return text::fromGbk(reply.value());
}

bool HasAccount(QWidget *parent)
{
    // The dialog gives the operator a chance to enter the account. OpenSmsAccountSettings reloads
    // the settings afterwards, which is why the user id is tested again below.
    if (Settings().userId.isEmpty())
        OpenSmsAccountSettings(parent);
    return !Settings().userId.isEmpty();
}

void Tell(QWidget *parent, const QString &text)
{
    ui::ShowMsg(parent, text);
}

QString ProtocolBReason(const QString &code)
{
    static const QStringList reasons{
        QStringLiteral("验证失败"), QStringLiteral("短信不足"), QStringLiteral("操作失败"), QStringLiteral("非法字符"),
        QStringLiteral("内容过多"), QStringLiteral("号码过多"), QStringLiteral("频率过快"), QStringLiteral("号码内容空"),
        QStringLiteral("账号冻结"), QStringLiteral("禁止频繁单条发送"), QStringLiteral("系统暂定发送"),
        QStringLiteral("号码错误"), QStringLiteral("定时时间格式不对"), QStringLiteral("账号被锁，10分钟后登录")};
    bool ok = false;
    const int n = code.toInt(&ok);
    // Codes 101 to 114 map to the fourteen entries in order: "102" gives index 1, 短信不足. Text that
    // is no number, or a code outside the range, gives an empty string instead of an index past
    // the list.
    return ok && n >= 101 && n <= 114 ? reasons[n - 101] : QString();
}

const QString VerificationFailed = QStringLiteral("不好意思，验证失败!可能帐号或密码填写错误。");

} // namespace

const SmsSettings &CurrentSmsSettings()
{
    return Settings();
}

void LoadSmsSettings(bool withTemplates)
{
    SmsSettings &s = Settings();
    s.userId = DefaultIni->readString(Section, QStringLiteral("UserId"));
    s.userName = DefaultIni->readString(Section, QStringLiteral("UserName"));
    // A password that can't be read becomes empty; loading itself goes on.
    s.password = ReadIniSecret(*DefaultIni, Section, QStringLiteral("Pwd"), LegacySecret::Scrambled).value_or(QString());
    s.providerType = DefaultIni->readInteger(Section, QStringLiteral("ProviderType"), ProtocolA);
    // Leaves templates and ways as they were. If they were still NotLoaded, the first notice loads
    // them later.
    if (!withTemplates)
        return;
    s.rechargeTemplate = DefaultIni->readString(Section, QStringLiteral("Content1"));
    s.consumeTemplate = DefaultIni->readString(Section, QStringLiteral("Content2"));
    // The ways come after the templates, because StoredWay needs the template text to decide on
    // Never.
    s.rechargeWay = StoredWay(QStringLiteral("SendWay1"), s.rechargeTemplate);
    s.consumeWay = StoredWay(QStringLiteral("SendWay2"), s.consumeTemplate);
}

void ForgetSmsSettings()
{
    Settings() = SmsSettings();
}

void OpenSmsAccountSettings(QWidget *parent)
{
    if (SmsAccountDialog)
        SmsAccountDialog(parent);
    else
        ui::ShowMsg(parent, QStringLiteral("该功能尚未提供。"));
    // Takes over what the dialog stored; without this the run would go on with the old account.
    LoadSmsSettings(false);
}

// Sends batch by batch, each with its own message box. With protocol A, 250 numbers go as 100, 100
// and 50; with B, as 200 and 50. Batches accepted before a refusal stay sent, so false doesn't
// mean that nobody got the text. An empty list sends nothing and returns true.
bool SendSms(const QStringList &numbers, const QString &text, const QString &sendTime, QWidget *parent)
{
    if (!HasAccount(parent))
        return false;
    const int protocol = Settings().providerType;
    // Another stored type must stop here, since GatewayBase and SentPassword treat everything but
    // protocol A as B.
    if (protocol != ProtocolA && protocol != ProtocolB)
        return false;
    const bool a = protocol == ProtocolA;
    // Account, text and time are the same for all batches, so they are built once. The parameter
    // names differ in case between the protocols, except for sendtime.
    QByteArray fixed = a ? AccountA() + "&CONTENT=" + Gbk(text) : AccountB() + "&content=" + Gbk(text);
    if (!sendTime.isEmpty())
        fixed += "&sendtime=" + Gbk(sendTime);
    const int batchSize = a ? 100 : 200;
    for (int first = 0, batch = 1; first < numbers.size(); first += batchSize, ++batch) {
        const QStringList part = numbers.mid(first, batchSize);
        const QByteArray query = fixed + (a ? "&MOBILE=" : "&mobile=") + Gbk(part.join(QLatin1Char(',')));
        // Protocol A is sent as a GET to the root path, B as a form POST to its own path.
        const QString reply = Ask(a ? QStringLiteral("/") : QStringLiteral("/tx/"), query, !a, parent);
        if (reply.isEmpty())
            return false;
        const QStringList fields = SplitReplyFields(reply, a ? QLatin1Char(':') : QLatin1Char('|'));
        // value() gives an empty string where a field is missing, so a short reply counts as a
        // refusal instead of reading past the list.
        const QString code = fields.value(0);
        if (code != (a ? QStringLiteral("1") : QStringLiteral("100"))) {
            // Protocol A sends the reason itself as its second field; B sends only a code, which
            // is looked up.
            Tell(parent, QStringLiteral("不好意思，") + (a ? fields.value(1) : ProtocolBReason(code)));
            return false;
        }
        Tell(parent, QStringLiteral("恭喜你第%1次成功发送%2条短信！").arg(batch).arg(part.size()));
    }
    return true;
}

void ShowSmsSentCount(QWidget *parent)
{
    if (!HasAccount(parent))
        return;
    if (Settings().providerType == ProtocolA) {
        Tell(parent, QStringLiteral("不好意思，暂不支持该功能!"));
        return;
    }
    const QStringList fields = SplitReplyFields(Ask(QStringLiteral("/mm/"), AccountB() + "&cmd=send", false, parent), QLatin1Char('|'));
    // Ends without a message when the reply is too short, as after a failure Ask has already
    // shown. It also guards fields[2] below.
    if (fields.size() < 3)
        return;
    if (fields[0] == QStringLiteral("100"))
        Tell(parent, QStringLiteral("到目前为止,您已发短信%1条。").arg(fields[2]));
    else if (fields[0] == QStringLiteral("101"))
        Tell(parent, VerificationFailed);
}

void ShowSmsBalance(QWidget *parent)
{
    if (!HasAccount(parent))
        return;
    if (Settings().providerType == ProtocolA) {
        // Trimmed so that line ends around the bare value neither spoil the comparison with -5 nor
        // show up in the message.
        const QString reply = Ask(QStringLiteral("/Balance.asp"), AccountA(), false, parent).trimmed();
        if (!reply.isEmpty())
            Tell(parent, reply == QStringLiteral("-5") ? VerificationFailed : QStringLiteral("到目前为止,您还剩余短信%1条。").arg(reply));
        return;
    }
    const QStringList fields = SplitReplyFields(Ask(QStringLiteral("/mm/"), AccountB(), false, parent), QLatin1Char('|'));
    if (fields.size() < 3)
        return;
    if (fields[0] == QStringLiteral("100"))
        Tell(parent, QStringLiteral("到目前为止,您还剩余短信%1条。").arg(fields[2]));
    else if (fields[0] == QStringLiteral("101"))
        Tell(parent, VerificationFailed);
}

void ChangeSmsPassword(QWidget *parent)
{
    // Unlike the other account operations this doesn't open the account dialog: without a user id
    // there is no password to change.
    if (Settings().userId.isEmpty())
        return;
    const std::optional<QString> typed = ui::InputLine(parent, QStringLiteral("修改密码"), QStringLiteral("新密码："), {}, true);
    // No value means the input was cancelled, and no request is made.
    if (!typed)
        return;
    if (Settings().providerType == ProtocolA) {
        const QString reply = Ask(QStringLiteral("/Upassword.asp"), AccountA() + "&NEWPASSWORD=" + Gbk(*typed), false, parent).trimmed();
        if (!reply.isEmpty())
            Tell(parent, reply == QStringLiteral("1") ? QStringLiteral("修改密码成功!")
                         : reply == QStringLiteral("-5") ? VerificationFailed : QStringLiteral("请填写新密码!"));
        return;
    }
    const QStringList fields = SplitReplyFields(Ask(QStringLiteral("/pw/"), AccountB() + "&newpwd=" + Gbk(*typed), false, parent), QLatin1Char('|'));
    // Codes other than the three below end without a message; after a failed request the code is
    // empty and Ask has told the operator.
    const QString code = fields.value(0);
    if (code == QStringLiteral("100"))
        Tell(parent, QStringLiteral("修改密码成功!"));
    else if (code == QStringLiteral("101"))
        Tell(parent, VerificationFailed);
    else if (code == QStringLiteral("103"))
        Tell(parent, QStringLiteral("请填写新密码!"));
}

void CheckSmsLength(const QString &text, QWidget *parent)
{
    // An empty report means there is nothing to tell, so no box appears.
    const QString report = SmsLengthReport(text);
    if (!report.isEmpty())
        ui::ShowMsg(parent, report, QStringLiteral("提示"));
}
