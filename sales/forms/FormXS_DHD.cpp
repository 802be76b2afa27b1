/*
 * Runs the sales order window: it builds the controls, opens or starts an order by number, and
 * keeps header, lines, balances and sales history in step. Edits go into the header dataset SQL_ZB
 * and the line dataset SQL_MX, and showHeader then paints the boxes from there, with m_showing
 * marking that the change came from painting. A change of customer, department or sale type runs
 * through assignCustomer or setDepartment, which also refresh the dependent lists, prices and
 * totals. Saving, posting, copying and printing hand the same datasets to the sales functions. The
 * constructor's order matters, since the later steps use controls and fields made by the earlier
 * ones.
 */
#include "sales/forms/FormXS_DHD.h"

#include "core/DataModule.h"
#include "core/DocumentDialogs.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Numbering.h"
#include "core/PartnerBalances.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/WindowControls.h"
#include "core/forms/DocumentControls.h"
#include "masterdata/ProductRules.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "sales/DeliveryLineSources.h"
#include "sales/Replenishment.h"
#include "sales/SaleDialogs.h"
#include "sales/SalesOrder.h"
#include "sales/forms/DeliveryLineEntry.h"
#include "sales/forms/SaleWindowParts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Controls whose tag is at least this are editable only while the order is not approved.
constexpr int EditTag = 5;
// Only quantities and amounts are summed; unit prices, discounts and tax rates are left out
// because their sums over lines would mean nothing.
const QStringList LineFooterSums = {QStringLiteral("SL"), QStringLiteral("JS"), QStringLiteral("SS"), QStringLiteral("JE"),
                                    QStringLiteral("SE"), QStringLiteral("HJ"), QStringLiteral("YFSL"), QStringLiteral("WFSL")};
// These three also stand in LineFooterSums; listing them again marks which of the sums are
// quantities rather than money.
const QStringList QuantityFooters = {QStringLiteral("SL"), QStringLiteral("YFSL"), QStringLiteral("WFSL")};
// The line columns only an operator with SJTZ edits: without it no price below the operator's
// rights reaches a delivery that copies the order.
const QString OrderPriceColumns = QStringLiteral("YJ,YJ_HS,ZK,DJ,DJ_HS,JE,RT,SE,HJ,ZP,DZ,JF");

// Sixteen columns carry true as their first flag. Twelve of them are the OrderPriceColumns; the
// other four, SPBM, SL, JS and SS, stay outside that restriction. A price column added here needs
// its name in OrderPriceColumns too, or the rights check will not cover it.
const SaleLineColumn LineColumns[] = {
    {"XH", "序号", false},          {"SPBM", "商品编码", true, true, grid::CellKind::Button}, {"SPTM", "条码", false},
    {"SPMC", "商品名称", false},    {"SX01", "属性一", false},      {"SX02", "属性二", false},
    {"SX03", "属性三", false},      {"SX04", "属性四", false},      {"JLDW", "单位", false},
    {"MJSL", "每件数量", false},    {"KYSL", "库存数量", false},    {"SL", "数量", true},
    {"JS", "件数", true},           {"SS", "散数", true},           {"YJ", "原价", true},
    {"YJ_HS", "含税原价", true},    {"ZK", "折扣(%)", true},        {"DJ", "单价", true},
    {"DJ_HS", "含税单价", true},    {"JE", "金额", true},           {"RT", "税率(%)", true},
    {"SE", "税额", true},           {"HJ", "价税合计", true},       {"ZP", "赠品", true, true, grid::CellKind::CheckBox},
    {"DZ", "打折", true, true, grid::CellKind::CheckBox},           {"JF", "积分", true, true, grid::CellKind::CheckBox},
    {"DJ_LSJ", "零售价", false},    {"DJ_ZDJ", "最低价", false},    {"YFSL", "已发货数量", false},
    {"WFSL", "未发货数量", false},
};

const document_form::ColumnDesign HistoryColumns[] = {
    {"RQ", "日期", true, false},       {"ID", "单号", true, false},     {"SL", "数量", true, false},
    {"DJ", "单价", true, false},       {"JE", "金额", true, false},     {"SE", "税额", true, false},
    {"HJ", "价税合计", true, false},   {"JBRMC", "经办人", true, false}, {"BZ", "备注", true, false},
};

} // namespace

// Base classes are initialized before members, so SQL_DW is not yet constructed when it is handed
// to SaleScreen; the base constructor may keep it but must not use it. SaleScreen must also stay
// ahead of DocumentFrame in the base list, because the frame is given the order's datasets SQL_ZB
// and SQL_MX.
TFormXS_DHD::TFormXS_DHD(QWidget *owner)
    : QWidget(owner), SaleScreen(this, SQL_DW, SalesOrderKind, SalesOrderTables),
      DocumentFrame(this, SalesOrderKind, SalesOrderTitle, SQL_ZB, SQL_MX), SQL_DW(&FormDM->MainConnection),
      SQL_BM(&FormDM->MainConnection), SQL_YG(&FormDM->MainConnection), SQL_CKDJ(&FormDM->MainConnection),
      SQL_XSJL(&FormDM->MainConnection), m_printout(SalesOrderPrintKind())
{
    setObjectName(QStringLiteral("FormXS_DHD"));
    setWindowTitle(SalesOrderTitle);
    m_rights = ReadDeliveryRights();
    m_rights.typeCustomer = true; // the customer box is always typed into
    m_storeRateCaps = false;
    m_lines.options.ordered = true;
    m_lines.totalsWritten = [this] { showLineTotals(); }; // the footers follow a typed quantity too
    (void)OpenSalesHistory(SQL_XSJL, {}, {}); // the history grid's fields
    // Must follow the opening of the history above, because the history grid's columns are
    // designed on the fields of SQL_XSJL. The grid, the line entry and the list filling below in
    // turn need the controls made here.
    buildControls();
    BuildSaleGrid(DBGridEh1, LineColumns);
    MakeLineEntry(DBLookupComboBox_BM, nullptr, false);
    PrepareSaleDatasets();
    const QDateTime now = ServerDate();
    // If the server's clock cannot be read, the date falls back to ServerToday.
    DateTimePicker_RQ->setDate(now.isValid() ? now.date() : ServerToday);
    // Without a settings file the defaults of DeliverySettings are used; either way the result
    // passes AllowedSettings, so a remembered sale type is still subject to the operator's rights.
    m_state.saleType = AllowedSettings(DefaultIni ? ReadDeliverySettings(*DefaultIni, SalesOrderKind) : DeliverySettings(), m_rights).saleType;
    // The box's change handler is already connected, so a changed text also comes back into
    // m_state.saleType through it.
    ComboBox_LX->setCurrentText(m_state.saleType);
    // Comes after BuildSaleGrid because the restriction on OrderPriceColumns is applied to columns
    // that must already exist.
    ApplySaleRights(m_rights, DBEdit_DWBM, nullptr, ComboBox_LX, nullptr, *DBGridEh1, OrderPriceColumns);
    m_printout.LoadPrintFormat();
    ReadSaleLookups();
    // FillDeptList reports only success or not, so a failure is turned into an Outcome carrying
    // the dataset's error text for the message.
    FillCodeBox(this, DBLookupComboBox_BM, SQL_BM, FillDeptList(SQL_BM, false, true, false) ? Outcome() : Outcome::failure(SQL_BM.lastError()),
                QStringLiteral("读取部门失败！"));
    FillCodeBox(this, DBLookupComboboxEh_JSFS, SQL_JSFS, OpenOrderSettlementMethods(SQL_JSFS), QStringLiteral("读取结算方式失败！"));
    InstallEnterToTab(this);
    qApp->installEventFilter(this); // after EnterToTab: hot keys are looked up first
    ShowApprovalState();
}

TFormXS_DHD::~TFormXS_DHD()
{
    // The filter sits on the whole application, so it is taken off before the members that hot
    // keys work on are destroyed.
    qApp->removeEventFilter(this);
    DetachControls();
}

void TFormXS_DHD::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    QHBoxLayout *numberBar = BuildNumberBar(DeliveryNumberLength);
    // Each button is inserted just before tbExit, so the buttons appear in the order of the calls
    // and the exit button stays behind them.
    const auto tool = [&](QToolButton *&button, const char *name, const char *caption) {
        button = ui::ToolButton(name, QString::fromUtf8(caption), this);
        numberBar->insertWidget(numberBar->indexOf(tbExit), button);
    };
    tool(tbCK, "tbCK", "参考[&K]");
    tool(tbSZBL, "tbSZBL", "表栏[&B]");
    tool(tbHotKey, "tbHotKey", "热键[&H]");
    layout->addLayout(numberBar);

    auto *header = new QGridLayout;
    int column = 0;
    // Lays out three fields per row, each taking three grid columns: one for the caption and two
    // for the boxes. The fifth field, with column 4, lands in row 1, cell 1: its caption in grid
    // column 3 and its boxes in columns 4 and 5. A second box takes the spare width.
    const auto place = [&](const char *caption, QWidget *first, QWidget *second = nullptr) {
        const int row = column / 3, cell = column % 3;
        header->addWidget(new QLabel(QString::fromUtf8(caption), this), row, cell * 3);
        auto *pair = new QHBoxLayout;
        pair->addWidget(first);
        if (second)
            pair->addWidget(second, 1);
        header->addLayout(pair, row, cell * 3 + 1, 1, 2);
        ++column;
    };
    const auto combo = [this](const char *name) { return NamedControl(new QComboBox(this), QString::fromLatin1(name), EditTag); };
    QWidget *customer = BuildPartnerBox(this);
    // Tab skips the chooser button, and a click on it does not pull the focus out of the box being
    // typed in.
    btTS->setFocusPolicy(Qt::NoFocus);
    DBLookupComboBox_BM = combo("DBLookupComboBox_BM");
    DBEdit_BMMC = ReadOnlyBox(this, QStringLiteral("DBEdit_BMMC"));
    DBLookupComboBox_JBR = combo("DBLookupComboBox_JBR");
    DBEdit_JBRMC = ReadOnlyBox(this, QStringLiteral("DBEdit_JBRMC"));
    ComboBox_LX = combo("ComboBox_LX");
    ComboBox_LX->addItems({WholesaleSale, RetailSale});
    DBEdit_ZDR = ReadOnlyBox(this, QStringLiteral("DBEdit_ZDR"));
    DBEdit_SHR = ReadOnlyBox(this, QStringLiteral("DBEdit_SHR"));
    place("客户：", customer);
    place("部门：", DBLookupComboBox_BM, DBEdit_BMMC);
    place("经办人：", DBLookupComboBox_JBR, DBEdit_JBRMC);
    place("销售类型：", ComboBox_LX);
    place("制单人：", DBEdit_ZDR);
    place("审核人：", DBEdit_SHR);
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
    layout->addWidget(DBGridEh1, 3);
    DBGridEh2 = new grid::DataGrid(this);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setToolTip(QStringLiteral("销售记录"));
    document_form::AddDesignedColumns(*DBGridEh2, SQL_XSJL, HistoryColumns, {});
    (void)ApplyGridLayout(*DBGridEh2, QString());
    layout->addWidget(new QLabel(QStringLiteral("销售记录"), this));
    layout->addWidget(DBGridEh2, 1);
    // The footer creates the approval buttons, btGenerate, btJSLC, the advance box and the
    // settlement box, so it has to be built before the connections below.
    buildFooter(layout);

    ConnectNumberBar();
    ConnectApprovalButtons();
    ConnectSettlementHistory(btJSLC);
    ConnectGridTools(tbSZBL, tbHotKey, SQL_HotKey, {});
    // The export gets a silent save to run and the customer's name behind a hyphen; with no order
    // open only the hyphen is passed.
    connect(tbDC, &QToolButton::clicked, this, [this] {
        const QString customer = headerOpen() ? SQL_ZB[QStringLiteral("DWMC")].asString() : QString();
        ExportLines([this] { return SaveDocument(true); }, QStringLiteral("-") + customer);
    });
    connect(tbPrint, &QToolButton::clicked, this, &TFormXS_DHD::printOrder);
    connect(tbCK, &QToolButton::clicked, this, &TFormXS_DHD::copyOrder);
    connect(btGenerate, &QPushButton::clicked, this, &TFormXS_DHD::generateRequest);
    // A double click takes the same path as hot key 403, including the test in RunHotKey of
    // whether the key may act.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { RunHotKey(403); });
    // The cell button opens the goods chooser only in the SPBM column and only while the order can
    // be edited.
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        if (editable() && DBGridEh1->fieldName(column) == QLatin1String("SPBM"))
            chooseGoods();
    });
    // Both signals are needed: one for moving to another line, the other for a change within the
    // line, such as new goods. showHistory itself skips the query while the goods stay the same.
    connect(&SQL_MX, &db::Dataset::currentChanged, this, [this] { showHistory(); });
    connect(&SQL_MX, &db::Dataset::rowChanged, this, [this] { showHistory(); });
    connect(DateTimePicker_RQ, &QDateEdit::dateChanged, this, [this](const QDate &day) { m_lines.options.priceDay = day; });
    connectHeaderBoxes();
}

void TFormXS_DHD::buildFooter(QBoxLayout *layout)
{
    auto *footer = new QHBoxLayout;
    DBEdit_HJ = ReadOnlyBox(this, QStringLiteral("DBEdit_HJ"));
    DBEdit_YS = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_YS"), EditTag);
    DBLookupComboboxEh_JSFS = NamedControl(new QComboBox(this), QStringLiteral("DBLookupComboboxEh_JSFS"), EditTag);
    DBEdit_JSFSMC = ReadOnlyBox(this, QStringLiteral("DBEdit_JSFSMC"));
    const std::pair<const char *, QWidget *> boxes[] = {{"总合计：", DBEdit_HJ}, {"预收：", DBEdit_YS}, {"结算方式：", DBLookupComboboxEh_JSFS}};
    for (const auto &[caption, box] : boxes) {
        footer->addWidget(new QLabel(QString::fromUtf8(caption), this));
        footer->addWidget(box);
    }
    footer->addWidget(DBEdit_JSFSMC);
    const auto button = [&](QPushButton *&target, const char *name, const char *caption) {
        target = NamedControl(new QPushButton(QString::fromUtf8(caption), this), QString::fromLatin1(name));
        footer->addWidget(target);
    };
    button(btOK, "btOK", "审核通过(&T)");
    button(btNotOK, "btNotOK", "取消审核(&Q)");
    button(btGenerate, "btGenerate", "生成补货单(&B)");
    button(btJSLC, "btJSLC", "结算历程(&H)");
    button(btDYPZ, "btDYPZ", "调阅凭证(&L)");
    footer->addStretch();
    layout->addLayout(footer);
}

void TFormXS_DHD::connectHeaderBoxes()
{
    // Typed customer codes go in with typed set to true, unlike those from the chooser button, the
    // default customer or a sale type change.
    BindTypedBox(DBEdit_DWBM, [this](const QString &code) {
        if (editable())
            assignCustomer(code, true);
    });
    connect(btTS, &QAbstractButton::clicked, this, [this] { btTSClick(); });
    // The activated signal comes only from the user's choice, so filling or painting the box from
    // showHeader does not run setDepartment again.
    connect(DBLookupComboBox_BM, &QComboBox::activated, this,
            [this](int index) { setDepartment(DBLookupComboBox_BM->itemData(index).toString()); });
    // Code and name are both written to the header, so the stored name stays paired with the code
    // chosen.
    connect(DBLookupComboBox_JBR, &QComboBox::activated, this, [this](int index) {
        WriteHeaderField(QStringLiteral("JBRBM"), DBLookupComboBox_JBR->itemData(index).toString());
        WriteHeaderField(QStringLiteral("JBRMC"), DBLookupComboBox_JBR->itemText(index));
        showHeader();
    });
    connect(DBLookupComboboxEh_JSFS, &QComboBox::activated, this,
            [this](int index) { setSettlementMethod(DBLookupComboboxEh_JSFS->itemData(index).toString()); });
    connect(ComboBox_LX, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // The state takes the new type even while showHeader is painting or the order is locked;
        // only the header write and the repricing below are held back then.
        m_state.saleType = text;
        if (m_showing || !editable())
            return;
        WriteHeaderField(QStringLiteral("LX"), text);
        // The same customer is assigned again, silently, because that path also follows the price
        // column, reprices the lines and recomputes the totals. Without a customer it does
        // nothing.
        assignCustomer(SQL_ZB[QStringLiteral("DWBM")].asString(), false);
    });
    connect(DBMemo_BZ, &QPlainTextEdit::textChanged, this, [this] { WriteHeaderField(QStringLiteral("BZ"), DBMemo_BZ->toPlainText()); });
    connect(DBEdit_YS, &QLineEdit::editingFinished, this, [this] {
        // editingFinished can come both on Enter and on leaving the box, and also when nothing was
        // typed. The modified flag lets each typed value through once, and clearing it first keeps
        // the next signal from entering it again.
        if (!DBEdit_YS->isModified() || !editable())
            return;
        DBEdit_YS->setModified(false);
        typeAdvance();
        showHeader();
    });
}

// --- opening or starting an order ----------------------------------------------------------------

void TFormXS_DHD::Edit_IDChange()
{
    // Any change of the number drops the open order first; the calls after it then repaint every
    // part, so nothing of the previous order stays on screen.
    CloseSale();
    showBalances();
    showHeader();
    showHistory();
    ShowApprovalState();
}

SaleScreen::SaleOpeningSteps TFormXS_DHD::openingSteps()
{
    // The steps are matched by position, so their order must follow SaleOpeningSteps: default
    // customer, settlement method, department, balances and the date box. The default customer is
    // assigned silently, and the settlement method is the one the header already holds.
    return {[this] { assignCustomer(DefaultCustomer, false); },
            [this] { setSettlementMethod(SQL_ZB[QStringLiteral("JSFSBM")].asString()); }, [this] { followDepartment(); },
            [this] { showBalances(); }, DateTimePicker_RQ};
}

void TFormXS_DHD::startSale(const QString &id)
{
    BeginSale(id, openingSteps());
    // Set by hand because the date box emits no change signal when the opening leaves it on the
    // same day.
    m_lines.options.priceDay = DateTimePicker_RQ->date();
    showHeader();
    FocusGoodsColumn();
}

void TFormXS_DHD::showStoredSale()
{
    // Unlike startSale, this also reads the history of the current line and leaves the focus
    // alone.
    ShowSale(openingSteps());
    m_lines.options.priceDay = DateTimePicker_RQ->date();
    showHeader();
    showHistory();
}

// --- the customer and the department --------------------------------------------------------------

void TFormXS_DHD::assignCustomer(const QString &code, bool typed)
{
    // An empty code never clears the customer, and a locked order is left untouched.
    if (code.isEmpty() || !editable())
        return;
    // Kept because TakeCustomer may change the department in the header; the comparison after it
    // tells whether the department's name and lists must follow.
    const QString previousDept = SQL_ZB[QStringLiteral("BMBM")].asString();
    if (!TakeCustomer(code, typed, PaymentTerm{QString(), {}}, DBEdit_DWBM))
        return;
    // The header already holds the new code at this point, so setDepartment skips clearing the
    // handler and only fills in the department's name, the stock department and the employee list.
    if (SQL_ZB[QStringLiteral("BMBM")].asString() != previousDept)
        setDepartment(SQL_ZB[QStringLiteral("BMBM")].asString());
    followCustomer();
    // showHistory compares only the goods, so for the same goods under another customer it would
    // keep the old customer's sales if the remembered code were not cleared.
    m_historyGoods.clear();
    showHistory();
    // Lines are repriced only after followCustomer has set the price column, and the totals are
    // computed last from the new prices.
    if (SQL_MX.isActive() && !SQL_MX.isEmpty()) {
        m_lines.repriceLines();
        RecalcTotals(false);
    }
    showHeader();
}

void TFormXS_DHD::followCustomer()
{
    showBalances();
    FollowPriceColumn();
}

void TFormXS_DHD::setDepartment(const QString &code)
{
    if (!editable() || code.isEmpty())
        return;
    // The handler is emptied only on a real change of department, since the list to choose from
    // changes with it; choosing the same department again keeps the handler.
    if (SQL_ZB[QStringLiteral("BMBM")].asString() != code) {
        WriteHeaderField(QStringLiteral("BMBM"), code);
        WriteHeaderField(QStringLiteral("JBRBM"), QString());
        WriteHeaderField(QStringLiteral("JBRMC"), QString());
    }
    const int row = DBLookupComboBox_BM->findData(code);
    // Box rows count from 0 and records from 1, so row 0 is record 1. This relies on the box
    // listing the records of SQL_BM one for one in the same order; a code not in the list leaves
    // the stored name as it is.
    if (row >= 0 && SQL_BM.setRecNo(row + 1))
        WriteHeaderField(QStringLiteral("BMMC"), SQL_BM[QStringLiteral("MZ")].asString());
    followDepartment();
    showHeader();
}

// The stock department of the header's department and its handler list.
void TFormXS_DHD::followDepartment()
{
    const QString dept = headerOpen() ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString();
    FollowStockDepartment();
    // Without an open order or a department the list is filled for AllCode instead.
    const bool filled = FillEmployeeList(SQL_YG, dept.isEmpty() ? AllCode : dept, false);
    FillCodeBox(this, DBLookupComboBox_JBR, SQL_YG, filled ? Outcome() : Outcome::failure(SQL_YG.lastError()), QStringLiteral("读取员工失败！"));
}

void TFormXS_DHD::btTSClick()
{
    QString code, name;
    if (editable() && ChoosePartner(code, name, QStringLiteral("KH"), this))
        assignCustomer(code, false);
}

// --- the advance ----------------------------------------------------------------------------------

void TFormXS_DHD::setSettlementMethod(const QString &code)
{
    if (!editable())
        return;
    SetOrderSettlementMethod(SQL_ZB, SQL_JS, SQL_JSFS, code);
    showHeader();
}

void TFormXS_DHD::typeAdvance()
{
    double advance = 0;
    // Text that is no valid amount leaves the advance unchanged; the caller's showHeader then puts
    // the stored value back into the box.
    if (BadDecimalTextValue(SQL_ZB[QStringLiteral("YJS")], DBEdit_YS->text().trimmed(), QStringLiteral("预收"), advance))
        return;
    SetOrderAdvance(SQL_ZB, SQL_JS, advance);
}

// --- the boxes ------------------------------------------------------------------------------------

void TFormXS_DHD::showHeader()
{
    // Filling the boxes fires their change signals. The flag keeps the sale type handler from
    // taking that for a user's choice, which would write the header, reprice the lines and call
    // showHeader again.
    m_showing = true;
    ShowSaleHeader({DBEdit_DWBM, DBEdit_DWMC, DBLookupComboBox_BM, DBEdit_BMMC, DBLookupComboBox_JBR, DBEdit_JBRMC,
                    DBLookupComboboxEh_JSFS, DBEdit_JSFSMC, nullptr, ComboBox_LX, nullptr, nullptr, DBMemo_BZ, DBEdit_ZDR, DBEdit_SHR},
                   SQL_ZB, QString(), m_state.saleType, {{DBEdit_HJ, "ZHJ"}, {DBEdit_YS, "YJS"}});
    m_showing = false;
}

// Always shown, empty when zero.
void TFormXS_DHD::showBalances()
{
    ShowBalances({stYUSYE, stYINSYE, stYINFYE}, SQL_DW);
}

void TFormXS_DHD::ShowApprovalState()
{
    // The sale type box is disabled after the general locking, so a missing wholesale right has
    // the last word even on an open, unapproved order.
    const bool locked = ShowApprovalControls(btOK, {btNotOK, btGenerate, btJSLC, btDYPZ});
    if (!m_rights.wholesale)
        ComboBox_LX->setEnabled(false);
    // The remark is made read-only rather than disabled, so a long text can still be scrolled and
    // copied on an approved order.
    DBMemo_BZ->setReadOnly(locked);
}

void TFormXS_DHD::showLineTotals()
{
    // The footers need the lines of an open order, while the header is repainted in any case so
    // that the total box follows.
    if (headerOpen())
        showFooters();
    showHeader();
}

void TFormXS_DHD::showFooters()
{
    SetupGridFooter(*DBGridEh1, QStringLiteral("SPMC"), {});
    ShowLineFooters(*DBGridEh1, SQL_MX, LineFooterSums, QuantityFooters);
}

// The customer's sales of the current line's goods, when both are known.
void TFormXS_DHD::showHistory()
{
    // On an empty or closed order the goods code is empty, and the history is then opened with an
    // empty code.
    const bool onLine = headerOpen() && SQL_MX.isActive() && !SQL_MX.isEmpty();
    const QString goods = onLine ? SQL_MX[QStringLiteral("SPBM")].asString() : QString();
    // Rows are read again only when the goods differ or the history has been closed, which spares
    // a query for each cell edited in the same line.
    if (goods == m_historyGoods && SQL_XSJL.isActive())
        return;
    m_historyGoods = goods;
    const QString customer = headerOpen() ? SQL_ZB[QStringLiteral("DWBM")].asString() : QString();
    if (const Outcome opened = OpenSalesHistory(SQL_XSJL, customer, goods); !opened)
        ui::ShowError(this, QStringLiteral("读取销售记录失败！"), opened.message());
}

// --- lines ----------------------------------------------------------------------------------------

void TFormXS_DHD::chooseGoods()
{
    m_entry->pickGoods(SalesOrderKind);
}

// 参考: the lines of an earlier order of the stock department.
void TFormXS_DHD::copyOrder()
{
    if (!editable() || !HeaderFieldFilled(QStringLiteral("BMBM"), QStringLiteral("部门"), DBLookupComboBox_BM))
        return;
    // Pending header edits are posted before the chooser and the copy work with the header.
    SQL_ZB.post();
    const QString chosen = ChooseReferenceDocument(
        {0, &SQL_CKDJ, SalesOrderTitle, SalesOrderTables.header, SQL_ZB[QStringLiteral("DWBM")].asString(), m_state.stockDept}, this);
    if (chosen.isEmpty())
        return;
    if (const Outcome copied = CopyOrderIntoOrder(FormDM->MainConnection, SQL_ZB, SQL_MX, m_state, chosen); !copied)
        ui::ShowError(this, QStringLiteral("读取参考单据失败！"), copied.message());
    // The totals are computed even after a failed copy, so they match whatever lines the order
    // holds now.
    RecalcTotals(false);
}

// --- save, delete, print, approval ---------------------------------------------------------------

bool TFormXS_DHD::SaveDocument(bool silent)
{
    // The save has three outcomes: a refusal is shown with the box of the field concerned, a
    // failure goes through StoreDocument, and success hands over the saved number. The result is
    // true only for the last, and callers such as export and print depend on that.
    if (!headerOpen())
        return false;
    const DeliveryInput input = SaleInput(DateTimePicker_RQ->date(), 0);
    const DeliverySaved saved = SaveSalesOrder(FormDM->MainConnection, {SQL_ZB, SQL_MX, SQL_JS, SQL_DW, &SalesOrderTables}, input);
    if (saved.refusal) {
        ShowSaveRefusal(this, *saved.refusal,
                        {{"DWBM", DBEdit_DWBM}, {"BMBM", DBLookupComboBox_BM}, {"JBRBM", DBLookupComboBox_JBR},
                         {"JSFSBM", DBLookupComboboxEh_JSFS}, {"YJS", DBEdit_YS}},
                        DBGridEh1);
        return false;
    }
    // The save has already run here, so StoreDocument is given only its finished result, either
    // the number or the failure text.
    const Result<QString> stored = saved.failure.isEmpty() ? Result<QString>(saved.id) : Result<QString>(Outcome::failure(saved.failure));
    if (!StoreDocument([&stored] { return stored; }, silent))
        return false;
    // Cleared only once the order is stored, so that after a refusal or failure a new order still
    // counts as new.
    m_state.isNew = false;
    showHeader();
    return true;
}

void TFormXS_DHD::tbDeleteClick()
{
    // The delete itself is passed as a function, so it runs only if DeleteAsked calls it; the
    // order's approval state goes along as the first argument.
    DeleteAsked(approved(), [](const QString &id) { return DeleteDelivery(FormDM->MainConnection, id, SalesOrderTables); });
}

void TFormXS_DHD::printOrder()
{
    PrintSale(this, SalesOrderKind, m_printout, [this] { return SaveDocument(true); }, {SQL_ZB, SQL_MX, SQL_JS, QString()});
}

// The refusals on the order as opened; the posting tests them again on the locked row.
bool TFormXS_DHD::reversalRefused()
{
    // A true from either test stops the reversal, and the second test is not reached when the
    // first already refused.
    if (CheckNotVouchered(this, SQL_ZB))
        return true;
    const Outcome refused = OrderReversalRefusal(SQL_ZB);
    if (!refused)
        ui::ShowMsg(this, refused.message(), ui::DefaultCaption, ui::IconWarning);
    return !refused;
}

Outcome TFormXS_DHD::postDocument(bool approving)
{
    const DeliveryDatasets sets{SQL_ZB, SQL_MX, SQL_JS, SQL_DW, &SalesOrderTables};
    // The posting reports only success or not, so the reason of a failure is read from the
    // connection right afterwards, before another statement can replace it.
    if (::RunPosting([&] { return PostSalesOrder(FormDM->MainConnection, sets, m_state.stockDept, approving); },
                     {&SQL_ZB, &SQL_MX, &SQL_JS, &SQL_DW}))
        return {};
    return Outcome::failure(FormDM->MainConnection.lastError());
}

void TFormXS_DHD::postingShown()
{
    // Posting can change both the header and the customer's balances, so both are painted again.
    showHeader();
    showBalances();
}

// 生成补货单: the request made from this order before, else a new one from it.
void TFormXS_DHD::generateRequest()
{
    // Only an approved order leads to a request; otherwise the click does nothing.
    if (!approved())
        return;
    (void)RunPicker(ReplenishmentRequestWindow, RequestQueryForOrder(FormDM->MainConnection, SQL_ZB[QStringLiteral("ID")].asString()),
                    this);
}

// --- hot keys -------------------------------------------------------------------------------------

QWidget *TFormXS_DHD::focusTarget(int code) const
{
    // A null result means the code is not a focus key, and RunHotKey goes on to its own actions.
    switch (code) {
    case 171: return ComboBox_LX;
    case 316: return DBEdit_YS;
    case 341: return DBLookupComboboxEh_JSFS;
    default: return nullptr;
    }
}

void TFormXS_DHD::RunHotKey(int code)
{
    // The single gate for hot keys: it weighs the code's needs against whether an order is open
    // and approved. Below it come the focus keys, then this window's own codes, and what is left
    // goes to the document handling. Code 316, for example, puts the focus into the advance box
    // and stops there.
    if (!HotKeyActs(SalesOrderHotKeyNeeds(), code, headerOpen(), approved()))
        return;
    if (QWidget *target = focusTarget(code)) {
        target->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    switch (code) {
    case 409: AskWholeSaleDiscount(SQL_ZB[QStringLiteral("ZDZK")].asString()); return;
    case 421:
        SetupPrintFormat(QStringLiteral("DJ"), SalesOrderKind, this);
        // The format is loaded again after the setup dialog, so the next print uses the layout
        // just edited.
        m_printout.LoadPrintFormat();
        return;
    case 801: DeleteCurrentLine(); return;
    default: break;
    }
    (void)RunDocumentHotKey(code, btNotOK, GoodsPictureWindow, m_state.stockDept);
}

bool TFormXS_DHD::eventFilter(QObject *watched, QEvent *event)
{
    // Only finds the code that belongs to the key; whether it may act is decided in RunHotKey, as
    // for a double click on the grid.
    return FilterSaleKey(watched, event, {}, [this](int code) { RunHotKey(code); });
}

void TFormXS_DHD::closeEvent(QCloseEvent *event)
{
    // A refused close must leave everything open, so the settings are written and the datasets
    // closed only after this test.
    if (!AcceptClose(event))
        return;
    if (DefaultIni)
        (void)DefaultIni->writeString(SalesOrderKind, QStringLiteral("LX"), ComboBox_LX->currentText());
    CloseDeliveryDatasets(SQL_ZB, SQL_MX, SQL_JS);
    SQL_XSJL.close();
}
