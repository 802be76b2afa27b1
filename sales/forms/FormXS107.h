#pragma once
// "员工提成明细表": per handler the quantity, amount and margin sold net of returns and the three
// commissions, ranked by the total commission; 提成分析[&F] or a double click on an employee's row
// lists the lines behind it.
#include "core/forms/ReportFrame.h"
#include "sales/CommissionReports.h"

class QPushButton;

class TFormXS107 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormXS107(QWidget *owner);

    QPushButton *BitBtn_FX = nullptr;

    void BitBtn_FXClick();

protected:
    Outcome fillReport(const ReportRun &run) override;
    QString extraCostFields() const override { return QStringLiteral("[LR][TC_LR]"); }

private:
    CommissionScope m_scope; // read at creation
    QString m_lastDept;      // the department of the last run
};
