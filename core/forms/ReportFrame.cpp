/*
 * Drives a report window from a ReportDesign: the constructor builds tool bar, filter panel and
 * grid, and finishSetup() then binds ClientDataSet1 and loads the print format. A query reads the
 * filters into a ReportRun, lets runAccepted() refuse it, has fillReport() fill ClientDataSet1 and
 * ranks the rows if the design has rankings. Export, print, chart and the goods picture work on
 * that dataset afterwards. The period of the last query is kept in m_period, so printed dates
 * belong to the rows shown even when the date boxes have been changed since.
 */
#include "core/forms/ReportFrame.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Paging.h"
#include "core/Periods.h"
#include "core/PrintFormats.h"
#include "core/PrintVariables.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/forms/FormCX_TJ.h"
#include "platform/grid/DataGrid.h"
#include "platform/loader/Plugin.h"
#include "platform/report/ReportExpression.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// The preset that choosing 年月 applies.
const QString MonthPreset = QStringLiteral("上旬");
const QString SortField = QStringLiteral("Sort");
const QString DayFormat = QStringLiteral("yyyy-MM-dd");
// SearchProductsTop50's mode that opens the first 50 matching goods.
const int OpenTop50 = 0;

// The chart's row filter when the design brings none of its own: only rows whose Sort is 1 are
// drawn.
bool isDataRow(const db::RowView &row)
{
    return row.value(SortField).toInt() == 1;
}

// An entry shows MC and carries BM as its data, which currentRun() reads back as the code.
// findData() gives -1 when AllCode is not in the list, and max() turns that into the first entry.
void fillLookupBox(QComboBox *box, db::Dataset &list)
{
    for (bool more = list.first(); more; more = list.next())
        box->addItem(list[QStringLiteral("MC")].asString(), list[QStringLiteral("BM")].asString());
    box->setCurrentIndex(std::max(0, box->findData(AllCode)));
}

QComboBox *namedCombo(const char *name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

// The starting design for reports with a goods list at the side. outputAfterRun holds back export,
// print and picture until a query has run, and the report grid is named DBGridEh2 because
// addGoodsList() gives the name DBGridEh1 to its own grid.
ReportDesign GoodsLinesDesign(const QString &objectName, const QString &caption)
{
    ReportDesign design;
    design.objectName = objectName;
    design.caption = caption;
    design.keyField = QStringLiteral("ID");
    design.fromNewYear = true;
    design.departments = false;
    design.outputAfterRun = true;
    design.titleSort = true;
    design.gridName = QStringLiteral("DBGridEh2");
    return design;
}

ReportFrame::ReportFrame(QWidget *owner, ReportDesign design) : QWidget(owner), m_design(std::move(design))
{
    setObjectName(m_design.objectName);
    setWindowTitle(m_design.caption);
    // Closing the window deletes it together with its datasets, so no pointer to them may be used
    // after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(createToolBar());
    layout->addWidget(createPanel());
    createGrid();
    // The grid sits in a row of its own so that addLeftPane() can later put panes beside it.
    m_body = new QHBoxLayout;
    m_body->addWidget(DBGridEh1, 1);
    layout->addLayout(m_body, 1);
    InstallEnterToTab(this);
}

QWidget *ReportFrame::createToolBar()
{
    tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), this);
    tbChart = ui::ToolButton("tbChart", QStringLiteral("图表[&C]"), this);
    tbTJ = ui::ToolButton("tbTJ", QStringLiteral("条件[&T]"), this);
    tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbPrintFormat = ui::ToolButton("tbPrintFormat", QStringLiteral("格式[&G]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    // The bar takes only the buttons the design asks for, but the others are created too, so their
    // pointers stay valid for code that uses them.
    QList<QToolButton *> buttons{tbHZ};
    if (m_design.chart)
        buttons << tbChart;
    if (!m_design.conditionKey.isEmpty())
        buttons << tbTJ;
    buttons << tbDC << tbPrint;
    if (!m_design.printCode.isEmpty())
        buttons << tbPrintFormat;
    buttons << tbExit;
    // A button left out of the bar is still a child of this window and would appear in its corner,
    // outside the layout, if it were not hidden.
    for (QToolButton *button : {tbChart, tbTJ, tbPrintFormat})
        button->setVisible(buttons.contains(button));
    ToolBar1 = ui::ToolBarRow(this, buttons);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    connect(tbHZ, &QToolButton::clicked, this, &ReportFrame::tbHZClick);
    connect(tbChart, &QToolButton::clicked, this, &ReportFrame::tbChartClick);
    connect(tbTJ, &QToolButton::clicked, this, &ReportFrame::tbTJClick);
    connect(tbDC, &QToolButton::clicked, this, &ReportFrame::tbDCClick);
    connect(tbPrint, &QToolButton::clicked, this, &ReportFrame::tbPrintClick);
    connect(tbPrintFormat, &QToolButton::clicked, this, &ReportFrame::tbPrintFormatClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    return ToolBar1;
}

QWidget *ReportFrame::createPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *grid = m_filterGrid = new QGridLayout(Panel1);
    grid->setContentsMargins(0, 0, 0, 0);
    DateTimePicker1 = PeriodDateBox("DateTimePicker1", Panel1);
    DateTimePicker2 = PeriodDateBox("DateTimePicker2", Panel1);
    // With ServerToday at 2024-05-17, fromNewYear starts at 2024-01-01 and fromMonthStart at
    // 2024-05-01; when both are set, the new year wins.
    if (m_design.fromNewYear || m_design.fromMonthStart)
        DateTimePicker1->setDate(QDate(ServerToday.year(), m_design.fromNewYear ? 1 : ServerToday.month(), 1));
    ComboBox_sd = namedCombo("ComboBox_sd", Panel1);
    ConnectPeriodList(ComboBox_sd, DateTimePicker1, DateTimePicker2);
    grid->addWidget(new QLabel(m_design.singleDay ? QStringLiteral("开单日期：") : QStringLiteral("日期范围："), Panel1), 0, 0);
    grid->addWidget(DateTimePicker1, 0, 1);
    // The second date box is only hidden here; currentRun() then uses the first date for both ends
    // of the period.
    if (m_design.singleDay) {
        DateTimePicker2->hide();
        ComboBox_sd->hide();
    } else {
        grid->addWidget(new QLabel(QStringLiteral("至"), Panel1), 0, 2);
        grid->addWidget(DateTimePicker2, 0, 3);
        grid->addWidget(ComboBox_sd, 0, 4);
    }

    // Filled even when the design hides it, because currentRun() and the print variable 部门 read
    // this box in either case.
    DBLookupComboboxEh_BM = namedCombo("DBLookupComboboxEh_BM", Panel1);
    if (FillDeptList(SQL_BM_BM, false, true, true))
        fillLookupBox(DBLookupComboboxEh_BM, SQL_BM_BM);
    DBLookupComboboxEh_BM->setVisible(m_design.departments);
    if (m_design.departments) {
        grid->addWidget(new QLabel(QStringLiteral("部    门："), Panel1), 1, 0);
        grid->addWidget(DBLookupComboboxEh_BM, 1, 1);
    }
    DBLookupComboboxEh_LB = namedCombo("DBLookupComboboxEh_LB", Panel1);
    DBLookupComboboxEh_LB->setVisible(m_design.category);
    // Without a category filter the box stays empty and currentRun() passes AllCode instead.
    if (m_design.category) {
        SQL_BM_LB.setConnection(&FormDM->MainConnection);
        SQL_BM_LB.setSql(QStringLiteral("select * from BM_SPLB where QY_FLAG='T' order by BM"));
        if (IndentTreeList(SQL_BM_LB, true))
            fillLookupBox(DBLookupComboboxEh_LB, SQL_BM_LB);
        grid->addWidget(new QLabel(QStringLiteral("商品类别："), Panel1), 1, 2);
        grid->addWidget(DBLookupComboboxEh_LB, 1, 3);
    }
    ComboBox1 = namedCombo("ComboBox1", Panel1);
    ComboBox1->setVisible(!m_design.groupings.isEmpty());
    if (!m_design.groupings.isEmpty()) {
        // currentGrouping() uses the box's index in m_groupings, so both lists must keep the same
        // order.
        m_groupings = ReportGroupings(FormDM->MainConnection, m_design.groupings);
        ComboBox1->addItems(m_design.groupings);
        ComboBox1->setCurrentText(m_design.initialGrouping);
        grid->addWidget(new QLabel(QStringLiteral("汇总方式："), Panel1), 1, 4);
        grid->addWidget(ComboBox1, 1, 5);
        // Connected after the initial choice, which therefore does not run ComboBox1Change();
        // finishSetup() calls it once the grid has its dataset.
        connect(ComboBox1, &QComboBox::currentIndexChanged, this, &ReportFrame::ComboBox1Change);
    }
    RadioGroup1 = new QGroupBox(QStringLiteral("排行榜类型"), Panel1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setVisible(!m_design.rankings.isEmpty());
    m_rankings = new QButtonGroup(RadioGroup1);
    auto *choices = new QGridLayout(RadioGroup1);
    for (int i = 0; i < m_design.rankings.size(); ++i) {
        auto *button = new QRadioButton(m_design.rankings[i].caption, RadioGroup1);
        // The button's id is its position in rankings, which rankingField() uses to find the
        // field. Two buttons go in a row: number 3 lands in row 1, column 1.
        m_rankings->addButton(button, i);
        choices->addWidget(button, i / 2, i % 2);
    }
    if (!m_design.rankings.isEmpty()) {
        // The last ranking is the preset one. The position is computed from the size, so this must
        // stay inside the check for an empty list.
        m_rankings->button(int(m_design.rankings.size()) - 1)->setChecked(true);
        grid->addWidget(RadioGroup1, 0, 6, 2, 1);
        connect(m_rankings, &QButtonGroup::idClicked, this, &ReportFrame::RadioGroup1Click);
    }
    // Column 7 holds nothing and takes the spare width, which keeps the filters together on the
    // left.
    grid->setColumnStretch(7, 1);
    return Panel1;
}

void ReportFrame::createGrid()
{
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(m_design.gridName);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setTitleSortEnabled(m_design.titleSort);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (m_design.pictureWindow) {
        DBGridEh1->setToolTip(QStringLiteral("双击－显示商品图例(片) "));
        connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &ReportFrame::showGoodsPicture);
    }
}

// Inserts the button in front of `before`. If `before` was left out of the bar by the design,
// indexOf() gives -1 and the new button goes to the end, after 退出. The tool bar must have a box
// layout for this.
QToolButton *ReportFrame::addToolButton(const char *name, const QString &text, QToolButton *before)
{
    QToolButton *button = ui::ToolButton(name, text, ToolBar1);
    auto *row = qobject_cast<QBoxLayout *>(ToolBar1->layout());
    row->insertWidget(row->indexOf(before), button);
    return button;
}

// Position 0 puts a new pane left of the grid and also left of panes added earlier.
void ReportFrame::addLeftPane(QWidget *pane)
{
    m_body->insertWidget(0, pane);
}

// True only for designs with outputAfterRun, and only until tbHZClick() first gets past
// runAccepted(); other designs can output at once.
bool ReportFrame::beforeFirstRun() const
{
    return m_design.outputAfterRun && !m_ran;
}

// Builds a side pane of field box, filter text and result grid. The caller's `rows` and whatever
// `search` refers to are used for as long as the pane lives, so they must last as long as this
// window.
ReportFrame::SearchList ReportFrame::addSearchList(const QString &label, const QString &gridName, const QString &hint,
                                                  db::Dataset &rows, const std::function<void()> &search,
                                                  bool enterWhenPaged)
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    QComboBox *choices = namedCombo("ComboBox_FilterItems", pane);
    auto *text = new QLineEdit(pane);
    text->setObjectName(QStringLiteral("Edit_FilterContent"));
    row->addWidget(new QLabel(label, pane));
    row->addWidget(choices);
    row->addWidget(text, 1);
    layout->addLayout(row);
    auto *list = new grid::DataGrid(pane);
    list->setObjectName(gridName);
    list->setReadOnly(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setToolTip(hint);
    rows.setConnection(&FormDM->MainConnection);
    list->setDataset(&rows);
    layout->addWidget(list, 1);
    pane->setMaximumWidth(420);
    addLeftPane(pane);
    // A new search field empties the text, and that change triggers a fresh search. If the text
    // was empty already, textChanged is not sent and the list stays as it is.
    connect(choices, &QComboBox::currentIndexChanged, text, &QLineEdit::clear);
    // isModified: typed by the operator, not cleared by a new choice.
    const auto typedWhilePaged = [text, enterWhenPaged] { return enterWhenPaged && ForcePaging && text->isModified(); };
    // This handler and the one for Enter exclude each other. Normally typing "ab" searches after
    // each letter and Enter does nothing; with ForcePaging and enterWhenPaged the letters only
    // wait, and Enter searches once.
    connect(text, &QLineEdit::textChanged, this, [typedWhilePaged, search] {
        if (!typedWhilePaged())
            search();
    });
    connect(text, &QLineEdit::returnPressed, this, [typedWhilePaged, search] {
        if (typedWhilePaged())
            search();
    });
    connect(list, &QAbstractItemView::doubleClicked, this, &ReportFrame::tbHZClick);
    return {choices, text, list};
}

ReportFrame::SearchList ReportFrame::addGoodsList(db::Dataset &goods, bool enterWhenPaged)
{
    // The search function needs the finished SearchList, which addSearchList() returns only after
    // taking that function. The shared object is filled afterwards and kept alive by the copy in
    // the lambda.
    auto list = std::make_shared<SearchList>();
    *list = addSearchList(QStringLiteral("过滤："), QStringLiteral("DBGridEh1"), QStringLiteral("双击查询"), goods,
                          [this, list, &goods] { searchGoods(*list, goods); }, enterWhenPaged);
    // Filling the box can change its index and so clear the text, but the text is still empty, so
    // no search starts here. The first one is the direct call after the columns are added.
    FillProductSearchFields(*list->choices);
    const std::pair<const char *, QString> columns[] = {{"BM", QStringLiteral("商品编码")}, {"MC", QStringLiteral("商品名称")},
                                                        {"SX01", {}}, {"SX02", {}}, {"SX03", {}},
                                                        {"JLDW", QStringLiteral("单位")}, {"HWBH", QStringLiteral("货位编号")}};
    for (const auto &[field, title] : columns)
        list->grid->addColumn(QLatin1String(field), title, 90);
    searchGoods(*list, goods);
    return *list;
}

void ReportFrame::searchGoods(const SearchList &list, db::Dataset &goods)
{
    if (!SearchProductsTop50(list.choices->currentText(), list.text->text(), goods, OpenTop50)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), goods.lastError());
        return;
    }
    (void)ApplyFieldFormats(goods);
    (void)ApplyGridLayout(*list.grid);
}

// An empty string means that no goods item is chosen, whether the list is closed or has no rows.
QString ReportFrame::currentGoods(db::Dataset &goods)
{
    return goods.isActive() && !goods.isEmpty() ? goods[QStringLiteral("BM")].asString() : QString();
}

// The last stop of printVariable(): NoValue says that the name is not known here either.
QString ReportFrame::memberVariable(const QString &) const
{
    return report::NoValue;
}

// The second half of the set-up. ComboBox1Change() is called directly because the initial grouping
// was chosen before its signal was connected, and it needs the grid bound first.
void ReportFrame::finishSetup()
{
    DBGridEh1->setDataset(&ClientDataSet1);
    (void)ApplyGridLayout(*DBGridEh1, {}, extraCostFields());
    loadPrintFormat();
    if (!m_design.groupings.isEmpty())
        ComboBox1Change();
}

// Without a print code m_printFile stays untouched, and an empty m_printFile is what sends
// tbPrintClick() to the plain grid print.
void ReportFrame::loadPrintFormat()
{
    if (!m_design.printCode.isEmpty())
        m_printFile = GetReportPrintFormat(m_design.printCode, m_preview, &frReport1);
}

// Null when the design has no groupings, since the box is then empty with index -1, and when the
// index lies beyond m_groupings. Callers must check for it.
const ReportGrouping *ReportFrame::currentGrouping() const
{
    const int index = ComboBox1->currentIndex();
    return index >= 0 && index < m_groupings.size() ? &m_groupings[index] : nullptr;
}

// Prepares an empty report for the chosen grouping without querying. The labels are set after
// createDataset() and before the grid is bound again, because binding is what brings them into the
// column titles.
void ReportFrame::ComboBox1Change()
{
    ClientDataSet1.createDataset();
    const ReportGrouping *grouping = currentGrouping();
    if (!grouping)
        return;
    ClientDataSet1.fieldInfo(ClientDataSet1.fieldIndex(QStringLiteral("BM"))).displayLabel = grouping->keyCaption();
    const int name = ClientDataSet1.fieldIndex(QStringLiteral("MC"));
    ClientDataSet1.fieldInfo(name).displayLabel = grouping->nameCaption();
    DBGridEh1->setDataset(&ClientDataSet1); // the titles afresh
    SetColumnAndFieldVisible(*DBGridEh1, DBGridEh1->columnOf(QStringLiteral("MC")), grouping->showsName());
    if (grouping->caption == QStringLiteral("年月")) {
        ComboBox_sd->setCurrentText(MonthPreset);
        // Applied directly as well, because setting the box to a text it already shows sends no
        // signal, and the dates may have been changed by hand since.
        ApplyPeriod(MonthPreset, DateTimePicker1, DateTimePicker2);
    }
}

// The caption 销售 with the grouping 年月 gives "销售-年月"; without a grouping the caption stands alone.
QString ReportFrame::outputTitle() const
{
    const ReportGrouping *grouping = currentGrouping();
    return grouping ? m_design.caption + QLatin1Char('-') + grouping->caption : m_design.caption;
}

// Takes one snapshot of the filters for the whole query. An empty department or category becomes
// AllCode, and the stock department is looked up only for a single department, otherwise it stays
// empty. The values are given by position, so their order must follow the fields of ReportRun.
ReportRun ReportFrame::currentRun() const
{
    const QString dept = DBLookupComboboxEh_BM->currentData().toString();
    const QString category = m_design.category ? DBLookupComboboxEh_LB->currentData().toString() : AllCode;
    return {{DateTimePicker1->date(), (m_design.singleDay ? DateTimePicker1 : DateTimePicker2)->date()},
            dept.isEmpty() ? AllCode : dept,
            dept.isEmpty() || dept == AllCode ? QString() : StockDeptOf(dept),
            category.isEmpty() ? AllCode : category,
            m_extra};
}

// The default sets no condition of its own. A refusal is shown by tbHZClick() before the old rows,
// m_period or m_ran are touched.
Outcome ReportFrame::runAccepted(const ReportRun &)
{
    return {};
}

void ReportFrame::tbHZClick()
{
    const ReportRun run = currentRun();
    if (const Outcome accepted = runAccepted(run); !accepted) {
        ui::ShowMsg(this, accepted.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    // Kept for the print header and variables, which must name the period that was queried and not
    // what the date boxes show later.
    m_period = run.period;
    m_ran = true;
    Outcome filled;
    {
        ui::WaitCursor wait;
        // The grid lets go of the dataset while the rows are replaced and ranked, so it does not
        // follow the changes one by one. It is bound again after a failure too.
        DBGridEh1->setDataset(nullptr);
        filled = fillReport(run);
        if (filled && !m_design.rankings.isEmpty())
            RankReportRows(ClientDataSet1, rankingField(), m_design.keyField);
        DBGridEh1->setDataset(&ClientDataSet1);
        (void)ApplyGridLayout(*DBGridEh1, {}, extraCostFields());
    }
    // Stands outside the block so that the wait cursor is gone before the message waits for the
    // operator.
    if (!filled)
        ui::ShowError(this, QStringLiteral("查询数据失败！"), filled.message());
}

// checkedId() is -1 when no button is checked, as in a design without rankings; the key field then
// serves as the ranking field.
QString ReportFrame::rankingField() const
{
    const int chosen = m_rankings->checkedId();
    return chosen >= 0 ? m_design.rankings[chosen].field : m_design.keyField;
}

// Ranks the rows already loaded by the new field, with no new query; before the first query there
// is nothing to rank.
void ReportFrame::RadioGroup1Click()
{
    if (ClientDataSet1.isEmpty())
        return;
    RankReportRows(ClientDataSet1, rankingField(), m_design.keyField);
}

void ReportFrame::tbTJClick()
{
    const std::unique_ptr<TFormCX_TJ> dialog(TFormCX_TJ::CreateForReport(this, m_design.conditionKey));
    // A cancelled dialog leaves the earlier condition in force. An accepted one changes nothing on
    // screen until the next 汇总 passes it on through currentRun().
    if (dialog->exec() == QDialog::Accepted)
        m_extra = dialog->ConditionQuery();
}

// The chart plugin's entry point; a program that links the chart dialog itself (the tests) has it.
extern "C" void kv_chart_register() __attribute__((weak));

void ReportFrame::tbChartClick()
{
    // Qt Charts comes with the plugin, loaded on the first chart only.
    static const QString pluginError = lazy::RunPlugin(kv_chart_register, QStringLiteral("kvchart"), "kv_chart_register");
    // The result of the first load is static: after a failure, later clicks show the same message
    // without trying again until the program is restarted.
    if (!pluginError.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("图表插件不能加载：%1").arg(pluginError), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    // The design's own filter replaces the default one entirely, so it must also sort out any rows
    // that are not to be drawn.
    db::Dataset::RowFilter rows = m_design.chartRows ? m_design.chartRows : db::Dataset::RowFilter(isDataRow);
    (void)RunPicker(ReportChartWindow,
                    {&ClientDataSet1, std::move(rows), m_design.chartValue, m_design.chartLabel, m_design.chartTitle}, this);
}

void ReportFrame::tbDCClick()
{
    if (beforeFirstRun())
        return;
    (void)ExportToExcel(ClientDataSet1, outputTitle(), QStringLiteral("黑体"), 18, this);
}

// One end of the queried period: as the period's own start or end text when the design prints
// times, otherwise as a plain day such as 2024-05-17.
QString ReportFrame::periodDay(bool last) const
{
    if (m_design.rangeWithTimes)
        return last ? m_period.endText() : m_period.startText();
    return (last ? m_period.to : m_period.from).toString(DayFormat);
}

// Answers the names used in a print format. The names handled here come first, so memberVariable()
// cannot replace them, except 名称, which reaches it when there is no grouping.
QString ReportFrame::printVariable(const QString &name) const
{
    if (name == QStringLiteral("起始日期"))
        return periodDay(false);
    if (name == QStringLiteral("截止日期"))
        return periodDay(true);
    if (name == QStringLiteral("部门"))
        return DBLookupComboboxEh_BM->currentText().trimmed();
    if (name == QStringLiteral("名称") && currentGrouping())
        return currentGrouping()->caption;
    return memberVariable(name);
}

void ReportFrame::tbPrintClick()
{
    if (beforeFirstRun())
        return;
    // No format file: the grid itself is printed, with title and header built from the design.
    // Otherwise the report file is used and asks for its values through printVariable().
    if (m_printFile.isEmpty()) {
        const QString footer = m_design.footerLabel.isEmpty() ? QString() : m_design.footerLabel + ServerToday.toString(DayFormat);
        PrintGrid(printTitle(), printHeader(), footer, 0, m_design.titleAlign, m_design.landscape ? 1 : 0, m_design.paperSize, ClientDataSet1,
                  this);
        return;
    }
    // frReport1 is used again for later prints, so the datasets of the previous one are dropped
    // before ClientDataSet1 is registered.
    frReport1.clearDatasets();
    frReport1.setDataset(QStringLiteral("ClientDataSet1"), &ClientDataSet1);
    frReport1.setValueCallback([this](const QString &name) { return printVariable(name); });
    PreviewOrPrint(frReport1, m_preview, this);
}

QString ReportFrame::printTitle() const
{
    return outputTitle();
}

// With the label "日期：" and a query for May 2024 this gives "日期：2024-05-01至2024-05-31";
// headerStartOnly stops after the first date, and an empty label means no header.
QString ReportFrame::printHeader() const
{
    if (m_design.rangeLabel.isEmpty())
        return {};
    if (m_design.headerStartOnly)
        return m_design.rangeLabel + periodDay(false);
    return m_design.rangeLabel + periodDay(false) + QStringLiteral("至")
           + periodDay(true);
}

void ReportFrame::tbPrintFormatClick()
{
    SetupPrintFormat(QStringLiteral("BB"), m_design.printCode, this);
    // The setup may have changed the format or the preview choice, so both are read again for the
    // next print.
    loadPrintFormat();
}

// Connected only when the design has a pictureWindow, which is why it is dereferenced without a
// check. A row with an empty key opens nothing.
void ReportFrame::showGoodsPicture()
{
    if (beforeFirstRun())
        return;
    const QString code = ClientDataSet1[m_design.keyField].asString();
    if (!code.isEmpty())
        ShowGoodsWindow(*m_design.pictureWindow, {code, ClientDataSet1[m_design.goodsNameField].asString()}, this);
}
