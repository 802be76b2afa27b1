#pragma once
// The match lists shown when a typed goods or partner text found several rows: the caller's
// dataset read-only; "选中(&O)", "+", Enter or a double click confirms the current row (nothing
// happens on an empty list), Esc leaves. Registered as TFormShowSP (goods) and TFormShowWLDW
// (partners); the department, warehouse and warehouse-by-stock pickers are such lists too.
#include "platform/grid/DataGrid.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <tuple>

namespace db { class Dataset; }

class TFormMatchList : public QDialog {
    Q_OBJECT
public:
    TFormMatchList(QWidget *parent, const QString &caption, db::Dataset &rows);
    grid::DataGrid *grid() const { return m_grid; }
    void confirm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    grid::DataGrid *m_grid;
    db::Dataset &m_rows;
};

// Only the listed fields of the rows visible, with their labels and display widths (0 = automatic).
void ShowOnlyFields(db::Dataset &rows, const QList<std::tuple<QString, QString, int>> &fields);

// The goods match list: labels and widths of the seven visible fields set once per dataset, the
// listed price fields (and the retail price) shown, the cost hidden from whom it is hidden.
void PrepareProductMatchList(db::Dataset &goods, const QString &priceFields);
// The partner match list: five visible fields with their labels and widths.
void PreparePartnerMatchList(db::Dataset &partners);
