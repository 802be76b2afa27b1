/*
 * Two windows that set values per department for one goods item, one for sale prices and one for
 * stock limits. Both leave loading, editing and saving to the shared department dialog and differ
 * in the table, the field list and the columns they hand to it. A field added to either window has
 * to go into both its field list and its columns.
 */
#include "masterdata/forms/FormZL_InputPrice.h"

#include "core/GridLayout.h"
#include "masterdata/GoodsSubTableRules.h"
#include "platform/ui/ToolBar.h"

#include <QToolButton>

namespace {

const QString PriceLayoutName = QStringLiteral("FormZL_InputPrice");

QList<grid::GridColumn> priceColumns()
{
    QList<grid::GridColumn> columns = {SubTableColumn(QStringLiteral("PFJ"), QStringLiteral("批发价")),
                                       SubTableColumn(QStringLiteral("LSJ"), QStringLiteral("零售价")),
                                       SubTableColumn(QStringLiteral("HYJ"), QStringLiteral("会员价"))};
    const QStringList names = {QStringLiteral("售价一"), QStringLiteral("售价二"), QStringLiteral("售价三"),
                               QStringLiteral("售价四"), QStringLiteral("售价五")};
    for (int i = 0; i < names.size(); ++i) {
        // The field number is one above the index: i = 0 gives P1 with the first name, i = 4 gives
        // P5.
        columns << SubTableColumn(QStringLiteral("P%1").arg(i + 1), names[i]);
        // These five start hidden, while the three prices above are shown.
        columns.last().visible = false;
    }
    return columns;
}

} // namespace

TFormZL_InputPrice *TFormZL_InputPrice::CreateForGoods(QWidget *owner, db::Dataset &goods)
{
    return new TFormZL_InputPrice(owner, goods);
}

TFormZL_InputPrice::TFormZL_InputPrice(QWidget *parent, db::Dataset &goods)
    : DeptSubTableDialog(parent, goods, QStringLiteral("FormZL_InputPrice"), QStringLiteral("分部门商品售价设置"),
                         DeptPriceTable, QStringLiteral("PFJ,LSJ,HYJ,P1,P2,P3,P4,P5"), priceColumns())
{
    auto *tbLayout = ui::ToolButton("tbBL", QStringLiteral("表栏[&B]"), this);
    addCommand(tbLayout);
    // The button and the layout call below use the same layout name, so both concern one stored
    // layout.
    connect(tbLayout, &QToolButton::clicked, this,
            [this] { ShowDisplayStyle(*grid(), PriceLayoutName); });
    ApplyGridLayout(*grid(), PriceLayoutName);
}

// The owner becomes the Qt parent and deletes the window with itself; without an owner the caller
// must delete it.
TFormZL_InputKCYJ *TFormZL_InputKCYJ::CreateForGoods(QWidget *owner, db::Dataset &goods)
{
    return new TFormZL_InputKCYJ(owner, goods);
}

TFormZL_InputKCYJ::TFormZL_InputKCYJ(QWidget *parent, db::Dataset &goods)
    : DeptSubTableDialog(parent, goods, QStringLiteral("FormZL_InputKCYJ"), QStringLiteral("分部门库存预警设置"),
                         StockLimitTable, QStringLiteral("MIN_KC,MAX_KC"),
                         {SubTableColumn(QStringLiteral("MIN_KC"), QStringLiteral("最低库存数量")),
                          SubTableColumn(QStringLiteral("MAX_KC"), QStringLiteral("最高库存数量"))})
{
    ApplyGridLayout(*grid());
}
