/*
 * Declares the shift list, which permits any deletion and gives new rows no defaults, and the
 * dialog that exposes it through shifts(); checking the rows is left to the moment of saving.
 */
#pragma once
// "基础资料－考勤班次": the attendance shifts with their start and end times.
#include "masterdata/forms/MasterList.h"

class ShiftList : public MasterList {
    Q_OBJECT
public:
    explicit ShiftList(QWidget *parent);

protected:
    bool openNode(QTreeWidgetItem *) override { return true; }
    void setNewRowDefaults(const QString &) override {}
    bool deleteRefused(const QString &) override { return false; }
    bool saveRows() override;
};

class TFormKQ_BC : public MasterListDialog {
    Q_OBJECT
public:
    explicit TFormKQ_BC(QWidget *parent = nullptr);
    ShiftList *shifts() const { return m_shifts; }

private:
    ShiftList *m_shifts;
};
