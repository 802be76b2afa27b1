#pragma once
// Rules of the purchase order (DHD): the quantity still to come, the prepayment check before a
// save, and the approval and reversal that post the prepayment to the supplier's prepaid balance.
// The save and delete are the purchase documents' own (PurchaseRules.h) with OrderKind().
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "core/WindowRegistry.h"
#include "purchasing/PurchaseRules.h"

#include <QDate>
#include <QList>

const PurchaseKind &OrderKind();

// WDSL: the ordered quantity less the received one.
double OpenOrderQuantity(double ordered, double received);
// Sets WDSL of the current line (in edit) from its SL and YDSL.
void KeepOpenQuantity(db::Dataset &lines);

// "[预付]不能大于[总合计]！" when the prepaid YJS exceeds the total ZHJ.
Outcome CheckPrepaid(db::Dataset &header);

// Approval or reversal in one transaction with the order header and the supplier row locked:
// SH and SHR stamped, WJS := YJS when prepaid (else empty), YUFYE of the supplier moved by YJS.
// A reversal is refused, inside the transaction, when a payment has settled part of the
// prepayment (stored WJS differs from YJS) or a receipt (approved or not) refers to the order.
// A receipt saved with ID_DHD takes the same header lock, so the two cannot cross.
Outcome PostOrder(db::Connection &connection, db::Dataset &header, bool approving);

// Locks the order the receipt header refers to (ID_DHD) inside the caller's transaction; true
// when it has none.
bool LockReferencedOrder(db::Connection &connection, db::Dataset &receiptHeader);

// Appends the lines of the stored order sourceId (prices and amounts as they stand, WDSL := SL,
// YDSL empty, sale prices from the goods), reusing the current line while it has no goods.
// False on a database error.
bool CopyOrderLines(db::Dataset &lines, const QString &sourceId);
// Appends one line per goods of the replenishment request requestId with the summed quantity
// (SL = WDSL), the tax rate, and the tracking price GZJ (else JJ) at ZK 100.
bool TakeRequestLines(db::Dataset &lines, const QString &requestId);

// Stores only the remark BZ and the termination flag ZZ of a stored order, approved or not, in one
// transaction with the header locked; SH, the amounts and the balances stay as they are.
Outcome SaveOrderNotes(db::Connection &connection, db::Dataset &header);

// The side panel of the current line's goods: the ten latest receipt lines of any supplier,
// approved or not (RQ, ID, DWMC, SL, DJ, JE, SE, HJ, JBRMC, BZ), newest first.
bool OpenPurchaseHistory(db::Dataset &history, const QString &goods);
// The available quantity (KYSL) of the goods in the stock department, or in all stock when the
// department is empty.
double AvailableStock(db::Connection &connection, const QString &goods, const QString &stockDept);
// The quantity sold on sales documents (approved or not) dated from days days before today up to
// today, in the stock department or everywhere when it is empty.
double RecentSales(db::Connection &connection, const QString &goods, const QString &stockDept, int days, const QDate &today);

// One line an order-suggestion window proposes.
struct SuggestedLine {
    QString goods;      // SPBM
    double quantity = 0; // DHSL
    double price = 0;    // DHDJ
    double taxRate = 0;  // RT
};
// What the suggestion windows are opened with: "MX" the model, "XS" the period sales, "KC" the
// stock limits; the order's supplier and the stock department.
struct OrderSuggestionQuery {
    QString source;
    QString supplier;
    QString stockDept;
};
inline const PickerKey<QList<SuggestedLine>, OrderSuggestionQuery> OrderSuggestions{"TFormCG_DHD_Refer"};
// Appends the suggested lines (goods fields and sale prices from BM_SP, SL = WDSL := the
// quantity, the price in the PurchasePriceRule field at ZK 100), reusing a line without goods.
bool TakeSuggestedLines(db::Dataset &lines, const QList<SuggestedLine> &suggested);
