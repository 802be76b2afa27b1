#pragma once
// Where a sale takes effect: the checks and the save of a sales delivery's header, lines and
// settlement lines (XSD_ZB, XSD_MX, XSD_JS), its approval 审核通过 with the posting effects on stock,
// the sales order's reservation, the receivable, the member's counters, points, stored value and
// vouchers, its reversal 取消审核 and the deletion of an unapproved one. The delivery window and
// the counter sale run them over their connection and datasets; nothing here shows a box.
//
// A document is posted exactly once: the posting transaction begins by moving the stored SH from
// the state the window saw to the new one and needs that one row, so two workstations approving
// (or reversing) the same document at once cannot both post.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "members/MemberCards.h"
#include "members/messaging/MemberNotices.h"
#include "sales/DeliveryLines.h"
#include "sales/SalesDelivery.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <optional>

// The delivery's three datasets and the customer's partner row (BM_WLDW, SQL_DW of the window);
// the save and the delete serve the sales return on its own tables.
struct DeliveryDatasets {
    db::Dataset &header;
    db::Dataset &lines;
    db::Dataset &settlement;
    db::Dataset &customer;
    const SaleDocTables *tables = &DeliveryTables;
};

// What the window (or the counter) holds besides the datasets.
struct DeliveryInput {
    QDate date;            // the date picker: RQ, and SKQZ := date + SKQX days
    int invoiceType = 0;   // PJLX
    QString stockDept;     // StockDeptOf the header's department
    QString enteredCard;   // the card read for the sale
    bool member = false;   // customer DWLX 3
    bool doublePoints = false;
    LineTotals lineTotals; // the last totals recalculation: the points base and the rule points
    bool isNew = false;    // not saved yet: the number is claimed and recorded with the save
};

// A check that stopped the save, with the header field or the line the window puts the focus on.
struct DeliveryRefusal {
    QString message;
    QString focusField; // DWBM, BMBM, JBRBM or JSFSBM; empty for a line or a settlement line
};

// --- the checks before the save -------------------------------------------------------------------
// RQ, the due date (SKQZ := RQ + SKQX; the return's FKQZ by FKQX) and PJLX from the input (a kind
// without a term field has neither); then
// customer, department, handler and settlement method must be filled ("请先填写[客户]！" ...), and
// a customer who is no member may not settle by stored value ("普通客户不能使用[储值卡]结算方式！").
std::optional<DeliveryRefusal> CheckDeliveryHeader(db::Connection &connection, db::Dataset &header, const DeliveryInput &input,
                                                   const SaleDocTables &tables = DeliveryTables);

// Lines without goods are deleted; a line without warehouse or (not a gift) without quantity stops
// the walk on that line ("当前行的[数量]还没有填写呢！", the quantity named when both are missing);
// the others get XH 1..n and the document's ID, the first its goods name in the summary ZY. No
// line left: "还没有填写商品明细呢！". The summary follows the rule of summaryKind (the counter's
// "XSD_POS").
// A sales order (LineCheck::Order) takes no warehouse, and a line of quantity 0 stops it gift or not.
enum class LineCheck { Sale, Order };
std::optional<QString> CheckDeliveryLines(db::Dataset &header, db::Dataset &lines, const QString &summaryKind = QStringLiteral("XSD"),
                                          LineCheck check = LineCheck::Sale);

// What the settlement lines pay by stored value, vouchers and points.
struct SettlementTotals {
    double storedValue = 0;    // kind 2: CZJE
    double vouchers = 0;       // kind 4
    double pointsCash = 0;     // kind 8: off the points base
    double pointsSpent = 0;    // the kind-8 lines' DXJF: the header's DXJF
    QStringList voucherNumbers; // the kind-4 lines' PH numbers, gathered afresh at every check
};
// Over the settlement lines with JSJE not 0: stored value and points to cash only for members
// ("普通客户不能使用[储值卡]结算方式！", "…[积分兑现金]…"); points to cash needs PointsPerYuan
// above 0 ("系统中没有设置积分兑现金的比例，不能使用[积分兑现金]结算方式！"); a kind-8 line
// without DXJF gets Trunc(JSJE x PointsPerYuan). The first refusal stops.
Result<SettlementTotals> CheckSettlementLines(db::Dataset &settlement, bool member);
// The kind-4 lines' voucher numbers, without checking the others (the reversal's).
QStringList VoucherNumbersOf(db::Dataset &settlement);

// --- save -----------------------------------------------------------------------------------------
struct DeliverySaved {
    std::optional<DeliveryRefusal> refusal; // a check stopped it: nothing was written
    QString failure;                        // the database refused it ("保存失败！"): rolled back
    QString id;                             // the number saved (a new document may claim another)
    QStringList voucherNumbers;
    bool ok() const { return !refusal && failure.isEmpty(); }
};
// The three checks, then header CZJE, DXJF and BCJF (SalePoints of a member, when above 0; else
// empty), then header, lines and settlement lines in one
// transaction; one stored as approved meanwhile is refused ("该单已审核通过，不能修改！"). A new
// document claims its number in the transaction and records it after the commit (SaveDocNumber)
// unless recordNumber is false. On failure the datasets keep their unsaved state.
DeliverySaved SaveDelivery(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input,
                           bool recordNumber = true);
// The save after the header's checks: the lines, the settlement lines, then StoreDelivery.
DeliverySaved SaveCheckedHeader(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input,
                                bool recordNumber = true);
// The save after the checks (the counter runs its own header and lines checks): the header's
// CZJE, DXJF and BCJF from what the settlement lines pay, then the transaction as above.
DeliverySaved StoreDelivery(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input,
                            const SettlementTotals &paid, bool recordNumber = true);
// The transaction alone: the stored header locked unapproved, a new number claimed, header, lines
// and settlement lines written.
DeliverySaved StoreSaleDocument(db::Connection &connection, const DeliveryDatasets &sets, bool isNew, bool recordNumber = true);

// --- approval and reversal ------------------------------------------------------------------------
// The card check before an approval spends stored value or uses a card: the member card rules
// (CheckCardForPosting). A variable so that tests can stand in for another workstation.
using ApprovalCardCheck = std::function<Outcome(db::Connection &, const QString &enteredCard, const QString &memberCode,
                                                const CardPasswordPrompt &askPassword)>;
Outcome MemberCardCheck(db::Connection &connection, const QString &enteredCard, const QString &memberCode,
                        const CardPasswordPrompt &askPassword);
inline ApprovalCardCheck DeliveryCardCheck = MemberCardCheck;
// Needed when the header pays from stored value (CZJE > 0) or a card was read; otherwise success
// without a call.
Outcome CheckDeliveryCard(db::Connection &connection, db::Dataset &header, const QString &enteredCard,
                          const CardPasswordPrompt &askPassword);

// Before the approval's transaction: whether a line that is not a gift sells below the moving
// average cost of its stock row as stored now (the question "当前行商品的售价低于成本均价，您确信要
// 销售吗？" is asked before any row is locked). Cost items are passed over.
Result<bool> SellsBelowCost(db::Connection &connection, db::Dataset &lines, const QString &stockDept);

struct PostingChoice {
    bool approving = true;
    bool belowCostAccepted = false; // the question was answered Yes
    QString action;                 // names the posting in the stock refusals; empty: 审核通过 / 取消审核
};
// Inside the caller's transaction (RunPosting): the stored SH moved to the new state on exactly
// one row ("该单的审核状态已被其它操作改变，请重新打开！"); a reversal re-tests PZH and EJS = XJS
// on that locked row. Then the lines from the last to the first, cost items passed over: price
// checks on approval (below DJ_ZDJ "当前行商品的售价低于最低售价(n)！" even with CanLowPrice;
// below the locked row's CBJJ "当前行商品的售价低于成本均价！" without CanLowPrice, or with it
// when WarnBelowCost asks and the question was not accepted), the stock rows, the order's
// reservation (ReleaseReservation); the receivable YINSYE += WJS, the member's counters; SH and
// SHR; the vouchers taken on ServerToday (RedeemVouchers, members/Vouchers.h) or freed (only
// rows used by this document). False with the reason in lastError().
bool PostDelivery(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input,
                  const QStringList &voucherNumbers, const PostingChoice &choice);

// The header shows the approval state a posting stored (its write was MoveApprovalState), as stored.
void ShowStoredApproval(db::Dataset &header, bool approving);

// The reversal's refusals on the header as opened: a voucher number PZH
// ("该单已记帐，取消审核前，请先反记帐(编制)！") or a later settlement, the amount settled since
// differing from the one at approval (a sale's EJS ≠ XJS, a sales order's open advance WJS ≠ YJS):
// "该单已有其它相关结算记录，不能取消审核！".
Outcome ReversalRefusal(db::Dataset &header, const QString &settled = QStringLiteral("EJS"),
                        const QString &atApproval = QStringLiteral("XJS"));
// Inside a reversal, after MoveApprovalState locked the stored header of headerTable (a table
// name, never input): ReversalRefusal on that row, so a settlement committed meanwhile blocks it.
bool StoredAllowsReversal(db::Connection &connection, const QString &headerTable, const QString &id);

// What the member is told of the posted sale (NotifySale after the commit), from its header.
SaleNotice DeliverySaleNotice(db::Dataset &header, const QString &enteredCard);

// --- deletion -------------------------------------------------------------------------------------
// Deletes the settlement lines, lines and header in one transaction; a document stored as
// approved is refused ("该单已审核通过，不能删除！").
Outcome DeleteDelivery(db::Connection &connection, const QString &id, const SaleDocTables &tables = DeliveryTables);
