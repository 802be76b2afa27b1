/*
 * Builds the SQL, the captions and the display formats of the running purchase and sales accounts.
 * RunningAccountStatement gathers the conditions once and hands the same text to sideSelect twice,
 * for the receipt or delivery tables and for the return tables, and joins both with union all over
 * one parameter set. The two selects must keep the same columns in the same order.
 * ShowRunningAccountFields later finds the opened result's fields by name, so a renamed column has
 * to be renamed there too.
 */
#include "queries/RunningAccounts.h"

#include "core/ListFillers.h"
#include "core/Settings.h"

namespace {

struct SideTables {
    const char *header;
    const char *lines;
    const char *name;
};

SideTables tablesOf(RunningSide side, bool returns)
{
    if (side == RunningSide::Purchases)
        return returns ? SideTables{"THD_ZB", "THD_MX", "采购退货单"} : SideTables{"RKD_ZB", "RKD_MX", "采购入库单"};
    return returns ? SideTables{"XTD_ZB", "XTD_MX", "销售退货单"} : SideTables{"XSD_ZB", "XSD_MX", "销售出库单"};
}

// The line columns of one side, the amounts negated on the return side.
QString lineColumns(RunningSide side, bool returns)
{
    // The sign goes before the quantity, the amounts and, on the sales side, cost and margin; YJ,
    // ZK, DJ and RT stay as stored. A returned line of 2 at 10 lists SL -2, DJ 10 and JE -20, so a
    // sum over JE nets it against the deliveries.
    const QString minus = returns ? QStringLiteral("-") : QString();
    QString columns = QStringLiteral("%1M.SL as SL,M.YJ,M.ZK,M.DJ,%1M.JE as JE,M.RT,%1M.SE as SE,%1M.HJ as HJ,%1M.ZKJE as ZKJE,")
                          .arg(minus);
    if (side == RunningSide::Sales)
        columns += QStringLiteral("M.CBJJ,%1M.XSCB as XSCB,%1M.XSML as XSML,").arg(minus);
    return columns;
}

QString sideSelect(RunningSide side, bool returns, const QString &where)
{
    const SideTables tables = tablesOf(side, returns);
    // The arg calls work on the literals alone and the where text is appended afterwards, so a
    // percent sign inside a condition is not taken for a placeholder.
    return QStringLiteral("select %1 as Sort,Z.RQ,'%2' as DJLX,Z.ID as DJID,M.XH,M.SPBM,M.SPMC,M.SX01,M.SX02,M.SX03,M.JLDW,")
               .arg(returns ? 2 : 1)
               .arg(QString::fromUtf8(tables.name))
           + lineColumns(side, returns)
           + QStringLiteral("L.MC as SPLB,Z.DWMC,Z.BMMC,M.CKMC,Z.JBRMC,Z.ZDR,Z.SHR from %1 Z join %2 M on M.ID=Z.ID"
                            " left join BM_SP S on S.BM=M.SPBM left join BM_SPLB L on L.BM=S.LB where ")
                 .arg(QLatin1String(tables.header), QLatin1String(tables.lines))
           + where;
}

} // namespace

QString RunningAccountCode(RunningSide side)
{
    return side == RunningSide::Purchases ? QStringLiteral("LSZ_CG") : QStringLiteral("LSZ_XS");
}

QString RunningAccountCaption(RunningSide side)
{
    return side == RunningSide::Purchases ? QStringLiteral("商品采购流水帐") : QStringLiteral("商品销售流水帐");
}

QString RunningAccountPartnerCaption(RunningSide side)
{
    return side == RunningSide::Purchases ? QStringLiteral("供货商") : QStringLiteral("客户");
}

QString RunningAccountSums(RunningSide side)
{
    return side == RunningSide::Purchases ? QStringLiteral("SL,JE,SE,HJ,ZKJE") : QStringLiteral("SL,JE,SE,HJ,ZKJE,XSCB,XSML");
}

QString RunningAccountCostFields(RunningSide side)
{
    return side == RunningSide::Purchases ? QStringLiteral("[YJ][DJ][SE][JE][HJ]") : QString();
}

ReportStatement RunningAccountStatement(const RunningAccountQuery &query)
{
    ReportConditions conditions;
    conditions.text = QStringLiteral("Z.SH='T' and Z.RQ between :rq1 and :rq2");
    conditions.params = {{QStringLiteral("rq1"), query.from}, {QStringLiteral("rq2"), query.to}};
    // An empty department means all departments, the same as AllCode.
    conditions.addDepartment(QStringLiteral("Z.BMBM"), query.dept.isEmpty() ? AllCode : query.dept);
    if (!query.partner.isEmpty())
        conditions.add(QStringLiteral("Z.DWBM=:dwbm"), {{QStringLiteral("dwbm"), query.partner}});
    // The two switches exclude each other: with both set no row can match. A WJS of null counts as
    // settled.
    if (query.openOnly)
        conditions.add(QStringLiteral("Z.WJS>0"));
    if (query.settledOnly)
        conditions.add(QStringLiteral("(Z.WJS=0 or Z.WJS is null)"));
    // This has to precede the selects below, because both copy conditions.text as it stands then.
    conditions.addExtra(query.extra);
    // The order by applies to the whole union and so uses result column names, not the aliases Z
    // and M. For equal RQ the side with Sort 1 precedes the returns with Sort 2.
    return {sideSelect(query.side, false, conditions.text) + QStringLiteral(" union all ")
                + sideSelect(query.side, true, conditions.text) + QStringLiteral(" order by RQ,Sort,DJID,XH"),
            conditions.params};
}

void ShowRunningAccountFields(db::Dataset &rows, RunningSide side)
{
    const std::pair<const char *, QString> captions[] = {
        {"RQ", QStringLiteral("单据日期")},     {"DJLX", QStringLiteral("单据类型")}, {"DJID", QStringLiteral("单据编号")},
        {"SPBM", QStringLiteral("商品编码")},   {"SPMC", QStringLiteral("商品名称")}, {"SX01", AttributeCaptions[0]},
        {"SX02", AttributeCaptions[1]},         {"SX03", AttributeCaptions[2]},       {"JLDW", QStringLiteral("单位")},
        {"SL", QStringLiteral("数量")},         {"YJ", QStringLiteral("原价")},       {"ZK", QStringLiteral("折扣(%)")},
        {"DJ", QStringLiteral("单价")},         {"JE", QStringLiteral("金额")},       {"RT", QStringLiteral("税率(%)")},
        {"SE", QStringLiteral("税额")},         {"HJ", QStringLiteral("价税合计")},   {"ZKJE", QStringLiteral("折扣额")},
        {"CBJJ", QStringLiteral("成本均价")},   {"XSCB", QStringLiteral("销售成本")}, {"XSML", QStringLiteral("销售毛利")},
        {"SPLB", QStringLiteral("商品类别")},   {"DWMC", RunningAccountPartnerCaption(side)},
        {"BMMC", QStringLiteral("部门")},       {"CKMC", QStringLiteral("仓库")},     {"JBRMC", QStringLiteral("经办人")},
        {"ZDR", QStringLiteral("制单人")},      {"SHR", QStringLiteral("审核人")}};
    // The list serves both sides; CBJJ, XSCB and XSML are missing from a purchase result and are
    // skipped.
    for (const auto &[field, caption] : captions)
        if (const int index = rows.fieldIndex(QLatin1String(field)); index >= 0)
            rows.fieldInfo(index).displayLabel = caption;
    // Looked up without a check, since both sides select Sort and XH; they serve the ordering and
    // are not shown.
    for (const char *hidden : {"Sort", "XH"})
        rows.fieldInfo(rows.fieldIndex(QLatin1String(hidden))).visible = false;
    for (const char *amount : {"SL", "YJ", "ZK", "DJ", "JE", "RT", "SE", "HJ", "ZKJE", "CBJJ", "XSCB", "XSML"})
        if (const int index = rows.fieldIndex(QLatin1String(amount)); index >= 0)
            rows.fieldInfo(index).displayFormat = QStringLiteral("0.00");
    ShowRunningAccountDates(rows, side);
}

void ShowRunningAccountDates(db::Dataset &rows, RunningSide side)
{
    // In this format mm is the month and nn the minute, unlike Qt's own MM and mm.
    rows.fieldInfo(rows.fieldIndex(QStringLiteral("RQ"))).displayFormat =
        side == RunningSide::Sales ? QStringLiteral("yyyy-mm-dd hh:nn:ss") : QStringLiteral("yyyy-mm-dd");
}
