#pragma once
// Alipay and WeChat Pay charges through the outside payment program: the program folder's
// "Ali_Wx_Pay/" holds the program "Ali_Wx_Pay" (".exe" on Windows), which is started without a
// shell with the one argument "Ali" or "Wx", reads the request file written for it ("AliPayIn.xml",
// "WxPayIn.xml"), charges the customer's payment code and writes its reply ("AliPayOut.xml",
// "WxPayOut.xml"). The payment dialog TFormAssignJE2 runs a charge at the counter.
//
// Only a reply that says so is a payment: retCode exactly "0" and, when it names the trade, the
// sale's own number. The old reply is deleted before the run, the run has a time limit, and the
// request stays in the folder for the cashier to check whatever the outcome.
#include "platform/Outcome.h"

#include <QByteArray>
#include <QString>

class QWidget;

enum class OnlineService { Alipay, WeChat };

// "支付宝支付" / "微信支付": the dialog's captions and the texts of its messages.
QString OnlineServiceName(OnlineService service);
// The settlement-method kind whose payment line the service fills (MethodKind, sales/Payment.h).
int OnlineServiceKind(OnlineService service);

QString OnlinePayFolder();  // AppDir + "Ali_Wx_Pay/"; online payment is configured when it exists
QString OnlinePayProgram(); // the program in that folder
// How long a charge may run before it is stopped and counted as not done.
inline int OnlinePayTimeoutSeconds = 120;

struct OnlineCharge {
    QString tradeNo;      // the sale's number
    QString authCode;     // the payment code scanned or typed
    double amount = 0;    // the whole amount due, in yuan
    QString body;         // the sale's summary ZY
    QString operatorCode; // the operator's employee code (Alipay only)
    QString storeCode;    // the sale's department (Alipay only)
};

// The request file's text: UTF-8, indented, the root's text-only children in the service's order.
QByteArray OnlineRequestXml(OnlineService service, const OnlineCharge &charge);
// Whether the reply's bytes tell that this trade was paid; otherwise the text to show.
Outcome OnlineReplyOutcome(const QByteArray &reply, const QString &tradeNo);

// One charge: the request written, the program run and waited for (a waiting window that can be
// cancelled), its reply read. Success when paid; otherwise the text to show, nothing paid.
Outcome ChargeOnline(OnlineService service, const OnlineCharge &charge, QWidget *parent);
