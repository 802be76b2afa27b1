#pragma once
// A modal dialog of a report's rows: the tool bar 导出[&O] 打印[&P] 退出[&E] over a read-only grid on
// ClientDataSet1. The member declares and fills the rows through showRows(); the export and the
// grid print (A4 portrait, "制表日期：" + ServerToday) take the window's caption as title.
#include "platform/Outcome.h"
#include "platform/db/Dataset.h"

#include <QDialog>
#include <functional>

class QToolButton;
class QVBoxLayout;
namespace grid { class DataGrid; }

class GridReportDialog : public QDialog {
    Q_OBJECT
public:
    void tbDCClick();
    void tbPrintClick();

    QToolButton *tbDC = nullptr, *tbPrint = nullptr, *tbExit = nullptr;
    grid::DataGrid *DBGridEh1 = nullptr;
    db::Dataset ClientDataSet1;

protected:
    // printTitleAlign: the grid print's title, 0 left, 1 centred.
    GridReportDialog(QWidget *owner, const QString &objectName, const QString &caption, int printTitleAlign);
    // The dialog's column, for what the member adds below the grid.
    QVBoxLayout *body() const { return m_body; }
    // Runs fill under the wait cursor, then shows the rows with their formats, the extra cost
    // columns hidden where costs may not be seen; the fill's outcome.
    Outcome showRows(const std::function<Outcome()> &fill, const QString &extraCostFields = {});

private:
    QVBoxLayout *m_body = nullptr;
    int m_printTitleAlign;
};
