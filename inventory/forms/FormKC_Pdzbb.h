#pragma once
// The stocktake preparation sheet (TFormKC_Pdzbb, "登记盘点准备表"): the counted goods of one
// warehouse, scanned into the barcode box, typed into the grid, picked, or read from a counting
// device's workbook, kept until the sheet is saved. Modal, opened by the count sheet; the rules
// are inventory/Stocktaking.h.
#include "inventory/Stocktaking.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

class TFormKC_Pdzbb : public QDialog {
    Q_OBJECT
public:
    static TFormKC_Pdzbb *CreateForWarehouse(QWidget *owner, const QString &warehouseName, const QString &warehouse,
                                             const QString &deptName, const QString &stockDept);

    // Looks the text up and puts the goods on the sheet as the mode says.
    void FillSheetGoods(const QString &text, SheetGoodsMode mode);
    void Edit_CodebarKeyPress(); // Enter in the barcode box
    void tbSaveClick();
    void tbImportClick();
    void BitBtn1Click(); // 清空盘点准备表
    void BitBtn2Click(); // 导入盘点机数据
    void BitBtn3Click(); // 查看漏盘商品

    QToolButton *tbSave = nullptr, *tbImport = nullptr, *tbDC = nullptr, *tbPrint = nullptr, *tbHotKey = nullptr,
                *tbExit = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    QLineEdit *Edit_Codebar = nullptr, *Edit_SL = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr;
    db::Dataset SQL_ZB, SQL_SP;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    TFormKC_Pdzbb(QWidget *owner, const QString &warehouse, const QString &stockDept);
    void buildControls();
    QWidget *buildEntryStrip();
    void connectControls();
    bool runHotKey(const QKeyEvent &key);
    void focusGoodsColumn();
    void chooseGoods();
    void Edit_SLEnter();
    bool Edit_SLExit(); // false when the box keeps the focus

    const QString m_warehouse;
    const QString m_stockDept;
    double m_enteredQuantity = 0; // the quantity box's value when it was entered
};
