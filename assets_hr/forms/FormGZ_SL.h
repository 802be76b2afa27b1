/*
 * Declares an editable bracket list and the dialog that holds it; the list opens each node, gives
 * new rows no defaults and refuses no deletion, which leaves saveRows as the hook with work of its
 * own.
 */
#pragma once
// "个人所得税税率": the income-tax brackets the payroll's tax reads (下限 < taxable <= 上限).
#include "masterdata/forms/MasterList.h"

class TaxBracketList : public MasterList {
    Q_OBJECT
public:
    explicit TaxBracketList(QWidget *parent);

protected:
    bool openNode(QTreeWidgetItem *) override { return true; }
    void setNewRowDefaults(const QString &) override {}
    bool deleteRefused(const QString &) override { return false; }
    bool saveRows() override;
};

class TFormGZ_SL : public MasterListDialog {
    Q_OBJECT
public:
    explicit TFormGZ_SL(QWidget *parent = nullptr);
    TaxBracketList *brackets() const { return m_brackets; }

private:
    TaxBracketList *m_brackets;
};
