#pragma once
// The data module and the login state: the process-wide globals that say who is logged in, to
// which account set, with which rights. Set by the start-up, the login and the settings loader;
// read everywhere under these names.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/settings/IniFile.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>

class QTabBar;
class QWidget;

// The one non-visual object every window reaches: the two connections and the scratch queries.
class TFormDM : public QObject {
    Q_OBJECT
public:
    explicit TFormDM(QObject *parent = nullptr);
    ~TFormDM() override;

    db::Connection MainConnection; // the current account set's database: all business data
    db::Connection ZTConnection;   // the account-set registry "data/zt.db"

    // Scratch queries on MainConnection. SQL_1 .. SQL_4 are free for any window for a moment;
    // SQL_DM_1 and SQL_DM_2 belong to the shared routines, which close and reload them.
    db::Dataset SQL_1, SQL_2, SQL_3, SQL_4, SQL_DM_1, SQL_DM_2;

    // The shared file dialogs remember the last folder for the run.
    QString OpenDialog1(QWidget *parent, const QString &title, const QString &filter, const QString &dir = {});
    QString SaveDialog1(QWidget *parent, const QString &title, const QString &filter, const QString &fileName = {});

    void closeScratchQueries();

private:
    QString m_lastOpenDir;
    QString m_lastSaveDir;
};

inline TFormDM *FormDM = nullptr;

// --- login state -----------------------------------------------------------------------------
inline QString AppDir;                    // program folder, with a trailing separator
inline std::unique_ptr<IniFile> DefaultIni;     // "Default.ini" of the program folder
inline std::unique_ptr<IniFile> PrintFormatIni; // "PrintFormat.ini" of the program folder
inline int SoftType = 0;                  // product line 1 or 2
inline QString ProductTitle;              // brand word and product line name

inline QString CurrentAccountSet;         // MC of the connected account set
inline int CurrentDbType = 0;             // 0 embedded file, 1 server
inline int CurrentAccountSetType = 0;     // ZTType: 0 head-office set, 1 store set
inline QString CurrentDatabase;           // file path, or the server database name
inline QString DocNumberSite;             // middle part of document numbers
inline QString DocNumberStore;            // the store's part of a store set's numbers (StoreNumberPart)

inline QString CurrentLoginName;          // as typed; "admin" in any case is the administrator
inline QString CurrentPassword;           // digest (ProtectPassword) of the password typed at the last login
inline QString CurrentOperatorCode;       // BM of the employee, "000" for the administrator
inline QString CurrentOperatorId;         // ID of the employee row, empty for the administrator
inline QString CurrentOperatorName;       // MC of the employee, "管理员" for the administrator
inline QString CurrentOperatorDept;       // BMBM of the employee

inline QString MenuRights;                // comma lists of SQL-quoted items
inline QString DocRights;
inline QString DeptRights;
inline QString OtherRights;

inline QDate ServerToday;                 // the database server's date
inline QString HostName;                  // this computer's name and address
inline QString HostIp;

inline QTabBar *MainTabs = nullptr;       // the main window's tab strip
inline QWidget *MainWindow = nullptr;
inline int MainClientWidth = 0;           // the main window's client size
inline int MainClientHeight = 0;

// Vendor contact data of the installation ("Default.ini" Public, read at start-up); the point of
// sale shows the same four texts as its support contact.
inline QString VendorName;
inline QString VendorAddress;
inline QString VendorPhones;
inline QString VendorWebsite;
// The support contact: holder, address, telephone, web address.
inline QStringList SupportContact() { return {VendorName, VendorAddress, VendorPhones, VendorWebsite}; }

// Installation settings (read from "Default.ini" Public; the shipped values are the defaults).
QString AccessDbPassword();
QString DefaultAdminPassword();

bool IsAdministrator(); // the login name is "admin" in any letter case

// Writes the dataset's pending changes in one transaction of its connection; on failure nothing is
// written and the message is the reason.
Outcome SaveBatch(db::Dataset &dataset);

// Clears the account set, operator and rights of the login state (before a login, in tests).
void ResetLoginState();

// The document's summary ZY from the kind's full name in GG_PZ, without "单", plus "[text]".
void SetDocSummary(const QString &kind, db::Dataset &header, const QString &text);

// Presses the keys in order, then releases them in the same order, on the focused widget.
void SendKeys(std::initializer_list<int> keys);
