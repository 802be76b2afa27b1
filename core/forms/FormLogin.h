#pragma once
// The login dialog: pick an account set, connect it, check the operator, remember the login,
// load rights and settings.
#include "core/Login.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QFrame;

class TFormLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFormLogin(QWidget *parent = nullptr, const QString &captionSuffix = {});
    ~TFormLogin() override;

    // Connects MainConnection to the chosen account set.
    bool ConnectDB();
    // (Re)fills the account-set list from the registry.
    bool ShowZT();

    QComboBox *ComboBox_ZT = nullptr;
    QComboBox *DBLookupComboboxEh_LoginName = nullptr;
    QLineEdit *Edit_Password = nullptr;
    QCheckBox *CheckBox_Password = nullptr;
    QPushButton *btLogin = nullptr;
    QPushButton *btExit = nullptr;
    QPushButton *btAccount = nullptr;
    QPushButton *btHelp = nullptr;
    QToolButton *spClearList = nullptr;
    QLabel *lbMsg = nullptr;
    QFrame *HelpPanel = nullptr;

    int wrongPasswords() const { return m_wrongPasswords; }

    // Opens the account-set setup window; filled by the part that provides it.
    static inline std::function<void(QWidget *)> OpenAccountSetup;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    void buildControls();
    void loadRememberedLogins();
    void onLoginNameChosen(int index);
    void onAccountSetChanged();
    void onLogin();
    void onExit();
    void onAccount();
    void onClearList();
    void onHelp();
    bool registryReadable() const { return m_registryOpen; }

    QString m_captionSuffix;
    QList<AccountSetRow> m_sets;
    bool m_connected = false;
    bool m_registryOpen = false;
    int m_wrongPasswords = 0;
};
