#pragma once
// Rules of the counter's member list (BM_WLDW rows of DWLX 3): which members a page holds, the
// edit rules of its rows, a new member's defaults, the administrator's logged counter
// corrections, the save and the deletion check.
#include "core/QueryConditions.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>
#include <QStringList>

class QWidget;

inline const QString CounterMemberForm = QStringLiteral("FormHY_POS");
// Index into PageSizes of the members' option page size (PageSize5).
inline constexpr int MemberPageSizeOption = 4;

// [FormHY_POS] PageSize (0 = no paging), bounded by the option under forced paging.
int CounterMemberPageSize();

// The columns the list reads: the member's own and the level name HYJBMC.
QString CounterMemberColumns();

// What narrows the list: the category tree's node ("%" every category), the birthday box with
// its days ahead as typed (not a whole number: today), the filter row, and the conditions of the
// query-condition dialog with their values.
struct MemberListFilter {
    QString category = QStringLiteral("%");
    bool birthdays = false;
    QString birthdayDays;
    QString filterChoice;
    QString filterText;
    ConditionSql extra;
};
// The enabled members of the category and below it that pass the filter; typed text and the
// dialog's values enter only as parameters or quoted.
ConditionSql CounterMemberCondition(const MemberListFilter &filter, const QDate &today);

// The edit rules: a typed code already used is refused, the name refills JP, a level copies its
// price type, discount and flags, SYJF = LJJF - DXJF and CARD_YE = CARD_CZ - CARD_XF. The
// accumulated counters are edited by the administrator only; balances never.
void HookCounterMemberRules(db::Dataset &list, QWidget *window, bool administrator);
// The counters only the administrator corrects, in grid order.
const QStringList &CorrectableMemberCounters();

// The defaults of a member entered at the counter: the next code of the category, the sex and
// level of the member last looked at, 360 days of credit, registered today, enabled.
void SetNewCounterMemberDefaults(db::Dataset &list, const QString &proposal, const QString &category,
                                 const QString &sex, const QString &level);

// Saves every pending row in one transaction ("HY_BJ"; 编码 and 类别 required, the first row
// without one stops the save and becomes current); the corrections go to the operation log once
// written. A failed write keeps every edit.
bool SaveCounterMembers(QWidget *window, db::Dataset &list);

// True, after its message, when the member may not be deleted: "HY_Delete", every balance and
// the card balance zero, and the code used by no document.
bool CounterMemberDeleteRefused(QWidget *window, const QString &code);
