#pragma once
// "商品借入记录" and "商品借出记录": one goods item's opening stock, borrowing (lending) documents and
// returns, with the total borrowed, returned and still open in the first row.
#include "masterdata/GoodsHistoryRules.h"
#include "masterdata/forms/FormCX_RKJL.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class QPushButton;

class LoanWindow : public QDialog {
    Q_OBJECT
public:
    LoanWindow(QWidget *parent, LoanKind kind, const GoodsHistoryPlace &place);

    grid::DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &objectName) const;
    void exportRows(); // 导出[&O]
    void printRows();  // 打印[&P]

protected:
    void done(int result) override;

private:
    db::Dataset m_rows;
    grid::DataGrid *m_grid;
};

class TFormKc103 : public LoanWindow {
    Q_OBJECT
public:
    TFormKc103(QWidget *parent, const GoodsHistoryPlace &place) : LoanWindow(parent, LoanKind::Borrowed, place) {}
};

class TFormKc104 : public LoanWindow {
    Q_OBJECT
public:
    TFormKc104(QWidget *parent, const GoodsHistoryPlace &place) : LoanWindow(parent, LoanKind::Lent, place) {}
};
