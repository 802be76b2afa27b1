#pragma once
// The repair registration window (TFormSH_InputWXD, "维修登记"), modal: a new order at the counter,
// or the order of a number (read-only once it has left "待维修"). The rules are sales/RepairOrders.h.
#include "platform/db/Dataset.h"
#include "platform/report/ReportEngine.h"

#include <QDialog>
#include <QList>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
struct PhraseMember;

class TFormSH_InputWXD : public QDialog {
    Q_OBJECT
public:
    // A new order under a fresh number.
    explicit TFormSH_InputWXD(QWidget *owner);
    // The order of that number (the board's double click).
    static TFormSH_InputWXD *CreateForOrder(QWidget *owner, const QString &id);

    // Save with its after-save steps ("保存(&S)"); false when nothing was stored.
    bool btSaveClick();
    void btDeleteClick();
    void btPrintClick();

    QLineEdit *Edit_ID = nullptr;
    QDateTimeEdit *DateTimePicker1 = nullptr;
    QComboBox *ComboBox_BM = nullptr;
    QLineEdit *Edit_DWBM = nullptr, *Edit_DWMC = nullptr, *Edit_LXDH = nullptr, *Edit_DWDZ = nullptr;
    QLineEdit *Edit_KHSM = nullptr, *Edit_SPBM = nullptr, *Edit_SPMC = nullptr;
    QLineEdit *Edit_SX[4] = {};
    QLineEdit *Edit_SPSL = nullptr, *Edit_JLDW = nullptr, *Edit_GMRQ = nullptr, *Edit_BXQZ = nullptr;
    QLineEdit *Edit_GZMS = nullptr, *Edit_BZ = nullptr;
    QCheckBox *CheckBox_BXQN = nullptr;
    QPushButton *btDW = nullptr, *btKHSM = nullptr, *btSP = nullptr, *btJLDW = nullptr, *btGZMS = nullptr;
    QPushButton *btSave = nullptr, *btDelete = nullptr, *btPrint = nullptr, *btExit = nullptr;
    QCheckBox *CheckBox1 = nullptr; // 打印维修单
    QCheckBox *CheckBox2 = nullptr; // 继续登记

    db::Dataset SQL_ZB, SQL_MX, SQL_BM;

    // Closing without a save asks when the editable order holds unsaved changes; the two check
    // boxes are kept either way.
    void done(int result) override;

private:
    TFormSH_InputWXD(QWidget *owner, const QString &id);
    void buildControls();
    QWidget *buildHeader();
    void connectControls();
    void connectPhrase(QLineEdit *box, QPushButton *button, const PhraseMember &member);
    void showNumber(const QString &id);
    void loadNumber();
    void showOrder();
    void showEditState();
    bool save();
    void writeField(const QString &field, const QVariant &value);
    void takePhrase(QLineEdit *box, const PhraseMember &member, const QString &typed);
    void customerEntered(const QString &code, bool typed);
    void itemEntered(const QString &code, bool typed);
    QLineEdit *boxOf(const QString &field) const;

    QList<std::pair<QLineEdit *, QString>> m_boxes; // each box and its header field
    report::ReportEngine frReport1;
    bool m_isNew = false;
    bool m_editable = false;
};

// The repair order on its template "WXD" (preview or print, then "打印完成！"): the header's row and
// lines, the amount YJS, the title "维修单". The board prints one order the same way.
void PrintRepairOrder(QWidget *window, report::ReportEngine &engine, db::Dataset &header, db::Dataset &lines);
