#pragma once
// Connecting an account set of the registry: the rules shared by the login, the account-set
// setup window and the account-set switch.
#include "core/Registry.h"
#include "platform/db/Connection.h"

#include <QString>

// The address of the server of a registry row. A name ending in ".org" or ".top" is an
// account of the server-address lookup service; until that service is configured its lookup
// fails. Returns true on failure (the caller stops without a message).
bool ResolveServerAddress(QString &server);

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
// (SetCommandTimeouts). `password` is the row's server password in clear.
// False with *error (the database's reason) when it fails, and *silent set when the server
// lookup failed (no message is shown for that).
bool ConnectAccountSet(db::Connection &connection, const AccountSetRow &row, const QString &password,
                       ServerTarget target, QString *error, bool *silent = nullptr);
