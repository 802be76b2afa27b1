#pragma once
// Finding a goods item by what the operator types, and its lines in a document's line dataset.
#include "platform/db/Dataset.h"

#include <QString>

// Opens the goods whose code or barcode is the text or whose initials contain it, by category and
// code; codeOnly keeps the exact code alone. False with the dataset's error.
bool FindGoodsByText(db::Dataset &goods, const QString &text, bool codeOnly);

// The first shown line from fromRow on (0-based) whose SPBM is exactly the code; -1 when none.
// The dataset's cursor does not move.
int FindLineOfGoods(const db::Dataset &lines, const QString &code, int fromRow);
