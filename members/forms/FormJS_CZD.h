#pragma once
// The recharge document 充值单: a member's stored value loaded with the bonus of the recharge
// type, approved onto the card balance and the advance received, reversed, deleted and printed.
#include "members/forms/MemberDocWindow.h"

class TFormJS_CZD : public MemberDocWindow {
    Q_OBJECT
public:
    // CreateForDoc: shows the recharge with that number (a new one when empty).
    TFormJS_CZD(QWidget *owner, const QString &number);
    // A new recharge for the member.
    static TFormJS_CZD *CreateForMember(QWidget *owner, const QString &memberCode);

    db::Dataset SQL_BM_CZLX, SQL_BM_JSFS;
    QComboBox *DBLookupComboboxEh_LX = nullptr, *DBLookupComboboxEh_JSFS = nullptr;
    QLineEdit *DBEdit_JE = nullptr, *DBEdit_ZS = nullptr;
    QPushButton *btDYPZ = nullptr;

protected:
    void NewDocument() override;
    bool CheckKind() override;
    void ShowKind() override;
    bool reversalRefused() override;
    void Posted(bool approving) override;
    double PrintAmount() override;
    bool RunKindHotKey(int action) override;
    MemberDocument::Effects Effects() const override;

private:
    TFormJS_CZD(QWidget *owner, const QString &number, const QString &memberCode);
    void typeChosen();
    void methodChosen();
    void amountTyped();
};
