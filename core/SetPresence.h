#pragma once
// Who else works in the account set. The embedded kind: every program that opened the set holds
// a shared lock on a file beside the database from then until it ends; the server kind: the
// server's list of connections, this program's own left out (they carry its application name).
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QString>

// Takes this program's shared lock beside the embedded database (once per file; kept to the end).
void HoldSetPresence(const QString &databaseFile);
// The lock file beside an embedded database.
QString SetPresencePath(const QString &databaseFile);
// True when another program is connected to the connection's account set; a failure when that
// cannot be told.
Result<bool> OthersInAccountSet(db::Connection &connection);
