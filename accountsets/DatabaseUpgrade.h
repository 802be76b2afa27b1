#pragma once
// Bringing an account set made by an earlier build up to the tables of the registry's dictionary:
// the statements that do it (the built-in script), their run in one transaction with the data
// mending and the version stamp, and the line-by-line run of a script the administrator loads.
#include "accountsets/AccountOptions.h"
#include "core/Dictionary.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include <QList>
#include <QString>
#include <QStringList>

// The oldest version stamp of a set this program made.
inline const QString OldestUpgradableVersion = QStringLiteral("Ver17.0514");

// Reads "select SoftVersion from GG_XTBL" and refuses a set this program cannot bring up: no
// GG_XTBL row, a version above ProgramVersion, or one older than OldestUpgradableVersion (an
// empty version is this program's, as the settings loader takes it). Versions compare as text.
Outcome CheckUpgradableVersion(db::Connection &connection);

// What the set lacks against the registry's dictionary.
struct TableUpgrade {
    QString table;
    QStringList statements;          // create table, or alter table ... add
    QList<UserColumn> retypedColumns; // existing columns whose dictionary type differs
};
struct UpgradePlan {
    QList<TableUpgrade> tables;
    Dictionary setDictionary; // the rows in GG_TB_ZB / GG_TB_MX of the tables compared, as they will be afterwards
    QStringList changedTables; // the tables whose rows there change
    // The statements as the script shows them: "[DB]" then one per line; empty when current.
    QString scriptText(int kind) const;
};

// Compares every used table of `registry` with the set's tables and its dictionary copy (on the
// server kind first by digests the server makes, reading only the tables whose digests differ).
// The user columns of GG_ZD keep the set's types; nothing is dropped. Refused for a type change the
// column rules cannot make (neither text nor number).
Result<UpgradePlan> PlanUpgrade(db::Connection &connection, const Dictionary &registry);

// Refused while others use the set, or for a version CheckUpgradableVersion refuses.
Outcome CheckUpgradeAllowed(db::Connection &connection);

// The whole upgrade in one transaction on `connection`, once CheckUpgradeAllowed agrees: the plan,
// then the fixed steps (GG_TB_XS.FW ending ",", the "XSD"/"XTD" print-format attributes, clear
// passwords of BM_YG, GG_XTBL and HY_CARD protected, the stamp ProgramVersion). A failure names the statement and reason and leaves the set as it was.
Outcome RunUpgrade(db::Connection &connection, const UpgradePlan &plan);
// The fixed steps alone, in one transaction, after a loaded script.
Outcome RunUpgradeSteps(db::Connection &connection);

// Attribute of a "XSD"/"XTD" print format as an upgraded set holds it: trimmed, a last "?"
// dropped, "－后台" added unless it already says "后台".
QString UpgradedFormatAttribute(const QString &attribute);

// After the upgrade's commit, for the document (GG_PZ) and report (GG_BB) formats: the files of the
// area folder whose names begin with the first ten GBK bytes of a FullName, and the files of the
// earlier folder <area>/<FullName>/, move into the custom folder of that name; the emptied earlier
// folder goes. A FullName that is no plain folder name is passed over. Returns the files that could
// not move (an existing file of the same name is never replaced).
QStringList MovePrintFormatFiles(db::Connection &connection);

// A loaded script: lines after "[DB]" run on `main`, after "[ZT]" on `registry`; "//" lines and
// empty ones are skipped, and so are the registry's lines while it is closed; each line runs by
// itself and a failure does not stop the rest.
struct ScriptRun {
    int applied = 0;
    QStringList failures; // "<statement>：<reason>"
};
ScriptRun RunLoadedScript(db::Connection &main, db::Connection &registry, const QString &script);
