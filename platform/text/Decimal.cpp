#include "platform/text/Decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace text {
namespace {

constexpr int SignificantDigits = 15;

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
    form.exponent = std::atoi(p + 1) - (SignificantDigits - 1);
    form.digits = withoutLeadingZeros(digits);
    return form;
}

// |value| x 10^decimals as its whole part, whether the rest is at least one half and whether it is
// exactly one half.
struct Scaled {
    std::string whole;
    bool halfOrMore = false;
    bool exactHalf = false;
};

Scaled scaled(const DecimalForm &form, int decimals)
{
    const int shift = form.exponent + decimals;
    if (shift >= 0)
        return {withoutLeadingZeros(form.digits + std::string(size_t(shift), '0')), false};
    const int wholeDigits = int(form.digits.size()) + shift;
    if (wholeDigits < 0)
        return {"0", false};
    const size_t first = size_t(wholeDigits);
    const bool exactHalf = form.digits[first] == '5' && form.digits.find_first_not_of('0', first + 1) == std::string::npos;
    return {withoutLeadingZeros(form.digits.substr(0, first)), form.digits[first] >= '5', exactHalf};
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

} // namespace

double RoundedDecimal::toDouble() const
{
    const std::string text = (negative && !isZero() ? "-" : "") + whole + 'e' + std::to_string(-decimals);
    return std::strtod(text.c_str(), nullptr);
}

QString RoundedDecimal::text() const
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

RoundedDecimal roundHalfAway(double value, int decimals)
{
    const DecimalForm form = decimalForm(value);
    const Scaled part = scaled(form, decimals);
    return {form.negative, part.halfOrMore ? incremented(part.whole) : part.whole, decimals};
}

RoundedDecimal roundHalfEven(double value, int decimals)
{
    const DecimalForm form = decimalForm(value);
    const Scaled part = scaled(form, decimals);
    const bool odd = (part.whole.back() - '0') % 2 == 1;
    const bool up = part.exactHalf ? odd : part.halfOrMore;
    return {form.negative, up ? incremented(part.whole) : part.whole, decimals};
}

RoundedDecimal roundHalfUpTrunc(double value, int decimals)
{
    const DecimalForm form = decimalForm(value);
    const Scaled part = scaled(form, decimals);
    // Trunc(y + 0.5) of y = -m is -floor(m - 0.5), and 0 while m <= 0.5.
    std::string whole;
    if (!form.negative)
        whole = part.halfOrMore ? incremented(part.whole) : part.whole;
    else
        whole = part.halfOrMore || part.whole == "0" ? part.whole : decremented(part.whole);
    return {form.negative, whole, decimals};
}

namespace {

// The value's magnitude in units of 10^-decimals, split into its whole units and the rest, when
// that rounds as the value's decimal form does: below 10^14 units the 15-digit decimal form holds
// every decimal kept and lies within |value| x 10^-14 of the value, so a scaled value farther than
// that from a half rounds as its decimal form does, and one exactly at a half is its own decimal
// form. Then k / 10^decimals is the nearest double of a result of k units (one correctly rounded
// division). False when only the decimal form can tell.
struct Units {
    double scale = 1;
    double whole = 0;
    double rest = 0;
};
bool unitsOf(double value, int decimals, Units &units)
{
    static constexpr double Powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (decimals < 0 || decimals > 15)
        return false;
    units.scale = Powers[decimals];
    const double scaled = std::fabs(value) * units.scale;
    if (scaled >= 1e14)
        return false;
    units.whole = std::floor(scaled);
    units.rest = scaled - units.whole;
    const bool exactHalf = units.rest == 0.5 && std::fma(std::fabs(value), units.scale, -scaled) == 0;
    return exactHalf || std::fabs(units.rest - 0.5) > scaled * 1e-14 + 1e-14;
}

double signedResult(double k, const Units &units, double value)
{
    return k == 0 ? 0.0 : std::copysign(k / units.scale, value);
}

double withoutNegativeZero(double value)
{
    return value == 0 ? 0.0 : value;
}

} // namespace

double roundDecimal(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    if (Units units; unitsOf(value, decimals, units))
        return signedResult(units.rest >= 0.5 ? units.whole + 1 : units.whole, units, value);
    return withoutNegativeZero(roundHalfAway(value, decimals).toDouble());
}

double roundHalfUpTruncValue(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    if (Units units; unitsOf(value, decimals, units)) {
        // Trunc(y + 0.5): of y = m >= 0 one unit more from a half on; of y = -m one unit less (none
        // below 0) unless the rest is a half or more.
        const bool halfOrMore = units.rest >= 0.5;
        const double k = value >= 0 ? (halfOrMore ? units.whole + 1 : units.whole)
                                    : (halfOrMore ? units.whole : std::max(units.whole - 1, 0.0));
        return signedResult(k, units, value);
    }
    return withoutNegativeZero(roundHalfUpTrunc(value, decimals).toDouble());
}

} // namespace text
