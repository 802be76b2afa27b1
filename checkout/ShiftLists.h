#pragma once
// What a cashier looks back at: the documents and goods of his current shift or of today, and the
// saved handovers. All read only. A shift's documents are the approved ones whose approver SHR is
// the cashier's name; the current shift is those no handover has stamped yet (ID_JBD empty), today
// is the server's day.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// A select with its bound values.
struct BoundSql {
    QString sql;
    db::Params params;
};

enum class ShiftScope { Open, Today }; // 未交班单据, 今日单据

// The condition on the documents of the cashier's shift, for the columns prefixed by alias ("Z."
// or none); binds :op and, for today, :today.
BoundSql ShiftCondition(const db::Connection &connection, ShiftScope scope, const QString &operatorName,
                        const QString &alias = QStringLiteral("Z."));

enum class ShiftDocKind { Sales, Returns, Recharges }; // 销售出库单, 销售退货单, 会员充值单
QString ShiftDocTable(ShiftDocKind kind);               // XSD_ZB, XTD_ZB, CZD_ZB
inline bool ShiftDocKindOwes(ShiftDocKind kind) { return kind != ShiftDocKind::Recharges; }

// The kind's headers in the shift by date and number; owingOnly keeps the sales and returns with
// an open WJS (recharges have none and ignore it).
BoundSql ShiftDocumentQuery(const db::Connection &connection, ShiftDocKind kind, ShiftScope scope, bool owingOnly,
                            const QString &operatorName);

// One goods item of the shift: its sales, its returns, the net and the stock of the cashier's
// stock department.
struct ShiftGoodsRow {
    QString code, name, sx01, sx02, unit;
    double soldQty = 0, soldAmount = 0, returnedQty = 0, returnedAmount = 0;
    double cost = 0, margin = 0; // of the sales less the returns
    std::optional<double> stock; // none when the stock sums to 0
    double netQty() const;
    double netAmount() const;
    // XSML / SXJE in percent, half up to 2 decimals; none unless the net amount is above 0.
    std::optional<double> marginRate() const;
};

// The stock department the operator's goods list reads: StockDeptOf his department (a section's
// parent); none, meaning every department, for the administrator.
std::optional<QString> ShiftStockDept();

// The goods sold or returned in the shift by code, limited to the category and its sub-categories
// unless it is empty or "%"; stock summed over the stock department (every department for none).
Result<QList<ShiftGoodsRow>> LoadShiftGoods(db::Connection &connection, ShiftScope scope, const QString &operatorName,
                                            const QString &category, const std::optional<QString> &stockDept);
// The totals row "合  计": the sums of the rows, its rate from those sums.
ShiftGoodsRow ShiftGoodsTotals(const QList<ShiftGoodsRow> &rows);

// Saved handovers (JBD_ZB) dated from the first day's start to the last day's end, of the
// department and its sub-departments, or for "%" of the operator's departments (DeptScopeFilter).
BoundSql HandoverRecordsQuery(QDate from, QDate to, const QString &dept);
// The settlement lines (JBD_MX) of one handover.
BoundSql HandoverLinesQuery(const QString &handoverId);
