/*
 * Plugs positions into the shared master list through overrides for new-row defaults, the delete
 * check and saving, while openNode() accepts any node without doing work; the dialog class hands
 * out the list it hosts.
 */
#pragma once
// "职务资料": the positions, a small list edited in a modal dialog.
#include "masterdata/forms/MasterList.h"

class PositionList : public MasterList {
    Q_OBJECT
public:
    explicit PositionList(QWidget *parent);

protected:
    bool openNode(QTreeWidgetItem *) override { return true; }
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &code) override;
    bool saveRows() override;
};

class TFormZL_ZW : public MasterListDialog {
    Q_OBJECT
public:
    explicit TFormZL_ZW(QWidget *parent = nullptr);
    PositionList *positions() const { return m_positions; }

private:
    PositionList *m_positions;
};
