#pragma once
// Connecting an account set of the registry: the rules shared by the login, the account-set
// setup window and the account-set switch.
#include "core/Registry.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QString>

// The address of a server name, trimmed and lower-cased in place. A name containing ".org" or
// ".top" is an account of the server-address lookup service (setting ServerLookupUrl, time-out
// ServerLookupTimeout in seconds, "Default.ini" Public): the part before a comma is asked for
// with "GetServerDynIP?compCode=" and the address answered takes its place, a port after the
// comma kept. A failed lookup (no service, time-out, HTTP error, an empty or "null" reply, a
// reply that is no address or host name) leaves the name alone and gives the text to show,
// "服务器地址解析失败！原因：" + the reason.
Outcome ResolveServerAddress(QString &server);
// The reply of a method of the lookup service (ServerLookupUrl + method + "?" + query).
Result<QString> CallLookupService(const QString &method, const QString &query);

// How a server account set is reached.
enum class ServerTarget {
    Maintenance, // the server's maintenance database, to create or drop account databases
    AccountSet,  // the set's own database
};

// The row's server password in clear (stored protected; a clear value of older data as it is).
QString ServerPasswordOf(const AccountSetRow &row);

// The password handed to the server: MD5HexUpper of it when the login names MD5.
QString ServerPasswordFor(const QString &login, const QString &password);

// Opens `connection` on the row's database with no time limit for its statements
// (SetCommandTimeouts). `password` is the row's server password in clear. A failure carries the
// text to show: the server lookup's own, else failurePrefix + the database's reason. An account set
// opened that lacks its search indexes (made before them) gets them, or goes on with the plain
// search when it cannot; its base data is mended (MendBaseData).
inline const QString ConnectFailurePrefix = QStringLiteral("数据库连接失败！原因：");
Outcome ConnectAccountSet(db::Connection &connection, const AccountSetRow &row, const QString &password, ServerTarget target,
                          const QString &failurePrefix = ConnectFailurePrefix);
// An embedded row's file is named and exists; the failure is the box text.
Outcome EmbeddedFileReady(const AccountSetRow &row);

// The connection parameters ConnectAccountSet opens (the lookup done); failure as for it.
Result<db::ConnectionParams> AccountSetParams(const AccountSetRow &row, const QString &password, ServerTarget target);
