#include "settlement/forms/FormJS_SRD.h"

#include "core/EntryChecks.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

SettlementFrameOptions optionsOf()
{
    SettlementFrameOptions options;
    options.columnLayout = false; // the display decimals only, no stored layout
    options.operatorLines = true;
    options.partnerRequired = false;
    options.printAmountField = QStringLiteral("ZJE"); // the settlement line carries XJS, the print the total
    return options;
}

} // namespace

IncomeExpenseWindow::IncomeExpenseWindow(QWidget *owner, const IncomeExpenseSide &side)
    : SettlementDocWindow(owner, side.kind, optionsOf()), m_side(side)
{
    DBEdit_ZJE = addAmountBox(QStringLiteral("ZJE"), side.totalLabel, 0);
    DBEdit_ZJE->setReadOnly(true);
    DBEdit_ZJE->setFocusPolicy(Qt::NoFocus);
    DBEdit_XJS = addAmountBox(QStringLiteral("XJS"), side.paidLabel, side.paidHotKey);
    DBMemo_BZ->setPlaceholderText(QStringLiteral("Ctrl+Enter 换行"));
    if (const Result<QList<ListedAccount>> items = LoadItemList(document.connection(), side); items)
        m_items = items.value();
    else
        ui::ShowMsg(this, items.message());
    declareColumns();
    // Every opening of the lines gives them fresh fields: the item's typed-text rule goes on again.
    connect(&document.lines, &db::Dataset::layoutReset, this, [this] {
        if (document.lines.hasField(QStringLiteral("KMBM")))
            document.lines[QStringLiteral("KMBM")].info().onSetText = [this](db::Field &field, const QString &text) { itemTyped(field, text); };
    });
}

void IncomeExpenseWindow::declareColumns()
{
    QStringList choices;
    for (const ListedAccount &item : m_items)
        choices << item.code + u' ' + item.name;
    grid::GridColumn code;
    code.fieldName = QStringLiteral("KMBM");
    code.title = m_side.itemCaption + QStringLiteral("|编码");
    code.kind = grid::CellKind::DropDown;
    code.pickList = choices;
    code.titleColor = grid::DataGrid::editableTitleColor();
    DBGridEh1->addColumn(code);
    grid::GridColumn name;
    name.fieldName = QStringLiteral("KMQC");
    name.title = m_side.itemCaption + QStringLiteral("|名称");
    name.readOnly = true;
    DBGridEh1->addColumn(name);
    for (const char *field : {"JE", "BZ"}) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.title = QString::fromUtf8(field == QLatin1String("JE") ? "金额" : "备注");
        column.titleColor = grid::DataGrid::editableTitleColor();
        DBGridEh1->addColumn(column);
    }
}

// A drop-down entry ("code  name") or a typed code: the item's code, path and full name; an empty
// text clears them; a code that is not an item changes nothing.
void IncomeExpenseWindow::itemTyped(db::Field &, const QString &text)
{
    const QString code = text.trimmed().section(u' ', 0, 0);
    if (code.isEmpty()) {
        PutAccount(document.lines, QString(), {});
        return;
    }
    for (const ListedAccount &item : m_items) {
        if (item.code == code) {
            PutAccount(document.lines, QString(), item);
            return;
        }
    }
}

bool IncomeExpenseWindow::CheckHeader()
{
    if (!SettlementDocWindow::CheckHeader())
        return false;
    if (const QString paid = CheckPaidNow(document.header, m_side); WarnIf(this, !paid.isEmpty(), paid)) {
        DBEdit_XJS->setFocus();
        return false;
    }
    return true;
}

bool IncomeExpenseWindow::CheckLines()
{
    if (document.lines.state() != db::DatasetState::Browse)
        document.lines.post();
    const ItemLinesCheck checked = CheckItemLines(document, m_side);
    if (!checked.ok()) {
        ui::ShowMsg(this, checked.message, ui::DefaultCaption, ui::IconWarning);
        if (checked.line > 0) {
            DBGridEh1->setFocus();
            DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(checked.line - 1, DBGridEh1->columnOf(QStringLiteral("JE"))));
        }
        showHeader();
        return false;
    }
    m_summary = checked.summary;
    showHeader();
    return true;
}

bool IncomeExpenseWindow::ApplyEffects(bool approving)
{
    return ApplyIncomeExpense(document, m_side, approving);
}

void IncomeExpenseWindow::RecomputeTotals()
{
    RecomputeIncomeExpense(document, m_side, false);
    showHeader();
}

void IncomeExpenseWindow::LinesChanged()
{
    // A line just added carries no amount yet: the paid part stays as the operator left it.
    RecomputeIncomeExpense(document, m_side, !m_lineAdded);
    m_lineAdded = false;
    showHeader();
}

void IncomeExpenseWindow::AmountTyped(const QString &field)
{
    if (field == QLatin1String("XJS"))
        PaidNowChanged(document);
}

void IncomeExpenseWindow::RunHotKey(int action)
{
    if (action == 361 && ready()) { // the item column
        DBGridEh1->setFocus();
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(qMax(0, document.lines.recNo() - 1), DBGridEh1->columnOf(QStringLiteral("KMBM"))));
        return;
    }
    SettlementDocWindow::RunHotKey(action);
}
