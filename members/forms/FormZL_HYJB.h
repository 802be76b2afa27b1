#pragma once
// The member terms' table editors, modal dialogs of the main menu: "会员级别" (BM_HYJB), whose
// 更新 pushes each level's terms onto its members, and "充值类型" (BM_CZLX).
#include "masterdata/forms/MasterList.h"

#include <QDialog>

class MemberTermsList : public MasterList {
    Q_OBJECT
public:
    MemberTermsList(QWidget *parent, const QString &table);

protected:
    bool openNode(QTreeWidgetItem *) override { return true; }
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &code) override;
    bool saveRows() override;

private:
    void updateMembers();
    QString m_table;
};

// The dialog around one table's list; closing asks while rows are unsaved.
class MemberTermsDialog : public QDialog {
    Q_OBJECT
public:
    MemberTermsDialog(QWidget *parent, const QString &objectName, const QString &table);
    MemberTermsList *list() const { return m_list; }
    void done(int result) override;

private:
    MemberTermsList *m_list;
};

class TFormZL_HYJB : public MemberTermsDialog {
    Q_OBJECT
public:
    explicit TFormZL_HYJB(QWidget *parent = nullptr);
};

class TFormZL_CZLX : public MemberTermsDialog {
    Q_OBJECT
public:
    explicit TFormZL_CZLX(QWidget *parent = nullptr);
};
