/*
 * Records the counted quantities of one warehouse in a grid over SQL_ZB. Typed codes, scans and
 * picked goods all end in FillSheetGoods(), which looks the goods up into SQL_SP and puts them on
 * the sheet; a counting device's file is imported in one go. After a scan the quantity box
 * corrects the count of the current row, using the value it held when it was entered. The rows go
 * to SaveStocktakeSheet() when the user saves, and done() asks before unsaved changes are dropped.
 */
#include "inventory/forms/FormKC_Pdzbb.h"

#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/WindowControls.h"
#include "core/forms/DocumentControls.h"
#include "core/forms/FormImportData.h"
#include "inventory/forms/FormKC_LPMX.h"
#include "core/forms/FoundGoods.h"
#include "masterdata/ProductRules.h"
#include "purchasing/PurchaseRules.h"
#include "masterdata/forms/MasterList.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

using namespace document_form;

const QString Title = QStringLiteral("盘点准备表");

const ColumnDesign Columns[] = {
    {"XH", "序号", true, false},       {"SPBM", "商品编码", true, true}, {"SPTM", "商品条码", true, false},
    {"SPMC", "商品名称", true, false}, {"SX01", "", true, false},       {"SX02", "", true, false},
    {"SX03", "", true, false},         {"JLDW", "单位", true, false},   {"SPSL", "实盘数量", true, true},
    {"HWBH", "货位编号", true, false},
};

// Fifteen significant digits are as many as a double holds reliably, so 0.1 + 0.2 gives "0.3" and
// not "0.30000000000000004".
QString numberText(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

TFormKC_Pdzbb *TFormKC_Pdzbb::CreateForWarehouse(QWidget *owner, const QString &warehouseName, const QString &warehouse,
                                                 const QString &deptName, const QString &stockDept)
{
    auto *window = new TFormKC_Pdzbb(owner, warehouse, stockDept);
    window->setWindowTitle(window->windowTitle() + QStringLiteral("  [ 部门：") + deptName + QStringLiteral(" ] [ 仓库：")
                           + warehouseName + QStringLiteral(" ]"));
    return window;
}

TFormKC_Pdzbb::TFormKC_Pdzbb(QWidget *owner, const QString &warehouse, const QString &stockDept)
    : QDialog(owner), SQL_ZB(&FormDM->MainConnection), SQL_SP(&FormDM->MainConnection), m_warehouse(warehouse),
      m_stockDept(stockDept)
{
    setObjectName(QStringLiteral("FormKC_Pdzbb"));
    setWindowTitle(QStringLiteral("登记盘点准备表"));
    if (!OpenStocktakeSheet(SQL_ZB, m_warehouse))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_ZB.lastError());
    // Text typed into the code column is taken as something to search for, and the handler itself
    // stores nothing: FillSheetGoods() fills the row from the goods it finds. Blank text is
    // ignored, so emptying the cell does not clear the goods.
    SQL_ZB[QStringLiteral("SPBM")].info().onSetText = [this](db::Field &, const QString &text) {
        if (!text.trimmed().isEmpty())
            FillSheetGoods(text.trimmed(), SheetGoodsMode::TypedText);
    };
    buildControls();
    connectControls();
    resize(1000, 620);
    focusGoodsColumn();
}

void TFormKC_Pdzbb::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    tbImport = ui::ToolButton("tbImport", QStringLiteral("导入[&I]"), this);
    tbDC = ui::ToolButton("tbDC", QStringLiteral("导出[&O]"), this);
    tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), this);
    tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    layout->addWidget(ui::ToolBarRow(this, {tbSave, tbImport, tbDC, tbPrint, tbHotKey, tbExit}));
    layout->addWidget(ListNavigator(this, SQL_ZB, [this] { SQL_ZB.append(); },
                                    [this] { DeleteCurrentRow(SQL_ZB, [](const QString &) { return false; }); }));
    DBGridEh1 = new grid::DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("Ctrl+Enter 选择商品 ； 双击－显示图例、库存"));
    AddDesignedColumns(*DBGridEh1, SQL_ZB, Columns, {QStringLiteral("SPBM")});
    (void)ApplyFieldFormats(SQL_ZB);
    (void)ApplyGridLayout(*DBGridEh1);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(buildEntryStrip());
}

QWidget *TFormKC_Pdzbb::buildEntryStrip()
{
    auto *strip = new QWidget(this);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    // The tag keeps Enter for this box, where the Enter-to-Tab handling would otherwise turn it
    // into a move. Its returnPressed signal is what adds the scanned goods.
    Edit_Codebar = document_form::box(strip, QStringLiteral("Edit_Codebar"), false, KeepEnterTag);
    Edit_SL = document_form::box(strip, QStringLiteral("Edit_SL"));
    BitBtn1 = ui::PushButton("BitBtn1", QStringLiteral("清空盘点准备表(&C)"), strip);
    BitBtn2 = ui::PushButton("BitBtn2", QStringLiteral("导入盘点机数据(&I)"), strip);
    BitBtn3 = ui::PushButton("BitBtn3", QStringLiteral("查看漏盘商品(&L)"), strip);
    row->addWidget(new QLabel(QStringLiteral("商品条码："), strip));
    row->addWidget(Edit_Codebar, 2);
    row->addWidget(new QLabel(QStringLiteral("数量："), strip));
    row->addWidget(Edit_SL, 1);
    for (QPushButton *button : {BitBtn1, BitBtn2, BitBtn3})
        row->addWidget(button);
    return strip;
}

void TFormKC_Pdzbb::connectControls()
{
    connect(tbSave, &QToolButton::clicked, this, &TFormKC_Pdzbb::tbSaveClick);
    connect(tbImport, &QToolButton::clicked, this, &TFormKC_Pdzbb::tbImportClick);
    connect(tbDC, &QToolButton::clicked, this, [this] { (void)ExportToExcel(SQL_ZB, Title, QStringLiteral("黑体"), 18, this); });
    connect(tbPrint, &QToolButton::clicked, this, [this] { PrintStocktakeList(Title, 1, 1, SQL_ZB, this); });
    connect(tbHotKey, &QToolButton::clicked, this, [this] {
        ui::ShowMsg(this, QStringLiteral("F1-输入焦点定位[商品编码] F2-输入焦点定位[商品条码] F3-选择商品 F4-搜索商品"),
                    QStringLiteral("[热键]提示："), ui::IconInformation);
    });
    connect(tbExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormKC_Pdzbb::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormKC_Pdzbb::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormKC_Pdzbb::BitBtn3Click);
    connect(Edit_Codebar, &QLineEdit::returnPressed, this, &TFormKC_Pdzbb::Edit_CodebarKeyPress);
    connect(DBGridEh1, &grid::DataGrid::cellButtonClicked, this, [this] { chooseGoods(); });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] {
        if (SQL_ZB.isActive() && !SQL_ZB.isEmpty())
            ShowGoodsWindow(GoodsPictureWindow, {SQL_ZB[QStringLiteral("SPBM")].asString(), SQL_ZB[QStringLiteral("SPMC")].asString(),
                                                 QStringLiteral("%"), m_stockDept}, this);
    });
    // The quantity box is watched for focus changes, which eventFilter() turns into Edit_SLEnter()
    // and Edit_SLExit().
    Edit_SL->installEventFilter(this);
    InstallEnterToTab(this);
    InstallWindowKeyFilter(this, [this](QWidget *, const QKeyEvent &key) { return runHotKey(key); });
}

bool TFormKC_Pdzbb::runHotKey(const QKeyEvent &key)
{
    const bool ctrlEnter = (key.modifiers() & Qt::ControlModifier) && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
    // Ctrl+Enter is mapped to a made-up key value, F3 plus 100, so that one switch covers it too.
    // It opens the goods choice from wherever the focus is, while plain F3 first moves to the code
    // column.
    switch (ctrlEnter ? int(Qt::Key_F3) + 100 : key.key()) {
    case Qt::Key_F1: focusGoodsColumn(); return true;
    case Qt::Key_F2: Edit_Codebar->setFocus(); return true;
    case Qt::Key_F3: focusGoodsColumn(); chooseGoods(); return true;
    case Qt::Key_F4: ShowProductSearch(SQL_ZB, 0, this); return true;
    case int(Qt::Key_F3) + 100: chooseGoods(); return true;
    default: return false;
    }
}

void TFormKC_Pdzbb::focusGoodsColumn()
{
    DBGridEh1->setFocus();
    // Record numbers start at 1 and model rows at 0, so record 1 is row 0.
    if (SQL_ZB.isActive() && !SQL_ZB.isEmpty())
        DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(SQL_ZB.recNo() - 1, DBGridEh1->columnOf(QStringLiteral("SPBM"))));
}

// --- entry ---------------------------------------------------------------------------------------

void TFormKC_Pdzbb::FillSheetGoods(const QString &text, SheetGoodsMode mode)
{
    if (!OpenSheetGoods(SQL_SP, text, mode)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_SP.lastError());
        return;
    }
    (void)ApplyFieldFormats(SQL_SP);
    // Until this succeeds nothing has been put on the sheet, so a search that ends without goods
    // leaves the rows as they were. Only text typed into the grid passes true here.
    if (!TakeFoundGoods(this, SQL_SP, mode == SheetGoodsMode::TypedText))
        return;
    PutGoodsOnSheet(SQL_ZB, SQL_SP, mode, m_stockDept, m_warehouse);
    SQL_SP.close();
}

void TFormKC_Pdzbb::Edit_CodebarKeyPress()
{
    if (!SQL_ZB.isActive())
        return;
    const QString text = Edit_Codebar->text().trimmed();
    // Enter in an empty barcode box is the way to the quantity box, to correct the count of the
    // goods just scanned.
    if (text.isEmpty()) {
        Edit_SL->setFocus();
        return;
    }
    // Extra barcodes are tried first. A hit replaces the text by the goods code it belongs to;
    // otherwise the scanned text itself is searched for.
    const QString code = ExtraBarcodeGoods(FormDM->MainConnection, text);
    FillSheetGoods(code.isEmpty() ? text : code, code.isEmpty() ? SheetGoodsMode::ScannedText : SheetGoodsMode::ExtraBarcode);
    // The scan stands for one piece. When the user then enters the quantity box, Edit_SLEnter()
    // remembers this 1, so that a typed 5 can be weighed against the 1 already there.
    Edit_SL->setText(QStringLiteral("1"));
    Edit_Codebar->clear();
    Edit_Codebar->setFocus();
}

void TFormKC_Pdzbb::chooseGoods()
{
    if (!SQL_ZB.isActive())
        return;
    QStringList codes;
    if (!ChooseProducts({}, codes, this))
        return;
    // The first code goes to the current row and each further one to a row appended for it, so
    // three picked goods cause two appends.
    for (int i = 0; i < codes.size(); ++i) {
        if (i > 0)
            SQL_ZB.append();
        FillSheetGoods(codes[i], SheetGoodsMode::PickedCode);
    }
}

// A refused quantity must bring the focus back, but during FocusOut the change of focus is still
// under way. The zero timer waits until it is over, and having Edit_SL as its context drops the
// call if the box is gone by then.
bool TFormKC_Pdzbb::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit_SL && event->type() == QEvent::FocusIn)
        Edit_SLEnter();
    else if (watched == Edit_SL && event->type() == QEvent::FocusOut && !Edit_SLExit())
        QTimer::singleShot(0, Edit_SL, [this] { Edit_SL->setFocus(); });
    return QDialog::eventFilter(watched, event);
}

// Remembers what the box held before typing as the base for Edit_SLExit(). Empty or unreadable
// text counts as 0.
void TFormKC_Pdzbb::Edit_SLEnter()
{
    bool number = false;
    m_enteredQuantity = Edit_SL->text().trimmed().toDouble(&number);
    if (!number)
        m_enteredQuantity = 0;
}

bool TFormKC_Pdzbb::Edit_SLExit()
{
    // Without a row there is nothing to correct. Answering true lets the focus go, where false
    // would hold the user in the box.
    if (!SQL_ZB.isActive() || SQL_ZB.isEmpty())
        return true;
    const db::Field count = SQL_ZB[QStringLiteral("SPSL")];
    const QString label = QStringLiteral("数量");
    double typed = 0;
    double counted = 0;
    // Two checks in a fixed order: the first tests the typed text and fills typed, the second
    // works out the new count from it and tests whether the field can hold that. A quantity may
    // pass alone and still fail as part of the total. Because || stops early, counted is
    // meaningful only when neither check refuses.
    const bool refused = BadDecimalTextValue(count, Edit_SL->text(), label, typed)
        || BadDecimalText(count, numberText(counted = CountAfterQuantityBox(count.asFloat(), m_enteredQuantity, typed)), label);
    if (refused) {
        // Putting back the remembered quantity keeps the box and m_enteredQuantity in step for the
        // next attempt.
        Edit_SL->setText(numberText(m_enteredQuantity));
        return false;
    }
    SQL_ZB.edit();
    SQL_ZB[QStringLiteral("SPSL")].setValue(counted);
    SQL_ZB.post();
    // Returns to the barcode box for the next scan wherever the focus was heading, and is delayed
    // because that move has not finished yet.
    QTimer::singleShot(0, Edit_Codebar, [this] { Edit_Codebar->setFocus(); });
    return true;
}

// --- commands -----------------------------------------------------------------------------------

void TFormKC_Pdzbb::tbSaveClick()
{
    if (!SQL_ZB.isActive())
        return;
    const ui::WaitCursor wait;
    if (const Outcome saved = SaveStocktakeSheet(SQL_ZB, m_warehouse); !saved)
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message(), ui::IconWarning);
    else
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
}

void TFormKC_Pdzbb::tbImportClick()
{
    const std::unique_ptr<TFormImportData> import(TFormImportData::CreateForGrid(this, QStringLiteral("KC_Pdzbb"), DBGridEh1));
    import->exec();
}

void TFormKC_Pdzbb::BitBtn1Click()
{
    if (!SQL_ZB.isActive() || !ui::AskYesNo(this, QStringLiteral("您确信要清空盘点准备表吗?")))
        return;
    // Empties the dataset from the end until last() finds no row. SaveStocktakeSheet() is not
    // called here.
    while (SQL_ZB.last())
        SQL_ZB.remove();
}

void TFormKC_Pdzbb::BitBtn2Click()
{
    if (!SQL_ZB.isActive())
        return;
    const QString path = ui::OpenFileName(this, QStringLiteral("选择盘点机文件"), {}, QStringLiteral("Excel files (*.xls *.xlsx)"));
    if (path.isEmpty())
        return;
    const ui::WaitCursor wait;
    const Result<QList<DeviceCount>> counts = ReadCountingDeviceFile(path);
    // If the file cannot be read, the import is skipped and the reading error is carried on, so
    // one message below serves both failures. The cursor goes to the first row in either case.
    const Outcome imported = counts ? ImportDeviceCounts(SQL_ZB, counts.value(), m_stockDept, m_warehouse) : counts.outcome();
    SQL_ZB.first();
    if (!imported)
        ui::ShowMsg(this, imported.message(), ui::DefaultCaption, ui::IconWarning);
}

void TFormKC_Pdzbb::BitBtn3Click()
{
    // Mode 1 compares with the stored preparation sheet of the warehouse, so no count sheet ID is
    // given and rows not yet saved are not taken into account.
    const std::unique_ptr<TFormKC_LPMX> list(TFormKC_LPMX::CreateForStocktake(this, 1, m_warehouse, m_stockDept, QString()));
    list->exec();
}

void TFormKC_Pdzbb::done(int result)
{
    // Returning without calling QDialog::done() keeps the window open. The test has to come before
    // close(), since it reads the changes from the open dataset.
    if (HasUnsavedChanges(SQL_ZB) && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示")))
        return;
    SQL_ZB.close();
    QDialog::done(result);
}
