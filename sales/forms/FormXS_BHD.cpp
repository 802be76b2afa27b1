/*
 * Edits replenishment requests in a document dialog, either blank, loaded by number or prefilled
 * from a sales order. The header is in SQL_ZB and the lines in SQL_MX; field hooks reprice a line
 * and refresh the totals as the user types. Goods reach a line through FillLineGoods, whether
 * typed, chosen from a list or scanned. Code that fills lines itself turns m_calc off so that the
 * hooks stay quiet, then refreshes the totals once. Saving checks header, lines and totals before
 * anything is stored.
 */
#include "sales/forms/FormXS_BHD.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/forms/DocumentControls.h"
#include "masterdata/ProductRules.h"
#include "platform/db/SqlText.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "sales/Replenishment.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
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

const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},     {"SPBM", "商品编码", true, true}, {"SPTM", "商品条码", true, false},
    {"SPMC", "商品名称", true, false}, {"SX01", "", true, false},       {"SX02", "", true, false},
    {"SX03", "", true, false},       {"SX04", "", false, false},       {"JLDW", "单位", true, false},
    {"SL", "数量", true, true},      {"DJ", "单价", true, true},       {"JE", "金额", true, true},
};

// The enabled goods the text names, by category and code: exact, the code; else barcode or code
// equal to it or initials containing it (its wildcards literal).
bool openRequestGoods(db::Dataset &goods, const QString &text, bool exact)
{
    // The brackets around the three alternatives matter: AND binds tighter than OR, so without
    // them the QY_FLAG test would apply to the initials alone and disabled goods would be found by
    // barcode or code.
    const QString condition = exact ? QStringLiteral("BM=:text")
                                    : QStringLiteral("(TM=:text or BM=:text or JP like :pattern") + db::likeEscapeSql()
            + QLatin1Char(')');
    return goods.open(QStringLiteral("select * from BM_SP where ") + condition + QStringLiteral(" and QY_FLAG='T' order by LB,BM"),
                      {{QStringLiteral("text"), text},
                       {QStringLiteral("pattern"), QString(QLatin1Char('%') + db::likeText(text, false) + QLatin1Char('%'))}});
}

} // namespace

// Builds the window from top to bottom, then connects controls and hooks, and shows a document
// last. By then the department list is filled and the stock department of a given sales order is
// known, both of which the new document relies on.
TFormXS_BHD::TFormXS_BHD(QWidget *owner, const QString &id, const QString &salesOrderId)
    : DocumentDialog(owner, RequestKind, QStringLiteral("销售补货单")), SQL_BM_BM(&FormDM->MainConnection),
      SQL_BM_YG(&FormDM->MainConnection), m_orderId(salesOrderId)
{
    setObjectName(QStringLiteral("FormXS_BHD"));
    openDocument(QString()); // the datasets get their fields before the grid is built
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(BuildNumberBar());
    layout->addWidget(buildHeader());
    auto *strip = new QHBoxLayout;
    tbSZBL = ui::ToolButton("tbSZBL", QStringLiteral("表栏[&B]"), this);
    tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), this);
    strip->addWidget(tbSZBL);
    strip->addWidget(tbHotKey);
    strip->addStretch();
    layout->addLayout(strip);
    buildGrid();
    layout->addWidget(DBGridEh1, 1);
    QHBoxLayout *codebarRow = nullptr;
    layout->addWidget(BuildCodebarStrip(codebarRow, [this] { codebarEntered(); }));
    QHBoxLayout *footer = nullptr;
    layout->addWidget(BuildApprovalFooter(footer));
    footer->addStretch();
    connectControls();
    hookFields();
    (void)FillDeptList(SQL_BM_BM, false, true, false);
    fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM);
    ShowToday();
    FinishFrame(SQL_KEY_HOT);
    resize(900, 560);
    // Must precede showDocumentNumber, since startNewDocument passes m_stockDept on when it fills
    // the lines from the order.
    if (!m_orderId.isEmpty())
        m_stockDept = StockDeptOf(OrderDepartment(FormDM->MainConnection, m_orderId));
    // A sales order without a request number gets the next free number at once. Otherwise the
    // given number is shown, and an empty one is passed on as it is.
    showDocumentNumber(id.isEmpty() && !m_orderId.isEmpty() ? NextDocNumber(RequestKind, {RequestHeaderTable}) : id);
}

QWidget *TFormXS_BHD::buildHeader()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    DBLookupComboboxEh_BM = comboBox(this, QStringLiteral("DBLookupComboboxEh_BM"), LockedTag);
    DBLookupComboboxEh_JBR = comboBox(this, QStringLiteral("DBLookupComboboxEh_JBR"), LockedTag);
    grid->addWidget(new QLabel(QStringLiteral("部    门："), this), 0, 0);
    grid->addWidget(DBLookupComboboxEh_BM, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("经 办 人："), this), 0, 2);
    grid->addWidget(DBLookupComboboxEh_JBR, 0, 3);
    DBMemo_BZ = remarkBox(this);
    grid->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 0);
    grid->addWidget(DBMemo_BZ, 1, 1, 1, 3);
    return panel;
}

void TFormXS_BHD::buildGrid()
{
    BuildLineGrid(QStringLiteral("双击－显示商品图例（片）"));
    AddDesignedColumns(*DBGridEh1, SQL_MX, Columns, {QStringLiteral("SPBM")});
    (void)ApplyFieldFormats(SQL_MX);
    (void)ApplyFieldFormats(SQL_ZB);
    FinishLineGrid(QString());
}

void TFormXS_BHD::connectControls()
{
    ConnectNumberBar();
    connect(tbDC, &QToolButton::clicked, this, [this] { ExportLines([this] { return SaveDocument(true); }); });
    // The total is read at the moment of printing; with no document open there is no amount to
    // read and 0 is passed.
    connect(tbPrint, &QToolButton::clicked, this,
            [this] { PrintDocument([this] { return SaveDocument(true); }, documentOpen() ? SQL_ZB[QStringLiteral("ZJE")].asFloat() : 0); });
    ConnectGridTools(tbSZBL, tbHotKey, SQL_KEY_HOT, QString());
    ConnectApprovalButtons();
    BindHeaderCombo(DBLookupComboboxEh_BM, QStringLiteral("BMBM"));
    BindHeaderCombo(DBLookupComboboxEh_JBR, QStringLiteral("JBRBM"));
    BindRemarkBox();
    // Goes through RunHotKey like the keys do, so the double click and the key share one action.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { RunHotKey(403); });
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this](int) { chooseGoods(); });
}

void TFormXS_BHD::hookFields()
{
    // A change of quantity or price reprices the line before the totals are taken, so that they
    // include the new amount. A pricing failure is shown, and the totals are refreshed all the
    // same.
    for (const char *field : {"SL", "DJ"})
        SQL_MX[QLatin1String(field)].info().onChange = [this](db::Field &) {
            if (!m_calc)
                return;
            if (const Outcome priced = PriceRequestLine(SQL_MX); !priced)
                ui::ShowMsg(this, priced.message(), ui::DefaultCaption, ui::IconWarning);
            refreshTotals();
        };
    // An amount typed directly goes into the totals; this hook leaves quantity and price alone.
    SQL_MX[QStringLiteral("JE")].info().onChange = [this](db::Field &) {
        if (m_calc)
            refreshTotals();
    };
    HookBcdSetText(SQL_MX, [](db::Field &field, const QString &text) { SetDecimalFieldText(field, text); });
    // The typed text is a search term, not yet a code: it may be a barcode, a code or part of the
    // initials. FillLineGoods puts the goods found on the line, and blank text starts no search.
    SQL_MX[QStringLiteral("SPBM")].info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty())
            FillLineGoods(text.trimmed(), false, false);
    };
    HookDepartmentFields(SQL_BM_BM, [this] { departmentChanged(); });
}

// --- number box -------------------------------------------------------------------------------

void TFormXS_BHD::startNewDocument(const QString &)
{
    SQL_ZB[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    SQL_ZB[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    SQL_ZB[QStringLiteral("ZY")].setValue(QString());
    SQL_ZB[QStringLiteral("BZ")].setValue(QString());
    // Remembered in a local because m_orderId is cleared further down.
    const bool fromOrder = !m_orderId.isEmpty();
    // A request made from an order belongs to the order's department; a blank one starts with the
    // operator's own.
    SQL_ZB[QStringLiteral("BMBM")].setValue(fromOrder ? OrderDepartment(FormDM->MainConnection, m_orderId) : CurrentOperatorDept);
    if (fromOrder)
        SQL_ZB[QStringLiteral("ID_XDD")].setValue(m_orderId);
    SQL_ZB[QStringLiteral("JBRBM")].setValue(CurrentOperatorCode);
    SQL_ZB.post();
    ShowToday();
    if (fromOrder) {
        // Keeps the hooks from repricing each line and recounting the totals while the order's
        // lines are written; refreshTotals below does it once.
        m_calc = false;
        const Outcome filled = FillRequestFromOrder(FormDM->MainConnection, SQL_MX, m_orderId, m_stockDept);
        m_calc = true;
        // The order is used up, even if filling failed: the next new document in this window
        // starts blank instead of copying the same order again.
        m_orderId.clear();
        if (!filled)
            ui::ShowMsg(this, filled.message(), ui::DefaultCaption, ui::IconWarning);
        refreshTotals();
        // The order supplies the lines, so the empty first line of a blank request is not added.
        return;
    }
    appendLine();
    refreshTotals();
    FocusGoodsColumn();
}

void TFormXS_BHD::showLoadedDocument()
{
    departmentChanged();
    refreshTotals();
}

void TFormXS_BHD::departmentChanged()
{
    const QString dept = documentOpen() ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString();
    // With no department chosen, the previous stock department stays in force instead of becoming
    // empty.
    if (!dept.isEmpty())
        m_stockDept = StockDeptOf(dept);
    (void)FillEmployeeList(SQL_BM_YG, dept, false);
    // The employees offered depend on the department, so the box is refilled after each change.
    fillCombo(DBLookupComboboxEh_JBR, SQL_BM_YG, true);
    showHeader();
}

void TFormXS_BHD::showHeader()
{
    ShowMakerAndApprover();
    ShowHeaderBoxes();
}

void TFormXS_BHD::refreshTotals()
{
    // The header totals can be computed just with a document open, whereas the footers and header
    // boxes below are refreshed in either case.
    if (documentOpen()) {
        if (const Outcome totals = RecalcRequestTotals(SQL_ZB, SQL_MX); !totals)
            ui::ShowMsg(this, totals.message(), ui::DefaultCaption, ui::IconWarning);
    }
    ShowLineFooters(*DBGridEh1, SQL_MX, {QStringLiteral("SL"), QStringLiteral("JE")}, {QStringLiteral("SL")});
    showHeader();
}

// --- lines ------------------------------------------------------------------------------------

void TFormXS_BHD::appendLine()
{
    if (!ready())
        return;
    SQL_MX.append();
    SQL_MX[QStringLiteral("XH")].setValue(SQL_MX.recordCount());
    SQL_MX.post();
}

// Looks the goods up and puts them on a line. Callers choose the mode by the two flags: both false
// for text typed into the grid, exact for a known code, fromBarcode for a scan. If nothing is
// found or the choice is cancelled, the lines stay as they were.
void TFormXS_BHD::FillLineGoods(const QString &text, bool exact, bool fromBarcode)
{
    if (!ready())
        return;
    const bool typedIntoGrid = !exact && !fromBarcode;
    const bool opened = openRequestGoods(SQL_SP, text, exact);
    if (!opened || SQL_SP.isEmpty()) {
        ui::ShowMsg(this, opened ? QStringLiteral("无符合条件的商品！") : SQL_SP.lastError(), ui::DefaultCaption, ui::IconWarning);
        // Typing in the grid has moved the cursor on, so it is put back for another try; the
        // picker and the barcode box have no such cell to return to.
        if (typedIntoGrid)
            StepBackOneField(this);
        return;
    }
    if (PickProductFromList(SQL_SP, QString(), this)) { // cancelled
        if (typedIntoGrid)
            StepBackOneField(this);
        return;
    }
    // A scan never overwrites goods already entered. On a blank request the first scan fills the
    // empty line and the second adds another, whereas typed text replaces the goods of the current
    // line.
    if (SQL_MX.isEmpty() || (fromBarcode && !SQL_MX[QStringLiteral("SPBM")].asString().isEmpty()))
        appendLine();
    // Several fields are set together here; with m_calc on, the hooks would price a line that is
    // only half filled.
    m_calc = false;
    PutGoodsOnRequestLine(SQL_MX, SQL_SP);
    m_calc = true;
    SQL_MX.post();
    // Closed after the copying, because PutGoodsOnRequestLine reads its values from SQL_SP.
    SQL_SP.close();
    DBEdit_SPMC->setText(SQL_MX[QStringLiteral("SPMC")].asString());
    refreshTotals();
}

void TFormXS_BHD::chooseGoods()
{
    if (!ready())
        return;
    QStringList codes;
    if (!ChooseProducts({}, codes, this))
        return;
    // The first code goes on the current line and each further one on a new line: three codes fill
    // the current line and append two.
    for (int i = 0; i < codes.size(); ++i) {
        if (i > 0)
            appendLine();
        FillLineGoods(codes[i], true, false);
    }
}

void TFormXS_BHD::codebarEntered()
{
    RunCodebarEntry(Edit_Codebar, [this] { focusNextChild(); }, [this](const QString &text) {
        // SP_YPDM can map a scanned code to a goods code, which is then looked up exactly. Without
        // a match the scanned text itself is searched, as a barcode, code or initials.
        const QString goods = FirstTextOf(FormDM->MainConnection, QStringLiteral("select SPBM from SP_YPDM where SPTM=?"), {text});
        FillLineGoods(goods.isEmpty() ? text : goods, !goods.isEmpty(), true);
    });
}

// --- save, delete, approval -------------------------------------------------------------------

bool TFormXS_BHD::SaveDocument(bool silent)
{
    // The date is taken over first; if it is not accepted, saving stops before the header is
    // posted.
    if (!TakeHeaderDate())
        return false;
    SQL_ZB.post();
    // The chain stops at the first check that fails, so StoreDocument runs after all the others
    // have passed. Recomputing the totals just before it keeps the stored header in step with the
    // lines.
    return HeaderFieldFilled(QStringLiteral("BMBM"), QStringLiteral("部门"), DBLookupComboboxEh_BM)
        && HeaderFieldFilled(QStringLiteral("JBRBM"), QStringLiteral("经办人"), DBLookupComboboxEh_JBR)
        && LinesAccepted(CheckRequestLines(SQL_ZB, SQL_MX)) && TotalsAccepted(RecalcRequestTotals(SQL_ZB, SQL_MX))
        && StoreDocument([this] { return SaveRequest(FormDM->MainConnection, SQL_ZB, SQL_MX, m_isNew); }, silent);
}

void TFormXS_BHD::tbDeleteClick()
{
    DeleteAsked(approved(), [](const QString &id) { return DeleteRequest(FormDM->MainConnection, id); });
    if (Edit_ID->text().trimmed().isEmpty()) // deleted: no request to reopen next time
        m_shownId.clear();
}

Outcome TFormXS_BHD::postDocument(bool approving)
{
    db::Connection &connection = FormDM->MainConnection;
    const QString id = SQL_ZB[QStringLiteral("ID")].asString();
    // The leading :: selects the global RunPosting function. The approval runs inside it, and on
    // failure the connection's last error becomes the outcome's message.
    if (!::RunPosting([&] { return PostRequestApproval(connection, id, approving); }, {&SQL_ZB}, connection))
        return Outcome::failure(connection.lastError());
    SQL_ZB.requery(); // the state as stored
    return {};
}

// --- hot keys ------------------------------------------------------------------------

void TFormXS_BHD::RunHotKey(int action)
{
    (void)RunDocumentHotKey(action, btNotOK, GoodsPictureWindow, m_stockDept);
}

// Runs the request window modally and returns the number it shows at the end; the optional always
// holds a value here.
std::optional<ReplenishmentShown> RunReplenishmentRequest(QWidget *parent, const ReplenishmentQuery &query)
{
    auto *window = new TFormXS_BHD(parent, query.requestId, query.salesOrderId);
    window->exec();
    // The number must be read before the window is deleted. The delete is explicit because a
    // window with a parent would otherwise stay alive until the parent is destroyed.
    const ReplenishmentShown shown{window->shownNumber()};
    delete window;
    return shown;
}
