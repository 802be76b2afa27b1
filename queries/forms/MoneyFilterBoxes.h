#pragma once
// The handler, maker and approver boxes of the money reports by method and by document: the
// enabled employees of the department box's department with 全部 first, reloaded and set to 全部
// whenever that box changes, also when a window sets it.
#include "platform/db/Dataset.h"

#include <QString>

class QComboBox;
class QGridLayout;
class QWidget;
struct MoneySelection;
struct ReportRun;

class MoneyEmployeeBoxes {
public:
    // The three boxes with their labels on the grid's row, from the column on, beside the
    // department box.
    MoneyEmployeeBoxes(QGridLayout *grid, int row, int column, QComboBox *dept);

    // The run's selection with the handler's code, the maker's and the approver's names, AllCode
    // where a box shows 全部.
    MoneySelection selectionOf(const ReportRun &run) const;
    // Each box of the target set to this one's choice, 全部 included.
    void copyTo(MoneyEmployeeBoxes &target) const;
    // A template variable of the boxes (经办人 制单人 审核人); report::NoValue when it is none of them.
    QString variable(const QString &name) const;

    QComboBox *DBLookupComboBox_JBR;
    QComboBox *DBLookupComboBox_ZDR;
    QComboBox *DBLookupComboBox_SHR;
    db::Dataset SQL_BM_YG;

private:
    void reload(const QString &dept);
};

// The box's choice (its data) set, 全部 when the box does not list it.
void ChooseListed(QComboBox *box, const QString &code);
