#pragma once
// 帐套启用状态设置: switches the account set between its opening set-up and regular bookkeeping.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TFormZT_QY : public QDialog {
    Q_OBJECT
public:
    explicit TFormZT_QY(QWidget *parent = nullptr);

    void SetState();
    void BitBtn1Click(); // 帐套启用 / 帐套取消启用

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *Edit_Year = nullptr;      // 启用年度：
    QLineEdit *Edit_FirstMonth = nullptr; // 启用月份：
    QLineEdit *Edit_CurrentMonth = nullptr; // 当前月份：
    QLabel *Label_State = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;      // 退出(&E)

private:
    QWidget *buildPanel();
    QWidget *buildPage(const QString &note);
    void showPeriod();

    QWidget *m_panel = nullptr;
    QWidget *m_enablePage = nullptr;
    QWidget *m_cancelPage = nullptr;
    bool m_enabling = true; // what the button does
};
