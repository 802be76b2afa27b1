/*
 * Edits the goods lines of one repair order in SQL_MX and hands them to SaveRepairParts together.
 * The constructor builds the controls, opens the lines and hooks the field handlers. From then on
 * a product code goes through lookupGoods and a warehouse through warehouseEntered, and a
 * completed entry ends in refreshTotals. Edits of quantity, price and amount reach the totals
 * through change handlers, and m_totalsOn is the shared switch that keeps these quiet while the
 * form itself writes fields. When not editable, the window hides its edit controls and installs no
 * field handlers.
 */
#include "sales/forms/FormSH_GetGoods.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/forms/FoundGoods.h"
#include "core/forms/DocumentControls.h"
#include "masterdata/ProductRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "sales/RepairOrders.h"
#include "sales/RepairParts.h"
#include "sales/forms/FormSH_InputWXD.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace document_form;

const QString Layout = QStringLiteral("WXD");

const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},       {"SPBM", "商品编码", true, true}, {"SPMC", "商品名称", true, false},
    {"SX01", "", true, false},         {"SX02", "", true, false},       {"SX03", "", true, false},
    {"SX04", "", false, false},        {"JLDW", "单位", true, false},   {"SL", "数量", true, true},
    {"DJ", "单价", true, true},        {"JE", "金额", true, true},      {"CBJJ", "成本价", false, false},
    {"XSCB", "销售成本", false, false}, {"XSML", "销售毛利", false, false}, {"CKBM", "仓库编码", true, true},
    {"CKMC", "仓库名称", true, false},
};

void warn(QWidget *parent, const QString &text)
{
    ui::ShowMsg(parent, text, ui::DefaultCaption, ui::IconWarning);
}

} // namespace

// The window belongs to owner, its Qt parent, which deletes it; without an owner the caller has
// to. orderRow is read only during construction, so it need not outlive this call.
TFormSH_GetGoods *TFormSH_GetGoods::CreateForRepair(QWidget *owner, db::Dataset &orderRow, bool editable)
{
    return new TFormSH_GetGoods(owner, orderRow, editable);
}

TFormSH_GetGoods::TFormSH_GetGoods(QWidget *owner, db::Dataset &orderRow, bool editable)
    : QDialog(owner), SQL_MX(&FormDM->MainConnection), m_orderId(orderRow[QStringLiteral("ID")].asString()),
      m_stockDept(StockDeptOf(orderRow[QStringLiteral("BMBM")].asString())), m_editable(editable)
{
    setObjectName(QStringLiteral("FormSH_GetGoods"));
    setWindowTitle(QStringLiteral("维修领料"));
    // Must be known before prepareLines, which decides by it whether the warehouse columns are
    // shown.
    m_defaultWarehouse = DefaultWarehouse(m_stockDept);
    buildControls();
    prepareLines();
    InstallEnterToTab(this);
    resize(900, 420);
}

void TFormSH_GetGoods::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btSave = pushButton(this, QStringLiteral("btSave"), QStringLiteral("保存(&S)"));
    tbDisplayStyle = ui::ToolButton("tbDisplayStyle", QStringLiteral("表栏(&B)"), this);
    btExit = pushButton(this, QStringLiteral("btExit"), QStringLiteral("退出(&E)"));
    buildNavigator();
    bar->addWidget(btSave);
    bar->addWidget(DBNavigator1);
    bar->addWidget(tbDisplayStyle);
    bar->addStretch();
    bar->addWidget(btExit);
    layout->addLayout(bar);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    layout->addWidget(DBGridEh1, 1);
    for (QWidget *editOnly : {static_cast<QWidget *>(btSave), DBNavigator1, static_cast<QWidget *>(tbDisplayStyle)})
        editOnly->setVisible(m_editable);

    connect(btSave, &QPushButton::clicked, this, &TFormSH_GetGoods::btSaveClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(tbDisplayStyle, &QToolButton::clicked, this, [this] { ShowDisplayStyle(*DBGridEh1, Layout); });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] {
        if (!SQL_MX.isEmpty())
            ShowGoodsWindow(GoodsPictureWindow, {SQL_MX[QStringLiteral("SPBM")].asString(), SQL_MX[QStringLiteral("SPMC")].asString(),
                                                 QStringLiteral("%"), m_stockDept}, this);
    });
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        // The else branch stands for CKBM, the other column that prepareLines names beside SPBM.
        // An empty code with typed false skips the lookup and goes straight to the warehouse list.
        if (DBGridEh1->fieldName(column) == QLatin1String("SPBM"))
            chooseGoods();
        else
            warehouseEntered(QString(), false);
    });
    // Lines are added and removed through the navigator only.
    InstallWindowKeyFilter(this, [this](QWidget *control, const QKeyEvent &key) {
        // An open cell editor is a descendant of the grid, so the second test also catches keys
        // pressed while a cell is being edited.
        const bool inGrid = control == DBGridEh1 || DBGridEh1->isAncestorOf(control);
        return inGrid && (key.key() == Qt::Key_Insert || (key.key() == Qt::Key_Delete && key.modifiers() & Qt::ControlModifier));
    });
}

void TFormSH_GetGoods::buildNavigator()
{
    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto *row = new QHBoxLayout(DBNavigator1);
    row->setContentsMargins(0, 0, 0, 0);
    const auto add = [&](const char *name, const char *caption, const std::function<void()> &act) {
        QToolButton *button = ui::ToolButton(name, QString::fromUtf8(caption), DBNavigator1);
        connect(button, &QToolButton::clicked, this, act);
        row->addWidget(button);
        return button;
    };
    add("navFirst", "|<", [this] { SQL_MX.first(); });
    add("navPrior", "<", [this] { SQL_MX.prior(); });
    add("navNext", ">", [this] { SQL_MX.next(); });
    add("navLast", ">|", [this] { SQL_MX.last(); });
    navInsert = add("navInsert", "+", [this] { appendLine(); });
    navDelete = add("navDelete", "-", [this] {
        if (!SQL_MX.isEmpty()) {
            SQL_MX.remove();
            // The handlers in hookFields hang on edits of single fields, not on the removal of a
            // line, so the totals are renewed here.
            refreshTotals();
        }
    });
}

void TFormSH_GetGoods::prepareLines()
{
    if (const Outcome opened = SQL_MX.open(QStringLiteral("select * from WXD_MX where ID=:ID order by XH"), {{QStringLiteral("ID"), m_orderId}})
                                   ? Outcome()
                                   : Outcome::failure(SQL_MX.lastError());
        !opened)
        ui::ShowError(this, QStringLiteral("打开单据失败！"), opened.message());
    (void)ApplyFieldFormats(SQL_MX);
    AddDesignedColumns(*DBGridEh1, SQL_MX, Columns, m_editable ? QStringList{QStringLiteral("SPBM"), QStringLiteral("CKBM")} : QStringList{});
    (void)ApplyGridLayout(*DBGridEh1, Layout);
    // Hides the warehouse columns while editing if the department has a default warehouse; a
    // read-only window keeps them. This follows ApplyGridLayout so that the hiding has the last
    // word over the layout.
    if (m_editable && !m_defaultWarehouse.code.isEmpty()) {
        DBGridEh1->setColumnVisible(DBGridEh1->columnOf(QStringLiteral("CKBM")), false);
        DBGridEh1->setColumnVisible(DBGridEh1->columnOf(QStringLiteral("CKMC")), false);
    }
    DBGridEh1->setReadOnly(!m_editable);
    DBGridEh1->setFooterVisible(true);
    DBGridEh1->datasetModel()->setFooter(QStringLiteral("SPBM"), db::FooterKind::Text, QStringLiteral("合  计"));
    // Has to precede the first appendLine, since the onNewRecord handler set here gives a new line
    // its order ID and number.
    hookFields();
    if (m_editable && SQL_MX.isEmpty())
        appendLine();
    refreshTotals();
    SQL_MX.first();
}

void TFormSH_GetGoods::hookFields()
{
    if (!m_editable)
        return;
    SQL_MX.onNewRecord = [this](db::Dataset &lines) {
        // ID ties the line to this order, and XH, taken from the record count, is the column
        // prepareLines sorts by when the order is opened again.
        lines[QStringLiteral("ID")].setValue(m_orderId);
        lines[QStringLiteral("XH")].setValue(lines.recordCount());
    };
    // The quantity is any number; every other amount gets the decimal check.
    SQL_MX[QStringLiteral("SL")].info().onSetText = [this](db::Field &field, const QString &text) {
        // Blank text clears the quantity to null, while text that does not parse leaves the old
        // value standing.
        double quantity = 0;
        if (text.trimmed().isEmpty())
            field.clear();
        else if (TryParseDecimal(this, text.trimmed(), QStringLiteral("数量"), quantity))
            field.setValue(quantity);
    };
    HookBcdSetText(SQL_MX, [](db::Field &field, const QString &text) { SetDecimalFieldText(field, text); });
    for (const char *field : {"SL", "DJ"})
        SQL_MX[QLatin1String(field)].info().onChange = [this](db::Field &) {
            // The switch is off while refreshTotals or lookupGoods writes the line; without this
            // test their own writes would start pricing and summing again.
            if (!m_totalsOn)
                return;
            if (const Outcome priced = PriceRepairLine(SQL_MX); !priced)
                warn(this, priced.message());
            refreshTotals();
        };
    // An amount typed directly is not priced again from quantity and price; only the totals follow
    // it.
    SQL_MX[QStringLiteral("JE")].info().onChange = [this](db::Field &) {
        if (m_totalsOn)
            refreshTotals();
    };
    // The typed text is a search text and is not stored here. The line changes only if lookupGoods
    // finds a product and it is taken, and blank text leaves the line as it is.
    SQL_MX[QStringLiteral("SPBM")].info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty())
            lookupGoods(text.trimmed(), true);
    };
    SQL_MX[QStringLiteral("CKBM")].info().onSetText = [this](db::Field &, const QString &text) { warehouseEntered(text.trimmed(), true); };
}

void TFormSH_GetGoods::appendLine()
{
    if (m_editable)
        SQL_MX.append();
    refreshTotals();
}

void TFormSH_GetGoods::refreshTotals()
{
    // Stops the recursion: a change handler fired by the summing below leads back here and returns
    // at once. The footers are redrawn even when the summing failed, after its warning.
    if (!m_totalsOn)
        return;
    m_totalsOn = false; // the recomputed costs are no edits of their own
    const Result<RepairTotals> totals = SumRepairLines(SQL_MX, m_editable);
    m_totalsOn = true;
    if (!totals)
        warn(this, totals.message());
    ShowLineFooters(*DBGridEh1, SQL_MX, {QStringLiteral("SL"), QStringLiteral("JE"), QStringLiteral("XSCB"), QStringLiteral("XSML")},
                    {QStringLiteral("SL")});
}

// --- goods and warehouses -----------------------------------------------------------------------

void TFormSH_GetGoods::lookupGoods(const QString &text, bool typed)
{
    // Goes from a code to a filled line: find the product, read its stock rows, settle warehouse
    // and cost, then write everything in one go. Both early returns come before the first write,
    // so a failed or abandoned search leaves the line untouched.
    db::Dataset goods(&FormDM->MainConnection);
    if (const Outcome found = FindPartGoods(goods, m_stockDept, text, typed, AllowNegativeStock); !found) {
        ui::ShowError(this, QStringLiteral("读取商品失败！"), found.message());
        return;
    }
    (void)ApplyFieldFormats(goods);
    if (!TakeFoundGoods(this, goods, typed, QStringLiteral("LSJ")))
        return;
    const QString code = goods[QStringLiteral("BM")].asString();
    db::Dataset stockRows(&FormDM->MainConnection);
    if (const Outcome rows = OpenPartStockRows(stockRows, m_stockDept, code); !rows)
        warn(this, rows.message());
    // Asks only when there is a real choice; with no row or a single one the user is not bothered.
    // The result is ignored, so leaving the choice does not cancel the product, and PartSourceOf
    // works with stockRows as it then stands.
    if (stockRows.recordCount() > 1)
        (void)ChooseStockWarehouse(stockRows, this);
    // The candidates besides the stock rows: the department's default, the default for the
    // product's CCTJ, and the warehouse last used in this window.
    const WarehouseFallback fallback{m_defaultWarehouse, DefaultWarehouse(m_stockDept, goods[QStringLiteral("CCTJ")].asString()),
                                     m_lastWarehouse};
    const PartSource source = PartSourceOf(stockRows, fallback, goods[QStringLiteral("JJ")].asFloat(), AllowNegativeStock);
    // PutPartOnLine would otherwise trigger pricing and totals on a half-filled line. The switch
    // must be on again before refreshTotals below, which does nothing while it is off.
    m_totalsOn = false;
    PutPartOnLine(SQL_MX, goods, source);
    m_totalsOn = true;
    // Remembered as a fallback for the next product; a line that got no warehouse does not wipe
    // the earlier one.
    if (!source.warehouse.code.isEmpty())
        m_lastWarehouse = source.warehouse;
    refreshTotals();
}

void TFormSH_GetGoods::chooseGoods()
{
    if (!m_editable)
        return;
    QStringList codes;
    if (!ChooseStockProducts(StockProductQuery{m_stockDept, QString(), QStringLiteral("LSJ"), RepairKind, false}, codes, this))
        return;
    // The first product goes into the current line and each further one into a new line, so three
    // chosen codes append two lines.
    for (int at = 0; at < codes.size(); ++at) {
        if (at > 0)
            SQL_MX.append();
        lookupGoods(codes.at(at), false);
    }
}

void TFormSH_GetGoods::warehouseEntered(const QString &code, bool typed)
{
    // A true result from RequireField ends the entry. The product has to be there first because
    // reloadCost looks the cost up by warehouse and product together.
    if (!m_editable || RequireField(this, SQL_MX[QStringLiteral("SPBM")].asString(), QStringLiteral("商品编码")))
        return;
    WarehouseChoice chosen;
    // A typed code counts only if it belongs to this department and has QY_FLAG 'T'. Otherwise,
    // also when the query fails, chosen stays empty and the warehouse list opens, just as from the
    // cell button.
    if (typed) {
        db::Dataset found(&FormDM->MainConnection);
        if (found.open(QStringLiteral("select BM,MC from BM_CK where BM=:code and BMBM=:dept and QY_FLAG='T'"),
                       {{QStringLiteral("code"), code}, {QStringLiteral("dept"), m_stockDept}}) &&
            !found.isEmpty())
            chosen = {found[QStringLiteral("BM")].asString(), found[QStringLiteral("MC")].asString()};
    }
    if (chosen.code.isEmpty() && !ChooseWarehouse(chosen.code, chosen.name, m_stockDept, this))
        return;
    // Fields can be set only in an editing state. A line already being edited or inserted keeps
    // its state, so what was entered on it so far is not disturbed.
    if (SQL_MX.state() == db::DatasetState::Browse)
        SQL_MX.edit();
    SQL_MX[QStringLiteral("CKBM")].setValue(chosen.code);
    SQL_MX[QStringLiteral("CKMC")].setValue(chosen.name);
    m_lastWarehouse = chosen;
    reloadCost();
}

void TFormSH_GetGoods::reloadCost()
{
    if (!m_totalsOn)
        return;
    // The cost depends on the warehouse, so a new choice reads it again. CBJJ has no change
    // handler in hookFields, hence the explicit refresh after it.
    SQL_MX[QStringLiteral("CBJJ")].setValue(PartCost(FormDM->MainConnection, m_stockDept, SQL_MX[QStringLiteral("CKBM")].asString(),
                                                     SQL_MX[QStringLiteral("SPBM")].asString()));
    refreshTotals();
}

// --- save and close -------------------------------------------------------------------------------

void TFormSH_GetGoods::btSaveClick()
{
    if (!m_editable)
        return;
    btSave->setFocus(); // an open cell editor posts its text, as on a click
    // On success this carries the part names, which SaveRepairParts takes along with the lines. On
    // failure it carries the reason, and the window stays open for correction.
    const Result<QString> partNames = CheckRepairLines(SQL_MX, m_orderId);
    if (!partNames) {
        warn(this, partNames.message());
        return;
    }
    if (const Outcome saved = SaveRepairParts(FormDM->MainConnection, m_orderId, SQL_MX, partNames.value()); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        refreshTotals();
        return;
    }
    accept();
}

// Both accept and reject end here, so the question also covers Esc and the window's close button.
// A successful save arrives as Accepted and is not asked. Returning without calling QDialog::done
// keeps the window open with its lines.
void TFormSH_GetGoods::done(int result)
{
    if (result != QDialog::Accepted && m_editable && HasUnsavedChanges(SQL_MX) &&
        !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    QDialog::done(result);
}
