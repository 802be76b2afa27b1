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
};
Result<SupplierRow> DefaultSupplierRow(db::Connection &connection, const QString &code);
// The enabled partners a typed supplier text matches: code equal, or JP, DH or SJ containing it.
QList<SupplierRow> MatchSuppliers(db::Connection &connection, const QString &text);
// Puts the supplier on the header: DWBM, DWMC, the department LLBM (else the operator's), the
// handler LLR (else the operator), the term 30 days. An empty row empties the supplier.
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

// Puts a goods item on a line (the window's FillLineGoods for the barcode box, mode 3): the
// enabled goods whose code or barcode equals the text. With addUp a line already holding the goods
// gets one more; otherwise the current line is reused while it has no goods, else a line is
// appended. The line takes the goods' fields, quantity 1, the tax rate (DefaultTaxRate when the
// goods has none), the warehouse given, and the tracking price GZJ (the purchase price JJ when 0)
// in the field PurchasePriceRule names. False when no goods matches.
bool PutGoodsOnLine(db::Connection &connection, db::Dataset &lines, const QString &text, bool addUp,
                    const QString &warehouse, const QString &warehouseName, double discount);

// The kind's posting hook (the stock and balance effect of its approval), registered by the
// subsystem that provides it; empty while none is.
void SetPostingHook(const QString &kindCode, PostingHook hook);
PostingHook FindPostingHook(const QString &kindCode);

// The settlement lines of the chosen method (JSFSBM): one line for an ordinary method; for a
// multi-account method (LX 9) one per offered ordinary method (enabled, LX 0 or 1, by code). Each
// line takes the method's code, name and account fields; the chosen method's line (for a
// multi-account method the first) takes the paid-now amount XJS. False when the database fails.
bool BuildSettlementLines(db::Connection &connection, db::Dataset &header, db::Dataset &settlement);
// A cancelled split: no settlement lines, nothing paid now (XJS = EJS = 0, WJS = YJS).
void ClearSettlementSplit(db::Dataset &header, db::Dataset &settlement);
