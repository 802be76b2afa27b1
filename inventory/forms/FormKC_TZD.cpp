/*
 * Drives the cost difference window, whose lines follow from the chosen warehouse instead of being
 * entered. A department change refills the place lists and sets the warehouse; the warehouse
 * field's change hook then replaces the lines through FillLeftoverValues and refreshes the total.
 * The flag m_fillOn decides whether that hook acts: it is off while a document is being opened and
 * on once one is loaded or started. Saving posts the header, checks header and lines, then stores.
 */
#include "inventory/forms/FormKC_TZD.h"

#include "core/DataModule.h"
#include "core/DocumentDialogs.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/TextFormat.h"
#include "core/forms/DocumentControls.h"
#include "inventory/Adjustments.h"
#include "masterdata/ProductRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace document_form;

// The last flag is off in each row, in keeping with a grid whose lines are not typed.
const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},     {"SPBM", "商品编码", true, false}, {"SPTM", "商品条码", true, false},
    {"SPMC", "商品名称", true, false}, {"SX01", "", true, false},         {"SX02", "", true, false},
    {"SX03", "", true, false},       {"SX04", "", false, false},        {"JLDW", "单位", true, false},
    {"JE", "成本差额", true, false},
};

} // namespace

// The openDocument called here is this class's own override, so m_fillOn is off during
// construction and the warehouse hook stays idle while the lists are filled.
TFormKC_TZD::TFormKC_TZD(QWidget *owner)
    : StockDocumentWindow(owner, CostAdjustmentKind(), QString()), SQL_BM_BM(&FormDM->MainConnection),
      SQL_BM_CK(&FormDM->MainConnection), SQL_BM_YG(&FormDM->MainConnection)
{
    openDocument(QString()); // the datasets get their fields before the grid is built
    BuildStockLayout(
        [this] {
            QGridLayout *grid = nullptr;
            QWidget *panel = BuildPlaceBoxes(true, false, grid);
            AddRemarkRow(grid, 1);
            return panel;
        },
        [this] { buildGrid(); }, false);
    connectControls();
    hookFields();
    (void)FillDeptList(SQL_BM_BM, false, true, false);
    fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM);
    ShowToday();
    FinishFrame(SQL_KEY_HOT);
}

void TFormKC_TZD::buildGrid()
{
    BuildLineGrid(QStringLiteral("双击－显示商品图例（片）"));
    AddDesignedColumns(*DBGridEh1, SQL_MX, Columns, {});
    (void)ApplyFieldFormats(SQL_ZB);
    FinishLineGrid(QString());
    DBGridEh1->setReadOnly(true); // lines come only from the fill
}

void TFormKC_TZD::connectControls()
{
    ConnectStockCommands(); // no 表栏: no per-operator layout of this grid
    BindHeaderCombo(DBLookupComboboxEh_BM, QStringLiteral("BMBM"));
    BindHeaderCombo(DBLookupComboboxEh_CK, QStringLiteral("CKBM"));
}

void TFormKC_TZD::hookFields()
{
    // departmentChanged runs first so that SQL_BM_CK has been refilled for the new department
    // before the warehouse is set; the CKBM hook looks the name up there.
    HookDepartmentFields(SQL_BM_BM, [this] {
        departmentChanged();
        // The warehouse follows a department with exactly one; otherwise the operator chooses.
        const WarehouseChoice only = DefaultWarehouse(m_stockDept);
        // Without a default warehouse the field becomes null rather than an empty string. Either
        // way the write goes through the CKBM hook, so lines of the previous warehouse do not stay
        // behind.
        SQL_ZB[QStringLiteral("CKBM")].setValue(only.code.isEmpty() ? QVariant() : QVariant(only.code));
    });
    SQL_ZB[QStringLiteral("CKBM")].info().onChange = [this](db::Field &) { DBLookupComboboxEh_CKKeyValueChanged(); };
}

// --- number box -------------------------------------------------------------------------------

void TFormKC_TZD::Edit_IDChange()
{
    // Switched off before the base class reacts to the number, so that a warehouse value changing
    // along the way cannot overwrite stored lines.
    m_fillOn = false;
    StockDocumentWindow::Edit_IDChange();
}

void TFormKC_TZD::openDocument(const QString &id)
{
    m_fillOn = false;
    StockDocumentWindow::openDocument(id);
}

void TFormKC_TZD::showLoadedDocument()
{
    // The lists and the total are brought up to date while filling is still off. Turning it on
    // earlier could replace the stored lines with the warehouse's present values.
    departmentChanged();
    refreshTotals();
    m_fillOn = true;
}

void TFormKC_TZD::startNewDocument(const QString &)
{
    m_fillOn = true; // the operator's department and its warehouse fill the new document
    StartNewHeader(true);
    departmentChanged();
    refreshTotals();
}

// --- header -----------------------------------------------------------------------------------

void TFormKC_TZD::departmentChanged()
{
    // Unlike the price adjustment window, this one also has the warehouse list refilled.
    FillPlaceLists(SQL_BM_YG, &SQL_BM_CK);
}

void TFormKC_TZD::DBLookupComboboxEh_CKKeyValueChanged()
{
    // Both conditions are needed: m_fillOn keeps loading from refilling the lines, and ready()
    // protects a document that cannot be edited.
    if (!m_fillOn || !ready())
        return;
    const QString warehouse = SQL_ZB[QStringLiteral("CKBM")].asString();
    if (SQL_BM_CK.locate(QStringLiteral("BM"), {warehouse}))
        SQL_ZB[QStringLiteral("CKMC")].setValue(SQL_BM_CK[QStringLiteral("MC")].asString());
    if (warehouse.isEmpty()) {
        // Deletes from the top until no first row is left or a removal fails, so three lines take
        // three passes and a refused delete cannot loop forever.
        while (SQL_MX.first() && SQL_MX.remove()) {
        }
    } else if (const Outcome filled = FillLeftoverValues(SQL_ZB, SQL_MX, m_stockDept, warehouse); !filled) {
        ui::ShowMsg(this, filled.message(), ui::DefaultCaption, ui::IconWarning);
    }
    // Runs after a failed fill too, so the footer matches the header as it now stands.
    refreshTotals();
}

void TFormKC_TZD::refreshTotals()
{
    // The total is the header's ZJE, not a sum made here. The text is padded on the left to 12
    // characters: a result such as 1234.50 gets five spaces, and a longer one is not cut.
    const QString total = documentOpen() ? FormatNumber(2, false, SQL_ZB[QStringLiteral("ZJE")].asFloat()).rightJustified(12) : QString();
    DBGridEh1->datasetModel()->setFooter(QStringLiteral("JE"), db::FooterKind::Text, total);
    showHeader();
}

void TFormKC_TZD::ShowApprovalState()
{
    (void)ShowApprovalControls(btOK, {btNotOK, btDYPZ});
    // Set again after the shared approval controls have run, so the lines stay read-only whatever
    // the approval state.
    DBGridEh1->setReadOnly(true);
}

// --- save -------------------------------------------------------------------------------------

bool TFormKC_TZD::SaveDocument(bool silent)
{
    if (!TakeHeaderDate())
        return false;
    // Pending header edits are posted before the checks read SQL_ZB. A failed check returns before
    // anything is stored, and the operator can correct the open document.
    SQL_ZB.post();
    if (!HeaderComplete())
        return false;
    if (const Outcome lines = CheckLeftoverLines(SQL_MX); !lines) {
        ui::ShowMsg(this, lines.message(), ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    return StoreStockDocument(silent);
}

// --- hot keys ---------------------------------------------------------------------------------------

void TFormKC_TZD::RunHotKey(int action)
{
    // Action 801 is dropped here before the shared handler sees it.
    if (action != 801) // lines are neither inserted nor deleted by hand
        (void)RunDocumentHotKey(action, btNotOK, GoodsPictureWindow, m_stockDept);
}
