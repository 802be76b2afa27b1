#pragma once
// "往来单位类别": the category tree of one partner type at a time (the tabs); the list edits the
// children of the chosen node.
#include "masterdata/CategoryRules.h"
#include "masterdata/forms/MasterList.h"

class QTabBar;

class TFormZL_DWLB : public MasterList {
    Q_OBJECT
public:
    explicit TFormZL_DWLB(QWidget *parent = nullptr);
    QTabBar *typeTabs() const { return TC; }
    int partnerType() const { return m_type; }
    const CategoryLevel &currentNode() const { return m_node; }

protected:
    bool openNode(QTreeWidgetItem *node) override;
    bool expandNode(QTreeWidgetItem *node) override;
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &code) override;
    bool saveRows() override;
    QString listTitle() const override;

private:
    void changeType(int tab);
    QTabBar *TC;
    int m_type = 1;
    CategoryLevel m_node;
};
