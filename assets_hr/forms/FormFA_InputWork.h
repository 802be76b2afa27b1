#pragma once
// "月工作量输入": the month's work of the units-of-work assets, typed into the depreciation rows;
// a month without rows is generated on loading.
#include "platform/db/Dataset.h"

#include <QDialog>

class DepreciationPeriodRow;
namespace grid {
class DataGrid;
}

class TFormFA_InputWork : public QDialog {
    Q_OBJECT
public:
    explicit TFormFA_InputWork(QWidget *parent = nullptr);

    db::Dataset &rows() { return m_rows; }
    grid::DataGrid *grid() const { return m_grid; }

    void Edit_YearExit(); // load (or generate) the period of the boxes
    bool SaveWork(bool silent);

private:
    QWidget *buildToolBar();
    void setUpGrid();
    bool nextRowOnEnter(QWidget *control, int key);

    db::Dataset m_rows;
    grid::DataGrid *m_grid = nullptr;
    DepreciationPeriodRow *m_period = nullptr;
};
