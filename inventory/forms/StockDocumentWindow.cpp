/*
 * Gives stock document windows a common layout, goods entry and document handling, with the window
 * owning the datasets it works on. BuildStockLayout creates the controls and ConnectStockCommands
 * then wires them, so they must run in that order. Goods from a barcode or the picker reach the
 * derived window's FillLineGoods, which can use StartGoodsLine to prepare a line, add its prices
 * and close with FinishGoodsLine. FillPlaceLists keeps the stock department in m_stockDept, and
 * goods lookup, the default warehouse and posting all depend on it. SQL_ZB holds the header,
 * SQL_MX the lines and SQL_SP the goods row being copied.
 */
#include "inventory/forms/StockDocumentWindow.h"
#include "core/forms/FoundGoods.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Settings.h"
#include "core/Pickers.h"
#include "core/forms/DocumentControls.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include "core/GridLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace document_form;

// The DocumentFrame base is constructed before the dataset members, so at that point it may only
// bind the references to SQL_ZB and SQL_MX, not use the datasets.
StockDocumentWindow::StockDocumentWindow(QWidget *owner, const StockDocKind &kind, const QString &costColumns)
    : QWidget(owner), DocumentFrame(this, kind.code, kind.printTitle.isEmpty() ? kind.caption : kind.printTitle, SQL_ZB, SQL_MX), SQL_ZB(&FormDM->MainConnection),
      SQL_MX(&FormDM->MainConnection), SQL_KEY_HOT(&FormDM->MainConnection), SQL_SP(&FormDM->MainConnection), m_kind(kind),
      m_costColumns(costColumns)
{
    setObjectName(QStringLiteral("FormKC_") + kind.code);
    setWindowTitle(kind.caption);
}

StockDocumentWindow::~StockDocumentWindow()
{
    // Has to happen in this body: the dataset members are destroyed next, then DocumentFrame, and
    // only after that does QWidget delete the child controls. Detaching first keeps those controls
    // from reaching datasets that are gone.
    DetachControls();
}

// Calls the virtual scansBarcodes, so it must be called from the derived constructor or later for
// an override to count.
void StockDocumentWindow::BuildStockLayout(const std::function<QWidget *()> &header, const std::function<void()> &grid, bool handEntered)
{
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(BuildNumberBar());
    Edit_ID->setMinimumWidth(Edit_ID->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 18);
    for (QToolButton *button : {tbSave, tbADD, tbDelete, tbDC, tbPrint, tbExit})
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(header());
    lineStrip = new QHBoxLayout;
    // The moves act on SQL_MX directly, but plus calls the virtual appendLine, so a window that
    // overrides it also changes this button.
    std::vector<std::pair<const char *, std::function<void()>>> moves = {
        {"|<", [this] { SQL_MX.first(); }}, {"<", [this] { SQL_MX.prior(); }}, {">", [this] { SQL_MX.next(); }},
        {">|", [this] { SQL_MX.last(); }},
    };
    if (handEntered) {
        moves.emplace_back("+", [this] { appendLine(); });
        moves.emplace_back("-", [this] { RunHotKey(801); });
    }
    for (const auto &[caption, move] : moves) {
        QToolButton *button = ui::ToolButton("", QLatin1String(caption), this);
        connect(button, &QToolButton::clicked, this, move);
        lineStrip->addWidget(button);
    }
    if (handEntered) {
        tbSZBL = ui::ToolButton("tbSZBL", QStringLiteral("表栏[&B]"), this);
        lineStrip->addWidget(tbSZBL);
    }
    tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), this);
    lineStrip->addWidget(tbHotKey);
    lineStrip->addStretch();
    layout->addLayout(lineStrip);
    // The callback must create DBGridEh1, because the next line adds it to the layout. Its stretch
    // of 1 gives the grid the spare height.
    grid();
    layout->addWidget(DBGridEh1, 1);
    // If either condition fails, no barcode strip is made and CheckBox_AddUp stays null.
    if (handEntered && scansBarcodes())
        layout->addWidget(buildCodebar());
    layout->addWidget(buildFooter());
}

QWidget *StockDocumentWindow::buildCodebar()
{
    QWidget *codebar = BuildCodebarStrip(codebarRow, [this] { Edit_CodebarKeyPress(); });
    CheckBox_AddUp = new QCheckBox(QStringLiteral("相同商品自动累加"), codebar);
    CheckBox_AddUp->setObjectName(QStringLiteral("CheckBox_AddUp"));
    // Kinds that don't add up still get the box, hidden and unchecked, and the stored setting is
    // not read for them. For the others it is read under the kind's code, off when nothing is
    // stored, and closeEvent writes it back.
    CheckBox_AddUp->setVisible(m_kind.addUp);
    if (m_kind.addUp)
        CheckBox_AddUp->setChecked(DefaultIni->readBool(m_kind.code, QStringLiteral("AddUp"), false));
    codebarRow->addWidget(CheckBox_AddUp);
    return codebar;
}

QWidget *StockDocumentWindow::BuildPlaceBoxes(bool withWarehouse, bool wideLabels, QGridLayout *&grid, const QString &handlerLabel)
{
    auto *panel = new QWidget(this);
    grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // Created in their visual order, which the tab order follows.
    DBLookupComboboxEh_BM = comboBox(this, QStringLiteral("DBLookupComboboxEh_BM"), LockedTag);
    // Without a warehouse the pointer stays null, which the list filling, header display and
    // required field check all allow for.
    if (withWarehouse)
        DBLookupComboboxEh_CK = comboBox(this, QStringLiteral("DBLookupComboboxEh_CK"), LockedTag);
    DBLookupComboboxEh_JBR = comboBox(this, QStringLiteral("DBLookupComboboxEh_JBR"), LockedTag);
    int column = 0;
    // Label and box take consecutive columns, so the boxes stand in columns 1, 3 and 5 with a
    // warehouse, or 1 and 3 without. A window adding its own boxes to row 0 must start after them.
    const auto add = [&](const QString &wide, const QString &narrow, QWidget *box) {
        grid->addWidget(new QLabel(wideLabels ? wide : narrow, this), 0, column++);
        grid->addWidget(box, 0, column++);
    };
    add(QStringLiteral("部    门："), QStringLiteral("部  门："), DBLookupComboboxEh_BM);
    if (withWarehouse)
        add(QStringLiteral("仓    库："), QStringLiteral("仓  库："), DBLookupComboboxEh_CK);
    if (handlerLabel.isEmpty())
        add(QStringLiteral("经 办 人："), QStringLiteral("经办人："), DBLookupComboboxEh_JBR);
    else
        add(handlerLabel, handlerLabel, DBLookupComboboxEh_JBR);
    return panel;
}

// The order matters: BuildLineGrid comes before the columns are added to DBGridEh1, and
// FinishLineGrid comes last, when there are columns for the layout and the cost restriction to
// apply to.
void StockDocumentWindow::BuildStockGrid(std::span<const ColumnDesign> columns, const QStringList &buttonFields)
{
    BuildLineGrid(QStringLiteral("双击－显示商品图例（片） 、库存数量"));
    AddDesignedColumns(*DBGridEh1, SQL_MX, columns, buttonFields);
    (void)ApplyFieldFormats(SQL_MX);
    (void)ApplyFieldFormats(SQL_ZB);
    FinishLineGrid(m_costColumns);
}

void StockDocumentWindow::AddRemarkRow(QGridLayout *grid, int row)
{
    DBMemo_BZ = remarkBox(this);
    DBMemo_BZ->setToolTip(QStringLiteral("Ctrl+Enter 换行"));
    grid->addWidget(new QLabel(QStringLiteral("备注："), this), row, 0);
    // Spans columns 1 to 5, the width of the three label and box pairs in row 0.
    grid->addWidget(DBMemo_BZ, row, 1, 1, 5);
}

// Needs the finished layout, since it connects buttons, boxes and the grid that must already
// exist.
void StockDocumentWindow::ConnectStockCommands()
{
    ConnectNumberBar();
    // Export and print are handed a silent save as a callback, so the frame decides when to store
    // the document first.
    connect(tbDC, &QToolButton::clicked, this, [this] { ExportLines([this] { return SaveDocument(true); }); });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        // A price adjustment, a split and an assembly have no total amount.
        const bool total = documentOpen() && !m_kind.pricesOnly && SQL_ZB.fieldIndex(QStringLiteral("ZJE")) >= 0;
        PrintDocument([this] { return SaveDocument(true); }, total ? SQL_ZB[QStringLiteral("ZJE")].asFloat() : 0);
    });
    ConnectGridTools(tbSZBL, tbHotKey, SQL_KEY_HOT, m_costColumns);
    ConnectApprovalButtons();
    BindHeaderCombo(DBLookupComboboxEh_JBR, QStringLiteral("JBRBM"));
    BindRemarkBox();
    // A double-click runs hot key 403, so mouse and keyboard share one action.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { RunHotKey(403); });
}

// BuildApprovalFooter hands back the row it made through the reference. The stretch goes in after
// the kind's own panels, which keeps everything to the left.
QWidget *StockDocumentWindow::buildFooter()
{
    QHBoxLayout *row = nullptr;
    QWidget *panel = BuildApprovalFooter(row);
    btDYPZ = ui::PushButton("btDYPZ", QStringLiteral("调阅凭证(&L)"), panel);
    btDYPZ->setVisible(m_kind.vouchered);
    row->addWidget(btDYPZ);
    addFooterPanels(row);
    row->addStretch();
    return panel;
}

// Closes both datasets as soon as the number changes, so the old document can't be edited or saved
// under the new number. The totals and approval state are refreshed after the closing and so
// reflect that no document is open.
void StockDocumentWindow::Edit_IDChange()
{
    SQL_ZB.close();
    SQL_MX.close();
    m_idChanged = true;
    refreshTotals();
    ShowApprovalState();
}

void StockDocumentWindow::openDocument(const QString &id)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    // A failed header open skips the lines. The two error texts are joined, so whichever open
    // failed gets its message shown.
    if (!SQL_ZB.open(QStringLiteral("select * from ") + m_kind.headerTable() + QStringLiteral(" where ID=:ID"), params)
        || !SQL_MX.open(QStringLiteral("select * from ") + m_kind.lineTable() + QStringLiteral(" where ID=:ID order by XH"), params)) {
        ui::ShowMsg(this, SQL_ZB.lastError() + SQL_MX.lastError());
        return;
    }
    // Only a number that was given but has no stored row begins a new header; an empty one leaves
    // the window without a document.
    if (!id.isEmpty() && SQL_ZB.isEmpty())
        (void)AppendNewHeader(id);
}

// Expects the header row to be there already, as after AppendNewHeader, and posts it once all
// values are set.
void StockDocumentWindow::StartNewHeader(bool operatorPlace)
{
    SQL_ZB[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    SQL_ZB[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    if (operatorPlace) {
        SQL_ZB[QStringLiteral("BMBM")].setValue(CurrentOperatorDept);
        SQL_ZB[QStringLiteral("JBRBM")].setValue(CurrentOperatorCode);
    }
    SQL_ZB.post();
}

// Sets m_stockDept first because the warehouse list is filtered by it, whereas employees are
// filtered by the header's department. Without a document both are empty. warehouses is
// dereferenced whenever the warehouse box exists, so it must then be given.
void StockDocumentWindow::FillPlaceLists(db::Dataset &employees, db::Dataset *warehouses)
{
    const QString dept = documentOpen() ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString();
    m_stockDept = dept.isEmpty() ? QString() : StockDeptOf(dept);
    if (DBLookupComboboxEh_CK) {
        (void)FillWarehouseList(*warehouses, m_stockDept, false);
        fillCombo(DBLookupComboboxEh_CK, *warehouses);
    }
    (void)FillEmployeeList(employees, dept, false);
    fillCombo(DBLookupComboboxEh_JBR, employees);
    showHeader();
}

// Both hooks outlive this call. The callbacks are copied into them, but warehouses is held by
// reference and must last as long as the CKBM hook.
void StockDocumentWindow::HookPlaceFields(db::Dataset &departments, db::Dataset &warehouses,
                                          const std::function<void()> &departmentChanged,
                                          const std::function<void()> &warehouseChanged)
{
    HookDepartmentFields(departments, [this, departmentChanged] {
        // Must come first: departmentChanged is where the window can refresh m_stockDept through
        // FillPlaceLists, and the default warehouse is looked up from that value.
        departmentChanged();
        const WarehouseChoice only = SQL_ZB[QStringLiteral("BMBM")].isNull() ? WarehouseChoice{} : DefaultWarehouse(m_stockDept);
        // An empty code, from a null department or no single default, leaves the header's
        // warehouse as it is. The name is set along with the code, so it doesn't depend on the
        // warehouse list holding that code.
        if (!only.code.isEmpty()) {
            SQL_ZB[QStringLiteral("CKBM")].setValue(only.code);
            SQL_ZB[QStringLiteral("CKMC")].setValue(only.name);
        }
    });
    // Replaces an onChange already set on CKBM. A code not found in warehouses leaves CKMC
    // unchanged, and warehouseChanged still runs if given.
    SQL_ZB[QStringLiteral("CKBM")].info().onChange = [this, &warehouses, warehouseChanged](db::Field &field) {
        if (warehouses.locate(QStringLiteral("BM"), {field.asString()}))
            SQL_ZB[QStringLiteral("CKMC")].setValue(warehouses[QStringLiteral("MC")].asString());
        if (warehouseChanged)
            warehouseChanged();
    };
}

void StockDocumentWindow::showHeader()
{
    const bool open = documentOpen();
    const auto text = [&](const char *field) { return open ? SQL_ZB[QLatin1String(field)].asString() : QString(); };
    // A window without one of these edits has a null pointer here, and its field is then not read.
    for (auto [edit, field] : {std::pair{DBEdit_ZDR, "ZDR"}, std::pair{DBEdit_SHR, "SHR"}, std::pair{DBEdit_DWMC, "DWMC"}}) {
        if (edit)
            edit->setText(text(field));
    }
    ShowHeaderBoxes();
    if (DBLookupComboboxEh_CK)
        showCode(DBLookupComboboxEh_CK, text("CKBM"));
}

// The keys must equal the labels MissingHeaderField returns, as the box is found by exact text. A
// null box is allowed in the map.
bool StockDocumentWindow::HeaderComplete()
{
    return HeaderComplete({{QStringLiteral("往来单位"), DBEdit_DW},
                           {QStringLiteral("部门"), DBLookupComboboxEh_BM},
                           {QStringLiteral("仓库"), DBLookupComboboxEh_CK},
                           {QStringLiteral("经办人"), DBLookupComboboxEh_JBR}});
}

bool StockDocumentWindow::requireDeptAndWarehouse()
{
    // The second test runs only when the department is filled, so the user gets one message at a
    // time.
    return HeaderFieldFilled(QStringLiteral("BMBM"), QStringLiteral("部门"), DBLookupComboboxEh_BM)
        && HeaderFieldFilled(QStringLiteral("CKBM"), QStringLiteral("仓库"), DBLookupComboboxEh_CK);
}

bool StockDocumentWindow::StoreStockDocument(bool silent)
{
    return StoreDocument([this] { return SaveStockDocument(FormDM->MainConnection, m_kind, SQL_ZB, SQL_MX, m_isNew); }, silent);
}

bool StockDocumentWindow::HeaderComplete(const std::map<QString, QWidget *> &boxes)
{
    const QString missing = MissingHeaderField(m_kind, SQL_ZB);
    if (missing.isEmpty())
        return true;
    (void)RequireField(this, QString(), missing);
    // A label not in the map, or one whose box is null, still gives the message and returns false;
    // only the focus stays where it is.
    if (const auto box = boxes.find(missing); box != boxes.end() && box->second)
        box->second->setFocus();
    return false;
}

// Looks the goods up, then either adds one to an existing line or chooses a line and copies the
// goods onto it. On true, SQL_SP stays open for the caller's prices and the line is not yet
// posted; FinishGoodsLine does both closing steps.
bool StockDocumentWindow::StartGoodsLine(const QString &text, bool exact, bool fromBarcode, const QString &warehouse,
                                         const QString &priceField)
{
    (void)OpenStockDocGoods(m_kind, SQL_SP, text, exact, m_stockDept, warehouse);
    // The flag is true only for text typed into the grid, neither an exact code nor a scan.
    if (!TakeFoundGoods(this, SQL_SP, !exact && !fromBarcode, priceField))
        return false;
    const QString code = SQL_SP[QStringLiteral("BM")].asString();
    // The check box is reached only for a scan in a kind that adds up, so it may be null for other
    // kinds and for typed goods.
    const bool addUp = fromBarcode && m_kind.addUp && CheckBox_AddUp->isChecked();
    // locate also moves to the line it finds. Scanning goods already there with SL 3 makes it 4,
    // and false tells the caller that no prices are to be filled.
    if (addUp && SQL_MX.locate(QStringLiteral("SPBM"), {code})) {
        SQL_MX.edit();
        SQL_MX[QStringLiteral("SL")].setValue(SQL_MX[QStringLiteral("SL")].asFloat() + 1);
        SQL_MX.post();
        SQL_SP.close();
        return false;
    }
    // Scanned goods without a line of their own go to the end, so the test for a free line looks
    // at the last line and not at wherever the cursor stood.
    if (addUp)
        SQL_MX.last();
    // Comes down to two cases: there are no lines, or a scan meets a line that already has goods.
    // A scan on a blank line uses that line, and typed or picked goods replace those on the
    // current line.
    if ((SQL_MX.isEmpty() || !SQL_MX[QStringLiteral("SPBM")].asString().isEmpty()) && (fromBarcode || SQL_MX.isEmpty()))
        appendLine();
    // Switched off before the first field is set, so that setting SL to 1 does not start the
    // arithmetic while the prices are still missing.
    m_calc = false;
    SQL_MX.edit();
    // These fields have the same name in both tables. BM, TM and MC are copied one by one below
    // because the line calls them SPBM, SPTM and SPMC.
    for (const char *field : {"SX01", "SX02", "SX03", "SX04", "JLDW"})
        SQL_MX[QLatin1String(field)].setValue(SQL_SP[QLatin1String(field)].value());
    SQL_MX[QStringLiteral("SPBM")].setValue(code);
    if (SQL_MX.fieldIndex(QStringLiteral("SPTM")) >= 0) // the assembly's lines have no barcode
        SQL_MX[QStringLiteral("SPTM")].setValue(SQL_SP[QStringLiteral("TM")].value());
    SQL_MX[QStringLiteral("SPMC")].setValue(SQL_SP[QStringLiteral("MC")].value());
    SQL_MX[QStringLiteral("SL")].setValue(1);
    return true;
}

// Closes SQL_SP, so the caller must have taken its prices from there before. The totals are
// refreshed after the post and so include the new line.
void StockDocumentWindow::FinishGoodsLine()
{
    SQL_MX.post();
    SQL_SP.close();
    DBEdit_SPMC->setText(SQL_MX[QStringLiteral("SPMC")].asString());
    refreshTotals();
}

void StockDocumentWindow::FillChosenGoods(const QStringList &codes)
{
    for (int i = 0; i < codes.size(); ++i) {
        // Picked codes are not scans, so StartGoodsLine would reuse the current line for each of
        // them. Appending here gives three codes the current line and two new ones; an empty list
        // changes nothing.
        if (i > 0)
            appendLine();
        FillLineGoods(codes[i], true, false);
    }
}

// Does nothing unless ready() agrees. The line is posted while still without goods, and
// StartGoodsLine puts it back into edit to fill it.
void StockDocumentWindow::appendLine()
{
    if (!ready())
        return;
    SQL_MX.append();
    SQL_MX[QStringLiteral("XH")].setValue(SQL_MX.recordCount());
    SQL_MX.post();
}

void StockDocumentWindow::Edit_CodebarKeyPress()
{
    RunCodebarEntry(Edit_Codebar, [this] { focusNextChild(); }, [this](const QString &text) {
        // An extra barcode is first turned into its goods code and looked up as exact. Other text
        // is looked up as scanned, not exact. Both count as barcode entry, so adding up applies to
        // either.
        const QString goods = GoodsOfExtraBarcode(FormDM->MainConnection, text);
        FillLineGoods(goods.isEmpty() ? text : goods, !goods.isEmpty(), true);
    });
}

void StockDocumentWindow::tbDeleteClick()
{
    DeleteAsked(approved(), [this](const QString &id) { return DeleteStockDocument(FormDM->MainConnection, m_kind, id); });
}

bool StockDocumentWindow::linesReady(bool)
{
    // The silent flag is ignored here, so the same check applies to every save; a window that
    // needs a difference overrides this.
    return LinesAccepted(CheckStockLines(m_kind, SQL_ZB, SQL_MX));
}

bool StockDocumentWindow::reversalRefused()
{
    // Kinds without vouchers are never refused here and their PZH is not read.
    return m_kind.vouchered
        && WarnIf(this, !SQL_ZB[QStringLiteral("PZH")].asString().isEmpty(), QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"));
}

Outcome StockDocumentWindow::postDocument(bool approving)
{
    // Relies on m_stockDept matching the header's department, which holds only if FillPlaceLists
    // ran after the last change to it.
    return PostStockDocument(FormDM->MainConnection, m_kind, SQL_ZB, SQL_MX, m_stockDept, approving);
}

void StockDocumentWindow::closeEvent(QCloseEvent *event)
{
    // The setting is written only once the close is accepted, so a cancelled close stores nothing.
    // A kind with addUp needs the barcode strip, because the check box is read here without a null
    // test.
    if (AcceptClose(event) && m_kind.addUp)
        DefaultIni->writeBool(m_kind.code, QStringLiteral("AddUp"), CheckBox_AddUp->isChecked());
}
