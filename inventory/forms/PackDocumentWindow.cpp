/*
 * Carries the shared part of two stock documents whose header names one goods item and whose lines
 * follow from it. A kind's constructor calls setUp, which opens an empty document, builds header
 * and grid, then connects controls and field handlers. Typed or picked goods both pass through
 * GoodsTyped, which finds the item and leaves the header and lines to the kind's takeGoods.
 * Approval runs the kind's postPacked inside a posting and then rereads the header. The free
 * functions at the top hold split behaviour that does not depend on this class.
 */
#include "inventory/forms/PackDocumentWindow.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/Rounding.h"
#include "core/TextFormat.h"
#include "inventory/SplitAssembly.h"
#include "core/forms/FoundGoods.h"
#include "masterdata/ProductRules.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportExpression.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace document_form;

namespace {

const ColumnDesign SplitColumns[] = {
    {"XH", "序号", true, false},     {"SPBM", "商品编码", true, false}, {"SPMC", "商品名称", true, false},
    {"SX01", "", true, false},       {"SX02", "", true, false},         {"SX03", "", true, false},
    {"SX04", "", false, false},      {"JLDW", "单位", true, false},     {"SL", "数量", true, false},
    {"DJ", "单价", true, true},      {"JE", "金额", true, true},
};

} // namespace

std::span<const ColumnDesign> SplitLineColumns()
{
    return SplitColumns;
}

// Sums the quantity over the lines but takes the amount from the header, so the amount shown is
// the document's own figure and not a total of the lines. A closed or empty dataset counts as 0.
void ShowSplitFooters(grid::DataGrid &grid, db::Dataset &header, db::Dataset &lines)
{
    db::DatasetModel *model = grid.datasetModel();
    if (!model)
        return;
    double quantity = 0;
    const int field = lines.fieldIndex(QStringLiteral("SL"));
    for (int row = 0; lines.isActive() && row < lines.recordCount(); ++row)
        quantity += lines.numberAt(row, field);
    const double amount = header.isActive() && !header.isEmpty() ? header[QStringLiteral("JE")].asFloat() : 0;
    // rightJustified pads to 12 characters and does not cut longer text, so "3.00" gets eight
    // spaces in front and a large figure stays whole.
    model->setFooter(QStringLiteral("SL"), db::FooterKind::Text, FormatNumber(QtyDecimals, false, quantity).rightJustified(12));
    model->setFooter(QStringLiteral("JE"), db::FooterKind::Text, FormatNumber(2, false, amount).rightJustified(12));
}

// The handlers keep references to header, lines and calc, so all three must outlive the field
// handlers; refused and refresh are copied. Because calc is read at each change, the owner can
// switch the arithmetic off for a while without hooking the fields again.
void HookSplitLineFields(db::Dataset &header, db::Dataset &lines, const bool &calc,
                         const std::function<void(const Outcome &)> &refused, const std::function<void()> &refresh)
{
    HookBcdSetText(lines, [](db::Field &field, const QString &text) { SetDecimalFieldText(field, text); });
    lines[QStringLiteral("DJ")].info().onChange = [&header, &lines, &calc, refused, refresh](db::Field &field) {
        // With calc off the value is left as written and only the display is refreshed, which lets
        // code set prices without revaluing the line.
        if (calc)
            refused(ApplySplitLinePrice(header, lines, field.asFloat()));
        refresh();
    };
    lines[QStringLiteral("JE")].info().onChange = [&header, &lines, &calc, refresh](db::Field &) {
        if (calc)
            (void)BalanceSplitLines(header, lines);
        refresh();
    };
}

// The text passes two checks before anything is applied: it must be a valid decimal for the field,
// then a quantity the split rules accept. A refusal from the second check or from applying the
// quantity is shown the same way.
void SplitQuantityTyped(QWidget *window, db::Dataset &header, db::Dataset &lines, const QString &text, QWidget *box)
{
    double value = 0;
    if (BadDecimalTextValue(header[QStringLiteral("SL")], text, QStringLiteral("拆零数量"), value))
        return;
    const Result<double> quantity = SplitQuantityOf(value);
    ShowRefusal(window, quantity ? ApplySplitQuantity(header, lines, quantity.value()) : quantity.outcome(), box);
}

void ShowRefusal(QWidget *window, const Outcome &outcome, QWidget *focus)
{
    if (outcome)
        return;
    ui::ShowMsg(window, outcome.message(), ui::DefaultCaption, ui::IconWarning);
    if (focus)
        focus->setFocus();
}

// The design is copied into m_design, so the caller may pass a temporary. The window is not usable
// until setUp has run.
PackDocumentWindow::PackDocumentWindow(QWidget *owner, const StockDocKind &kind, const Design &design)
    : StockDocumentWindow(owner, kind, QStringLiteral("[DJ][JE]")), SQL_BM_BM(&FormDM->MainConnection),
      SQL_BM_CK(&FormDM->MainConnection), SQL_BM_YG(&FormDM->MainConnection), m_design(design)
{
}

// Kept apart from the constructor because it calls buildGrid, hookLineFields and other virtuals;
// during base construction these would not reach the kind's overrides.
void PackDocumentWindow::setUp()
{
    openDocument(QString()); // the datasets get their fields before the grid is built
    BuildStockLayout([this] { return buildHeader(); }, [this] { buildGrid(); }, m_design.handEntered);
    if (!tbSZBL) { // the lines come from the recipe alone, yet their columns are laid out as set
        tbSZBL = ui::ToolButton("tbSZBL", QStringLiteral("表栏[&B]"), this);
        lineStrip->insertWidget(lineStrip->indexOf(tbHotKey), tbSZBL);
    }
    tbDefine = ui::ToolButton(m_design.defineButton.toLatin1().constData(), QStringLiteral("定义[&C]"), this);
    // The new button is placed by the position of tbSZBL, so that button must exist by now, either
    // from the layout or from the branch above.
    lineStrip->insertWidget(lineStrip->indexOf(tbSZBL), tbDefine);
    connectControls();
    hookFields();
    (void)FillDeptList(SQL_BM_BM, false, true, false);
    fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM);
    ShowToday();
    // Answers the one print variable "SP"; other names, and a window without an open document,
    // give NoValue.
    windowPrintVariables = [this](const QString &name) -> QString {
        if (name != QLatin1String("SP") || !documentOpen())
            return report::NoValue;
        return m_design.printGoods(SQL_ZB, AttributeCaptions[0], AttributeCaptions[1]);
    };
    FinishFrame(SQL_KEY_HOT);
}

QWidget *PackDocumentWindow::buildHeader()
{
    QGridLayout *grid = nullptr;
    QWidget *panel = BuildPlaceBoxes(true, true, grid, m_design.handlerLabel);
    DBEdit_BM = box(this, QStringLiteral("DBEdit_BM"), false, LockedTag);
    btTS = pushButton(this, QStringLiteral("btTS"), QStringLiteral("…"));
    setTag(btTS, LockedTag);
    btTS->setMaximumWidth(btTS->fontMetrics().horizontalAdvance(QStringLiteral("……")));
    DBEdit_MC = box(this, QStringLiteral("DBEdit_MC"), true);
    DBEdit_SL = box(this, QStringLiteral("DBEdit_SL"), false, LockedTag);
    DBEdit_JLDW = box(this, QStringLiteral("DBEdit_JLDW"), true);
    auto *code = new QHBoxLayout;
    code->addWidget(DBEdit_BM);
    code->addWidget(btTS);
    grid->addWidget(new QLabel(m_design.goodsLabel, this), 1, 0);
    grid->addLayout(code, 1, 1);
    grid->addWidget(DBEdit_MC, 1, 2, 1, 2);
    grid->addWidget(new QLabel(m_design.quantityLabel, this), 1, 4);
    grid->addWidget(DBEdit_SL, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("单    位："), this), 2, 0);
    grid->addWidget(DBEdit_JLDW, 2, 1);
    // Each attribute takes two grid columns in row 2: index 0 puts its label in column 2 and its
    // box in 3, index 1 uses 4 and 5. The arrays have three places, so attributes must not exceed
    // 3.
    for (int i = 0; i < m_design.attributes; ++i) {
        const QString field = QStringLiteral("SX0%1").arg(i + 1);
        DBEdit_SX[i] = box(this, QStringLiteral("DBEdit_") + field, true);
        lbSX[i] = new QLabel(AttributeCaptions[i] + QStringLiteral("："), this);
        lbSX[i]->setObjectName(QStringLiteral("lb") + field);
        grid->addWidget(lbSX[i], 2, 2 + 2 * i);
        grid->addWidget(DBEdit_SX[i], 2, 3 + 2 * i);
    }
    // addHeaderBoxes starts at row 3 and returns the row for the remark; a kind that adds nothing
    // returns 3 itself.
    AddRemarkRow(grid, addHeaderBoxes(grid, 3));
    return panel;
}

void PackDocumentWindow::connectControls()
{
    ConnectStockCommands();
    BindHeaderCombo(DBLookupComboboxEh_BM, QStringLiteral("BMBM"));
    BindHeaderCombo(DBLookupComboboxEh_CK, QStringLiteral("CKBM"));
    connect(btTS, &QAbstractButton::clicked, this, &PackDocumentWindow::btTSClick);
    connect(tbDefine, &QToolButton::clicked, this, &PackDocumentWindow::tbDefineClick);
    // Clearing the code box starts no search, so the goods already in the header stay. Typed text
    // is matched loosely, unlike a picked code.
    BindTypedBox(DBEdit_BM, [this](const QString &text) {
        if (!text.isEmpty())
            GoodsTyped(text, false);
    });
    BindTypedBox(DBEdit_SL, [this](const QString &text) { quantityTyped(text); });
}

void PackDocumentWindow::hookFields()
{
    hookLineFields();
    HookPlaceFields(SQL_BM_BM, SQL_BM_CK, [this] { departmentChanged(); });
}

void PackDocumentWindow::departmentChanged()
{
    FillPlaceLists(SQL_BM_YG, &SQL_BM_CK);
}

// Clears the two text fields before the new header is started, then refills the lists that depend
// on the department and brings the totals up to date.
void PackDocumentWindow::startNewDocument(const QString &)
{
    SQL_ZB[QStringLiteral("ZY")].setValue(QString());
    SQL_ZB[QStringLiteral("BZ")].setValue(QString());
    StartNewHeader(true);
    ShowToday();
    departmentChanged();
    refreshTotals();
}

void PackDocumentWindow::showLoadedDocument()
{
    departmentChanged();
    refreshTotals();
}

// Without an open document the boxes are blanked. A null quantity also shows as blank, not as 0.
// Fifteen significant digits hide binary rounding, so a stored 0.1 + 0.2 reads 0.3.
void PackDocumentWindow::showHeader()
{
    StockDocumentWindow::showHeader();
    const bool open = documentOpen();
    const auto text = [&](const QString &field) { return open ? SQL_ZB[field].asString() : QString(); };
    DBEdit_BM->setText(text(QStringLiteral("SPBM")));
    DBEdit_MC->setText(text(QStringLiteral("SPMC")));
    DBEdit_JLDW->setText(text(QStringLiteral("JLDW")));
    for (int i = 0; i < m_design.attributes; ++i)
        DBEdit_SX[i]->setText(text(QStringLiteral("SX0%1").arg(i + 1)));
    // The quantity in its shortest decimal text, as typed.
    DBEdit_SL->setText(open && !SQL_ZB[QStringLiteral("SL")].isNull()
                           ? QString::number(SQL_ZB[QStringLiteral("SL")].asFloat(), 'g', 15)
                           : QString());
}

void PackDocumentWindow::ShowApprovalState()
{
    (void)ShowApprovalControls(btOK, {btNotOK, btDYPZ});
}

// A pending edit is cancelled first, and the field events stay off during the loop so that no
// handler recalculates from half-removed lines. The arithmetic is switched on at the end whatever
// it was before; a caller that needs it off must clear m_calc again.
void PackDocumentWindow::removeLines()
{
    m_calc = false;
    SQL_MX.setFieldEventsEnabled(false);
    if (SQL_MX.state() != db::DatasetState::Browse)
        SQL_MX.cancel();
    // Deletes from the end until last() finds no row, so an empty dataset skips the loop.
    while (SQL_MX.last())
        SQL_MX.remove();
    SQL_MX.setFieldEventsEnabled(true);
    m_calc = true;
}

// Three outcomes are kept apart: a database error is shown, no accepted match just returns the
// focus, and a match goes to takeGoods, whose refusal is shown. In all three the search dataset is
// closed and the totals are refreshed.
void PackDocumentWindow::GoodsTyped(const QString &text, bool exact)
{
    if (!ready() || text.isEmpty() || !requireDeptAndWarehouse())
        return;
    if (!openGoods(text, exact))
        refused(Outcome::failure(SQL_SP.lastError()), DBEdit_BM);
    else if (!TakeFoundGoods(this, SQL_SP, false))
        DBEdit_BM->setFocus();
    else
        refused(takeGoods(), DBEdit_BM);
    SQL_SP.close();
    refreshTotals();
}

// A picked code is looked up again as an exact code, so picking and typing share one path. Only
// the first code is used, and a cancelled picker changes nothing.
void PackDocumentWindow::btTSClick()
{
    if (!ready() || !requireDeptAndWarehouse())
        return;
    DBEdit_BM->setFocus();
    const QStringList codes = pickGoods();
    if (!codes.isEmpty())
        GoodsTyped(codes.first(), true);
}

void PackDocumentWindow::tbDefineClick()
{
    // Needs goods in the header but not an editable document, so the definition can also be opened
    // when ready() would refuse.
    if (!documentOpen() || SQL_ZB[QStringLiteral("SPBM")].asString().isEmpty())
        return;
    ShowGoodsWindow(m_design.definition, {SQL_ZB[QStringLiteral("SPBM")].asString(), SQL_ZB[QStringLiteral("SPMC")].asString()}, this);
}

// The kind's posting runs inside RunPosting on the main connection. When it fails, the message is
// taken from that connection and the header is not reread.
Outcome PackDocumentWindow::postDocument(bool approving)
{
    db::Connection &connection = FormDM->MainConnection;
    if (!::RunPosting([&] { return postPacked(connection, approving); }, {&SQL_ZB}, connection))
        return Outcome::failure(connection.lastError());
    SQL_ZB.requery(); // the state as stored
    return {};
}

void PackDocumentWindow::RunHotKey(int action)
{
    // These keys end here even when the document is not ready, so they do not fall through to the
    // general handling below.
    if (action == m_design.goodsKey || action == m_design.quantityKey) {
        if (ready())
            (action == m_design.goodsKey ? DBEdit_BM : DBEdit_SL)->setFocus();
        return;
    }
    if (action == 402) { // the header's goods, not a line's
        if (ready())
            btTSClick();
        return;
    }
    (void)RunDocumentHotKey(action, btNotOK, GoodsPictureWindow, m_stockDept);
}
