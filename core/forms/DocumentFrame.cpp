/*
 * Runs the life of a document over two datasets it only references, a header and its lines: open
 * by number, edit, save, print, approve, reverse and delete. A changed number goes to
 * Edit_IDChange; leaving the box goes to Edit_IDExit, which has the window open its tables and
 * then starts a new header or shows the stored one. Approval saves first and then posts, and the
 * approved state locks the controls. The builders must run before the methods that connect or
 * finish the controls, because those use the pointers the builders set.
 */
#include "core/forms/DocumentFrame.h"
#include "core/DocumentHistory.h"

#include "core/BarcodeEntry.h"
#include "core/DataModule.h"
#include "core/DocSeries.h"
#include "core/DocumentDialogs.h"
#include "core/EntryChecks.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/Lookups.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/WindowControls.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FormHotKeyDef.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QSignalBlocker>
#include <QWidget>

namespace {
constexpr int ApprovalLockTag = 5;
}

DocumentFrame::DocumentFrame(QWidget *window, const QString &kindCode, const QString &title, db::Dataset &header,
                             db::Dataset &lines)
    : m_window(window), m_kind(kindCode), m_title(title), m_header(header), m_lines(lines)
{
}

// Locks or frees the input controls and the grid's editable columns together. It runs after each
// load and posting through ShowApprovalControls, so it must give the same result when repeated.
void DocumentFrame::ShowEditState(bool approved)
{
    EnableEditControls(m_window, !approved, ApprovalLockTag);
    if (btTS) // a tool button, which the edit controls leave out
        btTS->setEnabled(!approved);
    if (!DBGridEh1) // a header-only document
        return;
    grid::DataGrid &grid = *DBGridEh1;
    // Collected from the title colours while they are still as designed, and remembered for later
    // calls, because the locking below works with that same colour. A grid without editable
    // columns is simply scanned again next time.
    if (m_blueFields.isEmpty()) { // the columns as designed: blue titles mark the editable ones
        for (int c = 0; c < grid.gridColumnCount(); ++c)
            if (grid.columnTitleColor(c) == grid::DataGrid::editableTitleColor())
                m_blueFields << grid.fieldName(c);
    }
    SetColumnsReadOnly(grid, m_blueFields.join(QLatin1Char(',')), approved, grid::DataGrid::editableTitleColor());
}

// True means the window may close. The user is asked only when a document is open, not approved,
// and its header or lines hold unsaved changes.
bool DocumentFrame::FormCloseQuery(bool approved)
{
    if (!documentOpen() || approved)
        return true;
    const bool unsaved = HasUnsavedChanges(m_header) || HasUnsavedChanges(m_lines);
    return !unsaved || ui::AskYesNo(m_window, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示"));
}

void DocumentFrame::LoadPrintFormat()
{
    const QString path = GetDocPrintFormat(m_kind, m_preview);
    // An empty path or a file that is no template leaves the engine with whatever it had loaded
    // before.
    if (!path.isEmpty() && IsReportTemplate(path))
        (void)frReport1.loadFromFile(path);
}

void DocumentFrame::PrintDocument(const std::function<bool()> &saveSilently, double amount)
{
    // The order matters: the save runs only for an open document the operator may print, and a
    // failed save stops the printing.
    if (!documentOpen() || DocRightDenied(m_kind, QStringLiteral("Print")) || !saveSilently())
        return;
    // A format may have become available since the window opened, so loading is tried once more
    // before giving up.
    if (frReport1.fileName().isEmpty())
        LoadPrintFormat();
    if (frReport1.fileName().isEmpty()) {
        ui::ShowMsg(m_window, QStringLiteral("没有可用的打印格式！"));
        return;
    }
    if (PrintThroughTemplate(frReport1, m_header, m_lines, amount, m_title, m_preview, m_window, windowPrintVariables))
        ui::ShowMsg(m_window, QStringLiteral("打印完成！"));
}

bool PrintThroughTemplate(report::ReportEngine &engine, db::Dataset &header, db::Dataset &lines, double amount,
                          const QString &title, bool preview, QWidget *window, const report::ValueCallback &own)
{
    // The tables are registered under these fixed names, whatever the caller's datasets are
    // called, so a template has to use them.
    engine.setDataset(QStringLiteral("SQL_ZB"), &header);
    engine.setDataset(QStringLiteral("SQL_MX"), &lines);
    engine.setValueCallback(PrintVariableCallback(&header, &lines, amount, title, own));
    return PreviewOrPrint(engine, preview, window, false);
}

// Reports a save and takes over the number it ended with. If A7 was proposed and A8 was stored,
// the box changes to A8 and the user is told, even in silent mode; silent drops only the success
// message.
bool DocumentFrame::ShowSaveResult(const Result<QString> &saved, const QString &proposed, bool silent)
{
    if (!saved) {
        ui::ShowError(m_window, QStringLiteral("保存失败！"), saved.message());
        return false;
    }
    if (saved.value() != proposed) {
        // Without the blocker the new text would run Edit_IDChange, which in DocumentDialog closes
        // the tables of the document just saved.
        const QSignalBlocker blocker(Edit_ID);
        Edit_ID->setText(saved.value());
        ui::ShowMsg(m_window, DocNumberChangedText(proposed, saved.value()));
    }
    if (!silent)
        ui::ShowMsg(m_window, QStringLiteral("保存成功！"));
    return true;
}

void DocumentFrame::DeleteAsked(bool approved, const std::function<Outcome(const QString &id)> &remove, const DocumentDeleteTexts &texts)
{
    if (!documentOpen() || DocRightDenied(m_kind, QStringLiteral("Delete")))
        return;
    if (approved) {
        ui::ShowMsg(m_window, texts.approved);
        return;
    }
    if (!ui::AskYesNo(m_window, texts.question))
        return;
    // The number comes from the loaded header and not from the box, so the document removed is the
    // one that is open.
    if (const Outcome deleted = remove(m_header[QStringLiteral("ID")].asString()); !deleted) {
        ui::ShowError(m_window, QStringLiteral("删除失败！"), deleted.message());
        return;
    }
    // Emptying the box signals a change of number, and that is how the window lets go of the
    // deleted rows.
    Edit_ID->clear();
    ui::ShowMsg(m_window, QStringLiteral("删除成功！"));
}

void DocumentFrame::ExportLines(const std::function<bool()> &saveSilently, const QString &titleSuffix)
{
    if (!documentOpen() || DocRightDenied(m_kind, QStringLiteral("Export")) || !saveSilently())
        return;
    ExportToExcel(m_lines, CompanyName + m_window->windowTitle() + titleSuffix, QStringLiteral("黑体"), 18, m_window);
}

bool DocumentFrame::RunFrameHotKey(int action, QLineEdit *number, const std::function<void()> &loadNumber,
                                   QAbstractButton *reverse)
{
    // Moves to the neighbouring document. An empty result or the number already shown means there
    // is nowhere to go. Setting the text does not emit editingFinished, so the loader is called by
    // hand.
    const auto step = [&](DocStep direction) {
        const QString shown = number->text().trimmed();
        const QString id = AdjacentDocId(m_kind, shown, direction);
        if (id.isEmpty() || id == shown)
            return;
        number->setText(id);
        loadNumber();
    };
    // True means the key is used up, also when nothing could be done for it; false lets the caller
    // try its own actions.
    switch (action) {
    case 101: number->setFocus(); return true;
    case 421:
        SetupPrintFormat(QStringLiteral("DJ"), m_kind, m_window);
        // Read again at once, so that the next print uses the format just set up.
        LoadPrintFormat();
        return true;
    case 701: step(DocStep::Prior); return true;
    case 702: step(DocStep::Next); return true;
    case 404:
    case 502:
        // Both actions need an open document; without one the key is swallowed.
        if (!documentOpen())
            return true;
        if (action == 404)
            ShowProductSearch(m_lines, 0, m_window);
        else if (reverse->isEnabled())
            reverse->click();
        return true;
    default: return false;
    }
}

bool DocumentFrame::OpenRefused(bool found, const QString &maker)
{
    // An unknown number needs the right to add. A known one is refused only if another operator
    // made it and SEE_ALL_DJ is denied; the operator's own documents skip that question.
    const bool refused = !found ? DocRightDenied(m_kind, QStringLiteral("Add"))
                                : maker != CurrentOperatorName && OtherRightDenied(m_window, QStringLiteral("SEE_ALL_DJ"));
    if (refused)
        Edit_ID->clear();
    return refused;
}

bool DocumentFrame::ShowApprovalControls(QWidget *approve, std::initializer_list<QWidget *> onApproved)
{
    const bool locked = approved();
    // With no document open, approved() is false: the approve button is off for want of a
    // document, and the onApproved controls are off as well.
    approve->setEnabled(documentOpen() && !locked);
    for (QWidget *control : onApproved)
        control->setEnabled(locked);
    ShowEditState(locked);
    return locked;
}

void DocumentFrame::ConnectVoucherButton(QAbstractButton *button)
{
    QObject::connect(button, &QAbstractButton::clicked, m_window, [this] {
        // The voucher number is read at the click, not when connecting, so it is that of the
        // document then open.
        if (documentOpen())
            RunPicker(VoucherViewer, VoucherQuery{CurrentVoucherNumber(m_header, m_kind + QStringLiteral("_ZB"))}, m_window);
    });
}

void DocumentFrame::ConnectSettlementHistory(QAbstractButton *button)
{
    QObject::connect(button, &QAbstractButton::clicked, m_window, [this] {
        if (documentOpen())
            RunPicker(SettlementHistoryDialog, DocumentHeaderQuery{&m_header, m_kind}, m_window);
    });
}

void DocumentFrame::FocusGoodsColumn()
{
    DBGridEh1->setFocus();
    // recNo counts from 1 and model rows from 0, so record 3 is row 2. Without lines only the
    // focus moves.
    if (!m_lines.isEmpty())
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(m_lines.recNo() - 1, DBGridEh1->columnOf(QStringLiteral("SPBM"))));
}

bool DocumentFrame::approved() const
{
    // The open test comes first because a closed header has no field to read. Any value other than
    // T counts as not approved.
    return documentOpen() && m_header[QStringLiteral("SH")].asString() == QLatin1String("T");
}

QHBoxLayout *DocumentFrame::BuildNumberBar()
{
    return BuildNumberBar(16);
}

QHBoxLayout *DocumentFrame::BuildNumberBar(int idLength)
{
    using namespace document_form;
    auto *bar = new QHBoxLayout;
    NumberAndDateBoxes(m_window, bar, Edit_ID, DateTimePicker_RQ, idLength);
    tbSave = toolButton(m_window, bar, QStringLiteral("tbSave"), QStringLiteral("保存[&S]"));
    tbADD = toolButton(m_window, bar, QStringLiteral("tbADD"), QStringLiteral("新增[&A]"));
    tbDelete = toolButton(m_window, bar, QStringLiteral("tbDelete"), QStringLiteral("删除[&D]"));
    tbDC = toolButton(m_window, bar, QStringLiteral("tbDC"), QStringLiteral("导出[&O]"));
    tbPrint = toolButton(m_window, bar, QStringLiteral("tbPrint"), QStringLiteral("打印[&P]"));
    tbExit = toolButton(m_window, bar, QStringLiteral("tbExit"), QStringLiteral("退出[&E]"));
    bar->addStretch();
    return bar;
}

void DocumentFrame::ConnectNumberBar()
{
    // Typing emits textChanged for each edit, while loading waits for editingFinished. tbDC and
    // tbPrint are not connected here: ExportLines and PrintDocument take arguments this method
    // does not have.
    QObject::connect(Edit_ID, &QLineEdit::textChanged, m_window, [this] { Edit_IDChange(); });
    QObject::connect(Edit_ID, &QLineEdit::editingFinished, m_window, [this] { Edit_IDExit(); });
    QObject::connect(tbADD, &QToolButton::clicked, m_window, [this] { tbADDClick(); });
    QObject::connect(tbSave, &QToolButton::clicked, m_window, [this] { SaveDocument(false); });
    QObject::connect(tbDelete, &QToolButton::clicked, m_window, [this] { tbDeleteClick(); });
    QObject::connect(tbExit, &QToolButton::clicked, m_window, &QWidget::close);
}

// Comes last in building a window: ShowApprovalState touches the buttons and the grid, and the hot
// keys hold the keys dataset by reference, so it must live as long as the window.
void DocumentFrame::FinishFrame(db::Dataset &keys)
{
    LoadPrintFormat();
    (void)LoadHotKeys(m_kind, keys);
    document_form::InstallHotKeys(m_window, keys, [this](int action) { RunHotKey(action); });
    ShowApprovalState();
}

void DocumentFrame::ConnectGridTools(QToolButton *layout, QToolButton *hotKeys, db::Dataset &keys, const QString &costColumns)
{
    // The layout button may be null, the hot key button may not.
    if (layout)
        QObject::connect(layout, &QToolButton::clicked, m_window, [this, costColumns] { ShowDisplayStyle(*DBGridEh1, m_kind, costColumns); });
    QObject::connect(hotKeys, &QToolButton::clicked, m_window, [this, &keys] {
        // The installed filter looks into this same dataset, so loading it again is enough for
        // changed keys to work.
        ShowHotKeyDef(m_window, m_kind, &keys);
        (void)LoadHotKeys(m_kind, keys);
    });
}

// Returns no value both when the document is not ready and when the user cancels, so callers can
// treat the two alike.
std::optional<QString> DocumentFrame::ChoosePartnerFor(QWidget *partnerBox)
{
    if (!ready())
        return std::nullopt;
    // Taking the focus first makes a box still being typed in finish its edit before the list
    // opens.
    partnerBox->setFocus();
    QString code, name;
    if (!ChoosePartner(code, name, QStringLiteral("GHS"), m_window))
        return std::nullopt;
    return code;
}

void DocumentFrame::ShowToday()
{
    // The server's date goes first; the local clock serves only while no valid server date is
    // held.
    DateTimePicker_RQ->setDate(ServerToday.isValid() ? ServerToday : QDate::currentDate());
}

void DocumentFrame::Edit_IDExit()
{
    // Leaving the box without a change must not load again, since that would throw away unsaved
    // edits.
    if (!m_idChanged)
        return;
    // Reset before any message can appear: a dialog takes the focus and can make the box emit
    // editingFinished a second time.
    m_idChanged = false;
    const QString id = Edit_ID->text().trimmed();
    if (id.isEmpty() || DocRightDenied(m_kind, QStringLiteral("See")))
        return;
    openDocument(id);
    // A refused new document has closed its header and emptied the box, and a failed query leaves
    // nothing matching either; both end here.
    if (!documentOpen() || m_header[QStringLiteral("ID")].asString() != id) // refused: the box was cleared
        return;
    // An inserted row means the number was not found and openDocument appended a header for it.
    if (m_header.rowState() == db::RowState::Inserted) {
        m_isNew = true;
        startNewDocument(id);
    } else {
        if (m_header[QStringLiteral("ZDR")].asString() != CurrentOperatorName && OtherRightDenied(m_window, QStringLiteral("SEE_ALL_DJ"))) {
            // Clearing the box runs Edit_IDChange, so the rows of the refused document do not stay
            // on screen.
            Edit_ID->clear();
            return;
        }
        m_isNew = false;
        DateTimePicker_RQ->setDate(m_header[QStringLiteral("RQ")].asDate());
        showLoadedDocument();
    }
    // Only now is it known whether the document is approved; documentShown follows, so the window
    // finds the controls already locked or free.
    ShowApprovalState();
    documentShown();
}

void DocumentFrame::tbADDClick()
{
    const DocSeries series = DocSeriesOf(m_kind);
    const QString id = m_reserveNewNumber ? NextDocNumber(series.kind, series.headerTables)
                                            : ProposeDocNumber(FormDM->MainConnection, series.kind, series.headerTables);
    // Either way of getting a number reports failure by an empty text.
    if (id.isEmpty()) {
        ui::ShowError(m_window, QStringLiteral("新增失败！"), FormDM->MainConnection.lastError());
        return;
    }
    Edit_ID->setText(id);
    // setText raises textChanged but not editingFinished, so the loading step has to be started
    // here.
    Edit_IDExit();
}

// Adds the one header row of a new document, with its number as the only value. On a refusal the
// header is closed, which is how Edit_IDExit notices.
bool DocumentFrame::AppendNewHeader(const QString &id)
{
    if (DocRightDenied(m_kind, QStringLiteral("Add"))) {
        m_header.close();
        Edit_ID->clear();
        return false;
    }
    const QSignalBlocker blocker(&m_header); // the header row appears once it has its values
    // Field hooks must not run on the half-made row, so they are off until the number is in.
    m_header.setFieldEventsEnabled(false);
    m_header.append();
    m_header[QStringLiteral("ID")].setValue(id);
    m_header.setFieldEventsEnabled(true);
    return true;
}

// Takes a user's choice into the header. The boxes are shown again afterwards because a field hook
// may have changed others: a new department, for instance, clears the handler.
void DocumentFrame::setHeaderValue(const QString &field, const QVariant &value)
{
    if (!ready())
        return;
    m_header.edit();
    m_header[field].setValue(value);
    showHeader();
}

bool DocumentFrame::HeaderFieldFilled(const QString &field, const QString &label, QWidget *box)
{
    // RequireField answers true when the value is missing, hence the negation; the focus then goes
    // to the box to be filled.
    if (!RequireField(m_window, m_header[field].asString(), label))
        return true;
    box->setFocus();
    return false;
}

void DocumentFrame::BindHeaderCombo(QComboBox *combo, const QString &field)
{
    // activated fires for a choice by the user only, so showing a code from the program does not
    // write it back.
    QObject::connect(combo, &QComboBox::activated, m_window, [this, combo, field] { setHeaderValue(field, combo->currentData()); });
}

void DocumentFrame::BindTypedBox(QLineEdit *edit, const std::function<void(const QString &text)> &typed)
{
    QObject::connect(edit, &QLineEdit::editingFinished, m_window, [edit, typed] {
        // Typing sets the modified flag and setText clears it. Enter followed by leaving the box
        // emits the signal twice, but typed runs only for the first.
        if (edit->isModified())
            typed(edit->text().trimmed());
        edit->setModified(false);
    });
}

// Installs the rule that a new department brings its name and drops the handler. The department
// list is held by reference and must outlive the hook; switching field events off, as
// AppendNewHeader does, keeps it quiet.
void DocumentFrame::HookDepartmentFields(db::Dataset &departments, const std::function<void()> &changed)
{
    m_header[QStringLiteral("BMBM")].info().onChange = [this, &departments, changed](db::Field &field) {
        const QString dept = field.asString();
        // The loaded list is tried first; a department missing from it is looked up by its code.
        m_header[QStringLiteral("BMMC")].setValue(departments.locate(QStringLiteral("BM"), {dept}) ? departments[QStringLiteral("MZ")].asString()
                                                                                                 : LookupName(QStringLiteral("BM_BM"), field.value()));
        // The handler belonged to the former department. Clearing the code also runs the handler
        // hook, and the name is cleared directly as well.
        m_header[QStringLiteral("JBRBM")].clear();
        m_header[QStringLiteral("JBRMC")].clear();
        changed();
    };
    HookHandlerField();
}

void DocumentFrame::HookHandlerField()
{
    m_header[QStringLiteral("JBRBM")].info().onChange = [this](db::Field &field) {
        // A cleared code gives a null name without a lookup.
        m_header[QStringLiteral("JBRMC")].setValue(field.isNull() ? QVariant() : QVariant(LookupName(QStringLiteral("BM_YG"), field.value())));
    };
}

// Opens header and lines by number and appends a header if none is stored. Table names cannot be
// bound as parameters, so m_kind becomes part of the statement and must be a real table prefix;
// the number is bound.
void DocumentFrame::OpenKindTables(const QString &id)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    // The lines are opened only if the header was. The message joins both error texts, whichever
    // query failed.
    if (!m_header.open(QStringLiteral("select * from ") + m_kind + QStringLiteral("_ZB where ID=:ID"), params)
        || !m_lines.open(QStringLiteral("select * from ") + m_kind + QStringLiteral("_MX where ID=:ID order by XH"), params)) {
        ui::ShowMsg(m_window, m_header.lastError() + m_lines.lastError());
        return;
    }
    // An empty number opens the tables without rows and creates nothing.
    if (!id.isEmpty() && m_header.isEmpty())
        (void)AppendNewHeader(id);
}

// The row is handed back through the reference so that the window can add its own controls behind
// the buttons.
QWidget *DocumentFrame::BuildApprovalFooter(QHBoxLayout *&row)
{
    auto *panel = new QWidget(m_window);
    row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DBEdit_ZDR = document_form::box(panel, QStringLiteral("DBEdit_ZDR"), true);
    DBEdit_SHR = document_form::box(panel, QStringLiteral("DBEdit_SHR"), true);
    row->addWidget(new QLabel(QStringLiteral("制 单 人："), panel));
    row->addWidget(DBEdit_ZDR);
    row->addWidget(new QLabel(QStringLiteral("审核人："), panel));
    row->addWidget(DBEdit_SHR);
    btOK = ui::PushButton("btOK", QStringLiteral("审核通过(&T)"), panel);
    btNotOK = ui::PushButton("btNotOK", QStringLiteral("取消审核(&Q)"), panel);
    row->addWidget(btOK);
    row->addWidget(btNotOK);
    return panel;
}

void DocumentFrame::ShowMakerAndApprover()
{
    const bool open = documentOpen();
    DBEdit_ZDR->setText(open ? m_header[QStringLiteral("ZDR")].asString() : QString());
    DBEdit_SHR->setText(open ? m_header[QStringLiteral("SHR")].asString() : QString());
}

void DocumentFrame::BuildLineGrid(const QString &toolTip)
{
    DBGridEh1 = new grid::DataGrid(m_window);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(toolTip);
}

// Belongs after the columns are added and the dataset is bound, because the layout and the footer
// work on them.
void DocumentFrame::FinishLineGrid(const QString &costColumns, const QString &labelField)
{
    (void)ApplyGridLayout(*DBGridEh1, m_kind, costColumns);
    DBGridEh1->datasetModel()->setFooter(labelField, db::FooterKind::Text, QStringLiteral("合  计"));
    DBGridEh1->setFooterVisible(true);
}

bool DocumentFrame::RunHeaderHotKey(int action, QAbstractButton *reverse)
{
    // When the window is not ready the key counts as handled, so the actions below can rely on
    // ready().
    if (RunFrameHotKey(action, Edit_ID, [this] { Edit_IDExit(); }, reverse) || !ready())
        return true;
    // A window may lack some of these boxes; a null one still uses up its key.
    if (document_form::FocusForHotKey(action, {{102, DateTimePicker_RQ}, {111, DBLookupComboboxEh_BM}, {121, DBEdit_DW},
                                               {161, DBLookupComboboxEh_JBR}, {301, Edit_Codebar}, {352, DBMemo_BZ}}))
        return true;
    switch (action) {
    case 401:
        // Without the partner button the window has no partner to choose, and the key does
        // nothing.
        if (btTS) {
            DBEdit_DW->setFocus();
            btTSClick();
        }
        return true;
    case 501:
        // The hot key follows the button's state, so it cannot approve a document that is already
        // approved.
        if (btOK->isEnabled())
            ApproveDocument();
        return true;
    default: return false;
    }
}

bool DocumentFrame::RunDocumentHotKey(int action, QAbstractButton *reverse,
                                      const PickerKey<Confirmed, GoodsWindowQuery> &pictureWindow, const QString &pictureDept)
{
    // Taken before the header keys because looking at a picture needs only an open document with a
    // line, not one that is ready for changes.
    if (action == 403) {
        if (documentOpen() && !m_lines.isEmpty())
            ShowGoodsWindow(pictureWindow, {m_lines[QStringLiteral("SPBM")].asString(), m_lines[QStringLiteral("SPMC")].asString(),
                                                 QStringLiteral("%"), pictureDept}, m_window);
        return true;
    }
    if (RunHeaderHotKey(action, reverse))
        return true;
    switch (action) {
    case 361: FocusGoodsColumn(); return true;
    case 402:
        FocusGoodsColumn();
        chooseGoods();
        return true;
    case 801:
        if (!m_lines.isEmpty()) {
            m_lines.remove();
            // The removed line still counts in the totals until they are worked out again.
            refreshTotals();
        }
        return true;
    default: return false;
    }
}

// One box takes three kinds of entry: quantity, price or goods code, tested in that order, so a
// text that passes as a quantity is never tried as goods. An empty Enter calls next instead, even
// on an approved document.
void DocumentFrame::RunCodebarEntry(QLineEdit *codebar, const std::function<void()> &next,
                                    const std::function<void(const QString &)> &goods)
{
    const QString text = codebar->text().trimmed();
    if (!documentOpen())
        return;
    if (text.isEmpty()) {
        next();
        return;
    }
    if (approved())
        return;
    if (IsQuantityEntry(text)) {
        // Only the first character is dropped as the mark: an entry of a mark and 12 sets the
        // quantity to 12. A price is handed over whole. Without a line both are discarded.
        if (!m_lines.isEmpty())
            m_lines[QStringLiteral("SL")].setText(text.mid(1));
    } else if (IsPriceEntry(text)) {
        if (!m_lines.isEmpty())
            m_lines[QStringLiteral("DJ")].setText(text);
    } else {
        goods(text);
    }
    // Stores the line if the entry left it in edit, so the next scan starts from a finished row.
    if (m_lines.state() != db::DatasetState::Browse)
        m_lines.post();
    codebar->clear();
}

QWidget *DocumentFrame::BuildCodebarStrip(QHBoxLayout *&row, const std::function<void()> &enter)
{
    auto *strip = new QWidget(m_window);
    row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("商品条码："), strip));
    // InstallHotKeys makes Enter move to the next control; this box acts on Enter itself and
    // therefore carries KeepEnterTag.
    Edit_Codebar = document_form::box(strip, QStringLiteral("Edit_Codebar"), false, KeepEnterTag);
    row->addWidget(Edit_Codebar);
    DBEdit_SPMC = document_form::box(strip, QStringLiteral("DBEdit_SPMC"), true);
    row->addWidget(DBEdit_SPMC, 1);
    QObject::connect(Edit_Codebar, &QLineEdit::returnPressed, m_window, enter);
    // Keeps the name beside the code box in step with the current line, and blank when the lines
    // are closed or empty.
    QObject::connect(&m_lines, &db::Dataset::currentChanged, m_window, [this] {
        DBEdit_SPMC->setText(m_lines.isActive() && !m_lines.isEmpty() ? m_lines[QStringLiteral("SPMC")].asString() : QString());
    });
    return strip;
}

QWidget *DocumentFrame::BuildPartnerBox(QWidget *parent)
{
    using namespace document_form;
    DBEdit_DW = box(parent, QStringLiteral("DBEdit_DW"), false, LockedTag);
    btTS = new QToolButton(parent);
    btTS->setObjectName(QStringLiteral("btTS"));
    btTS->setText(QStringLiteral("..."));
    setTag(btTS, LockedTag);
    DBEdit_DWMC = box(parent, QStringLiteral("DBEdit_DWMC"), true);
    auto *partner = new QWidget(parent);
    auto *row = new QHBoxLayout(partner);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(DBEdit_DW);
    row->addWidget(btTS);
    row->addWidget(DBEdit_DWMC, 1);
    return partner;
}

void DocumentFrame::ShowHeaderBoxes()
{
    const bool open = documentOpen();
    const auto text = [&](const char *field) { return open ? m_header[QLatin1String(field)].asString() : QString(); };
    // While the user is typing in the partner box its text is left alone; a closed document blanks
    // it regardless.
    if (DBEdit_DW && (!DBEdit_DW->hasFocus() || !open)) {
        const QSignalBlocker blocker(DBEdit_DW);
        DBEdit_DW->setText(text("DWBM"));
    }
    if (DBLookupComboboxEh_BM) // a transfer has its own department boxes
        document_form::showCode(DBLookupComboboxEh_BM, text("BMBM"));
    document_form::showCode(DBLookupComboboxEh_JBR, text("JBRBM"));
    // Replacing the text resets the cursor and the undo history, so it is done only when the text
    // differs. The blocker keeps the remark's own handler from writing it back.
    if (DBMemo_BZ->toPlainText() != text("BZ")) {
        const QSignalBlocker blocker(DBMemo_BZ);
        DBMemo_BZ->setPlainText(text("BZ"));
    }
}

void DocumentFrame::ConnectApprovalButtons()
{
    QObject::connect(btOK, &QPushButton::clicked, m_window, [this] { ApproveDocument(); });
    QObject::connect(btNotOK, &QPushButton::clicked, m_window, [this] { ReverseApproval(); });
    // BuildApprovalFooter does not create btDYPZ, so the window must have built it before this
    // call.
    ConnectVoucherButton(btDYPZ);
}

void DocumentFrame::BindRemarkBox(int maxLength)
{
    QObject::connect(DBMemo_BZ, &QPlainTextEdit::textChanged, m_window, [this, maxLength] {
        // A limit of 0 or less means no limit. With a limit of 50, a text of 53 characters is cut
        // to its first 50, and the cursor goes to the end so that typing continues there.
        if (maxLength > 0 && DBMemo_BZ->toPlainText().size() > maxLength) {
            const QSignalBlocker blocker(DBMemo_BZ);
            DBMemo_BZ->setPlainText(DBMemo_BZ->toPlainText().left(maxLength));
            DBMemo_BZ->moveCursor(QTextCursor::End);
        }
        // The comparison keeps an unchanged text from putting the header into edit, which could
        // count as an unsaved change.
        if (documentOpen() && m_header[QStringLiteral("BZ")].asString() != DBMemo_BZ->toPlainText()) {
            m_header.edit();
            m_header[QStringLiteral("BZ")].setValue(DBMemo_BZ->toPlainText());
        }
    });
}

bool DocumentFrame::TakeHeaderDate()
{
    if (!documentOpen())
        return false;
    m_header.edit();
    // Stored as midnight of the chosen day, without a time. False is returned only when no
    // document is open.
    m_header[QStringLiteral("RQ")].setValue(DateTimePicker_RQ->date().startOfDay());
    return true;
}

bool DocumentFrame::LinesAccepted(const Outcome &checked)
{
    if (!checked)
        ui::ShowMsg(m_window, checked.message(), ui::DefaultCaption, ui::IconWarning);
    return bool(checked);
}

bool DocumentFrame::TotalsAccepted(const Outcome &totals)
{
    if (!totals)
        ui::ShowError(m_window, QStringLiteral("保存失败！"), totals.message());
    return bool(totals);
}

bool DocumentFrame::StoreDocument(const std::function<Result<QString>()> &save, bool silent)
{
    // Read before saving, since ShowSaveResult needs the number as proposed to notice another one.
    const QString proposed = Edit_ID->text().trimmed();
    if (!ShowSaveResult(save(), proposed, silent))
        return false;
    // A failed save returns earlier, so the document stays new for the next attempt.
    m_isNew = false;
    return true;
}

void DocumentFrame::ApproveDocument()
{
    // The silent save comes last among the conditions and before the posting, so what is posted is
    // what has been stored. A failed save stops the approval.
    if (documentOpen() && !DocRightDenied(m_kind, QStringLiteral("OK")) && SaveDocument(true))
        RunPosting(true);
}

void DocumentFrame::ReverseApproval()
{
    // Nothing is saved here. The window's own objection is asked for last, after the open document
    // and the right.
    if (documentOpen() && !DocRightDenied(m_kind, QStringLiteral("Not OK")) && !reversalRefused())
        RunPosting(false);
}

// Shared by approval and reversal. The controls are refreshed after a failure too, so they show
// the state the header really has; Posted runs only after a success, once the user has been told.
void DocumentFrame::RunPosting(bool approving)
{
    const QString action = approving ? ApproveAction : ReverseAction;
    Outcome posted;
    {
        // The inner block ends the wait cursor before a message box can appear.
        const ui::WaitCursor wait;
        posted = postDocument(approving);
    }
    if (!posted)
        ui::ShowError(m_window, action + QStringLiteral("失败！"), posted.message());
    ShowApprovalState();
    postingShown();
    if (!posted)
        return;
    ui::ShowMsg(m_window, action + QStringLiteral("成功！"));
    Posted(approving);
}

bool DocumentFrame::AcceptClose(QCloseEvent *event)
{
    if (!FormCloseQuery(approved())) {
        // An ignored close event keeps the window open; the result tells an overriding window
        // whether it may go on with its own cleanup.
        event->ignore();
        return false;
    }
    event->accept();
    return true;
}

void DocumentFrame::DetachControls()
{
    // Cuts what the child controls have connected with the window as receiver or context,
    // including the lambdas of this class. A window calls it in its destructor, while its datasets
    // still exist.
    for (QWidget *control : m_window->findChildren<QWidget *>())
        control->disconnect(m_window);
}
