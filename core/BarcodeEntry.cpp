/*
 * Sorts typed text by its prefix, length and number form; the settlement test also searches a
 * dataset.
 */
#include "core/BarcodeEntry.h"
#include "core/EntryChecks.h"

// Every text starts with an empty prefix, so an empty one turns the test off.
bool IsScaleBarcode(const QString &prefix, const QString &text)
{
    return !prefix.isEmpty() && text.startsWith(prefix) && !text.contains(QLatin1Char('.'));
}

bool LocateSettlementCode(const QString &text, db::Dataset &methods)
{
    return !text.isEmpty() && text.size() <= 2 && methods.locate(QStringLiteral("BM"), {text}, true);
}

bool IsPriceEntry(const QString &text)
{
    return text.contains(QLatin1Char('.')) && text.size() <= 12 && IsNumeric(text);
}

// The sign is not counted: "+12.5" is tested as "12.5".
bool IsQuantityEntry(const QString &text)
{
    const QString rest = text.mid(1);
    return text.startsWith(QLatin1Char('+')) && rest.size() <= 12 && IsNumeric(rest);
}
