#pragma once
// "商品库存报警表": the goods below their minimum stock (下限报警) or above their maximum (上限报警)
// in a department (or the operator's departments), with the difference and the supplier.
#include "inventory/forms/StockTreeReport.h"

class QRadioButton;

class TFormKc003 : public StockTreeReport {
    Q_OBJECT
public:
    explicit TFormKc003(QWidget *owner);

    QString outputTitle() const override { return m_title; }

    QRadioButton *RB1 = nullptr, *RB2 = nullptr;

protected:
    Outcome fillReport(const ReportRun &run) override;

private:
    QString m_title = QStringLiteral("商品库存报警表");
};
