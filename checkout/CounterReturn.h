#pragma once
// The counter return (前台退货): a sales return (sales/SalesReturn.h: XTD_ZB, XTD_MX, XTD_JS, kind
// XTD, numbered in the "XTD" series) taken back over the counter. Its rights, print format, grid
// layout and hot keys go by the scope word "XTD_POS"; its lines are the delivery's in return mode
// with the counter's goods match; what the counter does differently from the back office is
// below: the customer's term of one day, the counter's header check and the number typed by the
// cashier when 自动新增单号 is off.
#include "platform/db/Connection.h"
#include "sales/DeliveryCustomer.h"
#include "sales/DeliveryLines.h"
#include "sales/DeliveryPosting.h"
#include "sales/SalePrintout.h"

inline const QString CounterReturnScope = QStringLiteral("XTD_POS");
// Every customer entry sets the term again; the customer brings no department or salesperson.
inline const PaymentTerm CounterReturnTerm{QStringLiteral("FKQX"), 1};

// The line rules of the counter return: the back office's return mode (goods without their stock,
// the warehouse of the department, the cost JJ) found by the counter's end match of the barcode.
LineRulesOptions CounterReturnLineOptions(bool lastPrice, bool addUp);

// The print format "XTD_POS", its page subtotal summing JE, printed as "销售退货单"; no print count.
SalePrintKind CounterReturnPrintKind();

// The save with its checks (before a print): the counter's header check on the return's term (RQ
// the server's time, FKQZ := ServerToday + FKQX, PJLX 0, 客户, 部门 and 营业员 required), then the
// back-office return's save: paid now within the amount due, the lines, the settlement lines, and
// header, lines and settlement lines in one transaction. With numberSeries (DH) a new return's
// number is claimed in it and recorded; without it the typed number is saved as it stands. A
// failure keeps the unsaved state.
DeliverySaved SaveCounterReturn(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input,
                                bool numberSeries);
