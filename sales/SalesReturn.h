#pragma once
// The sales return (销售退货单, document kind XTD): goods a customer brings back. Its tables, its
// settings and rights are the delivery's on its own names (section XTD of "Default.ini"); what it
// does otherwise: the customer's payment term FKQX of 30 days, the header's amounts (应付 YJS =
// ZHJ - TJE, paid now XJS put on the settlement lines), the save's checks and the hot keys that
// act when. The lines are the delivery's in return mode (LineRulesOptions::returned); the save
// and the delete are the delivery's on the return's tables (sales/DeliveryPosting.h).
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "sales/DeliveryCustomer.h"
#include "sales/DeliveryPosting.h"
#include "sales/SalePrintout.h"
#include "sales/SalesDelivery.h"

#include <functional>

inline const QString ReturnKind = QStringLiteral("XTD");
inline const SaleDocTables ReturnTables{ReturnKind,          QStringLiteral("XTD_ZB"), QStringLiteral("XTD_MX"),
                                        QStringLiteral("XTD_JS"), QStringLiteral("FKQX"),  QStringLiteral("FKQZ")};
inline const QString ReturnTitle = QStringLiteral("销售退货单");
// The line columns only an operator with SJTZ edits.
inline const QString ReturnPriceColumns = QStringLiteral("YJ,YJ_HS,ZK,DJ,DJ_HS,JE,RT,SE,HJ,ZP,DZ,JF");
// Every customer entry sets the term again.
inline const PaymentTerm ReturnTerm{QStringLiteral("FKQX"), 30};

// The print format "XTD", amounts summed by HJ, printed as "销售退货单"; the return counts no prints.
SalePrintKind ReturnPrintKind();

// The return window's hot keys and when they act.
const HotKeyNeeds &ReturnHotKeyNeeds();

// After ZHJ or TJE changed, and after XJS: YJS := ZHJ - TJE, WJS := YJS - XJS, EJS := XJS.
void FollowReturnAmounts(db::Dataset &header);
// Runs FollowReturnAmounts after every change of ZHJ or TJE while the return is open, not approved
// and `opening` is clear; then `followed`. The header and the flag must outlive the fields.
void FollowReturnAmountsOnChange(db::Dataset &header, const bool &opening, std::function<void()> followed = {});
// Paid now changed: the settlement lines emptied (DXJF, JSJE, PH) from the last to the first, the
// first takes all of XJS, then the header's amounts follow. A split over several methods is so
// undone. The lines are left alone while a split dialog holds them.
void SetReturnPaidNow(db::Dataset &header, db::Dataset &settlement, double paidNow);

// The save: the delivery's header check on the return's term, then "[本次现付]不能大于[应付]！"
// (focus XJS) when WJS is below zero, the lines, the settlement lines with the points, and header,
// lines and settlement lines in one transaction (one stored as approved is refused "该单已审核通过，
// 不能修改！"); a new return claims its number in it. A failure keeps the unsaved state.
// A return saved at the counter brings its own header check (营业员 for 经办人, the server's time)
// and records a new number only with 自动新增单号.
inline const QString PaidNowAboveDue = QStringLiteral("[本次现付]不能大于[应付]！");
struct ReturnSaveOptions {
    std::function<std::optional<DeliveryRefusal>(db::Dataset &header)> headerCheck; // empty: the delivery's
    bool recordNumber = true;
};
DeliverySaved SaveReturn(db::Connection &connection, db::Dataset &header, db::Dataset &lines, db::Dataset &settlement,
                         db::Dataset &customer, const DeliveryInput &input, const ReturnSaveOptions &options = {});
