#pragma once
// The opening stock (QCKCD): the goods on hand per department and warehouse when the books start,
// with their value and the quantities lent out and borrowed. Approval adds every line to its stock
// row of the header's department (the reversal takes it out again); the window's line arithmetic,
// totals and saving check are here too.
#include "core/Lookups.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "settlement/OpeningBalances.h"

#include <QString>
#include <functional>

inline const QString OpeningStockCode = QStringLiteral("QCKCD");

// After SL, DJ, JS or SS of the line changed: the quantity, whole packs and loose units kept
// together (SyncPackQuantities from the changed one), then JE = RoundMoney("金额", SL x DJ).
// Call it with the window's recompute guard set; its writes run the line's handlers again.
void RecomputeOpeningStockLine(const QString &changed, db::Dataset &line);

// The sums of the lines, the current line kept.
struct OpeningStockTotals {
    double quantity = 0, packs = 0, loose = 0, amount = 0, lent = 0, borrowed = 0;
};
OpeningStockTotals SumOpeningStockLines(db::Dataset &lines);
// ZSL = RoundMoney("总数量", quantity) and ZJE = RoundMoney("总金额", amount) into the header.
void PutOpeningStockTotals(db::Dataset &header, const OpeningStockTotals &totals);

// The saving check of the lines: a line without goods is deleted; a line of quantity 0 or without
// warehouse stops at that line with "当前行的[数量]还没有填写呢！" (the quantity first) or
// "当前行的[仓库]还没有填写呢！"; a line whose goods code no goods item has stops with
// "当前行的[商品编码]还没有填写呢！"; the others get the number and XH by position, and line 1's goods
// name gives ZY "期初库存[" + SPMC + "]". No line left: "还没有填写商品明细呢！". A database error gives
// its reason.
OpeningLinesFault CheckOpeningStockLines(db::Connection &connection, db::Dataset &header, db::Dataset &lines, const QString &id);

// Approves (or reverses) the saved document in one transaction: the stored header locked and its
// state checked, then the stored lines moved into (out of) the stock rows of the header's
// department, every row created and locked in one key order: KCSL and KYSL by SL, KCJE by JE, JCSL
// by the lent and JRSL by the borrowed quantity (KYSL by SL - JCSL + JRSL, as every stock document
// keeps it), CBJJ the average while KCSL stays above 0. Unless negative stock is allowed a KYSL
// below 0 refuses the whole step with "审核通过" or "取消审核" + "后，当前行商品的可用库存数量(" + the KYSL
// before + ")将为负数！". Then SH and SHR. Nothing is written on a refusal.
Outcome PostOpeningStock(db::Connection &connection, const QString &id, bool approving);

// Header and lines stored in one transaction, refused once approved ("该单已审核通过，不能修改！"); a
// new document's number claimed. The number stored, or the reason.
Result<QString> SaveOpeningStock(db::Connection &connection, db::Dataset &header, db::Dataset &lines, bool isNew);
Outcome DeleteOpeningStock(db::Connection &connection, const QString &id);

// The goods row's SPBM, SPTM (TM), SPMC, SX01..SX04, JLDW and MJSL onto the line in edit; onlyEmpty
// leaves the fields the line already has (an imported line).
void PutOpeningLineGoods(db::Dataset &line, db::Dataset &goods, bool onlyEmpty);

// Where a line of goods with that storage condition goes: the department's default warehouse,
// else the department's only one for the condition, else the last one chosen on a line.
struct OpeningWarehouses {
    QString dept;
    WarehouseChoice deptDefault, lastChosen;
    WarehouseChoice forGoods(const QString &storageCondition) const;
};

// After an import: every line with a goods code or a barcode looked up (by code, else by TM); a
// found item fills the empty goods fields, a line without warehouse gets one, SL gives packs and
// loose units where it has none of them, packs or loose units give SL where it is 0. JE stays as
// imported. A database error gives its reason.
Outcome CompleteImportedOpeningLines(db::Connection &connection, db::Dataset &lines, const OpeningWarehouses &warehouses);
