/*
 * Builds three sales reports: sales by hour, money taken per settlement method, and customer
 * traffic by day. They share one path: a Declare function sets up the fields, a Statements
 * function writes grouped SQL over the approved documents, and a Fill function merges the results
 * into one row per key, with returns counted as negative, before totals and derived columns are
 * added. Declare has to come before Fill, because Fill looks its columns up by name. The order of
 * the statements and of their select columns must match the mappings or signs in the Fill
 * function. A failed read ends the fill with its reason before totals are made.
 */
#include "sales/TrafficReports.h"

#include "core/Periods.h"
#include "core/Rounding.h"

#include <QByteArray>
#include <QHash>
#include <cmath>

namespace {

// The same sum query and conditions are applied to both table pairs, so the delivery and return
// results have identical column orders.
const ReportDocumentTables DeliveryLines{QStringLiteral("XSD_ZB"), QStringLiteral("XSD_MX")};
const ReportDocumentTables ReturnLines{QStringLiteral("XTD_ZB"), QStringLiteral("XTD_MX")};

const QString TotalsCaption = QStringLiteral("合计");

// An amount within db::MoneyEpsilon of zero becomes a null value instead of a 0; negative amounts
// beyond it are kept.
QVariant stored(double value)
{
    return std::fabs(value) < db::MoneyEpsilon ? QVariant() : QVariant(value);
}

// Counts are added up as doubles, so the value is rounded to the nearest whole number before it
// goes into an integer field. A net count of 0 becomes null, while -2 stays -2.
QVariant count(double value)
{
    return std::fabs(value) < db::MoneyEpsilon ? QVariant() : QVariant(qlonglong(std::llround(value)));
}

// part / whole (× scale) rounded as reports round, while the whole is above 0; else empty.
QVariant share(double part, double whole, double scale = 1)
{
    // A zero or negative whole gives null, which avoids dividing by zero and ratios with a
    // reversed sign: a day with 1 delivery and 3 returns has KL -2 and so no average. Part 250 of
    // whole 1000 at scale 100 gives 25.
    return whole > db::MoneyEpsilon ? stored(RoundHalfUpTrunc(2, part / whole * scale)) : QVariant();
}

// The department condition of a run on the header Z, with its period.
ReportConditions headerConditions(const ReportRun &run)
{
    // The text holds only the department condition; the statements write the Z.RQ range themselves
    // and need the period's parameters for :rq1 and :rq2. They append this text straight after a
    // finished condition, so it has to bring its own leading "and".
    ReportConditions conditions;
    conditions.params = run.period.params();
    conditions.addDepartment(QStringLiteral("Z.BMBM"), run.dept);
    return conditions;
}

} // namespace

void DeclareHourlySalesFields(db::Dataset &rows)
{
    // SDBM is the row key and Sort a working column; neither has a caption. A bar in a caption
    // separates the group heading from the column's own heading.
    DeclareReportFields(rows, {{"SDBM", QString(), 0, 0, ReportInteger, false},
                               {"YYSD", QStringLiteral("营业时段"), 10, 10, ReportText},
                               ReportAmount("XSSL", "销售|数量"), ReportAmount("XSJE", "销售|金额"),
                               ReportAmount("THSL", "退货|数量"), ReportAmount("THJE", "退货|金额"),
                               ReportAmount("SXSL", "实际销售|数量"), ReportAmount("SXJE", "实际销售|金额"),
                               ReportAmount("XSCB", "实际销售|成本"), ReportAmount("XSML", "实际销售|毛利"),
                               ReportAmount("XSMLL", "实际销售|毛利率(%)"), {"IsMC", QStringLiteral("名次"), 6, 0, ReportInteger},
                               {"Sort", QString(), 0, 0, ReportInteger, false}});
}

// Each choice pairs a caption with the field to rank by. The last one turns ranking off by naming
// SDBM, the hour, so that the rows keep the order of the day.
QList<RankingChoice> HourlySalesRankings()
{
    return {{"销售数量排行榜", "SXSL"}, {"销售金额排行榜", "SXJE"}, {"销售毛利排行榜", "XSML"},
            {"销售毛利率排行榜", "XSMLL"}, {"不使用排行榜功能", "SDBM"}};
}

QList<ReportStatement> HourlySalesStatements(const db::Connection &connection, const ReportRun &run)
{
    // The dialect's hour expression is both selected and grouped by. The select order (hour,
    // quantity, amount, cost, margin) is what the mappings in FillHourlySales count on, as is
    // deliveries before returns.
    const QString hour = connection.hourSql(QStringLiteral("Z.RQ"));
    const ReportSumQuery query{hour + QStringLiteral(", sum(M.SL), sum(M.JE), sum(M.XSCB), sum(M.XSML)"), hour, {}, {}};
    const ReportConditions conditions = DocumentConditions(run, true);
    return {ReportSumStatement(DeliveryLines, query, conditions), ReportSumStatement(ReturnLines, query, conditions)};
}

// 9 gives "9 点" and 14 gives "14点", so both texts have the same length.
QString HourText(int hour)
{
    return QString::number(hour).leftJustified(2, QLatin1Char(' ')) + QStringLiteral("点");
}

Outcome FillHourlySales(db::Connection &connection, db::Dataset &rows, const ReportRun &run)
{
    StartReportFill(rows);
    ReportRowIndex index(rows, QStringLiteral("SDBM"));
    // One mapping list per statement, in the same order. Return quantity and amount get columns of
    // their own, while return cost and margin are taken off the delivery figures: cost 100 sold
    // and 30 returned in one hour leaves XSCB 70.
    const Outcome filled = AccumulateReportRows(connection, rows, index, HourlySalesStatements(connection, run), {"SDBM"},
                                                {{{"XSSL"}, {"XSJE"}, {"XSCB"}, {"XSML"}},
                                                 {{"THSL"}, {"THJE"}, {"XSCB", -1}, {"XSML", -1}}});
    if (!filled)
        return filled;
    // The index keys rows by the hour's text; the field holds the hour itself so that it orders
    // 9 before 10.
    const int hourField = rows.fieldIndex(QStringLiteral("SDBM"));
    const int textField = rows.fieldIndex(QStringLiteral("YYSD"));
    {
        const db::Dataset::BulkChange bulk(rows);
        for (int row = 0; row < rows.recordCount(); ++row) {
            const int hour = rows.valueAt(row, hourField).toInt();
            rows.setCalculatedValue(row, hourField, hour);
            rows.setCalculatedValue(row, textField, HourText(hour));
        }
    }
    // The net columns must exist before the totals are made, because SXSL and SXJE are summed
    // there and SXJE is the base of the margin rate XSMLL.
    SetReportNetColumns(rows, {{"SXSL", "XSSL", "THSL"}, {"SXJE", "XSJE", "THJE"}});
    FinishReportRows(rows, {{"XSSL", "XSJE", "THSL", "THJE", "SXSL", "SXJE", "XSCB", "XSML"}, QStringLiteral("YYSD"),
                            TotalsCaption, QStringLiteral("XSML"), QStringLiteral("SXJE"), QStringLiteral("XSMLL")});
    return {};
}

// Method columns start with "J", so no settlement code can produce this name.
const QString OtherReceiptsField = QStringLiteral("QT");

// Reads the methods in code order, which becomes the column order. An empty list is a valid
// result: all money then falls into OtherReceiptsField. Only a failed read returns the
// connection's error.
Result<QList<ReceiptMethod>> ReceiptMethods(db::Connection &connection)
{
    QList<ReceiptMethod> methods;
    if (!connection.forEachRow(QStringLiteral("select BM, MC from BM_JSFS where QY_FLAG = 'T' and LX < 9 order by BM"), {},
                               [&](const db::Row &row) { methods.append({row.value(0).toString(), row.value(1).toString()}); }))
        return Outcome::failure(connection.lastError());
    return methods;
}

// The field order matters: FillReceipts treats everything after HJ as an amount to add up, so a
// field that is not money must go before HJ.
void DeclareReceiptFields(db::Dataset &rows, const QList<ReceiptMethod> &methods)
{
    // ReportField names the field by a C string: the method columns' names live here meanwhile.
    QList<QByteArray> names;
    for (const ReceiptMethod &method : methods)
        names << QString(QLatin1Char('J') + method.code).toUtf8();
    QList<ReportField> fields{{"MC", QString(), 10, 10, ReportText}, {"HJ", QStringLiteral("合计"), 12, 0, ReportDecimal}};
    for (int i = 0; i < methods.size(); ++i)
        fields.append(ReportField{names[i].constData(), methods[i].name, 12, 0, ReportDecimal});
    // Kept in a named variable because the field holds only a pointer; the bytes of a temporary
    // would be gone before DeclareReportFields reads them.
    const QByteArray other = OtherReceiptsField.toLatin1();
    fields.append(ReportField{other.constData(), QStringLiteral("其它"), 12, 0, ReportDecimal, false});
    DeclareReportFields(rows, fields);
}

// The column text goes into the select and the group by as it stands, so it must name a column
// that XSD_ZB, XTD_ZB and CZD_ZB all have.
QList<ReceiptGrouping> ReceiptGroupings()
{
    return {{QStringLiteral("Z.JBRMC"), QStringLiteral("经办人")},
            {QStringLiteral("Z.ZDR"), QStringLiteral("制单人")},
            {QStringLiteral("Z.SHR"), QStringLiteral("审核人")},
            {QStringLiteral("Z.BMMC"), QStringLiteral("部门")}};
}

QList<ReportStatement> ReceiptStatements(const ReceiptGrouping &grouping, const ReportRun &run)
{
    const ReportConditions conditions = headerConditions(run);
    QList<ReportStatement> statements;
    // One statement per document kind, approved documents only. The signs in FillReceipts follow
    // this order, so a kind added or moved here needs the same change there. One name comes back
    // in several rows, one for each method code.
    for (const char *kind : {"XSD", "XTD", "CZD"})
        statements.append({QStringLiteral("select ") + grouping.column + QStringLiteral(", J.BM, sum(J.JSJE) from ")
                               + QLatin1String(kind) + QStringLiteral("_ZB Z, ") + QLatin1String(kind)
                               + QStringLiteral("_JS J where Z.ID = J.ID and Z.RQ between :rq1 and :rq2 and Z.SH = 'T'")
                               + conditions.text + QStringLiteral(" group by ") + grouping.column + QStringLiteral(", J.BM"),
                           conditions.params});
    return statements;
}

Outcome FillReceipts(db::Connection &connection, db::Dataset &rows, const ReceiptGrouping &grouping, const ReportRun &run)
{
    StartReportFill(rows);
    const int total = rows.fieldIndex(QStringLiteral("HJ"));
    const int other = rows.fieldIndex(OtherReceiptsField);
    QStringList methodFields;
    QHash<QString, db::Field> methodColumn;
    // Collects the amount columns by position after HJ. Dropping the leading "J" turns field "J01"
    // back into method code "01", the lookup key for the rows read.
    for (int field = total + 1; field < rows.fieldCount(); ++field) {
        const QString name = rows.fieldInfo(field).name;
        methodFields << name;
        if (field != other)
            methodColumn.insert(name.mid(1), rows.field(field));
    }
    const db::Field otherColumn = rows.field(other);
    ReportRowIndex index(rows, QStringLiteral("MC"));
    const QList<ReportStatement> statements = ReceiptStatements(grouping, run);
    const double signs[] = {1, -1, 1}; // deliveries, returns, recharges
    {
        const db::Dataset::BulkChange bulk(rows);
        for (int i = 0; i < statements.size(); ++i) {
            const Outcome read = ForEachReportRow(connection, statements[i], [&](const db::Row &query) {
                const QString name = query.value(0).toString();
                // A name already met is edited and a new one gets a row. Either way the row is
                // open for the change below until it is posted.
                if (!index.editRow(name))
                    index.appendRow(name);
                // A code without a column of its own, such as a disabled method's, goes to the
                // other column, so its money still counts in HJ.
                const db::Field column = methodColumn.value(query.value(1).toString(), otherColumn);
                // Adds to what earlier statements left: deliveries 500, returns 80 and recharges
                // 200 by the same method give 620.
                column.setValue(column.asFloat() + signs[i] * query.value(2).toDouble());
                rows.post();
            });
            if (!read)
                return read;
        }
        // HJ is summed only after all three statements have been merged, since each of them can
        // still change any method column.
        for (int row = 0; row < rows.recordCount(); ++row) {
            double sum = 0;
            for (int field = total + 1; field < rows.fieldCount(); ++field)
                sum += rows.numberAt(row, field);
            rows.setCalculatedValue(row, total, sum);
        }
    }
    ReportTotals totals{QStringList{QStringLiteral("HJ")} + methodFields, QStringLiteral("MC"), TotalsCaption, {}, {}, {}};
    // The receipt fields declared above include no Sort column.
    totals.hasSort = false;
    FinishReportRows(rows, totals);
    // Relies on the totals row being the last record, so it is read before the sort by HJ is set.
    rows.fieldInfo(other).visible = !rows.valueAt(rows.recordCount() - 1, other).isNull();
    rows.setSort(QStringLiteral("HJ"));
    return {};
}

// Display text only. The formulas are worked out in FillTraffic, so a changed formula needs its
// sentence changed here too.
QStringList TrafficDefinitions()
{
    return {QStringLiteral("1、总金额指某一部门在某天、某月、某季度、某年度内销售商品的金额合计（减去销售退货总金额）。"),
            QStringLiteral("2、客流指某一部门在某天、某月、某季度、某年度内销售商品时销售开单单数合计（减去销售退货单单数）。"),
            QStringLiteral("3、客单价=总金额/客流。"),
            QStringLiteral("4、会员金额指指某一部门在某天、某月、某季度、某年度内VIP会员购买商品的金额合计（减去会员退货总金额）。"),
            QStringLiteral("5、会员客流指某一部门在某天、某月、某季度、某年度内会员购买商品时销售开单单数合计（减去会员退货单单数）。"),
            QStringLiteral("6、会员客单价=会员金额/会员客流。"),
            QStringLiteral("7、会员消费占比=会员金额/总金额。")};
}

void DeclareTrafficFields(db::Dataset &rows)
{
    DeclareReportFields(rows, {{"XSRQ", QStringLiteral("销售日期"), 12, 12, ReportText},
                               ReportAmount("ZJE", "总金额", 16), ReportAmount("ZCB", "总成本", 16),
                               {"KL", QStringLiteral("客流(人次)"), 16, 0, ReportInteger},
                               ReportAmount("KDJ", "客单价(元/人次)", 16), ReportAmount("HYJE", "会员金额", 16),
                               {"HYKL", QStringLiteral("会员客流(人次)"), 16, 0, ReportInteger},
                               ReportAmount("HYKDJ", "会员客单价(元/人次)", 20), ReportAmount("HYXFZB", "会员消费占比(%)", 16),
                               ReportAmount("MLL", "毛利率(%)", 16), ReportAmount("MLE", "毛利额", 16)});
}

QList<ReportStatement> TrafficStatements(const db::Connection &connection, const ReportRun &run)
{
    const QString day = connection.dayTextSql(QStringLiteral("Z.RQ"));
    const ReportConditions conditions = headerConditions(run);
    // Shared tail of all four statements. It ends with the group by, so further conditions, like
    // the member join below, have to stand before it.
    const QString approved = QStringLiteral(" Z.SH = 'T' and Z.RQ between :rq1 and :rq2") + conditions.text
                             + QStringLiteral(" group by ") + day;
    QList<ReportStatement> statements;
    // Reads headers only, so count(*) counts documents, each one a visit, and not the goods lines.
    for (const char *header : {"XSD_ZB", "XTD_ZB"})
        statements.append({QStringLiteral("select ") + day + QStringLiteral(", sum(Z.ZJE), sum(Z.ZCB), sum(Z.ZML), count(*) from ")
                               + QLatin1String(header) + QStringLiteral(" Z where") + approved,
                           conditions.params});
    // The member figures repeat the query for customers with DWLX 3. They have fewer columns than
    // the first pair: amount and count.
    for (const char *header : {"XSD_ZB", "XTD_ZB"})
        statements.append({QStringLiteral("select ") + day + QStringLiteral(", sum(Z.ZJE), count(*) from ") + QLatin1String(header)
                               + QStringLiteral(" Z, BM_WLDW W where Z.DWBM = W.BM and W.DWLX = 3 and") + approved,
                           conditions.params});
    return statements;
}

Outcome FillTraffic(db::Connection &connection, db::Dataset &rows, const ReportRun &run)
{
    StartReportFill(rows);
    ReportRowIndex index(rows, QStringLiteral("XSRQ"));
    // The four lists match the four statements: deliveries, returns, member deliveries, member
    // returns. A day with 12 deliveries and 2 returns ends with KL 10.
    const Outcome filled = AccumulateReportRows(connection, rows, index, TrafficStatements(connection, run), {"XSRQ"},
                                                {{{"ZJE"}, {"ZCB"}, {"MLE"}, {"KL"}},
                                                 {{"ZJE", -1}, {"ZCB", -1}, {"MLE", -1}, {"KL", -1}},
                                                 {{"HYJE"}, {"HYKL"}},
                                                 {{"HYJE", -1}, {"HYKL", -1}}});
    if (!filled)
        return filled;
    ReportTotals totals{{"ZJE", "ZCB", "KL", "HYJE", "HYKL", "MLE"}, QStringLiteral("XSRQ"), TotalsCaption, {}, {}, {}};
    totals.hasSort = false;
    // The totals row has to be there before the loop below, which then works out its averages from
    // the summed amounts instead of adding up daily averages.
    FinishKeyOrderedRows(rows, index, totals);
    // The averages and shares of every row, the totals row's from its totals.
    const auto at = [&rows](const char *name) { return rows.fieldIndex(QLatin1String(name)); };
    const int amount = at("ZJE"), visits = at("KL"), average = at("KDJ"), members = at("HYJE"), memberVisits = at("HYKL"),
              memberAverage = at("HYKDJ"), memberShare = at("HYXFZB"), rate = at("MLL"), margin = at("MLE");
    const db::Dataset::BulkChange bulk(rows);
    for (int row = 0; row < rows.recordCount(); ++row) {
        // The sums are read before count() replaces them, as it may write null. Net 1000 over 8
        // visits gives KDJ 125, and a margin of 250 gives MLL 25.
        const double net = rows.numberAt(row, amount), kl = rows.numberAt(row, visits);
        const double memberNet = rows.numberAt(row, members), hykl = rows.numberAt(row, memberVisits);
        rows.setCalculatedValue(row, visits, count(kl));
        rows.setCalculatedValue(row, memberVisits, count(hykl));
        rows.setCalculatedValue(row, average, share(net, kl));
        rows.setCalculatedValue(row, memberAverage, share(memberNet, hykl));
        rows.setCalculatedValue(row, rate, share(rows.numberAt(row, margin), net, 100));
        rows.setCalculatedValue(row, memberShare, share(memberNet, net, 100));
    }
    rows.first();
    return {};
}
