/*
 * Edits one transfer document as a header dataset and a line dataset kept by the stock-document
 * frame, which the boxes and the grid show and write. Field hooks carry the data: a header code
 * brings its name, its stock department and the lists that depend on it, and a line's quantity or
 * price brings its amount and then the totals. Lines typed, picked, copied, added from stock or
 * imported are priced from the places and price type current at that moment. Construction opens
 * the datasets first, then builds widgets, connects them, hooks fields and fills lists, because
 * the later steps use what the earlier ones created.
 */
#include "inventory/forms/FormKC_DBD.h"

#include "core/DataModule.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/LineArithmetic.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FormImportData.h"
#include "core/WindowRegistry.h"
#include "masterdata/ProductRules.h"
#include "masterdata/ReferenceDocRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportExpression.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QToolButton>

namespace {

using namespace document_form;

const QString CostColumns = QStringLiteral("[DJ][JE][DBCB][DBCE]");
// The ini section from which fillLists reads the last price type and to which closeEvent writes
// it.
const QString Section = QStringLiteral("DBD");

// The pack size MJSL has no column in this design, although the lines carry it as a field and the
// JS entry rule depends on it.
const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},       {"SPBM", "商品编码", true, true},   {"SPTM", "商品条码", true, false},
    {"SPMC", "商品名称", true, false},   {"SX01", "", true, false},         {"SX02", "", true, false},
    {"SX03", "", true, false},         {"SX04", "", false, false},        {"JLDW", "单位", true, false},
    {"SL", "数量", true, true},        {"DJ", "单价", true, true},         {"JE", "金额", true, true},
    {"CBJJ", "成本均价", false, false}, {"DBCB", "调拨成本", false, false}, {"DBCE", "调拨差额", false, false},
    {"JS", "整件数", true, true},       {"SS", "散装数", true, true},
};

// The header's department and warehouse boxes: field, label, combo.
struct PlaceBox {
    const char *field;
    const char *label;
    // A pointer to member, so this constant table can name a box before a window exists; users
    // resolve it with this->*place.combo.
    QComboBox *TFormKC_DBD::*combo;
};
// The order is part of the layout: buildHeader pairs entry i with the i-th name box and puts two
// entries in a row, the source above the target. The labels also serve as captions in
// requireFields and SaveDocument.
const PlaceBox PlaceBoxes[] = {
    {"DCBMBM", "调出部门", &TFormKC_DBD::DBLookupComboboxEh_DCBM}, {"DCCKBM", "调出仓库", &TFormKC_DBD::DBLookupComboboxEh_DCCK},
    {"DRBMBM", "调入部门", &TFormKC_DBD::DBLookupComboboxEh_DRBM}, {"DRCKBM", "调入仓库", &TFormKC_DBD::DBLookupComboboxEh_DRCK},
};

} // namespace

TFormKC_DBD::TFormKC_DBD(QWidget *owner)
    : StockDocumentWindow(owner, TransferKind(), CostColumns), SQL_DCBM(&FormDM->MainConnection), SQL_DCCK(&FormDM->MainConnection),
      SQL_DRBM(&FormDM->MainConnection), SQL_DRCK(&FormDM->MainConnection), SQL_BM_YG(&FormDM->MainConnection),
      SQL_SPLB(&FormDM->MainConnection), SQL_CKDJ(&FormDM->MainConnection)
{
    openDocument(QString()); // the datasets get their fields before the grid is built
    BuildStockLayout([this] { return buildHeader(); }, [this] { buildGrid(); });
    buildStripTools();
    connectControls();
    hookFields();
    fillLists();
    ShowToday();
    // KCSL is worked out when it is asked for, from the line current at that moment; any other
    // name gives NoValue.
    windowPrintVariables = [this](const QString &name) { return name == QLatin1String("KCSL") ? stockQuantityText() : report::NoValue; };
    FinishFrame(SQL_KEY_HOT);
}

// --- building --------------------------------------------------------------------------------------

QWidget *TFormKC_DBD::buildHeader()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    QLineEdit **names[] = {&DBEdit_DCBMMC, &DBEdit_DCCKMC, &DBEdit_DRBMMC, &DBEdit_DRCKMC};
    for (int i = 0; i < 4; ++i) {
        const PlaceBox &place = PlaceBoxes[i];
        const QString field = QLatin1String(place.field);
        // Object names are cut from the field name: DCBMBM gives "DC" and "BM", hence
        // DBLookupComboboxEh_DCBM, and its first four letters give DBEdit_DCBMMC. A new entry in
        // PlaceBoxes must keep this six-letter pattern.
        this->*place.combo = comboBox(this, QStringLiteral("DBLookupComboboxEh_") + field.left(2) + field.mid(2, 2), LockedTag);
        *names[i] = box(this, QStringLiteral("DBEdit_") + field.left(4) + QStringLiteral("MC"), true);
        // Each place takes three grid columns: label, combo, name. For i = 3 this gives row 1 and
        // column 3, so the target warehouse fills columns 3 to 5 of the second row.
        const int row = i / 2, column = (i % 2) * 3;
        grid->addWidget(new QLabel(QString::fromUtf8(place.label) + QStringLiteral("："), this), row, column);
        grid->addWidget(this->*place.combo, row, column + 1);
        grid->addWidget(*names[i], row, column + 2);
    }
    DBComboBox_JG = comboBox(this, QStringLiteral("DBComboBox_JG"), LockedTag);
    DBComboBox_JG->addItems(PriceTypeNames(true).split(QLatin1Char(',')));
    DBLookupComboboxEh_JBR = comboBox(this, QStringLiteral("DBLookupComboboxEh_JBR"), LockedTag);
    grid->addWidget(new QLabel(QStringLiteral("适用价格："), this), 2, 0);
    grid->addWidget(DBComboBox_JG, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("经 办 人："), this), 2, 3);
    grid->addWidget(DBLookupComboboxEh_JBR, 2, 4);
    AddRemarkRow(grid, 3);
    return panel;
}

void TFormKC_DBD::buildGrid()
{
    BuildStockGrid(Columns, {QStringLiteral("SPBM")});
}

void TFormKC_DBD::buildStripTools()
{
    lbMessage = new QLabel(this);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->hide();
    lineStrip->insertWidget(0, lbMessage);
    tbCK = ui::ToolButton("tbCK", QStringLiteral("参考[&K]"), this);
    PopupMenu1 = new QMenu(tbCK);
    PopupMenu1_RKD = PopupMenu1->addAction(QStringLiteral("入库单(&R)"));
    PopupMenu1_DBD = PopupMenu1->addAction(QStringLiteral("调拨单(&D)"));
    PopupMenu1_BHD = PopupMenu1->addAction(QStringLiteral("补货单(&B)"));
    tbCK->setMenu(PopupMenu1);
    tbCK->setPopupMode(QToolButton::InstantPopup);
    tbImport = ui::ToolButton("tbImport", QStringLiteral("导入[&I]"), this);
    // Counted after lbMessage went in at the front. With five items the stretch is at 4; tbCK goes
    // in at 4 and pushes the stretch to 5, then tbImport goes in at 5, so both stay left of it in
    // this order.
    const int end = lineStrip->count() - 1; // before the stretch
    lineStrip->insertWidget(end, tbCK);
    lineStrip->insertWidget(end + 1, tbImport);

    DBLookupComboboxEh_LB = comboBox(this, QStringLiteral("DBLookupComboboxEh_LB"), LockedTag);
    btALL = ui::PushButton("btALL", QStringLiteral("全部调拨(&V)"), this);
    // The category is no part of the document; it narrows what btALLClick adds.
    codebarRow->addWidget(new QLabel(QStringLiteral("商品类别："), this));
    codebarRow->addWidget(DBLookupComboboxEh_LB);
    codebarRow->addWidget(btALL);
}

void TFormKC_DBD::connectControls()
{
    ConnectStockCommands();
    for (const PlaceBox &place : PlaceBoxes)
        BindHeaderCombo(this->*place.combo, QLatin1String(place.field));
    // activated comes from a choice by the user, not from setCurrentText, so showing a document's
    // price type does not reprice its lines. The choice goes to the header even when ready() then
    // refuses the repricing.
    connect(DBComboBox_JG, &QComboBox::activated, this, [this] {
        setHeaderValue(QStringLiteral("SYJG"), DBComboBox_JG->currentText());
        if (ready())
            DBComboBox_JGClick(true);
    });
    connect(PopupMenu1_RKD, &QAction::triggered, this, [this] { copyReference(TransferReference::Receipt); });
    connect(PopupMenu1_DBD, &QAction::triggered, this, [this] { copyReference(TransferReference::Transfer); });
    connect(PopupMenu1_BHD, &QAction::triggered, this, [this] { copyReference(TransferReference::Replenishment); });
    connect(btALL, &QPushButton::clicked, this, &TFormKC_DBD::btALLClick);
    connect(tbImport, &QToolButton::clicked, this, &TFormKC_DBD::tbImportClick);
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this] { chooseGoods(); });
}

void TFormKC_DBD::hookFields()
{
    // Quantity and price share one hook: 3 pieces at 2.50 give an amount of 7.50. Writing JE fires
    // its own hook below, which brings the totals up to date. The amount is written even while
    // m_calc is off; only the pack columns are skipped then.
    for (const char *field : {"SL", "DJ"})
        SQL_MX[QLatin1String(field)].info().onChange = [this](db::Field &) {
            if (m_calc)
                SyncPackQuantities(QStringLiteral("SL"), SQL_MX);
            SQL_MX[QStringLiteral("JE")].setValue(
                RoundMoney(QStringLiteral("金额"), SQL_MX[QStringLiteral("SL")].asFloat() * SQL_MX[QStringLiteral("DJ")].asFloat()));
        };
    for (const char *field : {"JS", "SS"})
        SQL_MX[QLatin1String(field)].info().onChange = [this, field](db::Field &) {
            if (m_calc)
                SyncPackQuantities(QLatin1String(field), SQL_MX);
        };
    // During a bulk change this stays quiet, otherwise the totals and footers would be rebuilt for
    // every amount written; changeLines refreshes them once at the end.
    SQL_MX[QStringLiteral("JE")].info().onChange = [this](db::Field &) {
        if (m_calc)
            refreshTotals();
    };
    // Set before the JS handler below, so that the general decimal handler does not replace the
    // one that looks at the pack size.
    HookBcdSetText(SQL_MX, [](db::Field &field, const QString &text) { SetDecimalFieldText(field, text); });
    // Whole packs mean nothing for goods without a pack size.
    SQL_MX[QStringLiteral("JS")].info().onSetText = [this](db::Field &field, const QString &text) {
        // A refused text leaves the field as it was. Typing 5 is dropped when MJSL is 0; with MJSL
        // 12 it is stored, and the JS hook then works out the other quantities.
        if (!BadDecimalText(field, text) && SQL_MX[QStringLiteral("MJSL")].asFloat() > 0)
            SetDecimalFieldText(field, text);
    };
    // The typed text is a search text and is not stored as such; FillLineGoods looks the goods up
    // and fills the line. Blank text leaves the line alone.
    SQL_MX[QStringLiteral("SPBM")].info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty())
            FillLineGoods(text.trimmed(), false, false);
    };
    // Makes a hook that looks the code up in the given list and copies its name to the header. The
    // dataset is captured by reference, which works because the lists are members of the window.
    // The list must be filled before the code is set, since an unknown code writes no name.
    const auto nameFrom = [this](db::Dataset &list, const char *nameField, const char *listField) {
        return [this, &list, nameField, listField](db::Field &field) {
            if (!field.asString().isEmpty() && list.locate(QStringLiteral("BM"), {field.asString()}))
                SQL_ZB[QLatin1String(nameField)].setValue(list[QLatin1String(listField)].asString());
        };
    };
    const auto departmentName = nameFrom(SQL_DCBM, "DCBMMC", "MZ");
    // The handler is cleared because the employees offered belong to the source department;
    // sourceChanged then loads those of the new one. Code that sets both fields must therefore set
    // the department first.
    SQL_ZB[QStringLiteral("DCBMBM")].info().onChange = [this, departmentName](db::Field &field) {
        departmentName(field);
        SQL_ZB[QStringLiteral("JBRBM")].clear();
        SQL_ZB[QStringLiteral("JBRMC")].clear();
        sourceChanged(true);
    };
    const auto targetName = nameFrom(SQL_DRBM, "DRBMMC", "MZ");
    SQL_ZB[QStringLiteral("DRBMBM")].info().onChange = [this, targetName](db::Field &field) {
        targetName(field);
        targetChanged(true);
    };
    SQL_ZB[QStringLiteral("DCCKBM")].info().onChange = nameFrom(SQL_DCCK, "DCCKMC", "MC");
    SQL_ZB[QStringLiteral("DRCKBM")].info().onChange = nameFrom(SQL_DRCK, "DRCKMC", "MC");
    HookHandlerField();
}

void TFormKC_DBD::fillLists()
{
    (void)FillDeptList(SQL_DCBM, false, true, false);
    fillCombo(DBLookupComboboxEh_DCBM, SQL_DCBM);
    (void)FillDeptList(SQL_DRBM, false, false, false);
    fillCombo(DBLookupComboboxEh_DRBM, SQL_DRBM, true);
    SQL_SPLB.setSql(QStringLiteral("select * from BM_SPLB where QY_FLAG='T' order by BM"));
    (void)IndentTreeList(SQL_SPLB, true);
    fillCombo(DBLookupComboboxEh_LB, SQL_SPLB);
    showCode(DBLookupComboboxEh_LB, AllCode);
    // The stored choice is read first and then overruled below when the right is missing. Without
    // a stored value the window starts at cost.
    m_priceType = DefaultIni->readString(Section, QStringLiteral("SYJG"), CostPriceType);
    // Without the right every transfer is priced at cost; Tag 0 keeps approval from enabling the box.
    if (OtherRightDenied(nullptr, QStringLiteral("YJDB"))) {
        // From here on DBComboBox_JGClick no longer takes over the text of the box, so loading a
        // document with another price type leaves m_priceType, and with it pricing(), at cost.
        m_costOnly = true;
        m_priceType = CostPriceType;
        setTag(DBComboBox_JG, 0);
        DBComboBox_JG->setEnabled(false);
    }
    DBComboBox_JG->setCurrentText(m_priceType);
}

// --- number box ----------------------------------------------------------------------------------

void TFormKC_DBD::Edit_IDChange()
{
    // Hidden before the frame handles the new number, because showLoadedDocument may show it
    // again; a new document leaves it hidden.
    lbMessage->hide();
    StockDocumentWindow::Edit_IDChange();
}

void TFormKC_DBD::startNewDocument(const QString &)
{
    SQL_ZB[QStringLiteral("ZDR")].setValue(CurrentOperatorName);
    // The department comes before the handler: its hook clears JBRBM and JBRMC, so the reverse
    // order would lose the operator just entered.
    SQL_ZB[QStringLiteral("DCBMBM")].setValue(CurrentOperatorDept);
    SQL_ZB[QStringLiteral("JBRBM")].setValue(CurrentOperatorCode);
    SQL_ZB[QStringLiteral("SYJG")].setValue(m_priceType);
    SQL_ZB[QStringLiteral("SH")].setValue(QStringLiteral("F"));
    SQL_ZB[QStringLiteral("QR")].setValue(QStringLiteral("F"));
    SQL_ZB.post();
    // Called without defaults: this refills the target warehouses and shows the header, including
    // the price type just written. The next call then reads that same text back from the box.
    targetChanged(false);
    DBComboBox_JGClick(false);
    appendLine();
    ShowToday();
    refreshTotals();
    FocusGoodsColumn();
}

void TFormKC_DBD::showLoadedDocument()
{
    if (TransferNeedsConfirm) {
        lbMessage->setText(SQL_ZB[QStringLiteral("QR")].asString() == QLatin1String("T") ? QStringLiteral("【已确认调入】")
                                                                                         : QStringLiteral("【未确认调入】"));
        lbMessage->show();
    }
    // Loading passes false, so a document with an empty warehouse keeps it empty instead of
    // getting the only one available.
    sourceChanged(false);
    targetChanged(false);
    refreshTotals();
    // Must follow showHeader, which refreshTotals calls last: by then the box shows this
    // document's price type, and lines added later are priced by it. Passing false leaves the
    // loaded lines at their stored prices.
    DBComboBox_JGClick(false);
}

// --- header --------------------------------------------------------------------------------------

void TFormKC_DBD::sourceChanged(bool defaults)
{
    const QString dept = documentOpen() ? SQL_ZB[QStringLiteral("DCBMBM")].asString() : QString();
    // Warehouses are listed for the stock department, employees for the department itself, as the
    // two can differ.
    m_stockDept = dept.isEmpty() ? QString() : StockDeptOf(dept);
    (void)FillWarehouseList(SQL_DCCK, m_stockDept, false);
    fillCombo(DBLookupComboboxEh_DCCK, SQL_DCCK);
    (void)FillEmployeeList(SQL_BM_YG, dept, false);
    fillCombo(DBLookupComboboxEh_JBR, SQL_BM_YG);
    // Runs after the list is filled, because setting the code fires the hook that looks up the
    // warehouse name in SQL_DCCK. With two warehouses or more the choice is left to the user, and
    // an approved document is not touched.
    if (defaults && !dept.isEmpty() && !approved() && SQL_DCCK.recordCount() == 1)
        SQL_ZB[QStringLiteral("DCCKBM")].setValue(SQL_DCCK[QStringLiteral("BM")].value());
    // Puts the header's codes back into the boxes whose lists have just been refilled.
    showHeader();
}

void TFormKC_DBD::targetChanged(bool defaults)
{
    const QString dept = documentOpen() ? SQL_ZB[QStringLiteral("DRBMBM")].asString() : QString();
    m_targetStockDept = dept.isEmpty() ? QString() : StockDeptOf(dept);
    (void)FillWarehouseList(SQL_DRCK, m_targetStockDept, false);
    fillCombo(DBLookupComboboxEh_DRCK, SQL_DRCK, true);
    if (defaults && !dept.isEmpty() && !approved()) {
        // Choosing a target writes the window's price type to the header again. Lines already
        // entered keep their prices, since DBComboBox_JGClick is called with false below.
        SQL_ZB[QStringLiteral("SYJG")].setValue(m_priceType);
        if (SQL_DRCK.recordCount() == 1)
            SQL_ZB[QStringLiteral("DRCKBM")].setValue(SQL_DRCK[QStringLiteral("BM")].value());
        DBComboBox_JGClick(false);
    }
    showHeader();
}

void TFormKC_DBD::DBComboBox_JGClick(bool byUser)
{
    if (!m_costOnly)
        m_priceType = DBComboBox_JG->currentText();
    // pricing() is evaluated inside the change, after m_priceType was updated above, so the lines
    // get the new price type. Without lines there is nothing to reprice.
    if (byUser && documentOpen() && !SQL_MX.isEmpty())
        changeLines([this] { return RepriceTransferLines(FormDM->MainConnection, SQL_MX, pricing()); });
}

TransferPricing TFormKC_DBD::pricing()
{
    // Built anew on each call from the current header and m_stockDept, so callers first check that
    // the source boxes are filled.
    return {m_stockDept, documentOpen() ? SQL_ZB[QStringLiteral("DCCKBM")].asString() : QString(), TransferPriceField(m_priceType)};
}

bool TFormKC_DBD::requireFields(std::initializer_list<const char *> fields)
{
    for (const char *name : fields) {
        for (const PlaceBox &place : PlaceBoxes) {
            // Names are compared by content, since equal literals need not share an address. A
            // name that is not in PlaceBoxes matches nothing and is passed over, so a misspelt one
            // checks nothing. The first empty field ends the check.
            if (qstrcmp(place.field, name) == 0
                && !HeaderFieldFilled(QLatin1String(place.field), QString::fromUtf8(place.label), this->*place.combo))
                return false;
        }
    }
    return true;
}

// --- lines ---------------------------------------------------------------------------------------

void TFormKC_DBD::FillLineGoods(const QString &text, bool exact, bool fromBarcode)
{
    // The target warehouse may still be open while goods are entered; copyReference does ask for
    // it.
    if (!ready() || !requireFields({"DCBMBM", "DCCKBM", "DRBMBM"}))
        return;
    const TransferPricing place = pricing();
    if (!StartGoodsLine(text, exact, fromBarcode, place.warehouse, place.priceField))
        return;
    // The pack size goes in before the price, because the hook on DJ synchronises the pack
    // columns.
    SQL_MX[QStringLiteral("MJSL")].setValue(SQL_SP[QStringLiteral("MJSL")].value());
    // Worked out whatever the price type, because CBJJ holds the cost even when the line is priced
    // otherwise.
    const double cost = EntryUnitPrice(m_kind, FormDM->MainConnection, place.stockDept, place.warehouse,
                                       SQL_MX[QStringLiteral("SPBM")].asString(), SQL_SP[QStringLiteral("JJ")].asFloat());
    SQL_MX[QStringLiteral("CBJJ")].setValue(cost);
    // Must be on before DJ is set, so that its hook brings the pack columns, the amount and the
    // totals in line.
    m_calc = true;
    // With a cost of 8 and a price of 10 in the chosen field, DJ becomes 8 when pricing at cost
    // and 10 otherwise.
    SQL_MX[QStringLiteral("DJ")].setValue(place.atCost() ? cost : SQL_SP[place.priceField].asFloat());
    FinishGoodsLine();
}

void TFormKC_DBD::chooseGoods()
{
    if (!ready() || !requireFields({"DCBMBM", "DCCKBM", "DRBMBM"}))
        return;
    const TransferPricing place = pricing();
    QStringList codes;
    if (!ChooseStockProducts({place.stockDept, place.warehouse, place.priceField, m_kind.code, false}, codes, this))
        return;
    FillChosenGoods(codes);
}

void TFormKC_DBD::changeLines(const std::function<bool()> &change)
{
    const ui::WaitCursor wait;
    m_calc = false;
    // A change should return false only for a database failure, because the message is the
    // connection's last error. The totals are refreshed afterwards in either case, as lines may
    // have changed before the failure.
    if (!change())
        ui::ShowMsg(this, FormDM->MainConnection.lastError());
    m_calc = true;
    refreshTotals();
}

void TFormKC_DBD::copyReference(TransferReference reference)
{
    if (!ready())
        return;
    SQL_ZB.post();
    if (!requireFields({"DCBMBM", "DCCKBM", "DRBMBM", "DRCKBM"}))
        return;
    const TransferReferenceSource &source = ReferenceSourceOf(reference);
    // The documents offered depend on the kind of reference: source.targetDept selects whether
    // they are listed for the receiving or the giving stock department. An empty answer means
    // nothing was chosen.
    const QString chosen = ChooseReferenceDocument(
        {0, &SQL_CKDJ, source.kindName, source.headerTable, QString(), source.targetDept ? m_targetStockDept : m_stockDept}, this);
    if (chosen.isEmpty())
        return;
    changeLines([&] {
        const bool copied = CopyTransferReference(FormDM->MainConnection, reference, chosen, SQL_MX, pricing());
        SQL_MX.first();
        return copied;
    });
}

void TFormKC_DBD::btALLClick()
{
    // No target is needed here, as the lines come from the stock of the source warehouse.
    if (!ready() || !requireFields({"DCBMBM", "DCCKBM"}))
        return;
    const QString category = DBLookupComboboxEh_LB->currentData().toString();
    changeLines([&] {
        const bool added = AddAllStockLines(FormDM->MainConnection, SQL_MX, pricing(), category.isEmpty() ? AllCode : category);
        SQL_MX.first();
        return added;
    });
}

void TFormKC_DBD::tbImportClick()
{
    if (!ready() || !requireFields({"DCBMBM", "DCCKBM"}))
        return;
    // Taken before the import window opens, to tell afterwards whether lines were added.
    const int before = SQL_MX.recordCount();
    changeLines([&] {
        ExecAndFree(TFormImportData::CreateForGrid(this, m_kind.code, DBGridEh1));
        // With 3 lines before and 3 after, nothing came in, and the result is true so that no
        // error is shown. With 10 after, the lines are completed and priced. The window runs
        // inside changeLines, so the line arithmetic is off while it adds rows.
        return SQL_MX.recordCount() == before || CompleteImportedTransferLines(FormDM->MainConnection, SQL_MX, pricing());
    });
}

void TFormKC_DBD::refreshTotals()
{
    if (documentOpen()) {
        // A failed recalculation is reported, but the footers and the header are still shown
        // below.
        if (const Outcome totals = RecalcTransferTotals(SQL_ZB, SQL_MX); !totals)
            ui::ShowMsg(this, totals.message(), ui::DefaultCaption, ui::IconWarning);
    }
    ShowLineFooters(*DBGridEh1, SQL_MX,
                    {QStringLiteral("SL"), QStringLiteral("JE"), QStringLiteral("DBCB"), QStringLiteral("DBCE"), QStringLiteral("JS"),
                     QStringLiteral("SS")},
                    {QStringLiteral("SL")});
    showHeader();
}

void TFormKC_DBD::showHeader()
{
    const bool open = documentOpen();
    const auto text = [&](const char *field) { return open ? SQL_ZB[QLatin1String(field)].asString() : QString(); };
    for (auto [edit, field] : {std::pair{DBEdit_ZDR, "ZDR"}, std::pair{DBEdit_SHR, "SHR"}, std::pair{DBEdit_DCBMMC, "DCBMMC"},
                               std::pair{DBEdit_DCCKMC, "DCCKMC"}, std::pair{DBEdit_DRBMMC, "DRBMMC"}, std::pair{DBEdit_DRCKMC, "DRCKMC"}})
        edit->setText(text(field));
    ShowHeaderBoxes();
    for (const PlaceBox &place : PlaceBoxes)
        showCode(this->*place.combo, text(place.field));
    // A document without a price type leaves the box at the window's own.
    if (open && !SQL_ZB[QStringLiteral("SYJG")].asString().isEmpty()) {
        const QSignalBlocker blocker(DBComboBox_JG);
        DBComboBox_JG->setCurrentText(text("SYJG"));
    }
}

void TFormKC_DBD::ShowApprovalState()
{
    (void)ShowApprovalControls(btOK, {btNotOK, btDYPZ});
}

// --- save, approval, printing --------------------------------------------------------------------

bool TFormKC_DBD::SaveDocument(bool silent)
{
    if (!TakeHeaderDate())
        return false;
    SQL_ZB.post();
    std::map<QString, QWidget *> boxes{{QStringLiteral("经办人"), DBLookupComboboxEh_JBR}};
    for (const PlaceBox &place : PlaceBoxes)
        boxes.emplace(QString::fromUtf8(place.label), this->*place.combo);
    // Each step runs only if the one before succeeded, so storing comes last, with totals just
    // recalculated from the lines.
    return HeaderComplete(boxes) && linesReady(silent)
        && TotalsAccepted(RecalcTransferTotals(SQL_ZB, SQL_MX))
        && StoreStockDocument(silent);
}

Outcome TFormKC_DBD::postDocument(bool approving)
{
    // The stock departments are those last set by sourceChanged and targetChanged; they are not
    // looked up again here, so both must have run for the current header.
    return PostTransfer(FormDM->MainConnection, SQL_ZB, SQL_MX, m_stockDept, m_targetStockDept, approving, TransferNeedsConfirm);
}

bool TFormKC_DBD::reversalRefused()
{
    const QString refusal = TransferReversalRefusal(SQL_ZB, TransferNeedsConfirm);
    return WarnIf(this, !refusal.isEmpty(), refusal);
}

// The source stock of the current line's goods, empty without a stock row.
QString TFormKC_DBD::stockQuantityText()
{
    if (!documentOpen() || SQL_MX.isEmpty())
        return {};
    const QVariant sum = FormDM->MainConnection.scalar(
        QStringLiteral("select sum(KCSL) from KC_KCDTB where BMBM=:bmbm and CKBM=:ckbm and SPBM=:spbm"),
        {{QStringLiteral("bmbm"), m_stockDept},
         {QStringLiteral("ckbm"), SQL_ZB[QStringLiteral("DCCKBM")].asString()},
         {QStringLiteral("spbm"), SQL_MX[QStringLiteral("SPBM")].asString()}});
    // In SQL a sum over no rows is null, not 0, which is how missing stock rows are told from a
    // stock of 0.
    return sum.isNull() ? QString() : report::plainNumber(sum.toDouble());
}

// --- hot keys and closing --------------------------------------------------------------------------

void TFormKC_DBD::RunHotKey(int action)
{
    // The frame's keys go first; the numbers below are reached only when it did not handle the
    // action.
    if (RunDocumentHotKey(action, btNotOK, GoodsPictureWindow, m_stockDept))
        return;
    switch (action) {
    case 131: DBLookupComboboxEh_DCBM->setFocus(); break;
    case 132: DBLookupComboboxEh_DRBM->setFocus(); break;
    case 410:
        if (!SQL_MX.isEmpty())
            ShowGoodsWindow(StockSpreadWindow, {SQL_MX[QStringLiteral("SPBM")].asString(), SQL_MX[QStringLiteral("SPMC")].asString(),
                                                AllCode, AllCode}, this);
        break;
    default: break;
    }
}

void TFormKC_DBD::closeEvent(QCloseEvent *event)
{
    // The frame may refuse to close, so the price type is stored only once the event is still
    // accepted. Without the right YJDB this stores the cost price type.
    StockDocumentWindow::closeEvent(event);
    if (event->isAccepted())
        DefaultIni->writeString(Section, QStringLiteral("SYJG"), m_priceType);
}
