#pragma once
// 帐套选项: the set's options of GG_XTBL and its small tables, and this workstation's of
// "Default.ini", written together by 保存[&S].
#include "accountsets/AccountOptions.h"
#include "posapp/CounterSettings.h"

#include <QDialog>
#include <QHash>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

class TFormZT_Option : public QDialog {
    Q_OBJECT
public:
    explicit TFormZT_Option(QWidget *parent = nullptr);

    void btSaveClick();         // 保存[&S]
    void rebuildColumnsClick(); // 重新生成字段
    void testDrawerClick();     // 测试钱箱
    // A default partner typed: looked up by code or short spelling (kind "GHS" or "KH").
    void partnerTyped(const QString &kind);

    QTabWidget *PageControl1 = nullptr;
    QHash<QString, QLineEdit *> SystemBoxes;    // GG_XTBL text columns
    QHash<QString, QCheckBox *> SystemFlags;    // GG_XTBL "T"/"F" columns
    QHash<QString, QComboBox *> SystemChoices;  // GG_XTBL columns chosen from a list
    QHash<QString, QSpinBox *> PageSizeBoxes;   // PageSize1 .. PageSize7
    QLabel *SupplierName = nullptr;
    QLabel *CustomerName = nullptr;
    QPlainTextEdit *AdvertisingLine = nullptr;
    QFontComboBox *AdvertisingFont = nullptr;
    QSpinBox *AdvertisingSize = nullptr;
    QComboBox *AdvertisingColour = nullptr;
    QHash<QString, QWidget *> IniControls;      // "Section/Key" -> its control
    QLineEdit *CardChipKeyBox = nullptr;        // Public/CardChipKey, typed only, never shown
    QLineEdit *CardRfKeyBox = nullptr;          // Public/CardRfKey
    QTableWidget *DecimalsGrid = nullptr;       // GG_TB_XS
    QTableWidget *AccountsGrid = nullptr;       // GG_KM
    QTableWidget *ColumnsGrid = nullptr;        // GG_ZD
    QLabel *ColumnsNote = nullptr;              // what the user-defined columns are for
    QLineEdit *AttributeBoxes[4] = {};          // GG_SX
    QPushButton *btSave = nullptr;
    QPushButton *btExit = nullptr;
    QPushButton *btRebuild = nullptr;
    QPushButton *btTestDrawer = nullptr;

private:
    QWidget *buildGeneralPage();
    QWidget *buildCounterPage();
    QWidget *buildGridPage(QTableWidget **grid, const QStringList &titles, QPushButton *extra = nullptr);
    QWidget *buildPagingPage();
    QWidget *buildMessagesPage();
    QWidget *buildOtherPage();
    void load();
    void loadIni();
    // The workstation part; refused where the counter settings refuse (a drawer program by
    // anyone but the administrator).
    Outcome saveIni();
    CounterDevices devicesShown() const;
    QList<UserColumn> userColumnsShown() const;
    AccountOptionRows rowsShown() const;
    void applyAdvertisingLook();

    QList<UserColumn> m_columns;
};
