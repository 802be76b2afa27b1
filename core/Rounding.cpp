#include "core/Rounding.h"
#include "platform/ui/Messages.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const QString CheckCaption = QStringLiteral("提示");
const int ColumnPrecision = 12;  // digits of a decimal column
const int MaxPlainLength = 10;   // characters of a number without a decimal point
const int MaxPointLength = 12;   // characters of a number with one

// A finite double as sign, decimal digits and exponent: value = -/+ digits x 10^exponent,
// at most 15 significant digits, digits without leading zeros ("0" for zero).
struct DecimalForm {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

std::string withoutLeadingZeros(const std::string &digits)
{
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : digits.substr(first);
}

DecimalForm decimalForm(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", value); // d.dddddddddddddde+XX: 15 significant digits
    DecimalForm form;
    const char *p = text;
    form.negative = *p == '-';
    if (form.negative)
        ++p;
    std::string digits;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    form.exponent = std::atoi(p + 1) - 14;
    form.digits = withoutLeadingZeros(digits);
    return form;
}

// |value| x 10^decimals as its whole part and whether the rest is at least one half.
struct Scaled {
    std::string whole;
    bool halfOrMore = false;
};

Scaled scaled(const DecimalForm &form, int decimals)
{
    const int shift = form.exponent + decimals;
    if (shift >= 0)
        return {withoutLeadingZeros(form.digits + std::string(size_t(shift), '0')), false};
    const int wholeDigits = int(form.digits.size()) + shift;
    if (wholeDigits < 0)
        return {"0", false};
    return {withoutLeadingZeros(form.digits.substr(0, size_t(wholeDigits))), form.digits[size_t(wholeDigits)] >= '5'};
}

std::string incremented(std::string digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    return '1' + digits;
}

std::string decremented(std::string digits) // digits > 0
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '0') {
            --*it;
            break;
        }
        *it = '9';
    }
    return withoutLeadingZeros(digits);
}

// A rounded result: -/+ whole x 10^-decimals.
struct Rounded {
    bool negative = false;
    std::string whole;
    int decimals = 0;

    bool isZero() const { return whole == "0"; }
    double toDouble() const
    {
        const std::string text = (negative && !isZero() ? "-" : "") + whole + 'e' + std::to_string(-decimals);
        return std::strtod(text.c_str(), nullptr);
    }
    // Plain decimal text without exponent and without trailing zeros of the decimal part.
    QString text() const
    {
        std::string integer = whole, fraction;
        if (decimals > 0) {
            const std::string padded = std::string(size_t(std::max(0, decimals + 1 - int(whole.size()))), '0') + whole;
            integer = padded.substr(0, padded.size() - size_t(decimals));
            fraction = padded.substr(padded.size() - size_t(decimals));
            fraction.erase(fraction.find_last_not_of('0') + 1);
        } else if (!isZero()) {
            integer += std::string(size_t(-decimals), '0');
        }
        std::string result = (negative && !isZero() ? "-" : "") + integer;
        if (!fraction.empty())
            result += '.' + fraction;
        return QString::fromStdString(result);
    }
};

bool outOfRange(const QString &text)
{
    return text.contains(QLatin1Char('.')) ? text.size() > MaxPointLength : text.size() > MaxPlainLength;
}

double outOfRangeResult(const QString &label, const QString &text)
{
    if (!label.isEmpty())
        ui::ShowMsg(nullptr, QStringLiteral("[%1]的值[%2]超出允许范围！").arg(label, text), CheckCaption, ui::Ok);
    return 0;
}

QString labelOf(const db::Field &field, const QString &label)
{
    return label.isEmpty() ? field.info().label() : label;
}

// The refusal message of a typed decimal text, or an empty text when it is accepted with value.
QString decimalTextFault(const QString &text, int scale, double &value)
{
    static const QRegularExpression plainNumber(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    const QString typed = text.trimmed();
    bool ok = plainNumber.match(typed).hasMatch();
    value = ok ? typed.toDouble(&ok) : 0;
    if (!ok)
        return QStringLiteral("[%1]的值[%2]不是合法的数字！");
    const QString digits = typed.startsWith(QLatin1Char('-')) || typed.startsWith(QLatin1Char('+')) ? typed.mid(1) : typed;
    const int point = digits.indexOf(QLatin1Char('.'));
    const int integerLength = point < 0 ? int(digits.size()) : point;
    const int decimalLength = point < 0 ? 0 : int(digits.size()) - point - 1;
    const int knownScale = std::max(scale, 0);
    QString fault;
    if (integerLength > ColumnPrecision - knownScale)
        fault = QStringLiteral("对于[%1]的值[%2],其整数部分超出允许范围！");
    if (scale >= 0 && decimalLength > scale)
        fault = QStringLiteral("对于[%1]的值[%2],其小数部分超出允许范围！"); // the later test wins
    return fault;
}

} // namespace

bool BadDecimalTextValue(const db::Field &field, const QString &text, const QString &label, double &value)
{
    value = 0;
    if (text.trimmed().isEmpty())
        return false;
    const QString fault = decimalTextFault(text, field.info().decimals, value);
    if (fault.isEmpty())
        return false;
    ui::ShowMsg(nullptr, fault.arg(labelOf(field, label), text), CheckCaption, ui::Ok);
    return true;
}

bool BadDecimalText(const db::Field &field, const QString &text, const QString &label)
{
    double value;
    return BadDecimalTextValue(field, text, label, value);
}

void SetDecimalFieldText(const db::Field &field, const QString &text, const QString &label)
{
    double value;
    if (text.trimmed().isEmpty())
        field.clear();
    else if (!BadDecimalTextValue(field, text, label, value))
        field.setValue(value);
}

void SetIntegerFieldText(const db::Field &field, const QString &text, const QString &label)
{
    if (text.trimmed().isEmpty()) {
        field.clear();
        return;
    }
    bool ok;
    const int value = text.toInt(&ok);
    if (ok && text.size() <= MaxPlainLength) {
        field.setValue(value);
        return;
    }
    const QString message = ok ? QStringLiteral("[%1]的值[%2]超出允许范围！") : QStringLiteral("[%1]的值[%2]不是合法的整数！");
    ui::ShowMsg(nullptr, message.arg(labelOf(field, label), text), CheckCaption, ui::Ok);
}

FieldTextHandler DecimalFieldTextHandler(const QString &label)
{
    return [label](db::Field &field, const QString &text) { SetDecimalFieldText(field, text, label); };
}

FieldTextHandler IntegerFieldTextHandler(const QString &label)
{
    return [label](db::Field &field, const QString &text) { SetIntegerFieldText(field, text, label); };
}

double RoundValue(int decimals, const QString &label, double value)
{
    if (!std::isfinite(value))
        return outOfRangeResult(label, QString::number(value));
    const DecimalForm form = decimalForm(value);
    const Scaled part = scaled(form, decimals);
    const Rounded result{form.negative, part.halfOrMore ? incremented(part.whole) : part.whole, decimals};
    const QString text = result.text();
    return outOfRange(text) ? outOfRangeResult(label, text) : result.toDouble();
}

double RoundMoney(const QString &label, double value)
{
    return RoundValue(2, label, value);
}

double RoundHalfUpTrunc(int decimals, double value)
{
    if (!std::isfinite(value))
        return value;
    const DecimalForm form = decimalForm(value);
    const Scaled part = scaled(form, decimals);
    // Trunc(y + 0.5) of y = -m is -floor(m - 0.5), and 0 while m <= 0.5.
    std::string whole;
    if (!form.negative)
        whole = part.halfOrMore ? incremented(part.whole) : part.whole;
    else
        whole = part.halfOrMore || part.whole == "0" ? part.whole : decremented(part.whole);
    return Rounded{form.negative, whole, decimals}.toDouble();
}

int SafeStrToInt(const QString &text)
{
    bool ok;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

namespace {
const int WholePartDecimals = 9; // enough to absorb binary noise of a quotient
}

double RoundStored(double value)
{
    const double magnitude = RoundHalfUpTrunc(StoredDecimals, std::fabs(value));
    return magnitude == 0 ? 0.0 : std::copysign(magnitude, value);
}

double WholePart(double value)
{
    const double whole = std::trunc(RoundHalfUpTrunc(WholePartDecimals, std::fabs(value)));
    return whole == 0 ? 0.0 : std::copysign(whole, value);
}
