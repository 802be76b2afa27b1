/*
 * Builds the purchase reports from approved documents: each fill turns a grouping and a run into
 * SQL sums, reads them into an in-memory dataset and closes it with a totals row. The order
 * reports need one statement and go through FillSummedRows. The billing reports run one statement
 * for receipts and one for returns, merge both into the same rows by key, then derive the net
 * columns from the two halves. The constants at the top tie the pieces together: the amount lists,
 * the sum expressions and the declared fields have to agree in names and order.
 */
#include "purchasing/PurchaseReports.h"

#include "core/Periods.h"
#include "core/Rights.h"

namespace {

const ReportDocumentTables Orders{QStringLiteral("DHD_ZB"), QStringLiteral("DHD_MX")};
const ReportDocumentTables Receipts{QStringLiteral("RKD_ZB"), QStringLiteral("RKD_MX")};
const ReportDocumentTables Returns{QStringLiteral("THD_ZB"), QStringLiteral("THD_MX")};

// Position decides which sum lands in which field: DHSL takes sum(M.SL), DHJE sum(M.JE), and so on
// to WDSL, so a change here needs the same change in OrderSums.
const QStringList OrderAmounts{"DHSL", "DHJE", "DHSE", "DHHJ", "YDSL", "WDSL"};
const QString OrderSums = QStringLiteral(", sum(M.SL), sum(M.JE), sum(M.SE), sum(M.HJ), sum(M.YDSL), sum(M.WDSL)");
const QStringList BillingAmounts{"RKJE", "RKSE", "RKHJ", "THJE", "THSE", "THHJ", "SRJE", "SRSE", "SRHJ"};
const QString BillingSums = QStringLiteral(", sum(M.JE), sum(M.SE), sum(M.HJ)");
const QStringList DetailAmounts{"RKSL", "RKJE", "THSL", "THJE", "SRSL", "SRJE"};
const QString DetailSums = QStringLiteral(", sum(M.SL), sum(M.JE)");

const QString GroupTotal = QStringLiteral("合计");
const QString GoodsTotal = QStringLiteral("合  计");

QList<ReportField> orderAmounts(int width)
{
    return {ReportAmount("DHSL", "订货|数量", width), ReportAmount("DHJE", "订货|金额", width),
            ReportAmount("DHSE", "订货|税额", width), ReportAmount("DHHJ", "订货|合计", width),
            ReportAmount("YDSL", "已到货数量", width), ReportAmount("WDSL", "未到货数量", width)};
}

QString totalsField(const ReportGrouping &grouping)
{
    // The totals label goes into the name column when the grouping shows one, else into the key
    // column, which is then the one with text.
    return grouping.showsName() ? QStringLiteral("MC") : QStringLiteral("BM");
}

// The sums in the order of their key, so that the merged rows need no sort.
ReportSumQuery keyOrdered(ReportSumQuery query, const QString &key)
{
    query.orderBy = key;
    return query;
}

} // namespace

// Each name stands in its own brackets, so a search for one field with its brackets cannot hit
// part of a longer name.
const QString PurchaseOrderCostFields = QStringLiteral("[DHJE][DHSE][DHHJ]");
const QString PurchaseBillingCostFields = QStringLiteral("[RKJE][THJE][SRJE]");

void DeclarePurchaseOrderSummaryFields(db::Dataset &rows)
{
    QList<ReportField> fields = GroupReportFields();
    // The key column is narrowed to 10 on a local copy of the list, so the other reports keep the
    // shared width.
    fields[0].width = 10;
    DeclareReportFields(rows, fields + orderAmounts(16));
}

void DeclarePurchaseOrderDetailFields(db::Dataset &rows)
{
    DeclareReportFields(rows, GoodsReportFields() + orderAmounts(10));
}

void DeclarePurchaseBillingSummaryFields(db::Dataset &rows)
{
    QList<ReportField> fields = GroupReportFields();
    fields << ReportAmount("RKJE", "采购入库|金额") << ReportAmount("RKSE", "采购入库|税额")
           << ReportAmount("RKHJ", "采购入库|合计") << ReportAmount("THJE", "采购退货|金额")
           << ReportAmount("THSE", "采购退货|税额") << ReportAmount("THHJ", "采购退货|合计")
           << ReportAmount("SRJE", "实际入库|金额") << ReportAmount("SRSE", "实际入库|税额")
           << ReportAmount("SRHJ", "实际入库|合计");
    DeclareReportFields(rows, fields);
}

void DeclarePurchaseBillingDetailFields(db::Dataset &rows)
{
    QList<ReportField> fields = GoodsReportFields();
    fields << ReportAmount("RKSL", "采购入库|数量") << ReportAmount("RKJE", "采购入库|金额")
           << ReportAmount("THSL", "采购退货|数量") << ReportAmount("THJE", "采购退货|金额")
           << ReportAmount("SRSL", "实际入库|数量") << ReportAmount("SRJE", "实际入库|金额");
    DeclareReportFields(rows, fields);
}

QStringList PurchaseOrderGroupings()
{
    return {"部门", "日期", "年月", "供货商", "经办人"};
}

QStringList PurchaseBillingGroupings()
{
    return {"部门", "仓库", "日期", "年月", "类别", "供货商", "经办人"};
}

QList<ReportStatement> PurchaseBillingStatements(const ReportGrouping &grouping, const ReportRun &run)
{
    // Receipts and returns share one query and one set of conditions, so a key means the same in
    // both results and their rows can be merged. The fills assign target columns by position, so
    // receipts must stay first.
    const ReportSumQuery query = keyOrdered(GroupedSumQuery(grouping, BillingSums), grouping.key);
    const ReportConditions conditions = DocumentConditions(run, false);
    return {ReportSumStatement(Receipts, query, conditions), ReportSumStatement(Returns, query, conditions)};
}

QList<ReportStatement> PurchaseBillingDetailStatements(const ReportRun &run)
{
    // Ordered by the goods code S.BM, which the detail fill indexes as SPBM.
    const ReportSumQuery query = keyOrdered(GoodsSumQuery(DetailSums), QStringLiteral("S.BM"));
    const ReportConditions conditions = DocumentConditions(run, true);
    return {ReportSumStatement(Receipts, query, conditions), ReportSumStatement(Returns, query, conditions)};
}

Outcome FillPurchaseOrderSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                                 const ReportRun &run)
{
    return FillSummedRows(connection, rows,
                          ReportSumStatement(Orders, GroupedSumQuery(grouping, OrderSums), DocumentConditions(run, false)),
                          {{"BM", "MC"}, OrderAmounts, totalsField(grouping), GroupTotal});
}

Outcome FillPurchaseOrderDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run)
{
    return FillSummedRows(connection, rows, ReportSumStatement(Orders, GoodsSumQuery(OrderSums), DocumentConditions(run, true)),
                          {GoodsReportFieldNames, OrderAmounts, QStringLiteral("SPMC"), GoodsTotal});
}

Outcome FillPurchaseBillingSummary(db::Connection &connection, db::Dataset &rows, const ReportGrouping &grouping,
                                   const ReportRun &run)
{
    StartReportFill(rows);
    // The index finds a row by its key, so a return joins the row its receipts made, while a key
    // with returns alone still gets a row.
    ReportRowIndex index(rows, QStringLiteral("BM"));
    // The first group of targets belongs to the receipt statement, the second to the return
    // statement; inside a group the order is that of BillingSums.
    const Outcome filled = AccumulateReportRows(connection, rows, index, PurchaseBillingStatements(grouping, run),
                                                {"BM", "MC"}, {{{"RKJE"}, {"RKSE"}, {"RKHJ"}}, {{"THJE"}, {"THSE"}, {"THHJ"}}});
    if (!filled)
        return filled;
    // Net is receipts less returns, and SRHJ is then built from the two net columns set before it.
    // Receipts of 100 with tax 13 and returns of 20 with tax 2.6 give SRJE 80, SRSE 10.4 and SRHJ
    // 90.4. This has to come before the totals row, which sums these columns too.
    SetReportNetColumns(rows, {{"SRJE", "RKJE", "THJE"}, {"SRSE", "RKSE", "THSE"}, {"SRHJ", "SRJE", "SRSE", 1}});
    FinishKeyOrderedRows(rows, index, {BillingAmounts, totalsField(grouping), GroupTotal, {}, {}, {}, false});
    return {};
}

Outcome FillPurchaseBillingDetail(db::Connection &connection, db::Dataset &rows, const ReportRun &run)
{
    StartReportFill(rows);
    ReportRowIndex index(rows, QStringLiteral("SPBM"));
    const Outcome filled = AccumulateReportRows(connection, rows, index, PurchaseBillingDetailStatements(run),
                                                GoodsReportFieldNames, {{{"RKSL"}, {"RKJE"}}, {{"THSL"}, {"THJE"}}});
    // An error ends the fill before the net columns and the totals row are made.
    if (!filled)
        return filled;
    SetReportNetColumns(rows, {{"SRSL", "RKSL", "THSL"}, {"SRJE", "RKJE", "THJE"}});
    FinishKeyOrderedRows(rows, index, {DetailAmounts, QStringLiteral("SPMC"), GoodsTotal, {}, {}, {}, false});
    return {};
}

ReportStatement PurchasePriceStatement(const ReportPeriod &period, const QString &goods)
{
    // The period supplies rq1 and rq2; the goods code joins them in a local copy and is bound, not
    // put into the text.
    db::Params params = period.params();
    params.insert(QStringLiteral("spbm"), goods);
    // The department filter brings its own leading "and", so it has to sit between the where
    // clause and the order by. Both end dates count, and Z.ID settles the order of lines with
    // equal price and date.
    return {QStringLiteral("select Z.ID as ID, Z.RQ, Z.BMMC, Z.DWMC, M.SL, M.DJ, M.JE from RKD_ZB Z, RKD_MX M"
                           " where Z.ID = M.ID and Z.SH = 'T' and Z.RQ between :rq1 and :rq2 and M.SPBM = :spbm")
                + DeptScopeFilter(QStringLiteral("Z.BMBM"), QStringLiteral("and"))
                + QStringLiteral(" order by M.DJ, Z.RQ, Z.ID"),
            params};
}
