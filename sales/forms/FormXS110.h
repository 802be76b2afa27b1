#pragma once
// "销售客流分析表": per day the net amount, the customer visits (documents net of returns) and the
// amount per visit, the same for members, the members' share, cost and margin.
#include "core/forms/ReportFrame.h"

class QPlainTextEdit;

class TFormXS110 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormXS110(QWidget *owner);

    QPlainTextEdit *Memo1 = nullptr;

protected:
    Outcome fillReport(const ReportRun &run) override;
    QString extraCostFields() const override { return QStringLiteral("[ZCB][MLL][MLE]"); }
};
