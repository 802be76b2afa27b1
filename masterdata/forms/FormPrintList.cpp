/*
 * Runs the on-screen list of goods to be printed as barcode labels or shelf tags: a base window
 * reads the operator's stored list one page at a time into m_list, and two subclasses add their
 * own barcode handling. Edits stay in m_list until save() writes them, so paths that read the list
 * again either save first or ask before dropping them. Goods reach the list through takeGoods()
 * row by row, through receipt lines appended to m_list, or through a stock extraction that works
 * on the stored table. Printing saves, then reads the stored list back and expands it into copies.
 * The subclass constructors rely on the base having opened the list and built the layout.
 */
#include "masterdata/forms/FormPrintList.h"

#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/HotKeys.h"
#include "core/WindowControls.h"
#include "core/forms/FormHotKeyDef.h"
#include "core/ListFillers.h"
#include "core/Pickers.h"
#include "core/PrintFormats.h"
#include "core/PrintVariables.h"
#include "masterdata/PickerRules.h"
#include "masterdata/ProductRules.h"
#include "masterdata/forms/FormCX_RKD.h"
#include "masterdata/forms/ListBars.h"
#include "masterdata/forms/MasterList.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString UnsavedQuestion = QStringLiteral("数据还没有保存，您确信要退出吗？");

// Shows MC and keeps BM as the item's data, which is what department() and the stock extraction
// read back. Items are added after those already there, and an empty dataset adds none.
void fillCombo(QComboBox *combo, db::Dataset &rows)
{
    for (bool more = rows.first(); more; more = rows.next())
        combo->addItem(rows[QStringLiteral("MC")].asString(), rows[QStringLiteral("BM")].asString());
}

void fillCategories(QComboBox *combo)
{
    // The entry for all categories goes in first, so it is the initial selection and the sole
    // choice when the query fails.
    combo->addItem(AllName, AllCode);
    db::Dataset categories(&FormDM->MainConnection);
    if (categories.open(QStringLiteral("select BM,MC from BM_SPLB where QY_FLAG='T' order by BM")))
        fillCombo(combo, categories);
}

} // namespace

PrintListWindow::PrintListWindow(QWidget *parent, const QString &key, const QString &table, const QString &caption,
                                 ListCount count, const QString &checkCaption)
    : QWidget(parent), m_key(key), m_count(count), m_table(table), m_list(&FormDM->MainConnection),
      m_departments(&FormDM->MainConnection)
{
    // Set before addPaging() runs, because the page size is kept under this object name; the
    // destructor stores it under the same name.
    setObjectName(key == QLatin1String("SPTM") ? QStringLiteral("FormPrintTM") : QStringLiteral("FormPrintJQ"));
    setWindowTitle(caption);
    // Closing destroys the window, and it is the destructors that store the page size and, for
    // labels, the check box.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);

    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbDelete = ui::ToolButton("tbDelete", QStringLiteral("删除[&D]"), this);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    auto *tbPrintFormat = ui::ToolButton("tbPrintFormat", QStringLiteral("格式[&G]"), this);
    auto *tbSZBL = ui::ToolButton("tbSZBL", QStringLiteral("表栏[&B]"), this);
    auto *tbHotKey = ui::ToolButton("tbHotKey", QStringLiteral("热键[&H]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    auto *commands = new QWidget(this);
    m_commandRow = new QHBoxLayout(commands);
    m_commandRow->setContentsMargins(0, 0, 0, 0);
    for (QToolButton *button : {tbSave, tbDelete, tbPrint, tbPrintFormat, tbSZBL, tbHotKey, tbExit})
        m_commandRow->addWidget(button);
    m_commandRow->addStretch();
    layout->addWidget(commands);
    connect(tbSave, &QToolButton::clicked, this, [this] { save(false); });
    connect(tbDelete, &QToolButton::clicked, this, &PrintListWindow::deleteAll);
    connect(tbPrint, &QToolButton::clicked, this, &PrintListWindow::print);
    connect(tbPrintFormat, &QToolButton::clicked, this, &PrintListWindow::choosePrintFormat);
    connect(tbSZBL, &QToolButton::clicked, this,
            [this] { ShowDisplayStyle(*m_grid, m_key); });
    connect(tbHotKey, &QToolButton::clicked, this, [this] {
        // The dialog is modal, so the keys are read again once it closes and the key filter below
        // works with the new ones at once.
        TFormHotKeyDef(this, m_key).exec();
        (void)LoadHotKeys(m_key, m_hotKeys);
    });
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);

    auto *conditions = new QHBoxLayout;
    DBLookupComboboxEh_BM = new QComboBox(this);
    DBLookupComboboxEh_BM->setObjectName(QStringLiteral("DBLookupComboboxEh_BM"));
    if (FillDeptList(m_departments, true, true, false))
        fillCombo(DBLookupComboboxEh_BM, m_departments);
    // findData() gives -1 when the operator's department is not in the combo; the first entry is
    // then selected instead of none.
    DBLookupComboboxEh_BM->setCurrentIndex(std::max(0, DBLookupComboboxEh_BM->findData(CurrentOperatorDept)));
    DBLookupComboboxEh_LB = new QComboBox(this);
    DBLookupComboboxEh_LB->setObjectName(QStringLiteral("DBLookupComboboxEh_LB"));
    fillCategories(DBLookupComboboxEh_LB);
    stockCheck = new QCheckBox(checkCaption, this);
    btGenerate = ui::PushButton("btGenerate", QStringLiteral("根据条件从库存中提取商品[&K]"), this);
    conditions->addWidget(new QLabel(QStringLiteral("部门："), this));
    conditions->addWidget(DBLookupComboboxEh_BM);
    conditions->addWidget(new QLabel(QStringLiteral("商品类别："), this));
    conditions->addWidget(DBLookupComboboxEh_LB);
    conditions->addWidget(stockCheck);
    conditions->addWidget(btGenerate);
    btReference = ui::PushButton("btReference", QStringLiteral("从[采购入库单]中提取商品[&K]"), this);
    conditions->addWidget(btReference);
    connect(btReference, &QPushButton::clicked, this, &PrintListWindow::extractFromReceipt);
    conditions->addStretch();
    layout->addLayout(conditions);
    connect(btGenerate, &QPushButton::clicked, this, &PrintListWindow::extractFromStock);

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setToolTip(QStringLiteral("双击－显示商品图例(片) "));
    layout->addWidget(m_grid, 1);
    addPaging(layout);
    // The list has to be open before the lines below, which attach a handler to one of its fields
    // and bind it to the grid. Subclass constructors count on this too.
    loadPage();
    // A typed code is a search text, not a value to store: takeGoods() fills the whole row from
    // the goods found, and when nothing is found this handler writes nothing. Clearing the cell is
    // the one case stored as typed.
    m_list.field(QStringLiteral("SPBM")).info().onSetText = [this](db::Field &field, const QString &text) {
        if (text.isEmpty())
            field.setValue(text);
        else
            takeGoods(text, false);
    };
    m_list.onNewRecord = [](db::Dataset &list) { // numbered when saved, after the stored list's last row
        // ID holds the operator's code, not a row number; it marks whose list the row belongs to.
        list.field(QStringLiteral("ID")).setValue(CurrentOperatorCode);
        list.field(QStringLiteral("SL")).setValue(1);
    };
    setUpGrid();
    layout->addWidget(ListNavigator(this, m_list, [this] { m_list.append(); }, [this] { m_list.remove(); }));
    loadPrintFormat();
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &PrintListWindow::showPicture);
    if (!LoadHotKeys(m_key, m_hotKeys))
        ui::ShowError(this, QStringLiteral("读取热键失败！"), m_hotKeys.lastError());
    InstallEnterToTab(this);
    // Returns true only when a key matched and runHotKey() knew the action. The call is virtual,
    // so a subclass can add actions without touching this filter.
    InstallWindowKeyFilter(this, [this](QWidget *, const QKeyEvent &key) {
        const int action = FindHotKey(key, m_hotKeys);
        return action > 0 && runHotKey(action);
    });
}

PrintListWindow::~PrintListWindow()
{
    StorePickerPageSize(objectName(), m_paging.pageSize);
}

void PrintListWindow::addPaging(QLayout *layout)
{
    QWidget *bar = nullptr;
    // Order matters: ask first, and change nothing when the user refuses. A new size restarts at
    // page 1 because the old page number would mean other rows: page 3 begins at row 41 with 20
    // rows a page, but at row 201 with 100.
    const PagingControls paging = NewPagingRow(this, bar, m_paging, objectName(), [this](int size) {
        if (!mayDropEdits())
            return;
        m_paging.pageSize = size;
        m_list.cancelBatch();
        setPage(1);
    });
    Edit_PageSize = paging.pageSize;
    Panel_Page = paging.pages;
    layout->addWidget(bar);
    connect(Panel_Page, &PagingBar::pageRequested, this, [this](int page) {
        if (mayDropEdits()) {
            m_list.cancelBatch();
            setPage(page);
        }
    });
}

bool PrintListWindow::mayDropEdits()
{
    // Asks only when an open list has unsaved changes. It discards nothing itself; callers that go
    // on to read another page must call cancelBatch().
    return !m_list.isActive() || !m_list.hasUnsavedChanges() || ui::AskYesNo(this, UnsavedQuestion);
}

void PrintListWindow::setPage(int page)
{
    // Does not check for unsaved edits, so callers settle those beforehand. Numbers below 1 become
    // 1.
    m_paging.page = std::max(page, 1);
    loadPage();
}

// Reads the page m_paging names and leaves the list on its first row. An empty page beyond the
// first falls back to page 1, not to the page before; the call back through setPage() cannot
// repeat, since the page is then 1.
void PrintListWindow::loadPage()
{
    ui::WaitCursor wait;
    const bool read = OpenPrintListPage(m_list, m_paging, m_table, CurrentOperatorCode);
    Panel_Page->setPageInfo(m_paging);
    if (!read)
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_list.lastError());
    else if (m_list.isEmpty() && m_paging.page > 1) // the rows of the page were removed
        setPage(1);
    m_list.first();
}

void PrintListWindow::reloadPage(int page)
{
    // A plain page turn keeps the cursor; after the stored list has changed it must be reset, or
    // the paging would go on from the old state.
    m_paging.cursor.reset();
    setPage(page > 0 ? page : m_paging.page);
}

bool PrintListWindow::runHotKey(int action)
{
    switch (action) {
    case 402:
        m_grid->setFocus();
        // recNo() counts from 1 and the model from 0, so record 3 is row 2; the max keeps the row
        // from going below 0. The cell is made current because pickGoods() puts its first goods
        // into the current row.
        m_grid->setCurrentIndex(m_grid->model()->index(std::max(0, m_list.recNo() - 1), m_grid->columnOf(QStringLiteral("SPBM"))));
        pickGoods();
        return true;
    case 403:
        showPicture();
        return true;
    case 404:
        RunPicker(ProductSearch, DatasetQuery{&m_list, {}, 0}, this);
        return true;
    case 421:
        choosePrintFormat();
        return true;
    // Removes the row from the open page only; the stored list follows at the next save().
    case 801:
        if (!m_list.isEmpty())
            m_list.remove();
        return true;
    default:
        return false;
    }
}

void PrintListWindow::showPicture()
{
    if (!m_list.isEmpty())
        ShowGoodsWindow(GoodsPictureWindow, {m_list.field(QStringLiteral("SPBM")).asString(),
                                             m_list.field(QStringLiteral("SPMC")).asString()}, this);
}

void PrintListWindow::setUpGrid()
{
    ApplyFieldFormats(m_list);
    m_grid->setDataset(&m_list);
    const QList<std::pair<const char *, const char *>> columns = {
        {"XH", "序号"},     {"SPBM", "商品编码"}, {"SPTM", "商品条码"}, {"SPMC", "商品名称"}, {"SX01", "属性一"},
        {"SX02", "属性二"}, {"SX03", "属性三"},   {"SX04", "属性四"},   {"JLDW", "单位"},     {"SL", "打印数量"},
        {"PFJ", "批发价"},  {"LSJ", "零售价"},    {"HYJ", "会员价"}};
    for (const auto &[field, title] : columns) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.title = QString::fromUtf8(title);
        // Only the columns named in this text can be edited. The test looks for a substring, so a
        // new column's name must not occur inside it by chance: SL is found, LSJ is not and stays
        // read-only.
        column.readOnly = !QByteArray("SPBM,SPTM,SL").contains(field);
        column.visible = QByteArray(field) != "SX04";
        m_grid->addColumn(column);
    }
    // Applied after the columns are added, so that the layout kept for the key works on the
    // defaults set above, such as the hidden SX04.
    ApplyGridLayout(*m_grid, m_key);
    // Set up again whenever rows come or go or the list is reset.
    const auto footer = [this] { SetupGridFooter(*m_grid, QStringLiteral("SPBM"), QStringLiteral("SL")); };
    footer();
    for (auto change : {&db::Dataset::rowInserted, &db::Dataset::rowRemoved})
        connect(&m_list, change, this, footer);
    connect(&m_list, &db::Dataset::layoutReset, this, footer);
}

QString PrintListWindow::department() const
{
    return DBLookupComboboxEh_BM->currentData().toString();
}

void PrintListWindow::addCommand(QToolButton *command)
{
    // The row ends with the exit button and the stretch, hence the 2. With the seven base buttons
    // and the stretch count() is 8, so the command goes in at index 6, where the exit button
    // stood, and pushes it to 7.
    m_commandRow->insertWidget(m_commandRow->count() - 2, command);
}

bool PrintListWindow::takeGoods(const QString &text, bool knownCode)
{
    db::Dataset goods(&FormDM->MainConnection);
    if (!OpenGoodsMatches(goods, text, knownCode)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), goods.lastError());
        return false;
    }
    // A single match is taken without asking; several go to a picker that works on this same
    // dataset, so the row it leaves current is the one copied below. Cancelling that picker ends
    // in the same warning as no match.
    const bool found = goods.recordCount() == 1 ||
                       (goods.recordCount() > 1 && RunPicker(ProductMatchList, DatasetQuery{&goods, {}, 0}, this));
    if (!found) {
        ui::ShowMsg(this, QStringLiteral("无符合条件的商品！"), ui::DefaultCaption, ui::IconWarning);
        return false;
    }
    // Fills the row but does not post it: pickGoods() and barcodeEntered() post on true and cancel
    // on false.
    FillListRow(m_list, goods, department(), m_count);
    return true;
}

void PrintListWindow::pickGoods()
{
    const std::optional<ProductChoice> chosen = RunPicker(ProductPicker, ProductQuery{}, this);
    if (!chosen)
        return;
    for (int i = 0; i < chosen->codes.size(); ++i) {
        // With rows in the list, three chosen codes fill the current row and append two; with an
        // empty list all three are appended. A code that fails is cancelled and the loop goes on
        // with the next.
        if (i > 0 || m_list.isEmpty())
            m_list.append();
        if (takeGoods(chosen->codes[i], true))
            m_list.post();
        else
            m_list.cancel();
    }
}

void PrintListWindow::extractFromStock()
{
    // The goods are added to the stored table behind m_list, and the page is read again
    // afterwards, so pending edits must be written first; if that fails nothing is extracted.
    if (!save(true))
        return;
    ui::WaitCursor wait;
    if (const Outcome added = AppendStockGoods(FormDM->MainConnection, m_table, CurrentOperatorCode, department(),
                                               DBLookupComboboxEh_LB->currentData().toString(), stockCheck->isChecked(), m_count);
        !added)
        ui::ShowError(this, QStringLiteral("读取数据失败！"), added.message());
    reloadPage(1);
}

void PrintListWindow::extractFromReceipt()
{
    TFormCX_RKD picker(this);
    picker.exec();
    // An empty receipt number means nothing was chosen. The lines go into the open list rather
    // than the stored one, so no save is needed before and they remain unsaved edits after.
    if (picker.receiptNumber().isEmpty())
        return;
    if (!AppendReceiptGoods(m_list, picker.receiptNumber(), department(), m_count))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), FormDM->MainConnection.lastError());
    m_list.first();
}

bool PrintListWindow::save(bool silent)
{
    // On failure the page is not read again, so the edits stay for another try. The silent flag
    // suppresses only the success message; errors are still shown.
    if (const Outcome saved = SavePrintList(m_list, CurrentOperatorCode); !saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        return false;
    }
    reloadPage(); // removed rows renumber the rest
    if (!silent)
        ui::ShowMsg(this, QStringLiteral("保存成功！"));
    return true;
}

void PrintListWindow::deleteAll()
{
    if (!ui::AskYesNo(this, QStringLiteral("您确信要删除全部商品吗?")))
        return;
    // Pending edits are dropped first because they concern rows about to go. The page is read
    // again before the outcome is checked, so even after a failure the grid shows what is really
    // stored.
    m_list.cancelBatch();
    const Outcome cleared = ClearPrintList(FormDM->MainConnection, m_table, CurrentOperatorCode);
    reloadPage(1);
    if (!cleared) {
        ui::ShowError(this, QStringLiteral("删除失败！"), cleared.message());
        return;
    }
    ui::ShowMsg(this, QStringLiteral("删除成功！"));
}

void PrintListWindow::loadPrintFormat()
{
    // The only call that can change m_preview, which print() uses to choose between preview and
    // printer. An empty path leaves the template loaded earlier in place.
    const QString path = GetDocPrintFormat(m_key, m_preview);
    if (!path.isEmpty())
        (void)frReport1.loadFromFile(path);
}

void PrintListWindow::choosePrintFormat()
{
    SetupPrintFormat(QStringLiteral("DJ"), m_key, this);
    loadPrintFormat();
}

void PrintListWindow::print()
{
    // Printing works from the stored list, which covers all pages, while m_list holds one page;
    // unsaved edits would be missing from the output. The save therefore stands even when no print
    // format is found next.
    if (!save(true))
        return;
    if (frReport1.fileName().isEmpty()) {
        ui::ShowMsg(this, QStringLiteral("没有可用的打印格式！"));
        return;
    }
    db::Dataset stored(&FormDM->MainConnection), copies;
    if (!OpenPrintList(stored, m_table, CurrentOperatorCode)) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), stored.lastError());
        return;
    }
    FillPrintCopies(stored, copies);
    frReport1.setDataset(QStringLiteral("SQL_MX"), &copies);
    frReport1.setValueCallback(PrintVariableCallback(nullptr, &copies, 0, windowTitle()));
    if (m_preview) {
        frReport1.preview(this);
    } else {
        // One copy is enough because the quantities are already expanded into rows: SL 3 gives
        // three records. A failed result without a message ends quietly.
        if (const Outcome printed = frReport1.print(1, this))
            ui::ShowMsg(this, QStringLiteral("打印完成！"));
        else if (!printed.message().isEmpty())
            ui::ShowError(this, QStringLiteral("打印失败！"), printed.message());
    }
    // copies is a local dataset that the report engine was given by address, so it must be
    // detached before this method returns.
    frReport1.clearDatasets();
}

void PrintListWindow::closeEvent(QCloseEvent *event)
{
    // The exit button closes the window through here as well, so both ways out ask the same
    // question.
    if (!mayDropEdits()) {
        event->ignore();
        return;
    }
    event->accept();
}

// --- labels ----------------------------------------------------------------------------------------

TFormPrintTM::TFormPrintTM(QWidget *parent)
    : PrintListWindow(parent, QStringLiteral("SPTM"), QStringLiteral("SP_TMDY"), QStringLiteral("商品条码打印"),
                      ListCount::Stock, QStringLiteral("仅提取没有条码(即值为空)或条码是以20开头的商品"))
{
    // Both extraction buttons start with the mnemonic K; each subclass moves one of them to T so
    // that Alt+K stays unambiguous.
    btGenerate->setText(QStringLiteral("根据条件从库存中提取商品[&T]"));
    stockCheck->setObjectName(QStringLiteral("Limit"));
    // Ticked by default: when there is no settings file, and when the file holds no value yet.
    stockCheck->setChecked(!DefaultIni || DefaultIni->readBool(QStringLiteral("SPTM"), QStringLiteral("Limit"), true));
    auto *tbGenerate = ui::ToolButton("tbGenerate", QStringLiteral("生成[&G]"), this);
    addCommand(tbGenerate);
    connect(tbGenerate, &QToolButton::clicked, this, &TFormPrintTM::generateBarcodes);
    list().field(QStringLiteral("SPTM")).info().onSetText = [this](db::Field &field, const QString &text) {
        barcodeTyped(field, text);
    };
}

TFormPrintTM::~TFormPrintTM()
{
    // The check box still exists here, since child widgets are destroyed later, by the QWidget
    // destructor.
    if (DefaultIni)
        DefaultIni->writeBool(QStringLiteral("SPTM"), QStringLiteral("Limit"), stockCheck->isChecked());
}

// The goods master takes the barcode at once; one another goods item carries is refused.
void TFormPrintTM::barcodeTyped(db::Field &field, const QString &text)
{
    const QString code = list().field(QStringLiteral("SPBM")).asString();
    // Without a goods code there is no master record to write to, so the typed barcode is ignored.
    if (code.isEmpty())
        return;
    // The master is written first and the row changes only if that succeeds, so a refused barcode
    // leaves the old one showing. Dropping the page's edits later takes back the row, not the
    // master.
    if (const Outcome written = WriteGoodsBarcode(FormDM->MainConnection, code, text.trimmed()); !written) {
        ui::ShowMsg(this, written.message(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    field.setValue(text.trimmed());
}

void TFormPrintTM::generateBarcodes()
{
    // By the rules in this text, code 12345 is padded to 1234500000 and becomes 201234500000 plus
    // a check digit: 2 + 10 + 1 = 13 digits.
    const QString rules = QStringLiteral("条码生成规则：\n"
                                         "    1.条码由“20+商品编码+校验码”构成，共13位。\n"
                                         "    2.“商品编码”不足10位时，从右侧以“0”补齐；超过10位时，从左侧截取10位。\n"
                                         "    3.“商品编码”必须由数字构成，中间不能有除0-9以外的字符，否则自动以该[商品编码]作为条码。\n"
                                         "    4.“校验码”共1位，是由软件依据相关算法生成。\n"
                                         "您确信要依据该规则生成条码吗?");
    if (!ui::AskYesNo(this, rules))
        return;
    const Result<BarcodeGeneration> made = GenerateInStoreBarcodes(list(), CurrentOperatorCode);
    if (!made) {
        ui::ShowError(this, QStringLiteral("生成失败！"), made.message());
        return;
    }
    // The page is read again before the message appears, so the user sees the new barcodes behind
    // it. Goods that were skipped are not a failure; their notes replace the success text.
    reloadPage();
    QStringList notes;
    if (!made->keptManufacturer.isEmpty())
        notes << QStringLiteral("以下商品已有厂商条码，未生成：") + made->keptManufacturer.join(QStringLiteral("、"));
    if (!made->takenByOther.isEmpty())
        notes << QStringLiteral("以下条码已被其他商品使用，未生成：") + made->takenByOther.join(QStringLiteral("、"));
    ui::ShowMsg(this, notes.isEmpty() ? QStringLiteral("生成成功！") : notes.join(QLatin1Char('\n')));
}

// --- tags --------------------------------------------------------------------------------------------

TFormPrintJQ::TFormPrintJQ(QWidget *parent)
    : PrintListWindow(parent, QStringLiteral("SPJQ"), QStringLiteral("SP_JQDY"), QStringLiteral("商品价签打印"),
                      ListCount::One, QStringLiteral("库存数量大于零"))
{
    stockCheck->setObjectName(QStringLiteral("CheckBox1"));
    btReference->setText(QStringLiteral("从[采购入库单]中提取商品[&T]"));
    stockCheck->setChecked(true);
    // setUpGrid() leaves this column editable, but only the label window has a handler that passes
    // a typed barcode to the goods master, so it is locked here.
    grid()->setColumnReadOnly(grid()->columnOf(QStringLiteral("SPTM")), true);
    Edit_TM = new QLineEdit(this);
    Edit_TM->setObjectName(QStringLiteral("Edit_TM"));
    Edit_TM->setProperty("Tag", KeepEnterTag); // Enter takes the scanned code
    Edit_MC = new QLineEdit(this);
    Edit_MC->setObjectName(QStringLiteral("Edit_MC"));
    Edit_MC->setReadOnly(true);
    Edit_MC->setFocusPolicy(Qt::NoFocus);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("商品条码："), this));
    row->addWidget(Edit_TM);
    row->addWidget(Edit_MC, 1);
    // Index 1 puts the barcode row between the command buttons and the conditions. The cast holds
    // because the base constructor creates a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->insertLayout(1, row);
    connect(Edit_TM, &QLineEdit::returnPressed, this, &TFormPrintJQ::barcodeEntered);
    const auto showName = [this] {
        Edit_MC->setText(list().isEmpty() ? QString() : list().field(QStringLiteral("SPMC")).asString());
    };
    for (const auto signal : {&db::Dataset::currentChanged, &db::Dataset::rowChanged})
        connect(&list(), signal, this, showName);
    connect(&list(), &db::Dataset::layoutReset, this, showName);
    // The list was loaded before these connections existed, so the first name has to be set by
    // hand.
    showName();
}

bool TFormPrintJQ::runHotKey(int action)
{
    if (action != 301)
        return PrintListWindow::runHotKey(action);
    Edit_TM->setFocus();
    return true;
}

void TFormPrintJQ::barcodeEntered()
{
    const QString text = Edit_TM->text().trimmed();
    if (text.isEmpty()) {
        // The box is exempt from Enter acting as Tab, so an empty Enter moves the focus on here.
        focusNextChild();
        return;
    }
    // Cleared before the lookup, so the box is ready for the next scan whether or not goods are
    // found.
    Edit_TM->clear();
    const QString holder = ExtraBarcodeHolder(FormDM->MainConnection, text);
    // A current row without a goods code is reused; otherwise a new one is appended, so scanning
    // never overwrites goods already listed.
    if (list().isEmpty() || !list().field(QStringLiteral("SPBM")).asString().isEmpty())
        list().append();
    else
        list().edit();
    // When the barcode is an extra one, the holder's code is exact and is looked up as known;
    // otherwise the scanned text goes through the general match, which may open the picker.
    if (takeGoods(holder.isEmpty() ? text : holder, !holder.isEmpty()))
        list().post();
    else
        list().cancel();
}
