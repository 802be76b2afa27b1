#pragma once
// Stock posting: the one rule by which approvals (审核通过) and their reversals (取消审核) move the
// stock rows of KC_KCDTB (one per department, warehouse and goods; the department's reservation
// row has an empty warehouse), and the frame in which every document window runs its approval.
//
// Each routine changes its rows inside the connection's transaction, or in a transaction of its
// own when none is open, and reads every row it changes with a lock (PostgreSQL "for update"; SQLite's
// writers are serialised by the transaction itself). The rows of a whole document are created and
// locked in one key order, so that two postings never wait for each other crosswise. Two workstations
// posting the same row therefore never lose each other's change, and two cashiers selling the last
// unit cannot both pass the negative-stock check. Quantities and values are summed decimal-exactly (RoundStored).
// A reversal posts the opposite of its approval and restores exactly what the approval changed.
//
// Every routine that can fail returns false with the reason in the connection's lastError(); none
// shows a box, since a box inside the transaction would hold the locked rows until it is answered.
#include "platform/Outcome.h"
#include "core/DataModule.h"
#include "platform/db/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

inline const QString ApproveAction = QStringLiteral("审核通过");
inline const QString ReverseAction = QStringLiteral("取消审核");

// What one document line does to one stock row. The changes are signed: an approval passes the
// document's direction, its reversal the opposite.
struct StockMove {
    QString dept;          // the stock department: StockDeptOf the document's department
    QString warehouse;     // CKBM
    QString warehouseName; // CKMC, written when the row is created
    QString goods;         // SPBM
    double quantity = 0;   // change of KCSL and KYSL
    double value = 0;      // change of KCJE (the line's cost value)
    double lentOut = 0;    // change of JCSL; KYSL moves the opposite way
    double borrowedIn = 0; // change of JRSL; KYSL moves with it
    bool averageCost = true;   // CBJJ := KCJE / KCSL at PriceDecimals while KCSL > 0
    bool truncatedCost = false; // that average by RoundHalfUpTrunc, without range check (head-office rows)
    bool checkNegative = true; // refuse a KYSL below 0 unless AllowNegativeStock
    QString itemText = QStringLiteral("当前行商品"); // names the row in the refusal ("拆零商品", ...)
    QStringList attributes;    // DEF1 ... DEF5 written into the row (purchase receipts); empty keeps them
    // A count sheet's book quantity ZMSL (0 when empty), when the sheet checks it on approval: the
    // move is refused when the row's KCSL (0 without a row) differs.
    std::optional<double> bookQuantity;
    // Refuses the move by the row's moving average cost CBJJ before it (a sale's price checks):
    // the refusal's text, or empty to go on.
    std::function<QString(double averageCost)> costCheck;
};

// The move of a document line: its warehouse (CKBM, CKMC), goods (SPBM) and quantity (SL), the cost
// value from valueField ("JE", "XSCB" or "DBCB"); sign +1 into stock, -1 out of it.
StockMove LineMove(db::Dataset &line, const QString &dept, const QString &valueField, int sign);

// Applies the move to its row, creating the row when missing (all zeros). Nothing is written and the
// reason is the refusal when the new KYSL is below 0 and the move checks it:
// action + "后，" + itemText + "的可用库存数量(" + the KYSL before the move + ")将为负数！";
// when the average cost is out of range ("[成本均价]的值[...]超出允许范围！"); or when the book
// quantity differs: "当前行商品的[帐面数量]发生变化，其值(即当前库存数量)为" + KCSL + "。" ....
bool PostStockLine(const StockMove &move, const QString &action, db::Connection &connection = FormDM->MainConnection);
// The moves of a whole document in their order, as PostStockLine one after the other would apply
// them, with the rows read together: the first refusal writes nothing at all.
bool PostStockLines(const QList<StockMove> &moves, const QString &action, db::Connection &connection = FormDM->MainConnection);

// A document line's goods (SPBM) and quantity (SL), for the reservation rows.
struct ReservedLine {
    QString goods;
    double quantity = 0;
};

// A sales order's lines reserve their quantities on the department's reservation rows (created with
// CKMC "预定"): approval YDSL + quantity and KYSL - quantity, reversal the opposite; no negative
// check. The rows are locked together in key order, as PostStockLines locks the stock rows.
bool PostReservation(const QString &dept, const QList<ReservedLine> &lines, bool approving,
                     db::Connection &connection = FormDM->MainConnection);

// A sales delivery's lines drawn on sales order orderId, in the order given, after the lines' stock
// posting. For each line the order's first line of the goods (XDD_MX) gives the released quantity
// r, on approval the delivered quantity or the order line's WFSL when that is smaller, on reversal
// the quantity that approval released. When r > 0 and the reservation row exists, approval moves
// its YDSL by -r and its KYSL by +r, reversal the opposite (so KYSL stays at -YDSL and the reversal
// restores the row exactly). The order line's YFSL rises and its WFSL falls by the delivered
// quantity on approval, the opposite on reversal. Goods that the order does not hold change
// nothing. The order's lines are locked first, then the reservation rows together in key order.
bool ReleaseReservation(const QString &dept, const QString &orderId, const QList<ReservedLine> &delivered, bool approving,
                        db::Connection &connection = FormDM->MainConnection);

// A purchase receipt line drawn on purchase order orderId: the order's first line of the goods
// (DHD_MX) gets YDSL + received and WDSL - received on approval, the opposite on reversal.
bool ReceiveOnPurchaseOrder(const QString &orderId, const QString &goods, double received, bool approving,
                            db::Connection &connection = FormDM->MainConnection);

// Posts every line of the dataset (CKBM, CKMC, SPBM, SL, XSCB) from the first to the last into or
// out of the stock of the department's stock department, passing over lines without goods and cost
// items; a refusal writes nothing (repair order parts).
bool ApplyStockLines(const QString &dept, const QString &action, db::Dataset &lines, bool outOfStock,
                     db::Connection &connection = FormDM->MainConnection);

// --- the approval frame -------------------------------------------------------------------------
// Runs forLine on the lines from the last to the first with the cursor on each line that has goods,
// passing over cost items when asked (purchase, sales, counter and repair documents); stops at the
// first failure. Document windows collect their lines' moves with it for PostStockLines.
bool ForEachLineBackward(db::Dataset &lines, bool skipCostItems, const std::function<bool()> &forLine);

// The header's approval flag SH ("T" on approval, "F" on reversal) and approver SHR.
void StampApproval(db::Dataset &header, bool approving);

// Writes the dataset's pending changes, refusing a text wider than its column (CheckTextWidths);
// a refusal's reason goes to its connection's lastError().
bool WriteBatch(db::Dataset &dataset);
// The same after posting the record being edited.
bool PostAndWriteBatch(db::Dataset &dataset);
// Gives every row of the dataset (a document's header, lines or settlement lines) the number.
void SetDocumentId(db::Dataset &dataset, const QString &id);

// The stored approval flag SH of the document ("F" when empty), read with a lock inside the
// caller's transaction; empty when no header has the number. With voucher, its PZH too.
Result<QString> LockedApprovalFlag(db::Connection &connection, const QString &headerTable, const QString &id,
                                   QString *voucher = nullptr);
// Inside the transaction just begun: the stored header locked, and refused when approved.
Outcome LockUnapproved(db::Connection &connection, const db::Transaction &transaction, const QString &headerTable,
                       const QString &id, const QString &refusal);
// Inside an approval or a reversal: the stored header locked; refused when it is not stored
// ("该单还没有保存！") or already approved ("该单已审核通过！") or not approved ("该单还没有审核！").
Outcome LockForApproval(db::Connection &connection, const QString &headerTable, const QString &id, bool approving,
                        QString *voucher = nullptr);

// The first write of an approval or a reversal inside its transaction: the stored SH moves from the
// state the window saw to the new one on exactly this row, which stays locked; with stampApprover
// SHR := CurrentOperatorName as well. Another workstation that approved, reversed or deleted the
// document first leaves no row to move: "该单的审核状态已被其它操作改变，请重新打开！".
bool MoveApprovalState(db::Connection &connection, const QString &headerTable, const QString &id, bool approving,
                       bool stampApprover = true);

// Runs post in one transaction. When post fails (or the commit does) everything is rolled back and
// the datasets of reloadOnFailure are read again so that they show the stored state; a transaction
// lost to a deadlock or a serialization failure is then run again whole, up to PostingAttempts
// times (post starts from the datasets as read). False with the reason in lastError(). Shows nothing.
inline constexpr int PostingAttempts = 5;
bool RunPosting(const std::function<bool()> &post, const QList<db::Dataset *> &reloadOnFailure = {},
                db::Connection &connection = FormDM->MainConnection);

// One approval or reversal through RunPosting; after the transaction has ended (the rows are no
// longer locked) "<action>成功！" is shown, or "<action>失败！" with the reason.
bool RunApproval(QWidget *window, const QString &action, const std::function<bool()> &post,
                 const QList<db::Dataset *> &reloadOnFailure = {}, db::Connection &connection = FormDM->MainConnection);
