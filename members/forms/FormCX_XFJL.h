#pragma once
// The consumption history of a customer (客户消费记录): the year's recharges, sales, returns and
// redemptions with their totals and the summary of consumption, points and stored value; the lines
// of the sale or return selected. Read-only; Esc closes.
#include "platform/db/Dataset.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
namespace grid {
class DataGrid;
}

class TFormCX_XFJL : public QDialog {
    Q_OBJECT
public:
    TFormCX_XFJL(QWidget *owner, const QString &customerCode);
    static TFormCX_XFJL *CreateForCustomer(QWidget *owner, const QString &customerCode)
    {
        return new TFormCX_XFJL(owner, customerCode);
    }

    db::Dataset rows, SQL_MX;
    grid::DataGrid *DBGridEh1 = nullptr, *DBGridEh2 = nullptr;
    QLabel *lbLJXF = nullptr;
    QPlainTextEdit *Memo1 = nullptr, *Memo2 = nullptr;

private:
    void showLines();
};
