/*
 * Runs the common part of a member document dialog: finding or starting a document, choosing its
 * member, department and handler, then saving, approving, printing and deleting it. The header
 * dataset in document is the working copy; user input is written to it and showHeader paints the
 * controls back from it. DocumentFrame drives the number box and the approval steps and calls back
 * into the overrides here, which in turn call the kind's hooks. m_showing separates painting from
 * user choices, and editable() guards the edits that approval forbids. A derived constructor has
 * to finish with start(), which loads the first document.
 */
#include "members/forms/MemberDocWindow.h"

#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/ListFillers.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/WindowControls.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FormHotKeyDef.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

MemberDocWindow::MemberDocWindow(QWidget *owner, const MemberDocKind &kind)
    : QDialog(owner), DocumentFrame(this, kind.code, kind.caption, document.header, document.settlement), document(kind),
      SQL_BM_BM(&FormDM->MainConnection), SQL_BM_YG(&FormDM->MainConnection),
      SQL_KEY_HOT(&FormDM->MainConnection)
{
    setWindowTitle(kind.caption);
    buildControls();
    InstallEnterToTab(this);
    // Action 0 means no hot key matched, and the key goes on to the focused control. A matched key
    // is consumed here, so the control does not see it as well. SQL_KEY_HOT is read at each key
    // press, so it may be loaded after the filter is installed.
    InstallWindowKeyFilter(this, [this](QWidget *, const QKeyEvent &key) {
        LastHotKeyAction = FindHotKey(key, SQL_KEY_HOT);
        if (LastHotKeyAction == 0)
            return false;
        RunHotKey(LastHotKeyAction);
        return true;
    });
    // The local clock stands in when no valid server date is known.
    DateTimePicker_RQ->setDate(ServerToday.isValid() ? ServerToday : QDate::currentDate());
    LoadPrintFormat();
    LoadHotKeys(kind.code, SQL_KEY_HOT);
    // A failed department list is reported, yet the window goes on opening.
    if (!FillDeptList(SQL_BM_BM, false, true, false))
        ui::ShowMsg(this, FormDM->MainConnection.lastError());
    document_form::fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM, true);
    // Without the HY_SG right the member code cannot be typed. btTSClick tests the same read-only
    // flag, so the picker button does not get round it.
    DBEdit_DW->setReadOnly(OtherRightDenied(nullptr, QStringLiteral("HY_SG")));
}

// The child widgets are deleted by the QWidget base destructor, after document and the datasets of
// this class are already gone. A signal sent in that phase, such as editingFinished on losing
// focus, would run a lambda on destroyed members, so the connections are cut first.
MemberDocWindow::~MemberDocWindow()
{
    for (QWidget *control : findChildren<QWidget *>())
        control->disconnect(this);
}

QLineEdit *MemberDocWindow::addLineEdit(const QString &name, bool readOnly)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    // The tag marks a box as one that approval locks. Read-only boxes go without it, and a
    // writable box that must stay open afterwards has its tag reset, as the remark does.
    if (!readOnly)
        edit->setProperty("Tag", document_form::LockedTag);
    return edit;
}

void MemberDocWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    document_form::NumberAndDateBoxes(this, top, Edit_ID, DateTimePicker_RQ, 30);
    Edit_ID->setMinimumWidth(150);
    // Each entry carries the address of the member pointer to fill, so the loop both creates the
    // button and assigns it. The order of the entries is the order on the toolbar.
    for (auto [button, name, caption] : {std::tuple{&tbSave, "tbSave", "保存[&S]"}, {&tbADD, "tbADD", "新增[&A]"},
                                         {&tbDelete, "tbDelete", "删除[&D]"}, {&tbPrint, "tbPrint", "打印[&P]"},
                                         {&tbExit, "tbExit", "退出[&E]"}, {&tbHotKey, "tbHotKey", "热键[&H]"}}) {
        *button = ui::ToolButton(name, QString::fromUtf8(caption), this);
        top->addWidget(*button);
    }
    top->addStretch();
    layout->addLayout(top);

    m_fields = new QGridLayout;
    DBEdit_DW = addLineEdit(QStringLiteral("DBEdit_DW"));
    auto *partnerButton = new QPushButton(QStringLiteral("..."), this);
    btTS = partnerButton;
    btTS->setObjectName(QStringLiteral("btTS"));
    btTS->setToolTip(QStringLiteral("Alt+W 选择往来单位"));
    btTS->setProperty("Tag", document_form::LockedTag);
    DBEdit_DWMC = addLineEdit(QStringLiteral("DBEdit_DWMC"), true);
    auto *member = new QHBoxLayout;
    member->addWidget(DBEdit_DW);
    member->addWidget(btTS);
    member->addWidget(DBEdit_DWMC, 1);
    m_fields->addWidget(new QLabel(QStringLiteral("会员："), this), 0, 0);
    m_fields->addLayout(member, 0, 1, 1, 3);
    layout->addLayout(m_fields);

    auto *people = new QGridLayout;
    DBLookupComboboxEh_BM = new QComboBox(this);
    DBLookupComboboxEh_JBR = new QComboBox(this);
    DBLookupComboboxEh_BM->setObjectName(QStringLiteral("DBLookupComboboxEh_BM"));
    DBLookupComboboxEh_JBR->setObjectName(QStringLiteral("DBLookupComboboxEh_JBR"));
    for (QComboBox *combo : {DBLookupComboboxEh_BM, DBLookupComboboxEh_JBR})
        combo->setProperty("Tag", document_form::LockedTag);
    DBEdit_BZ = addLineEdit(QStringLiteral("DBEdit_BZ"));
    DBEdit_BZ->setProperty("Tag", 0); // the remark stays editable on an approved document
    DBEdit_BZ->setMaxLength(250);
    DBEdit_ZDR = addLineEdit(QStringLiteral("DBEdit_ZDR"), true);
    DBEdit_SHR = addLineEdit(QStringLiteral("DBEdit_SHR"), true);
    people->addWidget(new QLabel(QStringLiteral("部门："), this), 0, 0);
    people->addWidget(DBLookupComboboxEh_BM, 0, 1);
    people->addWidget(new QLabel(QStringLiteral("经办人："), this), 0, 2);
    people->addWidget(DBLookupComboboxEh_JBR, 0, 3);
    people->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 0);
    people->addWidget(DBEdit_BZ, 1, 1, 1, 3);
    people->addWidget(new QLabel(QStringLiteral("制单人："), this), 2, 0);
    people->addWidget(DBEdit_ZDR, 2, 1);
    people->addWidget(new QLabel(QStringLiteral("审核人："), this), 2, 2);
    people->addWidget(DBEdit_SHR, 2, 3);
    layout->addLayout(people);

    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("审核通过(&T)"), this);
    btNotOK = new QPushButton(QStringLiteral("取消审核(&Q)"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btNotOK->setObjectName(QStringLiteral("btNotOK"));
    m_buttons->addWidget(btOK);
    m_buttons->addWidget(btNotOK);
    layout->addLayout(m_buttons);

    // textChanged also fires when code sets the number, so clearing the box in openDocument runs
    // Edit_IDChange too.
    connect(Edit_ID, &QLineEdit::textChanged, this, [this] { Edit_IDChange(); });
    connect(Edit_ID, &QLineEdit::editingFinished, this, [this] { Edit_IDExit(); });
    connect(tbSave, &QToolButton::clicked, this, [this] { SaveDocument(false); });
    connect(tbADD, &QToolButton::clicked, this, [this] { tbADDClick(); });
    connect(tbDelete, &QToolButton::clicked, this, &MemberDocWindow::tbDeleteClick);
    connect(tbPrint, &QToolButton::clicked, this, &MemberDocWindow::tbPrintClick);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(tbHotKey, &QToolButton::clicked, this, [this] { ShowHotKeyDef(this, document.kind().code, &SQL_KEY_HOT); });
    connect(partnerButton, &QPushButton::clicked, this, &MemberDocWindow::btTSClick);
    connect(btOK, &QPushButton::clicked, this, [this] { ApproveDocument(); });
    connect(btNotOK, &QPushButton::clicked, this, [this] { ReverseApproval(); });
    connect(DBEdit_DW, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the box is left untouched, so only modified text is
        // looked up. The flag is cleared before applyMember because a message or picker opened
        // there takes the focus, which can fire editingFinished again and would repeat the lookup.
        if (DBEdit_DW->isModified() && editable()) {
            DBEdit_DW->setModified(false);
            applyMember(DBEdit_DW->text().trimmed(), true);
        }
    });
    // textEdited fires for typing only, so the setText in showHeader does not write back into the
    // header. The test is isOpen() and not editable(), since the remark may change after approval.
    connect(DBEdit_BZ, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!document.isOpen())
            return;
        document.header.edit();
        document.header[QStringLiteral("BZ")].setValue(text);
        document.header.post();
    });
    // Both combos also emit this signal while showHeader fills them; the slots ignore it as long
    // as m_showing is set.
    connect(DBLookupComboboxEh_BM, &QComboBox::currentIndexChanged, this, &MemberDocWindow::departmentChosen);
    connect(DBLookupComboboxEh_JBR, &QComboBox::currentIndexChanged, this, &MemberDocWindow::handlerChosen);
}

void MemberDocWindow::addKindRow(const QString &label, QWidget *field, QWidget *second)
{
    // buildControls has filled row 0, so the first kind row lands in row 1, the next in row 2. A
    // lone field spans columns 1 to 3; with a second widget the field keeps column 1 and the
    // second takes columns 2 and 3.
    const int row = m_fields->rowCount();
    m_fields->addWidget(new QLabel(label + QStringLiteral("："), this), row, 0);
    m_fields->addWidget(field, row, 1, 1, second ? 1 : 3);
    if (second)
        m_fields->addWidget(second, row, 2, 1, 2);
}

void MemberDocWindow::addKindButton(QPushButton *button)
{
    m_buttons->addWidget(button);
}

// Has to run from the derived constructor: the hooks it reaches, such as NewDocument and
// MemberChanged, are virtual, and during the frame's own constructor they would still resolve to
// the empty versions here.
void MemberDocWindow::start(const QString &number, const QString &memberCode)
{
    if (number.isEmpty())
        tbADDClick();
    else
        showDocumentNumber(number);
    // The given member also replaces the one of a stored document that is not yet approved; an
    // approved document keeps its own. If the lookup fails or finds nobody, the window opens
    // without a message and the member stays as it was.
    if (!memberCode.isEmpty() && editable()) {
        if (const Outcome found = document.findMembers(memberCode, false); found && !document.member.isEmpty()) {
            document.putMember();
            MemberChanged();
            showHeader();
        }
    }
}

bool MemberDocWindow::editable()
{
    return document.isOpen() && !document.isApproved();
}

// --- the number box --------------------------------------------------------------------------

void MemberDocWindow::Edit_IDChange()
{
    // The document closes at the first changed character, so edits cannot reach a document whose
    // number is no longer shown. It closes before showHeader, which then blanks the fields.
    // m_idChanged records that the number is still to be opened.
    document.close();
    m_idChanged = true;
    showHeader();
    ShowApprovalState();
}

void MemberDocWindow::openDocument(const QString &id)
{
    // There are three outcomes: an error is shown and ends the attempt, true means the stored
    // document is open, and false means the number is not stored yet, so a new document starts
    // under the Add right.
    const Result<bool> found = document.open(id);
    if (!found) {
        ui::ShowError(this, QStringLiteral("打开失败！"), found.message());
        return;
    }
    if (!found.value()) {
        if (DocRightDenied(document.kind().code, QStringLiteral("Add"))) {
            // Without the right to add, the unknown number is dropped from the box and no document
            // stays open.
            document.close();
            Edit_ID->clear();
            return;
        }
        document.startNew();
    }
    (void)ApplyFieldFormats(document.header);
}

void MemberDocWindow::startNewDocument(const QString &)
{
    // The kind's defaults go into the header before showHeader reads it, otherwise they would not
    // appear on screen.
    NewDocument();
    ShowToday();
    showHeader();
}

void MemberDocWindow::showLoadedDocument()
{
    DateTimePicker_RQ->setDate(document.header[QStringLiteral("RQ")].asDate());
    // A member that cannot be read is reported, but the document is still shown. MemberChanged
    // runs before showHeader so that the kind has handled the member by the time ShowKind paints.
    if (const Outcome member = document.openMember(); !member)
        ui::ShowMsg(this, member.message());
    MemberChanged();
    showHeader();
}

// --- the header ------------------------------------------------------------------------------

void MemberDocWindow::showHeader()
{
    // Filling the combos emits currentIndexChanged. Without this flag departmentChosen would take
    // the painting for a user's choice, write the header and call showHeader again.
    m_showing = true;
    const bool open = document.isOpen();
    db::Dataset &header = document.header;
    // A closed document yields empty texts, so the same code clears the window and no field of a
    // closed dataset is read.
    const auto text = [&](const char *field) { return open ? header[QLatin1String(field)].asString() : QString(); };
    DBEdit_DW->setText(text("DWBM"));
    // The code just painted counts as untouched, so leaving the box does not look the member up
    // again.
    DBEdit_DW->setModified(false);
    DBEdit_DWMC->setText(text("DWMC"));
    m_handlers.show(DBLookupComboboxEh_BM, DBLookupComboboxEh_JBR, open, text("BMBM"), text("JBRBM"));
    DBEdit_BZ->setText(text("BZ"));
    DBEdit_ZDR->setText(text("ZDR"));
    DBEdit_SHR->setText(text("SHR"));
    ShowKind();
    m_showing = false;
}

void MemberDocWindow::btTSClick()
{
    if (!editable() || DBEdit_DW->isReadOnly())
        return;
    QString code, name;
    if (ChoosePartner(code, name, QStringLiteral("KH"), this))
        applyMember(code, false);
}

// Puts the member matching text into the header. No match closes the member row, one match is
// taken directly, and two or more open a list to pick from. typed is true for text from the box
// and false for a code from the picker; a miss is announced only when typed. Empty text closes the
// member row as well and still goes on to putMember and MemberChanged, so the header and the kind
// follow. A failed lookup returns early and leaves the header alone.
void MemberDocWindow::applyMember(const QString &text, bool typed)
{
    if (text.isEmpty()) {
        document.member.close();
    } else if (const Outcome found = document.findMembers(text, typed); !found) {
        ui::ShowMsg(this, found.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    if (!text.isEmpty() && document.member.isEmpty()) {
        if (typed)
            ui::ShowMsg(this, QStringLiteral("无符合条件的往来单位！"), ui::DefaultCaption, ui::IconWarning);
        document.member.close();
    } else if (document.member.recordCount() > 1) {
        (void)PickPartnerFromList(document.member, this);
    }
    document.putMember();
    MemberChanged();
    showHeader();
}

void MemberDocWindow::departmentChosen()
{
    if (m_showing || !editable())
        return;
    const QString code = DBLookupComboboxEh_BM->currentData().toString();
    // The combo carries only the code, so the name comes from the department list. A code not
    // found there is stored with an empty name.
    const bool listed = SQL_BM_BM.locate(QStringLiteral("BM"), {code});
    document.setDepartment(code, listed ? SQL_BM_BM[QStringLiteral("MC")].asString().trimmed() : QString());
    m_handlers.fill(DBLookupComboboxEh_JBR, code);
    DepartmentChanged(code);
    showHeader();
}

void MemberDocWindow::handlerChosen()
{
    if (m_showing || !editable())
        return;
    const auto [code, name] = m_handlers.chosen(DBLookupComboboxEh_JBR);
    // No showHeader is needed, as the combo already displays the choice.
    document.setHandler(code, name);
}

// --- saving, deleting, approving --------------------------------------------------------------

bool MemberDocWindow::SaveDocument(bool quiet)
{
    if (!document.isOpen())
        return false;
    db::Dataset &header = document.header;
    // An approved document skips the date and the checks but is still saved, because its remark
    // may have changed. Otherwise the checks run in the order member, kind, department, handler,
    // and the first one that fails stops the save.
    if (!document.isApproved()) {
        header.edit();
        // The date control gives a day, stored as the start of that day.
        header[QStringLiteral("RQ")].setValue(DateTimePicker_RQ->date().startOfDay());
        header.post();
        // RequireField returns true when the value is missing, so this branch is the refusal.
        if (RequireField(this, header[QStringLiteral("DWBM")].asString(), QStringLiteral("会员"))) {
            DBEdit_DW->setFocus();
            return false;
        }
        if (!CheckKind())
            return false;
        for (auto [field, label, control] : {std::tuple{"BMBM", "部门", DBLookupComboboxEh_BM}, {"JBRBM", "经办人", DBLookupComboboxEh_JBR}})
            if (RequireField(this, header[QLatin1String(field)].asString(), QString::fromUtf8(label))) {
                control->setFocus();
                return false;
            }
    }
    // Taken before the save, because storedId() is read again afterwards and ShowSaveResult gets
    // both numbers.
    const QString proposed = document.storedId();
    const Outcome saved = document.save();
    if (!ShowSaveResult(saved ? Result<QString>(document.storedId()) : Result<QString>(saved), proposed, quiet))
        return false;
    showHeader();
    return true;
}

void MemberDocWindow::tbDeleteClick()
{
    // The callback ignores the number it is given, since document removes the one it holds.
    DeleteAsked(document.isApproved(), [this](const QString &) { return document.remove(); });
}

void MemberDocWindow::postingShown()
{
    MemberChanged();
    showHeader();
}

Outcome MemberDocWindow::postDocument(bool approving)
{
    // Approval and its reversal share this path: the flag gives the direction, and the kind
    // supplies its Effects afresh for each posting.
    return document.post(approving, Effects());
}

void MemberDocWindow::ShowApprovalState()
{
    // The two buttons are not enabled together: btOK needs an open, unapproved document and
    // btNotOK an approved one. The input controls follow editable(), so a closed document locks
    // them as well.
    const bool approved = document.isApproved();
    btOK->setEnabled(document.isOpen() && !approved);
    btNotOK->setEnabled(approved);
    EnableEditControls(this, editable(), 5);
}

// --- printing ----------------------------------------------------------------------------------

void MemberDocWindow::tbPrintClick()
{
    // The save is handed over as a callback, in its quiet form. PrintAmount() is an argument and
    // is therefore evaluated before PrintDocument can run that save.
    PrintDocument([this] { return SaveDocument(true); }, PrintAmount());
}

// --- hot keys and closing ----------------------------------------------------------------------

void MemberDocWindow::RunHotKey(int action)
{
    // The common header actions come first; the kind sees only an action they did not take.
    if (!RunHeaderHotKey(action, btNotOK))
        (void)RunKindHotKey(action);
}

void MemberDocWindow::reject()
{
    // Esc, 退出 and the window's close button all end here.
    if (!FormCloseQuery(document.isApproved()))
        return;
    document.close();
    QDialog::reject();
}
