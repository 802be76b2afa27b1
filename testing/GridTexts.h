#pragma once
// What a grid shows, as the operator reads it.
#include "platform/grid/DataGrid.h"

#include <QStringList>

namespace testing {

// The texts of the field's column, row by row, without surrounding blanks.
inline QStringList GridColumnTexts(grid::DataGrid &grid, const QString &field)
{
    QStringList values;
    const int column = grid.columnOf(field);
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        values << grid.model()->index(row, column).data().toString().trimmed();
    return values;
}

} // namespace testing
