#pragma once
// The console "迷你分析器": SQL of the administrator on the account database, and a calculator
// for every operator. Enter runs the input, Esc closes the window.
#include <QDialog>
#include <QWidget>

class QCheckBox;
class QPlainTextEdit;
class QToolButton;

class TFormFxq : public QWidget {
    Q_OBJECT
public:
    explicit TFormFxq(QWidget *parent = nullptr);

    void tbJSClick();     // 执行
    void tbOpenClick();   // 打开
    void tbSaveClick();   // 保存
    void tbDeleteClick(); // 删除

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void appendOutput(const QStringList &lines);
    void runStatement(const QString &sql);

    QPlainTextEdit *Memo1 = nullptr; // input
    QPlainTextEdit *Memo2 = nullptr; // output
    QCheckBox *CheckBox_AllowChange = nullptr;
    QString m_fileName;              // the text file last opened or saved
};

// The notice "公告信息" of the account set (GG_XTBL.MSG), shown to the cashiers.
class TFormMsg : public QDialog {
    Q_OBJECT
public:
    explicit TFormMsg(QWidget *parent = nullptr);

    void tbSaveClick();
    void tbClearClick();

private:
    QPlainTextEdit *Memo1 = nullptr;
};
