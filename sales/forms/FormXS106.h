#pragma once
// "商品销售流向表": every approved delivery line of the goods item chosen in the list, newest first,
// with the customer's address and phones; a title click sorts the result.
#include "core/forms/ReportFrame.h"

class QLineEdit;

class TFormXS106 : public ReportFrame {
    Q_OBJECT
public:
    explicit TFormXS106(QWidget *owner);

    QComboBox *ComboBox_FilterItems = nullptr;
    QLineEdit *Edit_FilterContent = nullptr;
    grid::DataGrid *GoodsList = nullptr; // "DBGridEh1"; the result grid is "DBGridEh2"
    db::Dataset SQL_BM_SP;

protected:
    Outcome fillReport(const ReportRun &run) override;

private:
    void createGoodsList();
    void showFormats();
};
