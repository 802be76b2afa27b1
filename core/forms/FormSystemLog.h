#pragma once
// The system log window "系统日志": the operation log of a date range, filtered on the loaded
// rows, printed or exported as listed, and the administrator's clearing of the whole log.
#include "platform/db/Dataset.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;
namespace grid { class DataGrid; }

class TFormSystemLog : public QWidget {
    Q_OBJECT
public:
    explicit TFormSystemLog(QWidget *parent = nullptr);

    db::Dataset SQL_ZB; // the loaded log rows

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *createToolBar();
    QWidget *createConditions();
    void setupGrid();
    void reload();     // 汇总
    void print();      // 打印: the loaded rows as a table
    void exportRows(); // 导出: the loaded rows as a workbook
    void clearLog();   // 清空
    QString outputTitle() const;
    void applyFilter();

    QToolButton *tbHZ = nullptr;
    QToolButton *tbPrint = nullptr;
    QToolButton *tbDC = nullptr;
    QToolButton *tbClear = nullptr;
    QToolButton *tbExit = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
    QComboBox *ComboBox_sd = nullptr; // period presets
    QComboBox *ComboBox_FilterItems = nullptr;
    QLineEdit *Edit_FilterContent = nullptr;
    grid::DataGrid *LogGrid = nullptr;
};
