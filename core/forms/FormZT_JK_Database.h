#pragma once
// "总店数据库服务器(SQLServer)配置": the head-office server, login, password and database of this
// store. The password box starts empty; left empty it keeps the stored password.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TFormZT_JK_Database : public QDialog {
    Q_OBJECT
public:
    explicit TFormZT_JK_Database(QWidget *parent = nullptr);

    QLineEdit *Edit_server = nullptr;
    QLineEdit *Edit_user = nullptr;
    QLineEdit *Edit_password = nullptr;
    QLineEdit *Edit_dbname = nullptr;
    QPushButton *btSave = nullptr;
    QPushButton *btExit = nullptr;

private:
    void btSaveClick();
};
