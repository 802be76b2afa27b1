/*
 * Builds the common goods columns and runs the choosing of goods on top of the paged list. The
 * choice lives in m_chosen as goods codes, while the XZ column only mirrors it for the loaded
 * rows, so each change to the ticks ends in markLoadedRows(). Because loading a page does not
 * touch m_chosen, choices made on one page survive a move to another. In single-choice mode the
 * ticking methods return at once and chooseCurrent() takes the current row instead.
 */
#include "masterdata/forms/GoodsPicker.h"

#include "core/CategoryTree.h"
#include "core/Paging.h"
#include "core/Settings.h"
#include "masterdata/ProductRules.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

void AddGoodsColumn(QList<grid::GridColumn> &columns, const char *field, bool visible, grid::CellKind kind)
{
    grid::GridColumn column;
    column.fieldName = QLatin1String(field);
    column.visible = visible;
    column.kind = kind;
    columns << column;
}

void AddGoodsLeadingColumns(QList<grid::GridColumn> &columns)
{
    for (const char *field : {"BM", "TM", "MC", "SX01"})
        AddGoodsColumn(columns, field);
    // Columns of kind Button differ from the plain text ones around them, and SX04, the stock
    // limits, RT and P1 to P5 are added hidden rather than left out.
    AddGoodsColumn(columns, "SX02", true, grid::CellKind::Button);
    AddGoodsColumn(columns, "SX03", true, grid::CellKind::Button);
    AddGoodsColumn(columns, "SX04", false);
    AddGoodsColumn(columns, "JLDW", true, grid::CellKind::Button);
    AddGoodsColumn(columns, "MJSL");
    for (const char *field : {"MIN_KC", "MAX_KC", "RT"})
        AddGoodsColumn(columns, field, false);
    for (const char *field : {"JJ", "PFJ", "LSJ", "HYJ"})
        AddGoodsColumn(columns, field);
    for (const char *field : {"P1", "P2", "P3", "P4", "P5"})
        AddGoodsColumn(columns, field, false);
    AddGoodsColumn(columns, "ZDJ");
}

void AddChoiceMarkColumn(QList<grid::GridColumn> &columns)
{
    AddGoodsColumn(columns, "XZ", true, grid::CellKind::CheckBox);
    // The cell cannot be edited directly; a click on it reaches toggleCurrentRow() through the
    // grid's clicked signal, which keeps m_chosen and the mark in step.
    columns.last().readOnly = true;
    columns.last().sortable = false;
    columns.last().tag = 1;
}

GoodsPicker::GoodsPicker(QWidget *parent, const QString &formName, bool singleChoice)
    : PagedPicker(parent, formName, PageSizes[ProductPickerPageSizeOption], QStringLiteral("商品类别")),
      m_singleChoice(singleChoice)
{
    setWindowTitle(QStringLiteral("<<商品资料>>选择"));
    setWindowState(Qt::WindowMaximized);
    auto *chooseAll = ui::ToolButton("tbSelectAll", QStringLiteral("全选(&C)"), this);
    auto *chooseNone = ui::ToolButton("tbSelectNone", QStringLiteral("全撤(&R)"), this);
    addCommand(chooseAll);
    addCommand(chooseNone);
    chooseAll->setEnabled(!m_singleChoice);
    chooseNone->setEnabled(!m_singleChoice);
    connect(chooseAll, &QToolButton::clicked, this, [this] { chooseAllLoaded(true); });
    connect(chooseNone, &QToolButton::clicked, this, [this] { chooseAllLoaded(false); });
    FillProductSearchFields(*filterItems());
    // The clicked index serves only to recognise the mark column. The toggle itself works on the
    // dataset's current row.
    connect(grid(), &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (grid()->fieldName(index.column()).compare(ChoiceMarkField, Qt::CaseInsensitive) == 0)
            toggleCurrentRow();
    });

    m_menu = new QMenu(this);
    // CostHidden is read once, when the picker is built, and affects only the purchase records;
    // the entry stays in the menu and does nothing when costs are hidden.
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
}

void GoodsPicker::showFirstPage()
{
    LoadCategoryTree(*tree(), QStringLiteral("%"), QStringLiteral("商品类别"), {}, QStringLiteral("BM_SPLB"), false, true);
    // The root is made current before page 1 is requested, so that the page belongs to it.
    tree()->setCurrentItem(tree()->topLevelItem(0));
    setPage(1);
}

void GoodsPicker::markLoadedRows()
{
    if (m_singleChoice)
        return;
    const int mark = list().fieldIndex(ChoiceMarkField);
    const int code = list().fieldIndex(QStringLiteral("BM"));
    // With only A1 chosen, loaded rows A1 and A2 get "T" and "F".
    for (int row = 0; row < list().recordCount(); ++row)
        list().setCalculatedValue(row, mark, m_chosen.contains(list().valueAt(row, code).toString()) ? QStringLiteral("T")
                                                                                                      : QStringLiteral("F"));
}

void GoodsPicker::toggleCurrentRow()
{
    if (m_singleChoice || list().isEmpty())
        return;
    const QString code = list().field(QStringLiteral("BM")).asString();
    if (code.isEmpty())
        return;
    // removeOne() is enough because no path adds a code twice: this one appends only when nothing
    // was removed, chooseAllLoaded() checks first, and chooseCurrent() appends only to an empty
    // list.
    if (!m_chosen.removeOne(code))
        m_chosen << code;
    markLoadedRows();
}

void GoodsPicker::chooseAllLoaded(bool chosen)
{
    if (m_singleChoice)
        return;
    const int code = list().fieldIndex(QStringLiteral("BM"));
    // Only loaded rows are affected. With A, B and C chosen and B and D loaded, choosing all gives
    // A, B, C, D, whereas clearing all leaves A and C.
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

void GoodsPicker::chooseCurrent()
{
    // The current row counts only when nothing is ticked, so ticked goods are never joined by the
    // row the cursor happens to be on. An empty list or an empty code leaves the picker open.
    if (m_chosen.isEmpty() && !list().isEmpty()) {
        const QString code = list().field(QStringLiteral("BM")).asString();
        if (!code.isEmpty())
            m_chosen << code;
    }
    if (!m_chosen.isEmpty())
        accept();
}

bool GoodsPicker::expandCategory(QTreeWidgetItem *node)
{
    return ExpandCategory(node, false, {}, QStringLiteral("BM_SPLB"), true);
}

void GoodsPicker::afterLayout()
{
    // The mark column has no use in this mode, since nothing can be ticked.
    if (m_singleChoice)
        grid()->setColumnVisible(grid()->columnOf(ChoiceMarkField), false);
}

void GoodsPicker::openGoodsWindow(const PickerKey<Confirmed, GoodsWindowQuery> &window, bool costRight)
{
    // Without the right, or without a row, the request is dropped silently.
    if (!costRight || list().isEmpty())
        return;
    const QString code = list().field(QStringLiteral("BM")).asString();
    if (!code.isEmpty())
        ShowGoodsWindow(window, GoodsWindowQuery{code, list().field(QStringLiteral("MC")).asString()}, this);
}
