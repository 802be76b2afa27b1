#pragma once
// "销售订单汇总表": approved orders' quantities and amounts, delivered and not yet delivered,
// summed by one of six groupings; always the grid print.
#include "core/forms/ReportFrame.h"

class TFormXS001 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormXS001(QWidget *owner);

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
};
