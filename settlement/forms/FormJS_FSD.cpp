/*
 * Builds two document windows on SettlementDocWindow: one records deferred expenses by account,
 * the other amortises the lines still open. Their overrides follow one pattern: change or check
 * the document through shared functions, then call showHeader so the boxes show the result. The
 * amortisation window fills its lines from the open deferred lines of the header's department. A
 * line edit still in progress has to be posted before lines are checked, which both windows do
 * first.
 */
#include "settlement/forms/FormJS_FSD.h"

#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/WindowRegistry.h"
#include "core/forms/DocumentControls.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "settlement/forms/FormCX_TXLC.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

SettlementFrameOptions deferredOptions()
{
    SettlementFrameOptions options;
    options.partnerBox = false;
    options.operatorLines = true;
    options.columnLayout = false;      // the display decimals only, no stored layout
    options.settlementHistory = false; // its own 摊销历程(&C)
    options.totalsLabelField = QStringLiteral("KMBM");
    return options;
}

SettlementFrameOptions amortisationOptions()
{
    SettlementFrameOptions options;
    options.partnerBox = false;
    options.settlementMethod = false;
    options.exportButton = false;
    options.settlementHistory = false;
    return options;
}

// The lines' focus on the column at the line (1-based).
void focusLine(grid::DataGrid *grid, int line, const QString &field)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(line - 1, grid->columnOf(field)));
}

} // namespace

// --- the deferred-expense document ---------------------------------------------------------------

TFormJS_FSD::TFormJS_FSD(QWidget *owner) : SettlementDocWindow(owner, DeferredExpenseKind(), deferredOptions())
{
    DBEdit_ZJE = addShownAmount(QStringLiteral("ZJE"), QStringLiteral("结算金额"));
    btTXLC = document_form::pushButton(this, QStringLiteral("btTXLC"), QStringLiteral("摊销历程(&C)"));
    addKindWidget(btTXLC);
    DBMemo_BZ->setPlaceholderText(QStringLiteral("Ctrl+Enter 换行"));
    // A failed load is reported but does not stop the window, which then opens with no accounts to
    // choose from.
    const Result<QList<ListedAccount>> accounts = LoadDeferredAccounts(document.connection());
    if (!accounts)
        ui::ShowMsg(this, accounts.message());
    AddLineColumn(QStringLiteral("XH"), QStringLiteral("序号"), false);
    AddAccountColumns(QStringLiteral("费用(科目)编码"), QStringLiteral("费用(科目)全称"), accounts ? accounts.value() : QList<ListedAccount>());
    AddLineColumn(QStringLiteral("DTX"), QStringLiteral("待摊销金额"), true);
    AddLineColumn(QStringLiteral("ETX"), QStringLiteral("已摊销金额"), false);
    AddLineColumn(QStringLiteral("WTX"), QStringLiteral("未摊销金额"), false);
    AddLineColumn(QStringLiteral("BZ"), QStringLiteral("备注"), true);
    for (const char *field : {"ETX", "WTX"})
        DBGridEh1->datasetModel()->setFooter(QLatin1String(field), db::FooterKind::Sum);
    // A typed DTX resets the line's open amount; every opening of the lines gives them fresh fields.
    connect(&document.lines, &db::Dataset::layoutReset, this, [this] {
        // The guard covers a reset that leaves the lines without DTX. In the handler the text is
        // stored first, because DeferredAmountChanged has to work from the new amount.
        if (document.lines.hasField(QStringLiteral("DTX")))
            document.lines[QStringLiteral("DTX")].info().onSetText = [this](db::Field &field, const QString &text) {
                SetDecimalFieldText(field, text, QStringLiteral("待摊销金额"));
                DeferredAmountChanged(document.lines);
            };
    });
    connect(btTXLC, &QPushButton::clicked, this, &TFormJS_FSD::showHistory);
}

// Posts a pending line edit so the check sees the amount just typed. The header is refreshed
// before the result is judged, so it is current even behind a refusal. A line of 0 means that the
// message concerns no single line and the focus stays put; m_summary changes only on success.
bool TFormJS_FSD::CheckLines()
{
    if (document.lines.state() != db::DatasetState::Browse)
        document.lines.post();
    const ItemLinesCheck checked = CheckDeferredLines(document);
    showHeader();
    if (!checked.ok()) {
        ui::ShowMsg(this, checked.message, ui::DefaultCaption, ui::IconWarning);
        if (checked.line > 0)
            focusLine(DBGridEh1, checked.line, QStringLiteral("DTX"));
        return false;
    }
    m_summary = checked.summary;
    return true;
}

void TFormJS_FSD::RecomputeTotals()
{
    RecomputeDeferredTotal(document, false);
    showHeader();
}

void TFormJS_FSD::LinesChanged()
{
    RecomputeDeferredTotal(document, true);
    showHeader();
}

void TFormJS_FSD::NewDocumentStarted()
{
    document.putOperator();
    showHeader();
}

void TFormJS_FSD::RunHotKey(int action)
{
    if (action == 361 && ready()) { // the account column
        // With no current line recNo may be 0, and qMax keeps the model row from becoming -1.
        // While the window is not ready, the key goes to the base class instead.
        focusLine(DBGridEh1, qMax(1, document.lines.recNo()), QStringLiteral("KMBM"));
        return;
    }
    SettlementDocWindow::RunHotKey(action);
}

// Does nothing for an unapproved document or one without lines, because CreateForLine reads its
// keys from the current line. ExecAndFree ends the dialog's life, so no pointer to it is kept.
void TFormJS_FSD::showHistory()
{
    if (document.isApproved() && !document.lines.isEmpty())
        ExecAndFree(TFormCX_TXLC::CreateForLine(this, document.lines));
}

// --- the amortisation ----------------------------------------------------------------------------

TFormJS_TXD::TFormJS_TXD(QWidget *owner) : SettlementDocWindow(owner, AmortisationKind(), amortisationOptions())
{
    DBLookupComboboxEh_KM = document_form::comboBox(this, QStringLiteral("DBLookupComboboxEh_KM"), document_form::LockedTag);
    DBEdit_KMQC = document_form::box(this, QStringLiteral("DBEdit_KMQC"), true);
    addKindWidget(new QLabel(QStringLiteral("摊销帐户："), this));
    addKindWidget(DBLookupComboboxEh_KM);
    addKindWidget(DBEdit_KMQC);
    DBMemo_BZ->setPlaceholderText(QStringLiteral("Ctrl+Enter 换行"));
    const Result<QList<ListedAccount>> accounts = LoadAmortisationAccounts(document.connection());
    if (!accounts)
        ui::ShowMsg(this, accounts.message());
    m_accounts = accounts ? accounts.value() : QList<ListedAccount>();
    {
        // Adding to an empty combo box makes the first entry current, so the index is set to -1
        // afterwards to leave the account unchosen. The code is stored as item data because the
        // visible text joins code and name.
        const QSignalBlocker blocker(DBLookupComboboxEh_KM);
        for (const ListedAccount &account : m_accounts)
            DBLookupComboboxEh_KM->addItem(account.code + u' ' + account.name, account.code);
        DBLookupComboboxEh_KM->setCurrentIndex(-1);
    }
    for (auto [field, title] : {std::pair{"XH", "序号"}, std::pair{"DJRQ", "开单日期"}, std::pair{"DJID", "单据编号"},
                                std::pair{"ZY", "摘要"}, std::pair{"KMBM", "费用(科目)编码"}, std::pair{"KMQC", "费用(科目)全称"},
                                std::pair{"DTX", "待摊销金额"}, std::pair{"ETX", "已摊销金额"}, std::pair{"WTX", "未摊销金额"},
                                std::pair{"XTX", "本次摊销金额"}, std::pair{"JBRMC", "经办人"}, std::pair{"ZDR", "制单人"},
                                std::pair{"SHR", "审核人"}, std::pair{"BZ", "备注"}})
        AddLineColumn(QLatin1String(field), QString::fromUtf8(title), field == QLatin1String("XTX"));
    connect(&document.lines, &db::Dataset::layoutReset, this, [this] {
        // Looked up again at each reset, since reopened lines have fresh fields without this
        // format; the index is negative when DJRQ is absent.
        if (const int date = document.lines.fieldIndex(QStringLiteral("DJRQ")); date >= 0)
            document.lines.fieldInfo(date).displayFormat = QStringLiteral("yyyy/MM/dd");
    });
    connect(DBLookupComboboxEh_KM, &QComboBox::activated, this, &TFormJS_TXD::accountChosen);
}

// Finds the account in m_accounts by the code behind the chosen entry, because the header needs
// the whole account and not the label. The header is posted before showHeader reads KMBM and KMQC
// back. A code without a match changes nothing, and the box returns to the header's account.
void TFormJS_TXD::accountChosen()
{
    if (!ready())
        return;
    const QString code = DBLookupComboboxEh_KM->currentData().toString();
    for (const ListedAccount &account : m_accounts) {
        if (account.code == code) {
            PutAccount(document.header, QString(), account);
            document.header.post();
            break;
        }
    }
    showHeader();
}

// Extends the base refresh, so each call also brings the account box and its full name in line
// with the header. Without an open document both are blanked and no header field is read.
void TFormJS_TXD::showHeader()
{
    SettlementDocWindow::showHeader();
    const bool open = document.isOpen();
    document_form::showCode(DBLookupComboboxEh_KM, open ? document.header[QStringLiteral("KMBM")].asString() : QString());
    DBEdit_KMQC->setText(open ? document.header[QStringLiteral("KMQC")].asString() : QString());
}

// The account is checked first; while it is missing, the base checks are not reached.
bool TFormJS_TXD::CheckHeader()
{
    return HeaderFieldFilled(QStringLiteral("KMBM"), QStringLiteral("摊销帐户"), DBLookupComboboxEh_KM)
        && SettlementDocWindow::CheckHeader();
}

// Lets the first line's account name stand for the whole document. Calling first moves the current
// line, so a caller that needs its position must save it; inactive or empty lines give an empty
// text.
QString TFormJS_TXD::SummaryText()
{
    db::Dataset &lines = document.lines;
    return lines.isActive() && !lines.isEmpty() && lines.first() ? lines[QStringLiteral("KMQC")].asString() : QString();
}

void TFormJS_TXD::LoadLines()
{
    if (!ready())
        return;
    if (const Outcome listed = ListOpenDeferredLines(document, document.header[QStringLiteral("BMBM")].asString()); !listed)
        ui::ShowError(this, QStringLiteral("打开失败！"), listed.message());
    // Runs even after a failed listing, so the header total agrees with whatever lines there are.
    RecomputeTotals();
}

// Unlike the deferred-expense window, a new document here starts with the open lines already
// listed. LoadLines refreshes the header through RecomputeTotals, so no separate showHeader
// follows.
void TFormJS_TXD::NewDocumentStarted()
{
    document.putOperator();
    LoadLines();
}

void TFormJS_TXD::RecomputeTotals()
{
    RecomputeAmortisationTotal(document);
    showHeader();
}

// Returns true when the check failed, after showing the message and moving to XTX on the line
// concerned, so the caller only has to stop.
bool TFormJS_TXD::refused(const ItemLinesCheck &checked)
{
    if (checked.ok())
        return false;
    ui::ShowMsg(this, checked.message, ui::DefaultCaption, ui::IconWarning);
    focusLine(DBGridEh1, checked.line, QStringLiteral("XTX"));
    return true;
}

// The order matters. Rights are settled before any line is touched, the pending edit is posted so
// that the preparation sees it, and saving comes after the preparation so that the prepared lines
// are what gets stored. A refusal or a failed save ends the approval before any posting starts.
void TFormJS_TXD::ApproveDocument()
{
    if (!documentOpen() || DocRightDenied(document.kind().code, QStringLiteral("OK")))
        return;
    if (document.lines.state() != db::DatasetState::Browse)
        document.lines.post();
    if (refused(PrepareAmortisationLines(document)) || !SaveDocument(true))
        return;
    RunPosting(true);
}

void TFormJS_TXD::RunHotKey(int action)
{
    // Handled here only while the window is ready; otherwise the base class decides what the key
    // does.
    if (action == 141 && ready()) {
        DBLookupComboboxEh_KM->setFocus();
        return;
    }
    SettlementDocWindow::RunHotKey(action);
}
