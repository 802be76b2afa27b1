/*
 * Turns what the operator does in the line grid into calls on the shared DeliveryLines rules.
 * Typed codes, picked goods and warehouse choices first check that the window takes edits, then
 * let the rules change the line, report a refusal, and ask the window to show its totals again.
 * Typed cells arrive through the field handlers set by hookFields, which therefore has to run
 * before the operator types.
 */
#include "sales/forms/DeliveryLineEntry.h"

#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "core/Rounding.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "sales/DeliveryLineSources.h"
#include "sales/SaleDialogs.h"

#include <QApplication>

// The rules, datasets and state are kept by reference and must outlive this object.
DeliveryLineEntry::DeliveryLineEntry(DeliveryLines &rules, db::Dataset &header, db::Dataset &lines, const DeliveryState &state,
                                     Window window)
    : m_rules(rules), m_header(header), m_lines(lines), m_state(state), m_window(std::move(window))
{
}

// The handlers capture this object, so it must live as long as the fields can be edited. The goods
// and warehouse handlers do not write the typed text themselves; the rules fill the line, and a
// blank entry changes nothing.
void DeliveryLineEntry::hookFields()
{
    m_rules.hookFields();
    m_lines[QStringLiteral("ZK")].info().onSetText = [this](db::Field &field, const QString &text) { discountTyped(field, text); };
    m_lines[QStringLiteral("SPBM")].info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty())
            enterGoods(text.trimmed(), LineEntryMode::TypedCode);
    };
    if (m_lines.hasField(QStringLiteral("CKBM"))) // a sales order's lines have no warehouse
        m_lines[QStringLiteral("CKBM")].info().onSetText = [this](db::Field &, const QString &text) { warehouseTyped(text.trimmed()); };
    HookBcdSetText(m_lines, DecimalFieldTextHandler());
}

// Both refusals return before the field is written, so the old discount stays.
void DeliveryLineEntry::discountTyped(db::Field &field, const QString &text)
{
    if (BadDecimalText(field, text))
        return;
    if (DiscountRefused(m_lines)) {
        ui::ShowMsg(m_window.window, NoDiscountAllowed, ui::DefaultCaption, ui::IconWarning);
        return;
    }
    SetDecimalFieldText(field, text);
}

// A cancelled entry shows no message, but still counts as one that added nothing.
bool DeliveryLineEntry::showEntryFailure(const LineEntry &entry)
{
    switch (entry.status) {
    case LineEntry::Done:
    case LineEntry::Cancelled:
        break;
    case LineEntry::NoDepartment:
        (void)RequireField(m_window.window, QString(), QStringLiteral("部门"));
        m_window.departmentBox->setFocus();
        break;
    case LineEntry::NotFound:
    case LineEntry::Refused:
        ui::ShowMsg(m_window.window, entry.message, ui::DefaultCaption, ui::IconWarning);
        break;
    }
    return !entry.ok();
}

void DeliveryLineEntry::goToGoodsColumn()
{
    goToColumn(QStringLiteral("SPBM"));
}

void DeliveryLineEntry::goToColumn(const QString &field)
{
    // recNo counts from 1 and grid rows from 0: record 3 is row 2. The lower bound keeps a record
    // number of 0 from giving row -1.
    if (m_lines.isActive() && !m_lines.isEmpty())
        m_window.grid->setCurrentIndex(m_window.grid->model()->index(std::max(m_lines.recNo() - 1, 0), m_window.grid->columnOf(field)));
}

void DeliveryLineEntry::enterGoods(const QString &text, LineEntryMode mode)
{
    if (!m_window.editable())
        return;
    const LineEntry entry = m_rules.putGoodsOnLine(text, mode);
    // Only a typed code sends the cursor back for another try; picked goods leave it where it is.
    // The totals are shown after a refused entry too.
    if (showEntryFailure(entry) && mode == LineEntryMode::TypedCode)
        goToGoodsColumn();
    m_window.totalsShown();
}

void DeliveryLineEntry::pickGoods(const QString &docKind)
{
    if (!m_window.editable())
        return;
    if (RequireField(m_window.window, m_header[QStringLiteral("BMBM")].asString(), QStringLiteral("部门"))) {
        m_window.departmentBox->setFocus();
        return;
    }
    QStringList codes;
    if (!ChooseStockProducts({m_state.stockDept, {}, m_state.priceColumn, docKind, false}, codes, m_window.window))
        return;
    // The first code uses the current line, so three codes append two lines. Each new line must be
    // current before its goods are entered.
    for (int i = 0; i < codes.size(); ++i) {
        if (i > 0)
            AppendDeliveryLine(m_lines, m_header[QStringLiteral("ID")].asString());
        enterGoods(codes[i], LineEntryMode::Picked);
    }
}

void DeliveryLineEntry::splitPack()
{
    if (!m_window.editable())
        return;
    // The split window gets the header dataset itself, so a pending edit is posted before it
    // opens.
    if (m_header.state() != db::DatasetState::Browse)
        m_header.post();
    if (RequireField(m_window.window, m_header[QStringLiteral("BMBM")].asString(), QStringLiteral("部门"))) {
        m_window.departmentBox->setFocus();
        return;
    }
    const std::optional<PackSplitDone> split = RunPicker(CounterPackSplitWindow, PackSplitQuery{&m_header, &m_lines}, m_window.window);
    // The window may no longer take edits once the dialog has closed, so this is asked again.
    if (!split || split->packGoods.isEmpty() || !m_window.editable())
        return;
    // Noted before the line changes. The second test covers an open cell editor, where the focus
    // is on a child of the grid.
    const bool gridFocused = m_window.grid->hasFocus() || m_window.grid->isAncestorOf(QApplication::focusWidget());
    (void)showEntryFailure(PutSplitPartOnLine(m_rules, m_header, m_lines, *split));
    m_window.totalsShown();
    if (gridFocused)
        goToColumn(QStringLiteral("SL"));
}

void DeliveryLineEntry::chooseWarehouse()
{
    if (!m_window.editable() || m_lines.isEmpty())
        return;
    // A warehouse belongs to a line's goods, so a line without a goods code is sent back to that
    // column first.
    if (RequireField(m_window.window, m_lines[QStringLiteral("SPBM")].asString(), QStringLiteral("商品编码"))) {
        goToGoodsColumn();
        return;
    }
    QString code, name;
    if (ChooseWarehouse(code, name, m_state.stockDept, m_window.window))
        m_rules.setLineWarehouse(code, name);
    m_window.totalsShown();
}

void DeliveryLineEntry::warehouseTyped(const QString &code)
{
    if (code.isEmpty() || !m_window.editable())
        return;
    if (RequireField(m_window.window, m_lines[QStringLiteral("SPBM")].asString(), QStringLiteral("商品编码")))
        return;
    WarehouseChoice warehouse;
    // An unknown code opens the warehouse picker instead of being refused.
    if (m_rules.warehouseOfCode(code, warehouse))
        m_rules.setLineWarehouse(warehouse.code, warehouse.name);
    else
        chooseWarehouse();
    m_window.totalsShown();
}
