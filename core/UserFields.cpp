/*
 * Extends a document grid with columns that users have defined in a table, and locks or unlocks
 * editable columns. AddUserFieldColumns takes the definitions in XH order, makes sure the dataset
 * has the field, then appends a hidden grid column bound to it. The title colour given to editable
 * columns is the only mark SetBlueColumnsReadOnly goes by.
 */
#include "core/UserFields.h"
#include "core/DataModule.h"

#include <QSqlQuery>

void AddUserFieldColumns(grid::DataGrid &grid, const QString &flag)
{
    db::Dataset *lines = grid.dataset();
    if (!lines)
        return;
    QSqlQuery query;
    // A failed read leaves the grid without user columns and reports nothing to the caller.
    if (!FormDM->MainConnection.run(query, QStringLiteral("select * from GG_ZD order by XH")))
        return;
    const bool editable = flag == QLatin1String("0");
    while (query.next()) {
        const QString name = query.value(QStringLiteral("MC")).toString();
        const QString kind = query.value(QStringLiteral("LX")).toString();
        const bool text = kind == QStringLiteral("字符型");
        if (name.isEmpty() || (!text && kind != QStringLiteral("数值型")))
            continue;
        if (!lines->hasField(name)) {
            if (lines->isActive())
                continue; // the table lacks the column: nothing to show
            lines->addField(name, text ? db::FieldType::String : db::FieldType::Float, text ? query.value(QStringLiteral("KD")).toInt() : 0,
                            text ? -1 : query.value(QStringLiteral("XSW")).toInt());
        }
        // The label and decimals are also set on a field that existed before; the width KD is used
        // only when the field is created.
        db::FieldInfo &info = lines->fieldInfo(lines->fieldIndex(name));
        info.displayLabel = query.value(QStringLiteral("SM")).toString();
        if (!text)
            info.decimals = query.value(QStringLiteral("XSW")).toInt();
        grid::GridColumn column;
        column.fieldName = name;
        column.visible = false;
        column.readOnly = !editable;
        if (editable)
            column.titleColor = grid::DataGrid::editableTitleColor();
        grid.addColumn(column);
    }
}

void SetBlueColumnsReadOnly(grid::DataGrid &grid, bool readOnly)
{
    // Only the colour is tested, so columns with that title colour from other code are switched
    // too.
    for (int c = 0; c < grid.gridColumnCount(); ++c)
        if (grid.columnTitleColor(c) == grid::DataGrid::editableTitleColor())
            grid.setColumnReadOnly(c, readOnly);
}
