#include "masterdata/forms/FormChoiceSP.h"

#include "core/CategoryTree.h"
#include "core/Codes.h"
#include "core/Rights.h"
#include "core/Paging.h"
#include "core/Settings.h"
#include "masterdata/ProductRules.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QList<grid::GridColumn> productColumns()
{
    QList<grid::GridColumn> columns;
    auto add = [&columns](const char *field, bool visible = true, grid::CellKind kind = grid::CellKind::Text) {
        grid::GridColumn column;
        column.fieldName = QLatin1String(field);
        column.visible = visible;
        column.kind = kind;
        columns << column;
    };
    add("XZ", true, grid::CellKind::CheckBox);
    columns.last().readOnly = true;
    columns.last().sortable = false;
    columns.last().tag = 1;
    for (const char *field : {"BM", "TM", "MC", "SX01"})
        add(field);
    add("SX02", true, grid::CellKind::Button);
    add("SX03", true, grid::CellKind::Button);
    add("SX04", false);
    add("JLDW", true, grid::CellKind::Button);
    add("MJSL");
    for (const char *field : {"MIN_KC", "MAX_KC", "RT"})
        add(field, false);
    for (const char *field : {"JJ", "PFJ", "LSJ", "HYJ"})
        add(field);
    for (const char *field : {"P1", "P2", "P3", "P4", "P5"})
        add(field, false);
    add("ZDJ");
    for (const char *flag : {"CZ_FLAG", "ZP_FLAG", "DZ_FLAG", "JF_FLAG", "QY_FLAG"})
        add(flag, true, grid::CellKind::CheckBox);
    add("HWBH");
    add("JP");
    add("LB");
    return columns;
}

} // namespace

TFormChoiceSP::TFormChoiceSP(QWidget *parent, const ProductQuery &query)
    : PagedPicker(parent, ProductPickerForm, PageSizes[ProductPickerPageSizeOption], QStringLiteral("商品类别")),
      m_supplierFilter(query.supplierFilter), m_singleChoice(query.singleChoice),
      m_addNewMode(query.supplierFilter == AddNewProductsMarker)
{
    setWindowTitle(QStringLiteral("<<商品资料>>选择"));
    setWindowState(Qt::WindowMaximized);
    auto *chooseAll = ui::ToolButton("tbSelectAll", QStringLiteral("全选(&C)"), this);
    auto *chooseNone = ui::ToolButton("tbSelectNone", QStringLiteral("全撤(&R)"), this);
    auto *copy = ui::ToolButton("tbCopyRow", QStringLiteral("整行复制(&F)"), this);
    auto *paste = ui::ToolButton("tbPasteRow", QStringLiteral("整行粘贴(&N)"), this);
    for (QToolButton *command : {chooseAll, chooseNone, copy, paste})
        addCommand(command);
    chooseAll->setEnabled(!m_singleChoice);
    chooseNone->setEnabled(!m_singleChoice);
    paste->setEnabled(false);
    connect(chooseAll, &QToolButton::clicked, this, [this] { chooseAllLoaded(true); });
    connect(chooseNone, &QToolButton::clicked, this, [this] { chooseAllLoaded(false); });
    connect(copy, &QToolButton::clicked, this, [this, paste] {
        copyRow();
        paste->setEnabled(true);
    });
    connect(paste, &QToolButton::clicked, this, &TFormChoiceSP::pasteRow);

    FillProductSearchFields(*filterItems());
    pagingBar()->setVisible(!m_addNewMode);
    list().open(QStringLiteral("select 'F' as XZ, BM_SP.* from BM_SP where 1=0"));
    LabelProductFields(list());
    HookProductFieldRules(list(), this);
    setUpGrid(productColumns());
    connect(&list(), &db::Dataset::currentChanged, this, [this] {
        if (!list().isEmpty())
            m_lastUnit = list().field(QStringLiteral("JLDW")).asString();
    });
    connect(grid(), &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (grid()->fieldName(index.column()).compare(ChoiceMarkField, Qt::CaseInsensitive) == 0)
            toggleCurrentRow();
    });
    connect(grid(), &grid::DataGrid::cellButtonClicked, this, [this](int column) {
        const QString field = grid()->fieldName(column);
        if (field == QLatin1String("JLDW"))
            chooseCodeFor(field, QStringLiteral("BM_JLDW"), QStringLiteral("计量单位"));
        else
            chooseCodeFor(field, QStringLiteral("BM_") + field, AttributeCaptions[size_t(field.right(1).toInt() - 1)]);
    });

    m_menu = new QMenu(this);
    const bool costRight = !CostHidden;
    connect(m_menu->addAction(QStringLiteral("采购记录(&J)")), &QAction::triggered, this,
            [this, costRight] { openGoodsWindow(PurchaseHistoryWindow, costRight); });
    connect(m_menu->addAction(QStringLiteral("销售记录(&X)")), &QAction::triggered, this,
            [this] { openGoodsWindow(SalesHistoryWindow, true); });
    connect(m_menu->addAction(QStringLiteral("借入记录(&R)")), &QAction::triggered, this,
            [this] { openGoodsWindow(BorrowedGoodsWindow, true); });
    connect(m_menu->addAction(QStringLiteral("借出记录(&C)")), &QAction::triggered, this,
            [this] { openGoodsWindow(LentGoodsWindow, true); });
    connect(m_menu->addAction(QStringLiteral("库存分布(&F)")), &QAction::triggered, this,
            [this] { openGoodsWindow(StockSpreadWindow, true); });
    grid()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(grid()->viewport()->mapToGlobal(at)); });

    LoadCategoryTree(*tree(), QStringLiteral("%"), QStringLiteral("商品类别"), {}, QStringLiteral("BM_SPLB"), false, true);
    tree()->setCurrentItem(tree()->topLevelItem(0));
    setPage(1);
}

bool TFormChoiceSP::loadPage()
{
    const QString condition = ProductListCondition(currentCategory(), m_supplierFilter, filterItems()->currentText(),
                                                   filterContent()->text());
    if (!LoadProductPage(list(), pagingState(), condition, m_addNewMode))
        return false;
    markLoadedRows();
    return true;
}

void TFormChoiceSP::markLoadedRows()
{
    if (m_singleChoice)
        return;
    const int mark = list().fieldIndex(ChoiceMarkField);
    const int code = list().fieldIndex(QStringLiteral("BM"));
    for (int row = 0; row < list().recordCount(); ++row)
        list().setCalculatedValue(row, mark, m_chosen.contains(list().valueAt(row, code).toString()) ? QStringLiteral("T")
                                                                                                      : QStringLiteral("F"));
}

void TFormChoiceSP::toggleCurrentRow()
{
    if (m_singleChoice || list().isEmpty())
        return;
    const QString code = list().field(QStringLiteral("BM")).asString();
    if (code.isEmpty())
        return;
    if (!m_chosen.removeOne(code))
        m_chosen << code;
    markLoadedRows();
}

void TFormChoiceSP::chooseAllLoaded(bool chosen)
{
    if (m_singleChoice)
        return;
    const int code = list().fieldIndex(QStringLiteral("BM"));
    for (int row = 0; row < list().recordCount(); ++row) {
        const QString value = list().valueAt(row, code).toString();
        if (chosen && !value.isEmpty() && !m_chosen.contains(value))
            m_chosen << value;
        if (!chosen)
            m_chosen.removeAll(value);
    }
    markLoadedRows();
    list().first();
}

void TFormChoiceSP::chooseCurrent()
{
    // A chosen row must exist in BM_SP before the document takes its code: pending rows are saved
    // first, and a refused save keeps the dialog open.
    if (HasUnsavedChanges(list()) && !saveRows(true))
        return;
    if (m_chosen.isEmpty() && !list().isEmpty()) {
        const QString code = list().field(QStringLiteral("BM")).asString();
        if (!code.isEmpty())
            m_chosen << code;
    }
    if (!m_chosen.isEmpty())
        accept();
}

bool TFormChoiceSP::save(bool silent)
{
    return SaveProducts(this, list(), silent);
}

void TFormChoiceSP::setNewRowDefaults(const QString &proposal)
{
    SetNewProductDefaults(list(), proposal, currentCategory(), m_lastUnit);
}

bool TFormChoiceSP::deleteRefused(const QString &code)
{
    return CodeInUse(QStringLiteral("SPBM"), code, QStringLiteral("商品"), this);
}

bool TFormChoiceSP::expandCategory(QTreeWidgetItem *node)
{
    return ExpandCategory(node, false, {}, QStringLiteral("BM_SPLB"), true);
}

void TFormChoiceSP::afterLayout()
{
    if (m_singleChoice)
        grid()->setColumnVisible(grid()->columnOf(ChoiceMarkField), false);
}

void TFormChoiceSP::copyRow()
{
    m_copiedRow.clear();
    for (int f = 0; f < list().fieldCount(); ++f)
        m_copiedRow << list().field(f).value();
}

void TFormChoiceSP::pasteRow()
{
    if (m_copiedRow.size() != list().fieldCount() || list().isEmpty() || !rowsEditable())
        return;
    for (int f = 0; f < list().fieldCount(); ++f) {
        const QString name = list().fieldInfo(f).name;
        if (name.compare(ChoiceMarkField, Qt::CaseInsensitive) != 0 && name.compare(QLatin1String("BM"), Qt::CaseInsensitive) != 0)
            list().field(f).setValue(m_copiedRow.at(f));
    }
}

void TFormChoiceSP::chooseCodeFor(const QString &field, const QString &table, const QString &title)
{
    QString code, name;
    if (!list().isEmpty() && ChooseCode(code, name, CodeTableQuery{title, {}, table}, this))
        list().field(field).setValue(name);
}

void TFormChoiceSP::openGoodsWindow(const PickerKey<Confirmed, GoodsWindowQuery> &window, bool costRight)
{
    if (!costRight || list().isEmpty())
        return;
    const QString code = list().field(QStringLiteral("BM")).asString();
    if (!code.isEmpty())
        ShowGoodsWindow(window, GoodsWindowQuery{code, list().field(QStringLiteral("MC")).asString()}, this);
}
