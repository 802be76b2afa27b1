/*
 * Opens, fills and closes one sale document at a time over shared datasets for the header, lines
 * and settlement lines. A number typed or drawn goes through Edit_IDExit, which shows a stored
 * sale or starts a new one by way of the window's overrides; those can pass their own steps to
 * ShowSale and BeginSale. m_state carries the member flags, sale type, price column, discount and
 * stock department that the Follow methods derive from the header and customer row. A window must
 * call BuildSaleGrid, then MakeLineEntry, then PrepareSaleDatasets, since each uses what the one
 * before has set.
 */
#include "sales/forms/SaleScreen.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/Numbering.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/UserFields.h"
#include "core/WindowControls.h"
#include "core/forms/FormSmallDialogs.h"
#include "platform/ui/Messages.h"
#include "sales/DeliveryCustomer.h"
#include "sales/forms/DeliveryLineEntry.h"
#include "sales/forms/SaleWindowParts.h"

#include <QApplication>
#include <QDateEdit>
#include <QScopedValueRollback>
#include <QKeyEvent>

SaleScreen::SaleScreen(QWidget *window, db::Dataset &customer, const QString &scope, const SaleDocTables &tables)
    : SQL_ZB(&FormDM->MainConnection), SQL_MX(&FormDM->MainConnection), SQL_JS(&FormDM->MainConnection),
      SQL_JSFS(&FormDM->MainConnection), SQL_ZPCX(&FormDM->MainConnection), SQL_HotKey(&FormDM->MainConnection),
      m_window(window), m_customer(customer), m_scope(scope), m_tables(tables)
{
    m_lines.parent = window;
    // showLineTotals is virtual, so it is wrapped in a callback here and not called: during this
    // constructor the call could not yet reach the derived window's override.
    m_lines.totalsWritten = [this] { showLineTotals(); };
}

// Defined in this file because destroying m_entry needs the complete DeliveryLineEntry type, which
// is included above.
SaleScreen::~SaleScreen() = default;

void AddSaleLineColumns(grid::DataGrid &grid, std::span<const SaleLineColumn> columns)
{
    for (const SaleLineColumn &line : columns) {
        grid::GridColumn column;
        column.fieldName = QString::fromLatin1(line.field);
        column.title = QString::fromUtf8(line.title);
        column.readOnly = !line.editable;
        column.visible = line.visible;
        column.kind = line.kind;
        // The title colour marks the columns the user may type in, so it follows the same flag as
        // readOnly.
        if (line.editable)
            column.titleColor = grid::DataGrid::editableTitleColor();
        grid.addColumn(column);
    }
}

void SaleScreen::BuildSaleGrid(grid::DataGrid *grid, std::span<const SaleLineColumn> columns)
{
    m_grid = grid;
    grid->setDataset(&SQL_MX);
    AddSaleLineColumns(*grid, columns);
}

// Needs BuildSaleGrid first, because m_grid is handed over by its current value. The editable and
// totals callbacks are evaluated at each call, so they follow the document that is open at that
// moment.
void SaleScreen::MakeLineEntry(QWidget *departmentBox, QLineEdit *barcodeBox, bool scansMethods)
{
    m_barcodeBox = barcodeBox;
    m_scansMethods = scansMethods;
    m_entry = std::make_unique<DeliveryLineEntry>(
        m_lines, SQL_ZB, SQL_MX, m_state,
        DeliveryLineEntry::Window{m_window, m_grid, departmentBox, [this] { return editable(); }, [this] { showLineTotals(); }});
}

// Opens the datasets just long enough to set up what depends on their fields, then closes them so
// the window starts without a document. A failed open returns before any format, hook or grid
// layout is applied.
void SaleScreen::PrepareSaleDatasets(const std::function<void()> &amountDueChanged)
{
    if (const Outcome opened = OpenDeliveryDatasets(QString(), SQL_ZB, SQL_MX, SQL_JS, m_tables); !opened) {
        ui::ShowError(m_window, QStringLiteral("打开单据失败！"), opened.message());
        return;
    }
    (void)ApplyFieldFormats(SQL_ZB);
    (void)ApplyFieldFormats(SQL_MX);
    m_entry->hookFields();
    followAmountDue(amountDueChanged);
    // The user-defined columns are added before the layout is applied, so that they already exist
    // when it runs over the grid.
    AddUserFieldColumns(*m_grid, QStringLiteral("0"));
    (void)ApplyGridLayout(*m_grid, m_scope);
    CloseDeliveryDatasets(SQL_ZB, SQL_MX, SQL_JS);
}

void SaleScreen::followAmountDue(const std::function<void()> &changed)
{
    FollowAmountDueOnChange(SQL_ZB, SQL_JS, m_opening, changed);
}

// Each lookup reports its own failure and the next one is still read, so a window without hot keys
// or promotions remains usable.
void SaleScreen::ReadSaleLookups()
{
    if (!LoadHotKeys(m_scope, SQL_HotKey))
        ui::ShowError(m_window, QStringLiteral("读取热键失败！"), SQL_HotKey.lastError());
    if (const Result<WeighedBarcodeLayout> layout = ReadScaleBarcodeLayout(FormDM->MainConnection))
        m_state.scaleLayout = layout.value();
    else
        ui::ShowError(m_window, QStringLiteral("读取电子秤条码格式失败！"), layout.message());
    // Promotions are chosen by the server's time; the local clock stands in when the server gives
    // no valid one.
    const QDateTime now = ServerDate();
    if (const Outcome promotions = OpenActivePromotions(SQL_ZPCX, now.isValid() ? now : QDateTime::currentDateTime()); !promotions)
        ui::ShowError(m_window, QStringLiteral("读取促销方案失败！"), promotions.message());
}

// --- the number ---------------------------------------------------------------------------------

void SaleScreen::Edit_IDExit()
{
    const NumberOpening opening = OpenTypedNumber(m_window, Edit_ID, m_scope, SQL_ZB, SQL_MX, SQL_JS, m_tables);
    if (opening == NumberOpening::Nothing)
        return;
    if (opening == NumberOpening::Stored)
        showStoredSale();
    else
        startSale(Edit_ID->text().trimmed());
    // Showing a stored sale can fail and leave no header open, so the footers are guarded, while
    // the approval state is refreshed in either case.
    if (headerOpen())
        showFooters();
    ShowApprovalState();
}

// Puts the drawn number in the box and then takes the same path as a typed one. On failure the box
// and the open document stay as they were.
void SaleScreen::DrawNewNumber()
{
    const QString id = NextDocNumber(m_tables.kind, {m_tables.header});
    if (id.isEmpty()) {
        ui::ShowError(m_window, QStringLiteral("取单号失败！"), FormDM->MainConnection.lastError());
        return;
    }
    Edit_ID->setText(id);
    Edit_IDExit();
}

QString SaleScreen::AdjacentSaleId(bool next) const
{
    return AdjacentDocId(m_tables.kind, Edit_ID->text().trimmed(), next ? DocStep::Next : DocStep::Prior);
}

// The state is reset before the header is started, and the header must exist before the customer,
// settlement and department steps can write to it. The sale type is kept from the previous
// document, and the new sale begins with one appended line.
void SaleScreen::BeginSale(const QString &id, const SaleOpeningSteps &steps)
{
    m_state.isNew = true;
    m_state.headerDiscount = 100;
    StartDeliveryHeader(SQL_ZB, id, m_state.saleType);
    steps.defaultCustomer();
    steps.settlementLines();
    AppendDeliveryLine(SQL_MX, id);
    const QDateTime now = ServerDate();
    steps.date->setDate(now.isValid() ? now.date() : ServerToday);
    steps.department();
}

void SaleScreen::ShowSale(const SaleOpeningSteps &steps)
{
    // m_opening is the flag given to FollowAmountDueOnChange, so that handler can tell loading
    // from an edit by the user. The rollback restores it on the early return too.
    const QScopedValueRollback opening(m_opening, true);
    steps.date->setDate(SQL_ZB[QStringLiteral("RQ")].asDate());
    if (!ReadStoredSale())
        return;
    // The order matters from here: ReadStoredSale has set the sale type, discount and customer
    // row, which the member flags and the price column are derived from.
    FollowCustomerRow();
    steps.department();
    steps.balances();
    FollowPriceColumn();
    if (!SQL_MX.isEmpty())
        RecalcTotals(false);
    // Settlement lines are built only when none were stored, so saved ones are not replaced.
    if (SQL_JS.isEmpty())
        steps.settlementLines();
}

void SaleScreen::CloseSale()
{
    CloseDeliveryDatasets(SQL_ZB, SQL_MX, SQL_JS);
    m_customer.close();
    m_grid->setFooterVisible(false);
    Edit_ID->setProperty("Tag", 1);
}

void SaleScreen::LoadFailed(const QString &reason)
{
    Edit_ID->clear(); // closes what was opened
    Edit_ID->setProperty("Tag", 0);
    ui::ShowError(m_window, QStringLiteral("打开单据失败！"), reason);
}

bool SaleScreen::ReadStoredSale()
{
    m_state.isNew = false;
    // The discount is a percentage in which 100 means none: a null ZDZK gives 100, while a stored
    // 85 is kept as 85.
    m_state.headerDiscount = SQL_ZB[QStringLiteral("ZDZK")].isNull() ? 100 : SQL_ZB[QStringLiteral("ZDZK")].asFloat();
    // Any LX value other than the wholesale one is treated as retail.
    m_state.saleType = SQL_ZB[QStringLiteral("LX")].asString() == WholesaleSale ? WholesaleSale : RetailSale;
    if (const Outcome customer = OpenCustomerRow(m_customer, SQL_ZB[QStringLiteral("DWBM")].asString()); !customer) {
        LoadFailed(customer.message());
        return false;
    }
    return true;
}

// --- the customer and the department --------------------------------------------------------------

bool SaleScreen::FindCustomer(db::Dataset &found, const QString &text, bool typed)
{
    Outcome opened = FindCustomers(found, text, typed);
    // Only an untyped search falls back to the walk-in customer. A typed search without a match
    // still returns true, so the caller must check whether found is empty.
    if (opened && found.isEmpty() && !typed)
        opened = OpenWalkInCustomer(found);
    if (!opened)
        ui::ShowError(m_window, QStringLiteral("读取客户失败！"), opened.message());
    return bool(opened);
}

// Returns false when the search fails, or when an untyped code matches nothing; the header is not
// written then. The caller still has to run FollowCustomerRow and FollowPriceColumn, as only the
// header and the customer row are updated here.
bool SaleScreen::TakeCustomer(const QString &code, bool typed, const PaymentTerm &term, QLineEdit *box)
{
    m_state.headerDiscount = 100;
    db::Dataset found(&FormDM->MainConnection);
    if (const Outcome opened = FindCustomers(found, code, typed); !opened) {
        ui::ShowError(m_window, QStringLiteral("读取客户失败！"), opened.message());
        return false;
    }
    if (found.isEmpty() && !typed)
        return false;
    if (found.isEmpty()) {
        ui::ShowMsg(m_window, QStringLiteral("无符合条件的客户！"), QStringLiteral("提示："), ui::IconWarning);
        box->setFocus();
    } else if (PickPartnerFromList(found, m_window)) { // cancelled: the first match all the same
        box->setFocus();
        found.setRecNo(1);
    }
    PutCustomerDefaults(SQL_ZB, found, true, term);
    // The row is reread by the DWBM now in the header, so m_customer matches what was actually
    // written there.
    if (const Outcome customer = OpenCustomerRow(m_customer, SQL_ZB[QStringLiteral("DWBM")].asString()); !customer)
        ui::ShowError(m_window, QStringLiteral("读取客户失败！"), customer.message());
    return true;
}

void SaleScreen::FollowCustomerRow()
{
    // A closed or empty customer dataset clears both flags, so nothing carries over from the
    // previous customer.
    const bool found = m_customer.isActive() && !m_customer.isEmpty();
    m_state.member = found && m_customer[QStringLiteral("DWLX")].asInteger() == MemberKind;
    m_state.doublePoints = found && m_customer[QStringLiteral("SB_FLAG")].asBool();
}

void SaleScreen::FollowPriceColumn()
{
    // Without the store cap the limit passed is 100, which is no discount at all. The discount
    // goes in and comes back, so the result replaces the header's value in the state.
    const PriceChoice prices = ChoosePriceColumn(m_customer, m_state.saleType, m_state.headerDiscount,
                                                 m_storeRateCaps ? StoreDiscountRate : 100.0);
    m_state.priceColumn = prices.priceColumn;
    m_state.headerDiscount = prices.headerDiscount;
}

void SaleScreen::FollowStockDepartment()
{
    const QString dept = SQL_ZB[QStringLiteral("BMBM")].asString();
    m_state.stockDept = dept.isEmpty() ? QString() : StockDeptOf(dept);
    m_state.fixedWarehouse = m_state.stockDept.isEmpty() ? WarehouseChoice() : DefaultWarehouse(m_state.stockDept);
    // With a fixed warehouse the columns are hidden while the sale is being edited; an approved
    // sale shows them regardless.
    ShowWarehouseColumns(*m_grid, m_state.fixedWarehouse.code.isEmpty() || approved());
}

void SaleScreen::WriteHeaderField(const QString &field, const QVariant &value)
{
    // Values are dropped while m_showing is set, so filling the boxes from the header does not
    // write back to it.
    if (m_showing || !editable())
        return;
    SQL_ZB.edit();
    SQL_ZB[field].setValue(value);
    SQL_ZB.post();
}

// --- lines ----------------------------------------------------------------------------------------

bool SaleScreen::InsertLine()
{
    if (!editable())
        return false;
    AppendDeliveryLine(SQL_MX, SQL_ZB[QStringLiteral("ID")].asString());
    return true;
}

bool SaleScreen::DeleteCurrentLine()
{
    if (!editable() || !SQL_MX.isActive() || SQL_MX.isEmpty() || SQL_MX.bof() || !lineRemovable())
        return false;
    // Must run before the removal, while the line's values can still be read.
    m_lines.beforeDelete();
    SQL_MX.remove();
    RecalcTotals(false);
    return true;
}

void SaleScreen::Edit_CodebarKeyPress()
{
    if (!headerOpen())
        return;
    const QString text = m_barcodeBox->text().trimmed();
    // Handled before the approval check, so an empty entry still triggers the window's reaction on
    // an approved sale.
    if (text.isEmpty()) {
        emptyBarcodeEntered();
        return;
    }
    if (approved())
        return;
    BarcodeAction action = BarcodeAction::Goods;
    const bool priceEditable = !m_grid->isColumnReadOnly(m_grid->columnOf(QStringLiteral("DJ")));
    // Passing null for the settlement methods keeps the scan to goods. When the action comes back
    // as SettlementMethod, SQL_JSFS is read at its current row for the code.
    const LineEntry entry = m_lines.enterBarcode(text, priceEditable, m_scansMethods ? &SQL_JSFS : nullptr, action);
    if (action == BarcodeAction::SettlementMethod)
        settlementMethodScanned(SQL_JSFS[QStringLiteral("BM")].asString());
    (void)m_entry->showEntryFailure(entry);
    m_barcodeBox->clear();
    showLineTotals();
}

void SaleScreen::RecalcTotals(bool withPromotions)
{
    m_lines.recalcTotals(withPromotions);
    showLineTotals();
}

void SaleScreen::SetWholeSaleDiscount(double discount)
{
    if (!editable())
        return;
    WriteHeaderField(QStringLiteral("ZDZK"), discount);
    // ApplyHeaderDiscount takes the rate from m_state, so it has to be set before the lines are
    // repriced and the totals recalculated.
    m_state.headerDiscount = discount;
    ApplyHeaderDiscount(SQL_MX, m_state);
    RecalcTotals(false);
}

void SaleScreen::AskWholeSaleDiscount(const QString &initial)
{
    if (OtherRightDenied(nullptr, QStringLiteral("SJTZ")))
        return;
    QString text = initial;
    if (InputText(QStringLiteral("整单折扣"), QStringLiteral("请输入整单折扣："), InputMode::Plain, text))
        SetWholeSaleDiscount(WholeDocumentDiscount(text));
}

// Both texts are empty when there is no current line.
GoodsWindowQuery SaleScreen::CurrentGoods()
{
    const bool onLine = SQL_MX.isActive() && !SQL_MX.isEmpty();
    return GoodsWindowQuery{onLine ? SQL_MX[QStringLiteral("SPBM")].asString() : QString(),
                            onLine ? SQL_MX[QStringLiteral("SPMC")].asString() : QString()};
}

DeliveryInput SaleScreen::SaleInput(const QDate &date, int invoiceType) const
{
    DeliveryInput input;
    input.date = date;
    input.invoiceType = invoiceType;
    input.stockDept = m_state.stockDept;
    input.enteredCard = m_state.enteredCard;
    input.member = m_state.member;
    input.doublePoints = m_state.doublePoints;
    input.lineTotals = m_lines.totals();
    input.isNew = m_state.isNew;
    return input;
}

// --- keys and closing -----------------------------------------------------------------------------

bool SaleScreen::FilterSaleKey(QObject *watched, QEvent *event,
                               const std::function<bool(QWidget *, QKeyEvent *, bool press)> &first,
                               const std::function<void(int)> &run)
{
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::ShortcutOverride)
        return false;
    QWidget *focus = QApplication::focusWidget();
    // Handles the event only at the focused widget, so a key passed on to parent widgets does not
    // run its action twice.
    if (watched != focus || !m_window->isAncestorOf(focus))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (first && first(focus, key, press)) {
        event->accept();
        return true;
    }
    const int code = FindHotKey(*key, SQL_HotKey);
    if (!press) { // a hot key comes before the buttons' mnemonics
        if (code > 0)
            event->accept();
        return code > 0;
    }
    // Written before the check, so a press that is no hot key also replaces the previous code.
    LastHotKeyAction = code;
    if (code <= 0)
        return false;
    run(code);
    return true;
}

// True means the window may drop the sale. The question appears only for an editable sale with
// changes in the header or lines, as the earlier conditions short-circuit it.
bool SaleScreen::UnsavedSaleDropped()
{
    return !editable() || (!HasUnsavedChanges(SQL_ZB) && !HasUnsavedChanges(SQL_MX))
        || ui::AskYesNo(m_window, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示"));
}
