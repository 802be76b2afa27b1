/*
 * Edits one recharge document on top of MemberDocWindow, adding the recharge type, amount, bonus
 * and settlement method. Each choice or typed amount is written into document.header through the
 * recharge functions, and ShowKind brings the header back into the controls, so the header, not
 * the widgets, holds the truth. The two code lists are opened once in the constructor and stay
 * open, because the handlers locate the chosen row in them. The remaining overrides supply what
 * differs for a recharge when a document is checked, posted, reversed or printed.
 */
#include "members/forms/FormJS_CZD.h"

#include "core/DocumentDialogs.h"
#include "core/DocumentHistory.h"
#include "core/EntryChecks.h"
#include "core/PartnerBalances.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "members/Recharge.h"
#include "members/messaging/MemberNotices.h"
#include "platform/ui/Messages.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Fills a combo with the name MC as text and the code BM as item data; the handlers and ShowKind
// work with the code. If the list can't be opened, the message is shown and the combo stays empty.
void fillList(QComboBox *combo, db::Dataset &list, const QString &sql, QWidget *window)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    if (!list.open(sql)) {
        ui::ShowMsg(window, list.lastError());
        return;
    }
    for (bool more = list.first(); more; more = list.next())
        combo->addItem(list[QStringLiteral("MC")].asString(), list[QStringLiteral("BM")].asString());
    // A QComboBox selects its first item by itself when filled. Clearing that keeps an unchosen
    // type or method from looking chosen.
    combo->setCurrentIndex(-1);
}

// Null gives an empty box while zero gives "0.00", so an amount not yet entered can be told from
// an entered zero. A value of 100 shows as "100.00".
QString money(const db::Field &field)
{
    return field.isNull() ? QString() : QString::number(field.asFloat(), 'f', 2);
}

} // namespace

TFormJS_CZD::TFormJS_CZD(QWidget *owner, const QString &number) : TFormJS_CZD(owner, number, QString()) {}

// Passes an empty number with the member code, which makes it a new recharge already tied to that
// member. The caller receives a window created with new.
TFormJS_CZD *TFormJS_CZD::CreateForMember(QWidget *owner, const QString &memberCode)
{
    return new TFormJS_CZD(owner, QString(), memberCode);
}

TFormJS_CZD::TFormJS_CZD(QWidget *owner, const QString &number, const QString &memberCode)
    : MemberDocWindow(owner, RechargeKind), SQL_BM_CZLX(&FormDM->MainConnection), SQL_BM_JSFS(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormJS_CZD"));
    DBLookupComboboxEh_LX = new QComboBox(this);
    DBLookupComboboxEh_LX->setObjectName(QStringLiteral("DBLookupComboboxEh_LX"));
    DBLookupComboboxEh_JSFS = new QComboBox(this);
    DBLookupComboboxEh_JSFS->setObjectName(QStringLiteral("DBLookupComboboxEh_JSFS"));
    for (QComboBox *combo : {DBLookupComboboxEh_LX, DBLookupComboboxEh_JSFS})
        combo->setProperty("Tag", document_form::LockedTag);
    DBEdit_JE = addLineEdit(QStringLiteral("DBEdit_JE"));
    DBEdit_ZS = addLineEdit(QStringLiteral("DBEdit_ZS"), true);
    addKindRow(QStringLiteral("充值类型"), DBLookupComboboxEh_LX);
    addKindRow(QStringLiteral("充值金额"), DBEdit_JE);
    addKindRow(QStringLiteral("赠送金额"), DBEdit_ZS);
    addKindRow(QStringLiteral("结算方式"), DBLookupComboboxEh_JSFS);
    btDYPZ = new QPushButton(QStringLiteral("调阅凭证(&L)"), this);
    btDYPZ->setObjectName(QStringLiteral("btDYPZ"));
    addKindButton(btDYPZ);
    fillList(DBLookupComboboxEh_JSFS, SQL_BM_JSFS, RechargeMethodsSql, this);
    fillList(DBLookupComboboxEh_LX, SQL_BM_CZLX, RechargeTypesSql, this);
    // Connected after the lists are filled, so building the window does not run the handlers on a
    // document that has not been started.
    connect(DBLookupComboboxEh_LX, &QComboBox::currentIndexChanged, this, &TFormJS_CZD::typeChosen);
    connect(DBLookupComboboxEh_JSFS, &QComboBox::currentIndexChanged, this, &TFormJS_CZD::methodChosen);
    connect(DBEdit_JE, &QLineEdit::editingFinished, this, &TFormJS_CZD::amountTyped);
    // Only an approved document is looked up, and nothing opens when it has no voucher number yet.
    connect(btDYPZ, &QPushButton::clicked, this, [this] {
        if (!document.isApproved())
            return;
        if (const QString voucher = CurrentVoucherNumber(document.header, document.kind().headerTable()); !voucher.isEmpty())
            RunPicker(VoucherViewer, VoucherQuery{voucher}, this);
    });
    // Has to come last: NewDocument and ShowKind use the combos, edits and opened lists created
    // above.
    start(number, memberCode);
}

// Gives a new recharge its defaults: the first type in the list and the method whose code is
// DefaultSettlement. When the list is empty or the code is absent, that part stays unset, and
// CheckKind later insists on a method.
void TFormJS_CZD::NewDocument()
{
    if (SQL_BM_CZLX.first())
        ApplyRechargeType(document, SQL_BM_CZLX);
    if (SQL_BM_JSFS.locate(QStringLiteral("BM"), {DefaultSettlement}))
        ApplyRechargeMethod(document, SQL_BM_JSFS);
}

// locate places the list on the chosen code, and ApplyRechargeType then works from that row. The
// header is shown again because a type can bring its own amount and bonus.
void TFormJS_CZD::typeChosen()
{
    if (!editable() || !SQL_BM_CZLX.locate(QStringLiteral("BM"), {DBLookupComboboxEh_LX->currentData()}))
        return;
    ApplyRechargeType(document, SQL_BM_CZLX);
    showHeader();
}

void TFormJS_CZD::methodChosen()
{
    if (!editable() || !SQL_BM_JSFS.locate(QStringLiteral("BM"), {DBLookupComboboxEh_JSFS->currentData()}))
        return;
    ApplyRechargeMethod(document, SQL_BM_JSFS);
}

// editingFinished also comes when the focus merely passes through, so only a box the operator
// really changed is processed. A read-only box is skipped because its amount belongs to the type.
void TFormJS_CZD::amountTyped()
{
    if (!DBEdit_JE->isModified() || !editable() || DBEdit_JE->isReadOnly())
        return;
    DBEdit_JE->setModified(false);
    db::Dataset &header = document.header;
    header.edit();
    // The text is first stored in JE, and the steps below use the field's value, so the parsed
    // number and not the raw text reaches SetRechargeAmount and the total.
    SetDecimalFieldText(header[QStringLiteral("JE")], DBEdit_JE->text().trimmed(), QStringLiteral("充值金额"));
    header.post();
    SetRechargeAmount(document, header[QStringLiteral("JE")].asFloat());
    ComputeRechargeTotal(header);
    showHeader();
}

// Copies the header into the controls, or blanks them when no document is open.
void TFormJS_CZD::ShowKind()
{
    const bool open = document.isOpen();
    db::Dataset &header = document.header;
    const auto select = [](QComboBox *combo, const QString &code) {
        // Without the blocker, showing a document would run typeChosen or methodChosen, and an
        // editable recharge would have its type applied again over the stored amounts.
        const QSignalBlocker blocker(combo);
        // An empty code clears the choice. So does a code that is no longer in the list, since
        // findData returns -1 for it.
        combo->setCurrentIndex(code.isEmpty() ? -1 : combo->findData(code));
    };
    select(DBLookupComboboxEh_LX, open ? header[QStringLiteral("LXBM")].asString() : QString());
    select(DBLookupComboboxEh_JSFS, open ? header[QStringLiteral("JSFSBM")].asString() : QString());
    DBEdit_JE->setText(open ? money(header[QStringLiteral("JE")]) : QString());
    DBEdit_JE->setModified(false);
    DBEdit_ZS->setText(open ? money(header[QStringLiteral("ZS")]) : QString());
    // A type with a bonus fixes the amount.
    DBEdit_JE->setReadOnly(open && header[QStringLiteral("ZS")].asFloat() > 0);
    btDYPZ->setEnabled(document.isApproved());
}

// The total is recomputed first so that it matches the amounts being checked. The Require helpers
// return true when the value is missing; the focus then goes to the control to fill in, the amount
// before the settlement method.
bool TFormJS_CZD::CheckKind()
{
    db::Dataset &header = document.header;
    ComputeRechargeTotal(header);
    if (RequireNonZero(this, QStringLiteral("充值金额"), header[QStringLiteral("JE")].asFloat())) {
        DBEdit_JE->setFocus();
        return false;
    }
    if (RequireField(this, header[QStringLiteral("JSFSBM")].asString(), QStringLiteral("结算方式"))) {
        DBLookupComboboxEh_JSFS->setFocus();
        return false;
    }
    return true;
}

bool TFormJS_CZD::reversalRefused()
{
    return CheckNotVouchered(this, document.header);
}

// The member is notified on approval only; a reversal sends nothing. The notice takes the member
// code, the total HJ and BMMC from the header.
void TFormJS_CZD::Posted(bool approving)
{
    if (approving)
        NotifyRecharge(document.connection(),
                       {document.header[QStringLiteral("DWBM")].asString(), document.header[QStringLiteral("HJ")].asFloat(),
                        document.header[QStringLiteral("BMMC")].asString()},
                       this);
}

// Returns the charged amount JE, not the total HJ that the notice in Posted carries.
double TFormJS_CZD::PrintAmount()
{
    return document.header[QStringLiteral("JE")].asFloat();
}

// Moves the focus to the control belonging to the action and reports whether the action was one of
// its own: 341 focuses the settlement combo and returns true, an unlisted number changes nothing
// and returns false.
bool TFormJS_CZD::RunKindHotKey(int action)
{
    // The casts give the branches a common type, as QComboBox and QLineEdit pointers do not
    // convert to each other.
    QWidget *target = action == 172 ? static_cast<QWidget *>(DBLookupComboboxEh_LX)
                      : action == 333 ? static_cast<QWidget *>(DBEdit_JE)
                      : action == 341 ? static_cast<QWidget *>(DBLookupComboboxEh_JSFS)
                                      : nullptr;
    if (target)
        target->setFocus();
    return target != nullptr;
}

// Only hands over the recharge's posting function; nothing is posted here.
MemberDocument::Effects TFormJS_CZD::Effects() const
{
    return ApplyRechargeEffects;
}
