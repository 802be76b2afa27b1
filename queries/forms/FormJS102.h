#pragma once
// "收款付款情况明细表": the money of the approved documents summed per settlement method and
// money kind, for one handler, maker or approver if chosen; a double click on a method shows its
// documents in 收款付款情况分析表 under the same filters.
#include "core/forms/ReportFrame.h"
#include "queries/forms/MoneyFilterBoxes.h"

class TFormJS102 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormJS102(QWidget *owner);

    void DBGridEh1DblClick();

    MoneyEmployeeBoxes employees;

protected:
    Outcome fillReport(const ReportRun &run) override;
};
