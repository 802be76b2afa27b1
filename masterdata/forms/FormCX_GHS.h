#pragma once
// "供货商": every supplier on a purchase receipt of one goods item, approved or not. Only for
// operators with the right to see suppliers (SEE_GHS).
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class TFormCX_GHS : public QDialog {
    Q_OBJECT
public:
    TFormCX_GHS(QWidget *parent, const QString &goods, const QString &goodsName);
    grid::DataGrid *grid() const { return m_grid; }

    // Shows the window modally, after the refusal when the operator may not see suppliers.
    static void ShowForGoods(QWidget *parent, const QString &goods, const QString &goodsName);

protected:
    void done(int result) override;

private:
    db::Dataset m_suppliers;
    grid::DataGrid *m_grid;
};
