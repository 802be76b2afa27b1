#pragma once
// The cashier's shift handover (交(接)班单, kind JBD). A shift is the cashier's approved sales
// deliveries, sales returns and recharges (approver SHR = the cashier's name) that no handover
// has stamped yet (ID_JBD empty). The handover totals the shift when its window opens, and in one
// transaction stamps exactly those documents with its number, moves the cash float from the
// cashier to the successor and saves itself (JBD_ZB, JBD_MX); then the program goes on under the
// successor's login. Nothing here shows a box.
#include "core/Login.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The shift's documents of one kind as counted when the window opened.
struct ShiftKindTotals {
    QString name;        // 销售出库单, 销售退货单, 会员充值单
    QString headerTable; // XSD_ZB, XTD_ZB, CZD_ZB
    QStringList ids;     // the documents counted, stamped by the handover
    double cash = 0;     // settlement lines of kind 0 (cash)
    double yjs = 0, ejs = 0, wjs = 0, tje = 0, zzk = 0; // sales and returns only
    int count() const { return int(ids.size()); }
};

// One settlement method used in the shift: received by sales and recharges, refunded by returns.
struct ShiftMethodLine {
    QString code, name;
    double received = 0, refunded = 0;
    double balance() const;
};

struct ShiftTotals {
    ShiftKindTotals sales, returns, recharges;
    QList<ShiftMethodLine> methods; // in the order first met: sales, returns, recharges
    double cashierFloat = 0;        // CSJE of the cashier's BM_YG row
    // 营业现金 YYJE = sales cash - returns cash + recharge cash.
    double businessCash() const;
    const ShiftKindTotals &kind(int index) const; // 0 sales, 1 returns, 2 recharges
};

// Totals the operator's shift (by approver name) and reads the cashier's float (by code).
Result<ShiftTotals> LoadShift(db::Connection &connection, const QString &operatorName, const QString &operatorCode);

// The employee who takes over: a row of the successor list.
struct Successor {
    OperatorRow row;
    QString loginName; // DLMC
    QString password;  // MM as stored
    double cashFloat = 0;
};
// The enabled employees other than the cashier, by department and code; with LimitEmployeesByDept
// only those of the cashier's department and its sub-departments.
Result<QList<Successor>> LoadSuccessors(db::Connection &connection, const QString &operatorCode, const QString &operatorDept);

struct HandoverInput {
    QString proposedId;      // the number shown: NextDocNumber of "JBD"
    QString cashierName, cashierCode, cashierDept, cashierDeptName;
    Successor successor;
    double initialCash = 0;  // CSJE (the float, or typed while the float is 0)
    std::optional<double> retainedCash; // BBYE, the successor's float; none leaves it as it is
    QString remark;
};

// 现金合计 QXJE = initial cash + business cash.
double TotalCash(const ShiftTotals &shift, double initialCash);
// The retained cash must lie between 0 and the total cash.
Outcome CheckRetainedCash(const ShiftTotals &shift, const HandoverInput &input);

// The handover in one transaction: its number claimed from the series; every document counted
// stamped with it, each still approved by the cashier and open, else everything rolled back with
// the reason (so a second handover of the same shift changes nothing); the cashier's float 0 and
// the successor's the retained cash; the header (SH "T", SJ the server's time) and one line per
// settlement method written. The number saved, or the failure's reason.
Result<QString> SaveHandover(db::Connection &connection, const ShiftTotals &shift, const HandoverInput &input);

// Deletes every unapproved sales delivery the operator made (held sales) with its lines and
// settlement lines, in one transaction. The number of documents deleted.
Result<int> DeleteHeldSales(db::Connection &connection, const QString &makerName);

// After the handover's window closes: "退出系统(<role>)-交班" logged for the cashier, the login
// state replaced by the successor's, CostHidden from his rights, "进入系统(<role>)-接班" logged.
void SwitchToSuccessor(const Successor &successor, const QString &typedPassword, const QString &role);

// The handover's own template variables over its saved header (JBD_ZB) and lines (JBD_MX): the
// upper-cased name is matched by containment in the order JBR, GBR, KDSL, TDSL, CZSL, BBSK, BBTK,
// BBCZ, CSJE, QXJE, YYJE, BBYE, SJJE (cash handed in: QXJE - BBYE), SKHJ (the lines' YE),
// YJS_JB ... ZZK_JB (the sales sums), JSFS_JB and JSJE_JB (the current line's MC and YE); NoValue
// for any other name.
std::function<QString(const QString &)> HandoverPrintVariables(db::Dataset &header, db::Dataset &lines);
