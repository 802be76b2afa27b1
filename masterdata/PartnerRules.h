#pragma once
// The rules of the partner picker's list of BM_WLDW and of the partner match list: the types an
// operator may see and edit, which rows a page holds, the defaults of a new partner, the save and
// the deletion check.
#include "masterdata/PickerRules.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>

class QWidget;

inline const QString PartnerPickerForm = QStringLiteral("FormChoiceWldw");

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
bool LoadPartnerPage(db::Dataset &list, PageState &paging, const QString &condition);

void LabelPartnerFields(db::Dataset &list);

// The level new members get (DefaultMemberLevel), read once per picker.
struct MemberLevelDefaults {
    QString level, priceType, doublePoints, discount, upgrade;
};
MemberLevelDefaults ReadMemberLevelDefaults();
void SetNewPartnerDefaults(db::Dataset &list, const QString &proposal, const QString &category, int type,
                           const MemberLevelDefaults &member);

// Saves the list's pending rows (dealers and members with "HY_BJ"; 编码 and 类别 required).
bool SavePartners(QWidget *window, db::Dataset &list, int type, bool silent);
// True, after its message, when the partner may not be deleted: dealers and members need
// "HY_Delete", and no partner whose code another table uses is deleted.
bool PartnerDeleteRefused(QWidget *window, int type, const QString &code);

// The match list's rows the operator may see: members need "HY_SEE", suppliers "SEE_GHS".
// Only the shown rows change (a filter); the count of rows left.
int HidePartnersWithoutRight(db::Dataset &partners);
// Reopens the query on the partner with the code alone (no row for an empty code).
bool ReopenOnPartner(db::Dataset &partners, const QString &code);
