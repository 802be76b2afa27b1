#pragma once
// A store's own login at the head office's server account set. A store uploads under a server
// login of its own (made with the server-logins window). Granting makes it a member of the group
// role "kv_upload_" + database, which holds only what the upload needs on the head office's
// tables: reading them, inserting the copies, the ledger rows, new partners and cards; it updates
// nothing itself (no balance, counter, stock row or settled amount: StoreUploadApply moves them, as
// the head office's owner). The login leaves the account set's data group. It owns nothing; revoking it stops that
// store alone. Server kind only; the connection's login needs the right to manage roles and to
// own the tables (their row policies).
//
// Each store login is bound to one store (GG_SCMD, made at its first upload) and the server's row
// policies hold it to that store: it inserts ledger rows only under its own name and store, and
// reads and inserts only the documents, lines and settlement rows its own ledger rows list.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QStringList>

// The document header tables the upload writes, counter kinds first; with each go its lines
// (prefix + "MX") and settlement rows (prefix + "JS"). The upload's rule table has one rule for each.
const QStringList &UploadedDocumentTables();

QString StoreUploadRole(const QString &database);
// The server function a store login asks whether a document number is taken at the head office.
inline const QString StoreUploadNumberTaken = QStringLiteral("kv_upload_number_taken");
// The server function a store login calls, in the document's transaction right after writing its
// rows, so that the head office applies the document's effects on balances, member counters and
// stock itself; once per document, and only for one the login's own ledger row lists.
inline const QString StoreUploadApply = QStringLiteral("kv_upload_apply");
Outcome GrantStoreUpload(db::Connection &headOffice, const QString &login);
Outcome RevokeStoreUpload(db::Connection &headOffice, const QString &login);

// Whether the connection's login is a store login of the head office (never on the embedded kind).
Result<bool> IsStoreUploadLogin(db::Connection &headOffice);
// Binds the connection's store login to the store at its first upload; a login bound to another
// store is refused.
Outcome BindStoreUploadLogin(db::Connection &headOffice, const QString &storeId);
