#pragma once
// 数据导入导出: the ticked tables to files of a folder, or back from them (added to the tables'
// rows or replacing them).
#include <QDialog>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QToolButton;
class TableTickList;

class TFormZT_InOut : public QDialog {
    Q_OBJECT
public:
    explicit TFormZT_InOut(QWidget *parent = nullptr);

    void tbStartClick(); // 开始[&K]
    void chooseFolder(); // the picture beside the folder box

    TableTickList *Tables = nullptr;
    QRadioButton *Operations[3] = {};  // 导入(添加), 导入(替换), 导出
    QRadioButton *FileTypes[3] = {};   // DBF, XLS, Dat
    QLineEdit *Edit_Path = nullptr;    // 文件存放位置：
    QToolButton *FolderPicker = nullptr;
    QPushButton *tbStart = nullptr;
    QPushButton *tbExit = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    void done(int result) override;

private:
    void buildControls();
    void runExport(const QString &folder);
    void runImport(const QString &folder, bool replace);
};
