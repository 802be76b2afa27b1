#pragma once
// One goods item's approved purchase receipts ("商品采购入库记录") or sales deliveries
// ("商品销售出库记录") over a period, for a department (or the operator's departments) and a warehouse.
#include "masterdata/GoodsHistoryRules.h"
#include "platform/db/Dataset.h"
#include "platform/grid/DataGrid.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>
#include <utility>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

struct GoodsHistoryPlace {
    QString department;     // code or "%"
    QString departmentName;
    QString warehouse;      // code or "%"
    QString warehouseName;
    QString goods;
    QString goodsName;
};

// What one window of the family shows and how it reads its rows.
struct GoodsHistoryDesign {
    QString objectName;
    QString caption;       // before "[部门:…]"
    bool warehouse = true; // the caption names the warehouse
    QString listTitle;     // of the export and the print
    QString filterCaption; // the partner filter's label; it filters DWMC
    QList<std::pair<QString, QString>> columns;
    QStringList sums;      // footer sums beside "合  计" under ID; none: no footer
    bool titleSort = false;
    int printTitleAlign = 1;
    std::function<Outcome(db::Dataset &rows, const GoodsHistoryQuery &query)> load;
};

class GoodsHistoryWindow : public QDialog {
    Q_OBJECT
public:
    GoodsHistoryWindow(QWidget *parent, HistoryKind kind, const GoodsHistoryPlace &place);
    GoodsHistoryWindow(QWidget *parent, GoodsHistoryDesign design, const GoodsHistoryPlace &place);

    grid::DataGrid *grid() const { return m_grid; }
    QDateEdit *fromDate() const { return DateEdit1; }
    QDateEdit *toDate() const { return DateEdit2; }
    QLineEdit *filterBox() const { return Edit_Filter; }
    QPushButton *button(const QString &objectName) const;

    void load();        // 汇总[&H]
    void exportRows();  // 导出[&O]
    void printRows();   // 打印[&P]

private:
    void setUpColumns(); // after the first load: the columns, the footer and the operator's layout
    void applyFilter();

    GoodsHistoryDesign m_design;
    GoodsHistoryPlace m_place;
    db::Dataset m_rows;
    QComboBox *ComboBox_SD;
    QDateEdit *DateEdit1;
    QDateEdit *DateEdit2;
    QLineEdit *Edit_Filter;
    grid::DataGrid *m_grid;
};

class TFormCX_RKJL : public GoodsHistoryWindow {
    Q_OBJECT
public:
    TFormCX_RKJL(QWidget *parent, const GoodsHistoryPlace &place) : GoodsHistoryWindow(parent, HistoryKind::Purchase, place) {}
};

class TFormCX_XSJL : public GoodsHistoryWindow {
    Q_OBJECT
public:
    TFormCX_XSJL(QWidget *parent, const GoodsHistoryPlace &place) : GoodsHistoryWindow(parent, HistoryKind::Sales, place) {}
};
