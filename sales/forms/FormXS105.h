#pragma once
// "滞销商品明细表": goods in stock whose approved sales of the period are equal to, below or at
// most a threshold; a double click shows the goods picture.
#include "core/forms/ReportFrame.h"

class QLineEdit;
class QRadioButton;

class TFormXS105 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormXS105(QWidget *owner);

    QRadioButton *rb1 = nullptr, *rb2 = nullptr, *rb3 = nullptr;
    QLineEdit *Edit_XL = nullptr;

protected:
    Outcome fillReport(const ReportRun &run) override;

private:
    QString comparison() const;
    void showFormats();
};
