#pragma once
// The account-set setup window "帐套管理(配置)": the registry's account sets in a grid, the
// database page of the current set's kind, and the buttons that create, compact or tidy, and
// upgrade its database. It works on FormDM->ZTConnection and re-points MainConnection to the
// database it works on.
#include "core/Registry.h"
#include "platform/db/Dataset.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
namespace db { class DatasetModel; }

class TFormZT_Setup : public QDialog {
    Q_OBJECT
public:
    // `currentSet`: the position (from 0) of the set that is current when the window opens.
    explicit TFormZT_Setup(QWidget *parent = nullptr, int currentSet = 0);
    ~TFormZT_Setup() override;

    // Asks for the administrator's password of the chosen set (its position in the registry
    // list), then shows the window modally. False when the password was refused or not given.
    static bool Open(QWidget *parent, int chosenSet);

    // Seams for the windows this one starts; filled by the parts that provide them.
    static inline std::function<void(QWidget *)> OpenUpdateDB;                       // upgrade, on MainConnection
    static inline std::function<void(QWidget *, db::Connection &)> OpenUserManager; // server logins

    void ShowDatabase(); // the page of the current set's kind
    static QString GetComputeName();
    static QString GetIp(int which); // the host's IPv4 address 0 or 1; empty when there is none

    db::Dataset SQL_GG_ZT; // the registry list, ordered by XH

    QTableView *DBGridEh1 = nullptr;
    QToolButton *btAdd = nullptr;
    QToolButton *btDelete = nullptr;
    QLineEdit *DBEdit_ZTMC = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *tsAccess = nullptr;
    QWidget *tsSQLServer = nullptr;
    QWidget *tsHelp = nullptr;
    QLabel *lbAccessFolder = nullptr;
    QLineEdit *DBEdit_DBName1 = nullptr;
    QPushButton *spBrowse = nullptr;
    QLineEdit *DBEdit_ServerName = nullptr;
    QLineEdit *DBEdit_DBName2 = nullptr;
    QLineEdit *DBEdit_UserID = nullptr;
    QLineEdit *DBEdit_UserPass = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btUserManager = nullptr;
    QWidget *ButtonPanel = nullptr;
    QPushButton *btCreate0 = nullptr; // 创建正式数据库
    QPushButton *btCreate1 = nullptr; // 创建演示数据库
    QPushButton *btPublic = nullptr;  // compacting or tidying
    QPushButton *btUpdate = nullptr;
    QPushButton *BitBtn1 = nullptr;   // 退出

protected:
    void done(int result) override;

private:
    struct FieldEdit {
        QLineEdit *edit;
        QString field;
        bool secret; // shown in clear, stored in the protected form
    };

    void buildControls();
    QWidget *buildGrid();
    QWidget *buildAccessPage();
    QWidget *buildServerPage();
    QWidget *buildHelpPage();
    QWidget *buildButtonPanel();
    QLineEdit *bindEdit(const char *name, const QString &field, int maxLength, bool secret = false);
    void openList(int currentSet);
    void watchFields();
    void refreshEdits();
    void writeEdit(const FieldEdit &binding, const QString &text);
    void followCurrentRow();
    void applyRule(const std::function<void()> &rule);

    bool saveList();
    bool postRow();
    bool takeRow(AccountSetRow &row); // the current row as stored, after saving the list

    bool ConnectAccessDB(const AccountSetRow &row, bool open);
    bool serverFieldsFilled(const AccountSetRow &row);
    bool ConnectSQLServerDB(const AccountSetRow &row); // the set's own database
    void btAddClick();
    void btDeleteClick();
    void spBrowseClick();
    void btCreateClick(bool demo);
    void btPublicClick();
    void compactDatabase(const AccountSetRow &row);
    void clearServerLog(const AccountSetRow &row);
    void btUpdateClick();
    void btUserManagerClick();

    db::DatasetModel *m_model = nullptr;
    QList<FieldEdit> m_edits;
    int m_sizeColumns = 0;       // CM_MAX
    bool m_applyingRule = false; // a rule is walking the list: no saves, no screen updates
    bool m_saved = true;         // the outcome of the last save
};

// Lets the login dialog's button "帐套[&A]" open this window (after the password check).
void InstallAccountSetup();
