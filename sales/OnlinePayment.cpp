/*
 * Charges a customer by exchanging XML files with a separate program. ChargeOnline runs the whole
 * path: it writes the request, removes the previous reply, runs the program and passes the new
 * reply to OnlineReplyOutcome. The first step that fails ends the charge with the text to show.
 * The reply file has a fixed name per service, so the old one must be gone before the program
 * starts. The choice between the services is a test for Alipay throughout, so a further
 * OnlineService value would be handled as WeChat.
 */
#include "sales/OnlinePayment.h"

#include "core/DataModule.h"
#include "core/Processes.h"
#include "sales/Payment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The pointers refer to string literals, so the struct can be copied and returned freely. request
// and reply are bare names; folderFile adds the folder and ".xml".
struct ServiceFiles {
    const char *argument;
    const char *request;
    const char *reply;
};

ServiceFiles filesOf(OnlineService service)
{
    return service == OnlineService::Alipay ? ServiceFiles{"Ali", "AliPayIn", "AliPayOut"}
                                            : ServiceFiles{"Wx", "WxPayIn", "WxPayOut"};
}

QString folderFile(const char *name)
{
    return OnlinePayFolder() + QLatin1String(name) + QStringLiteral(".xml");
}

const QString FailedText = QStringLiteral("支付失败");

// QSaveFile writes to a temporary file and commit() moves it into place, so a failed or short
// write leaves the earlier request as it was and the program cannot meet half a file.
Outcome writeRequest(OnlineService service, const OnlineCharge &charge)
{
    QSaveFile file(folderFile(filesOf(service).request));
    const QByteArray text = OnlineRequestXml(service, charge);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return {};
    return Outcome::failure(QLatin1Char('[') + file.fileName() + QStringLiteral("]文件不能写入：") + file.errorString());
}

} // namespace

QString OnlineServiceName(OnlineService service)
{
    return service == OnlineService::Alipay ? QStringLiteral("支付宝支付") : QStringLiteral("微信支付");
}

int OnlineServiceKind(OnlineService service)
{
    return service == OnlineService::Alipay ? MethodKind::Alipay : MethodKind::WeChat;
}

QString OnlinePayFolder()
{
    // The parts are joined without a separator, so AppDir has to end with one.
    return AppDir + QStringLiteral("Ali_Wx_Pay/");
}

QString OnlinePayProgram()
{
#ifdef Q_OS_WIN
    return OnlinePayFolder() + QStringLiteral("Ali_Wx_Pay.exe");
#else
    return OnlinePayFolder() + QStringLiteral("Ali_Wx_Pay");
#endif
}

QByteArray OnlineRequestXml(OnlineService service, const OnlineCharge &charge)
{
    const bool alipay = service == OnlineService::Alipay;
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // The root element carries the request file's base name, so filesOf decides both together.
    xml.writeStartElement(QLatin1String(filesOf(service).request));
    xml.writeTextElement(QStringLiteral("out_trade_no"), charge.tradeNo);
    xml.writeTextElement(QStringLiteral("auth_code"), charge.authCode);
    // The amount's element name differs by service. ShortDecimal rounds to two decimals and drops
    // trailing zeros: 12.50 is written as "12.5".
    xml.writeTextElement(alipay ? QStringLiteral("total_amount") : QStringLiteral("total_fee"), ShortDecimal(charge.amount));
    if (alipay)
        xml.writeTextElement(QStringLiteral("subject"), QStringLiteral("条码支付"));
    xml.writeTextElement(QStringLiteral("body"), charge.body);
    if (alipay) {
        xml.writeTextElement(QStringLiteral("operator_id"), charge.operatorCode);
        xml.writeTextElement(QStringLiteral("store_id"), charge.storeCode);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

Outcome OnlineReplyOutcome(const QByteArray &reply, const QString &tradeNo)
{
    QXmlStreamReader xml(reply);
    QString code, message, trade;
    bool hasCode = false, hasTrade = false;
    // Counts the open elements: the root is 1 and its children are 2. Only children of the root
    // are looked at, so a retCode nested deeper is not taken for the result.
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement)
            --depth;
        // The order of the two tests matters: ++depth runs only when the token is a start element,
        // which pairs it with the --depth above.
        if (token != QXmlStreamReader::StartElement || ++depth != 2)
            continue;
        const QString name = xml.name().toString(); // the reader's view does not outlive the next read
        if (name == QLatin1String("retCode") || name == QLatin1String("retMessage") || name == QLatin1String("out_trade_no")) {
            const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            --depth; // readElementText leaves the reader on the end of the element
            if (name == QLatin1String("retCode")) {
                code = value;
                hasCode = true;
            } else if (name == QLatin1String("retMessage")) {
                message = value;
            } else {
                trade = value;
                hasTrade = true;
            }
        }
    }
    // Malformed or cut-off XML is a failure even if a retCode of "0" was read before the error.
    if (xml.hasError())
        return Outcome::failure(FailedText);
    // A missing retCode fails, while a missing out_trade_no is accepted. If one is present, even
    // empty, it has to equal tradeNo.
    if (hasCode && code == QLatin1String("0") && (!hasTrade || trade == tradeNo))
        return {};
    return Outcome::failure(message.isEmpty() ? FailedText : message);
}

Outcome ChargeOnline(OnlineService service, const OnlineCharge &charge, QWidget *parent)
{
    if (const Outcome written = writeRequest(service, charge); !written)
        return written;
    const QString program = OnlinePayProgram();
    if (!QFileInfo(program).isFile())
        return Outcome::failure(QLatin1Char('[') + QDir::toNativeSeparators(program) + QStringLiteral("]文件不存在！"));
    const ServiceFiles files = filesOf(service);
    QFile reply(folderFile(files.reply));
    // A reply that says nothing of its trade is accepted, so one left from an earlier charge could
    // pass as this one's. If it cannot be deleted, the charge stops before the program runs.
    if (reply.exists() && !reply.remove())
        return Outcome::failure(QLatin1Char('[') + reply.fileName() + QStringLiteral("]文件不能删除：") + reply.errorString());
    const RunResult run = RunAndWait(program, {QLatin1String(files.argument)}, OnlinePayTimeoutSeconds, parent);
    // Once the run is cut short, it is not known here whether the money was taken. The reply is
    // left unread and the message asks for the receipt to be checked before another try.
    if (run.outcome == RunOutcome::TimedOut || run.outcome == RunOutcome::Cancelled)
        return Outcome::failure(QLatin1Char('[') + OnlineServiceName(service) + QStringLiteral("]未完成，请核实收款后重试！"));
    // Any other run outcome is judged by the reply alone. As the old file was removed, a program
    // that wrote nothing shows up here as a file that cannot be opened.
    if (!reply.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("支付失败,请安装.net Framework4.0及以上版本"));
    return OnlineReplyOutcome(reply.readAll(), charge.tradeNo);
}
