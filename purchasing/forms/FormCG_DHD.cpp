/*
 * Runs the window in which a purchase order is started, loaded, edited, printed, saved, approved
 * and deleted. The header lives in SQL_ZB, the goods lines in SQL_MX and the settlement row in
 * SQL_JS, all read by the same ID; controls show these datasets and write edits back to them.
 * Picked goods, lines copied from other documents and suggested lines all pass through fillLines,
 * which holds back the line recalculation and then refreshes the totals. Moving to another line
 * reloads the side panel unless its goods are unchanged. The datasets have to be opened once
 * before grids and field hooks are set up.
 */
#include "purchasing/forms/FormCG_DHD.h"
#include "purchasing/forms/PurchaseFormParts.h"

#include "core/DataModule.h"
#include "core/DocumentDialogs.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/LineArithmetic.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Numbering.h"
#include "core/PartnerBalances.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/TextFormat.h"
#include "core/WindowControls.h"
#include "core/forms/FormHotKeyDef.h"
#include "masterdata/ProductRules.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace purchase_form;

// Kind names the document type for the frame and the rights check, Section the group in the
// settings file. The suggestion windows keep their values in the same group, so key names have to
// differ between them: Days1 and KCSL here, Days2 and KCSL2 there.
const QString Kind = QStringLiteral("DHD");
const QString Section = QStringLiteral("DHD");
// A column to be totalled belongs in FooterFields; the second list marks those that
// ShowLineFooters gets as quantities as well. JS and SS are totalled but are not in that second
// list.
const QStringList FooterFields = {"SL", "JE", "SE", "HJ", "JS", "SS", "YDSL", "WDSL"};
const QStringList QuantityFooters = {"SL", "YDSL", "WDSL"};

const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},         {"SPBM", "商品编码", true, true},   {"SPTM", "商品条码", true, true},
    {"SPMC", "商品名称", true, false},   {"SX01", "", true, false},          {"SX02", "", true, false},
    {"SX03", "", true, false},           {"SX04", "", false, false},         {"JLDW", "单位", true, false},
    {"SL", "数量", true, true},          {"YJ", "原价", false, true},        {"YJ_HS", "含税原价", false, true},
    {"ZK", "折扣(%)", false, true},      {"DJ", "单价", true, true},         {"DJ_HS", "含税单价", false, true},
    {"JE", "金额", true, true},          {"RT", "税率(%)", false, true},     {"SE", "税额", false, true},
    {"HJ", "价税合计", false, true},     {"JS", "整件数", true, true, 2},    {"SS", "散装数", true, true},
    {"YDSL", "已到货数量", true, false}, {"WDSL", "未到货数量", true, false}, {"PFJ", "批发价", true, false},
    {"LSJ", "零售价", true, false},      {"HYJ", "会员价", true, false},
};
const ColumnDesign HistoryColumns[] = {
    {"RQ", "日期", true, false},  {"SL", "数量", true, false},    {"DJ", "单价", true, false}, {"JE", "金额", true, false},
    {"DWMC", "供货商", true, false}, {"JBRMC", "经办人", true, false}, {"ID", "单号", true, false}, {"BZ", "备注", true, false},
};

// Takes the server's date when it is known, so the default delivery date and the sales period
// don't depend on the workstation clock; that clock is only the fallback.
QDate today()
{
    return ServerToday.isValid() ? ServerToday : QDate::currentDate();
}

// Pads on the left to 12 characters, so "12.50" gets seven spaces in front. A longer text is kept
// whole, not cut.
QString quantityText(double value, int decimals)
{
    return FormatNumber(decimals, false, value).rightJustified(12);
}

} // namespace

// The order of the calls matters. The boxes exist before connectControls links them, and
// readSettings comes after the links without setting anything off, because setText and setChecked
// emit neither editingFinished nor clicked.
TFormCG_DHD::TFormCG_DHD(QWidget *owner)
    : QWidget(owner), PurchaseFrame(this, Kind, OrderKind().caption), SQL_CGJL(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormCG_DHD"));
    setWindowTitle(OrderKind().caption);
    openDocument(QString()); // the datasets get their fields before the grid is built
    (void)OpenPurchaseHistory(SQL_CGJL, QString());

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(BuildNumberBar());
    layout->addWidget(buildHeader());
    layout->addWidget(buildLineStrip());
    buildGrid();
    auto *middle = new QHBoxLayout;
    middle->addWidget(DBGridEh1, 3);
    middle->addWidget(buildSidePanel(), 1);
    layout->addLayout(middle, 1);
    layout->addWidget(buildFooter());
    DateTimePicker_JH->setCalendarPopup(true);
    DateTimePicker_JH->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setTag(DateTimePicker_JH, LockedTag);
    connectControls();
    hookFields();
    readSettings();
    ShowToday();
    // Start value only: 1 March gives 31 March. An order with a stored JHRQ replaces it in
    // showLoadedDocument.
    DateTimePicker_JH->setDate(today().addDays(30));
    FinishFrame(SQL_KEY_HOT);
}

// Detaching belongs in this body, because SQL_CGJL, the frame and the child widgets still exist
// here and are destroyed only after it.
TFormCG_DHD::~TFormCG_DHD()
{
    DetachControls();
}

QWidget *TFormCG_DHD::buildHeader()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // Each control takes two grid columns, caption first, so the calls below step through columns
    // 0, 2 and 4.
    const auto place = [&](int row, int column, const QString &caption, QWidget *control) {
        grid->addWidget(new QLabel(caption, panel), row, column);
        grid->addWidget(control, row, column + 1);
    };
    place(0, 0, QStringLiteral("供 货 商："), BuildPartnerBox(panel));
    DBLookupComboboxEh_BM = comboBox(panel, QStringLiteral("DBLookupComboboxEh_BM"), LockedTag);
    place(0, 2, QStringLiteral("部    门："), DBLookupComboboxEh_BM);
    DBLookupComboboxEh_JBR = comboBox(panel, QStringLiteral("DBLookupComboboxEh_JBR"), LockedTag);
    place(0, 4, QStringLiteral("经 办 人："), DBLookupComboboxEh_JBR);
    DBEdit3 = box(panel, QStringLiteral("DBEdit3"), false, LockedTag);
    place(1, 0, QStringLiteral("合 同 号："), DBEdit3);
    DBEdit1 = box(panel, QStringLiteral("DBEdit1"), false, LockedTag);
    place(1, 2, QStringLiteral("联 系 人："), DBEdit1);
    DBEdit2 = box(panel, QStringLiteral("DBEdit2"), false, LockedTag);
    place(1, 4, QStringLiteral("联系电话："), DBEdit2);
    DateTimePicker_JH = new QDateEdit(panel);
    DateTimePicker_JH->setObjectName(QStringLiteral("DateTimePicker_JH"));
    place(2, 0, QStringLiteral("交货日期："), DateTimePicker_JH);
    DBEdit4 = box(panel, QStringLiteral("DBEdit4"), false, LockedTag);
    place(2, 2, QStringLiteral("到货地点："), DBEdit4);
    DBCheckBox_Terminated = new QCheckBox(QStringLiteral("整单终止"), panel);
    DBCheckBox_Terminated->setObjectName(QStringLiteral("DBCheckBox_Terminated"));
    // The check box carries its own caption, so it goes straight into the grid instead of through
    // place.
    grid->addWidget(DBCheckBox_Terminated, 2, 4);
    AddBalancesAndRemark(grid, panel, 3, 5);
    return panel;
}

QWidget *TFormCG_DHD::buildLineStrip()
{
    auto *strip = new QWidget(this);
    QHBoxLayout *row = LineStripRow(strip);
    AddReferenceButton(strip, row);
    // Both entries are added to PopupMenu1 and the menu is then hung on tbCK, so
    // AddReferenceButton has to stay ahead of these lines.
    PopupMenu1_DHD = PopupMenu1->addAction(QStringLiteral("采购订货单(&D)"));
    PopupMenu1_BHD = PopupMenu1->addAction(QStringLiteral("销售补货单(&B)"));
    tbCK->setMenu(PopupMenu1);
    // With InstantPopup a click opens the menu at once; the button has no action of its own.
    tbCK->setPopupMode(QToolButton::InstantPopup);
    tbOrder = toolButton(strip, row, QStringLiteral("tbOrder"), QStringLiteral("智能订货"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    MenuItem_Model = PopupMenu2->addAction(QStringLiteral("根据数学模型生成订单(&A)"));
    MenuItem_Sales = PopupMenu2->addAction(QStringLiteral("根据期间销售数量生成订单(&B)"));
    MenuItem_Stocks = PopupMenu2->addAction(QStringLiteral("根据最高与最低库存设置生成订单(&C)"));
    tbOrder->setMenu(PopupMenu2);
    tbOrder->setPopupMode(QToolButton::InstantPopup);
    row->addStretch();
    return strip;
}

void TFormCG_DHD::buildGrid()
{
    BuildLineGrid(QStringLiteral("双击－显示商品图例(片)"));
    AddDesignedColumns(*DBGridEh1, SQL_MX, Columns, {QStringLiteral("SPBM")});
    (void)ApplyFieldFormats(SQL_SP);
    FinishLineGrid(CostColumns);
}

QWidget *TFormCG_DHD::buildSidePanel()
{
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    DBGridEh2 = new grid::DataGrid(panel);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setToolTip(QStringLiteral("采购记录"));
    // SQL_CGJL already has its fields at this point, because the constructor opened it once
    // without a goods code.
    AddDesignedColumns(*DBGridEh2, SQL_CGJL, HistoryColumns, {});
    (void)ApplyGridLayout(*DBGridEh2, QString(), QStringLiteral("[DJ][JE]"));
    column->addWidget(DBGridEh2, 1);
    auto *stock = new QHBoxLayout;
    stock->addWidget(new QLabel(QStringLiteral("当前库存数量："), panel));
    Edit_KCSL = box(panel, QStringLiteral("Edit_KCSL"), true);
    stock->addWidget(Edit_KCSL);
    column->addLayout(stock);
    auto *sales = new QHBoxLayout;
    sales->addWidget(new QLabel(QStringLiteral("近"), panel));
    Edit_Days = box(panel, QStringLiteral("Edit_Days"));
    Edit_Days->setMaximumWidth(50);
    sales->addWidget(Edit_Days);
    sales->addWidget(new QLabel(QStringLiteral("天销售数量："), panel));
    Edit_XSSL = box(panel, QStringLiteral("Edit_XSSL"), true);
    sales->addWidget(Edit_XSSL);
    column->addLayout(sales);
    return panel;
}

QWidget *TFormCG_DHD::buildFooter()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    DBEdit_HJ = box(panel, QStringLiteral("DBEdit_HJ"), true);
    DBEdit_YF = box(panel, QStringLiteral("DBEdit_YF"), false, LockedTag);
    DBLookupComboboxEh_JSFS = comboBox(panel, QStringLiteral("DBLookupComboboxEh_JSFS"), LockedTag);
    DBEdit_ZDR = box(panel, QStringLiteral("DBEdit_ZDR"), true);
    DBEdit_SHR = box(panel, QStringLiteral("DBEdit_SHR"), true);
    int column = 0;
    // Five caption and control pairs fill columns 0 to 9 of the first row. The captions are narrow
    // literals, hence fromUtf8.
    for (auto [caption, control] : {std::pair<const char *, QWidget *>{"总 合 计：", DBEdit_HJ}, {"预付：", DBEdit_YF},
                                    {"结算方式：", DBLookupComboboxEh_JSFS}, {"制 单 人：", DBEdit_ZDR}, {"审 核 人：", DBEdit_SHR}}) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), panel), 0, column++);
        grid->addWidget(control, 0, column++);
    }
    ApprovalButtons(panel, btOK, btNotOK, btJSLC, btDYPZ);
    CheckBox_Price = new QCheckBox(QStringLiteral("使用当前供货商最近一次供货价格"), panel);
    CheckBox_Price->setObjectName(QStringLiteral("CheckBox_Price"));
    CheckBox_KCSL = new QCheckBox(QStringLiteral("不分部门显示库存数量与销售数量"), panel);
    CheckBox_KCSL->setObjectName(QStringLiteral("CheckBox_KCSL"));
    column = 0;
    for (QWidget *control : std::initializer_list<QWidget *>{btOK, btNotOK, btJSLC, btDYPZ})
        grid->addWidget(control, 1, column++);
    // After the four buttons column is 4, so the two check boxes span columns 4 to 6 and 7 to 9
    // and end level with the row above. Another button would push them past it.
    grid->addWidget(CheckBox_Price, 1, column, 1, 3);
    grid->addWidget(CheckBox_KCSL, 1, column + 3, 1, 3);
    // The property is a mark for showHeader, which leaves the order total blank when it is set.
    if (CostHidden)
        DBEdit_HJ->setProperty("unbound", true);
    return panel;
}

void TFormCG_DHD::connectControls()
{
    ConnectPurchaseControls();
    // Export and print get the silent save as a callback, and both read the header at the moment
    // of the click. Without an open order the supplier suffix is empty and the printed amount is
    // 0.
    connect(tbDC, &QToolButton::clicked, this, [this] {
        ExportLines([this] { return SaveDocument(true); },
                    documentOpen() ? QStringLiteral("-") + SQL_ZB[QStringLiteral("DWMC")].asString() : QString());
    });
    connect(tbPrint, &QToolButton::clicked, this, [this] {
        PrintDocument([this] { return SaveDocument(true); }, documentOpen() ? SQL_ZB[QStringLiteral("ZHJ")].asFloat() : 0);
    });
    connect(PopupMenu1_DHD, &QAction::triggered, this, &TFormCG_DHD::copyFromOrder);
    connect(PopupMenu1_BHD, &QAction::triggered, this, &TFormCG_DHD::takeRequest);
    // The codes have to match those RunOrderSuggestions compares with. Each lambda keeps its own
    // QString copy, which outlives the loop.
    for (auto [item, source] : {std::pair{MenuItem_Model, "MX"}, std::pair{MenuItem_Sales, "XS"}, std::pair{MenuItem_Stocks, "KC"}})
        connect(item, &QAction::triggered, this, [this, source = QString::fromLatin1(source)] { takeSuggestions(source); });
    // Sets the current supplier again, so that applySupplier reprices the lines if the box is now
    // ticked. Unticking it skips the repricing.
    connect(CheckBox_Price, &QCheckBox::clicked, this, [this] {
        if (ready())
            supplierByProgram(SQL_ZB[QStringLiteral("DWBM")].asString());
    });
    // The goods stay the same while the department scope changes, so m_panelGoods is emptied to
    // get past the same-goods test in DBEdit_SPBMChange. The number of days below needs the same
    // step.
    connect(CheckBox_KCSL, &QCheckBox::clicked, this, [this] {
        m_panelGoods.clear();
        DBEdit_SPBMChange();
    });
    connect(Edit_Days, &QLineEdit::editingFinished, this, [this] {
        m_panelGoods.clear();
        DBEdit_SPBMChange();
    });
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this] { chooseGoods(); });
    // Ties the side panel to the current line: each move to another row may reload it.
    connect(&SQL_MX, &db::Dataset::currentChanged, this, &TFormCG_DHD::DBEdit_SPBMChange);
    connectHeaderBoxes();
}

void TFormCG_DHD::connectHeaderBoxes()
{
    for (auto [edit, field] : {std::pair{DBEdit3, "HTH"}, std::pair{DBEdit1, "LXR"}, std::pair{DBEdit2, "LXDH"}, std::pair{DBEdit4, "DHDD"}})
        connect(edit, &QLineEdit::editingFinished, this,
                [this, edit, field = QString::fromLatin1(field)] { setHeaderValue(field, edit->text().trimmed()); });
    connect(DBEdit_YF, &QLineEdit::editingFinished, this, [this] {
        // editingFinished also comes when the box is merely left, so without the isModified test
        // tabbing through it would put the header into edit mode and write the amount again.
        if (!ready() || !DBEdit_YF->isModified())
            return;
        // Enter followed by leaving the box emits the signal twice; clearing the mark makes the
        // second one do nothing.
        DBEdit_YF->setModified(false);
        SQL_ZB.edit();
        // Writing YJS sets off prepaidChanged through the field's onChange hook, which carries the
        // amount into the settlement row.
        SetDecimalFieldText(SQL_ZB[QStringLiteral("YJS")], DBEdit_YF->text().trimmed(), QStringLiteral("预付"));
        // Puts the field's value back in the box as formatted money, whatever the typed text led
        // to.
        showHeader();
    });
    // The remark and the termination stay editable on an approved order, which still saves them.
    BindRemarkBox();
    connect(DBCheckBox_Terminated, &QCheckBox::clicked, this, [this](bool checked) {
        if (!documentOpen())
            return;
        SQL_ZB.edit();
        SQL_ZB[QStringLiteral("ZZ")].setValue(checked ? QStringLiteral("T") : QStringLiteral("F"));
    });
}

// The hooks are set once from the constructor and openDocument does not set them again. The fields
// have to exist by then, which the first openDocument call sees to.
void TFormCG_DHD::hookFields()
{
    HookPurchaseFields();
    HookBcdSetText(SQL_MX, [](db::Field &field, const QString &text) { SetDecimalFieldText(field, text); });
    HookDepartmentFields(SQL_BM_BM, [this] { departmentChanged(); });
    // Hooked to the field rather than to DBEdit_YF, so a prepayment written by code reaches the
    // settlement row too.
    SQL_ZB[QStringLiteral("YJS")].info().onChange = [this](db::Field &) { prepaidChanged(); };
}

// Place, contact and phone are only kept in members here; startNewDocument writes them into the
// next new order.
void TFormCG_DHD::readSettings()
{
    m_lastPlace = DefaultIni->readString(Section, QStringLiteral("DHDD"), QString());
    m_lastContact = DefaultIni->readString(Section, QStringLiteral("LXR"), QString());
    m_lastPhone = DefaultIni->readString(Section, QStringLiteral("LXDH"), QString());
    Edit_Days->setText(DefaultIni->readString(Section, QStringLiteral("Days1"), QStringLiteral("30")));
    CheckBox_Price->setChecked(DefaultIni->readBool(Section, QStringLiteral("DJ"), false));
    CheckBox_KCSL->setChecked(DefaultIni->readInteger(Section, QStringLiteral("KCSL"), 0) != 0);
    FillHeaderLists(false);
}

// Place, contact and phone come from the last successful full save of an order, not from the
// boxes, so text that was typed but never saved is not remembered.
void TFormCG_DHD::writeSettings()
{
    DefaultIni->writeString(Section, QStringLiteral("DHDD"), m_lastPlace);
    DefaultIni->writeString(Section, QStringLiteral("LXR"), m_lastContact);
    DefaultIni->writeString(Section, QStringLiteral("LXDH"), m_lastPhone);
    DefaultIni->writeString(Section, QStringLiteral("Days1"), Edit_Days->text());
    DefaultIni->writeBool(Section, QStringLiteral("DJ"), CheckBox_Price->isChecked());
    DefaultIni->writeInteger(Section, QStringLiteral("KCSL"), CheckBox_KCSL->isChecked() ? 1 : 0);
}

// --- number box -------------------------------------------------------------------------------

void TFormCG_DHD::documentClosed()
{
    SQL_CGJL.close();
    m_panelGoods.clear();
}

void TFormCG_DHD::documentShown()
{
    DBEdit_SPBMChange();
}

// Handles three cases: an empty ID, which only opens the datasets and appends no header; the ID of
// a stored order; and an ID without a header row, which becomes a new order.
void TFormCG_DHD::openDocument(const QString &id)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    // If the header fails to open, the lines are not tried. Either failure ends the method before
    // SQL_JS is touched, so the error texts of both datasets are joined for the message.
    if (!SQL_ZB.open(QStringLiteral("select * from DHD_ZB where ID=:ID"), params)
        || !SQL_MX.open(QStringLiteral("select * from DHD_MX where ID=:ID order by XH"), params)) {
        ui::ShowMsg(this, SQL_ZB.lastError() + SQL_MX.lastError());
        return;
    }
    if (id.isEmpty() || !SQL_ZB.isEmpty()) {
        // A stored order keeps its settlement line: it opens after the header has been read.
        if (!SQL_JS.open(QStringLiteral("select * from DHD_JS where ID=:ID order by XH"), params))
            ui::ShowMsg(this, SQL_JS.lastError());
        return;
    }
    // No stored header was found for this ID, so the header row is appended first and the
    // settlement rows are opened only if that worked.
    if (AppendNewHeader(id))
        (void)SQL_JS.open(QStringLiteral("select * from DHD_JS where ID=:ID order by XH"), params);
}

// Fills the header of a new order with the operator, the remembered delivery details and the
// default settlement and supplier, then lets BeginLines set up the lines.
void TFormCG_DHD::startNewDocument(const QString &id)
{
    SQL_ZB[QStringLiteral("ID")].setValue(id);
    SQL_ZB[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    SQL_ZB[QStringLiteral("DHDD")].setValue(m_lastPlace);
    SQL_ZB[QStringLiteral("LXR")].setValue(m_lastContact);
    SQL_ZB[QStringLiteral("LXDH")].setValue(m_lastPhone);
    SQL_ZB[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    // ZZ is stored as text, "T" or "F"; showHeader ticks the termination box for "T" alone.
    SQL_ZB[QStringLiteral("ZZ")].setValue(QStringLiteral("F"));
    SQL_ZB[QStringLiteral("JSFSBM")].setValue(DefaultSettlement);
    // If the default supplier is empty or names no enabled partner, the supplier stays unset and
    // goods entry asks for it through requireSupplierAndDept.
    supplierByProgram(DefaultSupplier);
    BeginLines();
}

void TFormCG_DHD::showLoadedDocument()
{
    // An order without a delivery date leaves the picker at the date it already shows.
    if (!SQL_ZB[QStringLiteral("JHRQ")].isNull())
        DateTimePicker_JH->setDate(SQL_ZB[QStringLiteral("JHRQ")].asDate());
    ShowStoredDocument();
}

// --- supplier, department, settlement method ----------------------------------------------------

void TFormCG_DHD::supplierByProgram(const QString &code)
{
    // A code that names no enabled partner changes nothing: an order creates no supplier.
    if (!code.isEmpty() && OpenSupplierMatches(SQL_BM_WLDW, code) && SQL_BM_WLDW.locate(QStringLiteral("BM"), {code}))
        applySupplier(SupplierOfRow(SQL_BM_WLDW));
}

// Copies the supplier into the header first, then refreshes what hangs on it: balances, side
// panel, line prices and header boxes.
void TFormCG_DHD::applySupplier(const SupplierRow &row)
{
    ApplySupplier(SQL_ZB, OrderKind(), row);
    DBEdit_DW->setText(row.code);
    ShowPartnerBalances();
    m_panelGoods.clear();
    DBEdit_SPBMChange();
    // Existing lines are repriced only while the last-price box is ticked. The comma expression
    // drops the result of RepriceLines and returns true, so fillLines shows no error message here.
    if (CheckBox_Price->isChecked() && !SQL_MX.isEmpty())
        fillLines([this] { return RepriceLines(SQL_ZB, SQL_MX, 100), true; });
    showHeader();
}

void TFormCG_DHD::departmentChanged()
{
    const QString dept = documentOpen() ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString();
    // Stock figures, source documents and suggestions go by this derived stock department, not by
    // the header's BMBM. Without a department it is empty and StockDeptOf is not asked.
    m_stockDept = dept.isEmpty() ? QString() : StockDeptOf(dept);
    (void)FillEmployeeList(SQL_BM_YG, dept, false);
    // The employee list was just refilled for the new department, so its combo box has to be
    // rebuilt before showHeader selects from it.
    fillCombo(DBLookupComboboxEh_JBR, SQL_BM_YG);
    showHeader();
}

// Mirrors the prepayment into the settlement row: a YJS of 500 sets JSJE to 500. While SQL_JS is
// closed or empty there is no row to write to and nothing happens.
void TFormCG_DHD::prepaidChanged()
{
    if (!SQL_JS.isActive() || SQL_JS.isEmpty())
        return;
    SQL_JS.first();
    SQL_JS.edit();
    SQL_JS[QStringLiteral("JSJE")].setValue(SQL_ZB[QStringLiteral("YJS")].value());
    SQL_JS.post();
}

// --- lines ------------------------------------------------------------------------------------

bool TFormCG_DHD::requireDept()
{
    return HeaderFieldFilled(QStringLiteral("BMBM"), QStringLiteral("部门"), DBLookupComboboxEh_BM);
}

// The supplier is checked first; the department is looked at only when the supplier is filled in.
bool TFormCG_DHD::requireSupplierAndDept()
{
    return HeaderFieldFilled(QStringLiteral("DWBM"), QStringLiteral("供货商"), DBEdit_DW) && requireDept();
}

// Puts goods into the current line, overwriting what it holds, and appends a line only when there
// is none. Nothing changes unless supplier and department are set and GoodsChosen confirms a
// choice from the rows found.
void TFormCG_DHD::FillLineGoods(const QString &text, GoodsEntry entry)
{
    if (!ready() || !requireSupplierAndDept())
        return;
    (void)OpenGoodsWithStock(SQL_SP, text, entry, m_stockDept, false);
    if (!GoodsChosen(entry))
        return;
    fillLines([this] {
        if (SQL_MX.isEmpty())
            SQL_MX.append();
        else
            SQL_MX.edit();
        LineDefaults defaults;
        defaults.stockDept = m_stockDept;
        defaults.lastPrice = CheckBox_Price->isChecked();
        FillLineFromGoods(SQL_ZB, SQL_SP, SQL_MX, defaults);
        return true;
    });
    // SQL_SP can be closed only now, because the fill above reads the chosen goods from it.
    SQL_SP.close();
    // The row can stay current while its goods change, so the panel is refreshed here without
    // waiting for currentChanged.
    DBEdit_SPBMChange();
}

void TFormCG_DHD::chooseGoods()
{
    if (!ready() || !requireSupplierAndDept())
        return;
    QStringList codes;
    if (!ChooseProducts({SQL_ZB[QStringLiteral("DWBM")].asString(), false}, codes, this))
        return;
    // Each chosen code goes back through FillLineGoods, so picked goods meet the same checks and
    // defaults as typed ones.
    FillChosenGoods(SQL_MX, codes, [this](const QString &code) { FillLineGoods(code, GoodsEntry::Picked); });
}

// Only SL is renamed, to SL_DH; other field names pass through. With SL at 100 and YDSL at 30, the
// open quantity WDSL becomes 70.
QString TFormCG_DHD::lineCalcField(const QString &field) const
{
    // A quantity keeps the still-open quantity with it: WDSL = SL - YDSL.
    return field == QLatin1String("SL") ? QStringLiteral("SL_DH") : field;
}

// fill has to return rather than throw, because m_calc is set back by a plain assignment. It
// should return false only when a database call failed, since the message shown is the
// connection's last error.
void TFormCG_DHD::fillLines(const std::function<bool()> &fill)
{
    m_calc = false;
    const bool filled = fill();
    m_calc = true;
    if (!filled)
        ui::ShowMsg(this, FormDM->MainConnection.lastError());
    // Runs after a failure as well, because some lines may already have been changed.
    refreshTotals();
}

void TFormCG_DHD::copyFromOrder()
{
    if (!ready() || !requireDept())
        return;
    // A supplier is not required here, but its code is handed to the chooser if the header has
    // one.
    const QString source = ChooseReferenceDocument(
        {0, &SQL_CKDJ, OrderKind().caption, QStringLiteral("DHD_ZB"), SQL_ZB[QStringLiteral("DWBM")].asString(), m_stockDept}, this);
    // first() brings the cursor back to the top after the copied lines.
    if (!source.isEmpty())
        fillLines([&] { return CopyOrderLines(SQL_MX, source) && SQL_MX.first(); });
}

void TFormCG_DHD::takeRequest()
{
    if (!ready() || !requireDept())
        return;
    // Unlike copyFromOrder, this hands no supplier to the chooser, only the stock department.
    const QString source = ChooseReferenceDocument({0, &SQL_CKDJ, QStringLiteral("销售补货单"), QStringLiteral("BHD_ZB"), {}, m_stockDept}, this);
    if (!source.isEmpty())
        fillLines([&] { return TakeRequestLines(SQL_MX, source) && SQL_MX.first(); });
}

void TFormCG_DHD::takeSuggestions(const QString &source)
{
    if (!ready() || !requireDept())
        return;
    // The suggestion windows are reached through a registered picker; if none is registered the
    // user is told and the order stays as it is.
    if (!FindPicker(OrderSuggestions)) {
        ui::ShowMsg(this, QStringLiteral("该功能尚未提供。"));
        return;
    }
    const auto suggested = RunPicker(OrderSuggestions, {source, SQL_ZB[QStringLiteral("DWBM")].asString(), m_stockDept}, this);
    // No result leaves the lines alone, whereas an empty list still goes to TakeSuggestedLines.
    if (suggested)
        fillLines([&] { return TakeSuggestedLines(SQL_MX, *suggested) && SQL_MX.first(); });
}

// Loads the purchase history, stock and recent sales of the current line's goods. It is called
// from many places, so it returns early when the goods are unchanged and the history is still
// open.
void TFormCG_DHD::DBEdit_SPBMChange()
{
    const QString goods = documentOpen() && SQL_MX.isActive() && !SQL_MX.isEmpty() ? SQL_MX[QStringLiteral("SPBM")].asString() : QString();
    if (goods == m_panelGoods && SQL_CGJL.isActive())
        return;
    m_panelGoods = goods;
    // Old figures are removed before the new ones are read, so a line without goods shows an empty
    // panel.
    SQL_CGJL.close();
    Edit_KCSL->clear();
    Edit_XSSL->clear();
    if (goods.isEmpty())
        return;
    (void)OpenPurchaseHistory(SQL_CGJL, goods);
    // An empty department stands for all departments, as the check box caption says.
    const QString dept = CheckBox_KCSL->isChecked() ? QString() : m_stockDept;
    Edit_KCSL->setText(quantityText(AvailableStock(FormDM->MainConnection, goods, dept), QtyDecimals));
    bool number = false;
    const int days = Edit_Days->text().trimmed().toInt(&number);
    // Days have to be a whole number of 0 or more. "30" and "0" are accepted; "2.5", "-1" or an
    // empty box leave the sales quantity blank.
    if (number && days >= 0)
        Edit_XSSL->setText(quantityText(RecentSales(FormDM->MainConnection, goods, dept, days, today()), QtyDecimals));
}

void TFormCG_DHD::showFooters()
{
    ShowLineFooters(*DBGridEh1, SQL_MX, FooterFields, QuantityFooters);
}

void TFormCG_DHD::showHeader()
{
    const bool open = documentOpen();
    const auto text = [&](const char *field) { return open ? SQL_ZB[QLatin1String(field)].asString() : QString(); };
    for (auto [edit, field] : {std::pair{DBEdit_DWMC, "DWMC"}, std::pair{DBEdit3, "HTH"}, std::pair{DBEdit1, "LXR"},
                               std::pair{DBEdit2, "LXDH"}, std::pair{DBEdit4, "DHDD"}, std::pair{DBEdit_ZDR, "ZDR"},
                               std::pair{DBEdit_SHR, "SHR"}}) {
        // The box being typed in is not overwritten, except when no order is open and all boxes
        // have to be emptied.
        if (!edit->hasFocus() || !open) {
            const QSignalBlocker blocker(edit);
            edit->setText(text(field));
        }
    }
    ShowPurchaseHeader();
    DBCheckBox_Terminated->setChecked(text("ZZ") == QLatin1String("T"));
    DBEdit_HJ->setText(open && !DBEdit_HJ->property("unbound").toBool() ? money(SQL_ZB[QStringLiteral("ZHJ")]) : QString());
    // Set even while the box has the focus; the prepayment handler relies on this to show the
    // stored amount.
    DBEdit_YF->setText(open ? money(SQL_ZB[QStringLiteral("YJS")]) : QString());
}

void TFormCG_DHD::ShowApprovalState()
{
    const bool locked = ShowApprovalControls(btOK, {btNotOK, btJSLC, btDYPZ});
    btTS->setEnabled(!locked);
    // Goes by the open order alone, not by locked, so an approved order can still be terminated.
    DBCheckBox_Terminated->setEnabled(documentOpen());
}

// --- save, delete, approval ------------------------------------------------------------------

bool TFormCG_DHD::SaveDocument(bool silent)
{
    if (documentOpen() && approved()) { // only the remark and the termination
        const Outcome saved = SaveOrderNotes(FormDM->MainConnection, SQL_ZB);
        return ShowSaveResult(saved ? Result<QString>(Edit_ID->text().trimmed()) : Result<QString>(saved), Edit_ID->text().trimmed(),
                              silent);
    }
    if (!TakeHeaderDate())
        return false;
    // The picker is not bound to the header, so its date reaches JHRQ only here, as the start of
    // that day.
    SQL_ZB[QStringLiteral("JHRQ")].setValue(DateTimePicker_JH->date().startOfDay());
    // Posted before the checks, so that they read the header with its pending edits.
    SQL_ZB.post();
    if (!RequireHeader(this, SQL_ZB, DBEdit_DW, DBLookupComboboxEh_BM, DBLookupComboboxEh_JBR, DBLookupComboboxEh_JSFS))
        return false;
    if (!TotalsAccepted(RecalcTotals(SQL_ZB, SQL_MX)))
        return false;
    // Comes after RecalcTotals has brought the totals up to date. A refused prepayment shows its
    // message and puts the cursor in the box.
    if (const Outcome prepaid = CheckPrepaid(SQL_ZB); !prepaid) {
        (void)WarnIf(this, true, prepaid.message());
        DBEdit_YF->setFocus();
        return false;
    }
    // StoreDocument runs only if the lines are accepted. The leading :: is needed because inside
    // the class the plain name finds this method.
    if (!LinesAccepted(CheckLines(OrderKind(), SQL_ZB, SQL_MX))
        || !StoreDocument([this] { return ::SaveDocument(FormDM->MainConnection, OrderKind(), SQL_ZB, SQL_MX, SQL_JS, m_isNew); }, silent))
        return false;
    // Reached only after a successful save, so a refused order does not change the defaults for
    // the next one.
    m_lastPlace = SQL_ZB[QStringLiteral("DHDD")].asString();
    m_lastContact = SQL_ZB[QStringLiteral("LXR")].asString();
    m_lastPhone = SQL_ZB[QStringLiteral("LXDH")].asString();
    return true;
}

void TFormCG_DHD::tbDeleteClick()
{
    DeleteAsked(approved(), [](const QString &id) { return DeleteDocument(FormDM->MainConnection, OrderKind(), id); });
}

void TFormCG_DHD::ApproveDocument()
{
    // The order is saved first and stays saved when the right is refused.
    if (documentOpen() && SaveDocument(true) && !DocRightDenied(Kind, QStringLiteral("OK")))
        RunPosting(true);
}

bool TFormCG_DHD::reversalRefused()
{
    // The result is passed on unchanged, so true from CheckNotVouchered means the reversal is
    // refused.
    return CheckNotVouchered(this, SQL_ZB);
}

Outcome TFormCG_DHD::postDocument(bool approving)
{
    return PostOrder(FormDM->MainConnection, SQL_ZB, approving);
}

// --- hot keys and closing ------------------------------------------------------------------------

void TFormCG_DHD::RunHotKey(int action)
{
    // The shared document keys come first; the switch sees only actions they did not handle.
    if (RunDocumentHotKey(action, btNotOK, GoodsPictureWindow, QString()))
        return;
    switch (action) {
    case 315: DBEdit_YF->setFocus(); break;
    case 341: DBLookupComboboxEh_JSFS->setFocus(); break;
    default: break;
    }
}

void TFormCG_DHD::closeEvent(QCloseEvent *event)
{
    // Settings are written only when the close is accepted; a cancelled close leaves them for
    // later.
    if (AcceptClose(event))
        writeSettings();
}
