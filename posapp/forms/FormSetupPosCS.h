#pragma once
// "参数配置": the till's settings in "Default.ini" — the counter sale screen's switches, the cash
// drawer (with a test of the values shown, stored or not), the customer display, the card reader,
// the default settlement method and the input method. Closing reloads the settings, so saved
// values take effect and values only tested are dropped.
#include "platform/db/Dataset.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct CounterDevices;

// A box for one of the card reader's keys: typed hidden, never filled from the stored key, open to
// the administrator alone.
QLineEdit *CardKeyBox(const char *name, int digits, QWidget *parent);

class TFormSetupPosCS : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetupPosCS(QWidget *parent = nullptr);
    ~TFormSetupPosCS() override;

    db::Dataset SQL_JSFS; // the enabled settlement methods

    QCheckBox *CheckBox1 = nullptr; // 自动新增单号
    QCheckBox *CheckBox2 = nullptr; // 自动弹出钱箱
    QCheckBox *CheckBox3 = nullptr; // 自动打印小票
    QCheckBox *CheckBox4 = nullptr; // 相同商品自动累加
    QCheckBox *CheckBox5 = nullptr; // 营业员必选
    QComboBox *ComboBox_QX_FS = nullptr;
    QComboBox *ComboBox_QX_BTL = nullptr;
    QComboBox *ComboBox_QX_KZF = nullptr;
    QComboBox *ComboBox_GX_XH = nullptr;
    QComboBox *ComboBox_GX_DK = nullptr;
    QComboBox *ComboBox_Card_XH = nullptr;
    QComboBox *ComboBox_Card_DK = nullptr;
    QLineEdit *Edit_CardChipKey = nullptr; // Public/CardChipKey
    QLineEdit *Edit_CardRfKey = nullptr;   // Public/CardRfKey
    QComboBox *DBLookupComboboxEh_JSFS = nullptr;
    QComboBox *ComboBox_srf = nullptr;
    QLabel *st_jsfsmc = nullptr;
    QPushButton *BitBtn_Test = nullptr;
    QPushButton *BitBtn1 = nullptr; // 保存[&O]
    QPushButton *BitBtn2 = nullptr; // 退出[&E]

    void done(int result) override; // reloads the settings

private:
    QWidget *createSwitches();
    QWidget *createDrawer();
    QWidget *createDevice(const QString &title, const char *modelName, const char *portName, QComboBox *&model,
                          QComboBox *&port);
    void fillSettlements();
    void showDevices(const CounterDevices &devices);
    CounterDevices shownDevices() const;
    void showSettlementName();
    void save();
    void testDrawer();

    bool m_closed = false;
};
