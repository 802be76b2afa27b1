#pragma once
// "供货商销售分析表": for the goods whose master supplier is the supplier chosen in the list, the
// net receipts, net sales with cost and margin, and stock, ranked; 不显示销售数量零的商品 hides the
// goods without net sales.
#include "core/forms/ReportFrame.h"

class QCheckBox;
class QLineEdit;

class TFormXS104 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormXS104(QWidget *owner);

    QComboBox *ComboBox_FilterItems = nullptr, *DBLookupComboBox_JSFS = nullptr;
    QLineEdit *Edit_FilterContent = nullptr;
    grid::DataGrid *DBGridEh_Left = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    db::Dataset SQL_BM_WLDW;
    db::Dataset SQL_BM_JSFS;

protected:
    Outcome runAccepted(const ReportRun &run) override;
    Outcome fillReport(const ReportRun &run) override;
    QString extraCostFields() const override { return QStringLiteral("[RKSL][RKJE]"); }
    QString memberVariable(const QString &name) const override;

private:
    void createSupplierList();
    void createMethodAndFilter();
    void searchSuppliers();
    void CheckBox1Click();
    QString currentSupplier();

    QString m_supplierName; // of the last run
};
