#pragma once
// Rules of the member rows (BM_WLDW with DWLX 3) as member lists edit them: the list's condition
// and page, the defaults of a new member, the terms a level copies onto its member, the edit
// rules of a row, the save with the administrator's logged counter corrections, and the refusal
// of a deletion. The back office's member window and the counter's member window share them.
#include "masterdata/PickerRules.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

inline const QString MemberWindowForm = QStringLiteral("FormHY");
// The counters that postings move; only the administrator corrects them, and each correction
// is logged.
inline const QString MemberCounterFields = QStringLiteral("LJXF,LJJF,DXJF,SYJF,CARD_CZ,CARD_XF,CARD_YE");
// The sums of the list's footer.
inline const QString MemberSumFields = QStringLiteral("LJJF,DXJF,SYJF,CARD_CZ,CARD_XF,CARD_YE,YUSYE,YINSYE");
// Every column of BM_WLDW and the name of the member's level.
inline const QString MemberListColumns =
    QStringLiteral("*, (select J.MC from BM_HYJB J where J.BM=BM_WLDW.HYJB) as HYJBMC");

// Which members a list shows: the enabled members of the category ("%" every category) and
// below it, born on the day when one is given (BirthdayOn), matching the filter row, and meeting
// the condition dialog's condition with its parameters.
struct MemberListQuery {
    QString category = QStringLiteral("%");
    QString filterChoice;
    QString filterText;
    std::optional<QDate> birthday;
    QString extraCondition;
    db::Params extraParams;
};
struct MemberCondition {
    QString text;
    db::Params params;
};
MemberCondition MemberListCondition(const MemberListQuery &query);
// The day whose birthdays the list shows: today plus the days typed (not a number: 0).
QDate BirthdayListDay(const QDate &today, const QString &daysText);
// The page size of the member list of the window: PageSize of its own section (0 = no paging),
// bounded by the members' page size (the fifth of PageSizes) under forced paging.
int MemberListPageSize(const QString &form);
// Opens the page of the query (MemberListColumns, ordered by BM).
bool LoadMemberPage(db::Dataset &members, PageState &paging, const MemberListQuery &query);

// The terms a level gives its members.
struct MemberLevelTerms {
    QString priceType;    // JG -> SYJG
    QVariant discount;    // ZK -> SYZK
    QString doublePoints; // SB_FLAG
    QString upgrade;      // SJ_FLAG
};
std::optional<MemberLevelTerms> FindLevelTerms(db::Connection &connection, const QString &level);
// The level's terms onto the current row; false, with nothing changed, for an unknown level.
bool CopyLevelTerms(db::Dataset &members, const QString &level);

// The edit rules of a member list opened with MemberListColumns: a typed code that exists is
// refused, MC refills JP, a changed HYJB copies its level's terms and names it in HYJBMC (and a
// name chosen in HYJBMC sets HYJB), SYJF := LJJF - DXJF and CARD_YE := CARD_CZ - CARD_XF on every
// change; the counters and SYZK hold two decimals, typed decimals and XYTS go through the number
// checks; the counters are read-only unless editable, the balances always.
void HookMemberRules(db::Dataset &members, QWidget *window, bool countersEditable);

// A new member of the category: the next code of the category, the sex and level of the row the
// list showed last (the default level when that had none), DH and SJ empty, XYTS 360, DJRQ
// today, enabled.
struct NewMemberDefaults {
    QString category;
    QString sex;
    QString level;
};
void SetNewMemberDefaults(db::Dataset &members, const QString &proposal, const NewMemberDefaults &defaults);

// One log text per corrected counter of the list's changed rows: member, column, old, new.
QStringList MemberCounterCorrections(db::Dataset &members);
// Saves the list's pending rows in one transaction (right HY_BJ; 编码 then 类别 required,
// "当前行的[类别]还没有填呢！"), only the changed columns of each row; the counter corrections
// go to the operation log once written. "保存成功！" unless silent. A row that cannot be posted,
// like a failed write, keeps every edit.
bool SaveMembers(QWidget *window, db::Dataset &members, bool silent);
// True, after its message, when the member may not be deleted: the right HY_Delete, a balance
// that is not zero (MemberDeletable), or a code that a table with DWBM holds.
bool MemberDeleteRefused(QWidget *window, const QString &code);
