#pragma once
// The front desk "前台销售": ten numbered buttons (the digit keys press them) that open every
// counter function modally, each behind its front-desk right; the status bar names the account
// set, operator and computer and the members' birthdays ahead. Closing it ends the program.
#include <QDialog>
#include <array>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;

class TFormPosMain : public QDialog {
    Q_OBJECT
public:
    explicit TFormPosMain(QWidget *parent = nullptr);
    ~TFormPosMain() override;

    // Labels and status bar afresh, and the entry log line.
    void RefreshPosInfo();
    // Runs the function of the numbered button, its right check first.
    void pressButton(int digit);

    QPushButton *button(int digit) const { return m_buttons[size_t(digit)]; }
    QString statusText(int panel) const;
    QLabel *lbCorp = nullptr;
    QLabel *lbAddr = nullptr;
    QLabel *lbTele = nullptr;
    QLabel *lbWeb = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QMenu *PopupMenu1 = nullptr;

    // The pop-up's placement (the mouse cursor), replaceable by tests.
    static inline std::function<void(QMenu *)> PopUp;

    void done(int result) override; // the close sequence, once, however the window closes

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void runFunction(int digit);
    void openShiftHandover();
    void openExchange();
    void reconnect();
    void setStatusText(int panel, const QString &text);

    std::array<QPushButton *, 10> m_buttons{};
    std::array<QLabel *, 5> m_panels{};
    bool m_closed = false;
};
