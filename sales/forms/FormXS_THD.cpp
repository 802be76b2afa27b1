/*
 * Runs the window of a sales return: header boxes, goods lines, refund and approval, built on the
 * shared steps of SaleScreen and DocumentFrame. Edits go from the boxes into SQL_ZB, and
 * showHeader writes the record back to the boxes with m_showing set, so that handlers testing it
 * do not take the refresh for typing. A new customer can bring a new department, which brings
 * warehouses and handlers; then the lines are repriced and the totals redone. Approval saves
 * through SaveDocument first, and printing and export are handed the same save step. Buttons and
 * hot keys meet in the same methods.
 */
#include "sales/forms/FormXS_THD.h"

#include "core/DataModule.h"
#include "core/DocumentDialogs.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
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
#include "masterdata/ProductRules.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "sales/DeliveryCustomer.h"
#include "sales/DeliveryLineSources.h"
#include "sales/Payment.h"
#include "sales/ReturnPosting.h"
#include "sales/SalesReturn.h"
#include "sales/forms/DeliveryLineEntry.h"
#include "sales/forms/SaleWindowParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Controls whose tag is at least this are editable only while the return is not approved.
constexpr int EditTag = 5;
const QStringList LineFooterSums = {QStringLiteral("SL"), QStringLiteral("JS"), QStringLiteral("SS"), QStringLiteral("JE"),
                                    QStringLiteral("SE"), QStringLiteral("HJ"), QStringLiteral("ZKJE"), QStringLiteral("XSCB"),
                                    QStringLiteral("XSML")};

// The Button cells SPBM and CKBM are answered by field name in the cellButtonClicked handler of
// buildControls; another Button column needs its own branch there.
const SaleLineColumn LineColumns[] = {
    {"XH", "序号", false},          {"SPBM", "商品编码", true, true, grid::CellKind::Button}, {"SPTM", "条码", false},
    {"SPMC", "商品名称", false},    {"SX01", "属性一", false},      {"SX02", "属性二", false},
    {"SX03", "属性三", false},      {"SX04", "属性四", false},      {"JLDW", "单位", false},
    {"MJSL", "每件数量", false},    {"SL", "数量", true},           {"JS", "件数", true},
    {"SS", "散数", true},           {"YJ", "原价", true},           {"YJ_HS", "含税原价", true},
    {"ZK", "折扣(%)", true},        {"DJ", "单价", true},           {"DJ_HS", "含税单价", true},
    {"JE", "金额", true},           {"RT", "税率(%)", true},        {"SE", "税额", true},
    {"HJ", "价税合计", true},       {"ZKJE", "折扣额", false},      {"ZP", "赠品", true, true, grid::CellKind::CheckBox},
    {"DZ", "打折", true, true, grid::CellKind::CheckBox}, {"JF", "积分", true, true, grid::CellKind::CheckBox},
    {"CBJJ", "成本价", false},      {"XSCB", "销售成本", false},    {"XSML", "毛利", false},
    {"CKBM", "仓库编码", true, true, grid::CellKind::Button},    {"CKMC", "仓库", false},
};

} // namespace

// Base classes are built before members, so SaleScreen receives SQL_DW as a reference to a dataset
// not yet constructed and its constructor must not use it. In the body the rights are read first,
// because restoring the settings and ApplySaleRights both depend on them, and the controls are
// built before anything fills them.
TFormXS_THD::TFormXS_THD(QWidget *owner)
    : QWidget(owner), SaleScreen(this, SQL_DW, ReturnKind, ReturnTables),
      DocumentFrame(this, ReturnKind, ReturnTitle, SQL_ZB, SQL_MX), SQL_DW(&FormDM->MainConnection), SQL_BM(&FormDM->MainConnection),
      SQL_YG(&FormDM->MainConnection), SQL_CKDJ(&FormDM->MainConnection), m_printout(ReturnPrintKind())
{
    setObjectName(QStringLiteral("FormXS_THD"));
    setWindowTitle(ReturnTitle);
    m_rights = ReadDeliveryRights();
    m_storeRateCaps = false;
    m_lines.options.returned = true;
    buildControls();
    BuildSaleGrid(DBGridEh1, LineColumns);
    MakeLineEntry(DBLookupComboBox_BM, Edit_Codebar, true);
    PrepareSaleDatasets();
    // When the server's time cannot be read the date box falls back to ServerToday instead of
    // staying on an invalid date.
    const QDateTime now = ServerDate();
    DateTimePicker_RQ->setDate(now.isValid() ? now.date() : ServerToday);
    restoreSettings();
    ApplySaleRights(m_rights, DBEdit_DWBM, DBEdit_TJE, ComboBox_LX, CheckBox_Price, *DBGridEh1, ReturnPriceColumns);
    m_printout.LoadPrintFormat();
    ReadSaleLookups();
    FillCodeBox(this, DBLookupComboBox_BM, SQL_BM, FillDeptList(SQL_BM, false, true, false) ? Outcome() : Outcome::failure(SQL_BM.lastError()),
                QStringLiteral("读取部门失败！"));
    FillCodeBox(this, DBLookupComboboxEh_JSFS, SQL_JSFS, OpenSettlementMethods(SQL_JSFS), QStringLiteral("读取结算方式失败！"));
    InstallEnterToTab(this);
    qApp->installEventFilter(this); // after EnterToTab: hot keys are looked up first
    ShowApprovalState();
}

TFormXS_THD::~TFormXS_THD()
{
    // The filter sits on the whole application, so it is taken off before the parts it works with
    // are destroyed. Child widgets are deleted later still, by the QWidget base, so DetachControls
    // has to run while the other bases exist.
    qApp->removeEventFilter(this);
    DetachControls();
}

void TFormXS_THD::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    QHBoxLayout *numberBar = BuildNumberBar(DeliveryNumberLength);
    // Each tool is inserted just before tbExit, so the tools stand in the order of the calls and
    // exit stays last. The number bar must be built first, since tbExit comes from it.
    const auto tool = [&](QToolButton *&button, const char *name, const char *caption) {
        button = ui::ToolButton(name, QString::fromUtf8(caption), this);
        numberBar->insertWidget(numberBar->indexOf(tbExit), button);
    };
    tool(tbXF, "tbXF", "消费[&X]");
    tool(tbCK, "tbCK", "参考[&K]");
    tool(tbSZBL, "tbSZBL", "表栏[&B]");
    tool(tbHotKey, "tbHotKey", "热键[&H]");
    layout->addLayout(numberBar);

    auto *header = new QGridLayout;
    int row = 0, column = 0;
    // Lays out four captioned fields to a row, each three grid columns wide: the caption in the
    // first, the boxes over the other two. The third field has column 2 and takes grid columns 6
    // to 8; the fifth starts row 1 at column 0, so the order of the calls below is the layout.
    const auto place = [&](const char *caption, QWidget *first, QWidget *second = nullptr) {
        header->addWidget(new QLabel(QString::fromUtf8(caption), this), row, column * 3);
        auto *pair = new QHBoxLayout;
        pair->addWidget(first);
        if (second)
            pair->addWidget(second, 1);
        header->addLayout(pair, row, column * 3 + 1, 1, 2);
        if (++column == 4) {
            column = 0;
            ++row;
        }
    };
    const auto combo = [this](const char *name) { return NamedControl(new QComboBox(this), QString::fromLatin1(name), EditTag); };
    QWidget *customer = BuildPartnerBox(this);
    // Without focus the lookup button is skipped by Tab, and so by Enter, on the way from the
    // customer to the department.
    btTS->setFocusPolicy(Qt::NoFocus);
    DBLookupComboBox_BM = combo("DBLookupComboBox_BM");
    DBEdit_BMMC = ReadOnlyBox(this, QStringLiteral("DBEdit_BMMC"));
    DBLookupComboBox_JBR = combo("DBLookupComboBox_JBR");
    DBEdit_JBRMC = ReadOnlyBox(this, QStringLiteral("DBEdit_JBRMC"));
    ComboBox_LX = combo("ComboBox_LX");
    ComboBox_LX->addItems({WholesaleSale, RetailSale});
    DBComboBox_FKQX = combo("DBComboBox_FKQX");
    // Terms other than the listed ones can be typed, which is why storeTerm is connected to the
    // line edit as well as to the list.
    DBComboBox_FKQX->setEditable(true);
    DBComboBox_FKQX->addItems({QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("270"),
                               QStringLiteral("360")});
    ComboBox_PJLX = combo("ComboBox_PJLX");
    ComboBox_PJLX->addItems(InvoiceTypeNames());
    DBEdit_PJHM = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_PJHM"), EditTag);
    DBEdit_PJHM->setMaxLength(15);
    DBEdit_ZDR = ReadOnlyBox(this, QStringLiteral("DBEdit_ZDR"));
    DBEdit_SHR = ReadOnlyBox(this, QStringLiteral("DBEdit_SHR"));
    place("客户：", customer);
    place("部门：", DBLookupComboBox_BM, DBEdit_BMMC);
    place("经办人：", DBLookupComboBox_JBR, DBEdit_JBRMC);
    place("销售类型：", ComboBox_LX);
    place("付款期限：", DBComboBox_FKQX);
    place("票据类型：", ComboBox_PJLX);
    place("票据号码：", DBEdit_PJHM);
    place("制单人：", DBEdit_ZDR);
    place("审核人：", DBEdit_SHR);
    // BuildBalanceRow fills this struct with the labels it creates, so the members can be taken
    // from it after the call and not before.
    BalanceBoxes balances;
    place("余额：", BuildBalanceRow(this, balances));
    stYUSYE = balances.advance;
    stYINSYE = balances.receivable;
    stYINFYE = balances.payable;
    layout->addLayout(header);

    auto *remark = new QHBoxLayout;
    remark->addWidget(new QLabel(QStringLiteral("备注："), this));
    DBMemo_BZ = document_form::remarkBox(this);
    remark->addWidget(DBMemo_BZ);
    layout->addLayout(remark);

    BuildLineGrid(QStringLiteral("双击－显示商品图例（片）"));
    layout->addWidget(DBGridEh1, 1);
    // BuildCodebarStrip hands its inner layout back through this pointer; the two check boxes can
    // be added only once it has run.
    QHBoxLayout *codebar = nullptr;
    layout->addWidget(BuildCodebarStrip(codebar, [this] { Edit_CodebarKeyPress(); }));
    CheckBox_Price = NamedControl(new QCheckBox(QStringLiteral("使用当前客户最近一次购买价格"), this), QStringLiteral("CheckBox_Price"));
    CheckBox_AddUp = NamedControl(new QCheckBox(QStringLiteral("相同商品自动累加"), this), QStringLiteral("CheckBox_AddUp"));
    codebar->addWidget(CheckBox_Price);
    codebar->addWidget(CheckBox_AddUp);
    buildFooter(layout);

    ConnectNumberBar();
    ConnectApprovalButtons();
    ConnectSettlementHistory(btJSLC);
    ConnectGridTools(tbSZBL, tbHotKey, SQL_HotKey, {});
    connect(tbDC, &QToolButton::clicked, this, [this] { ExportLines([this] { return SaveDocument(true); }); });
    connect(tbPrint, &QToolButton::clicked, this, &TFormXS_THD::printReturn);
    connect(tbXF, &QToolButton::clicked, this, [this] { ShowConsumptionHistory(this, SQL_ZB); });
    connect(tbCK, &QToolButton::clicked, this, &TFormXS_THD::copyDelivery);
    connect(btAssignJE, &QPushButton::clicked, this, &TFormXS_THD::splitSettlement);
    // Goes through the hot key so that a double click is subject to the same HotKeyActs conditions
    // as the key itself.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { RunHotKey(403); });
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        if (!editable())
            return;
        if (DBGridEh1->fieldName(column) == QLatin1String("SPBM"))
            chooseGoods();
        else if (DBGridEh1->fieldName(column) == QLatin1String("CKBM"))
            m_entry->chooseWarehouse();
    });
    // Has to come after buildFooter, which creates the deduction, payment and settlement boxes
    // connected there.
    connectHeaderBoxes();
}

void TFormXS_THD::buildFooter(QBoxLayout *layout)
{
    auto *footer = new QHBoxLayout;
    DBEdit_ZHJ = ReadOnlyBox(this, QStringLiteral("DBEdit_ZHJ"));
    DBEdit_TJE = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_TJE"), EditTag);
    DBEdit_YJS = ReadOnlyBox(this, QStringLiteral("DBEdit_YJS"));
    DBEdit_XJS = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_XJS"), EditTag);
    DBLookupComboboxEh_JSFS = NamedControl(new QComboBox(this), QStringLiteral("DBLookupComboboxEh_JSFS"), EditTag);
    DBEdit_JSFSMC = ReadOnlyBox(this, QStringLiteral("DBEdit_JSFSMC"));
    const std::pair<const char *, QWidget *> boxes[] = {{"总合计：", DBEdit_ZHJ}, {"调减：", DBEdit_TJE}, {"应付：", DBEdit_YJS},
                                                        {"本次现付：", DBEdit_XJS}, {"结算方式：", DBLookupComboboxEh_JSFS}};
    for (const auto &[caption, box] : boxes) {
        footer->addWidget(new QLabel(QString::fromUtf8(caption), this));
        footer->addWidget(box);
    }
    footer->addWidget(DBEdit_JSFSMC);
    layout->addLayout(footer);

    auto *buttons = new QHBoxLayout;
    const auto button = [&](QPushButton *&target, const char *name, const char *caption) {
        target = NamedControl(new QPushButton(QString::fromUtf8(caption), this), QString::fromLatin1(name));
        buttons->addWidget(target);
    };
    button(btAssignJE, "btAssignJE", "结算金额分配(&F)");
    button(btOK, "btOK", "审核通过(&T)");
    button(btNotOK, "btNotOK", "取消审核(&Q)");
    button(btJSLC, "btJSLC", "结算历程(&H)");
    button(btDYPZ, "btDYPZ", "调阅凭证(&L)");
    buttons->addStretch();
    layout->addLayout(buttons);
}

// Connects the header boxes to SQL_ZB. The signals differ in who can raise them: activated and
// textEdited come from the user, while currentTextChanged also fires when showHeader sets the box,
// hence the m_showing test in the sale type handler.
void TFormXS_THD::connectHeaderBoxes()
{
    BindTypedBox(DBEdit_DWBM, [this](const QString &code) {
        if (editable())
            assignCustomer(code, true);
    });
    connect(btTS, &QAbstractButton::clicked, this, [this] { btTSClick(); });
    connect(DBLookupComboBox_BM, &QComboBox::activated, this,
            [this](int index) { setDepartment(DBLookupComboBox_BM->itemData(index).toString()); });
    connect(DBLookupComboBox_JBR, &QComboBox::activated, this, [this](int index) {
        WriteHeaderField(QStringLiteral("JBRBM"), DBLookupComboBox_JBR->itemData(index));
        WriteHeaderField(QStringLiteral("JBRMC"), DBLookupComboBox_JBR->itemText(index));
        showHeader();
    });
    connect(DBLookupComboboxEh_JSFS, &QComboBox::activated, this,
            [this](int index) { setSettlementMethod(DBLookupComboboxEh_JSFS->itemData(index).toString(), true); });
    connect(ComboBox_LX, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // Taken over before the guard, so the state matches the box even when the change came from
        // a refresh or the return is locked.
        m_state.saleType = text;
        if (m_showing || !editable())
            return;
        WriteHeaderField(QStringLiteral("LX"), text);
        // Taking the same customer again reprices the lines under the new sale type; without a
        // customer assignCustomer returns at once.
        assignCustomer(SQL_ZB[QStringLiteral("DWBM")].asString(), false);
    });
    // An empty selection has index -1, which is stored as "0".
    connect(ComboBox_PJLX, &QComboBox::currentIndexChanged, this,
            [this](int index) { WriteHeaderField(QStringLiteral("PJLX"), QString::number(std::max(index, 0))); });
    connect(DBEdit_PJHM, &QLineEdit::textEdited, this, [this](const QString &text) { WriteHeaderField(QStringLiteral("PJHM"), text); });
    connect(DBMemo_BZ, &QPlainTextEdit::textChanged, this, [this] { WriteHeaderField(QStringLiteral("BZ"), DBMemo_BZ->toPlainText()); });
    // Runs for a typed and for a picked term. The closing showHeader replaces the text with what
    // the field now holds.
    const auto storeTerm = [this] {
        if (m_showing || !editable())
            return;
        SQL_ZB.edit();
        SetIntegerFieldText(SQL_ZB[QStringLiteral("FKQX")], DBComboBox_FKQX->currentText().trimmed(), QStringLiteral("付款期限"));
        SQL_ZB.post();
        showHeader();
    };
    connect(DBComboBox_FKQX->lineEdit(), &QLineEdit::editingFinished, this, storeTerm);
    connect(DBComboBox_FKQX, &QComboBox::activated, this, storeTerm);
    for (auto [box, typed] : {std::pair{DBEdit_TJE, &TFormXS_THD::typeDeduction}, std::pair{DBEdit_XJS, &TFormXS_THD::typePaidNow}}) {
        connect(box, &QLineEdit::editingFinished, this, [this, box, typed] {
            // editingFinished also fires when the focus merely passes through. isModified is true
            // only after typing, since setText resets it, so an untouched amount is not written
            // back.
            if (!box->isModified() || box->isReadOnly() || !editable())
                return;
            // Reset before the handler runs: should it open a message, the box loses focus and
            // editingFinished fires again, and the same text would be handled twice.
            box->setModified(false);
            (this->*typed)();
            showHeader();
        });
    }
    // Qt emits toggled before clicked, so syncLineOptions has updated the options by the time the
    // customer is taken again and the lines repriced. clicked is left to the user's action; a box
    // set by code changes the options without repricing.
    for (QCheckBox *box : {CheckBox_Price, CheckBox_AddUp}) {
        connect(box, &QCheckBox::toggled, this, &TFormXS_THD::syncLineOptions);
        connect(box, &QCheckBox::clicked, this, [this] {
            if (editable())
                assignCustomer(SQL_ZB[QStringLiteral("DWBM")].asString(), false);
        });
    }
}

void TFormXS_THD::restoreSettings()
{
    m_state.saleType = RestoreSaleSettings(ReturnKind, m_rights, ComboBox_PJLX, ComboBox_LX, CheckBox_Price, CheckBox_AddUp).saleType;
    // Called outright because a check box set to the state it already has emits no toggled.
    syncLineOptions();
}

void TFormXS_THD::syncLineOptions()
{
    // A ticked box alone is not enough: without the right to change prices the last purchase price
    // stays off.
    m_lines.options.lastPrice = CheckBox_Price->isChecked() && m_rights.changePrices;
    m_lines.options.addUp = CheckBox_AddUp->isChecked();
}

void TFormXS_THD::followAmountDue(const std::function<void()> &changed)
{
    FollowReturnAmountsOnChange(SQL_ZB, m_opening, changed);
}

// --- opening or starting a return -----------------------------------------------------------------

void TFormXS_THD::Edit_IDChange()
{
    // The sale is closed before the redraws, so the boxes and buttons reflect the closed state and
    // not the return shown before.
    CloseSale();
    showBalances();
    showHeader();
    ShowApprovalState();
}

// Collects the window's own steps for the shared opening code; a new return and a stored one are
// given the same set. The callbacks capture this, so they must not outlive the window.
SaleScreen::SaleOpeningSteps TFormXS_THD::openingSteps()
{
    return {[this] { assignCustomer(DefaultCustomer, false); }, [this] { rebuildSettlementLines(); }, [this] { followDepartment(); },
            [this] { showBalances(); }, DateTimePicker_RQ};
}

void TFormXS_THD::startSale(const QString &id)
{
    BeginSale(id, openingSteps());
    showHeader();
    FocusGoodsColumn();
}

void TFormXS_THD::showStoredSale()
{
    ShowSale(openingSteps());
    showHeader();
}

// --- the customer and the department --------------------------------------------------------------

void TFormXS_THD::assignCustomer(const QString &code, bool typed)
{
    // An empty code or a locked return changes nothing. The typed flag tells TakeCustomer whether
    // the code was entered by hand or set by a picker or by code.
    if (code.isEmpty() || !editable())
        return;
    // The card belongs to the former customer. A caller that has a card for the new one must set
    // it after this method, as hot key 408 does.
    m_state.enteredCard.clear();
    // TakeCustomer may change the department along with the customer; comparing before and after
    // keeps departmentChanged, which reassigns the line warehouses, from running when it stayed
    // the same.
    const QString previousDept = SQL_ZB[QStringLiteral("BMBM")].asString();
    if (!TakeCustomer(code, typed, ReturnTerm, DBEdit_DWBM))
        return;
    if (SQL_ZB[QStringLiteral("BMBM")].asString() != previousDept)
        departmentChanged();
    followCustomer();
    // Prices first, then totals, since the totals are drawn from the repriced lines. An empty
    // return skips both.
    if (SQL_MX.isActive() && !SQL_MX.isEmpty()) {
        m_lines.repriceLines();
        RecalcTotals(false);
    }
    showHeader();
}

// The member state, balances and price column the header's customer brings.
void TFormXS_THD::followCustomer()
{
    FollowCustomerRow();
    showBalances();
    FollowPriceColumn();
}

void TFormXS_THD::setDepartment(const QString &code)
{
    if (!editable() || code.isEmpty())
        return;
    // Picking the department already set refreshes the dependent lists but keeps the handler and
    // the lines' warehouses.
    if (SQL_ZB[QStringLiteral("BMBM")].asString() == code) {
        followDepartment();
        showHeader();
        return;
    }
    WriteHeaderField(QStringLiteral("BMBM"), code);
    // The handler was picked from the old department's employees, so code and name are both
    // emptied before the list changes.
    WriteHeaderField(QStringLiteral("JBRBM"), QString());
    WriteHeaderField(QStringLiteral("JBRMC"), QString());
    departmentChanged();
    showHeader();
}

// After BMBM changed: BMMC from the department row, the stock department, fixed warehouse and
// handler list, the lines' warehouses.
void TFormXS_THD::departmentChanged()
{
    // Box indexes start at 0 and record numbers at 1, so index 4 reads record 5. This holds only
    // while the box keeps the rows of SQL_BM in their order.
    const int row = DBLookupComboBox_BM->findData(SQL_ZB[QStringLiteral("BMBM")].asString());
    if (row >= 0 && SQL_BM.setRecNo(row + 1))
        WriteHeaderField(QStringLiteral("BMMC"), SQL_BM[QStringLiteral("MZ")].asString());
    // Must precede AssignLineWarehouses, which reads the stock department and the fixed warehouse
    // refreshed here.
    followDepartment();
    if (SQL_MX.isActive())
        AssignLineWarehouses(SQL_MX, m_state.stockDept, m_state.fixedWarehouse.code, m_state.fixedWarehouse.name);
}

// The stock department and fixed warehouse of the header's department, the handler list.
void TFormXS_THD::followDepartment()
{
    // With no open header, or no department in it, the employee list is filled for AllCode
    // instead.
    const QString dept = headerOpen() ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString();
    FollowStockDepartment();
    // The last warehouse was remembered under the previous department and must not be offered to
    // lines of this one.
    m_state.lastWarehouse = {};
    const bool filled = FillEmployeeList(SQL_YG, dept.isEmpty() ? AllCode : dept, false);
    FillCodeBox(this, DBLookupComboBox_JBR, SQL_YG, filled ? Outcome() : Outcome::failure(SQL_YG.lastError()), QStringLiteral("读取员工失败！"));
}

void TFormXS_THD::btTSClick()
{
    QString code, name;
    // The editable test comes first, so on a locked return the chooser does not open at all.
    if (editable() && ChoosePartner(code, name, QStringLiteral("KH"), this))
        assignCustomer(code, false);
}

// --- the refund -----------------------------------------------------------------------------------

void TFormXS_THD::setSettlementMethod(const QString &code, bool picked)
{
    if (!editable())
        return;
    // A code that is not in the box is stored with an empty name rather than with the name of the
    // former method.
    const int row = DBLookupComboboxEh_JSFS->findData(code);
    WriteHeaderField(QStringLiteral("JSFSBM"), code);
    WriteHeaderField(QStringLiteral("JSFSMC"), row >= 0 ? DBLookupComboboxEh_JSFS->itemText(row) : QString());
    rebuildSettlementLines();
    // A method picked by hand puts the whole amount paid now on the current settlement line: with
    // XJS at 200 its JSJE becomes 200. This follows the rebuild, which sets up the lines for the
    // new method.
    if (picked && SQL_JS.isActive() && !SQL_JS.isEmpty()) {
        SQL_JS.edit();
        SQL_JS[QStringLiteral("JSJE")].setValue(SQL_ZB[QStringLiteral("XJS")].asFloat());
        SQL_JS.post();
    }
    showHeader();
}

void TFormXS_THD::rebuildSettlementLines()
{
    if (!headerOpen() || !SQL_JS.isActive())
        return;
    const QString method = SQL_ZB[QStringLiteral("JSFSBM")].asString();
    BuildSettlementLines(SQL_JS, SQL_JSFS, SQL_ZB[QStringLiteral("ID")].asString(), method);
    // Splitting makes sense for several accounts only. For other methods the button takes focus by
    // click alone, so Enter and Tab pass it by.
    btAssignJE->setFocusPolicy(MethodKindOf(SQL_JSFS, method) == MethodKind::MultiAccount ? Qt::StrongFocus : Qt::ClickFocus);
}

void TFormXS_THD::typePaidNow()
{
    double paid = 0;
    // Text that is no valid amount leaves the record untouched; the calling handler then runs
    // showHeader, which puts the stored amount back in the box.
    if (BadDecimalTextValue(SQL_ZB[QStringLiteral("XJS")], DBEdit_XJS->text().trimmed(), QStringLiteral("本次现付"), paid))
        return;
    SetReturnPaidNow(SQL_ZB, SQL_JS, paid);
}

void TFormXS_THD::typeDeduction()
{
    // The deduction is a header value alone, so it is written straight to the field, unlike the
    // amount paid now, which SetReturnPaidNow also carries to the settlement lines.
    SQL_ZB.edit();
    SetDecimalFieldText(SQL_ZB[QStringLiteral("TJE")], DBEdit_TJE->text().trimmed(), QStringLiteral("调减"));
    SQL_ZB.post();
}

// 结算金额分配: only while the header's method is the several-accounts one.
void TFormXS_THD::splitSettlement()
{
    if (!headerOpen() || MethodKindOf(SQL_JSFS, SQL_ZB[QStringLiteral("JSFSBM")].asString()) != MethodKind::MultiAccount)
        return;
    (void)RunPicker(SettlementSplitDialog, SettlementSplitQuery{&SQL_ZB, &SQL_JS, &SQL_JSFS, ReturnKind, approved()}, this);
    // The dialog is given pointers to the window's own datasets and its result is dropped, so the
    // amounts are followed and shown again however it was closed.
    FollowReturnAmounts(SQL_ZB);
    showHeader();
    if (btOK->isEnabled())
        btOK->setFocus();
}

// --- the boxes ------------------------------------------------------------------------------------

void TFormXS_THD::showHeader()
{
    // While this is set the sale type and term handlers ignore the signals their boxes raise. The
    // flag is cleared by hand at the end, so a return added in between would leave those boxes
    // dead to the user.
    m_showing = true;
    ShowSaleHeader({DBEdit_DWBM, DBEdit_DWMC, DBLookupComboBox_BM, DBEdit_BMMC, DBLookupComboBox_JBR, DBEdit_JBRMC,
                    DBLookupComboboxEh_JSFS, DBEdit_JSFSMC, ComboBox_PJLX, ComboBox_LX, DBEdit_PJHM, DBComboBox_FKQX, DBMemo_BZ,
                    DBEdit_ZDR, DBEdit_SHR},
                   SQL_ZB, ReturnTables.termField, m_state.saleType,
                   {{DBEdit_ZHJ, "ZHJ"}, {DBEdit_TJE, "TJE"}, {DBEdit_YJS, "YJS"}, {DBEdit_XJS, "XJS"}});
    m_showing = false;
}

// Shown when not zero.
void TFormXS_THD::showBalances()
{
    ShowBalances({stYUSYE, stYINSYE, stYINFYE}, SQL_DW);
}

void TFormXS_THD::ShowApprovalState()
{
    const bool locked = ShowApprovalControls(btOK, {btNotOK, btJSLC, btDYPZ});
    // Applied after ShowApprovalControls, so without the wholesale right the sale type stays
    // disabled in either approval state.
    if (!m_rights.wholesale)
        ComboBox_LX->setEnabled(false);
    // Read-only rather than disabled, so a long remark can still be scrolled and copied on an
    // approved return.
    DBMemo_BZ->setReadOnly(locked);
}

void TFormXS_THD::showLineTotals()
{
    // The footers sum the lines of an open return; the header boxes are redrawn in any case, so
    // they are emptied when none is open.
    if (headerOpen())
        showFooters();
    showHeader();
}

void TFormXS_THD::showFooters()
{
    SetupGridFooter(*DBGridEh1, QStringLiteral("SPMC"), {});
    ShowLineFooters(*DBGridEh1, SQL_MX, LineFooterSums, {QStringLiteral("SL")});
}

// --- lines ----------------------------------------------------------------------------------------

void TFormXS_THD::chooseGoods()
{
    m_entry->pickGoods(ReturnKind);
}

// 参考: a sales delivery of the stock department copied in; the header follows what it took.
void TFormXS_THD::copyDelivery()
{
    // The department is required first because deliveries are offered for its stock department,
    // m_state.stockDept.
    if (!editable() || !HeaderFieldFilled(QStringLiteral("BMBM"), QStringLiteral("部门"), DBLookupComboBox_BM))
        return;
    // Pending header edits are posted before the customer is read for the chooser and before the
    // copy changes the record.
    SQL_ZB.post();
    const QString chosen = ChooseReferenceDocument(
        {0, &SQL_CKDJ, QStringLiteral("销售出库单"), DeliveryHeaderTable, SQL_ZB[QStringLiteral("DWBM")].asString(), m_state.stockDept},
        this);
    if (chosen.isEmpty())
        return;
    const QString previousDept = SQL_ZB[QStringLiteral("BMBM")].asString();
    const Outcome copied = CopyDeliveryIntoReturn(FormDM->MainConnection, SQL_ZB, SQL_MX, SQL_DW, m_state, chosen);
    // departmentChanged is not used here: it would also reassign the warehouses of the lines just
    // copied.
    if (SQL_ZB[QStringLiteral("BMBM")].asString() != previousDept)
        followDepartment(); // the delivery's department of the same stock department, with its name
    followCustomer();
    // The warning comes after the header was followed, and the totals are redone either way, so
    // the window shows what the datasets hold even when the copy reported a failure.
    if (!copied)
        ui::ShowMsg(this, copied.message(), ui::DefaultCaption, ui::IconWarning);
    RecalcTotals(false);
}

// --- save, delete, print --------------------------------------------------------------------------

bool TFormXS_THD::SaveDocument(bool silent)
{
    if (!headerOpen())
        return false;
    const DeliveryInput input = SaleInput(DateTimePicker_RQ->date(), std::max(ComboBox_PJLX->currentIndex(), 0));
    const DeliverySaved saved = SaveReturn(FormDM->MainConnection, SQL_ZB, SQL_MX, SQL_JS, SQL_DW, input);
    // A refusal means the input broke a rule: the field it names is matched to its box in the list
    // below, or to the grid, and nothing further runs. Failures of the save itself take the other
    // path, through saved.failure.
    if (saved.refusal) {
        ShowSaveRefusal(this, *saved.refusal,
                        {{"DWBM", DBEdit_DWBM}, {"BMBM", DBLookupComboBox_BM}, {"JBRBM", DBLookupComboBox_JBR},
                         {"JSFSBM", DBLookupComboboxEh_JSFS}, {"XJS", DBEdit_XJS}},
                        DBGridEh1);
        return false;
    }
    // The save has already run at this point. Its outcome is wrapped so that StoreDocument can
    // report it; the lambda merely hands the result over.
    const Result<QString> stored = saved.failure.isEmpty() ? Result<QString>(saved.id) : Result<QString>(Outcome::failure(saved.failure));
    if (!StoreDocument([&stored] { return stored; }, silent))
        return false;
    // Reached after a successful save only, so a return that failed to save still counts as new.
    m_state.isNew = false;
    showHeader();
    return true;
}

void TFormXS_THD::tbDeleteClick()
{
    // The deletion is shared with deliveries; ReturnTables is what directs it to the tables of the
    // return.
    DeleteAsked(approved(), [](const QString &id) { return DeleteDelivery(FormDM->MainConnection, id, ReturnTables); });
}

void TFormXS_THD::printReturn()
{
    PrintSale(this, ReturnKind, m_printout, [this] { return SaveDocument(true); }, {SQL_ZB, SQL_MX, SQL_JS, m_state.enteredCard});
}

void TFormXS_THD::ApproveDocument()
{
    // The tests run from left to right and stop at the first that fails, so nothing is saved
    // without the approval right, and nothing is posted from unsaved input. The save is silent.
    if (!editable() || DocRightDenied(ReturnKind, QStringLiteral("OK")) || !SaveDocument(true))
        return;
    // Checked after the save, so a card that is not accepted leaves the return stored but not
    // approved.
    if (!CardAccepted(this, SQL_ZB, m_state.enteredCard))
        return;
    RunPosting(true);
}

bool TFormXS_THD::reversalRefused()
{
    // The Outcome reads the other way round here: success means there is no objection, and a
    // failure carries the reason that WarnIf shows.
    const Outcome refused = ReversalRefusal(SQL_ZB);
    return WarnIf(this, !refused, refused.message());
}

// The state moves once, the effects in one transaction; a failure reloads what was stored.
Outcome TFormXS_THD::postDocument(bool approving)
{
    // Serves both directions, with approving passed on to tell them apart. Refreshing the window
    // is left to postingShown.
    return RunReturnPosting(FormDM->MainConnection, {SQL_ZB, SQL_MX, SQL_JS, SQL_DW, &ReturnTables}, m_state.stockDept,
                            {approving, true});
}

void TFormXS_THD::postingShown()
{
    showHeader();
    showBalances();
}

// --- hot keys -------------------------------------------------------------------------------------

// The boxes only the return has; the frame focuses the others.
QWidget *TFormXS_THD::focusTarget(int code) const
{
    // A null result means the code is not one of these boxes, and RunHotKey goes on to its
    // actions.
    switch (code) {
    case 171: return ComboBox_LX;
    case 181: return DBComboBox_FKQX;
    case 191: return ComboBox_PJLX;
    case 192: return DBEdit_PJHM;
    case 311: return DBEdit_TJE;
    case 322: return DBEdit_XJS;
    case 341: return DBLookupComboboxEh_JSFS;
    default: return nullptr;
    }
}

void TFormXS_THD::RunHotKey(int code)
{
    // The conditions on an open and an unapproved return are tested once here, ahead of both focus
    // moves and actions.
    if (!HotKeyActs(ReturnHotKeyNeeds(), code, headerOpen(), approved()))
        return;
    if (QWidget *target = focusTarget(code)) {
        target->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    switch (code) {
    case 408: {
        QString member, card;
        if (InputMemberCard(member, card, this)) {
            // The order matters: assignCustomer empties enteredCard, so the card just read has to
            // be stored after it.
            assignCustomer(member, false);
            m_state.enteredCard = card;
        }
        return;
    }
    case 409: AskWholeSaleDiscount(SQL_ZB[QStringLiteral("ZDZK")].asString()); return;
    case 421:
        SetupPrintFormat(QStringLiteral("DJ"), ReturnKind, this);
        // The printout holds the format loaded earlier; without loading it again the next print
        // would ignore what was set up.
        m_printout.LoadPrintFormat();
        return;
    case 801: DeleteCurrentLine(); return;
    default: break;
    }
    (void)RunDocumentHotKey(code, btNotOK, GoodsPictureWindow, m_state.stockDept);
}

bool TFormXS_THD::eventFilter(QObject *watched, QEvent *event)
{
    return FilterSaleKey(watched, event, {}, [this](int code) { RunHotKey(code); });
}

void TFormXS_THD::closeEvent(QCloseEvent *event)
{
    // A refused close returns before anything is stored or released, so the window stays usable
    // with its datasets open.
    if (!AcceptClose(event))
        return;
    StoreSaleSettings(ReturnKind, ComboBox_PJLX, ComboBox_LX, CheckBox_Price, CheckBox_AddUp);
    CloseDeliveryDatasets(SQL_ZB, SQL_MX, SQL_JS);
}
