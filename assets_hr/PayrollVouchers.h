#pragma once
// The vouchers of an audited payroll month: the accrual (net pay as expense against salaries
// payable, with the income tax) and the payment out of a cash or bank account. Each operation is
// one transaction with the month's header locked; nothing here asks or shows anything.
#include "accounting/VoucherRun.h"
#include "masterdata/AccountRules.h"
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// The accrual's date: the month's last day, but not after today.
QDate AccrualVoucherDate(int year, int month, const QDate &today);
// "计提2024年3月工资" / "支付2024年3月工资".
QString PayrollVoucherSummary(const QString &verb, int year, int month);

// The codes of the accounts the vouchers book on, looked up by their standard names.
struct PayrollAccountCodes {
    QString managementExpense, managementSalary; // 管理费用, 管理人员工资
    QString salesExpense, salesSalary;           // 营业费用, 销售人员工资
    QString payable;                             // 应付工资
    QString taxExpense;                          // 主营业务税金及附加
    QString taxesPayable, personalTax;           // 应交税金, 个人所得税
};
PayrollAccountCodes LookUpPayrollAccountCodes(); // SubjectCodeByName

// The month's header amounts, in the voucher lines' units.
struct PayrollTotals {
    qint64 net = 0;        // ZJE
    qint64 management = 0; // GLFY
    qint64 sales = 0;      // YYFY
    qint64 tax = 0;        // SDS
};

// The accrual's lines numbered from 1: the expense lines of non-zero amounts, the payable, and the
// tax pair when there is tax. A line without an account code refuses the voucher:
// "凭证第" + XH + "行[" + KMQC + "]没有对应的科目编码！".
Result<QList<VoucherLine>> AccrualLines(const PayrollTotals &totals, const PayrollAccountCodes &codes,
                                        const QString &summary);

// An account of 支付帐户：.
using PaymentAccount = ListedAccount;
// The enabled accounts under 现金, then under 银行存款, each in ID order.
Result<QList<PaymentAccount>> LoadPaymentAccounts(db::Connection &connection);
// The account of that code among them; none for an empty or unknown code.
std::optional<PaymentAccount> FindPaymentAccount(const QList<PaymentAccount> &accounts, const QString &code);

// The payment's two lines: the payable debited, the account credited (its path into KM1BM..KM3BM).
QList<VoucherLine> PaymentLines(qint64 net, const QString &payableCode, const PaymentAccount &account,
                                const QString &summary);

enum class PayrollVoucherKind { Accrual, Payment };

// Writes the voucher and marks the month (JT/PZH_JT or ZF/PZH_ZF) in one transaction; today is the
// server's day. A month not audited, a voucher made meanwhile, or (payment) a month without its
// accrual is refused; so is a payment without an account: "还没有选择[支付帐户]呢！".
Outcome MakeAccrualVoucher(db::Connection &connection, int year, int month, const QDate &today,
                           const PayrollAccountCodes &codes);
Outcome MakePaymentVoucher(db::Connection &connection, int year, int month, const QDate &today,
                           const PayrollAccountCodes &codes, const std::optional<PaymentAccount> &account);

// Why the month's voucher cannot be deleted ("本月工资数据已生成支付工资凭证，删除前，请先删除支付工资凭证！",
// "该凭证不存在，删除失败！"), asked before the question and again inside the deletion.
Outcome PayrollVoucherDeletable(db::Connection &connection, int year, int month, PayrollVoucherKind kind);
// Deletes the voucher's lines and header and clears the month's mark, in one transaction.
Outcome DeletePayrollVoucher(db::Connection &connection, int year, int month, PayrollVoucherKind kind);

// The number of the month's voucher of that kind (PZH_JT / PZH_ZF); empty when none.
QString PayrollVoucherNumber(db::Connection &connection, int year, int month, PayrollVoucherKind kind);
// The account credited by the month's payment voucher (its line 2's KMBM); empty when none.
QString PaidFromAccount(db::Connection &connection, int year, int month);
