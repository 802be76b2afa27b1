#pragma once
// The purchase reports on the report frame: "采购订单汇总表" and "采购订单明细表" (approved orders
// with what has arrived), "采购开单汇总表" and "采购开单明细表" (approved receipts net of returns),
// and "商品进价分析表" (one goods item's receipt lines by price).
#include "core/forms/ReportFrame.h"

class QLineEdit;

class TFormCG001 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormCG001(QWidget *owner);

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
};

class TFormCG002 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormCG002(QWidget *owner);

protected:
    Outcome fillReport(const ReportRun &run) override;
    QString extraCostFields() const override;
};

class TFormCG101 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormCG101(QWidget *owner);

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
};

class TFormCG102 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormCG102(QWidget *owner);

protected:
    Outcome fillReport(const ReportRun &run) override;
    QString extraCostFields() const override;
};

class TFormCG103 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormCG103(QWidget *owner);

    QComboBox *ComboBox_FilterItems = nullptr;
    QLineEdit *Edit_FilterContent = nullptr;
    grid::DataGrid *GoodsList = nullptr; // "DBGridEh1"; the lines grid is "DBGridEh2"
    db::Dataset SQL_BM_SP;

protected:
    Outcome fillReport(const ReportRun &run) override;
    QString printTitle() const override;
    QString printHeader() const override;

private:
    void showFormats();
    QString goodsValue(const char *field);

    QString m_goodsName; // of the last run, for the print
    QString m_goodsHeader;
};
