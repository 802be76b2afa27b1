#pragma once
// What is in stock: the stock rows listed one by one (商品库存明细表) or summed by goods
// (商品库存汇总表) with their values at the sale prices, the goods count, the deletion of empty
// rows, a stock row corrected by hand, and the open reservations of one goods item. Values in
// the queries are bound; the reports only read.
#include "core/ReportRules.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

// --- the reports' scope --------------------------------------------------------------------------
// The texts of the display types 0..6 ("显示全部商品" ...), type 1 the default.
const QStringList &StockDisplayTypes();
inline constexpr int DefaultStockDisplayType = 1;
// The condition a display type adds to the stock rows (" and K.KYSL<>0" with the prefix "K.").
QString StockDisplayCondition(int type, const QString &prefix);

struct StockScope {
    QString dept;          // a department code (with the departments below it) or "%": the operator's
    QString warehouse;     // a warehouse code or "%" (only with a department)
    QString category;      // a category code (with its sub-categories) or "%"
    QString supplier;      // BM_SP.GHSBM; empty: every supplier
    int displayType = DefaultStockDisplayType;
};

// "【" + department + "】" + base + "(" + warehouse + ")", the parts only for a chosen department
// and warehouse.
QString StockReportTitle(const QString &base, const StockScope &scope, const QString &deptText,
                         const QString &warehouseText);

// The eight sale prices the reports value the stock at, in column order.
inline const std::array<const char *, 8> StockPriceFields{"PFJ", "LSJ", "HYJ", "P1", "P2", "P3", "P4", "P5"};

// --- the stock detail ----------------------------------------------------------------------------
// The report's in-memory dataset in column order (the columns it shows, those hidden until the
// operator's layout shows them, and the codes the pop-ups and the local filter read).
void DeclareStockDetailFields(db::Dataset &rows);
// The stock rows of the scope with their goods and the department name BMMC, ordered by
// department, category and goods, with whole packs ZJSL and loose units SZSL from KYSL and MJSL
// (MJSL 0: no packs, every unit loose). The rows so far stay on a failure.
Outcome FillStockDetail(db::Connection &connection, db::Dataset &rows, const StockScope &scope);
// The goods with available stock (KYSL > 0) in the department scope and category, each counted
// once whatever the warehouse, display type or supplier.
Result<int> StockGoodsCount(db::Connection &connection, const StockScope &scope);
// The statements the detail and the count run.
ReportStatement StockDetailStatement(const StockScope &scope);
ReportStatement StockGoodsCountStatement(const StockScope &scope);

struct StockTotals {
    int rows = 0;
    double KCSL = 0, YDSL = 0, JCSL = 0, JRSL = 0, KYSL = 0, KCJE = 0;
    // The detail: each row's KCSL × price at PriceDecimals (half up by truncation), by
    // StockPriceFields; the summary: PFJE, LSJE, HYJE in the first three.
    std::array<double, 8> values{};
};
StockTotals StockDetailTotals(db::Dataset &rows);

// --- the stock summary ---------------------------------------------------------------------------
// One row per goods item of the scope: its stock rows summed (the display type applied to them
// first), the goods' columns, PFJE, LSJE, HYJE at 2 decimals, CBJJ = KCJE / KCSL at
// PriceDecimals while KCSL > 0, MLL the retail margin in percent while LSJE > 0; by category
// and code.
// The supplier limits the goods by GHSBM as in the detail.
void DeclareStockSummaryFields(db::Dataset &rows);
Outcome FillStockSummary(db::Connection &connection, db::Dataset &rows, const StockScope &scope);
ReportStatement StockSummaryStatement(const StockScope &scope);
StockTotals StockSummaryTotals(db::Dataset &rows);

// --- the stock alarm -----------------------------------------------------------------------------
enum class StockAlarm { Lower, Upper };
// SPBM SPTM SPMC SX01..SX04 JLDW MAXSL MINSL KCSL CYSL DWMC DH SJ, in that order.
void DeclareStockAlarmFields(db::Dataset &rows);
// The enabled goods of the category whose own MAX_KC is above 0, each with its stock summed over
// the scope (the department itself without the departments below it, and the warehouse; "%":
// the operator's departments) and its supplier's name and phones.
ReportStatement StockAlarmStatement(const StockScope &scope);
// The goods of that statement whose stock lies below their minimum (Lower: difference minimum −
// stock) or above their maximum (Upper: stock − maximum), by goods code. A chosen department's
// SP_KCYJ row (codes compared ignoring case) replaces both limits, an empty one counting 0.
Outcome FillStockAlarm(db::Connection &connection, db::Dataset &rows, const StockScope &scope, StockAlarm alarm);

// --- deleting empty stock rows -------------------------------------------------------------------
// Every stock row of the database whose quantities (KCSL, YDSL, JCSL, JRSL, KYSL) and value are
// all 0, tested on the row as it stands: a row that still records lent or borrowed goods stays.
Outcome DeleteEmptyStockRows(db::Connection &connection);

// --- one stock row corrected by hand -------------------------------------------------------------
// The row of (department, warehouse, goods) opened for editing; a change of KCSL, YDSL, JCSL or
// JRSL sets KYSL := KCSL − YDSL − JCSL + JRSL, a change of KCSL or CBJJ sets KCJE := CBJJ × KCSL
// (RoundMoney "库存金额"); a KCJE typed stays.
bool OpenStockRow(db::Connection &connection, db::Dataset &row, const QString &dept, const QString &warehouse,
                  const QString &goods);
// Writes the row in one transaction while the stored row still holds what was read, else
// "该库存记录已被其它操作改变，请重新打开！" and nothing is written; the operation log then names
// the row with its old and new figures.
Outcome SaveStockRow(db::Connection &connection, db::Dataset &row);

// --- the open reservations of one goods item -----------------------------------------------------
// The approved sales-order lines of the goods still undelivered (WFSL > 0) dated in the period,
// of the department with its sub-departments ("%": the operator's departments), by date and
// number; then the row "合  计" with the sum of WFSL (0 without rows).
Outcome LoadReservations(db::Dataset &rows, const QString &goods, const QString &dept, const QDate &from,
                         const QDate &to);
