/*
 * Lists saved shift handovers and shows how one of them was settled. The list window builds its
 * filter row, runs its query at the end of construction, and keeps one dataset that each later run
 * refills. A double click passes the current row's ID to a second dialog, which reads its own
 * lines by that number. Neither window writes to the database.
 */
#include "checkout/forms/FormXS201.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Periods.h"
#include "core/WindowRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Appends to whatever columns the grid already has, so a caller must run it only once for a grid.
void addColumns(grid::DataGrid &grid, const QList<std::pair<const char *, const char *>> &columns)
{
    for (const auto &[field, title] : columns)
        grid.addColumn(QLatin1String(field), QString::fromUtf8(title));
}

} // namespace

TFormXS201::TFormXS201(QWidget *owner)
    : ShiftListWindow(owner, QStringLiteral("FormXS201"), QStringLiteral("交(接)班记录"), QStringLiteral("双击 －-查询结算情况"),
                      true),
      SQL_JBD(&FormDM->MainConnection), SQL_BM_BM(&FormDM->MainConnection)
{
    DateTimePicker1 = PeriodDateBox("DateTimePicker1", this);
    DateTimePicker2 = PeriodDateBox("DateTimePicker2", this);
    ComboBox_sd = new QComboBox(this);
    ComboBox_sd->setObjectName(QStringLiteral("ComboBox_sd"));
    ConnectPeriodList(ComboBox_sd, DateTimePicker1, DateTimePicker2);
    DBLookupComboboxEh_BM = new QComboBox(this);
    DBLookupComboboxEh_BM->setObjectName(QStringLiteral("DBLookupComboboxEh_BM"));
    // If the department query fails the box stays empty. Its current data is then an invalid
    // variant, and run() passes an empty department code to the query.
    if (FillDeptList(SQL_BM_BM, false, true, true))
        fillCodeBox(DBLookupComboboxEh_BM, SQL_BM_BM);
    QHBoxLayout *row = filterRow();
    row->addWidget(new QLabel(QStringLiteral("日期范围："), this));
    row->addWidget(DateTimePicker1);
    row->addWidget(new QLabel(QStringLiteral("至"), this));
    row->addWidget(DateTimePicker2);
    row->addWidget(ComboBox_sd);
    row->addWidget(new QLabel(QStringLiteral("部门："), this));
    row->addWidget(DBLookupComboboxEh_BM);
    row->addStretch(1);
    DBGridEh1->setFooterVisible(true);
    connect(tbDC, &QPushButton::clicked, this, [this] { exportRows(SQL_JBD); });
    connect(tbPrint, &QPushButton::clicked, this, [this] {
        printRows(SQL_JBD,
                  QStringLiteral("日期:") + DateTimePicker1->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("至")
                      + DateTimePicker2->date().toString(QStringLiteral("yyyy-MM-dd")),
                  true);
    });
    // Must stay last, because run() reads the date and department boxes and fills the grid. Called
    // from a constructor, it resolves to this class's own run().
    run();
}

void TFormXS201::run()
{
    // Taken before the query. If the first query fails the grid still has no columns, so the next
    // successful run does the one-time setup.
    const bool first = DBGridEh1->gridColumnCount() == 0;
    if (!showQuery(SQL_JBD, HandoverRecordsQuery(DateTimePicker1->date(), DateTimePicker2->date(),
                                                 DBLookupComboboxEh_BM->currentData().toString())))
        return;
    // Formats are applied after each successful query, while the dataset binding, columns and
    // layout below are set up once.
    ApplyFieldFormats(SQL_JBD);
    if (first) {
        DBGridEh1->setDataset(&SQL_JBD);
        addColumns(*DBGridEh1, {{"ID", "单据编号"}, {"SJ", "交班时间"}, {"JBR", "交班人"}, {"GBR", "接班人"},
                                {"SL1", "销售出库单|数量"}, {"XJ1", "销售出库单|收现金"}, {"SL2", "销售退货单|数量"},
                                {"XJ2", "销售退货单|退现金"}, {"SL3", "会员充值单|数量"}, {"XJ3", "会员充值单|充现金"},
                                {"CSJE", "初始现金"}, {"YYJE", "营业现金"}, {"QXJE", "现金合计"}, {"BBYE", "留存现金"},
                                {"BZ", "备注"}});
        // The columns are found by field name, so this has to come after addColumns().
        for (const char *count : {"SL1", "SL2", "SL3"})
            DBGridEh1->setColumnTitleAlignment(DBGridEh1->columnOf(QLatin1String(count)), Qt::AlignCenter);
        ApplyGridLayout(*DBGridEh1);
    }
    SetupGridFooter(*DBGridEh1, QStringLiteral("ID"), QStringLiteral("XJ1,XJ2,XJ3,YYJE"));
}

void TFormXS201::openCurrent()
{
    // The dataset is inactive until a query has succeeded, so this is tested before the rows are
    // touched.
    if (!SQL_JBD.isActive() || SQL_JBD.isEmpty())
        return;
    const QString id = SQL_JBD[QStringLiteral("ID")].asString();
    // The dialog is created here and handed straight on; no pointer to it is kept.
    if (!id.isEmpty())
        ExecAndFree(TFormXS204::CreateForDoc(this, id));
}

// Builds only the bare dialog, with a grid that has no dataset or columns. The constructor is
// private, so other classes have to go through CreateForDoc(), which loads the lines.
TFormXS204::TFormXS204(QWidget *owner) : QDialog(owner), SQL_JBD_MX(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormXS204"));
    setWindowTitle(QStringLiteral("交(接)班单结算情况"));
    auto *layout = new QVBoxLayout(this);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setReadOnly(true);
    layout->addWidget(DBGridEh1);
    resize(520, 320);
}

// Returns a window even when the lines can't be read: the error is shown, the dataset is closed
// and the grid stays unbound. The caller therefore needs no null check, but may be showing an
// empty dialog.
TFormXS204 *TFormXS204::CreateForDoc(QWidget *owner, const QString &handoverId)
{
    auto *window = new TFormXS204(owner);
    window->setWindowTitle(window->windowTitle() + QStringLiteral("  单号：") + handoverId);
    const BoundSql lines = HandoverLinesQuery(handoverId);
    if (!window->SQL_JBD_MX.open(lines.sql, lines.params)) {
        ui::ShowError(window, QStringLiteral("读取数据失败！"), window->SQL_JBD_MX.lastError());
        window->SQL_JBD_MX.close();
        return window;
    }
    ApplyFieldFormats(window->SQL_JBD_MX);
    window->DBGridEh1->setDataset(&window->SQL_JBD_MX);
    addColumns(*window->DBGridEh1, {{"BM", "结算方式|编码"}, {"MC", "结算方式|名称"}, {"SK", "收款"}, {"TK", "退款"}, {"YE", "余额"}});
    ApplyGridLayout(*window->DBGridEh1);
    return window;
}
