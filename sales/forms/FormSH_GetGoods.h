#pragma once
// The repair parts window (TFormSH_GetGoods, "维修领料"), modal: the parts and charged services of
// one repair order, taken from stock on save; read-only for finished and collected orders and for
// the document opener. The rules are sales/RepairParts.h.
#include "core/Lookups.h"
#include "platform/db/Dataset.h"

#include <QDialog>

class QPushButton;
class QToolButton;
namespace grid {
class DataGrid;
}

class TFormSH_GetGoods : public QDialog {
    Q_OBJECT
public:
    // orderRow: an open WXD_ZB dataset standing on the order (its ID and BMBM are read).
    static TFormSH_GetGoods *CreateForRepair(QWidget *owner, db::Dataset &orderRow, bool editable);

    // Saves and closes; the window stays open after "保存失败！" or a line message.
    void btSaveClick();
    // The goods the text names onto the current line; typed: code or initials, else a chosen code.
    void lookupGoods(const QString &text, bool typed);

    QPushButton *btSave = nullptr, *btExit = nullptr;
    QToolButton *tbDisplayStyle = nullptr;
    QWidget *DBNavigator1 = nullptr;
    QToolButton *navInsert = nullptr, *navDelete = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;

    db::Dataset SQL_MX;

    void done(int result) override;

private:
    TFormSH_GetGoods(QWidget *owner, db::Dataset &orderRow, bool editable);
    void buildControls();
    void buildNavigator();
    void prepareLines();
    void hookFields();
    void chooseGoods();
    void warehouseEntered(const QString &code, bool typed);
    void reloadCost();
    void refreshTotals();
    void appendLine();

    QString m_orderId;
    QString m_stockDept;
    WarehouseChoice m_defaultWarehouse;
    WarehouseChoice m_lastWarehouse;
    bool m_editable = false;
    bool m_totalsOn = true;
};
