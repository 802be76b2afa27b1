/*
 * Shows the loan records of one goods item in a read-only grid, with export and print. One class
 * serves both directions: the loan kind picks the title, the object name and the rows that
 * LoadLoans reads. The rows are loaded once, in the constructor, and export and print reuse that
 * same dataset until done() closes it.
 */
#include "masterdata/forms/FormKc103.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/PrintVariables.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

LoanWindow::LoanWindow(QWidget *parent, LoanKind kind, const GoodsHistoryPlace &place)
    : QDialog(parent), m_rows(&FormDM->MainConnection)
{
    const bool borrowed = kind == LoanKind::Borrowed;
    setObjectName(borrowed ? QStringLiteral("FormKc103") : QStringLiteral("FormKc104"));
    setWindowTitle((borrowed ? QStringLiteral("商品借入记录") : QStringLiteral("商品借出记录")) +
                   QStringLiteral("[部门:%1][仓库:%2][品名:%3]").arg(place.departmentName, place.warehouseName, place.goodsName));
    auto *bar = new QHBoxLayout;
    QPushButton *btExport = ui::PushButton("btDC", QStringLiteral("导出[&O]"), this);
    QPushButton *btPrint = ui::PushButton("btPrint", QStringLiteral("打印[&P]"), this);
    QPushButton *btExit = ui::PushButton("btExit", QStringLiteral("退出[&E]"), this);
    bar->addStretch(1);
    for (QPushButton *button : {btExport, btPrint, btExit})
        bar->addWidget(button);
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    resize(900, 480);

    connect(btExport, &QPushButton::clicked, this, &LoanWindow::exportRows);
    connect(btPrint, &QPushButton::clicked, this, &LoanWindow::printRows);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);

    // A failed load returns before the grid is bound, so the window still opens, but without
    // columns or rows.
    if (const Outcome loaded = LoadLoans(m_rows, kind, {place.department, place.warehouse, place.goods, {}, {}}); !loaded) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), loaded.message());
        return;
    }
    m_grid->setDataset(&m_rows);
    // The columns come from the loaded dataset, not from a fixed list, so this must follow the
    // load. A field whose visible flag is off gets no column.
    for (const QString &field : m_rows.fieldNames())
        if (m_rows.field(field).info().visible)
            m_grid->addColumn(field);
}

// Finds a button by its object name, for example "btPrint", and gives a null pointer when there is
// none.
QPushButton *LoanWindow::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

void LoanWindow::exportRows()
{
    ExportToExcel(m_rows, windowTitle(), QStringLiteral("黑体"), 18, this);
}

// Prints under the window title, so the department, warehouse and goods names appear in the
// heading. The date comes from ServerToday rather than from the local clock.
void LoanWindow::printRows()
{
    PrintGrid(windowTitle(), {}, QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")), 0, 1, 0, 9,
              m_rows, this);
}

// Closes the rows before the dialog finishes, so they cannot be exported or printed after that
// without a new window.
void LoanWindow::done(int result)
{
    m_rows.close();
    QDialog::done(result);
}
