#pragma once
// "销售订单明细表": approved orders by goods, delivered and not yet delivered; always the grid
// print; a double click shows the goods picture.
#include "core/forms/ReportFrame.h"

class TFormXS002 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormXS002(QWidget *owner);

protected:
    Outcome fillReport(const ReportRun &run) override;
};
