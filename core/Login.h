#pragma once
// The rules of the login dialog: the registry lists, the operator check, the login state and
// the remembered logins. The dialog (forms/FormLogin) is a view over these.
#include "core/Registry.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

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

enum class LoginResult { Ok, EmptyName, NoSuchName, AmbiguousName, Disabled, WrongPassword, DatabaseError };

// Checks the typed name and password against the account database. `message` receives the
// text to show for a refusal (empty for a wrong password: the caller counts those).
LoginResult CheckOperator(db::Connection &account, const QString &loginName, const QString &password,
                          OperatorRow &row, QString &message);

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
