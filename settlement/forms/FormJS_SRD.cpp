/*
 * Enters lines against the side's items and keeps the header total ZJE and the part paid at once,
 * XJS, in step with them. Changes of lines go through RecomputeIncomeExpense, whose last argument
 * says whether the paid part may be changed too. LineAdded raises m_lineAdded and the next
 * LinesChanged uses it up. CheckLines has to pass before SummaryText is asked, because it leaves
 * the summary there.
 */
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
    DBEdit_ZJE = addShownAmount(QStringLiteral("ZJE"), side.totalLabel);
    DBEdit_XJS = addAmountBox(QStringLiteral("XJS"), side.paidLabel, side.paidHotKey);
    DBMemo_BZ->setPlaceholderText(QStringLiteral("Ctrl+Enter 换行"));
    // If the items cannot be read, the message is shown and the columns are built on an empty
    // list, so the window still opens.
    const Result<QList<ListedAccount>> items = LoadItemList(document.connection(), side);
    if (!items)
        ui::ShowMsg(this, items.message());
    AddAccountColumns(side.itemCaption + QStringLiteral("|编码"), side.itemCaption + QStringLiteral("|名称"),
                      items ? items.value() : QList<ListedAccount>());
    AddLineColumn(QStringLiteral("JE"), QStringLiteral("金额"), true);
    AddLineColumn(QStringLiteral("BZ"), QStringLiteral("备注"), true);
}

bool IncomeExpenseWindow::CheckHeader()
{
    if (!SettlementDocWindow::CheckHeader())
        return false;
    // CheckPaidNow answers with the message to show; an empty one means the paid amount is
    // accepted.
    if (const QString paid = CheckPaidNow(document.header, m_side); WarnIf(this, !paid.isEmpty(), paid)) {
        DBEdit_XJS->setFocus();
        return false;
    }
    return true;
}

bool IncomeExpenseWindow::CheckLines()
{
    // A row still being edited is posted first, so that it takes part in the check.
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
    // Good for one change only; left set, it would keep the paid part from following later edits.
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
        // With no current record recNo() - 1 may fall below 0, and qMax then asks for row 0.
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(qMax(0, document.lines.recNo() - 1), DBGridEh1->columnOf(QStringLiteral("KMBM"))));
        return;
    }
    SettlementDocWindow::RunHotKey(action);
}
