/*
 * Lets the user choose goods together with their stock, without editing them. The department,
 * warehouse and document kind stay fixed in m_query for the life of the dialog, while category and
 * filter are read afresh for each load. The same document kind shapes the query and decides
 * whether the stock column may be seen, so afterLayout() must hide columns again after the base
 * class has arranged them.
 */
#include "masterdata/forms/FormChoiceSP_KC.h"

#include "core/GridLayout.h"
#include "masterdata/ProductRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

QList<grid::GridColumn> stockColumns()
{
    QList<grid::GridColumn> columns;
    AddChoiceMarkColumn(columns);
    for (const char *field : {"BM", "TM", "MC", "SX01", "SX02", "SX03", "SX04"})
        AddGoodsColumn(columns, field);
    AddGoodsColumn(columns, "JLDW", false);
    AddGoodsColumn(columns, "SL");
    for (const char *field : {"JJ", "PFJ", "LSJ", "HYJ"})
        AddGoodsColumn(columns, field);
    for (const char *field : {"P1", "P2", "P3", "P4", "P5"})
        AddGoodsColumn(columns, field, false);
    AddGoodsColumn(columns, "ZP_FLAG", true, grid::CellKind::CheckBox);
    AddGoodsColumn(columns, "DZ_FLAG", true, grid::CellKind::CheckBox);
    AddGoodsColumn(columns, "JF_FLAG", false, grid::CellKind::CheckBox);
    AddGoodsColumn(columns, "HWBH", false);
    AddGoodsColumn(columns, "JP");
    return columns;
}

} // namespace

TFormChoiceSP_KC::TFormChoiceSP_KC(QWidget *parent, const StockProductQuery &query)
    : GoodsPicker(parent, StockProductPickerForm, query.singleChoice), m_query(query),
      m_hiddenColumns(StockHiddenColumns(query.priceField, query.docKind))
{
    // Double click always chooses in this picker: the option is switched on and its box hidden, so
    // the user cannot turn it off.
    doubleClickChooses()->setChecked(true);
    doubleClickChooses()->hide();
    // This first query only has to deliver the fields, so category and filter stay empty and 1=0
    // keeps the rows out. The parameters belong to the text in sql.from and must be passed along
    // with it.
    const StockGoodsSql sql = BuildStockGoodsSql({query.department, query.warehouse, query.docKind, {}, {}, {}});
    list().open(QStringLiteral("select ") + StockGoodsColumns + QStringLiteral(" from ") + sql.from + QStringLiteral(" where 1=0"), sql.params);
    LabelProductFields(list());
    list().field(QStringLiteral("SL")).info().displayLabel = QStringLiteral("数量");
    list().field(QStringLiteral("SL")).info().displayFormat = QStringLiteral("0.00");
    setUpGrid(stockColumns());
    showFirstPage();
}

bool TFormChoiceSP_KC::loadPage()
{
    // Built anew on each load, so a change of category or filter takes effect with the next page
    // read.
    const StockGoodsQuery query{m_query.department, m_query.warehouse,        m_query.docKind,
                                currentCategory(),  filterItems()->currentText(), filterContent()->text()};
    if (!LoadStockGoodsPage(list(), pagingState(), query))
        return false;
    markLoadedRows();
    return true;
}

// The stock column stays hidden whatever the layout says, the cost right included; of the sale
// prices only the chosen one and the retail price are shown.
void TFormChoiceSP_KC::afterLayout()
{
    // The base class runs first; done the other way round, its column settings could bring back
    // what is hidden below.
    GoodsPicker::afterLayout();
    if (StockColumnHidden(m_query.docKind))
        grid()->setColumnVisible(grid()->columnOf(QStringLiteral("SL")), false);
    // Names the columns as a comma-separated list: if the chosen price field is PFJ, the list is
    // "PFJ,LSJ".
    ShowPriceColumns(*grid(), StockPriceField(m_query.priceField) + QStringLiteral(",LSJ"));
}
