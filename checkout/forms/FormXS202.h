#pragma once
// The cashier's current shift or today: the approved documents of one kind (单据明细表), each
// opened in its own window by a double click, and the goods sold and returned with cost, margin
// and stock (商品明细表). Both read only and modal; the captions end in "-" + the operator's name.
#include "checkout/forms/ShiftListWindow.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;

class TFormXS202 : public ShiftListWindow {
    Q_OBJECT
public:
    explicit TFormXS202(QWidget *owner);

    QGroupBox *RadioGroup2 = nullptr, *RadioGroup1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    db::Dataset SQL_XSD, SQL_XTD, SQL_CZD;

protected:
    void run() override;
    void openCurrent() override;

private:
    ShiftDocKind kind() const;
    db::Dataset &rowsOf(ShiftDocKind kind);
    void kindChanged();

    QButtonGroup *m_kinds = nullptr, *m_scopes = nullptr;
    db::Dataset *m_shown = nullptr;
};

class TFormXS203 : public ShiftListWindow {
    Q_OBJECT
public:
    explicit TFormXS203(QWidget *owner);

    QComboBox *DBLookupComboboxEh_LB = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    db::Dataset ClientDataSet1;
    db::Dataset SQL_BM_LB;

protected:
    void run() override;

private:
    void appendRow(const ShiftGoodsRow &row);

    QButtonGroup *m_scopes = nullptr;
};
