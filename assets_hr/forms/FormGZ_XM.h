#pragma once
// "工资项目": the salary items, each becoming a column of the payroll sheet.
#include "masterdata/forms/MasterList.h"

class SalaryItemList : public MasterList {
    Q_OBJECT
public:
    explicit SalaryItemList(QWidget *parent);

protected:
    bool openNode(QTreeWidgetItem *) override { return true; }
    void setNewRowDefaults(const QString &) override {}
    bool deleteRefused(const QString &) override;
    bool saveRows() override;
};

class TFormGZ_XM : public MasterListDialog {
    Q_OBJECT
public:
    explicit TFormGZ_XM(QWidget *parent = nullptr);
    SalaryItemList *items() const { return m_items; }

private:
    SalaryItemList *m_items;
};
