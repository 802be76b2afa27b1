/*
 * Runs one window for two kinds of purchase document, the receipt and the return, with receipt()
 * choosing labels, controls and rules. The document lives in three datasets loaded by ID: SQL_ZB
 * holds the header, SQL_MX the lines and SQL_JS the settlement rows. Controls write into dataset
 * fields, the hooks set in hookFields react with discounts, warehouses and settlement amounts, and
 * showHeader brings the results back to the boxes. Line changes made by the program run with
 * m_calc off, and refreshTotals follows once it is on again. SaveDocument checks and stores, and
 * postDocument passes the document to PostPurchase.
 */
#include "purchasing/forms/FormCG_RKD.h"
#include "purchasing/forms/PurchaseFormParts.h"
#include "purchasing/ReceiptPosting.h"

#include "core/BarcodeEntry.h"
#include "core/DataModule.h"
#include "core/DocumentDialogs.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/LineArithmetic.h"
#include "core/ListFillers.h"
#include "core/Numbering.h"
#include "core/PrintFormats.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "core/TextFormat.h"
#include "core/UserFields.h"
#include "core/WindowControls.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormHotKeyDef.h"
#include "core/forms/FormImportData.h"
#include "masterdata/ReferenceDocRules.h"
#include "masterdata/ProductRules.h"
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
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace purchase_form;

// Shown by btAssignJEClick when FindPicker has no settlement split dialog to give.
const QString NotProvided = QStringLiteral("该功能尚未提供。");
// Text set in one of these fields raises m_salePricesTyped, which postDocument later hands to the
// posting. The names are compared without regard to case.
const QStringList SalePriceFields = {"PFJ", "LSJ", "HYJ"};
const QStringList FooterFields = {"SL", "JE", "SE", "HJ", "ZKJE", "JS", "SS"};

// The grid's columns as designed (empty titles: the attribute captions of the settings).
const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},          {"SPBM", "商品编码", true, true},      {"SPTM", "商品条码", true, false},
    {"SPMC", "商品名称", true, false},    {"SX01", "", true, false},             {"SX02", "", true, false},
    {"SX03", "", true, false},            {"SX04", "", false, false},            {"JLDW", "单位", true, false},
    {"SL", "数量", true, true},           {"YJ", "原价", false, true},           {"YJ_HS", "含税原价", false, true},
    {"ZK", "折扣(%)", false, true},       {"DJ", "单价", true, true},            {"DJ_HS", "含税单价", false, true},
    {"JE", "金额", true, true},           {"RT", "税率(%)", false, true},        {"SE", "税额", false, true},
    {"HJ", "价税合计", false, true},      {"ZKJE", "折扣额", false, false},      {"PFJ", "批发价", true, true, 1},
    {"LSJ", "零售价", true, true, 1},     {"HYJ", "会员价", false, true, 1},     {"JS", "整件数", true, true, 2},
    {"SS", "散装数", true, true},         {"CKBM", "仓库编码", false, true},     {"CKMC", "仓库名称", false, false},
};

} // namespace

// The order of the steps matters. The datasets are opened first because buildGrid makes its
// columns from SQL_MX, and the hooks come after the controls because their handlers reach the grid
// and the combo boxes. readSettings then sets check boxes that must already exist.
TFormCG_RKD::TFormCG_RKD(QWidget *owner, const PurchaseKind &kind)
    : QWidget(owner), PurchaseFrame(this, kind.code, kind.caption), m_kind(kind)
{
    setObjectName(receipt() ? QStringLiteral("FormCG_RKD") : QStringLiteral("FormCG_THD"));
    setWindowTitle(kind.caption);
    // The datasets get their fields (formats, handlers, grid columns) before any document is shown.
    openDocument(QString());
    buildControls();
    hookFields();
    readSettings();
    ShowToday();
    FinishFrame(SQL_KEY_HOT);
}

// C++ destroys the bases in reverse order, PurchaseFrame before QWidget, and Qt deletes the child
// widgets only in the QWidget part. Detaching here happens while both halves still exist.
TFormCG_RKD::~TFormCG_RKD()
{
    DetachControls();
}

// Stacks the strips from top to bottom. buildGrid must run before its addWidget, which needs
// DBGridEh1, and connectControls comes last because it takes the pointers that the other builders
// set.
void TFormCG_RKD::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(BuildNumberBar());
    layout->addWidget(buildHeader());
    layout->addWidget(buildLineStrip());
    buildGrid();
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(buildCodebarStrip());
    layout->addWidget(buildFooter());
    connectControls();
}

// Lays out six columns of label and control pairs. Row 0 has supplier, department and handler, row
// 1 has invoice type, invoice number and term, and AddBalancesAndRemark continues from row 2.
QWidget *TFormCG_RKD::buildHeader()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // Puts a list and its name box into one grid cell, so hiding the name box leaves the other
    // columns where they are.
    const auto named = [&](QWidget *control, QLineEdit *name) {
        auto *row = new QHBoxLayout;
        row->addWidget(control);
        row->addWidget(name);
        return row;
    };
    grid->addWidget(new QLabel(QStringLiteral("供货商："), this), 0, 0);
    grid->addWidget(BuildPartnerBox(this), 0, 1);

    DBLookupComboboxEh_BM = comboBox(this, QStringLiteral("DBLookupComboboxEh_BM"), LockedTag);
    DBEdit_BMMC = box(this, QStringLiteral("DBEdit_BMMC"), true);
    DBEdit_BMMC->hide(); // the list shows the name; the box keeps the stored BMMC
    grid->addWidget(new QLabel(QStringLiteral("部  门："), this), 0, 2);
    grid->addLayout(named(DBLookupComboboxEh_BM, DBEdit_BMMC), 0, 3);
    DBLookupComboboxEh_JBR = comboBox(this, QStringLiteral("DBLookupComboboxEh_JBR"), LockedTag);
    DBEdit_JBRMC = box(this, QStringLiteral("DBEdit_JBRMC"), true);
    DBEdit_JBRMC->hide();
    grid->addWidget(new QLabel(QStringLiteral("经办人："), this), 0, 4);
    grid->addLayout(named(DBLookupComboboxEh_JBR, DBEdit_JBRMC), 0, 5);

    ComboBox_PJLX = comboBox(this, QStringLiteral("ComboBox_PJLX"), LockedTag);
    ComboBox_PJLX->addItems(InvoiceTypeNames());
    grid->addWidget(new QLabel(QStringLiteral("票据类型："), this), 1, 0);
    grid->addWidget(ComboBox_PJLX, 1, 1);
    DBEdit_PJHM = box(this, QStringLiteral("DBEdit_PJHM"), false, LockedTag);
    grid->addWidget(new QLabel(QStringLiteral("票据号码："), this), 1, 2);
    grid->addWidget(DBEdit_PJHM, 1, 3);
    DBComboBox_QX = comboBox(this, QStringLiteral("DBComboBox_QX"), LockedTag);
    // Editable, so a term outside the listed ones can be typed. connectControls therefore handles
    // both a typed text and a picked entry.
    DBComboBox_QX->setEditable(true);
    DBComboBox_QX->addItems({"30", "50", "100", "270", "360"});
    auto *term = new QHBoxLayout;
    term->addWidget(DBComboBox_QX);
    term->addWidget(new QLabel(QStringLiteral("天"), this));
    grid->addWidget(new QLabel(receipt() ? QStringLiteral("付款期限：") : QStringLiteral("收款期限："), this), 1, 4);
    grid->addLayout(term, 1, 5);

    AddBalancesAndRemark(grid, this, 2, 4);
    DBMemo_BZ->setToolTip(QStringLiteral("Ctrl+Enter 换行"));
    return panel;
}

// Builds the buttons above the grid. The order entry of the menu is made for a receipt only, so
// connectControls tests PopupMenu1_DHD before connecting it.
QWidget *TFormCG_RKD::buildLineStrip()
{
    auto *strip = new QWidget(this);
    QHBoxLayout *row = LineStripRow(strip);
    tbImport = toolButton(strip, row, QStringLiteral("tbImport"), QStringLiteral("导入[&I]"));
    AddReferenceButton(strip, row);
    if (receipt())
        PopupMenu1_DHD = PopupMenu1->addAction(QStringLiteral("采购订货单(&D)"));
    // Made for both kinds: a receipt shows it in the menu, while a return has its button trigger
    // this action directly.
    PopupMenu1_RKD = PopupMenu1->addAction(QStringLiteral("采购入库单(&R)"));
    if (receipt()) { // a return's 参考 takes a receipt at once
        tbCK->setMenu(PopupMenu1);
        tbCK->setPopupMode(QToolButton::InstantPopup);
    }
    // Hidden rather than left out on a return, so connectControls can connect it without a test.
    tbImport->setVisible(receipt());
    row->addStretch();
    return strip;
}

// The designed columns go in first, then the field formats, then a receipt's user fields.
// FinishLineGrid closes the work once all columns are there, and takes the cost columns as its
// argument.
void TFormCG_RKD::buildGrid()
{
    BuildLineGrid(QStringLiteral("双击－显示商品图例（片） 、库存数量"));
    AddDesignedColumns(*DBGridEh1, SQL_MX, Columns, {QStringLiteral("SPBM"), QStringLiteral("CKBM")}); // the return has no sale prices
    (void)ApplyFieldFormats(SQL_MX);
    (void)ApplyFieldFormats(SQL_ZB);
    if (receipt())
        AddUserFieldColumns(*DBGridEh1, QStringLiteral("0"));
    FinishLineGrid(CostColumns);
}

// BuildCodebarStrip hands back its layout through row, and the three check boxes are appended to
// it. The loop stores each box through a pointer to its member, so the members are valid once the
// loop ends.
QWidget *TFormCG_RKD::buildCodebarStrip()
{
    QHBoxLayout *row = nullptr;
    QWidget *strip = BuildCodebarStrip(row, [this] { Edit_CodebarKeyPress(); });
    for (auto [check, name, caption] :
         {std::tuple{&CheckBox_Price1, receipt() ? "CheckBox_Price1" : "CheckBox_Price", "使用当前供货商最近一次供货价格"},
          std::tuple{&CheckBox_Price2, "CheckBox_Price2", "分部门填写售价"}, std::tuple{&CheckBox_AddUp, "CheckBox_AddUp", "相同商品自动累加"}}) {
        *check = new QCheckBox(QString::fromUtf8(caption), strip);
        (*check)->setObjectName(QLatin1String(name));
        row->addWidget(*check);
    }
    // On a return the box is hidden and readSettings leaves it unchecked, so code that reads it
    // gets false there.
    CheckBox_Price2->setVisible(receipt() && !AutoSalePrice);
    return strip;
}

// Builds two rows of labelled boxes, amounts above and signatures with the approval buttons below.
// Both kinds share the same members; only object names and captions differ.
QWidget *TFormCG_RKD::buildFooter()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    int column = 0;
    // Each call uses two grid columns and moves on by two: with column at 0 the label goes to 0,
    // the control to 1, and the next pair starts at 2.
    const auto labelled = [&](int row, const QString &caption, QWidget *control) {
        grid->addWidget(new QLabel(caption, panel), row, column);
        grid->addWidget(control, row, column + 1);
        column += 2;
    };
    DBEdit_HJ = box(panel, QStringLiteral("DBEdit_HJ"), true);
    DBEdit_TJ = box(panel, QStringLiteral("DBEdit_TJ"), false, LockedTag);
    // The return's balance boxes are its receivable and cash received.
    DBEdit_YF = box(panel, receipt() ? QStringLiteral("DBEdit_YF") : QStringLiteral("DBEdit_YS"), true);
    DBEdit_XF = box(panel, receipt() ? QStringLiteral("DBEdit_XF") : QStringLiteral("DBEdit_XS"), false, LockedTag);
    labelled(0, QStringLiteral("总 合 计："), DBEdit_HJ);
    labelled(0, QStringLiteral("调减："), DBEdit_TJ);
    labelled(0, receipt() ? QStringLiteral("应付：") : QStringLiteral("应收："), DBEdit_YF);
    labelled(0, receipt() ? QStringLiteral("本次现付：") : QStringLiteral("本次现收："), DBEdit_XF);
    DBLookupComboboxEh_JSFS = comboBox(panel, QStringLiteral("DBLookupComboboxEh_JSFS"), LockedTag);
    DBEdit_JSFSMC = box(panel, QStringLiteral("DBEdit_JSFSMC"), true);
    DBEdit_JSFSMC->hide();
    labelled(0, QStringLiteral("结算方式："), DBLookupComboboxEh_JSFS);
    btAssignJE = pushButton(panel, QStringLiteral("btAssignJE"), QStringLiteral("结算金额分配(&F)"));
    grid->addWidget(btAssignJE, 0, column);
    // The second row starts again at the left. After the two signature boxes column is 4, so the
    // approval buttons take columns 4 to 7.
    column = 0;
    DBEdit_ZDR = box(panel, QStringLiteral("DBEdit_ZDR"), true);
    DBEdit_SHR = box(panel, QStringLiteral("DBEdit_SHR"), true);
    labelled(1, QStringLiteral("制单人："), DBEdit_ZDR);
    labelled(1, QStringLiteral("审核人："), DBEdit_SHR);
    ApprovalButtons(panel, btOK, btNotOK, btJSLC, btDYPZ);
    for (QPushButton *button : {btOK, btNotOK, btJSLC, btDYPZ})
        grid->addWidget(button, 1, column++);
    if (CostHidden) { // the amounts are not shown to an operator who may not see costs
        // showHeader reads this property and leaves such a box empty. The amounts in the dataset
        // stay as they are, so totals and saving are not affected.
        for (QLineEdit *edit : {DBEdit_HJ, DBEdit_YF, DBEdit_XF})
            edit->setProperty("unbound", true);
    }
    // Without this right the reduction can be seen but not typed: the box is read-only, is passed
    // over by Tab and has the background of a button.
    if (OtherRightDenied(nullptr, QStringLiteral("JETJ"))) {
        DBEdit_TJ->setReadOnly(true);
        DBEdit_TJ->setFocusPolicy(Qt::NoFocus);
        DBEdit_TJ->setStyleSheet(QStringLiteral("background: palette(button)"));
    }
    return panel;
}

// Joins the controls to the document. Slots that write a field check ready() or documentOpen()
// themselves or go through setHeaderValue.
void TFormCG_RKD::connectControls()
{
    ConnectPurchaseControls();
    connect(tbDC, &QToolButton::clicked, this, &TFormCG_RKD::tbDCClick);
    connect(tbPrint, &QToolButton::clicked, this, &TFormCG_RKD::tbPrintClick);
    connect(tbImport, &QToolButton::clicked, this, [this] { openLinesSource(QStringLiteral("XLS")); });
    if (PopupMenu1_DHD)
        connect(PopupMenu1_DHD, &QAction::triggered, this, [this] { openLinesSource(QStringLiteral("DHD")); });
    connect(PopupMenu1_RKD, &QAction::triggered, this, [this] { openLinesSource(QStringLiteral("RKD")); });
    // The return has no menu on this button, so its click triggers the receipt action and both
    // kinds reach openLinesSource by the same connection.
    if (!receipt())
        connect(tbCK, &QToolButton::clicked, PopupMenu1_RKD, &QAction::trigger);
    connect(btAssignJE, &QPushButton::clicked, this, &TFormCG_RKD::btAssignJEClick);
    // Applies the current supplier again, which makes applySupplier reprice the lines if
    // CheckBox_Price1 is now ticked. Unticking it leaves the line prices as they stand.
    const auto supplierAgain = [this] {
        if (ready())
            supplierByProgram(SQL_ZB[QStringLiteral("DWBM")].asString());
    };
    connect(CheckBox_Price1, &QCheckBox::clicked, this, supplierAgain);
    if (!receipt()) // the return's two boxes share the handler
        connect(CheckBox_AddUp, &QCheckBox::clicked, this, supplierAgain);
    // Qt emits activated only for a choice by the user, so setting the index from the program does
    // not write the header.
    connect(ComboBox_PJLX, &QComboBox::activated, this, [this](int index) { setHeaderValue(QStringLiteral("PJLX"), index); });
    // Handles a typed term. A text that TryParseInteger does not accept leaves the stored term
    // unchanged.
    connect(DBComboBox_QX->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        int days = 0;
        if (ready() && TryParseInteger(this, DBComboBox_QX->currentText().trimmed(), QStringLiteral("期限"), days))
            setHeaderValue(m_kind.termField, days);
    });
    // Handles an entry picked from the list. These are plain numbers, so toInt is enough here.
    connect(DBComboBox_QX, &QComboBox::activated, this,
            [this] { setHeaderValue(m_kind.termField, DBComboBox_QX->currentText().toInt()); });
    connect(DBEdit_PJHM, &QLineEdit::editingFinished, this,
            [this] { setHeaderValue(QStringLiteral("PJHM"), DBEdit_PJHM->text().trimmed()); });
    // textChanged also fires when the program fills the memo. Comparing with the stored BZ keeps
    // showing a document from being taken for an edit of it.
    connect(DBMemo_BZ, &QPlainTextEdit::textChanged, this, [this] {
        if (documentOpen() && SQL_ZB[QStringLiteral("BZ")].asString() != DBMemo_BZ->toPlainText())
            setHeaderValue(QStringLiteral("BZ"), DBMemo_BZ->toPlainText());
    });
    for (auto [edit, field] : {std::pair{DBEdit_TJ, "TJE"}, std::pair{DBEdit_XF, "XJS"}}) {
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, field = QString::fromLatin1(field)] {
            // editingFinished also comes when the focus just passes through. isModified is true
            // only after typing, since setText clears it, so an untouched box does not rewrite its
            // amount.
            if (!ready() || !edit->isModified())
                return;
            edit->setModified(false);
            SQL_ZB.edit();
            SetDecimalFieldText(SQL_ZB[field], edit->text().trimmed(),
                                field == QLatin1String("TJE") ? QStringLiteral("调减")
                                : receipt()                   ? QStringLiteral("本次现付")
                                                              : QStringLiteral("本次现收"));
            // Shows the accepted value in its money format, together with the amounts that the
            // hooks on TJE and XJS have worked out from it.
            showHeader();
        });
    }
    // A button in the goods code column opens the goods chooser, and one in another column is
    // taken as the warehouse's.
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        if (DBGridEh1->fieldName(column) == QLatin1String("SPBM"))
            chooseGoods();
        else
            chooseLineWarehouse();
    });
}

// Attaches the reactions to field changes. They hang on the fields rather than on the controls, so
// a value set by the program starts the same calculation as a typed one.
void TFormCG_RKD::hookFields()
{
    HookPurchaseFields();
    SQL_MX[QStringLiteral("CKBM")].info().onSetText = [this](db::Field &field, const QString &text) { warehouseTyped(field, text); };
    // Text for the decimal fields of a line passes through here. A change of a sale price is noted
    // before the value is stored, so that the posting can learn of it.
    HookBcdSetText(SQL_MX, [this](db::Field &field, const QString &text) {
        if (SalePriceFields.contains(field.name(), Qt::CaseInsensitive))
            m_salePricesTyped = true;
        SetDecimalFieldText(field, text);
    });
    // Remembers the warehouse of the last posted line, which lineDefaults offers to later lines. A
    // line without code or name leaves the earlier memory in place.
    SQL_MX.afterPost = [this](db::Dataset &) {
        const QString code = SQL_MX[QStringLiteral("CKBM")].asString();
        if (!code.isEmpty() && !SQL_MX[QStringLiteral("CKMC")].asString().isEmpty())
            m_lastWarehouse = {code, SQL_MX[QStringLiteral("CKMC")].asString()};
    };
    // The order is needed: the remembered warehouse belongs to the old department and is dropped,
    // then departmentChanged works out m_stockDept and m_fixedWarehouse, and only then are the
    // lines assigned from them. Assigning earlier would use the old department's values.
    HookDepartmentFields(SQL_BM_BM, [this] {
        m_lastWarehouse = {};
        departmentChanged();
        AssignLineWarehouses(SQL_MX, m_stockDept, m_fixedWarehouse.code, m_fixedWarehouse.name);
    });
    // The amount paid now also has to reach the settlement rows, so it has its own handler. A
    // change of ZHJ or TJE needs only the settlement amounts worked out again.
    SQL_ZB[QStringLiteral("XJS")].info().onChange = [this](db::Field &) { paidNowChanged(); };
    for (const char *field : {"ZHJ", "TJE"})
        SQL_ZB[QLatin1String(field)].info().onChange = [this](db::Field &) { ApplySettlementAmounts(SQL_ZB); };
    // Spreads a new document discount over the lines. Without lines only m_discount is kept, and
    // later lines receive it through lineDefaults. With lines, m_calc stays off while they are
    // rewritten, and the totals are refreshed once at the end.
    SQL_ZB[QStringLiteral("ZDZK")].info().onChange = [this](db::Field &field) {
        m_discount = field.asFloat();
        if (SQL_MX.isEmpty())
            return;
        m_calc = false;
        ApplyDocumentDiscount(SQL_MX, m_discount);
        m_calc = true;
        refreshTotals();
    };
}

// Restores the choices kept under the section of this kind. A negative stored index becomes 0, so
// the first invoice type is chosen instead of none. On a return both price boxes start unchecked,
// whatever the settings hold.
void TFormCG_RKD::readSettings()
{
    const QString section = m_kind.code;
    ComboBox_PJLX->setCurrentIndex(std::max(0, DefaultIni->readInteger(section, QStringLiteral("PJLX"), 0)));
    CheckBox_Price1->setChecked(receipt() && DefaultIni->readBool(section, QStringLiteral("DJ1"), false));
    CheckBox_Price2->setChecked(receipt() && DefaultIni->readBool(section, QStringLiteral("DJ2"), false));
    CheckBox_AddUp->setChecked(DefaultIni->readBool(section, QStringLiteral("AddUp"), false));
    FillHeaderLists(true);
}

// The counterpart of readSettings. The two price choices are written for a receipt only, because a
// return does not read them back.
void TFormCG_RKD::writeSettings()
{
    const QString section = m_kind.code;
    DefaultIni->writeInteger(section, QStringLiteral("PJLX"), ComboBox_PJLX->currentIndex());
    if (receipt()) {
        DefaultIni->writeBool(section, QStringLiteral("DJ1"), CheckBox_Price1->isChecked());
        DefaultIni->writeBool(section, QStringLiteral("DJ2"), CheckBox_Price2->isChecked());
    }
    DefaultIni->writeBool(section, QStringLiteral("AddUp"), CheckBox_AddUp->isChecked());
}

// --- number box -------------------------------------------------------------------------------

void TFormCG_RKD::documentClosed()
{
    // The mark belongs to one document. Left standing, it would tell the posting of the next
    // document that sale prices had been typed there.
    m_salePricesTyped = false;
}

// Loads header, lines and settlement rows for one ID. The conditions stop at the first query that
// fails, so the datasets after it are not opened, and the error texts are shown together.
void TFormCG_RKD::openDocument(const QString &id)
{
    const db::Params params{{QStringLiteral("ID"), id}};
    if (!SQL_ZB.open(QStringLiteral("select * from ") + m_kind.headerTable() + QStringLiteral(" where ID=:ID"), params)
        || !SQL_MX.open(QStringLiteral("select * from ") + m_kind.lineTable() + QStringLiteral(" where ID=:ID order by XH"), params)
        || !SQL_JS.open(QStringLiteral("select * from ") + m_kind.settlementTable() + QStringLiteral(" where ID=:ID order by XH"), params)) {
        ui::ShowMsg(this, SQL_ZB.lastError() + SQL_MX.lastError() + SQL_JS.lastError());
        return;
    }
    // An ID without a stored header starts a new document under that ID. An empty ID opens the
    // datasets without appending a header.
    if (!id.isEmpty() && SQL_ZB.isEmpty())
        (void)AppendNewHeader(id);
}

// Fills the header of a new document. The discount starts at 100, meaning the full price, and the
// invoice type is taken from the combo box, so the last choice carries over to the next document.
void TFormCG_RKD::startNewDocument(const QString &id)
{
    m_discount = 100;
    SQL_ZB[QStringLiteral("ID")].setValue(id);
    SQL_ZB[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    SQL_ZB[QStringLiteral("ZDZK")].setValue(100);
    SQL_ZB[QStringLiteral("JSFSBM")].setValue(DefaultSettlement);
    SQL_ZB[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    SQL_ZB[QStringLiteral("PJLX")].setValue(ComboBox_PJLX->currentIndex());
    // Done before BeginLines, while the document has no lines, so applySupplier has nothing to
    // reprice.
    if (receipt() && !DefaultSupplier.isEmpty())
        supplierByProgram(DefaultSupplier);
    BeginLines();
}

// Brings the window's own state in line with a loaded document before ShowStoredDocument shows it.
void TFormCG_RKD::showLoadedDocument()
{
    {
        const QSignalBlocker blocker(ComboBox_PJLX);
        ComboBox_PJLX->setCurrentIndex(std::max(0, SQL_ZB[QStringLiteral("PJLX")].asInteger()));
    }
    // A missing discount counts as 100, the full price, while a stored 0 stays 0. Later lines take
    // this value through lineDefaults.
    m_discount = SQL_ZB[QStringLiteral("ZDZK")].isNull() ? 100 : SQL_ZB[QStringLiteral("ZDZK")].asFloat();
    ShowStoredDocument();
}

// --- supplier, department, handler and settlement method ---------------------------------------

void TFormCG_RKD::supplierByProgram(const QString &code)
{
    // Applies a supplier by code, without the user choosing it. An empty code changes nothing. If
    // the code is not found, a receipt tries DefaultSupplierRow and a return keeps its header as
    // it is.
    if (code.isEmpty())
        return;
    SupplierRow row;
    // The matches may hold more than the supplier meant, so locate moves to the row whose BM
    // equals the code before it is read.
    if (OpenSupplierMatches(SQL_BM_WLDW, code) && SQL_BM_WLDW.locate(QStringLiteral("BM"), {code})) {
        row = SupplierOfRow(SQL_BM_WLDW);
    } else if (receipt()) { // gone: the first supplier, else a created one
        const Result<SupplierRow> fallback = DefaultSupplierRow(FormDM->MainConnection, code);
        if (!fallback)
            return;
        row = fallback.value();
    } else {
        return; // a return keeps no default supplier
    }
    applySupplier(row);
}

// The common end of choosing a supplier: the header takes the row, then the balances are shown,
// then the lines are repriced if the last-price box is ticked. The lines come after the header
// because RepriceLines reads SQL_ZB.
void TFormCG_RKD::applySupplier(const SupplierRow &row)
{
    ApplySupplier(SQL_ZB, m_kind, row);
    DBEdit_DW->setText(row.code);
    ShowPartnerBalances();
    if (CheckBox_Price1->isChecked() && !SQL_MX.isEmpty()) {
        m_calc = false;
        RepriceLines(SQL_ZB, SQL_MX, m_discount);
        m_calc = true;
        refreshTotals();
    }
    showHeader();
}

// Derives the stock department, its default warehouse and the list of handlers from the header's
// department. With no document or no department the first two become empty, so nothing of the
// previous department is left for later lines.
void TFormCG_RKD::departmentChanged()
{
    const QString dept = documentOpen() ? SQL_ZB[QStringLiteral("BMBM")].asString() : QString();
    m_stockDept = dept.isEmpty() ? QString() : StockDeptOf(dept);
    m_fixedWarehouse = m_stockDept.isEmpty() ? WarehouseChoice{} : DefaultWarehouse(m_stockDept);
    (void)FillEmployeeList(SQL_BM_YG, dept, false);
    fillCombo(DBLookupComboboxEh_JBR, SQL_BM_YG);
    // Warehouse columns are needed when no fixed warehouse decides for the lines, and also on an
    // approved document. ShowApprovalState applies the same rule and has to be kept in step.
    ShowWarehouseColumns(*DBGridEh1, m_fixedWarehouse.code.isEmpty() || approved());
    showHeader();
}

// Extends the frame's handling, which is called by its qualified name so that this override does
// not call itself.
void TFormCG_RKD::settlementMethodChanged()
{
    const QString code = SQL_ZB[QStringLiteral("JSFSBM")].asString();
    if (code.isEmpty())
        return;
    PurchaseFrame::settlementMethodChanged();
    // 结算金额分配 is reached by Tab only under a method that splits the amount.
    const bool multiAccount = LookupValue(QStringLiteral("BM_JSFS"), QStringLiteral("LX"), QStringLiteral("BM"), code).toInt() == 9;
    btAssignJE->setFocusPolicy(multiAccount ? Qt::StrongFocus : Qt::NoFocus);
}

// Puts the whole amount paid now on the first settlement row and clears the others. With 500 paid
// and three rows, the rows become 500, empty, empty, and PH is cleared in each. While the split
// dialog is open the rows are left alone, since it works on the same datasets.
void TFormCG_RKD::paidNowChanged()
{
    if (!m_splitOpen && SQL_JS.isActive()) {
        for (bool more = SQL_JS.first(); more; more = SQL_JS.next()) {
            SQL_JS.edit();
            SQL_JS[QStringLiteral("JSJE")].setValue(SQL_JS.recNo() == 1 ? SQL_ZB[QStringLiteral("XJS")].value() : QVariant());
            SQL_JS[QStringLiteral("PH")].clear();
            SQL_JS.post();
        }
    }
    ApplySettlementAmounts(SQL_ZB);
}

// Opens the split of the payment over several accounts. It does nothing unless the settlement
// method has type 9, the same test that settlementMethodChanged uses for the Tab order.
void TFormCG_RKD::btAssignJEClick()
{
    if (!documentOpen() || LookupValue(QStringLiteral("BM_JSFS"), QStringLiteral("LX"), QStringLiteral("BM"),
                                     SQL_ZB[QStringLiteral("JSFSBM")].value()).toInt() != 9)
        return;
    const auto dialog = FindPicker(SettlementSplitDialog);
    if (!dialog) {
        ui::ShowMsg(this, NotProvided);
        return;
    }
    // Must be set around the call: the dialog gets SQL_ZB, and a change of XJS there would
    // otherwise make paidNowChanged overwrite the rows being split.
    m_splitOpen = true;
    const bool confirmed = dialog(this, SettlementSplitQuery{&SQL_ZB, &SQL_JS, &SQL_BM_JSFS, m_kind.code, approved()}).has_value();
    m_splitOpen = false;
    // Leaving without confirming drops the split of an open document. An approved document was
    // only being looked at, so its rows stay.
    if (!confirmed && !approved())
        ClearSettlementSplit(SQL_ZB, SQL_JS);
    showHeader();
    if (btOK->isEnabled())
        btOK->setFocus();
}

// --- lines ------------------------------------------------------------------------------------

bool TFormCG_RKD::requireSupplierAndDept()
{
    // A receipt needs supplier and department, a return the department only. The supplier is
    // tested first, and the department is not asked for until that test has passed.
    return (!receipt() || HeaderFieldFilled(QStringLiteral("DWBM"), QStringLiteral("供货商"), DBEdit_DW))
        && HeaderFieldFilled(QStringLiteral("BMBM"), QStringLiteral("部门"), DBLookupComboboxEh_BM);
}

// The common way for goods to enter the lines, whether typed, picked or scanned. It finds the
// goods in SQL_SP, lets GoodsChosen settle on one, then either fills a line from them or
// recalculates one that already holds them, and refreshes the totals.
void TFormCG_RKD::FillLineGoods(const QString &text, GoodsEntry entry)
{
    if (!ready() || !requireSupplierAndDept())
        return;
    if (!receipt()) { // a return takes goods from the department's stock
        (void)OpenGoodsWithStock(SQL_SP, text, entry, m_stockDept, !AllowNegativeStock);
        if (SQL_SP.isEmpty()) {
            ui::ShowMsg(this, QStringLiteral("无符合条件的商品！"), ui::DefaultCaption, ui::IconWarning);
            StepBackFromTypedCode(this, entry);
            SQL_SP.close();
            return;
        }
    } else {
        (void)OpenGoodsMatches(SQL_SP, text, entry);
    }
    // Nothing has been written to the lines up to here, so giving up the choice leaves the
    // document as it was.
    if (!GoodsChosen(entry))
        return;
    const QString code = SQL_SP[QStringLiteral("BM")].asString();
    m_calc = false;
    // A false result means the line must be filled from the goods. A true one means that a line
    // with these goods has been taken, and only its amounts are left to work out.
    if (!TakeLineForGoods(SQL_MX, code, entry, CheckBox_AddUp->isChecked())) {
        LineDefaults defaults = lineDefaults();
        // A return replaces the warehouse and the cost in this copy of the defaults with those of
        // the stock row it takes the goods from.
        if (!receipt())
            chooseStockRow(code, defaults);
        FillLineFromGoods(SQL_ZB, SQL_SP, SQL_MX, defaults);
    } else {
        // CalcDocLine works under a flag of its own, because m_calc is off at this point.
        bool guard = true;
        SQL_MX.edit();
        // The quantity is the field that changed, so the amounts are worked out from SL first and
        // the whole and loose packs are brought in line with it afterwards.
        CalcDocLine(QStringLiteral("SL"), SQL_MX, guard, LineSide::Purchase);
        SyncPackQuantities(QStringLiteral("SL"), SQL_MX);
        SQL_MX.post();
    }
    m_calc = true;
    SQL_SP.close();
    DBEdit_SPMC->setText(SQL_MX[QStringLiteral("SPMC")].asString());
    refreshTotals();
}

// Finds the stock row that returned goods come from and puts its warehouse and cost into defaults.
// One row is taken without asking, and several are offered for a choice. With none, the cost is 0
// and the warehouse defaults stay as they came.
void TFormCG_RKD::chooseStockRow(const QString &goods, LineDefaults &defaults)
{
    db::Dataset rows(&FormDM->MainConnection);
    (void)OpenAvailableStockRows(rows, m_stockDept, goods);
    defaults.stockCost = 0;
    if (rows.isEmpty())
        return; // the department's warehouse for the goods, as on a receipt
    if (rows.recordCount() > 1)
        (void)ChooseStockWarehouse(rows, this); // leaves the rows on the choice
    defaults.fixedWarehouseCode = rows[QStringLiteral("CKBM")].asString();
    defaults.fixedWarehouseName = rows[QStringLiteral("CKMC")].asString();
    defaults.stockCost = rows[QStringLiteral("CBJJ")].asFloat();
}

// Lets the user pick several goods at once, from all products on a receipt and from the
// department's stock on a return. Each picked code then runs through FillLineGoods, so its checks
// and defaults hold here too.
void TFormCG_RKD::chooseGoods()
{
    if (!ready() || !requireSupplierAndDept())
        return;
    QStringList codes;
    const bool chosen = receipt() ? ChooseProducts({}, codes, this)
                                  : ChooseStockProducts({m_stockDept, {}, {}, m_kind.code, false}, codes, this);
    if (!chosen)
        return;
    FillChosenGoods(SQL_MX, codes, [this](const QString &code) { FillLineGoods(code, GoodsEntry::Picked); });
}

void TFormCG_RKD::chooseLineWarehouse()
{
    if (!ready() || SQL_MX.isEmpty())
        return;
    // A true result means that the goods code is missing. A warehouse is set only on a line that
    // has its goods.
    if (RequireField(this, SQL_MX[QStringLiteral("SPBM")].asString(), QStringLiteral("商品编码"))) {
        // Moves the cursor to the missing goods code. Records count from 1 and grid rows from 0,
        // so record 3 is row 2.
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(SQL_MX.recNo() - 1, DBGridEh1->columnOf(QStringLiteral("SPBM"))));
        return;
    }
    QString code, name;
    if (ChooseWarehouse(code, name, m_stockDept, this))
        setLineWarehouse(code, name);
}

// Handles a warehouse code typed into the grid. An empty text is ignored and the field keeps its
// value.
void TFormCG_RKD::warehouseTyped(db::Field &, const QString &text)
{
    const QString code = text.trimmed();
    if (code.isEmpty() || !ready())
        return;
    if (RequireField(this, SQL_MX[QStringLiteral("SPBM")].asString(), QStringLiteral("商品编码")))
        return;
    // The code counts only if it belongs to the current stock department and its QY_FLAG is T.
    // Otherwise name stays empty and the chooser opens, so an unknown code is not stored.
    QString name;
    (void)FormDM->MainConnection.forEachRow(QStringLiteral("select MC from BM_CK where BM=:BM and BMBM=:D and QY_FLAG='T'"),
                                            {{QStringLiteral("BM"), code}, {QStringLiteral("D"), m_stockDept}},
                                            [&](const db::Row &row) { name = row.value(0).toString(); });
    if (!name.isEmpty())
        setLineWarehouse(code, name);
    else
        chooseLineWarehouse();
}

// Writes code and name in one edit, so they cannot drift apart. The post also runs the afterPost
// hook, which remembers this warehouse for later lines.
void TFormCG_RKD::setLineWarehouse(const QString &code, const QString &name)
{
    SQL_MX.edit();
    SQL_MX[QStringLiteral("CKBM")].setValue(code);
    SQL_MX[QStringLiteral("CKMC")].setValue(name);
    SQL_MX.post();
}

// One box takes several kinds of code, tried in a fixed order: a settlement method first, then an
// extra barcode, then an ordinary one. A text that fits a settlement method is therefore not
// looked up as goods. For an extra barcode the goods code found is passed on instead of the
// scanned text.
void TFormCG_RKD::Edit_CodebarKeyPress()
{
    RunCodebarEntry(Edit_Codebar, [this] { focusNextChild(); }, [this](const QString &text) {
        if (LocateSettlementCode(text, SQL_BM_JSFS))
            setHeaderValue(QStringLiteral("JSFSBM"), SQL_BM_JSFS[QStringLiteral("BM")].value());
        else if (const QString goods = ExtraBarcodeGoods(FormDM->MainConnection, text); !goods.isEmpty())
            FillLineGoods(goods, GoodsEntry::ExtraBarcode);
        else
            FillLineGoods(text, GoodsEntry::Barcode);
    });
}

// Cancelling changes nothing. A text that is not a number, an empty one included, gives 100, so
// clearing the box takes the discount away, while 85 is rounded and stored as 85. Storing it runs
// the ZDZK hook, which recalculates the lines.
void TFormCG_RKD::askDocumentDiscount()
{
    const std::optional<QString> typed = ui::InputLine(this, QStringLiteral("整单折扣"), QStringLiteral("请输入整单折扣："),
                                                       SQL_ZB[QStringLiteral("ZDZK")].asString());
    if (!typed)
        return;
    bool number = false;
    const double discount = typed->trimmed().toDouble(&number);
    setHeaderValue(QStringLiteral("ZDZK"), number ? RoundMoney(QStringLiteral("整单折扣"), discount) : 100.0);
}

void TFormCG_RKD::showFooters()
{
    ShowLineFooters(*DBGridEh1, SQL_MX, FooterFields, QStringList{QStringLiteral("SL")});
}

// Refreshes the boxes from SQL_ZB, or empties them when no document is open. It only reads the
// dataset, so handlers can call it after a change.
void TFormCG_RKD::showHeader()
{
    const bool open = documentOpen();
    const auto text = [&](const char *field) { return open ? SQL_ZB[QLatin1String(field)].asString() : QString(); };
    for (auto [edit, field] : {std::pair{DBEdit_DWMC, "DWMC"}, std::pair{DBEdit_BMMC, "BMMC"}, std::pair{DBEdit_JBRMC, "JBRMC"},
                               std::pair{DBEdit_PJHM, "PJHM"}, std::pair{DBEdit_JSFSMC, "JSFSMC"}, std::pair{DBEdit_ZDR, "ZDR"},
                               std::pair{DBEdit_SHR, "SHR"}}) {
        const QSignalBlocker blocker(edit);
        edit->setText(text(field));
    }
    ShowPurchaseHeader();
    {
        // Blocked so that showing the stored term does not pass for an entry made by the user.
        const QSignalBlocker blocker(DBComboBox_QX);
        DBComboBox_QX->setEditText(open ? SQL_ZB[m_kind.termField].asString() : QString());
    }
    for (auto [edit, field] : {std::pair{DBEdit_HJ, "ZHJ"}, std::pair{DBEdit_TJ, "TJE"}, std::pair{DBEdit_YF, "YJS"},
                               std::pair{DBEdit_XF, "XJS"}}) {
        // Boxes marked in buildFooter stay empty even with a document open, so that costs do not
        // show through the totals.
        const bool hidden = edit->property("unbound").toBool();
        edit->setText(open && !hidden ? money(SQL_ZB[QLatin1String(field)]) : QString());
    }
}

// Adjusts buttons and columns to the approval state. The warehouse columns appear on a locked
// document even when the department has a fixed warehouse.
void TFormCG_RKD::ShowApprovalState()
{
    const bool locked = ShowApprovalControls(btOK, {btNotOK, btJSLC, btDYPZ});
    btTS->setEnabled(!locked);
    ShowWarehouseColumns(*DBGridEh1, m_fixedWarehouse.code.isEmpty() || locked);
}

// --- save, delete, approval ------------------------------------------------------------------

bool TFormCG_RKD::SaveDocument(bool silent)
{
    // Takes the date first, since the due date is worked out from it. The steps then run from
    // cheap checks to the database, and the first refusal ends the save with false.
    if (!TakeHeaderDate())
        return false;
    const int term = SQL_ZB[m_kind.termField].asInteger();
    // The due date is derived again at each save, so it follows a change of either the document
    // date or the term.
    SQL_ZB[m_kind.dueField].setValue(PaymentDueDate(DateTimePicker_RQ->date(), term).startOfDay());
    SQL_ZB[QStringLiteral("PJLX")].setValue(ComboBox_PJLX->currentIndex());
    // The header is posted before it is checked, so the checks and the totals below read the
    // values just set.
    SQL_ZB.post();
    if (!RequireHeader(this, SQL_ZB, DBEdit_DW, DBLookupComboboxEh_BM, DBLookupComboboxEh_JBR, DBLookupComboboxEh_JSFS))
        return false;
    // The chain keeps the order: lines are checked, then totals recalculated, then the document
    // stored, each only if the step before it passed. The leading :: is needed because the member
    // of the same name would otherwise hide the global function.
    return LinesAccepted(CheckLines(m_kind, SQL_ZB, SQL_MX)) && TotalsAccepted(RecalcTotals(SQL_ZB, SQL_MX))
        && StoreDocument([this] { return ::SaveDocument(FormDM->MainConnection, m_kind, SQL_ZB, SQL_MX, SQL_JS, m_isNew); }, silent);
}

// The deletion itself is passed as a callback, so it runs only when DeleteAsked decides to call
// it. The approval state is handed over for that decision.
void TFormCG_RKD::tbDeleteClick()
{
    DeleteAsked(approved(), [this](const QString &id) { return DeleteDocument(FormDM->MainConnection, m_kind, id); });
}

// Serves approval and its reversal, told apart by approving. The posting also learns whether sale
// prices were typed and whether they are to be kept by department, which applies to a receipt
// only.
Outcome TFormCG_RKD::postDocument(bool approving)
{
    const SalePriceEntry prices{m_salePricesTyped, receipt() && CheckBox_Price2->isChecked()};
    return PostPurchase(FormDM->MainConnection, m_kind, SQL_ZB, approving, prices);
}

// True means the approval must stay. It is refused when PZH is filled, and when EJS differs from
// XJS: with 200 in XJS and 500 in EJS other settlements exist, with 200 in both the reversal may
// go on. If both reasons hold, only the first warning is shown.
bool TFormCG_RKD::reversalRefused()
{
    return WarnIf(this, !SQL_ZB[QStringLiteral("PZH")].asString().isEmpty(), QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"))
        || WarnIf(this, SQL_ZB[QStringLiteral("EJS")].asFloat() != SQL_ZB[QStringLiteral("XJS")].asFloat(),
                  QStringLiteral("该单已有其它相关结算记录，不能取消审核！"));
}

// --- print, export, other windows ---------------------------------------------------------------

void TFormCG_RKD::tbPrintClick()
{
    // Printing receives the save as a callback in silent form, and the YJS amount, which is 0 when
    // no document is open.
    PrintDocument([this] { return SaveDocument(true); }, documentOpen() ? SQL_ZB[QStringLiteral("YJS")].asFloat() : 0);
}

void TFormCG_RKD::tbDCClick()
{
    ExportLines([this] { return SaveDocument(true); });
}

// Brings in lines from a spreadsheet (XLS), an order (DHD) or a receipt (RKD). Only the department
// is required, since the line defaults depend on it. m_calc stays off for the whole copy and the
// totals are refreshed once at the end.
void TFormCG_RKD::openLinesSource(const QString &source)
{
    if (!ready() || !HeaderFieldFilled(QStringLiteral("BMBM"), QStringLiteral("部门"), DBLookupComboboxEh_BM))
        return;
    m_calc = false;
    if (source == QLatin1String("XLS")) {
        // The row count before the dialog shows whether lines were added. If it is unchanged there
        // is nothing to complete.
        const int before = SQL_MX.recordCount();
        ExecAndFree(TFormImportData::CreateForGrid(this, m_kind.code, DBGridEh1));
        if (SQL_MX.recordCount() != before) {
            const ui::WaitCursor wait;
            CompleteImportedLines(SQL_MX, lineDefaults());
        }
    } else {
        copyReferenceLines(source);
    }
    m_calc = true;
    refreshTotals();
}

// Lets the user choose a document and copies its lines. The source also names the header table to
// search, so DHD gives DHD_ZB and RKD gives RKD_ZB.
void TFormCG_RKD::copyReferenceLines(const QString &source)
{
    const bool fromOrder = source == QLatin1String("DHD");
    const QString chosen = ChooseReferenceDocument({0, &SQL_CKDJ, fromOrder ? QStringLiteral("采购订货单") : QStringLiteral("采购入库单"),
                                                    source + QStringLiteral("_ZB"), SQL_ZB[QStringLiteral("DWBM")].asString(), m_stockDept},
                                                   this);
    if (receipt()) { // only lines copied from an order draw on it
        SQL_ZB.edit();
        // Written before the test for an empty choice. The link therefore holds the order chosen
        // last, and becomes null after a receipt was chosen or nothing was.
        SQL_ZB[QStringLiteral("ID_DHD")].setValue(fromOrder && !chosen.isEmpty() ? QVariant(chosen) : QVariant());
    }
    if (chosen.isEmpty())
        return;
    // A return has a copy routine of its own, which needs no source because it reads from receipts
    // only.
    const bool copied = receipt() ? CopyReferenceLines(SQL_MX, source, chosen, lineDefaults())
                                  : CopyReceiptLinesForReturn(SQL_MX, chosen, lineDefaults());
    if (!copied)
        ui::ShowMsg(this, FormDM->MainConnection.lastError());
    SQL_MX.first();
}

// Gathers the values a new line starts with from the current state of the window. The result is a
// fresh copy, so chooseStockRow can change it for one line without touching the window's own
// warehouse.
LineDefaults TFormCG_RKD::lineDefaults()
{
    LineDefaults defaults;
    defaults.stockDept = m_stockDept;
    defaults.fixedWarehouseCode = m_fixedWarehouse.code;
    defaults.fixedWarehouseName = m_fixedWarehouse.name;
    defaults.lastWarehouseCode = m_lastWarehouse.code;
    defaults.lastWarehouseName = m_lastWarehouse.name;
    defaults.discount = m_discount;
    defaults.lastPrice = CheckBox_Price1->isChecked();
    // A return has no sale prices, so both sale price settings are false there.
    defaults.salePrices = receipt();
    defaults.deptSalePrices = receipt() && CheckBox_Price2->isChecked();
    return defaults;
}

// --- hot keys and closing ------------------------------------------------------------------------

void TFormCG_RKD::RunHotKey(int action)
{
    // The keys common to the document windows are tried first, and only those not handled there go
    // on to the ones below.
    if (RunDocumentHotKey(action, btNotOK, GoodsPictureWindow, m_stockDept))
        return;
    // The term and the amount paid now have different action numbers on the two kinds. On a
    // receipt 181 reaches the term and 182 does nothing; on a return it is the other way round.
    // They are tested with if because case labels must be constants.
    const int termKey = receipt() ? 181 : 182;
    const int paidKey = receipt() ? 322 : 321;
    if (action == termKey) {
        DBComboBox_QX->setFocus();
        return;
    }
    if (action == paidKey) {
        DBEdit_XF->setFocus();
        return;
    }
    switch (action) {
    case 191: ComboBox_PJLX->setFocus(); break;
    case 192: DBEdit_PJHM->setFocus(); break;
    case 311: DBEdit_TJ->setFocus(); break;
    case 341: DBLookupComboboxEh_JSFS->setFocus(); break;
    case 409: askDocumentDiscount(); break;
    default: break;
    }
}

// The settings are kept only when the window really closes. If AcceptClose refuses, the window
// stays open and nothing is written.
void TFormCG_RKD::closeEvent(QCloseEvent *event)
{
    if (AcceptClose(event))
        writeSettings();
}
