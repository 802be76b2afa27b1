/*
 * Turns the common counter screen into the till's sale screen, with its own buttons, hot keys,
 * customer display and voice option. Finishing, holding, printing and the manager's discount
 * follow one path: a fresh DeliveryInput is wrapped in a CounterSale with the screen's datasets
 * and devices, a function outside the class does the work, and takeFinished() brings the result
 * back to the screen. A posted sale can no longer be finished, held or discounted. The display is
 * opened by openDevices() and closed in done().
 */
#include "checkout/forms/FormXS_XSD_POS.h"

#include "checkout/HeldSales.h"
#include "checkout/VoicePrompts.h"
#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/ToolBar.h"
#include "sales/SignOff.h"
#include "sales/forms/DeliveryLineEntry.h"
#include "sales/SaleDialogs.h"
#include "sales/forms/SaleWindowParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {


// Built on first use, and static because the base class is given a reference to it. The return
// screen supplies a term and a true at the end; here the term is empty and the flag keeps its
// default.
const CounterScreenKind &counterSaleKind()
{
    static const CounterScreenKind kind{CounterSaleScope, &DeliveryTables, QStringLiteral("前台销售"), QStringLiteral("qtxs_"),
                                        CounterLineColumns(true), PriceChangeColumns, {}};
    return kind;
}

} // namespace

TFormXS_XSD_POS::TFormXS_XSD_POS(QWidget *owner) : TFormXS_XSD_POS(owner, QString()) {}

TFormXS_XSD_POS::TFormXS_XSD_POS(QWidget *owner, const QString &saleId) : CounterScreen(owner, counterSaleKind())
{
    setObjectName(QStringLiteral("FormXS_XSD_POS"));
    // Runs in this constructor's body so that virtual calls reach the overrides below. An empty
    // saleId comes from the constructor without a number.
    create(saleId);
}

// --- the sale's controls --------------------------------------------------------------------------

QList<QToolButton *> TFormXS_XSD_POS::ownToolButtons()
{
    return {tbCL = ui::ToolButton("tbCL", QStringLiteral("拆零[&C]"), this), tbBH = ui::ToolButton("tbBH", QStringLiteral("补货[&H]"), this)};
}

void TFormXS_XSD_POS::placeAmounts(QGridLayout *boxes, QFont large)
{
    // These three boxes are not tied to the current sale. ShowPreviousSale() fills them, and they
    // keep the last sale's figures while the next one is entered.
    Edit_YS = ReadOnlyBox(this, QStringLiteral("Edit_YS"));
    Edit_SK = ReadOnlyBox(this, QStringLiteral("Edit_SK"));
    Edit_ZL = ReadOnlyBox(this, QStringLiteral("Edit_ZL"));
    for (QLineEdit *box : {Edit_YS, Edit_SK, Edit_ZL}) {
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setFont(large);
    }
    const CaptionedBox placed[] = {
        {"应   收：", DBEdit_YS, 0, 0}, {"调   减：", DBEdit_TJ, 1, 0}, {"总   计：", DBEdit_ZJ, 2, 0},
        {"前单应收：", Edit_YS, 0, 2},  {"前单收款：", Edit_SK, 1, 2},  {"前单找零：", Edit_ZL, 2, 2}};
    PlaceCaptionedBoxes(this, boxes, placed);
}

void TFormXS_XSD_POS::addCheckBoxes(QHBoxLayout *row)
{
    CheckBox_Sound = NamedControl(new QCheckBox(QStringLiteral("语音报价"), this), QStringLiteral("CheckBox_Sound"));
    CheckBox_SearchFast = NamedControl(new QCheckBox(QStringLiteral("检索加速"), this), QStringLiteral("CheckBox_SearchFast"));
    row->addWidget(CheckBox_Sound);
    row->addWidget(CheckBox_SearchFast);
}

QList<QPushButton *> TFormXS_XSD_POS::makeButtons(QWidget *panel)
{
    QList<QPushButton *> buttons{CounterButton(btLD, panel, "btLD", "落单(&L)", CounterEntryTag),
                                 CounterButton(btGD, panel, "btGD", "挂单(&G)", CounterEntryTag),
                                 CounterButton(btTD, panel, "btTD", "提单(&T)", CounterEntryTag),
                                 CounterButton(btDY, panel, "btDY", "打印(&P)", 0),
                                 CounterButton(btJS, panel, "btJS", "结算(&J)", 0),
                                 CounterButton(btTC, panel, "btTC", "退出(&E)", 0)};
    // Stays off until followApproval() reports a posted sale.
    btJS->setEnabled(false);
    return buttons;
}

void TFormXS_XSD_POS::connectOwnControls()
{
    // lineOptions() reads this box, so a change has to be passed on to the line entry at once;
    // otherwise the old matching would stay in use.
    connect(CheckBox_SearchFast, &QCheckBox::toggled, this, &TFormXS_XSD_POS::syncLineOptions);
    // m_entry is looked up at the click and not when connecting, so it need not exist yet at this
    // point.
    connect(tbCL, &QToolButton::clicked, this, [this] { m_entry->splitPack(); });
    connect(tbBH, &QToolButton::clicked, this, [this] { OpenReplenishmentRequest(this); });
    connect(btLD, &QPushButton::clicked, this, &TFormXS_XSD_POS::finishSale);
    connect(btGD, &QPushButton::clicked, this, &TFormXS_XSD_POS::holdSale);
    connect(btTD, &QPushButton::clicked, this, &TFormXS_XSD_POS::recallSale);
    connect(btDY, &QPushButton::clicked, this, &TFormXS_XSD_POS::printSale);
    connect(btJS, &QPushButton::clicked, this, &TFormXS_XSD_POS::settleSale);
    // Goes straight to done() instead of through reject(), which the return screen's exit button
    // uses. m_closing has to be set first, so that it already holds while done() runs.
    connect(btTC, &QPushButton::clicked, this, [this] {
        m_closing = true;
        done(QDialog::Rejected);
    });
}

QWidget *TFormXS_XSD_POS::finishButton() const
{
    return btLD;
}

void TFormXS_XSD_POS::restoreOwnSettings()
{
    // The defaults differ: without an ini file or a stored value the voice is on and the quick
    // search off.
    CheckBox_Sound->setChecked(!DefaultIni || DefaultIni->readBool(CounterSaleScope, QStringLiteral("Sound"), true));
    CheckBox_SearchFast->setChecked(DefaultIni && DefaultIni->readBool(CounterSaleScope, QStringLiteral("SearchFast"), false));
}

void TFormXS_XSD_POS::storeOwnSettings()
{
    if (!DefaultIni->writeBool(CounterSaleScope, QStringLiteral("Sound"), CheckBox_Sound->isChecked())
        || !DefaultIni->writeBool(CounterSaleScope, QStringLiteral("SearchFast"), CheckBox_SearchFast->isChecked()))
        qWarning("the settings of the counter sale could not be written to %s", qPrintable(DefaultIni->path()));
}

void TFormXS_XSD_POS::openDevices()
{
    m_display.OpenDisplay(this);
    CheckBox_Sound->setToolTip(VoicePromptHint());
}

// The amount due goes to the customer display as it changes.
void TFormXS_XSD_POS::amountDueChanged()
{
    m_display.SendToDisplay(2, SQL_ZB[QStringLiteral("YJS")].asFloat());
}

void TFormXS_XSD_POS::followApproval(bool approved)
{
    btJS->setEnabled(approved);
}

// Keeps the base class's options and replaces just the way goods are matched, and that only while
// the box is ticked.
LineRulesOptions TFormXS_XSD_POS::lineOptions() const
{
    LineRulesOptions options = CounterScreen::lineOptions();
    if (CheckBox_SearchFast->isChecked())
        options.match = GoodsMatch::CounterQuick;
    return options;
}

// The codes lead to the same methods as the buttons, so the checks at the start of those methods
// hold for keys too. For 600 the order matters: with 37.50 in YJS, SK must be 37.50 before
// finishSale() reads the header. Unknown codes are ignored.
void TFormXS_XSD_POS::runOwnHotKey(int code)
{
    switch (code) {
    case 430: managerDiscount(); break;
    case 601: finishSale(); break;
    case 600: // paid exactly: the tendered amount is the amount due
        WriteHeaderField(QStringLiteral("SK"), SQL_ZB[QStringLiteral("YJS")].value());
        finishSale();
        break;
    case 602: holdSale(); break;
    case 603: recallSale(); break;
    case 604: printSale(); break;
    default: break;
    }
}

// Each way of closing the dialog passes through here, so the display is released on all of them,
// before the base class finishes.
void TFormXS_XSD_POS::done(int result)
{
    m_display.close();
    CounterScreen::done(result);
}

void TFormXS_XSD_POS::ShowPreviousSale(double due, double received, double change)
{
    // Written with two fixed decimals: 37.5 shows as 37.50.
    Edit_YS->setText(QString::number(due, 'f', 2));
    Edit_SK->setText(QString::number(received, 'f', 2));
    Edit_ZL->setText(QString::number(change, 'f', 2));
}

DeliveryInput TFormXS_XSD_POS::saleInput() const
{
    return SaleInput(ServerToday, 0);
}

// --- the finishing of a sale ----------------------------------------------------------------------

CounterSale TFormXS_XSD_POS::counterSale(DeliveryInput &input)
{
    return {saleDatasets(), input, &SQL_JSFS, m_switches, CheckBox_Sound->isChecked(), &m_display, &m_receipt};
}

// Called after success and failure alike: a sale may have been stored without being posted, and
// isNew must then be false so that the next attempt does not treat it as new.
void TFormXS_XSD_POS::takeFinished(const DeliveryInput &input)
{
    m_state.isNew = input.isNew;
    showHeader();
    ShowApprovalState();
}

void TFormXS_XSD_POS::finishSale()
{
    if (!headerOpen() || posted())
        return;
    DeliveryInput input = saleInput();
    CounterSale sale = counterSale(input);
    const SaleFinished finished = FinishSale(this, sale);
    takeFinished(input);
    // Anything short of Posted leaves the sale on the screen. If focusField names one of the three
    // header fields, that box gets the focus; otherwise the focus stays where it is.
    if (finished.stage != SaleStage::Posted) {
        const std::pair<const char *, QWidget *> boxes[] = {
            {"DWBM", DBEdit_DW}, {"BMBM", DBLookupComboboxEh_BM}, {"JBRBM", DBLookupComboboxEh_JBR}};
        for (const auto &[field, box] : boxes)
            if (finished.focusField == QLatin1String(field))
                box->setFocus();
        return;
    }
    // The button is off while the next sale is set up, so a second click cannot finish a sale that
    // is not ready. The previous figures come from finished, not from the datasets, which
    // StartNextSale() takes over.
    btLD->setEnabled(false);
    ShowPreviousSale(finished.due, finished.received, finished.change);
    StartNextSale();
    btLD->setEnabled(true);
}

// 结算: the payments of a posted sale, read-only in the payment dialog.
void TFormXS_XSD_POS::settleSale()
{
    // No test for a posted sale is made here; the button that leads here is enabled by approval
    // alone. takeFinished() is not needed, because showing payments does not change whether the
    // sale is new.
    if (!headerOpen())
        return;
    DeliveryInput input = saleInput();
    CounterSale sale = counterSale(input);
    (void)SettleSale(this, sale);
    showHeader();
}

void TFormXS_XSD_POS::holdSale()
{
    if (!headerOpen() || posted())
        return;
    DeliveryInput input = saleInput();
    CounterSale sale = counterSale(input);
    // The screen follows the input even if holding failed, but a new number is drawn just after a
    // success, so a sale that was not held keeps its own.
    const bool held = HoldSale(this, sale);
    takeFinished(input);
    if (held)
        DrawNewNumber(); // whether or not DH is set
}

void TFormXS_XSD_POS::recallSale()
{
    if (!headerOpen())
        return;
    // Empty when the operator cancelled and also when the list had no row to choose; either way
    // the current sale stays open.
    const QString id = ChooseHeldSale(this);
    if (id.isEmpty())
        return;
    // The order matters: opening loads the stored header into SQL_ZB, and the takeover then works
    // on that. Reversed, the load would overwrite it.
    OpenSale(id);
    TakeOverRecalledSale(SQL_ZB);
}

// Unlike finishing and holding, this does not turn a posted sale away, so a receipt can be printed
// again.
void TFormXS_XSD_POS::printSale()
{
    DeliveryInput input = saleInput();
    CounterSale sale = counterSale(input);
    PrintCounterSale(this, sale);
    takeFinished(input);
}

void TFormXS_XSD_POS::managerDiscount()
{
    if (!headerOpen() || posted())
        return;
    DeliveryInput input = saleInput();
    CounterSale sale = counterSale(input);
    // The sign-off window is given nothing but the sale's number, so the sale has to be stored
    // before it opens. If the save fails, the discount is not offered.
    const bool saved = SaveSale(this, sale, false);
    takeFinished(input);
    if (!saved)
        return;
    const QString id = SQL_ZB[QStringLiteral("ID")].asString();
    (void)RunPicker(SignOffWindow, SignOffQuery{id}, this);
    // Read back whatever the sign-off window returned, since it worked on the stored sale and the
    // datasets here may be out of date.
    OpenSale(id);
}
