#pragma once
// The operation guide "操作向导(操作流程)": the ten steps a new user takes to put the program to
// work, each with its page of instructions, and the box that keeps the guide from opening at
// start (Public/ShowOperationGuide of "Default.ini").
#include <QDialog>
#include <QList>

class QCheckBox;
class QPushButton;
class QTabWidget;

// Public/ShowOperationGuide: true (also when missing) keeps the guide closed at start.
bool OperationGuideHiddenAtStart();
// At start, after the main window is shown: opens the guide unless it is hidden at start.
void ShowOperationGuideAtStart();

class TFormOperationGuide : public QDialog {
    Q_OBJECT
public:
    explicit TFormOperationGuide(QWidget *parent = nullptr);

    QList<QPushButton *> StepButtons; // "1.打开软件(开始)" .. "10.年终结转(结束)"
    QTabWidget *PageControl1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;   // "下次进入软件时不再显示<<操作向导>>窗口"
    QPushButton *btClose = nullptr;

    // Shows only the page of the step (from 1), captioned after its button.
    void showStep(int step);

protected:
    void done(int result) override; // writes the box back to the setting, then closes

private:
    QWidget *createSteps();
    void createPages();
};
