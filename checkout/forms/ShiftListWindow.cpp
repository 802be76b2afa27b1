/*
 * Lays out the common frame of the shift lists and gives the derived windows their building
 * blocks. The constructor stacks the tool row, an empty filter row and the read-only grid. A click
 * on 汇总 goes to the derived run(), which can send its query through showQuery into a dataset it
 * owns. The same dataset then serves exportRows and printRows. The export and print buttons are
 * created here but not connected here.
 */
#include "checkout/forms/ShiftListWindow.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/ListFillers.h"
#include "core/PrintVariables.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

ShiftListWindow::ShiftListWindow(QWidget *owner, const QString &objectName, const QString &caption, const QString &gridHint,
                                 bool withOpen)
    : QDialog(owner)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    tbHZ = ui::PushButton("tbHZ", QStringLiteral("汇总[&H]"), this);
    tbDC = ui::PushButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbPrint = ui::PushButton("tbPrint", QStringLiteral("打印[&P]"), this);
    if (withOpen)
        tbOpen = ui::PushButton("tbOpen", QStringLiteral("打开[&D]"), this);
    tbExit = ui::PushButton("tbExit", QStringLiteral("退出[&E]"), this);
    // The list order is the button order on screen; without withOpen tbOpen is still null and is
    // skipped.
    for (QPushButton *button : {tbHZ, tbDC, tbPrint, tbOpen, tbExit})
        if (button)
            tools->addWidget(button);
    tools->addStretch(1);
    layout->addLayout(tools);
    m_filterRow = new QHBoxLayout;
    layout->addLayout(m_filterRow);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setToolTip(gridHint);
    layout->addWidget(DBGridEh1, 1);
    resize(900, 520);

    // run() is reached only on a click, after the derived constructor has finished, so the
    // override is the one called. The wait cursor lasts until the lambda returns.
    connect(tbHZ, &QPushButton::clicked, this, [this] {
        ui::WaitCursor wait;
        run();
    });
    if (tbOpen)
        connect(tbOpen, &QPushButton::clicked, this, [this] { openCurrent(); });
    // Connected with or without 打开; the base openCurrent does nothing, so a list without it
    // ignores the double click.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { openCurrent(); });
    connect(tbExit, &QPushButton::clicked, this, &QDialog::reject);
}

void ShiftListWindow::fillCodeBox(QComboBox *box, db::Dataset &list)
{
    for (bool more = list.first(); more; more = list.next())
        box->addItem(list[QStringLiteral("MC")].asString(), list[QStringLiteral("BM")].asString());
    // findData gives -1 when the list has no AllCode row; the first entry is chosen then.
    box->setCurrentIndex(std::max(0, box->findData(AllCode)));
}

QGroupBox *ShiftListWindow::radioGroup(const char *name, const QString &title, const QStringList &items, QButtonGroup *&group)
{
    auto *box = new QGroupBox(title, this);
    box->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(box);
    // The box owns the button group, so the caller's pointer is valid only as long as the box
    // lives.
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], box);
        button->setChecked(i == 0);
        group->addButton(button, i);
        layout->addWidget(button);
    }
    return box;
}

QGroupBox *ShiftListWindow::scopeGroup(QButtonGroup *&group)
{
    // The order matters: scopeOf reads position 1 as today's documents.
    return radioGroup("RadioGroup1", QStringLiteral("汇总类型"), {QStringLiteral("未交班单据"), QStringLiteral("今日单据")}, group);
}

ShiftScope ShiftListWindow::scopeOf(const QButtonGroup *group)
{
    return group->checkedId() == 1 ? ShiftScope::Today : ShiftScope::Open;
}

bool ShiftListWindow::showQuery(db::Dataset &rows, const BoundSql &query)
{
    if (rows.open(query.sql, query.params))
        return true;
    // The reason is copied before the close, so closing the dataset cannot change what is shown.
    const QString reason = rows.lastError();
    rows.close();
    ui::ShowError(this, QStringLiteral("读取数据失败！"), reason);
    return false;
}

void ShiftListWindow::exportRows(db::Dataset &rows)
{
    ExportToExcel(rows, windowTitle(), QStringLiteral("黑体"), 18, this);
}

void ShiftListWindow::printRows(db::Dataset &rows, const QString &pageHeader, bool landscape)
{
    PrintGrid(windowTitle(), pageHeader, QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")), 0, 1,
              landscape ? 1 : 0, 9, rows, this);
}
