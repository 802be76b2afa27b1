/*
 * Shows the modal list from which one held sale is picked. The constructor builds the toolbar, the
 * condition boxes and the grid, then loads SQL_TD once; pressing 汇总 reads it again under the
 * conditions shown, while typing a filter just resets the filter on that dataset. The toolbar
 * button, a double click and Enter all end in tbChoiceClick(), which keeps the current row's ID
 * and accepts. RunHeldSales() owns the window for one run and passes the ID on.
 */
#include "checkout/forms/FormXS_TD.h"

#include "checkout/HeldSales.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Periods.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Names the window and also keys the grid layout: ShowDisplayStyle and ApplyGridLayout get the
// same string, so changing it for one of them alone would part the edited layout from the applied
// one.
const QString LayoutName = QStringLiteral("FormXS_TD");

// field is decoded as Latin-1 and title as UTF-8 in setupGrid(), so Chinese text belongs in title
// alone.
struct ListColumn {
    const char *field;
    const char *title;
    int width;
};

const ListColumn ListColumns[] = {
    {"RQ", "单据日期", 140}, {"ID", "单据编号", 150}, {"ZY", "摘要", 160},   {"DWMC", "客户", 120},
    {"ZSL", "总数量", 70},   {"ZJE", "总金额", 80},   {"ZSE", "总税额", 70}, {"ZHJ", "总合计", 80},
    {"ZZK", "总折扣", 70},   {"BMMC", "部门", 90},    {"JBRMC", "经办人", 80}, {"BZ", "备注", 120},
};

} // namespace

TFormXS_TD::TFormXS_TD(QWidget *parent) : QDialog(parent), SQL_TD(&FormDM->MainConnection)
{
    setObjectName(LayoutName);
    setWindowTitle(QStringLiteral("提单(操作员：") + CurrentOperatorName + QLatin1Char(')'));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(createConditions());
    setupGrid();
    layout->addWidget(DBGridEh1, 1);
    resize(980, 520);
    // Must follow the creation of the boxes and the grid, because the load reads both check boxes
    // and both dates and lays out DBGridEh1. If it fails, the error is shown and the window still
    // opens.
    tbHZClick();
    Edit_FilterContent->setFocus();
}

QWidget *TFormXS_TD::createToolBar()
{
    tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), this);
    tbChoice = ui::ToolButton("tbChoice", QStringLiteral("选中[&O]"), this);
    tbSZBL = ui::ToolButton("tbSZBL", QStringLiteral("表栏[&B]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    connect(tbHZ, &QToolButton::clicked, this, &TFormXS_TD::tbHZClick);
    connect(tbChoice, &QToolButton::clicked, this, &TFormXS_TD::tbChoiceClick);
    connect(tbSZBL, &QToolButton::clicked, this, [this] { ShowDisplayStyle(*DBGridEh1, LayoutName); });
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    return ui::ToolBarRow(this, {tbHZ, tbChoice, tbSZBL, tbExit});
}

QWidget *TFormXS_TD::createConditions()
{
    auto *panel = new QWidget(this);
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    const HeldSalesLimits limits = ReadHeldSalesLimits();
    CheckBox1 = new QCheckBox(QStringLiteral("仅提取当前操作员的挂单"), panel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The stored limits are set before the first load. Neither box is connected to a reload, so a
    // tick takes effect when 汇总 is pressed next.
    CheckBox1->setChecked(limits.ownOnly);
    CheckBox2 = new QCheckBox(QStringLiteral("仅提取当前操作员所在部门的挂单"), panel);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setChecked(limits.ownDept);
    DateTimePicker1 = PeriodDateBox("DateTimePicker1", panel);
    DateTimePicker2 = PeriodDateBox("DateTimePicker2", panel);
    ComboBox_sd = new QComboBox(panel);
    ComboBox_sd->setObjectName(QStringLiteral("ComboBox_sd"));
    ConnectPeriodList(ComboBox_sd, DateTimePicker1, DateTimePicker2);
    ComboBox_FilterItems = new QComboBox(panel);
    ComboBox_FilterItems->setObjectName(QStringLiteral("ComboBox_FilterItems"));
    ComboBox_FilterItems->addItems(HeldSalesFilterItems());
    Edit_FilterContent = new QLineEdit(panel);
    Edit_FilterContent->setObjectName(QStringLiteral("Edit_FilterContent"));
    Edit_FilterContent->installEventFilter(this);

    auto *limitsRow = new QHBoxLayout;
    limitsRow->addWidget(CheckBox1);
    limitsRow->addWidget(CheckBox2);
    limitsRow->addStretch();
    auto *periodRow = new QHBoxLayout;
    periodRow->addWidget(new QLabel(QStringLiteral("日期范围："), panel));
    periodRow->addWidget(DateTimePicker1);
    periodRow->addWidget(new QLabel(QStringLiteral("至"), panel));
    periodRow->addWidget(DateTimePicker2);
    periodRow->addWidget(ComboBox_sd);
    periodRow->addSpacing(16);
    periodRow->addWidget(new QLabel(QStringLiteral("过滤："), panel));
    periodRow->addWidget(ComboBox_FilterItems);
    periodRow->addWidget(Edit_FilterContent, 1);
    rows->addLayout(limitsRow);
    rows->addLayout(periodRow);
    // Clearing a non-empty text fires textChanged and so rebuilds the filter for the new field. If
    // the text is already empty, no signal comes and the filter stays as it is.
    connect(ComboBox_FilterItems, &QComboBox::currentIndexChanged, Edit_FilterContent, &QLineEdit::clear);
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, &TFormXS_TD::applyFilter);
    return panel;
}

void TFormXS_TD::setupGrid()
{
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    for (const ListColumn &column : ListColumns)
        DBGridEh1->addColumn(QString::fromLatin1(column.field), QString::fromUtf8(column.title), column.width);
    DBGridEh1->setDataset(&SQL_TD);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid shares eventFilter() so that Enter chooses the row there too; its arrow keys pass
    // through untouched.
    DBGridEh1->installEventFilter(this);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormXS_TD::tbChoiceClick);
}

// The limits come from the boxes as they stand, not from the stored ones. A failed read returns
// before formats, layout and filter are touched. RQ gets its format after ApplyFieldFormats so
// that the one with the time has the last word.
void TFormXS_TD::tbHZClick()
{
    const HeldSalesLimits limits{CheckBox1->isChecked(), CheckBox2->isChecked()};
    if (const Outcome opened = OpenHeldSales(SQL_TD, DateTimePicker1->date(), DateTimePicker2->date(), limits); !opened) {
        ui::ShowError(this, QStringLiteral("读取挂单失败！"), opened.message());
        return;
    }
    (void)ApplyFieldFormats(SQL_TD);
    (void)ApplyGridLayout(*DBGridEh1, LayoutName);
    // the time of the last save tells held sales of one day apart
    if (const int time = SQL_TD.fieldIndex(QStringLiteral("RQ")); time >= 0)
        SQL_TD.fieldInfo(time).displayFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    // Text typed earlier must also narrow the newly read rows. The cursor goes to the start
    // afterwards, because a choice takes whatever row is current.
    applyFilter();
    SQL_TD.first();
}

void TFormXS_TD::applyFilter()
{
    SQL_TD.setFilter(HeldSalesFilter(ComboBox_FilterItems->currentText(), Edit_FilterContent->text()));
}

void TFormXS_TD::tbChoiceClick()
{
    // With a closed or empty list the window still accepts, but with an empty ID. Callers
    // therefore have to test for an empty string besides a cancelled window.
    m_chosen = SQL_TD.isActive() && !SQL_TD.isEmpty() ? SQL_TD[QStringLiteral("ID")].asString() : QString();
    accept();
}

bool TFormXS_TD::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        tbChoiceClick();
        return true;
    }
    // The key press is swallowed after moving the focus: the first Down in the filter box leads to
    // the grid, and the next one moves the row.
    if (watched == Edit_FilterContent && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        DBGridEh1->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// accept() and reject() both end here, so the limits are stored after a cancel as well.
void TFormXS_TD::done(int result)
{
    WriteHeldSalesLimits({CheckBox1->isChecked(), CheckBox2->isChecked()});
    QDialog::done(result);
}

// Gives nullopt when the window was cancelled and an empty string when it was accepted without a
// row.
std::optional<QString> RunHeldSales(QWidget *parent, const NoQuery &)
{
    TFormXS_TD form(parent);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.ChosenId();
}
