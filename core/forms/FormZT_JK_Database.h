#pragma once
// "总店数据库服务器(SQLServer)配置": the head-office server, login, password and database of this
// store, the link's TLS mode (the modes that allow a link
// without TLS marked unsafe) and its connect time-out. The password box starts empty; left empty
// it keeps the stored password.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TFormZT_JK_Database : public QDialog {
    Q_OBJECT
public:
    explicit TFormZT_JK_Database(QWidget *parent = nullptr);

    QLineEdit *Edit_server = nullptr;
    QLineEdit *Edit_user = nullptr;
    QLineEdit *Edit_password = nullptr;
    QLineEdit *Edit_dbname = nullptr;
    QComboBox *Combo_sslmode = nullptr;    // item data: the stored mode, empty for the default
    QLabel *Label_sslwarning = nullptr;    // shown while a mode that allows a clear link is chosen
    QLineEdit *Edit_sslrootcert = nullptr; // the root certificate verify-full checks against
    QSpinBox *Spin_timeout = nullptr;
    QPushButton *btSave = nullptr;
    QPushButton *btExit = nullptr;

private:
    void btSaveClick();
};
