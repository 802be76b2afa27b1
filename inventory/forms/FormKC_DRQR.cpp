/*
 * Lists transfers by period, department and confirmation state, shows the lines of the current
 * one, and confirms its receipt or takes the confirmation back. Reading the list leads to
 * showCurrent, which loads the lines and sets the button's caption, and so does a move to another
 * row. The button's action takes its direction from the current row's QR flag, passes the
 * document's number to ConfirmTransfer and then reads the list again. The window itself writes
 * nothing to its two datasets.
 */
#include "inventory/forms/FormKC_DRQR.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Periods.h"
#include "core/forms/DocumentControls.h"
#include "inventory/Transfers.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using document_form::ColumnDesign;

const ColumnDesign ListColumns[] = {
    {"RQ", "开单日期", true, false},   {"ID", "单据编号", true, false},   {"DCBMMC", "调出部门", true, false},
    {"DCCKMC", "调出仓库", true, false}, {"DRBMMC", "调入部门", true, false}, {"DRCKMC", "调入仓库", true, false},
    {"ZSL", "总数量", true, false},     {"ZJE", "总金额", true, false},    {"QR", "已确认", true, false},
    {"QRR", "确认人", true, false},     {"BZ", "备注", true, false},
};
const ColumnDesign LineColumns[] = {
    {"XH", "序号", true, false},    {"SPBM", "商品编码", true, false}, {"SPTM", "商品条码", true, false},
    {"SPMC", "商品名称", true, false}, {"SX01", "", true, false},       {"SX02", "", true, false},
    {"SX03", "", true, false},      {"SX04", "", false, false},       {"JLDW", "单位", true, false},
    {"SL", "数量", true, false},     {"DJ", "单价", true, false},       {"JE", "金额", true, false},
    {"JS", "整件数", true, false},   {"SS", "散装数", true, false},
};

} // namespace

TFormKC_DRQR::TFormKC_DRQR(QWidget *owner)
    : QWidget(owner), SQL_ZB(&FormDM->MainConnection), SQL_MX(&FormDM->MainConnection), SQL_BM(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormKC_DRQR"));
    setWindowTitle(QStringLiteral("调入确认"));
    // The datasets get their fields before the grids are built.
    (void)SQL_ZB.open(QStringLiteral("select * from DBD_ZB where 1=0"));
    (void)SQL_MX.open(QStringLiteral("select * from DBD_MX where 1=0"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildFilterBar());
    buildGrids();
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(DBGridEh1);
    splitter->addWidget(DBGridEh2);
    layout->addWidget(splitter, 1);

    (void)FillDeptList(SQL_BM, false, true, true);
    document_form::fillCombo(DBLookupComboboxEh_BM, SQL_BM);
    document_form::showCode(DBLookupComboboxEh_BM, AllCode);
    // The server's date is preferred; the workstation's clock is used only when no valid one is
    // known.
    const QDate today = ServerToday.isValid() ? ServerToday : QDate::currentDate();
    // The period starts as the month so far: on 17 May it runs from 1 May to 17 May.
    DateTimePicker1->setDate(QDate(today.year(), today.month(), 1));
    DateTimePicker2->setDate(today);
    ConnectPeriodList(ComboBox_sd, DateTimePicker1, DateTimePicker2);

    connect(tbHZ, &QToolButton::clicked, this, &TFormKC_DRQR::tbHZClick);
    // clicked comes from the user and not from setChecked, so preselecting rb1 does not read the
    // list before the window is ready.
    for (QRadioButton *radio : {rb1, rb2})
        connect(radio, &QRadioButton::clicked, this, &TFormKC_DRQR::tbHZClick);
    connect(sbCmd, &QToolButton::clicked, this, &TFormKC_DRQR::sbCmdClick);
    // A double click does the same as the button, including its question.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormKC_DRQR::sbCmdClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    // Keeps the lower grid and the button's caption in step with the row selected above.
    connect(&SQL_ZB, &db::Dataset::currentChanged, this, &TFormKC_DRQR::showCurrent);
    // The first reading comes last, because it needs the dates, the department box and the grids
    // set up above.
    tbHZClick();
}

QWidget *TFormKC_DRQR::buildFilterBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    DateTimePicker1 = PeriodDateBox("DateTimePicker1", bar);
    DateTimePicker2 = PeriodDateBox("DateTimePicker2", bar);
    ComboBox_sd = new QComboBox(bar);
    ComboBox_sd->setObjectName(QStringLiteral("ComboBox_sd"));
    DBLookupComboboxEh_BM = new QComboBox(bar);
    DBLookupComboboxEh_BM->setObjectName(QStringLiteral("DBLookupComboboxEh_BM"));
    // Radio buttons with the same parent exclude each other, so tbHZClick needs to ask only rb2
    // for the state wanted.
    rb1 = new QRadioButton(QStringLiteral("待确认调拨单"), bar);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb1->setChecked(true);
    rb2 = new QRadioButton(QStringLiteral("已确认调拨单"), bar);
    rb2->setObjectName(QStringLiteral("rb2"));
    tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), bar);
    sbCmd = ui::ToolButton("sbCmd", QStringLiteral("确认调入[&Q]"), bar);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), bar);
    row->addWidget(new QLabel(QStringLiteral("日期范围："), bar));
    row->addWidget(DateTimePicker1);
    row->addWidget(new QLabel(QStringLiteral("至"), bar));
    row->addWidget(DateTimePicker2);
    row->addWidget(ComboBox_sd);
    row->addWidget(new QLabel(QStringLiteral("调入部门："), bar));
    row->addWidget(DBLookupComboboxEh_BM, 1);
    row->addWidget(rb1);
    row->addWidget(rb2);
    row->addWidget(ui::ToolBarRow(bar, {tbHZ, sbCmd, tbExit}));
    return bar;
}

void TFormKC_DRQR::buildGrids()
{
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh2 = new grid::DataGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    for (grid::DataGrid *grid : {DBGridEh1, DBGridEh2})
        grid->setReadOnly(true);
    // The columns are built on the fields of the datasets, which is why the constructor opens both
    // with a condition that returns no rows.
    document_form::AddDesignedColumns(*DBGridEh1, SQL_ZB, ListColumns, {});
    DBGridEh1->setColumnKind(DBGridEh1->columnOf(QStringLiteral("QR")), grid::CellKind::CheckBox);
    document_form::AddDesignedColumns(*DBGridEh2, SQL_MX, LineColumns, {});
    for (db::Dataset *dataset : {&SQL_ZB, &SQL_MX})
        (void)ApplyFieldFormats(*dataset);
    (void)ApplyGridLayout(*DBGridEh1, {}, QStringLiteral("[ZJE]"));
    (void)ApplyGridLayout(*DBGridEh2, {}, QStringLiteral("[DJ][JE]"));
    DBGridEh2->datasetModel()->setFooter(QStringLiteral("SPBM"), db::FooterKind::Text, QStringLiteral("合  计"));
}

void TFormKC_DRQR::tbHZClick()
{
    const ui::WaitCursor wait;
    const ConfirmationFilter filter{DateTimePicker1->date(), DateTimePicker2->date(),
                                    DBLookupComboboxEh_BM->currentData().toString(), rb2->isChecked()};
    // After a failed reading the window stays usable: the error is shown, and showCurrent below
    // still adjusts to whatever the dataset now holds.
    if (const Outcome listed = OpenConfirmationList(SQL_ZB, filter); !listed)
        ui::ShowError(this, QStringLiteral("读取数据失败！"), listed.message());
    showCurrent();
}

bool TFormKC_DRQR::confirmed()
{
    // False also when the list is closed or empty, so the caption then offers confirming.
    return SQL_ZB.isActive() && !SQL_ZB.isEmpty() && SQL_ZB[QStringLiteral("QR")].asString() == QLatin1String("T");
}

void TFormKC_DRQR::showCurrent()
{
    // Without a current row the query still runs, with an empty number, so that the lines of the
    // document shown before do not stay in the grid.
    const QString id = SQL_ZB.isActive() && !SQL_ZB.isEmpty() ? SQL_ZB[QStringLiteral("ID")].asString() : QString();
    (void)SQL_MX.open(QStringLiteral("select * from DBD_MX where ID=:id order by XH"), {{QStringLiteral("id"), id}});
    sbCmd->setText(confirmed() ? QStringLiteral("取消确认[Q]") : QStringLiteral("调入确认[Q]"));
}

void TFormKC_DRQR::sbCmdClick()
{
    if (!SQL_ZB.isActive() || SQL_ZB.isEmpty())
        return;
    // The direction follows the row itself and not the radio buttons, which may have been changed
    // since the list was read.
    const bool confirming = !confirmed();
    const QString action = confirming ? ConfirmAction : UnconfirmAction;
    if (!ui::AskYesNo(this, QStringLiteral("您确信要执行[") + action + QStringLiteral("]吗?")))
        return;
    Outcome done;
    {
        // The block ends the wait cursor before a message box opens.
        const ui::WaitCursor wait;
        done = ConfirmTransfer(FormDM->MainConnection, SQL_ZB[QStringLiteral("ID")].asString(), confirming);
    }
    if (done)
        ui::ShowMsg(this, action + QStringLiteral("成功！"));
    else
        ui::ShowError(this, action + QStringLiteral("失败！"), done.message());
    // ConfirmTransfer gets only the number, not the dataset, so the list is read again to show the
    // stored state, after a failure as well.
    tbHZClick();
}
