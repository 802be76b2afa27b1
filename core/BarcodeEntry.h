#pragma once
// Tests of what is typed into a document's barcode box.
#include "platform/db/Dataset.h"

#include <QString>

bool IsScaleBarcode(const QString &prefix, const QString &text); // a weighed-goods barcode
// At most 2 characters naming a settlement method by BM (any letter case): the list moves to it.
bool LocateSettlementCode(const QString &text, db::Dataset &methods);
bool IsPriceEntry(const QString &text);    // a number with "." of at most 12 characters: a unit price
bool IsQuantityEntry(const QString &text); // "+" and a number of at most 12 characters: a quantity
