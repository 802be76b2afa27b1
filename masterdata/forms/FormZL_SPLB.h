#pragma once
// "商品类别": the goods category tree; the list edits the children of the chosen node, and
// 更新 passes the listed categories' margins, commission and points rule on to their goods.
#include "masterdata/CategoryRules.h"
#include "masterdata/forms/MasterList.h"

class TFormZL_SPLB : public MasterList {
    Q_OBJECT
public:
    explicit TFormZL_SPLB(QWidget *parent = nullptr);
    const CategoryLevel &currentNode() const { return m_node; }

protected:
    bool openNode(QTreeWidgetItem *node) override;
    bool expandNode(QTreeWidgetItem *node) override;
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &code) override;
    bool saveRows() override;

private:
    void pushDefaults();
    CategoryLevel m_node;
};
