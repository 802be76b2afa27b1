#pragma once
// The repair board (TFormSH_Main, "售后维修"): a child window with the orders in repair, waiting
// for pick-up and by period, and the buttons that move an order through its states. The rules are
// sales/RepairBoard.h; the registration and parts windows are reached by their keys.
#include "platform/db/Dataset.h"
#include "platform/report/ReportEngine.h"
#include "sales/RepairBoard.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
namespace grid {
class DataGrid;
}

class TFormSH_Main : public QWidget {
    Q_OBJECT
public:
    explicit TFormSH_Main(QWidget *owner);

    // The current page's list read again (page 1 empties its filter text).
    void reload();

    QTabWidget *PageControl1 = nullptr;
    QPushButton *btAdd = nullptr, *btRefresh = nullptr, *btPrint = nullptr, *btExport = nullptr, *btFormat = nullptr,
                *btStyle = nullptr, *btExit = nullptr;
    // Page 1
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr, *RadioButton3 = nullptr;
    QComboBox *ComboBox_FCZT = nullptr;
    QComboBox *ComboBox_Field1 = nullptr;
    QLineEdit *Edit_Filter1 = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    QPushButton *btStart = nullptr, *btToFactory = nullptr, *btBack = nullptr, *btParts = nullptr, *btFinish = nullptr,
                *btCancelRepair = nullptr, *btDelete = nullptr, *btPrintOrder = nullptr, *btWXCS = nullptr;
    QLineEdit *Edit_WXCS = nullptr;
    // Page 2
    QComboBox *ComboBox_Field2 = nullptr;
    QLineEdit *Edit_Filter2 = nullptr;
    grid::DataGrid *DBGridEh2 = nullptr;
    QPushButton *btCollect = nullptr, *btCredit = nullptr, *btPrintOrder2 = nullptr, *btRedo = nullptr, *btCost2 = nullptr;
    // Page 3
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QComboBox *ComboBox_Period = nullptr, *ComboBox_BM = nullptr, *ComboBox_WXZT = nullptr, *ComboBox_FCZT3 = nullptr,
              *ComboBox_QJZT = nullptr;
    QPushButton *btQuery = nullptr;
    grid::DataGrid *DBGridEh3 = nullptr;
    QPushButton *btCost3 = nullptr, *btCancelCollect = nullptr;

    db::Dataset SQL_WX, SQL_QJ, SQL_CX, SQL_BM;

private:
    QWidget *buildRepairPage();
    QWidget *buildPickupPage();
    QWidget *buildQueryPage();
    void connectControls();
    void connectFilter(QComboBox *field, QLineEdit *text, db::Dataset &list);
    RepairPage page() const;
    db::Dataset &list();
    grid::DataGrid &grid();
    void showButtons();
    // The transition on the current row of the list, with the extra columns; the list refreshed.
    bool move(db::Dataset &rows, RepairAction action, const QVariantMap &extra = {});
    bool confirmed(RepairAction action);
    void startRepair();
    void toFactory(RepairAction action, const QString &dateWord, const char *dateField);
    void finish();
    void cancelRepair();
    void deleteOrder();
    void takeMeasures(const QString &text);
    void printOrder(db::Dataset &rows);
    void showParts(db::Dataset &rows, bool editable);
    void collectPaid();
    void collectOnCredit();
    void cancelCollection();

    report::ReportEngine frReport1;
};
