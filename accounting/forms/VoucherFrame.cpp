/*
 * Implements the voucher entry that the normal and the modal window share on top of DocumentFrame.
 * SQL_ZB holds the voucher header and SQL_MX its lines; the controls write into these datasets,
 * and field hooks route typed summaries, accounts and amounts through the entry rules.
 * BuildVoucherControls must run once before use, since the refresh methods reach straight for the
 * grid and boxes it creates. Saving checks the header and lines before storing, and approving
 * saves first. m_summary carries the last summary into new lines, and m_calc suspends the totals
 * during bulk changes.
 */
#include "accounting/forms/VoucherFrame.h"

#include "accounting/VoucherEntry.h"
#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/StockPosting.h"
#include "core/TextFormat.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FormHotKeyDef.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace document_form;

// Limits the number box and also sets its width: room for 22 zeros, the 20 characters plus two
// spare.
constexpr int NumberLength = 20;

// The order matters beyond the display: focusColumn(0) means the summary and focusColumn(1) the
// account code, so moving a column means changing those calls too.
const ColumnDesign Columns[] = {
    {"ZY", "摘要", true, true},          {"KMBM", "科目编码", true, true},   {"KMQC", "科目全称", true, false},
    {"JFJE", "借方金额", true, true},    {"DFJE", "贷方金额", true, true},
};

} // namespace

// The base class receives references to SQL_ZB and SQL_MX before these members are constructed, so
// its constructor may bind them but must not use them.
VoucherFrame::VoucherFrame(QWidget *window, bool modal)
    : DocumentFrame(window, VoucherKind, QStringLiteral("记帐凭证"), SQL_ZB, SQL_MX), SQL_ZB(&FormDM->MainConnection),
      SQL_MX(&FormDM->MainConnection), SQL_KEY_HOT(&FormDM->MainConnection), m_modal(modal)
{
}

VoucherFrame::~VoucherFrame()
{
    // Done here because the datasets are members of this class and are already destroyed when the
    // base destructor runs.
    DetachControls();
}

// The order is fixed: the grid needs the fields, connectControls needs all the controls, and the
// amount hooks end in refreshTotals, which needs the grid. Hooking the fields after the empty open
// also means that opening cannot trigger them.
void VoucherFrame::BuildVoucherControls(QVBoxLayout *layout, const QString &gridHint)
{
    openDocument(QString()); // the datasets get their fields before the grid is built
    layout->addLayout(BuildNumberBar());
    Edit_ID->setMaxLength(NumberLength);
    Edit_ID->setMinimumWidth(Edit_ID->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (NumberLength + 2));
    layout->addWidget(buildHeaderRow());
    buildGrid(gridHint);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(buildFooter());
    connectControls();
    hookFields();
    ShowToday();
    FinishFrame(SQL_KEY_HOT);
}

QWidget *VoucherFrame::buildHeaderRow()
{
    QWidget *window = frameWindow();
    auto *panel = new QWidget(window);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DBComboBox_PZZ = comboBox(panel, QStringLiteral("DBComboBox_PZZ"), LockedTag);
    DBComboBox_PZZ->setEditable(true);
    DBComboBox_PZZ->addItems(VoucherWords());
    DBComboBox_PZZ->setMinimumWidth(DBComboBox_PZZ->fontMetrics().horizontalAdvance(QStringLiteral("记帐凭证")) + 40);
    DBEdit_FJS = box(panel, QStringLiteral("DBEdit_FJS"), false, LockedTag);
    row->addWidget(new QLabel(QStringLiteral("凭证字："), panel));
    row->addWidget(DBComboBox_PZZ);
    row->addWidget(new QLabel(QStringLiteral("附件数量："), panel));
    row->addWidget(DBEdit_FJS);
    // The four moves only change the current line and need no check, while adding and removing go
    // through methods that first ask ready().
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"|<", [this] { SQL_MX.first(); }}, {"<", [this] { SQL_MX.prior(); }}, {">", [this] { SQL_MX.next(); }},
        {">|", [this] { SQL_MX.last(); }},  {"+", [this] { appendLine(); }},  {"-", [this] { removeLine(); }},
    };
    for (const auto &[caption, move] : moves) {
        QToolButton *button = ui::ToolButton("", QLatin1String(caption), panel);
        QObject::connect(button, &QToolButton::clicked, window, move);
        row->addWidget(button);
    }
    tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), panel);
    row->addWidget(tbHotKey);
    row->addStretch();
    return panel;
}

void VoucherFrame::buildGrid(const QString &hint)
{
    BuildLineGrid(hint);
    // ZY and KMBM are the columns with a picker; the cellButtonClicked handler in connectControls
    // tells them apart by field name.
    AddDesignedColumns(*DBGridEh1, SQL_MX, Columns, {QStringLiteral("ZY"), QStringLiteral("KMBM")});
    (void)ApplyFieldFormats(SQL_MX);
    FinishLineGrid({}, QStringLiteral("ZY"));
}

QWidget *VoucherFrame::buildFooter()
{
    QWidget *window = frameWindow();
    auto *panel = new QWidget(window);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DBEdit_ZDR = box(panel, QStringLiteral("DBEdit_ZDR"), true);
    DBEdit_SHR = box(panel, QStringLiteral("DBEdit_SHR"), true);
    row->addWidget(new QLabel(QStringLiteral("制单人："), panel));
    row->addWidget(DBEdit_ZDR);
    row->addWidget(new QLabel(QStringLiteral("审核人："), panel));
    row->addWidget(DBEdit_SHR);
    btOK = ui::PushButton("btOK", QStringLiteral("审核通过(&T)"), panel);
    btNotOK = ui::PushButton("btNotOK", QStringLiteral("取消审核(&Q)"), panel);
    btBalance = ui::PushButton("btBalance", QStringLiteral("自动找平(&B)"), panel);
    btPrior = ui::PushButton("btPrior", QStringLiteral("前翻(Ctrl+↑)"), panel);
    btNext = ui::PushButton("btNext", QStringLiteral("后翻(Ctrl+↓)"), panel);
    for (QPushButton *button : {btOK, btNotOK, btBalance, btPrior, btNext})
        row->addWidget(button);
    row->addStretch();
    return panel;
}

void VoucherFrame::connectControls()
{
    QWidget *window = frameWindow();
    ConnectNumberBar();
    // The save is passed as a callback with silent set; it returns false when the voucher is
    // refused, and an approved voucher counts as saved.
    QObject::connect(tbDC, &QToolButton::clicked, window, [this] { ExportLines([this] { return SaveDocument(true); }); });
    QObject::connect(tbPrint, &QToolButton::clicked, window, [this] {
        // The credit total is summed when the button is pressed, from the lines as they stand
        // before the callback runs.
        PrintDocument([this] { return SaveDocument(true); }, SumVoucherLines(SQL_MX).credit);
    });
    QObject::connect(tbHotKey, &QToolButton::clicked, window, [this, window] {
        ShowHotKeyDef(window, VoucherKind, &SQL_KEY_HOT);
        (void)LoadHotKeys(VoucherKind, SQL_KEY_HOT);
    });
    QObject::connect(btOK, &QPushButton::clicked, window, [this] { ApproveDocument(); });
    QObject::connect(btNotOK, &QPushButton::clicked, window, [this] { btNotOKClick(); });
    QObject::connect(btBalance, &QPushButton::clicked, window, [this] { btBalanceClick(); });
    QObject::connect(btPrior, &QPushButton::clicked, window, [this] { RunHotKey(701); });
    QObject::connect(btNext, &QPushButton::clicked, window, [this] { RunHotKey(702); });
    // The Ctrl+arrow shortcuts and the two buttons send the same actions, 701 for the prior and
    // 702 for the next voucher, so both ways pass through RunHotKey.
    for (auto [key, action] : {std::pair{Qt::CTRL | Qt::Key_Up, 701}, std::pair{Qt::CTRL | Qt::Key_Down, 702}}) {
        auto *shortcut = new QShortcut(QKeySequence(key), window);
        QObject::connect(shortcut, &QShortcut::activated, window, [this, action] { RunHotKey(action); });
    }
    QObject::connect(DBComboBox_PZZ, &QComboBox::currentTextChanged, window, [this](const QString &word) {
        // The comparison keeps a text that already matches the field from putting the header into
        // edit mode. A word of blanks is stored as null, and " 记 " is stored as "记".
        if (ready() && SQL_ZB[QStringLiteral("PZZ")].asString() != word) {
            SQL_ZB.edit();
            SQL_ZB[QStringLiteral("PZZ")].setValue(word.trimmed().isEmpty() ? QVariant() : QVariant(word.trimmed()));
        }
    });
    BindTypedBox(DBEdit_FJS, [this](const QString &text) {
        if (!ready())
            return;
        SQL_ZB.edit();
        SetIntegerFieldText(SQL_ZB[QStringLiteral("FJS")], text, QStringLiteral("附件数量"));
        // Shows the box again from the field, so it displays what was stored rather than what was
        // typed.
        showHeader();
    });
    QObject::connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, window, [this](int column) {
        // Any button column other than ZY opens the account picker, so a further button column
        // needs its own branch here.
        if (DBGridEh1->fieldName(column) == QLatin1String("ZY"))
            chooseSummary();
        else
            chooseAccount();
    });
    QObject::connect(DBGridEh1, &QAbstractItemView::doubleClicked, window, [this] { chooseAccount(); });
}

// onSetText handles text typed into a cell and onChange follows a change of the value. The typed
// handlers store through setValue or SetLineAccount, not through the text path, which would lead
// back into the same hook.
void VoucherFrame::hookFields()
{
    for (const char *field : {"JFJE", "DFJE"}) {
        SQL_MX[QLatin1String(field)].info().onSetText = [](db::Field &amount, const QString &text) { SetDecimalFieldText(amount, text); };
        SQL_MX[QLatin1String(field)].info().onChange = [this](db::Field &) {
            // applyTemplate clears m_calc so that filling many lines does not sum the voucher
            // again for each amount.
            if (m_calc)
                refreshTotals();
        };
    }
    SQL_MX[QStringLiteral("ZY")].info().onSetText = [this](db::Field &, const QString &text) { summaryTyped(text.trimmed()); };
    // Remembers the summary whatever its source, whether typed, picked or set by code, so that
    // appendLine can repeat it.
    SQL_MX[QStringLiteral("ZY")].info().onChange = [this](db::Field &field) { m_summary = field.asString(); };
    SQL_MX[QStringLiteral("KMBM")].info().onSetText = [this](db::Field &, const QString &text) { accountTyped(text.trimmed()); };
}

// --- number box ---------------------------------------------------------------------------------

void VoucherFrame::Edit_IDChange()
{
    // The shown voucher no longer belongs to the number being typed, so both datasets are closed
    // first; the two refreshes below then empty the totals and header boxes. The modal twin keeps
    // its remembered summary across numbers.
    SQL_ZB.close();
    SQL_MX.close();
    m_idChanged = true;
    if (!m_modal)
        m_summary.clear();
    refreshTotals();
    ShowApprovalState();
}

// An empty id gives datasets that have fields but no voucher, as BuildVoucherControls needs. A
// number without a stored header gets a new header record; a failed open is reported and adds
// none.
void VoucherFrame::openDocument(const QString &id)
{
    if (const Outcome opened = OpenVoucher(SQL_ZB, SQL_MX, id); !opened) {
        ui::ShowMsg(frameWindow(), opened.message());
        return;
    }
    if (!id.isEmpty() && SQL_ZB.isEmpty())
        (void)AppendNewHeader(id);
}

void VoucherFrame::startNewDocument(const QString &)
{
    StartNewVoucher(SQL_ZB);
    // The header is posted before the first line is appended, and appendLine adds nothing unless
    // ready() holds.
    SQL_ZB.post();
    appendLine();
    ShowToday();
    refreshTotals();
    focusColumn(0);
}

void VoucherFrame::showLoadedDocument()
{
    refreshTotals();
}

void VoucherFrame::ShowApprovalState()
{
    (void)ShowApprovalControls(btOK, {btNotOK});
    showHeader();
}

void VoucherFrame::showHeader()
{
    const bool open = documentOpen();
    // Without an open voucher each box is emptied and no field is read.
    const auto text = [&](const char *field) { return open ? SQL_ZB[QLatin1String(field)].asString() : QString(); };
    DBEdit_ZDR->setText(text("ZDR"));
    DBEdit_SHR->setText(text("SHR"));
    DBEdit_FJS->setText(text("FJS"));
    if (DBComboBox_PZZ->currentText() != text("PZZ")) {
        // Without the blocker, setting the text would fire currentTextChanged and run the handler
        // that writes the word back into the header.
        const QSignalBlocker blocker(DBComboBox_PZZ);
        DBComboBox_PZZ->setEditText(text("PZZ"));
    }
}

void VoucherFrame::refreshTotals()
{
    // Sums the lines afresh instead of adjusting a running total, so it may be called after any
    // change. Both footers show two decimals.
    const VoucherTotals totals = SumVoucherLines(SQL_MX);
    db::DatasetModel *footers = DBGridEh1->datasetModel();
    footers->setFooter(QStringLiteral("JFJE"), db::FooterKind::Text, FormatNumber(2, false, totals.debit));
    footers->setFooter(QStringLiteral("DFJE"), db::FooterKind::Text, FormatNumber(2, false, totals.credit));
}

// --- lines --------------------------------------------------------------------------------------

void VoucherFrame::appendLine()
{
    if (!ready())
        return;
    SQL_MX.append();
    // A new line starts with the last summary, which saves retyping it on the lines of one entry.
    if (!m_summary.isEmpty())
        SQL_MX[QStringLiteral("ZY")].setValue(m_summary);
    SQL_MX.post();
}

void VoucherFrame::removeLine()
{
    if (!ready() || SQL_MX.isEmpty())
        return;
    SQL_MX.remove();
    // Removing a line changes no amount field, so the hooks do not cover it and the totals need
    // this call.
    refreshTotals();
}

void VoucherFrame::focusColumn(int column)
{
    DBGridEh1->setFocus();
    // recNo counts from 1 and model rows from 0, so the third line is row 2. Without lines only
    // the grid takes the focus.
    if (!SQL_MX.isEmpty())
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(SQL_MX.recNo() - 1, column));
}

QString TypedSummary(const QString &text, QWidget *parent)
{
    const Result<QStringList> names = MatchSummaries(FormDM->MainConnection, text);
    // A failed lookup is treated like no match: the typed text is kept and no message appears.
    if (!names || names->isEmpty())
        return text; // no match: as typed
    if (names->size() == 1)
        return names->first();
    QString code, name;
    return ChooseCode(code, name, {QStringLiteral("摘要"), text, QStringLiteral("BM_ZY")}, parent) ? name : text;
}

void VoucherFrame::summaryTyped(const QString &text)
{
    if (!ready() || SQL_MX.isEmpty())
        return;
    // Emptying the cell is a request for the list. The old summary is cleared first, so cancelling
    // the picker leaves the line without one.
    if (text.isEmpty()) {
        SQL_MX[QStringLiteral("ZY")].clear();
        chooseSummary();
        return;
    }
    SQL_MX[QStringLiteral("ZY")].setValue(TypedSummary(text, frameWindow()));
}

void VoucherFrame::chooseSummary()
{
    if (!ready() || SQL_MX.isEmpty())
        return;
    QString code, name;
    if (!ChooseCode(code, name, {QStringLiteral("摘要"), {}, QStringLiteral("BM_ZY")}, frameWindow()))
        return;
    // Unlike a typed summary, a picked one can arrive while the line is not being edited, so the
    // line is put into edit mode and posted here. Only the name is stored, not its code.
    SQL_MX.edit();
    SQL_MX[QStringLiteral("ZY")].setValue(name);
    SQL_MX.post();
}

void VoucherFrame::accountTyped(const QString &code)
{
    if (!ready() || SQL_MX.isEmpty())
        return;
    if (code.isEmpty()) {
        chooseAccount();
        return;
    }
    // There are three outcomes: a failed lookup shows its message and leaves the line alone, a
    // matching account is taken over, and a code that matches none opens the picker.
    const Result<std::optional<VoucherAccount>> account = TypedAccount(FormDM->MainConnection, code);
    if (!account) {
        ui::ShowMsg(frameWindow(), account.message());
        return;
    }
    if (account.value())
        takeAccount(*account.value());
    else
        chooseAccount();
}

void VoucherFrame::chooseAccount()
{
    if (!ready() || SQL_MX.isEmpty())
        return;
    QStringList path;
    QString fullName, auxKind;
    // The path is checked for emptiness because PickedAccount builds the account from it.
    if (ChooseSubjectPath(QStringLiteral("1"), path, fullName, auxKind, frameWindow()) && !path.isEmpty())
        takeAccount(PickedAccount(path, fullName, auxKind));
}

// Both the typed and the picked account end here, so the question for the auxiliary item is asked
// in one place. Cancelling that question does not cancel the account: it is written to the line
// without an item.
void VoucherFrame::takeAccount(const VoucherAccount &account)
{
    std::optional<AuxItem> item;
    QString code, name;
    if (account.aux != AuxKind::None
        && ChooseAuxItem(code, name, {CurrentAuxItem(SQL_MX, account.aux), AuxKindCode(account.aux)}, frameWindow()))
        item = AuxItem{code, name};
    SetLineAccount(SQL_MX, LineAccount(account, item));
}

void VoucherFrame::btBalanceClick()
{
    if (!ready())
        return;
    // Works from the current debit and credit totals and passes the remembered summary along for
    // the balancing.
    BalanceVoucherLines(SQL_MX, SumVoucherLines(SQL_MX), m_summary);
    refreshTotals();
}

void VoucherFrame::applyTemplate(const TemplateName &chosen)
{
    // A new voucher is started when none is shown. ready() is asked again afterwards, because that
    // start may not have succeeded and an open voucher may not accept changes.
    if (!documentOpen())
        tbADDClick();
    if (!ready())
        return;
    m_summary = chosen.summary;
    db::Dataset templateLines(&FormDM->MainConnection);
    if (const Outcome opened = OpenTemplateLines(templateLines, chosen.code); !opened) {
        ui::ShowMsg(frameWindow(), opened.message(), ui::DefaultCaption, ui::IconError);
        return;
    }
    if (templateLines.isEmpty()
        || !ui::AskYesNo(frameWindow(), QStringLiteral("您确信要使用[") + chosen.name + QStringLiteral("]模板吗?"), ui::DefaultCaption, true))
        return;
    // The totals are held back while the lines are replaced and are summed once at the end. m_calc
    // must be set again before refreshTotals and on any exit added in between, or later amounts
    // would no longer update the footers.
    m_calc = false;
    ApplyTemplate(SQL_MX, templateLines, chosen.summary);
    m_calc = true;
    refreshTotals();
}

// --- save, approval, delete ----------------------------------------------------------------------

bool VoucherFrame::SaveDocument(bool silent)
{
    if (approved())
        return true; // nothing of it can change
    // The checks run from the header to the lines and stop at the first refusal, and nothing is
    // stored until all have passed.
    if (!TakeHeaderDate())
        return false;
    if (SQL_ZB[QStringLiteral("PZZ")].asString().trimmed().isEmpty()) {
        if (m_modal)
            ui::ShowMsg(frameWindow(), QStringLiteral("还没有填写[凭证字]呢！"), ui::DefaultCaption, ui::IconWarning);
        else
            (void)RequireField(frameWindow(), QString(), QStringLiteral("凭证字"));
        // Puts the cursor where the missing word belongs, whichever of the two messages was shown.
        DBComboBox_PZZ->setFocus();
        return false;
    }
    const bool checked = LinesAccepted(CheckVoucherLines(SQL_MX, SQL_ZB[QStringLiteral("ID")].asString()));
    // The totals are refreshed even when the check fails, so the footers match the lines the user
    // has to correct.
    refreshTotals();
    // A failed check short-circuits the store. m_isNew is read when the callback runs, not when it
    // is created.
    return checked && StoreDocument([this] { return SaveVoucher(FormDM->MainConnection, SQL_ZB, SQL_MX, m_isNew); }, silent);
}

void VoucherFrame::ApproveDocument()
{
    approve(true);
}

void VoucherFrame::btNotOKClick()
{
    approve(false);
}

void VoucherFrame::approve(bool approving)
{
    if (!documentOpen())
        return;
    if (const Outcome right = VoucherApprovalRight(approving, SQL_ZB[QStringLiteral("DJLX")].asString()); !right) {
        // A refusal without a text ends quietly, with no empty message box.
        if (!right.message().isEmpty())
            ui::ShowMsg(frameWindow(), right.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    // Approving saves first, so that the approval applies to what is on screen, and a refused save
    // stops it. Withdrawing an approval skips the save.
    if (!approving || SaveDocument(true))
        RunPosting(approving);
}

Outcome VoucherFrame::postDocument(bool approving)
{
    // Copied out first because OpenVoucher reopens the dataset the number comes from. If writing
    // the approval fails, the method returns before reopening and the shown data stays as it was.
    const QString id = SQL_ZB[QStringLiteral("ID")].asString();
    if (const Outcome written = SetVoucherApproval(FormDM->MainConnection, id, approving); !written)
        return written;
    return OpenVoucher(SQL_ZB, SQL_MX, id); // the stored approval shown
}

void VoucherFrame::postingShown()
{
    showHeader();
    refreshTotals();
}

void VoucherFrame::tbDeleteClick()
{
    // The modal twin has its own wording; the other window passes default texts. The deletion
    // itself is the same for both.
    const DocumentDeleteTexts texts = m_modal ? DocumentDeleteTexts{QStringLiteral("该记帐凭证已审核通过，不能删除！"), QStringLiteral("您确信要删除该记帐凭证吗?")}
                                      : DocumentDeleteTexts{};
    DeleteAsked(approved(), [](const QString &id) { return DeleteVoucher(FormDM->MainConnection, id); }, texts);
}

// --- hot keys -----------------------------------------------------------------------------------

void VoucherFrame::RunHotKey(int action)
{
    // Handled before the ready() test, so the number box can be reached when no voucher is open.
    if (action == 1) {
        Edit_ID->setFocus();
        return;
    }
    // The frame's own keys come first and also work when the voucher cannot be edited. Whatever
    // follows needs ready().
    if (RunFrameHotKey(action, Edit_ID, [this] { Edit_IDExit(); }, btNotOK) || !ready())
        return;
    if (FocusForHotKey(action, {{2, DateTimePicker_RQ}, {3, DBComboBox_PZZ}, {4, DBEdit_FJS}}))
        return;
    switch (action) {
    case 361: focusColumn(0); break;
    case 411:
        // The focus moves to the column before its picker opens, so the user is back in that cell
        // when the picker closes; 412 does the same for the account.
        focusColumn(0);
        chooseSummary();
        break;
    case 412:
        focusColumn(1);
        chooseAccount();
        break;
    case 501:
        // A key does not pass through the button, so its disabled state has to be tested here.
        if (btOK->isEnabled())
            ApproveDocument();
        break;
    case 801: removeLine(); break;
    default: break;
    }
}
