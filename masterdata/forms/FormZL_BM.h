#pragma once
// "部门资料": the departments tree; the list shows the children of the chosen node (none for a
// section), with the types a child may have there checked at 保存.
#include "masterdata/OrganisationRules.h"
#include "masterdata/forms/MasterList.h"

class TFormZL_BM : public MasterList {
    Q_OBJECT
public:
    explicit TFormZL_BM(QWidget *parent = nullptr);
    const DepartmentNode &currentNode() const { return m_node; }

protected:
    bool openNode(QTreeWidgetItem *node) override;
    bool expandNode(QTreeWidgetItem *node) override;
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &code) override;
    bool saveRows() override;

private:
    void loadTree();
    DepartmentNode m_node;
};
