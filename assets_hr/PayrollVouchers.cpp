/*
 * Makes and deletes the two vouchers of a payroll month, the accrual of wages and their payment,
 * and keeps the marks and voucher numbers in the month's header in step with them. Both makers run
 * through MakeVoucher and differ only in the date and the function that builds the lines from the
 * header's totals. The order is fixed: audit, accrual, payment, and deletion runs backwards from
 * the payment. Checks and writes share one transaction on the header read for update, so a voucher
 * and its mark are committed together or not at all.
 */
#include "assets_hr/PayrollVouchers.h"

#include "core/DataModule.h"
#include "core/Lookups.h"

#include <QSqlQuery>
#include <cmath>
#include <functional>

namespace {

// Begins with a space because it is appended directly to statements; each of them must bind nd and
// yf, as MonthParams does.
const QString MonthKey = QStringLiteral(" where ND=:nd and YF=:yf");

// Year and month are bound as text without padding, so March is 3 and not 03.
db::Params MonthParams(int year, int month)
{
    return {{QStringLiteral("nd"), QString::number(year)}, {QStringLiteral("yf"), QString::number(month)}};
}

// Rounds to the nearest whole unit instead of cutting off, since a double can lie just below the
// amount it stands for. From here on amounts are integers, so sums and zero tests are exact.
qint64 Units(const QVariant &amount)
{
    return std::llround(amount.toDouble() * AmountScale);
}

Outcome Failure(db::Connection &connection)
{
    return Outcome::failure(connection.lastError());
}

// What the voucher operations read of the month's header.
struct MonthHeader {
    bool found = false;
    bool audited = false, accrued = false, paid = false;
    QString accrualNumber, paymentNumber;
    PayrollTotals totals;

    QString number(PayrollVoucherKind kind) const
    {
        return kind == PayrollVoucherKind::Accrual ? accrualNumber : paymentNumber;
    }
};

// A month without a header is no error: the result is a success with found still false, and the
// caller decides. With locked set, the select gets the connection's for-update clause, which is
// meant for use inside a transaction.
Result<MonthHeader> ReadMonthHeader(db::Connection &connection, int year, int month, bool locked)
{
    MonthHeader header;
    const QString sql = QStringLiteral("select SH,JT,ZF,PZH_JT,PZH_ZF,ZJE,GLFY,YYFY,SDS from GZ_ZB") + MonthKey
                      + (locked ? connection.forUpdateSql() : QString());
    if (!connection.forEachRow(sql, MonthParams(year, month), [&](const db::Row &row) {
            header.found = true;
            header.audited = row.value(0).toString() == QLatin1String("T");
            header.accrued = row.value(1).toString() == QLatin1String("T");
            header.paid = row.value(2).toString() == QLatin1String("T");
            header.accrualNumber = row.value(3).toString().trimmed();
            header.paymentNumber = row.value(4).toString().trimmed();
            // Everything here is positional: the indexes follow the select list, and the four
            // values follow the member order of PayrollTotals.
            header.totals = {Units(row.value(5)), Units(row.value(6)), Units(row.value(7)), Units(row.value(8))};
        }))
        return Failure(connection);
    return header;
}

// Why the month may not get its voucher of that kind now; empty when it may.
QString MakingRefusal(const MonthHeader &header, PayrollVoucherKind kind)
{
    // A month without a header gets the same refusal as one not audited.
    if (!header.found || !header.audited)
        return QStringLiteral("本月工资数据还没有审核！");
    if (kind == PayrollVoucherKind::Accrual)
        return header.accrued ? QStringLiteral("本月工资已生成计提工资凭证！") : QString();
    if (header.paid)
        return QStringLiteral("本月工资已生成支付工资凭证！");
    // The payment needs the accrual first: with JT at F and ZF at F, this is the refusal given.
    return header.accrued ? QString() : QStringLiteral("本月工资还没有生成计提工资凭证！");
}

// The first index picks the kind and the second the mark or the number, so Payment with number
// true gives PZH_ZF. The results are fixed column names, which is why they can be joined into the
// statement's text.
const QString &MarkColumns(PayrollVoucherKind kind, bool number)
{
    static const QString columns[2][2] = {{QStringLiteral("JT"), QStringLiteral("PZH_JT")},
                                          {QStringLiteral("ZF"), QStringLiteral("PZH_ZF")}};
    return columns[kind == PayrollVoucherKind::Accrual ? 0 : 1][number ? 1 : 0];
}

// Sets mark and number together so they cannot disagree: a number writes T and the number, an
// empty one writes F and NULL.
Outcome SetMonthMark(db::Connection &connection, int year, int month, PayrollVoucherKind kind, const QString &number)
{
    db::Params params = MonthParams(year, month);
    params.insert(QStringLiteral("mark"), number.isEmpty() ? QStringLiteral("F") : QStringLiteral("T"));
    // A null of string type, so that clearing stores NULL and not an empty text.
    params.insert(QStringLiteral("number"), number.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(number));
    if (!connection.exec(QStringLiteral("update GZ_ZB set ") + MarkColumns(kind, false) + QStringLiteral("=:mark, ")
                             + MarkColumns(kind, true) + QStringLiteral("=:number") + MonthKey,
                         params))
        return Failure(connection);
    return {};
}

// Fills one side of the line only; the other amount keeps its default. The line number xh is left
// to the caller, as it depends on which lines the voucher gets.
VoucherLine Line(const QString &summary, const QString &km1, const QString &km2, const QString &kmbm,
                 const QString &kmqc, qint64 amount, bool debit)
{
    VoucherLine line;
    line.zy = summary;
    line.km1 = km1;
    line.km2 = km2;
    line.kmbm = kmbm;
    line.kmqc = kmqc;
    (debit ? line.debit : line.credit) = amount;
    line.debitSide = debit;
    return line;
}

struct VoucherKindTexts {
    QString verb, origin, name;
};
VoucherKindTexts TextsOf(PayrollVoucherKind kind)
{
    if (kind == PayrollVoucherKind::Accrual)
        return {QStringLiteral("计提"), QStringLiteral("JTGZ"), QStringLiteral("计提工资")};
    return {QStringLiteral("支付"), QStringLiteral("ZFGZ"), QStringLiteral("支付工资")};
}

using LinesOf = std::function<Result<QList<VoucherLine>>(const PayrollTotals &, const QString &summary)>;

// The shared walk of both makers: lock and check the month, draw the number, write the voucher and
// the month's mark, commit.
Outcome MakeVoucher(db::Connection &connection, int year, int month, const QDate &date, PayrollVoucherKind kind,
                    const LinesOf &linesOf)
{
    // Every return before the commit at the end leaves the month without voucher and mark.
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Failure(connection);
    // The state is read under the lock and not taken from the window, since another workstation
    // may have made the voucher meanwhile.
    const Result<MonthHeader> header = ReadMonthHeader(connection, year, month, true);
    if (!header)
        return header.outcome();
    if (const QString refusal = MakingRefusal(header.value(), kind); !refusal.isEmpty())
        return Outcome::failure(refusal);
    const VoucherKindTexts texts = TextsOf(kind);
    // The lines are built and checked before a number is asked for, so a voucher with an unknown
    // account stops without drawing one.
    const Result<QList<VoucherLine>> lines = linesOf(header.value().totals, PayrollVoucherSummary(texts.verb, year, month));
    if (!lines)
        return lines.outcome();
    const Result<QString> number = NextVoucherNumber(connection, date, VoucherSource::Payroll);
    if (!number)
        return number.outcome();
    const Voucher voucher{number.value(), number.value(), date, DefaultVoucherWord, texts.origin, QString(),
                          texts.name, CurrentOperatorName, lines.value()};
    RowsToInsert headers = VoucherHeaderRows();
    RowsToInsert voucherLines = VoucherLineRows();
    AppendVoucher(voucher, db::Connection::toStored(QDateTime(date, QTime(0, 0))), headers, voucherLines);
    // The number stored in the header is the only link from the month to its voucher; deletion and
    // PaidFromAccount find the voucher by it.
    if (const Outcome marked = SetMonthMark(connection, year, month, kind, number.value()); !marked)
        return marked;
    // Evaluated left to right: the voucher's header rows, then its lines, then the commit, and the
    // first failure skips the rest.
    if (!headers.write(connection) || !voucherLines.write(connection) || !transaction.commit())
        return Failure(connection);
    return {};
}

// The accrual stays as long as the header holds a payment number. Otherwise the voucher must still
// exist under the stored number; an empty number skips the query and ends in the same refusal as a
// voucher not found.
Outcome DeletableIn(db::Connection &connection, const MonthHeader &header, PayrollVoucherKind kind)
{
    if (kind == PayrollVoucherKind::Accrual && !header.paymentNumber.isEmpty())
        return Outcome::failure(QStringLiteral("本月工资数据已生成支付工资凭证，删除前，请先删除支付工资凭证！"));
    const QString number = header.number(kind);
    bool exists = false;
    if (!number.isEmpty()
        && !connection.forEachRow(QStringLiteral("select ID from JZPZ_ZB where ID=:id"), {{QStringLiteral("id"), number}},
                                  [&](const db::Row &) { exists = true; }))
        return Failure(connection);
    if (!exists)
        return Outcome::failure(QStringLiteral("该凭证不存在，删除失败！"));
    return {};
}

// A machine voucher is written approved and cannot be corrected: a line whose account was not
// found stops it.
Outcome AllLinesCoded(const QList<VoucherLine> &lines)
{
    // Tests the first-level account and the account posted to. An empty second level is accepted,
    // because the payable line has none. The message quotes xh, so the lines must be numbered
    // before this runs.
    for (const VoucherLine &line : lines)
        if (line.km1.isEmpty() || line.kmbm.isEmpty())
            return Outcome::failure(QStringLiteral("凭证第") + QString::number(line.xh) + QStringLiteral("行[") + line.kmqc
                                    + QStringLiteral("]没有对应的科目编码！"));
    return {};
}

} // namespace

// The earlier of the month's last day and today. For February 2024 the steps are 1 February, 1
// March, 29 February; if today is 20 February the voucher is dated the 20th, and if it is 5 March,
// the 29th.
QDate AccrualVoucherDate(int year, int month, const QDate &today)
{
    const QDate last = QDate(year, month, 1).addMonths(1).addDays(-1);
    return std::min(last, today);
}

// For 计提, 2024 and 3 this gives 计提2024年3月工资, the month without a leading zero.
QString PayrollVoucherSummary(const QString &verb, int year, int month)
{
    return verb + QString::number(year) + u'年' + QString::number(month) + QStringLiteral("月工资");
}

// Positional as well: the lookups must stay in the member order of PayrollAccountCodes. A code
// that comes back empty is caught later by AllLinesCoded, and only if a line uses it.
PayrollAccountCodes LookUpPayrollAccountCodes()
{
    return {SubjectCodeByName(QStringLiteral("管理费用")), SubjectCodeByName(QStringLiteral("管理人员工资")),
            SubjectCodeByName(QStringLiteral("营业费用")), SubjectCodeByName(QStringLiteral("销售人员工资")),
            SubjectCodeByName(QStringLiteral("应付工资")),  SubjectCodeByName(QStringLiteral("主营业务税金及附加")),
            SubjectCodeByName(QStringLiteral("应交税金")), SubjectCodeByName(QStringLiteral("个人所得税"))};
}

// Expense lines are debited and the payable credited; the tax stands once on each side. Debit and
// credit agree when management and sales add up to net: 800 and 200 against 1000, with a tax of
// 50, give 1050 on both sides. Zero expenses and zero tax get no line, while the payable line is
// written even for 0.
Result<QList<VoucherLine>> AccrualLines(const PayrollTotals &totals, const PayrollAccountCodes &codes,
                                        const QString &summary)
{
    QList<VoucherLine> lines;
    if (totals.management != 0)
        lines << Line(summary, codes.managementExpense, codes.managementSalary, codes.managementSalary,
                      QStringLiteral("管理费用 - 管理人员工资"), totals.management, true);
    if (totals.sales != 0)
        lines << Line(summary, codes.salesExpense, codes.salesSalary, codes.salesSalary,
                      QStringLiteral("营业费用 - 销售人员工资"), totals.sales, true);
    lines << Line(summary, codes.payable, {}, codes.payable, QStringLiteral("应付工资"), totals.net, false);
    if (totals.tax != 0)
        lines << Line(summary, codes.taxExpense, {}, codes.taxExpense, QStringLiteral("主营业务税金及附加"), totals.tax, true)
              << Line(summary, codes.taxesPayable, codes.personalTax, codes.personalTax,
                      QStringLiteral("应交税金 - 个人所得税"), totals.tax, false);
    // Numbered only now, so a left-out line leaves no gap: without sales expense the payable line
    // is 2 instead of 3.
    for (int i = 0; i < lines.size(); ++i)
        lines[i].xh = i + 1;
    if (const Outcome coded = AllLinesCoded(lines); !coded)
        return coded;
    return lines;
}

Result<QList<PaymentAccount>> LoadPaymentAccounts(db::Connection &connection)
{
    return LoadMoneyAccounts(connection);
}

std::optional<PaymentAccount> FindPaymentAccount(const QList<PaymentAccount> &accounts, const QString &code)
{
    // An empty code matches nothing, not even an account whose own code is empty, so no selection
    // stays no selection.
    for (const PaymentAccount &account : accounts)
        if (!code.isEmpty() && account.code == code)
            return account;
    return std::nullopt;
}

QList<VoucherLine> PaymentLines(qint64 net, const QString &payableCode, const PaymentAccount &account,
                                const QString &summary)
{
    // The id lists the account's levels separated by commas. Missing levels become empty text
    // through value(), so an id with two parts leaves km3 empty.
    const QStringList path = account.id.split(u',');
    VoucherLine paid = Line(summary, path.value(0), path.value(1), account.code, account.fullName.trimmed(), net, false);
    paid.km3 = path.value(2);
    paid.xh = 2;
    VoucherLine payable = Line(summary, payableCode, {}, payableCode, QStringLiteral("应付工资"), net, true);
    payable.xh = 1;
    return {payable, paid};
}

Outcome MakeAccrualVoucher(db::Connection &connection, int year, int month, const QDate &today,
                           const PayrollAccountCodes &codes)
{
    return MakeVoucher(connection, year, month, AccrualVoucherDate(year, month, today), PayrollVoucherKind::Accrual,
                       [&](const PayrollTotals &totals, const QString &summary) {
                           return AccrualLines(totals, codes, summary);
                       });
}

Outcome MakePaymentVoucher(db::Connection &connection, int year, int month, const QDate &today,
                           const PayrollAccountCodes &codes, const std::optional<PaymentAccount> &account)
{
    // Checked before MakeVoucher, so a missing account is reported ahead of anything about the
    // month and no transaction is started.
    if (!account)
        return Outcome::failure(QStringLiteral("还没有选择[支付帐户]呢！"));
    // The payment is dated today as it stands, without the month-end limit of the accrual, since
    // wages may be paid after their month.
    return MakeVoucher(connection, year, month, today, PayrollVoucherKind::Payment,
                       [&](const PayrollTotals &totals, const QString &summary) -> Result<QList<VoucherLine>> {
                           QList<VoucherLine> lines = PaymentLines(totals.net, codes.payable, *account, summary);
                           if (const Outcome coded = AllLinesCoded(lines); !coded)
                               return coded;
                           return lines;
                       });
}

// Reads without a lock, so the answer holds only for the moment; DeletePayrollVoucher repeats the
// check under the lock before it deletes.
Outcome PayrollVoucherDeletable(db::Connection &connection, int year, int month, PayrollVoucherKind kind)
{
    const Result<MonthHeader> header = ReadMonthHeader(connection, year, month, false);
    if (!header)
        return header.outcome();
    return DeletableIn(connection, header.value(), kind);
}

Outcome DeletePayrollVoucher(db::Connection &connection, int year, int month, PayrollVoucherKind kind)
{
    db::Transaction transaction(connection);
    if (!transaction.active())
        return Failure(connection);
    const Result<MonthHeader> header = ReadMonthHeader(connection, year, month, true);
    if (!header)
        return header.outcome();
    if (const Outcome deletable = DeletableIn(connection, header.value(), kind); !deletable)
        return deletable;
    // The number comes from the locked header and is not empty here, because DeletableIn has found
    // a voucher under it.
    const db::Params id{{QStringLiteral("id"), header.value().number(kind)}};
    if (!connection.exec(QStringLiteral("delete from JZPZ_MX where ID=:id"), id)
        || !connection.exec(QStringLiteral("delete from JZPZ_ZB where ID=:id"), id))
        return Failure(connection);
    // In the same transaction as the deletion, so the header cannot keep pointing to a voucher
    // that is gone, and the month may get a new one of this kind.
    if (const Outcome cleared = SetMonthMark(connection, year, month, kind, {}); !cleared)
        return cleared;
    if (!transaction.commit())
        return Failure(connection);
    return {};
}

// Empty means no voucher of the kind, no header for the month or a failed read; the caller cannot
// tell these apart.
QString PayrollVoucherNumber(db::Connection &connection, int year, int month, PayrollVoucherKind kind)
{
    const Result<MonthHeader> header = ReadMonthHeader(connection, year, month, false);
    return header ? header.value().number(kind) : QString();
}

// Takes the account code from the credit line that PaymentLines numbers 2. The placeholders are
// filled by position, year before month. Without a payment number the inner select yields NULL,
// which matches no line.
QString PaidFromAccount(db::Connection &connection, int year, int month)
{
    return FirstTextOf(connection,
                       QStringLiteral("select KMBM from JZPZ_MX where XH=2 and ID=(select PZH_ZF from GZ_ZB where ND=? and YF=?)"),
                       {QString::number(year), QString::number(month)});
}
