/*
 * Adds stocktaking to the shared stock-document window by overriding its hooks. Lines reach SQL_MX
 * by generation from the preparation sheet or the book stock, or one goods at a time through
 * FillLineGoods(), and each way takes its settings from lineSource(). The flag m_calc governs the
 * line arithmetic: the field handlers act only while it is true, so bulk changes switch it off,
 * write their rows, switch it on and refresh the totals once. Code that leaves it false would stop
 * the window from reacting to typed counts.
 */
#include "inventory/forms/FormKC_PDD.h"
#include "inventory/forms/FormKC_LPMX.h"
#include "inventory/forms/FormKC_Pdzbb.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Pickers.h"
#include "core/forms/DocumentControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <memory>

namespace {

using namespace document_form;

const document_form::ColumnDesign Columns[] = {
    {"XH", "序号", true, false},       {"SPBM", "商品编码", true, true},  {"SPTM", "商品条码", true, false},
    {"SPMC", "商品名称", true, false},   {"SX01", "", true, false},        {"SX02", "", true, false},
    {"SX03", "", true, false},         {"SX04", "", false, false},       {"JLDW", "单位", true, false},
    {"ZMSL", "帐面数量", true, false},   {"SPSL", "实盘数量", true, true},   {"SL", "盈亏数量", true, false},
    {"DJ", "单价", true, true},         {"JE", "盈亏金额", true, true},     {"KCJE", "库存金额", true, false},
    {"HWBH", "货位编号", true, false},   {"FLAG", "选择", true, true},
};

} // namespace

TFormKC_PDD::TFormKC_PDD(QWidget *owner)
    : TFormKC_BSD(owner, CountSheetKind(), DeferSetUp{}), SQL_LB(&FormDM->MainConnection),
      m_priceField(CountPriceField(FormDM->MainConnection))
{
    // Called here and not from the base constructor, because virtual calls made while a base is
    // being constructed do not reach this class's overrides. It creates CheckBox1 and the category
    // box by way of addFooterPanels(), so the lines below have to follow it.
    setUp();
    CheckBox1->setChecked(DefaultIni->readBool(QStringLiteral("PDD"), QStringLiteral("Show_FKC"), false));
    SQL_LB.setSql(QStringLiteral("select BM, MC, CC from BM_SPLB where QY_FLAG='T' order by BM"));
    (void)IndentTreeList(SQL_LB, true);
    fillCombo(DBLookupComboboxEh_LB, SQL_LB);
}

void TFormKC_PDD::buildGrid()
{
    BuildStockGrid(Columns, {QStringLiteral("SPBM")});
    // The field holds the text "T" or "F", the same values Choice() writes.
    DBGridEh1->setColumnKind(DBGridEh1->columnOf(QStringLiteral("FLAG")), grid::CellKind::CheckBox);
    // KCJE shows the stock's cost as the price and amount columns do
    if (!DBGridEh1->isColumnVisible(DBGridEh1->columnOf(QStringLiteral("DJ"))))
        DBGridEh1->setColumnHidden(DBGridEh1->columnOf(QStringLiteral("KCJE")), true);
    connect(DBGridEh1, &grid::DataGrid::titleClicked, this, [this](int column) { SortGridByTitle(*DBGridEh1, column); });
}

void TFormKC_PDD::addHeaderOptions(QGridLayout *grid, int row)
{
    CheckBox_Veryfy = new QCheckBox(QStringLiteral("[审核通过]时先验证[帐面数量]是否变化"), this);
    CheckBox_Veryfy->setObjectName(QStringLiteral("CheckBox_Veryfy"));
    // Ticked again in each new window, unlike CheckBox1, whose state is kept in the ini file.
    // postDocument() passes the tick on when the document is posted.
    CheckBox_Veryfy->setChecked(true);
    grid->addWidget(CheckBox_Veryfy, row, 0, 1, 6);
}

void TFormKC_PDD::addFooterPanels(QHBoxLayout *row)
{
    auto *wayOne = new QGroupBox(QStringLiteral("盘点方式一"), this);
    auto *one = new QHBoxLayout(wayOne);
    btPdzbb = ui::PushButton("btPdzbb", QStringLiteral("<1> 登记盘点准备表"), wayOne);
    btGenerate1 = ui::PushButton("btGenerate1", QStringLiteral("<2> 根据盘点准备表生成盘点单明细"), wayOne);
    one->addWidget(btPdzbb);
    one->addWidget(btGenerate1);
    auto *wayTwo = new QGroupBox(QStringLiteral("盘点方式二"), this);
    auto *two = new QHBoxLayout(wayTwo);
    DBLookupComboboxEh_LB = comboBox(wayTwo, QStringLiteral("DBLookupComboboxEh_LB"), 9);
    CheckBox1 = new QCheckBox(QStringLiteral("含负库存商品"), wayTwo);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    LabeledEdit1 = box(wayTwo, QStringLiteral("LabeledEdit1"));
    btGenerate2 = ui::PushButton("btGenerate2", QStringLiteral("<2> 根据库存帐面数据生成盘点单明细"), wayTwo);
    two->addWidget(new QLabel(QStringLiteral("<1> 商品类别："), wayTwo));
    two->addWidget(DBLookupComboboxEh_LB);
    two->addWidget(CheckBox1);
    two->addWidget(new QLabel(QStringLiteral("货位编号："), wayTwo));
    two->addWidget(LabeledEdit1);
    two->addWidget(btGenerate2);
    row->addWidget(wayOne);
    row->addWidget(wayTwo);
    sbLPSP = ui::ToolButton("sbLPSP", QStringLiteral("漏盘商品[&L]"), this);
    BitBtn1 = ui::PushButton("BitBtn1", QStringLiteral("全选"), this);
    BitBtn2 = ui::PushButton("BitBtn2", QStringLiteral("全撤"), this);
    row->addWidget(sbLPSP);
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    connect(btPdzbb, &QPushButton::clicked, this, &TFormKC_PDD::btPdzbbClick);
    connect(btGenerate1, &QPushButton::clicked, this, &TFormKC_PDD::btGenerate1Click);
    connect(btGenerate2, &QPushButton::clicked, this, &TFormKC_PDD::btGenerate2Click);
    connect(sbLPSP, &QToolButton::clicked, this, &TFormKC_PDD::sbLPSPClick);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Choice(true); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { Choice(false); });
}

// A changed count recounts the line and a changed price values it anew. Neither handler refreshes
// the totals itself: that follows from the JE handler once the amount changes. The handlers stay
// attached during bulk work and test m_calc instead.
void TFormKC_PDD::hookLineFields()
{
    SQL_MX[QStringLiteral("SPSL")].info().onChange = [this](db::Field &) {
        if (m_calc)
            RecountLine(SQL_MX);
    };
    SQL_MX[QStringLiteral("DJ")].info().onChange = [this](db::Field &) {
        if (m_calc)
            ValueCountLine(SQL_MX);
    };
    // FLAG is handled like JE because selecting or dropping a line can change the totals without
    // any amount changing.
    for (const char *field : {"JE", "FLAG"})
        SQL_MX[QLatin1String(field)].info().onChange = [this](db::Field &) {
            if (m_calc)
                refreshTotals();
        };
}

// Reads the header and the filter boxes at the moment of the call, so a changed filter counts from
// the next generation or the next goods added. It needs an open document, which the callers check
// first.
CountLineSource TFormKC_PDD::lineSource()
{
    CountLineSource source;
    source.stockDept = m_stockDept;
    source.warehouse = SQL_ZB[QStringLiteral("CKBM")].asString();
    source.priceField = m_priceField;
    source.withNegativeStock = CheckBox1->isChecked();
    source.bin = LabeledEdit1->text().trimmed();
    source.category = DBLookupComboboxEh_LB->currentData().toString();
    return source;
}

void TFormKC_PDD::FillLineGoods(const QString &text, bool exact, bool fromBarcode)
{
    if (!ready() || !requireDeptAndWarehouse()
        || !StartGoodsLine(text, exact, fromBarcode, SQL_ZB[QStringLiteral("CKBM")].asString(), m_priceField))
        return;
    // StartGoodsLine() has left the goods in SQL_SP and m_calc off, so the fields written here do
    // not each set off a recount. The flag has to be back on before FinishGoodsLine().
    PutGoodsOnCountLine(SQL_MX, SQL_SP, lineSource()); // the line arithmetic is still off
    m_calc = true;
    FinishGoodsLine();
}

bool TFormKC_PDD::linesReady(bool silent)
{
    // The silent save names StockDocumentWindow directly, passing over the immediate base
    // TFormKC_BSD. The explicit save numbers the lines and answers true, so it is not held up
    // here.
    if (silent)
        return StockDocumentWindow::linesReady(silent);
    NumberCountLines(SQL_ZB, SQL_MX); // the explicit save keeps every line
    return true;
}

// Existing lines were filled for the previous warehouse, so they are all dropped once another is
// chosen. A blank warehouse leaves them alone.
void TFormKC_PDD::warehouseChanged()
{
    if (!ready() || SQL_ZB[QStringLiteral("CKBM")].asString().isEmpty())
        return;
    m_calc = false;
    // Rows go from the end, and the loop stops when last() finds none. With m_calc off, the totals
    // are refreshed once afterwards.
    while (SQL_MX.last())
        SQL_MX.remove();
    m_calc = true;
    refreshTotals();
}

Outcome TFormKC_PDD::postDocument(bool approving)
{
    return PostStockDocument(FormDM->MainConnection, m_kind, SQL_ZB, SQL_MX, m_stockDept, approving, CheckBox_Veryfy->isChecked());
}

void TFormKC_PDD::Choice(bool selected)
{
    if (!ready())
        return;
    m_calc = false;
    // Walks from the last row to the first and stops at record 1, so three lines are visited as 3,
    // 2, 1 and the cursor rests on the first. With m_calc off, 200 lines cost one refresh of the
    // totals, not 200.
    for (bool more = SQL_MX.last(); more; more = SQL_MX.prior()) {
        SQL_MX.edit();
        SQL_MX[QStringLiteral("FLAG")].setValue(selected ? QStringLiteral("T") : QStringLiteral("F"));
        SQL_MX.post();
        if (SQL_MX.recNo() == 1)
            break;
    }
    m_calc = true;
    refreshTotals();
}

bool TFormKC_PDD::generationAllowed()
{
    return ready() && requireDeptAndWarehouse();
}

void TFormKC_PDD::btPdzbbClick()
{
    if (!generationAllowed())
        return;
    // The dialog has this window as parent, yet unique_ptr frees it right after exec(); otherwise
    // each opening would leave one behind until the window goes. Closing the sheet does not touch
    // the lines: that takes btGenerate1Click().
    std::unique_ptr<TFormKC_Pdzbb> sheet(TFormKC_Pdzbb::CreateForWarehouse(
        this, SQL_ZB[QStringLiteral("CKMC")].asString(), SQL_ZB[QStringLiteral("CKBM")].asString(),
        SQL_ZB[QStringLiteral("BMMC")].asString(), m_stockDept));
    sheet->exec();
}

// Shared by both generating buttons, which differ only in the function passed as lines and in
// fromSheet. The question is asked only when there are lines to lose.
void TFormKC_PDD::generate(Result<int> (*lines)(db::Dataset &, const CountLineSource &), bool fromSheet)
{
    if (!generationAllowed())
        return;
    if (!SQL_MX.isEmpty() && !ui::AskYesNo(this, QStringLiteral("您确信要重新生成该盘点单明细吗?")))
        return;
    // The inner block ends the wait cursor before a message appears. The totals are refreshed
    // after a failure too, since SQL_MX may already have changed.
    Result<int> made = 0;
    {
        const ui::WaitCursor wait;
        m_calc = false;
        made = lines(SQL_MX, lineSource());
        m_calc = true;
        refreshTotals();
    }
    // This tests for failure, not for zero: a successful run that made 0 lines passes it. Zero
    // lines from the preparation sheet mean that no count differs from the books, which earns its
    // own message; zero from the book stock is silent.
    if (!made)
        ui::ShowMsg(this, made.message(), ui::DefaultCaption, ui::IconWarning);
    else if (fromSheet && made.value() == 0)
        ui::ShowMsg(this, QStringLiteral("盘点准备表中所有商品的实盘数量与帐面数量相同，恭喜你，盘点顺利完成！"));
}

void TFormKC_PDD::btGenerate1Click()
{
    generate(&LinesFromPreparationSheet, true);
}

void TFormKC_PDD::btGenerate2Click()
{
    generate(&LinesFromBookStock, false);
}

void TFormKC_PDD::sbLPSPClick()
{
    if (!documentOpen())
        return;
    // The missed goods are found by comparing with the stored lines under the document's ID, so a
    // sheet that was never saved has nothing to compare with.
    if (m_isNew) {
        ui::ShowMsg(this, QStringLiteral("该先保存盘点单！"), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    std::unique_ptr<TFormKC_LPMX> list(TFormKC_LPMX::CreateForStocktake(
        this, 0, SQL_ZB[QStringLiteral("CKBM")].asString(), m_stockDept, SQL_ZB[QStringLiteral("ID")].asString()));
    list->exec();
}

void TFormKC_PDD::RunHotKey(int action)
{
    if (action != 404) {
        TFormKC_BSD::RunHotKey(action);
        return;
    }
    // the find-goods dialog in stocktaking mode takes the count too
    ShowProductSearch(SQL_MX, approved() ? 0 : 1, this);
    // Moves to the counted quantity in the current row so that the count can be typed straight
    // away. On an approved sheet the cell is left where it is.
    if (!approved())
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(DBGridEh1->currentIndex().row(), DBGridEh1->columnOf(QStringLiteral("SPSL"))));
}

void TFormKC_PDD::closeEvent(QCloseEvent *event)
{
    // The base goes first because it may refuse the close. The setting is written and the
    // categories are closed only if the event is still accepted.
    TFormKC_BSD::closeEvent(event);
    if (event->isAccepted()) {
        DefaultIni->writeBool(QStringLiteral("PDD"), QStringLiteral("Show_FKC"), CheckBox1->isChecked());
        SQL_LB.close();
    }
}
