#pragma once
// 数据备份: the logged-in account set into a backup file, locally or into the mounted share of the
// database server, recorded in GG_LOG_BF.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TFormZT_Backup : public QDialog {
    Q_OBJECT
public:
    explicit TFormZT_Backup(QWidget *parent = nullptr);

    void BitBtn1Click();      // 备份[&B]
    void chooseFolder();      // the picture beside the location box
    // A backup was written while the window was open.
    bool backedUp() const { return m_backedUp; }
    // The file the last backup wrote.
    QString backupPath() const { return m_path; }

    QLineEdit *Edit_FileName = nullptr;   // 备件文件名称：
    QRadioButton *RadioLocal = nullptr;
    QRadioButton *RadioRemote = nullptr;
    QLabel *LabelRemote = nullptr;
    QLineEdit *Edit_Server = nullptr;     // SQLServer服务器名称：
    QLineEdit *Edit_Share = nullptr;      // Backup 目录共享名称：
    QLineEdit *Edit_Path = nullptr;       // 备份文件存放位置：
    QToolButton *FolderPicker = nullptr;
    QCheckBox *CheckCopy = nullptr;       // 同时将备份文件复制到本机
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

    void done(int result) override;

private:
    void buildControls();
    void applyMode();
    QString targetFolder(QString *refusal) const;

    bool m_backedUp = false;
    QString m_path;
};
