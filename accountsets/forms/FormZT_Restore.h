#pragma once
// 数据恢复: the backups of the log GG_LOG_BF, or any backup file, put back in place of the
// logged-in account set. The ticks of the list live in the window, not in the shared table.
#include "accountsets/Backups.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

class TFormZT_Restore : public QDialog {
    Q_OBJECT
public:
    explicit TFormZT_Restore(QWidget *parent = nullptr);

    void setAllTicks(bool ticked);  // 全选 / 全撤
    void deleteTicked();            // 删除备份日志及文件[&D]
    void browse();                  // 浏览...
    void restore();                 // 恢复[&H]
    // A restore replaced the account set's data while the window was open.
    bool restored() const { return m_restored; }

    QTableWidget *DBGridEh1 = nullptr;
    QLineEdit *Edit_File = nullptr; // 备件文件：
    QPushButton *ButtonAll = nullptr;
    QPushButton *ButtonNone = nullptr;
    QPushButton *ButtonDelete = nullptr;
    QPushButton *ButtonBrowse = nullptr;
    QPushButton *ButtonRestore = nullptr;
    QPushButton *ButtonExit = nullptr;

private:
    void buildControls();
    void reloadList();
    QList<BackupLogRow> tickedRows() const;

    QList<BackupLogRow> m_rows;
    bool m_restored = false;
};
