/*
 * Lets the user enter opening stock as one header record and its goods lines, then checks, saves,
 * deletes or approves them. Goods text from the cell, the picker or the barcode box ends in
 * FillGoodsLine, which asks takeTargetLine for a line and writes goods, warehouse and price to it.
 * Field hooks then recompute the line, and refreshTotals carries the sums to the header and the
 * grid footers. The hooks share m_calc, which is turned off while code writes several fields
 * together. m_warehouses follows the header's department and supplies the warehouse of new lines.
 * The datasets must be open before the grid is built and the hooks are set.
 */
#include "settlement/forms/FormQC_KCD.h"

#include "core/BarcodeEntry.h"
#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/TextFormat.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FormImportData.h"
#include "masterdata/GoodsLookup.h"
#include "masterdata/ProductRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"
#include "settlement/forms/DocumentNumberList.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace document_form;

const QString CostColumns = QStringLiteral("[DJ][JE]");
const QString Caption = QStringLiteral("期初商品库存单");

const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},       {"SPBM", "商品编码", true, true},  {"SPTM", "商品条码", true, false},
    {"SPMC", "商品名称", true, false},   {"SX01", "", true, false},         {"SX02", "", true, false},
    {"SX03", "", true, false},         {"SX04", "", false, false},        {"JLDW", "单位", true, false},
    {"MJSL", "每件数量", true, false},   {"SL", "数量", true, true},        {"JS", "件数", true, true},
    {"SS", "散数", true, true},        {"DJ", "单价", true, true},        {"JE", "金额", true, true},
    {"JCSL", "借出数量", true, true},    {"JRSL", "借入数量", true, true},  {"CKBM", "仓库编码", true, true},
    {"CKMC", "仓库名称", true, false},
};

const QStringList QuantityFooters{QStringLiteral("SL"), QStringLiteral("JCSL"), QStringLiteral("JRSL")};
// Built from QuantityFooters, so it must stay below it: constants of one source file are
// initialised in the order they are written. Both refreshTotals and clearFooters go by this list,
// so a field added here is filled and also emptied.
const QStringList FooterFields = QuantityFooters + QStringList{QStringLiteral("JE"), QStringLiteral("JS"), QStringLiteral("SS")};

} // namespace

// The base classes are constructed before the dataset members, so the first real use of SQL_ZB and
// SQL_MX has to wait for the constructor's body.
TFormQC_KCD::TFormQC_KCD(QWidget *owner)
    : QWidget(owner), DocumentFrame(this, OpeningStockCode, Caption, SQL_ZB, SQL_MX), SQL_ZB(&FormDM->MainConnection),
      SQL_MX(&FormDM->MainConnection), SQL_KEY_HOT(&FormDM->MainConnection), SQL_SP(&FormDM->MainConnection),
      SQL_BM_BM(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormQC_KCD"));
    setWindowTitle(Caption);
    openDocument(QString()); // the datasets get their fields before the grid is built
    auto *layout = new QVBoxLayout(this);
    QHBoxLayout *numberBar = BuildNumberBar();
    layout->addLayout(numberBar);
    tbPrint->hide(); // the kind has no print
    tbImport = ui::ToolButton("tbImport", QStringLiteral("导入[&I]"), this);
    numberBar->insertWidget(numberBar->indexOf(tbDC), tbImport);
    for (QToolButton *button : {tbSave, tbADD, tbDelete, tbImport, tbDC, tbExit})
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // m_numbers is null up to here, and showDocumentNumber, SaveDocument and tbDeleteClick use it
    // without a test. It therefore has to exist before the user can reach any of them.
    m_numbers = new DocumentNumberList(*this, numberBar, OpeningStockCode + QStringLiteral("_ZB"), QStringLiteral("ID"));
    ComboBox1 = m_numbers->box();
    layout->addWidget(buildHeader());

    auto *lineStrip = new QHBoxLayout;
    // Plus appends directly, while minus goes through RunHotKey, so the button and the hot key 801
    // run the same code.
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"|<", [this] { SQL_MX.first(); }}, {"<", [this] { SQL_MX.prior(); }}, {">", [this] { SQL_MX.next(); }},
        {">|", [this] { SQL_MX.last(); }},  {"+", [this] { appendLine(); }},   {"-", [this] { RunHotKey(801); }},
    };
    for (const auto &[caption, move] : moves) {
        QToolButton *button = ui::ToolButton("", QLatin1String(caption), this);
        // The connection keeps its own copy of move, so the local array may go away when the
        // constructor ends.
        connect(button, &QToolButton::clicked, this, move);
        lineStrip->addWidget(button);
    }
    tbSZBL = ui::ToolButton("tbSZBL", QStringLiteral("表栏[&B]"), this);
    tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), this);
    lineStrip->addWidget(tbSZBL);
    lineStrip->addWidget(tbHotKey);
    lineStrip->addStretch();
    layout->addLayout(lineStrip);
    buildGrid();
    layout->addWidget(DBGridEh1, 1);
    // BuildCodebarStrip sets this pointer to the strip's row; the check box can be added only
    // after that call.
    QHBoxLayout *codebarRow = nullptr;
    QWidget *codebar = BuildCodebarStrip(codebarRow, [this] { Edit_CodebarKeyPress(); });
    CheckBox_AddUp = new QCheckBox(QStringLiteral("相同商品自动累加"), codebar);
    CheckBox_AddUp->setObjectName(QStringLiteral("CheckBox_AddUp"));
    // Reads back what closeEvent stored; the box starts unchecked when the settings hold no value
    // yet.
    CheckBox_AddUp->setChecked(DefaultIni->readBool(OpeningStockCode, QStringLiteral("AddUp"), false));
    codebarRow->addWidget(CheckBox_AddUp);
    layout->addWidget(codebar);
    QHBoxLayout *footerRow = nullptr;
    layout->addWidget(BuildApprovalFooter(footerRow));
    footerRow->addStretch();

    connectControls();
    // Needs the fields that openDocument created above, because each hook is attached to a field
    // looked up by name.
    hookFields();
    (void)FillDeptList(SQL_BM_BM, true, true, false);
    // Shows the departments just read into SQL_BM_BM. That dataset is used again later: the BMBM
    // hook looks up department names in it.
    fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM, true);
    ShowToday();
    FinishFrame(SQL_KEY_HOT);
    // A failed fill is reported and nothing more: the window still opens, with its number list
    // incomplete.
    if (const Outcome filled = m_numbers->fill(FormDM->MainConnection); !filled)
        ui::ShowError(this, QStringLiteral("打开失败！"), filled.message());
}

TFormQC_KCD::~TFormQC_KCD()
{
    // Done in the destructor's body because the dataset members still exist here; they are
    // destroyed right after it.
    DetachControls();
}

QWidget *TFormQC_KCD::buildHeader()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    DBLookupComboboxEh_BM = comboBox(this, QStringLiteral("DBLookupComboboxEh_BM"), LockedTag);
    DBMemo_BZ = remarkBox(this);
    grid->addWidget(new QLabel(QStringLiteral("部  门："), this), 0, 0);
    grid->addWidget(DBLookupComboboxEh_BM, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 0);
    grid->addWidget(DBMemo_BZ, 1, 1, 1, 3);
    grid->setColumnStretch(3, 1);
    return panel;
}

void TFormQC_KCD::buildGrid()
{
    BuildLineGrid(QStringLiteral("双击－显示商品图例（片） 、库存数量"));
    AddDesignedColumns(*DBGridEh1, SQL_MX, Columns, {QStringLiteral("SPBM"), QStringLiteral("CKBM")});
    (void)ApplyFieldFormats(SQL_MX);
    (void)ApplyFieldFormats(SQL_ZB);
    FinishLineGrid(CostColumns);
}

void TFormQC_KCD::connectControls()
{
    ConnectNumberBar();
    connect(tbDC, &QToolButton::clicked, this, [this] { ExportLines([this] { return SaveDocument(true); }); });
    connect(tbImport, &QToolButton::clicked, this, &TFormQC_KCD::tbImportClick);
    ConnectGridTools(tbSZBL, tbHotKey, SQL_KEY_HOT, CostColumns);
    connect(btOK, &QPushButton::clicked, this, [this] { ApproveDocument(); });
    connect(btNotOK, &QPushButton::clicked, this, [this] { ReverseApproval(); });
    BindHeaderCombo(DBLookupComboboxEh_BM, QStringLiteral("BMBM"));
    BindRemarkBox(250);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { RunHotKey(403); });
    // Any button column other than SPBM is taken for the warehouse, so a further button column
    // would need its own branch.
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        if (DBGridEh1->fieldName(column) == QLatin1String("SPBM"))
            chooseGoods();
        else
            chooseLineWarehouse();
    });
}

// Installs the reactions to typing (onSetText) and to changed values (onChange). An onSetText
// handler decides itself whether the typed text reaches the field, so text it doesn't pass on
// leaves the line as it was.
void TFormQC_KCD::hookFields()
{
    hookLineArithmetic();
    HookBcdSetText(SQL_MX, [](db::Field &field, const QString &text) { SetDecimalFieldText(field, text); });
    // Set after HookBcdSetText so that this handler is the one that stays on JS. With an MJSL of 0
    // the typed packs are dropped.
    SQL_MX[QStringLiteral("JS")].info().onSetText = [this](db::Field &field, const QString &text) {
        // Packs mean nothing without a pack size.
        if (!BadDecimalText(field, text) && SQL_MX[QStringLiteral("MJSL")].asFloat() > 0)
            SetDecimalFieldText(field, text);
    };
    // The text is a search term and not yet a code: it may be a barcode or initials. FillGoodsLine
    // writes the code of the goods it finds, and blank text is ignored, so clearing the cell
    // doesn't clear the goods.
    SQL_MX[QStringLiteral("SPBM")].info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty())
            FillGoodsLine(text.trimmed(), GoodsEntry::Typed);
    };
    SQL_MX[QStringLiteral("CKBM")].info().onSetText = [this](db::Field &, const QString &text) { warehouseTyped(text); };
    // Remembers the pair for later lines. It reads CKBM at the moment CKMC changes, so whoever
    // writes a warehouse must set the code before the name; the other way round, the new name
    // would be stored with the old code.
    SQL_MX[QStringLiteral("CKMC")].info().onChange = [this](db::Field &field) {
        if (!field.asString().isEmpty())
            m_warehouses.lastChosen = {SQL_MX[QStringLiteral("CKBM")].asString(), field.asString()};
    };
    // The name comes from the loaded department list, or from the BM_BM table when the list lacks
    // the code. The order below matters: departmentChanged first renews dept and deptDefault, then
    // the last chosen warehouse, which belonged to the former department, is forgotten, and only
    // then are the existing lines given warehouses from the new values.
    SQL_ZB[QStringLiteral("BMBM")].info().onChange = [this](db::Field &field) {
        const QString dept = field.asString();
        SQL_ZB[QStringLiteral("BMMC")].setValue(SQL_BM_BM.locate(QStringLiteral("BM"), {dept}) ? SQL_BM_BM[QStringLiteral("MZ")].asString()
                                                                                       : LookupName(QStringLiteral("BM_BM"), field.value()));
        departmentChanged();
        m_warehouses.lastChosen = {};
        AssignLineWarehouses(SQL_MX, m_warehouses.dept, m_warehouses.deptDefault.code, m_warehouses.deptDefault.name);
    };
}

void TFormQC_KCD::hookLineArithmetic()
{
    // RecomputeOpeningStockLine writes other fields of the same line, and their hooks would call
    // back into this one. Turning m_calc off stops that, and the totals are refreshed once at the
    // end instead of once per field.
    const auto recompute = [this](const QString &changed) {
        if (!m_calc)
            return;
        m_calc = false;
        RecomputeOpeningStockLine(changed, SQL_MX);
        m_calc = true;
        refreshTotals();
    };
    // A new price is handled as if the quantity had changed: both pass SL as the changed field.
    for (const char *field : {"SL", "DJ"})
        SQL_MX[QLatin1String(field)].info().onChange = [recompute](db::Field &) { recompute(QStringLiteral("SL")); };
    for (const char *field : {"JS", "SS"}) // by its own name: a server's column names come in lower case
        SQL_MX[QLatin1String(field)].info().onChange = [recompute, field](db::Field &) { recompute(QLatin1String(field)); };
    // These fields only feed the totals. A typed amount stays as typed, and nothing here works the
    // price back from it.
    for (const char *field : {"JE", "JCSL", "JRSL"})
        SQL_MX[QLatin1String(field)].info().onChange = [this](db::Field &) {
            if (m_calc)
                refreshTotals();
        };
}

// --- number box -------------------------------------------------------------------------------

void TFormQC_KCD::showDocumentNumber(const QString &number)
{
    m_numbers->show(number);
}

// Once the number is edited, the loaded document no longer belongs to it. Both datasets are closed
// first, so that ShowApprovalState sets the controls for a form without a document.
void TFormQC_KCD::Edit_IDChange()
{
    SQL_ZB.close();
    SQL_MX.close();
    m_idChanged = true;
    clearFooters();
    ShowApprovalState();
}

void TFormQC_KCD::openDocument(const QString &id)
{
    OpenKindTables(id);
}

void TFormQC_KCD::startNewDocument(const QString &)
{
    SQL_ZB[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    SQL_ZB[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    // Fires the BMBM hook, so the default warehouse is known before the first line is appended.
    SQL_ZB[QStringLiteral("BMBM")].setValue(CurrentOperatorDept);
    SQL_ZB.post();
    appendLine();
    ShowToday();
    refreshTotals();
    focusColumn(QStringLiteral("SPBM"));
}

// Calls departmentChanged directly and not through the BMBM hook, so the warehouses saved on the
// lines are kept and not assigned anew.
void TFormQC_KCD::showLoadedDocument()
{
    departmentChanged();
    refreshTotals();
}

// --- header -----------------------------------------------------------------------------------

void TFormQC_KCD::departmentChanged()
{
    // The list holds no sections, so the header's department is the stock's.
    m_stockDept = documentOpen() ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString();
    m_warehouses.dept = m_stockDept;
    // Without a department the default is left empty and DefaultWarehouse is not asked.
    m_warehouses.deptDefault = m_stockDept.isEmpty() ? WarehouseChoice{} : DefaultWarehouse(m_stockDept);
    // The flag is true when the department has no default warehouse, so the lines need one of
    // their own, or when the document is approved. ShowApprovalState repeats this rule; change
    // both together.
    ShowWarehouseColumns(*DBGridEh1, m_warehouses.deptDefault.code.isEmpty() || approved());
    showHeader();
}

bool TFormQC_KCD::requireDepartment()
{
    return HeaderFieldFilled(QStringLiteral("BMBM"), QStringLiteral("部门"), DBLookupComboboxEh_BM);
}

void TFormQC_KCD::showHeader()
{
    const bool open = documentOpen();
    // Gives empty text while no document is open, so the header is blanked without reading fields
    // of a closed dataset.
    const auto text = [&](const char *field) { return open ? SQL_ZB[QLatin1String(field)].asString() : QString(); };
    ShowMakerAndApprover();
    showCode(DBLookupComboboxEh_BM, text("BMBM"));
    // refreshTotals calls this after line changes too. Setting the same text again would reset the
    // cursor in the remark box, so it is skipped, and the blocker keeps a programmatic change from
    // being taken for typing.
    if (DBMemo_BZ->toPlainText() != text("BZ")) {
        const QSignalBlocker blocker(DBMemo_BZ);
        DBMemo_BZ->setPlainText(text("BZ"));
    }
}

void TFormQC_KCD::ShowApprovalState()
{
    const bool locked = ShowApprovalControls(btOK, {btNotOK});
    tbImport->setEnabled(ready());
    ShowWarehouseColumns(*DBGridEh1, m_warehouses.deptDefault.code.isEmpty() || locked);
}

// --- lines ------------------------------------------------------------------------------------

void TFormQC_KCD::appendLine()
{
    if (!ready())
        return;
    SQL_MX.append();
    SQL_MX[QStringLiteral("XH")].setValue(SQL_MX.recordCount());
    SQL_MX.post();
}

void TFormQC_KCD::focusColumn(const QString &field)
{
    DBGridEh1->setFocus();
    // Record numbers start at 1 and model rows at 0: record 3 is row 2.
    if (!SQL_MX.isEmpty())
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(SQL_MX.recNo() - 1, DBGridEh1->columnOf(field)));
}

// Finds the goods, then fills a line. Nothing found leads to an offer to add new goods; otherwise
// ChooseFoundGoods settles which match is meant, and takeTargetLine decides where it goes. SQL_SP
// is shared by all calls, so each way out after the search closes it.
void TFormQC_KCD::FillGoodsLine(const QString &text, GoodsEntry entry)
{
    if (!ready() || !requireDepartment())
        return;
    // A picked code or one found by an extra barcode is already a goods code and must match as
    // such. Typed or scanned text may also be a barcode or initials.
    const bool exact = entry == GoodsEntry::Picked || entry == GoodsEntry::ExtraBarcode;
    const bool opened = OpenGoodsMatches(SQL_SP, text, exact ? GoodsLookupMatch::Code : GoodsLookupMatch::CodeBarcodeOrInitials, true);
    if (opened && SQL_SP.isEmpty()) {
        // Closed before the question because the nested call below opens the same dataset again.
        SQL_SP.close();
        QStringList added;
        if (ui::AskYesNo(this, QStringLiteral("无符合条件的商品,您打算现在添加吗?"))) {
            // New goods come back by code, so they are entered as Picked. When several were added,
            // only the first goes to the line.
            if (ChooseProducts({AddNewProductsMarker, true}, added, this) && !added.isEmpty())
                FillGoodsLine(added.first(), GoodsEntry::Picked);
        } else if (entry == GoodsEntry::Typed) {
            StepBackOneField(this);
        }
        return;
    }
    if (!ChooseFoundGoods(SQL_SP, opened, this)) {
        if (entry == GoodsEntry::Typed)
            StepBackOneField(this);
        SQL_SP.close();
        return;
    }
    // False means the scan was counted on an existing line, which must not be overwritten with
    // quantity 1.
    if (takeTargetLine(SQL_SP[QStringLiteral("BM")].asString(), entry)) {
        // With the hooks off, the goods, the quantity of 1 and the warehouse are written without a
        // recompute on a half-filled line. The price is written last, after m_calc is on again, so
        // its hook works out the line once with all values in place.
        m_calc = false;
        PutOpeningLineGoods(SQL_MX, SQL_SP, false);
        SQL_MX[QStringLiteral("SL")].setValue(1);
        SQL_MX[QStringLiteral("SS")].setValue(1);
        const WarehouseChoice warehouse = m_warehouses.forGoods(SQL_SP[QStringLiteral("CCTJ")].asString());
        SQL_MX[QStringLiteral("CKBM")].setValue(warehouse.code);
        SQL_MX[QStringLiteral("CKMC")].setValue(warehouse.name);
        m_calc = true;
        SQL_MX[QStringLiteral("DJ")].setValue(SQL_SP[QStringLiteral("JJ")].value());
        SQL_MX.post();
    }
    SQL_SP.close();
    DBEdit_SPMC->setText(SQL_MX[QStringLiteral("SPMC")].asString());
    refreshTotals();
}

// Typed and picked goods overwrite the current line. Scanned goods never do when that line already
// has a code: they are added up or get a new line. On true the line is in edit state, and the
// caller has to post it.
bool TFormQC_KCD::takeTargetLine(const QString &code, GoodsEntry entry)
{
    const bool scanned = entry == GoodsEntry::Scanned || entry == GoodsEntry::ExtraBarcode;
    if (scanned && CheckBox_AddUp->isChecked()) {
        if (SQL_MX.locate(QStringLiteral("SPBM"), {code})) {
            SQL_MX.edit();
            // A line with quantity 4 becomes 5. m_calc is on here, so the SL hook brings the rest
            // of the line and the totals along.
            SQL_MX[QStringLiteral("SL")].setValue(SQL_MX[QStringLiteral("SL")].asFloat() + 1);
            SQL_MX.post();
            return false;
        }
        // Goes to the end so that an empty last line is used before another one is appended.
        SQL_MX.last();
    }
    if (SQL_MX.isEmpty() || (scanned && !SQL_MX[QStringLiteral("SPBM")].asString().isEmpty()))
        appendLine();
    // Needed after appendLine as well, since that posts the new line.
    SQL_MX.edit();
    return true;
}

void TFormQC_KCD::chooseGoods()
{
    if (!ready() || !requireDepartment())
        return;
    QStringList codes;
    if (!ChooseProducts({}, codes, this))
        return;
    for (int i = 0; i < codes.size(); ++i) {
        if (i > 0)
            appendLine();
        FillGoodsLine(codes[i], GoodsEntry::Picked);
    }
}

void TFormQC_KCD::Edit_CodebarKeyPress()
{
    RunCodebarEntry(Edit_Codebar, [this] { focusNextChild(); }, [this](const QString &text) {
        // SP_YPDM maps extra barcodes to goods codes. A hit continues with the code, and other
        // text is searched as it was scanned.
        const QString goods = FirstTextOf(FormDM->MainConnection, QStringLiteral("select SPBM from SP_YPDM where SPTM=?"), {text});
        if (goods.isEmpty())
            FillGoodsLine(text, GoodsEntry::Scanned);
        else
            FillGoodsLine(goods, GoodsEntry::ExtraBarcode);
    });
}

void TFormQC_KCD::chooseLineWarehouse()
{
    if (!ready() || SQL_MX.isEmpty())
        return;
    // RequireField returns true when the value is missing, so this branch sends the user to the
    // goods code first.
    if (RequireField(this, SQL_MX[QStringLiteral("SPBM")].asString(), QStringLiteral("商品编码"))) {
        focusColumn(QStringLiteral("SPBM"));
        return;
    }
    QString code, name;
    if (ChooseWarehouse(code, name, m_stockDept, this))
        setLineWarehouse(code, name);
}

void TFormQC_KCD::warehouseTyped(const QString &text)
{
    const QString code = text.trimmed();
    if (code.isEmpty() || !ready())
        return;
    if (RequireField(this, SQL_MX[QStringLiteral("SPBM")].asString(), QStringLiteral("商品编码"))) {
        focusColumn(QStringLiteral("SPBM"));
        return;
    }
    // Accepts the code only if it belongs to the stock's department and has QY_FLAG 'T'. Anything
    // else opens the picker, and cancelling that leaves the line's warehouse unchanged.
    const QString name = FirstTextOf(FormDM->MainConnection, QStringLiteral("select MC from BM_CK where BM=? and BMBM=? and QY_FLAG='T'"),
                                     {code, m_stockDept});
    if (name.isEmpty())
        chooseLineWarehouse();
    else
        setLineWarehouse(code, name);
}

void TFormQC_KCD::setLineWarehouse(const QString &code, const QString &name)
{
    SQL_MX.edit();
    // Code before name: the CKMC hook reads CKBM to remember the pair.
    SQL_MX[QStringLiteral("CKBM")].setValue(code);
    SQL_MX[QStringLiteral("CKMC")].setValue(name);
    SQL_MX.post();
}

void TFormQC_KCD::tbImportClick()
{
    if (!ready())
        return;
    const int before = SQL_MX.recordCount();
    // Off during the import and the completion, so the imported values don't set off a recompute
    // and a new total for each field. It must be turned on again on every path, or later typing
    // would no longer update amounts.
    m_calc = false;
    ExecAndFree(TFormImportData::CreateForGrid(this, OpeningStockCode, DBGridEh1));
    // The line count tells whether anything was imported; after a cancelled import there is
    // nothing to complete. A failed completion only warns, and the lines stay in the grid.
    if (SQL_MX.recordCount() != before) {
        const ui::WaitCursor wait;
        if (const Outcome completed = CompleteImportedOpeningLines(FormDM->MainConnection, SQL_MX, m_warehouses); !completed)
            ui::ShowMsg(this, completed.message(), ui::DefaultCaption, ui::IconWarning);
    }
    m_calc = true;
    refreshTotals();
}

void TFormQC_KCD::refreshTotals()
{
    // Header sums are written only while both datasets are open; the footers and the header
    // display are refreshed either way.
    if (documentOpen() && SQL_MX.isActive())
        PutOpeningStockTotals(SQL_ZB, SumOpeningStockLines(SQL_MX));
    ShowLineFooters(*DBGridEh1, SQL_MX, FooterFields, QuantityFooters);
    showHeader();
}

void TFormQC_KCD::clearFooters()
{
    for (const QString &field : FooterFields)
        DBGridEh1->datasetModel()->setFooter(field, db::FooterKind::Text, QString());
}

// --- save, delete, approval ------------------------------------------------------------------

bool TFormQC_KCD::SaveDocument(bool silent)
{
    if (!TakeHeaderDate())
        return false;
    // Posts pending header edits so that the checks below see them.
    SQL_ZB.post();
    if (!requireDepartment())
        return false;
    // Taken before storing, because m_isNew may no longer tell afterwards whether the number has
    // to be added to the list.
    const bool wasNew = m_isNew;
    const OpeningLinesFault fault = CheckOpeningStockLines(FormDM->MainConnection, SQL_ZB, SQL_MX, SQL_ZB[QStringLiteral("ID")].asString());
    if (!fault.message.isEmpty()) {
        ui::ShowMsg(this, fault.message, ui::DefaultCaption, ui::IconWarning);
        if (fault.line > 0)
            SQL_MX.setRecNo(fault.line);
        return false;
    }
    // Brings the header sums up to date with the lines just checked, before both are stored.
    refreshTotals();
    if (!StoreDocument([this] { return SaveOpeningStock(FormDM->MainConnection, SQL_ZB, SQL_MX, m_isNew); }, silent))
        return false;
    if (wasNew)
        m_numbers->add(SQL_ZB[QStringLiteral("ID")].asString());
    return true;
}

void TFormQC_KCD::tbDeleteClick()
{
    // Read before the deletion, after which the header may no longer hold this number.
    const QString id = documentOpen() ? SQL_ZB[QStringLiteral("ID")].asString() : QString();
    bool removed = false;
    DeleteAsked(approved(), [&](const QString &number) {
        const Outcome outcome = DeleteOpeningStock(FormDM->MainConnection, number);
        // Stays false when the user declines or the deletion fails, so the number then remains in
        // the list.
        removed = outcome.ok();
        return outcome;
    });
    if (removed)
        m_numbers->remove(id);
}

Outcome TFormQC_KCD::postDocument(bool approving)
{
    const Outcome posted = PostOpeningStock(FormDM->MainConnection, SQL_ZB[QStringLiteral("ID")].asString(), approving);
    if (posted)
        SQL_ZB.requery();
    return posted;
}

// --- hot keys and closing ------------------------------------------------------------------------

void TFormQC_KCD::RunHotKey(int action)
{
    (void)RunDocumentHotKey(action, btNotOK, GoodsPictureWindow, m_stockDept);
}

void TFormQC_KCD::closeEvent(QCloseEvent *event)
{
    // The setting is saved only when the close is accepted.
    if (AcceptClose(event))
        DefaultIni->writeBool(OpeningStockCode, QStringLiteral("AddUp"), CheckBox_AddUp->isChecked());
}
