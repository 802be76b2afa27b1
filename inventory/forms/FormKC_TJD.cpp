/*
 * Drives the price adjustment window, where the header dataset SQL_ZB and the line dataset SQL_MX
 * hold the open document and the widgets are views onto them. The constructor opens an empty
 * document, builds the controls around it, then connects signals and field hooks. Goods typed in
 * the grid and scanned barcodes meet in FillLineGoods, which searches into SQL_SP and copies the
 * find onto a line; extraction by category and the markup generator work on SQL_MX directly. The
 * editing handlers first ask ready() and leave the document alone when it says no. Saving moves
 * the validity pickers into the header, posts it, runs the checks and then stores; approval goes
 * through the same save.
 */
#include "inventory/forms/FormKC_TJD.h"
#include "core/forms/FoundGoods.h"

#include "core/DataModule.h"
#include "core/DocumentDialogs.h"
#include "core/EntryChecks.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Lookups.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/forms/DocumentControls.h"
#include "inventory/Adjustments.h"
#include "masterdata/ProductRules.h"
#include "platform/grid/DataGrid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace document_form;

// The last flag is set for the goods code and the three new prices, while each old price beside
// them has it off. The SX columns carry no title in this table.
const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},          {"SPBM", "商品编码", true, true},      {"SPTM", "商品条码", true, false},
    {"SPMC", "商品名称", true, false},      {"SX01", "", true, false},            {"SX02", "", true, false},
    {"SX03", "", true, false},            {"SX04", "", false, false},           {"JLDW", "单位", true, false},
    {"JJ", "最近一次进货价", true, false},   {"PFJ_OLD", "批发价|旧", true, false}, {"PFJ", "批发价|新", true, true},
    {"LSJ_OLD", "零售价|旧", true, false},  {"LSJ", "零售价|新", true, true},      {"HYJ_OLD", "会员价|旧", true, false},
    {"HYJ", "会员价|新", true, true},
};

// The picked day at the picked time of day (minutes).
QDateTime validityMoment(const QDateEdit *day, const QTimeEdit *time)
{
    // Rebuilding the time from hour and minute drops the seconds, so a picker holding 23:59:30
    // yields 23:59:00, which is what its HH:mm display shows.
    return QDateTime(day->date(), QTime(time->time().hour(), time->time().minute()));
}

// The reverse of validityMoment. Qt's pickers ignore an invalid date or time, so such a moment
// leaves them showing what they had before.
void showMoment(QDateEdit *day, QTimeEdit *time, const QDateTime &moment)
{
    day->setDate(moment.date());
    time->setTime(moment.time());
}

} // namespace

// The order of the steps matters: the layout lambdas create the combos and pickers that the
// connecting, filling and default-setting steps below dereference.
TFormKC_TJD::TFormKC_TJD(QWidget *owner)
    : StockDocumentWindow(owner, PriceAdjustmentKind(), QString()), SQL_BM_BM(&FormDM->MainConnection),
      SQL_BM_YG(&FormDM->MainConnection), SQL_SPLB(&FormDM->MainConnection)
{
    openDocument(QString()); // the datasets get their fields before the grid is built
    BuildStockLayout(
        [this] {
            auto *panel = new QWidget(this);
            auto *rows = new QVBoxLayout(panel);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->addWidget(buildHeader());
            rows->addWidget(buildToolPanel());
            return panel;
        },
        [this] { buildGrid(); });
    connectControls();
    hookFields();
    (void)FillDeptList(SQL_BM_BM, false, true, true);
    // The department list must be loaded into SQL_BM_BM before the combo is filled from it; the
    // category list below follows the same pattern.
    fillCombo(DBLookupComboboxEh_BM, SQL_BM_BM);
    SQL_SPLB.setSql(QStringLiteral("select BM,MC,CC from BM_SPLB where QY_FLAG='T' order by BM"));
    (void)IndentTreeList(SQL_SPLB, true);
    fillCombo(DBLookupComboboxEh_LB, SQL_SPLB);
    // findData returns -1 when the list has no entry for all categories; qMax turns that into 0,
    // so the first entry is selected instead of none.
    DBLookupComboboxEh_LB->setCurrentIndex(qMax(0, DBLookupComboboxEh_LB->findData(AllCode)));
    ShowToday();
    // The default period starts at 00:00 on the document date and ends at 23:59 thirty days later:
    // a document dated 1 March runs until 31 March. It is read from the date box, so it has to
    // come after ShowToday.
    DateTimePicker11->setDate(DateTimePicker_RQ->date());
    DateTimePicker21->setDate(DateTimePicker_RQ->date().addDays(30));
    DateTimePicker12->setTime(QTime(0, 0));
    DateTimePicker22->setTime(QTime(23, 59));
    FinishFrame(SQL_KEY_HOT);
}

QWidget *TFormKC_TJD::buildHeader()
{
    QGridLayout *grid = nullptr;
    // BuildPlaceBoxes hands its layout back through grid, which the rows added below rely on. The
    // remark takes row 2 and leaves row 1 free for the validity period.
    QWidget *panel = BuildPlaceBoxes(false, true, grid);
    AddRemarkRow(grid, 2);
    DateTimePicker11 = new QDateEdit(panel);
    DateTimePicker21 = new QDateEdit(panel);
    DateTimePicker12 = new QTimeEdit(panel);
    DateTimePicker22 = new QTimeEdit(panel);
    // The object names repeat the member names, so a picker can be found by the same name at run
    // time. A new picker needs an entry here to get its name and tag.
    const std::pair<QWidget *, const char *> pickers[] = {{DateTimePicker11, "DateTimePicker11"}, {DateTimePicker12, "DateTimePicker12"},
                                                          {DateTimePicker21, "DateTimePicker21"}, {DateTimePicker22, "DateTimePicker22"}};
    for (auto [picker, name] : pickers) {
        picker->setObjectName(QLatin1String(name));
        setTag(picker, LockedTag);
    }
    for (QDateEdit *day : {DateTimePicker11, DateTimePicker21}) {
        day->setCalendarPopup(true);
        day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    for (QTimeEdit *time : {DateTimePicker12, DateTimePicker22})
        time->setDisplayFormat(QStringLiteral("HH:mm"));
    auto *validity = new QHBoxLayout;
    validity->addWidget(DateTimePicker11);
    validity->addWidget(DateTimePicker12);
    validity->addWidget(new QLabel(QStringLiteral("至"), panel));
    validity->addWidget(DateTimePicker21);
    validity->addWidget(DateTimePicker22);
    validity->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("生效日期："), panel), 1, 0);
    grid->addLayout(validity, 1, 1, 1, 3);
    return panel;
}

QWidget *TFormKC_TJD::buildToolPanel()
{
    auto *panel = new QWidget(this);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    DBLookupComboboxEh_LB = comboBox(panel, QStringLiteral("DBLookupComboboxEh_LB"), LockedTag);
    BitBtn1 = pushButton(panel, QStringLiteral("BitBtn1"), QStringLiteral("提取[&T]"));
    ComboBox_ZK = comboBox(panel, QStringLiteral("ComboBox_ZK"), LockedTag);
    // Items are added in the order of MarkupTargets(), because BitBtn2Click uses the combo's index
    // to pick the target. Sorting or filtering the items would apply the markup to a different
    // price.
    for (const MarkupTarget &target : MarkupTargets())
        ComboBox_ZK->addItem(target.item);
    // Relies on the target list having at least two entries.
    ComboBox_ZK->setCurrentIndex(1); // 零售价生成幅度
    Edit_ZK = box(panel, QStringLiteral("Edit_ZK"), false, LockedTag);
    BitBtn2 = pushButton(panel, QStringLiteral("BitBtn2"), QStringLiteral("执行[&R]"));
    for (QWidget *button : {static_cast<QWidget *>(BitBtn1), static_cast<QWidget *>(BitBtn2)})
        setTag(button, LockedTag);
    row->addWidget(new QLabel(QStringLiteral("商品类别："), panel));
    row->addWidget(DBLookupComboboxEh_LB);
    row->addWidget(new QLabel(QStringLiteral("等于"), panel));
    row->addWidget(BitBtn1);
    row->addSpacing(24);
    row->addWidget(ComboBox_ZK);
    row->addWidget(Edit_ZK);
    row->addWidget(new QLabel(QStringLiteral("%"), panel));
    row->addWidget(BitBtn2);
    row->addStretch();
    return panel;
}

void TFormKC_TJD::buildGrid()
{
    // The grid has to exist before columns are added to it, and the columns before FinishLineGrid
    // closes the set-up.
    BuildLineGrid(QStringLiteral("双击－显示商品图例（片）"));
    AddDesignedColumns(*DBGridEh1, SQL_MX, Columns, {QStringLiteral("SPBM")});
    (void)ApplyFieldFormats(SQL_SP);
    (void)ApplyFieldFormats(SQL_ZB);
    FinishLineGrid(QString());
}

void TFormKC_TJD::connectControls()
{
    ConnectStockCommands();
    BindHeaderCombo(DBLookupComboboxEh_BM, QStringLiteral("BMBM"));
    connect(BitBtn1, &QPushButton::clicked, this, &TFormKC_TJD::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormKC_TJD::BitBtn2Click);
    // The handler ignores which cell was clicked: a cell button anywhere in this grid opens the
    // goods picker.
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this] { chooseGoods(); });
}

void TFormKC_TJD::hookFields()
{
    HookBcdSetText(SQL_MX, [](db::Field &field, const QString &text) { SetDecimalFieldText(field, text); });
    // Text typed into the goods code is a search text, not a value to store. FillLineGoods writes
    // the line once goods are found, so a failed search leaves the old goods in place, and blank
    // text is ignored rather than clearing the line.
    SQL_MX[QStringLiteral("SPBM")].info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty())
            FillLineGoods(text.trimmed(), false, false);
    };
    HookDepartmentFields(SQL_BM_BM, [this] {
        // The code for all departments gets its display name from the constant, written here
        // beside the code.
        if (SQL_ZB[QStringLiteral("BMBM")].asString() == AllCode)
            SQL_ZB[QStringLiteral("BMMC")].setValue(AllName);
        departmentChanged();
    });
}

// --- number box -------------------------------------------------------------------------------

void TFormKC_TJD::showLoadedDocument()
{
    // The pickers are not bound to the header fields, so a loaded period has to be copied into
    // them here, just as SaveDocument copies it back.
    showMoment(DateTimePicker11, DateTimePicker12, SQL_ZB[QStringLiteral("SSSJ1")].asDateTime());
    showMoment(DateTimePicker21, DateTimePicker22, SQL_ZB[QStringLiteral("SSSJ2")].asDateTime());
    departmentChanged();
}

void TFormKC_TJD::startNewDocument(const QString &)
{
    // The header comes first and the line second, so that FocusGoodsColumn at the end has a row to
    // land on.
    StartNewHeader(true);
    appendLine();
    ShowToday();
    departmentChanged();
    FocusGoodsColumn();
}

// --- header -----------------------------------------------------------------------------------

void TFormKC_TJD::departmentChanged()
{
    FillPlaceLists(SQL_BM_YG, nullptr); // the stock department only for the goods pictures
}

void TFormKC_TJD::ShowApprovalState()
{
    (void)ShowApprovalControls(btOK, {btNotOK});
}

// --- lines ------------------------------------------------------------------------------------

void TFormKC_TJD::appendLine()
{
    // Does nothing on a document that cannot be edited, so callers need no check of their own.
    if (ready())
        AppendPromotionLine(SQL_MX);
}

// Works in three stages: search into SQL_SP, let TakeFoundGoods settle on one row, then copy that
// row to a line. When nothing is taken, SQL_MX stays untouched. The last argument of
// TakeFoundGoods is true just for a loose search from outside the barcode box, such as text typed
// in the grid.
void TFormKC_TJD::FillLineGoods(const QString &text, bool exact, bool fromBarcode)
{
    if (!ready())
        return;
    (void)OpenStockDocGoods(m_kind, SQL_SP, text, exact, QString(), QString());
    if (!TakeFoundGoods(this, SQL_SP, !exact && !fromBarcode))
        return;
    // A scan while the current line holds goods adds a line; a scan onto an empty line fills it.
    // Text typed in the grid replaces the goods of the current line, even a filled one. With no
    // lines at all, one is added in either case.
    if (SQL_MX.isEmpty() || (fromBarcode && !SQL_MX[QStringLiteral("SPBM")].asString().isEmpty()))
        AppendPromotionLine(SQL_MX);
    // The callback reads fields from the current row of SQL_SP, so the dataset may be closed only
    // after this call.
    SetPromotionLineGoods(SQL_MX, [this](const QString &field) { return SQL_SP[field].value(); });
    SQL_SP.close();
    DBEdit_SPMC->setText(SQL_MX[QStringLiteral("SPMC")].asString());
}

void TFormKC_TJD::chooseGoods()
{
    if (!ready())
        return;
    QStringList codes;
    // Cancelling the picker ends here with the lines unchanged.
    if (!ChooseProducts({}, codes, this))
        return;
    FillChosenGoods(codes);
}

void TFormKC_TJD::Edit_CodebarKeyPress()
{
    if (!ready())
        return;
    // No quantity or price entries here; an empty box lists every goods item through the picker.
    const QString text = Edit_Codebar->text().trimmed();
    // An extra barcode is translated into its goods code, which is then looked up exactly. Other
    // text gives an empty result here and goes on as typed, as a loose search.
    const QString goods = GoodsOfExtraBarcode(FormDM->MainConnection, text);
    FillLineGoods(goods.isEmpty() ? text : goods, !goods.isEmpty(), true);
    // The box is emptied whether or not goods were found, so the next scan does not run on from
    // the last one.
    Edit_Codebar->clear();
}

void TFormKC_TJD::BitBtn1Click()
{
    // ready() is tested before the question, so a locked document does not prompt the operator.
    if (!ready() || !ui::AskYesNo(this, QStringLiteral("您确信要提取选中类别中的全部商品吗?")))
        return;
    if (const Outcome extracted = ExtractDiscountableGoods(SQL_MX, DBLookupComboboxEh_LB->currentData().toString()); !extracted)
        ui::ShowError(this, QStringLiteral("提取商品失败！"), extracted.message());
}

void TFormKC_TJD::BitBtn2Click()
{
    if (!ready())
        return;
    const QString label = ComboBox_ZK->currentText();
    double percent = 0;
    // RequireField returns true when the entry is missing, which stops the chain before an empty
    // text is parsed. The percent is used below only after both tests have passed.
    if (RequireField(this, Edit_ZK->text().trimmed(), label) || !TryParseDecimal(this, Edit_ZK->text().trimmed(), label, percent)) {
        ComboBox_ZK->setFocus();
        return;
    }
    if (const Outcome priced = ApplyMarkup(SQL_MX, MarkupTargets().at(ComboBox_ZK->currentIndex()), percent); !priced)
        ui::ShowMsg(this, priced.message(), ui::DefaultCaption, ui::IconWarning);
}

// --- save and approval -------------------------------------------------------------------------

bool TFormKC_TJD::SaveDocument(bool silent)
{
    if (!TakeHeaderDate())
        return false;
    // The period reaches the header here and not while the pickers are being changed, so it has to
    // be set before the post and the checks that follow.
    SQL_ZB[QStringLiteral("SSSJ1")].setValue(validityMoment(DateTimePicker11, DateTimePicker12));
    SQL_ZB[QStringLiteral("SSSJ2")].setValue(validityMoment(DateTimePicker21, DateTimePicker22));
    SQL_ZB.post();
    // The chain stops at the first failure: lines are not checked under an incomplete header, and
    // nothing is stored unless both checks pass.
    return HeaderComplete() && LinesAccepted(CheckStockLines(m_kind, SQL_ZB, SQL_MX)) && StoreStockDocument(silent);
}

void TFormKC_TJD::ApproveDocument()
{
    // The document stays saved when the right is refused.
    if (documentOpen() && SaveDocument(true) && !DocRightDenied(m_kind.code, QStringLiteral("OK")))
        RunPosting(true);
}

// --- hot keys ---------------------------------------------------------------------------------------

void TFormKC_TJD::RunHotKey(int action)
{
    // The shared handler gets the key first. Action 184 counts only when that handler did not take
    // it and the document can be edited; it moves to the end date of the period.
    if (!RunDocumentHotKey(action, btNotOK, GoodsPictureWindow, m_stockDept) && action == 184 && ready())
        DateTimePicker21->setFocus();
}
