/*
 * Shows the system log of a date range in a read-only grid, with a filter, printing, export and
 * clearing. Everything works on the one dataset SQL_ZB: reload fills it for the chosen dates, the
 * grid displays it, applyFilter sets its filter, and print and exportRows hand it on. The
 * constructor does not load anything, so printing and export do nothing until tbHZ, or a
 * successful clearing, has run reload. Changed dates likewise take effect only at the next reload.
 */
#include "core/forms/FormSystemLog.h"
#include "core/DataModule.h"
#include "core/OperationLog.h"
#include "core/ExcelExport.h"
#include "core/Numbering.h"
#include "core/Periods.h"
#include "core/PrintVariables.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Describes one log column for both the grid and the output; field must match a field name of the
// loaded dataset for its title to reach the printout.
struct LogColumn {
    QString field;
    QString title; // "上级|下级": the upper part spans the columns that share it
    int width;
};

// setupGrid and reload share this list, so the titles on screen, on paper and in the workbook stay
// the same.
const QList<LogColumn> &logColumns()
{
    static const QList<LogColumn> columns = {
        {QStringLiteral("BM"), QStringLiteral("员工|编码"), 70},
        {QStringLiteral("MC"), QStringLiteral("员工|名称"), 90},
        {QStringLiteral("LOGIN_TIME"), QStringLiteral("登录时间"), 150},
        {QStringLiteral("CONTENT"), QStringLiteral("操作内容"), 200},
        {QStringLiteral("COMPUTER_NAME"), QStringLiteral("计算机名称"), 120},
        {QStringLiteral("COMPUTER_IP"), QStringLiteral("计算机IP"), 120},
    };
    return columns;
}

QDateEdit *dateEdit(const char *name, QWidget *parent)
{
    // Both date boxes start at ServerToday, so the range begins as a single day.
    auto *edit = new QDateEdit(ServerToday, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

// The dataset is given the address of the connection in FormDM, so FormDM must exist before this
// window is made and must outlive it.
TFormSystemLog::TFormSystemLog(QWidget *parent) : QWidget(parent), SQL_ZB(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormSystemLog"));
    setWindowTitle(QStringLiteral("系统日志"));
    // Closing destroys the window, so it has to be created with new, and a pointer kept elsewhere
    // is invalid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(createConditions());
    // This creates LogGrid, so it has to come before the grid is added to the layout.
    setupGrid();
    layout->addWidget(LogGrid, 1);
}

QWidget *TFormSystemLog::createToolBar()
{
    tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbClear = ui::ToolButton("tbClear", QStringLiteral("清空[&C]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    QWidget *bar = ui::ToolBarRow(this, {tbHZ, tbPrint, tbDC, tbClear, tbExit});
    connect(tbHZ, &QToolButton::clicked, this, &TFormSystemLog::reload);
    connect(tbPrint, &QToolButton::clicked, this, &TFormSystemLog::print);
    connect(tbDC, &QToolButton::clicked, this, &TFormSystemLog::exportRows);
    connect(tbClear, &QToolButton::clicked, this, &TFormSystemLog::clearLog);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    return bar;
}

QWidget *TFormSystemLog::createConditions()
{
    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DateTimePicker1 = dateEdit("DateTimePicker1", panel);
    DateTimePicker2 = dateEdit("DateTimePicker2", panel);
    ComboBox_sd = new QComboBox(panel);
    ComboBox_sd->setObjectName(QStringLiteral("ComboBox_sd"));
    // The period list is tied to both date boxes, which therefore have to be created first.
    ConnectPeriodList(ComboBox_sd, DateTimePicker1, DateTimePicker2);
    ComboBox_FilterItems = new QComboBox(panel);
    ComboBox_FilterItems->setObjectName(QStringLiteral("ComboBox_FilterItems"));
    ComboBox_FilterItems->addItems(SystemLogFilterItems());
    Edit_FilterContent = new QLineEdit(panel);
    Edit_FilterContent->setObjectName(QStringLiteral("Edit_FilterContent"));
    row->addWidget(new QLabel(QStringLiteral("日期:"), panel));
    row->addWidget(DateTimePicker1);
    row->addWidget(new QLabel(QStringLiteral("至"), panel));
    row->addWidget(DateTimePicker2);
    row->addWidget(ComboBox_sd);
    row->addWidget(new QLabel(QStringLiteral("过滤项目:"), panel));
    row->addWidget(ComboBox_FilterItems);
    row->addWidget(new QLabel(QStringLiteral("过滤内容:"), panel));
    row->addWidget(Edit_FilterContent, 1);
    // Text typed for one item should not filter another. If there was text, clearing it emits
    // textChanged, so applyFilter runs again with the newly chosen item. The items are added
    // before this connection, so filling the list does not trigger it.
    connect(ComboBox_FilterItems, &QComboBox::currentIndexChanged, Edit_FilterContent, &QLineEdit::clear);
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, &TFormSystemLog::applyFilter);
    return panel;
}

void TFormSystemLog::setupGrid()
{
    LogGrid = new grid::DataGrid(this);
    LogGrid->setObjectName(QStringLiteral("LogGrid"));
    for (const LogColumn &column : logColumns())
        LogGrid->addColumn(column.field, column.title, column.width);
    LogGrid->setDataset(&SQL_ZB);
    LogGrid->setReadOnly(true);
    LogGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LogGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TFormSystemLog::reload()
{
    // A failed query returns before the field settings are touched, and the error text comes from
    // the dataset itself.
    if (!LoadSystemLog(SQL_ZB, DateTimePicker1->date(), DateTimePicker2->date())) {
        ui::ShowError(this, QStringLiteral("查询日志失败！"), SQL_ZB.lastError());
        return;
    }
    // The printout and the workbook take their column titles from the fields.
    for (const LogColumn &column : logColumns())
        if (const int index = SQL_ZB.fieldIndex(column.field); index >= 0)
            SQL_ZB.fieldInfo(index).displayLabel = column.title;
    // In this pattern mm is the month and nn the minutes, unlike the Qt date formats in this file,
    // where MM is the month. The index test skips the setting if the result has no such field.
    if (const int time = SQL_ZB.fieldIndex(QStringLiteral("LOGIN_TIME")); time >= 0)
        SQL_ZB.fieldInfo(time).displayFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
}

QString TFormSystemLog::outputTitle() const
{
    // Used as the heading of both the printout and the workbook: the window title, a hyphen and
    // the day from TodayYmd.
    return windowTitle() + QLatin1Char('-') + TodayYmd();
}

void TFormSystemLog::print()
{
    // The dataset is not active before the first load, so the button then does nothing, without a
    // message.
    if (!SQL_ZB.isActive() || SQL_ZB.isEmpty())
        return;
    const QString range = QStringLiteral("日期范围:") + DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd")) +
                          QStringLiteral("至") + DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString made = QStringLiteral("制表日期：") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    PrintGrid(outputTitle(), range, made, 0, 1, 0, 9, SQL_ZB, this);
}

void TFormSystemLog::exportRows()
{
    if (SQL_ZB.isActive() && !SQL_ZB.isEmpty())
        ExportToExcel(SQL_ZB, outputTitle(), QStringLiteral("黑体"), 18, this);
}

void TFormSystemLog::applyFilter()
{
    // Runs on every change of the text, so the filter follows the typing and needs no button.
    SQL_ZB.setFilter(SystemLogFilter(ComboBox_FilterItems->currentText(), Edit_FilterContent->text()));
}

void TFormSystemLog::clearLog()
{
    // The button is enabled for everyone, so the right is checked here, before the question, and
    // other users never get as far as the confirmation.
    if (!IsAdministrator()) {
        ui::ShowMsg(this, QStringLiteral("只有系统管理员才能清空日志！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("您确信要清空日志吗?\n\n日志被清空后将不能再恢复！")))
        return;
    // The deletion runs on the main connection and not through SQL_ZB, so the error is read from
    // the connection.
    if (!ClearSystemLog(FormDM->MainConnection)) {
        ui::ShowError(this, QStringLiteral("清空日志失败！"), FormDM->MainConnection.lastError());
        return;
    }
    // SQL_ZB still holds the rows read before the clearing; loading again brings the grid in line
    // with the table.
    reload();
}

void TFormSystemLog::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget does not close on Escape as a QDialog does. The return keeps the key from
    // the base class, which gets all other keys.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
