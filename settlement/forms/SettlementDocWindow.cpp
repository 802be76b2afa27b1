/*
 * Builds and runs the common window of the settlement documents; the options decide which parts a
 * document kind shows, and virtual methods let subclasses add their own steps. Opening a number
 * reads header and lines, prepares the fields, and starts a new document when the number is not
 * stored. Controls write into the datasets of document, and showHeader copies the header back to
 * the controls. Two flags stop feedback: m_showing while showHeader fills the controls,
 * m_recompute while a save writes fields. Most handlers begin with ready(), and posting goes
 * through postDocument, which calls ApplyEffects.
 */
#include "settlement/forms/SettlementDocWindow.h"

#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/PartnerBalances.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/forms/DocumentControls.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "settlement/forms/DocumentNumberList.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int RemarkLength = 250;

// A null or missing field gives an empty box, while a stored zero is shown as "0.00".
QString money(const db::Field &field)
{
    return field.isValid() && !field.isNull() ? QString::number(field.asFloat(), 'f', 2) : QString();
}

// A balance box stays empty for a zero balance.
QString balance(double value)
{
    // Anything closer to zero than MoneyEpsilon counts as zero, so a rounding residue does not
    // appear as 0.00 or -0.00; 12.5 is shown as "12.50".
    return qAbs(value) < db::MoneyEpsilon ? QString() : QString::number(value, 'f', 2);
}

} // namespace

// The common starting point of the opening documents, which then adjust single options.
// headerPartner off hides the header, skips filling the departments and skips the partner,
// department and handler checks in CheckHeader; adjacentDocuments off makes RunHotKey drop 701 and
// 702.
SettlementFrameOptions OpeningDocumentFrame()
{
    SettlementFrameOptions options;
    options.settlementMethod = false;
    options.settlementHistory = false;
    options.headerPartner = false;
    options.printButton = false;
    options.voucherButton = false;
    options.adjacentDocuments = false;
    options.numberList = true;
    return options;
}

// DocumentFrame is a base class, so it receives references to the datasets of document before
// document is constructed; its constructor may keep them but must not use them. Overrides of a
// subclass do not take part in calls made from here, so a subclass does its own set-up in its own
// constructor.
SettlementDocWindow::SettlementDocWindow(QWidget *owner, const SettlementKind &kind, const SettlementFrameOptions &options)
    : QWidget(owner), DocumentFrame(this, kind.code, kind.caption, document.header, document.lines), document(kind),
      SQL_BM_BM(&FormDM->MainConnection), SQL_BM_YG(&FormDM->MainConnection), SQL_BM_JSFS(&FormDM->MainConnection),
      SQL_KEY_HOT(&FormDM->MainConnection), m_options(options)
{
    setObjectName(QStringLiteral("FormJS_") + kind.code);
    setWindowTitle(kind.caption);
    buildControls();
    connectControls();
    ShowToday();
    if (m_options.headerPartner)
        fillDepartments();
    if (m_options.settlementMethod)
        fillSettlementMethods();
    FinishFrame(SQL_KEY_HOT);
}

// The child controls are destroyed by the QWidget base, after document and the other members are
// gone. They are detached here, while both sides still exist, so a late signal finds no handler
// working on destroyed data.
SettlementDocWindow::~SettlementDocWindow()
{
    DetachControls();
}

void SettlementDocWindow::buildControls()
{
    using namespace document_form;
    auto *layout = new QVBoxLayout(this);
    QHBoxLayout *numberBar = BuildNumberBar();
    layout->addLayout(numberBar);
    if (m_options.numberList)
        m_numbers = new DocumentNumberList(*this, numberBar, document.kind().headerTable(), QStringLiteral("RQ, ID"));
    QWidget *header = buildHeader();
    // The header is built even for kinds that hide it, so connectControls can use its boxes
    // without testing for null.
    header->setVisible(m_options.headerPartner);
    layout->addWidget(header);

    BuildLineGrid({});
    DBGridEh1->setDataset(&document.lines);
    DBGridEh1->setFooterVisible(true);
    layout->addWidget(DBGridEh1, 1);
    m_lineBars[0] = buildLineBar();
    layout->addLayout(m_lineBars[0]);
    if (m_options.secondList)
        m_lineBars[1] = buildSecondList(layout);

    // The method label and its box must stay the last two items of this row, because addAmountBox
    // and addKindWidget insert in front of them by count() - 2. Kinds without a settlement method
    // hide the pair rather than leave it out.
    m_amountRow = new QHBoxLayout;
    auto *methodLabel = new QLabel(QStringLiteral("结算方式："), this);
    m_amountRow->addWidget(methodLabel);
    DBLookupComboboxEh_JSFS = comboBox(this, QStringLiteral("DBLookupComboboxEh_JSFS"), LockedTag);
    m_amountRow->addWidget(DBLookupComboboxEh_JSFS);
    methodLabel->setVisible(m_options.settlementMethod);
    DBLookupComboboxEh_JSFS->setVisible(m_options.settlementMethod);
    layout->addLayout(m_amountRow);
    layout->addLayout(buildRemarkRow());
    // Set at the end because several of these buttons are created by buildLineBar and
    // buildRemarkRow above.
    tbDC->setVisible(m_options.exportButton);
    tbPrint->setVisible(m_options.printButton);
    btDYPZ->setVisible(m_options.voucherButton);
    tbSZBL->setVisible(m_options.columnLayout);
    btJSLC->setVisible(m_options.settlementHistory);
}

// The second list under the first: its grid and the bar with its navigator and 刷新.
QHBoxLayout *SettlementDocWindow::buildSecondList(QVBoxLayout *layout)
{
    using document_form::toolButton;
    DBGridEh2 = new grid::DataGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setDataset(&document.secondLines);
    DBGridEh2->setFooterVisible(true);
    layout->addWidget(DBGridEh2, 1);
    auto *bar = new QHBoxLayout;
    nav2First = toolButton(this, bar, QStringLiteral("nav2First"), QStringLiteral("|<"));
    nav2Prior = toolButton(this, bar, QStringLiteral("nav2Prior"), QStringLiteral("<"));
    nav2Next = toolButton(this, bar, QStringLiteral("nav2Next"), QStringLiteral(">"));
    nav2Last = toolButton(this, bar, QStringLiteral("nav2Last"), QStringLiteral(">|"));
    nav2Delete = toolButton(this, bar, QStringLiteral("nav2Delete"), QStringLiteral("-"));
    bar->addStretch();
    tbRefresh2 = toolButton(this, bar, QStringLiteral("tbRefresh2"), QStringLiteral("刷新"));
    layout->addLayout(bar);
    return bar;
}

QWidget *SettlementDocWindow::buildHeader()
{
    using namespace document_form;
    auto *panel = new QWidget(this);
    auto *header = new QGridLayout(panel);
    header->setContentsMargins(0, 0, 0, 0);
    auto *partnerLabel = new QLabel(QStringLiteral("往来单位："), panel);
    QWidget *partnerBox = BuildPartnerBox(panel);
    header->addWidget(partnerLabel, 0, 0);
    header->addWidget(partnerBox, 0, 1, 1, 3);
    // partnerBox is separate from headerPartner: a kind can keep department and handler in the
    // header while the partner row and the four balances are hidden.
    partnerLabel->setVisible(m_options.partnerBox);
    partnerBox->setVisible(m_options.partnerBox);
    DBLookupComboboxEh_BM = comboBox(panel, QStringLiteral("DBLookupComboboxEh_BM"), LockedTag);
    DBLookupComboboxEh_JBR = comboBox(panel, QStringLiteral("DBLookupComboboxEh_JBR"), LockedTag);
    header->addWidget(new QLabel(QStringLiteral("部门："), panel), 1, 0);
    header->addWidget(DBLookupComboboxEh_BM, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("经办人："), panel), 1, 2);
    header->addWidget(DBLookupComboboxEh_JBR, 1, 3);
    int column = 0;
    // The balances fill two rows of two: numbers 0 and 1 go to row 2, numbers 2 and 3 to row 3,
    // with the label in grid column 0 or 2 and its box one column to the right.
    for (auto [box, name, caption] : {std::tuple{&stYUSYE, "stYUSYE", "预收余额"}, std::tuple{&stYUFYE, "stYUFYE", "预付余额"},
                                      std::tuple{&stYINSYE, "stYINSYE", "应收余额"}, std::tuple{&stYINFYE, "stYINFYE", "应付余额"}}) {
        *box = document_form::box(panel, QString::fromLatin1(name), true);
        auto *label = new QLabel(QString::fromUtf8(caption) + QStringLiteral("："), panel);
        header->addWidget(label, 2 + column / 2, (column % 2) * 2);
        header->addWidget(*box, 2 + column / 2, (column % 2) * 2 + 1);
        label->setVisible(m_options.partnerBox);
        (*box)->setVisible(m_options.partnerBox);
        ++column;
    }
    return panel;
}

// navInsert is created for operatorLines alone, so code that uses it tests the pointer first.
QHBoxLayout *SettlementDocWindow::buildLineBar()
{
    using document_form::toolButton;
    auto *lineBar = new QHBoxLayout;
    navFirst = toolButton(this, lineBar, QStringLiteral("navFirst"), QStringLiteral("|<"));
    navPrior = toolButton(this, lineBar, QStringLiteral("navPrior"), QStringLiteral("<"));
    navNext = toolButton(this, lineBar, QStringLiteral("navNext"), QStringLiteral(">"));
    navLast = toolButton(this, lineBar, QStringLiteral("navLast"), QStringLiteral(">|"));
    if (m_options.operatorLines)
        navInsert = toolButton(this, lineBar, QStringLiteral("navInsert"), QStringLiteral("+"));
    navDelete = toolButton(this, lineBar, QStringLiteral("navDelete"), QStringLiteral("-"));
    lineBar->addStretch();
    tbSZBL = toolButton(this, lineBar, QStringLiteral("tbSZBL"), QStringLiteral("表栏[&B]"));
    tbHotKey = toolButton(this, lineBar, QStringLiteral("tbHotKey"), QStringLiteral("热键[&H]"));
    tbRefresh = toolButton(this, lineBar, QStringLiteral("tbRefresh"), QStringLiteral("刷新[&R]"));
    return lineBar;
}

QLayout *SettlementDocWindow::buildRemarkRow()
{
    using document_form::pushButton;
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("备注："), this));
    DBMemo_BZ = document_form::remarkBox(this);
    bottom->addWidget(DBMemo_BZ, 1);
    btOK = pushButton(this, QStringLiteral("btOK"), QStringLiteral("审核通过(&T)"));
    btNotOK = pushButton(this, QStringLiteral("btNotOK"), QStringLiteral("取消审核(&Q)"));
    btJSLC = pushButton(this, QStringLiteral("btJSLC"), QStringLiteral("结算历程(&H)"));
    btDYPZ = pushButton(this, QStringLiteral("btDYPZ"), QStringLiteral("调阅凭证(&L)"));
    for (QPushButton *button : {btOK, btNotOK, btJSLC, btDYPZ})
        bottom->addWidget(button);
    return bottom;
}

void SettlementDocWindow::connectControls()
{
    ConnectNumberBar();
    // The export is given the quiet save as a callback, as PrintDocument is, so that it can store
    // the document before it uses the lines.
    connect(tbDC, &QToolButton::clicked, this, [this] { ExportLines([this] { return SaveDocument(true); }); });
    connect(tbPrint, &QToolButton::clicked, this, &SettlementDocWindow::printDocument);
    connect(btTS, &QAbstractButton::clicked, this, &SettlementDocWindow::btTSClick);
    BindTypedBox(DBEdit_DW, [this](const QString &text) { PartnerTyped(text); });
    // currentIndexChanged also fires when showHeader or a fill changes a combo box, not just on a
    // choice by the operator; the three slots therefore test m_showing.
    connect(DBLookupComboboxEh_BM, &QComboBox::currentIndexChanged, this, &SettlementDocWindow::departmentChosen);
    connect(DBLookupComboboxEh_JBR, &QComboBox::currentIndexChanged, this, &SettlementDocWindow::handlerChosen);
    connect(DBLookupComboboxEh_JSFS, &QComboBox::currentIndexChanged, this, &SettlementDocWindow::settlementMethodChosen);
    BindRemarkBox(RemarkLength);
    connect(navFirst, &QToolButton::clicked, this, [this] { document.lines.first(); });
    connect(navPrior, &QToolButton::clicked, this, [this] { document.lines.prior(); });
    connect(navNext, &QToolButton::clicked, this, [this] { document.lines.next(); });
    connect(navLast, &QToolButton::clicked, this, [this] { document.lines.last(); });
    connect(navDelete, &QToolButton::clicked, this, &SettlementDocWindow::DeleteCurrentLine);
    if (navInsert)
        connect(navInsert, &QToolButton::clicked, this, &SettlementDocWindow::InsertLine);
    ConnectGridTools(tbSZBL, tbHotKey, SQL_KEY_HOT, {});
    connect(tbRefresh, &QToolButton::clicked, this, [this] {
        if (ready())
            RefreshList(1);
    });
    if (m_options.secondList) {
        // The lambdas hold a reference to a member of document. Passing this as the context object
        // ends the connections together with the window, so the reference is not used after it.
        db::Dataset &second = document.secondLines;
        connect(nav2First, &QToolButton::clicked, this, [&second] { second.first(); });
        connect(nav2Prior, &QToolButton::clicked, this, [&second] { second.prior(); });
        connect(nav2Next, &QToolButton::clicked, this, [&second] { second.next(); });
        connect(nav2Last, &QToolButton::clicked, this, [&second] { second.last(); });
        connect(nav2Delete, &QToolButton::clicked, this, &SettlementDocWindow::DeleteSecondListLine);
        connect(tbRefresh2, &QToolButton::clicked, this, [this] {
            if (ready())
                RefreshList(2);
        });
    }
    ConnectApprovalButtons();
    ConnectSettlementHistory(btJSLC);
}

// Adds a labelled amount box tied to a header field; from then on showHeader fills it and
// RunHotKey can focus it. With two trailing items in the row the first label lands at index 0 and
// its box at 1, the next pair at 2 and 3, so boxes appear in the order they are added.
QLineEdit *SettlementDocWindow::addAmountBox(const QString &field, const QString &label, int hotKey)
{
    QLineEdit *edit = document_form::box(this, QStringLiteral("DBEdit_") + field, false, document_form::LockedTag);
    m_amountRow->insertWidget(m_amountRow->count() - 2, new QLabel(label + QStringLiteral("："), this));
    m_amountRow->insertWidget(m_amountRow->count() - 2, edit);
    m_amounts.append({field, label, hotKey, edit});
    // The handler captures a copy, since a reference into m_amounts could dangle when a later
    // append moves its elements.
    const AmountBox box = m_amounts.last();
    BindTypedBox(edit, [this, box](const QString &) { amountTyped(box); });
    return edit;
}

// The box stays in m_amounts, so showHeader keeps it current although the operator cannot type in
// it.
QLineEdit *SettlementDocWindow::addShownAmount(const QString &field, const QString &label)
{
    QLineEdit *edit = addAmountBox(field, label, 0);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

void SettlementDocWindow::AddLineColumn(const QString &field, const QString &title, bool editable)
{
    grid::GridColumn column;
    column.fieldName = field;
    column.title = title;
    column.readOnly = !editable;
    if (editable)
        column.titleColor = grid::DataGrid::editableTitleColor();
    DBGridEh1->addColumn(column);
}

// Keeps the accounts for accountTyped and makes prepareList hook the KMBM field, which it does
// just for a non-empty list. A pick list entry is the code, a space and the name; accountTyped
// relies on that form.
void SettlementDocWindow::AddAccountColumns(const QString &codeTitle, const QString &nameTitle, const QList<ListedAccount> &accounts)
{
    m_lineAccounts = accounts;
    grid::GridColumn code;
    code.fieldName = QStringLiteral("KMBM");
    code.title = codeTitle;
    code.kind = grid::CellKind::DropDown;
    for (const ListedAccount &account : accounts)
        code.pickList << account.code + u' ' + account.name;
    code.titleColor = grid::DataGrid::editableTitleColor();
    DBGridEh1->addColumn(code);
    AddLineColumn(QStringLiteral("KMQC"), nameTitle, false);
}

// Takes the text up to the first space as the code, so a picked "1001 Cash" and a typed "1001"
// give the same account. Empty text clears the account; a code outside the list leaves the line as
// it was.
void SettlementDocWindow::accountTyped(const QString &text)
{
    const QString code = text.trimmed().section(u' ', 0, 0);
    if (code.isEmpty()) {
        PutAccount(document.lines, QString(), {});
        return;
    }
    for (const ListedAccount &account : m_lineAccounts) {
        if (account.code == code) {
            PutAccount(document.lines, QString(), account);
            return;
        }
    }
}

QLineEdit *SettlementDocWindow::amountBox(const QString &field) const
{
    for (const AmountBox &box : m_amounts)
        if (box.field == field)
            return box.edit;
    return nullptr;
}

// Stores the typed amount in the header and lets the kind react. The settlement copy is made
// before AmountTyped, so that hook already sees it. The final showHeader puts the stored value
// back into the box, which formats accepted input and replaces text that was not taken.
void SettlementDocWindow::amountTyped(const AmountBox &box)
{
    if (!ready())
        return;
    document.header.edit();
    SetDecimalFieldText(document.header[box.field], box.edit->text().trimmed(), box.label);
    document.header.post();
    if (box.field == document.kind().amountField)
        document.copyAmountToSettlement();
    if (m_recompute)
        AmountTyped(box.field);
    showHeader();
}

// On failure the error is shown here and an invalid date is returned, so callers have to test
// isValid before using it.
QDate SettlementDocWindow::OpenItemsStart()
{
    const QDate start = OpeningStartDate(DateTimePicker_RQ->date(), OpeningSide::Partners, document.connection());
    if (!start.isValid())
        ui::ShowError(this, QStringLiteral("打开失败！"), document.connection().lastError());
    return start;
}

void SettlementDocWindow::addKindWidget(QWidget *widget)
{
    m_amountRow->insertWidget(m_amountRow->count() - 2, widget);
}

// The widget goes directly behind the delete button of its list, so two added in turn stand in
// reverse: adding A and then B gives delete, B, A. List 2 needs the secondList option, which
// creates its bar.
void SettlementDocWindow::addListBarWidget(int list, QWidget *widget)
{
    QHBoxLayout *bar = m_lineBars[list == 2 ? 1 : 0];
    bar->insertWidget(bar->indexOf(list == 2 ? nav2Delete : navDelete) + 1, widget);
}

namespace {

// One table serves both the grid columns and the field labels, so their captions agree. XJS is the
// one caption that varies by document kind.
QList<std::pair<QString, QString>> openItemColumns(const QString &lineLabel)
{
    return {{"XH", "序号"},          {"DJRQ", "开单日期"},   {"DJID", "单据编号"}, {"ZY", "摘要"},
            {"YJS", "应结算金额"},   {"EJS", "已结算金额"},  {"WJS", "未结算金额"}, {"XJS", lineLabel},
            {"JBRMC", "经办人"},     {"ZDR", "制单人"},      {"SHR", "审核人"},    {"BZ", "备注"}};
}

} // namespace

void SettlementDocWindow::DeclareOpenItemColumns(grid::DataGrid &grid, const QString &lineLabel)
{
    for (const auto &[field, caption] : openItemColumns(lineLabel)) {
        grid::GridColumn column;
        column.fieldName = field;
        column.title = caption;
        column.readOnly = field != QLatin1String("XJS");
        if (!column.readOnly)
            column.titleColor = grid::DataGrid::editableTitleColor();
        grid.addColumn(column);
    }
}

void SettlementDocWindow::FormatOpenItemFields(db::Dataset &lines, const QString &lineLabel)
{
    // Hiding everything first leaves just the listed fields visible; a listed field that the query
    // does not return is skipped.
    for (int i = 0; i < lines.fieldCount(); ++i)
        lines.fieldInfo(i).visible = false;
    for (const auto &[field, caption] : openItemColumns(lineLabel)) {
        if (const int index = lines.fieldIndex(field); index >= 0) {
            lines.fieldInfo(index).displayLabel = caption;
            lines.fieldInfo(index).visible = true;
        }
    }
    if (const int date = lines.fieldIndex(QStringLiteral("DJRQ")); date >= 0)
        lines.fieldInfo(date).displayFormat = QStringLiteral("yyyy/MM/dd");
}

// --- lists -----------------------------------------------------------------------------------

void FillDepartmentBox(QWidget *window, db::Dataset &departments, QComboBox *departmentBox)
{
    if (!FillDeptList(departments, false, true, false))
        ui::ShowMsg(window, FormDM->MainConnection.lastError());
    document_form::fillCombo(departmentBox, departments, true);
}

void SettlementDocWindow::fillDepartments()
{
    FillDepartmentBox(this, SQL_BM_BM, DBLookupComboboxEh_BM);
}

void SettlementDocWindow::fillSettlementMethods()
{
    // The dataset stays open after the box is filled, because startNewDocument and
    // settlementMethodChosen locate rows in it later.
    if (!SQL_BM_JSFS.open(SettlementMethodsSql))
        ui::ShowMsg(this, SQL_BM_JSFS.lastError());
    document_form::fillCombo(DBLookupComboboxEh_JSFS, SQL_BM_JSFS, true);
}

// --- the number box --------------------------------------------------------------------------

void SettlementDocWindow::Edit_IDChange()
{
    // The document is closed first, so showHeader finds nothing open and empties the controls.
    // ShowApprovalState then adjusts the buttons and gives the subclass its ShowKindApprovalState
    // call with the lines closed.
    document.close();
    m_idChanged = true;
    showHeader();
    ShowApprovalState();
}

void SettlementDocWindow::showDocumentNumber(const QString &number)
{
    if (m_numbers)
        m_numbers->show(number);
    else
        DocumentFrame::showDocumentNumber(number);
}

void SettlementDocWindow::ShowNumberList()
{
    // m_numbers exists with the numberList option alone, so windows without that option must not
    // call this method.
    if (const Outcome filled = m_numbers->fill(document.connection()); !filled) {
        ui::ShowError(this, QStringLiteral("打开失败！"), filled.message());
        return;
    }
    m_numbers->showLatest();
}

void SettlementDocWindow::openDocument(const QString &id)
{
    // The result has three outcomes: an error, a stored document, or false for a number that is
    // not stored, which becomes a new document at the end.
    const Result<bool> found = document.openHeader(id);
    if (!found) {
        ui::ShowError(this, QStringLiteral("打开失败！"), found.message());
        return;
    }
    if (OpenRefused(found.value(), document.header[QStringLiteral("ZDR")].asString()))
        return;
    // If the lines cannot be read the header is closed again, so the window does not hold a header
    // without its lines.
    if (const Outcome opened = document.openLines(); !opened) {
        document.close();
        ui::ShowError(this, QStringLiteral("打开失败！"), opened.message());
        return;
    }
    // The formats and hooks are in place before startNew begins the new document.
    prepareLines();
    if (!found.value())
        document.startNew(m_options.settlementMethod ? DefaultSettlement : QString());
}

// NewDocumentStarted comes last, so a subclass that inserts lines there finds flags, settlement
// method and date already set.
void SettlementDocWindow::startNewDocument(const QString &)
{
    WriteKindFlags();
    if (m_options.settlementMethod && SQL_BM_JSFS.locate(QStringLiteral("BM"), {DefaultSettlement}))
        document.setSettlementMethod(SQL_BM_JSFS);
    ShowToday();
    showHeader();
    NewDocumentStarted();
}

void SettlementDocWindow::showLoadedDocument()
{
    ShowKindFlags();
    if (m_options.headerPartner && m_options.partnerBox) {
        // A failed partner query gives a message but does not stop the display;
        // ShowPartnerBalances then leaves the balance boxes empty if there is no partner row.
        if (const Outcome partner = document.openPartner(document.header[QStringLiteral("DWBM")].asString()); !partner)
            ui::ShowMsg(this, partner.message());
        ShowPartnerBalances();
    }
    // With no lines there is nothing to total, so the header keeps its stored amounts.
    if (!document.lines.isEmpty())
        RecomputeTotals();
    showHeader();
}

// Formats, layout, typed-text checks and footer of the lines once they have their fields.
void SettlementDocWindow::prepareLines()
{
    // Field formats and grid layout are applied on the first opening alone. The flag is set after
    // both lists have been prepared, since setting it earlier would leave the second list
    // unformatted.
    if (!m_formatsApplied)
        (void)ApplyFieldFormats(document.header);
    prepareList(document.lines, DBGridEh1);
    if (m_options.secondList)
        prepareList(document.secondLines, DBGridEh2);
    m_formatsApplied = true;
}

void SettlementDocWindow::prepareList(db::Dataset &lines, grid::DataGrid *grid)
{
    if (!m_formatsApplied) {
        (void)ApplyFieldFormats(lines);
        (void)ApplyGridLayout(*grid, m_options.columnLayout ? document.kind().code : QString());
    }
    if (!m_lineAccounts.isEmpty() && lines.hasField(QStringLiteral("KMBM")))
        lines[QStringLiteral("KMBM")].info().onSetText = [this](db::Field &, const QString &text) { accountTyped(text); };
    HookBcdSetText(lines, DecimalFieldTextHandler());
    // Kinds without a line amount, or lines that lack the field, get neither the change hook nor
    // the footer. For the others a changed amount refreshes the totals and the footer shows the
    // sum.
    const QString &amount = document.kind().lineAmountField;
    if (amount.isEmpty() || !lines.hasField(amount))
        return;
    lines.fieldInfo(lines.fieldIndex(amount)).onChange = [this](db::Field &) { refreshTotals(); };
    db::DatasetModel *model = grid->datasetModel();
    if (lines.hasField(m_options.totalsLabelField))
        model->setFooter(m_options.totalsLabelField, db::FooterKind::Text, QStringLiteral("合 计"));
    model->setFooter(amount, db::FooterKind::Sum);
}

// SaveDocument clears m_recompute, so line amounts written during a save do not call LinesChanged.
void SettlementDocWindow::refreshTotals()
{
    if (m_recompute)
        LinesChanged();
}

// --- the header ------------------------------------------------------------------------------

void SettlementDocWindow::showHeader()
{
    // While m_showing is set, changes made to the combo boxes below are not taken for the
    // operator's choices and written back to the header.
    m_showing = true;
    const bool open = document.isOpen();
    db::Dataset &header = document.header;
    const auto text = [&](const char *field) { return open ? header[QLatin1String(field)].asString() : QString(); };
    if (m_options.headerPartner) {
        DBEdit_DW->setText(m_options.partnerBox ? text("DWBM") : QString());
        DBEdit_DWMC->setText(m_options.partnerBox ? text("DWMC") : QString());
        m_handlers.show(DBLookupComboboxEh_BM, DBLookupComboboxEh_JBR, open, text("BMBM"), text("JBRBM"));
    }
    if (m_options.settlementMethod)
        document_form::showCode(DBLookupComboboxEh_JSFS, text("JSFSBM"));
    for (const AmountBox &box : m_amounts)
        box.edit->setText(open ? money(header[box.field]) : QString());
    // setPlainText resets the cursor and the undo history, so the memo is rewritten only when its
    // text differs.
    if (DBMemo_BZ->toPlainText() != text("BZ"))
        DBMemo_BZ->setPlainText(text("BZ"));
    // A closed document empties the balance boxes here; for an open one the callers refresh them
    // when the partner or the posting has changed.
    if (!open)
        ShowPartnerBalances();
    m_showing = false;
}

void SettlementDocWindow::ShowPartnerBalances()
{
    db::Dataset &partner = document.partner;
    const bool found = document.isOpen() && partner.isActive() && !partner.isEmpty();
    for (auto [box, field] : {std::pair{stYUSYE, "YUSYE"}, std::pair{stYUFYE, "YUFYE"}, std::pair{stYINSYE, "YINSYE"},
                              std::pair{stYINFYE, "YINFYE"}})
        box->setText(found ? balance(partner[QLatin1String(field)].asFloat()) : QString());
}

void SettlementDocWindow::PartnerTyped(const QString &text)
{
    if (ready() && m_options.partnerBox)
        applyPartner(text, true);
}

void SettlementDocWindow::btTSClick()
{
    if (!ready() || !m_options.partnerBox)
        return;
    QString code, name;
    if (ChoosePartner(code, name, PartnerPreselection(), this))
        applyPartner(code, false);
}

// Handles both ways to a partner: typed text, and a code from the picker. Empty text closes the
// partner query, and putPartner then runs without a partner row. A typed text with no match gives
// a message but does not end the method, so the header and the lines are still brought in step
// with the empty result.
void SettlementDocWindow::applyPartner(const QString &text, bool typed)
{
    if (text.isEmpty())
        document.partner.close();
    else if (const Outcome found = document.findPartners(text, typed); !found) {
        ui::ShowMsg(this, found.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    db::Dataset &partner = document.partner;
    if (!text.isEmpty() && partner.isEmpty()) {
        // A picked code that is not found leaves the header's partner alone and just reloads the
        // lines.
        if (!typed) {
            LoadLines();
            return;
        }
        ui::ShowMsg(this, QStringLiteral("无符合条件的往来单位！"), ui::DefaultCaption, ui::IconWarning);
        DBEdit_DW->setFocus();
    } else if (partner.recordCount() > 1 && PickPartnerFromList(partner, this) && typed) {
        DBEdit_DW->setFocus();
    }
    document.putPartner();
    showHeader();
    ShowPartnerBalances();
    LoadLines();
}

// Returns false when the department is already the header's, so the caller does not reload the
// lines for nothing. After a real change the handler box is refilled, because its list depends on
// the department. A code missing from the list is stored with an empty name.
bool TakeChosenDepartment(SettlementDocument &document, QComboBox *departmentBox, db::Dataset &departments, QComboBox *handlerBox,
                          document_form::HandlerList &handlers)
{
    const QString code = departmentBox->currentData().toString();
    if (code == document.header[QStringLiteral("BMBM")].asString())
        return false;
    const bool listed = departments.locate(QStringLiteral("BM"), {code});
    document.setDepartment(code, listed ? departments[QStringLiteral("MZ")].asString() : QString());
    handlers.fill(handlerBox, code);
    return true;
}

void TakeChosenHandler(SettlementDocument &document, QComboBox *handlerBox, document_form::HandlerList &handlers)
{
    const auto [code, name] = handlers.chosen(handlerBox);
    document.setHandler(code, name);
}

void SettlementDocWindow::departmentChosen()
{
    if (m_showing || !ready() || !TakeChosenDepartment(document, DBLookupComboboxEh_BM, SQL_BM_BM, DBLookupComboboxEh_JBR, m_handlers))
        return;
    // An emptied department does not reload the lines; they stay as they are until a department is
    // chosen.
    if (!document.header[QStringLiteral("BMBM")].asString().isEmpty() && document.lines.isActive())
        LoadLines();
    showHeader();
}

void SettlementDocWindow::handlerChosen()
{
    if (!m_showing && ready())
        TakeChosenHandler(document, DBLookupComboboxEh_JBR, m_handlers);
}

void SettlementDocWindow::settlementMethodChosen()
{
    if (m_showing || !ready())
        return;
    // A code not found in the list, such as that of a blank entry, leaves the stored method
    // unchanged.
    if (SQL_BM_JSFS.locate(QStringLiteral("BM"), {DBLookupComboboxEh_JSFS->currentData().toString()}))
        document.setSettlementMethod(SQL_BM_JSFS);
}

// --- lines -----------------------------------------------------------------------------------

void SettlementDocWindow::DeleteCurrentLine()
{
    // LineDeleting gets the line while it still exists and is skipped when there is nothing to
    // delete or the document is approved. deleteLine makes the final decision, and the totals are
    // refreshed once the line is gone.
    if (!document.isApproved() && document.lines.isActive() && !document.lines.isEmpty())
        LineDeleting();
    if (!document.deleteLine())
        return;
    refreshTotals();
    showHeader();
}

void SettlementDocWindow::InsertLine()
{
    if (!m_options.operatorLines || !ready())
        return;
    {
        // The braces limit fill to appending, LineAdded and post; moving the focus and refreshing
        // the totals come after it has been destroyed.
        const SettlementDocument::LineFill fill(document);
        if (!document.appendLine())
            return;
        LineAdded();
        document.lines.post();
    }
    DBGridEh1->setFocus();
    const QModelIndex current = DBGridEh1->currentIndex();
    // The cursor goes to the subclass's entry column. Without one it keeps the current column, and
    // qMax turns the -1 of an empty selection into column 0. Record 4 is grid row 3.
    const int entry = DBGridEh1->columnOf(LineEntryField());
    const int column = entry >= 0 ? entry : qMax(0, current.column());
    DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(document.lines.recNo() - 1, column));
    refreshTotals();
}

void SettlementDocWindow::DeleteSecondListLine()
{
    if (!document.deleteLine(document.secondLines))
        return;
    refreshTotals();
    showHeader();
}

// --- saving and deleting ---------------------------------------------------------------------

bool SettlementDocWindow::CheckHeader()
{
    // The date and the kind's flags are not written as they change on screen, so they are put into
    // the header here, before the required fields are tested and the document is saved.
    db::Dataset &header = document.header;
    header.edit();
    header[QStringLiteral("RQ")].setValue(DateTimePicker_RQ->date().startOfDay());
    WriteKindFlags();
    header.post();
    for (auto [field, label, control] :
         {std::tuple{"DWBM", "往来单位", static_cast<QWidget *>(DBEdit_DW)},
          std::tuple{"BMBM", "部门", static_cast<QWidget *>(DBLookupComboboxEh_BM)},
          std::tuple{"JBRBM", "经办人", static_cast<QWidget *>(DBLookupComboboxEh_JBR)},
          std::tuple{"JSFSBM", "结算方式", static_cast<QWidget *>(DBLookupComboboxEh_JSFS)}}) {
        // The control tells which option applies: the method box depends on settlementMethod, the
        // other three on headerPartner, and the partner also on partnerRequired and partnerBox.
        // With the options of OpeningDocumentFrame all four are skipped and the method returns
        // true.
        if (control == DBLookupComboboxEh_JSFS ? !m_options.settlementMethod : !m_options.headerPartner)
            continue;
        if (control == DBEdit_DW && !(m_options.partnerRequired && m_options.partnerBox))
            continue;
        if (!HeaderFieldFilled(QLatin1String(field), QString::fromUtf8(label), control))
            return false;
    }
    return true;
}

QString SettlementDocWindow::SummaryText()
{
    return document.header[QStringLiteral("DWMC")].asString();
}

bool SettlementDocWindow::SaveDocument(bool quiet)
{
    if (!document.isOpen() || !CheckHeader() || !CheckLines())
        return false;
    // Number and new state are read before the save, since it can change both; ShowSaveResult
    // compares nothing itself here but is handed the proposed number along with the stored one.
    const QString proposed = document.storedId();
    const bool wasNew = document.isNew();
    // Writes to amount fields during the save must not start a recalculation; the totals are
    // computed once afterwards by RecomputeTotals.
    m_recompute = false;
    const Outcome saved = document.save(SummaryText(), quiet);
    m_recompute = true;
    if (!ShowSaveResult(saved ? Result<QString>(document.storedId()) : Result<QString>(saved), proposed, quiet))
        return false;
    if (m_numbers && wasNew)
        m_numbers->add(document.storedId());
    RecomputeTotals();
    showHeader();
    return true;
}

void SettlementDocWindow::tbDeleteClick()
{
    // The number is kept before the removal, because the list entry is taken out by it afterwards.
    const QString id = document.storedId();
    bool removed = false;
    // The flag records whether remove succeeded, so a declined question or a failed removal leaves
    // the number in the list.
    DeleteAsked(document.isApproved(), [this, &removed](const QString &) {
        const Outcome outcome = document.remove();
        removed = bool(outcome);
        return outcome;
    });
    if (removed && m_numbers)
        m_numbers->remove(id);
}

// --- printing --------------------------------------------------------------------------------

void SettlementDocWindow::printDocument()
{
    // The kind's main amount is printed unless the options name another header field.
    const double amount =
        document.header[m_options.printAmountField.isEmpty() ? document.kind().amountField : m_options.printAmountField].asFloat();
    if (m_options.secondList)
        printBothLists();
    else
        PrintDocument([this] { return SaveDocument(true); }, amount);
}

// Both lists through the template, list 1 first, read as stored after the quiet save.
void SettlementDocWindow::printBothLists()
{
    const SettlementKind &kind = document.kind();
    if (!document.isOpen() || DocRightDenied(kind.code, QStringLiteral("Print")) || !SaveDocument(true))
        return;
    // The print format is loaded on first use and kept in frReport1. If the file name is still
    // empty afterwards, no format is available.
    if (frReport1.fileName().isEmpty())
        LoadPrintFormat();
    if (frReport1.fileName().isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("没有可用的打印格式！"));
        return;
    }
    // A separate dataset reads the stored rows of both lists, so printing neither moves the cursor
    // in the grids nor depends on their split; POS puts list 1 before list 2.
    db::Dataset printed(&document.connection());
    if (!printed.open(QStringLiteral("select * from ") + kind.lineTable() + QStringLiteral(" where ID=:ID order by POS, XH"),
                      {{QStringLiteral("ID"), document.storedId()}})) {
        ui::ShowError(this, QStringLiteral("打开失败！"), printed.lastError());
        return;
    }
    if (PrintThroughTemplate(frReport1, document.header, printed, document.header[kind.amountField].asFloat(), kind.caption,
                             previewPrint(), this, windowPrintVariables))
        ui::ShowMsg(this, QStringLiteral("打印完成！"));
    // printed is a local variable and frReport1 outlives it, so the report must let go of the
    // dataset before this method returns.
    frReport1.setDataset(QStringLiteral("SQL_MX"), nullptr);
}

// --- approval --------------------------------------------------------------------------------

bool SettlementDocWindow::reversalRefused()
{
    return CheckNotVouchered(this, document.header);
}

// document.post runs the posting and calls back into ApplyEffects, where a subclass makes the
// changes of its kind; forward tells approval from reversal.
Outcome SettlementDocWindow::postDocument(bool approving)
{
    return document.post(approving, [this](bool forward) { return ApplyEffects(forward); });
}

// showHeader leaves the balances of an open document alone, so they are refreshed by a call of
// their own.
void SettlementDocWindow::postingShown()
{
    showHeader();
    ShowPartnerBalances();
}

// Locks the line buttons of an approved document and releases them otherwise.
// ShowKindApprovalState comes last, so a subclass can override what was set here.
void SettlementDocWindow::ShowApprovalState()
{
    const bool approved = ShowApprovalControls(btOK, {btNotOK, btJSLC, btDYPZ});
    navDelete->setEnabled(!approved);
    if (navInsert)
        navInsert->setEnabled(!approved);
    if (m_options.secondList) {
        nav2Delete->setEnabled(!approved);
        const QString amount = document.kind().lineAmountField;
        // The second grid may have been declared without the amount column, and then there is no
        // column to lock.
        if (DBGridEh2->columnOf(amount) >= 0)
            SetColumnsReadOnly(*DBGridEh2, amount, approved, grid::DataGrid::editableTitleColor());
    }
    ShowKindApprovalState(approved);
}

// --- hot keys and closing --------------------------------------------------------------------

void SettlementDocWindow::RunHotKey(int action)
{
    // The order decides who gets a key: switched-off neighbour actions are dropped, then the
    // header's keys are tried, then the amount boxes, and the switch sees what is left. A subclass
    // that wants 361 for another column has to catch it before calling this method.
    if (!m_options.adjacentDocuments && (action == 701 || action == 702))
        return;
    if (RunHeaderHotKey(action, btNotOK))
        return;
    for (const AmountBox &box : m_amounts) {
        if (box.hotKey == action) {
            box.edit->setFocus();
            return;
        }
    }
    switch (action) {
    case 341: DBLookupComboboxEh_JSFS->setFocus(); break;
    case 361:
        DBGridEh1->setFocus();
        if (const int column = DBGridEh1->columnOf(document.kind().lineAmountField); column >= 0)
            DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(qMax(0, document.lines.recNo() - 1), column));
        break;
    case 801:
        if (!document.lines.isEmpty())
            DeleteCurrentLine();
        break;
    default: break;
    }
}

void SettlementDocWindow::closeEvent(QCloseEvent *event)
{
    // The frame asks for the header and the first list; unsaved changes of the second list ask too.
    const bool secondUnsaved = m_options.secondList && ready() && HasUnsavedChanges(document.secondLines)
        && !HasUnsavedChanges(document.header) && !HasUnsavedChanges(document.lines);
    // One question at most is asked: the second list asks here when it alone has unsaved changes,
    // and AcceptClose handles the other cases.
    if (secondUnsaved ? !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示"))
                      : !AcceptClose(event)) {
        event->ignore();
        return;
    }
    // Reached once closing is settled, so a refused close neither writes the settings nor closes
    // the datasets.
    WriteSettings();
    document.close();
    document.partner.close();
}
