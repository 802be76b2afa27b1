#pragma once
// "仓库资料": the operator's departments without sections; the list shows the warehouses of the
// chosen department and those below it, new ones only under a department without children.
#include "masterdata/OrganisationRules.h"
#include "masterdata/forms/MasterList.h"

class TFormZL_CK : public MasterList {
    Q_OBJECT
public:
    explicit TFormZL_CK(QWidget *parent = nullptr);
    QString currentDepartment() const { return m_dept; }

protected:
    bool openNode(QTreeWidgetItem *node) override;
    bool expandNode(QTreeWidgetItem *node) override;
    bool insertRefused(QTreeWidgetItem *node) override;
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &code) override;
    bool saveRows() override;

private:
    void chooseStorageCondition();
    QString m_dept = QStringLiteral("%");
};
