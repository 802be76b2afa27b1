#pragma once
// The head-office server database a store reaches: section JK of "Default.ini".
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

// The TLS modes of the server kind's client, and the connect time-out in seconds.
inline constexpr int DefaultHeadOfficeTimeout = 10;
inline constexpr int MaxHeadOfficeTimeout = 300;
const QStringList &HeadOfficeSslModes();
// The modes under which the client may talk to a server that declines TLS, the login's password
// then travelling in clear: only by an explicit setting.
bool IsUnsafeSslMode(const QString &mode);

struct HeadOfficeSettings {
    QString server;   // name, address, "name,port", or an account of the address lookup service
    QString user;     // empty: the server's own authentication of this computer
    QString database;
    QString sslMode;  // SslMode, one of HeadOfficeSslModes(); empty: the default (EffectiveSslMode)
    int connectTimeout = DefaultHeadOfficeTimeout;     // ConnectTimeout, 1..MaxHeadOfficeTimeout
    // SslRootCert: the certificate authority file that verify-ca and verify-full check the
    // server's certificate against; empty: the client library's default (~/.postgresql/root.crt).
    QString rootCertificate;
};

// The mode the link uses: the stored one, else "require", or "verify-full" with a root certificate.
QString EffectiveSslMode(const HeadOfficeSettings &settings);

// The client options of the TLS settings: "sslmode=" + the effective mode, with ";sslrootcert='…'" when a root
// certificate is named (quoted for the connection string).
QString HeadOfficeTlsOptions(const HeadOfficeSettings &settings);

// The stored settings; an unknown TLS mode or a time-out out of range reads as its default.
HeadOfficeSettings ReadHeadOfficeSettings();
// The stored password in clear; empty when none or unreadable.
QString HeadOfficePassword();
// Writes the settings; the password in the protected form, an empty one keeping the stored one.
// A root certificate must be a file that exists, its name without ";" (the options' separator).
Outcome SaveHeadOfficeSettings(const HeadOfficeSettings &settings, const QString &newPassword);

// This store's identity at the head office: StoreID of GG_XTBL, a random UUID made on first use.
Result<QString> StoreIdentity(db::Connection &store);

// The part of a store set's document numbers that names the store, so that two stores never draw
// one number: the first hexadecimal digits of its identity (made here when the set has none).
// Empty for a head-office set (ZTType 0) or when the identity cannot be read or made.
inline constexpr int StoreNumberDigits = 6;
QString StoreNumberPart(db::Connection &set, int accountSetType);
