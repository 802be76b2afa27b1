#pragma once
// 工资汇总表: the year's audited net pay per employee and month, or per month.
#include "assets_hr/PayrollSummary.h"
#include "platform/db/Dataset.h"

#include <QWidget>

class QLineEdit;
class QRadioButton;
namespace grid {
class DataGrid;
}

class TFormGZ_HZB : public QWidget {
    Q_OBJECT
public:
    explicit TFormGZ_HZB(QWidget *parent = nullptr);

private:
    PayrollSummaryKind chosenKind() const;
    db::Dataset &tableOf(PayrollSummaryKind kind);
    QString title() const;
    void summarise();
    void exportSummary();
    void printSummary();

    db::Dataset m_byEmployee, m_byMonth;
    QRadioButton *rb1 = nullptr, *rb2 = nullptr;
    QLineEdit *Edit_ND = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
};
