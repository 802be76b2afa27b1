#pragma once
// The chart of accounts (BM_KM): five fixed classes and up to three levels of accounts below
// them. An account's code begins with its parent's code (a first-level account's with the class
// digit); its ID is the path of codes joined by "," (a first-level account's ID is its code), its
// QC the names joined by " - ", its CC the level (0 .. 2), and at most one auxiliary flag of
// FZ_DW, FZ_BM and FZ_YG is "T". The chart window and the account picker share these rules.
#include "core/Pickers.h"
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

inline const QString AccountTable = QStringLiteral("BM_KM");

struct AccountClass {
    QString digit; // ID and BM of the class row
    QString word;  // "资产类" ...
    QString side;  // FX: "借" or "贷"
};
const QList<AccountClass> &AccountClasses();
// "&1.资产类" ... for the class tabs, by index 0 .. 4.
QString AccountClassTabCaption(int index);
// The account types of first-level accounts (LX), in the order the type column offers them.
QStringList AccountTypes();

// Adds and saves at once the class rows BM_KM lacks; the number added.
Result<int> EnsureAccountClasses(db::Connection &connection);

// The node of the tree whose sub-accounts the list shows: a class or an account.
struct AccountNode {
    QString id;       // the class digit or the account's ID; FL of its sub-accounts
    QString code;     // BM, the prefix of its sub-accounts' codes
    QString fullName; // QC, empty for a class
    QString side;     // FX, the side its new sub-accounts take
    int level = 0;    // CC of its sub-accounts: 0 under a class, 1 under a first-level account ...
    bool isClass() const { return level == 0; }
};
// The node of a class digit or an account ID, read from BM_KM; a missing row gives a node
// without code or side.
AccountNode AccountNodeOf(db::Connection &connection, const QString &id);

// The node's sub-accounts in code order, every column of BM_KM.
bool OpenSubAccounts(db::Dataset &list, const AccountNode &node);
// True, after "科目编码不能超过三级！", when + would add a fourth level.
bool SubAccountRefused(QWidget *window, const AccountNode &node);
// A new sub-account: the next code after the proposal with the node's code as prefix ("001" the
// first), the node's ID as FL and its side, no auxiliary accounting, enabled.
void SetNewAccountDefaults(db::Dataset &list, const QString &proposal, const AccountNode &node);
// At most one auxiliary flag: ticking one clears the other two. With a window a typed code that
// BM_KM has is refused ("该编码已存在!").
void HookAccountFieldRules(db::Dataset &list, QWidget *codeCheckWindow);

// The message of the last failing check of a sub-account of the node, empty when it passes: an
// empty side, a code that is a run of ascending class digits ("1", "34", "345"), a code not
// beginning with the node's code, an empty code.
QString AccountRowProblem(const AccountNode &node, const QString &code, const QString &side);

// True, after its message, when the account (ID and code) stands on an opening account-balance
// line (QCKMD_MX.KMID), has sub-accounts, or its code stands in a KMBM column of any table of
// the column dictionary (voucher lines, settlement methods).
bool AccountInUse(QWidget *window, const QString &id, const QString &code);

// Checks the listed sub-accounts of the node, sets their ID, QC and CC, refuses recoding an
// account that has sub-accounts or is in use, and writes the batch in one transaction together
// with the new full names of the sub-accounts of every renamed account.
bool SaveAccounts(QWidget *window, db::Dataset &list, const AccountNode &node);

// 清空科目: after "您确信要清空科目吗?" every listed account is deleted (pending until saved), unless
// one of them is in use; nothing is deleted then.
void ClearListedAccounts(QWidget *window, db::Dataset &list);

// The sources of generated sub-accounts: the enabled rows of a master table.
enum class AccountSource { Suppliers, Customers, Departments, Warehouses, Employees };
QString AccountSourceWord(AccountSource source); // "供货商", "客户", "部门", "仓库或库房", "员工"
struct Extraction {
    int appended = 0;
    int skipped = 0; // codes or paths too long for BM_KM
};
// After "您确信要提取<word>吗?": a sub-account of the node for every enabled row of the source
// whose code (the node's code followed by the row's) the list lacks. A code longer than BM or a
// path longer than ID is skipped and the number skipped is told. The list returns to its first row.
Extraction ExtractSubAccounts(QWidget *window, db::Dataset &list, const AccountNode &node, AccountSource source);

// The account the picker hands back from a row with ID, QC and the auxiliary flags: the
// auxiliary kind "DW", "BM" or "YG" of its ticked flag (the last ticked one of the three).
SubjectChoice AccountChoiceOf(db::Dataset &row);
// The saved account with that ID; nothing for a class or a missing row.
std::optional<SubjectChoice> AccountChoiceById(db::Connection &connection, const QString &id);

// An account offered in a drop-down list of account subtrees.
struct ListedAccount {
    QString id;       // the path of codes
    QString code;     // BM
    QString name;     // MC indented two blanks per level
    QString fullName; // QC
};
// Each root's enabled accounts, itself and those below it in ID order, one query per root, root
// after root; a root already listed under an earlier one is passed over, so no account is offered
// twice.
Result<QList<ListedAccount>> LoadAccountSubtrees(db::Connection &connection, const QStringList &rootCodes);
// The subtrees of the accounts the account set maps the names to (GG_KM), in the names' order; a
// name without a code is left out.
Result<QList<ListedAccount>> LoadAccountsNamed(db::Connection &connection, const QStringList &accountNames);
// The money accounts: those under 现金, then those under 银行存款.
Result<QList<ListedAccount>> LoadMoneyAccounts(db::Connection &connection);
// The account into the fields prefix + KMBM, KM1BM .. KM3BM (the first three codes of its path,
// empty beyond it) and KMQC (the full name, trimmed); an empty part is stored as null.
void PutAccount(db::Dataset &dataset, const QString &prefix, const ListedAccount &account);
