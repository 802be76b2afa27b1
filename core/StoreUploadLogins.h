#pragma once
// A store's own login at the head office's server account set. A store uploads under a server
// login of its own (made with the server-logins window). Granting makes it a member of the group
// role "kv_upload_" + database, which holds only what the upload needs on the head office's
// tables: reading them, inserting the copies, the ledger rows, new partners, cards and stock rows,
// and updating the columns its effects move (balances and counters, stock rows, the settled
// amounts); the login leaves the account set's data group. It owns nothing; revoking it stops that
// store alone. Server kind only; the connection's login needs the right to manage roles.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QStringList>

// The document header tables the upload writes, counter kinds first; with each go its lines
// (prefix + "MX") and settlement rows (prefix + "JS"). The upload's rule table has one rule for each.
const QStringList &UploadedDocumentTables();

QString StoreUploadRole(const QString &database);
Outcome GrantStoreUpload(db::Connection &headOffice, const QString &login);
Outcome RevokeStoreUpload(db::Connection &headOffice, const QString &login);
