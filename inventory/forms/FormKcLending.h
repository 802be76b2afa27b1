#pragma once
// "借入商品明细表" (TFormKc101) and "借出商品明细表" (TFormKc102): goods borrowed from or lent to
// partners, in the period, cumulatively and still outstanding, on the report frame. One window;
// what tells the two apart is their LendingReport.
#include "core/forms/ReportFrame.h"

struct LendingReport;

class TFormKcLending : public ReportFrame {
    Q_OBJECT
public:
    TFormKcLending(QWidget *owner, const LendingReport &report);

protected:
    Outcome fillReport(const ReportRun &run) override;

private:
    const LendingReport &m_report;
};
