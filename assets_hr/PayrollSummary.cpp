/*
 * Builds the yearly net-pay summary in memory, either one row per employee with twelve month
 * columns or one row per month. The kind fixes the text columns and the amount columns, and the
 * select, the dataset's fields and the filling loop all rely on that one order.
 * DeclarePayrollSummary has to run first, because RunPayrollSummary only empties and refills the
 * fields it finds declared. The grand total is added up while the rows are read and appended as
 * the last row once the read has succeeded.
 */
#include "assets_hr/PayrollSummary.h"

#include <QSqlQuery>
#include <cmath>

namespace {

constexpr int Months = 12;

QString MonthField(int month)
{
    return QStringLiteral("L") + QString::number(month);
}

// The value columns of the kind, in table order after its text columns.
QStringList AmountFields(PayrollSummaryKind kind)
{
    if (kind == PayrollSummaryKind::ByMonth)
        return {QStringLiteral("ZJE")};
    QStringList fields;
    for (int month = 1; month <= Months; ++month)
        fields << MonthField(month);
    // HJ comes last because the select ends with the sum over the whole year, after the twelve
    // month sums.
    return fields << QStringLiteral("HJ");
}

QStringList TextFields(PayrollSummaryKind kind)
{
    if (kind == PayrollSummaryKind::ByMonth)
        return {QStringLiteral("YF")};
    return {QStringLiteral("BM"), QStringLiteral("MC")};
}

void SetAmount(db::Dataset &summary, const QString &field, double amount)
{
    // Anything under half a cent counts as zero and leaves the field unset, so 0.004 shows as an
    // empty cell while 0.005 is stored; negative amounts pass by their size.
    if (std::abs(amount) >= 0.005)
        summary[field].setValue(amount);
}

} // namespace

// Months compare exactly (month 1 is not part of 11); audited months only.
QString PayrollSummaryStatement(PayrollSummaryKind kind)
{
    // The months are text, so the length sorts first: 2 comes before 10, which plain text order
    // would reverse.
    if (kind == PayrollSummaryKind::ByMonth)
        return QStringLiteral("select YF,ZJE from GZ_ZB where ND=:nd and SH='T' order by length(YF),YF");
    QString sql = QStringLiteral("select M.BM,M.MC");
    // One conditional sum per month turns the month rows into columns; for month 1 the test is
    // M.YF='1', so pay of month 11 adds 0 here.
    for (int month = 1; month <= Months; ++month)
        sql += QStringLiteral(",sum(case when M.YF='%1' then M.SFGZ else 0 end)").arg(month);
    // The join carries the audit mark from the header to its lines. Grouping by code and name
    // gives an employee whose name changed during the year one row per name.
    return sql + QStringLiteral(",sum(M.SFGZ) from GZ_MX M join GZ_ZB Z on Z.ND=M.ND and Z.YF=M.YF"
                                " where M.ND=:nd and Z.SH='T' group by M.BM,M.MC order by M.BM,M.MC");
}

QString PayrollSummaryCaption(PayrollSummaryKind kind)
{
    return kind == PayrollSummaryKind::ByEmployee ? QStringLiteral("分人汇总表") : QStringLiteral("分月汇总表");
}

void DeclarePayrollSummary(db::Dataset &summary, PayrollSummaryKind kind)
{
    if (kind == PayrollSummaryKind::ByEmployee) {
        summary.addField(QStringLiteral("BM"), db::FieldType::String, 10); // as wide as BM_YG's columns
        summary.addField(QStringLiteral("MC"), db::FieldType::String, 10);
    } else {
        summary.addField(QStringLiteral("YF"), db::FieldType::String, 4);
    }
    for (const QString &field : AmountFields(kind))
        summary.addField(field, db::FieldType::Float);
    summary.createDataset();
    const QStringList titles = kind == PayrollSummaryKind::ByMonth
                                 ? QStringList{QStringLiteral("月份"), QStringLiteral("实发工资")}
                                 : QStringList{QStringLiteral("编码"), QStringLiteral("姓名")};
    // Titles go by position, so they depend on the text columns having been added first.
    for (int i = 0; i < titles.size(); ++i)
        summary.fieldInfo(i).displayLabel = titles[i];
    if (kind == PayrollSummaryKind::ByEmployee) {
        for (int month = 1; month <= Months; ++month)
            summary.fieldInfo(summary.fieldIndex(MonthField(month))).displayLabel = QString::number(month) + u'月';
        summary.fieldInfo(summary.fieldIndex(QStringLiteral("HJ"))).displayLabel = QStringLiteral("合计");
    }
}

Outcome RunPayrollSummary(db::Connection &connection, db::Dataset &summary, PayrollSummaryKind kind, int year)
{
    summary.createDataset(); // empties the rows, keeping the declared fields
    const QStringList texts = TextFields(kind);
    const QStringList amounts = AmountFields(kind);
    QList<double> totals(amounts.size(), 0.0);
    const bool read = connection.forEachRow(PayrollSummaryStatement(kind), {{QStringLiteral("nd"), QString::number(year)}},
                                            [&](const db::Row &row) {
                                                summary.append();
                                                for (int i = 0; i < texts.size(); ++i)
                                                    summary[texts[i]].setValue(row.value(i).toString());
                                                for (int i = 0; i < amounts.size(); ++i) {
                                                    // The amounts follow the text columns in the row:
                                                    // for employees, index 2 is month 1 and index 14 is
                                                    // HJ.
                                                    const double amount = row.value(int(texts.size()) + i).toDouble();
                                                    SetAmount(summary, amounts[i], amount);
                                                    // The total takes the raw amount, including one too
                                                    // small to be shown in its own cell.
                                                    totals[i] += amount;
                                                }
                                                summary.post();
                                            });
    if (!read)
        return Outcome::failure(connection.lastError());
    // Reached only after a complete read, so a partly filled table never carries a total row. A
    // year without audited months still gets this row, with empty amounts.
    summary.append();
    // The label goes into the last text column: MC beside an empty BM for employees, YF for
    // months.
    summary[texts.last()].setValue(QStringLiteral("合计"));
    for (int i = 0; i < amounts.size(); ++i)
        SetAmount(summary, amounts[i], totals[i]);
    summary.post();
    summary.first();
    return {};
}
