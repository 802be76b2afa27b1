#pragma once
// The points redemption document 兑现积分单 and the member's redemption history 兑现积分历程.
#include "members/forms/MemberDocWindow.h"

#include <QDialog>

namespace grid {
class DataGrid;
}

class TFormHY_DFD : public MemberDocWindow {
    Q_OBJECT
public:
    // CreateForDoc: shows the redemption with that number (a new one when empty).
    TFormHY_DFD(QWidget *owner, const QString &number);
    static TFormHY_DFD *CreateForMember(QWidget *owner, const QString &memberCode);

    QLineEdit *DBEdit_SYJF = nullptr, *DBEdit_DXJF = nullptr;
    QComboBox *DBComboBox_DXNR = nullptr;
    QPushButton *btDXLC = nullptr;

protected:
    bool CheckKind() override;
    void ShowKind() override;
    void MemberChanged() override;
    void DepartmentChanged(const QString &dept) override;
    MemberDocument::Effects Effects() const override;

private:
    TFormHY_DFD(QWidget *owner, const QString &number, const QString &memberCode);
    void pointsTyped();
    void contentEdited(const QString &text);
    double remainingPoints();
};

// The redemption history of a member, read-only; Esc closes.
class TFormHY_Dxjf : public QDialog {
    Q_OBJECT
public:
    TFormHY_Dxjf(QWidget *owner, const QString &memberName, const QString &memberCode);

    db::Dataset rows;
    grid::DataGrid *DBGridEh1 = nullptr;
};
