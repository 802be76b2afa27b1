#pragma once
// "销售开单明细表": approved deliveries net of approved returns by goods, with the stock on hand,
// ranked and printed; a double click shows the goods picture.
#include "core/forms/ReportFrame.h"

class TFormXS102 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormXS102(QWidget *owner);

protected:
    Outcome fillReport(const ReportRun &run) override;
};
