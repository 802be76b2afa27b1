#pragma once
// "商品资料检测": runs the goods data check with a progress bar and shows its report, which it can
// print. It changes nothing.
#include <QDialog>

class QProgressBar;
class QTextEdit;
class QToolButton;

class TFormCheckError : public QDialog {
    Q_OBJECT
public:
    explicit TFormCheckError(QWidget *parent = nullptr);
    QTextEdit *report() const { return m_report; }
    QProgressBar *progress() const { return m_progress; }
    QToolButton *button(const QString &objectName) const;

    void check();  // 检验[&J]
    void print();  // 打印[&P]

private:
    QProgressBar *m_progress;
    QTextEdit *m_report;
};
