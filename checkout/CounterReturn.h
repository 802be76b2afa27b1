#pragma once
// The counter return (前台退货): a sales return (sales/SalesReturn.h: XTD_ZB, XTD_MX, XTD_JS, kind
// XTD, numbered in the "XTD" series) taken back over the counter. Its rights, print format, grid
// layout and hot keys go by the scope word "XTD_POS"; its lines are the delivery's in return mode
// with the counter's goods match; what the counter does differently from the back office is
// below: the customer's term of one day, the counter's header check, the number typed by the
// cashier when 自动新增单号 is off, and the approval: the refund split by the cashier, inbound
// moves without the available-stock test, no reversal.
#include "platform/db/Connection.h"
#include "sales/DeliveryCustomer.h"
#include "sales/DeliveryLines.h"
#include "sales/DeliveryPosting.h"
#include "sales/SalePrintout.h"

class QWidget;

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

// 审核通过(&T) at the counter, each step ending it when it fails: the right "OK" of "XTD_POS"; the
// counter's header check and the lines check (their refusal given back for the screen's boxes);
// the refund split over the settlement methods (cancelled: every settlement line removed); the
// save without those checks; a refund of nothing asked "您确信[本次现付]为零吗？" (No preselected);
// the member card check; then the posting ("审核成功！", or "审核失败！" with the reason, the return
// left saved and unapproved). Every question comes before the posting transaction.
enum class ReturnStage {
    Unchanged, // stopped before the save
    Saved,     // stored unapproved
    Posted,
};
struct ReturnApproval {
    ReturnStage stage = ReturnStage::Unchanged;
    std::optional<DeliveryRefusal> refusal; // the header's or the lines' check, not shown yet
};
ReturnApproval ApproveCounterReturn(QWidget *parent, const DeliveryDatasets &sets, const DeliveryInput &input,
                                    db::Dataset &methods, bool numberSeries);
