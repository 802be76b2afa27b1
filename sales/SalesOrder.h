#pragma once
// The sales order (销售订货单, document kind XDD): goods a customer orders ahead, with an optional
// advance (预收 YJS) paid by one method of kind 0 or 1 on its single settlement line. It moves no
// stock: its approval reserves the ordered quantities on the department's reservation rows and
// books the advance to the customer's advance received YUSYE; deliveries release the reservation
// line by line. The lines are the delivery's in order mode (LineRulesOptions::ordered); the save
// and the delete are the delivery's on the order's tables (sales/DeliveryPosting.h).
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "sales/DeliveryPosting.h"
#include "sales/SalePrintout.h"
#include "sales/SalesDelivery.h"

inline const QString SalesOrderKind = QStringLiteral("XDD");
// No payment term: the header check writes only RQ.
inline const SaleDocTables SalesOrderTables{SalesOrderKind, QStringLiteral("XDD_ZB"), QStringLiteral("XDD_MX"),
                                            QStringLiteral("XDD_JS"), {}, {}};
inline const QString SalesOrderTitle = QStringLiteral("销售订货单");

// The print format "XDD", page subtotals by HJ, printed as "销售订货单"; prints are not counted.
SalePrintKind SalesOrderPrintKind();
// The order window's hot keys and when they act (the return's table without 181 191 192 301 311
// 322 408; 316 the advance box).
const HotKeyNeeds &SalesOrderHotKeyNeeds();

// The enabled settlement methods of kind 0 or 1, by code.
Outcome OpenOrderSettlementMethods(db::Dataset &methods);
// The header's method (JSFSBM, JSFSMC) and its one settlement line XH 1 with the method's accounts
// and JSJE := YJS, appended when there is none. A code the list lacks empties the method.
void SetOrderSettlementMethod(db::Dataset &header, db::Dataset &settlement, db::Dataset &methods, const QString &code);
// The advance YJS; the settlement line, when there is one, takes it as JSJE.
void SetOrderAdvance(db::Dataset &header, db::Dataset &settlement, double advance);

// The save: RQ and the four required header fields, then "[预收]不能大于[总合计]！" (focus YJS) when
// the advance exceeds ZHJ, then the lines (no warehouse; any line of quantity 0 stops it), then
// header, lines and settlement line in one transaction (one stored as approved is refused); a new
// order claims its number in it. A failure keeps the unsaved state.
inline const QString AdvanceAboveTotal = QStringLiteral("[预收]不能大于[总合计]！");
DeliverySaved SaveSalesOrder(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input);

// The reversal's refusals on a header: a voucher number PZH ("该单已记帐，取消审核前，请先反记帐(编制)！")
// or an advance no longer wholly open (WJS ≠ YJS: "该单已有其它相关结算记录，不能取消审核！").
Outcome OrderReversalRefusal(db::Dataset &header);
inline const QString OrderDelivered = QStringLiteral("该单已有发货记录，不能取消审核！");

// Inside the caller's transaction (RunPosting): the stored SH moved to the new state on exactly
// this row ("该单的审核状态已被其它操作改变，请重新打开！"); a reversal re-tests OrderReversalRefusal on
// that locked row and is refused with OrderDelivered once a delivery drew on any line (YFSL ≠ 0).
// Then every line with goods (gifts and cost items included) moves the reservation row of the stock
// department (PostReservation); the customer row is read again locked and its YUSYE moves by the
// advance; WJS := YJS when there is an advance, else empty. False with the reason in lastError().
bool PostSalesOrder(db::Connection &connection, const DeliveryDatasets &sets, const QString &stockDept, bool approving);

// The customer's ten newest sales lines of the goods, approved or not (RQ, ID, SL, DJ, JE, SE, HJ,
// JBRMC, BZ); none while the customer or the goods is empty.
Outcome OpenSalesHistory(db::Dataset &history, const QString &customer, const QString &goods);
