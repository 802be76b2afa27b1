#pragma once
// "分仓库货位编号设置": the goods item's shelf positions in the warehouses of one department at a
// time (SP_HWBH).
#include "masterdata/forms/GoodsSubTableDialog.h"

class QComboBox;

class TFormZL_InputHWBH : public GoodsSubTableDialog {
    Q_OBJECT
public:
    static TFormZL_InputHWBH *CreateForGoods(QWidget *owner, db::Dataset &goods);
    TFormZL_InputHWBH(QWidget *parent, db::Dataset &goods);
    QComboBox *departmentBox() const { return ComboBox_BM; }

protected:
    void insertRow() override;
    void setNewRowDefaults() override;
    bool saveRows() override;

private:
    void chooseDepartment();
    QString department() const;
    QComboBox *ComboBox_BM;
    db::Dataset m_departments;
    db::Dataset m_warehouses;
};
