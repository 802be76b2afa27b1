#pragma once
// "提成分析": the delivery and return lines behind one employee's commission in a period and the
// department of the report's last run, with the totals row; export, grid print, Esc closes.
#include "core/ReportRules.h"
#include "core/forms/GridReportDialog.h"

#include <memory>

class TFormCX_TCFX : public GridReportDialog {
    Q_OBJECT
public:
    static std::unique_ptr<TFormCX_TCFX> CreateForEmployee(QWidget *owner, const QString &employee,
                                                          const ReportPeriod &period, const QString &dept);

private:
    explicit TFormCX_TCFX(QWidget *owner);
    void fill(const QString &employee, const ReportPeriod &period, const QString &dept);
};
