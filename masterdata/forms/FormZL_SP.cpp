/*
 * Maintains the goods master: a category tree chooses which goods the paged grid lists, and line
 * edits below the grid show further fields of the current row. Grid and edits share the dataset
 * SQL_SP, whose changes stay pending until save. Choosing a category, turning a page or changing
 * the filter ends in loadGoodsPage, which offers to save first; when that save fails, setPage and
 * onNodeChosen put back the old page and category. Dialogs and windows for a single item start
 * from the current row. An application-wide event filter handles F1, Esc and Enter from
 * construction until the window closes.
 */
#include "masterdata/forms/FormZL_SP.h"

#include "core/CategoryTree.h"
#include "core/Codes.h"
#include "core/DataModule.h"
#include "core/ExcelExport.h"
#include "core/GridLayout.h"
#include "core/Lookups.h"
#include "core/Paging.h"
#include "core/PrintVariables.h"
#include "core/Rights.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/WindowControls.h"
#include "core/forms/FormImportData.h"
#include "masterdata/ProductRules.h"
#include "masterdata/forms/GoodsPicker.h"
#include "masterdata/forms/MasterList.h"
#include "masterdata/forms/PagedPicker.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString MorePropertyKey = QStringLiteral("MoreProperty");
constexpr int A3Paper = 8;
constexpr int Landscape = 1;

// The order must match the captions in createGoodsDialogTab, whose button index is used here
// directly: the third button has index 2 and opens GoodsBarcodeDialog.
const PickerKey<GoodsSubTableResult, DatasetQuery> *const GoodsSubTableDialogs[] = {
    &GoodsPriceDialog, &GoodsShelfDialog, &GoodsBarcodeDialog, &GoodsBundleDialog, &GoodsStockLimitDialog};
const PickerKey<Confirmed, GoodsWindowQuery> *const GoodsWindows[] = {&GoodsPictureWindow, &GoodsSplitWindow,
                                                                       &GoodsAssemblyWindow, &GoodsSuppliersWindow};
// The values are indexes into GoodsWindows and must keep its order; SuppliersWindow is 3 and so
// picks the fourth entry.
enum GoodsWindowIndex { PictureWindow, SplitWindow, AssemblyWindow, SuppliersWindow };

QList<grid::GridColumn> goodsColumns()
{
    QList<grid::GridColumn> columns;
    AddGoodsLeadingColumns(columns);
    AddGoodsColumn(columns, "GZJ", false);
    AddGoodsColumn(columns, "CZ_FLAG", false, grid::CellKind::CheckBox);
    for (const char *flag : {"ZP_FLAG", "DZ_FLAG", "JF_FLAG"})
        AddGoodsColumn(columns, flag, true, grid::CellKind::CheckBox);
    AddGoodsColumn(columns, "JFGZ", false);
    // The button in this cell raises cellButtonClicked, which setUpGrid connects to the choice of
    // a code or name for the column's field.
    AddGoodsColumn(columns, "CCTJ", true, grid::CellKind::Button);
    for (const char *field : {"HWBH", "JP", "LB"})
        AddGoodsColumn(columns, field);
    AddGoodsColumn(columns, "QY_FLAG", true, grid::CellKind::CheckBox);
    return columns;
}

const char *const OperatingNotes =
    "1.在左侧选择商品类别后，右侧列出该类别(含下级类别)的商品；新增商品须先选择最下一级类别。\n"
    "2.新增商品自动取得该类别的下一个编码，单位取列表最后一行的单位。\n"
    "3.单位、属性二、属性三、存储条件可输入编码、名称或简拼查找，也可点单元格按钮选择。\n"
    "4.整行复制后可将该行(编码除外)粘贴到其他商品。\n"
    "5.修改后请按[保存]；删除的商品在保存后才从数据库中删除。\n"
    "6.F1 进入过滤框，分页时输入过滤内容后按回车查询。";

} // namespace

// The order matters: createControls makes the widgets used by the later steps, and the dataset
// must be open before its fields are labelled and hooked. loadTree comes after the page size, the
// filter fields and the connections, because it already loads the first page.
TFormZL_SP::TFormZL_SP(QWidget *parent) : QWidget(parent), SQL_SP(&FormDM->MainConnection)
{
    setObjectName(GoodsMasterForm);
    setWindowTitle(QStringLiteral("商品资料"));
    createControls();
    // The condition is never true, so this fetches no goods but gives the dataset its fields
    // before any category is loaded.
    SQL_SP.open(QStringLiteral("select * from BM_SP where 1=0"));
    LabelProductFields(SQL_SP);
    HookProductFieldRules(SQL_SP, this);
    setUpGrid();

    PC->setVisible(DefaultIni && DefaultIni->readBool(GoodsMasterForm, MorePropertyKey, false));
    CheckBox1->setChecked(PC->isVisible());
    // closeEvent stores the page size under the same form name.
    m_paging.pageSize = PickerPageSize(GoodsMasterForm, PageSizes[GoodsMasterPageSizeOption]);
    Edit_PageSize->setText(QString::number(m_paging.pageSize));
    FillProductSearchFields(*ComboBox_FilterItems);

    // Without this right the three commission edits are locked. Their names must be among those
    // createControls registered, since fieldEdit returns null for any other and the result is used
    // unchecked.
    if (OtherRightDenied(nullptr, QStringLiteral("TCTZ")))
        for (const char *field : {"TCL_LR", "TCL_JE", "TCL_SL"}) {
            QLineEdit *edit = fieldEdit(QLatin1String(field));
            edit->setReadOnly(true);
            QPalette palette = edit->palette();
            // Painting the background in the button colour makes the locked edits look different
            // from those that accept input.
            palette.setColor(QPalette::Base, palette.color(QPalette::Button));
            edit->setPalette(palette);
        }

    // The line edits are not bound to the dataset, so each of these signals has to refill them:
    // another current row, changed values in a row, or a new set of rows.
    connect(&SQL_SP, &db::Dataset::currentChanged, this, &TFormZL_SP::showFieldEdits);
    connect(&SQL_SP, &db::Dataset::rowChanged, this, &TFormZL_SP::showFieldEdits);
    connect(&SQL_SP, &db::Dataset::layoutReset, this, &TFormZL_SP::showFieldEdits);
    loadTree();
    InstallEnterToTab(this);
    qApp->installEventFilter(this);
}

// Creates the controls, lays them out and connects them, in that order. The connections use
// members set on the way, so a control must exist before its connect call; PC, for example, comes
// from createPropertyPanel.
void TFormZL_SP::createControls()
{
    auto *tbSave = ui::ToolButton("tbSave", QStringLiteral("保存[&S]"), this);
    auto *tbImport = ui::ToolButton("tbImport", QStringLiteral("导入[&I]"), this);
    auto *tbExport = ui::ToolButton("tbExport", QStringLiteral("导出[&O]"), this);
    auto *tbPrint = ui::ToolButton("tbPrint", QStringLiteral("打印[&P]"), this);
    auto *tbJP = ui::ToolButton("tbJP", QStringLiteral("简拼[&J]"), this);
    auto *tbSplit = ui::ToolButton("tbSplit", QStringLiteral("拆零[&C]"), this);
    auto *tbAssemble = ui::ToolButton("tbAssemble", QStringLiteral("组装[&Z]"), this);
    auto *rbJC = ui::ToolButton("rbJC", QStringLiteral("检测[&C]"), this);
    auto *tbBL = ui::ToolButton("tbBL", QStringLiteral("表栏[&B]"), this);
    auto *tbExit = ui::ToolButton("tbExit", QStringLiteral("退出[&E]"), this);
    QWidget *toolBar =
        ui::ToolBarRow(this, {tbSave, tbImport, tbExport, tbPrint, tbJP, tbSplit, tbAssemble, rbJC, tbBL, tbExit});

    auto *sbCopy = ui::ToolButton("sbCopy", QStringLiteral("整行复制(&F)"), this);
    auto *sbPaste = ui::ToolButton("sbPaste", QStringLiteral("整行粘贴(&N)"), this);
    auto *spGHS = ui::ToolButton("spGHS", QStringLiteral("供货商(&G)"), this);
    // Pasting stays disabled until the first copy, because m_copiedRow holds nothing before that.
    sbPaste->setEnabled(false);
    const PagedListControls controls =
        CreatePagedListControls(this, SQL_SP, [this] { insertRow(); }, [this] { deleteRow(); });
    DBGrid1 = controls.grid;
    tv_lb = controls.tree;
    ComboBox_FilterItems = controls.filterItems;
    Edit_FilterContent = controls.filterContent;
    Edit_PageSize = controls.pageSize;
    Panel_Footer = controls.pagingBar;
    auto *filterRow = new QHBoxLayout;
    for (QToolButton *command : {sbCopy, sbPaste, spGHS})
        filterRow->addWidget(command);
    filterRow->addWidget(new QLabel(QStringLiteral("过滤(F1)："), this));
    filterRow->addWidget(ComboBox_FilterItems);
    filterRow->addWidget(Edit_FilterContent, 1);

    CheckBox1 = new QCheckBox(QStringLiteral("显示更多属性"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("不显示停用商品"), this);
    // Checked before its toggled signal is connected, so setting the default does not load a page.
    CheckBox2->setChecked(true);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(controls.navigator);
    bottom->addWidget(CheckBox1);
    bottom->addWidget(CheckBox2);
    bottom->addStretch();
    bottom->addWidget(Panel_Footer);
    bottom->addWidget(new QLabel(QStringLiteral("每页记录数："), this));
    bottom->addWidget(Edit_PageSize);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(filterRow);
    rightLayout->addWidget(DBGrid1, 1);
    rightLayout->addLayout(bottom);
    rightLayout->addWidget(createPropertyPanel());
    auto *splitter = new QSplitter(this);
    splitter->addWidget(tv_lb);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 1000});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);
    resize(1200, 720);

    connect(tbSave, &QToolButton::clicked, this, &TFormZL_SP::save);
    connect(tbImport, &QToolButton::clicked, this, &TFormZL_SP::import);
    connect(tbExport, &QToolButton::clicked, this, [this] { ExportToExcel(SQL_SP, windowTitle(), QStringLiteral("黑体"), 18, this); });
    connect(tbPrint, &QToolButton::clicked, this,
            [this] { PrintGrid(windowTitle(), {}, {}, 0, 1, Landscape, A3Paper, SQL_SP, this); });
    connect(tbJP, &QToolButton::clicked, this, &TFormZL_SP::rebuildInitials);
    connect(tbSplit, &QToolButton::clicked, this, [this] { openGoodsWindow(SplitWindow); });
    connect(tbAssemble, &QToolButton::clicked, this, [this] { openGoodsWindow(AssemblyWindow); });
    connect(rbJC, &QToolButton::clicked, this, [this] { RunPicker(GoodsDataCheck, NoQuery{}, this); });
    connect(tbBL, &QToolButton::clicked, this, &TFormZL_SP::editLayout);
    connect(tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(sbCopy, &QToolButton::clicked, this, [this, sbPaste] {
        copyRow();
        sbPaste->setEnabled(true);
    });
    connect(sbPaste, &QToolButton::clicked, this, &TFormZL_SP::pasteRow);
    connect(spGHS, &QToolButton::clicked, this, [this] { openGoodsWindow(SuppliersWindow); });
    // Without paging the list is filtered at each change of the text. With paging a change alone
    // does nothing, and eventFilter starts the query on Enter.
    connect(Edit_FilterContent, &QLineEdit::textChanged, this, [this] {
        if (m_paging.pageSize == 0)
            setPage(1);
    });
    // A new page size changes which rows a page number stands for, so the list goes back to page
    // 1.
    connect(Edit_PageSize, &QLineEdit::editingFinished, this, [this] {
        setPageSize(SafeStrToInt(Edit_PageSize->text().trimmed()));
        setPage(1);
    });
    connect(Panel_Footer, &PagingBar::pageRequested, this, &TFormZL_SP::setPage);
    connect(CheckBox1, &QCheckBox::toggled, PC, &QWidget::setVisible);
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { loadGoodsPage(); });
    connect(tv_lb, &QTreeWidget::currentItemChanged, this, &TFormZL_SP::onNodeChosen);
    connect(tv_lb, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem *node) { ExpandCategory(node, false, {}, QStringLiteral("BM_SPLB"), true); });
}

// Creates an edit for one dataset field and registers it in m_fieldEdits, from where
// showFieldEdits fills it and fieldEdit finds it. Adding the edit to a tab's layout later moves it
// from the window to that tab.
QLineEdit *TFormZL_SP::addFieldEdit(const QString &field)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("Edit_") + field);
    m_fieldEdits.append({field, edit});
    // editingFinished also comes when the focus merely leaves, so only text the user has changed
    // is written, and never to an empty list or from a locked edit.
    connect(edit, &QLineEdit::editingFinished, this, [this, field, edit] {
        if (SQL_SP.isEmpty() || edit->isReadOnly() || !edit->isModified())
            return;
        // Reset before the field is set: if setting it opens a message, the edit loses the focus
        // and would otherwise write the same text a second time.
        edit->setModified(false);
        SQL_SP.field(field).setText(edit->text().trimmed());
        // Shows what the field really holds afterwards, in its display format, so text that was
        // not taken over disappears from the edit.
        showFieldEdits();
    });
    return edit;
}

QWidget *TFormZL_SP::createPropertyPanel()
{
    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));

    auto *margins = new QWidget(PC);
    auto *marginGrid = new QGridLayout(margins);
    const QList<std::pair<const char *, const char *>> marginFields = {
        {"FD_PFJ", "批发价："}, {"FD_LSJ", "零售价："}, {"FD_HYJ", "会员价："}, {"FD1", "售价一："},
        {"FD2", "售价二："},    {"FD3", "售价三："},    {"FD4", "售价四："},    {"FD5", "售价五："}};
    // Four pairs of label and edit fill a grid row. Index 5, FD3, lands in row 1 with its label in
    // column 2 and its edit in column 3.
    for (int i = 0; i < marginFields.size(); ++i) {
        marginGrid->addWidget(new QLabel(QString::fromUtf8(marginFields[i].second), margins), i / 4, (i % 4) * 2);
        marginGrid->addWidget(addFieldEdit(QLatin1String(marginFields[i].first)), i / 4, (i % 4) * 2 + 1);
    }
    PC->addTab(margins, QStringLiteral("价格生成幅度(%)"));

    auto *commission = new QWidget(PC);
    auto *commissionGrid = new QGridLayout(commission);
    const QList<std::tuple<const char *, const char *, const char *>> commissionFields = {
        {"TCL_LR", "1.按商品销售毛利的", "% 提成"},
        {"TCL_JE", "2.按商品销售金额的", "% 提成"},
        {"TCL_SL", "3.每销售一件(以实际计量单位为准)商品提", "元"}};
    for (int i = 0; i < commissionFields.size(); ++i) {
        // Each entry holds the field name, the text before the edit and the unit text after it.
        const auto &[field, before, after] = commissionFields[i];
        commissionGrid->addWidget(new QLabel(QString::fromUtf8(before), commission), i, 0);
        commissionGrid->addWidget(addFieldEdit(QLatin1String(field)), i, 1);
        commissionGrid->addWidget(new QLabel(QString::fromUtf8(after), commission), i, 2);
    }
    PC->addTab(commission, QStringLiteral("提成率(额)"));

    PC->addTab(createGoodsDialogTab(), QStringLiteral("增强属性"));
    auto *notes = new QPlainTextEdit(QString::fromUtf8(OperatingNotes), PC);
    notes->setReadOnly(true);
    PC->addTab(notes, QStringLiteral("操作方法"));
    // Opens on the third tab, the one from createGoodsDialogTab; inserting a tab before it changes
    // what this index means.
    PC->setCurrentIndex(2);
    return PC;
}

QWidget *TFormZL_SP::createGoodsDialogTab()
{
    auto *tab = new QWidget(PC);
    auto *column = new QVBoxLayout(tab);
    auto *dialogRow = new QHBoxLayout;
    auto *layout = new QGridLayout;
    column->addLayout(dialogRow);
    column->addLayout(layout);
    column->addStretch();
    const char *const dialogButtons[] = {"&1.商品售价设置", "&2.货位编号设置", "&3.一品多码设置", "&4.捆绑销售设置",
                                         "&5.库存预警设置"};
    // The bound must equal the number of captions above and of entries in GoodsSubTableDialogs.
    // The object names count from 1, so index 0 becomes btnGoodsDialog1.
    for (int i = 0; i < 5; ++i) {
        auto *command = new QPushButton(QString::fromUtf8(dialogButtons[i]), tab);
        command->setObjectName(QStringLiteral("btnGoodsDialog%1").arg(i + 1));
        connect(command, &QPushButton::clicked, this, [this, i] { openGoodsSubTable(i); });
        dialogRow->addWidget(command);
    }
    auto *picture = new QPushButton(QStringLiteral("&6.商品图片设置"), tab);
    picture->setObjectName(QStringLiteral("btnGoodsDialog6"));
    connect(picture, &QPushButton::clicked, this, [this] { openGoodsWindow(PictureWindow); });
    dialogRow->addWidget(picture);
    dialogRow->addStretch();

    auto *planButton = ui::ToolButton("btnChoosePlan", QStringLiteral("..."), tab);
    // Not registered as a field edit, because the plan's name is no field of the goods row;
    // showFieldEdits looks it up from the plan code.
    Edit_ZPCXMC = new QLineEdit(tab);
    Edit_ZPCXMC->setObjectName(QStringLiteral("Edit_ZPCXMC"));
    Edit_ZPCXMC->setReadOnly(true);
    layout->addWidget(new QLabel(QStringLiteral("赠品促销方案："), tab), 1, 0);
    layout->addWidget(addFieldEdit(QStringLiteral("ZPCX")), 1, 1);
    layout->addWidget(planButton, 1, 2);
    layout->addWidget(Edit_ZPCXMC, 1, 3);
    connect(planButton, &QToolButton::clicked, this, &TFormZL_SP::choosePlan);

    auto *supplierButton = ui::ToolButton("btnChooseSupplier", QStringLiteral("..."), tab);
    // Unlike the plan name, the supplier name is a field of the row, so it is registered like the
    // others but locked. It changes through chooseSupplier, not by typing.
    QLineEdit *supplierName = addFieldEdit(QStringLiteral("GHSMC"));
    supplierName->setReadOnly(true);
    layout->addWidget(new QLabel(QStringLiteral("最近一次供货商："), tab), 2, 0);
    layout->addWidget(addFieldEdit(QStringLiteral("GHSBM")), 2, 1);
    layout->addWidget(supplierButton, 2, 2);
    layout->addWidget(supplierName, 2, 3);
    connect(supplierButton, &QToolButton::clicked, this, &TFormZL_SP::chooseSupplier);
    return tab;
}

void TFormZL_SP::setUpGrid()
{
    for (const grid::GridColumn &column : goodsColumns())
        DBGrid1->addColumn(column);
    DBGrid1->setDataset(&SQL_SP);
    // Rows whose QY_FLAG is not T are drawn in the dark palette colour, which sets stopped goods
    // apart when they are listed. An invalid QColor leaves the row without a colour of its own.
    DBGrid1->setRowForeground([this](int row) {
        return SQL_SP.valueAt(row, SQL_SP.fieldIndex(QStringLiteral("QY_FLAG"))).toString() == QLatin1String("T")
                   ? QColor()
                   : palette().color(QPalette::Dark);
    });
    // Applied once the columns exist, under the same form name that editLayout uses.
    ApplyGridLayout(*DBGrid1, GoodsMasterForm);
    connect(DBGrid1, &grid::DataGrid::titleClicked, this, [this](int column) { SortGridByTitle(*DBGrid1, column); });
    connect(DBGrid1, &grid::DataGrid::cellButtonClicked, this,
            [this](int column) { ChooseProductCodeName(SQL_SP, DBGrid1->fieldName(column), this); });
}

// Finds the edit registered for a field by comparing names in turn; null when the field has no
// edit.
QLineEdit *TFormZL_SP::fieldEdit(const QString &field) const
{
    for (const auto &[name, edit] : m_fieldEdits)
        if (name == field)
            return edit;
    return nullptr;
}

QToolButton *TFormZL_SP::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

// An empty result stands both for an empty list and for a row without a code. The functions that
// open dialogs and windows for an item stop on it.
QString TFormZL_SP::currentCode()
{
    return SQL_SP.isEmpty() ? QString() : SQL_SP.field(QStringLiteral("BM")).asString();
}

// Copies the current row into the registered edits, formatted as the grid's model would show them.
// With a closed dataset or no rows the edits are emptied, so values of an earlier item do not stay
// on screen.
void TFormZL_SP::showFieldEdits()
{
    const bool rows = SQL_SP.isActive() && !SQL_SP.isEmpty();
    for (const auto &[name, edit] : m_fieldEdits) {
        const db::Field field = SQL_SP.field(name);
        edit->setText(rows ? db::DatasetModel::displayText(field.info(), field.value()) : QString());
        // Marks the text as coming from the dataset, so leaving the edit does not write it back.
        edit->setModified(false);
    }
    // The row stores only the plan's code, so its name is looked up again at each refresh.
    Edit_ZPCXMC->setText(rows ? LookupName(QStringLiteral("BM_ZPCX"), SQL_SP.field(QStringLiteral("ZPCX")).value()) : QString());
}

// Rebuilds the category tree and returns to its top node and the first page. It runs at
// construction and after a confirmed refresh.
void TFormZL_SP::loadTree()
{
    LoadCategoryTree(*tv_lb, QStringLiteral("%"), QStringLiteral("商品类别"), {}, QStringLiteral("BM_SPLB"), true, true);
    {
        // Selecting the top node would otherwise run onNodeChosen and load the page there as well
        // as below.
        const QSignalBlocker quiet(tv_lb);
        tv_lb->setCurrentItem(tv_lb->topLevelItem(0));
    }
    m_category = QStringLiteral("%");
    setPage(1);
}

// Handles a new current tree node. Two nodes are commands for adding a category and refreshing the
// tree: they ask for confirmation and then give the selection back. Any other node becomes the
// category whose goods are listed.
void TFormZL_SP::onNodeChosen(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    if (!node)
        return;
    const QString value = CategoryNodeData(node);
    if (value == AddNewCodeNode || value == RefreshTreeNode) {
        const bool adding = value == AddNewCodeNode;
        const bool confirmed = ui::AskYesNo(this, adding ? QStringLiteral("您确信要新增类别吗?") : QStringLiteral("您确信要刷新列表吗?"));
        if (confirmed && adding && !ShowChildWindow(GoodsCategoriesWindow))
            ShowNotProvided(this);
        // Refreshing replaces the tree's items while the tree is still reporting the change and
        // previous is still needed below. The queued call runs loadTree only after this handler
        // has returned.
        if (confirmed && !adding)
            QMetaObject::invokeMethod(this, &TFormZL_SP::loadTree, Qt::QueuedConnection);
        const QSignalBlocker quiet(tv_lb); // a command node is no category: the shown one stays selected
        tv_lb->setCurrentItem(previous);
        return;
    }
    const QString shown = m_category;
    // Set before the load, because loadGoodsPage builds its condition from this member and takes
    // no category itself.
    m_category = value;
    if (node->parent())
        ExpandCategory(node, false, {}, QStringLiteral("BM_SPLB"), true);
    if (setPage(1))
        return;
    m_category = shown; // the rows kept belong to the category shown before
    const QSignalBlocker quiet(tv_lb);
    tv_lb->setCurrentItem(previous);
}

// Negative sizes become 0, which means no paging, and the edit shows the corrected value: -5 turns
// into 0. The list is not loaded here, so a caller that needs the new size applied calls setPage
// next.
void TFormZL_SP::setPageSize(int pageSize)
{
    m_paging.pageSize = std::max(pageSize, 0);
    Edit_PageSize->setText(QString::number(m_paging.pageSize));
}

// Changes the page and loads it. Numbers below 1 become 1, and the new page is stored first
// because the load reads it from m_paging. False means the old rows were kept, and the old page
// number is then restored to match them.
bool TFormZL_SP::setPage(int page)
{
    const int shown = m_paging.page;
    m_paging.page = std::max(page, 1);
    if (loadGoodsPage())
        return true;
    m_paging.page = shown;
    return false;
}

// Loads the page described by m_paging, the category and the filter controls. It returns false
// only when the user wanted to save and the save failed. Answering no goes on with the load, and a
// read error is reported but still returns true, so callers keep their new page and category.
bool TFormZL_SP::loadGoodsPage()
{
    // A save the operator asked for that fails keeps the rows and the page as they are.
    if (HasUnsavedChanges(SQL_SP) && ui::AskYesNo(this, QStringLiteral("数据没有保存，现在保存吗？"), QStringLiteral("提示"), true) &&
        !save())
        return false;
    // Created after the question, so the wait cursor does not show while the user is answering; it
    // lasts until the function returns.
    const ui::WaitCursor wait;
    const QString condition = GoodsListCondition(m_category, CheckBox2->isChecked(), ComboBox_FilterItems->currentText(),
                                                 Edit_FilterContent->text());
    if (!LoadGoodsPage(SQL_SP, m_paging, condition))
        ui::ShowError(this, QStringLiteral("读取数据失败！"), SQL_SP.lastError());
    Panel_Footer->setPageInfo(m_paging);
    return true;
}

void TFormZL_SP::insertRow()
{
    // During an import new rows get their defaults from the onNewRecord hook set in import, so the
    // normal way of adding a row is switched off.
    if (m_importing)
        return;
    QTreeWidgetItem *node = tv_lb->currentItem();
    // Without a selected node the value is empty and matches neither mark below. Nodes with those
    // marks must have a parent, because the message takes its text.
    const QString value = node ? CategoryNodeData(node) : QString();
    if (value == QLatin1String("??") || value == QLatin1String("@@")) { // unclassified goods are no category
        ui::ShowMsg(this, QStringLiteral("请先在左侧窗口中选择具体的[") + node->parent()->text(0) + QStringLiteral("]！"),
                    ui::DefaultCaption, ui::IconWarning);
        return;
    }
    // New goods go only into a category of the lowest level. The callback lets the check load the
    // subcategories of a node that has not been expanded yet.
    if (InsertRefusedOutsideLeaf(this, node, [](QTreeWidgetItem *n) {
            return ExpandCategory(n, false, {}, QStringLiteral("BM_SPLB"), true);
        }))
        return;
    QString lastCode, lastUnit;
    // The last row supplies the code and unit for the new one and must be read before append makes
    // the new row current. On an empty list last fails and both stay empty.
    if (SQL_SP.last()) {
        lastCode = SQL_SP.field(QStringLiteral("BM")).asString();
        lastUnit = SQL_SP.field(QStringLiteral("JLDW")).asString();
    }
    if (SQL_SP.append())
        SetNewProductDefaults(SQL_SP, lastCode, m_category, lastUnit);
}

// The callback checks the code against ProductDeleteRefused before the row goes. The deletion
// reaches the database with the next save.
void TFormZL_SP::deleteRow()
{
    DeleteCurrentRow(SQL_SP, [this](const QString &code) { return ProductDeleteRefused(code, this); });
}

// Writes the pending rows; on failure they and the paging state stay untouched, which
// loadGoodsPage relies on when it keeps the current page.
bool TFormZL_SP::save()
{
    if (!SaveProducts(this, SQL_SP, false))
        return false;
    // The cursor was kept from before the write, so the next page is loaded without it.
    m_paging.cursor.reset();
    return true;
}

void TFormZL_SP::rebuildInitials()
{
    if (OtherRightDenied(this, QStringLiteral("SPTZ")))
        return;
    // As after a save, the kept paging cursor is dropped, but only if the initials were really
    // rebuilt.
    if (MakeSearchInitials(this, QStringLiteral("MC"), QStringLiteral("JP"), SQL_SP))
        m_paging.cursor.reset();
}

// Runs the import dialog on the grid. For that time insertRow is switched off and each new record
// takes its defaults from the hook, with the category shown on screen.
void TFormZL_SP::import()
{
    m_importing = true;
    SQL_SP.onNewRecord = [this](db::Dataset &rows) { SetImportedProductDefaults(rows, m_category); };
    ExecAndFree(TFormImportData::CreateForGrid(this, QStringLiteral("ZL_SP"), DBGrid1));
    // The hook is removed before normal work goes on; left in place it would also run for rows
    // that insertRow appends.
    SQL_SP.onNewRecord = nullptr;
    m_importing = false;
    // Runs after the dialog has ended, so it covers the imported rows together.
    FillMissingInitials(SQL_SP);
}

void TFormZL_SP::editLayout()
{
    ShowDisplayStyle(*DBGrid1, GoodsMasterForm);
}

void TFormZL_SP::copyRow()
{
    m_copiedRow = CopyProductRow(SQL_SP);
}

// Writes the row kept by copyRow over the current one; the item's code is left out, so the target
// keeps its identity.
void TFormZL_SP::pasteRow()
{
    PasteProductRow(SQL_SP, m_copiedRow, this);
}

// Only the code is stored. The name the picker returns is not used, since showFieldEdits looks it
// up from the code. On an empty list the picker does not open.
void TFormZL_SP::choosePlan()
{
    QString code, name;
    if (!SQL_SP.isEmpty() &&
        ChooseCode(code, name, CodeTableQuery{QStringLiteral("赠品促销方案"), {}, QStringLiteral("BM_ZPCX")}, this))
        SQL_SP.field(QStringLiteral("ZPCX")).setValue(code);
}

// Stores both code and name, because the goods row has a field for each; they must be set together
// to stay in step. An empty list or a cancelled choice changes nothing.
void TFormZL_SP::chooseSupplier()
{
    QString code, name;
    if (SQL_SP.isEmpty() || !ChoosePartner(code, name, QStringLiteral("GHS"), this))
        return;
    SQL_SP.field(QStringLiteral("GHSBM")).setValue(code);
    SQL_SP.field(QStringLiteral("GHSMC")).setValue(name);
}

// Opens one of the five detail dialogs, with dialog running from 0 to 4. The dialog gets the
// dataset itself and so works on the current row. Cancelling, or a result without a main barcode,
// leaves the row's barcode as it is.
void TFormZL_SP::openGoodsSubTable(int dialog)
{
    if (currentCode().isEmpty())
        return;
    const std::optional<GoodsSubTableResult> result = RunPicker(*GoodsSubTableDialogs[dialog], DatasetQuery{&SQL_SP, {}, 0}, this);
    if (result && !result->mainBarcode.isEmpty())
        applyMainBarcode(result->mainBarcode);
}

// Sets the barcode in the goods row only; like any other edit it waits for the next save.
void TFormZL_SP::applyMainBarcode(const QString &barcode)
{
    if (!SQL_SP.isEmpty())
        SQL_SP.field(QStringLiteral("TM")).setValue(barcode);
}

// Opens a window for the current item, with window taken from GoodsWindowIndex. The window
// receives code and name as text instead of the dataset; a row without a code opens nothing.
void TFormZL_SP::openGoodsWindow(int window)
{
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    const QString name = SQL_SP.field(QStringLiteral("MC")).asString();
    ShowGoodsWindow(*GoodsWindows[window], GoodsWindowQuery{code, name, {}, {}}, this);
}

// Closing with pending changes asks for confirmation but does not offer to save: yes drops the
// changes, no keeps the window open.
void TFormZL_SP::closeEvent(QCloseEvent *event)
{
    if (HasUnsavedChanges(SQL_SP) && !ui::AskYesNo(this, QStringLiteral("数据还没有保存，您确信要退出吗？"), QStringLiteral("提示"))) {
        event->ignore();
        return;
    }
    if (DefaultIni) {
        StorePickerPageSize(GoodsMasterForm, m_paging.pageSize);
        DefaultIni->writeBool(GoodsMasterForm, MorePropertyKey, CheckBox1->isChecked());
    }
    // The constructor alone installs this filter and opens the dataset, so a closed window is not
    // made usable by showing it again.
    qApp->removeEventFilter(this);
    SQL_SP.close();
    event->accept();
}

// Installed on the application, this sees the events of all its objects and passes on everything
// but key presses for widgets of this window. The test isWidgetType has to come before the cast.
// isAncestorOf stops at window borders, so Esc in a dialog opened from here does not close the
// goods window.
bool TFormZL_SP::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !isAncestorOf(static_cast<QWidget *>(watched)))
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_F1) {
        Edit_FilterContent->setFocus();
        return true;
    }
    // Esc closes the window, except from a widget inside the grid such as a cell editor, which
    // needs the key to cancel its input. The grid is compared separately because isAncestorOf also
    // holds for the widget itself.
    if (key->key() == Qt::Key_Escape && !(watched != DBGrid1 && DBGrid1->isAncestorOf(static_cast<QWidget *>(watched)))) {
        close();
        return true;
    }
    if (watched == Edit_FilterContent && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        // With paging Enter runs the query from page 1. Without paging the list was already
        // filtered while typing, so Enter just moves the focus on. Returning true in both cases
        // keeps the key from being handled a second time.
        if (m_paging.pageSize > 0)
            setPage(1);
        else
            focusNextChild();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
