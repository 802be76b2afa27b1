#include "sales/SalesReports.h"

#include "core/ListFillers.h"
#include "core/Periods.h"
#include "core/Rights.h"
#include "core/Settings.h"

#include <QRegularExpression>
#include <array>
#include <QSqlQuery>

namespace {

struct FieldSpec {
    const char *name;
    QString label;
    int width;
    int size;      // text fields; 0 for the others
    int type;
    bool visible = true;
};

void declareFields(db::Dataset &rows, const QList<FieldSpec> &fields)
{
    for (const FieldSpec &field : fields)
        (void)AddDataSetField(rows, QLatin1String(field.name), field.label, field.visible, field.width, field.size,
                              field.type);
    rows.createDataset();
}

FieldSpec amount(const char *name, const char *label, int width = 10)
{
    return {name, QString::fromUtf8(label), width, 0, ReportDecimal};
}

const FieldSpec RankFields[] = {{"IsMC", QStringLiteral("名次"), 6, 0, ReportInteger},
                                {"Sort", QString(), 0, 0, ReportInteger, false}};

QList<FieldSpec> goodsFields()
{
    return {{"SPBM", QStringLiteral("商品编码"), 15, 30, ReportText},
            {"SPMC", QStringLiteral("商品名称"), 30, 50, ReportText},
            {"SX01", AttributeCaptions[0], 15, 50, ReportText},
            {"SX02", AttributeCaptions[1], 15, 50, ReportText},
            {"JLDW", QStringLiteral("单位"), 0, 4, ReportText}};
}

QList<FieldSpec> groupFields()
{
    return {{"BM", QString(), 0, 15, ReportText}, {"MC", QString(), 20, 50, ReportText}};
}

QList<FieldSpec> orderAmounts(int width)
{
    return {amount("DHSL", "订货|数量", width), amount("DHJE", "订货|金额", width), amount("DHSE", "订货|税额", width),
            amount("DHHJ", "订货|合计", width), amount("YFSL", "已发货数量", width), amount("WFSL", "未发货数量", width)};
}

const QStringList SummaryAmounts{"XSJE", "XSSE", "XSHJ", "THJE", "THSE", "THHJ",
                                 "SXJE", "SXSE", "SXHJ", "XSCB", "XSML"};
const QStringList DetailAmounts{"XSSL", "XSJE", "THSL", "THJE", "SXSL", "SXJE", "XSCB", "XSML"};
const QStringList OrderAmounts{"DHSL", "DHJE", "DHSE", "DHHJ", "YFSL", "WFSL"};
const QString GoodsColumns = QStringLiteral("S.BM, S.MC, S.SX01, S.SX02, S.JLDW");
const QStringList GoodsFields{"SPBM", "SPMC", "SX01", "SX02", "JLDW"};
const QString OrderSums = QStringLiteral(", sum(M.SL), sum(M.JE), sum(M.SE), sum(M.HJ), sum(M.YFSL), sum(M.WFSL)");

// The tables of one document kind and what its query selects and groups by.
struct DocumentTables {
    QString header;
    QString lines;
    bool partners = true; // joined with the partner table W
};
const DocumentTables Deliveries{QStringLiteral("XSD_ZB"), QStringLiteral("XSD_MX")};
const DocumentTables Returns{QStringLiteral("XTD_ZB"), QStringLiteral("XTD_MX")};
const DocumentTables Orders{QStringLiteral("XDD_ZB"), QStringLiteral("XDD_MX")};
const DocumentTables GoodsDeliveries{QStringLiteral("XSD_ZB"), QStringLiteral("XSD_MX"), false};
const DocumentTables GoodsReturns{QStringLiteral("XTD_ZB"), QStringLiteral("XTD_MX"), false};
const DocumentTables Receipts{QStringLiteral("RKD_ZB"), QStringLiteral("RKD_MX"), false};
const DocumentTables PurchaseReturns{QStringLiteral("THD_ZB"), QStringLiteral("THD_MX"), false};

struct SumQuery {
    QString columns;     // the grouping columns, then the sums
    QString groupBy;
    QString extraTable;
    QString extraJoin;
};

ReportConditions documentConditions(const ReportRun &run, bool byCategory)
{
    ReportConditions conditions;
    conditions.params = run.period.params();
    conditions.addExtra(run.extra);
    conditions.addDepartment(QStringLiteral("Z.BMBM"), run.dept);
    if (byCategory)
        conditions.addCategory(QStringLiteral("S.LB"), run.category);
    return conditions;
}

// The approved documents of the period, summed.
ReportStatement sumStatement(const DocumentTables &tables, const SumQuery &query, const ReportConditions &conditions)
{
    const QString partners = tables.partners ? QStringLiteral(" BM_WLDW W,") : QString();
    const QString partnerJoin = tables.partners ? QStringLiteral(" and Z.DWBM = W.BM") : QString();
    return {QStringLiteral("select ") + query.columns + QStringLiteral(" from ") + tables.header + QStringLiteral(" Z, ")
                + tables.lines + QStringLiteral(" M,") + partners + QStringLiteral(" BM_SP S") + query.extraTable
                + QStringLiteral(" where Z.ID = M.ID") + partnerJoin + QStringLiteral(" and M.SPBM = S.BM") + query.extraJoin
                + QStringLiteral(" and Z.SH = 'T' and Z.RQ between :rq1 and :rq2") + conditions.text
                + QStringLiteral(" group by ") + query.groupBy,
            conditions.params};
}

Outcome forEachResult(db::Connection &connection, const ReportStatement &statement,
                      const std::function<void(const db::Row &)> &row)
{
    if (!connection.forEachRow(statement.sql, statement.params, row))
        return Outcome::failure(connection.lastError());
    return {};
}

void startFill(db::Dataset &rows)
{
    rows.createDataset();
    rows.clearFilter();
    rows.setSort({});
}

QList<db::Field> fieldsOf(db::Dataset &rows, const QStringList &names)
{
    QList<db::Field> fields;
    for (const QString &name : names)
        fields << rows.field(name);
    return fields;
}

// Numbers as doubles whatever type the driver gives a sum (the server kind's numeric is text).
void setValues(const QList<db::Field> &fields, const db::Row &query, int first)
{
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant value = query.value(first + i);
        fields[i].setValue(fields[i].info().type == db::FieldType::Float && !value.isNull() ? QVariant(value.toDouble())
                                                                                            : value);
    }
}

// A net column: target := first + sign * second, in the order given on every row.
struct NetColumn {
    const char *target;
    const char *first;
    const char *second;
    double sign = -1;
};

void setNetColumns(db::Dataset &rows, const QList<NetColumn> &columns)
{
    QList<std::array<int, 3>> fields;
    for (const NetColumn &column : columns)
        fields.append({rows.fieldIndex(QLatin1String(column.target)), rows.fieldIndex(QLatin1String(column.first)),
                       rows.fieldIndex(QLatin1String(column.second))});
    // Report rows are never written back: values without edit and post.
    for (int row = 0; row < rows.recordCount(); ++row)
        for (int i = 0; i < columns.size(); ++i)
            rows.setCalculatedValue(row, fields[i][0],
                                    rows.numberAt(row, fields[i][1]) + columns[i].sign * rows.numberAt(row, fields[i][2]));
}

// A dataset field that a result column adds to, with its sign.
struct Target {
    const char *field;
    double sign = 1;
};
const Target SaleCosts[] = {{"XSCB"}, {"XSML"}};
const Target ReturnCosts[] = {{"XSCB", -1}, {"XSML", -1}};

// Each result row into the row of its key, appended with the key columns when there is none:
// the columns after the keys added to the targets with their signs.
Outcome accumulate(db::Connection &connection, db::Dataset &rows, ReportRowIndex &index, const ReportStatement &statement,
                   const QStringList &keyFields, const QList<Target> &targets)
{
    const int keys = int(keyFields.size());
    const QList<db::Field> names = fieldsOf(rows, keyFields.mid(1));
    QList<db::Field> fields;
    for (const Target &target : targets)
        fields << rows.field(QLatin1String(target.field));
    return forEachResult(connection, statement, [&](const db::Row &query) {
        if (!index.editRow(query.value(0).toString())) {
            index.appendRow(query.value(0).toString());
            setValues(names, query, 1);
        }
        for (int i = 0; i < targets.size(); ++i)
            fields[i].setValue(fields[i].asFloat() + targets[i].sign * query.value(keys + i).toDouble());
        rows.post();
    });
}

// The statements in order, each accumulated into its targets; the first failure ends the fill.
Outcome accumulateAll(db::Connection &connection, db::Dataset &rows, ReportRowIndex &index,
                      const QList<ReportStatement> &statements, const QStringList &keyFields,
                      const QList<QList<Target>> &targets)
{
    for (int i = 0; i < targets.size(); ++i)
        if (const Outcome added = accumulate(connection, rows, index, statements[i], keyFields, targets[i]); !added)
            return added;
    return {};
}

ReportStatement stockStatement(const ReportRun &run)
{
    db::Params params;
    QString where;
    if (run.dept == AllCode) {
        where = DeptScopeFilter(QStringLiteral("BMBM"), QStringLiteral("where"));
    } else {
        where = QStringLiteral(" where BMBM = :kcbm");
        params.insert(QStringLiteral("kcbm"), run.stockDept);
    }
    return {QStringLiteral("select SPBM, sum(KCSL) from KC_KCDTB") + where
                + QStringLiteral(" group by SPBM having abs(sum(KCSL)) > 0.000001"),
            params};
}

// Each stock sum sets KCSL of its goods' row; goods without a row are not added.
Outcome stockOnHand(db::Connection &connection, db::Dataset &rows, ReportRowIndex &index, const ReportStatement &statement)
{
    const QList<db::Field> stock = fieldsOf(rows, {QStringLiteral("KCSL")});
    return forEachResult(connection, statement, [&](const db::Row &query) {
        if (index.editRow(query.value(0).toString())) {
            setValues(stock, query, 1);
            rows.post();
        }
    });
}

const QString SummarySums = QStringLiteral(", sum(M.JE), sum(M.SE), sum(M.HJ), sum(M.XSCB), sum(M.XSML)");
const QString DetailSums = QStringLiteral(", sum(M.SL), sum(M.JE), sum(M.XSCB), sum(M.XSML)");

// One row per result row, ordered by the key (the totals row first where its key is empty).
Outcome fillOrders(db::Connection &connection, db::Dataset &rows, const SumQuery &query,
                   const ReportConditions &conditions, const QStringList &keyFields, const QString &captionField,
                   const QString &caption)
{
    startFill(rows);
    const QList<db::Field> keys = fieldsOf(rows, keyFields);
    const QList<db::Field> amounts = fieldsOf(rows, OrderAmounts);
    const Outcome filled = forEachResult(connection, sumStatement(Orders, query, conditions), [&](const db::Row &sums) {
        rows.append();
        setValues(keys, sums, 0);
        setValues(amounts, sums, int(keyFields.size()));
        rows.post();
    });
    if (!filled)
        return filled;
    FinishReportRows(rows, {OrderAmounts, captionField, caption, {}, {}, {}, false});
    rows.setSort(keyFields.first());
    return {};
}

SumQuery groupedQuery(const ReportGrouping &grouping, const QString &sums)
{
    const QString columns = grouping.key + QStringLiteral(", ") + grouping.name;
    return {columns + sums, columns, grouping.extraTable, grouping.extraJoin};
}

} // namespace

void DeclareSalesSummaryFields(db::Dataset &rows)
{
    QList<FieldSpec> fields = groupFields();
    fields << amount("XSJE", "销售出库|金额") << amount("XSSE", "销售出库|税额") << amount("XSHJ", "销售出库|合计")
           << amount("THJE", "销售退货|金额") << amount("THSE", "销售退货|税额") << amount("THHJ", "销售退货|合计")
           << amount("SXJE", "实际销售|金额") << amount("SXSE", "实际销售|税额") << amount("SXHJ", "实际销售|合计")
           << amount("XSCB", "实际销售|成本") << amount("XSML", "实际销售|毛利") << amount("XSMLL", "实际销售|毛利率(%)", 16)
           << RankFields[0] << RankFields[1];
    declareFields(rows, fields);
}

void DeclareSalesDetailFields(db::Dataset &rows)
{
    QList<FieldSpec> fields = goodsFields();
    fields << amount("XSSL", "销售出库|数量") << amount("XSJE", "销售出库|金额") << amount("THSL", "销售退货|数量")
           << amount("THJE", "销售退货|金额") << amount("SXSL", "实际销售|数量") << amount("SXJE", "实际销售|金额")
           << amount("XSCB", "实际销售|成本") << amount("XSML", "实际销售|毛利") << amount("XSMLL", "实际销售|毛利率(%)")
           << amount("KCSL", "库存数量") << RankFields[0] << RankFields[1];
    declareFields(rows, fields);
}

void DeclareOrderSummaryFields(db::Dataset &rows)
{
    declareFields(rows, groupFields() + orderAmounts(16));
}

void DeclareOrderDetailFields(db::Dataset &rows)
{
    declareFields(rows, goodsFields() + orderAmounts(10));
}

QStringList SalesSummaryGroupings()
{
    return {"部门", "仓库", "日期", "年月", "客户", "经办人", "商品类别", "单位类别", "会员级别"};
}

QStringList OrderSummaryGroupings()
{
    return {"部门", "日期", "年月", "客户", "经办人", "商品类别"};
}

QList<RankingChoice> SalesSummaryRankings()
{
    return {{"销售金额排行榜", "SXJE"}, {"销售毛利排行榜", "XSML"}, {"销售毛利率排行榜", "XSMLL"}, {"不使用排行榜功能", "BM"}};
}

QList<RankingChoice> SalesDetailRankings()
{
    return {{"销售数量排行榜", "SXSL"}, {"销售金额排行榜", "SXJE"}, {"销售毛利排行榜", "XSML"},
            {"销售毛利率排行榜", "XSMLL"}, {"不使用排行榜功能", "SPBM"}};
}

Outcome SummaryChoiceAccepted(const ReportGrouping *grouping, const QString &dept)
{
    if (!grouping)
        return Outcome::failure(QStringLiteral("请选择汇总方式！"));
    if (grouping->caption == QStringLiteral("仓库") && dept == AllCode)
        return Outcome::failure(QStringLiteral("请选择[部门]！"));
    return {};
}

QList<ReportStatement> SalesSummaryStatements(const ReportGrouping &grouping, const ReportRun &run)
{
    const SumQuery query = groupedQuery(grouping, SummarySums);
    const ReportConditions conditions = documentConditions(run, false);
    return {sumStatement(Deliveries, query, conditions), sumStatement(Returns, query, conditions)};
}

QList<ReportStatement> SalesDetailStatements(const ReportRun &run)
{
    const SumQuery query{GoodsColumns + DetailSums, GoodsColumns, {}, {}};
    const ReportConditions conditions = documentConditions(run, true);
    return {sumStatement(Deliveries, query, conditions), sumStatement(Returns, query, conditions), stockStatement(run)};
}

Outcome FillSalesSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                         const ReportRun &run)
{
    startFill(rows);
    ReportRowIndex index(rows, QStringLiteral("BM"));
    const Outcome filled = accumulateAll(connection, rows, index, SalesSummaryStatements(grouping, run), {"BM", "MC"},
                                         {{{"XSJE"}, {"XSSE"}, {"XSHJ"}, SaleCosts[0], SaleCosts[1]},
                                          {{"THJE"}, {"THSE"}, {"THHJ"}, ReturnCosts[0], ReturnCosts[1]}});
    if (!filled)
        return filled;
    setNetColumns(rows, {{"SXJE", "XSJE", "THJE"}, {"SXSE", "XSSE", "THSE"}, {"SXHJ", "SXJE", "SXSE", 1}});
    FinishReportRows(rows, {SummaryAmounts, grouping.showsName() ? QStringLiteral("MC") : QStringLiteral("BM"),
                            QStringLiteral("合计"), QStringLiteral("XSML"), QStringLiteral("SXJE"), QStringLiteral("XSMLL")});
    return {};
}

Outcome FillSalesDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run)
{
    startFill(rows);
    ReportRowIndex index(rows, QStringLiteral("SPBM"));
    const QList<ReportStatement> statements = SalesDetailStatements(run);
    Outcome filled = accumulateAll(connection, rows, index, statements, GoodsFields,
                                   {{{"XSSL"}, {"XSJE"}, SaleCosts[0], SaleCosts[1]},
                                    {{"THSL"}, {"THJE"}, ReturnCosts[0], ReturnCosts[1]}});
    if (filled)
        filled = stockOnHand(connection, rows, index, statements[2]);
    if (!filled)
        return filled;
    setNetColumns(rows, {{"SXSL", "XSSL", "THSL"}, {"SXJE", "XSJE", "THJE"}});
    FinishReportRows(rows, {DetailAmounts, QStringLiteral("SPMC"), QStringLiteral("合  计"), QStringLiteral("XSML"),
                            QStringLiteral("SXJE"), QStringLiteral("XSMLL")});
    return {};
}

Outcome FillOrderSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                         const ReportRun &run)
{
    return fillOrders(connection, rows, groupedQuery(grouping, OrderSums), documentConditions(run, false), {"BM", "MC"},
                      grouping.showsName() ? QStringLiteral("MC") : QStringLiteral("BM"), QStringLiteral("合计"));
}

Outcome FillOrderDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run)
{
    return fillOrders(connection, rows, {GoodsColumns + OrderSums, GoodsColumns, {}, {}}, documentConditions(run, true),
                      GoodsFields, QStringLiteral("SPMC"), QStringLiteral("合  计"));
}

void DeclareSupplierAnalysisFields(db::Dataset &rows)
{
    QList<FieldSpec> fields = goodsFields();
    fields << amount("RKSL", "入库|数量") << amount("RKJE", "入库|金额") << amount("XSSL", "销售|数量")
           << amount("XSJE", "销售|金额") << amount("XSCB", "销售|成本") << amount("XSML", "销售|毛利")
           << amount("KCSL", "库存|数量") << amount("KCJE", "库存|金额") << RankFields[0] << RankFields[1];
    declareFields(rows, fields);
}

QList<RankingChoice> SupplierAnalysisRankings()
{
    return {{"销售数量排行榜", "XSSL"}, {"销售金额排行榜", "XSJE"}, {"销售毛利排行榜", "XSML"}, {"不使用排行榜功能", "SPBM"}};
}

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
    ReportConditions sales = conditions;
    if (method != AllCode)
        sales.add(QStringLiteral("Z.JSFSBM = :jsfs"), {{QStringLiteral("jsfs"), method}});
    const SumQuery purchased{GoodsColumns + QStringLiteral(", sum(M.SL), sum(M.JE)"), GoodsColumns, {}, {}};
    const SumQuery sold{GoodsColumns + DetailSums, GoodsColumns, {}, {}};
    return {sumStatement(Receipts, purchased, conditions),
            sumStatement(PurchaseReturns, purchased, conditions),
            sumStatement(GoodsDeliveries, sold, sales),
            sumStatement(GoodsReturns, sold, sales),
            {QStringLiteral("select ") + GoodsColumns + QStringLiteral(", sum(Z.KCSL), sum(Z.KCJE) from KC_KCDTB Z, BM_SP S")
                 + QStringLiteral(" where Z.SPBM = S.BM") + stockConditions.text
                 + QStringLiteral(" group by ") + GoodsColumns + QStringLiteral(" having abs(sum(Z.KCSL)) > 0.000001"),
             stockConditions.params}};
}

Outcome FillSupplierAnalysis(db::Connection &connection, db::Dataset &rows, const ReportRun &run, const QString &supplier,
                             const QString &method)
{
    startFill(rows);
    ReportRowIndex index(rows, QStringLiteral("SPBM"));
    const Outcome filled = accumulateAll(connection, rows, index, SupplierAnalysisStatements(run, supplier, method), GoodsFields,
                                         {{{"RKSL"}, {"RKJE"}},
                                          {{"RKSL", -1}, {"RKJE", -1}},
                                          {{"XSSL"}, {"XSJE"}, SaleCosts[0], SaleCosts[1]},
                                          {{"XSSL", -1}, {"XSJE", -1}, ReturnCosts[0], ReturnCosts[1]},
                                          {{"KCSL"}, {"KCJE"}}});
    if (!filled)
        return filled;
    FinishReportRows(rows, {{"RKSL", "RKJE", "XSSL", "XSJE", "XSCB", "XSML", "KCSL", "KCJE"}, QStringLiteral("SPMC"),
                            QStringLiteral("合  计"), {}, {}, {}});
    return {};
}

bool SoldGoodsRow(const db::RowView &row)
{
    return row.number(QStringLiteral("XSSL")) > db::MoneyEpsilon;
}

QString ThresholdText(const QString &typed)
{
    static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return plain.match(typed).hasMatch() ? typed : QStringLiteral("0");
}

ReportStatement SlowMovingStatement(const SlowMovingRun &run)
{
    ReportConditions stock;
    stock.addDepartment(QStringLiteral("BMBM"), run.dept, QStringLiteral("kcbm"));
    ReportConditions goods;
    goods.addCategory(QStringLiteral("S.LB"), run.category);
    ReportConditions sold;
    sold.params = run.period.params();
    sold.addDepartment(QStringLiteral("Z.BMBM"), run.dept);
    const QString threshold = ThresholdText(run.threshold);
    const bool withoutSales = !(run.comparison == QStringLiteral("=") && threshold.toDouble() != 0);
    QString kept = QStringLiteral("X.XS_SL ") + run.comparison + QStringLiteral(" :xl");
    if (withoutSales)
        kept = QStringLiteral("(X.XS_SL is null or ") + kept + QLatin1Char(')');
    db::Params params = sold.params;
    params.insert(stock.params);
    params.insert(goods.params);
    params.insert(QStringLiteral("xl"), threshold.toDouble());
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

Outcome OpenReportQuery(db::Dataset &query, const ReportStatement &statement)
{
    if (!query.open(statement.sql, statement.params))
        return Outcome::failure(query.lastError());
    return {};
}

bool OrderSummaryChartRow(const db::RowView &row)
{
    const QString total = QStringLiteral("合计");
    return row.string(QStringLiteral("BM")) != total && row.string(QStringLiteral("MC")) != total;
}
