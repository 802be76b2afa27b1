#pragma once
// "销售收款明细表": the money taken per settlement method — approved deliveries and recharges less
// approved returns — by handler, document maker, approver or department. The choice of
// 按经办人汇总 is kept in the setting XS109/SumType.
#include "core/forms/ReportFrame.h"
#include "sales/TrafficReports.h"

class QButtonGroup;
class QRadioButton;

class TFormXS109 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormXS109(QWidget *owner);

    QRadioButton *RB1 = nullptr, *RB2 = nullptr, *RB3 = nullptr, *RB4 = nullptr;

    // The grouping of the checked button: the name column's caption, the rows emptied.
    void RB1Click();

protected:
    Outcome fillReport(const ReportRun &run) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createGroupings();
    const ReceiptGrouping &currentReceiptGrouping() const;

    QList<ReceiptGrouping> m_groupings;
    QButtonGroup *m_buttons = nullptr;
    bool m_settingUp = false; // the initial choice is applied once, not by the click handler
};
