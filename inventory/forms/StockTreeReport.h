#pragma once
// The stock reports' common part on the report frame: the goods category tree on the left, whose
// choice runs the report, the warehouse box that follows the department box (the department's
// warehouses and "全部", disabled on "全部"), the title with both, and 表栏.
#include "core/forms/ReportFrame.h"
#include "inventory/StockReports.h"

class QTreeWidget;
class QTreeWidgetItem;

class StockTreeReport : public ReportFrame {
    Q_OBJECT
public:
    void tbBLClick(); // 表栏[&B]

    QTreeWidget *tv_lb = nullptr;
    QComboBox *DBLookupComboboxEh_CK = nullptr;
    QToolButton *tbBL = nullptr;
    db::Dataset SQL_CK;

protected:
    StockTreeReport(QWidget *owner, const ReportDesign &design);

    // The department, warehouse and category chosen for the run.
    StockScope scopeOf(const ReportRun &run) const;
    // "【" + department + "】" + base + "(" + warehouse + ")" of the boxes.
    QString titleOf(const QString &base, const StockScope &scope) const;

private:
    void departmentChanged();
    void categoryChosen(QTreeWidgetItem *node);

    QString m_category = QStringLiteral("%");
};
