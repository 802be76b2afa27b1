/*
 * Runs the two stock lists on one shared window class, which builds the filters, toolbar buttons
 * and pop-up menu and leaves the data to virtual methods of the detail and summary windows. A run
 * enters through fillReport, which stores the scope, place names, title, rows and totals;
 * reportShown then writes the footers from those stored totals. Per-goods windows get their place
 * from placeOfRow and the ledger from ledgerPlace, so each report decides whether the current row,
 * the boxes or the last run counts. The concrete constructors declare their dataset fields and
 * then call finishSetup.
 */
#include "inventory/forms/StockReportWindows.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Paging.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/TextFormat.h"
#include "core/forms/DocumentControls.h"
#include "inventory/forms/FormCX_TZ.h"
#include "inventory/forms/FormCX_YDJL.h"
#include "inventory/forms/FormKC_KCTZ.h"
#include "masterdata/PartnerRules.h"
#include "masterdata/ProductRules.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "sales/SaleDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <memory>

namespace {

// The one name becomes both the object name and the layout name, so each report has a column
// layout key of its own.
ReportDesign stockDesign(const char *name, const QString &caption, const QString &code)
{
    ReportDesign design;
    design.objectName = QLatin1String(name);
    design.caption = caption;
    design.printCode = code;
    design.keyField = QStringLiteral("BM");
    design.period = false;
    design.rangeWithTimes = false; // 截止日期: today
    design.footerLabel = QStringLiteral("制表日期:");
    design.titleAlign = 0;
    design.landscape = true;
    design.outputAfterRun = true;
    design.titleSort = true;
    design.layoutName = QLatin1String(name);
    design.pictureWindow = &GoodsPictureWindow;
    design.goodsNameField = QStringLiteral("MC");
    return design;
}

// The quantity columns every footer sums, with the quantity decimals.
const char *const QuantityFooters[] = {"KCSL", "YDSL", "JCSL", "JRSL", "KYSL"};

} // namespace

// finishSetup is left to the derived constructors: during this constructor a virtual call would
// not reach their overrides, and their dataset fields are not declared yet. m_title starts as the
// base title so that printTitle has a text before the first run.
StockReportWindow::StockReportWindow(QWidget *owner, const ReportDesign &design, const QString &baseTitle)
    : StockTreeReport(owner, design), m_baseTitle(baseTitle), m_title(baseTitle)
{
    // Until the first run the scope covers all departments, warehouses and categories with no
    // supplier, so lastScope has usable codes from the start.
    m_scope = {AllCode, AllCode, AllCode, {}, DefaultStockDisplayType};
    tbTZ = addToolButton("tbTZ", QStringLiteral("台帐[&T]"), tbDC);
    tbBH = addToolButton("tbBH", QStringLiteral("补货[&B]"), tbDC);
    tbDelete = addToolButton("tbDelete", QStringLiteral("删除[&D]"), tbDC);
    connect(tbTZ, &QToolButton::clicked, this, &StockReportWindow::tbTZClick);
    connect(tbBH, &QToolButton::clicked, this, &StockReportWindow::tbBHClick);
    connect(tbDelete, &QToolButton::clicked, this, &StockReportWindow::tbDeleteClick);
    buildFilters();
    buildPopupMenu();
    DBGridEh1->setFooterVisible(true);
}

// Fills rows 2 and 3 of the filter grid; the base class has already put the warehouse box into row
// 1.
void StockReportWindow::buildFilters()
{
    QGridLayout *grid = filterGrid();
    QWidget *panel = Panel1;
    // The frame's grouping box, which these reports do not group by, chooses the display type.
    ComboBox1->addItems(StockDisplayTypes());
    // fillReport passes this box's index on as the display type, so the order of StockDisplayTypes
    // has to agree with the type numbers.
    ComboBox1->setCurrentIndex(DefaultStockDisplayType);
    ComboBox1->setVisible(true);
    grid->addWidget(new QLabel(QStringLiteral("显示类型："), panel), 2, 0);
    grid->addWidget(ComboBox1, 2, 1);
    Edit_GHSBM = document_form::box(panel, QStringLiteral("Edit_GHSBM"));
    btChoiceGHS = document_form::pushButton(panel, QStringLiteral("btChoiceGHS"), QStringLiteral("..."));
    stGHSMC = new QLabel(panel);
    stGHSMC->setObjectName(QStringLiteral("stGHSMC"));
    grid->addWidget(new QLabel(QStringLiteral("供 货 商："), panel), 2, 2);
    grid->addWidget(Edit_GHSBM, 2, 3);
    grid->addWidget(btChoiceGHS, 2, 4);
    grid->addWidget(stGHSMC, 2, 5);
    ComboBox_FilterItems = document_form::comboBox(panel, QStringLiteral("ComboBox_FilterItems"), 0);
    FillProductSearchFields(*ComboBox_FilterItems);
    Edit_FilterContent = document_form::box(panel, QStringLiteral("Edit_FilterContent"));
    grid->addWidget(new QLabel(QStringLiteral("过滤："), panel), 3, 0);
    grid->addWidget(ComboBox_FilterItems, 3, 1);
    grid->addWidget(Edit_FilterContent, 3, 2, 1, 2);
    // textEdited fires for typing but not for setText. Typing therefore drops the old supplier
    // name, while a code set by the handlers below keeps the name set with it.
    connect(Edit_GHSBM, &QLineEdit::textEdited, stGHSMC, &QLabel::clear);
    connect(Edit_GHSBM, &QLineEdit::editingFinished, this, &StockReportWindow::Edit_GHSBMExit);
    connect(btChoiceGHS, &QPushButton::clicked, this, &StockReportWindow::btChoiceGHSClick);
    // Clearing a filled box emits textChanged, so a new search field also runs the search below
    // once with an empty text.
    connect(ComboBox_FilterItems, &QComboBox::currentIndexChanged, Edit_FilterContent, &QLineEdit::clear);
    // Works on ClientDataSet1 directly at each change of the text, without a new run of the
    // report; the result is dropped here.
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, [this](const QString &text) {
        (void)SearchProductsTop50(ComboBox_FilterItems->currentText(), text, ClientDataSet1, 1);
    });
}

// Called from the base constructor, so items that a derived constructor adds come after these.
void StockReportWindow::buildPopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The returned callback holds a reference to the window key, not a copy, so the key must live
    // as long as the menu item.
    const auto history = [](const PickerKey<Confirmed, GoodsWindowQuery> &window, QWidget *owner) {
        return [&window, owner](const GoodsHistoryPlace &place) {
            ShowGoodsWindow(window, {place.goods, place.goodsName, place.warehouse, place.department}, owner);
        };
    };
    // CostHidden is tested at the click, not when the menu is built: the item stays visible and
    // does nothing while costs are hidden.
    addPopupItem("RKJL", QStringLiteral("采购记录(&J)"), [this, history] {
        if (!CostHidden)
            openGoodsWindow(history(PurchaseHistoryWindow, this));
    });
    // The window is modal and is destroyed when exec returns instead of staying until its owner
    // closes. CreateForGoods takes each name before its code, so keep the argument order.
    addPopupItem("YDJL", QStringLiteral("预订记录(&Y)"), [this] {
        openGoodsWindow([this](const GoodsHistoryPlace &place) {
            const std::unique_ptr<TFormCX_YDJL> window(
                TFormCX_YDJL::CreateForGoods(this, place.goodsName, place.goods, place.departmentName, place.department));
            window->exec();
        });
    });
    addPopupItem("XSJL", QStringLiteral("销售记录(&X)"), [this, history] { openGoodsWindow(history(SalesHistoryWindow, this)); });
    addPopupItem("JRJL", QStringLiteral("借入记录(&R)"), [this, history] { openGoodsWindow(history(BorrowedGoodsWindow, this)); });
    addPopupItem("JCJL", QStringLiteral("借出记录(&C)"), [this, history] { openGoodsWindow(history(LentGoodsWindow, this)); });
    addPopupItem("KCFB", QStringLiteral("库存分布(&F)"), [this, history] { openGoodsWindow(history(StockSpreadWindow, this)); });
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the menu position in viewport coordinates; mapping it through the grid
    // itself would shift the menu by the header.
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(DBGridEh1->viewport()->mapToGlobal(at)); });
}

// The object name is the key popupItem searches by, so it has to be unique within the menu.
void StockReportWindow::addPopupItem(const char *name, const QString &caption, const std::function<void()> &open)
{
    QAction *action = PopupMenu1->addAction(caption);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, open);
}

// Returns null for a name without an item: "KCTZ" is found in the detail window, which adds it,
// but not in the summary.
QAction *StockReportWindow::popupItem(const char *name) const
{
    return PopupMenu1->findChild<QAction *>(QLatin1String(name));
}

// Each per-goods window needs a current row with a goods code; the report is not refreshed.
void StockReportWindow::openGoodsWindow(const std::function<void(const GoodsHistoryPlace &)> &open)
{
    // The tests run left to right, so the field is read only from an active dataset that has a
    // row.
    if (!ClientDataSet1.isActive() || ClientDataSet1.isEmpty() || ClientDataSet1[QStringLiteral("BM")].asString().isEmpty())
        return;
    open(placeOfRow());
}

// Takes a snapshot of the choices before filling. What is opened or printed later can use this
// run's scope and names even when the boxes have been changed since.
Outcome StockReportWindow::fillReport(const ReportRun &run)
{
    m_scope = scopeOf(run);
    // scopeOf leaves the supplier empty and the display type 0, so both are set here, before the
    // title and the fill use the scope.
    m_scope.supplier = Edit_GHSBM->text().trimmed();
    m_scope.displayType = ComboBox1->currentIndex();
    // For the all code the fixed name is stored and not the box's text. The department comes from
    // the run, the warehouse from the scope, which has already been widened to all when no
    // department is chosen.
    m_deptName = run.dept == AllCode ? AllName : DBLookupComboboxEh_BM->currentText().trimmed();
    m_warehouseName = m_scope.warehouse == AllCode ? AllName : DBLookupComboboxEh_CK->currentText();
    m_title = titleOf(m_baseTitle, m_scope);
    const Outcome filled = fillStock(m_scope);
    // Has to follow fillStock, since the totals are taken from the filled dataset. They are taken
    // after a failed fill too, so the footers do not keep the previous run's sums.
    m_totals = totalsOf();
    return filled;
}

// Without a dataset model on the grid the text is dropped silently.
void StockReportWindow::setFooter(const char *field, const QString &text)
{
    if (db::DatasetModel *model = DBGridEh1->datasetModel())
        model->setFooter(QLatin1String(field), db::FooterKind::Text, text);
}

// Pads on the left to 12 characters: a number of 7 characters gets 5 spaces, while one of 13 is
// kept whole, not cut.
void StockReportWindow::setSumFooter(const char *field, int decimals, double value)
{
    setFooter(field, FormatNumber(decimals, false, value).rightJustified(12));
}

// Reads m_totals only, so it has to run after fillReport has stored them.
void StockReportWindow::reportShown()
{
    DBGridEh1->setFrozenColumns(3);
    // The order must match QuantityFooters, because the loop pairs the two arrays by index.
    const double quantities[] = {m_totals.KCSL, m_totals.YDSL, m_totals.JCSL, m_totals.JRSL, m_totals.KYSL};
    for (size_t i = 0; i < std::size(QuantityFooters); ++i)
        setSumFooter(QuantityFooters[i], QtyDecimals, quantities[i]);
    setSumFooter("KCJE", 2, m_totals.KCJE);
    showValueFooters();
}

// Supplies the values of variables by name, here the warehouse and four sums; other names go on to
// ReportFrame.
QString StockReportWindow::memberVariable(const QString &name) const
{
    if (name == QStringLiteral("仓库"))
        return DBLookupComboboxEh_CK->currentText();
    // The indexes 0, 1 and 2 are the wholesale, retail and member sums, the same order in which
    // the summary writes them under PFJE, LSJE and HYJE. A sum of 12.5 is returned as "12.50".
    const std::pair<const char *, double> totals[] = {
        {"库存合计", m_totals.KCJE}, {"批发合计", m_totals.values[0]}, {"零售合计", m_totals.values[1]}, {"会员合计", m_totals.values[2]}};
    for (const auto &[variable, value] : totals)
        if (name == QString::fromUtf8(variable))
            return QString::number(value, 'f', 2);
    return ReportFrame::memberVariable(name);
}

// Opens the ledger without a current row too, with an empty goods code; only the place is then
// given.
void StockReportWindow::tbTZClick()
{
    const bool onRow = ClientDataSet1.isActive() && !ClientDataSet1.isEmpty();
    const auto [dept, warehouse] = ledgerPlace();
    TFormCX_TZ::ShowForGoods(onRow ? ClientDataSet1[QStringLiteral("BM")].asString() : QString(), dept, warehouse);
}

void StockReportWindow::tbBHClick()
{
    OpenReplenishmentRequest(this);
}

// The right is checked first, then the user is asked, and the deletion runs only after both. The
// report is not run again here, so the grid keeps its rows until the next run.
void StockReportWindow::tbDeleteClick()
{
    if (OtherRightDenied(this, QStringLiteral("KCTZ")))
        return;
    if (!ui::AskYesNo(this, QStringLiteral("您确信要删除库存数量为零的商品吗?")))
        return;
    if (const Outcome deleted = DeleteEmptyStockRows(FormDM->MainConnection); !deleted) {
        ui::ShowError(this, QStringLiteral("删除失败！"), deleted.message());
        return;
    }
    ui::ShowMsg(this, QStringLiteral("删除成功！"));
}

// Turns a typed code or initials into a supplier. A failed read leaves the text as typed, no match
// clears it, and a pick replaces it with the partner's code and name.
void StockReportWindow::Edit_GHSBMExit()
{
    const QString code = Edit_GHSBM->text().trimmed();
    // A filled name label means the code is already resolved. This spares a second query when
    // editingFinished fires again, as it does for Return and then for leaving the box.
    if (code.isEmpty() || !stGHSMC->text().isEmpty())
        return;
    db::Dataset partners(&FormDM->MainConnection);
    if (!OpenTypedPartners(partners, code, PartnerTextMatch::CodeOrInitials, false)) {
        ui::ShowError(this, QStringLiteral("读取往来单位失败！"), partners.lastError());
        return;
    }
    if (partners.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("无符合条件的供货商！"), ui::DefaultCaption, ui::IconWarning);
        Edit_GHSBM->clear();
        return;
    }
    // PickPartnerFromList returns true when nothing was picked; code and name are then both
    // emptied so that they stay a pair.
    const bool none = PickPartnerFromList(partners, this);
    Edit_GHSBM->setText(none ? QString() : partners[QStringLiteral("BM")].asString());
    stGHSMC->setText(none ? QString() : partners[QStringLiteral("MC")].asString());
}

// Cancelling keeps the former supplier. Setting the name with the code also keeps Edit_GHSBMExit
// from looking the code up again.
void StockReportWindow::btChoiceGHSClick()
{
    QString code, name;
    if (!ChoosePartner(code, name, QStringLiteral("GHS"), this))
        return;
    Edit_GHSBM->setText(code);
    stGHSMC->setText(name);
}

// --- the detail ------------------------------------------------------------------------------

TFormKc001::TFormKc001(QWidget *owner)
    : StockReportWindow(owner, stockDesign("FormKc001", QStringLiteral("商品库存明细表"), QStringLiteral("KC001")),
                        QStringLiteral("商品库存明细表"))
{
    // The detail's rows each carry their own department and warehouse, which an adjustment needs.
    // The right is asked last, so it is checked only for a row with a goods code.
    addPopupItem("KCTZ", QStringLiteral("库存调整(&T)"), [this] {
        if (ClientDataSet1.isEmpty() || ClientDataSet1[QStringLiteral("BM")].asString().isEmpty()
            || OtherRightDenied(this, QStringLiteral("KCTZ")))
            return;
        const GoodsHistoryPlace place = placeOfRow();
        const std::unique_ptr<TFormKC_KCTZ> editor(TFormKC_KCTZ::CreateForRow(
            this, place.goodsName, place.goods, place.warehouseName, place.warehouse, place.departmentName, place.department));
        editor->exec();
    });
    // The fields are declared before finishSetup, as in the summary's constructor; keep this
    // order.
    DeclareStockDetailFields(ClientDataSet1);
    finishSetup();
}

// The number of goods is asked for separately, because goods kept in two warehouses fill two rows
// here. If the count fails, it is reset to 0, the rows are not loaded and the count's error is
// returned.
Outcome TFormKc001::fillStock(const StockScope &scope)
{
    const Result<int> count = StockGoodsCount(FormDM->MainConnection, scope);
    m_goodsCount = count ? count.value() : 0;
    if (!count)
        return count.outcome();
    return FillStockDetail(FormDM->MainConnection, ClientDataSet1, scope);
}

StockTotals TFormKc001::totalsOf()
{
    return StockDetailTotals(ClientDataSet1);
}

void TFormKc001::showValueFooters()
{
    setFooter("MC", QStringLiteral("共[") + QString::number(m_goodsCount) + QStringLiteral("]个品种"));
    // StockPriceFields and the totals' values run in parallel, so a new price field needs its sum
    // at the same index.
    for (size_t p = 0; p < StockPriceFields.size(); ++p)
        setSumFooter(StockPriceFields[p], 2, totals().values[p]);
}

// The department box's choice, and the warehouse box's under a chosen department.
std::pair<QString, QString> TFormKc001::ledgerPlace() const
{
    // Reads the boxes as they stand now, not the last run. A box without a current item gives an
    // empty string, treated below as all.
    const QString dept = DBLookupComboboxEh_BM->currentData().toString();
    const QString warehouse = DBLookupComboboxEh_CK->currentData().toString();
    // A warehouse counts only under a chosen department: "01" with "W2" gives both codes, while an
    // empty or all department gives all for both.
    return {dept.isEmpty() ? AllCode : dept, dept.isEmpty() || dept == AllCode || warehouse.isEmpty() ? AllCode : warehouse};
}

GoodsHistoryPlace TFormKc001::placeOfRow()
{
    const auto v = [this](const char *field) { return ClientDataSet1[QLatin1String(field)].asString(); };
    // The order is code and name of the department, then of the warehouse, then of the goods. All
    // six come from the current row, so the caller must make sure there is one.
    return {v("BMBM"), v("BMMC"), v("CKBM"), v("CKMC"), v("BM"), v("MC")};
}

// --- the summary -----------------------------------------------------------------------------

TFormKc002::TFormKc002(QWidget *owner)
    : StockReportWindow(owner, stockDesign("FormKc002", QStringLiteral("商品库存汇总表"), QStringLiteral("KC002")),
                        QStringLiteral("商品库存汇总表"))
{
    DeclareStockSummaryFields(ClientDataSet1);
    finishSetup();
}

Outcome TFormKc002::fillStock(const StockScope &scope)
{
    return FillStockSummary(FormDM->MainConnection, ClientDataSet1, scope);
}

StockTotals TFormKc002::totalsOf()
{
    return StockSummaryTotals(ClientDataSet1);
}

// The summary has one row for each goods item, so the row count serves as the number of goods and
// no separate count is needed.
void TFormKc002::showValueFooters()
{
    setFooter("MC", QStringLiteral("共[") + QString::number(totals().rows) + QStringLiteral("]个品种"));
    // Must stay in the order of the totals' values, which are read by the same index.
    const char *const values[] = {"PFJE", "LSJE", "HYJE"};
    for (size_t v = 0; v < std::size(values); ++v)
        setSumFooter(values[v], 2, totals().values[v]);
}

// Summed rows have no place of their own, so the ledger opens on the last run's scope, which is
// all departments and warehouses before the first run.
std::pair<QString, QString> TFormKc002::ledgerPlace() const
{
    return {lastScope().dept, lastScope().warehouse};
}

// The goods of the row in the department and warehouse of the last summary.
GoodsHistoryPlace TFormKc002::placeOfRow()
{
    return {lastScope().dept, lastDeptName(), lastScope().warehouse, lastWarehouseName(),
            ClientDataSet1[QStringLiteral("BM")].asString(), ClientDataSet1[QStringLiteral("MC")].asString()};
}
