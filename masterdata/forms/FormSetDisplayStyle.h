#pragma once
// "表栏设置": the operator's captions, widths and visibility of one grid's columns and the number
// of frozen columns, saved under the window's layout name (right "SetupBL") and applied to the
// grid when the editor closes.
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class QLineEdit;

class TFormSetDisplayStyle : public QDialog {
    Q_OBJECT
public:
    static TFormSetDisplayStyle *CreateForGrid(QWidget *owner, const QString &extraCostFields, const QString &layoutName,
                                               grid::DataGrid &grid);
    TFormSetDisplayStyle(QWidget *owner, const QString &extraCostFields, const QString &layoutName, grid::DataGrid &grid);

    grid::DataGrid *rowsGrid() const { return m_rowsGrid; }
    db::Dataset &columns() { return m_columns; }
    QLineEdit *frozenEdit() const { return m_frozenEdit; }
    bool save();
    void clear();
    void done(int result) override;

private:
    bool mayChange();
    void takeFrozenCount();

    grid::DataGrid &m_grid;
    QString m_layoutName;
    QString m_extraCostFields;
    bool m_loading = true;
    bool m_rightChecked = false;
    db::Dataset m_columns;
    db::Dataset m_frozen;
    grid::DataGrid *m_rowsGrid;
    QLineEdit *m_frozenEdit;
};

// ShowDisplayStyle (core/GridLayout.h), the one way every window opens the editor, opens this one.
void RegisterDisplayStyleWindow();
