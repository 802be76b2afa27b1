#pragma once
// Numbers and texts laid out for display and fixed-width printing.
#include <QString>

// The value with that many decimals; empty for 0 unless showZero.
QString FormatNumber(int decimals, bool showZero, double value);
// The text in a field of `width` bytes of the system code page (a Chinese character counts 2):
// alignment "L" keeps its start and pads on the right, any other its end and pads on the left.
// A double-byte character cut by the width becomes a blank. Width 0 leaves the text as it is.
QString PadText(const QString &text, int width, const QString &alignment);
QString IfThenStr(bool flag, const QString &whenTrue, const QString &whenFalse);
