/*
 * Takes in or pays out an amount against a partner's open items, with labels, field names and
 * summaries supplied by m_side. In a settling document the line total, ZJE and TJE are tied
 * together: whichever of the two is typed, the other becomes the rest of the line total. An
 * advance passes over the line check, empties TJE and lets WJS follow ZJE. m_totals remembers the
 * last sum of the lines, and applyTotals compares against it to decide whether the header amounts
 * must be replaced. m_side is held by reference and has to outlive the window.
 */
#include "settlement/forms/FormJS_SKD.h"

#include "core/PartnerBalances.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/TextFormat.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace {
// The two values of the header flag BJ; Yes is also what DSBJ is compared with.
const QString Yes = QStringLiteral("T");
const QString No = QStringLiteral("F");
} // namespace

SettlingWindow::SettlingWindow(QWidget *owner, const SettlingSide &side)
    : SettlementDocWindow(owner, side.kind), m_side(side)
{
    const bool receipt = side.kind.code == QStringLiteral("SKD");
    DBEdit_Amount = addAmountBox(QStringLiteral("ZJE"), side.amountLabel, side.amountHotKey);
    DBEdit_Amount->setObjectName(receipt ? QStringLiteral("DBEdit_SS") : QStringLiteral("DBEdit_SF"));
    DBEdit_Amount->setMaxLength(10);
    DBEdit_TJ = addAmountBox(QStringLiteral("TJE"), QStringLiteral("调减"), 0);
    DBEdit_TJ->setObjectName(QStringLiteral("DBEdit_TJ"));
    for (QLineEdit *box : {DBEdit_Amount, DBEdit_TJ})
        box->setMinimumWidth(90);
    addKindWidget(new QLabel(side.totalLabel + QStringLiteral("："), this));
    stTotal = new QLineEdit(this);
    stTotal->setObjectName(receipt ? QStringLiteral("stSKHJ") : QStringLiteral("stFKHJ"));
    stTotal->setReadOnly(true);
    stTotal->setMinimumWidth(90);
    addKindWidget(stTotal);
    CheckBox1 = new QCheckBox(side.advanceCaption, this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(side.onBehalfCaption, this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    tbAuto = ui::ToolButton("tbAuto", QStringLiteral("自动分配[&K]"), this);
    for (QWidget *widget : {static_cast<QWidget *>(CheckBox1), static_cast<QWidget *>(CheckBox2), static_cast<QWidget *>(tbAuto)})
        addKindWidget(widget);
    // Asked once and kept for the life of the window; it must be known before lockAdjustment runs
    // below.
    m_adjustmentRight = !OtherRightDenied(nullptr, QStringLiteral("JETJ"));
    if (DefaultIni)
        CheckBox2->setChecked(DefaultIni->readBool(side.kind.code, side.onBehalfKey, false));
    lockAdjustment();
    DeclareOpenItemColumns(*DBGridEh1, side.lineLabel);
    // clicked follows the operator and not setChecked, so showing a stored document does not
    // rewrite its header.
    connect(CheckBox1, &QCheckBox::clicked, this, &SettlingWindow::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &SettlingWindow::CheckBox2Click);
    connect(tbAuto, &QToolButton::clicked, this, &SettlingWindow::tbAutoClick);
}

bool SettlingWindow::advance() const
{
    return CheckBox1->isChecked();
}

// The adjustment is typed only on a settling document and with the right JETJ.
void SettlingWindow::lockAdjustment()
{
    const bool locked = advance() || !m_adjustmentRight;
    DBEdit_TJ->setReadOnly(locked);
    // Without a focus policy the tab order passes over the locked box.
    DBEdit_TJ->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
}

void SettlingWindow::CheckBox1Click()
{
    // Done before the ready() test, so the lock agrees with the box even when the header cannot be
    // changed.
    lockAdjustment();
    if (!ready())
        return;
    db::Dataset &header = document.header;
    header.edit();
    header[QStringLiteral("BJ")].setValue(advance() ? Yes : No);
    header[QStringLiteral("EJS")].clear();
    // Turning the document into an advance with ZJE 500 sets WJS to 500 and empties TJE and EJS;
    // turning it back empties WJS as well.
    if (advance()) {
        header[QStringLiteral("TJE")].clear();
        header[QStringLiteral("WJS")].setValue(header[QStringLiteral("ZJE")].value());
    } else {
        header[QStringLiteral("WJS")].clear();
    }
    header[QStringLiteral("ZY")].setValue(advance() ? m_side.advanceSummary : m_side.settlingSummary);
    header.post();
    // Runs after the header is posted, so the lines are read with the new flag in place.
    LoadLines();
    showHeader();
}

void SettlingWindow::CheckBox2Click()
{
    if (document.isOpen())
        LoadLines();
}

void SettlingWindow::tbAutoClick()
{
    if (!ready() || advance())
        return;
    db::Dataset &lines = document.lines;
    // Field events are off while the lines are filled, so their handlers do not run for each line;
    // applyTotals does the summing once at the end. They must be switched on again before the
    // operator types.
    lines.setFieldEventsEnabled(false);
    AllocateAmount(lines, document.header[QStringLiteral("ZJE")].asFloat());
    lines.setFieldEventsEnabled(true);
    lines.first();
    // The amount is reset even if the line total is the same as before: when the lines took 250 of
    // a typed 300, ZJE becomes 250.
    applyTotals(true);
}

void SettlingWindow::LoadLines()
{
    // Cleared before the early returns, so a closed document or an invalid start date shows a
    // total of 0.
    m_totals = {};
    showTotal();
    if (!document.isOpen())
        return;
    const QDate start = OpenItemsStart();
    if (!start.isValid())
        return;
    if (const Outcome loaded = LoadOpenDocuments(document, m_side, start, CheckBox2->isChecked()); !loaded)
        ui::ShowError(this, QStringLiteral("打开失败！"), loaded.message());
}

void SettlingWindow::RecomputeTotals()
{
    applyTotals(false);
}

// The totals and rounded parts from the lines; a changed total (or resetAmount) becomes the
// amount of an unapproved document and empties the adjustment.
void SettlingWindow::applyTotals(bool resetAmount)
{
    // Kept before m_totals is overwritten, as it is the only record of the earlier sum.
    const SettlingTotals previous = m_totals;
    m_totals = SumLines(document.lines, m_side);
    if (!document.isOpen())
        return;
    db::Dataset &header = document.header;
    header.edit();
    header[m_side.ownPartField].setValue(RoundMoney(m_side.ownPartLabel, m_totals.own));
    header[m_side.advancePartField].setValue(RoundMoney(m_side.advancePartLabel, m_totals.advance));
    // Lines going from 100 to 120 put 120 into ZJE and empty TJE. An edit that moves the total by
    // no more than MoneyEpsilon keeps the amount and adjustment the operator typed.
    const bool changed = qAbs(previous.total() - m_totals.total()) > db::MoneyEpsilon;
    if (!document.isApproved() && (resetAmount || changed)) {
        header[QStringLiteral("TJE")].clear();
        header[QStringLiteral("ZJE")].setValue(m_totals.total());
    }
    header.post();
    // Called once ZJE has its final value and the header is posted; AmountTyped keeps the same
    // order.
    document.copyAmountToSettlement();
    showTotal();
    showHeader();
}

void SettlingWindow::showTotal()
{
    const QString text = FormatNumber(2, false, m_totals.total());
    stTotal->setText(text);
}

void SettlingWindow::AmountTyped(const QString &field)
{
    db::Dataset &header = document.header;
    // Summed from the lines at this moment and not taken from m_totals.
    const double total = SumLines(document.lines, m_side).total();
    header.edit();
    if (advance()) {
        header[QStringLiteral("EJS")].clear();
        // For an advance the whole amount is carried in WJS, so it has to follow each change of
        // ZJE.
        header[QStringLiteral("WJS")].setValue(header[QStringLiteral("ZJE")].value());
    } else if (field == QStringLiteral("ZJE") && total > db::MoneyEpsilon && !DBEdit_TJ->isReadOnly()) {
        // With lines of 1000, typing ZJE 950 gives TJE 50, while typing TJE 30 gives ZJE 970. ZJE
        // does not touch TJE when the lines sum to nothing or the adjustment is locked.
        header[QStringLiteral("TJE")].setValue(RoundStored(total - header[QStringLiteral("ZJE")].asFloat()));
    } else if (field == QStringLiteral("TJE")) {
        header[QStringLiteral("ZJE")].setValue(RoundStored(total - header[QStringLiteral("TJE")].asFloat()));
    }
    header.post();
    document.copyAmountToSettlement();
}

bool SettlingWindow::CheckHeader()
{
    if (!SettlementDocWindow::CheckHeader())
        return false;
    db::Dataset &header = document.header;
    if (advance()) {
        // An advance has no adjustment, so TJE is put to 0 before the amount is checked.
        header.edit();
        header[QStringLiteral("TJE")].setValue(0);
        header.post();
    }
    const QString fault = CheckReceivedAmount(header, m_side, SumLines(document.lines, m_side).total());
    if (fault.isEmpty())
        return true;
    // The message itself selects the icon: one that begins with '[' is shown as a warning, another
    // as information.
    ui::ShowMsg(this, fault, ui::DefaultCaption, fault.startsWith(QLatin1Char('[')) ? ui::IconWarning : ui::IconInformation);
    DBEdit_Amount->setFocus();
    return false;
}

bool SettlingWindow::CheckLines()
{
    if (advance())
        return true;
    db::Dataset &lines = document.lines;
    // Posts the row being edited so that the check sees its amount.
    lines.post();
    // The current row is remembered and restored after a passed check; on a failure the cursor
    // goes to the offending line instead.
    const int current = lines.recNo();
    if (const int beyond = FirstLineBeyondOpen(lines); beyond > 0) {
        ui::ShowMsg(this, LineBeyondOpenText(m_side), ui::DefaultCaption, ui::IconWarning);
        lines.setRecNo(beyond);
        return false;
    }
    if (current > 0)
        lines.setRecNo(current);
    return true;
}

QString SettlingWindow::SummaryText()
{
    return (advance() ? m_side.advancePrefix : m_side.settlingPrefix) + document.header[QStringLiteral("DWMC")].asString();
}

bool SettlingWindow::ApplyEffects(bool approving)
{
    return ApplySettling(document, m_side, approving, CheckBox2->isChecked());
}

bool SettlingWindow::reversalRefused()
{
    // The frame's own reasons come first, so the advance is looked up only when they allow the
    // reversal; true means refused.
    if (SettlementDocWindow::reversalRefused())
        return true;
    if (!AdvanceSettledSince(document.header))
        return false;
    ui::ShowMsg(this, AdvanceSettledText);
    return true;
}

void SettlingWindow::WriteKindFlags()
{
    document.header.edit();
    document.header[QStringLiteral("BJ")].setValue(advance() ? Yes : No);
}

void SettlingWindow::ShowKindFlags()
{
    db::Dataset &header = document.header;
    const QSignalBlocker advanceBlocker(CheckBox1);
    CheckBox1->setChecked(header[QStringLiteral("BJ")].asString() == Yes);
    // DSBJ is read only from an approved document. On an unapproved one the box keeps the
    // operator's own setting.
    if (document.isApproved()) {
        const QSignalBlocker onBehalfBlocker(CheckBox2);
        CheckBox2->setChecked(header[QStringLiteral("DSBJ")].asString() == Yes);
    }
    // Summed directly and not through applyTotals, so that showing a document leaves its header
    // unchanged. The result is the base for the next comparison there.
    m_totals = SumLines(document.lines, m_side);
    lockAdjustment();
}

void SettlingWindow::ShowKindApprovalState(bool approved)
{
    if (!document.lines.isActive())
        m_totals = {};
    else
        FormatOpenItemFields(document.lines, m_side.lineLabel);
    showTotal();
    CheckBox1->setEnabled(!approved);
    // On approval the payment hides this box, while the receipt keeps it visible but disabled.
    if (m_side.kind.code == QStringLiteral("FKD"))
        CheckBox2->setVisible(!approved);
    CheckBox2->setEnabled(!approved);
    tbAuto->setEnabled(!approved);
    btJSLC->setEnabled(approved && advance());
    // The lock depends on CheckBox1, so it is renewed after the state of the boxes.
    lockAdjustment();
}

// A reversed settling document lists the partner's open items as they are now, unsaved.
void SettlingWindow::Posted(bool approving)
{
    if (!approving && !advance())
        LoadLines();
}

void SettlingWindow::WriteSettings()
{
    if (DefaultIni)
        DefaultIni->writeBool(m_side.kind.code, m_side.onBehalfKey, CheckBox2->isChecked());
}
