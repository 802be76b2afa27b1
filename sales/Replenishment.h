#pragma once
// Replenishment requests 销售补货单 (BHD_ZB/BHD_MX): goods and quantities a department asks to be
// replenished, typed or generated from an approved sales order for what the department's stock
// does not cover. Approval only marks the request. None of these shows a box.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "sales/SaleDialogs.h"

#include <QString>

inline const QString RequestKind = QStringLiteral("BHD");
inline const QString RequestHeaderTable = QStringLiteral("BHD_ZB");
inline const QString RequestLineTable = QStringLiteral("BHD_MX");

// What 生成补货单 of a sales order opens: the request generated from the order before, when there is
// one; else a new request from the order.
ReplenishmentQuery RequestQueryForOrder(db::Connection &connection, const QString &orderId);
// The department of the sales order.
QString OrderDepartment(db::Connection &connection, const QString &orderId);

// One request line per line of the order, in its order: the goods fields and the retail price DJ_LSJ
// copied; the quantity what the stock department's available stock a (the sum of KYSL plus the
// order's own reservation, the line's SL q) leaves open: q when a <= 0, q - a when a < q, none
// (to be filled or removed before the save) when a covers it.
Outcome FillRequestFromOrder(db::Connection &connection, db::Dataset &lines, const QString &orderId,
                             const QString &stockDept);
// The goods row on the current line (in edit): its code, barcode, name, attributes, unit and units
// per pack, SL 1, DJ its retail price LSJ, JE priced.
void PutGoodsOnRequestLine(db::Dataset &lines, db::Dataset &goods);
// The line's JE = SL × DJ in cents ("金额").
Outcome PriceRequestLine(db::Dataset &lines);
// ZSL and ZJE from the lines' SL and JE, in cents ("总数量", "总金额").
Outcome RecalcRequestTotals(db::Dataset &header, db::Dataset &lines);
// Before a save: lines without goods removed, the rest numbered XH 1..n with the header's ID, the
// summary from the first line; a line with SL 0 stops on it ("当前行的[数量]还没有填写呢！"; negative
// quantities are accepted); none left: "还没有填写商品明细呢！".
Outcome CheckRequestLines(db::Dataset &header, db::Dataset &lines);
// Header and lines in one transaction, the stored header locked first (an approved request saves
// too: its remark); a request generated from an order is refused when another request of the order
// was stored meanwhile: "该销售订单已生成补货单[" + number + "]！". The number stored.
Result<QString> SaveRequest(db::Connection &connection, db::Dataset &header, db::Dataset &lines, bool isNew);
// Lines and header of an unapproved request in one transaction.
Outcome DeleteRequest(db::Connection &connection, const QString &id);
// Inside the caller's posting transaction (RunApproval): only SH and SHR move, on exactly the
// stored row in the state the window saw.
bool PostRequestApproval(db::Connection &connection, const QString &id, bool approving);
