#pragma once
// Three small dialogs acting on the logged-in operator: handing the program over to another
// operator, changing one's own password, and the screen lock.
#include <QDialog>

class QLineEdit;
class QPushButton;

// "用户切换(新用户登录)": accepted once another (or the same) operator is logged in; the third
// wrong password rejects it without a message.
class TFormReLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFormReLogin(QWidget *parent = nullptr);

    QLineEdit *Edit_LoginName = nullptr;
    QLineEdit *Edit_Password = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btExit = nullptr;

private:
    void onOK();
    int m_wrongPasswords = 0;
};

// "登录密码修改". With mustChoose (the administrator still on the initial password) it is
// accepted after a change; otherwise it stays open after a change until "退出[&E]".
class TFormChangePass : public QDialog {
    Q_OBJECT
public:
    explicit TFormChangePass(QWidget *parent = nullptr, bool mustChoose = false);

    QLineEdit *Edit_Old = nullptr;
    QLineEdit *Edit_New = nullptr;
    QLineEdit *Edit_Verify = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btExit = nullptr;

private:
    void onOK();
    bool m_mustChoose = false;
};

// "屏幕锁定": closes only when the current operator's password is typed.
class TFormLockScreen : public QDialog {
    Q_OBJECT
public:
    explicit TFormLockScreen(QWidget *parent = nullptr);

    QLineEdit *Edit_Password = nullptr;
    QPushButton *btOK = nullptr;

    void reject() override {} // Esc and the window manager's close leave it locked

private:
    void onOK();
};
