#pragma once
// "会员卡号输入": identifies a member by card at the counter and in the sales windows. The card is
// read or typed, checked (it exists, is valid today and in use) and its member's account shown;
// from here a card is issued, the stored value recharged, points redeemed, and the accepted
// card's password changed or cleared.
#include "core/Pickers.h"
#include "members/MemberWindows.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFormInputCard : public QDialog {
    Q_OBJECT
public:
    explicit TFormInputCard(QWidget *parent = nullptr);

    // The member and card accepted (both empty until a member is shown).
    MemberCardChoice choice() const { return {m_acceptedMember, m_acceptedCard}; }

    QLineEdit *cardEdit() const { return Edit_Card; }
    QLineEdit *memberCodeEdit() const { return Edit_BM; }
    QLineEdit *memberNameEdit() const { return Edit_MC; }
    QLineEdit *amountEdit(const QString &field) const;
    QLineEdit *passwordEdit(int box) const; // 0 old, 1 new, 2 verification
    QPushButton *button(const QString &objectName) const;

    // 读卡: the reader's text into the card box and checked (the card clock gives the member).
    void readCard();
    // The card box's text checked, when the operator changed it since the last check.
    void checkCard();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *addButton(const char *name, const QString &text);
    void cardTextEdited();
    void loadMember();
    void clearMember();
    void refuseCard(const QString &message);
    void openForMember(const PickerKey<Confirmed, MemberWindowQuery> &window, const QString &right, bool reload);
    void changePassword();
    void clearPassword();
    QString passwordCard() const;

    QString m_acceptedMember;
    QString m_acceptedCard;
    QString m_storedPassword;
    bool m_unchecked = false;
    bool m_shownOnce = false;

    QLineEdit *Edit_Card = nullptr;
    QLineEdit *Edit_BM = nullptr;
    QLineEdit *Edit_MC = nullptr;
    QList<QLineEdit *> m_amounts;
    QLineEdit *m_passwords[3] = {};
};
