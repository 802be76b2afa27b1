#pragma once
// Logins of a server account set's database: PostgreSQL roles that may log in and use the data of
// that one database (through the group role "kv_data_" + database, which holds the data rights
// and owns nothing). The password never travels in a statement: the client makes its
// SCRAM-SHA-256 verifier and only that is sent. A login whose name, upper-cased, contains "MD5"
// gets ServerPasswordFor's digest as its password, as the programs send it when they connect.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

// A PostgreSQL identifier in double quotes, quotes inside doubled.
QString QuotedIdentifier(const QString &name);

// The group role of the database's logins.
QString DataGroupRole(const QString &database);

// Creates the login on the connection's server (the connection's login needs the right to create
// roles) and makes it a member of the database's group. The failure text is the box text.
Outcome CreateServerLogin(db::Connection &connection, const QString &name, const QString &password, const QString &verify);

// Changes a login's password: first connects as that login with the old password (so a wrong one
// is refused by the server), then the login sets its own new one.
Outcome ChangeServerLoginPassword(const db::Connection &connection, const QString &name, const QString &oldPassword,
                                  const QString &newPassword, const QString &verify);
