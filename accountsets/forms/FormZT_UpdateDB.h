#pragma once
// 升级数据库(帐套升级): brings the account set of MainConnection up to the registry's dictionary
// with the built-in script made on opening, or runs a script the administrator loads.
#include "accountsets/DatabaseUpgrade.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QToolButton;

class TFormZT_UpdateDB : public QDialog {
    Q_OBJECT
public:
    explicit TFormZT_UpdateDB(QWidget *parent = nullptr);
    // The main menu's way in (the main window reloads the settings after it closes).
    static TFormZT_UpdateDB *CreateForLogin(QWidget *owner);

    void tbStartClick(); // 开始升级[&S]
    void tbOpenClick();  // 打开脚本[&O]
    void showScript(bool shown);

    QToolButton *tbStart = nullptr;
    QToolButton *tbOpen = nullptr;
    QToolButton *tbExit = nullptr;
    QCheckBox *cbShowScript = nullptr;
    QPlainTextEdit *Memo1 = nullptr;

private:
    void buildControls();
    void makeBuiltInScript();
    // The message of a finished upgrade, or the refusal.
    Result<QString> runBuiltInScript();
    Result<QString> runLoadedScript();

    Result<UpgradePlan> m_plan = Outcome::failure(QString());
    QString m_builtInScript;
    int m_memoHeight = 235;
};
