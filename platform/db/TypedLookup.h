#pragma once
// A lookup by typed text found anywhere in a column of width characters: "<column> like :<name>
// escape '\'" and the bound pattern, the typed wildcards matching only themselves and a text
// longer than the column cut to it.
#include <QString>

namespace db {

QString containsSql(const QString &column, const QString &name);
QString containsPattern(const QString &typed, int width);

} // namespace db
