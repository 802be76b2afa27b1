#pragma once
// "固定资产分类": the asset categories, a small list edited in a modal dialog from the asset card.
#include "masterdata/forms/MasterList.h"

class AssetCategoryList : public MasterList {
    Q_OBJECT
public:
    explicit AssetCategoryList(QWidget *parent);

protected:
    bool openNode(QTreeWidgetItem *) override { return true; }
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &) override { return false; }
    bool saveRows() override;
};

class TFormFA_Type : public MasterListDialog {
    Q_OBJECT
public:
    explicit TFormFA_Type(QWidget *parent = nullptr);
    AssetCategoryList *categories() const { return m_categories; }

private:
    AssetCategoryList *m_categories;
};
