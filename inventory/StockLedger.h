#pragma once
// Which documents move stock, in which direction and through which columns: the movement kinds,
// one row of data each, and the one statement builder over them that both the ledger of one goods
// item (its rows) and the period reports (sums by goods) run. The ledger's running balance, and
// the two repairs made from it: the stock row rewritten from the balance (更新库存) and one
// document's cost re-apportioned (重摊成本), each in one transaction.
#include "core/ListFillers.h"
#include "core/ReportRules.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// A condition of a kind on a header column: column = value, or column <> value.
struct MovementCondition {
    const char *column;
    const char *value;
    bool equal = true;
};

// One document kind that moves stock. Columns are the line table's (M) unless the kind is
// header-only; names, conditions and places are the header's (Z).
struct StockMovementKind {
    int sort;                         // 1..16: receipts 1-7 before issues 8-16 on the same date
    const char *name;                 // LX
    const char *header;               // Z
    const char *lines;                // M; nullptr: the header alone carries goods and quantity
    enum Direction { In, Out, BySign } direction;
    const char *quantity;             // nullptr: value only
    const char *price;
    const char *amount;
    QList<MovementCondition> conditions;
    bool placeOnLines;                // the warehouse filter on M.CKBM, else on the header's
    const char *deptColumn = "BMBM";  // the header's department and warehouse columns filtered
    const char *warehouseColumn = "CKBM";
    const char *summaryName = "BMMC"; // the header column named in the summary ZY
    const char *summaryBefore = "-";  // ZY + before + name + after
    const char *summaryAfter = "";
    bool handler = true;              // JBRMC selected
    // The table whose qualifier ("Z" or "M") carries the goods and the movement's columns.
    QString movementAlias() const { return lines ? QStringLiteral("M") : QStringLiteral("Z"); }
};

// The sixteen kinds in number order.
const QList<StockMovementKind> &StockMovementKinds();

// What a movement statement covers. dept: a department code (it and its sub-departments) or
// AllCode (the operator's departments); warehouse: a code or AllCode; goods: one code (exactly
// that code) or empty for every goods item.
struct StockMovementScope {
    QDateTime from;
    QDateTime to;
    QString dept = AllCode;
    QString warehouse = AllCode;
    QString goods;
};

// The two shapes of a movement statement. Rows: ID, RQ, direction (1 in, -1 out), quantity,
// price, amount, the summary's name, JBRMC, ZY, one per line, the quantity and amount of an issue
// positive. SumsByGoods: SPBM, direction, sum of quantity, sum of amount, grouped by goods and
// direction; count-sheet lines of quantity 0 are left out.
enum class MovementShape { Rows, SumsByGoods };

// The statement of one kind over the scope; empty sql when the account set lacks its tables.
ReportStatement StockMovementStatement(db::Connection &connection, const StockMovementKind &kind,
                                       const StockMovementScope &scope, MovementShape shape);

// --- the ledger of one goods item -----------------------------------------------------------------

// The first day movements count from for a ledger of the period: 1 January of the end's year when
// an approved opening stock document is dated in that year, else 1899-01-01. A period starting in
// an earlier year than such an opening: "日期范围不能跨年度！".
Result<QDate> LedgerCountingStart(db::Connection &connection, const QDate &from, const QDate &to);

// The ledger fields (SORT RQ LX ID ZY RKSL RKDJ RKJE CKSL CKDJ CKJE JCSL CBJJ JCJE JBRMC), the
// dataset made anew, open and empty.
void DeclareStockLedgerFields(db::Dataset &ledger);
// The cost columns hidden from an operator who may not see costs.
inline const QString LedgerCostFields = QStringLiteral("[RKDJ][RKJE][CKDJ][CKJE][CBJJ][JCJE]");

inline constexpr int LedgerTotalSort = 99;
inline const QString LedgerTotalCaption = QStringLiteral("合  计");

// What one ledger summary covered and where it ended; the repairs act on it.
struct LedgerSummary {
    QString dept;      // a code or AllCode
    QString warehouse; // a code or AllCode
    QString goods;
    QDate countingStart;
    QDate shownFrom;   // rows before it are left out; their movements are in the balance
    QDate to;
    double balanceQuantity = 0;
    double balanceAmount = 0;
    QString startText() const; // "yyyy-MM-dd 00:00:00" of the counting start
    QString endText() const;   // "yyyy-MM-dd 23:59:59" of the end
};

// The ledger of the summary's goods, department and warehouse from its counting start to its end:
// every kind's rows in date, kind and number order with the running balance, those from shownFrom
// on put into the ledger, then the totals row. progress runs after each statement. The balance
// goes into the summary. A database error ends the fill with its reason; the ledger stays empty.
Outcome FillStockLedger(db::Connection &connection, db::Dataset &ledger, LedgerSummary &summary,
                        const std::function<void()> &progress = {});

// --- 更新库存 ---------------------------------------------------------------------------------------

// Before the question: the summary's department and warehouse chosen, its end today, and a
// department without sub-departments of their own stock (sections count with their parent).
Outcome StockUpdateAccepted(db::Connection &connection, const LedgerSummary &summary);
// In one transaction, the row locked: the stock row of the summary's (stock) department,
// warehouse and goods gets KCSL := the balance quantity, KYSL := KCSL - YDSL - JCSL + JRSL,
// KCJE := the balance amount, and CBJJ := KCJE / KCSL (RoundHalfUpTrunc at PriceDecimals) when the
// quantity is above 0.0001 (else it stays); a missing row is created with warehouseName as CKMC.
// The change is logged with the old and new values after the commit.
Outcome UpdateStockFromLedger(db::Connection &connection, const LedgerSummary &summary, const QString &warehouseName);

// --- 重摊成本 ---------------------------------------------------------------------------------------

// The document kinds whose cost can be re-apportioned, as the refusal names them.
inline const QString ReapportionKindsText = QStringLiteral("销售出库单.销售退货单.调拨单.报损单.报溢单.盘点单及期初库存单");
// The kind code (XSD XTD DBD BSD BYD PDD QCKCD) of a ledger row's LX; the refusal
// "[重摊成本]仅适用于" + ReapportionKindsText + "！" for any other (the totals row included).
Result<QString> ReapportionKind(const QString &ledgerKind);
// The document may still be re-costed: "该单据已记帐,不能再重新分摊成本！" when its PZH is filled
// (opening stock documents are exempt).
Outcome ReapportionAllowed(db::Connection &connection, const QString &kindCode, const QString &id);
// The proposed cost: CBJJ of the ledger row above the current one, or of the current row when it
// is the first; empty when that average is empty.
QString ProposedCost(db::Dataset &ledger);

// In one transaction: the header locked and still approved ("该单的审核状态已被其它操作改变，请重新
// 打开！" otherwise) and not vouchered; every line of the goods re-costed at newCost, the line's
// difference d = RoundMoney(cost amount - SL * newCost) carried into the line, the header's totals
// and, as a value-only move, the stock row the line's approval posted: the department's stock
// department (a transfer's sender) and the line's warehouse where its lines carry one, else the
// header's. Issues (XSD BSD DBD) raise that row's KCJE by d, receipts lower it; a transfer's
// receiving row, which received JE, is left alone. Nothing is written on a failure.
Outcome ReapportionCost(db::Connection &connection, const QString &kindCode, const QString &id, const QString &goods,
                        double newCost);
