#pragma once
// The parts and charged services of a repair order (WXD_MX): goods looked up with the stock
// department's available stock, the warehouse and moving-average cost of a line, the line
// arithmetic and totals, and the save that takes the parts out of stock and charges them to the
// order. None of these shows a box.
#include "core/Lookups.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QString>

// Goods whose code is the text, or (typed) whose initials contain it, enabled, by category and
// code, each with SL the stock department's available quantity. Without allowNegative only goods
// with available stock (rows of KYSL > 0) are found.
Outcome FindPartGoods(db::Dataset &goods, const QString &stockDept, const QString &text, bool typed, bool allowNegative);
// The goods' stock rows of the department with available stock, by warehouse.
Outcome OpenPartStockRows(db::Dataset &stockRows, const QString &stockDept, const QString &goods);

// Where a part comes from and what it cost.
struct PartSource {
    WarehouseChoice warehouse;
    double cost = 0;
};
// The warehouses a line without a stock row falls back to, the first non-empty one: the
// department's default warehouse, the default for the goods' storage condition, the last one used.
struct WarehouseFallback {
    WarehouseChoice departmentDefault;
    WarehouseChoice forStorage;
    WarehouseChoice lastUsed;
};
// The stock row the rows stand on (warehouse and CBJJ), or without one the fallback at cost 0;
// with allowNegative a cost of 0 becomes the goods' purchase price.
PartSource PartSourceOf(db::Dataset &stockRows, const WarehouseFallback &fallback, double purchasePrice, bool allowNegative);

// The goods row on the current line (in edit): code, name, attributes, unit, SL 1, the source's
// warehouse and cost, DJ the retail price LSJ and JE priced.
void PutPartOnLine(db::Dataset &lines, db::Dataset &goods, const PartSource &source);
// The line's JE = SL × DJ in cents ("金额").
Outcome PriceRepairLine(db::Dataset &lines);
// The cost of the warehouse's stock row of the goods (0 without one).
double PartCost(db::Connection &connection, const QString &stockDept, const QString &warehouse, const QString &goods);

struct RepairTotals {
    double quantity = 0, amount = 0, cost = 0, margin = 0;
};
// The sums of SL, JE, XSCB and XSML; with recomputeCosts every line's XSCB = CBJJ × SL
// ("销售成本") and XSML = JE − XSCB ("销售毛利") first. The lines stay on the current row.
Result<RepairTotals> SumRepairLines(db::Dataset &lines, bool recomputeCosts);

// Before a save, first to last: lines without goods removed, the rest numbered XH 1..n with the
// order's ID; a line without warehouse stops with "当前行的[仓库]还没有填写呢！", one with SL 0 with
// "…[数量]…" (the quantity named when both are missing), the cursor on it. The names of the first
// three parts, "[" + name + "]" each.
Result<QString> CheckRepairLines(db::Dataset &lines, const QString &orderId);
// The repair measures after a save with these part names: "更换" + names + "等配件" (at most 250
// characters) when the stored measures are empty or such a text themselves; else kept as typed.
QString MeasuresAfterParts(const QString &stored, const QString &names);

// The lines checked by CheckRepairLines, which gave the part names; in one transaction with the
// stored order row locked: the parts of the lines stored now are returned to the stock of the
// order's department, those of the window's lines issued ("保存成功" in a stock refusal), the stored
// lines replaced by them, and the order's ZSL, ZJE, ZCB, ZML, ZHJ, YJS, WJS and repair measures
// written. A refusal or failure stores and moves nothing; the lines keep their unsaved state.
Outcome SaveRepairParts(db::Connection &connection, const QString &orderId, db::Dataset &lines, const QString &partNames);
