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

#include <QCloseEvent>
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

const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},     {"SPBM", "商品编码", true, false}, {"SPTM", "商品条码", true, false},
    {"SPMC", "商品名称", true, false}, {"SX01", "", true, false},         {"SX02", "", true, false},
    {"SX03", "", true, false},       {"SX04", "", false, false},        {"JLDW", "单位", true, false},
    {"JE", "成本差额", true, false},
};

} // namespace

TFormKC_TZD::TFormKC_TZD(QWidget *owner)
    : QWidget(owner), StockDocumentFrame(this, CostAdjustmentKind(), SQL_ZB, SQL_MX), SQL_ZB(&FormDM->MainConnection),
      SQL_MX(&FormDM->MainConnection), SQL_BM_BM(&FormDM->MainConnection), SQL_BM_CK(&FormDM->MainConnection),
      SQL_BM_YG(&FormDM->MainConnection), SQL_KEY_HOT(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormKC_TZD"));
    setWindowTitle(m_kind.caption);
    openDocument(QString()); // the datasets get their fields before the grid is built
    buildControls();
    hookFields();
    (void)FillDeptList(SQL_BM_BM, false, true, false);
    fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM);
    ShowToday();
    FinishFrame(SQL_KEY_HOT);
}

TFormKC_TZD::~TFormKC_TZD()
{
    DetachControls();
}

void TFormKC_TZD::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buildTextNumberBar());
    QGridLayout *grid = nullptr;
    layout->addWidget(buildHeaderBoxes(&DBLookupComboboxEh_CK, false, grid, 1));
    layout->addLayout(buildLineStrip({}, false));
    buildGrid();
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(buildApprovalFooter());
    connectControls();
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
    ConnectNumberBar();
    connect(tbDC, &QToolButton::clicked, this, [this] { ExportLines([this] { return SaveDocument(true); }); });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        PrintDocument([this] { return SaveDocument(true); }, documentOpen() ? SQL_ZB[QStringLiteral("ZJE")].asFloat() : 0);
    });
    ConnectGridTools(nullptr, tbHotKey, SQL_KEY_HOT, QString()); // no per-operator layout of this grid
    ConnectApprovalButtons();
    BindHeaderCombo(DBLookupComboboxEh_BM, QStringLiteral("BMBM"));
    BindHeaderCombo(DBLookupComboboxEh_CK, QStringLiteral("CKBM"));
    BindHeaderCombo(DBLookupComboboxEh_JBR, QStringLiteral("JBRBM"));
    BindRemarkBox();
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { RunHotKey(403); });
}

void TFormKC_TZD::hookFields()
{
    HookDepartmentFields(SQL_BM_BM, [this] {
        departmentChanged();
        // The warehouse follows a department with exactly one; otherwise the operator chooses.
        const WarehouseChoice only = DefaultWarehouse(m_stockDept);
        SQL_ZB[QStringLiteral("CKBM")].setValue(only.code.isEmpty() ? QVariant() : QVariant(only.code));
    });
    SQL_ZB[QStringLiteral("CKBM")].info().onChange = [this](db::Field &) { DBLookupComboboxEh_CKKeyValueChanged(); };
}

// --- number box -------------------------------------------------------------------------------

void TFormKC_TZD::Edit_IDChange()
{
    m_fillOn = false;
    SQL_ZB.close();
    SQL_MX.close();
    m_idChanged = true;
    refreshTotals();
    ShowApprovalState();
}

void TFormKC_TZD::openDocument(const QString &id)
{
    m_fillOn = false;
    StockDocumentFrame::openDocument(id);
}

void TFormKC_TZD::showLoadedDocument()
{
    departmentChanged();
    refreshTotals();
    m_fillOn = true;
}

void TFormKC_TZD::startNewDocument(const QString &)
{
    m_fillOn = true; // the operator's department and its warehouse fill the new document
    startNewHeader(true);
    departmentChanged();
    refreshTotals();
}

// --- header -----------------------------------------------------------------------------------

void TFormKC_TZD::departmentChanged()
{
    fillPlaceLists(SQL_BM_YG, &SQL_BM_CK);
}

void TFormKC_TZD::DBLookupComboboxEh_CKKeyValueChanged()
{
    if (!m_fillOn || !ready())
        return;
    const QString warehouse = SQL_ZB[QStringLiteral("CKBM")].asString();
    if (SQL_BM_CK.locate(QStringLiteral("BM"), {warehouse}))
        SQL_ZB[QStringLiteral("CKMC")].setValue(SQL_BM_CK[QStringLiteral("MC")].asString());
    if (warehouse.isEmpty()) {
        while (SQL_MX.first() && SQL_MX.remove()) {
        }
    } else if (const Outcome filled = FillLeftoverValues(SQL_ZB, SQL_MX, m_stockDept, warehouse); !filled) {
        ui::ShowMsg(this, filled.message(), ui::DefaultCaption, ui::IconWarning);
    }
    refreshTotals();
}

void TFormKC_TZD::refreshTotals()
{
    const QString total = documentOpen() ? FormatNumber(2, false, SQL_ZB[QStringLiteral("ZJE")].asFloat()).rightJustified(12) : QString();
    DBGridEh1->datasetModel()->setFooter(QStringLiteral("JE"), db::FooterKind::Text, total);
    showHeader();
}

void TFormKC_TZD::ShowApprovalState()
{
    (void)ShowApprovalControls(btOK, {btNotOK, btDYPZ});
    DBGridEh1->setReadOnly(true);
}

// --- save -------------------------------------------------------------------------------------

bool TFormKC_TZD::SaveDocument(bool silent)
{
    if (!TakeHeaderDate())
        return false;
    SQL_ZB.post();
    if (!headerFilled())
        return false;
    if (const Outcome lines = CheckLeftoverLines(SQL_MX); !lines) {
        ui::ShowMsg(this, lines.message(), ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    return storeStockDocument(silent);
}

// --- hot keys and closing ------------------------------------------------------------------------

void TFormKC_TZD::RunHotKey(int action)
{
    if (action != 801) // lines are neither inserted nor deleted by hand
        (void)RunDocumentHotKey(action, btNotOK, GoodsPictureWindow, m_stockDept);
}

void TFormKC_TZD::closeEvent(QCloseEvent *event)
{
    (void)AcceptClose(event);
}
