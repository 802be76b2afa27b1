#pragma once
// The rules of the lists of BM_WLDW, shared by the partner picker, the partner match list and the
// partners window: the types an operator may see and edit, which rows a page holds, the defaults
// of a new partner, the administrator's balance corrections, the save and the deletion check.
#include "masterdata/PickerRules.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>

class QWidget;

inline const QString PartnerPickerForm = QStringLiteral("FormChoiceWldw");
inline const QString PartnerWindowForm = QStringLiteral("FormZL_WLDW");
// Index into PageSizes of the partners window's option page size (PageSize3).
inline constexpr int PartnerWindowPageSizeOption = 2;

// DWLX of BM_WLDW.
enum PartnerType { SupplierType = 1, DealerType = 2, MemberType = 3, CustomerType = 4 };
QString PartnerTypeCaption(int type); // "供货商", "经销商", "VIP会员", "普通客户"

// What the operator may see: suppliers need "SEE_GHS", dealers and members "HY_SEE" (silent).
bool PartnerTypeVisible(int type);
// Dealers and members are edited, added and saved only with "HY_BJ" (silent).
bool PartnerTypeEditable(int type);
// The type a picker opened with "GHS" or "KH" starts on, among the visible ones.
int PreselectedPartnerType(const QString &preselection);

// The category's enabled partners of the type and the filter row's condition.
QString PartnerListCondition(int type, const QString &category, const QString &filterChoice, const QString &filterText);
bool LoadPartnerPage(db::Dataset &list, PageState &paging, const QString &condition,
                     const QString &columns = QStringLiteral("*"));

// The partners window's list of one type, enabled or not, by the category tree's node data: "%"
// every category, "??" no category, "@@" the category text "%", a code that category and those
// below it; then the filter row's condition.
QString PartnerWindowCondition(int type, const QString &category, const QString &filterChoice, const QString &filterText);

void LabelPartnerFields(db::Dataset &list);

// The level new members get (DefaultMemberLevel), read once per picker.
struct MemberLevelDefaults {
    QString level, priceType, doublePoints, discount, upgrade;
};
MemberLevelDefaults ReadMemberLevelDefaults();
void SetNewPartnerDefaults(db::Dataset &list, const QString &proposal, const QString &category, int type,
                           const MemberLevelDefaults &member);
// A row the spreadsheet import appends: the category (unless "%"), the type and enabled; no code.
void SetImportedPartnerDefaults(db::Dataset &list, const QString &category, int type);

// The four balances and their net, in the grid's order.
inline const QString PartnerBalanceFields = QStringLiteral("YUSYE,YUFYE,YINSYE,YINFYE,WLYE");
// Amounts of a partner list hold 12 digits with 2 decimals, typed text checked by
// SetDecimalFieldText. The net WLYE is never typed: a corrected balance recomputes it by the rule
// of the approvals (RecomputePartnerNet). Only the administrator corrects balances.
void HookPartnerAmounts(db::Dataset &list, bool balancesEditable);
// One log text per corrected balance of the list's changed rows, naming partner, balance, old and
// new value; the save writes them to the operation log once the rows are written.
QStringList PartnerBalanceCorrections(db::Dataset &list);
// The same for any amounts of the list: "heading：name(code)[label] old -> new", two decimals.
QStringList PartnerAmountCorrections(db::Dataset &list, const QStringList &fields, const QString &heading);

// Saves the list's pending rows (dealers and members with "HY_BJ"; 编码 and 类别 required); the
// balance corrections go to the operation log.
// The partners window names a missing value "当前行[label]还没有填呢！", the picker
// "当前行的[label]还没有填呢！".
enum class PartnerList { Picker, Window };
bool SavePartners(QWidget *window, db::Dataset &list, int type, bool silent, PartnerList wording = PartnerList::Picker);
// True, after its message, when the partner may not be deleted: dealers and members need
// "HY_Delete", and no partner whose code another table uses is deleted.
bool PartnerDeleteRefused(QWidget *window, int type, const QString &code);

// The match list's rows the operator may see: members need "HY_SEE", suppliers "SEE_GHS".
// Only the shown rows change (a filter); the count of rows left.
int HidePartnersWithoutRight(db::Dataset &partners);

// The partners (every column of BM_WLDW) a typed text names, in code order: the code equal to it,
// or with CodeOrInitials the pinyin initials JP containing it, with CodeOrContacts the initials or
// the phones DH, SJ containing it (its "%" and "_" matched as themselves, letter case ignored on
// both kinds); enabledOnly leaves out disabled partners. False on a database error.
enum class PartnerTextMatch { Code, CodeOrInitials, CodeOrContacts };
bool OpenTypedPartners(db::Dataset &partners, const QString &text, PartnerTextMatch match, bool enabledOnly);
// Reopens the query on the partner with the code alone (no row for an empty code).
bool ReopenOnPartner(db::Dataset &partners, const QString &code);
