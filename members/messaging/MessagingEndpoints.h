#pragma once
// The three outside services member messages go to. They are fixed https addresses, no setting;
// tests repoint them to a server of their own.
#include <QString>

struct MessagingEndpoints {
    QString gatewayA = QStringLiteral("https://sms-a.kavrel-gateway.cn:8443"); // GatewayUrlA
    QString gatewayB = QStringLiteral("https://sms-b.kavrel-gateway.cn");      // GatewayUrlB
    QString noticeService = QStringLiteral("https://notice.kavrel-gateway.cn"); // NoticeServiceUrl
    int timeoutMs = 15000; // a request that takes longer has failed
};

const MessagingEndpoints &CurrentMessagingEndpoints();
// For tests: the addresses requests go to from now on (none ends in "/").
void RepointMessagingEndpoints(const MessagingEndpoints &endpoints);
