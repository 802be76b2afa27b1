#pragma once
// The receipt-format designer: the title, data and footer lines of a receipt format, its port,
// blank lines and paper cut, with a help panel of the variables. Opened by the print-format
// choosers and managers on a format file; saving writes the file at once.
#include <QDialog>

#include <memory>

class IniFile;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFormSetupXPFormat : public QDialog {
    Q_OBJECT
public:
    TFormSetupXPFormat(QWidget *owner, const QString &filePath);
    ~TFormSetupXPFormat() override;

    QPlainTextEdit *MemoTitle = nullptr;  // 表头区
    QPlainTextEdit *MemoData = nullptr;   // 表体区
    QPlainTextEdit *MemoFooter = nullptr; // 表尾区
    QComboBox *ComboBoxPort = nullptr;
    QLineEdit *EditBlankBefore = nullptr; // 表头空行
    QLineEdit *EditBlankAfter = nullptr;  // 表尾空行
    QCheckBox *CheckBoxCut = nullptr;     // 自动切纸
    QPlainTextEdit *MemoHelp = nullptr;
    QPushButton *btSave = nullptr;
    QPushButton *btExit = nullptr;

private:
    void createControls();
    void showFormat();
    void save();

    std::unique_ptr<IniFile> m_format;
};

// Shows the designer on the file modally (the hook of the print-format choosers).
void DesignReceiptFormat(QWidget *parent, const QString &filePath);
