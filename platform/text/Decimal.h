#pragma once
// Decimal rounding of doubles: the value's decimal form at 15 significant digits is rounded, not the
// binary double, so that results are what a person computes on paper (1.005 -> 1.01).
#include <QString>
#include <string>

namespace text {

// A rounded decimal: -/+ whole x 10^-decimals.
struct RoundedDecimal {
    bool negative = false;
    std::string whole;
    int decimals = 0;

    bool isZero() const { return whole == "0"; }
    double toDouble() const;
    // Plain decimal text without exponent and without trailing zeros of the decimal part.
    QString text() const;
};

// Halves away from zero (-2.345 -> -2.35).
RoundedDecimal roundHalfAway(double value, int decimals);
// Halves to the even neighbour (0.125 -> 0.12, 0.375 -> 0.38), other values to the nearest.
RoundedDecimal roundHalfEven(double value, int decimals);
// Trunc(value x 10^decimals + 0.5) / 10^decimals: half up for values of 0 and above; for negative
// values the formula's own result, which moves toward zero (-12.375 -> -12.37).
RoundedDecimal roundHalfUpTrunc(double value, int decimals);

// roundHalfAway as a double, without formatting the value when it already is the nearest double
// of a decimal with that many decimals; -0 becomes 0, and a value that is not finite is kept.
double roundDecimal(double value, int decimals);
// roundHalfUpTrunc as a double, in the same way.
double roundHalfUpTruncValue(double value, int decimals);

} // namespace text
