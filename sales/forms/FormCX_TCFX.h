#pragma once
// "提成分析": the delivery and return lines behind one employee's commission in a period and the
// department of the report's last run, with the totals row; export, grid print, Esc closes.
#include "core/ReportRules.h"
#include "platform/db/Dataset.h"

#include <QDialog>
#include <memory>

class QToolButton;
namespace grid { class DataGrid; }

class TFormCX_TCFX : public QDialog {
    Q_OBJECT
public:
    static std::unique_ptr<TFormCX_TCFX> CreateForEmployee(QWidget *owner, const QString &employee,
                                                          const ReportPeriod &period, const QString &dept);

    QToolButton *tbDC = nullptr, *tbPrint = nullptr, *tbExit = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    db::Dataset ClientDataSet1;

    void tbDCClick();
    void tbPrintClick();

private:
    explicit TFormCX_TCFX(QWidget *owner);
    void fill(const QString &employee, const ReportPeriod &period, const QString &dept);
};
