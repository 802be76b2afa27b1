/*
 * Collects one customer's approved documents of four kinds, merges them in memory into date order
 * and writes them to a dataset with a totals row. Column names are the link between the steps: the
 * aliases in the queries, the keys of the collected values, the summed columns and the declared
 * dataset fields have to agree. The running sums feed both the totals row and the summary texts,
 * which add the opening amounts. The documents are read before the dataset is touched, while the
 * opening lines are read after it is filled, so a failure there leaves the rows in place without a
 * summary.
 */
#include "members/ConsumptionHistory.h"

#include "core/PartnerBalances.h"
#include "core/Periods.h"
#include "core/Rounding.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>

namespace {

// The summed columns, in the order of the totals.
const std::array<const char *, 7> SummedFields{"YJS", "EJS", "WJS", "BCJF", "DXJF", "CZJE", "CZXF"};

// One document kind. sort orders documents of the same moment and is also the SORT value that
// HistoryLineTable takes; sign multiplies the numeric columns.
struct Source {
    int sort;
    const char *kind;
    // Must end without a where clause, because the loader appends its own to the text.
    const char *sql; // columns named as the history's fields
    int sign;
};

// Sales and returns read their CZJE under the name CZXF, so stored value spent stays apart from
// the recharged amount, which comes from HJ as CZJE. Without the alias both would fall into one
// sum.
const Source Sources[] = {
    {1, "会员充值单", "select ID,RQ,HJ as CZJE,BMMC,JBRMC,BZ from CZD_ZB", 1},
    {2, "销售出库单", "select ID,RQ,ZSL,YJS,EJS,WJS,CZJE as CZXF,BCJF,DXJF,BMMC,JBRMC,BZ from XSD_ZB", 1},
    {3, "销售退货单", "select ID,RQ,ZSL,YJS,EJS,WJS,CZJE as CZXF,BCJF,DXJF,BMMC,JBRMC,BZ from XTD_ZB", -1},
    {4, "兑现积分单", "select ID,RQ,DXJF,BMMC,JBRMC,BZ from DFD_ZB", 1},
};

// Sort keys are held as members; the remaining columns sit in values under their upper-case names,
// ready to be copied to the dataset by key.
struct HistoryRow {
    int sort;
    QDateTime date;
    QString id;
    QVariantMap values;
};

void declareFields(db::Dataset &rows)
{
    // Closing first lets the caller pass the same dataset again for another customer; the fields
    // are declared while it is closed and createDataset then opens it empty.
    rows.close();
    AddDataSetField(rows, QStringLiteral("SORT"), {}, false, 0, 0, ReportInteger);
    AddDataSetField(rows, QStringLiteral("RQ"), QStringLiteral("单据日期"), true, 0, 0, ReportDate);
    AddDataSetField(rows, QStringLiteral("LX"), QStringLiteral("单据类型"), true, 0, 10, ReportText);
    AddDataSetField(rows, QStringLiteral("ID"), QStringLiteral("单据编号"), true, 0, 16, ReportText);
    for (auto [field, label] : {std::pair{"ZSL", "消费情况|总数量"}, {"YJS", "消费情况|应结算"}, {"EJS", "消费情况|已结算"},
                                {"WJS", "消费情况|未结算"}, {"BCJF", "积分情况|本次积分"}, {"DXJF", "积分情况|兑现积分"},
                                {"CZJE", "充值情况|充值金额"}, {"CZXF", "充值情况|消费金额"}})
        AddDataSetField(rows, QLatin1String(field), QString::fromUtf8(label), true, 8, 0, ReportDecimal);
    AddDataSetField(rows, QStringLiteral("BMMC"), QStringLiteral("部门"), true, 10, 50, ReportText);
    AddDataSetField(rows, QStringLiteral("JBRMC"), QStringLiteral("经办人"), true, 0, 10, ReportText);
    AddDataSetField(rows, QStringLiteral("BZ"), QStringLiteral("备注"), true, 0, 50, ReportText);
    rows.createDataset();
}

QString amount(double value)
{
    // Pads to ten characters: 12.5 gives five spaces and "12.50". A longer number widens the text
    // and is not cut.
    return QString::asprintf("%10.2f", RoundStored(value));
}

// label + total + "  (上年结转" + opening + " + 本年发生" + this year + ")"
QString summaryLine(const QString &label, double opening, double thisYear)
{
    // The total is rounded from the unrounded sum, not from the two printed parts. Opening 100 and
    // this year 25.5 print 125.50, 100.00 and 25.50.
    return label + amount(opening + thisYear) + QStringLiteral("  (上年结转") + amount(opening) + QStringLiteral(" + 本年发生")
           + amount(thisYear) + QLatin1Char(')');
}

// The zeros stand when the customer has no opening line, so the summary then shows this year's
// amounts alone.
struct Opening {
    double yjs = 0, ejs = 0, wjs = 0;
};

// The customer's opening line of the kind from the approved opening documents of the start year;
// none before a year with opening documents (everything since ever is listed then).
Result<Opening> openingLine(db::Connection &connection, const QString &customer, const QString &kind, const QDate &start,
                            bool withOpening)
{
    Opening line;
    if (!withOpening)
        return line;
    bool found = false;
    const bool read = connection.forEachRow(
        QStringLiteral("select M.YJS,M.EJS,M.WJS from QCWLD_ZB Z,QCWLD_MX M where Z.ID=M.ID and Z.SH='T' and Z.RQ>=:start"
                       " and M.DWBM=:DWBM and M.KXLX=:KXLX order by Z.RQ,Z.ID,M.XH"),
        {{QStringLiteral("start"), start.startOfDay()}, {QStringLiteral("DWBM"), customer}, {QStringLiteral("KXLX"), kind}},
        [&](const db::Row &q) {
            // The first row by date, document and line number counts; later ones are passed over,
            // not added. Lines of 100 and 50 give 100.
            if (found)
                return;
            found = true;
            line = {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble()};
        });
    if (!read)
        return Outcome::failure(connection.lastError());
    return line;
}

} // namespace

// Recharges (1) and redemptions (4) get the empty name, so a caller has to test for it before
// building a query.
QString HistoryLineTable(int sort)
{
    return sort == 2 ? QStringLiteral("XSD_MX") : sort == 3 ? QStringLiteral("XTD_MX") : QString();
}

Result<ConsumptionSummary> LoadConsumptionHistory(db::Connection &connection, const QString &customerCode, const QDate &today,
                                                  db::Dataset &rows)
{
    const QDate start = OpeningStartDate(today, OpeningSide::Partners, connection);
    // An invalid date is how a failed read of the start shows itself.
    if (!start.isValid())
        return Outcome::failure(connection.lastError());
    // Opening amounts are added when the start lies in today's year: with today 5 March 2024, a
    // start of 1 January 2024 reads them and one in 2023 does not.
    const bool withOpening = start.year() == today.year();

    QList<HistoryRow> found;
    for (const Source &source : Sources) {
        // The start day itself is included, from its first moment.
        const bool read = connection.forEachRow(
            QString::fromUtf8(source.sql) + QStringLiteral(" where DWBM=:DWBM and SH='T' and RQ>=:start"),
            {{QStringLiteral("DWBM"), customerCode}, {QStringLiteral("start"), start.startOfDay()}}, [&](const db::Row &q) {
                HistoryRow row{source.sort, q.value(QStringLiteral("RQ")).toDateTime(), q.value(QStringLiteral("ID")).toString(), {}};
                const QSqlRecord record = q.record();
                for (int i = 0; i < record.count(); ++i) {
                    // Map keys are case-sensitive while the case of the names reported for a query
                    // depends on the database, so they are brought to the upper case used by
                    // SummedFields and the dataset.
                    const QString field = record.fieldName(i).toUpper();
                    if (field == QLatin1String("ID") || field == QLatin1String("RQ"))
                        continue;
                    const QVariant value = q.value(i);
                    const bool text = field == QLatin1String("BMMC") || field == QLatin1String("JBRMC") || field == QLatin1String("BZ");
                    const double number = value.toDouble();
                    // Texts, nulls and zeros pass unchanged: a null stays null instead of turning
                    // into 0, and a return never yields a negative zero. A return with YJS 80 is
                    // stored as -80.
                    row.values.insert(field, text || value.isNull() || number == 0 ? value : QVariant(source.sign * number));
                }
                row.values.insert(QStringLiteral("LX"), QString::fromUtf8(source.kind));
                found.append(row);
            });
        if (!read)
            return Outcome::failure(connection.lastError());
    }
    std::stable_sort(found.begin(), found.end(), [](const HistoryRow &a, const HistoryRow &b) {
        // RQ is compared with its time of day; kind and number decide between equal moments.
        // Numbers compare as text, so "10" comes before "9".
        if (a.date != b.date)
            return a.date < b.date;
        return a.sort != b.sort ? a.sort < b.sort : a.id < b.id;
    });

    // From here on the caller's rows are replaced; a failed document query has returned earlier
    // and left them as they were.
    declareFields(rows);
    QVariantMap sums;
    for (const HistoryRow &row : found) {
        rows.append();
        rows[QStringLiteral("SORT")].setValue(row.sort);
        rows[QStringLiteral("RQ")].setValue(row.date);
        rows[QStringLiteral("ID")].setValue(row.id);
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it)
            rows[it.key()].setValue(it.value());
        rows.post();
        // A kind without the column adds 0, as a recharge does for YJS. The sums stay unrounded
        // here and are rounded when written or printed.
        for (const char *field : SummedFields)
            sums[QLatin1String(field)] = sums.value(QLatin1String(field)).toDouble() + row.values.value(QLatin1String(field)).toDouble();
    }
    // The totals row leaves SORT, RQ and ID unset, which tells it from a document. ZSL is not
    // among SummedFields, so quantities get no total.
    rows.append();
    rows[QStringLiteral("LX")].setValue(HistoryTotalCaption);
    for (const char *field : SummedFields)
        rows[QLatin1String(field)].setValue(RoundStored(sums.value(QLatin1String(field)).toDouble()));
    rows.post();
    rows.first();

    const auto sum = [&](const char *field) { return sums.value(QLatin1String(field)).toDouble(); };
    Opening opened[3];
    // The order has to match the references spent, points and card below; the texts are compared
    // with the stored KXLX.
    const QString kinds[3] = {QStringLiteral("累计消费"), QStringLiteral("会员积分"), QStringLiteral("会员充值")};
    for (int i = 0; i < 3; ++i) {
        const Result<Opening> line = openingLine(connection, customerCode, kinds[i], start, withOpening);
        if (!line)
            return line.outcome();
        opened[i] = line.value();
    }
    const Opening &spent = opened[0], &points = opened[1], &card = opened[2];
    ConsumptionSummary summary;
    summary.consumption = summaryLine(QStringLiteral("累计消费："), spent.wjs, sum("YJS"));
    // For an opening of 500 earned, 200 redeemed and 300 left, with 120 earned and 50 redeemed
    // this year, the lines total 620, 250 and 370.
    summary.points = QStringList{summaryLine(QStringLiteral("累计积分："), points.yjs, sum("BCJF")),
                                 summaryLine(QStringLiteral("兑现积分："), points.ejs, sum("DXJF")),
                                 summaryLine(QStringLiteral("剩余积分："), points.wjs, sum("BCJF") - sum("DXJF"))}
                         .join(QLatin1Char('\n'));
    // Returns already count negative in CZXF, so a sale of 80 and a return of 30 spend 50 and the
    // balance falls by 50.
    summary.storedValue = QStringList{summaryLine(QStringLiteral("累计充值："), card.yjs, sum("CZJE")),
                                      summaryLine(QStringLiteral("累计消费："), card.ejs, sum("CZXF")),
                                      summaryLine(QStringLiteral("当前余额："), card.wjs, sum("CZJE") - sum("CZXF"))}
                              .join(QLatin1Char('\n'));
    return summary;
}
