#pragma once
// The account-set registry "data/zt.db": account sets (GG_ZT), remembered logins (GG_DL) and
// the data dictionary (TB_ZB, TB_MX) from which account databases are made.
#include "core/Dictionary.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <functional>

QString RegistryPath();          // AppDir + "data/zt.db"
QString DictionaryFolder();      // AppDir + "data/dictionary"

// Opens FormDM->ZTConnection on the registry. A missing registry is made from
// data/registry.dict; the dictionary tables are rewritten from the shipped dictionary files
// whenever those files differ from the ones last written (their digest is kept in the
// registry's TB_DictDigest), so a program update brings its tables to the next account
// database it makes, and an unchanged start reads no dictionary.
Outcome OpenRegistry();

// Runs `use` on the registry: FormDM->ZTConnection, or while that is closed (the login window
// closes it when done) a connection opened for the call. False without a registry file.
bool WithRegistry(const std::function<bool(db::Connection &)> &use);

// Writes the dictionary into TB_ZB / TB_MX of the registry (or GG_TB_ZB / GG_TB_MX of an
// account database, which has no IsUse column) in one transaction, replacing their rows; with
// `onlyTables`, only the rows of those tables are replaced and the others' kept.
Outcome StoreDictionary(db::Connection &connection, const Dictionary &dictionary, const QString &tableDict,
                        const QString &columnDict, const QStringList &onlyTables = {});

// The path rules of embedded account files: a name without a folder lies in AppDir + "DATA",
// another relative path below AppDir, a name without an extension gets ".db". Empty stays empty.
QString ResolveEmbeddedPath(const QString &name);

// Where an account set of a registry row lives.
struct AccountSetRow {
    int xh = 0;
    QString name;       // MC
    int dbType = 0;     // 0 embedded file, otherwise server
    QString dbName1;    // file
    QString dbName2;    // server database
    QString serverName;
    QString userId;
    QString userPass;   // as stored (protected form)
    int timeOut = 15;
    int isDefault = 0;
    int ztType = 0;
};
QList<AccountSetRow> ReadAccountSets(db::Connection &registry);
