/*
 * Saves and approves goods taken back at the counter. Both ways end in saveReturn, which adapts
 * the input to the number series and calls the back-office SaveReturn. SaveCounterReturn lets that
 * save run the counter's header check, while ApproveCounterReturn checks first, has the refund
 * split, saves with a check that passes everything, and then posts. The stage in ReturnApproval
 * tells the caller how far it came.
 */
#include "checkout/CounterReturn.h"

#include "checkout/CounterPosting.h"
#include "checkout/CounterSale.h"
#include "core/DataModule.h"
#include "core/DocumentDialogs.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"
#include "sales/ReturnPosting.h"
#include "sales/SalesReturn.h"

LineRulesOptions CounterReturnLineOptions(bool lastPrice, bool addUp)
{
    // The first argument, searchFast, is false, which selects GoodsMatch::CounterEndsWith.
    LineRulesOptions options = CounterLineOptions(false, lastPrice, addUp);
    options.returned = true; // no weighed barcodes either way
    options.counter = false; // a return's lines keep no stock quantity
    return options;
}

SalePrintKind CounterReturnPrintKind()
{
    return {CounterReturnScope, QStringLiteral("JE"), QString(), ReturnTitle};
}

namespace {

DeliverySaved saveReturn(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input, bool numberSeries,
                         ReturnSaveOptions options)
{
    DeliveryInput stored = input;
    // Set on a copy, so the caller's isNew is unchanged after the save.
    stored.isNew = input.isNew && numberSeries;
    options.recordNumber = numberSeries;
    return SaveReturn(connection, sets.header, sets.lines, sets.settlement, sets.customer, stored, options);
}

void removeAllLines(db::Dataset &settlement)
{
    // Removes from the end until the dataset is empty; an inactive dataset is left alone.
    while (settlement.isActive() && !settlement.isEmpty()) {
        settlement.last();
        settlement.remove();
    }
}

// The approval's save: the header was just checked; a database failure shown.
bool savedForApproval(QWidget *parent, const DeliveryDatasets &sets, const DeliveryInput &input, bool numberSeries,
                      ReturnApproval &approval)
{
    ReturnSaveOptions options;
    options.headerCheck = [](db::Dataset &) { return std::optional<DeliveryRefusal>(); };
    const DeliverySaved saved = saveReturn(FormDM->MainConnection, sets, input, numberSeries, options);
    if (saved.refusal) {
        // A refusal is handed back for the caller to show, whereas a database failure is shown
        // here and leaves approval.refusal empty.
        approval.refusal = saved.refusal;
        return false;
    }
    if (!saved.failure.isEmpty()) {
        ui::ShowError(parent, QStringLiteral("保存失败！"), saved.failure, ui::IconError, ui::DefaultCaption);
        return false;
    }
    approval.stage = ReturnStage::Saved;
    return true;
}

} // namespace

DeliverySaved SaveCounterReturn(db::Connection &connection, const DeliveryDatasets &sets, const DeliveryInput &input,
                                bool numberSeries)
{
    const QDateTime now = ServerDate();
    if (!now.isValid()) {
        DeliverySaved saved;
        saved.failure = connection.lastError();
        return saved;
    }
    ReturnSaveOptions options;
    // Captures now by reference, which holds because saveReturn runs the check before this
    // function returns. ReturnTables makes it use the return's own term and due fields.
    options.headerCheck = [&now](db::Dataset &header) { return CheckCounterHeader(header, now, ReturnTables); };
    return saveReturn(connection, sets, input, numberSeries, options);
}

ReturnApproval ApproveCounterReturn(QWidget *parent, const DeliveryDatasets &sets, const DeliveryInput &input,
                                    db::Dataset &methods, bool numberSeries)
{
    const QString failed = QStringLiteral("审核失败！");
    ReturnApproval approval;
    if (DocRightDenied(CounterReturnScope, QStringLiteral("OK")))
        return approval;
    const QDateTime now = ServerDate();
    if (!now.isValid()) {
        ui::ShowError(parent, failed, FormDM->MainConnection.lastError(), ui::IconError, ui::DefaultCaption);
        return approval;
    }
    if ((approval.refusal = CheckCounterHeader(sets.header, now, ReturnTables)))
        return approval;
    if (const std::optional<QString> lines = CheckDeliveryLines(sets.header, sets.lines, ReturnKind)) {
        approval.refusal = DeliveryRefusal{*lines, {}};
        return approval;
    }
    if (!RunPicker(SettlementSplitDialog, SettlementSplitQuery{&sets.header, &sets.settlement, &methods, CounterReturnScope, false},
                   parent)) {
        // Clears a split that was begun but not confirmed; otherwise a later save would store its
        // lines.
        removeAllLines(sets.settlement);
        return approval;
    }
    if (!savedForApproval(parent, sets, input, numberSeries, approval))
        return approval;
    // Asked after the save, so answering no leaves the return at Saved. Rounding first keeps a
    // tiny floating-point remainder in XJS from slipping past the comparison with 0.
    if (RoundStored(sets.header[QStringLiteral("XJS")].asFloat()) == 0
        && !ui::AskYesNo(parent, QStringLiteral("您确信[本次现付]为零吗？"), QStringLiteral("提示")))
        return approval;
    if (!CounterCardAccepted(parent, sets.header, input.enteredCard))
        return approval;
    // The block ends the WaitCursor's life before any message box opens, which is why posted is
    // declared outside it.
    Outcome posted;
    {
        const ui::WaitCursor wait;
        posted = RunReturnPosting(FormDM->MainConnection, sets, input.stockDept, {true, false});
    }
    if (!posted) {
        ui::ShowError(parent, failed, posted.message(), ui::IconError, ui::DefaultCaption);
        return approval;
    }
    approval.stage = ReturnStage::Posted;
    ui::ShowMsg(parent, QStringLiteral("审核成功！"));
    return approval;
}
