#pragma once
// Checks of entered values with their messages.
#include <QString>

class QWidget;

// Each shows its warning (caption "提示：") and returns true when the value is refused.
bool WarnIf(QWidget *window, bool condition, const QString &text);    // shows text when condition
bool RequireField(QWidget *window, const QString &value, const QString &label); // "请先填写[label]！"
bool RequireNonZero(QWidget *window, const QString &label, double number);      // "[label]不能为零！"

// True with the value when the text is a number of that kind. Otherwise false, after
// "[label]不是合法的整数！" or "…小数！" unless the label is empty.
bool TryParseInteger(QWidget *window, const QString &text, const QString &label, int &value);
bool TryParseDecimal(QWidget *window, const QString &text, const QString &label, double &value);
bool IsNumeric(const QString &text); // a finite floating-point number; empty is not
