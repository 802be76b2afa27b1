#pragma once
// "帐套切换(断网重连)": moves the running program to another account set (or reconnects the same
// one). The operator is checked on a connection of its own to the chosen set; only once he is
// accepted does the program's connection move there with the login state. Anything short of
// that leaves the program on its set as it was.
#include "core/Login.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormChangeZT : public QDialog {
    Q_OBJECT
public:
    explicit TFormChangeZT(QWidget *parent = nullptr);
    ~TFormChangeZT() override;

    // What the caller does afterwards: 0 nothing changed, 1 the program's connection is lost (the
    // set the setup window left could not be restored) and the caller closes its window, 2 switched.
    enum { NothingChanged = 0, ConnectionLost = 1, Switched = 2 };
    int SwitchResult = NothingChanged;
    int FailedAttempts = 0;

    QComboBox *ComboBox_ZT = nullptr;
    QLineEdit *Edit_LoginName = nullptr;
    QLineEdit *Edit_Password = nullptr;
    QLabel *lbMsg = nullptr;
    QPushButton *btLogin = nullptr;
    QPushButton *btExit = nullptr;
    QPushButton *btAccount = nullptr;

    // Ends the program after the fourth wrong password of one showing.
    static inline std::function<void()> EndProgram;

    void done(int result) override;

private:
    void ShowZT();
    bool ConnectDB();
    void btLoginClick();
    void btAccountClick();
    bool moveProgramConnection(const AccountSetRow &row);

    QList<AccountSetRow> m_sets;
    std::unique_ptr<db::Connection> m_candidate; // the chosen set, until the operator is accepted
    db::ConnectionParams m_programParams;        // the program's set when the dialog opened
    bool m_setupOpened = false;
};

// The dialog's outcome for the main menu: shown modally, SwitchResult returned.
int RunAccountSetSwitch(QWidget *owner);
