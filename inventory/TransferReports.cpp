#include "inventory/TransferReports.h"

namespace {

const ReportDocumentTables Transfers{QStringLiteral("DBD_ZB"), QStringLiteral("DBD_MX")};
const QStringList TransferAmounts{"DBSL", "DBJE", "DBCB", "DBCE"};
const QString TransferSums = QStringLiteral(", sum(M.SL), sum(M.JE), sum(M.DBCB), sum(M.DBCE)");
const QString GoodsTotal = QStringLiteral("合  计");
const QString Opens = QStringLiteral("0");
const QString Settles = QStringLiteral("1");

void addWarehouse(ReportConditions &conditions, const QString &column, const TransferSide &side, const QString &parameter)
{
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
    ReportStatement statement{QStringLiteral("select ") + ReportGoodsColumns + QStringLiteral(", sum(M.SL) from ") + kind
                                  + QStringLiteral("_ZB Z, ") + kind + QStringLiteral("_MX M, BM_SP S")
                                  + QStringLiteral(" where Z.ID = M.ID and M.SPBM = S.BM and Z.SH = 'T' and Z.LX = :lx")
                                  + (cumulative ? QStringLiteral(" and Z.RQ <= :rq2") : QStringLiteral(" and Z.RQ between :rq1 and :rq2"))
                                  + conditions.text + QStringLiteral(" group by ") + ReportGoodsColumns
                                  + QStringLiteral(" order by S.BM"),
                              conditions.params};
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
        addWarehouse(conditions, QStringLiteral("Z.DCCKBM"), run.source, QStringLiteral("dcck"));
    }
    conditions.addDepartment(QStringLiteral("Z.DRBMBM"), run.target.dept, QStringLiteral("drbm"));
    if (run.target.dept != AllCode)
        addWarehouse(conditions, QStringLiteral("Z.DRCKBM"), run.target, QStringLiteral("drck"));
    conditions.addCategory(QStringLiteral("S.LB"), run.category);
    ReportSumQuery query = GoodsSumQuery(TransferSums);
    query.orderBy = QStringLiteral("S.BM");
    return ReportSumStatement(Transfers, query, conditions);
}

Outcome FillTransferReport(db::Connection &connection, db::Dataset &rows, const TransferReportRun &run)
{
    StartReportFill(rows);
    const Outcome filled = AppendReportRows(connection, rows, TransferReportStatement(run), GoodsReportFieldNames + TransferAmounts);
    if (!filled)
        return filled;
    FinishReportRows(rows, {TransferAmounts, QStringLiteral("SPMC"), GoodsTotal, {}, {}, {}, false});
    rows.first();
    return {};
}

const LendingReport &BorrowedGoodsReport()
{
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
    DeclareReportFields(rows, GoodsReportFields() << quantityField(report.periodOpened) << quantityField(report.periodSettled)
                                                  << quantityField(report.totalOpened) << quantityField(report.totalSettled)
                                                  << quantityField(report.outstanding));
}

QList<ReportStatement> LendingReportStatements(const LendingReport &report, const ReportRun &run)
{
    const ReportConditions conditions = DocumentConditions(run, true);
    return {lendingStatement(report.openingKind, Opens, false, conditions),
            lendingStatement(report.openingKind, Opens, true, conditions),
            lendingStatement(report.settlingKind, Settles, false, conditions),
            lendingStatement(report.settlingKind, Settles, true, conditions)};
}

Outcome FillLendingReport(db::Connection &connection, db::Dataset &rows, const LendingReport &report, const ReportRun &run)
{
    StartReportFill(rows);
    ReportRowIndex index(rows, QStringLiteral("SPBM"));
    const Outcome filled = AccumulateReportRows(connection, rows, index, LendingReportStatements(report, run), GoodsReportFieldNames,
                                                {{{report.periodOpened.field}},
                                                 {{report.totalOpened.field}},
                                                 {{report.periodSettled.field}},
                                                 {{report.totalSettled.field}}});
    if (!filled)
        return filled;
    SetReportNetColumns(rows, {{report.outstanding.field, report.totalOpened.field, report.totalSettled.field}});
    FinishKeyOrderedRows(rows, index,
                         {{QLatin1String(report.periodOpened.field), QLatin1String(report.periodSettled.field),
                           QLatin1String(report.totalOpened.field), QLatin1String(report.totalSettled.field),
                           QLatin1String(report.outstanding.field)},
                          QStringLiteral("SPMC"), GoodsTotal, {}, {}, {}, false});
    rows.first();
    return {};
}
