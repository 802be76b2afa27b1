#pragma once
// "销售开单汇总表": approved deliveries net of approved returns summed by one of nine groupings,
// ranked, charted and printed.
#include "core/forms/ReportFrame.h"

class TFormXS101 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormXS101(QWidget *owner);

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
};
