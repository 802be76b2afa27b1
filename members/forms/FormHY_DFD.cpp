/*
 * Provides the window for redeeming a member's points, and a dialog with that member's earlier
 * redemptions. The window adds its own fields to MemberDocWindow and fills in the parts special to
 * this kind of document. Typed values are checked and posted to document.header at once, and
 * ShowKind copies the header back to the controls. The points left in document.member are the
 * upper limit for a redemption.
 */
#include "members/forms/FormHY_DFD.h"

#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/Lookups.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "members/PointsRedemption.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

QString points(double value)
{
    // A negative PointsDecimals is treated as 0. With 2 decimals, 12.5 is shown as 12.50.
    return QString::number(value, 'f', qMax(0, PointsDecimals));
}

} // namespace

TFormHY_DFD::TFormHY_DFD(QWidget *owner, const QString &number) : TFormHY_DFD(owner, number, QString()) {}

TFormHY_DFD *TFormHY_DFD::CreateForMember(QWidget *owner, const QString &memberCode)
{
    return new TFormHY_DFD(owner, QString(), memberCode);
}

TFormHY_DFD::TFormHY_DFD(QWidget *owner, const QString &number, const QString &memberCode)
    : MemberDocWindow(owner, RedemptionKind)
{
    setObjectName(QStringLiteral("FormHY_DFD"));
    DBEdit_SYJF = addLineEdit(QStringLiteral("DBEdit_SYJF"), true);
    DBEdit_DXJF = addLineEdit(QStringLiteral("DBEdit_DXJF"));
    DBComboBox_DXNR = new QComboBox(this);
    DBComboBox_DXNR->setObjectName(QStringLiteral("DBComboBox_DXNR"));
    DBComboBox_DXNR->setEditable(true);
    DBComboBox_DXNR->setProperty("Tag", document_form::LockedTag);
    addKindRow(QStringLiteral("剩余积分"), DBEdit_SYJF);
    addKindRow(QStringLiteral("兑现积分"), DBEdit_DXJF);
    addKindRow(QStringLiteral("兑现内容"), DBComboBox_DXNR);
    btDXLC = new QPushButton(QStringLiteral("兑现历程(&H)"), this);
    btDXLC->setObjectName(QStringLiteral("btDXLC"));
    addKindButton(btDXLC);
    connect(DBEdit_DXJF, &QLineEdit::editingFinished, this, &TFormHY_DFD::pointsTyped);
    // editTextChanged also fires when code sets the text, which is why DepartmentChanged and
    // ShowKind block signals first.
    connect(DBComboBox_DXNR, &QComboBox::editTextChanged, this, &TFormHY_DFD::contentEdited);
    connect(btDXLC, &QPushButton::clicked, this, [this] {
        // Without an open document and a member code there is no history to ask for, and the click
        // does nothing.
        if (document.isOpen() && !document.header[QStringLiteral("DWBM")].asString().isEmpty())
            ExecAndFree(new TFormHY_Dxjf(this, document.header[QStringLiteral("DWMC")].asString(),
                                         document.header[QStringLiteral("DWBM")].asString()));
    });
    // Comes after all controls are built, because the methods that show a document use them.
    start(number, memberCode);
    DepartmentChanged(document.isOpen() ? document.header[QStringLiteral("BMBM")].asString() : CurrentOperatorDept);
}

double TFormHY_DFD::remainingPoints()
{
    // Without a member this is 0, so pointsTyped refuses any positive amount.
    return document.member.isActive() && !document.member.isEmpty() ? document.member[QStringLiteral("SYJF")].asFloat() : 0;
}

void TFormHY_DFD::MemberChanged()
{
    // No member shows an empty box, not 0, to tell it apart from a member with no points left.
    DBEdit_SYJF->setText(document.member.isActive() && !document.member.isEmpty() ? points(remainingPoints()) : QString());
}

void TFormHY_DFD::DepartmentChanged(const QString &dept)
{
    // Refilling the list can change the edit text, so what was typed is put back afterwards.
    const QString typed = DBComboBox_DXNR->currentText();
    const QSignalBlocker blocker(DBComboBox_DXNR);
    // The percent sign includes codes that begin with the department: 01 also finds 0102. An empty
    // department matches any code.
    if (!FillDistinctValues(QStringLiteral("DXNR from DFD_ZB where BMBM like ") + db::Connection::quoted(dept + QLatin1Char('%')),
                            DBComboBox_DXNR))
        return;
    DBComboBox_DXNR->setEditText(typed);
}

void TFormHY_DFD::pointsTyped()
{
    if (!DBEdit_DXJF->isModified() || !editable())
        return;
    // Cleared before the checks, because their messages can take the focus and raise
    // editingFinished again.
    DBEdit_DXJF->setModified(false);
    db::Dataset &header = document.header;
    double value = 0;
    const QString text = DBEdit_DXJF->text().trimmed();
    if (BadDecimalTextValue(header[QStringLiteral("DXJF")], text, QStringLiteral("兑现积分"), value)) {
        DBEdit_DXJF->setFocus();
        return;
    }
    // Both sides are rounded the same way, so a tiny floating-point difference does not refuse
    // redeeming exactly what is left.
    if (RoundStored(value) > RoundStored(remainingPoints())) {
        ui::ShowMsg(this, PointsAboveRemaining, ui::DefaultCaption, ui::IconWarning);
        DBEdit_DXJF->setFocus();
        return;
    }
    header.edit();
    // Empty text is stored as null, which ShowKind displays as an empty box.
    header[QStringLiteral("DXJF")].setValue(text.isEmpty() ? QVariant() : QVariant(RoundStored(value)));
    header.post();
}

void TFormHY_DFD::contentEdited(const QString &text)
{
    // Unchanged text is skipped, so the header is not edited and posted for nothing.
    if (!editable() || text == document.header[QStringLiteral("DXNR")].asString())
        return;
    document.header.edit();
    // Only the first 100 characters are kept; of 120 typed, the last 20 are dropped.
    document.header[QStringLiteral("DXNR")].setValue(text.left(100));
    document.header.post();
}

void TFormHY_DFD::ShowKind()
{
    const bool open = document.isOpen();
    const QSignalBlocker blocker(DBComboBox_DXNR);
    DBEdit_DXJF->setText(open && !document.header[QStringLiteral("DXJF")].isNull()
                             ? points(document.header[QStringLiteral("DXJF")].asFloat())
                             : QString());
    // Marks the shown value as not typed, so pointsTyped ignores it.
    DBEdit_DXJF->setModified(false);
    DBComboBox_DXNR->setEditText(open ? document.header[QStringLiteral("DXNR")].asString() : QString());
    if (!open)
        DBEdit_SYJF->clear();
    btDXLC->setEnabled(open);
}

bool TFormHY_DFD::CheckKind()
{
    // The amount may still be in the box if the focus never left it, so it is taken over before
    // the test.
    pointsTyped();
    // A null amount reads as 0 and is refused as well.
    if (RequireNonZero(this, QStringLiteral("兑现积分"), document.header[QStringLiteral("DXJF")].asFloat())) {
        DBEdit_DXJF->setFocus();
        return false;
    }
    db::Dataset &header = document.header;
    header.edit();
    // The operator is entered only once the amount has passed.
    header[QStringLiteral("SHR")].setValue(CurrentOperatorName);
    header.post();
    return true;
}

MemberDocument::Effects TFormHY_DFD::Effects() const
{
    // Hands back the function itself; nothing is applied here.
    return ApplyRedemptionEffects;
}

// --- the redemption history --------------------------------------------------------------------

TFormHY_Dxjf::TFormHY_Dxjf(QWidget *owner, const QString &memberName, const QString &memberCode)
    : QDialog(owner), rows(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormHY_Dxjf"));
    setWindowTitle(QStringLiteral("兑现积分历程 - ") + memberName);
    auto *layout = new QVBoxLayout(this);
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    layout->addWidget(DBGridEh1);
    resize(760, 420);
    // After a failed load the grid stays without a dataset and the dialog is empty.
    if (!LoadRedemptionHistory(FormDM->MainConnection, memberCode, rows)) {
        ui::ShowError(this, QStringLiteral("打开失败！"), FormDM->MainConnection.lastError());
        return;
    }
    DBGridEh1->setDataset(&rows);
    (void)ApplyGridLayout(*DBGridEh1, objectName());
}
