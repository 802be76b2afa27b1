#include "core/Rounding.h"
#include "platform/text/Decimal.h"
#include "platform/ui/Messages.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

const QString CheckCaption = QStringLiteral("提示");
const int ColumnPrecision = 12;  // digits of a decimal column
const int MaxPlainLength = 10;   // characters of a number without a decimal point
const int MaxPointLength = 12;   // characters of a number with one

bool outOfRange(const QString &text)
{
    return text.contains(QLatin1Char('.')) ? text.size() > MaxPointLength : text.size() > MaxPlainLength;
}

CheckedRound outOfRangeResult(const QString &label, const QString &text)
{
    return {0, QStringLiteral("[%1]的值[%2]超出允许范围！").arg(label, text)};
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

CheckedRound RoundValueChecked(int decimals, const QString &label, double value)
{
    // Far inside the range (sign, digits, point and decimals within eleven characters even after a
    // carry): the range check needs no text.
    if (decimals >= 0 && std::fabs(value) < std::pow(10.0, 8 - decimals))
        return {text::roundDecimal(value, decimals), {}};
    if (!std::isfinite(value))
        return outOfRangeResult(label, QString::number(value));
    const text::RoundedDecimal result = text::roundHalfAway(value, decimals);
    const QString text = result.text();
    return outOfRange(text) ? outOfRangeResult(label, text) : CheckedRound{result.toDouble(), {}};
}

double RoundValue(int decimals, const QString &label, double value)
{
    const CheckedRound result = RoundValueChecked(decimals, label, value);
    if (!result.fault.isEmpty() && !label.isEmpty())
        ui::ShowMsg(nullptr, result.fault, CheckCaption, ui::Ok);
    return result.value;
}

double RoundMoney(const QString &label, double value)
{
    return RoundValue(2, label, value);
}

double RoundHalfUpTrunc(int decimals, double value)
{
    if (!std::isfinite(value))
        return value;
    return text::roundHalfUpTruncValue(value, decimals);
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
    return text::roundDecimal(value, StoredDecimals);
}

double WholePart(double value)
{
    // Of a value of 0 and above, half up and halves away from zero are one rounding, and
    // roundDecimal gives it without formatting the value: lines split into packs by the ten thousand.
    const double whole = std::trunc(text::roundDecimal(std::fabs(value), WholePartDecimals));
    return whole == 0 ? 0.0 : std::copysign(whole, value);
}
