/*
 * Settles open items of two lists against each other. The kind chosen in the box decides what
 * LoadWriteOffList puts into each list, and its index is kept in the header field LX, so a new
 * choice stores LX and reads both lists again. Amounts reach the XJS column by typing or by
 * automatic allocation; m_totals holds the sum of list 1 at index 0 and of list 2 at index 1, and
 * the footers print those sums. Approval posts pending edits, checks both lists together, and
 * saves and posts only when nothing is refused.
 */
#include "settlement/forms/FormJS_HXD.h"

#include "core/DocumentDialogs.h"
#include "core/DocumentHistory.h"
#include "core/PartnerBalances.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/TextFormat.h"
#include "core/forms/DocumentControls.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

const QString Xjs = QStringLiteral("XJS");
const QString Section = QStringLiteral("HXD"), ByDepartmentKey = QStringLiteral("FBM");

SettlementFrameOptions writeOffFrame()
{
    SettlementFrameOptions options;
    options.settlementMethod = false;
    options.exportButton = false;
    options.columnLayout = false;
    options.settlementHistory = false;
    options.secondList = true;
    return options;
}

} // namespace

TFormJS_HXD::TFormJS_HXD(QWidget *owner) : SettlementDocWindow(owner, WriteOffDocumentKind(), writeOffFrame())
{
    addKindWidget(new QLabel(QStringLiteral("核销类型："), this));
    ComboBox1 = document_form::comboBox(this, QStringLiteral("ComboBox1"), document_form::LockedTag);
    for (const WriteOffKind &writeOff : WriteOffKinds())
        ComboBox1->addItem(writeOff.caption);
    addKindWidget(ComboBox1);
    CheckBox1 = new QCheckBox(QStringLiteral("分部门核销"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Starts ticked when there is no settings store or the key was never written; WriteSettings
    // stores the box under the same section and key.
    CheckBox1->setChecked(!DefaultIni || DefaultIni->readBool(Section, ByDepartmentKey, true));
    addKindWidget(CheckBox1);
    tbAuto1 = ui::ToolButton("tbAuto1", QStringLiteral("自动分配"), this);
    tbAuto2 = ui::ToolButton("tbAuto2", QStringLiteral("自动分配"), this);
    addListBarWidget(1, tbAuto1);
    addListBarWidget(2, tbAuto2);
    tbRefresh->setObjectName(QStringLiteral("tbRefresh1"));
    tbRefresh->setText(QStringLiteral("刷新"));
    tbHotKey->setText(QStringLiteral("热键"));
    for (grid::DataGrid *each : {DBGridEh1, DBGridEh2})
        DeclareOpenItemColumns(*each, WriteOffAmountLabel);
    // activated follows the operator's choice only, so ShowKindFlags can set the index from LX
    // without rebuilding the lists.
    connect(ComboBox1, &QComboBox::activated, this, &TFormJS_HXD::ComboBox1Change);
    connect(tbAuto1, &QToolButton::clicked, this, [this] { AutoAllocate(1); });
    connect(tbAuto2, &QToolButton::clicked, this, [this] { AutoAllocate(2); });
    // 调阅凭证 stays enabled and acts only for an approved write-off.
    disconnect(btDYPZ, nullptr, this, nullptr);
    // The window's earlier connections from this button are cut just above; otherwise one click
    // would run their handlers as well as this one.
    connect(btDYPZ, &QPushButton::clicked, this, [this] {
        if (approved())
            RunPicker(VoucherViewer, VoucherQuery{CurrentVoucherNumber(document.header, document.kind().headerTable())}, this);
    });
    btDYPZ->setEnabled(true);
}

// The box was filled in the order of WriteOffKinds(), so its index identifies the kind. Reordering
// that list would change the meaning of LX values already stored.
const WriteOffKind &TFormJS_HXD::kind() const
{
    return WriteOffKindOf(ComboBox1->currentIndex());
}

// --- the lists -------------------------------------------------------------------------------

void TFormJS_HXD::LoadLines()
{
    loadList(1);
    loadList(2);
}

void TFormJS_HXD::RefreshList(int list)
{
    loadList(list);
}

// The total is zeroed before the early returns, so a closed document or an invalid start date
// leaves 0 instead of the previous list's sum. After a load it is summed again from the lines.
void TFormJS_HXD::loadList(int number)
{
    m_totals[number - 1] = 0;
    if (!document.isOpen())
        return;
    const QDate start = OpenItemsStart();
    if (!start.isValid())
        return;
    if (const Outcome loaded = LoadWriteOffList(document, number, kind(), start, CheckBox1->isChecked()); !loaded)
        ui::ShowError(this, QStringLiteral("打开失败！"), loaded.message());
    m_totals[number - 1] = WriteOffTotal(list(number));
    showFooters();
}

void TFormJS_HXD::ComboBox1Change()
{
    if (!ready())
        return;
    // The header must carry the new LX and be posted before the reload, so that the stored kind
    // and the kind the lists are built from agree.
    WriteKindFlags();
    document.header.post();
    LoadLines();
}

void TFormJS_HXD::AutoAllocate(int number)
{
    if (!ready())
        return;
    // 3 - number names the opposite list: 1 gives 2 and 2 gives 1. Both totals are then summed
    // again, since typed edits may have changed the other list too.
    AllocateWriteOff(list(number), list(3 - number), kind());
    RecomputeTotals();
}

void TFormJS_HXD::RecomputeTotals()
{
    m_totals[0] = WriteOffTotal(document.lines);
    m_totals[1] = WriteOffTotal(document.secondLines);
    showFooters();
}

// Prints the cached sums without reading the lines, so m_totals has to be brought up to date
// before the call.
void TFormJS_HXD::showFooters()
{
    for (int number : {1, 2}) {
        db::DatasetModel *model = grid(number)->datasetModel();
        model->setFooter(QStringLiteral("DJID"), db::FooterKind::Text, QStringLiteral("合 计"));
        model->setFooter(Xjs, db::FooterKind::Text, FormatNumber(2, false, m_totals[number - 1]));
    }
}

// Typed text checked as 本次核销金额; the other list's only line takes the same amount.
void TFormJS_HXD::hookTypedAmount(int number)
{
    db::Dataset &lines = list(number);
    const int field = lines.fieldIndex(Xjs);
    if (field < 0)
        return;
    lines.fieldInfo(field).onSetText = [this, number](db::Field &typed, const QString &text) {
        double value = 0;
        // Text that fails the check leaves the field as it was and nothing is copied to the other
        // list.
        if (BadDecimalTextValue(typed, text, WriteOffAmountLabel, value))
            return;
        // Blank text is stored as null, not as 0.
        const QVariant amount = text.trimmed().isEmpty() ? QVariant() : QVariant(value);
        typed.setValue(amount);
        db::Dataset &other = list(3 - number);
        if (other.recordCount() != 1)
            return;
        // With a single line opposite there is only one place for the amount: 50 typed in list 1
        // puts 50 on the one line of list 2, and blank text empties it. With no line or several,
        // the other list is left alone.
        other.first();
        other.edit();
        other[Xjs].setValue(amount);
        other.post();
    };
}

// --- saving and approval ---------------------------------------------------------------------

void TFormJS_HXD::WriteKindFlags()
{
    document.header.edit();
    document.header[QStringLiteral("LX")].setValue(ComboBox1->currentIndex());
}

void TFormJS_HXD::ShowKindFlags()
{
    const QSignalBlocker blocker(ComboBox1);
    const int lx = document.header[QStringLiteral("LX")].asInteger();
    // An LX below 0, or equal to or above the number of kinds, selects the first entry.
    ComboBox1->setCurrentIndex(lx >= 0 && lx < WriteOffKinds().size() ? lx : 0);
}

QString TFormJS_HXD::SummaryText()
{
    return kind().caption + QStringLiteral("：") + document.header[QStringLiteral("DWMC")].asString();
}

void TFormJS_HXD::ApproveDocument()
{
    if (!document.isOpen() || DocRightDenied(document.kind().code, QStringLiteral("OK")))
        return;
    // A row still being edited is posted first, so that the check and the totals include the
    // amount just typed.
    for (int number : {1, 2})
        list(number).post();
    const WriteOffRefusal refusal = CheckWriteOff(kind(), document.lines, document.secondLines);
    RecomputeTotals();
    if (!refusal.message.isEmpty()) {
        ui::ShowMsg(this, refusal.message, ui::DefaultCaption, ui::IconWarning);
        // A refusal with list 0 concerns no single list, so the focus stays; a line above 0 is a
        // record number counted from 1.
        if (refusal.list > 0) {
            grid(refusal.list)->setFocus();
            if (refusal.line > 0)
                list(refusal.list).setRecNo(refusal.line);
        }
        return;
    }
    if (SaveDocument(true))
        RunPosting(true);
}

bool TFormJS_HXD::ApplyEffects(bool approving)
{
    return ApplyWriteOff(document, approving, CheckBox1->isChecked());
}

void TFormJS_HXD::ShowKindApprovalState(bool approved)
{
    for (int number : {1, 2}) {
        db::Dataset &lines = list(number);
        // The formats and the typed-amount hook belong to the fields of an open list, so they are
        // set here whenever the state is shown, and a closed list is passed over.
        if (lines.isActive()) {
            FormatOpenItemFields(lines, WriteOffAmountLabel);
            hookTypedAmount(number);
        }
    }
    if (!document.lines.isActive())
        m_totals[0] = m_totals[1] = 0;
    showFooters();
    btDYPZ->setEnabled(true);
    for (QToolButton *button : {tbAuto1, tbAuto2})
        button->setEnabled(!approved);
}

// Only the number, print-format and document keys, and on an unapproved write-off the header's.
void TFormJS_HXD::RunHotKey(int action)
{
    // Actions outside this list end here, because the frame's own RunHotKey is not called.
    static const QList<int> keys{101, 421, 701, 702, 102, 111, 121, 161, 352, 401, 501, 502};
    if (keys.contains(action))
        (void)RunHeaderHotKey(action, btNotOK);
}

void TFormJS_HXD::WriteSettings()
{
    if (DefaultIni)
        DefaultIni->writeBool(Section, ByDepartmentKey, CheckBox1->isChecked());
}
