#pragma once
// "考勤管理": the sign-in terminal. An employee types the work number and signs in or out against
// a shift with the finger; absence and leave are registered without one.
#include "assets_hr/Attendance.h"

#include <QDialog>
#include <QElapsedTimer>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

class TFormKQ_Main : public QDialog {
    Q_OBJECT
public:
    explicit TFormKQ_Main(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildSignInGroup();
    QWidget *buildButtons();
    void Timer1Timer();
    void readServerClock();
    void loadShifts();
    void RB_SBClick();
    bool Edit_BMExit();
    void btSignInClick();
    bool signInRefused();
    void takeLeave(bool ticked);
    void emptyWorkNumber();

    Shifts m_shifts;
    std::optional<AttendanceEmployee> m_employee;
    QDateTime m_serverClock;  // the server's time when last read
    QElapsedTimer m_sinceRead; // the local clock since then
    QLineEdit *Edit_SJ = nullptr;
    QRadioButton *RB_SB = nullptr, *RB_XB = nullptr;
    QComboBox *DBLookupComboboxEh_BC = nullptr;
    QLineEdit *Edit_BM = nullptr, *Edit_MC = nullptr, *Edit_BZ = nullptr;
    QCheckBox *CheckBox_KG = nullptr, *CheckBox_QJ = nullptr;
    QComboBox *ComboBox_SY = nullptr;
    QToolButton *btSignIn = nullptr;
};
