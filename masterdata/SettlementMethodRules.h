#pragma once
// The settlement methods (BM_JSFS): a kind each (PaymentKindCodes) and a default account of the
// chart of accounts, kept as its code KMBM, its full name KMQC and the codes of its path
// KM1BM .. KM3BM. A multi-account method (kind 9) has no default account.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>

class QWidget;

inline const QString SettlementMethodTable = QStringLiteral("BM_JSFS");
inline const QString SettlementMethodLayout = QStringLiteral("FormZL_JSFS");
// The calculated column of the kind's name.
inline const QString KindNameField = QStringLiteral("LXMC");
inline constexpr int MultiAccountKind = 9;

// Which methods a list holds: the enabled ones (QY_FLAG "T"), offered on documents, or all of
// them, for the window that edits them.
enum class SettlementMethodScope { Enabled, All };
// The methods of the scope in code order, with the kind's name LXMC; saved to BM_JSFS by BM.
Outcome OpenSettlementMethods(db::Dataset &methods, SettlementMethodScope scope = SettlementMethodScope::Enabled);
// The accounts below the classes (ID, BM, MC, QC, CC) in code order, MC indented two blanks per
// level; a lookup list, never written back.
bool OpenAccountList(db::Dataset &accounts);
// The drop-down items of the account list and of the kinds: the code, a blank and the name.
QStringList AccountDropDownItems(db::Dataset &accounts);
QStringList KindDropDownItems();

// A new method: the next code of the table ("1" the first), kind 0 (现金), enabled.
void SetNewMethodDefaults(db::Dataset &list, const QString &proposal);
// The default account of the current method from the account's ID path and full name: KMBM the
// last code of the path, KM1BM .. KM3BM its codes (emptied beyond the path), KMQC the full name.
void SetDefaultAccount(db::Dataset &list, const QStringList &path, const QString &fullName);
// A typed code the table has is refused; a kind or account chosen from its drop-down (the item's
// code) sets LX and LXMC, or the default account from the account list; an empty text changes
// nothing, other texts are refused.
void HookSettlementMethodRules(db::Dataset &list, db::Dataset &accounts, QWidget *window);
// Code and kind required ("当前行[编码]还没有填呢！" first); kind-9 methods lose their default
// account; then the checked save.
bool SaveSettlementMethods(QWidget *window, db::Dataset &list);
// True, after its message, while documents use the method (JSFSBM).
bool SettlementMethodInUse(QWidget *window, const QString &code);
