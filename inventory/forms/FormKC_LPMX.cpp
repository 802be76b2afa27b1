/*
 * Lists the goods a stocktake left out, and exports or prints that list. CreateForStocktake()
 * packs the scope into a query that the window keeps. The constructor runs a copy of it once for
 * the field structure, builds the grid on that and closes the result again. The 汇总 button then
 * adds the bin and category filters and opens the real list; export and print use the same dataset
 * and do nothing while it is closed.
 */
#include "inventory/forms/FormKC_LPMX.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/PrintVariables.h"
#include "core/WindowControls.h"
#include "core/forms/DocumentControls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using namespace document_form;

const ColumnDesign Columns[] = {
    {"BM", "商品编码", true, false}, {"TM", "商品条码", true, false},   {"MC", "商品名称", true, false},
    {"SX01", "", true, false},       {"SX02", "", true, false},         {"SX03", "", true, false},
    {"SX04", "", true, false},       {"JLDW", "单位", true, false},     {"KCSL", "库存数量", true, false},
    {"CBJJ", "成本均价", true, false}, {"KCJE", "库存金额", true, false}, {"HWBH", "货位编号", true, false},
};

} // namespace

void PrintStocktakeList(const QString &title, int titleAlign, int orientation, db::Dataset &rows, QWidget *parent)
{
    PrintGrid(title, {}, QStringLiteral("制表日期：") + ServerToday.toString(QStringLiteral("yyyy-MM-dd")), 0, titleAlign,
              orientation, 9, rows, parent);
}

// Only mode 1 selects the preparation sheet; any other value means the count sheet. The
// preparation sheet window passes 1 with an empty countSheet, the count sheet window passes 0 with
// its document's ID.
TFormKC_LPMX *TFormKC_LPMX::CreateForStocktake(QWidget *owner, int mode, const QString &warehouse, const QString &stockDept,
                                               const QString &countSheet)
{
    MissedGoodsQuery query;
    query.mode = mode == 1 ? MissedGoodsMode::PreparationSheet : MissedGoodsMode::CountSheet;
    query.warehouse = warehouse;
    query.stockDept = stockDept;
    query.countSheet = countSheet;
    return new TFormKC_LPMX(owner, query);
}

TFormKC_LPMX::TFormKC_LPMX(QWidget *owner, const MissedGoodsQuery &query)
    : QDialog(owner), SQL_LPMX(&FormDM->MainConnection), SQL_LB(&FormDM->MainConnection), m_query(query)
{
    setObjectName(QStringLiteral("FormKC_LPMX"));
    setWindowTitle(QStringLiteral("漏盘商品明细表"));
    // The grid's columns come from the fields of an empty result.
    MissedGoodsQuery none = m_query;
    // A one-character control code stands in for the department so that no stock row should match.
    // It is set on a copy, because tbHZClick() still needs the real department in m_query.
    none.stockDept = QStringLiteral("\x01");
    (void)OpenMissedGoods(SQL_LPMX, none);
    (void)ApplyFieldFormats(SQL_LPMX);
    // The categories must be loaded before buildControls(), which fills the combo box from this
    // dataset.
    SQL_LB.setSql(QStringLiteral("select BM, MC, CC from BM_SPLB where QY_FLAG='T' order by BM"));
    (void)IndentTreeList(SQL_LB, true);
    buildControls();
    // Closed only after the columns have been built from its fields. From here until the first 汇总
    // the dataset is inactive, which is what the export and print handlers test.
    SQL_LPMX.close();
    InstallEnterToTab(this);
    resize(1000, 600);
}

void TFormKC_LPMX::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    tbHZ = ui::ToolButton("tbHZ", QStringLiteral("汇总[&H]"), this);
    tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    layout->addWidget(ui::ToolBarRow(this, {tbHZ, tbDC, tbPrint, tbExit}));
    auto *filters = new QHBoxLayout;
    DBLookupComboboxEh_LB = comboBox(this, QStringLiteral("DBLookupComboboxEh_LB"), 0);
    fillCombo(DBLookupComboboxEh_LB, SQL_LB);
    LabeledEdit1 = new QLineEdit(this);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    filters->addWidget(new QLabel(QStringLiteral("商品类别："), this));
    filters->addWidget(DBLookupComboboxEh_LB);
    filters->addWidget(new QLabel(QStringLiteral("货位编号："), this));
    filters->addWidget(LabeledEdit1);
    filters->addStretch();
    layout->addLayout(filters);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    AddDesignedColumns(*DBGridEh1, SQL_LPMX, Columns, {});
    DBGridEh1->setReadOnly(true);
    (void)ApplyGridLayout(*DBGridEh1);
    layout->addWidget(DBGridEh1, 1);
    connect(tbHZ, &QToolButton::clicked, this, &TFormKC_LPMX::tbHZClick);
    connect(tbDC, &QToolButton::clicked, this, &TFormKC_LPMX::tbDCClick);
    connect(tbPrint, &QToolButton::clicked, this, &TFormKC_LPMX::tbPrintClick);
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
}

void TFormKC_LPMX::tbHZClick()
{
    // Both filters are read again on each click, so a cleared box does not leave the previous
    // filter behind. Mode, warehouse and department stay as they were set at creation.
    m_query.bin = LabeledEdit1->text().trimmed();
    m_query.category = DBLookupComboboxEh_LB->currentData().toString();
    const ui::WaitCursor wait;
    if (!OpenMissedGoods(SQL_LPMX, m_query))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_LPMX.lastError());
}

void TFormKC_LPMX::tbDCClick()
{
    if (SQL_LPMX.isActive())
        (void)ExportToExcel(SQL_LPMX, windowTitle(), QStringLiteral("黑体"), 18, this);
}

void TFormKC_LPMX::tbPrintClick()
{
    if (SQL_LPMX.isActive())
        PrintStocktakeList(windowTitle(), 0, 0, SQL_LPMX, this);
}

void TFormKC_LPMX::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The exit button, Escape and the title bar's close all end here, since QDialog leads reject()
// into done(). That makes this the one place where the datasets need closing.
void TFormKC_LPMX::done(int result)
{
    SQL_LPMX.close();
    SQL_LB.close();
    QDialog::done(result);
}
