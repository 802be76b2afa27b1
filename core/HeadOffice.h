#pragma once
// The head-office server database a store reaches: section JK of "Default.ini".
#include "platform/Outcome.h"

#include <QString>
#include <QStringList>

// The TLS modes of the server kind's client, and the connect time-out in seconds.
inline constexpr int DefaultHeadOfficeTimeout = 10;
inline constexpr int MaxHeadOfficeTimeout = 300;
const QStringList &HeadOfficeSslModes();
inline const QString DefaultHeadOfficeSslMode = QStringLiteral("prefer");

struct HeadOfficeSettings {
    QString server;   // name, address, "name,port", or an account of the address lookup service
    QString user;     // empty: the server's own authentication of this computer
    QString database;
    QString sslMode = DefaultHeadOfficeSslMode;        // SslMode, one of HeadOfficeSslModes()
    int connectTimeout = DefaultHeadOfficeTimeout;     // ConnectTimeout, 1..MaxHeadOfficeTimeout
    // SslRootCert: the certificate authority file that verify-ca and verify-full check the
    // server's certificate against; empty: the client library's default (~/.postgresql/root.crt).
    QString rootCertificate;
};

// The client options of the TLS settings: "sslmode=…", with ";sslrootcert='…'" when a root
// certificate is named (quoted for the connection string).
QString HeadOfficeTlsOptions(const HeadOfficeSettings &settings);

// The stored settings; an unknown TLS mode or a time-out out of range reads as its default.
HeadOfficeSettings ReadHeadOfficeSettings();
// The stored password in clear; empty when none or unreadable.
QString HeadOfficePassword();
// Writes the settings; the password in the protected form, an empty one keeping the stored one.
// A root certificate must be a file that exists, its name without ";" (the options' separator).
Outcome SaveHeadOfficeSettings(const HeadOfficeSettings &settings, const QString &newPassword);
