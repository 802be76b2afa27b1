#pragma once
// The saved shift handovers of a date range and department (交(接)班记录) and one handover's
// settlement lines (交(接)班单结算情况). Both read only and modal.
#include "checkout/forms/ShiftListWindow.h"

class QDateEdit;

class TFormXS201 : public ShiftListWindow {
    Q_OBJECT
public:
    explicit TFormXS201(QWidget *owner);

    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *ComboBox_sd = nullptr, *DBLookupComboboxEh_BM = nullptr;
    db::Dataset SQL_JBD;
    db::Dataset SQL_BM_BM;

protected:
    void run() override;
    void openCurrent() override;
};

class TFormXS204 : public QDialog {
    Q_OBJECT
public:
    static TFormXS204 *CreateForDoc(QWidget *owner, const QString &handoverId);

    grid::DataGrid *DBGridEh1 = nullptr;
    db::Dataset SQL_JBD_MX;

private:
    explicit TFormXS204(QWidget *owner);
};
