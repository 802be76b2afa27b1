#pragma once
// "员工资料": the employees of the department chosen in the operator's departments tree, with
// their operator accounts: login name, print-format choice, the rights editor (权限), the
// fingerprint (指纹) and, for the administrator, the password (密码).
#include "masterdata/OrganisationRules.h"
#include "masterdata/forms/MasterList.h"

#include <QHash>

class QLineEdit;

class TFormZL_YG : public MasterList {
    Q_OBJECT
public:
    explicit TFormZL_YG(QWidget *parent = nullptr);
    QLineEdit *filterBox() const { return Edit_FilterContent; }
    QString currentDepartment() const { return m_dept; }

protected:
    bool openNode(QTreeWidgetItem *node) override;
    bool expandNode(QTreeWidgetItem *node) override;
    bool insertRefused(QTreeWidgetItem *node) override;
    void setNewRowDefaults(const QString &proposal) override;
    bool deleteRefused(const QString &) override { return false; }
    bool saveRows() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void prepareFields();
    void applyLayout();
    bool currentRowSaved();
    void editRights();
    void enrolFingerprint();
    void setPassword();
    void editLayout();

    QLineEdit *Edit_FilterContent = nullptr;
    QString m_dept = QStringLiteral("%");
    QHash<QString, QString> m_positionCodes; // enabled positions: name -> code
};
