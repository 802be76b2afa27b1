#pragma once
// "收款付款情况汇总表": the money of the approved documents summed per group (department, day,
// month, handler, maker or approver) and per money kind, with the in and out totals and their
// difference.
#include "core/forms/ReportFrame.h"

class TFormJS101 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormJS101(QWidget *owner);

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
};
