#pragma once
// Lines that reach a sales delivery from elsewhere: a spreadsheet import completed from the goods
// and stock tables, and the lines of a sales order or an earlier delivery copied in. Both change
// only the open datasets (nothing stored before the save) and run with the line recalculation off
// (DeliveryState::linesLive); the caller sets it again and recomputes the totals.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "sales/DeliveryLines.h"
#include "sales/SaleDialogs.h"
#include "sales/SalesDelivery.h"

// Completes every line with a goods code or barcode after an import: the goods found by code, else
// barcode, fill the empty goods fields (SPBM, SPTM, SPMC, SX01..SX04, JLDW, MJSL); packs follow
// the quantity or the quantity the packs; an amount without a total gets HJ = JE + SE, a line
// without an amount is priced by the sale price rule with ZK the header discount and RT the
// default tax rate; the cost and an empty warehouse from the first stock row, else the fixed
// warehouse, else the department's for the goods' storage condition (the cost then the goods'
// JJ); the bin of that warehouse, else the goods'. A failed read stops with its reason.
Outcome CompleteImportedSaleLines(db::Connection &connection, db::Dataset &lines, DeliveryState &state);

// Where copied lines come from: a sales order (its open quantities WFSL) or an earlier delivery (SL).
enum class SaleLineSource { Order, Delivery };
struct SaleLineSourceKind {
    QString lineTable;
    QString quantityField;
    QString title; // the chooser's title
    QString headerTable;
};
SaleLineSourceKind SourceKindOf(SaleLineSource source);

// Copies the chosen document into the open delivery: an order of another department or customer
// is refused with its message (nothing copied); an order sets ID_DHD, a delivery clears it. Each
// source line goes on the current line while it holds no goods, else on a new one: its goods
// fields, quantity, prices, amounts and flags as they stand (amounts recomputed from the prices
// only when the open quantity of an order is not the line's whole quantity); the warehouse and
// cost of the first stock row (the goods' JJ for no cost when negative stock is allowed), else the
// fixed warehouse, the department's for the goods' storage condition, the last one; the pack size
// from the goods and the bin of the warehouse. The cursor ends on the first line.
Outcome CopySaleSourceLines(db::Connection &connection, db::Dataset &header, db::Dataset &lines, DeliveryState &state,
                            SaleLineSource source, const QString &id);

// Copies a sales delivery into the open sales return (the whole delivery each time: nothing records
// which sale a return came from). The header takes the delivery's customer DWBM, DWMC and, when
// the delivery's department stocks from the return's stock department, its department and handler
// with their names; a delivery of another stock department leaves the return's own, into whose
// warehouses the goods come back. The customer row is reopened on the code; a customer no longer
// on file stops with "参考单据中的客户不存在！" (the header keeps what it took, no line is copied).
// Each delivery line of goods on file goes onto the current line while it holds no goods, else
// onto a new one after the lines there: goods fields, MJSL, JFGZ, packs, quantity, prices,
// amounts, the sale's cost CBJJ and the flags as sold; the warehouse is the return's fixed one,
// else for another stock department the return's for the goods' storage condition, else the
// delivery line's own. The cursor ends on the first line.
inline const QString ReferenceCustomerMissing = QStringLiteral("参考单据中的客户不存在！");
Outcome CopyDeliveryIntoReturn(db::Connection &connection, db::Dataset &header, db::Dataset &lines, db::Dataset &customer,
                               DeliveryState &state, const QString &deliveryId);
// Copies the lines of a stored sales order into the open sales order (the header is not copied):
// each goes onto the current line while it holds no goods, else onto a new one, with its goods
// fields, MJSL, packs, quantity, prices, amounts, retail and lowest price and flags as they stand;
// WFSL := SL, YFSL empty (nothing delivered yet). The cursor ends on the first line.
Outcome CopyOrderIntoOrder(db::Connection &connection, db::Dataset &header, db::Dataset &lines, DeliveryState &state,
                           const QString &orderId);
// After a pack split: the part's goods on the current line when it holds the pack, else on the
// current line while it holds no goods, else on a new one; found and priced as picked goods.
// Nothing without a pack.
LineEntry PutSplitPartOnLine(DeliveryLines &rules, db::Dataset &header, db::Dataset &lines, const PackSplitDone &split);
