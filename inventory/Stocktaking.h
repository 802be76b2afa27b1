#pragma once
// Rules of the stocktake: the preparation sheet PDD_FB of a warehouse (the counted goods, kept until
// cleared), the counting device's workbook, and the goods of a warehouse nobody counted. None shows
// a box: each returns the reason, which the window shows after the transaction has ended.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QList>
#include <QString>

// How FillSheetGoods found the goods it puts on the sheet.
enum class SheetGoodsMode {
    PickedCode = 1,   // a code chosen in the goods picker: onto the current row
    TypedText = 2,    // text typed into the goods-code cell: onto the current row
    ScannedText = 3,  // text scanned into the barcode box
    ExtraBarcode = 4, // the code of an extra barcode (SP_YPDM) scanned into the barcode box
};

// Opens the preparation sheet of the warehouse, rows in their order XH; a new row is numbered
// with the rows on the sheet, itself included.
bool OpenStocktakeSheet(db::Dataset &sheet, const QString &warehouse);

// The barcode box looks a scanned text up in the extra barcodes first (ExtraBarcodeGoods of
// purchasing/PurchaseRules.h).
// Opens the enabled goods the text names for the mode: the exact code for a picked code or an
// extra barcode, else barcode TM or code BM equal to the text or initials JP containing it; by
// category LB, then code. False on a database error.
bool OpenSheetGoods(db::Dataset &goods, const QString &text, SheetGoodsMode mode);

// Puts the goods row the dataset stands on onto the sheet. A picked or typed goods goes onto the
// current row and keeps its count. A scanned goods already on the sheet (code, letter case aside)
// is counted once more; otherwise it takes the last row while that has no goods yet, else a new row,
// with the count 1. The bin is BinNumber of the stock department and warehouse.
void PutGoodsOnSheet(db::Dataset &sheet, db::Dataset &goods, SheetGoodsMode mode, const QString &stockDept,
                     const QString &warehouse);

// The count of a row after the quantity box was left: the box's value when it was entered is
// replaced by the typed one, so a scanned row (counted 1) takes the typed quantity.
double CountAfterQuantityBox(double count, double entered, double typed);

// One data row of the counting device's workbook.
struct DeviceCount {
    QString barcode;
    double quantity = 1;
    bool operator==(const DeviceCount &) const = default;
};
// The counting device's workbook (.xls or .xlsx, told by content): worksheet "Sheet1", a title row,
// then the barcode in column A (a number gives its integer digits) and the quantity in column B
// (empty, not a number or 0 counts 1); rows without a barcode are passed over. The reader's text
// when the file cannot be read.
Result<QList<DeviceCount>> ReadCountingDeviceFile(const QString &path);

// Replaces the sheet's rows (pending until saved) by the device's counts in their order: a barcode
// counted again raises its row; a new one is found by its extra barcode's code or by TM, disabled
// goods too. A barcode no goods has stops the import with "[" + barcode + "],该条码无符合条件的商品与之对应！",
// the rows taken so far kept.
Outcome ImportDeviceCounts(db::Dataset &sheet, const QList<DeviceCount> &counts, const QString &stockDept,
                           const QString &warehouse);

// Saves the sheet in one transaction: rows without goods removed, the rest numbered XH 1..n in
// their order with CKBM the warehouse. Only this sheet's own inserts, changes and deletes are
// written (by ID), so another workstation's rows of the warehouse stay. On failure nothing is
// written and the dataset keeps every row as it was.
Outcome SaveStocktakeSheet(db::Dataset &sheet, const QString &warehouse);

// What the missed-goods list compares the stock rows of a department and warehouse with.
enum class MissedGoodsMode { CountSheet = 0, PreparationSheet = 1 };
struct MissedGoodsQuery {
    MissedGoodsMode mode = MissedGoodsMode::PreparationSheet;
    QString warehouse;
    QString stockDept;
    QString countSheet; // the count sheet's number (PDD_MX.ID) in the CountSheet mode
    QString bin;        // prefix of the goods' own bin BM_SP.HWBH; empty: every bin
    QString category;   // prefix of the category LB; "%" or empty: every category
};
// Opens the goods with a stock row there (any quantity) that the stored sheet or count sheet does
// not hold: the goods' code, barcode, name, attributes, unit, bin and category with the stock row's
// KCSL, CBJJ and KCJE, by category and code.
bool OpenMissedGoods(db::Dataset &rows, const MissedGoodsQuery &query);

// --- count sheet lines (PDD_MX) ------------------------------------------------------------------

// The field of the count price: the option DJ_PDD of GG_XTBL by its name (PriceFieldOfName), CBJJ
// by default.
QString CountPriceField(db::Connection &connection);

// What a generation of count lines starts from: the stock department and warehouse of the header,
// the count price field and, from the book stock, its filters.
struct CountLineSource {
    QString stockDept;
    QString warehouse;
    QString priceField = QStringLiteral("CBJJ");
    bool withNegativeStock = false; // 含负库存商品: rows with KCSL <= 0 too
    QString bin;                    // prefix of the goods' own bin or its bin in SP_HWBH there
    QString category;               // prefix of the category LB; "%" or empty: every category
};

// Replaces the lines (pending until saved) by the warehouse's stored preparation sheet: one line per
// goods, the counts of its rows summed, for each goods whose count differs from the book quantity
// KCSL of its stock row (0 without one), selected, priced by the count price (the stock row's CBJJ,
// else the department's price of SP_PRICE, else the goods' own) with its gain or loss. ZMSL and
// KCJE stay empty for a book quantity of 0. The number of lines made, or the database's reason.
Result<int> LinesFromPreparationSheet(db::Dataset &lines, const CountLineSource &source);

// Replaces the lines by the stock rows of the warehouse (KCSL > 0 unless withNegativeStock, the bin
// and category filters), unselected, counted at their book quantity and priced by the stock row's
// CBJJ or the goods' field. The number of lines made, or the database's reason.
Result<int> LinesFromBookStock(db::Dataset &lines, const CountLineSource &source);

// Puts the goods row (BM, TM, MC, SX01..SX04, JLDW, HWBH) onto the current line (in edit), selected:
// HWBH the goods' BinNumber there, ZMSL and SPSL the book quantity KCSL of its stock row and KCJE its
// value (empty without a row), SL empty and JE 0, DJ the count price: the stock row's CBJJ, for
// another field DeptPrice of the stock department, else the goods' own (ProductFieldValue).
void PutGoodsOnCountLine(db::Dataset &lines, db::Dataset &goods, const CountLineSource &source);
// The current line (in edit) after its count SPSL changed: selected, SL := SPSL − ZMSL (an empty
// book quantity counts 0), JE := DJ × SL rounded by RoundMoney ("盈亏金额").
void RecountLine(db::Dataset &lines);
// The current line (in edit) after its price DJ changed: JE := DJ × SL rounded by RoundMoney ("盈亏金额").
void ValueCountLine(db::Dataset &lines);
// Before the explicit save: every line kept, selected or not, numbered XH := its position, with the
// header's number.
void NumberCountLines(db::Dataset &header, db::Dataset &lines);
