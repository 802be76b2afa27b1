#pragma once
// The match lists shown when a typed goods or partner text found several rows: the caller's
// dataset read-only; "+", Enter or a double click confirms the current row, Esc leaves.
// Registered as TFormShowSP (goods) and TFormShowWLDW (partners).
#include "platform/grid/DataGrid.h"

#include <QDialog>

namespace db { class Dataset; }

class TFormMatchList : public QDialog {
    Q_OBJECT
public:
    TFormMatchList(QWidget *parent, const QString &caption, db::Dataset &rows);
    grid::DataGrid *grid() const { return m_grid; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    grid::DataGrid *m_grid;
};

// The goods match list: labels and widths of the seven visible fields set once per dataset, the
// listed price fields (and the retail price) shown, the cost hidden from whom it is hidden.
void PrepareProductMatchList(db::Dataset &goods, const QString &priceFields);
// The partner match list: five visible fields with their labels and widths.
void PreparePartnerMatchList(db::Dataset &partners);
