#pragma once
// The frame of the cashier's read-only shift lists: the filter row, the tool row 汇总 导出 打印
// (打开) 退出 and the result grid. A query that fails shows its reason and leaves the grid empty.
#include "checkout/ShiftLists.h"
#include "platform/db/Dataset.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
namespace grid {
class DataGrid;
}

class ShiftListWindow : public QDialog {
    Q_OBJECT
public:
    QPushButton *tbHZ = nullptr, *tbDC = nullptr, *tbPrint = nullptr, *tbOpen = nullptr, *tbExit = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;

protected:
    // withOpen adds 打开[&D], which runs openCurrent like a double click on the grid.
    ShiftListWindow(QWidget *owner, const QString &objectName, const QString &caption, const QString &gridHint, bool withOpen);

    virtual void run() = 0;        // 汇总
    virtual void openCurrent() {}  // 打开, double click
    QHBoxLayout *filterRow() const { return m_filterRow; }
    // The list's rows (BM, MC) as the box's choices, "%" (全部) chosen.
    static void fillCodeBox(QComboBox *box, db::Dataset &list);
    // A titled group of radio buttons, the first chosen; their ids are their positions.
    QGroupBox *radioGroup(const char *name, const QString &title, const QStringList &items, QButtonGroup *&group);
    // The scope of the group 汇总类型 ("未交班单据", "今日单据").
    QGroupBox *scopeGroup(QButtonGroup *&group);
    static ShiftScope scopeOf(const QButtonGroup *group);
    // The query into rows, shown in the grid; on a failure the reason is shown and rows are closed.
    bool showQuery(db::Dataset &rows, const BoundSql &query);
    void exportRows(db::Dataset &rows);
    void printRows(db::Dataset &rows, const QString &pageHeader, bool landscape);

private:
    QHBoxLayout *m_filterRow;
};
