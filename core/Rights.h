#pragma once
// The operator's rights: the four rights strings of the login state (comma lists of SQL-quoted
// items, such as 'XSD1','XSD2') and the checks every window asks. A check that can refuse returns
// true when the operation is refused and has then already told the operator why. The
// administrator (login name "admin" in any letter case) passes every check.
#include "platform/db/Dataset.h"

#include <QString>

class QWidget;

// True when the rights string holds the item: its quoted form occurs in the string, so that the
// item 'XSD60' does not hold XSD6.
bool RightHeld(const QString &rights, const QString &item);

// An other right (a code ZJF of GG_QX) in OtherRights. With a window the refusal names the right
// by its MC; without one the check is silent (for callers that only adjust their controls).
bool OtherRightDenied(QWidget *window, const QString &right);
// The refusal text of a missing other right, naming it by the MC of its GG_QX row (by its code
// when there is none).
QString MissingOtherRightText(db::Connection &connection, const QString &right);

// The refusal of a front-desk right (a key of the counter's menu items), empty when the operator
// may: the administrator (login "admin" in any case) may do everything, anyone else needs the
// quoted key in his menu rights; an empty key needs no right, an empty rights list grants nothing.
QString FrontRightRefusal(const QString &loginName, const QString &menuRights, const QString &rightKey,
                          const QString &caption);
// The check of the front-desk right for the operator (CurrentLoginName, MenuRights); the refusal
// names the function by its caption.
bool FrontRightDenied(QWidget *window, const QString &rightKey, const QString &caption);

// A document right in DocRights: the kind (a header table name such as "XSD_ZB" or a scope such as
// "XSD_POS" is cut at its first "_") followed by the digit of the action word "See", "Add",
// "Delete", "Export", "Print", "OK" or "Not OK". Another word is refused as an error.
bool DocRightDenied(const QString &kindOrTable, const QString &action);

// A main-menu item in the operator's QX_CD, read afresh from BM_YG; an empty QX_CD passes.
// The refusal names the document.
bool MenuRightDenied(const QString &menuItem, const QString &documentName);

// The condition that limits a list to the operator's departments, to append to SQL text:
// empty for the administrator, " and Z.BMBM in ('01','02')" for the connector "and" and the column
// "Z.BMBM", and " and 1=2 " (nothing qualifies) for an operator without departments. The items of
// DeptRights are quoted afresh, so stored text never enters the SQL as it stands.
QString DeptScopeFilter(const QString &column, const QString &connector);

// True, after "该编码已存在!", when the table holds a row whose BM is the code.
bool CodeExists(QWidget *window, const QString &table, const QString &code);

// True when the dataset is open and holds changes not yet written; a record still being edited
// is posted first.
bool HasUnsavedChanges(db::Dataset &dataset);
