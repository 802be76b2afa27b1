/*
 * Runs one entry window for several kinds of stock document, with the StockDocKind deciding which
 * header boxes, lookups and checks apply. setUp() opens an empty document, builds the controls,
 * connects them and then hooks the fields. Typed goods pass through FillLineGoods(), which sets
 * the unit price; the field handlers turn that into an amount and new totals, as long as m_calc is
 * on. SaveDocument() posts the header and stores the document only after its checks have passed.
 */
#include "inventory/forms/FormKC_BSD.h"

#include "masterdata/PartnerRules.h"

#include "core/BarcodeEntry.h"
#include "core/DataModule.h"
#include "core/DocumentDialogs.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FormHotKeyDef.h"
#include "masterdata/ProductRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportExpression.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace document_form;

const QString CostColumns = QStringLiteral("[DJ][JE]");

const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},     {"SPBM", "商品编码", true, true}, {"SPTM", "商品条码", true, false},
    {"SPMC", "商品名称", true, false}, {"SX01", "", true, false},       {"SX02", "", true, false},
    {"SX03", "", true, false},       {"SX04", "", false, false},       {"JLDW", "单位", true, false},
    {"SL", "数量", true, true},      {"DJ", "单价", true, true},       {"JE", "金额", true, true},
    {"BSYY", "报损原因", true, true},
};

} // namespace

// While this constructor runs, virtual calls resolve to this class, because a derived object does
// not exist yet. A subclass that overrides buildGrid(), addHeaderOptions() or hookLineFields()
// must therefore use the DeferSetUp constructor and call setUp() itself.
TFormKC_BSD::TFormKC_BSD(QWidget *owner, const StockDocKind &kind) : TFormKC_BSD(owner, kind, DeferSetUp{})
{
    setUp();
}

TFormKC_BSD::TFormKC_BSD(QWidget *owner, const StockDocKind &kind, DeferSetUp)
    : StockDocumentWindow(owner, kind, CostColumns), SQL_BM_BM(&FormDM->MainConnection), SQL_BM_CK(&FormDM->MainConnection),
      SQL_BM_YG(&FormDM->MainConnection), SQL_BM_WLDW(&FormDM->MainConnection)
{
}

void TFormKC_BSD::setUp()
{
    openDocument(QString()); // the datasets get their fields before the grid is built
    BuildStockLayout([this] { return buildHeader(); }, [this] { buildGrid(); });
    // Needs the widgets built just above, while hookFields() needs the fields that opening the
    // document created.
    connectControls();
    hookFields();
    (void)FillDeptList(SQL_BM_BM, false, true, false);
    // Takes its entries from the dataset filled one line earlier, so the two steps cannot be
    // swapped.
    fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM);
    ShowToday();
    // Lets a print layout ask for LX and receive the text of the chosen type: with the second
    // button checked, typeIndex() is 1 and the second entry of typeTexts is returned. Other names
    // get NoValue.
    if (m_kind.lendBorrow)
        windowPrintVariables = [this](const QString &name) {
            return name == QLatin1String("LX") ? m_kind.typeTexts.value(typeIndex()) : report::NoValue;
        };
    FinishFrame(SQL_KEY_HOT);
}

QWidget *TFormKC_BSD::buildHeader()
{
    // Set by reference in BuildPlaceBoxes(), so that call has to come before anything is added to
    // the grid.
    QGridLayout *grid = nullptr;
    QWidget *panel = BuildPlaceBoxes(true, m_kind.lendBorrow, grid); // ORD/OCD label their boxes with wider spacing
    if (m_kind.lendBorrow) {
        QWidget *partner = BuildPartnerBox(this);
        DBEdit_DW->setMaxLength(15);
        grid->addWidget(new QLabel(QStringLiteral("往来单位："), this), 1, 0);
        grid->addWidget(partner, 1, 1, 1, 3);
        RadioGroup1 = new QGroupBox(m_kind.typeCaption, this);
        RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
        auto *types = new QHBoxLayout(RadioGroup1);
        // typeTexts must hold at least two entries, since at() does not allow an index past the
        // end. A button's position is also the number that typeIndex() returns and that LX stores.
        for (int i = 0; i < 2; ++i) {
            RadioType[i] = new QRadioButton(m_kind.typeTexts.at(i), RadioGroup1);
            types->addWidget(RadioType[i]);
        }
        RadioType[0]->setChecked(true);
        grid->addWidget(RadioGroup1, 1, 4, 1, 2);
    } else {
        // Row 1 is free for these kinds because they have no partner or type boxes; a subclass can
        // place its own controls there.
        addHeaderOptions(grid, 1);
    }
    AddRemarkRow(grid, 2);
    return panel;
}

void TFormKC_BSD::buildGrid()
{
    BuildStockGrid(Columns, {QStringLiteral("SPBM"), QStringLiteral("BSYY")}); // BSYY is the loss report's
}

void TFormKC_BSD::connectControls()
{
    ConnectStockCommands();
    // buildHeader() adds the partner box under this same condition, so the two tests must stay in
    // step.
    if (m_kind.lendBorrow) {
        connect(btTS, &QAbstractButton::clicked, this, &TFormKC_BSD::btTSClick);
        BindTypedBox(DBEdit_DW, [this](const QString &text) { PartnerTyped(text); });
    }
    BindHeaderCombo(DBLookupComboboxEh_BM, QStringLiteral("BMBM"));
    BindHeaderCombo(DBLookupComboboxEh_CK, QStringLiteral("CKBM"));
    // A button in a column other than SPBM is taken to be the loss reason, which fits the two
    // names buildGrid() passes. A further button column would need its own branch here.
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        if (DBGridEh1->fieldName(column) == QLatin1String("SPBM"))
            chooseGoods();
        else
            chooseReason();
    });
}

// The handlers form a chain: a new SL or DJ writes JE, and the change of JE refreshes the totals.
// A quantity of 3 at 2.5 hands 7.5 to RoundMoney(). An amount typed directly only refreshes the
// totals and leaves quantity and price as they are. With m_calc off, neither step runs.
void TFormKC_BSD::hookLineFields()
{
    for (const char *field : {"SL", "DJ"})
        SQL_MX[QLatin1String(field)].info().onChange = [this](db::Field &) {
            if (!m_calc)
                return;
            SQL_MX[QStringLiteral("JE")].setValue(
                RoundMoney(QStringLiteral("金额"), SQL_MX[QStringLiteral("SL")].asFloat() * SQL_MX[QStringLiteral("DJ")].asFloat()));
        };
    SQL_MX[QStringLiteral("JE")].info().onChange = [this](db::Field &) {
        if (m_calc)
            refreshTotals();
    };
}

void TFormKC_BSD::hookFields()
{
    hookLineFields();
    HookBcdSetText(SQL_MX, [](db::Field &field, const QString &text) { SetDecimalFieldText(field, text); });
    // The typed text is a search text, not yet a goods code, so it goes to FillLineGoods() instead
    // of straight into the field. Blank input is dropped and the line stays as it was.
    SQL_MX[QStringLiteral("SPBM")].info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty())
            FillLineGoods(text.trimmed(), false, false);
    };
    // ReasonTyped() decides what is stored, and the change handler remembers it for appendLine().
    // Clearing the reason clears the memory too, so the next line then starts without one.
    if (lossReport()) {
        SQL_MX[QStringLiteral("BSYY")].info().onSetText = [this](db::Field &, const QString &text) { ReasonTyped(text.trimmed()); };
        SQL_MX[QStringLiteral("BSYY")].info().onChange = [this](db::Field &field) { m_lastReason = field.asString(); };
    }
    HookPlaceFields(SQL_BM_BM, SQL_BM_CK, [this] { departmentChanged(); }, [this] { warehouseChanged(); });
}

// --- number box -------------------------------------------------------------------------------

void TFormKC_BSD::showLoadedDocument()
{
    // Only "0" selects the first button; another value, an empty one included, selects the second.
    if (m_kind.lendBorrow)
        RadioType[SQL_ZB[QStringLiteral("LX")].asString() == QLatin1String("0") ? 0 : 1]->setChecked(true);
    departmentChanged();
    refreshTotals();
}

void TFormKC_BSD::startNewDocument(const QString &)
{
    // The buttons are not reset for a new document, so it takes over the type that is showing now.
    if (m_kind.lendBorrow)
        SQL_ZB[QStringLiteral("LX")].setValue(QString::number(typeIndex()));
    StartNewHeader(!m_kind.lendBorrow);
    if (!m_kind.countSheet) // a count sheet starts empty, its lines generated
        appendLine();
    ShowToday();
    departmentChanged();
    refreshTotals();
    // What follows puts the cursor on the goods cell of the first row, and a count sheet has no
    // such row yet.
    if (m_kind.countSheet)
        return;
    DBGridEh1->setFocus();
    DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(0, DBGridEh1->columnOf(QStringLiteral("SPBM"))));
}

int TFormKC_BSD::typeIndex() const
{
    // The buttons exist only for the lend/borrow kinds; the null test makes the other kinds return
    // 0.
    return RadioType[1] && RadioType[1]->isChecked() ? 1 : 0;
}

// --- header -----------------------------------------------------------------------------------

void TFormKC_BSD::departmentChanged()
{
    // Runs after a load, for a new document and from the department hook, so both lists are
    // refilled wherever the department may have changed.
    FillPlaceLists(SQL_BM_YG, &SQL_BM_CK);
}

void TFormKC_BSD::PartnerTyped(const QString &text)
{
    if (!ready())
        return;
    (void)OpenTypedPartners(SQL_BM_WLDW, text, PartnerTextMatch::CodeOrInitials, true);
    if (SQL_BM_WLDW.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("无符合条件的往来单位！"), ui::DefaultCaption, ui::IconWarning);
        DBEdit_DW->setFocus();
    } else if (PickPartnerFromList(SQL_BM_WLDW, this)) {
        DBEdit_DW->setFocus();
    }
    // Also runs after a search without a match: the empty dataset then blanks the partner's code
    // and name, and department and employee fall back to the operator's.
    applyPartner();
}

void TFormKC_BSD::btTSClick()
{
    // Leaving the chooser without a code keeps the header as it is. A chosen code is opened in
    // SQL_BM_WLDW first, because applyPartner() reads its values from there.
    const std::optional<QString> code = ChoosePartnerFor(DBEdit_DW);
    if (!code)
        return;
    (void)SQL_BM_WLDW.open(QStringLiteral("select * from BM_WLDW where BM=:code"), {{QStringLiteral("code"), *code}});
    applyPartner();
}

// The partner row SQL_BM_WLDW stands on (none when empty) onto the header, with its liaison
// department and employee, else the operator's.
void TFormKC_BSD::applyPartner()
{
    const bool found = SQL_BM_WLDW.isActive() && !SQL_BM_WLDW.isEmpty();
    const auto value = [&](const char *field) { return found ? SQL_BM_WLDW[QLatin1String(field)].asString() : QString(); };
    SQL_ZB.edit();
    SQL_ZB[QStringLiteral("DWBM")].setValue(value("BM"));
    SQL_ZB[QStringLiteral("DWMC")].setValue(value("MC"));
    const QString dept = value("LLBM"), employee = value("LLR");
    // Department and employee fall back separately, so a partner with only LLBM filled keeps its
    // own department and gets the operator as employee.
    SQL_ZB[QStringLiteral("BMBM")].setValue(dept.isEmpty() ? CurrentOperatorDept : dept);
    SQL_ZB[QStringLiteral("JBRBM")].setValue(employee.isEmpty() ? CurrentOperatorCode : employee);
    // Closed only after the values have been read; an inactive dataset counts as no partner in the
    // test at the top.
    SQL_BM_WLDW.close();
    showHeader();
}

// --- lines ------------------------------------------------------------------------------------

void TFormKC_BSD::appendLine()
{
    // The base class creates the line first, since the remembered reason is written into the line
    // the dataset then stands on.
    StockDocumentWindow::appendLine();
    if (!ready() || !lossReport() || m_lastReason.isEmpty())
        return;
    SQL_MX.edit();
    SQL_MX[QStringLiteral("BSYY")].setValue(m_lastReason);
    SQL_MX.post();
}

void TFormKC_BSD::FillLineGoods(const QString &text, bool exact, bool fromBarcode)
{
    // The other receipt looks typed goods up without a department or warehouse.
    const bool needsPlace = m_kind.code != QLatin1String("ORD");
    if (!ready() || (needsPlace && !requireDeptAndWarehouse()))
        return;
    const QString warehouse = SQL_ZB[QStringLiteral("CKBM")].asString();
    if (!StartGoodsLine(text, exact, fromBarcode, warehouse, QString()))
        return;
    // Must be on before the price is set, otherwise the DJ handler returns early and the amount
    // does not follow the new price.
    m_calc = true;
    // The goods code is read back from the line, because the text passed in may have been only a
    // search text.
    SQL_MX[QStringLiteral("DJ")].setValue(EntryUnitPrice(m_kind, FormDM->MainConnection, m_stockDept, warehouse,
                                                         SQL_MX[QStringLiteral("SPBM")].asString(), SQL_SP[QStringLiteral("JJ")].asFloat()));
    FinishGoodsLine();
}

void TFormKC_BSD::chooseGoods()
{
    // Department and warehouse are required here for every kind, also for ORD, which
    // FillLineGoods() lets through without them.
    if (!ready() || !requireDeptAndWarehouse())
        return;
    QStringList codes;
    // Stock-bound kinds choose within the header's department and warehouse; for the others no
    // restriction is passed.
    const bool chosen = m_kind.stockBound
        ? ChooseStockProducts({m_stockDept, SQL_ZB[QStringLiteral("CKBM")].asString(), {}, m_kind.code, false}, codes, this)
        : ChooseProducts({}, codes, this);
    if (!chosen)
        return;
    FillChosenGoods(codes);
}

void TFormKC_BSD::ReasonTyped(const QString &text)
{
    if (!ready() || SQL_MX.isEmpty())
        return;
    QStringList names;
    // Empty text, a failed lookup and an empty result all end the same way, so a free reason can
    // be entered and an existing one cleared.
    if (text.isEmpty() || !MatchLossReasons(FormDM->MainConnection, text, names) || names.isEmpty()) {
        SQL_MX[QStringLiteral("BSYY")].setValue(text); // no match: as typed
        return;
    }
    if (names.size() == 1) {
        SQL_MX[QStringLiteral("BSYY")].setValue(names.first());
        return;
    }
    // Several matches are left to the user, with the typed text passed to the chooser. Cancelling
    // writes nothing.
    QString code, name;
    if (ChooseCode(code, name, {QStringLiteral("报损原因"), text, QStringLiteral("BM_BSYY")}, this))
        SQL_MX[QStringLiteral("BSYY")].setValue(name);
}

void TFormKC_BSD::chooseReason()
{
    if (!ready() || SQL_MX.isEmpty())
        return;
    QString code, name;
    if (!ChooseCode(code, name, {QStringLiteral("报损原因"), {}, QStringLiteral("BM_BSYY")}, this))
        return;
    // This starts from a button and not from typing in the cell, so the line is put into edit
    // state and posted here.
    SQL_MX.edit();
    SQL_MX[QStringLiteral("BSYY")].setValue(name);
    SQL_MX.post();
}

void TFormKC_BSD::refreshTotals()
{
    // A failed recalculation is reported but does not stop the method: footers and header are
    // still redrawn, as they are when no document is open.
    if (documentOpen()) {
        if (const Outcome totals = RecalcStockTotals(m_kind, SQL_ZB, SQL_MX); !totals)
            ui::ShowMsg(this, totals.message(), ui::DefaultCaption, ui::IconWarning);
    }
    ShowLineFooters(*DBGridEh1, SQL_MX, {QStringLiteral("SL"), QStringLiteral("JE")}, {QStringLiteral("SL")},
                    m_kind.countSheet ? QStringLiteral("FLAG") : QString());
    showHeader();
}

void TFormKC_BSD::ShowApprovalState()
{
    const bool locked = ShowApprovalControls(btOK, {btNotOK, btDYPZ});
    // The group is null for kinds without a type choice; where it exists, it follows the same lock
    // as the rest of the document.
    if (RadioGroup1)
        RadioGroup1->setEnabled(!locked);
}

// --- save, delete, approval ------------------------------------------------------------------

bool TFormKC_BSD::SaveDocument(bool silent)
{
    if (!TakeHeaderDate())
        return false;
    // Clicking a type button does not change the field, so the choice has to be copied before the
    // header is posted.
    if (m_kind.lendBorrow)
        SQL_ZB[QStringLiteral("LX")].setValue(QString::number(typeIndex()));
    SQL_ZB.post();
    // The steps run from left to right and stop at the first refusal. Totals are recalculated
    // after the lines have been accepted, and nothing is stored unless all the earlier steps
    // succeed.
    return HeaderComplete() && linesReady(silent) && TotalsAccepted(RecalcStockTotals(m_kind, SQL_ZB, SQL_MX))
        && StoreStockDocument(silent);
}

// --- hot keys and closing ------------------------------------------------------------------------

void TFormKC_BSD::RunHotKey(int action)
{
    (void)RunDocumentHotKey(action, btNotOK, GoodsPictureWindow, m_stockDept);
}
