/*
 * Builds the SQL and fills the in-memory rows of the sales, sales-order and supplier reports, and
 * builds the slow-moving and goods-flow queries for a caller to run. A dataset is declared first
 * and filled afterwards. The sales and supplier fills empty it, index its rows by key, accumulate
 * several grouped queries into the same rows and end with totals. The order reports take one query
 * each and need no accumulation. Selected sums and target fields are matched by position, so a sum
 * list, the order of the statements and the target lists of a fill have to change together.
 */
#include "sales/SalesReports.h"

#include "core/ListFillers.h"
#include "core/Periods.h"
#include "core/Rights.h"
#include "core/Settings.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace {

// Shared tail of the sales and supplier datasets: the rank shown as 名次 and an untitled sort
// column. The order datasets have no ranking list and are declared without them.
const ReportField RankFields[] = {{"IsMC", QStringLiteral("名次"), 6, 0, ReportInteger},
                                  {"Sort", QString(), 0, 0, ReportInteger, false}};

// Used at width 16 by the order summary and at width 10 by the order detail. The fields stand in
// the order of OrderSums.
QList<ReportField> orderAmounts(int width)
{
    return {ReportAmount("DHSL", "订货|数量", width), ReportAmount("DHJE", "订货|金额", width),
            ReportAmount("DHSE", "订货|税额", width), ReportAmount("DHHJ", "订货|合计", width),
            ReportAmount("YFSL", "已发货数量", width), ReportAmount("WFSL", "未发货数量", width)};
}

// The columns to be totalled. XSMLL is left out because rates do not add up (10 % and 30 % on two
// rows do not make 40 %); the fill names it separately, with the two columns it is derived from.
const QStringList SummaryAmounts{"XSJE", "XSSE", "XSHJ", "THJE", "THSE", "THHJ",
                                 "SXJE", "SXSE", "SXHJ", "XSCB", "XSML"};
// KCSL is absent as well as XSMLL, so no total of the stock is asked for.
const QStringList DetailAmounts{"XSSL", "XSJE", "THSL", "THJE", "SXSL", "SXJE", "XSCB", "XSML"};
// Parallel to OrderSums: the n-th name takes the n-th sum, so DHHJ, the fourth, takes sum(M.HJ). A
// column inserted in one of the two alone shifts all that follow.
const QStringList OrderAmounts{"DHSL", "DHJE", "DHSE", "DHHJ", "YFSL", "WFSL"};
const QString OrderSums = QStringLiteral(", sum(M.SL), sum(M.JE), sum(M.SE), sum(M.HJ), sum(M.YFSL), sum(M.WFSL)");

const ReportDocumentTables Deliveries{QStringLiteral("XSD_ZB"), QStringLiteral("XSD_MX"), true};
const ReportDocumentTables Returns{QStringLiteral("XTD_ZB"), QStringLiteral("XTD_MX"), true};
const ReportDocumentTables Orders{QStringLiteral("XDD_ZB"), QStringLiteral("XDD_MX"), true};
const ReportDocumentTables GoodsDeliveries{QStringLiteral("XSD_ZB"), QStringLiteral("XSD_MX")};
const ReportDocumentTables GoodsReturns{QStringLiteral("XTD_ZB"), QStringLiteral("XTD_MX")};
const ReportDocumentTables Receipts{QStringLiteral("RKD_ZB"), QStringLiteral("RKD_MX")};
const ReportDocumentTables PurchaseReturns{QStringLiteral("THD_ZB"), QStringLiteral("THD_MX")};

// Cost and margin have no return columns of their own: a delivery adds to XSCB and XSML, a return
// takes away through the factor -1. A cost of 80 delivered and 30 returned leaves XSCB at 50, so
// both are net as soon as the statements have run.
const ReportTarget SaleCosts[] = {{"XSCB"}, {"XSML"}};
const ReportTarget ReturnCosts[] = {{"XSCB", -1}, {"XSML", -1}};

ReportStatement stockStatement(const ReportRun &run)
{
    db::Params params;
    QString where;
    // run.dept decides the case, but the single department is bound from run.stockDept, a separate
    // value. With all departments chosen the filter is the operator's scope.
    if (run.dept == AllCode) {
        where = DeptScopeFilter(QStringLiteral("BMBM"), QStringLiteral("where"));
    } else {
        where = QStringLiteral(" where BMBM = :kcbm");
        params.insert(QStringLiteral("kcbm"), run.stockDept);
    }
    // Sums of fractions may end near zero instead of on it, hence the tolerance. With abs, goods
    // with negative stock stay in: -3 is reported, 0.0000004 is not.
    return {QStringLiteral("select SPBM, sum(KCSL) from KC_KCDTB") + where
                + QStringLiteral(" group by SPBM having abs(sum(KCSL)) > 0.000001"),
            params};
}

// Each stock sum sets KCSL of its goods' row; goods without a row are not added.
Outcome stockOnHand(db::Connection &connection, db::Dataset &rows, ReportRowIndex &index, const ReportStatement &statement)
{
    const QList<db::Field> stock = ReportFields(rows, {QStringLiteral("KCSL")});
    return ForEachReportRow(connection, statement, [&](const db::Row &query) {
        // Column 0 of the query is the goods code, so the values start at column 1. The post is
        // inside the test because the row is in edit state only when editRow found it.
        if (index.editRow(query.value(0).toString())) {
            SetReportValues(stock, query, 1);
            rows.post();
        }
    });
}

// Amount, tax, total, cost, margin: the order of both target lists in FillSalesSummary.
const QString SummarySums = QStringLiteral(", sum(M.JE), sum(M.SE), sum(M.HJ), sum(M.XSCB), sum(M.XSML)");
// Quantity first, without tax and total. The supplier analysis selects its sales with this list
// too.
const QString DetailSums = QStringLiteral(", sum(M.SL), sum(M.JE), sum(M.XSCB), sum(M.XSML)");

} // namespace

// SXJE, SXSE, SXHJ and XSMLL are selected by no query: FillSalesSummary derives them once the XS
// and TH columns hold their sums.
void DeclareSalesSummaryFields(db::Dataset &rows)
{
    QList<ReportField> fields = GroupReportFields();
    fields << ReportAmount("XSJE", "销售出库|金额") << ReportAmount("XSSE", "销售出库|税额") << ReportAmount("XSHJ", "销售出库|合计")
           << ReportAmount("THJE", "销售退货|金额") << ReportAmount("THSE", "销售退货|税额") << ReportAmount("THHJ", "销售退货|合计")
           << ReportAmount("SXJE", "实际销售|金额") << ReportAmount("SXSE", "实际销售|税额") << ReportAmount("SXHJ", "实际销售|合计")
           << ReportAmount("XSCB", "实际销售|成本") << ReportAmount("XSML", "实际销售|毛利") << ReportAmount("XSMLL", "实际销售|毛利率(%)", 16)
           << RankFields[0] << RankFields[1];
    DeclareReportFields(rows, fields);
}

// KCSL comes from the separate stock query; SXSL, SXJE and XSMLL are derived after the sales are
// in.
void DeclareSalesDetailFields(db::Dataset &rows)
{
    QList<ReportField> fields = GoodsReportFields();
    fields << ReportAmount("XSSL", "销售出库|数量") << ReportAmount("XSJE", "销售出库|金额") << ReportAmount("THSL", "销售退货|数量")
           << ReportAmount("THJE", "销售退货|金额") << ReportAmount("SXSL", "实际销售|数量") << ReportAmount("SXJE", "实际销售|金额")
           << ReportAmount("XSCB", "实际销售|成本") << ReportAmount("XSML", "实际销售|毛利") << ReportAmount("XSMLL", "实际销售|毛利率(%)")
           << ReportAmount("KCSL", "库存数量") << RankFields[0] << RankFields[1];
    DeclareReportFields(rows, fields);
}

void DeclareOrderSummaryFields(db::Dataset &rows)
{
    DeclareReportFields(rows, GroupReportFields() + orderAmounts(16));
}

void DeclareOrderDetailFields(db::Dataset &rows)
{
    DeclareReportFields(rows, GoodsReportFields() + orderAmounts(10));
}

QStringList SalesSummaryGroupings()
{
    return {"部门", "仓库", "日期", "年月", "客户", "经办人", "商品类别", "单位类别", "会员级别"};
}

QStringList OrderSummaryGroupings()
{
    return {"部门", "日期", "年月", "客户", "经办人", "商品类别"};
}

// Each choice pairs the text shown with the field to order by.
QList<RankingChoice> SalesSummaryRankings()
{
    return {{"销售金额排行榜", "SXJE"}, {"销售毛利排行榜", "XSML"}, {"销售毛利率排行榜", "XSMLL"}, {"不使用排行榜功能", "BM"}};
}

QList<RankingChoice> SalesDetailRankings()
{
    return {{"销售数量排行榜", "SXSL"}, {"销售金额排行榜", "SXJE"}, {"销售毛利排行榜", "XSML"},
            {"销售毛利率排行榜", "XSMLL"}, {"不使用排行榜功能", "SPBM"}};
}


// Both statements take the same grouping, sums and conditions, so a group has the same key in
// either and both results land in one row.
QList<ReportStatement> SalesSummaryStatements(const ReportGrouping &grouping, const ReportRun &run)
{
    const ReportSumQuery query = GroupedSumQuery(grouping, SummarySums);
    const ReportConditions conditions = DocumentConditions(run, false);
    return {ReportSumStatement(Deliveries, query, conditions), ReportSumStatement(Returns, query, conditions)};
}

// The stock statement selects just a code and a sum, not the goods columns of the other two.
// FillSalesDetail therefore takes it by its index 2 and runs it apart, so it has to stay third.
QList<ReportStatement> SalesDetailStatements(const ReportRun &run)
{
    const ReportSumQuery query = GoodsSumQuery(DetailSums);
    const ReportConditions conditions = DocumentConditions(run, true);
    return {ReportSumStatement(Deliveries, query, conditions), ReportSumStatement(Returns, query, conditions), stockStatement(run)};
}

Outcome FillSalesSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                         const ReportRun &run)
{
    // Emptied before the index is built, so that no key of an earlier run is found.
    StartReportFill(rows);
    ReportRowIndex index(rows, QStringLiteral("BM"));
    // One target list per statement, in the same order. Rows arise from either statement, so a
    // group with returns but no deliveries appears too.
    const Outcome filled = AccumulateReportRows(connection, rows, index, SalesSummaryStatements(grouping, run), {"BM", "MC"},
                                         {{{"XSJE"}, {"XSSE"}, {"XSHJ"}, SaleCosts[0], SaleCosts[1]},
                                          {{"THJE"}, {"THSE"}, {"THHJ"}, ReturnCosts[0], ReturnCosts[1]}});
    if (!filled)
        return filled;
    // The last entry adds instead of subtracting and reads the two nets set before it, so it has
    // to stay last. With XSJE 1000, THJE 200, XSSE 130 and THSE 26, SXJE is 800, SXSE is 104 and
    // SXHJ is 904.
    SetReportNetColumns(rows, {{"SXJE", "XSJE", "THJE"}, {"SXSE", "XSSE", "THSE"}, {"SXHJ", "SXJE", "SXSE", 1}});
    // The total's label goes to MC when the grouping shows a name, otherwise to BM. The rate XSMLL
    // comes from XSML over SXJE: 200 on 800 is 25 %.
    FinishReportRows(rows, {SummaryAmounts, grouping.showsName() ? QStringLiteral("MC") : QStringLiteral("BM"),
                            QStringLiteral("合计"), QStringLiteral("XSML"), QStringLiteral("SXJE"), QStringLiteral("XSMLL")});
    return {};
}

Outcome FillSalesDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run)
{
    StartReportFill(rows);
    ReportRowIndex index(rows, QStringLiteral("SPBM"));
    const QList<ReportStatement> statements = SalesDetailStatements(run);
    Outcome filled = AccumulateReportRows(connection, rows, index, statements, GoodsReportFieldNames,
                                   {{{"XSSL"}, {"XSJE"}, SaleCosts[0], SaleCosts[1]},
                                    {{"THSL"}, {"THJE"}, ReturnCosts[0], ReturnCosts[1]}});
    // Has to follow the sales, because it updates rows that are already there: goods in stock
    // without a sale or return in the period stay out of the report.
    if (filled)
        filled = stockOnHand(connection, rows, index, statements[2]);
    if (!filled)
        return filled;
    // Cost and margin are not listed since the return factors have already made them net.
    SetReportNetColumns(rows, {{"SXSL", "XSSL", "THSL"}, {"SXJE", "XSJE", "THJE"}});
    FinishReportRows(rows, {DetailAmounts, QStringLiteral("SPMC"), QStringLiteral("合  计"), QStringLiteral("XSML"),
                            QStringLiteral("SXJE"), QStringLiteral("XSMLL")});
    return {};
}

// One query returns the finished sums, so there is nothing to net. Each row is the code and name
// followed by the six sums, as the two name lists say.
Outcome FillOrderSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                         const ReportRun &run)
{
    return FillSummedRows(connection, rows,
                          ReportSumStatement(Orders, GroupedSumQuery(grouping, OrderSums), DocumentConditions(run, false)),
                          {{"BM", "MC"}, OrderAmounts, grouping.showsName() ? QStringLiteral("MC") : QStringLiteral("BM"),
                           QStringLiteral("合计")});
}

Outcome FillOrderDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run)
{
    return FillSummedRows(connection, rows, ReportSumStatement(Orders, GoodsSumQuery(OrderSums), DocumentConditions(run, true)),
                          {GoodsReportFieldNames, OrderAmounts, QStringLiteral("SPMC"), QStringLiteral("合  计")});
}

// Has no columns for returns: purchase returns are taken off RKSL and RKJE, sales returns off the
// XS columns.
void DeclareSupplierAnalysisFields(db::Dataset &rows)
{
    QList<ReportField> fields = GoodsReportFields();
    fields << ReportAmount("RKSL", "入库|数量") << ReportAmount("RKJE", "入库|金额") << ReportAmount("XSSL", "销售|数量")
           << ReportAmount("XSJE", "销售|金额") << ReportAmount("XSCB", "销售|成本") << ReportAmount("XSML", "销售|毛利")
           << ReportAmount("KCSL", "库存|数量") << ReportAmount("KCJE", "库存|金额") << RankFields[0] << RankFields[1];
    DeclareReportFields(rows, fields);
}

// No margin rate is offered, since this dataset has no XSMLL.
QList<RankingChoice> SupplierAnalysisRankings()
{
    return {{"销售数量排行榜", "XSSL"}, {"销售金额排行榜", "XSJE"}, {"销售毛利排行榜", "XSML"}, {"不使用排行榜功能", "SPBM"}};
}

// FillSupplierAnalysis relies on the order: receipts, purchase returns, deliveries, sales returns,
// stock.
QList<ReportStatement> SupplierAnalysisStatements(const ReportRun &run, const QString &supplier, const QString &method)
{
    ReportConditions conditions;
    conditions.params = run.period.params();
    conditions.addDepartment(QStringLiteral("Z.BMBM"), run.dept);
    conditions.add(QStringLiteral("S.GHSBM = :ghs"), {{QStringLiteral("ghs"), supplier}});
    // Stock rows have no date: the department and the supplier only.
    ReportConditions stockConditions;
    stockConditions.addDepartment(QStringLiteral("Z.BMBM"), run.dept);
    stockConditions.add(QStringLiteral("S.GHSBM = :ghs"), {{QStringLiteral("ghs"), supplier}});
    // Copied once period, department and supplier are set, so the settlement method narrows the
    // sales alone and receipts keep the common conditions.
    ReportConditions sales = conditions;
    if (method != AllCode)
        sales.add(QStringLiteral("Z.JSFSBM = :jsfs"), {{QStringLiteral("jsfs"), method}});
    const ReportSumQuery purchased = GoodsSumQuery(QStringLiteral(", sum(M.SL), sum(M.JE)"));
    const ReportSumQuery sold = GoodsSumQuery(DetailSums);
    // Each statement, the stock included, selects the goods columns before its sums, because the
    // accumulation reads the same leading columns from all five.
    return {ReportSumStatement(Receipts, purchased, conditions),
            ReportSumStatement(PurchaseReturns, purchased, conditions),
            ReportSumStatement(GoodsDeliveries, sold, sales),
            ReportSumStatement(GoodsReturns, sold, sales),
            {QStringLiteral("select ") + ReportGoodsColumns + QStringLiteral(", sum(Z.KCSL), sum(Z.KCJE) from KC_KCDTB Z, BM_SP S")
                 + QStringLiteral(" where Z.SPBM = S.BM") + stockConditions.text
                 + QStringLiteral(" group by ") + ReportGoodsColumns + QStringLiteral(" having abs(sum(Z.KCSL)) > 0.000001"),
             stockConditions.params}};
}

Outcome FillSupplierAnalysis(db::Connection &connection, db::Dataset &rows, const ReportRun &run, const QString &supplier,
                             const QString &method)
{
    StartReportFill(rows);
    ReportRowIndex index(rows, QStringLiteral("SPBM"));
    // Stock is accumulated here like the rest, so goods in stock without any movement get a row,
    // unlike in the sales detail. The lists with -1 subtract in place: 10 sold and 3 returned
    // leave XSSL at 7.
    const Outcome filled = AccumulateReportRows(connection, rows, index, SupplierAnalysisStatements(run, supplier, method), GoodsReportFieldNames,
                                         {{{"RKSL"}, {"RKJE"}},
                                          {{"RKSL", -1}, {"RKJE", -1}},
                                          {{"XSSL"}, {"XSJE"}, SaleCosts[0], SaleCosts[1]},
                                          {{"XSSL", -1}, {"XSJE", -1}, ReturnCosts[0], ReturnCosts[1]},
                                          {{"KCSL"}, {"KCJE"}}});
    if (!filled)
        return filled;
    // The three empty arguments are those that name the margin rate and its sources in the sales
    // fills.
    FinishReportRows(rows, {{"RKSL", "RKJE", "XSSL", "XSJE", "XSCB", "XSML", "KCSL", "KCJE"}, QStringLiteral("SPMC"),
                            QStringLiteral("合  计"), {}, {}, {}});
    return {};
}

// The tolerance keeps a rounding remainder from counting as a sale. Goods with more returned than
// sold are below zero and are dropped too.
bool SoldGoodsRow(const db::RowView &row)
{
    return row.number(QStringLiteral("XSSL")) > db::MoneyEpsilon;
}

// Accepts "12.5", ".5", "5." and "-3"; an empty text, "1e3", "1,000" or " 5" with its leading
// space becomes "0". The result can thus be converted to a number without a further check.
QString ThresholdText(const QString &typed)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return plain.match(typed).hasMatch() ? typed : QStringLiteral("0");
}

// Joins three parts: K sums the stock per goods, L adds the master data and applies the category,
// X sums the approved deliveries of the period. The left join keeps goods without a delivery, with
// XS_SL null. Sales returns are not subtracted.
ReportStatement SlowMovingStatement(const SlowMovingRun &run)
{
    ReportConditions stock;
    // The name kcbm keeps this department apart from the one of the sales condition, as both end
    // up in one parameter map.
    stock.addDepartment(QStringLiteral("BMBM"), run.dept, QStringLiteral("kcbm"));
    ReportConditions goods;
    goods.addCategory(QStringLiteral("S.LB"), run.category);
    ReportConditions sold;
    sold.params = run.period.params();
    sold.addDepartment(QStringLiteral("Z.BMBM"), run.dept);
    const QString threshold = ThresholdText(run.threshold);
    // A comparison with null is not true in SQL, so goods without sales need a test of their own.
    // They count as 0: "=" with 0 keeps them, "=" with 5 does not, "<" with 5 does.
    const bool withoutSales = !(run.comparison == QStringLiteral("=") && threshold.toDouble() != 0);
    // An operator cannot be bound and goes into the SQL as text, so comparison must be one of the
    // three listed in SlowMovingRun. The threshold is bound as a number.
    QString kept = QStringLiteral("X.XS_SL ") + run.comparison + QStringLiteral(" :xl");
    if (withoutSales)
        kept = QStringLiteral("(X.XS_SL is null or ") + kept + QLatin1Char(')');
    db::Params params = sold.params;
    params.insert(stock.params);
    params.insert(goods.params);
    params.insert(QStringLiteral("xl"), threshold.toDouble());
    // Stock rows at or below zero are dropped before the sum, so 5 in one row and -2 in another
    // count as 5, not 3.
    return {QStringLiteral("select L.BM, L.MC, L.SX01, L.SX02, L.SX03, L.JLDW, X.XS_SL, L.KC_SL, L.KC_JE from "
                           "(select S.BM, S.MC, S.SX01, S.SX02, S.SX03, S.JLDW, S.LB, K.KC_SL, K.KC_JE from BM_SP S inner join "
                           "(select SPBM, sum(KCSL) as KC_SL, sum(KCJE) as KC_JE from KC_KCDTB where KCSL > 0")
                + stock.text
                + QStringLiteral(" group by SPBM having sum(KCSL) > 0) K on S.BM = K.SPBM where 1=1") + goods.text
                + QStringLiteral(") L left join (select M.SPBM, sum(M.SL) as XS_SL from XSD_ZB Z, XSD_MX M where Z.ID = M.ID"
                                 " and Z.RQ between :rq1 and :rq2")
                + sold.text + QStringLiteral(" and Z.SH = 'T' group by M.SPBM) X on L.BM = X.SPBM where ") + kept
                + QStringLiteral(" order by L.LB, L.BM"),
            params};
}

// The join to BM_WLDW supplies DZ, DH and SJ, and a delivery whose DWBM is not in that table drops
// out. Ordering by ID after RQ keeps the lines of one delivery together among those of the same
// day.
ReportStatement GoodsFlowStatement(const ReportPeriod &period, const QString &goods)
{
    db::Params params = period.params();
    params.insert(QStringLiteral("spbm"), goods);
    return {QStringLiteral("select Z.ID as ID, Z.RQ, Z.DWBM, Z.DWMC, W.DZ, W.DH, W.SJ, M.SL, M.DJ, M.JE, M.XSCB, M.XSML,"
                           " Z.BMMC from XSD_ZB Z, XSD_MX M, BM_WLDW W where Z.ID = M.ID and Z.DWBM = W.BM and Z.SH = 'T'"
                           " and Z.RQ between :rq1 and :rq2 and M.SPBM = :spbm")
                + DeptScopeFilter(QStringLiteral("Z.BMBM"), QStringLiteral("and"))
                + QStringLiteral(" order by Z.RQ desc, Z.ID desc"),
            params};
}

