/*
 * Turns approved deliveries and returns into commission figures, with one SQL statement per
 * document kind built from shared conditions. For the summary the database groups by handler, and
 * both results are merged into one row per employee with the returns subtracted; for the
 * drill-down each line is appended with its own sign. Because both go through commissionConditions
 * and commissionStatement, they select lines by the same rules. The fills address columns by name,
 * so the matching Declare function must have run on the dataset first. Row totals are computed
 * before the totals row and the ranking, which read them.
 */
#include "sales/CommissionReports.h"

#include "core/DataModule.h"
#include "core/Periods.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "platform/settings/IniFile.h"

#include <cmath>
#include <iterator>
#include <tuple>

namespace {

// One kind of document: its header table (Z in the SQL), its line table (M) and the caption shown
// in LX. The captions are UTF-8 bytes and must be read with fromUtf8; the table names are plain
// ASCII.
struct DocumentKind {
    const char *header;
    const char *lines;
    const char *caption;
};
const DocumentKind Deliveries{"XSD_ZB", "XSD_MX", "销售出库单"};
const DocumentKind Returns{"XTD_ZB", "XTD_MX", "销售退货单"};

const QString TotalsCaption = QStringLiteral("合  计");
// The commissions of a single line: an amount per unit, a percentage of the amount and a
// percentage of the margin. With SL 3, JE 200, XSML 50 and rates 2, 5 and 10 they are 6, 10 and 5.
// CommissionStatements sums the same products, so a change here must be made there too or the
// lines no longer add up to the summary.
const QString Commissions = QStringLiteral("M.SL * Y.TCL_SL, M.JE * Y.TCL_JE / 100, M.XSML * Y.TCL_LR / 100");

// The rate table with its join, the gift condition and, for the goods' rates, only goods that
// have one; the period, the department and the own-documents condition.
QString rateTable(const CommissionScope &scope)
{
    // Both tables get the alias Y, so the column lists need not know which one supplies the rates.
    return scope.goodsRates ? QStringLiteral(" BM_SP Y") : QStringLiteral(" BM_YG Y");
}

// The joins are inner joins: a line whose goods, or a document whose handler, is not in the rate
// table drops out. Only the goods' rates are tested for being above 0; a handler without rates
// still shows his sales, with no commission.
ReportConditions commissionConditions(const CommissionScope &scope, const ReportRun &run)
{
    ReportConditions conditions;
    conditions.params = run.period.params();
    conditions.add(scope.goodsRates ? QStringLiteral("M.SPBM = Y.BM and (Y.TCL_SL > 0 or Y.TCL_JE > 0 or Y.TCL_LR > 0)")
                                    : QStringLiteral("Z.JBRBM = Y.BM"));
    // A null ZP fails this comparison too, so only lines marked 'F' count.
    conditions.add(QStringLiteral("M.ZP = 'F'"));
    conditions.addDepartment(QStringLiteral("Z.BMBM"), run.dept);
    // The name :operator differs from the drill-down's :jbrbm, so both conditions can stand in one
    // statement. Asking for another employee's lines under a restricted scope then finds nothing.
    if (!scope.ownHandler.isEmpty())
        conditions.add(QStringLiteral("Z.JBRBM = :operator"), {{QStringLiteral("operator"), scope.ownHandler}});
    return conditions;
}

// The tail follows the conditions and holds the grouping, or nothing for the drill-down. The
// condition text is put directly after :rq2, so it has to bring its own leading "and"; :rq1 and
// :rq2 are bound by the period's parameters already in conditions.
ReportStatement commissionStatement(const DocumentKind &kind, const QString &columns, const QString &tail,
                                    const ReportConditions &conditions, const CommissionScope &scope)
{
    return {QStringLiteral("select ") + columns + QStringLiteral(" from ") + QLatin1String(kind.header) + QStringLiteral(" Z, ")
                + QLatin1String(kind.lines) + QStringLiteral(" M,") + rateTable(scope)
                + QStringLiteral(" where Z.ID = M.ID and Z.SH = 'T' and Z.RQ between :rq1 and :rq2") + conditions.text + tail,
            conditions.params};
}

// Amounts smaller than the money epsilon become null, so a zero rate or commission leaves the cell
// empty instead of showing 0.
QVariant nonZero(double value)
{
    return std::fabs(value) < db::MoneyEpsilon ? QVariant() : QVariant(value);
}

// The line columns after the texts: SL DJ JE LR TCL_SL TCL_JE TCL_LR TCE_SL TCE_JE TCE_LR, and
// which of them a return negates.
const char *const LineNumbers[] = {"SL", "DJ", "JE", "LR", "TCL_SL", "TCL_JE", "TCL_LR", "TCE_SL", "TCE_JE", "TCE_LR"};
// Runs parallel to LineNumbers, entry by entry. Price and rates keep their sign: 2 returned at 10
// give SL -2, DJ 10 and JE -20, so quantity times price still matches the amount.
const bool NegatedOnReturn[] = {true, false, true, true, false, false, false, true, true, true};
const char *const LineTexts[] = {"ID", "RQ", "SPBM", "SPMC", "SX01", "SX02", "JLDW"};

// Reads the result by position: the seven LineTexts first, then the ten LineNumbers, so SL is
// value 7 and TCE_LR value 16. The select list in CommissionLineStatements must keep exactly this
// order.
Outcome appendLines(db::Connection &connection, db::Dataset &rows, const ReportStatement &statement, int sort,
                    const QString &caption)
{
    QList<db::Field> texts;
    for (const char *name : LineTexts)
        texts << rows.field(QLatin1String(name));
    QList<db::Field> numbers;
    for (const char *name : LineNumbers)
        numbers << rows.field(QLatin1String(name));
    const db::Field sortField = rows.field(QStringLiteral("SORT"));
    const db::Field kind = rows.field(QStringLiteral("LX"));
    const int firstNumber = int(std::size(LineTexts));
    return ForEachReportRow(connection, statement, [&](const db::Row &line) {
        rows.append();
        sortField.setValue(sort);
        kind.setValue(caption);
        for (int i = 0; i < texts.size(); ++i)
            texts[i].setValue(line.value(i));
        for (int i = 0; i < numbers.size(); ++i) {
            // The sort number also decides the sign: 2 means a return.
            const double sign = sort == 2 && NegatedOnReturn[i] ? -1 : 1;
            numbers[i].setValue(nonZero(sign * line.value(firstNumber + i).toDouble()));
        }
        rows.post();
    });
}

} // namespace

CommissionScope OperatorCommissionScope()
{
    CommissionScope scope;
    // Without a settings file the handler's rates apply, the same as with the value 0.
    scope.goodsRates = DefaultIni && DefaultIni->readInteger(QStringLiteral("Public"), QStringLiteral("TC"), 0) != 0;
    if (OtherRightDenied(nullptr, QStringLiteral("SEE_ALL_TC")))
        scope.ownHandler = CurrentOperatorCode;
    return scope;
}

void DeclareCommissionFields(db::Dataset &rows)
{
    DeclareReportFields(rows, {{"BM", QStringLiteral("员工|编码"), 0, 8, ReportText},
                               {"MC", QStringLiteral("员工|名称"), 10, 10, ReportText},
                               ReportAmount("SL", "销售|数量", 15), ReportAmount("JE", "销售|金额", 15),
                               ReportAmount("LR", "销售|毛利", 15), ReportAmount("TC_SL", "数量提成"),
                               ReportAmount("TC_JE", "金额提成"), ReportAmount("TC_LR", "毛利提成"),
                               ReportAmount("TC_HJ", "提成合计"), {"IsMC", QStringLiteral("名次"), 10, 0, ReportInteger},
                               {"Sort", QString(), 0, 0, ReportInteger, false}});
}

QList<ReportStatement> CommissionStatements(const CommissionScope &scope, const ReportRun &run)
{
    const ReportConditions conditions = commissionConditions(scope, run);
    // The order is a contract with FillCommissions: code and name first, then six sums that match
    // its target lists one by one.
    const QString columns = QStringLiteral("Z.JBRBM, Z.JBRMC, sum(M.SL), sum(M.JE), sum(M.XSML), sum(M.SL * Y.TCL_SL),"
                                           " sum(M.JE * Y.TCL_JE / 100), sum(M.XSML * Y.TCL_LR / 100)");
    // Grouping includes the name stored on the document, so an employee whose documents carry two
    // names yields two result rows. The row index on BM in FillCommissions is there to bring them
    // onto one.
    const QString grouped = QStringLiteral(" group by Z.JBRBM, Z.JBRMC");
    return {commissionStatement(Deliveries, columns, grouped, conditions, scope),
            commissionStatement(Returns, columns, grouped, conditions, scope)};
}

Outcome FillCommissions(db::Connection &connection, db::Dataset &rows, const CommissionScope &scope, const ReportRun &run)
{
    StartReportFill(rows);
    ReportRowIndex index(rows, QStringLiteral("BM"));
    const QList<ReportTarget> sold{{"SL"}, {"JE"}, {"LR"}, {"TC_SL"}, {"TC_JE"}, {"TC_LR"}};
    // The same columns with factor -1: 10 sold and 3 returned leave SL 7. The pair {sold,
    // returned} must stand in the order of the statements, deliveries first.
    const QList<ReportTarget> returned{{"SL", -1}, {"JE", -1}, {"LR", -1}, {"TC_SL", -1}, {"TC_JE", -1}, {"TC_LR", -1}};
    const Outcome filled =
        AccumulateReportRows(connection, rows, index, CommissionStatements(scope, run), {"BM", "MC"}, {sold, returned});
    if (!filled)
        return filled;
    // Two steps, the second building on the first: commissions of 6, 10 and 5 give 16, then 21.
    // They must stay in this order, and before the totals and the ranking by TC_HJ.
    SetReportNetColumns(rows, {{"TC_HJ", "TC_SL", "TC_JE", 1}, {"TC_HJ", "TC_HJ", "TC_LR", 1}});
    FinishReportRows(rows, {{"TC_SL", "TC_JE", "TC_LR", "TC_HJ"}, QStringLiteral("MC"), TotalsCaption, {}, {}, {}});
    RankReportRows(rows, QStringLiteral("TC_HJ"), QStringLiteral("BM"));
    return {};
}

void DeclareCommissionLineFields(db::Dataset &rows)
{
    QList<ReportField> fields{{"SORT", QString(), 0, 0, ReportInteger, false},
                              {"RQ", QStringLiteral("单据日期"), 10, 0, ReportDateTime},
                              {"LX", QStringLiteral("单据类型"), 10, 10, ReportText},
                              {"ID", QStringLiteral("单据编号"), 16, 16, ReportText},
                              {"SPBM", QStringLiteral("商品编码"), 15, 30, ReportText},
                              {"SPMC", QStringLiteral("商品名称"), 30, 30, ReportText},
                              {"SX01", AttributeCaptions[0], 15, 30, ReportText},
                              {"SX02", AttributeCaptions[1], 15, 30, ReportText},
                              {"JLDW", QStringLiteral("单位"), 4, 4, ReportText}};
    fields << ReportAmount("SL", "销售情况|数量") << ReportAmount("DJ", "销售情况|单价") << ReportAmount("JE", "销售情况|金额")
           << ReportAmount("LR", "销售情况|毛利") << ReportAmount("TCL_SL", "提成率|数量")
           << ReportAmount("TCL_JE", "提成率|金额(%)") << ReportAmount("TCL_LR", "提成率|毛利(%)")
           << ReportAmount("TCE_SL", "数量提成") << ReportAmount("TCE_JE", "金额提成") << ReportAmount("TCE_LR", "毛利提成")
           << ReportAmount("TCE_HJ", "提成合计");
    DeclareReportFields(rows, fields);
    // RQ is declared as a date with time; the format shows the date only.
    rows.fieldInfo(rows.fieldIndex(QStringLiteral("RQ"))).displayFormat = QStringLiteral("yyyy-mm-dd");
}

QList<ReportStatement> CommissionLineStatements(const CommissionScope &scope, const QString &employee, const ReportRun &run)
{
    ReportConditions conditions = commissionConditions(scope, run);
    conditions.add(QStringLiteral("Z.JBRBM = :jbrbm"), {{QStringLiteral("jbrbm"), employee}});
    const QString columns = QStringLiteral("Z.ID, Z.RQ, M.SPBM, M.SPMC, M.SX01, M.SX02, M.JLDW, M.SL, M.DJ, M.JE, M.XSML,"
                                           " Y.TCL_SL, Y.TCL_JE, Y.TCL_LR, ")
                            + Commissions;
    return {commissionStatement(Deliveries, columns, {}, conditions, scope),
            commissionStatement(Returns, columns, {}, conditions, scope)};
}

Outcome FillCommissionLines(db::Connection &connection, db::Dataset &rows, const CommissionScope &scope,
                            const QString &employee, const ReportRun &run)
{
    StartReportFill(rows);
    const QList<ReportStatement> statements = CommissionLineStatements(scope, employee, run);
    {
        // The block ends the bulk change before the net columns are computed; a failed statement
        // leaves it properly too, through the destructor. Rows appended before a failure stay in
        // the dataset.
        const db::Dataset::BulkChange bulk(rows);
        for (const auto &[statement, sort, kind] : {std::tuple{statements[0], 1, Deliveries}, std::tuple{statements[1], 2, Returns}})
            if (const Outcome appended = appendLines(connection, rows, statement, sort, QString::fromUtf8(kind.caption));
                !appended)
                return appended;
    }
    SetReportNetColumns(rows, {{"TCE_HJ", "TCE_SL", "TCE_JE", 1}, {"TCE_HJ", "TCE_HJ", "TCE_LR", 1}});
    ReportTotals totals{{"TCE_SL", "TCE_JE", "TCE_LR", "TCE_HJ"}, QStringLiteral("LX"), TotalsCaption, {}, {}, {}};
    // SORT holds the document kind 1 or 2 in this dataset, and the final order is set below, so
    // the shared totals routine is told there is no sort column for it.
    totals.hasSort = false;
    FinishReportRows(rows, totals);
    // For equal dates SORT puts deliveries before returns, then the number decides.
    rows.setSort(QStringLiteral("RQ;SORT;ID"));
    rows.first();
    return {};
}
