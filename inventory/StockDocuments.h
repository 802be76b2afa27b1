#pragma once
// Rules of the stock documents: loss report BSD, overflow report BYD, other receipt ORD, other
// issue OCD, and the two of inventory/Adjustments.h (TZD, TJD). They share one window and one set of rules; StockDocKind holds what differs. None
// shows a box: each returns the reason, which the window shows after the transaction has ended.
#include "core/StockPosting.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QString>
#include <QStringList>
#include <utility>

struct StockDocKind {
    QString code;          // "BSD"
    QString caption;       // "报损单": window caption and print title
    QString printTitle;    // the print title where it differs from the caption ("调价单")
    int direction = 1;     // +1 into stock on approval, -1 out of it
    bool lendBorrow = false; // ORD/OCD: partner and type LX; moves JRSL/JCSL, never KCSL/KCJE
    bool vouchered = false;  // PZH set by the automatic vouchers; reversal refused while set
    bool stockBound = false; // goods lookup limited to the warehouse's available stock
    bool addUp = false;      // CheckBox_AddUp, setting AddUp in the kind's section
    bool positiveQuantity = false; // SL > 0 at save (else SL != 0)
    bool roundedTotals = true;     // ZSL, ZJE rounded to cents (else the plain sums)
    // PDD: only selected lines (FLAG 'T') count and are kept by the save's line check, each goods
    // on one of them; SL, the gain or loss, may be 0.
    bool countSheet = false;
    bool valueOnly = false;  // TZD: lines carry an amount JE alone; approval moves KCJE, nothing else
    bool pricesOnly = false; // TJD: no warehouse and no quantities; approval marks the header only
    QString typeCaption;   // RadioGroup1's caption
    QStringList typeTexts; // RadioGroup1's items, LX '0' and '1'
    // The header values a save needs, in order: field and label.
    QList<std::pair<QString, QString>> requiredFields;
    // The save's refusal when no line is left, where the kind names its lines (empty: the plain one).
    QString noLinesText;
    // A header refusal of the kind checked at save, before the transaction (empty: none).
    Outcome (*checkHeader)(db::Dataset &header) = nullptr;
    QString headerTable() const { return code + QStringLiteral("_ZB"); }
    QString lineTable() const { return code + QStringLiteral("_MX"); }
    // The type text of LX: '0' the first, any other value the second.
    QString typeText(const QString &lx) const;
};
// A kind of the code, caption and approval direction that needs 部门, 仓库 and 经办人 at save.
StockDocKind PlainStockDocKind(const QString &code, const QString &caption, int direction);
const StockDocKind &LossKind();
const StockDocKind &OverflowKind();
const StockDocKind &OtherReceiptKind();
const StockDocKind &OtherIssueKind();
const QList<const StockDocKind *> &StockDocKinds();
// The count sheet PDD ("盘点单"): gains and losses SL, JE into stock on approval; vouchered.
const StockDocKind &CountSheetKind();

// ZSL and ZJE from the lines' SL and JE (rounded to cents with "总数量"/"总金额" where the kind rounds);
// on a count sheet from its selected lines.
Outcome RecalcStockTotals(const StockDocKind &kind, db::Dataset &header, db::Dataset &lines);

// Before a save: lines without goods removed, the rest numbered XH 1..n with the header's ID and the
// summary ZY set from the first line; the first line failing the kind's quantity rule stops on it with
// "当前行的[数量]还没有填写呢！" (kinds without quantities have no such rule); no line left:
// "还没有填写商品明细呢！". A count sheet also drops its unselected lines, refuses a goods on two
// selected lines ("盘点单中商品[" + SPMC + "]重复，请只保留一行！", nothing dropped) and says
// "还没有填写盘点商品明细呢！" when none is left.
Outcome CheckStockLines(const StockDocKind &kind, db::Dataset &header, db::Dataset &lines);

// The kind's required header values (partner first in ORD/OCD, no warehouse in TJD): the label of
// the first empty one ("往来单位", "部门", "仓库", "经办人"), empty when all are filled.
QString MissingHeaderField(const StockDocKind &kind, db::Dataset &header);

// Header and lines in one transaction, the stored header locked first and an approved one refused
// (the kind's header check refuses before it);
// a new document claims its number in the same transaction: the number saved is the result.
Result<QString> SaveStockDocument(db::Connection &connection, const StockDocKind &kind, db::Dataset &header,
                                  db::Dataset &lines, bool isNew);
// Lines and header of an unapproved document in one transaction.
Outcome DeleteStockDocument(db::Connection &connection, const StockDocKind &kind, const QString &id);

// The stock moves of the document's lines (stock department, header warehouse), signed for the
// approval or its reversal; value-only kinds move KCJE alone, without average cost or negative check.
QList<StockMove> StockDocumentMoves(const StockDocKind &kind, db::Dataset &header, db::Dataset &lines,
                                    const QString &stockDept, bool approving, bool verifyBook = false);
// Approval or reversal in one transaction with retry: the stored header locked, its state checked,
// the moves posted together (PostStockLines; none for TJD), SH and SHR stamped. A vouchered document
// (PZH set) is not reversed. The header is reloaded on failure. With verifyBook (count sheets) an
// approval is refused when a line's book quantity ZMSL (0 when empty) is no longer its stock row's KCSL.
Outcome PostStockDocument(db::Connection &connection, const StockDocKind &kind, db::Dataset &header,
                          db::Dataset &lines, const QString &stockDept, bool approving, bool verifyBook = false);

// Opens the enabled goods (every column of BM_SP plus the available quantity SL of the warehouse)
// the text names, by category LB, then code: exact code when exact, else barcode TM or code BM equal
// to the text or initials JP containing it. A stock-bound kind sees only goods with KYSL above 0 in
// the stock department and warehouse, every goods item when AllowNegativeStock. False on a database error.
bool OpenStockDocGoods(const StockDocKind &kind, db::Dataset &goods, const QString &text, bool exact,
                       const QString &stockDept, const QString &warehouse);
// The same for a kind not bound to stock: every enabled goods item the text names, SL null.
bool OpenEnabledGoods(db::Dataset &goods, const QString &text, bool exact);

// The goods code an extra barcode (SP_YPDM.SPTM) stands for; empty when none does.
QString GoodsOfExtraBarcode(db::Connection &connection, const QString &barcode);
// The unit price a goods item enters a line with: stock-bound kinds the stock row's CBJJ, the
// purchase price JJ when that is 0 (the loss report only while AllowNegativeStock); the others JJ.
double EntryUnitPrice(const StockDocKind &kind, db::Connection &connection, const QString &stockDept,
                      const QString &warehouse, const QString &goods, double purchasePrice);
// EntryUnitPrice of a stock-bound kind from the stock row's cost already read.
double EntryCostOf(const StockDocKind &kind, double stockCost, double purchasePrice);


// The reasons of BM_BSYY a typed text matches (code equal, or name or initials containing it, with
// % and _ taken literally), as names by code; false on a database error.
bool MatchLossReasons(db::Connection &connection, const QString &text, QStringList &names);
