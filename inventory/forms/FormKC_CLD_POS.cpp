/*
 * Splits the goods of the current sale line in a dialog and keeps the resulting goods codes for
 * the caller. The constructor takes code and department from the sale, builds the controls, starts
 * a new document and, given a code, runs ChoosePack(). That method replaces the lines by way of
 * SQL_SP, with m_calc off until it has finished. SaveDocument() checks and stores the split,
 * postDocument() posts it, and Posted() fills m_result and closes the dialog.
 */
#include "inventory/forms/FormKC_CLD_POS.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/Lookups.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FormHotKeyDef.h"
#include "inventory/SplitAssembly.h"
#include "inventory/forms/PackDocumentWindow.h"
#include "masterdata/ProductRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportExpression.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace document_form;

const QString CostColumns = QStringLiteral("[DJ][JE]");
// The counter's keys have a scope of their own; rights, template and layout are the kind's.
const QString HotKeyScope = QStringLiteral("CLD_POS");

} // namespace

TFormKC_CLD_POS::TFormKC_CLD_POS(QWidget *owner, db::Dataset &saleHeader, db::Dataset &saleLines)
    : DocumentDialog(owner, SplitKind().code, SplitKind().caption)
{
    setObjectName(QStringLiteral("FormKC_CLD_POS"));
    // Empty when the sale has no line; the dialog then opens without a source and waits for one to
    // be entered.
    const QString pack = saleLines.isActive() && !saleLines.isEmpty() ? saleLines[QStringLiteral("SPBM")].asString() : QString();
    // The split works in the department that StockDeptOf() returns for the sale's department. It
    // is set before a document is started, because startNewDocument() copies it and its name into
    // the header.
    m_stockDept = StockDeptOf(saleHeader[QStringLiteral("BMBM")].asString());
    m_stockDeptName = LookupName(QStringLiteral("BM_BM"), m_stockDept);
    openDocument(QString()); // the datasets get their fields before the grid is built
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(BuildNumberBar());
    layout->addWidget(buildHeader());
    buildGrid();
    layout->addWidget(DBGridEh1, 1);
    // Set by reference in BuildApprovalFooter(); the three tool buttons are added to it
    // afterwards.
    QHBoxLayout *footer = nullptr;
    layout->addWidget(BuildApprovalFooter(footer));
    tbCL = ui::ToolButton("tbCL", QStringLiteral("定义[&C]"), this);
    tbSZBL = ui::ToolButton("tbSZBL", QStringLiteral("表栏[&B]"), this);
    tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), this);
    for (QToolButton *button : {tbCL, tbSZBL, tbHotKey})
        footer->addWidget(button);
    footer->addStretch();
    connectControls();
    hookFields();
    ShowToday();
    // A print layout can ask for SP and receive the text SplitPrintGoods() makes from the header;
    // other names get NoValue.
    windowPrintVariables = [this](const QString &name) -> QString {
        if (name != QLatin1String("SP"))
            return report::NoValue;
        return SplitPrintGoods(SQL_ZB, AttributeCaptions[0], AttributeCaptions[1]);
    };
    FinishFrame(SQL_KEY_HOT);
    (void)LoadHotKeys(HotKeyScope, SQL_KEY_HOT);
    resize(760, 460);
    // Every opening starts a new split of the sale line's goods.
    showDocumentNumber(NextDocNumber(SplitKind().code, {SplitKind().headerTable()}));
    // The focus goes to btOK before the goods are chosen, so that a cancelled choice, which moves
    // it to DBEdit_BM, has the last word.
    if (!pack.isEmpty() && ready()) {
        btOK->setFocus();
        ChoosePack(pack, true);
    }
}

QWidget *TFormKC_CLD_POS::buildHeader()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // LockedTag goes on the source box, its button and the quantity box, the controls through
    // which the split is changed. The remaining boxes only show what showHeader() writes into
    // them.
    DBEdit_BM = box(this, QStringLiteral("DBEdit_BM"), false, LockedTag);
    btTS = pushButton(this, QStringLiteral("btTS"), QStringLiteral("…"));
    setTag(btTS, LockedTag);
    DBEdit_MC = box(this, QStringLiteral("DBEdit_MC"), true);
    DBEdit_SX01 = box(this, QStringLiteral("DBEdit_SX01"), true);
    DBEdit_SX02 = box(this, QStringLiteral("DBEdit_SX02"), true);
    DBEdit_JLDW = box(this, QStringLiteral("DBEdit_JLDW"), true);
    DBEdit_SL = box(this, QStringLiteral("DBEdit_SL"), false, LockedTag);
    lbSX01 = new QLabel(AttributeCaptions[0] + QStringLiteral("："), this);
    lbSX02 = new QLabel(AttributeCaptions[1] + QStringLiteral("："), this);
    auto *code = new QHBoxLayout;
    code->addWidget(DBEdit_BM);
    code->addWidget(btTS);
    grid->addWidget(new QLabel(QStringLiteral("拆零商品："), this), 0, 0);
    grid->addLayout(code, 0, 1);
    grid->addWidget(DBEdit_MC, 0, 2, 1, 3);
    grid->addWidget(lbSX01, 1, 0);
    grid->addWidget(DBEdit_SX01, 1, 1);
    grid->addWidget(lbSX02, 1, 2);
    grid->addWidget(DBEdit_SX02, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("单    位："), this), 2, 0);
    grid->addWidget(DBEdit_JLDW, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("拆零数量："), this), 2, 2);
    grid->addWidget(DBEdit_SL, 2, 3);
    return panel;
}

void TFormKC_CLD_POS::buildGrid()
{
    // The columns are laid over the fields of SQL_MX, so the constructor must have opened a
    // document before this runs.
    BuildLineGrid(QStringLiteral("双击－显示商品图例（片）"));
    AddDesignedColumns(*DBGridEh1, SQL_MX, SplitLineColumns(), {});
    (void)ApplyFieldFormats(SQL_MX);
    (void)ApplyFieldFormats(SQL_ZB);
    FinishLineGrid(CostColumns);
}

void TFormKC_CLD_POS::connectControls()
{
    ConnectNumberBar();
    connect(tbDC, &QToolButton::clicked, this, [this] { ExportLines([this] { return SaveDocument(true); }); });
    connect(tbPrint, &QToolButton::clicked, this, [this] { PrintDocument([this] { return SaveDocument(true); }, 0); });
    connect(tbSZBL, &QToolButton::clicked, this, [this] { ShowDisplayStyle(*DBGridEh1, SplitKind().code, CostColumns); });
    // The keys are loaded again once ShowHotKeyDef() returns, so that changes made there apply in
    // this dialog at once.
    connect(tbHotKey, &QToolButton::clicked, this, [this] {
        ShowHotKeyDef(this, HotKeyScope, &SQL_KEY_HOT);
        (void)LoadHotKeys(HotKeyScope, SQL_KEY_HOT);
    });
    ConnectApprovalButtons();
    connect(btTS, &QAbstractButton::clicked, this, &TFormKC_CLD_POS::btTSClick);
    connect(tbCL, &QToolButton::clicked, this, &TFormKC_CLD_POS::tbCLClick);
    // Clearing the box does not clear the split. Typed text is looked up with exact set to false,
    // while a code from the chooser or the sale line is looked up with true.
    BindTypedBox(DBEdit_BM, [this](const QString &text) {
        if (!text.isEmpty())
            ChoosePack(text, false);
    });
    BindTypedBox(DBEdit_SL, [this](const QString &text) { quantityTyped(text); });
    // Shows the piece on the current line; hot key 403 shows the source goods from the header
    // instead.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] {
        if (documentOpen() && !SQL_MX.isEmpty())
            ShowGoodsWindow(GoodsPictureWindow, {SQL_MX[QStringLiteral("SPBM")].asString(), SQL_MX[QStringLiteral("SPMC")].asString(),
                                                 QStringLiteral("%"), m_stockDept}, this);
    });
}

void TFormKC_CLD_POS::hookFields()
{
    // The rules for editing a piece are in HookSplitLineFields(); this window supplies only the
    // way to report a refusal and to redraw. No box is named for the focus, since the edit takes
    // place in the grid.
    HookSplitLineFields(SQL_ZB, SQL_MX, m_calc, [this](const Outcome &outcome) { refused(outcome, nullptr); },
                        [this] { refreshTotals(); });
}

// --- number box -------------------------------------------------------------------------------

void TFormKC_CLD_POS::startNewDocument(const QString &)
{
    // The number passed in is not used. Operator and department are the starting values, and the
    // header is posted before the totals are shown.
    SQL_ZB[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    SQL_ZB[QStringLiteral("BMBM")].setValue(m_stockDept);
    SQL_ZB[QStringLiteral("BMMC")].setValue(m_stockDeptName);
    SQL_ZB[QStringLiteral("JBRBM")].setValue(CurrentOperatorCode);
    SQL_ZB[QStringLiteral("JBRMC")].setValue(CurrentOperatorName);
    SQL_ZB[QStringLiteral("ZY")].setValue(QString());
    SQL_ZB[QStringLiteral("BZ")].setValue(QString());
    SQL_ZB[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    SQL_ZB.post();
    ShowToday();
    refreshTotals();
}

void TFormKC_CLD_POS::showHeader()
{
    const bool open = documentOpen();
    // With no document open, the fields are not read and each box is blanked.
    const auto text = [&](const char *field) { return open ? SQL_ZB[QLatin1String(field)].asString() : QString(); };
    const std::pair<QLineEdit *, const char *> boxes[] = {
        {DBEdit_BM, "SPBM"}, {DBEdit_MC, "SPMC"}, {DBEdit_SX01, "SX01"}, {DBEdit_SX02, "SX02"}, {DBEdit_JLDW, "JLDW"}};
    for (const auto &[edit, field] : boxes)
        edit->setText(text(field));
    ShowMakerAndApprover();
    // A missing quantity shows as blank, not as 0. Fifteen significant digits keep binary rounding
    // noise out of the box: 2.50 appears as 2.5, and a sum of 0.1 and 0.2 as 0.3.
    DBEdit_SL->setText(open && !SQL_ZB[QStringLiteral("SL")].isNull() ? QString::number(SQL_ZB[QStringLiteral("SL")].asFloat(), 'g', 15)
                                                                      : QString());
}

void TFormKC_CLD_POS::refreshTotals()
{
    ShowSplitFooters(*DBGridEh1, SQL_ZB, SQL_MX);
    showHeader();
}

void TFormKC_CLD_POS::refused(const Outcome &outcome, QWidget *focus)
{
    ShowRefusal(this, outcome, focus);
}

// --- the pack and its parts -------------------------------------------------------------------

void TFormKC_CLD_POS::ChoosePack(const QString &text, bool exact)
{
    if (!ready())
        return;
    // Recalculation is off while the lines are replaced, as header and lines do not match until
    // TakeSplitGoods() has finished. Field events are off only while the old lines are removed.
    m_calc = false;
    SQL_MX.setFieldEventsEnabled(false);
    // Deletes from the end until last() finds no line. This happens before the lookup, so a failed
    // or cancelled search leaves no old pieces behind.
    while (SQL_MX.last())
        SQL_MX.remove();
    SQL_MX.setFieldEventsEnabled(true);
    // Each exit from here on has to go through this, or m_calc would stay off and later edits
    // would no longer be recalculated.
    const auto done = [this] {
        m_calc = true;
        refreshTotals();
    };
    const bool opened = OpenSplitSourceGoods(SQL_SP, text, exact, m_stockDept);
    // Two cases share this branch: a query that failed reports the dataset's error, and one that
    // ran but found nothing reports that no goods match.
    if (!opened || SQL_SP.isEmpty()) {
        refused(Outcome::failure(opened ? QStringLiteral("无符合条件的商品！") : SQL_SP.lastError()), DBEdit_BM);
        return done();
    }
    if (PickProductFromList(SQL_SP, QString(), this)) { // cancelled
        DBEdit_BM->setFocus();
        return done();
    }
    const Outcome taken = TakeSplitGoods(FormDM->MainConnection, SQL_ZB, SQL_MX, SQL_SP, m_stockDept);
    // Closed only now, because TakeSplitGoods() reads the chosen goods from it.
    SQL_SP.close();
    refused(taken, DBEdit_BM);
    done();
}

void TFormKC_CLD_POS::btTSClick()
{
    if (!ready())
        return;
    DBEdit_BM->setFocus();
    QStringList codes;
    // A split has one source, so only the first chosen code is used. The warehouse is left empty,
    // as it is in ChoosePack().
    if (ChooseStockProducts({m_stockDept, {}, {}, {}, true}, codes, this) && !codes.isEmpty())
        ChoosePack(codes.first(), true);
}

void TFormKC_CLD_POS::quantityTyped(const QString &text)
{
    // Without a source there is nothing to split; showing the header again replaces the typed text
    // with the stored quantity.
    if (!ready() || SQL_ZB[QStringLiteral("SPBM")].asString().isEmpty())
        return showHeader();
    SplitQuantityTyped(this, SQL_ZB, SQL_MX, text, DBEdit_SL);
    refreshTotals(); // the header shown again, as it is
}

void TFormKC_CLD_POS::tbCLClick()
{
    if (!documentOpen() || SQL_ZB[QStringLiteral("SPBM")].asString().isEmpty())
        return;
    ShowGoodsWindow(GoodsSplitWindow, {SQL_ZB[QStringLiteral("SPBM")].asString(), SQL_ZB[QStringLiteral("SPMC")].asString()}, this);
}

// --- save, delete, approval -------------------------------------------------------------------

bool TFormKC_CLD_POS::SaveDocument(bool silent)
{
    if (!TakeHeaderDate())
        return false;
    // Posted first, so that the check and the store both see the header as last edited.
    SQL_ZB.post();
    const Outcome checked = CheckSplitDocument(SQL_ZB, SQL_MX);
    if (!checked) {
        // The wording of the message decides the focus: one that contains the quantity's caption
        // leads to DBEdit_SL, the rest lead to the source box.
        refused(checked, checked.message().contains(QStringLiteral("拆零数量")) ? DBEdit_SL : DBEdit_BM);
        return false;
    }
    return StoreDocument([this] { return SaveSplitDocument(FormDM->MainConnection, SQL_ZB, SQL_MX, m_isNew); }, silent);
}

void TFormKC_CLD_POS::tbDeleteClick()
{
    DeleteAsked(approved(), [](const QString &id) { return DeleteSplitDocument(FormDM->MainConnection, id); });
}

Outcome TFormKC_CLD_POS::postDocument(bool approving)
{
    db::Connection &connection = FormDM->MainConnection;
    // The flag tells PostSplit() the direction, so one path serves both. On failure the
    // connection's last error becomes the message, and the header is not read again.
    if (!::RunPosting([&] { return PostSplit(connection, SQL_ZB, SQL_MX, m_stockDept, approving); }, {&SQL_ZB}, connection))
        return Outcome::failure(connection.lastError());
    SQL_ZB.requery(); // the state as stored
    return {};
}

void TFormKC_CLD_POS::Posted(bool)
{
    // Holds the source code and the code of the first piece. first() moves to that line before it
    // is read, and without lines the second value stays empty. This must be set before accept()
    // ends the dialog, which happens after posting in either direction.
    m_result = {SQL_ZB[QStringLiteral("SPBM")].asString(), SQL_MX.first() ? SQL_MX[QStringLiteral("SPBM")].asString() : QString()};
    accept();
}

// --- hot keys ------------------------------------------------------------------------

void TFormKC_CLD_POS::RunHotKey(int action)
{
    // Answered before the shared keys are tried, so 403 shows the source goods here.
    if (action == 403) {
        if (documentOpen() && !SQL_ZB[QStringLiteral("SPBM")].asString().isEmpty())
            ShowGoodsWindow(GoodsPictureWindow, {SQL_ZB[QStringLiteral("SPBM")].asString(), SQL_ZB[QStringLiteral("SPMC")].asString(),
                                                 QStringLiteral("%"), m_stockDept}, this);
        return;
    }
    // Only an action that RunHeaderHotKey() does not handle reaches the switch below, where
    // unknown numbers are ignored.
    if (RunHeaderHotKey(action, btNotOK))
        return;
    switch (action) {
    case 201: DBEdit_BM->setFocus(); break;
    case 202: DBEdit_SL->setFocus(); break;
    case 402: btTSClick(); break;
    default: break;
    }
}
