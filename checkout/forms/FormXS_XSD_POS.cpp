#include "checkout/forms/FormXS_XSD_POS.h"

#include "checkout/HeldSales.h"
#include "checkout/VoicePrompts.h"

#include "core/CashDrawer.h"
#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/ListFillers.h"
#include "core/Numbering.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Processes.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/TextFormat.h"
#include "core/UserFields.h"
#include "core/WindowControls.h"
#include "core/forms/FormHotKeyDef.h"
#include "core/forms/FormOperatorDialogs.h"
#include "core/forms/FormSmallDialogs.h"
#include "masterdata/ProductRules.h"
#include "members/MemberWindows.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "sales/DeliveryCustomer.h"
#include "sales/SignOff.h"
#include "sales/forms/DeliveryLineEntry.h"
#include "sales/forms/SaleWindowParts.h"
#include "sales/forms/FormCX_CQWFKJL.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int EditTag = 5;       // EnableEditControls switches the controls from this tag on
constexpr int SaleControlTag = 9;
const QString LineFooterSums = QStringLiteral("SL,JE,SE,HJ,ZKJE,XSCB,XSML,JS,SS");


QPixmap bitmap(const QString &name)
{
    return QPixmap(QStringLiteral(":/checkout/") + name + QStringLiteral(".png"));
}

// The bitmap of the product line; the second line's for a line without its own.
QPixmap lineBitmap(const QString &prefix)
{
    const QPixmap own = bitmap(prefix + QString::number(SoftType));
    return own.isNull() ? bitmap(prefix + QLatin1Char('2')) : own;
}

const SaleLineColumn LineColumns[] = {
    {"XH", "序号", false, true},
    {"SPBM", "商品编码", true, true, grid::CellKind::Button},
    {"SPTM", "商品条码", false, true},
    {"SPMC", "商品名称", false, true},
    {"SX01", "", false, true},
    {"SX02", "", false, true},
    {"SX03", "", false, true},
    {"SX04", "", false, false},
    {"JLDW", "单位", false, true},
    {"SL", "数量", true, true},
    {"YJ", "原价", true, true},
    {"YJ_HS", "含税原价", true, false},
    {"ZK", "折扣(%)", true, true},
    {"DJ", "单价", true, true},
    {"DJ_HS", "含税单价", true, false},
    {"JE", "金额", true, true},
    {"RT", "税率", true, false},
    {"SE", "税额", true, false},
    {"HJ", "价税合计", true, false},
    {"ZP", "赠品", true, false, grid::CellKind::CheckBox},
    {"DZ", "打折", true, false, grid::CellKind::CheckBox},
    {"JF", "积分", true, false, grid::CellKind::CheckBox},
    {"ZKJE", "折扣额", false, false},
    {"CBJJ", "成本均价", false, false},
    {"XSCB", "销售成本", false, false},
    {"XSML", "销售毛利", false, false},
    {"JS", "整件数", true, false},
    {"SS", "散装数", true, false},
    {"CKBM", "仓库编码", true, false, grid::CellKind::Button},
    {"CKMC", "仓库名称", false, false},
    {"HWBH", "货位编号", false, true},
    {"KCSL", "库存数量", false, true},
};

} // namespace

TFormXS_XSD_POS::TFormXS_XSD_POS(QWidget *owner) : TFormXS_XSD_POS(owner, QString()) {}

TFormXS_XSD_POS::TFormXS_XSD_POS(QWidget *owner, const QString &saleId)
    : QDialog(owner), SaleScreen(this, SQL_BM_WLDW, CounterSaleScope), SQL_BM_WLDW(&FormDM->MainConnection),
      SQL_BM_BM(&FormDM->MainConnection), SQL_BM_YG(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormXS_XSD_POS"));
    setModal(true);
    create();
    if (!saleId.isEmpty()) // CreateForDoc
        OpenSale(saleId);
}

TFormXS_XSD_POS::~TFormXS_XSD_POS()
{
    qApp->removeEventFilter(this);
    // The boxes outlive the datasets: a focus change while the children go must not reach them.
    for (QWidget *control : findChildren<QWidget *>())
        control->disconnect(this);
}

void TFormXS_XSD_POS::create()
{
    Q_INIT_RESOURCE(checkout); // the bitmaps of a static library are registered by hand
    setWindowTitle(CounterCaption(ProductTitle.isEmpty() ? QStringLiteral("前台销售") : ProductTitle));
    auto *layout = new QVBoxLayout(this);
    buildTitle(layout);
    buildTop(layout);
    buildToolBar(layout);
    buildGrid(layout);
    buildBottom(layout);
    MakeLineEntry(DBLookupComboboxEh_BM, Edit_Codebar, false);
    const bool narrow = !screen() || screen()->geometry().width() <= 1023;
    lbInfo->setVisible(!narrow);
    Memo_Message->setVisible(!narrow);
    Panel_Title->setVisible(SoftType != 3);
    connectControls();
    // The amount due goes to the customer display as it changes.
    PrepareSaleDatasets([this] { sendToDisplay(2, SQL_ZB[QStringLiteral("YJS")].asFloat()); });
    showBanner();
    m_state.linesLive = true;
    applyRights();
    readLookups();
    InstallEnterToTab(this);
    qApp->installEventFilter(this); // after EnterToTab: hot keys are looked up first
    ShowApprovalState();
}

// --- the controls ---------------------------------------------------------------------------------

void TFormXS_XSD_POS::buildTitle(QLayout *layout)
{
    Panel_Title = NamedControl(new QWidget(this), QStringLiteral("Panel_Title"));
    auto *row = new QHBoxLayout(Panel_Title);
    row->setContentsMargins(0, 0, 0, 0);
    Image1 = NamedControl(new QLabel(Panel_Title), QStringLiteral("Image1"));
    Image2 = NamedControl(new QLabel(Panel_Title), QStringLiteral("Image2"));
    Image3 = NamedControl(new QLabel(Panel_Title), QStringLiteral("Image3"));
    lbTitle = NamedControl(new QLabel(Panel_Title), QStringLiteral("lbTitle"));
    Image1->setPixmap(lineBitmap(QStringLiteral("qtxs_")));
    Image3->setPixmap(lineBitmap(QStringLiteral("logo_pos_")));
    // The background bitmap stretches under the banner.
    Image2->setPixmap(bitmap(QStringLiteral("qt_bkg")));
    Image2->setScaledContents(true);
    Image2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *banner = new QGridLayout;
    banner->addWidget(Image2, 0, 0);
    banner->addWidget(lbTitle, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(Image1);
    row->addLayout(banner, 1);
    row->addWidget(Image3);
    layout->addWidget(Panel_Title);
}

void TFormXS_XSD_POS::buildTop(QLayout *layout)
{
    auto *top = new QGridLayout;
    const auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
    Edit_ID = ReadOnlyBox(this, QStringLiteral("Edit_ID"));
    Edit_ID->setMaxLength(16);
    Edit_RQ = ReadOnlyBox(this, QStringLiteral("Edit_RQ"));
    DBComboBox_LX = NamedControl(new QComboBox(this), QStringLiteral("DBComboBox_LX"), SaleControlTag);
    DBComboBox_LX->addItems({WholesaleSale, RetailSale});
    DBEdit_DW = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_DW"), SaleControlTag);
    DBEdit_DW->setToolTip(QStringLiteral("Alt+W 选择往来单位"));
    DBEdit_DWMC = ReadOnlyBox(this, QStringLiteral("DBEdit_DWMC"));
    btTS = NamedControl(new QPushButton(QStringLiteral("…"), this), QStringLiteral("btTS"), SaleControlTag);
    btTS->setFocusPolicy(Qt::NoFocus);
    btTS->setAutoDefault(false);
    btTS->setFixedWidth(28);
    const auto figure = [this](QLabel *&target, const char *name, const char *hint) {
        target = NamedControl(new QLabel(this), QString::fromLatin1(name));
        target->setToolTip(QString::fromUtf8(hint));
        target->setMinimumWidth(60);
        target->setFrameShape(QFrame::StyledPanel);
    };
    figure(stYUSYE, "stYUSYE", "预收余额");
    figure(stYINSYE, "stYINSYE", "应收余额");
    figure(stYINFYE, "stYINFYE", "应付余额");
    figure(stLJJF, "stLJJF", "累计积分");
    figure(stSYJF, "stSYJF", "剩余积分");
    DBLookupComboboxEh_BM = NamedControl(new QComboBox(this), QStringLiteral("DBLookupComboboxEh_BM"), SaleControlTag);
    DBEdit_BMMC = ReadOnlyBox(this, QStringLiteral("DBEdit_BMMC"));
    DBEdit_BZ = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_BZ"));
    lbInfo = NamedControl(new QLabel(QStringLiteral("信息："), this), QStringLiteral("lbInfo"));
    Memo_Message = NamedControl(new QPlainTextEdit(this), QStringLiteral("Memo_Message"));
    Memo_Message->setReadOnly(true);
    Memo_Message->setFocusPolicy(Qt::NoFocus);
    Memo_Message->setMaximumHeight(56);

    top->addWidget(label("单号："), 0, 0);
    top->addWidget(Edit_ID, 0, 1);
    top->addWidget(label("日期："), 0, 2);
    top->addWidget(Edit_RQ, 0, 3);
    top->addWidget(label("销售类型："), 0, 4);
    top->addWidget(DBComboBox_LX, 0, 5);
    top->addWidget(label("客户："), 1, 0);
    auto *customer = new QHBoxLayout;
    customer->addWidget(DBEdit_DW);
    customer->addWidget(btTS);
    customer->addWidget(DBEdit_DWMC, 1);
    top->addLayout(customer, 1, 1, 1, 3);
    auto *figures = new QHBoxLayout;
    for (QLabel *box : {stYUSYE, stYINSYE, stYINFYE, stLJJF, stSYJF}) {
        figures->addWidget(new QLabel(box->toolTip() + QStringLiteral("："), this)); // the figure's caption
        figures->addWidget(box);
    }
    top->addLayout(figures, 1, 4, 1, 2);
    top->addWidget(label("部门："), 2, 0);
    auto *dept = new QHBoxLayout;
    dept->addWidget(DBLookupComboboxEh_BM);
    dept->addWidget(DBEdit_BMMC, 1);
    top->addLayout(dept, 2, 1, 1, 3);
    top->addWidget(label("备注："), 2, 4);
    top->addWidget(DBEdit_BZ, 2, 5);
    top->addWidget(lbInfo, 0, 6);
    top->addWidget(Memo_Message, 0, 7, 3, 1);
    top->setColumnStretch(3, 1);
    top->setColumnStretch(5, 1);
    top->setColumnStretch(7, 1);
    layout->addItem(top);
}

void TFormXS_XSD_POS::buildToolBar(QLayout *layout)
{
    auto *row = new QHBoxLayout;
    QWidget *tools = ui::ToolBarRow(this, {tbSZBL = ui::ToolButton("tbSZBL", QStringLiteral("表栏[&B]"), this),
                                           tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), this),
                                           tbXF = ui::ToolButton("tbXF", QStringLiteral("消费[&X]"), this),
                                           tbCL = ui::ToolButton("tbCL", QStringLiteral("拆零[&C]"), this),
                                           tbBH = ui::ToolButton("tbBH", QStringLiteral("补货[&H]"), this)});
    tools->setObjectName(QStringLiteral("ToolBar2"));
    row->addWidget(tools);
    row->addStretch();
    const auto nav = [this, row](QToolButton *&button, const char *name, const char *text, const char *hint) {
        button = ui::ToolButton(name, QString::fromUtf8(text), this);
        button->setToolTip(QString::fromUtf8(hint));
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    };
    nav(navFirst, "navFirst", "|◀", "第一行");
    nav(navPrior, "navPrior", "◀", "上一行");
    nav(navNext, "navNext", "▶", "下一行");
    nav(navLast, "navLast", "▶|", "最后一行");
    nav(navInsert, "navInsert", "+", "增加一行");
    nav(navDelete, "navDelete", "−", "删除当前行");
    layout->addItem(row);
}

void TFormXS_XSD_POS::buildGrid(QLayout *layout)
{
    DBGridEh1 = NamedControl(new grid::DataGrid(this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击－显示商品图例（片） 、库存数量"));
    BuildSaleGrid(DBGridEh1, LineColumns);
    layout->addWidget(DBGridEh1);
    static_cast<QVBoxLayout *>(layout)->setStretchFactor(DBGridEh1, 1);
}

void TFormXS_XSD_POS::buildBottom(QLayout *layout)
{
    auto *bottom = new QHBoxLayout;
    auto *boxes = new QGridLayout;
    const auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
    QFont large = font();
    large.setPointSize(large.pointSize() + 6);
    large.setBold(true);
    DBEdit_YS = ReadOnlyBox(this, QStringLiteral("DBEdit_YS"));
    DBEdit_TJ = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_TJ"), SaleControlTag);
    DBEdit_ZJ = ReadOnlyBox(this, QStringLiteral("DBEdit_ZJ"));
    Edit_YS = ReadOnlyBox(this, QStringLiteral("Edit_YS"));
    Edit_SK = ReadOnlyBox(this, QStringLiteral("Edit_SK"));
    Edit_ZL = ReadOnlyBox(this, QStringLiteral("Edit_ZL"));
    for (QLineEdit *box : {DBEdit_YS, DBEdit_TJ, DBEdit_ZJ, Edit_YS, Edit_SK, Edit_ZL}) {
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setFont(large);
    }
    DBEdit_YS->setStyleSheet(QStringLiteral("QLineEdit { color: #c00000; }"));
    Edit_Codebar = NamedControl(new QLineEdit(this), QStringLiteral("Edit_Codebar"), KeepEnterTag);
    Edit_Codebar->setFont(large);
    DBLookupComboboxEh_JBR = NamedControl(new QComboBox(this), QStringLiteral("DBLookupComboboxEh_JBR"), SaleControlTag);
    DBEdit_JBRMC = ReadOnlyBox(this, QStringLiteral("DBEdit_JBRMC"));
    stSPMC = NamedControl(new QLabel(this), QStringLiteral("stSPMC"));
    stSPMC->setFont(large);
    stSPMC->setFrameShape(QFrame::StyledPanel);
    CheckBox_Price = NamedControl(new QCheckBox(QStringLiteral("使用当前客户最近一次购买价格"), this), QStringLiteral("CheckBox_Price"));
    CheckBox_Sound = NamedControl(new QCheckBox(QStringLiteral("语音报价"), this), QStringLiteral("CheckBox_Sound"));
    CheckBox_SearchFast = NamedControl(new QCheckBox(QStringLiteral("检索加速"), this), QStringLiteral("CheckBox_SearchFast"));

    const std::tuple<const char *, QWidget *, int, int> placed[] = {
        {"应   收：", DBEdit_YS, 0, 0},    {"调   减：", DBEdit_TJ, 1, 0}, {"总   计：", DBEdit_ZJ, 2, 0},
        {"前单应收：", Edit_YS, 0, 2},     {"前单收款：", Edit_SK, 1, 2}, {"前单找零：", Edit_ZL, 2, 2},
        {"商品条码：", Edit_Codebar, 3, 0}, {"营 业 员：", nullptr, 3, 2}};
    for (const auto &[caption, box, row, column] : placed) {
        boxes->addWidget(label(caption), row, column);
        if (box)
            boxes->addWidget(box, row, column + 1);
    }
    auto *salesperson = new QHBoxLayout;
    salesperson->addWidget(DBLookupComboboxEh_JBR);
    salesperson->addWidget(DBEdit_JBRMC, 1);
    boxes->addLayout(salesperson, 3, 3);
    boxes->addWidget(stSPMC, 4, 0, 1, 4);
    auto *checks = new QHBoxLayout;
    for (QCheckBox *box : {CheckBox_Price, CheckBox_Sound, CheckBox_SearchFast})
        checks->addWidget(box);
    checks->addStretch();
    boxes->addLayout(checks, 5, 0, 1, 4);
    bottom->addLayout(boxes, 3);

    m_buttonPanel = new QWidget(this);
    m_buttonPanel->installEventFilter(this); // its resize lays the buttons out
    const auto button = [this](QPushButton *&target, const char *name, const char *text, int tag) {
        target = NamedControl(new QPushButton(QString::fromUtf8(text), m_buttonPanel), QString::fromLatin1(name), tag);
        target->setMinimumHeight(40);
        target->setAutoDefault(false); // Enter belongs to the barcode box and the grid
    };
    button(btLD, "btLD", "落单(&L)", SaleControlTag);
    button(btGD, "btGD", "挂单(&G)", SaleControlTag);
    button(btTD, "btTD", "提单(&T)", SaleControlTag);
    button(btDY, "btDY", "打印(&P)", 0);
    button(btJS, "btJS", "结算(&J)", 0);
    button(btTC, "btTC", "退出(&E)", 0);
    btJS->setEnabled(false);
    m_buttonPanel->setMinimumSize(3 * btLD->sizeHint().width() + 36, 2 * 40 + 8);
    bottom->addWidget(m_buttonPanel, 2);
    layout->addItem(bottom);
}

void TFormXS_XSD_POS::layoutButtons()
{
    const QList<QRect> rects = CounterButtonRects(m_buttonPanel->width(), 0, 0, btLD->sizeHint().width(),
                                                  (m_buttonPanel->height() - 8) / 2);
    QPushButton *const buttons[] = {btLD, btGD, btTD, btDY, btJS, btTC};
    for (int i = 0; i < rects.size(); ++i)
        buttons[i]->setGeometry(rects[i]);
}

void TFormXS_XSD_POS::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutButtons();
}

void TFormXS_XSD_POS::connectControls()
{
    connect(Edit_ID, &QLineEdit::textChanged, this, &TFormXS_XSD_POS::Edit_IDChange);
    connect(Edit_ID, &QLineEdit::editingFinished, this, [this] { Edit_IDExit(); });
    connect(DBEdit_DW, &QLineEdit::editingFinished, this, [this] {
        if (!DBEdit_DW->isModified() || DBEdit_DW->isReadOnly())
            return;
        DBEdit_DW->setModified(false);
        if (headerOpen() && !posted())
            SQL_ZBDWBMSetText(DBEdit_DW->text().trimmed(), true);
    });
    connect(btTS, &QPushButton::clicked, this, [this] { RunHotKey(401); });
    connect(DBComboBox_LX, &QComboBox::currentTextChanged, this, &TFormXS_XSD_POS::saleTypeChanged);
    connect(DBLookupComboboxEh_BM, &QComboBox::activated, this,
            [this](int index) { departmentChosen(DBLookupComboboxEh_BM->itemData(index).toString()); });
    connect(DBLookupComboboxEh_JBR, &QComboBox::activated, this, &TFormXS_XSD_POS::salespersonChosen);
    connect(DBEdit_BZ, &QLineEdit::textEdited, this, [this](const QString &text) { WriteHeaderField(QStringLiteral("BZ"), text); });
    connect(DBEdit_TJ, &QLineEdit::editingFinished, this, [this] {
        if (DBEdit_TJ->isModified() && !DBEdit_TJ->isReadOnly() && headerOpen() && !posted()) {
            DBEdit_TJ->setModified(false);
            typeReduction();
        }
    });
    connect(CheckBox_Price, &QCheckBox::clicked, this, [this] {
        syncLineOptions();
        if (headerOpen() && !posted())
            reenterCustomer();
    });
    connect(CheckBox_SearchFast, &QCheckBox::toggled, this, &TFormXS_XSD_POS::syncLineOptions);
    connect(Edit_Codebar, &QLineEdit::returnPressed, this, [this] { Edit_CodebarKeyPress(); });

    connect(tbSZBL, &QToolButton::clicked, this, [this] {
        ShowDisplayStyle(*DBGridEh1, CounterSaleScope);
        if (!m_rights.seeStock)
            DBGridEh1->setColumnVisible(DBGridEh1->columnOf(QStringLiteral("KCSL")), false);
    });
    connect(tbHotKey, &QToolButton::clicked, this, [this] { ShowHotKeyDef(this, CounterSaleScope, &SQL_HotKey); });
    connect(tbXF, &QToolButton::clicked, this, &TFormXS_XSD_POS::consumptionHistory);
    connect(tbCL, &QToolButton::clicked, this, [this] { m_entry->splitPack(); });
    connect(tbBH, &QToolButton::clicked, this, [this] { OpenReplenishmentRequest(this); });
    connect(navFirst, &QToolButton::clicked, this, [this] { SQL_MX.first(); });
    connect(navPrior, &QToolButton::clicked, this, [this] { SQL_MX.prior(); });
    connect(navNext, &QToolButton::clicked, this, [this] { SQL_MX.next(); });
    connect(navLast, &QToolButton::clicked, this, [this] { SQL_MX.last(); });
    connect(navInsert, &QToolButton::clicked, this, [this] { InsertLine(); });
    connect(navDelete, &QToolButton::clicked, this, [this] { DeleteCurrentLine(); });

    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] { RunHotKey(403); });
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        if (!headerOpen() || posted())
            return;
        if (DBGridEh1->fieldName(column) == QLatin1String("SPBM"))
            m_entry->pickGoods(DeliveryKind);
        else if (DBGridEh1->fieldName(column) == QLatin1String("CKBM"))
            m_entry->chooseWarehouse();
    });
    connect(&SQL_MX, &db::Dataset::currentChanged, this, &TFormXS_XSD_POS::showCurrentLine);
    connect(&SQL_MX, &db::Dataset::rowChanged, this, &TFormXS_XSD_POS::showCurrentLine);

    connect(btLD, &QPushButton::clicked, this, &TFormXS_XSD_POS::finishSale);
    connect(btGD, &QPushButton::clicked, this, &TFormXS_XSD_POS::holdSale);
    connect(btTD, &QPushButton::clicked, this, &TFormXS_XSD_POS::recallSale);
    connect(btDY, &QPushButton::clicked, this, &TFormXS_XSD_POS::printSale);
    connect(btJS, &QPushButton::clicked, this, &TFormXS_XSD_POS::settleSale);
    connect(btTC, &QPushButton::clicked, this, [this] {
        m_closing = true;
        done(QDialog::Rejected);
    });
}

void TFormXS_XSD_POS::showBanner()
{
    const Result<CounterBanner> banner = ReadCounterBanner(FormDM->MainConnection);
    if (!banner) {
        lbTitle->clear();
        return;
    }
    lbTitle->setText(banner->title);
    QFont font = lbTitle->font();
    if (!banner->fontName.isEmpty())
        font.setFamily(banner->fontName);
    if (banner->fontSize > 0)
        font.setPointSize(banner->fontSize);
    lbTitle->setFont(font);
    if (banner->color.isValid())
        lbTitle->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(banner->color.name()));
    Memo_Message->setPlainText(banner->message);
}

void TFormXS_XSD_POS::applyRights()
{
    m_rights = ReadCounterRights();
    m_switches = ReadCounterSwitches();
    const CounterSaleSettings settings = DefaultIni ? ReadCounterSaleSettings(*DefaultIni) : CounterSaleSettings();
    if (!m_rights.seeStock)
        DBGridEh1->setColumnVisible(DBGridEh1->columnOf(QStringLiteral("KCSL")), false);
    if (!m_rights.typeCustomer)
        LockBox(DBEdit_DW);
    m_state.saleType = m_rights.wholesale ? settings.saleType : RetailSale;
    DBComboBox_LX->setCurrentText(m_state.saleType);
    if (!m_rights.wholesale) {
        DBComboBox_LX->setEnabled(false);
        DBComboBox_LX->setProperty("Tag", 0);
    }
    m_state.priceColumn = QStringLiteral("LSJ");
    if (!m_rights.changeSalesman) {
        DBLookupComboboxEh_JBR->setEnabled(false);
        DBLookupComboboxEh_JBR->setProperty("Tag", 0);
    }
    if (!m_rights.changePrices) {
        CheckBox_Price->setVisible(false);
        SetColumnsReadOnly(*DBGridEh1, PriceChangeColumns, true, palette().color(QPalette::WindowText));
    } else {
        CheckBox_Price->setChecked(settings.lastPrice);
    }
    if (!m_rights.changeGifts)
        SetColumnsReadOnly(*DBGridEh1, GiftPointColumns, true, palette().color(QPalette::WindowText));
    CheckBox_Sound->setChecked(settings.voicePrices);
    CheckBox_SearchFast->setChecked(settings.searchFast);
    if (!m_rights.adjustAmount)
        LockBox(DBEdit_TJ);
    Edit_ID->setReadOnly(true);
    syncLineOptions();
}

void TFormXS_XSD_POS::readLookups()
{
    (void)SetCommandTimeouts(FormDM->MainConnection);
    m_receipt.LoadPrintFormat();
    m_display.OpenDisplay(this);
    CheckBox_Sound->setToolTip(VoicePromptHint());
    DBLookupComboboxEh_BM->clear();
    if (FillDeptList(SQL_BM_BM, false, true, false)) {
        for (int row = 0; row < SQL_BM_BM.recordCount(); ++row)
            DBLookupComboboxEh_BM->addItem(SQL_BM_BM.valueAt(row, SQL_BM_BM.fieldIndex(QStringLiteral("BM"))).toString(),
                                           SQL_BM_BM.valueAt(row, SQL_BM_BM.fieldIndex(QStringLiteral("BM"))));
    } else {
        ui::ShowError(this, QStringLiteral("读取部门失败！"), SQL_BM_BM.lastError());
    }
    if (const Outcome methods = OpenSettlementMethods(SQL_JSFS); !methods)
        ui::ShowError(this, QStringLiteral("读取结算方式失败！"), methods.message());
    else if (SQL_JSFS.locate(QStringLiteral("BM"), {DefaultSettlement}))
        m_settlementName = SQL_JSFS[QStringLiteral("MC")].asString();
    ReadSaleLookups();
}

void TFormXS_XSD_POS::fillEmployeeBox()
{
    DBLookupComboboxEh_JBR->clear();
    const QString dept = m_chosenDept.isEmpty() ? (headerOpen() ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString()) : m_chosenDept;
    if (!FillEmployeeList(SQL_BM_YG, dept.isEmpty() ? AllCode : dept, false)) {
        ui::ShowError(this, QStringLiteral("读取员工失败！"), SQL_BM_YG.lastError());
        return;
    }
    for (int row = 0; row < SQL_BM_YG.recordCount(); ++row)
        DBLookupComboboxEh_JBR->addItem(SQL_BM_YG.valueAt(row, SQL_BM_YG.fieldIndex(QStringLiteral("BM"))).toString(),
                                        SQL_BM_YG.valueAt(row, SQL_BM_YG.fieldIndex(QStringLiteral("BM"))));
}

// --- opening, starting and the next sale ----------------------------------------------------------

void TFormXS_XSD_POS::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The grid's price and amount columns need the whole screen. Set once the window is shown: a
    // state set before is not applied by every platform, and without a window manager the state
    // alone changes nothing, so the window takes the available screen itself too.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(
            this,
            [this] {
                setGeometry(screen()->availableGeometry());
                setWindowState(windowState() | Qt::WindowMaximized);
            },
            Qt::QueuedConnection);
    layoutButtons();
    if (Edit_ID->text().isEmpty() && !event->spontaneous())
        StartNextSale();
}

void TFormXS_XSD_POS::Edit_IDChange()
{
    CloseSale();
    stSPMC->clear();
    for (QLabel *figure : {stYUSYE, stYINSYE, stYINFYE, stLJJF, stSYJF})
        figure->clear();
    showHeader();
    ShowApprovalState();
}

void TFormXS_XSD_POS::showFooters()
{
    SetupGridFooter(*DBGridEh1, QStringLiteral("SPBM"), LineFooterSums);
}

void TFormXS_XSD_POS::startSale(const QString &id)
{
    m_state.isNew = true;
    m_state.headerDiscount = 100;
    Edit_RQ->setText(ServerToday.toString(QStringLiteral("yyyy-MM-dd")));
    const QString dept = m_chosenDept.isEmpty() ? CurrentOperatorDept : m_chosenDept;
    m_chosenDept = dept;
    fillEmployeeBox();
    StartCounterHeader(SQL_ZB, id, m_state.saleType, dept, m_switches.needSalesman ? Salesperson() : DefaultSalesperson(SQL_BM_YG));
    SQL_ZB.edit();
    SQL_ZB[QStringLiteral("JSFSMC")].setValue(m_settlementName);
    if (SQL_BM_BM.locate(QStringLiteral("BM"), {dept}))
        SQL_ZB[QStringLiteral("BMMC")].setValue(SQL_BM_BM[QStringLiteral("MZ")].asString());
    SQL_ZB.post();
    followDepartment();
    SQL_ZBDWBMSetText(DefaultCustomer, false);
    AppendDeliveryLine(SQL_MX, id);
    showHeader();
    focusGoodsColumn();
}

void TFormXS_XSD_POS::showStoredSale()
{
    const QScopedValueRollback opening(m_opening, true);
    Edit_RQ->setText(SQL_ZB[QStringLiteral("RQ")].asDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (!ReadStoredSale())
        return;
    m_chosenDept = SQL_ZB[QStringLiteral("BMBM")].asString();
    fillEmployeeBox();
    followDepartment();
    showPartnerBalances();
    FollowPriceColumn();
    if (!SQL_MX.isEmpty())
        RecalcTotals(false);
    showHeader();
}

void TFormXS_XSD_POS::StartNextSale()
{
    if (m_switches.newNumber) {
        DrawNewNumber();
        if (Edit_Codebar->isEnabled())
            Edit_Codebar->setFocus();
        return;
    }
    Edit_ID->clear();
    Edit_ID->setReadOnly(false);
    Edit_ID->setFocusPolicy(Qt::StrongFocus);
    Edit_ID->setStyleSheet(QStringLiteral("QLineEdit { background: white; }"));
    Edit_ID->setFocus();
}

void TFormXS_XSD_POS::OpenSale(const QString &saleId)
{
    Edit_ID->setText(saleId);
    Edit_ID->setProperty("Tag", 1); // marked even when the box held that number already
    Edit_IDExit();
}

void TFormXS_XSD_POS::stepSale(bool next)
{
    if (const QString id = AdjacentSaleId(next); !id.isEmpty())
        OpenSale(id);
}

void TFormXS_XSD_POS::ShowPreviousSale(double due, double received, double change)
{
    Edit_YS->setText(QString::number(due, 'f', 2));
    Edit_SK->setText(QString::number(received, 'f', 2));
    Edit_ZL->setText(QString::number(change, 'f', 2));
}

DeliveryInput TFormXS_XSD_POS::saleInput() const
{
    return SaleInput(ServerToday, 0);
}

// --- the customer ---------------------------------------------------------------------------------

void TFormXS_XSD_POS::SQL_ZBDWBMSetText(const QString &text, bool typed)
{
    // A silent setting without a code (no default customer) still gets the walk-in customer.
    if ((typed && text.isEmpty()) || !headerOpen())
        return;
    m_state.headerDiscount = 100;
    m_state.enteredCard.clear();
    db::Dataset found(&FormDM->MainConnection);
    if (!FindCustomer(found, text, typed))
        return;
    if (!confirmCustomer(found, typed)) {
        showHeader();
        return;
    }
    takeCustomer(found);
}

// A typed text that found nothing, a choice among several and the overdue items: false when the
// header keeps its customer.
bool TFormXS_XSD_POS::confirmCustomer(db::Dataset &found, bool typed)
{
    if (found.isEmpty()) {
        if (typed) {
            ui::ShowMsg(this, QStringLiteral("无符合条件的客户！"), ui::DefaultCaption, ui::IconWarning);
            DBEdit_DW->setFocus();
        }
        return true; // the sale is left without a customer
    }
    if (found.recordCount() > 1 && PickPartnerFromList(found, this) && typed)
        DBEdit_DW->setFocus();
    if (found[QStringLiteral("DWLX")].asInteger() >= OrdinaryCustomerKind)
        return true;
    return OverdueCheckAllowsSale(this, found[QStringLiteral("BM")].asString(), found[QStringLiteral("MC")].asString());
}

void TFormXS_XSD_POS::takeCustomer(db::Dataset &partner)
{
    PutCustomerDefaults(SQL_ZB, partner, false);
    if (const Outcome customer = OpenCustomerRow(SQL_BM_WLDW, SQL_ZB[QStringLiteral("DWBM")].asString()); !customer)
        ui::ShowError(this, QStringLiteral("读取客户失败！"), customer.message());
    showPartnerBalances();
    FollowPriceColumn();
    if (SQL_MX.isActive() && !SQL_MX.isEmpty()) {
        m_lines.repriceLines();
        RecalcTotals(false);
    }
    showHeader();
}

void TFormXS_XSD_POS::showPartnerBalances()
{
    const PartnerFigures figures = PartnerFiguresOf(SQL_BM_WLDW);
    stYUSYE->setText(figures.advance);
    stYINSYE->setText(figures.receivable);
    stYINFYE->setText(figures.payable);
    stLJJF->setText(figures.points);
    stSYJF->setText(figures.remainingPoints);
    FollowCustomerRow();
    if (!figures.advance.isEmpty() && m_state.member && headerOpen() && !posted())
        if (const QString storedValue = StoredValueMethod(SQL_JSFS); !storedValue.isEmpty())
            WriteHeaderField(QStringLiteral("JSFSBM"), storedValue);
}

void TFormXS_XSD_POS::reenterCustomer()
{
    SQL_ZBDWBMSetText(SQL_ZB[QStringLiteral("DWBM")].asString(), false);
}

void TFormXS_XSD_POS::saleTypeChanged(const QString &text)
{
    if (m_showing || !headerOpen() || posted())
        return;
    m_state.saleType = text;
    WriteHeaderField(QStringLiteral("LX"), text);
    reenterCustomer();
}

// --- department and salesperson -------------------------------------------------------------------

void TFormXS_XSD_POS::departmentChosen(const QString &code)
{
    if (!headerOpen() || posted() || code.isEmpty())
        return;
    m_chosenDept = code;
    const bool changed = SQL_ZB[QStringLiteral("BMBM")].asString() != code;
    WriteHeaderField(QStringLiteral("BMBM"), code);
    if (SQL_BM_BM.locate(QStringLiteral("BM"), {code}))
        WriteHeaderField(QStringLiteral("BMMC"), SQL_BM_BM[QStringLiteral("MZ")].asString());
    fillEmployeeBox();
    followDepartment();
    if (changed) { // the header's department changed: its salesperson and the lines' warehouses follow
        m_state.lastWarehouse = {};
        WriteHeaderField(QStringLiteral("JBRBM"), QString());
        WriteHeaderField(QStringLiteral("JBRMC"), QString());
        if (SQL_MX.isActive())
            AssignLineWarehouses(SQL_MX, m_state.stockDept, m_state.fixedWarehouse.code, m_state.fixedWarehouse.name);
    }
    showHeader();
}

void TFormXS_XSD_POS::followDepartment()
{
    FollowStockDepartment();
}

void TFormXS_XSD_POS::salespersonChosen(int index)
{
    if (!headerOpen() || posted() || index < 0)
        return;
    const QString code = DBLookupComboboxEh_JBR->itemData(index).toString();
    WriteHeaderField(QStringLiteral("JBRBM"), code);
    if (SQL_BM_YG.locate(QStringLiteral("BM"), {code}))
        WriteHeaderField(QStringLiteral("JBRMC"), SQL_BM_YG[QStringLiteral("MC")].asString());
    showHeader();
    if (m_switches.needSalesman)
        btLD->setFocus();
}

// --- the header boxes -----------------------------------------------------------------------------

void TFormXS_XSD_POS::typeReduction()
{
    SQL_ZB.edit();
    SetDecimalFieldText(SQL_ZB[QStringLiteral("TJE")], DBEdit_TJ->text().trimmed(), QStringLiteral("调减"));
    SQL_ZB.post();
    showHeader();
}

void TFormXS_XSD_POS::showHeader()
{
    const QScopedValueRollback showing(m_showing, true);
    const bool open = headerOpen();
    const auto text = [&](const char *field) { return open ? SQL_ZB[QString::fromLatin1(field)].asString() : QString(); };
    const auto amount = [&](const char *field) { return open ? AmountText(SQL_ZB[QString::fromLatin1(field)]) : QString(); };
    DBEdit_DW->setText(text("DWBM"));
    DBEdit_DWMC->setText(text("DWMC"));
    DBLookupComboboxEh_BM->setCurrentIndex(DBLookupComboboxEh_BM->findData(text("BMBM")));
    DBEdit_BMMC->setText(text("BMMC"));
    DBLookupComboboxEh_JBR->setCurrentIndex(DBLookupComboboxEh_JBR->findData(text("JBRBM")));
    DBEdit_JBRMC->setText(text("JBRMC"));
    if (open)
        DBComboBox_LX->setCurrentText(m_state.saleType);
    if (DBEdit_BZ->text() != text("BZ"))
        DBEdit_BZ->setText(text("BZ"));
    DBEdit_YS->setText(amount("YJS"));
    DBEdit_TJ->setText(amount("TJE"));
    DBEdit_ZJ->setText(amount("ZHJ"));
}

void TFormXS_XSD_POS::showCurrentLine()
{
    const bool onLine = SQL_MX.isActive() && !SQL_MX.isEmpty();
    const QString name = onLine ? SQL_MX[QStringLiteral("SPMC")].asString() : QString();
    stSPMC->setText(name.isEmpty() ? QString()
                                   : name + QLatin1Char(' ') + MoneySign
                                         + FormatNumber(PriceDecimals, true, SQL_MX[QStringLiteral("DJ")].asFloat()).rightJustified(12));
}

void TFormXS_XSD_POS::showLineTotals()
{
    if (headerOpen())
        showFooters();
    showHeader();
    showCurrentLine();
}

void TFormXS_XSD_POS::ShowApprovalState()
{
    const bool locked = posted();
    btJS->setEnabled(locked);
    EnableEditControls(this, !locked, EditTag);
    DBEdit_BZ->setReadOnly(locked);
    SetBlueColumnsReadOnly(*DBGridEh1, locked);
}

void TFormXS_XSD_POS::focusGoodsColumn()
{
    DBGridEh1->setFocus();
    m_entry->goToGoodsColumn();
}

// --- lines ----------------------------------------------------------------------------------------

void TFormXS_XSD_POS::syncLineOptions()
{
    m_lines.options = CounterLineOptions(CheckBox_SearchFast->isChecked(), CheckBox_Price->isChecked() && m_rights.changePrices,
                                         m_switches.addUpSame);
}

bool TFormXS_XSD_POS::lineRemovable()
{
    return m_rights.deleteGoods || SQL_MX[QStringLiteral("SPBM")].asString().isEmpty();
}

void TFormXS_XSD_POS::emptyBarcodeEntered()
{
    if (m_switches.needSalesman)
        DBLookupComboboxEh_JBR->setFocus();
    else
        btLD->setFocus();
}

// --- hot keys -------------------------------------------------------------------------------------

QWidget *TFormXS_XSD_POS::focusTarget(int code) const
{
    switch (code) {
    case 111: return DBLookupComboboxEh_BM;
    case 121: return DBEdit_DW;
    case 162: return DBLookupComboboxEh_JBR;
    case 171: return DBComboBox_LX;
    case 301: return Edit_Codebar;
    case 311: return DBEdit_TJ;
    case 352: return DBEdit_BZ;
    default: return nullptr;
    }
}

void TFormXS_XSD_POS::RunHotKey(int code)
{
    const bool open = headerOpen();
    switch (code) { // always
    case 101: Edit_ID->setFocus(Qt::ShortcutFocusReason); return;
    case 421:
        SetupPrintFormat(QStringLiteral("DJ"), CounterSaleScope, this);
        m_receipt.LoadPrintFormat();
        return;
    case 490: ExecAndFree(new TFormLockScreen(this)); return;
    case 491: OpenCashDrawer(); return;
    case 701:
    case 702: stepSale(code == 702); return;
    default: break;
    }
    if (!open)
        return;
    GoodsWindowQuery goods = CurrentGoods();
    const bool onLine = !goods.code.isEmpty();
    switch (code) { // an open sale
    case 403:
        goods.department = m_state.stockDept;
        if (onLine)
            ShowGoodsWindow(GoodsPictureWindow, goods, this);
        return;
    case 404: ShowProductSearch(SQL_MX, 0, this); return;
    default: break;
    }
    if (posted())
        return;
    if (QWidget *target = focusTarget(code)) {
        target->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    switch (code) { // an unposted sale
    case 361: focusGoodsColumn(); break;
    case 401: {
        if (!DBEdit_DW->isReadOnly())
            DBEdit_DW->setFocus(Qt::ShortcutFocusReason);
        QString partner, name;
        if (ChoosePartner(partner, name, QStringLiteral("KH"), this))
            SQL_ZBDWBMSetText(partner, false);
        break;
    }
    case 402:
        focusGoodsColumn();
        m_entry->pickGoods(DeliveryKind);
        break;
    case 408: {
        QString member, card;
        if (InputMemberCard(member, card, this)) {
            SQL_ZBDWBMSetText(member, false);
            m_state.enteredCard = card;
        }
        break;
    }
    case 409: AskWholeSaleDiscount(SQL_ZB[QStringLiteral("ZDZK")].asString()); break;
    case 410:
        if (m_rights.seeStock && onLine)
            ShowGoodsWindow(StockSpreadWindow, goods, this);
        break;
    case 430: managerDiscount(); break;
    case 601: finishSale(); break;
    case 600: // paid exactly: the tendered amount is the amount due
        WriteHeaderField(QStringLiteral("SK"), SQL_ZB[QStringLiteral("YJS")].value());
        finishSale();
        break;
    case 602: holdSale(); break;
    case 603: recallSale(); break;
    case 604: printSale(); break;
    case 801: DeleteCurrentLine(); break;
    default: break;
    }
}

bool TFormXS_XSD_POS::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buttonPanel && event->type() == QEvent::Resize) {
        layoutButtons();
        return false;
    }
    // The grid swallows Insert and Ctrl+Delete: lines come and go by the rules only, through the
    // hot key bound to them (801 on Ctrl+Delete in the shipped keys).
    const auto gridLineKeys = [this](QWidget *focus, QKeyEvent *key, bool) {
        return (focus == DBGridEh1 || DBGridEh1->isAncestorOf(focus))
            && (key->key() == Qt::Key_Insert || (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)))
            && FindHotKey(*key, SQL_HotKey) <= 0;
    };
    return FilterSaleKey(watched, event, gridLineKeys, [this](int code) { RunHotKey(code); });
}

// --- closing --------------------------------------------------------------------------------------

void TFormXS_XSD_POS::reject()
{
    if (!m_closing && !UnsavedSaleDropped())
        return;
    m_closing = true;
    QDialog::reject();
}

void TFormXS_XSD_POS::done(int result)
{
    if (DefaultIni) {
        CounterSaleSettings settings;
        settings.saleType = DBComboBox_LX->currentText();
        settings.lastPrice = CheckBox_Price->isChecked();
        settings.voicePrices = CheckBox_Sound->isChecked();
        settings.searchFast = CheckBox_SearchFast->isChecked();
        if (!WriteCounterSaleSettings(*DefaultIni, settings))
            qWarning("the settings of the counter sale could not be written to %s", qPrintable(DefaultIni->path()));
    }
    CloseDeliveryDatasets(SQL_ZB, SQL_MX, SQL_JS);
    SQL_BM_WLDW.close();
    m_display.close();
    QDialog::done(result);
}

// --- the finishing of a sale ----------------------------------------------------------------------

CounterSale TFormXS_XSD_POS::counterSale(DeliveryInput &input)
{
    return {saleDatasets(), input, &SQL_JSFS, m_switches, CheckBox_Sound->isChecked(), &m_display, &m_receipt};
}

void TFormXS_XSD_POS::takeFinished(const DeliveryInput &input)
{
    m_state.isNew = input.isNew;
    showHeader();
    ShowApprovalState();
}

void TFormXS_XSD_POS::finishSale()
{
    if (!headerOpen() || posted())
        return;
    DeliveryInput input = saleInput();
    CounterSale sale = counterSale(input);
    const SaleFinished finished = FinishSale(this, sale);
    takeFinished(input);
    if (finished.stage != SaleStage::Posted) {
        const std::pair<const char *, QWidget *> boxes[] = {
            {"DWBM", DBEdit_DW}, {"BMBM", DBLookupComboboxEh_BM}, {"JBRBM", DBLookupComboboxEh_JBR}};
        for (const auto &[field, box] : boxes)
            if (finished.focusField == QLatin1String(field))
                box->setFocus();
        return;
    }
    btLD->setEnabled(false);
    ShowPreviousSale(finished.due, finished.received, finished.change);
    StartNextSale();
    btLD->setEnabled(true);
}

// 结算: the payments of a posted sale, read-only in the payment dialog.
void TFormXS_XSD_POS::settleSale()
{
    if (!headerOpen())
        return;
    DeliveryInput input = saleInput();
    CounterSale sale = counterSale(input);
    (void)SettleSale(this, sale);
    showHeader();
}

void TFormXS_XSD_POS::holdSale()
{
    if (!headerOpen() || posted())
        return;
    DeliveryInput input = saleInput();
    CounterSale sale = counterSale(input);
    const bool held = HoldSale(this, sale);
    takeFinished(input);
    if (held)
        DrawNewNumber(); // whether or not DH is set
}

void TFormXS_XSD_POS::recallSale()
{
    if (!headerOpen())
        return;
    const QString id = ChooseHeldSale(this);
    if (id.isEmpty())
        return;
    OpenSale(id);
    TakeOverRecalledSale(SQL_ZB);
}

void TFormXS_XSD_POS::printSale()
{
    DeliveryInput input = saleInput();
    CounterSale sale = counterSale(input);
    PrintCounterSale(this, sale);
    takeFinished(input);
}

void TFormXS_XSD_POS::managerDiscount()
{
    if (!headerOpen() || posted())
        return;
    DeliveryInput input = saleInput();
    CounterSale sale = counterSale(input);
    const bool saved = SaveSale(this, sale, false);
    takeFinished(input);
    if (!saved)
        return;
    const QString id = SQL_ZB[QStringLiteral("ID")].asString();
    (void)RunPicker(SignOffWindow, SignOffQuery{id}, this);
    OpenSale(id);
}

void TFormXS_XSD_POS::consumptionHistory()
{
    if (OtherRightDenied(this, QStringLiteral("POS_SEE_XFJL")) || !headerOpen())
        return;
    if (const QString customer = SQL_ZB[QStringLiteral("DWBM")].asString(); !customer.isEmpty())
        RunPicker(ConsumptionHistoryWindow, MemberWindowQuery{customer}, this);
}

void TFormXS_XSD_POS::sendToDisplay(int kind, double value)
{
    m_display.SendToDisplay(kind, value);
}
