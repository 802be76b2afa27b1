/*
 * Turns the common counter screen into the one for returns by overriding its hooks: the controls,
 * settings, line rules and amounts that differ from a sale. A return is typed in or copied from a
 * delivery, then saved, printed or approved through functions that all work on the datasets
 * bundled by returnSets(). Their result comes back as a refusal, a failure text or a stage, from
 * which this class decides what to show, whether the return still counts as new and whether the
 * next one begins.
 */
#include "checkout/forms/FormXS_THD_POS.h"

#include "checkout/CounterReturn.h"
#include "core/DataModule.h"
#include "core/DocumentDialogs.h"
#include "core/EntryChecks.h"
#include "core/Pickers.h"
#include "core/WindowControls.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "sales/DeliveryLineSources.h"
#include "sales/SalesReturn.h"
#include "sales/forms/SaleWindowParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

namespace {

// The key under CounterReturnScope for the print box; restoreOwnSettings() and storeOwnSettings()
// must use the same one.
const QString PrintAfterApproval = QStringLiteral("PrintDJ");


// Built on the first call instead of at program start, when constants of other source files might
// not be initialised yet. Being static, it outlives every screen that was given the reference.
const CounterScreenKind &counterReturnKind()
{
    static const CounterScreenKind kind{CounterReturnScope, &ReturnTables, QStringLiteral("前台退货"), QStringLiteral("qtth_"),
                                        CounterLineColumns(false), ReturnPriceColumns, CounterReturnTerm, true};
    return kind;
}

} // namespace

TFormXS_THD_POS::TFormXS_THD_POS(QWidget *owner) : TFormXS_THD_POS(owner, QString()) {}

TFormXS_THD_POS::TFormXS_THD_POS(QWidget *owner, const QString &returnId)
    : CounterScreen(owner, counterReturnKind()), m_printout(CounterReturnPrintKind())
{
    setObjectName(QStringLiteral("FormXS_THD_POS"));
    // Called here and not by the base constructor, because virtual calls made there would not
    // reach this class's overrides, and m_printout would not exist yet.
    create(returnId);
}

// --- the return's controls ------------------------------------------------------------------------

QList<QToolButton *> TFormXS_THD_POS::ownToolButtons()
{
    // Sets tbCK while filling the list, so this has to run before connectOwnControls() uses the
    // button.
    return {tbCK = ui::ToolButton("tbCK", QStringLiteral("参考[&K]"), this)};
}

void TFormXS_THD_POS::placeAmounts(QGridLayout *boxes, QFont)
{
    const CaptionedBox placed[] = {{"总   计：", DBEdit_ZJ, 0, 0}, {"调   减：", DBEdit_TJ, 1, 0}, {"应   付：", DBEdit_YS, 2, 0}};
    PlaceCaptionedBoxes(this, boxes, placed);
}

void TFormXS_THD_POS::addCheckBoxes(QHBoxLayout *row)
{
    CheckBox_Print = NamedControl(new QCheckBox(QStringLiteral("审核通过后打印单据"), this), QStringLiteral("CheckBox_Print"));
    row->addWidget(CheckBox_Print);
}

QList<QPushButton *> TFormXS_THD_POS::makeButtons(QWidget *panel)
{
    QList<QPushButton *> buttons{CounterButton(btOK, panel, "btOK", "审核通过(&T)", CounterEntryTag),
                                 CounterButton(btAssignJE, panel, "btAssignJE", "结算(&J)", 0),
                                 CounterButton(btPrint, panel, "btPrint", "打印(&P)", 0),
                                 CounterButton(btExit, panel, "btExit", "退出[&E]", 0)};
    // Stays off until followApproval() reports an approved return.
    btAssignJE->setEnabled(false);
    return buttons;
}

void TFormXS_THD_POS::connectOwnControls()
{
    connect(tbCK, &QToolButton::clicked, this, &TFormXS_THD_POS::copyReferenceSale);
    connect(btOK, &QPushButton::clicked, this, &TFormXS_THD_POS::approveReturn);
    connect(btAssignJE, &QPushButton::clicked, this, &TFormXS_THD_POS::showRefundSplit);
    connect(btPrint, &QPushButton::clicked, this, &TFormXS_THD_POS::PrintReturn);
    // Unsaved entries are never dropped silently: the exit button asks as Esc and the close box do.
    connect(btExit, &QPushButton::clicked, this, &TFormXS_THD_POS::reject);
}

QWidget *TFormXS_THD_POS::finishButton() const
{
    return btOK;
}

void TFormXS_THD_POS::restoreOwnSettings()
{
    // Without an ini file, or without a stored value, the box starts unticked.
    CheckBox_Print->setChecked(DefaultIni && DefaultIni->readBool(CounterReturnScope, PrintAfterApproval, false));
}

void TFormXS_THD_POS::storeOwnSettings()
{
    // A failed write is just logged, so it does not keep the window from closing.
    if (!DefaultIni->writeBool(CounterReturnScope, PrintAfterApproval, CheckBox_Print->isChecked()))
        qWarning("the settings of the counter return could not be written to %s", qPrintable(DefaultIni->path()));
}

void TFormXS_THD_POS::followApproval(bool approved)
{
    btAssignJE->setEnabled(approved);
}

// Built wholly from the return's own rules; the counter sale instead starts from the base class's
// options and changes one of them.
LineRulesOptions TFormXS_THD_POS::lineOptions() const
{
    return CounterReturnLineOptions(lastPriceChosen(), m_switches.addUpSame);
}

void TFormXS_THD_POS::followAmountDue(const std::function<void()> &changed)
{
    FollowReturnAmountsOnChange(SQL_ZB, m_opening, changed);
}

// --- reference, save, print -----------------------------------------------------------------------

void TFormXS_THD_POS::copyReferenceSale()
{
    if (!editable())
        return;
    // RequireField answers true when the field is missing, so the true branch is the one that
    // gives up.
    if (RequireField(this, SQL_ZB[QStringLiteral("BMBM")].asString(), QStringLiteral("部门"))) {
        DBLookupComboboxEh_BM->setFocus();
        return;
    }
    // Ends a pending header edit first, so that the customer read for the list below is the one on
    // the screen.
    SQL_ZB.post();
    db::Dataset chosenList(&FormDM->MainConnection);
    const QString chosen = ChooseReferenceDocument(
        {2, &chosenList, QStringLiteral("销售出库单"), DeliveryHeaderTable, SQL_ZB[QStringLiteral("DWBM")].asString(), m_state.stockDept},
        this);
    if (chosen.isEmpty())
        return;
    const Outcome copied = CopyDeliveryIntoReturn(FormDM->MainConnection, SQL_ZB, SQL_MX, SQL_BM_WLDW, m_state, chosen);
    // The refresh runs whether or not the copy succeeded, so that the screen shows what the
    // datasets hold now. A failed copy adds a warning but does not skip the totals.
    FollowHeaderDepartment();
    ShowCustomerFigures();
    if (!copied)
        ui::ShowMsg(this, copied.message(), ui::DefaultCaption, ui::IconWarning);
    RecalcTotals(false);
    showHeader();
}

DeliveryDatasets TFormXS_THD_POS::returnSets()
{
    return {SQL_ZB, SQL_MX, SQL_JS, SQL_BM_WLDW, &ReturnTables};
}

// Pairs the field names a refusal can carry with their boxes: one on BMBM, for example, belongs to
// the department box.
void TFormXS_THD_POS::showRefusal(const DeliveryRefusal &refusal)
{
    ShowSaveRefusal(this, refusal, {{"DWBM", DBEdit_DW}, {"BMBM", DBLookupComboboxEh_BM}, {"JBRBM", DBLookupComboboxEh_JBR}}, DBGridEh1);
}

bool TFormXS_THD_POS::SaveReturnShown()
{
    if (!headerOpen())
        return false;
    // A refusal is a check that was not passed and goes to its box or line; a failure is an error
    // text from the save itself. isNew is cleared after neither of them, so the next attempt still
    // treats the return as new.
    const DeliverySaved saved = SaveCounterReturn(FormDM->MainConnection, returnSets(), SaleInput(ServerToday, 0), m_switches.newNumber);
    if (saved.refusal) {
        showRefusal(*saved.refusal);
        return false;
    }
    if (!saved.failure.isEmpty()) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.failure, ui::IconError, ui::DefaultCaption);
        return false;
    }
    m_state.isNew = false;
    showHeader();
    return true;
}

void TFormXS_THD_POS::PrintReturn()
{
    printReturn(true);
}

void TFormXS_THD_POS::printReturn(bool tellDone)
{
    // The function handed over is the condition for printing: a posted return passes at once, any
    // other has to be saved first, and a save that fails gives false.
    PrintSale(this, CounterReturnScope, m_printout, [this] { return posted() || SaveReturnShown(); },
              {SQL_ZB, SQL_MX, SQL_JS, m_state.enteredCard}, tellDone);
}

// After a posting the return is printed when asked and the next one begins; a return saved on the
// way stays open, unapproved.
void TFormXS_THD_POS::approveReturn()
{
    if (!editable())
        return;
    const ReturnApproval approval = ApproveCounterReturn(this, returnSets(), SaleInput(ServerToday, 0), SQL_JSFS, m_switches.newNumber);
    if (approval.refusal)
        showRefusal(*approval.refusal);
    // Any stage but Unchanged means the return has been stored, even if posting did not follow.
    // Leaving isNew set would make the next attempt treat a stored return as a new one.
    if (approval.stage != ReturnStage::Unchanged)
        m_state.isNew = false;
    showHeader();
    if (approval.stage != ReturnStage::Posted)
        return;
    // Printing comes before StartNextReturn(), because the printout reads the same datasets that
    // the next return takes over. tellDone is false here, unlike for the print button.
    if (CheckBox_Print->isChecked())
        printReturn(false);
    StartNextReturn();
}

void TFormXS_THD_POS::showRefundSplit()
{
    // Repeats the test behind the button's enabled state, so a call by another way does nothing
    // for an unapproved return.
    if (headerOpen() && posted())
        (void)RunPicker(SettlementSplitDialog, SettlementSplitQuery{&SQL_ZB, &SQL_JS, &SQL_JSFS, CounterReturnScope, true}, this);
}
