/*
 * Drives the assembly window: a product, its quantity and a fee in the header SQL_ZB, and the
 * components it is made from in the lines SQL_MX. The frame comes from PackDocumentWindow, which
 * this class supplies with captions, goods lookup, calculation and posting. Edits to quantity, fee
 * or a line go to the assembly rules, which work on both datasets, and the footers and header
 * boxes are then redrawn from them. The flag m_calc gates the recalculation started by the line
 * field hooks.
 */
#include "inventory/forms/FormKC_ZZD.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/TextFormat.h"
#include "masterdata/ProductRules.h"
#include "inventory/SplitAssembly.h"
#include "platform/db/DatasetModel.h"
#include "platform/grid/DataGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace document_form;

namespace {

const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},     {"SPBM", "商品编码", true, true}, {"SPMC", "商品名称", true, false},
    {"SX01", "", true, false},       {"SX02", "", true, false},       {"SX03", "", true, false},
    {"SX04", "", false, false},      {"JLDW", "单位", true, false},   {"SL", "数量", true, true},
    {"DJ", "单价", true, true},      {"JE", "金额", true, true},
};

// A null field gives an empty text, so a value not yet set looks different from a stored zero.
QString amountText(db::Dataset &header, const char *field, int decimals)
{
    const db::Field value = header[QLatin1String(field)];
    return value.isNull() ? QString() : FormatNumber(decimals, true, value.asFloat());
}

} // namespace

TFormKC_ZZD::TFormKC_ZZD(QWidget *owner)
    : PackDocumentWindow(owner, AssemblyKind(),
                         {QStringLiteral("组装商品："), QStringLiteral("组装数量："), QString(), QStringLiteral("tbZZ"), 3, true,
                          GoodsAssemblyWindow, &AssemblyPrintGoods, 211, 212})
{
    // setUp has to come first, because the loop below dereferences labels and boxes made in
    // addHeaderBoxes. It is called from this constructor since virtual calls reach this class's
    // overrides only after the base constructor has finished.
    setUp();
    // Hidden costs take away the header's unit price and amount. The fee box stays visible, as it
    // is an entry.
    for (QWidget *cost : std::initializer_list<QWidget *>{Label_DJ, Label_JE, DBEdit_DJ, DBEdit_JE})
        cost->setVisible(!CostHidden);
}

// Puts price, fee and amount as three label and box pairs in the six columns of one row and
// returns the next free row: given 2, it fills row 2 and returns 3.
int TFormKC_ZZD::addHeaderBoxes(QGridLayout *grid, int row)
{
    DBEdit_DJ = box(this, QStringLiteral("DBEdit_DJ"), true);
    DBEdit_FY = box(this, QStringLiteral("DBEdit_FY"), false, LockedTag);
    DBEdit_JE = box(this, QStringLiteral("DBEdit_JE"), true);
    Label_DJ = new QLabel(QStringLiteral("组装单价："), this);
    Label_JE = new QLabel(QStringLiteral("组装金额："), this);
    grid->addWidget(Label_DJ, row, 0);
    grid->addWidget(DBEdit_DJ, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("组装费用："), this), row, 2);
    grid->addWidget(DBEdit_FY, row, 3);
    grid->addWidget(Label_JE, row, 4);
    grid->addWidget(DBEdit_JE, row, 5);
    BindTypedBox(DBEdit_FY, [this](const QString &text) { feeTyped(text); });
    return row + 1;
}

void TFormKC_ZZD::buildGrid()
{
    BuildStockGrid(Columns, {QStringLiteral("SPBM")});
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this] { chooseGoods(); });
}

void TFormKC_ZZD::hookLineFields()
{
    HookBcdSetText(SQL_MX, [](db::Field &field, const QString &text) { SetDecimalFieldText(field, text); });
    // A changed quantity or price has the line valued again along with the totals. An amount
    // changed directly, hooked below, goes to AssemblyTotals alone, which leaves the typed amount
    // to stand.
    for (const char *field : {"SL", "DJ"})
        SQL_MX[QLatin1String(field)].info().onChange = [this](db::Field &) {
            if (m_calc)
                showTotals(ApplyAssemblyLineValue(SQL_ZB, SQL_MX));
        };
    SQL_MX[QStringLiteral("JE")].info().onChange = [this](db::Field &) {
        if (m_calc)
            showTotals(AssemblyTotals(SQL_ZB, SQL_MX));
    };
    // Typed text is searched for instead of stored, and blank text leaves the line as it is.
    SQL_MX[QStringLiteral("SPBM")].info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty())
            FillLineGoods(text.trimmed(), false, false);
    };
}

void TFormKC_ZZD::showTotals(const Result<double> &totals)
{
    // The number inside the result is not used; just its outcome is reported. The display is
    // redrawn from the datasets even after a refusal, so it shows what they really hold.
    refused(totals.outcome(), nullptr);
    refreshTotals();
}

void TFormKC_ZZD::refreshTotals()
{
    // The lines' amounts; the header shows the product's.
    ShowLineFooters(*DBGridEh1, SQL_MX, {QStringLiteral("JE")}, {});
    showHeader();
}

void TFormKC_ZZD::showHeader()
{
    // The base class fills its own boxes first, then the three added here are set. Without an open
    // document they are emptied, so no figures of the previous one remain.
    PackDocumentWindow::showHeader();
    const bool open = documentOpen();
    DBEdit_DJ->setText(open ? amountText(SQL_ZB, "DJ", PriceDecimals) : QString());
    DBEdit_FY->setText(open ? amountText(SQL_ZB, "FY", 2) : QString());
    DBEdit_JE->setText(open ? amountText(SQL_ZB, "JE", 2) : QString());
}

std::map<QString, QWidget *> TFormKC_ZZD::requiredBoxes() const
{
    return {{QStringLiteral("部门"), DBLookupComboboxEh_BM},
            {QStringLiteral("仓库"), DBLookupComboboxEh_CK},
            {QStringLiteral("经办人"), DBLookupComboboxEh_JBR},
            {QStringLiteral("组装商品"), DBEdit_BM}};
}

// --- the product, its quantity and fee ----------------------------------------------------------

QStringList TFormKC_ZZD::pickGoods()
{
    QStringList codes;
    // A cancelled picker may leave codes behind, so they are cleared; the caller then gets an
    // empty list.
    if (!ChooseProducts({{}, true}, codes, this))
        codes.clear();
    return codes;
}

bool TFormKC_ZZD::openGoods(const QString &text, bool exact)
{
    return OpenEnabledGoods(SQL_SP, text, exact);
}

Outcome TFormKC_ZZD::takeGoods()
{
    return TakeAssemblyProduct(FormDM->MainConnection, SQL_ZB, SQL_MX, SQL_SP, m_stockDept);
}

void TFormKC_ZZD::quantityTyped(const QString &text)
{
    // With no product there is nothing to scale. Redrawing the header puts the stored quantity
    // back over the typed text.
    if (!ready() || SQL_ZB[QStringLiteral("SPBM")].asString().isEmpty())
        return showHeader();
    double quantity = 0;
    // The quantity is applied only when the text is a usable number. Otherwise the refresh below
    // restores the old one in the box.
    if (!BadDecimalTextValue(SQL_ZB[QStringLiteral("SL")], text, QStringLiteral("组装数量"), quantity))
        refused(ApplyAssemblyQuantity(FormDM->MainConnection, SQL_ZB, SQL_MX, m_stockDept, quantity), DBEdit_SL);
    refreshTotals();
}

void TFormKC_ZZD::feeTyped(const QString &text)
{
    if (!ready())
        return showHeader();
    double fee = 0;
    // A rejected fee is overwritten by the stored one; a good fee is applied and the totals
    // follow.
    if (BadDecimalTextValue(SQL_ZB[QStringLiteral("FY")], text, QStringLiteral("组装费用"), fee))
        return showHeader();
    showTotals(ApplyAssemblyFee(SQL_ZB, SQL_MX, fee));
}

// --- components by hand -------------------------------------------------------------------------

void TFormKC_ZZD::FillLineGoods(const QString &text, bool exact, bool fromBarcode)
{
    // Department and warehouse are required up front because both the goods search and the entry
    // price below depend on them.
    if (!ready() || !requireDeptAndWarehouse())
        return;
    const QString warehouse = SQL_ZB[QStringLiteral("CKBM")].asString();
    if (!StartGoodsLine(text, exact, fromBarcode, warehouse, QString()))
        return;
    // The price needs the goods code now on the line and the JJ of the row found in SQL_SP, so it
    // can be asked for only after StartGoodsLine has succeeded.
    SQL_MX[QStringLiteral("DJ")].setValue(EntryUnitPrice(m_kind, FormDM->MainConnection, m_stockDept, warehouse,
                                                         SQL_MX[QStringLiteral("SPBM")].asString(), SQL_SP[QStringLiteral("JJ")].asFloat()));
    // Recalculation is turned on once the price is in place. The explicit call then values the new
    // line, so the result does not depend on whether the price hook fired.
    m_calc = true;
    showTotals(ApplyAssemblyLineValue(SQL_ZB, SQL_MX));
    FinishGoodsLine();
}

void TFormKC_ZZD::chooseGoods()
{
    if (!ready() || !requireDeptAndWarehouse())
        return;
    QStringList codes;
    // The picker is limited to the chosen department and warehouse, and cancelling it adds
    // nothing.
    if (ChooseStockProducts({m_stockDept, SQL_ZB[QStringLiteral("CKBM")].asString(), {}, m_kind.code, false}, codes, this))
        FillChosenGoods(codes);
}

// --- save, approval, keys ------------------------------------------------------------------------

bool TFormKC_ZZD::SaveDocument(bool silent)
{
    if (!TakeHeaderDate())
        return false;
    SQL_ZB.post();
    if (!headerComplete())
        return false;
    const Outcome checked = CheckAssemblyDocument(SQL_ZB, SQL_MX);
    // Comes before the outcome is looked at, so the operator sees the current totals next to a
    // refusal as well.
    refreshTotals();
    if (!checked) {
        // The box to focus is chosen by searching the message for the quantity caption. Rewording
        // that message in the assembly rules would lose the jump to the quantity box.
        refused(checked, checked.message().contains(QStringLiteral("组装数量")) ? DBEdit_SL : nullptr);
        return false;
    }
    return StoreStockDocument(silent);
}

bool TFormKC_ZZD::postPacked(db::Connection &connection, bool approving)
{
    // Posting uses the connection passed in, not the main one used elsewhere here, so it runs
    // within whatever the caller has begun on it.
    return PostAssembly(connection, SQL_ZB, SQL_MX, m_stockDept, approving);
}

void TFormKC_ZZD::RunHotKey(int action)
{
    // Action 213 goes to the fee box and ends here even when the document is locked, so the base
    // class does not see it.
    if (action == 213) {
        if (ready())
            DBEdit_FY->setFocus();
        return;
    }
    PackDocumentWindow::RunHotKey(action);
}
