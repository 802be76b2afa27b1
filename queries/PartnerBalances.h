#pragma once
// The partner balance list: the stored balances of BM_WLDW filtered by partner type, by who owes
// whom and by a search text, page by page; the net column HJYE as the debt filter shows it and the
// footers, summed over every matching partner or over the page shown.
//
// Partner types the operator may not see are left out of the list in the query itself, so the
// counts, the pages and the totals agree with the rows. Typed text enters the condition only
// through the search filter's quoting; the rest is bound.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QString>

// 单位类型: 全部, then DWLX 1 供货商, 2 经销商, 3 VIP会员, 4 普通客户.
inline constexpr int AllPartnerTypes = 0;
inline constexpr int SupplierType = 1;
inline constexpr int DealerType = 2;
inline constexpr int VipMemberType = 3;
inline constexpr int OrdinaryCustomerType = 4;

// 欠款类型.
enum class DebtChoice { All, WeOwe, TheyOwe, Even };

// The partner types the operator may see: suppliers need SEE_GHS, dealers and VIP members HY_SEE.
struct PartnerTypeRights {
    bool suppliers = true;
    bool members = true;
    bool allows(int partnerType) const;
};
PartnerTypeRights OperatorPartnerTypeRights(); // the silent checks of the other rights
// The type the list opens on: 供货商 when allowed, else VIP会员, else 普通客户.
int StartingPartnerType(const PartnerTypeRights &rights);

struct BalanceListFilter {
    int partnerType = AllPartnerTypes;
    DebtChoice debt = DebtChoice::All;
    QString searchChoice; // a field of FillPartnerSearchFields
    QString searchText;
    PartnerTypeRights rights;
};

struct BalanceCondition {
    QString text; // without "where"; empty: every partner
    db::Params params;
};
BalanceCondition PartnerBalanceCondition(const BalanceListFilter &filter);

// HJYE of a row's WLYE under the debt filter ("(250.00)" under 全部 for -250); empty for 0.
QString BalanceNetText(double net, DebtChoice debt);
// A net shown in brackets, drawn in red.
bool BalanceNetInBrackets(double net, DebtChoice debt);

// The footers' sums: YUSYE YUFYE YINSYE YINFYE and WLYE.
struct BalanceTotals {
    double advanceReceived = 0;
    double prepaid = 0;
    double receivable = 0;
    double payable = 0;
    double net = 0;
    // The HJYE footer: the net turned round under 我欠对方.
    double netShown(DebtChoice debt) const { return debt == DebtChoice::WeOwe ? -net : net; }
};
// Over every partner that matches the condition (one aggregate query).
Result<BalanceTotals> PartnerBalanceTotals(db::Connection &connection, const BalanceCondition &condition);
// Over the rows of the page shown.
BalanceTotals PageBalanceTotals(const db::Dataset &page);

// The columns the list selects: the table's and the computed HJYE (set by SetBalanceNetTexts).
extern const QString BalanceListColumns;
void SetBalanceNetTexts(db::Dataset &page, DebtChoice debt);
