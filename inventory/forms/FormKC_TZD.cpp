#include "inventory/forms/FormKC_TZD.h"

#include "core/DataModule.h"
#include "core/DocumentDialogs.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/TextFormat.h"
#include "core/forms/FormHotKeyDef.h"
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
    layout->addLayout(BuildNumberBar());
    for (QToolButton *button : {tbSave, tbADD, tbDelete, tbDC, tbPrint, tbExit})
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QGridLayout *grid = nullptr;
    layout->addWidget(buildHeaderBoxes(&DBLookupComboboxEh_CK, false, grid, 1));
    auto *strip = new QHBoxLayout;
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"|<", [this] { SQL_MX.first(); }}, {"<", [this] { SQL_MX.prior(); }},
        {">", [this] { SQL_MX.next(); }},   {">|", [this] { SQL_MX.last(); }},
    };
    for (const auto &[caption, move] : moves) {
        QToolButton *button = ui::ToolButton("", QLatin1String(caption), this);
        connect(button, &QToolButton::clicked, this, move);
        strip->addWidget(button);
    }
    tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), this);
    strip->addWidget(tbHotKey);
    strip->addStretch();
    layout->addLayout(strip);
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
    connect(tbHotKey, &QToolButton::clicked, this, [this] {
        ShowHotKeyDef(this, m_kind.code, &SQL_KEY_HOT);
        (void)LoadHotKeys(m_kind.code, SQL_KEY_HOT);
    });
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
    SQL_ZB[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    SQL_ZB[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    SQL_ZB[QStringLiteral("BMBM")].setValue(CurrentOperatorDept);
    SQL_ZB[QStringLiteral("JBRBM")].setValue(CurrentOperatorCode);
    SQL_ZB.post();
    departmentChanged();
    refreshTotals();
}

// --- header -----------------------------------------------------------------------------------

void TFormKC_TZD::departmentChanged()
{
    const QString dept = documentOpen() ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString();
    m_stockDept = dept.isEmpty() ? QString() : StockDeptOf(dept);
    (void)FillWarehouseList(SQL_BM_CK, m_stockDept, false);
    fillCombo(DBLookupComboboxEh_CK, SQL_BM_CK);
    (void)FillEmployeeList(SQL_BM_YG, dept, false);
    fillCombo(DBLookupComboboxEh_JBR, SQL_BM_YG);
    showHeader();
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

void TFormKC_TZD::showHeader()
{
    const bool open = documentOpen();
    const auto text = [&](const char *field) { return open ? SQL_ZB[QLatin1String(field)].asString() : QString(); };
    DBEdit_ZDR->setText(text("ZDR"));
    DBEdit_SHR->setText(text("SHR"));
    ShowHeaderBoxes();
    showCode(DBLookupComboboxEh_CK, text("CKBM"));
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
    if (const QString missing = MissingHeaderField(m_kind, SQL_ZB); !missing.isEmpty()) {
        (void)RequireField(this, QString(), missing);
        QWidget *box = missing == QLatin1String("部门") ? DBLookupComboboxEh_BM
            : missing == QLatin1String("仓库")           ? DBLookupComboboxEh_CK
                                                         : DBLookupComboboxEh_JBR;
        box->setFocus();
        return false;
    }
    if (const Outcome lines = CheckLeftoverLines(SQL_MX); !lines) {
        ui::ShowMsg(this, lines.message(), ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    return StoreDocument([this] { return SaveStockDocument(FormDM->MainConnection, m_kind, SQL_ZB, SQL_MX, m_isNew); }, silent);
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
