#pragma once
// Checks of numbers typed into decimal and integer fields, and the rounding of computed values.
//
// Rounding works on the value's decimal form at 15 significant digits, not on the binary double,
// so that results are what a person computes on paper: 1.005 -> 1.01 and 3 x 1.005 -> 3.02.
#include "platform/db/Dataset.h"

#include <QString>
#include <functional>

// The form of FieldInfo::onSetText.
using FieldTextHandler = std::function<void(db::Field &, const QString &)>;

// Text typed into a decimal field: an empty text stores null, a text that passes the decimal checks
// is stored as its number, any other text is refused with its message and the field keeps its value.
// The decimal checks: a plain decimal number whose integer part has at most 12 - scale digits and
// whose decimal part at most scale digits (scale = the field's decimals; no limit on the decimal
// part while the scale is not known). An empty label names the field by its display label.
void SetDecimalFieldText(const db::Field &field, const QString &text, const QString &label = {});
// Text typed into an integer field: a 32-bit integer of at most 10 characters; empty stores null.
void SetIntegerFieldText(const db::Field &field, const QString &text, const QString &label = {});
// The two above as a field's typed-text handler: field.info().onSetText = DecimalFieldTextHandler();
FieldTextHandler DecimalFieldTextHandler(const QString &label = {});
FieldTextHandler IntegerFieldTextHandler(const QString &label = {});

// True when the text fails the decimal checks of the field, after the message; an empty text passes.
bool BadDecimalText(const db::Field &field, const QString &text, const QString &label = {});
// As BadDecimalText; value receives the number of an accepted text (0 for an empty one).
bool BadDecimalTextValue(const db::Field &field, const QString &text, const QString &label, double &value);

// The value rounded to that many decimals, halves away from zero (-2.345 -> -2.35). A result whose
// text is longer than 10 characters without a decimal point, or 12 with one (a minus sign counts),
// is out of range: the result is 0, after a message when the label is not empty.
double RoundValue(int decimals, const QString &label, double value);
// RoundValue without the message, for rules that run inside a transaction: an out-of-range result
// gives value 0 and the message RoundValue would show as fault (empty when in range).
struct CheckedRound {
    double value = 0;
    QString fault;
};
CheckedRound RoundValueChecked(int decimals, const QString &label, double value);
double RoundMoney(const QString &label, double value); // RoundValue with 2 decimals

// Trunc(value * 10^decimals + 0.5) / 10^decimals, evaluated on the decimal form: half up for values
// of 0 and above; for negative values the formula's own result, which moves toward zero
// (-12.375 -> -12.37, -2.444 -> -2.43). For the report figures specified with this rule; no range check.
double RoundHalfUpTrunc(int decimals, double value);

// The integer of the text; 0 when it is empty or not an integer.
int SafeStrToInt(const QString &text);

// A computed quantity, amount or balance at the four decimals of its numeric(16,4) column,
// decimal-exact with halves away from zero and without the entry range check: running sums such as
// stock values and partner balances may outgrow the twelve digits that a field accepts.
inline constexpr int StoredDecimals = 4;
double RoundStored(double value);

// The whole part of the value's decimal form, truncated toward zero (2.9999999999999996 -> 3).
double WholePart(double value);
