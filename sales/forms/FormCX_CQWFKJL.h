#pragma once
// The overdue receivables window TFormCX_CQWFKJL ("客户超期未付款记录"): a customer's overdue
// items (sales/OverdueReceivables.h) shown before a sale on account. 继续销售(&O) (only with the
// right CQWFKKHXS) lets the sale go on; 停止销售(&C), Esc or closing stops it.
#include "platform/db/Dataset.h"

#include <QDialog>
#include <memory>

class QPushButton;
namespace grid {
class DataGrid;
}

class TFormCX_CQWFKJL : public QDialog {
    Q_OBJECT
public:
    // Caption "客户超期未付款记录-" + name; the list filled. A failed read shows its reason and
    // leaves the list empty.
    static std::unique_ptr<TFormCX_CQWFKJL> CreateForCustomer(QWidget *owner, const QString &code, const QString &name);

    bool HasRows() const { return m_hasRows; }
    bool readFailed() const { return m_readFailed; }

    grid::DataGrid *DBGridEh1 = nullptr;
    QPushButton *btContinue = nullptr, *btStop = nullptr;
    db::Dataset SQL_Items; // in memory

private:
    explicit TFormCX_CQWFKJL(QWidget *owner);
    void fill(const QString &code);

    bool m_hasRows = false;
    bool m_readFailed = false;
};

// Before a sale to a supplier, dealer or member: true when the sale may go on (no overdue items,
// or 继续销售 chosen). A failed read stops the sale after its message.
bool OverdueCheckAllowsSale(QWidget *owner, const QString &code, const QString &name);
