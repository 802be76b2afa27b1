/*
 * Records a transfer between a paying and a receiving money account. The document has no line
 * grid; the header dataset holds what was entered, each box writes its change there, and
 * showHeader fills the boxes from it again. While that happens m_showing is set, so the boxes' own
 * signals are not taken for input. Saving checks the fields in turn and stops at the first that
 * fails, and approval posts the document with no further effects.
 */
#include "settlement/forms/FormJS_ZZD.h"

#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/PartnerBalances.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "platform/ui/Messages.h"
#include "settlement/Transfers.h"
#include "settlement/forms/SettlementDocWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int RemarkLength = 250;
}

// Bases are built before members, so DocumentFrame receives references to parts of document that
// are not constructed yet: its constructor may keep them but must not use them.
TFormJS_ZZD::TFormJS_ZZD(QWidget *owner, const QString &number)
    : QDialog(owner), DocumentFrame(this, MoneyTransferKind().code, QStringLiteral("取现.存款.转帐单"), document.header, document.lines),
      document(MoneyTransferKind()), SQL_BM_BM(&FormDM->MainConnection), SQL_BM_YG(&FormDM->MainConnection),
      SQL_KEY_HOT(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormJS_ZZD"));
    setWindowTitle(MoneyTransferKind().caption);
    // A number drawn here and dropped unsaved leaves the serial as it was: the save claims it.
    SetNewNumberReserved(false);
    // The order matters: controls are made before they are connected, and the department and
    // account boxes are filled before the first document is shown, because showHeader looks for
    // its codes among their entries.
    buildControls();
    connectControls();
    ShowToday();
    FillDepartmentBox(this, SQL_BM_BM, DBLookupComboboxEh_BM);
    fillAccounts();
    FinishFrame(SQL_KEY_HOT);
    // Opened without a number, the window starts a new document at once; otherwise it shows the
    // given one.
    if (number.isEmpty())
        tbADDClick();
    else
        showDocumentNumber(number);
}

TFormJS_ZZD::~TFormJS_ZZD()
{
    // The child widgets are deleted later, by the QDialog base, so the controls still exist when
    // they are detached here.
    DetachControls();
}

void TFormJS_ZZD::buildControls()
{
    using namespace document_form;
    auto *layout = new QVBoxLayout(this);
    QHBoxLayout *bar = BuildNumberBar();
    tbDC->setVisible(false);
    tbHotKey = toolButton(this, bar, QStringLiteral("tbHotKey"), QStringLiteral("热键[&H]"));
    layout->addLayout(bar);

    auto *fields = new QGridLayout;
    int row = 0;
    // Each tuple holds the addresses of two member pointers, so one body creates both account rows
    // and stores the widgets through them. row leaves the loop at 2, and from there the last
    // widget of each row advances it: amount 2, department and handler 3, cheque number 4, remark
    // 5.
    for (auto [combo, name, fullName, fullNameName, caption] :
         {std::tuple{&DBLookupComboboxEh_ZC, "DBLookupComboboxEh_ZC", &DBEdit_ZC_KMQC, "DBEdit_ZC_KMQC", "付款帐户："},
          std::tuple{&DBLookupComboboxEh_ZR, "DBLookupComboboxEh_ZR", &DBEdit_ZR_KMQC, "DBEdit_ZR_KMQC", "收款帐户："}}) {
        *combo = comboBox(this, QString::fromLatin1(name), LockedTag);
        *fullName = box(this, QString::fromLatin1(fullNameName), true);
        fields->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        fields->addWidget(*combo, row, 1);
        fields->addWidget(*fullName, row, 2, 1, 2);
        ++row;
    }
    DBEdit_JE = box(this, QStringLiteral("DBEdit_JE"), false, LockedTag);
    fields->addWidget(new QLabel(QStringLiteral("金    额："), this), row, 0);
    fields->addWidget(DBEdit_JE, row++, 1);
    DBLookupComboboxEh_BM = comboBox(this, QStringLiteral("DBLookupComboboxEh_BM"), LockedTag);
    DBLookupComboboxEh_JBR = comboBox(this, QStringLiteral("DBLookupComboboxEh_JBR"), LockedTag);
    fields->addWidget(new QLabel(QStringLiteral("部    门："), this), row, 0);
    fields->addWidget(DBLookupComboboxEh_BM, row, 1);
    fields->addWidget(new QLabel(QStringLiteral("经 办 人："), this), row, 2);
    fields->addWidget(DBLookupComboboxEh_JBR, row++, 3);
    DBEdit_ZPH = box(this, QStringLiteral("DBEdit_ZPH"), false, LockedTag);
    DBEdit_ZPH->setMaxLength(30);
    fields->addWidget(new QLabel(QStringLiteral("支票号："), this), row, 0);
    fields->addWidget(DBEdit_ZPH, row++, 1);
    DBMemo_BZ = remarkBox(this);
    DBMemo_BZ->setPlaceholderText(QStringLiteral("Ctrl+Enter 换行"));
    fields->addWidget(new QLabel(QStringLiteral("备注："), this), row, 0);
    fields->addWidget(DBMemo_BZ, row++, 1, 1, 3);
    layout->addLayout(fields);

    auto *footer = new QHBoxLayout;
    DBEdit_ZDR = box(this, QStringLiteral("DBEdit_ZDR"), true);
    DBEdit_SHR = box(this, QStringLiteral("DBEdit_SHR"), true);
    footer->addWidget(new QLabel(QStringLiteral("制 单 人："), this));
    footer->addWidget(DBEdit_ZDR);
    footer->addWidget(new QLabel(QStringLiteral("审核人："), this));
    footer->addWidget(DBEdit_SHR);
    btOK = pushButton(this, QStringLiteral("btOK"), QStringLiteral("审核通过(&T)"));
    btNotOK = pushButton(this, QStringLiteral("btNotOK"), QStringLiteral("取消审核(&Q)"));
    btDYPZ = pushButton(this, QStringLiteral("btDYPZ"), QStringLiteral("调阅凭证(&L)"));
    for (QPushButton *button : {btOK, btNotOK, btDYPZ})
        footer->addWidget(button);
    layout->addLayout(footer);
}

void TFormJS_ZZD::connectControls()
{
    ConnectNumberBar();
    // The save is passed as a callback, so PrintDocument decides whether it runs. The amount is
    // read at the click, not when the connection is made.
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        PrintDocument([this] { return SaveDocument(true); }, document.header[QStringLiteral("JE")].asFloat());
    });
    // There is no line grid, hence the null pointer in its place.
    ConnectGridTools(nullptr, tbHotKey, SQL_KEY_HOT, {});
    ConnectApprovalButtons();
    BindRemarkBox(RemarkLength);
    // The account boxes use activated, which only the operator triggers. The department and
    // handler boxes below use currentIndexChanged, which also fires when code sets the index, so
    // their slots have to test m_showing.
    connect(DBLookupComboboxEh_ZC, &QComboBox::activated, this, [this] { accountChosen(DBLookupComboboxEh_ZC, QStringLiteral("ZC_")); });
    connect(DBLookupComboboxEh_ZR, &QComboBox::activated, this, [this] { accountChosen(DBLookupComboboxEh_ZR, QStringLiteral("ZR_")); });
    BindTypedBox(DBEdit_JE, [this](const QString &) { amountTyped(); });
    BindTypedBox(DBEdit_ZPH, [this](const QString &text) { setHeaderValue(QStringLiteral("ZPH"), text); });
    connect(DBLookupComboboxEh_BM, &QComboBox::currentIndexChanged, this, &TFormJS_ZZD::departmentChosen);
    connect(DBLookupComboboxEh_JBR, &QComboBox::currentIndexChanged, this, &TFormJS_ZZD::handlerChosen);
}

void TFormJS_ZZD::fillAccounts()
{
    const Result<QList<ListedAccount>> loaded = LoadMoneyAccounts(FormDM->MainConnection);
    if (!loaded)
        ui::ShowMsg(this, loaded.message());
    // If loading failed, both boxes stay empty and the window can still be used to look at
    // documents.
    m_accounts = loaded ? loaded.value() : QList<ListedAccount>();
    for (QComboBox *combo : {DBLookupComboboxEh_ZC, DBLookupComboboxEh_ZR}) {
        // Clearing and filling would otherwise send index changes for choices nobody made.
        const QSignalBlocker blocker(combo);
        combo->clear();
        for (const ListedAccount &account : m_accounts)
            combo->addItem(account.code + u' ' + account.name, account.code);
        // A combo box selects its first entry as soon as it gets one; -1 undoes that, so no
        // account looks chosen until a header supplies it.
        combo->setCurrentIndex(-1);
    }
}

// --- the number box --------------------------------------------------------------------------

void TFormJS_ZZD::Edit_IDChange()
{
    // Closed first, so that showHeader finds no open document and blanks the boxes: the fields of
    // the old number must not stand beside the new one.
    document.close();
    m_idChanged = true;
    showHeader();
    ShowApprovalState();
}

void TFormJS_ZZD::openDocument(const QString &id)
{
    // There are three outcomes. A failed read shows its error and stops; true leaves the header
    // that was read; false goes on to start a new document, unless OpenRefused stops it before
    // that.
    const Result<bool> found = document.openHeader(id);
    if (!found) {
        ui::ShowError(this, QStringLiteral("打开失败！"), found.message());
        return;
    }
    if (OpenRefused(found.value(), document.header[QStringLiteral("ZDR")].asString()))
        return;
    (void)ApplyFieldFormats(document.header);
    if (!found.value())
        document.startNew({});
}

void TFormJS_ZZD::startNewDocument(const QString &)
{
    document.putOperator();
    ShowToday();
    showHeader();
}

void TFormJS_ZZD::showLoadedDocument()
{
    showHeader();
}

void TFormJS_ZZD::showHeader()
{
    // Setting the boxes below fires their change signals. Without this flag the slots would write
    // the values being shown back into the header as if they had been chosen.
    m_showing = true;
    const bool open = document.isOpen();
    db::Dataset &header = document.header;
    // Yields an empty string when no document is open, so one path serves both for showing and for
    // blanking.
    const auto text = [&](const char *field) { return open ? header[QLatin1String(field)].asString() : QString(); };
    document_form::showCode(DBLookupComboboxEh_ZC, text("ZC_KMBM"));
    document_form::showCode(DBLookupComboboxEh_ZR, text("ZR_KMBM"));
    DBEdit_ZC_KMQC->setText(text("ZC_KMQC"));
    DBEdit_ZR_KMQC->setText(text("ZR_KMQC"));
    // A null amount is shown as blank and not as 0.00; 12.5 is shown as 12.50.
    DBEdit_JE->setText(open && !header[QStringLiteral("JE")].isNull() ? QString::number(header[QStringLiteral("JE")].asFloat(), 'f', 2)
                                                                   : QString());
    DBEdit_ZPH->setText(text("ZPH"));
    m_handlers.show(DBLookupComboboxEh_BM, DBLookupComboboxEh_JBR, open, text("BMBM"), text("JBRBM"));
    // Replaced only when it differs, because setPlainText moves the cursor to the start and drops
    // the undo history.
    if (DBMemo_BZ->toPlainText() != text("BZ"))
        DBMemo_BZ->setPlainText(text("BZ"));
    DBEdit_ZDR->setText(text("ZDR"));
    DBEdit_SHR->setText(text("SHR"));
    m_showing = false;
}

// --- the header ------------------------------------------------------------------------------

void TFormJS_ZZD::accountChosen(QComboBox *box, const QString &prefix)
{
    // prefix selects the side of the transfer: ZC_ for the paying account's header fields, ZR_ for
    // the receiving one's.
    if (m_showing || !ready())
        return;
    const QString code = box->currentData().toString();
    for (const ListedAccount &account : m_accounts) {
        if (account.code == code) {
            PutAccount(document.header, prefix, account);
            document.header.post();
            break;
        }
    }
    // Runs also when no account matched, so the box returns to the account the header holds.
    showHeader();
}

void TFormJS_ZZD::amountTyped()
{
    if (!ready())
        return;
    document.header.edit();
    SetDecimalFieldText(document.header[QStringLiteral("JE")], DBEdit_JE->text().trimmed(), QStringLiteral("金额"));
    document.header.post();
    // Shows the amount from the header again, so the box ends up with what the field holds, at two
    // decimals, and not with the raw text.
    showHeader();
}

void TFormJS_ZZD::departmentChosen()
{
    // The tests run from left to right, so the department is taken only outside a refresh and on a
    // document that may be changed. The boxes are then redrawn if TakeChosenDepartment reports
    // true.
    if (!m_showing && ready() && TakeChosenDepartment(document, DBLookupComboboxEh_BM, SQL_BM_BM, DBLookupComboboxEh_JBR, m_handlers))
        showHeader();
}

void TFormJS_ZZD::handlerChosen()
{
    if (!m_showing && ready())
        TakeChosenHandler(document, DBLookupComboboxEh_JBR, m_handlers);
}

// --- saving, deleting, approval --------------------------------------------------------------

bool TFormJS_ZZD::SaveDocument(bool quiet)
{
    if (!TakeHeaderDate())
        return false;
    db::Dataset &header = document.header;
    // Pending header edits are posted before the checks, which read the header and not the boxes.
    header.post();
    if (!HeaderFieldFilled(QStringLiteral("ZC_KMBM"), QStringLiteral("付款帐户"), DBLookupComboboxEh_ZC)
        || !HeaderFieldFilled(QStringLiteral("ZR_KMBM"), QStringLiteral("收款帐户"), DBLookupComboboxEh_ZR))
        return false;
    // CheckTransferAccounts answers with a message, empty when the two accounts are acceptable.
    // Both are known to be filled by this point.
    if (const QString same = CheckTransferAccounts(header); WarnIf(this, !same.isEmpty(), same)) {
        DBLookupComboboxEh_ZR->setFocus();
        return false;
    }
    // True means the check failed, the opposite of HeaderFieldFilled, where true means the field
    // is in order.
    if (RequireNonZero(this, QStringLiteral("金额"), header[QStringLiteral("JE")].asFloat())) {
        DBEdit_JE->setFocus();
        return false;
    }
    if (!HeaderFieldFilled(QStringLiteral("BMBM"), QStringLiteral("部门"), DBLookupComboboxEh_BM)
        || !HeaderFieldFilled(QStringLiteral("JBRBM"), QStringLiteral("经办人"), DBLookupComboboxEh_JBR))
        return false;
    // Read before the save, because storedId() is asked again afterwards; ShowSaveResult is given
    // both numbers.
    const QString proposed = document.storedId();
    const Outcome saved = document.save(TransferSummaryText(header), quiet);
    if (!ShowSaveResult(saved ? Result<QString>(document.storedId()) : Result<QString>(saved), proposed, quiet))
        return false;
    // Reached only after a successful save, so a failed one leaves m_isNew as it was.
    m_isNew = false;
    showHeader();
    return true;
}

void TFormJS_ZZD::tbDeleteClick()
{
    // The removal is passed as a callback, so nothing is deleted unless DeleteAsked runs it.
    DeleteAsked(document.isApproved(), [this](const QString &) { return document.remove(); });
}

Outcome TFormJS_ZZD::postDocument(bool approving)
{
    return document.post(approving, {}); // nothing moves: the transfer is there for its voucher
}

bool TFormJS_ZZD::reversalRefused()
{
    return CheckNotVouchered(this, document.header);
}

void TFormJS_ZZD::ShowApprovalState()
{
    (void)ShowApprovalControls(btOK, {btNotOK, btDYPZ});
}

// --- hot keys and closing --------------------------------------------------------------------

void TFormJS_ZZD::RunHotKey(int action)
{
    // The shared header keys come first; only an action not handled there can move the focus to an
    // account or department box.
    if (RunHeaderHotKey(action, btNotOK))
        return;
    (void)document_form::FocusForHotKey(action, {{142, DBLookupComboboxEh_ZC}, {143, DBLookupComboboxEh_ZR}, {151, DBLookupComboboxEh_BM}});
}

void TFormJS_ZZD::closeEvent(QCloseEvent *event)
{
    // The document is closed only once closing has been accepted, so a refusal leaves it open for
    // further work.
    if (AcceptClose(event))
        document.close();
}

void TFormJS_ZZD::reject()
{
    // Escape reaches a dialog through reject() and not through closeEvent, so the closing question
    // has to be asked here as well.
    if (FormCloseQuery(approved())) {
        document.close();
        QDialog::reject();
    }
}
