/*
 * Builds a substring search as condition text and the value to bind to it.
 */
#include "platform/db/TypedLookup.h"

#include "platform/db/SqlText.h"

namespace db {

QString containsSql(const QString &column, const QString &name)
{
    return column + QStringLiteral(" like :") + name + likeEscapeSql();
}

QString containsPattern(const QString &typed, int width)
{
    // Cut before escaping, so that width counts typed characters and no escape is parted from its
    // character.
    return QLatin1Char('%') + likeText(typed.left(width), false) + QLatin1Char('%');
}

} // namespace db
