/*
 * Edits goods prices in a grid, page by page, for all departments or for one. The category tree,
 * the department box and the three conditions decide which rows loadPage() reads into m_rows, and
 * the text filter then narrows only what was read. Prices are changed by hand or by percentages
 * from a base price, and save() sends them to the goods or to the chosen department. Actions that
 * would replace the rows or close the window first go through mayDropEdits(). Department, page
 * size and percentages are restored at construction and stored in the destructor.
 */
#include "masterdata/forms/FormPriceManager.h"

#include "core/CategoryTree.h"
#include "core/DataModule.h"
#include "core/GridLayout.h"
#include "core/ListFillers.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "masterdata/PickerRules.h"
#include "masterdata/PriceManagerRules.h"
#include "masterdata/ProductRules.h"
#include "masterdata/forms/ListBars.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("PriceManager");
const QString Layout = QStringLiteral("FormPriceManager");

// The grid's columns: code and name read-only, barcode, attributes, unit, the nine prices, the
// tracking price and the three flags.
void addColumns(grid::DataGrid &grid)
{
    const QList<std::tuple<const char *, const char *, bool>> columns = {
        {"BM", "商品编码", true},   {"MC", "商品名称", true}, {"TM", "商品条码", false}, {"SX01", "属性一", true},
        {"SX02", "属性二", true},   {"SX03", "属性三", true}, {"SX04", "属性四", true},  {"JLDW", "单位", true},
        {"JJ", "进价", false},      {"PFJ", "批发价", false}, {"LSJ", "零售价", false},  {"HYJ", "会员价", false},
        {"P1", "售价一", false},    {"P2", "售价二", false},  {"P3", "售价三", false},   {"P4", "售价四", false},
        {"P5", "售价五", false},    {"GZJ", "跟踪价", true},  {"ZP_FLAG", "赠品", false}, {"DZ_FLAG", "打折", false},
        {"JF_FLAG", "积分", false}};
    for (const auto &[field, title, readOnly] : columns) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        // The titles are Chinese narrow literals and need decoding as UTF-8, while the field names
        // above are plain ASCII.
        column.title = QString::fromUtf8(title);
        column.readOnly = readOnly;
        const QByteArray name(field);
        // Starts with the fourth attribute, the tracking price and P1 to P5 hidden. The length
        // test separates those from PFJ, which also begins with P but has three letters. The
        // purchase price JJ is hidden only when costs are hidden from this user.
        column.visible = name != "SX04" && name != "GZJ" && !(name.startsWith('P') && name.size() == 2) &&
                         !(CostHidden && name == "JJ");
        if (name.endsWith("_FLAG"))
            column.kind = grid::CellKind::CheckBox;
        grid.addColumn(column);
    }
}

} // namespace

TFormPriceManager::TFormPriceManager(QWidget *parent)
    : QWidget(parent), m_rows(&FormDM->MainConnection), m_departments(&FormDM->MainConnection)
{
    setObjectName(QStringLiteral("FormPriceManager"));
    setWindowTitle(QStringLiteral("定价管理"));
    // Closing deletes the window, which runs the destructor and so stores the settings.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QHBoxLayout(this);
    tv_lb = new QTreeWidget(this);
    tv_lb->setObjectName(QStringLiteral("tv_lb"));
    tv_lb->setHeaderHidden(true);
    outer->addWidget(tv_lb, 1);
    auto *right = new QVBoxLayout;
    outer->addLayout(right, 4);

    auto *top = new QGridLayout;
    DBLookupComboboxEh_BM = new QComboBox(this);
    DBLookupComboboxEh_BM->setObjectName(QStringLiteral("DBLookupComboboxEh_BM"));
    // The entry for all departments is added by hand, so it is there even if the department list
    // cannot be read.
    DBLookupComboboxEh_BM->addItem(AllName, AllCode);
    if (FillDeptList(m_departments, true, true, false))
        for (bool more = m_departments.first(); more; more = m_departments.next())
            DBLookupComboboxEh_BM->addItem(m_departments[QStringLiteral("MC")].asString(),
                                           m_departments[QStringLiteral("BM")].asString());
    ComboBox_JZJ = new QComboBox(this);
    ComboBox_JZJ->setObjectName(QStringLiteral("ComboBox_JZJ"));
    ComboBox_JZJ->addItems(priceChoices());
    top->addWidget(new QLabel(QStringLiteral("部    门："), this), 0, 0);
    top->addWidget(DBLookupComboboxEh_BM, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("基准价格："), this), 0, 2);
    top->addWidget(ComboBox_JZJ, 0, 3);
    right->addLayout(top);

    auto *percents = new QGroupBox(QStringLiteral("在[基准价格]基础上的调价幅度(%)"), this);
    auto *percentGrid = new QGridLayout(percents);
    // Slot i belongs to SalePriceColumns()[i], but its caption is PriceManagerTypeNames[i + 1],
    // because that list has one more entry at the front. The boxes stand four to a row: i = 5
    // lands in row 1, with its label in column 2 and its edit in column 3.
    for (int i = 0; i < 8; ++i) {
        percentEdits[i] = new QLineEdit(percents);
        percentEdits[i]->setObjectName(QStringLiteral("Edit_") + SalePriceColumns()[i]);
        percentGrid->addWidget(new QLabel(PriceManagerTypeNames[i + 1] + QStringLiteral("："), percents), i / 4, (i % 4) * 2);
        percentGrid->addWidget(percentEdits[i], i / 4, (i % 4) * 2 + 1);
    }
    auto *spClear = ui::PushButton("spClear", QStringLiteral("清空幅度[&C]"), percents);
    percentGrid->addWidget(spClear, 2, 0);
    connect(spClear, &QPushButton::clicked, this, [this] {
        for (QLineEdit *edit : percentEdits)
            edit->clear();
    });
    right->addWidget(percents);

    auto *conditions = new QGroupBox(QStringLiteral("汇总条件："), this);
    auto *conditionRow = new QHBoxLayout(conditions);
    for (int i = 0; i < 3; ++i) {
        conditionFields[i] = new QComboBox(conditions);
        conditionFields[i]->addItems(priceChoices());
        conditionFields[i]->setCurrentText(QStringLiteral("零售价"));
        conditionOperators[i] = new QComboBox(conditions);
        // The order of these entries is a contract with OpenPriceListPage, since loadPage() passes
        // on only the index: 0 for equal, 1 for greater, 2 for less.
        conditionOperators[i]->addItems({QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于")});
        conditionValues[i] = new QLineEdit(conditions);
        conditionValues[i]->setObjectName(QStringLiteral("conditionValue%1").arg(i + 1));
        conditionRow->addWidget(conditionFields[i]);
        conditionRow->addWidget(conditionOperators[i]);
        conditionRow->addWidget(conditionValues[i]);
    }
    right->addWidget(conditions);

    auto *filterRow = new QHBoxLayout;
    filterField = new QComboBox(this);
    filterField->addItem(QStringLiteral("商品编码"), QStringLiteral("BM"));
    filterField->addItem(QStringLiteral("商品名称"), QStringLiteral("MC"));
    filterField->addItem(QStringLiteral("商品条码"), QStringLiteral("TM"));
    filterText = new QLineEdit(this);
    filterText->setObjectName(QStringLiteral("filterText"));
    filterRow->addWidget(new QLabel(QStringLiteral("过滤(F1)："), this));
    filterRow->addWidget(filterField);
    filterRow->addWidget(filterText, 1);
    right->addLayout(filterRow);
    connect(filterText, &QLineEdit::textChanged, this, &TFormPriceManager::applyFilter);
    connect(filterField, &QComboBox::currentIndexChanged, this, &TFormPriceManager::applyFilter);
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, filterText, qOverload<>(&QWidget::setFocus));

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    addColumns(*m_grid);
    m_grid->setDataset(&m_rows);
    right->addWidget(m_grid, 1);
    QWidget *pagingBar = nullptr;
    // A new page size goes through list(), which returns to page 1, because the old page number
    // covers other rows at the new size.
    const PagingControls paging = NewPagingRow(this, pagingBar, m_paging, Layout, [this](int size) {
        m_paging.pageSize = size;
        list();
    });
    Edit_PageSize = paging.pageSize;
    Panel_Page = paging.pages;
    right->addWidget(pagingBar);
    connect(Panel_Page, &PagingBar::pageRequested, this, &TFormPriceManager::setPage);

    auto *btSum = ui::ToolButton("btSum", QStringLiteral("汇总[&H]"), this);
    auto *btAdjust = ui::ToolButton("btAdjust", QStringLiteral("调价[&T]"), this);
    auto *btSave = ui::ToolButton("btSave", QStringLiteral("保存[&S]"), this);
    auto *btColumn = ui::ToolButton("btColumn", QStringLiteral("表栏[&B]"), this);
    auto *btExit = ui::ToolButton("btExit", QStringLiteral("退出[&E]"), this);
    right->addWidget(ui::ToolBarRow(this, {btSum, btAdjust, btSave, btColumn, btExit}));
    connect(btSum, &QToolButton::clicked, this, &TFormPriceManager::list);
    connect(btAdjust, &QToolButton::clicked, this, &TFormPriceManager::adjust);
    connect(btSave, &QToolButton::clicked, this, &TFormPriceManager::save);
    connect(btColumn, &QToolButton::clicked, this,
            [this] { ShowDisplayStyle(*m_grid, Layout); });
    connect(btExit, &QToolButton::clicked, this, &QWidget::close);

    // The stored department is selected before the box is connected to list(), so restoring it
    // loads nothing.
    if (DefaultIni) {
        const QString chosen = DefaultIni->readString(Section, QStringLiteral("MRBM"), AllCode);
        // A stored department that is no longer in the list falls back to index 0, the entry for
        // all departments.
        DBLookupComboboxEh_BM->setCurrentIndex(std::max(0, DBLookupComboboxEh_BM->findData(chosen)));
        for (int i = 0; i < 8; ++i)
            percentEdits[i]->setText(DefaultIni->readString(Section, SalePriceColumns()[i]));
    }
    if (!LoadCategoryTree(*tv_lb, AllCode, QStringLiteral("商品类别"), {}, QStringLiteral("BM_SPLB"), false, true))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), FormDM->MainConnection.lastError());
    // Passes each opened node to ExpandCategory, so child categories are handled when they are
    // needed.
    connect(tv_lb, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *node) { ExpandCategory(node, false, {}, QStringLiteral("BM_SPLB"), true); });
    // Connected only after the tree has been loaded, so filling it does not trigger a query. From
    // here on, selecting a category or a department lists at once.
    connect(tv_lb, &QTreeWidget::currentItemChanged, this, &TFormPriceManager::list);
    connect(DBLookupComboboxEh_BM, &QComboBox::currentIndexChanged, this, &TFormPriceManager::list);
}

// Stores the choices for the next opening, or nothing at all when there is no settings object.
TFormPriceManager::~TFormPriceManager()
{
    if (!DefaultIni)
        return;
    DefaultIni->writeString(Section, QStringLiteral("MRBM"), department());
    StorePickerPageSize(Layout, m_paging.pageSize);
    for (int i = 0; i < 8; ++i)
        DefaultIni->writeString(Section, SalePriceColumns()[i], percentEdits[i]->text());
}

// Drops the first name, the cost, when costs are hidden. Positions in the combo boxes then sit one
// lower than in PriceManagerTypeNames, so a choice must be translated back by its text and not by
// its index.
QStringList TFormPriceManager::priceChoices() const
{
    return CostHidden ? PriceManagerTypeNames.mid(1) : PriceManagerTypeNames;
}

QString TFormPriceManager::department() const
{
    return DBLookupComboboxEh_BM->currentData().toString();
}

// True when the rows may be replaced or the window closed. The tests run in order, so the question
// appears only for an open dataset with unsaved changes.
bool TFormPriceManager::mayDropEdits()
{
    return !m_rows.isActive() || !m_rows.hasUnsavedChanges() ||
           ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"));
}

// Starts a new listing from page 1. It needs a selected category, and if the user wants to keep
// unsaved edits the rows stay as they are.
void TFormPriceManager::list()
{
    if (!tv_lb->currentItem() || !mayDropEdits())
        return;
    m_paging.page = 1;
    loadPage();
}

// Changes the page within an existing listing, so it does nothing before the first one. A page
// below 1 counts as 1.
void TFormPriceManager::setPage(int page)
{
    if (!m_rows.isActive() || !mayDropEdits())
        return;
    m_paging.page = std::max(page, 1);
    loadPage();
}

// Reads the current page with the conditions as they stand now. It replaces the rows without
// asking, so callers must have dealt with unsaved edits first.
void TFormPriceManager::loadPage()
{
    QTreeWidgetItem *node = tv_lb->currentItem();
    if (!node)
        return;
    const QString category = CategoryNodeData(node);
    QList<PriceCondition> conditions;
    // The column is found through the chosen text, which works whether or not the cost entry was
    // left out of the box.
    for (int i = 0; i < 3; ++i)
        conditions << PriceCondition{PriceTypeColumns[PriceManagerTypeNames.indexOf(conditionFields[i]->currentText())],
                                     conditionOperators[i]->currentIndex(), conditionValues[i]->text()};
    ui::WaitCursor wait;
    // The root node's code for all categories is passed as an empty category.
    const bool read = OpenPriceListPage(m_rows, m_paging, category == AllCode ? QString() : category, conditions, department());
    Panel_Page->setPageInfo(m_paging);
    if (!read) {
        ui::ShowError(this, QStringLiteral("读取数据失败！"), m_rows.lastError());
        return;
    }
    ApplyFieldFormats(m_rows);
    ApplyGridLayout(*m_grid, Layout);
    // The filter is applied again to the fresh rows, and first() comes after it so that the cursor
    // starts from the filtered rows.
    applyFilter();
    m_rows.first();
}

// Keeps the rows whose chosen field contains the text, ignoring case: "ab" keeps "XAB1". It runs
// on each keystroke without a new query, and an empty text removes the filter.
void TFormPriceManager::applyFilter()
{
    if (!m_rows.isActive())
        return;
    const QString field = filterField->currentData().toString();
    const QString text = filterText->text();
    if (text.isEmpty())
        m_rows.clearFilter();
    else
        m_rows.setFilter([field, text](const db::RowView &row) { return row.string(field).contains(text, Qt::CaseInsensitive); });
}

// Applies the percentages to the loaded rows, starting from the chosen base price. The texts go
// over unparsed, in the order of SalePriceColumns(), so a message about a wrong entry comes from
// AdjustPrices.
void TFormPriceManager::adjust()
{
    if (!m_rows.isActive())
        return;
    QStringList texts;
    for (QLineEdit *edit : percentEdits)
        texts << edit->text();
    // Translated by text for the same reason as the conditions: the box may lack the cost entry.
    const QString base = PriceTypeColumns[PriceManagerTypeNames.indexOf(ComboBox_JZJ->currentText())];
    if (const Outcome adjusted = AdjustPrices(m_rows, base, texts, PriceDecimals); !adjusted) {
        ui::ShowError(this, QStringLiteral("调价失败！"), adjusted.message());
        return;
    }
    ui::ShowMsg(this, QStringLiteral("调价成功！"));
}

// Saves the grid's prices if the user holds the SPTZ right, which is checked only once rows are
// loaded. After a failure the method returns without reloading, so the edits stay in the grid for
// another try.
void TFormPriceManager::save()
{
    if (!m_rows.isActive() || OtherRightDenied(this, QStringLiteral("SPTZ")))
        return;
    const QString chosen = department();
    // With all departments selected the prices go to the goods themselves, otherwise to the chosen
    // department, whose name is passed along with its code.
    const Outcome saved = chosen == AllCode ? SaveGoodsPrices(m_rows)
                                            : SaveDepartmentPrices(m_rows, chosen, DBLookupComboboxEh_BM->currentText());
    if (!saved) {
        ui::ShowError(this, QStringLiteral("保存失败！"), saved.message());
        return;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
    m_paging.cursor.reset(); // the saved prices may have moved goods into or out of the conditions
    if (chosen != AllCode) { // the department's rows now hold the grid's prices
        // loadPage() does not ask about unsaved changes, so the pending batch is dropped here
        // before the rows are read again.
        m_rows.cancelBatch();
        loadPage();
    }
}

// Every way of closing, the exit button included, arrives here. Ignoring the event keeps the
// window and its edits, while accepting it leads to deletion.
void TFormPriceManager::closeEvent(QCloseEvent *event)
{
    if (!mayDropEdits()) {
        event->ignore();
        return;
    }
    event->accept();
}
