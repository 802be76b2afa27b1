/*
 * Lists vouchers by date range, word and approval state, and opens or prints them from the list.
 * Nothing is loaded until the summary button turns the condition controls into a filter and opens
 * SQL_JZPZ_ZB with it. Printing walks that list from its current row and loads each voucher into
 * SQL_ZB and SQL_MX, so the list itself is not disturbed. The print template sits in frReport1
 * from construction on and is reloaded after the format dialog.
 */
#include "accounting/forms/FormZW_JzpzQuery.h"

#include "accounting/VoucherEntry.h"
#include "core/DataModule.h"
#include "core/DocumentOpener.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/Periods.h"
#include "core/PrintFormats.h"
#include "core/Rights.h"
#include "core/WindowControls.h"
#include "core/forms/DocumentFrame.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Passed to OpenDocument as the document type as well as to printing as the title, so changing the
// wording also changes what the number button asks for.
const QString Title = QStringLiteral("记帐凭证");

struct ListColumn {
    const char *field;
    const char *title;
};
// The order here is the order of the grid's columns. buildGrid recognises ID and SH by name and
// gives them a button and a check box.
const ListColumn Columns[] = {
    {"ID", "凭证编号"}, {"RQ", "编制日期"}, {"PZZ", "凭证字"}, {"FJS", "附件数量"}, {"ZDR", "制单人"},
    {"SHR", "审核人"}, {"DJMC", "原始单据|类型"}, {"DJID", "原始单据|编号"}, {"SH", "审核"},
};

} // namespace

// buildGrid has to run before the grid is added to the layout, because it creates DBGridEh1. The
// window opens with an empty list.
TFormZW_JzpzQuery::TFormZW_JzpzQuery(QWidget *owner)
    : QWidget(owner), SQL_JZPZ_ZB(&FormDM->MainConnection), SQL_ZB(&FormDM->MainConnection), SQL_MX(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormZW_JzpzQuery"));
    setWindowTitle(QStringLiteral("凭证查询"));
    auto *layout = new QVBoxLayout(this);
    tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), this);
    tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbPrintFormat = ui::ToolButton("tbPrintFormat", QStringLiteral("格式[&G]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    layout->addWidget(ui::ToolBarRow(this, {tbHZ, tbDC, tbPrint, tbPrintFormat, tbExit}));
    layout->addWidget(buildConditions());
    buildGrid();
    layout->addWidget(DBGridEh1, 1);
    connect(tbHZ, &QToolButton::clicked, this, &TFormZW_JzpzQuery::tbHZClick);
    connect(tbDC, &QToolButton::clicked, this, &TFormZW_JzpzQuery::tbDCClick);
    connect(tbPrint, &QToolButton::clicked, this, &TFormZW_JzpzQuery::tbPrintClick);
    connect(tbPrintFormat, &QToolButton::clicked, this, &TFormZW_JzpzQuery::tbPrintFormatClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    loadPrintFormat();
    InstallEnterToTab(this);
}

QWidget *TFormZW_JzpzQuery::buildConditions()
{
    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DateTimePicker1 = PeriodDateBox("DateTimePicker1", panel);
    DateTimePicker2 = PeriodDateBox("DateTimePicker2", panel);
    ComboBox_SD = new QComboBox(panel);
    ComboBox_SD->setObjectName(QStringLiteral("ComboBox_SD"));
    // Joins the period list to the two date boxes, which therefore have to exist first.
    ConnectPeriodList(ComboBox_SD, DateTimePicker1, DateTimePicker2);
    ComboBox_PZZ = new QComboBox(panel);
    ComboBox_PZZ->setObjectName(QStringLiteral("ComboBox_PZZ"));
    ComboBox_PZZ->setEditable(true);
    ComboBox_PZZ->addItems(VoucherWords());
    // Filling a combo box selects its first entry, so the text is cleared again; otherwise the
    // first query would be limited to that voucher word.
    ComboBox_PZZ->setEditText({});
    auto *states = new QGroupBox(QStringLiteral("凭证状态"), panel);
    states->setObjectName(QStringLiteral("RadioGroup1"));
    auto *stateRow = new QHBoxLayout(states);
    const char *captions[] = {"全部", "已审核", "未审核"};
    // The positions matter: filter() reads index 1 as approved and index 2 as unapproved, and
    // takes anything else as all. Sharing one parent makes the buttons exclude each other.
    for (int i = 0; i < 3; ++i) {
        RadioState[i] = new QRadioButton(QString::fromUtf8(captions[i]), states);
        stateRow->addWidget(RadioState[i]);
    }
    RadioState[0]->setChecked(true);
    row->addWidget(new QLabel(QStringLiteral("日期范围："), panel));
    row->addWidget(DateTimePicker1);
    row->addWidget(new QLabel(QStringLiteral("至"), panel));
    row->addWidget(DateTimePicker2);
    row->addWidget(ComboBox_SD);
    row->addWidget(new QLabel(QStringLiteral("凭证字："), panel));
    row->addWidget(ComboBox_PZZ);
    row->addWidget(states);
    row->addStretch();
    return panel;
}

void TFormZW_JzpzQuery::buildGrid()
{
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击 － 打开原始单据"));
    DBGridEh1->setReadOnly(true);
    for (const ListColumn &column : Columns) {
        grid::GridColumn design;
        design.fieldName = QLatin1String(column.field);
        design.title = QString::fromUtf8(column.title);
        // The number becomes a button that opens the voucher and the approval flag a check box;
        // the remaining fields stay text.
        design.kind = design.fieldName == QLatin1String("ID") ? grid::CellKind::Button
                    : design.fieldName == QLatin1String("SH") ? grid::CellKind::CheckBox
                                                              : grid::CellKind::Text;
        DBGridEh1->addColumn(design);
    }
    DBGridEh1->setDataset(&SQL_JZPZ_ZB);
    // The column is not tested, since ID is the only button column here.
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this] {
        if (SQL_JZPZ_ZB.isActive() && !SQL_JZPZ_ZB.isEmpty())
            OpenDocument(Title, SQL_JZPZ_ZB[QStringLiteral("ID")].asString());
    });
    // The row itself names the type and number of its source document, so one handler serves every
    // kind of document.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] {
        if (SQL_JZPZ_ZB.isActive() && !SQL_JZPZ_ZB.isEmpty())
            OpenDocument(SQL_JZPZ_ZB[QStringLiteral("DJMC")].asString(), SQL_JZPZ_ZB[QStringLiteral("DJID")].asString());
    });
}

// Gathers the controls into the filter for VoucherListStatement. The voucher word is trimmed, and
// an empty maker stands for an operator who may see all vouchers.
VoucherListFilter TFormZW_JzpzQuery::filter() const
{
    const VoucherState state = RadioState[1]->isChecked() ? VoucherState::Approved
                             : RadioState[2]->isChecked() ? VoucherState::Unapproved
                                                          : VoucherState::All;
    // Without "SEE_ALL_DJ" the operator sees only own vouchers, as the entry window steps through them.
    const QString maker = OtherRightDenied(nullptr, QStringLiteral("SEE_ALL_DJ")) ? CurrentOperatorName : QString();
    return {DateTimePicker1->date(), DateTimePicker2->date(), ComboBox_PZZ->currentText().trimmed(), state, maker};
}

void TFormZW_JzpzQuery::tbHZClick()
{
    // Closed before the right is checked, so a refusal or a failed query never leaves the rows of
    // an earlier filter on screen under the new conditions.
    SQL_JZPZ_ZB.close();
    if (DocRightDenied(VoucherKind, QStringLiteral("See")))
        return;
    const VoucherListQuery query = VoucherListStatement(filter());
    if (!SQL_JZPZ_ZB.open(query.sql, query.params)) {
        // The error text is read before the dataset is closed. After the close the other buttons
        // see an inactive list and do nothing.
        ui::ShowMsg(this, SQL_JZPZ_ZB.lastError(), ui::DefaultCaption, ui::IconError);
        SQL_JZPZ_ZB.close();
        return;
    }
    // Set after each successful open, because the field it belongs to comes with the opened
    // result.
    SQL_JZPZ_ZB[QStringLiteral("RQ")].info().displayFormat = QStringLiteral("yyyy/mm/dd");
}

// Loads the voucher print format into frReport1. When the path is empty or is no report template,
// the engine keeps what it had; if that is nothing, its file name stays empty and tbPrintClick
// returns at once. m_preview is handed over here and later decides how printVoucher answers.
void TFormZW_JzpzQuery::loadPrintFormat()
{
    const QString path = GetDocPrintFormat(VoucherKind, m_preview);
    if (!path.isEmpty() && IsReportTemplate(path))
        (void)frReport1.loadFromFile(path);
}

void TFormZW_JzpzQuery::tbPrintFormatClick()
{
    SetupPrintFormat(QStringLiteral("DJ"), VoucherKind, this);
    // Read again so that a format just chosen applies to the next print without reopening the
    // window.
    loadPrintFormat();
}

// Loads one voucher into SQL_ZB and SQL_MX and prints it with its debit total. False stops the
// walk in tbPrintClick.
bool TFormZW_JzpzQuery::printVoucher(const QString &id)
{
    if (const Outcome opened = OpenVoucher(SQL_ZB, SQL_MX, id); !opened) {
        ui::ShowMsg(this, opened.message(), ui::DefaultCaption, ui::IconError);
        return false;
    }
    const bool printed = PrintThroughTemplate(frReport1, SQL_ZB, SQL_MX, SumVoucherLines(SQL_MX).debit, Title, m_preview, this);
    // In preview mode the answer is true even when nothing went to the printer, so the user can
    // still move on to the next voucher.
    return printed || m_preview;
}

// Prints from the current row to the end of the list, asking before each voucher after the first.
// With the cursor on row 3 of 5, row 3 prints without a question; answering no at row 4 steps
// back, so the cursor rests on row 3, the last one printed. When printVoucher fails the cursor
// stays on that voucher.
void TFormZW_JzpzQuery::tbPrintClick()
{
    // The format is tested first, so the right is not even checked while there is nothing to print
    // with.
    if (frReport1.fileName().isEmpty() || DocRightDenied(VoucherKind, QStringLiteral("Print")) || !SQL_JZPZ_ZB.isActive()
        || SQL_JZPZ_ZB.isEmpty())
        return;
    int printed = 0;
    // The first pass takes the current row as it is; next() moves on and ends the loop by
    // returning false after the last row.
    for (bool more = true; more; more = SQL_JZPZ_ZB.next()) {
        if (printed > 0 && !ui::AskYesNo(this, QStringLiteral("继续打印下一张凭证吗?"))) {
            SQL_JZPZ_ZB.prior();
            return;
        }
        if (!printVoucher(SQL_JZPZ_ZB[QStringLiteral("ID")].asString()))
            return;
        ++printed;
    }
    // A single voucher ends without a closing message.
    if (printed > 1)
        ui::ShowMsg(this, QStringLiteral("打印完成！"));
}

void TFormZW_JzpzQuery::tbDCClick()
{
    // Only an open list is required, so a query that found nothing is still passed to the export.
    if (SQL_JZPZ_ZB.isActive())
        (void)ExportToExcel(SQL_JZPZ_ZB, QStringLiteral("记帐凭证清单"), QStringLiteral("黑体"), 18, this);
}
