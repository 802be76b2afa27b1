/*
 * Checks typed values and shows the warning itself, so a caller only has to stop. The results run
 * in opposite directions: WarnIf and the Require functions return true when the value is refused,
 * the TryParse functions when it is accepted.
 */
#include "core/EntryChecks.h"
#include "platform/db/Connection.h"
#include "platform/ui/Messages.h"

#include <cmath>
#include <optional>

namespace {

// Returns true so that the checks can chain it behind their condition with && and report the
// refusal in one expression.
bool warn(QWidget *window, const QString &text)
{
    ui::ShowMsg(window, text, ui::DefaultCaption, ui::IconWarning);
    return true;
}

// The text as a finite number; nothing for any other text.
std::optional<double> numberOf(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

bool WarnIf(QWidget *window, bool condition, const QString &text)
{
    return condition && warn(window, text);
}

bool RequireField(QWidget *window, const QString &value, const QString &label)
{
    return value.isEmpty() && warn(window, QStringLiteral("请先填写[%1]！").arg(label));
}

bool RequireNonZero(QWidget *window, const QString &label, double number)
{
    // Compares with a tolerance, so a tiny remainder of a calculation, positive or negative, also
    // counts as zero.
    return std::abs(number) < db::MoneyEpsilon && warn(window, QStringLiteral("[%1]不能为零！").arg(label));
}

bool TryParseInteger(QWidget *window, const QString &text, const QString &label, int &value)
{
    bool ok = false;
    const int parsed = text.trimmed().toInt(&ok);
    // The caller's value changes only on success; after "12.5" it still holds what it held before.
    if (ok)
        value = parsed;
    else if (!label.isEmpty())
        warn(window, QStringLiteral("[%1]不是合法的整数！").arg(label));
    return ok;
}

bool TryParseDecimal(QWidget *window, const QString &text, const QString &label, double &value)
{
    const std::optional<double> parsed = numberOf(text);
    if (parsed)
        value = *parsed;
    else if (!label.isEmpty())
        warn(window, QStringLiteral("[%1]不是合法的小数！").arg(label));
    return parsed.has_value();
}

bool IsNumeric(const QString &text)
{
    return numberOf(text).has_value();
}
