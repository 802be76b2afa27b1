/*
 * Runs a history window for one goods item whose texts, columns, sums and loader come from a
 * GoodsHistoryDesign; purchases and sales are two such designs. load reads the rows for the place
 * and the chosen dates, builds the columns on first success and ends in applyFilter, which narrows
 * the loaded rows by partner name without reading again. Export and print work on the same
 * dataset.
 */
#include "masterdata/forms/FormCX_RKJL.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/Periods.h"
#include "core/PrintVariables.h"
#include "platform/db/DatasetModel.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The two kinds differ in names, titles and the partner's caption; columns and sums are shared.
// The object name differs as well, which keeps their grid layouts apart.
GoodsHistoryDesign historyDesign(HistoryKind kind)
{
    const bool purchase = kind == HistoryKind::Purchase;
    const QString partner = purchase ? QStringLiteral("供货商") : QStringLiteral("客户");
    GoodsHistoryDesign design;
    design.objectName = purchase ? QStringLiteral("FormCX_RKJL") : QStringLiteral("FormCX_XSJL");
    design.caption = purchase ? QStringLiteral("商品采购入库记录") : QStringLiteral("商品销售出库记录");
    design.listTitle = purchase ? QStringLiteral("采购入库记录") : QStringLiteral("销售出库记录");
    design.filterCaption = QStringLiteral("过滤[") + partner + QStringLiteral("]：");
    design.columns = {{"RQ", "单据日期"}, {"ID", "单据号码"}, {"DWMC", partner}, {"SL", "数量"},     {"DJ", "单价"},   {"JE", "金额"},
                      {"SE", "税额"},     {"HJ", "价税合计"}, {"BMMC", "部门"},  {"JBRMC", "经办人"}, {"BZ", "备注"}};
    design.sums = {QStringLiteral("SL"), QStringLiteral("JE"), QStringLiteral("SE"), QStringLiteral("HJ")};
    // kind is captured by value because the window keeps and calls this function long after
    // historyDesign has returned. A failed read becomes an Outcome carrying the dataset's error.
    design.load = [kind](db::Dataset &rows, const GoodsHistoryQuery &query) {
        return LoadGoodsHistory(rows, kind, query) ? Outcome() : Outcome::failure(rows.lastError());
    };
    return design;
}

} // namespace

GoodsHistoryWindow::GoodsHistoryWindow(QWidget *parent, HistoryKind kind, const GoodsHistoryPlace &place)
    : GoodsHistoryWindow(parent, historyDesign(kind), place)
{
}

// The design parameter is moved into m_design, so the body must read m_design and not the emptied
// parameter. Other designs than the two above can be passed in here directly.
GoodsHistoryWindow::GoodsHistoryWindow(QWidget *parent, GoodsHistoryDesign design, const GoodsHistoryPlace &place)
    : QDialog(parent), m_design(std::move(design)), m_place(place), m_rows(&FormDM->MainConnection)
{
    setObjectName(m_design.objectName);
    // The warehouse appears in the title only for designs that ask for it; otherwise the
    // department is followed directly by the goods name.
    const QString warehouse = m_design.warehouse ? QStringLiteral("[仓库:") + place.warehouseName + QLatin1Char(']') : QString();
    setWindowTitle(m_design.caption + QStringLiteral("[部门:") + place.departmentName + QLatin1Char(']') + warehouse
                   + QStringLiteral("[品名:") + place.goodsName + QLatin1Char(']'));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    ComboBox_SD = new QComboBox(this);
    ComboBox_SD->setObjectName(QStringLiteral("ComboBox_SD"));
    DateEdit1 = PeriodDateBox("DateEdit1", this);
    DateEdit2 = PeriodDateBox("DateEdit2", this);
    // The first load covers 1 January of the current year up to today, both taken from ServerToday
    // and not from the local clock.
    DateEdit1->setDate(QDate(ServerToday.year(), 1, 1));
    DateEdit2->setDate(ServerToday);
    FillPeriodList(ComboBox_SD);
    ConnectPeriodList(ComboBox_SD, DateEdit1, DateEdit2);
    Edit_Filter = new QLineEdit(this);
    Edit_Filter->setObjectName(QStringLiteral("Edit_Filter"));
    bar->addWidget(ComboBox_SD);
    bar->addWidget(DateEdit1);
    bar->addWidget(new QLabel(QStringLiteral("至"), this));
    bar->addWidget(DateEdit2);
    bar->addWidget(new QLabel(m_design.filterCaption, this));
    bar->addWidget(Edit_Filter, 1);
    QPushButton *btLoad = ui::PushButton("btHZ", QStringLiteral("汇总[&H]"), this);
    QPushButton *btExport = ui::PushButton("btDC", QStringLiteral("导出[&O]"), this);
    QPushButton *btPrint = ui::PushButton("btPrint", QStringLiteral("打印[&P]"), this);
    QPushButton *btExit = ui::PushButton("btExit", QStringLiteral("退出[&E]"), this);
    for (QPushButton *button : {btLoad, btExport, btPrint, btExit})
        bar->addWidget(button);
    layout->addLayout(bar);
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setReadOnly(true);
    // A design without sums gets no footer; setUpColumns then sets no footer text either.
    m_grid->setFooterVisible(!m_design.sums.isEmpty());
    m_grid->setTitleSortEnabled(m_design.titleSort);
    layout->addWidget(m_grid, 1);
    resize(900, 520);

    connect(btLoad, &QPushButton::clicked, this, &GoodsHistoryWindow::load);
    connect(btExport, &QPushButton::clicked, this, &GoodsHistoryWindow::exportRows);
    connect(btPrint, &QPushButton::clicked, this, &GoodsHistoryWindow::printRows);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged fires on each keystroke, which is affordable because the filter works on rows
    // already loaded.
    connect(Edit_Filter, &QLineEdit::textChanged, this, &GoodsHistoryWindow::applyFilter);
    // Comes last, as it needs the date boxes, the filter box and the grid to exist.
    load();
}

QPushButton *GoodsHistoryWindow::button(const QString &objectName) const { return findChild<QPushButton *>(objectName); }

void GoodsHistoryWindow::load()
{
    const GoodsHistoryQuery query{m_place.department, m_place.warehouse, m_place.goods, DateEdit1->date(), DateEdit2->date()};
    // A failed load leaves before the columns are touched. If it was the first one, the column
    // count stays 0 and the next successful load sets them up.
    if (const Outcome loaded = m_design.load(m_rows, query); !loaded) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), loaded.message());
        return;
    }
    ApplyFieldFormats(m_rows);
    // Columns are added once; repeating this on a later load would append them a second time.
    if (m_grid->gridColumnCount() == 0)
        setUpColumns();
    // The filter box may already hold text when the user loads another period, so the new rows are
    // brought in line with it.
    applyFilter();
}

void GoodsHistoryWindow::setUpColumns()
{
    m_grid->setDataset(&m_rows);
    for (const auto &[field, title] : m_design.columns)
        m_grid->addColumn(field, title);
    // The word for the total goes under the document number, a column that is not summed.
    if (!m_design.sums.isEmpty())
        m_grid->datasetModel()->setFooter(QStringLiteral("ID"), db::FooterKind::Text, QStringLiteral("合  计"));
    for (const QString &field : m_design.sums)
        m_grid->datasetModel()->setFooter(field, db::FooterKind::Sum);
    // The layout comes after the columns and footers, since it is applied to columns that must
    // already exist.
    ApplyGridLayout(*m_grid, objectName());
}

void GoodsHistoryWindow::applyFilter()
{
    const QString text = Edit_Filter->text();
    if (text.isEmpty()) {
        m_rows.clearFilter();
        return;
    }
    // The text is captured by value because the dataset holds the filter after this call has
    // ended. It matches anywhere in the name regardless of case: "ab" finds "XABY".
    m_rows.setFilter([text](const db::RowView &row) { return row.string(QStringLiteral("DWMC")).contains(text, Qt::CaseInsensitive); });
}

void GoodsHistoryWindow::exportRows()
{
    ExportToExcel(m_rows, m_design.listTitle, QStringLiteral("黑体"), 18, this);
}

// The dataset is printed under the design's list title, with ServerToday as the date of the
// listing and the title alignment taken from the design.
void GoodsHistoryWindow::printRows()
{
    PrintGrid(m_design.listTitle, {}, QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")), 0,
              m_design.printTitleAlign, 0, 9, m_rows, this);
}
