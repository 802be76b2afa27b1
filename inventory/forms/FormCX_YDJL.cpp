/*
 * Supplies the shared goods-history window with one fixed design for reservations.
 * CreateForGoods() packs department and goods into a place, the base constructor takes it with the
 * design, and the loader passes only goods, department and dates from each query to
 * LoadReservations().
 */
#include "inventory/forms/FormCX_YDJL.h"

#include "inventory/StockReports.h"

namespace {

GoodsHistoryDesign reservationsDesign()
{
    GoodsHistoryDesign design;
    design.objectName = QStringLiteral("FormCX_YDJL");
    design.caption = QStringLiteral("商品预订记录");
    design.warehouse = false;
    design.listTitle = QStringLiteral("预订记录");
    design.filterCaption = QStringLiteral("过滤[客户]：");
    design.columns = {{"RQ", "单据日期"},     {"ID", "订单号码"}, {"DWMC", "客户"},   {"SL", "预订数量"},   {"YFSL", "已发货数量"},
                      {"WFSL", "未发货数量"}, {"BMMC", "部门"},   {"JBRMC", "经办人"}, {"BZ", "备注"}};
    design.titleSort = true;
    design.printTitleAlign = 0;
    design.load = [](db::Dataset &rows, const GoodsHistoryQuery &query) {
        return LoadReservations(rows, query.goods, query.department, query.from, query.to);
    };
    return design;
}

} // namespace

TFormCX_YDJL::TFormCX_YDJL(QWidget *parent, const GoodsHistoryPlace &place) : GoodsHistoryWindow(parent, reservationsDesign(), place)
{
}

TFormCX_YDJL *TFormCX_YDJL::CreateForGoods(QWidget *owner, const QString &goodsName, const QString &goods, const QString &deptName,
                                           const QString &dept)
{
    // Codes come before names here, the reverse of this function's parameters; all are strings, so
    // a swap would still compile.
    return new TFormCX_YDJL(owner, {dept, deptName, QStringLiteral("%"), {}, goods, goodsName});
}
