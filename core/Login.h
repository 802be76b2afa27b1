#pragma once
// The rules of the login dialog: the registry lists, the operator check, the login state and
// the remembered logins. The dialog (forms/FormLogin) is a view over these.
#include "core/Registry.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <functional>

#include <QString>

// Prepares the registry's account-set list: a registry without ZTType gets the column (0
// everywhere). Stored dates are left as they are.
Outcome PrepareAccountSetList(db::Connection &registry);
// The index of the preselected account set: the last row with Default 1, else 0.
int PreselectedAccountSet(const QList<AccountSetRow> &rows);

// A registry without remembered logins gets the administrator's row.
Outcome EnsureAdministratorLogin(db::Connection &registry);

struct OperatorRow {
    QString code;   // BM, "000" for the administrator
    QString id;     // ID
    QString name;   // MC, "管理员" for the administrator
    QString dept;   // BMBM
    QString menuRights, docRights, deptRights, otherRights;
};

enum class LoginResult { Ok, EmptyName, NoSuchName, AmbiguousName, Disabled, WrongPassword, DatabaseError, MustWait };

// Wrong passwords in a row are counted per account set and operator code in the registry (GG_DLSB),
// so a restart does not clear them: after FreeLoginTries of them each further try must wait,
// from the last wrong one, 1 s, doubling up to LongestLoginWait; a right password clears the count.
inline constexpr int FreeLoginTries = 5;
inline constexpr int LongestLoginWait = 60;
int LoginWaitAfter(int wrongPasswords);
QString LoginWaitText(int seconds);
// The seconds the login still waits at `now` (0: it may try), and the count after a try. The
// registry is FormDM->ZTConnection, opened for the call when it is closed; without a registry
// nothing is counted.
int LoginWaitLeft(const QString &accountSet, const QString &code, const QDateTime &now);
int CountLoginTry(const QString &accountSet, const QString &code, bool right, const QDateTime &now); // the count after it
// The account set's key in that count: its file or its server database.
QString LoginTriesKey(db::Connection &account);

// The password comparison `matches` of the operator (code, name) under that count: MustWait with
// the text in `message` while the operator must wait (not compared then), WrongPassword, or Ok.
// A wait imposed by this try is written to the account set's log.
LoginResult LimitedPasswordCheck(db::Connection &account, const QString &code, const QString &name,
                                 const std::function<bool()> &matches, QString &message);

// Checks the typed name and password against the account database, under the count of wrong
// passwords: a try of a login that must still wait is refused unchecked (MustWait, its text in
// `message`), and a wait imposed is logged. `message` receives the text to show for a refusal
// (empty for a wrong password: the caller counts those).
LoginResult CheckOperator(db::Connection &account, const QString &loginName, const QString &password,
                          OperatorRow &row, QString &message);

// The administrator's password: the stored digest, or while none is stored the installation's
// initial password (a setting, "DefaultAdminPassword").
bool AdministratorPasswordMatches(const QString &typed, const QString &stored);

// Puts the operator into the login state; of the password only its digest is kept.
void ApplyOperator(const OperatorRow &row, const QString &loginName, const QString &password);

// Stores the login in GG_DL: the password in the protected reversible form when remembered.
Outcome RememberLogin(db::Connection &registry, const OperatorRow &row, const QString &loginName,
                      const QString &password, bool remember);

// The remembered password of a GG_DL row, in clear ("" when none or unreadable).
QString RememberedPassword(const QString &stored);

// The middle part of document numbers: the kind digit and the set's position from 0.
QString LoginDocNumberSite(int dbType, int position);
// The same after an account-set switch: the set's position counted from 1, then the kind digit.
QString SwitchDocNumberSite(int dbType, int position);
