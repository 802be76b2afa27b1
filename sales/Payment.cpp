/*
 * Works out how a document's amount is spread over its settlement lines and writes the result into
 * the caller's datasets. Lines are made from the method list, totals are recomputed from the lines
 * into the header, and unpaid lines can then be dropped before the header's method is set from
 * those that remain. The entry checks and the voucher and points functions only calculate and
 * return values or refusals. Amounts pass through Money before they are compared or stored, which
 * keeps binary fractions from deciding a result.
 */
#include "sales/Payment.h"

#include "core/Rounding.h"
#include "core/Settings.h"
#include "members/Vouchers.h"

#include <cmath>

namespace {

double Money(double value)
{
    return RoundValue(2, QString(), value);
}

// Gives a null value for zero, so that the field is left empty instead of showing 0.
QVariant EmptyWhenZero(double value)
{
    return value == 0 ? QVariant() : QVariant(value);
}

void WriteHeader(db::Dataset &header, const QList<std::pair<QString, double>> &values)
{
    for (const auto &[field, value] : values)
        header[field].setValue(value);
    header.post();
}

} // namespace

// --- settlement lines -------------------------------------------------------------------------

CodeChoice MultiAccountMethod(db::Dataset &methods)
{
    CodeChoice multi;
    for (int row = 0; row < methods.recordCount(); ++row) {
        const db::RowView method(methods, row);
        // The loop runs on after a match, so a later method of this kind replaces an earlier one.
        if (method.value(QStringLiteral("LX")).toInt() == MethodKind::MultiAccount)
            multi = {method.string(QStringLiteral("BM")), method.string(QStringLiteral("MC"))};
    }
    return multi;
}

void AppendMethodLines(db::Dataset &methods, db::Dataset &lines, const QString &id, bool withKind)
{
    // These fields are copied by name, so both datasets need them; LX is needed in the lines only
    // when withKind is set.
    QStringList copied{QStringLiteral("BM"), QStringLiteral("MC"), QStringLiteral("KM1BM"), QStringLiteral("KM2BM"),
                       QStringLiteral("KM3BM"), QStringLiteral("KMBM"), QStringLiteral("KMQC")};
    if (withKind)
        copied << QStringLiteral("LX");
    int xh = 0;
    for (int row = 0; row < methods.recordCount(); ++row) {
        const db::RowView method(methods, row);
        if (method.value(QStringLiteral("LX")).toInt() == MethodKind::MultiAccount)
            continue;
        lines.append();
        lines[QStringLiteral("ID")].setValue(id);
        lines[QStringLiteral("XH")].setValue(++xh);
        for (const QString &field : copied)
            lines[field].setValue(method.value(field));
        lines.post();
    }
}

void PositionOnHeaderMethod(db::Dataset &lines, const QString &headerMethod, const CodeChoice &multi)
{
    // Without the test for an empty code, a header with no method would match a list with no
    // several-accounts method and be moved to DefaultSettlement.
    const QString code = !multi.code.isEmpty() && headerMethod == multi.code ? DefaultSettlement : headerMethod;
    if (!lines.locate(QStringLiteral("BM"), {code}))
        lines.first();
}

void DropUnpaidLines(db::Dataset &lines, const QString &amountField)
{
    lines.post();
    const int amount = lines.fieldIndex(amountField);
    // Goes from the last row to the first, so that a deletion does not shift rows still to be
    // checked. Rows count from 0 and record numbers from 1, hence row + 1. With amounts 50, 0, 30
    // the middle line goes and the others become XH 1 and 2.
    for (int row = lines.recordCount() - 1; row >= 0; --row)
        if (lines.numberAt(row, amount) == 0 && lines.setRecNo(row + 1))
            lines.remove();
    for (int row = 0; row < lines.recordCount(); ++row)
        lines.setValueAt(row, lines.fieldIndex(QStringLiteral("XH")), row + 1);
    lines.post();
    lines.first();
}

void RemoveAllLines(db::Dataset &lines)
{
    lines.post();
    // first() is called again after each deletion and ends the loop once no line is left.
    while (lines.first())
        lines.remove();
}

// Counts lines without looking at their amounts, so unpaid lines must be dropped beforehand or
// they count as methods used.
void SetSettledMethod(db::Dataset &header, db::Dataset &lines, db::Dataset &methods, const CodeChoice &multi)
{
    CodeChoice method;
    if (lines.recordCount() >= 2) {
        method = multi;
    } else if (lines.recordCount() == 1) {
        lines.first();
        method = {lines[QStringLiteral("BM")].asString(), lines[QStringLiteral("MC")].asString()};
    } else {
        for (int row = 0; row < methods.recordCount(); ++row) {
            const db::RowView listed(methods, row);
            if (!DefaultSettlement.isEmpty() && listed.string(QStringLiteral("BM")) == DefaultSettlement)
                method = {DefaultSettlement, listed.string(QStringLiteral("MC"))};
        }
    }
    // With no line and no match for DefaultSettlement, method is still empty and this clears the
    // header's fields.
    header[QStringLiteral("JSFSBM")].setValue(method.code);
    header[QStringLiteral("JSFSMC")].setValue(method.name);
    header.post();
}

// --- totals -----------------------------------------------------------------------------------

double RecomputeSplit(db::Dataset &header, db::Dataset &lines)
{
    // Posts a pending edit first, so that the amount just typed is part of the sum. With YJS 100
    // and lines of 60 and 30.5, the sum is 90.5 and WJS 9.5.
    lines.post();
    const int amount = lines.fieldIndex(QStringLiteral("JSJE"));
    double sum = 0;
    for (int row = 0; row < lines.recordCount(); ++row)
        sum += lines.numberAt(row, amount);
    sum = Money(sum);
    WriteHeader(header, {{QStringLiteral("XJS"), sum},
                         {QStringLiteral("EJS"), sum},
                         {QStringLiteral("WJS"), Money(header[QStringLiteral("YJS")].asFloat() - sum)}});
    return sum;
}

TenderTotals RecomputeTender(db::Dataset &header, db::Dataset &lines)
{
    lines.post();
    const double due = header[QStringLiteral("YJS")].asFloat();
    const int tender = lines.fieldIndex(QStringLiteral("SK"));
    TenderTotals totals;
    for (int row = 0; row < lines.recordCount(); ++row)
        totals.tendered += lines.numberAt(row, tender);
    totals.tendered = Money(totals.tendered);
    // An underpaid document has a negative excess, which is taken as 0.
    double changeLeft = std::max(Money(totals.tendered - due), 0.0);
    const int current = lines.recNo();
    for (bool more = lines.last(); more; more = lines.prior()) {
        const double tendered = lines[QStringLiteral("SK")].asFloat();
        double change = 0;
        if (lines[QStringLiteral("LX")].asInteger() == MethodKind::Cash) {
            change = std::min(changeLeft, tendered);
            changeLeft = Money(changeLeft - change);
            totals.change += change;
        } else {
            // An excess that cash cannot cover stays in received: 80 by Alipay against 50 due
            // makes WJS -30. NonCashAboveDue detects this case from nonCash.
            totals.nonCash += tendered;
        }
        const double received = Money(tendered - change);
        lines[QStringLiteral("ZL")].setValue(EmptyWhenZero(change));
        lines[QStringLiteral("JSJE")].setValue(EmptyWhenZero(received));
        totals.received += received;
    }
    lines.post();
    // The walk moved the current record, so it is put back, unless there was none.
    if (current > 0)
        lines.setRecNo(current);
    totals.change = Money(totals.change);
    totals.received = Money(totals.received);
    totals.nonCash = Money(totals.nonCash);
    WriteHeader(header, {{QStringLiteral("SK"), totals.tendered},
                         {QStringLiteral("ZL"), totals.change},
                         {QStringLiteral("XJS"), totals.received},
                         {QStringLiteral("EJS"), totals.received},
                         {QStringLiteral("WJS"), Money(due - totals.received)}});
    return totals;
}

bool NonCashAboveDue(const TenderTotals &totals, double due)
{
    // With a due amount of zero or less the check does not apply.
    return due > 0 && Money(totals.nonCash) > Money(due);
}

// --- entry checks -------------------------------------------------------------------------------

namespace {
const QString NoTypedAmount = QStringLiteral("当前结算方式不能直接输入[收款]！");
}

QString TypedAmountRefusal(const TenderRules &rules, int kind, double amount)
{
    // Cash may exceed the amount due because RecomputeTender turns the excess into change. This
    // test comes first, so too high an amount gets this text whatever the later rules say.
    if (kind != MethodKind::Cash && Money(amount) > Money(rules.due))
        return QStringLiteral("当前结算方式的[收款]不能大于[应收金额]！");
    // Under the promotion, vouchers with numbers take no typed amount at all. Without numbers the
    // deductible is a second limit: with 80 due and 50 deductible, 60 passes the test above and is
    // refused here, while 50 is taken.
    if (kind == MethodKind::Voucher && rules.promotion) {
        if (!rules.ignoreNumbers)
            return NoTypedAmount;
        if (Money(amount) > Money(rules.deductible))
            return QStringLiteral("当前结算方式的[收款]不能大于可抵扣代金券金额(%1)！").arg(ShortDecimal(rules.deductible));
    }
    if (rules.counter && (kind == MethodKind::Alipay || kind == MethodKind::WeChat))
        return NoTypedAmount;
    return {};
}

QString TypedTicketRefusal(const TenderRules &rules, int kind)
{
    if (kind == MethodKind::Voucher && rules.promotion && !rules.ignoreNumbers)
        return QStringLiteral("不能在[票据号码]中直接填写代金券的号码！");
    return {};
}

// --- voucher promotion --------------------------------------------------------------------------

VoucherRules ReadVoucherRules(db::Dataset &options)
{
    VoucherRules rules;
    // Without an options row the defaults are returned; on is then false and ApplyVoucherRules
    // grants nothing.
    if (!options.isActive() || options.isEmpty())
        return rules;
    options.first();
    rules.on = options[QStringLiteral("DJQ_QY")].asBool();
    rules.ignoreNumbers = options[QStringLiteral("DJQ_BH")].asBool();
    rules.excludeNoDiscount = options[QStringLiteral("DJQ_DZ")].asBool();
    rules.membersOnly = options[QStringLiteral("DJQ_HY")].asBool();
    rules.threshold = options[QStringLiteral("DJQ_MZJE")].asFloat();
    rules.deduction = options[QStringLiteral("DJQ_DKJE")].asFloat();
    return rules;
}

VoucherAllowance ApplyVoucherRules(const VoucherRules &rules, double total, double nonDiscount, bool member)
{
    VoucherAllowance allowance;
    if (!rules.on)
        return allowance;
    // Set before the conditions are tested, so a sale below the threshold or a non-member still
    // gets active, with a deductible of 0 and byNumber false.
    allowance.active = true;
    allowance.ignoreNumbers = rules.ignoreNumbers;
    const double base = Money(rules.excludeNoDiscount ? total - nonDiscount : total);
    if ((rules.membersOnly && !member) || base < rules.threshold)
        return allowance;
    allowance.byNumber = !rules.ignoreNumbers;
    double stillToSpend = 0;
    // This branch also keeps a zero threshold out of the division below.
    if (rules.threshold == 0 || rules.deduction == 0) {
        allowance.deductible = base;
    } else {
        // Only full steps count. With threshold 100, deduction 20 and base 250 there are 2 steps:
        // 40 is deductible, and 50 more would reach the third step and 60.
        const double steps = WholePart(base / rules.threshold);
        allowance.deductible = Money(steps * rules.deduction);
        stillToSpend = Money((steps + 1) * rules.threshold - base);
    }
    allowance.hint = QStringLiteral(" 消费已满%1元，可抵扣代金券%2元。").arg(ShortDecimal(base), ShortDecimal(allowance.deductible));
    // On an exact multiple, such as 200 at a threshold of 100, a whole step is still to be spent
    // and this sentence is left out.
    if (stillToSpend > 0 && stillToSpend < rules.threshold)
        allowance.hint += QStringLiteral("若再消费%1元，即可抵扣代金券%2元。")
                              .arg(ShortDecimal(stillToSpend), ShortDecimal(allowance.deductible + rules.deduction));
    return allowance;
}

Result<double> FreeVoucherValue(db::Connection &connection, const QString &number, const QDate &today,
                                const QString &numbersOnLine)
{
    const Result<double> face = FreeVoucherFaceValue(connection, number, today);
    // The list is split so that whole numbers are compared: "12" is not found in "112,113". A
    // failed lookup is returned unchanged.
    if (face && numbersOnLine.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(number))
        return Outcome::failure(QStringLiteral("代金券编号(") + number + QStringLiteral(")已使用！"));
    return face;
}

Result<VoucherTender> AddVoucher(const VoucherTender &line, const QString &number, double faceValue, double deductible)
{
    double amount = Money(line.amount + faceValue);
    if (amount > Money(deductible)) {
        // With 50 deductible and 30 on the line, a voucher of 30 is taken and the amount becomes
        // 50; the next one is refused here. The line passed in is not changed, so a refusal leaves
        // the caller's values as they were.
        if (Money(line.amount) >= Money(deductible))
            return Outcome::failure(QStringLiteral("[代金券]用多了！"));
        amount = Money(deductible);
    }
    return VoucherTender{line.numbers.isEmpty() ? number : line.numbers + QLatin1Char(',') + number, amount};
}

// --- points to cash -----------------------------------------------------------------------------

PointsTender PointsToCash(double remainingPoints, double pointsPerYuan, double due)
{
    // pointsPerYuan is a divisor and must not be zero. At 100 points per yuan, 1000 points are
    // worth 10: with 12.5 due all 1000 go for 10, with 8 due 800 go for 8.
    const double cashValue = Money(remainingPoints / pointsPerYuan);
    if (due > cashValue)
        return {remainingPoints, cashValue};
    // A fraction of a point is dropped: 0.33 due at 10 points per yuan takes 3 points.
    return {WholePart(due * pointsPerYuan), due};
}

QString ShortDecimal(double value)
{
    // QString::number ignores the locale and writes a decimal point, which the request XML relies
    // on as well as the messages.
    return QString::number(Money(value), 'g', 15);
}
