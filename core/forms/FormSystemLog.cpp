#include "core/forms/FormSystemLog.h"
#include "core/DataModule.h"
#include "core/OperationLog.h"
#include "platform/db/DatasetModel.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct GridColumn {
    const char *field;
    QString label;
    QString format = {};
};

// Two-level titles: the part before '|' spans the columns that share it.
const QList<GridColumn> &gridColumns()
{
    static const QList<GridColumn> columns = {
        {"BM", QStringLiteral("员工|编码")},
        {"MC", QStringLiteral("员工|名称")},
        {"LOGIN_TIME", QStringLiteral("登录时间"), QStringLiteral("yyyy-mm-dd hh:nn:ss")},
        {"CONTENT", QStringLiteral("操作内容")},
        {"COMPUTER_NAME", QStringLiteral("计算机名称")},
        {"COMPUTER_IP", QStringLiteral("计算机IP")},
    };
    return columns;
}

QDateEdit *dateEdit(const char *name, QWidget *parent)
{
    auto *edit = new QDateEdit(ServerToday, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

TFormSystemLog::TFormSystemLog(QWidget *parent) : QWidget(parent), SQL_ZB(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormSystemLog"));
    setWindowTitle(QStringLiteral("系统日志"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(createConditions());
    setupGrid();
    layout->addWidget(LogGrid, 1);
}

QWidget *TFormSystemLog::createToolBar()
{
    tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), this);
    tbClear = ui::ToolButton("tbClear", QStringLiteral("清空[&C]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    QWidget *bar = ui::ToolBarRow(this, {tbHZ, tbClear, tbExit});
    connect(tbHZ, &QToolButton::clicked, this, &TFormSystemLog::reload);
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
    ComboBox_FilterItems = new QComboBox(panel);
    ComboBox_FilterItems->setObjectName(QStringLiteral("ComboBox_FilterItems"));
    ComboBox_FilterItems->addItems(SystemLogFilterItems());
    Edit_FilterContent = new QLineEdit(panel);
    Edit_FilterContent->setObjectName(QStringLiteral("Edit_FilterContent"));
    row->addWidget(new QLabel(QStringLiteral("日期:"), panel));
    row->addWidget(DateTimePicker1);
    row->addWidget(new QLabel(QStringLiteral("至"), panel));
    row->addWidget(DateTimePicker2);
    row->addWidget(new QLabel(QStringLiteral("过滤项目:"), panel));
    row->addWidget(ComboBox_FilterItems);
    row->addWidget(new QLabel(QStringLiteral("过滤内容:"), panel));
    row->addWidget(Edit_FilterContent, 1);
    connect(ComboBox_FilterItems, &QComboBox::currentIndexChanged, Edit_FilterContent, &QLineEdit::clear);
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, &TFormSystemLog::applyFilter);
    return panel;
}

void TFormSystemLog::setupGrid()
{
    m_model = new db::DatasetModel(&SQL_ZB, this);
    m_model->setReadOnly(true);
    LogGrid = new QTableView(this);
    LogGrid->setObjectName(QStringLiteral("LogGrid"));
    LogGrid->setModel(m_model);
    LogGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LogGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LogGrid->horizontalHeader()->setStretchLastSection(true);
}

void TFormSystemLog::reload()
{
    if (!LoadSystemLog(SQL_ZB, DateTimePicker1->date(), DateTimePicker2->date())) {
        ui::ShowError(this, QStringLiteral("查询日志失败！"), SQL_ZB.lastError());
        return;
    }
    QStringList fields;
    for (const GridColumn &column : gridColumns()) {
        const int index = SQL_ZB.fieldIndex(QLatin1String(column.field));
        if (index < 0)
            continue;
        db::FieldInfo &info = SQL_ZB.fieldInfo(index);
        info.displayLabel = column.label;
        info.displayFormat = column.format;
        fields << info.name;
    }
    m_model->setColumns(fields);
}

void TFormSystemLog::applyFilter()
{
    SQL_ZB.setFilter(SystemLogFilter(ComboBox_FilterItems->currentText(), Edit_FilterContent->text()));
}

void TFormSystemLog::clearLog()
{
    if (!IsAdministrator()) {
        ui::ShowMsg(this, QStringLiteral("只有系统管理员才能清空日志！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (!ui::AskYesNo(this, QStringLiteral("您确信要清空日志吗?\n\n日志被清空后将不能再恢复！")))
        return;
    if (!ClearSystemLog(FormDM->MainConnection)) {
        ui::ShowError(this, QStringLiteral("清空日志失败！"), FormDM->MainConnection.lastError());
        return;
    }
    reload();
}

void TFormSystemLog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
