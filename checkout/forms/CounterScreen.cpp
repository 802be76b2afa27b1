/*
 * Runs the counter's full-screen window for a sale or a return; CounterScreenKind says which, and
 * hooks such as makeButtons, placeAmounts and runOwnHotKey add what differs. The number box is the
 * hinge: changing its text closes the sale on show, and Edit_IDExit then deals with the new
 * number. Entries are written to the header dataset SQL_ZB, and showHeader redraws the boxes from
 * it, so the dataset and not the boxes holds the truth. Setting a customer drives balances, price
 * column and line prices in turn. Keys arrive through eventFilter and end in RunHotKey, which
 * decides by the sale's state what is allowed.
 */
#include "checkout/forms/CounterScreen.h"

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
const QString LineFooterSums = QStringLiteral("SL,JE,SE,HJ,ZKJE,XSCB,XSML,JS,SS");


// A name without a resource gives a null pixmap, which lineBitmap tests to choose its fallback.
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

// The stock columns stand last: a return's lines have none.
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
constexpr int StockColumns = 2; // HWBH, KCSL

} // namespace

// Cuts the stock columns off the end of the table: 32 columns with stock, 30 without. A column
// added after KCSL would be cut in place of HWBH. The span points into the static table, so it
// stays valid and copies nothing.
std::span<const SaleLineColumn> CounterLineColumns(bool withStock)
{
    return std::span<const SaleLineColumn>(LineColumns).first(std::size(LineColumns) - (withStock ? 0 : StockColumns));
}

// Each box takes two grid columns, its caption in the given one and itself in the next, so boxes
// side by side need column numbers two apart.
void PlaceCaptionedBoxes(QWidget *parent, QGridLayout *grid, std::span<const CaptionedBox> boxes)
{
    for (const auto &[caption, box, row, column] : boxes) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, column);
        grid->addWidget(box, row, column + 1);
    }
}

// Sets the caller's member and returns the same button, so that a list of buttons can be built in
// one expression.
QPushButton *CounterButton(QPushButton *&target, QWidget *panel, const char *name, const char *caption, int tag)
{
    return target = NamedControl(new QPushButton(QString::fromUtf8(caption), panel), QString::fromLatin1(name), tag);
}

// The base SaleScreen is constructed before the member SQL_BM_WLDW that it is handed, so its
// constructor may keep the dataset but must not use it yet.
CounterScreen::CounterScreen(QWidget *owner, const CounterScreenKind &kind)
    : QDialog(owner), SaleScreen(this, SQL_BM_WLDW, kind.scope, *kind.tables), SQL_BM_WLDW(&FormDM->MainConnection),
      SQL_BM_BM(&FormDM->MainConnection), SQL_BM_YG(&FormDM->MainConnection), m_kind(kind)
{
    setModal(true);
}

CounterScreen::~CounterScreen()
{
    // Done first, because key and focus events raised while the window is being destroyed would
    // otherwise still reach eventFilter.
    qApp->removeEventFilter(this);
    // The boxes outlive the datasets: a focus change while the children go must not reach them.
    for (QWidget *control : findChildren<QWidget *>())
        control->disconnect(this);
}

// The order of the steps matters. The controls exist before they are connected, the datasets are
// prepared before rights and lookups are applied, and a stored sale is opened last, when the
// lists, rights and line options it is shown with are in place.
void CounterScreen::create(const QString &saleId)
{
    Q_INIT_RESOURCE(checkout); // the bitmaps of a static library are registered by hand
    setWindowTitle(CounterCaption(ProductTitle.isEmpty() ? m_kind.caption : ProductTitle));
    m_storeRateCaps = !m_kind.returned; // a return is priced at the member's own discount
    auto *layout = new QVBoxLayout(this);
    buildTitle(layout);
    buildTop(layout);
    buildToolBar(layout);
    buildGrid(layout);
    buildBottom(layout);
    MakeLineEntry(DBLookupComboboxEh_BM, Edit_Codebar, false);
    // A screen 1024 pixels wide still shows the message area; narrower ones, or an unknown screen,
    // give its room to the entry boxes.
    const bool narrow = !screen() || screen()->geometry().width() <= 1023;
    lbInfo->setVisible(!narrow);
    Memo_Message->setVisible(!narrow);
    Panel_Title->setVisible(SoftType != 3);
    connectControls();
    PrepareSaleDatasets([this] { amountDueChanged(); });
    showBanner();
    m_state.linesLive = true;
    applyRights();
    readLookups();
    InstallEnterToTab(this);
    qApp->installEventFilter(this); // after EnterToTab: hot keys are looked up first
    ShowApprovalState();
    // Without an id the number box stays empty, and showEvent takes that as the sign to start a
    // new sale. With one, the box is already filled by then and showEvent leaves the sale alone.
    if (!saleId.isEmpty()) // CreateForDoc
        OpenSale(saleId);
}

// --- the controls ---------------------------------------------------------------------------------

void CounterScreen::buildTitle(QLayout *layout)
{
    Panel_Title = NamedControl(new QWidget(this), QStringLiteral("Panel_Title"));
    auto *row = new QHBoxLayout(Panel_Title);
    row->setContentsMargins(0, 0, 0, 0);
    Image1 = NamedControl(new QLabel(Panel_Title), QStringLiteral("Image1"));
    Image2 = NamedControl(new QLabel(Panel_Title), QStringLiteral("Image2"));
    Image3 = NamedControl(new QLabel(Panel_Title), QStringLiteral("Image3"));
    lbTitle = NamedControl(new QLabel(Panel_Title), QStringLiteral("lbTitle"));
    Image1->setPixmap(lineBitmap(m_kind.picturePrefix));
    Image3->setPixmap(lineBitmap(QStringLiteral("logo_pos_")));
    // The background bitmap stretches under the banner.
    Image2->setPixmap(bitmap(QStringLiteral("qt_bkg")));
    Image2->setScaledContents(true);
    // Ignoring the bitmap's own width lets it shrink with the window; otherwise it would set a
    // minimum width for the whole title row.
    Image2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *banner = new QGridLayout;
    // Both labels share one cell. lbTitle was created after Image2 and is therefore painted on top
    // of it.
    banner->addWidget(Image2, 0, 0);
    banner->addWidget(lbTitle, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(Image1);
    row->addLayout(banner, 1);
    row->addWidget(Image3);
    layout->addWidget(Panel_Title);
}

void CounterScreen::buildTop(QLayout *layout)
{
    auto *top = new QGridLayout;
    const auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
    Edit_ID = ReadOnlyBox(this, QStringLiteral("Edit_ID"));
    Edit_ID->setMaxLength(16);
    Edit_RQ = ReadOnlyBox(this, QStringLiteral("Edit_RQ"));
    DBComboBox_LX = NamedControl(new QComboBox(this), QStringLiteral("DBComboBox_LX"), CounterEntryTag);
    DBComboBox_LX->addItems({WholesaleSale, RetailSale});
    DBEdit_DW = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_DW"), CounterEntryTag);
    DBEdit_DW->setToolTip(QStringLiteral("Alt+W 选择往来单位"));
    DBEdit_DWMC = ReadOnlyBox(this, QStringLiteral("DBEdit_DWMC"));
    btTS = NamedControl(new QPushButton(QStringLiteral("…"), this), QStringLiteral("btTS"), CounterEntryTag);
    // A click leaves the focus where it is, so pressing the button does not by itself end an entry
    // in another box. Without autoDefault, Enter in the dialog does not press it either.
    btTS->setFocusPolicy(Qt::NoFocus);
    btTS->setAutoDefault(false);
    btTS->setFixedWidth(28);
    // The hint given here is used a second time as the figure's caption when the row of figures is
    // laid out below.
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
    DBLookupComboboxEh_BM = NamedControl(new QComboBox(this), QStringLiteral("DBLookupComboboxEh_BM"), CounterEntryTag);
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
        if (m_kind.returned && (box == stLJJF || box == stSYJF)) { // a return shows no points
            box->hide();
            continue;
        }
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

void CounterScreen::buildToolBar(QLayout *layout)
{
    auto *row = new QHBoxLayout;
    QList<QToolButton *> buttons{tbSZBL = ui::ToolButton("tbSZBL", QStringLiteral("表栏[&B]"), this),
                                 tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), this),
                                 tbXF = ui::ToolButton("tbXF", QStringLiteral("消费[&X]"), this)};
    QWidget *tools = ui::ToolBarRow(this, buttons + ownToolButtons());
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

void CounterScreen::buildGrid(QLayout *layout)
{
    DBGridEh1 = NamedControl(new grid::DataGrid(this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("双击－显示商品图例（片） 、库存数量"));
    BuildSaleGrid(DBGridEh1, m_kind.columns);
    layout->addWidget(DBGridEh1);
    // The cast relies on create() passing its QVBoxLayout; a layout of another type would make it
    // undefined. The stretch gives the grid the height the other rows do not need.
    static_cast<QVBoxLayout *>(layout)->setStretchFactor(DBGridEh1, 1);
}

void CounterScreen::buildBottom(QLayout *layout)
{
    auto *bottom = new QHBoxLayout;
    auto *boxes = new QGridLayout;
    const auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
    QFont large = font();
    large.setPointSize(large.pointSize() + 6);
    large.setBold(true);
    DBEdit_YS = ReadOnlyBox(this, QStringLiteral("DBEdit_YS"));
    DBEdit_TJ = NamedControl(new QLineEdit(this), QStringLiteral("DBEdit_TJ"), CounterEntryTag);
    DBEdit_ZJ = ReadOnlyBox(this, QStringLiteral("DBEdit_ZJ"));
    for (QLineEdit *box : {DBEdit_YS, DBEdit_TJ, DBEdit_ZJ}) {
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setFont(large);
    }
    DBEdit_YS->setStyleSheet(QStringLiteral("QLineEdit { color: #c00000; }"));
    // Rows 0 to 2 of this grid are left free for the amounts; the barcode row below starts at row
    // 3.
    placeAmounts(boxes, large);
    Edit_Codebar = NamedControl(new QLineEdit(this), QStringLiteral("Edit_Codebar"), KeepEnterTag);
    Edit_Codebar->setFont(large);
    DBLookupComboboxEh_JBR = NamedControl(new QComboBox(this), QStringLiteral("DBLookupComboboxEh_JBR"), CounterEntryTag);
    DBEdit_JBRMC = ReadOnlyBox(this, QStringLiteral("DBEdit_JBRMC"));
    stSPMC = NamedControl(new QLabel(this), QStringLiteral("stSPMC"));
    stSPMC->setFont(large);
    stSPMC->setFrameShape(QFrame::StyledPanel);
    CheckBox_Price = NamedControl(new QCheckBox(QStringLiteral("使用当前客户最近一次购买价格"), this), QStringLiteral("CheckBox_Price"));

    boxes->addWidget(label("商品条码："), 3, 0);
    boxes->addWidget(Edit_Codebar, 3, 1);
    boxes->addWidget(label("营 业 员："), 3, 2);
    auto *salesperson = new QHBoxLayout;
    salesperson->addWidget(DBLookupComboboxEh_JBR);
    salesperson->addWidget(DBEdit_JBRMC, 1);
    boxes->addLayout(salesperson, 3, 3);
    boxes->addWidget(stSPMC, 4, 0, 1, 4);
    auto *checks = new QHBoxLayout;
    addCheckBoxes(checks);
    checks->addWidget(CheckBox_Price);
    checks->addStretch();
    boxes->addLayout(checks, 5, 0, 1, 4);
    bottom->addLayout(boxes, 3);

    m_buttonPanel = new QWidget(this);
    m_buttonPanel->installEventFilter(this); // its resize lays the buttons out
    m_buttons = makeButtons(m_buttonPanel);
    for (QPushButton *button : m_buttons) {
        button->setMinimumHeight(40);
        button->setAutoDefault(false); // Enter belongs to the barcode box and the grid
    }
    // Room for three buttons across and two rows of 40 pixels with a gap of 8, so 88 pixels high.
    // makeButtons has to return at least one button, as the first one's width is the measure.
    m_buttonPanel->setMinimumSize(3 * m_buttons.first()->sizeHint().width() + 36, 2 * 40 + 8);
    bottom->addWidget(m_buttonPanel, 2);
    layout->addItem(bottom);
}

// Needs the panel and buttons that buildBottom creates. A panel 88 pixels high gives (88 - 8) / 2
// = 40 for each button's height. The loop ends with the shorter list, so buttons without a
// rectangle keep their old place.
void CounterScreen::layoutButtons()
{
    const QList<QRect> rects = CounterButtonRects(m_buttonPanel->width(), 0, 0, m_buttons.first()->sizeHint().width(),
                                                  (m_buttonPanel->height() - 8) / 2);
    for (int i = 0; i < m_buttons.size() && i < rects.size(); ++i)
        m_buttons[i]->setGeometry(rects[i]);
}

void CounterScreen::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutButtons();
}

void CounterScreen::connectControls()
{
    // textChanged also fires when the program sets the text, so OpenSale and StartNextSale close
    // the old sale through this connection as well. Setting the text the box already holds fires
    // nothing.
    connect(Edit_ID, &QLineEdit::textChanged, this, &CounterScreen::Edit_IDChange);
    connect(Edit_ID, &QLineEdit::editingFinished, this, [this] { Edit_IDExit(); });
    connect(DBEdit_DW, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on every loss of focus, typed or not; only a modified text counts
        // as an entry. The mark is cleared before the lookup, because a message shown there takes
        // the focus and could fire the signal again for the same text.
        if (!DBEdit_DW->isModified() || DBEdit_DW->isReadOnly())
            return;
        DBEdit_DW->setModified(false);
        if (headerOpen() && !posted())
            SQL_ZBDWBMSetText(DBEdit_DW->text().trimmed(), true);
    });
    // The button takes the same path as the hot key, so both obey the same state checks.
    connect(btTS, &QPushButton::clicked, this, [this] { RunHotKey(401); });
    // currentTextChanged also fires when showHeader sets the box, which is why saleTypeChanged
    // tests m_showing. The activated and textEdited signals used for the other boxes come from the
    // user only and need no such guard.
    connect(DBComboBox_LX, &QComboBox::currentTextChanged, this, &CounterScreen::saleTypeChanged);
    connect(DBLookupComboboxEh_BM, &QComboBox::activated, this,
            [this](int index) { departmentChosen(DBLookupComboboxEh_BM->itemData(index).toString()); });
    connect(DBLookupComboboxEh_JBR, &QComboBox::activated, this, &CounterScreen::salespersonChosen);
    connect(DBEdit_BZ, &QLineEdit::textEdited, this, [this](const QString &text) { WriteHeaderField(QStringLiteral("BZ"), text); });
    connect(DBEdit_TJ, &QLineEdit::editingFinished, this, [this] {
        if (DBEdit_TJ->isModified() && !DBEdit_TJ->isReadOnly() && headerOpen() && !posted()) {
            DBEdit_TJ->setModified(false);
            typeReduction();
        }
    });
    connect(CheckBox_Price, &QCheckBox::clicked, this, [this] {
        // The options come first, because entering the customer again reprices the lines with
        // them.
        syncLineOptions();
        if (headerOpen() && !posted())
            reenterCustomer();
    });
    connect(Edit_Codebar, &QLineEdit::returnPressed, this, [this] { Edit_CodebarKeyPress(); });

    connect(tbSZBL, &QToolButton::clicked, this, [this] {
        // The stock column is hidden again after the layout window, so that a layout chosen there
        // does not bring it back for an operator without the right to see stock.
        ShowDisplayStyle(*DBGridEh1, m_kind.scope);
        hideStockColumn();
    });
    connect(tbHotKey, &QToolButton::clicked, this, [this] { ShowHotKeyDef(this, m_kind.scope, &SQL_HotKey); });
    connect(tbXF, &QToolButton::clicked, this, &CounterScreen::consumptionHistory);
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
            m_entry->pickGoods(m_kind.tables->kind);
        else if (DBGridEh1->fieldName(column) == QLatin1String("CKBM"))
            m_entry->chooseWarehouse();
    });
    // Both signals are needed: one for moving to another line, the other for changes within the
    // line, such as a new price.
    connect(&SQL_MX, &db::Dataset::currentChanged, this, &CounterScreen::showCurrentLine);
    connect(&SQL_MX, &db::Dataset::rowChanged, this, &CounterScreen::showCurrentLine);
    connectOwnControls();
}

// The banner is decoration, so a failed read only blanks the title and shows no message. An empty
// font name, a size of 0 or an invalid colour leaves the label's own setting in place.
void CounterScreen::showBanner()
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

// Narrows the window to the operator's rights once, while no sale is open. Rights and switches are
// read first because the steps below test them, and the line options are copied last because they
// depend on the price box set here.
void CounterScreen::applyRights()
{
    m_rights = ReadCounterRights();
    m_switches = ReadCounterSwitches();
    const CounterScreenSettings settings = DefaultIni ? ReadCounterScreenSettings(*DefaultIni, m_kind.scope) : CounterScreenSettings();
    hideStockColumn();
    if (!m_rights.typeCustomer)
        LockBox(DBEdit_DW);
    // Without the wholesale right a saved wholesale choice is ignored. Setting the box fires
    // saleTypeChanged, which returns at once as no header is open yet.
    m_state.saleType = m_rights.wholesale ? settings.saleType : RetailSale;
    DBComboBox_LX->setCurrentText(m_state.saleType);
    if (!m_rights.wholesale) {
        DBComboBox_LX->setEnabled(false);
        // EnableEditControls switches controls by their tag, from EditTag on. Tag 0 takes the box
        // out of that, so an unposted sale does not enable it again. The salesperson box below is
        // treated the same way.
        DBComboBox_LX->setProperty("Tag", 0);
    }
    m_state.priceColumn = QStringLiteral("LSJ");
    if (!m_rights.changeSalesman) {
        DBLookupComboboxEh_JBR->setEnabled(false);
        DBLookupComboboxEh_JBR->setProperty("Tag", 0);
    }
    if (!m_rights.changePrices) {
        // The box is hidden and the saved choice is not loaded into it, so the last price stays
        // off for an operator who may not change prices.
        CheckBox_Price->setVisible(false);
        SetColumnsReadOnly(*DBGridEh1, m_kind.priceColumns, true, palette().color(QPalette::WindowText));
    } else {
        CheckBox_Price->setChecked(settings.lastPrice);
    }
    if (!m_rights.changeGifts && !m_kind.returned)
        SetColumnsReadOnly(*DBGridEh1, GiftPointColumns, true, palette().color(QPalette::WindowText));
    restoreOwnSettings();
    if (!m_rights.adjustAmount)
        LockBox(DBEdit_TJ);
    Edit_ID->setReadOnly(true);
    syncLineOptions();
}

// A grid built without the stock columns has no KCSL, hence the test of the column number. Needs
// m_rights, so it must not run before applyRights has read them.
void CounterScreen::hideStockColumn()
{
    if (const int column = DBGridEh1->columnOf(QStringLiteral("KCSL")); column >= 0 && !m_rights.seeStock)
        DBGridEh1->setColumnVisible(column, false);
}

// A list that cannot be read is reported and the rest still loads, so the window opens with that
// box empty or that name missing.
void CounterScreen::readLookups()
{
    (void)SetCommandTimeouts(FormDM->MainConnection);
    loadPrintFormat();
    openDevices();
    DBLookupComboboxEh_BM->clear();
    // The code serves as both text and data of each entry. showHeader finds the department by that
    // data, and SQL_BM_BM stays open so that the name can be looked up later.
    if (FillDeptList(SQL_BM_BM, false, true, false)) {
        for (int row = 0; row < SQL_BM_BM.recordCount(); ++row)
            DBLookupComboboxEh_BM->addItem(SQL_BM_BM.valueAt(row, SQL_BM_BM.fieldIndex(QStringLiteral("BM"))).toString(),
                                           SQL_BM_BM.valueAt(row, SQL_BM_BM.fieldIndex(QStringLiteral("BM"))));
    } else {
        ui::ShowError(this, QStringLiteral("读取部门失败！"), SQL_BM_BM.lastError());
    }
    // Keeps the name of the default settlement method, which startSale writes into each new
    // header.
    if (const Outcome methods = OpenSettlementMethods(SQL_JSFS); !methods)
        ui::ShowError(this, QStringLiteral("读取结算方式失败！"), methods.message());
    else if (SQL_JSFS.locate(QStringLiteral("BM"), {DefaultSettlement}))
        m_settlementName = SQL_JSFS[QStringLiteral("MC")].asString();
    ReadSaleLookups();
}

// Lists the employees of the chosen department, else of the open header's, else of all
// departments. SQL_BM_YG is left open on that list: startSale takes the default salesperson from
// it and salespersonChosen looks names up in it.
void CounterScreen::fillEmployeeBox()
{
    // Emptied before the read, so a failure does not leave the employees of the former department
    // to choose from.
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

void CounterScreen::showEvent(QShowEvent *event)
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
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored, and must not start a sale. An empty number box means that create() opened no
    // stored one.
    if (Edit_ID->text().isEmpty() && !event->spontaneous())
        StartNextSale();
}

// The sale is closed first, so that showHeader finds no open header and empties the boxes. Figures
// and goods name are cleared here because showHeader does not touch them.
void CounterScreen::Edit_IDChange()
{
    CloseSale();
    stSPMC->clear();
    for (QLabel *figure : {stYUSYE, stYINSYE, stYINFYE, stLJJF, stSYJF})
        figure->clear();
    showHeader();
    ShowApprovalState();
}

void CounterScreen::showFooters()
{
    SetupGridFooter(*DBGridEh1, QStringLiteral("SPBM"), LineFooterSums);
}

// Fills the header and one blank line for a new number. The department chosen for the last sale
// carries over; the first sale takes the operator's own.
void CounterScreen::startSale(const QString &id)
{
    m_state.isNew = true;
    m_state.headerDiscount = 100;
    Edit_RQ->setText(ServerToday.toString(QStringLiteral("yyyy-MM-dd")));
    const QString dept = m_chosenDept.isEmpty() ? CurrentOperatorDept : m_chosenDept;
    m_chosenDept = dept;
    // Has to come before the header is started, because the default salesperson is taken from the
    // employee list this opens. Where a salesperson is required, none is preset and the cashier
    // must choose one.
    fillEmployeeBox();
    StartCounterHeader(SQL_ZB, id, m_state.saleType, dept, m_switches.needSalesman ? Salesperson() : DefaultSalesperson(SQL_BM_YG));
    SQL_ZB.edit();
    SQL_ZB[QStringLiteral("JSFSMC")].setValue(m_settlementName);
    if (SQL_BM_BM.locate(QStringLiteral("BM"), {dept}))
        SQL_ZB[QStringLiteral("BMMC")].setValue(SQL_BM_BM[QStringLiteral("MZ")].asString());
    SQL_ZB.post();
    followDepartment();
    // Set silently, so a missing default customer raises no message and does not move the focus.
    SQL_ZBDWBMSetText(DefaultCustomer, false);
    AppendDeliveryLine(SQL_MX, id);
    showHeader();
    focusGoodsColumn();
}

void CounterScreen::showStoredSale()
{
    // Restores the flag on every way out, including the early return when the sale cannot be read.
    const QScopedValueRollback opening(m_opening, true);
    Edit_RQ->setText(SQL_ZB[QStringLiteral("RQ")].asDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (!ReadStoredSale())
        return;
    // The department comes from the stored header before the employee list is filled, so that the
    // list holds the employees of that sale's department.
    m_chosenDept = SQL_ZB[QStringLiteral("BMBM")].asString();
    fillEmployeeBox();
    followDepartment();
    showPartnerBalances();
    FollowPriceColumn();
    if (!SQL_MX.isEmpty())
        RecalcTotals(false);
    showHeader();
}

// Works in one of two ways. With the newNumber switch a number is drawn and the cashier goes
// straight to the barcode box; without it the number box is emptied, unlocked and focused for
// typing. Emptying it also closes the previous sale through Edit_IDChange.
void CounterScreen::StartNextSale()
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

void CounterScreen::OpenSale(const QString &saleId)
{
    // Changing the text closes the sale on show. Text set by the program does not fire
    // editingFinished, so Edit_IDExit is called by hand below.
    Edit_ID->setText(saleId);
    Edit_ID->setProperty("Tag", 1); // marked even when the box held that number already
    Edit_IDExit();
}

void CounterScreen::stepSale(bool next)
{
    // An empty id means there is no neighbour in that direction, and the sale on show stays as it
    // is.
    if (const QString id = AdjacentSaleId(next); !id.isEmpty())
        OpenSale(id);
}


// The one way a customer gets into the sale, whether typed, picked, read from a card or preset.
// "typed" marks an entry from the box: only then does a text that finds nothing raise a message
// and the focus return to the box.
void CounterScreen::SQL_ZBDWBMSetText(const QString &text, bool typed)
{
    // A silent setting without a code (no default customer) still gets the walk-in customer.
    if ((typed && text.isEmpty()) || !headerOpen())
        return;
    m_state.headerDiscount = 100;
    m_state.enteredCard.clear();
    db::Dataset found(&FormDM->MainConnection);
    // A failed lookup leaves the header with the customer it had.
    if (!FindCustomer(found, text, typed))
        return;
    // After a refusal the boxes are drawn from the header again, which replaces the typed text
    // with the customer still in force.
    if (!confirmCustomer(found, typed)) {
        showHeader();
        return;
    }
    takeCustomer(found);
}

// A typed text that found nothing, a choice among several and the overdue items: false when the
// header keeps its customer.
bool CounterScreen::confirmCustomer(db::Dataset &found, bool typed)
{
    if (found.isEmpty()) {
        if (typed) {
            ui::ShowMsg(this, QStringLiteral("无符合条件的客户！"), ui::DefaultCaption, ui::IconWarning);
            DBEdit_DW->setFocus();
        }
        return true; // the sale is left without a customer
    }
    // Several matches bring up the list in both modes; "typed" only decides whether the focus goes
    // back to the box afterwards.
    if (found.recordCount() > 1 && PickPartnerFromList(found, this) && typed)
        DBEdit_DW->setFocus();
    // Returns, and partners whose DWLX is OrdinaryCustomerKind or above, skip the overdue check.
    // For the others its answer decides whether the customer is taken.
    if (m_kind.returned || found[QStringLiteral("DWLX")].asInteger() >= OrdinaryCustomerKind)
        return true;
    return OverdueCheckAllowsSale(this, found[QStringLiteral("BM")].asString(), found[QStringLiteral("MC")].asString());
}

// Each step uses the one before. The defaults put the customer's code into the header, the
// customer row is opened by that code, the balances come from that row, and the price column is
// settled before the lines are repriced. A customer row that cannot be read is reported, and the
// remaining steps still run.
void CounterScreen::takeCustomer(db::Dataset &partner)
{
    PutCustomerDefaults(SQL_ZB, partner, false, m_kind.term);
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

void CounterScreen::showPartnerBalances()
{
    const PartnerFigures figures = PartnerFiguresOf(SQL_BM_WLDW);
    stYUSYE->setText(figures.advance);
    stYINSYE->setText(figures.receivable);
    stYINFYE->setText(figures.payable);
    stLJJF->setText(figures.points);
    stSYJF->setText(figures.remainingPoints);
    FollowCustomerRow();
    // On an open, unposted sale to a member with an advance figure, the settlement method changes
    // to the stored value one if the list has it. The posted test matters because showStoredSale
    // comes through here too, and a posted header must not be changed by looking at it.
    if (!m_kind.returned && !figures.advance.isEmpty() && m_state.member && headerOpen() && !posted())
        if (const QString storedValue = StoredValueMethod(SQL_JSFS); !storedValue.isEmpty())
            WriteHeaderField(QStringLiteral("JSFSBM"), storedValue);
}

// Sets the same customer again to have defaults and line prices worked out anew. This also puts
// the header discount back to 100 and forgets the entered card.
void CounterScreen::reenterCustomer()
{
    SQL_ZBDWBMSetText(SQL_ZB[QStringLiteral("DWBM")].asString(), false);
}

void CounterScreen::saleTypeChanged(const QString &text)
{
    // m_showing is set while showHeader fills the boxes; without this test, redrawing would count
    // as a choice and enter the customer again.
    if (m_showing || !headerOpen() || posted())
        return;
    m_state.saleType = text;
    WriteHeaderField(QStringLiteral("LX"), text);
    reenterCustomer();
}

// --- department and salesperson -------------------------------------------------------------------

void CounterScreen::departmentChosen(const QString &code)
{
    if (!headerOpen() || posted() || code.isEmpty())
        return;
    m_chosenDept = code;
    // Compared before the header is written, since afterwards the two would be equal. Choosing the
    // same department again therefore keeps the salesperson and the lines' warehouses.
    const bool changed = SQL_ZB[QStringLiteral("BMBM")].asString() != code;
    WriteHeaderField(QStringLiteral("BMBM"), code);
    if (SQL_BM_BM.locate(QStringLiteral("BM"), {code}))
        WriteHeaderField(QStringLiteral("BMMC"), SQL_BM_BM[QStringLiteral("MZ")].asString());
    // The employee list and the stock department are brought up to date before the lines get their
    // warehouses, which are assigned from m_state.stockDept.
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

// Takes the department from the header, where departmentChosen takes it from the box. It does not
// itself clear the salesperson or reassign the lines' warehouses.
void CounterScreen::FollowHeaderDepartment()
{
    m_chosenDept = SQL_ZB[QStringLiteral("BMBM")].asString();
    fillEmployeeBox();
    followDepartment();
}

void CounterScreen::ShowCustomerFigures()
{
    showPartnerBalances();
    FollowPriceColumn();
}

void CounterScreen::followDepartment()
{
    FollowStockDepartment();
}

// Where a salesperson is required, this closes the path begun in emptyBarcodeEntered: an empty
// barcode leads to this box, and the choice made here leads on to the finish button.
void CounterScreen::salespersonChosen(int index)
{
    if (!headerOpen() || posted() || index < 0)
        return;
    const QString code = DBLookupComboboxEh_JBR->itemData(index).toString();
    WriteHeaderField(QStringLiteral("JBRBM"), code);
    if (SQL_BM_YG.locate(QStringLiteral("BM"), {code}))
        WriteHeaderField(QStringLiteral("JBRMC"), SQL_BM_YG[QStringLiteral("MC")].asString());
    showHeader();
    if (m_switches.needSalesman)
        finishButton()->setFocus();
}

// --- the header boxes -----------------------------------------------------------------------------

void CounterScreen::typeReduction()
{
    SQL_ZB.edit();
    SetDecimalFieldText(SQL_ZB[QStringLiteral("TJE")], DBEdit_TJ->text().trimmed(), QStringLiteral("调减"));
    SQL_ZB.post();
    // Redraws the box from the field, so that it shows the amount as stored and not as typed.
    showHeader();
}

// Only redraws and writes nothing to the header. Without an open header the texts and amounts come
// out empty, while the sale type stays for the next sale.
void CounterScreen::showHeader()
{
    // Tells saleTypeChanged that changes of the type box are not the user's; the rollback clears
    // the mark at the end.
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
    // Set only when it differs, because setText moves the cursor to the end and would disturb
    // someone typing a remark.
    if (DBEdit_BZ->text() != text("BZ"))
        DBEdit_BZ->setText(text("BZ"));
    DBEdit_YS->setText(amount("YJS"));
    DBEdit_TJ->setText(amount("TJE"));
    DBEdit_ZJ->setText(amount("ZHJ"));
}

void CounterScreen::showCurrentLine()
{
    const bool onLine = SQL_MX.isActive() && !SQL_MX.isEmpty();
    const QString name = onLine ? SQL_MX[QStringLiteral("SPMC")].asString() : QString();
    // The price is padded on the left to 12 characters: a price text of 5 characters gets 7 blanks
    // before it. A line without goods shows nothing, not a price of zero.
    stSPMC->setText(name.isEmpty() ? QString()
                                   : name + QLatin1Char(' ') + MoneySign
                                         + FormatNumber(PriceDecimals, true, SQL_MX[QStringLiteral("DJ")].asFloat()).rightJustified(12));
}

void CounterScreen::showLineTotals()
{
    if (headerOpen())
        showFooters();
    showHeader();
    showCurrentLine();
}

// Brings the controls in line with whether the sale is posted; needed whenever a sale is opened,
// closed or posted. Controls that applyRights gave tag 0 are not touched, so unlocking does not
// give back what a right denies.
void CounterScreen::ShowApprovalState()
{
    const bool locked = posted();
    followApproval(locked);
    EnableEditControls(this, !locked, EditTag);
    // The remark box carries no entry tag, so it is locked on its own. Being read only and not
    // disabled, its text can still be selected.
    DBEdit_BZ->setReadOnly(locked);
    SetBlueColumnsReadOnly(*DBGridEh1, locked);
}

void CounterScreen::focusGoodsColumn()
{
    DBGridEh1->setFocus();
    m_entry->goToGoodsColumn();
}

// --- lines ----------------------------------------------------------------------------------------

LineRulesOptions CounterScreen::lineOptions() const
{
    return CounterLineOptions(false, lastPriceChosen(), m_switches.addUpSame);
}

bool CounterScreen::lastPriceChosen() const
{
    return CheckBox_Price->isChecked() && m_rights.changePrices;
}

// m_lines works with its own copy of the options, so this has to run after every change to the
// price box, the rights or the switches.
void CounterScreen::syncLineOptions()
{
    m_lines.options = lineOptions();
}

// A blank line may go without the right to delete goods, since it holds nothing that was sold.
bool CounterScreen::lineRemovable()
{
    return m_rights.deleteGoods || SQL_MX[QStringLiteral("SPBM")].asString().isEmpty();
}

// An empty barcode means there are no more goods, so the focus moves on: to the salesperson where
// one is required, else to the finish button.
void CounterScreen::emptyBarcodeEntered()
{
    if (m_switches.needSalesman)
        DBLookupComboboxEh_JBR->setFocus();
    else
        finishButton()->setFocus();
}

// --- hot keys -------------------------------------------------------------------------------------

QWidget *CounterScreen::focusTarget(int code) const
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

// Passes a code through gates that grow stricter: first the commands that work without a sale,
// then those for an open sale, then those for an unposted one. The switch in which a code stands
// decides when it works, so moving a case changes who can use it.
void CounterScreen::RunHotKey(int code)
{
    const bool open = headerOpen();
    switch (code) { // always
    case 101: Edit_ID->setFocus(Qt::ShortcutFocusReason); return;
    case 421:
        SetupPrintFormat(QStringLiteral("DJ"), m_kind.scope, this);
        // Read again, so that the next print follows the format just set up.
        loadPrintFormat();
        return;
    case 490: ExecAndFree(new TFormLockScreen(this)); return;
    case 491: OpenCashDrawer(); return;
    case 701:
    // Code 702 goes to the next sale and 701 to the one before.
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
    // Everything below may change the sale, so a posted one stops here; its boxes do not take the
    // focus by hot key either.
    if (posted())
        return;
    if (QWidget *target = focusTarget(code)) {
        target->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    switch (code) { // an unposted sale
    case 361: focusGoodsColumn(); break;
    case 401: {
        // A read-only box gets no focus, yet the picker still opens: an operator who may not type
        // a customer can choose one.
        if (!DBEdit_DW->isReadOnly())
            DBEdit_DW->setFocus(Qt::ShortcutFocusReason);
        QString partner, name;
        if (ChoosePartner(partner, name, QStringLiteral("KH"), this))
            SQL_ZBDWBMSetText(partner, false);
        break;
    }
    case 402:
        focusGoodsColumn();
        m_entry->pickGoods(m_kind.tables->kind);
        break;
    case 408: {
        QString member, card;
        if (InputMemberCard(member, card, this)) {
            // The card is stored after the customer is set, because setting a customer clears the
            // entered card.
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
    case 801: DeleteCurrentLine(); break;
    // Codes unknown here go to the screen's own handler, which is thus only reached with an open,
    // unposted sale.
    default: runOwnHotKey(code); break;
    }
}

bool CounterScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Returns false so that the panel still handles its own resize.
    if (watched == m_buttonPanel && event->type() == QEvent::Resize) {
        layoutButtons();
        return false;
    }
    // The grid swallows Insert and Ctrl+Delete: lines come and go by the rules only, through the
    // hot key bound to them (801 on Ctrl+Delete in the shipped keys).
    const auto gridLineKeys = [this](QWidget *focus, QKeyEvent *key, bool) {
        // Holds the key back only while no hot key is bound to it. With 801 on Ctrl+Delete,
        // FindHotKey gives 801, this test fails, and the key can go on to RunHotKey and its
        // checks.
        return (focus == DBGridEh1 || DBGridEh1->isAncestorOf(focus))
            && (key->key() == Qt::Key_Insert || (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)))
            && FindHotKey(*key, SQL_HotKey) <= 0;
    };
    return FilterSaleKey(watched, event, gridLineKeys, [this](int code) { RunHotKey(code); });
}

// --- closing --------------------------------------------------------------------------------------

void CounterScreen::reject()
{
    // Once the unsaved sale has been given up, m_closing keeps a repeated close from asking again.
    if (!m_closing && !UnsavedSaleDropped())
        return;
    m_closing = true;
    QDialog::reject();
}

// QDialog::reject ends here as well, so the settings are kept however the window is closed. They
// are read from the boxes before the datasets close. A failed write only leaves a warning and
// never holds the window open.
void CounterScreen::done(int result)
{
    if (DefaultIni) {
        const CounterScreenSettings settings{DBComboBox_LX->currentText(), CheckBox_Price->isChecked()};
        if (!WriteCounterScreenSettings(*DefaultIni, m_kind.scope, settings))
            qWarning("the settings of %s could not be written to %s", qPrintable(m_kind.scope), qPrintable(DefaultIni->path()));
        storeOwnSettings();
    }
    CloseDeliveryDatasets(SQL_ZB, SQL_MX, SQL_JS);
    SQL_BM_WLDW.close();
    QDialog::done(result);
}

// Needs the right, an open sale and a customer in it; without a customer nothing opens.
void CounterScreen::consumptionHistory()
{
    if (OtherRightDenied(this, QStringLiteral("POS_SEE_XFJL")) || !headerOpen())
        return;
    if (const QString customer = SQL_ZB[QStringLiteral("DWBM")].asString(); !customer.isEmpty())
        RunPicker(ConsumptionHistoryWindow, MemberWindowQuery{customer}, this);
}

