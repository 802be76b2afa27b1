#pragma once
// "SQLServer数据库登录用户维护": new logins of a server account set's database, their password
// changes, and a store's login given or denied the head-office upload, on the connection the
// account-set setup window opened.
#include "platform/db/Connection.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;

class TFormUserManager : public QDialog {
    Q_OBJECT
public:
    TFormUserManager(QWidget *owner, db::Connection &connection);

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *LabeledEdit_N1 = nullptr;
    QLineEdit *LabeledEdit_P1 = nullptr;
    QLineEdit *LabeledEdit_V1 = nullptr;
    QPushButton *BitBtn11 = nullptr;
    QLineEdit *LabeledEdit_N2 = nullptr;
    QLineEdit *LabeledEdit_O = nullptr;
    QLineEdit *LabeledEdit_N = nullptr;
    QLineEdit *LabeledEdit_V2 = nullptr;
    QPushButton *BitBtn21 = nullptr;
    QLineEdit *LabeledEdit_N3 = nullptr;
    QPushButton *BitBtn31 = nullptr; // grant the store upload
    QPushButton *BitBtn32 = nullptr; // revoke it

private:
    void BitBtn11Click();
    void BitBtn21Click();
    db::Connection &m_connection;
};
