#pragma once
#include "platform/db/DatasetModel.h"

namespace grid {

class DataGrid;

// The dataset model as a grid shows it: titles, title colours and read-only state per grid
// column, and check-box columns over "T"/"F".
class GridModel : public db::DatasetModel {
    Q_OBJECT
public:
    GridModel(db::Dataset *dataset, DataGrid *grid);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Tells the views that titles or column flags changed.
    void columnsChanged(int first, int last);

private:
    bool isCheckColumn(int column) const;
    const DataGrid *m_grid;
};

} // namespace grid
