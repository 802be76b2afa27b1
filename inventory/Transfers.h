#pragma once
// Rules of the transfer document DBD, which moves goods from a source department and warehouse
// (DCBMBM, DCCKBM) to a target (DRBMBM, DRCKBM) at an applicable price, the difference to the
// source cost kept per line. Its save and delete are the stock documents' (StockDocuments.h); what
// it adds is the line pricing, the totals and the ways lines come in whole: copied from a reference
// document, every stock row of the source warehouse, or an imported sheet completed. None shows a
// box and none touches an approved document: the window calls them only on an unapproved one.
#include "inventory/StockDocuments.h"

#include <QDate>

#include <QString>

const StockDocKind &TransferKind();

// The price type a window starts with, and the field it prices a type name with ("成本价" CBJJ,
// "零售价" LSJ, ..., CBJJ for any other name).
inline const QString CostPriceType = QStringLiteral("成本价");
QString TransferPriceField(const QString &priceType);

// Where a transfer's lines are costed and priced: the source stock department, the source
// warehouse DCCKBM and the applicable price field of the goods row (CBJJ: the source stock cost).
struct TransferPricing {
    QString stockDept;
    QString warehouse;
    QString priceField = QStringLiteral("CBJJ");
    bool atCost() const { return priceField == QLatin1String("CBJJ"); }
};

// The same stock row on both sides ("调出仓库与调入仓库不能相同！"): moving goods out at cost and in
// at another price within one row would make value from nothing.
Outcome CheckTransferPlaces(db::Dataset &header);

// Every line's DBCB := CBJJ x SL and DBCE := JE - DBCB (cents), then the header's ZSL, ZJS, ZSS,
// ZJE, ZCB and ZCE from the sums, rounded to cents; the current line kept.
Outcome RecalcTransferTotals(db::Dataset &header, db::Dataset &lines);

// Every line's DJ := the applicable price of its goods (the source stock cost for CBJJ, 0 without a
// row) and JE := SL x DJ; CBJJ stays. The prices are read together, not line by line. The totals
// are the caller's, once afterwards. False on a database error.
bool RepriceTransferLines(db::Connection &connection, db::Dataset &lines, const TransferPricing &pricing);

// The documents a transfer copies lines from: a purchase receipt, a transfer, a replenishment
// request (listed for the target stock department, the others for the source).
enum class TransferReference { Receipt, Transfer, Replenishment };
struct TransferReferenceSource {
    QString headerTable;
    QString lineTable;
    QString kindName; // the chooser's caption suffix
    bool targetDept = false;
};
const TransferReferenceSource &ReferenceSourceOf(TransferReference reference);

// The lines of document id of the reference kind, in XH order, onto the transfer's lines (the
// current line while it has no goods, else appended). A receipt line brings its goods fields,
// packs and quantity, its DJ as the cost and, at cost, its DJ and JE; a transfer or request line
// its goods and quantity (a request's goods fields from BM_SP), the packs following SL and the
// cost from the source stock row. DJ is the applicable price, JE follows. False on a database error.
bool CopyTransferReference(db::Connection &connection, TransferReference reference, const QString &id, db::Dataset &lines,
                        const TransferPricing &pricing);

// Every stock row of the source warehouse with KYSL above 0, its goods' category beginning with
// category ("%": every one), as a line of its whole KYSL, by goods code; the lines present stay.
// False on a database error.
bool AddAllStockLines(db::Connection &connection, db::Dataset &lines, const TransferPricing &pricing,
                      const QString &category);

// Imported lines completed from their goods rows: empty goods fields filled, packs or quantity
// following whichever was given, CBJJ the source stock cost (the purchase price JJ when that is 0),
// DJ the applicable price (0 for goods not in BM_SP) and JE. False on a database error.
bool CompleteImportedTransferLines(db::Connection &connection, db::Dataset &lines, const TransferPricing &pricing);


// --- approval and the receiving side's confirmation -------------------------------------------
// An approval takes the goods out of the source row at cost (DBCB) and puts them into the target
// row at the transfer amount (JE), the target at once or, where the receiving warehouse must
// confirm (TransferNeedsConfirm), when it confirms. QR is 'T' exactly while the target row holds
// the transfer.

inline const QString ConfirmAction = QStringLiteral("确认调入");
inline const QString UnconfirmAction = QStringLiteral("取消确认");

// Why a transfer as read may not be reversed: received while confirmation is required, or
// vouchered; empty when it may.
QString TransferReversalRefusal(db::Dataset &header, bool needsConfirm);

// Approval or reversal of the stored transfer in one transaction, retried whole after a deadlock:
// the stored header locked and its state checked (a reversal also by TransferReversalRefusal and
// by the QR the header was read with), the moves of every line posted together, SH, SHR and QR
// stamped. The approval posts the target side and sets QR 'T' only when confirmation is not
// required; a reversal takes the target side out exactly when QR is 'T'. The target side goes to
// targetStockDept (StockDeptOf DRBMBM). The header is reloaded on failure.
Outcome PostTransfer(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &sourceStockDept,
                     const QString &targetStockDept, bool approving, bool needsConfirm);

// The receiving side's confirmation of approved transfer id (confirming), or its undoing, in one
// transaction retried whole after a deadlock: QR moves from 'F' to 'T' (or back) on exactly this
// approved row, else "该单的审核状态已被其它操作改变，请重新打开！"; QRR := the operator; the
// target side of every line posted into (out of) the row of DRBMBM's stock department.
Outcome ConfirmTransfer(db::Connection &connection, const QString &id, bool confirming);

// The approved transfers the receiving side confirms: of the period, into the department (with
// those below it; "%" the operator's departments, none for an operator without any), awaiting
// confirmation (QR 'F') or confirmed, by date and number.
struct ConfirmationFilter {
    QDate from;
    QDate to;
    QString department;
    bool confirmed = false;
};
Outcome OpenConfirmationList(db::Dataset &list, const ConfirmationFilter &filter);
