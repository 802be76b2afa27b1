#pragma once
// 月末结转损益: closes the current period into the year's profit, or undoes the last close.
#include "accounting/PeriodClosing.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TFormZW_JZ : public QDialog {
    Q_OBJECT
public:
    explicit TFormZW_JZ(QWidget *parent = nullptr);

    void BitBtn1Click(); // 开始结转本期损益
    void BitBtn2Click(); // 取消上期损益结转

    QComboBox *ComboBox_PZZ = nullptr; // 凭 证 字
    QLineEdit *Edit_ZY = nullptr;      // 摘    要
    QLineEdit *Edit_ND = nullptr;      // 会计年度
    QLineEdit *Edit_YF = nullptr;      // 会计期间
    QLineEdit *Edit_RQ = nullptr;      // 结转日期
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

private:
    void buildControls();
    // The boxes from the login state's period: summary, year, month and the period's last day.
    void ShowMsg();
    // Shows the outcome of a close or an undo: its success text, the period message as it is, or
    // the failure text with the reason.
    void showResult(const Result<AccountPeriod> &result, const QString &success, const QString &failure);

    QString m_profitAccount;
};
