/*
 * Reads the rows of GG_TB_ZB into memory for the ticking lists and hands the connection's error
 * text back when the query fails.
 */
#include "accountsets/TableLists.h"

#include <QSqlQuery>

Result<QList<DictionaryTable>> LoadDictionaryTables(db::Connection &connection, bool withoutCategory5)
{
    QList<DictionaryTable> tables;
    // The comparison also drops rows whose IsType is null, since it is then not true.
    const QString where = withoutCategory5 ? QStringLiteral(" where IsType <> '5'") : QString();
    if (!connection.forEachRow(QStringLiteral("select TableName, DisplayName, IsType from GG_TB_ZB%1 order by IsType, ID").arg(where), {},
                               [&](const db::Row &row) {
                                   tables.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toString().trimmed()});
                               }))
        return Outcome::failure(connection.lastError());
    return tables;
}
