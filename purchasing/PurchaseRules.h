#pragma once
// Rules of the purchase documents (receipt RKD, return THD): settlement amounts, discount amounts,
// due dates, the supplier defaults, the line checks before a save, and the save, delete and approval
// transactions. None shows a box: each returns the reason, which the window shows after the
// transaction has ended ("保存失败！原因：" + reason ...).
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// What differs between the purchase document kinds that share the window and its rules.
struct PurchaseKind {
    QString code;      // "RKD", "THD"
    QString caption;   // "采购入库单", "采购退货单"
    QString termField; // FKQX / SKQX
    QString dueField;  // FKQZ / SKQZ
    QString headerTable() const { return code + QStringLiteral("_ZB"); }
    QString lineTable() const { return code + QStringLiteral("_MX"); }
    QString settlementTable() const { return code + QStringLiteral("_JS"); }
};
const PurchaseKind &ReceiptKind();
const PurchaseKind &ReturnKind();

// While unapproved: YJS = ZHJ - TJE, WJS = YJS - XJS, EJS = XJS.
struct SettlementAmounts {
    double due = 0;     // YJS
    double open = 0;    // WJS
    double settled = 0; // EJS
};
SettlementAmounts ComputeSettlement(double total, double reduction, double paidNow);
// Sets YJS, WJS and EJS of an unapproved header from its ZHJ, TJE and XJS; an approved one is left alone.
void ApplySettlementAmounts(db::Dataset &header);

// A line's discount amount ZKJE: YJ x SL - JE rounded to cents, empty unless ZK differs from 100
// and the amount is above 0.
std::optional<double> LineDiscountAmount(double listPrice, double quantity, double discount, double amount);

// The payment due date: the document date plus the term in days.
QDate PaymentDueDate(const QDate &date, int days);

// The header totals ZSL, ZJS, ZSS, ZJE, ZSE, ZHJ, ZZK summed over the lines (ZKJE set on each line
// first), then the settlement amounts. A sum out of the entry range is refused with its message.
Outcome RecalcTotals(db::Dataset &header, db::Dataset &lines);

// The supplier a new receipt starts with: the partner with the code when it exists, else the
// supplier (DWLX 1) with the lowest code, else the supplier "10001" "我的供货商", created.
struct SupplierRow {
    QString code, name, liaisonDept, liaisonPerson;
    int creditDays = 0; // XYTS
};
Result<SupplierRow> DefaultSupplierRow(db::Connection &connection, const QString &code);
// Opens the enabled partners a typed supplier text matches (code equal, or JP, DH or SJ containing
// it; the text a parameter), by code, for the match list. False on a database error.
bool OpenSupplierMatches(db::Dataset &partners, const QString &text);
// The supplier of the partner row the dataset stands on; empty when it is empty.
SupplierRow SupplierOfRow(db::Dataset &partners);
// Puts the supplier on the header: DWBM, DWMC, the department LLBM (else the operator's), the
// handler LLR (else the operator), the term: 30 days on a receipt, the supplier's credit days on
// a return, none on an order. An empty row empties the supplier.
void ApplySupplier(db::Dataset &header, const PurchaseKind &kind, const SupplierRow &row);

// The checks of the lines before a save: lines without goods are removed, the rest numbered XH
// 1..n with the header's ID, the first line's goods name giving the summary ZY; the first line without
// quantity (checked second, so it wins) or warehouse stops the walk on that line:
// "当前行的[数量]还没有填写呢！"; no line left: "还没有填写商品明细呢！".
Outcome CheckLines(const PurchaseKind &kind, db::Dataset &header, db::Dataset &lines);

// Saves header, lines and settlement lines in one transaction; the stored header is read again
// with a lock first and a document approved meanwhile is refused. A new document claims its
// number in the same transaction (ClaimDocNumber): the number saved is the result.
Result<QString> SaveDocument(db::Connection &connection, const PurchaseKind &kind, db::Dataset &header,
                             db::Dataset &lines, db::Dataset &settlement, bool isNew);

// Deletes the settlement lines, lines and header of an unapproved document in one transaction.
Outcome DeleteDocument(db::Connection &connection, const PurchaseKind &kind, const QString &id);

// Approval (approving true) or reversal in one transaction, with retry (RunPosting): the stored header
// is read again with a lock, approving an approved or reversing an unapproved document is refused;
// then the kind's posting hook, then SH and SHR. The header dataset is reloaded on failure.
using PostingHook = std::function<bool(db::Connection &, bool approving)>;
Outcome PostDocument(db::Connection &connection, const PurchaseKind &kind, db::Dataset &header, bool approving,
                     const PostingHook &hook = {});

// The LIKE pattern (with db::likeEscapeSql()) of values containing the typed text, its "%" and "_"
// matching only themselves.
QString ContainsPattern(const QString &typed);

// How a goods text reached the line: a code chosen in the goods picker, text typed into the
// goods-code cell, text of the barcode box, a code found through an extra barcode.
enum class GoodsEntry { Picked = 1, TypedCode = 2, Barcode = 3, ExtraBarcode = 4 };
// Opens the enabled goods (every column of BM_SP, by category LB, then code) that the text names:
// the code itself for a picked code or an extra barcode; otherwise the code, or a barcode TM,
// initials JP or name MC containing the text. The text is a parameter. False on a database error.
bool OpenGoodsMatches(db::Dataset &goods, const QString &text, GoodsEntry entry);
// The goods the text names with their available quantity SL in the stock department (every
// column of BM_SP): the code itself for a picked code or an extra barcode, else the barcode TM or
// code equal, or the initials JP containing it; by category, then code. With onlyAvailable only
// goods with available stock (KYSL above 0) are found. False on a database error.
bool OpenGoodsWithStock(db::Dataset &goods, const QString &text, GoodsEntry entry, const QString &stockDept, bool onlyAvailable);
// The stock rows of the goods in the stock department with an available quantity, by warehouse.
bool OpenAvailableStockRows(db::Dataset &rows, const QString &stockDept, const QString &goods);
// The goods code of the extra barcode (SP_YPDM); empty when the text is none.
QString ExtraBarcodeGoods(db::Connection &connection, const QString &text);
// Moves the lines to the line the goods goes on. A picked or typed code takes the current line.
// A barcode entry with addUp and the goods already on a line adds 1 to that line's SL and returns
// true (nothing else to do); otherwise the last line (addUp) or the current line is reused while it
// has no goods, else a line is appended.
bool TakeLineForGoods(db::Dataset &lines, const QString &goodsCode, GoodsEntry entry, bool addUp);

// What a goods item on a line takes besides the goods row.
struct LineDefaults {
    QString stockDept;               // the department whose stock and prices the line uses
    QString fixedWarehouseCode, fixedWarehouseName; // the department's only warehouse
    QString lastWarehouseCode, lastWarehouseName;   // the warehouse last set on a line
    double discount = 100;           // the document discount ZDZK
    bool lastPrice = false;          // CheckBox_Price1: the supplier's last approved receipt prices
    bool salePrices = true;          // the kind's lines carry sale prices (receipt)
    bool deptSalePrices = false;     // CheckBox_Price2: the department's own sale prices
    std::optional<double> stockCost; // a return: the chosen stock row's CBJJ, the price when the goods has none
};
// Fills the current line (in edit) from the goods row: codes and names, SL and SS 1 (or the
// quantity typed on a line without goods), the tax rate (DefaultTaxRate when the goods has none),
// the sale prices, the warehouse (the fixed one, else the
// department's for the goods' storage condition, else the last set), and the price: the
// supplier's last approved receipt prices when asked and found, else the tracking price GZJ (the
// purchase price JJ when 0) in the field PurchasePriceRule names with the document discount; a
// return line without either price takes the stock cost as DJ.
// The line is recomputed and posted. Call it with the window's recalculation switch off.
void FillLineFromGoods(db::Dataset &header, db::Dataset &goods, db::Dataset &lines, const LineDefaults &defaults);
// Prices every line again after a supplier change (CheckBox_Price1): the supplier's last
// approved receipt prices, or the goods' purchase price JJ with the document discount.
void RepriceLines(db::Dataset &header, db::Dataset &lines, double discount);
// The whole-document discount on every line: ZK := discount, prices from the list price.
void ApplyDocumentDiscount(db::Dataset &lines, double discount);

// The line the next copied goods goes on: the current one (in edit) while it has no goods, else a
// new one appended with the next XH.
void EditFreeLine(db::Dataset &lines);

// Appends the lines of the stored order (sourceKind "DHD", the quantity WDSL still to come) or
// receipt ("RKD", its SL) as receipt lines: goods fields and prices YJ, YJ_HS, ZK, DJ, DJ_HS copied,
// no tax rate, the amounts recomputed; the pack size and sale prices from the goods; the warehouse
// the fixed one, else the stock department's for the goods' storage condition, else (a receipt
// source) the source line's. False on a database error.
bool CopyReferenceLines(db::Dataset &lines, const QString &sourceKind, const QString &id, const LineDefaults &defaults);

// Appends a return's lines from the stored receipt: the lines whose goods still exist, quantities,
// prices, tax and amounts as they stand; the warehouse the fixed one, else (the receipt of another
// stock department) the stock department's for the goods' storage condition, else the receipt line's.
bool CopyReceiptLinesForReturn(db::Dataset &lines, const QString &receiptId, const LineDefaults &defaults);

// Completes every line of an import that has a goods code or barcode: the goods found by code,
// else barcode, fill the empty goods fields and an empty warehouse; packs from SL or SL from the
// packs; a line without a price takes GZJ (else JJ) with the document discount and DefaultTaxRate;
// an amount without a total gets HJ = JE + SE, no amount the price rule again.
void CompleteImportedLines(db::Dataset &lines, const LineDefaults &defaults);

// The settlement lines of the chosen method (JSFSBM): one line for an ordinary method; for a
// multi-account method (LX 9) one per offered ordinary method (enabled, LX 0 or 1, by code). Each
// line takes the method's code, name and account fields; the chosen method's line (for a
// multi-account method the first) takes the header's paid amount paidField (XJS paid now; an
// order's prepayment YJS). False when the database fails.
bool BuildSettlementLines(db::Connection &connection, db::Dataset &header, db::Dataset &settlement,
                          const QString &paidField = QStringLiteral("XJS"));
// A cancelled split: no settlement lines, nothing paid now (XJS = EJS = 0, WJS = YJS).
void ClearSettlementSplit(db::Dataset &header, db::Dataset &settlement);
