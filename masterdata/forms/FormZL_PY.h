#pragma once
// "拼音首字": the initials of the characters the built-in tables do not know (GG_HZ), a small
// list edited in a modal dialog.
#include "masterdata/forms/MasterList.h"

class PinyinList : public MasterList {
    Q_OBJECT
public:
    explicit PinyinList(QWidget *parent);

protected:
    bool openNode(QTreeWidgetItem *) override { return true; }
    void setNewRowDefaults(const QString &) override {}
    bool deleteRefused(const QString &) override { return false; }
    bool saveRows() override;
};

class TFormZL_PY : public MasterListDialog {
    Q_OBJECT
public:
    explicit TFormZL_PY(QWidget *parent = nullptr);
    PinyinList *initials() const { return m_initials; }

private:
    PinyinList *m_initials;
};
