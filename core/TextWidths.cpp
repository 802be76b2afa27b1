/*
 * Loads the width limits of a table's text columns from a dictionary table and holds changed rows
 * against them before they are written. CheckTextWidths reads the limits once per call, then asks
 * TooWideText row by row and stops at the first refusal. An empty limit map, from a missing
 * dictionary or a table it does not list, lets every text pass.
 */
#include "core/TextWidths.h"

#include "core/DataModule.h"

#include <QSqlQuery>

TextColumns TextColumnWidths(db::Connection &connection, const QString &table)
{
    TextColumns columns;
    // A login that may not read the dictionary (a store's upload login) lists no such table; a
    // refused read would end the transaction the write runs in.
    if (!connection.tableExists(QStringLiteral("GG_TB_MX")))
        return columns;
    connection.forEachRow(QStringLiteral("select MC, KD, BZ from GG_TB_MX where TableName=:t and LX='varchar'"), {{"t", table}},
                          [&](const db::Row &row) {
                              // A column without a positive width is left out; its lookup later
                              // yields the default width 0, which TooWideText takes as no limit.
                              if (row.value(1).toInt() > 0)
                                  columns.insert(row.value(0).toString().toUpper(), {row.value(1).toInt(), row.value(2).toString()});
                          });
    return columns;
}

TextColumns TextColumnWidths(const QString &table)
{
    return TextColumnWidths(FormDM->MainConnection, table);
}

QString TooWideText(const db::Dataset &rows, int row, const TextColumns &columns)
{
    if (rows.rowStateAt(row) == db::RowState::Unchanged)
        return {};
    for (int f = 0; f < rows.fieldCount(); ++f) {
        const db::FieldInfo &info = rows.fieldInfo(f);
        const TextColumn column = columns.value(info.name.toUpper());
        const QVariant value = rows.valueAt(row, f);
        // The size counts UTF-16 units, not bytes: ten Chinese characters of the basic plane fit a
        // width of 10.
        if (column.width <= 0 || value.typeId() != QMetaType::QString || value.toString().size() <= column.width)
            continue;
        const QString label = !info.displayLabel.isEmpty() || column.caption.isEmpty() ? info.label() : column.caption;
        return QStringLiteral("当前行的[%1]超过了%2个字符，请改短！").arg(label).arg(column.width);
    }
    return {};
}

Outcome CheckTextWidths(db::Dataset &rows)
{
    // Without a connection there is no dictionary to ask, so the rows pass unchecked.
    if (!rows.hasUnsavedChanges() || !rows.connection())
        return {};
    const TextColumns columns = TextColumnWidths(*rows.connection(), rows.updateTable());
    for (int row = 0; row < rows.recordCount(); ++row)
        if (const QString refused = TooWideText(rows, row, columns); !refused.isEmpty())
            return Outcome::failure(refused);
    return {};
}
