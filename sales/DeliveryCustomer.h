#pragma once
// The header of a sales delivery as its customer fills it: finding the customer from typed text or
// a code (the walk-in customer when none is given), the department, handler and term it brings,
// the price column and discount new lines take, repricing the lines, the whole-document discount,
// the settlement lines of the chosen method and the payment fields (due, tendered, paid now, open,
// change). The counter sale uses the same rules with its own header and lines.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"
#include "sales/SalesDelivery.h"

#include <functional>
#include <optional>


// --- the customer ------------------------------------------------------------------------------

inline const QString WalkInCustomerCode = QStringLiteral("40001");
inline constexpr int OrdinaryCustomerKind = 4; // DWLX of ordinary customers
inline constexpr int MemberKind = 3;

// Enabled partners for the customer box: the code itself, and when typed also the partners whose
// JP, DH or SJ contain the text (taken literally: "%" and "_" match only themselves).
Outcome FindCustomers(db::Dataset &partners, const QString &text, bool typed);
// The first ordinary customer by code; when there is none the walk-in customer "40001" "零散客户"
// is made and opened. A second workstation that meets the row made by the first uses it.
Outcome OpenWalkInCustomer(db::Dataset &partners);

// The payment term a customer sets on the header: the field and its days; without days the
// partner's credit days XYTS (0 without a partner), as the delivery's SKQX takes them. Without a
// field (the sales order) no term is set.
struct PaymentTerm {
    QString field = QStringLiteral("SKQX");
    std::optional<int> days;
};
// The header takes the partner's code and name, its department LLBM (else the operator's), its
// handler LLR (else the operator; JBRMC by the employee's name) and the payment term.
// Without a current partner row: no customer, the operator's department and the operator.
// Without withDeptAndHandler (the counter, whose department and salesperson are the till's) only
// the code, name and term.
void PutCustomerDefaults(db::Dataset &header, db::Dataset &partner, bool withDeptAndHandler = true, const PaymentTerm &term = {});

// The price column and discount of new lines for the customer: a member's SYJG price column and
// SYZK discount (0 is none, 100), else PFJ for wholesale and LSJ for retail with the discount as
// it stands; a store-wide rate below 100 and below that discount lowers it.
struct PriceChoice {
    QString priceColumn;
    double headerDiscount = 100;
};
PriceChoice ChoosePriceColumn(db::Dataset &partner, const QString &saleType, double headerDiscount,
                              double storeDiscountRate);

// The code of the first enabled method of kind 2 (stored value) of the list, or empty.
QString StoredValueMethod(db::Dataset &methods);

// --- the lines' discount ----------------------------------------------------------------------

// The whole-document discount: ZK := the header discount on every discountable line, and every
// line recomputed from YJ and ZK, with linesLive cleared.
void ApplyHeaderDiscount(db::Dataset &lines, DeliveryState &state);

// --- settlement and payment ------------------------------------------------------------------------

// The method kind (LX) of a code of the list; -1 when the list lacks it.
int MethodKindOf(db::Dataset &methods, const QString &code);
// Replaces the settlement lines by those of the method: for kind 9 one per enabled method of
// another kind, in code order; else one of the method. Each takes ID, XH 1, 2, ..., BM, MC, LX
// and the accounts of its method. The cursor goes to the first line (kind 9 is never a line).
// Nothing while the payment dialog holds the lines (SettlementLinesLocked).
void BuildSettlementLines(db::Dataset &settlement, db::Dataset &methods, const QString &id, const QString &methodCode);

// Typing the tendered amount SK: refused with kind 9 (the split dialog distributes it); more than
// the amount due is refused with any method but cash.
Outcome TenderedTypingAllowed(int methodKind);
Outcome TenderedAmountAllowed(double tendered, int methodKind, double due);
// After SK changed: XJS = EJS, WJS, ZL of the header from YJS and SK, and the settlement lines'
// PH, SK, ZL, JSJE, DXJF cleared with the first line taking SK, the change and SK - change.
// Nothing while the payment dialog holds the lines.
void DistributeTendered(db::Dataset &header, db::Dataset &settlement);
// Sets SK and distributes it.
void SetTendered(db::Dataset &header, db::Dataset &settlement, double tendered);
// After ZHJ or TJE changed: YJS := ZHJ - TJE; a tendered amount is reset to 0 (and distributed),
// else nothing is paid and all of YJS is open.
void FollowAmountDue(db::Dataset &header, db::Dataset &settlement);
// Runs FollowAmountDue after every change of the header's ZHJ or TJE, whichever routine made it
// (typing, the totals, an amount promotion, a kit), while the document is open and not approved
// and `opening` is clear (an opened document keeps its stored payment); then `followed`. The
// datasets and the flag must outlive the header's fields.
void FollowAmountDueOnChange(db::Dataset &header, db::Dataset &settlement, const bool &opening,
                             std::function<void()> followed = {});
// Runs the rule after every change of the header's ZHJ or TJE while the document is open, not
// approved and `opening` is clear (the sale's amount due above, the return's amounts).
void FollowHeaderAmountsOnChange(db::Dataset &header, const bool &opening, std::function<void()> rule);
