/*
 * Adds a grid's column settings to the dataset's data: it answers header requests from the grid,
 * turns check-box columns into check states and back, and narrows what may be edited. Other cell
 * requests go to DatasetModel unchanged. The grid is asked on each call and nothing is cached
 * here, so a changed setting shows once columnsChanged has made the views ask again.
 */
#include "platform/grid/GridModel.h"
#include "platform/grid/DataGrid.h"

namespace grid {

GridModel::GridModel(db::Dataset *dataset, DataGrid *grid) : db::DatasetModel(dataset, grid), m_grid(grid) {}

bool GridModel::isCheckColumn(int column) const
{
    return column >= 0 && column < m_grid->gridColumnCount() && m_grid->gridColumn(column).kind == CellKind::CheckBox;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    // The row's colour comes before the column's kind, so check-box cells get it too; an invalid
    // colour falls through to the dataset model.
    if (role == Qt::ForegroundRole && index.isValid() && m_grid->rowForeground()) {
        const QColor color = m_grid->rowForeground()(index.row());
        if (color.isValid())
            return color;
    }
    if (!index.isValid() || !isCheckColumn(index.column()))
        return db::DatasetModel::data(index, role);
    switch (role) {
    case Qt::CheckStateRole:
        // Just the exact checked text counts as checked; with "T" as that text, "t" reads as
        // unchecked.
        return db::DatasetModel::data(index, Qt::EditRole).toString() == m_grid->gridColumn(index.column()).checkedValue
                   ? Qt::Checked
                   : Qt::Unchecked;
    case Qt::DisplayRole:
        return {};
    default:
        return db::DatasetModel::data(index, role);
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::CheckStateRole && isCheckColumn(index.column())) {
        const GridColumn &column = m_grid->gridColumn(index.column());
        // A partial state is written as the unchecked value.
        return db::DatasetModel::setData(index, value.toInt() == Qt::Checked ? column.checkedValue : column.uncheckedValue,
                                         Qt::EditRole);
    }
    return db::DatasetModel::setData(index, value, role);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_grid->gridColumnCount())
        return db::DatasetModel::headerData(section, orientation, role);
    const GridColumn &column = m_grid->gridColumn(section);
    switch (role) {
    case Qt::DisplayRole:
        return m_grid->columnTitle(section);
    case Qt::ForegroundRole:
        return column.titleColor.isValid() ? QVariant(column.titleColor) : QVariant();
    case Qt::TextAlignmentRole:
        return int(column.titleAlignment);
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = db::DatasetModel::flags(index);
    if (!index.isValid())
        return f;
    const bool editable = f.testFlag(Qt::ItemIsEditable) && !m_grid->isReadOnly() && !m_grid->isColumnReadOnly(index.column());
    // A cell gets at most one of the two flags, so no text editor opens over a check box.
    f.setFlag(Qt::ItemIsEditable, editable && !isCheckColumn(index.column()));
    f.setFlag(Qt::ItemIsUserCheckable, editable && isCheckColumn(index.column()));
    return f;
}

void GridModel::columnsChanged(int first, int last)
{
    Q_EMIT headerDataChanged(Qt::Horizontal, first, last);
    // With no rows the last index would be row -1, which is invalid.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, first), index(rowCount() - 1, last));
}

} // namespace grid
