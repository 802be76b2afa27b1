#include "inventory/forms/FormKC_BSD.h"
#include "inventory/forms/FoundGoods.h"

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
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QCloseEvent>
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

TFormKC_BSD::TFormKC_BSD(QWidget *owner, const StockDocKind &kind) : TFormKC_BSD(owner, kind, DeferSetUp{})
{
    setUp();
}

TFormKC_BSD::TFormKC_BSD(QWidget *owner, const StockDocKind &kind, DeferSetUp)
    : QWidget(owner), DocumentFrame(this, kind.code, kind.caption, SQL_ZB, SQL_MX), SQL_ZB(&FormDM->MainConnection),
      SQL_MX(&FormDM->MainConnection), SQL_BM_BM(&FormDM->MainConnection), SQL_BM_CK(&FormDM->MainConnection),
      SQL_BM_YG(&FormDM->MainConnection), SQL_BM_WLDW(&FormDM->MainConnection), SQL_SP(&FormDM->MainConnection),
      SQL_KEY_HOT(&FormDM->MainConnection), m_kind(kind)
{
}

void TFormKC_BSD::setUp()
{
    setObjectName(QStringLiteral("FormKC_") + m_kind.code);
    setWindowTitle(m_kind.caption);
    openDocument(QString()); // the datasets get their fields before the grid is built
    buildControls();
    hookFields();
    if (m_kind.addUp)
        CheckBox_AddUp->setChecked(DefaultIni->readBool(m_kind.code, QStringLiteral("AddUp"), false));
    (void)FillDeptList(SQL_BM_BM, false, true, false);
    fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM);
    ShowToday();
    if (m_kind.lendBorrow)
        windowPrintVariables = [this](const QString &name) {
            return name == QLatin1String("LX") ? m_kind.typeTexts.value(typeIndex()) : report::NoValue;
        };
    FinishFrame(SQL_KEY_HOT);
}

TFormKC_BSD::~TFormKC_BSD()
{
    DetachControls();
}

void TFormKC_BSD::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(BuildNumberBar());
    Edit_ID->setMinimumWidth(Edit_ID->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 18);
    for (QToolButton *button : {tbSave, tbADD, tbDelete, tbDC, tbPrint, tbExit})
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(buildHeader());
    auto *strip = new QHBoxLayout;
    tbSZBL = ui::ToolButton("tbSZBL", QStringLiteral("表栏[&B]"), this);
    tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), this);
    const std::pair<const char *, std::function<void()>> moves[] = {
        {"|<", [this] { SQL_MX.first(); }}, {"<", [this] { SQL_MX.prior(); }}, {">", [this] { SQL_MX.next(); }},
        {">|", [this] { SQL_MX.last(); }},  {"+", [this] { appendLine(); }},  {"-", [this] { RunHotKey(801); }},
    };
    for (const auto &[caption, move] : moves) {
        QToolButton *button = ui::ToolButton("", QLatin1String(caption), this);
        connect(button, &QToolButton::clicked, this, move);
        strip->addWidget(button);
    }
    strip->addWidget(tbSZBL);
    strip->addWidget(tbHotKey);
    strip->addStretch();
    layout->addLayout(strip);
    buildGrid();
    layout->addWidget(DBGridEh1, 1);
    if (QWidget *strip = buildCodebarStrip())
        layout->addWidget(strip);
    layout->addWidget(buildFooter());
    connectControls();
}

QWidget *TFormKC_BSD::buildHeader()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    const bool wide = m_kind.lendBorrow; // ORD/OCD label their boxes with wider spacing
    DBLookupComboboxEh_BM = comboBox(this, QStringLiteral("DBLookupComboboxEh_BM"), LockedTag);
    DBLookupComboboxEh_CK = comboBox(this, QStringLiteral("DBLookupComboboxEh_CK"), LockedTag);
    DBLookupComboboxEh_JBR = comboBox(this, QStringLiteral("DBLookupComboboxEh_JBR"), LockedTag);
    grid->addWidget(new QLabel(wide ? QStringLiteral("部    门：") : QStringLiteral("部  门："), this), 0, 0);
    grid->addWidget(DBLookupComboboxEh_BM, 0, 1);
    grid->addWidget(new QLabel(wide ? QStringLiteral("仓    库：") : QStringLiteral("仓  库："), this), 0, 2);
    grid->addWidget(DBLookupComboboxEh_CK, 0, 3);
    grid->addWidget(new QLabel(wide ? QStringLiteral("经 办 人：") : QStringLiteral("经办人："), this), 0, 4);
    grid->addWidget(DBLookupComboboxEh_JBR, 0, 5);
    if (m_kind.lendBorrow) {
        QWidget *partner = BuildPartnerBox(this);
        DBEdit_DW->setMaxLength(15);
        grid->addWidget(new QLabel(QStringLiteral("往来单位："), this), 1, 0);
        grid->addWidget(partner, 1, 1, 1, 3);
        RadioGroup1 = new QGroupBox(m_kind.typeCaption, this);
        RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
        auto *types = new QHBoxLayout(RadioGroup1);
        for (int i = 0; i < 2; ++i) {
            RadioType[i] = new QRadioButton(m_kind.typeTexts.at(i), RadioGroup1);
            types->addWidget(RadioType[i]);
        }
        RadioType[0]->setChecked(true);
        grid->addWidget(RadioGroup1, 1, 4, 1, 2);
    } else {
        addHeaderOptions(grid, 1);
    }
    DBMemo_BZ = remarkBox(this);
    DBMemo_BZ->setToolTip(QStringLiteral("Ctrl+Enter 换行"));
    grid->addWidget(new QLabel(QStringLiteral("备注："), this), 2, 0);
    grid->addWidget(DBMemo_BZ, 2, 1, 1, 5);
    return panel;
}

void TFormKC_BSD::buildGrid()
{
    BuildLineGrid(QStringLiteral("双击－显示商品图例（片） 、库存数量"));
    // BSYY is the loss report's
    AddDesignedColumns(*DBGridEh1, SQL_MX, Columns, {QStringLiteral("SPBM"), QStringLiteral("BSYY")});
    (void)ApplyFieldFormats(SQL_MX);
    (void)ApplyFieldFormats(SQL_ZB);
    FinishLineGrid(CostColumns);
}

QWidget *TFormKC_BSD::buildCodebarStrip()
{
    QHBoxLayout *row = nullptr;
    QWidget *strip = BuildCodebarStrip(row, [this] { Edit_CodebarKeyPress(); });
    CheckBox_AddUp = new QCheckBox(QStringLiteral("相同商品自动累加"), strip);
    CheckBox_AddUp->setObjectName(QStringLiteral("CheckBox_AddUp"));
    CheckBox_AddUp->setVisible(m_kind.addUp);
    row->addWidget(CheckBox_AddUp);
    return strip;
}

QWidget *TFormKC_BSD::buildFooter()
{
    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DBEdit_ZDR = box(panel, QStringLiteral("DBEdit_ZDR"), true);
    DBEdit_SHR = box(panel, QStringLiteral("DBEdit_SHR"), true);
    row->addWidget(new QLabel(QStringLiteral("制 单 人："), panel));
    row->addWidget(DBEdit_ZDR);
    row->addWidget(new QLabel(QStringLiteral("审核人："), panel));
    row->addWidget(DBEdit_SHR);
    btOK = ui::PushButton("btOK", QStringLiteral("审核通过(&T)"), panel);
    btNotOK = ui::PushButton("btNotOK", QStringLiteral("取消审核(&Q)"), panel);
    btDYPZ = ui::PushButton("btDYPZ", QStringLiteral("调阅凭证(&L)"), panel);
    btDYPZ->setVisible(m_kind.vouchered);
    for (QPushButton *button : {btOK, btNotOK, btDYPZ})
        row->addWidget(button);
    addFooterPanels(row);
    row->addStretch();
    return panel;
}

void TFormKC_BSD::connectControls()
{
    ConnectNumberBar();
    connect(tbDC, &QToolButton::clicked, this, [this] { ExportLines([this] { return SaveDocument(true); }); });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        PrintDocument([this] { return SaveDocument(true); }, documentOpen() ? SQL_ZB[QStringLiteral("ZJE")].asFloat() : 0);
    });
    ConnectGridTools(tbSZBL, tbHotKey, SQL_KEY_HOT, CostColumns);
    ConnectApprovalButtons();
    if (m_kind.lendBorrow) {
        connect(btTS, &QAbstractButton::clicked, this, &TFormKC_BSD::btTSClick);
        BindTypedBox(DBEdit_DW, [this](const QString &text) { PartnerTyped(text); });
    }
    BindHeaderCombo(DBLookupComboboxEh_BM, QStringLiteral("BMBM"));
    BindHeaderCombo(DBLookupComboboxEh_CK, QStringLiteral("CKBM"));
    BindHeaderCombo(DBLookupComboboxEh_JBR, QStringLiteral("JBRBM"));
    BindRemarkBox();
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        if (DBGridEh1->fieldName(column) == QLatin1String("SPBM"))
            chooseGoods();
        else
            chooseReason();
    });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { RunHotKey(403); });
}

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
    SQL_MX[QStringLiteral("SPBM")].info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty())
            FillLineGoods(text.trimmed(), false, false);
    };
    if (lossReport()) {
        SQL_MX[QStringLiteral("BSYY")].info().onSetText = [this](db::Field &, const QString &text) { ReasonTyped(text.trimmed()); };
        SQL_MX[QStringLiteral("BSYY")].info().onChange = [this](db::Field &field) { m_lastReason = field.asString(); };
    }
    HookDepartmentFields(SQL_BM_BM, [this] {
        departmentChanged();
        const WarehouseChoice only = SQL_ZB[QStringLiteral("BMBM")].isNull() ? WarehouseChoice{} : DefaultWarehouse(m_stockDept);
        if (!only.code.isEmpty()) {
            SQL_ZB[QStringLiteral("CKBM")].setValue(only.code);
            SQL_ZB[QStringLiteral("CKMC")].setValue(only.name);
        }
    });
    SQL_ZB[QStringLiteral("CKBM")].info().onChange = [this](db::Field &field) {
        if (SQL_BM_CK.locate(QStringLiteral("BM"), {field.asString()}))
            SQL_ZB[QStringLiteral("CKMC")].setValue(SQL_BM_CK[QStringLiteral("MC")].asString());
        warehouseChanged();
    };
}

// --- number box -------------------------------------------------------------------------------

void TFormKC_BSD::Edit_IDChange()
{
    SQL_ZB.close();
    SQL_MX.close();
    m_idChanged = true;
    refreshTotals();
    ShowApprovalState();
}

void TFormKC_BSD::showLoadedDocument()
{
    if (m_kind.lendBorrow)
        RadioType[SQL_ZB[QStringLiteral("LX")].asString() == QLatin1String("0") ? 0 : 1]->setChecked(true);
    departmentChanged();
    refreshTotals();
}

void TFormKC_BSD::openDocument(const QString &id)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    if (!SQL_ZB.open(QStringLiteral("select * from ") + m_kind.headerTable() + QStringLiteral(" where ID=:ID"), params)
        || !SQL_MX.open(QStringLiteral("select * from ") + m_kind.lineTable() + QStringLiteral(" where ID=:ID order by XH"), params)) {
        ui::ShowMsg(this, SQL_ZB.lastError() + SQL_MX.lastError());
        return;
    }
    if (!id.isEmpty() && SQL_ZB.isEmpty())
        (void)AppendNewHeader(id);
}

void TFormKC_BSD::startNewDocument(const QString &)
{
    SQL_ZB[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    SQL_ZB[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    if (m_kind.lendBorrow) {
        SQL_ZB[QStringLiteral("LX")].setValue(QString::number(typeIndex()));
    } else {
        SQL_ZB[QStringLiteral("BMBM")].setValue(CurrentOperatorDept);
        SQL_ZB[QStringLiteral("JBRBM")].setValue(CurrentOperatorCode);
    }
    SQL_ZB.post();
    if (!m_kind.countSheet) // a count sheet starts empty, its lines generated
        appendLine();
    ShowToday();
    departmentChanged();
    refreshTotals();
    if (m_kind.countSheet)
        return;
    DBGridEh1->setFocus();
    DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(0, DBGridEh1->columnOf(QStringLiteral("SPBM"))));
}

int TFormKC_BSD::typeIndex() const
{
    return RadioType[1] && RadioType[1]->isChecked() ? 1 : 0;
}

// --- header -----------------------------------------------------------------------------------

void TFormKC_BSD::departmentChanged()
{
    const QString dept = documentOpen() ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString();
    m_stockDept = dept.isEmpty() ? QString() : StockDeptOf(dept);
    (void)FillWarehouseList(SQL_BM_CK, m_stockDept, false);
    fillCombo(DBLookupComboboxEh_CK, SQL_BM_CK);
    (void)FillEmployeeList(SQL_BM_YG, dept, false);
    fillCombo(DBLookupComboboxEh_JBR, SQL_BM_YG);
    showHeader();
}

void TFormKC_BSD::PartnerTyped(const QString &text)
{
    if (!ready())
        return;
    (void)OpenPartnerMatches(SQL_BM_WLDW, text);
    if (SQL_BM_WLDW.isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("无符合条件的往来单位！"), ui::DefaultCaption, ui::IconWarning);
        DBEdit_DW->setFocus();
    } else if (PickPartnerFromList(SQL_BM_WLDW, this)) {
        DBEdit_DW->setFocus();
    }
    applyPartner();
}

void TFormKC_BSD::btTSClick()
{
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
    SQL_ZB[QStringLiteral("BMBM")].setValue(dept.isEmpty() ? CurrentOperatorDept : dept);
    SQL_ZB[QStringLiteral("JBRBM")].setValue(employee.isEmpty() ? CurrentOperatorCode : employee);
    SQL_BM_WLDW.close();
    showHeader();
}

// --- lines ------------------------------------------------------------------------------------

void TFormKC_BSD::appendLine()
{
    if (!ready())
        return;
    SQL_MX.append();
    SQL_MX[QStringLiteral("XH")].setValue(SQL_MX.recordCount());
    if (lossReport() && !m_lastReason.isEmpty())
        SQL_MX[QStringLiteral("BSYY")].setValue(m_lastReason);
    SQL_MX.post();
}

bool TFormKC_BSD::requireDeptAndWarehouse()
{
    return HeaderFieldFilled(QStringLiteral("BMBM"), QStringLiteral("部门"), DBLookupComboboxEh_BM)
        && HeaderFieldFilled(QStringLiteral("CKBM"), QStringLiteral("仓库"), DBLookupComboboxEh_CK);
}

void TFormKC_BSD::FillLineGoods(const QString &text, bool exact, bool fromBarcode)
{
    // The other receipt looks typed goods up without a department or warehouse.
    const bool needsPlace = m_kind.code != QLatin1String("ORD");
    if (!ready() || (needsPlace && !requireDeptAndWarehouse()))
        return;
    const QString warehouse = SQL_ZB[QStringLiteral("CKBM")].asString();
    (void)OpenStockDocGoods(m_kind, SQL_SP, text, exact, m_stockDept, warehouse);
    if (!TakeFoundGoods(this, SQL_SP, !exact && !fromBarcode))
        return;
    const QString code = SQL_SP[QStringLiteral("BM")].asString();
    if (fromBarcode && m_kind.addUp && CheckBox_AddUp->isChecked() && SQL_MX.locate(QStringLiteral("SPBM"), {code})) {
        SQL_MX.edit();
        SQL_MX[QStringLiteral("SL")].setValue(SQL_MX[QStringLiteral("SL")].asFloat() + 1);
        SQL_MX.post();
        SQL_SP.close();
        return;
    }
    if (fromBarcode && m_kind.addUp && CheckBox_AddUp->isChecked())
        SQL_MX.last();
    if (SQL_MX.isEmpty() || !SQL_MX[QStringLiteral("SPBM")].asString().isEmpty()) {
        if (fromBarcode || SQL_MX.isEmpty())
            appendLine();
    }
    SQL_MX.edit();
    putGoodsOnLine(warehouse);
    SQL_MX.post();
    SQL_SP.close();
    DBEdit_SPMC->setText(SQL_MX[QStringLiteral("SPMC")].asString());
    refreshTotals();
}

void TFormKC_BSD::putGoodsOnLine(const QString &warehouse)
{
    const QString code = SQL_SP[QStringLiteral("BM")].asString();
    m_calc = false;
    for (const char *field : {"SX01", "SX02", "SX03", "SX04", "JLDW"})
        SQL_MX[QLatin1String(field)].setValue(SQL_SP[QLatin1String(field)].value());
    SQL_MX[QStringLiteral("SPBM")].setValue(code);
    SQL_MX[QStringLiteral("SPTM")].setValue(SQL_SP[QStringLiteral("TM")].value());
    SQL_MX[QStringLiteral("SPMC")].setValue(SQL_SP[QStringLiteral("MC")].value());
    SQL_MX[QStringLiteral("SL")].setValue(1);
    m_calc = true;
    SQL_MX[QStringLiteral("DJ")].setValue(
        EntryUnitPrice(m_kind, FormDM->MainConnection, m_stockDept, warehouse, code, SQL_SP[QStringLiteral("JJ")].asFloat()));
}

void TFormKC_BSD::chooseGoods()
{
    if (!ready() || !requireDeptAndWarehouse())
        return;
    QStringList codes;
    const bool chosen = m_kind.stockBound
        ? ChooseStockProducts({m_stockDept, SQL_ZB[QStringLiteral("CKBM")].asString(), {}, m_kind.code, false}, codes, this)
        : ChooseProducts({}, codes, this);
    if (!chosen)
        return;
    for (int i = 0; i < codes.size(); ++i) {
        if (i > 0)
            appendLine();
        FillLineGoods(codes[i], true, false);
    }
}

void TFormKC_BSD::ReasonTyped(const QString &text)
{
    if (!ready() || SQL_MX.isEmpty())
        return;
    QStringList names;
    if (text.isEmpty() || !MatchLossReasons(FormDM->MainConnection, text, names) || names.isEmpty()) {
        SQL_MX[QStringLiteral("BSYY")].setValue(text); // no match: as typed
        return;
    }
    if (names.size() == 1) {
        SQL_MX[QStringLiteral("BSYY")].setValue(names.first());
        return;
    }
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
    SQL_MX.edit();
    SQL_MX[QStringLiteral("BSYY")].setValue(name);
    SQL_MX.post();
}

void TFormKC_BSD::Edit_CodebarKeyPress()
{
    RunCodebarEntry(Edit_Codebar, [this] { focusNextChild(); }, [this](const QString &text) {
        QString goods;
        (void)FormDM->MainConnection.forEachRow(QStringLiteral("select SPBM from SP_YPDM where SPTM=:text"), {{QStringLiteral("text"), text}},
                                                [&](const QSqlQuery &row) { goods = row.value(0).toString(); });
        FillLineGoods(goods.isEmpty() ? text : goods, !goods.isEmpty(), true);
    });
}

void TFormKC_BSD::refreshTotals()
{
    if (documentOpen()) {
        if (const Outcome totals = RecalcStockTotals(m_kind, SQL_ZB, SQL_MX); !totals)
            ui::ShowMsg(this, totals.message(), ui::DefaultCaption, ui::IconWarning);
    }
    ShowLineFooters(*DBGridEh1, SQL_MX, {QStringLiteral("SL"), QStringLiteral("JE")}, {QStringLiteral("SL")},
                    m_kind.countSheet ? QStringLiteral("FLAG") : QString());
    showHeader();
}

void TFormKC_BSD::showHeader()
{
    const bool open = documentOpen();
    const auto text = [&](const char *field) { return open ? SQL_ZB[QLatin1String(field)].asString() : QString(); };
    for (auto [edit, field] : {std::pair{DBEdit_ZDR, "ZDR"}, std::pair{DBEdit_SHR, "SHR"}, std::pair{DBEdit_DWMC, "DWMC"}}) {
        if (edit)
            edit->setText(text(field));
    }
    ShowHeaderBoxes();
    showCode(DBLookupComboboxEh_CK, text("CKBM"));
}

void TFormKC_BSD::ShowApprovalState()
{
    const bool locked = ShowApprovalControls(btOK, {btNotOK, btDYPZ});
    if (RadioGroup1)
        RadioGroup1->setEnabled(!locked);
}

// --- save, delete, approval ------------------------------------------------------------------

bool TFormKC_BSD::SaveDocument(bool silent)
{
    if (!TakeHeaderDate())
        return false;
    if (m_kind.lendBorrow)
        SQL_ZB[QStringLiteral("LX")].setValue(QString::number(typeIndex()));
    SQL_ZB.post();
    if (const QString missing = MissingHeaderField(m_kind, SQL_ZB); !missing.isEmpty()) {
        (void)RequireField(this, QString(), missing);
        QWidget *box = missing == QLatin1String("往来单位") ? static_cast<QWidget *>(DBEdit_DW)
            : missing == QLatin1String("部门")               ? DBLookupComboboxEh_BM
            : missing == QLatin1String("仓库")               ? DBLookupComboboxEh_CK
                                                             : DBLookupComboboxEh_JBR;
        box->setFocus();
        return false;
    }
    return linesReady(silent) && TotalsAccepted(RecalcStockTotals(m_kind, SQL_ZB, SQL_MX))
        && StoreDocument([this] { return SaveStockDocument(FormDM->MainConnection, m_kind, SQL_ZB, SQL_MX, m_isNew); }, silent);
}

bool TFormKC_BSD::linesReady(bool)
{
    return LinesAccepted(CheckStockLines(m_kind, SQL_ZB, SQL_MX));
}

void TFormKC_BSD::tbDeleteClick()
{
    DeleteAsked(approved(), [this](const QString &id) { return DeleteStockDocument(FormDM->MainConnection, m_kind, id); });
}

bool TFormKC_BSD::reversalRefused()
{
    return m_kind.vouchered
        && WarnIf(this, !SQL_ZB[QStringLiteral("PZH")].asString().isEmpty(), QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"));
}

Outcome TFormKC_BSD::postDocument(bool approving)
{
    return PostStockDocument(FormDM->MainConnection, m_kind, SQL_ZB, SQL_MX, m_stockDept, approving);
}

// --- hot keys and closing ------------------------------------------------------------------------

void TFormKC_BSD::RunHotKey(int action)
{
    (void)RunDocumentHotKey(action, btNotOK, GoodsPictureWindow, m_stockDept);
}

void TFormKC_BSD::closeEvent(QCloseEvent *event)
{
    if (AcceptClose(event) && m_kind.addUp)
        DefaultIni->writeBool(m_kind.code, QStringLiteral("AddUp"), CheckBox_AddUp->isChecked());
}
