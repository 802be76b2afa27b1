#pragma once
// The SMS gateways of protocols A and B: the workstation's account ([SMS] of Default.ini), the
// send in batches, and the account operations of the bulk SMS window. These are interaction
// routines: each reports its outcome in a message box, as the operator expects after a send.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

enum class SendWay { NotLoaded = 0, Never = -1, Direct = 1, Ask = 2 };

struct SmsSettings {
    QString userId;          // UserId, 企业ID号
    QString userName;        // UserName
    QString password;        // Pwd in clear
    int providerType = 0;    // 0 protocol A, 1 protocol B
    QString rechargeTemplate; // Content1
    QString consumeTemplate;  // Content2
    SendWay rechargeWay = SendWay::NotLoaded; // SendWay1, Never when its template is empty
    SendWay consumeWay = SendWay::NotLoaded;  // SendWay2
};

// The settings of this run; the templates and send ways are loaded by the first notice only.
const SmsSettings &CurrentSmsSettings();
void LoadSmsSettings(bool withTemplates);
void ForgetSmsSettings(); // tests: as at the start of a run

// The account dialog; RegisterMembers() sets it. OpenSmsAccountSettings shows it and reloads the
// account part.
inline std::function<void(QWidget *parent)> SmsAccountDialog;
void OpenSmsAccountSettings(QWidget *parent);

// Sends the text to the numbers (protocol A: 100 a request, B: 200), now or at sendTime
// ("yyyy-mm-dd hh:nn:ss"); a refused batch stops the rest. True when every batch went.
bool SendSms(const QStringList &numbers, const QString &text, const QString &sendTime, QWidget *parent);

void ShowSmsSentCount(QWidget *parent);
void ShowSmsBalance(QWidget *parent);
void ChangeSmsPassword(QWidget *parent);
void CheckSmsLength(const QString &text, QWidget *parent);
