/*
 * Builds two kinds of stock report in memory: approved transfers summed by goods, and goods
 * borrowed or lent with the quantity still outstanding. A declare function creates the dataset's
 * fields, a statement function turns the run's conditions into SQL with bound parameters, and a
 * fill function runs that SQL, gathers plain value rows and appends them in one go before the
 * totals are made. Values reach the dataset by position, so the select list, the declared fields
 * and the order in which a fill pushes its values must agree. The fields must be declared before a
 * fill runs.
 */
#include "inventory/TransferReports.h"

#include <QHash>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

const ReportDocumentTables Transfers{QStringLiteral("DBD_ZB"), QStringLiteral("DBD_MX")};
// Same order as the sums in TransferSums: the fill reads sum n from result column 5 + n, so DBCB,
// at index 2, comes from column 7.
const QStringList TransferAmounts{"DBSL", "DBJE", "DBCB", "DBCE"};
const QString TransferSums = QStringLiteral(", sum(M.SL), sum(M.JE), sum(M.DBCB), sum(M.DBCE)");
const QString GoodsTotal = QStringLiteral("合  计");
const QString Opens = QStringLiteral("0");
const QString Settles = QStringLiteral("1");

// The goods columns a by-goods query selects before its sums (ReportGoodsColumns).
const int GoodsColumnCount = 5;

QList<QVariant> goodsValues(const db::Row &row)
{
    QList<QVariant> values;
    // Leaves room for five quantities behind the goods columns, the number the lending reports
    // add, so the later pushes need no reallocation.
    values.reserve(GoodsColumnCount + 5);
    for (int column = 0; column < GoodsColumnCount; ++column)
        values << row.value(column);
    return values;
}

void addWarehouse(ReportConditions &conditions, const QString &column, const TransferSide &side, const QString &parameter)
{
    // AllCode adds no condition, so the side is then bounded by its department alone. The
    // parameter name must differ between the two sides, since both end up in one statement.
    if (side.warehouse != AllCode)
        conditions.add(column + QStringLiteral(" = :") + parameter, {{parameter, side.warehouse}});
}

ReportField quantityField(const LendingReport::Quantity &quantity)
{
    return ReportAmount(quantity.field, quantity.caption);
}

// The approved documents of the kind and type by goods, in the period or from the first document
// up to the period's end.
ReportStatement lendingStatement(const QString &kind, const QString &type, bool cumulative,
                                 const ReportConditions &conditions)
{
    // The kind is spliced into the table names, so "ORD" reads ORD_ZB and ORD_MX; it has to come
    // from the fixed report descriptions, while the type is bound. The cumulative form drops the
    // lower date: for a period of 1 to 31 March it also counts a loan made in January, which the
    // period form leaves out.
    ReportStatement statement{QStringLiteral("select ") + ReportGoodsColumns + QStringLiteral(", sum(M.SL) from ") + kind
                                  + QStringLiteral("_ZB Z, ") + kind + QStringLiteral("_MX M, BM_SP S")
                                  + QStringLiteral(" where Z.ID = M.ID and M.SPBM = S.BM and Z.SH = 'T' and Z.LX = :lx")
                                  + (cumulative ? QStringLiteral(" and Z.RQ <= :rq2") : QStringLiteral(" and Z.RQ between :rq1 and :rq2"))
                                  + conditions.text + QStringLiteral(" group by ") + ReportGoodsColumns
                                  + QStringLiteral(" order by S.BM"),
                              conditions.params};
    // Set on this statement's own copy of the parameters, so four queries can share one set of
    // conditions and still differ in type.
    statement.params.insert(QStringLiteral("lx"), type);
    return statement;
}

} // namespace

const QString TransferCostFields = QStringLiteral("[DBJE][DBCB][DBCE]");

void DeclareTransferReportFields(db::Dataset &rows)
{
    DeclareReportFields(rows, GoodsReportFields()
                                  << ReportAmount("DBSL", "调拨数量") << ReportAmount("DBJE", "调拨金额")
                                  << ReportAmount("DBCB", "调拨成本") << ReportAmount("DBCE", "调拨差额"));
}

ReportStatement TransferReportStatement(const TransferReportRun &run)
{
    ReportConditions conditions;
    conditions.params = run.period.params();
    // The source needs no right of the operator; his departments bound the target side only.
    if (run.source.dept != AllCode) {
        conditions.addDepartment(QStringLiteral("Z.DCBMBM"), run.source.dept, QStringLiteral("dcbm"));
        // Reached only when a source department is chosen; a source warehouse given together with
        // AllCode as department restricts nothing.
        addWarehouse(conditions, QStringLiteral("Z.DCCKBM"), run.source, QStringLiteral("dcck"));
    }
    // Unlike the source's, this call is made for AllCode too, which leaves it to addDepartment to
    // apply the operator's limit.
    conditions.addDepartment(QStringLiteral("Z.DRBMBM"), run.target.dept, QStringLiteral("drbm"));
    if (run.target.dept != AllCode)
        addWarehouse(conditions, QStringLiteral("Z.DRCKBM"), run.target, QStringLiteral("drck"));
    conditions.addCategory(QStringLiteral("S.LB"), run.category);
    ReportSumQuery query = GoodsSumQuery(TransferSums);
    // The fill does no sorting of its own, so the goods order of the finished report rests on this
    // clause.
    query.orderBy = QStringLiteral("S.BM");
    return ReportSumStatement(Transfers, query, conditions);
}

Outcome FillTransferReport(db::Connection &connection, db::Dataset &rows, const TransferReportRun &run)
{
    StartReportFill(rows);
    std::vector<QList<QVariant>> made;
    const Outcome read = ForEachReportRow(connection, TransferReportStatement(run), [&made](const db::Row &row) {
        QList<QVariant> values = goodsValues(row);
        for (int sum = 0; sum < TransferAmounts.size(); ++sum)
            values << row.value(GoodsColumnCount + sum).toDouble();
        made.push_back(std::move(values));
    });
    // Done before the result is checked: after a failing query the dataset holds the goods read so
    // far, but no totals row.
    rows.appendRows(std::move(made));
    if (!read)
        return read;
    FinishReportRows(rows, {TransferAmounts, QStringLiteral("SPMC"), GoodsTotal, {}, {}, {}, false});
    rows.first();
    return {};
}

const LendingReport &BorrowedGoodsReport()
{
    // Built on the first call and shared by reference afterwards. Borrowing opens with ORD
    // documents and settles with OCD documents; the lent report swaps the two kinds.
    static const LendingReport report{"TFormKc101",
                                      QStringLiteral("借入商品明细表"),
                                      QStringLiteral("KC_101"),
                                      QStringLiteral("ORD"),
                                      QStringLiteral("OCD"),
                                      {"BQJR", "本期借入"},
                                      {"BQGH", "本期归还"},
                                      {"LJJR", "累计借入"},
                                      {"LJGH", "累计归还"},
                                      {"LJWH", "尚未归还"}};
    return report;
}

const LendingReport &LentGoodsReport()
{
    // The field names differ from the borrowed report's, so code working on either takes them from
    // the description instead of naming them.
    static const LendingReport report{"TFormKc102",
                                      QStringLiteral("借出商品明细表"),
                                      QStringLiteral("KC_102"),
                                      QStringLiteral("OCD"),
                                      QStringLiteral("ORD"),
                                      {"BQJC", "本期借出"},
                                      {"BQSH", "本期收回"},
                                      {"LJJC", "累计借出"},
                                      {"LJSH", "累计收回"},
                                      {"LJWS", "尚未收回"}};
    return report;
}

void DeclareLendingReportFields(db::Dataset &rows, const LendingReport &report)
{
    // FillLendingReport pushes its numbers in exactly this order. Moving a field here without
    // changing the fill would show a quantity under the wrong caption.
    DeclareReportFields(rows, GoodsReportFields() << quantityField(report.periodOpened) << quantityField(report.periodSettled)
                                                  << quantityField(report.totalOpened) << quantityField(report.totalSettled)
                                                  << quantityField(report.outstanding));
}

QList<ReportStatement> LendingReportStatements(const LendingReport &report, const ReportRun &run)
{
    const ReportConditions conditions = DocumentConditions(run, true);
    // FillLendingReport tells the results apart by their place in this list, so a change of order
    // needs the same change in its targets array.
    return {lendingStatement(report.openingKind, Opens, false, conditions),
            lendingStatement(report.openingKind, Opens, true, conditions),
            lendingStatement(report.settlingKind, Settles, false, conditions),
            lendingStatement(report.settlingKind, Settles, true, conditions)};
}

// Merges four result sets because a goods item may appear in only some of them: one borrowed last
// year and untouched since comes from the cumulative opening query alone, and still needs its row.
Outcome FillLendingReport(db::Connection &connection, db::Dataset &rows, const LendingReport &report, const ReportRun &run)
{
    StartReportFill(rows);
    // The queries' sums merged by goods code outside the dataset, which takes the rows at once:
    // each goods item's row in field order, its quantities added up as numbers.
    struct Goods {
        QString code;
        QList<QVariant> values;
        // Zero from the start, so a goods item absent from a query counts 0 there.
        double quantities[4] = {};
    };
    std::vector<Goods> merged;
    // Holds indexes into merged rather than pointers, since an index stays valid when the vector
    // grows.
    QHash<QString, size_t> positions;
    // Where each query's sum goes among the four: period opened, period settled, total opened,
    // total settled (the dataset's order); the queries come as LendingReportStatements gives them.
    const int targets[] = {0, 2, 1, 3};
    const QList<ReportStatement> statements = LendingReportStatements(report, run);
    Outcome read;
    for (int query = 0; read && query < statements.size(); ++query)
        read = ForEachReportRow(connection, statements[query], [&](const db::Row &row) {
            const QString code = row.value(0).toString();
            auto position = positions.constFind(code);
            if (position == positions.cend()) {
                // The size before push_back is the index the new entry will get, so the insertion
                // has to come first.
                position = positions.insert(code, merged.size());
                merged.push_back({code, goodsValues(row)});
            }
            merged[*position].quantities[targets[query]] += row.value(GoodsColumnCount).toDouble();
        });
    std::vector<size_t> inOrder(merged.size());
    std::iota(inOrder.begin(), inOrder.end(), size_t(0));
    // A code first met in a later query was added at the end, so the queries' own order is not
    // enough. Sorting indexes avoids moving whole rows about.
    std::sort(inOrder.begin(), inOrder.end(), [&merged](size_t a, size_t b) { return merged[a].code < merged[b].code; });
    std::vector<QList<QVariant>> made;
    made.reserve(merged.size());
    for (const size_t position : inOrder) {
        Goods &goods = merged[position];
        const double *q = goods.quantities;
        // With 10 opened and 4 settled up to the period's end, 6 remain outstanding; if more was
        // settled than opened, the figure is negative.
        goods.values << q[0] << q[1] << q[2] << q[3] << q[2] - q[3];
        made.push_back(std::move(goods.values));
    }
    rows.appendRows(std::move(made));
    if (!read)
        return read;
    ReportTotals totals{{}, QStringLiteral("SPMC"), GoodsTotal, {}, {}, {}, false, true};
    for (const LendingReport::Quantity &quantity :
         {report.periodOpened, report.periodSettled, report.totalOpened, report.totalSettled, report.outstanding})
        totals.columns << QLatin1String(quantity.field);
    FinishReportRows(rows, totals);
    rows.first();
    return {};
}
