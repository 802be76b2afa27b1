#pragma once
// The monthly payroll: salary items, income-tax brackets and the sheet of one year and month
// (header GZ_ZB, one line per employee in GZ_MX).
//
// An item's amounts live in the line column it was given at its first save (GZ_XM.LH: F1 .. F30
// for pay items, K1 .. K20 for deductions); the order XH only orders the shown columns, so
// reordering or inserting items never moves a stored amount to another item.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>

inline constexpr int MaxPayItems = 30;
inline constexpr int MaxDeductionItems = 20;
inline constexpr double TaxAllowance = 3500.0; // subtracted from gross less deductions before the tax
inline const QString ManagementExpense = QStringLiteral("管理费用");
inline const QString SalesExpense = QStringLiteral("营业费用");

// --- salary items ----------------------------------------------------------------------------

struct SalaryItem {
    QString name;   // XM, the column's title
    QString column; // LH of GZ_MX
    bool shown = true;
};

// A field of the sheet's lines with its title ("应发项目|基本工资" for two levels); typed columns
// are the ones the operator fills in, the others are computed or fixed.
struct PayrollColumn {
    QString field;
    QString title;
    bool typed = false;
    bool shown = true;
};

// The items as the sheet reads them, each kind in XH order.
struct PayrollLayout {
    QList<SalaryItem> payItems;
    QList<SalaryItem> deductionItems;

    // ND, YF, BM, MC, the pay columns, YFXMHJ, the deduction columns, SDS, KCXMHJ, SFGZ, FYLX.
    QList<PayrollColumn> columns() const;
    QStringList columnList() const;
    // The columns the footer sums: the item columns and the totals.
    QStringList sumFields() const;
};
Result<PayrollLayout> LoadPayrollLayout(db::Connection &connection);

// Every item in XH order; a new row is a shown pay item.
bool OpenSalaryItems(db::Dataset &items);
// The message that stops the save at the row (from 0), or empty: the 31st pay or 21st deduction item.
QString SalaryItemCountFault(db::Dataset &items, int row);
// Inside the save's transaction, before the rows are written: a deleted item, or one moved to the
// other kind, that holds amounts is refused; rows without a column of their kind get the lowest
// free one.
Outcome PrepareSalaryItemColumns(db::Connection &connection, db::Dataset &items);
// The refusal of deleting the item whose column holds amounts in any month.
Outcome SalaryItemDeletable(db::Connection &connection, const QString &name, const QString &column);

// --- income-tax brackets ---------------------------------------------------------------------

// Every bracket in JS order; a new row's JS is the number of rows listed + 1.
bool OpenTaxBrackets(db::Dataset &brackets);

struct TaxBracket {
    double lower = 0; // SX
    double upper = 0; // XX, 0: no upper bound
    double rate = 0;  // SL, percent
    double quickDeduction = 0; // SSKCS
};
using TaxBrackets = QList<TaxBracket>;
Result<TaxBrackets> LoadTaxBrackets(db::Connection &connection);

// The tax of the taxable amount: 0 when it is 0 or less or the tax is off; else the first bracket
// in JS order with lower < taxable <= upper (or no upper bound) gives taxable x rate / 100 - quick
// deduction, rounded half to even at the cent; no bracket gives 0.
double GetSDS(const TaxBrackets &brackets, double taxable, bool taxOn);

// --- the sheet ---------------------------------------------------------------------------------

// What the window enables for the header's state (SH, JT, ZF). Computing and saving stop with the
// audit, so an audited month cannot change behind its vouchers.
struct PayrollState {
    bool approve = false, unapprove = false;
    bool makeAccrual = false, deleteAccrual = false, viewAccrual = false;
    bool makePayment = false, deletePayment = false, viewPayment = false;
    bool accountBoxEnabled = true; // 支付帐户：
    bool computeAndSave = false;
    bool gridReadOnly = true;
};
PayrollState PayrollStateOf(const QString &sh, const QString &jt, const QString &zf);

class PayrollSheet {
public:
    explicit PayrollSheet(db::Connection &connection);

    db::Dataset &header() { return m_header; }
    db::Dataset &lines() { return m_lines; }
    const PayrollLayout &layout() const { return m_layout; }
    QString year() const { return m_year; }
    QString month() const { return m_month; }

    // Reads the items again (after the items editor); the sheet is closed.
    Outcome loadLayout();
    // The month's header (a new, unsaved one made by the operator when none is stored) and lines by
    // BM. "请输入年度！" / "请输入月份！" for an empty box.
    Outcome open(const QString &year, const QString &month);
    void close();

    bool audited();
    PayrollState state();
    bool hasUnsavedChanges();

    // 计算: every row's totals, tax and net pay, in the window only.
    Outcome compute(bool taxOn);
    // The rows before a save: a missing name or code ("当前行[姓名]还没有填呢！", then [编码]) makes
    // the row current; an employee code twice stops it too.
    Outcome checkRows();
    // Header totals, then header and lines in one transaction with the header locked; a month
    // audited meanwhile is refused. A failure keeps every edit unsaved.
    Outcome store();
    // 审核通过 / 取消审核 in one posting transaction (RunPosting) with the stored header locked: an
    // audit of a month without net pay, an un-audit of a month with its accrual voucher, and a move
    // another workstation made first are refused. The header is read again afterwards.
    Outcome approve(bool approving);

    // Row additions, each refused (adding nothing) in an audited month.
    bool mayAddRows();
    Outcome appendEmployees();                 // enabled employees but the login "sa", by BM
    bool hasRows() const { return !m_lines.isEmpty(); }
    Outcome paste(const QString &fromYear, const QString &fromMonth);
    // The salary roll's print variables: "title" (CompanyName + "《工资花名册》"), "年度" and "月份";
    // report::NoValue for any other name.
    QString rollVariable(const QString &name) const;
    // 清除本月数据 keeps ND, YF, BM, MC, FYLX of every row; 清除本月所有数据 deletes every row.
    void clearAmounts();
    void clearRows();

private:
    Outcome moveApproval(bool approving);
    void prepareLineFields();
    void setHeaderTotals();

    db::Connection &m_connection;
    db::Dataset m_header;
    db::Dataset m_lines;
    PayrollLayout m_layout;
    QString m_year;
    QString m_month;
};

// 清除所有未审核数据: the lines and headers of every month not audited, in one transaction.
Outcome ClearUnauditedPayroll(db::Connection &connection);
