#pragma once
// "结算方式": the settlement methods with their kind and default account; a double click on the
// grid chooses the default account in the account picker.
#include "masterdata/forms/MasterList.h"

class TFormZL_JSFS : public MasterList {
    Q_OBJECT
public:
    explicit TFormZL_JSFS(QWidget *parent = nullptr);
    db::Dataset &accounts() { return m_accounts; }

    // The current method's default account chosen among the asset accounts.
    void chooseDefaultAccount();

protected:
    bool openNode(QTreeWidgetItem *) override { return true; }
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &code) override;
    bool saveRows() override;

private:
    void editLayout();

    db::Dataset m_accounts;
};
