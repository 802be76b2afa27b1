#pragma once
// "销售开单日报表": one business day's approved deliveries net of approved returns by hour of the
// day, with cost, margin, ranking and chart.
#include "core/forms/ReportFrame.h"

class TFormXS108 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormXS108(QWidget *owner);

protected:
    Outcome fillReport(const ReportRun &run) override;
    QString memberVariable(const QString &name) const override;

private:
    QString m_startText; // of the last run
};
