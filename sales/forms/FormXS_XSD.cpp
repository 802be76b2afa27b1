/*
 * Runs the sales delivery window: it builds the controls, ties them to the header SQL_ZB, the
 * lines SQL_MX and the settlement lines SQL_JS, and takes a sale from entry through saving to
 * posting and reversal. An entry is written to the header first, its consequences follow
 * (department, warehouses, prices, settlement lines), and showHeader then fills the boxes from the
 * stored values, so a refused entry vanishes from its box. Customer changes go through
 * assignCustomer, whether typed, picked, read from a card or set off by the sale type or a check
 * box. m_state carries what the steps share, such as the sale type, the entered card, the stock
 * department and the voucher numbers. Approval, printing, export and the manager's discount all
 * save silently before they go on.
 */
#include "sales/forms/FormXS_XSD.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/ListFillers.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/UserFields.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FormImportData.h"
#include "core/forms/FormSmallDialogs.h"
#include "masterdata/ProductRules.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"
#include "sales/DeliveryCustomer.h"
#include "members/MemberWindows.h"
#include "members/messaging/MemberNotices.h"
#include "sales/DeliveryPosting.h"
#include "sales/Payment.h"
#include "sales/SignOff.h"
#include "sales/forms/DeliveryLineEntry.h"
#include "sales/SaleDialogs.h"
#include "sales/forms/SaleWindowParts.h"
#include "sales/forms/FormCX_CQWFKJL.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Controls whose tag is at least this are editable only while the document is not approved.
constexpr int EditTag = 5;
const QString AskCaption = QStringLiteral("提示");
const QStringList LineFooterSums = {QStringLiteral("SL"), QStringLiteral("JS"), QStringLiteral("SS"),
                                    QStringLiteral("JE"), QStringLiteral("SE"), QStringLiteral("HJ"),
                                    QStringLiteral("ZKJE"), QStringLiteral("XSCB"), QStringLiteral("XSML")};

// The two Button columns, SPBM and CKBM, are the ones the cell button handler in buildGrid
// answers. A further button column needs its own branch there, or a click on it does nothing.
const SaleLineColumn LineColumns[] = {
    {"XH", "序号", false},          {"SPBM", "商品编码", true, true, grid::CellKind::Button},      {"SPTM", "条码", false},
    {"SPMC", "商品名称", false},    {"SX01", "属性一", false},       {"SX02", "属性二", false},
    {"SX03", "属性三", false},      {"SX04", "属性四", false},       {"JLDW", "单位", false},
    {"MJSL", "每件数量", false},    {"SL", "数量", true},            {"JS", "件数", true},
    {"SS", "散数", true},           {"YJ", "原价", true},            {"YJ_HS", "含税原价", true},
    {"ZK", "折扣(%)", true},        {"DJ", "单价", true},            {"DJ_HS", "含税单价", true},
    {"JE", "金额", true},           {"RT", "税率(%)", true},         {"SE", "税额", true},
    {"HJ", "价税合计", true},       {"ZKJE", "折扣额", false},       {"ZP", "赠品", true, true, grid::CellKind::CheckBox},
    {"DZ", "打折", true, true, grid::CellKind::CheckBox}, {"JF", "积分", false, true, grid::CellKind::CheckBox},
    {"CBJJ", "成本价", false},      {"XSCB", "销售成本", false},     {"XSML", "毛利", false},
    {"CKBM", "仓库编码", true, true, grid::CellKind::Button},     {"CKMC", "仓库", false},         {"HWBH", "货位", true},
    {"ZPCX", "促销方案", false},    {"SSSP", "所属商品", false},
};

} // namespace

// SQL_DW is a member and so is constructed after the base classes. SaleScreen receives a reference
// to an object that does not exist yet, so its constructor may bind the reference but must not use
// the dataset.
TFormXS_XSD::TFormXS_XSD(QWidget *owner)
    : QWidget(owner), SaleScreen(this, SQL_DW, DeliveryKind),
      DocumentFrame(this, DeliveryKind, QStringLiteral("销售出库单"), SQL_ZB, SQL_MX), SQL_DW(&FormDM->MainConnection),
      SQL_BM(&FormDM->MainConnection), SQL_YG(&FormDM->MainConnection), SQL_CKDJ(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormXS_XSD"));
    setWindowTitle(QStringLiteral("销售出库单"));
    // The rights come first because restoreSettings, syncLineOptions and ApplySaleRights work from
    // them. The controls come next, since the line entry, the settings and the list fillers are
    // handed boxes that buildControls creates.
    m_rights = ReadDeliveryRights();
    buildControls();
    buildGrid();
    MakeLineEntry(DBLookupComboBox_BM, Edit_Codebar, true);
    PrepareSaleDatasets();
    const QDateTime now = ServerDate();
    // An invalid server time falls back to ServerToday, so the date box does not get an invalid
    // date.
    DateTimePicker_RQ->setDate(now.isValid() ? now.date() : ServerToday);
    restoreSettings();
    ApplySaleRights(m_rights, DBEdit_DWBM, DBEdit_TJE, ComboBox_LX, CheckBox_DJ, *DBGridEh1, PriceChangeColumns);
    m_printout.LoadPrintFormat();
    ReadSaleLookups();
    fillDepartmentBox();
    fillSettlementBox();
    InstallEnterToTab(this);
    qApp->installEventFilter(this); // after EnterToTab: hot keys are looked up first
    ShowApprovalState();
}

TFormXS_XSD::~TFormXS_XSD()
{
    // The filter sits on the application and not on this window. It is taken off first so that no
    // event arriving during the teardown is looked up as a hot key.
    qApp->removeEventFilter(this);
    DetachControls();
}

void TFormXS_XSD::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    QHBoxLayout *numberBar = BuildNumberBar(DeliveryNumberLength);
    // Each button goes in directly before tbExit, so the buttons stand in the order of the calls
    // below and the exit button stays to their right. The number bar must therefore hold tbExit
    // already.
    const auto tool = [&](QToolButton *&button, const char *name, const char *caption) {
        button = ui::ToolButton(name, QString::fromUtf8(caption), this);
        numberBar->insertWidget(numberBar->indexOf(tbExit), button);
    };
    tool(tbImport, "tbImport", "导入[&I]");
    tool(tbReference, "tbReference", "参考[&K]");
    tool(tbConsume, "tbConsume", "消费[&X]");
    tool(tbSplit, "tbSplit", "拆零[&C]");
    tool(tbReplenish, "tbReplenish", "补货[&H]");
    tool(tbSZBL, "tbDisplayStyle", "表栏[&B]");
    tool(tbHotKey, "tbHotKey", "热键[&H]");
    layout->addLayout(numberBar);
    auto *references = new QMenu(tbReference);
    N_XDD = references->addAction(QStringLiteral("销售订货单(&D)"));
    N_XSD = references->addAction(QStringLiteral("销售出库单(&C)"));
    tbReference->setMenu(references);
    // InstantPopup opens the menu on a plain click. The button has no action of its own; the two
    // menu entries carry the commands.
    tbReference->setPopupMode(QToolButton::InstantPopup);

    auto *header = new QGridLayout;
    int row = 0, column = 0;
    // Lays the captioned boxes out four to a row, each taking three grid columns: the caption at
    // column * 3 and the box across the next two. The fifth call, 收款期限, finds column back at 0 and
    // row at 1, so it starts the second row. A second widget shares the box's space and takes the
    // stretch.
    const auto place = [&](const char *caption, QWidget *first, QWidget *second = nullptr) {
        header->addWidget(new QLabel(QString::fromUtf8(caption), this), row, column * 3);
        if (second) {
            auto *pair = new QHBoxLayout;
            pair->addWidget(first);
            pair->addWidget(second, 1);
            header->addLayout(pair, row, column * 3 + 1, 1, 2);
        } else {
            header->addWidget(first, row, column * 3 + 1, 1, 2);
        }
        if (++column == 4) {
            column = 0;
            ++row;
        }
    };
    QWidget *customer = BuildPartnerBox(this);
    // Without a focus policy the button stays out of the Tab order, and a click on it leaves the
    // focus where it was.
    SpeedButton_DW->setFocusPolicy(Qt::NoFocus);
    DBLookupComboBox_BM = NamedControl(new QComboBox(this), QStringLiteral("DBLookupComboBox_BM"), EditTag);
    DBEdit_BMMC = ReadOnlyBox(this, QStringLiteral("DBEdit_BMMC"));
    DBLookupComboBox_JBR = NamedControl(new QComboBox(this), QStringLiteral("DBLookupComboBox_JBR"), EditTag);
    DBEdit_JBRMC = ReadOnlyBox(this, QStringLiteral("DBEdit_JBRMC"));
    ComboBox_LX = NamedControl(new QComboBox(this), QStringLiteral("ComboBox_LX"), EditTag);
    ComboBox_LX->addItems({WholesaleSale, RetailSale});
    ComboBox_PJLX = NamedControl(new QComboBox(this), QStringLiteral("ComboBox_PJLX"), EditTag);
    ComboBox_PJLX->addItems(InvoiceTypeNames());
    DBEdit_PJHM = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_PJHM"), EditTag);
    DBEdit_PJHM->setMaxLength(15);
    // The list only offers common terms. The box is editable, so other numbers can be typed;
    // connectHeaderBoxes stores both kinds of entry through storeTerm.
    DBComboBox_SKQX = NamedControl(new QComboBox(this), QStringLiteral("DBComboBox_SKQX"), EditTag);
    DBComboBox_SKQX->setEditable(true);
    DBComboBox_SKQX->addItems({QStringLiteral("30"), QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("270"),
                               QStringLiteral("360")});
    // Created here with the other code boxes but placed in the footer beside the amounts.
    DBLookupComboBox_JSFS = NamedControl(new QComboBox(this), QStringLiteral("DBLookupComboBox_JSFS"), EditTag);
    DBEdit_JSFSMC = ReadOnlyBox(this, QStringLiteral("DBEdit_JSFSMC"));
    DBEdit_ZDR = ReadOnlyBox(this, QStringLiteral("DBEdit_ZDR"));
    DBEdit_SHR = ReadOnlyBox(this, QStringLiteral("DBEdit_SHR"));
    Edit_YUSYE = ReadOnlyBox(this, QStringLiteral("Edit_YUSYE"), QStringLiteral("预收余额"));
    Edit_YINSYE = ReadOnlyBox(this, QStringLiteral("Edit_YINSYE"), QStringLiteral("应收余额"));
    Edit_YINFYE = ReadOnlyBox(this, QStringLiteral("Edit_YINFYE"), QStringLiteral("应付余额"));
    place("客户：", customer);
    place("部门：", DBLookupComboBox_BM, DBEdit_BMMC);
    place("经办人：", DBLookupComboBox_JBR, DBEdit_JBRMC);
    place("销售类型：", ComboBox_LX);
    place("收款期限：", DBComboBox_SKQX);
    place("票据类型：", ComboBox_PJLX);
    place("票据号码：", DBEdit_PJHM);
    place("制单人：", DBEdit_ZDR);
    place("审核人：", DBEdit_SHR);
    auto *balances = new QHBoxLayout;
    for (auto [box, caption] : {std::pair{Edit_YUSYE, "预收"}, std::pair{Edit_YINSYE, "应收"}, std::pair{Edit_YINFYE, "应付"}}) {
        balances->addWidget(new QLabel(QString::fromUtf8(caption), this));
        balances->addWidget(box);
    }
    // Placed by hand because this cell holds three captioned boxes. Nine boxes have gone through
    // place by now, which leaves row 2 and column 1, so the caption lands in grid column 3.
    // Another place call above moves it along by itself.
    header->addWidget(new QLabel(QStringLiteral("余额："), this), row, column * 3);
    header->addLayout(balances, row, column * 3 + 1, 1, 2);
    layout->addLayout(header);

    auto *remark = new QHBoxLayout;
    remark->addWidget(new QLabel(QStringLiteral("备注："), this));
    DBMemo_BZ = document_form::remarkBox(this);
    remark->addWidget(DBMemo_BZ);
    layout->addLayout(remark);

    BuildLineGrid(QStringLiteral("双击－显示商品图例（片） 、库存数量"));
    layout->addWidget(DBGridEh1, 1);

    QHBoxLayout *codebar = nullptr;
    layout->addWidget(BuildCodebarStrip(codebar, [this] { Edit_CodebarKeyPress(); }));
    CheckBox_DJ = NamedControl(new QCheckBox(QStringLiteral("使用当前客户最近一次购买价格"), this), QStringLiteral("CheckBox_DJ"));
    CheckBox_AddUp = NamedControl(new QCheckBox(QStringLiteral("相同商品自动累加"), this), QStringLiteral("CheckBox_AddUp"));
    codebar->addWidget(CheckBox_DJ);
    codebar->addWidget(CheckBox_AddUp);

    auto *footer = new QHBoxLayout;
    DBEdit_ZHJ = ReadOnlyBox(this, QStringLiteral("DBEdit_ZHJ"));
    DBEdit_TJE = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_TJE"), EditTag);
    DBEdit_YJS = ReadOnlyBox(this, QStringLiteral("DBEdit_YJS"));
    DBEdit_SK = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_SK"), EditTag);
    DBEdit_XJS = ReadOnlyBox(this, QStringLiteral("DBEdit_XJS"));
    DBEdit_XJS->setProperty("Tag", EditTag);
    DBEdit_ZL = ReadOnlyBox(this, QStringLiteral("DBEdit_ZL"));
    for (auto [caption, box] : {std::pair{"总合计：", DBEdit_ZHJ}, std::pair{"调减：", DBEdit_TJE}, std::pair{"应收：", DBEdit_YJS},
                                std::pair{"收款：", DBEdit_SK}, std::pair{"本次现收：", DBEdit_XJS}, std::pair{"找零：", DBEdit_ZL}}) {
        footer->addWidget(new QLabel(QString::fromUtf8(caption), this));
        footer->addWidget(box);
    }
    footer->addWidget(new QLabel(QStringLiteral("结算方式："), this));
    footer->addWidget(DBLookupComboBox_JSFS);
    footer->addWidget(DBEdit_JSFSMC);
    layout->addLayout(footer);

    auto *buttons = new QHBoxLayout;
    const auto button = [&](QPushButton *&target, const char *name, const char *caption) {
        target = NamedControl(new QPushButton(QString::fromUtf8(caption), this), QString::fromLatin1(name));
        buttons->addWidget(target);
    };
    button(btOK, "btOK", "审核通过(&T)");
    button(btNotOK, "btNotOK", "取消审核(&Q)");
    button(btSettlementHistory, "btSettlementHistory", "结算历程(&H)");
    button(btDYPZ, "btVoucher", "调阅凭证(&L)");
    button(btSettlementSplit, "btSettlementSplit", "结算金额分配(&F)");
    buttons->addStretch();
    layout->addLayout(buttons);

    ConnectNumberBar();
    ConnectApprovalButtons();
    ConnectSettlementHistory(btSettlementHistory);
    ConnectGridTools(tbSZBL, tbHotKey, SQL_HotKey, {});
    // The export is handed the silent save, so what it writes out can first be stored without a
    // message.
    connect(tbDC, &QToolButton::clicked, this, [this] { ExportLines([this] { return SaveDocument(true); }); });
    for (auto [control, command] : {std::pair{tbPrint, &TFormXS_XSD::printDelivery}, std::pair{tbImport, &TFormXS_XSD::importLines},
                                    std::pair{tbConsume, &TFormXS_XSD::consumptionHistory}, std::pair{tbSplit, &TFormXS_XSD::packSplit},
                                    std::pair{tbReplenish, &TFormXS_XSD::replenishment}})
        connect(control, &QToolButton::clicked, this, command);
    connect(N_XDD, &QAction::triggered, this, [this] { referenceDocument(SaleLineSource::Order); });
    connect(N_XSD, &QAction::triggered, this, [this] { referenceDocument(SaleLineSource::Delivery); });
    connect(btSettlementSplit, &QPushButton::clicked, this, &TFormXS_XSD::splitSettlement);
    connectHeaderBoxes();
}

// Signals such as activated, textEdited and clicked come only from the operator, while
// currentTextChanged also fires when showHeader refills a box. A handler on such a signal that
// changes the sale has to test m_showing, as the sale type's does.
void TFormXS_XSD::connectHeaderBoxes()
{
    BindTypedBox(DBEdit_DWBM, [this](const QString &code) {
        if (editable())
            assignCustomer(code, CustomerSource::Typed);
    });
    connect(SpeedButton_DW, &QAbstractButton::clicked, this, [this] { btTSClick(); });
    connect(DBLookupComboBox_BM, &QComboBox::activated, this, [this](int index) {
        setDepartment(DBLookupComboBox_BM->itemData(index).toString());
    });
    connect(DBLookupComboBox_JBR, &QComboBox::activated, this, [this](int index) {
        WriteHeaderField(QStringLiteral("JBRBM"), DBLookupComboBox_JBR->itemData(index));
        WriteHeaderField(QStringLiteral("JBRMC"), DBLookupComboBox_JBR->itemText(index));
        showHeader();
    });
    connect(DBLookupComboBox_JSFS, &QComboBox::activated, this,
            [this](int index) { setSettlementMethod(DBLookupComboBox_JSFS->itemData(index).toString()); });
    connect(ComboBox_LX, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // Taken over before the guard, so the state follows the box even when no sale is open, for
        // instance while the settings are restored.
        m_state.saleType = text;
        if (m_showing || !headerOpen() || approved())
            return;
        WriteHeaderField(QStringLiteral("LX"), text);
        // The same customer is assigned again, which sends the lines through the whole repricing
        // for the new sale type. LX must be in the header before that. As with any assignment, the
        // header discount goes back to 100 and the entered card is dropped; a header without a
        // customer changes nothing more.
        assignCustomer(SQL_ZB[QStringLiteral("DWBM")].asString(), CustomerSource::Default);
    });
    // A box with no selection reports index -1, which is stored as 0.
    connect(ComboBox_PJLX, &QComboBox::currentIndexChanged, this,
            [this](int index) { WriteHeaderField(QStringLiteral("PJLX"), QString::number(std::max(index, 0))); });
    connect(DBEdit_PJHM, &QLineEdit::textEdited, this, [this](const QString &text) { WriteHeaderField(QStringLiteral("PJHM"), text); });
    connect(DBMemo_BZ, &QPlainTextEdit::textChanged, this, [this] { WriteHeaderField(QStringLiteral("BZ"), DBMemo_BZ->toPlainText()); });
    // Serves typing and picking alike. The text goes through the field's integer check under the
    // caption 收款期限, and showHeader then puts the stored term back in the box.
    const auto storeTerm = [this] {
        if (m_showing || !headerOpen() || approved())
            return;
        SQL_ZB.edit();
        SetIntegerFieldText(SQL_ZB[QStringLiteral("SKQX")], DBComboBox_SKQX->currentText().trimmed(), QStringLiteral("收款期限"));
        SQL_ZB.post();
        showHeader();
    };
    connect(DBComboBox_SKQX->lineEdit(), &QLineEdit::editingFinished, this, storeTerm);
    connect(DBComboBox_SKQX, &QComboBox::activated, this, storeTerm);
    // The handlers typeDeduction and typeTendered rely on the checks made here: the header is
    // open, the sale is not approved and the text was really typed.
    for (auto [box, typed] : {std::pair{DBEdit_TJE, &TFormXS_XSD::typeDeduction}, std::pair{DBEdit_SK, &TFormXS_XSD::typeTendered}}) {
        connect(box, &QLineEdit::editingFinished, this, [this, box, typed] {
            // editingFinished comes on Enter and again when the focus leaves. Only typing sets the
            // modified mark, so merely passing through the box writes nothing.
            if (!box->isModified() || box->isReadOnly() || !headerOpen() || approved())
                return;
            // Cleared before the handler runs, because a message shown there takes the focus away
            // and would raise the signal a second time for the same text.
            box->setModified(false);
            (this->*typed)();
            showHeader();
        });
    }
    for (auto *box : {CheckBox_DJ, CheckBox_AddUp})
        connect(box, &QCheckBox::clicked, this, [this] {
            // A click emits toggled before clicked, so syncLineOptions has already taken over the
            // new state when the lines are repriced here.
            if (headerOpen() && !approved())
                assignCustomer(SQL_ZB[QStringLiteral("DWBM")].asString(), CustomerSource::Default);
        });
}

void TFormXS_XSD::buildGrid()
{
    BuildSaleGrid(DBGridEh1, LineColumns);
    // A double click takes the path of hot key 403, including its test that the current line has
    // goods.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { RunHotKey(403); });
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        if (!headerOpen() || approved())
            return;
        if (DBGridEh1->fieldName(column) == QLatin1String("SPBM"))
            pickGoods();
        else if (DBGridEh1->fieldName(column) == QLatin1String("CKBM"))
            m_entry->chooseWarehouse();
    });
    // toggled also fires when code changes the box, which clicked does not, so the options follow
    // a restored setting as well as a click.
    for (QCheckBox *box : {CheckBox_DJ, CheckBox_AddUp})
        connect(box, &QCheckBox::toggled, this, &TFormXS_XSD::syncLineOptions);
}

void TFormXS_XSD::restoreSettings()
{
    m_state.saleType = RestoreSaleSettings(DeliverySettingsSection, m_rights, ComboBox_PJLX, ComboBox_LX, CheckBox_DJ, CheckBox_AddUp).saleType;
    // Called explicitly because toggled stays silent when the restored state equals the current
    // one, while the option still depends on the rights.
    syncLineOptions();
}

void TFormXS_XSD::fillDepartmentBox()
{
    // departmentValueChanged turns a row of this box into a record number of SQL_BM, so the box
    // must list the records in the dataset's order with no extra entry in front.
    FillCodeBox(this, DBLookupComboBox_BM, SQL_BM, FillDeptList(SQL_BM, false, true, false) ? Outcome() : Outcome::failure(SQL_BM.lastError()),
                QStringLiteral("读取部门失败！"));
}

void TFormXS_XSD::fillEmployeeBox()
{
    // Lists the employees of the header's department. With no open sale, or while the department
    // is still empty, AllCode asks for everybody.
    const QString dept = headerOpen() ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString();
    const bool filled = FillEmployeeList(SQL_YG, dept.isEmpty() ? AllCode : dept, false);
    FillCodeBox(this, DBLookupComboBox_JBR, SQL_YG, filled ? Outcome() : Outcome::failure(SQL_YG.lastError()), QStringLiteral("读取员工失败！"));
}

void TFormXS_XSD::fillSettlementBox()
{
    FillCodeBox(this, DBLookupComboBox_JSFS, SQL_JSFS, OpenSettlementMethods(SQL_JSFS), QStringLiteral("读取结算方式失败！"));
}

// --- opening or starting a document ---------------------------------------------------------------

void TFormXS_XSD::Edit_IDChange()
{
    // The sale is closed before anything is drawn, so the boxes are refreshed from the closed
    // state and not from the sale that belonged to the previous number.
    CloseSale();
    showBalances();
    showHeader();
    ShowApprovalState();
}

SaleScreen::SaleOpeningSteps TFormXS_XSD::openingSteps()
{
    // Hands the shared opening code this window's own steps, used alike for a new and for a stored
    // sale. The default customer takes the silent path through assignCustomer, so it brings its
    // department, prices and settlement method like any other customer.
    return {[this] { assignCustomer(DefaultCustomer, CustomerSource::Default); }, [this] { rebuildSettlementLines(); },
            [this] { followDepartment(); }, [this] { showBalances(); }, DateTimePicker_RQ};
}

void TFormXS_XSD::startSale(const QString &id)
{
    BeginSale(id, openingSteps());
    showHeader();
    // Only a new sale moves the focus to the goods column; showing a stored one leaves it alone.
    FocusGoodsColumn();
}

void TFormXS_XSD::showStoredSale()
{
    ShowSale(openingSteps());
    showHeader();
}

// --- the customer and the department --------------------------------------------------------------

void TFormXS_XSD::assignCustomer(const QString &code, CustomerSource source)
{
    // Finds the customer, has it confirmed, writes its defaults to the header and lets department,
    // prices and lines follow. An empty code or a closed header changes nothing. Approval is not
    // tested here, so a caller has to rule it out first, as the typed box, the picker and the
    // check boxes do.
    if (code.isEmpty() || !headerOpen())
        return;
    db::Dataset found(&FormDM->MainConnection);
    if (!FindCustomer(found, code, source == CustomerSource::Typed))
        return;
    if (!confirmCustomer(found, source)) {
        showHeader(); // the box shows the customer kept
        return;
    }
    // The discount and the card belong to the customer being replaced. A caller that reads a card
    // must therefore set enteredCard after this method, as hot key 408 does.
    m_state.headerDiscount = 100;
    m_state.enteredCard.clear();
    // Kept before PutCustomerDefaults writes to the header, since it is the only way to tell
    // afterwards whether the customer brought another department.
    const QString previousDept = SQL_ZB[QStringLiteral("BMBM")].asString();
    PutCustomerDefaults(SQL_ZB, found);
    // The row is read by the code now in the header, not by the text passed in, which may have
    // been only a search text. A failed read is reported and the steps below still run.
    if (const Outcome customer = OpenCustomerRow(SQL_DW, SQL_ZB[QStringLiteral("DWBM")].asString()); !customer)
        ui::ShowError(this, QStringLiteral("读取客户失败！"), customer.message());
    // Passing false leaves the handler fields as PutCustomerDefaults left them. Only a department
    // chosen by hand clears them.
    if (SQL_ZB[QStringLiteral("BMBM")].asString() != previousDept)
        departmentValueChanged(false);
    followCustomer(true);
}

// The typed text that found nothing, a choice among several and the overdue items: false when the
// header keeps its customer.
bool TFormXS_XSD::confirmCustomer(db::Dataset &found, CustomerSource source)
{
    const bool typed = source == CustomerSource::Typed;
    // An empty result still answers true, so the caller carries on with the empty row; only a
    // typed text gets the warning and the focus back.
    if (found.isEmpty()) {
        if (typed) {
            ui::ShowMsg(this, QStringLiteral("无符合条件的客户！"), QStringLiteral("提示："), ui::IconWarning);
            DBEdit_DWBM->setFocus();
        }
        return true;
    }
    if (PickPartnerFromList(found, this)) { // cancelled: the first match
        if (typed)
            DBEdit_DWBM->setFocus();
        found.setRecNo(1);
    }
    // Customers of the ordinary kind pass without the overdue check. For every other kind that
    // check decides, whatever the source of the assignment.
    if (found[QStringLiteral("DWLX")].asInteger() == OrdinaryCustomerKind)
        return true;
    return OverdueCheckAllowsSale(this, found[QStringLiteral("BM")].asString(), found[QStringLiteral("MC")].asString());
}

// The member state, balances, price column and settlement method the header's customer brings;
// with reprice every line takes the new prices.
void TFormXS_XSD::followCustomer(bool reprice)
{
    FollowCustomerRow();
    showBalances();
    FollowPriceColumn();
    // A member with a balance other than zero, say 50.00, is switched to the stored value method;
    // with a balance of 0, or when the list has no such method, the current method stays. An
    // approved sale is left as it is.
    if (m_state.member && SQL_DW[QStringLiteral("YUSYE")].asFloat() != 0 && !approved())
        if (const QString storedValue = StoredValueMethod(SQL_JSFS); !storedValue.isEmpty())
            setSettlementMethod(storedValue);
    if (reprice && SQL_MX.isActive() && !SQL_MX.isEmpty()) {
        // The options are brought into step before the lines are priced, and the totals come last
        // because they add up the new line amounts.
        syncLineOptions();
        m_lines.repriceLines();
        RecalcTotals(false);
    }
    showHeader();
}

void TFormXS_XSD::setDepartment(const QString &code)
{
    if (!headerOpen() || approved() || code.isEmpty())
        return;
    // Compared before the write, which would make the two equal. Choosing the same department
    // again refreshes the lists but keeps the handler and the warehouses of the lines.
    const bool changed = SQL_ZB[QStringLiteral("BMBM")].asString() != code;
    WriteHeaderField(QStringLiteral("BMBM"), code);
    if (changed)
        departmentValueChanged(true);
    else
        followDepartment();
    departmentChanged();
    showHeader();
}

void TFormXS_XSD::departmentValueChanged(bool clearHandler)
{
    const int row = DBLookupComboBox_BM->findData(SQL_ZB[QStringLiteral("BMBM")].asString());
    // Box rows count from 0 and records from 1, so row 2 is record 3. A department missing from
    // the box leaves BMMC unchanged.
    if (row >= 0 && SQL_BM.setRecNo(row + 1))
        WriteHeaderField(QStringLiteral("BMMC"), SQL_BM[QStringLiteral("MZ")].asString());
    // Goes before the lines are touched, because they take their warehouses from the department's
    // values in m_state.
    followDepartment();
    if (clearHandler) {
        WriteHeaderField(QStringLiteral("JBRBM"), QString());
        WriteHeaderField(QStringLiteral("JBRMC"), QString());
    }
    if (SQL_MX.isActive())
        AssignLineWarehouses(SQL_MX, m_state.stockDept, m_state.fixedWarehouse.code, m_state.fixedWarehouse.name);
}

// Writes the method's code and name, then rebuilds the settlement lines. The order matters, since
// rebuildSettlementLines reads the method from the header. A code missing from the list is stored
// with an empty name.
void TFormXS_XSD::setSettlementMethod(const QString &code)
{
    if (!headerOpen() || approved())
        return;
    const int row = DBLookupComboBox_JSFS->findData(code);
    WriteHeaderField(QStringLiteral("JSFSBM"), code);
    WriteHeaderField(QStringLiteral("JSFSMC"), row >= 0 ? DBLookupComboBox_JSFS->itemText(row) : QString());
    rebuildSettlementLines();
    showHeader();
}

void TFormXS_XSD::rebuildSettlementLines()
{
    if (!headerOpen() || !SQL_JS.isActive())
        return;
    const QString method = SQL_ZB[QStringLiteral("JSFSBM")].asString();
    BuildSettlementLines(SQL_JS, SQL_JSFS, SQL_ZB[QStringLiteral("ID")].asString(), method);
    const int kind = MethodKindOf(SQL_JSFS, method);
    // Tab stops on the split button only for a method with several accounts. For the others it can
    // still take the focus by a click.
    btSettlementSplit->setFocusPolicy(kind == MethodKind::MultiAccount ? Qt::StrongFocus : Qt::ClickFocus);
    // While a sale is being opened, or once it is approved, the stored amounts must stand, so only
    // the lines and the button are brought up to date.
    if (m_opening || approved())
        return;
    const double due = SQL_ZB[QStringLiteral("YJS")].asFloat(), tendered = SQL_ZB[QStringLiteral("SK")].asFloat();
    // Only cash may exceed the amount due. With 80 due and 100 tendered, cash keeps 100 and any
    // other method is cut to 80; a tendered 50 stays 50 for both.
    SetTendered(SQL_ZB, SQL_JS, kind != MethodKind::Cash && tendered > due ? due : tendered);
}

// Three checks in turn: whether the method lets an amount be typed, whether the text is a number,
// and whether the amount fits the method and the amount due. Each refusal returns before
// SetTendered, so the header keeps its old amount and the caller's showHeader brings it back.
void TFormXS_XSD::typeTendered()
{
    const int kind = MethodKindOf(SQL_JSFS, SQL_ZB[QStringLiteral("JSFSBM")].asString());
    if (const Outcome typing = TenderedTypingAllowed(kind); WarnIf(this, !typing, typing.message()))
        return;
    double tendered = 0;
    if (BadDecimalTextValue(SQL_ZB[QStringLiteral("SK")], DBEdit_SK->text().trimmed(), QStringLiteral("收款"), tendered))
        return;
    if (const Outcome within = TenderedAmountAllowed(tendered, kind, SQL_ZB[QStringLiteral("YJS")].asFloat());
        WarnIf(this, !within, within.message())) {
        DBEdit_SK->setFocus();
        return;
    }
    SetTendered(SQL_ZB, SQL_JS, tendered);
}

void TFormXS_XSD::typeDeduction()
{
    SQL_ZB.edit();
    SetDecimalFieldText(SQL_ZB[QStringLiteral("TJE")], DBEdit_TJE->text().trimmed(), QStringLiteral("调减"));
    SQL_ZB.post();
}

void TFormXS_XSD::followDepartment()
{
    FollowStockDepartment();
    // The last warehouse was used under the previous department, so it must not be offered for the
    // next line.
    m_state.lastWarehouse = {};
    fillEmployeeBox();
}

// --- the boxes ------------------------------------------------------------------------------------

void TFormXS_XSD::showHeader()
{
    // Marks the refill as the window's own. Without the mark, setting the sale type box would look
    // like a choice by the operator and would assign the customer again, which itself ends in
    // showHeader.
    m_showing = true;
    ShowSaleHeader({DBEdit_DWBM, DBEdit_DWMC, DBLookupComboBox_BM, DBEdit_BMMC, DBLookupComboBox_JBR, DBEdit_JBRMC, DBLookupComboBox_JSFS,
                    DBEdit_JSFSMC, ComboBox_PJLX, ComboBox_LX, DBEdit_PJHM, DBComboBox_SKQX, DBMemo_BZ, DBEdit_ZDR, DBEdit_SHR},
                   SQL_ZB, QStringLiteral("SKQX"), m_state.saleType,
                   {{DBEdit_ZHJ, "ZHJ"}, {DBEdit_TJE, "TJE"}, {DBEdit_YJS, "YJS"}, {DBEdit_SK, "SK"}, {DBEdit_XJS, "XJS"}, {DBEdit_ZL, "ZL"}});
    m_showing = false;
}

void TFormXS_XSD::showBalances()
{
    // With no customer row the boxes are blank, which keeps an unknown balance apart from a
    // balance of zero.
    const bool found = SQL_DW.isActive() && !SQL_DW.isEmpty();
    Edit_YUSYE->setText(found ? AmountText(SQL_DW[QStringLiteral("YUSYE")]) : QString());
    Edit_YINSYE->setText(found ? AmountText(SQL_DW[QStringLiteral("YINSYE")]) : QString());
    Edit_YINFYE->setText(found ? AmountText(SQL_DW[QStringLiteral("YINFYE")]) : QString());
}

void TFormXS_XSD::ShowApprovalState()
{
    const bool locked = ShowApprovalControls(btOK, {btNotOK, btSettlementHistory, btDYPZ});
    // Has to follow ShowApprovalControls: the sale type box carries the edit tag, and without the
    // wholesale right it must stay disabled even on a sale that is open for editing.
    if (!m_rights.wholesale)
        ComboBox_LX->setEnabled(false);
    // Read-only instead of disabled, so the remark of an approved sale can still be scrolled and
    // copied. The Ctrl+Enter handling in eventFilter tests the same state.
    DBMemo_BZ->setReadOnly(locked);
}

// --- lines ----------------------------------------------------------------------------------------

void TFormXS_XSD::syncLineOptions()
{
    // The last purchase price needs both the ticked box and the right to change prices; a ticked
    // box without the right leaves the option off.
    m_lines.options.lastPrice = CheckBox_DJ->isChecked() && m_rights.changePrices;
    m_lines.options.addUp = CheckBox_AddUp->isChecked();
}

void TFormXS_XSD::pickGoods()
{
    m_entry->pickGoods(DeliveryKind);
}

void TFormXS_XSD::showLineTotals()
{
    // The footers need an open sale, but the header boxes are refreshed either way.
    if (headerOpen())
        showFooters();
    showHeader();
}

// The record count under the goods name; the sums at the quantity decimals or 2, none for 0.
void TFormXS_XSD::showFooters()
{
    SetupGridFooter(*DBGridEh1, QStringLiteral("SPMC"), {});
    ShowLineFooters(*DBGridEh1, SQL_MX, LineFooterSums, {QStringLiteral("SL")});
}

// --- hot keys -------------------------------------------------------------------------------------

// The boxes only the delivery has; the frame focuses the others.
QWidget *TFormXS_XSD::focusTarget(int code) const
{
    switch (code) {
    case 171: return ComboBox_LX;
    case 182: return DBComboBox_SKQX;
    case 191: return ComboBox_PJLX;
    case 192: return DBEdit_PJHM;
    case 311: return DBEdit_TJE;
    case 312: return DBEdit_SK;
    case 341: return DBLookupComboBox_JSFS;
    default: return nullptr;
    }
}

void TFormXS_XSD::RunHotKey(int code)
{
    // Works in stages: the gate for the sale's state, the boxes only this window has, its own
    // commands, then the frame. A case that returns has finished the key, while one that breaks
    // passes it on to RunDocumentHotKey, as 403 does once the line has goods.
    if (!DeliveryHotKeyActs(code, headerOpen(), approved()))
        return;
    if (QWidget *target = focusTarget(code)) {
        target->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    switch (code) {
    case 403: // the frame's goods window, on a line with goods
        if (CurrentGoods().code.isEmpty())
            return;
        break;
    case 408: {
        QString member, card;
        if (InputMemberCard(member, card, this)) {
            assignCustomer(member, CustomerSource::Card);
            // Set after the assignment, which clears the card.
            m_state.enteredCard = card;
        }
        return;
    }
    case 409: AskWholeSaleDiscount(QString()); return;
    case 410:
        if (const GoodsWindowQuery query = CurrentGoods(); !query.code.isEmpty())
            ShowGoodsWindow(StockSpreadWindow, query, this);
        return;
    case 421: // the format setup, then the sale's printout loaded again
        SetupPrintFormat(QStringLiteral("DJ"), DeliveryKind, this);
        m_printout.LoadPrintFormat();
        return;
    case 430: managerDiscount(); return;
    case 801: DeleteCurrentLine(); return; // the sale's line rules
    default: break;
    }
    (void)RunDocumentHotKey(code, btNotOK, GoodsPictureWindow, m_state.stockDept);
}

bool TFormXS_XSD::eventFilter(QObject *watched, QEvent *event)
{
    const auto ctrlEnterInRemark = [this](QWidget *focus, QKeyEvent *key, bool press) { // a new line of the remark
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (focus != DBMemo_BZ || !enter || !(key->modifiers() & Qt::ControlModifier))
            return false;
        // The key is claimed on every event but the line break is inserted only on the press, so
        // one stroke gives one new line. In a read-only remark the key is swallowed without
        // effect.
        if (press && !DBMemo_BZ->isReadOnly())
            DBMemo_BZ->insertPlainText(QStringLiteral("\n"));
        return true;
    };
    return FilterSaleKey(watched, event, ctrlEnterInRemark, [this](int code) { RunHotKey(code); });
}

// --- closing --------------------------------------------------------------------------------------

void TFormXS_XSD::closeEvent(QCloseEvent *event)
{
    // A refused close leaves before anything is stored or closed, so the sale stays usable. The
    // settings go to the section that restoreSettings reads.
    if (!AcceptClose(event))
        return;
    StoreSaleSettings(DeliverySettingsSection, ComboBox_PJLX, ComboBox_LX, CheckBox_DJ, CheckBox_AddUp);
    CloseDeliveryDatasets(SQL_ZB, SQL_MX, SQL_JS);
}


// Saves the header, lines and settlement lines and answers true only when they are stored;
// approval, printing and the manager's discount go on from that answer. A refusal by the rules is
// shown at the box or grid concerned, while a technical failure goes through StoreDocument.
bool TFormXS_XSD::SaveDocument(bool silent)
{
    if (!headerOpen())
        return false;
    const DeliveryInput input = SaleInput(DateTimePicker_RQ->date(), std::max(ComboBox_PJLX->currentIndex(), 0));
    const DeliverySaved saved = SaveDelivery(FormDM->MainConnection, {SQL_ZB, SQL_MX, SQL_JS, SQL_DW}, input);
    // Held as one comma-separated text, which postDocument splits again: A1 and A2 become "A1,A2".
    // A number must therefore not contain a comma.
    m_state.voucherNumbers = saved.voucherNumbers.join(QLatin1Char(','));
    if (saved.refusal) {
        ShowSaveRefusal(this, *saved.refusal,
                        {{"DWBM", DBEdit_DWBM}, {"BMBM", DBLookupComboBox_BM}, {"JBRBM", DBLookupComboBox_JBR},
                         {"JSFSBM", DBLookupComboBox_JSFS}},
                        DBGridEh1);
        return false;
    }
    // Turns the outcome of the finished save into the form StoreDocument expects: the document
    // number, or a failure with its text. The callback below saves nothing itself.
    const Result<QString> stored = saved.failure.isEmpty() ? Result<QString>(saved.id) : Result<QString>(Outcome::failure(saved.failure));
    if (!StoreDocument([&stored] { return stored; }, silent))
        return false;
    // Cleared only after StoreDocument has agreed, so a failed save leaves the sale marked as new.
    m_state.isNew = false;
    showHeader();
    return true;
}

void TFormXS_XSD::tbDeleteClick()
{
    DeleteAsked(approved(), [](const QString &id) { return DeleteDelivery(FormDM->MainConnection, id); });
}

void TFormXS_XSD::btTSClick()
{
    QString code, name;
    if (editable() && ChoosePartner(code, name, QStringLiteral("KH"), this))
        assignCustomer(code, CustomerSource::Picked);
}

void TFormXS_XSD::ApproveDocument()
{
    // The tests run from left to right: without the approval right nothing is saved, and without a
    // successful save nothing is approved.
    if (!editable() || DocRightDenied(DeliveryKind, QStringLiteral("OK")) || !SaveDocument(true))
        return;
    if (!CardAccepted(this, SQL_ZB, m_state.enteredCard))
        return;
    // Starts from the defaults each time, so consent given in an earlier attempt does not carry
    // over.
    m_choice = PostingChoice();
    // The question is put only to an operator who holds CanLowPrice, and only while the warning is
    // switched on. In all other cases belowCostAccepted keeps its default and the decision is left
    // to the posting.
    if (!OtherRightDenied(nullptr, QStringLiteral("CanLowPrice")) && WarnBelowCost) {
        const Result<bool> below = SellsBelowCost(FormDM->MainConnection, SQL_MX, m_state.stockDept);
        if (!below) {
            ui::ShowError(this, ApproveAction + QStringLiteral("失败！"), below.message());
            return;
        }
        if (below.value() && !ui::AskYesNo(this, QStringLiteral("当前行商品的售价低于成本均价，您确信要销售吗？"), AskCaption))
            return;
        // Becomes true only when something sells below cost and the operator agreed; with nothing
        // below cost it is false.
        m_choice.belowCostAccepted = below.value();
    }
    RunPosting(true);
}

bool TFormXS_XSD::reversalRefused()
{
    const Outcome refused = ReversalRefusal(SQL_ZB);
    return WarnIf(this, !refused, refused.message());
}

// The state moves once, the effects in one transaction; a failure reloads what was stored.
Outcome TFormXS_XSD::postDocument(bool approving)
{
    // An approval arrives with the voucher numbers from SaveDocument and the choice from
    // ApproveDocument. A reversal has gone through neither, so it reads the numbers from the
    // settlement lines and starts a fresh choice.
    if (!approving) {
        m_state.voucherNumbers = VoucherNumbersOf(SQL_JS).join(QLatin1Char(','));
        m_choice = PostingChoice();
        m_choice.approving = false;
    }
    DeliveryInput input;
    input.stockDept = m_state.stockDept;
    const DeliveryDatasets sets{SQL_ZB, SQL_MX, SQL_JS, SQL_DW};
    // Splitting an empty text would otherwise give one empty number instead of none.
    const QStringList vouchers = m_state.voucherNumbers.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The leading colons pick the free function; the unqualified name would find the window's own
    // RunPosting, which ApproveDocument calls.
    if (::RunPosting([&] { return PostDelivery(FormDM->MainConnection, sets, input, vouchers, m_choice); },
                   {&SQL_ZB, &SQL_MX, &SQL_JS, &SQL_DW}))
        return {};
    return Outcome::failure(FormDM->MainConnection.lastError());
}

void TFormXS_XSD::postingShown()
{
    showHeader();
    showBalances();
}

void TFormXS_XSD::Posted(bool approving)
{
    // Only an approved sale to a member sends the notice; a reversal sends none.
    if (approving && m_state.member)
        NotifySale(FormDM->MainConnection, DeliverySaleNotice(SQL_ZB, m_state.enteredCard), this);
}

// --- print, import, copies and the neighbouring windows --------------------------------------------

// The right and the silent save first; "打印完成！" only once a copy reached the printer.
void TFormXS_XSD::printDelivery()
{
    PrintSale(this, DeliveryKind, m_printout, [this] { return SaveDocument(true); }, {SQL_ZB, SQL_MX, SQL_JS, m_state.enteredCard});
}

void TFormXS_XSD::importLines()
{
    if (!editable())
        return;
    // The row count is the only sign that the import brought something. An import that ends with
    // as many rows as before skips the completion below.
    const int before = SQL_MX.recordCount();
    {
        // Lines are not live while rows come in and are completed. The guard restores the former
        // value at the end of the block on every path, before the totals are recalculated.
        const QScopedValueRollback quiet(m_state.linesLive, false);
        ExecAndFree(TFormImportData::CreateForGrid(this, DeliveryKind, DBGridEh1));
        // Lets events queued by the import run while the lines are still not live.
        QCoreApplication::processEvents();
        if (SQL_MX.recordCount() != before) {
            const ui::WaitCursor wait;
            if (const Outcome completed = CompleteImportedSaleLines(FormDM->MainConnection, SQL_MX, m_state); !completed)
                ui::ShowError(this, QStringLiteral("导入失败！"), completed.message());
        }
    }
    RecalcTotals(false);
}

void TFormXS_XSD::referenceDocument(SaleLineSource source)
{
    // The chooser is given the header's customer and the stock department, so customer and
    // department must be filled in before it opens.
    if (!editable() || !HeaderFieldFilled(QStringLiteral("DWBM"), QStringLiteral("客户"), DBEdit_DWBM)
        || !HeaderFieldFilled(QStringLiteral("BMBM"), QStringLiteral("部门"), DBLookupComboBox_BM))
        return;
    // Ends a pending edit of the header before the chooser and the copy read from it.
    SQL_ZB.post();
    const SaleLineSourceKind kind = SourceKindOf(source);
    const QString chosen = ChooseReferenceDocument(
        {0, &SQL_CKDJ, kind.title, kind.headerTable, SQL_ZB[QStringLiteral("DWBM")].asString(), m_state.stockDept}, this);
    if (chosen.isEmpty())
        return;
    if (const Outcome copied = CopySaleSourceLines(FormDM->MainConnection, SQL_ZB, SQL_MX, m_state, source, chosen); !copied)
        ui::ShowMsg(this, copied.message(), ui::DefaultCaption, ui::IconWarning);
    // Also runs after a refused copy, so the totals match whatever lines are there by then.
    RecalcTotals(false);
}

void TFormXS_XSD::consumptionHistory()
{
    ShowConsumptionHistory(this, SQL_ZB);
}

// 拆零 and 补货 as at the counter.
void TFormXS_XSD::packSplit()
{
    m_entry->splitPack();
}

void TFormXS_XSD::replenishment()
{
    OpenReplenishmentRequest(this);
}

// The multi-tender payment, only while the header's method is the several-accounts one.
void TFormXS_XSD::splitSettlement()
{
    // locate also moves SQL_JSFS to the header's method, so the kind read next belongs to that
    // row. The order of the conditions must stay.
    if (!headerOpen() || !SQL_JSFS.locate(QStringLiteral("BM"), {SQL_ZB[QStringLiteral("JSFSBM")].value()}) ||
        SQL_JSFS[QStringLiteral("LX")].asInteger() != MethodKind::MultiAccount)
        return;
    // The dialog works on the window's own datasets through these pointers. Its answer is not
    // used; the header is simply shown again afterwards.
    PaymentQuery query;
    query.header = &SQL_ZB;
    query.lines = &SQL_JS;
    query.methods = &SQL_JSFS;
    query.member = m_state.member;
    if (m_state.member)
        query.remainingPoints = SQL_DW[QStringLiteral("SYJF")].asFloat();
    (void)RunPicker(PaymentDialog, query, this);
    showHeader();
    // Moves on to the approval as the next step, unless the button is disabled.
    if (btOK->isEnabled())
        btOK->setFocus();
}

// The sale saved silently, the manager's sign-off on it, then the sale read again through the
// number box (its lines as signed off, the totals recalculated without promotions).
void TFormXS_XSD::managerDiscount()
{
    if (!editable() || !SaveDocument(true))
        return;
    // Copied before the number box is cleared, because Edit_IDChange closes the sale and the
    // header could no longer supply the number.
    const QString id = SQL_ZB[QStringLiteral("ID")].asString();
    (void)RunPicker(SignOffWindow, SignOffQuery{id}, this);
    // Setting a box to the text it already holds raises no change signal. Clearing it first makes
    // the same number count as new, so the sale is read again.
    Edit_ID->clear();
    showDocumentNumber(id);
}
