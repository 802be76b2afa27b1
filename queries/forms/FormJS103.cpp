/*
 * Shows partners with their balances page by page, filtered by partner type, debt direction and a
 * search text. Changes to the filters go through reload() and page steps through showPage(); both
 * end in LoadBalanceList(), which selects the page, sets the net texts, fills the footer and
 * updates the paging bar. SQL_ZB holds the loaded rows and serves the grid, printing and export,
 * while m_paging keeps the position between loads. From the current row the user can open the
 * analysis windows for that partner.
 */
#include "queries/forms/FormJS103.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/PrintFormats.h"
#include "core/PrintVariables.h"
#include "core/Rounding.h"
#include "core/TextFormat.h"
#include "core/WindowControls.h"
#include "masterdata/PickerRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"
#include "queries/forms/FormJS106.h"
#include "queries/forms/FormJS301.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString FormSection = QStringLiteral("FormJS103");
const QString PageSizeKey = QStringLiteral("PageSize");
const QString AmountFormat = QStringLiteral("0.00");

// Hands the widget back with its own type, so that it can be created, named and stored in one
// expression.
template <typename Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The radio buttons of a group, their ids in order from 0.
QGroupBox *radioGroup(const QString &title, QButtonGroup *&buttons, QWidget *parent,
                      const std::initializer_list<std::pair<const char *, const char *>> &choices,
                      const std::initializer_list<QRadioButton **> &targets)
{
    auto *box = new QGroupBox(title, parent);
    auto *row = new QHBoxLayout(box);
    buttons = new QButtonGroup(box);
    // The targets are walked in step with the choices, so both lists need the same length and
    // order. RB20 to RB23 get the ids 0 to 3, and such an id is later used directly as partner
    // type or cast to DebtChoice.
    auto target = targets.begin();
    int id = 0;
    for (const auto &[name, caption] : choices) {
        auto *button = named(new QRadioButton(QString::fromUtf8(caption), box), name);
        buttons->addButton(button, id++);
        row->addWidget(button);
        **target++ = button;
    }
    return box;
}

// BM and MC must stay the first two, because createGrid() freezes two columns by position.
const struct {
    const char *field;
    const char *title;
    int width;
} Columns[] = {{"BM", "编码", 80},
               {"MC", "名称", 160},
               {"DZ", "地址", 160},
               {"DH", "电话", 100},
               {"SJ", "手机", 100},
               {"YUSYE", "往来余额|预收账款", 90},
               {"YUFYE", "往来余额|预付账款", 90},
               {"YINSYE", "往来余额|应收账款", 90},
               {"YINFYE", "往来余额|应付账款", 90},
               {"HJYE", "往来余额|合计", 90},
               {"XYTS", "信用天数", 70},
               {"XYJE", "信用金额", 90}};

// A column whose cells the window may draw in red.
class RedCells : public QStyledItemDelegate {
public:
    RedCells(std::function<bool(int row)> red, QObject *parent) : QStyledItemDelegate(parent), m_red(std::move(red)) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call comes first, as it fills the option from the model and could otherwise
        // overwrite the red.
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_red(index.row()))
            option->palette.setColor(QPalette::Text, Qt::red);
    }

private:
    std::function<bool(int row)> m_red;
};

} // namespace

// Filters, grid and footer must exist before the final reload(), which reads the radio groups and
// writes to the grid's footer and the paging bar. The rights are read before the type buttons are
// enabled and before the starting type is derived from them.
TFormJS103::TFormJS103(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("FormJS103"));
    setWindowTitle(QStringLiteral("应收应付账款明细表"));
    // Closing deletes the window, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    SQL_ZB.setConnection(&FormDM->MainConnection);
    tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbPrintFormat = ui::ToolButton("tbPrintFormat", QStringLiteral("格式[&G]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::ToolBarRow(this, {tbDC, tbPrint, tbPrintFormat, tbExit}));
    layout->addWidget(createFilters());
    createGrid();
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(createFooter());
    InstallEnterToTab(this);
    connect(tbDC, &QToolButton::clicked, this, &TFormJS103::tbDCClick);
    connect(tbPrint, &QToolButton::clicked, this, &TFormJS103::tbPrintClick);
    connect(tbPrintFormat, &QToolButton::clicked, this, &TFormJS103::tbPrintFormatClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);

    m_printFile = GetReportPrintFormat(QStringLiteral("JS103"), m_preview, &frReport1);
    m_rights = OperatorPartnerTypeRights();
    RB11->setEnabled(m_rights.suppliers);
    RB12->setEnabled(m_rights.members);
    RB13->setEnabled(m_rights.members);
    // setChecked() does not raise idClicked, so these two choices load nothing by themselves; the
    // reload() below makes the one first load.
    RB20->setChecked(true);
    m_types->button(StartingPartnerType(m_rights))->setChecked(true);
    reload();
}

QWidget *TFormJS103::createFilters()
{
    auto *panel = named(new QWidget(this), "Panel1");
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(radioGroup(QStringLiteral("单位类型"), m_types, panel,
                              {{"RB10", "全部"}, {"RB11", "供货商"}, {"RB12", "经销商"}, {"RB13", "VIP会员"}, {"RB14", "普通客户"}},
                              {&RB10, &RB11, &RB12, &RB13, &RB14}));
    row->addWidget(radioGroup(QStringLiteral("欠款类型"), m_debts, panel,
                              {{"RB20", "全部"}, {"RB21", "我欠对方"}, {"RB22", "对方欠我"}, {"RB23", "互不欠款"}},
                              {&RB20, &RB21, &RB22, &RB23}));
    auto *search = new QGroupBox(QStringLiteral("过滤"), panel);
    auto *searchRow = new QHBoxLayout(search);
    ComboBox_FilterItems = named(new QComboBox(search), "ComboBox_FilterItems");
    FillPartnerSearchFields(*ComboBox_FilterItems, 0);
    Edit_FilterContent = named(new QLineEdit(search), "Edit_FilterContent");
    searchRow->addWidget(ComboBox_FilterItems);
    searchRow->addWidget(Edit_FilterContent, 1);
    row->addWidget(search, 1);
    connect(m_types, &QButtonGroup::idClicked, this, &TFormJS103::reload);
    connect(m_debts, &QButtonGroup::idClicked, this, &TFormJS103::reload);
    // Another search field empties the text, which reloads the list through textChanged. If the
    // text was already empty nothing is loaded, as there was no search to change.
    connect(ComboBox_FilterItems, &QComboBox::currentIndexChanged, Edit_FilterContent, &QLineEdit::clear);
    // Each change of the text starts a new load from page 1, not just leaving the box.
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, &TFormJS103::reload);
    return panel;
}

void TFormJS103::createGrid()
{
    DBGridEh1 = named(new grid::DataGrid(this), "DBGridEh1");
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setToolTip(QStringLiteral("双击 － 应收应付账款分析"));
    for (const auto &column : Columns)
        DBGridEh1->addColumn(QLatin1String(column.field), QString::fromUtf8(column.title), column.width);
    DBGridEh1->setFrozenColumns(2);
    DBGridEh1->setFooterVisible(true);
    DBGridEh1->setDataset(&SQL_ZB);
    // The delegate is tied to a column position, so the columns must have been added before. The
    // grid is its parent because a Qt view does not take ownership of a delegate.
    DBGridEh1->setItemDelegateForColumn(DBGridEh1->columnOf(QStringLiteral("HJYE")),
                                        new RedCells([this](int row) { return netInRed(row); }, DBGridEh1));
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TFormJS103::DBGridEh1DblClick);
}

QWidget *TFormJS103::createFooter()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("每页显示行数："), bar));
    Edit_PageSize = named(new QLineEdit(bar), "Edit_PageSize");
    Edit_PageSize->setToolTip(QStringLiteral("值为[0]时不分页"));
    Edit_PageSize->setMaximumWidth(60);
    // A missing setting or settings file gives DefaultPageSize, and a negative value becomes 0,
    // which means no paging.
    m_paging.pageSize = DefaultIni ? std::max(DefaultIni->readInteger(FormSection, PageSizeKey, DefaultPageSize), 0) : DefaultPageSize;
    Edit_PageSize->setText(QString::number(m_paging.pageSize));
    row->addWidget(Edit_PageSize);
    Panel_Page = named(new PagingBar(bar), "Panel_Page");
    row->addWidget(Panel_Page);
    row->addStretch();
    BitBtn1 = named(new QPushButton(QStringLiteral("(&1)应收账款分析"), bar), "BitBtn1");
    BitBtn2 = named(new QPushButton(QStringLiteral("(&2)应付账款分析"), bar), "BitBtn2");
    BitBtn3 = named(new QPushButton(QStringLiteral("(&3)预收账款分析"), bar), "BitBtn3");
    BitBtn4 = named(new QPushButton(QStringLiteral("(&4)预付账款分析"), bar), "BitBtn4");
    for (QPushButton *button : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        row->addWidget(button);
    connect(Edit_PageSize, &QLineEdit::editingFinished, this, &TFormJS103::Edit_PageSizeExit);
    connect(Panel_Page, &PagingBar::pageRequested, this, &TFormJS103::showPage);
    // The four buttons share one routine, and the template argument picks the dialog to open.
    connect(BitBtn1, &QPushButton::clicked, this, &TFormJS103::showAnalysis<TFormJS301>);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormJS103::showAnalysis<TFormJS302>);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormJS103::showAnalysis<TFormJS303>);
    connect(BitBtn4, &QPushButton::clicked, this, &TFormJS103::showAnalysis<TFormJS304>);
    return bar;
}

BalanceListFilter TFormJS103::filter() const
{
    // checkedId() is -1 while no button is checked. The debt choice turns that into 0; the type is
    // passed as it is, since LoadBalanceList() stops earlier on a negative one.
    return {m_types->checkedId(), DebtChoice(std::max(m_debts->checkedId(), 0)), ComboBox_FilterItems->currentText(),
            Edit_FilterContent->text(), m_rights};
}

// Goes back to page 1, because a new filter may leave fewer pages than the one on show. The footer
// then sums the loaded page alone, which spares a totals query on each keystroke.
void TFormJS103::reload()
{
    m_paging.page = 1;
    LoadBalanceList(false);
}

// Unlike reload(), asks for totals over the whole filtered list, so the footer can change on a
// page step although the filter did not.
void TFormJS103::showPage(int page)
{
    m_paging.page = page;
    LoadBalanceList(true);
}

void TFormJS103::Edit_PageSizeExit()
{
    // A negative entry such as -5 becomes 0 and so turns paging off; the box is then rewritten to
    // show the value in use.
    m_paging.pageSize = std::max(SafeStrToInt(Edit_PageSize->text().trimmed()), 0);
    Edit_PageSize->setText(QString::number(m_paging.pageSize));
    // Restarts at page 1, since the old page number means other rows under a new size.
    showPage(1);
}

// Loads the page in m_paging. fullTotals chooses between totals over the whole condition and
// totals of the loaded rows. A failure of either the select or the totals is kept in one text and
// reported at the end; if the totals fail, the rows stay on show.
void TFormJS103::LoadBalanceList(bool fullTotals)
{
    if (m_types->checkedId() < 0)
        return;
    const BalanceListFilter chosen = filter();
    // Built once and used for both the rows and the full totals, so that the two cannot drift
    // apart.
    const BalanceCondition condition = PartnerBalanceCondition(chosen);
    QString failure;
    {
        ui::WaitCursor wait;
        if (!PagedSelect(SQL_ZB, QStringLiteral("BM_WLDW"), QStringLiteral("BM"), m_paging.rowTotal, m_paging.pageCount,
                         m_paging.page, m_paging.pageSize, condition.text, BalanceListColumns, &m_paging.cursor,
                         condition.params)) {
            failure = SQL_ZB.lastError();
        } else {
            for (const char *amount : {"YUSYE", "YUFYE", "YINSYE", "YINFYE", "XYJE"})
                SQL_ZB.fieldInfo(SQL_ZB.fieldIndex(QLatin1String(amount))).displayFormat = AmountFormat;
            // Takes the same debt choice as the red marking and the footer's net sum, which have
            // to agree with the texts in the column.
            SetBalanceNetTexts(SQL_ZB, chosen.debt);
            const Result<BalanceTotals> totals =
                fullTotals ? PartnerBalanceTotals(FormDM->MainConnection, condition) : Result<BalanceTotals>(PageBalanceTotals(SQL_ZB));
            if (totals)
                showTotals(totals.value());
            else
                failure = totals.message();
        }
        Panel_Page->setVisible(m_paging.pageSize > 0);
        // Comes after PagedSelect, which works with the row total and page count held in m_paging,
        // and is done after a failed load too.
        Panel_Page->setPageInfo(m_paging);
    }
    // Reported outside the block above, so the wait cursor is gone before the message box opens.
    if (!failure.isEmpty())
        ui::ShowError(this, QStringLiteral("读取数据失败！"), failure);
}

void TFormJS103::showTotals(const BalanceTotals &totals)
{
    db::DatasetModel *footers = DBGridEh1->datasetModel();
    footers->setFooter(QStringLiteral("MC"), db::FooterKind::Text, QStringLiteral("合 计"));
    const std::pair<const char *, double> sums[] = {{"YUSYE", totals.advanceReceived},
                                                    {"YUFYE", totals.prepaid},
                                                    {"YINSYE", totals.receivable},
                                                    {"YINFYE", totals.payable},
                                                    {"HJYE", totals.netShown(DebtChoice(m_debts->checkedId()))}};
    // An amount within MoneyEpsilon of zero is written as plain 0, so a tiny negative rest from
    // adding fractions does not appear as minus zero.
    for (const auto &[field, sum] : sums)
        footers->setFooter(QLatin1String(field), db::FooterKind::Text, FormatNumber(2, false, std::abs(sum) < db::MoneyEpsilon ? 0 : sum));
}

bool TFormJS103::netInRed(int row) const
{
    // The delegate asks while the grid paints, so a closed set is answered with false before a
    // field is read. The number comes from WLYE, although the coloured column is HJYE.
    return SQL_ZB.isActive()
           && BalanceNetInBrackets(SQL_ZB.numberAt(row, SQL_ZB.fieldIndex(QStringLiteral("WLYE"))), DebtChoice(m_debts->checkedId()));
}

// Gives the current row's code and name. Use them only when the result is true: without a row they
// are left unchanged, and with an empty code they are written but refused.
bool TFormJS103::currentPartner(QString &code, QString &name)
{
    if (!SQL_ZB.isActive() || SQL_ZB.isEmpty())
        return false;
    code = SQL_ZB[QStringLiteral("BM")].asString();
    name = SQL_ZB[QStringLiteral("MC")].asString();
    return !code.isEmpty();
}

// Opens a modal analysis for the current partner and destroys the dialog when it closes. If
// CreateForPartner() returns null, nothing opens. It takes the name before the code, while
// TFormJS106::ShowForPartner takes the code first; both are strings, so the compiler would not
// notice a swap.
template <class Dialog>
void TFormJS103::showAnalysis()
{
    QString code, name;
    if (!currentPartner(code, name))
        return;
    if (const std::unique_ptr<Dialog> dialog = Dialog::CreateForPartner(this, name, code))
        dialog->exec();
}

void TFormJS103::DBGridEh1DblClick()
{
    QString code, name;
    if (currentPartner(code, name))
        (void)TFormJS106::ShowForPartner(code, name);
}

// Exports what SQL_ZB holds, which with paging on is the page loaded and not the whole filtered
// list.
void TFormJS103::tbDCClick()
{
    (void)ExportToExcel(SQL_ZB, windowTitle(), QStringLiteral("黑体"), 18, this);
}

void TFormJS103::tbPrintClick()
{
    // With no print format chosen the rows are printed as a plain grid, and the report object is
    // not used.
    if (m_printFile.isEmpty()) {
        PrintGrid(windowTitle(), {}, {}, 0, 1, 1, 9, SQL_ZB, this); // landscape A4
        return;
    }
    // The report lives as long as the window, so the datasets of an earlier print are removed
    // before SQL_ZB is added again.
    frReport1.clearDatasets();
    frReport1.setDataset(QStringLiteral("SQL_ZB"), &SQL_ZB);
    PreviewOrPrint(frReport1, m_preview, this);
}

void TFormJS103::tbPrintFormatClick()
{
    SetupPrintFormat(QStringLiteral("BB"), QStringLiteral("JS103"), this);
    // Read again because the setup may have changed the format or the preview setting, which the
    // next print takes from these members.
    m_printFile = GetReportPrintFormat(QStringLiteral("JS103"), m_preview, &frReport1);
}

void TFormJS103::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Saves the page size in use, which is already limited to 0 or more, for the next window; without
// a settings file it is not kept. A number typed but not yet taken over by Edit_PageSizeExit() is
// not saved.
void TFormJS103::closeEvent(QCloseEvent *event)
{
    if (DefaultIni)
        DefaultIni->writeInteger(FormSection, PageSizeKey, m_paging.pageSize);
    SQL_ZB.close();
    QWidget::closeEvent(event);
}
