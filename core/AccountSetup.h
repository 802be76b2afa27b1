#pragma once
// The rules of the account-set setup window: the registry list GG_ZT as the window edits it,
// the administrator check before the window opens, and the upkeep of an account database
// (compacting an embedded file, tidying a server database).
#include "core/Registry.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>

// --- the registry list (a dataset over "select * from GG_ZT order by XH") ---------------------

// Values of the row just added (the current row): XH its position, the date, a file and a
// database name made from the date, the local server and the server's superuser.
void ApplyNewAccountSetDefaults(db::Dataset &sets, const QDate &today);
// After a delete: every row from the current one to the last gets XH = its position, so the
// numbers stay 1, 2, 3 ... The current row stays current.
void RenumberAccountSets(db::Dataset &sets);
// When the current row is marked Default, every other row loses the mark: at most one set is
// preselected. The current row stays current.
void KeepSingleDefault(db::Dataset &sets);
// Writes the list, an unposted edit of the current row included, into GG_ZT in one transaction,
// replacing its rows. Values are written as loaded, so untouched rows keep them exactly.
Outcome SaveAccountSets(db::Connection &registry, db::Dataset &sets);

// The server fields of a row are tested in the order database, login, server; the label of the
// last empty one ("数据库", "用户名", "服务器"), or empty when all are filled.
QString MissingServerField(const AccountSetRow &row);


// --- who may open the setup window ------------------------------------------------------------

// The password that opens the setup window for the chosen account set.
enum class SetupPassword {
    None,         // the registry lists no account set yet: the first one may be made
    AccountSet,   // the administrator's password of the chosen set's database
    Installation, // that database cannot be opened: the installation's DefaultAdminPassword
};
// Opens `account` on the chosen set's database (nullptr: the registry has none) and tells which
// password applies.
SetupPassword SetupPasswordFor(db::Connection &account, const AccountSetRow *chosen);
// Whether the typed password is the one `kind` asks for (`account` as SetupPasswordFor left it).
bool SetupPasswordAccepted(db::Connection &account, SetupPassword kind, const QString &typed);

// --- upkeep of an account database --------------------------------------------------------------

// Compacts the embedded database at `path`: VACUUM INTO a copy in `workFolder`, the copy checked
// (PRAGMA integrity_check), then renamed over the file in one step. The file must not be open
// elsewhere. On any failure the file stays as it was.
Outcome CompactDatabaseFile(const QString &path, const QString &workFolder);
// Reclaims the space of the connected server database (VACUUM).
Outcome ClearServerLog(db::Connection &connection);
