/*
 * Runs one query per source of open amounts for a partner and merges the results into one sorted
 * list under a totals row. The four analyses are fixed lists of sources, made once and picked by
 * the OpenBalance value; each source names its table, its columns and the dataset fields they go
 * into. FillOpenDocuments turns a source into a statement, collects the rows in memory, sorts them
 * across the sources and only then writes to the dataset. The dataset must already be declared by
 * DeclareOpenDocumentFields for the same balance, since values are placed by field index.
 */
#include "queries/OpenDocuments.h"

#include "core/PartnerBalances.h"
#include "core/Periods.h"

#include <algorithm>
#include <vector>

namespace {

const QString TrueFlag = QStringLiteral("T");
// Follows the order of the select lists, so YJS receives the third column whatever that column is
// called (ZJE for some tables). A column moved in a select must move here too.
const QStringList HeaderFields{"ID", "RQ", "YJS", "EJS", "WJS", "JBRMC", "BZ"};
// The stored-value card's settlement lines.
const QString CardLines = QStringLiteral(" and J.LX=2");

// Opening amounts sit on lines, so partner, balance kind and open amount are tested on M while
// date and approval come from Z. Lines are not summed: a document with two open lines gives two
// rows with the same number.
OpenDocumentSource openingLines()
{
    return {0, QStringLiteral("期初往来余额单"), QStringLiteral("QCWLD_MX"),
            QStringLiteral("QCWLD_ZB Z inner join QCWLD_MX M on M.ID=Z.ID"),
            QStringLiteral("Z.ID,Z.RQ,M.YJS,M.EJS,M.WJS,M.JBRMC,M.BZ"), HeaderFields, QStringLiteral("M.DWBM"),
            QStringLiteral(" and M.KXLX=:kxlx and M.WJS<>0")};
}

// An open document of the header table; amount names what it has to settle (YJS or ZJE).
OpenDocumentSource openHeader(int sort, const char *kind, const char *table, const char *amount = "YJS",
                              const char *more = "")
{
    const QString header = QLatin1String(table);
    return {sort, QString::fromUtf8(kind), header, header + QStringLiteral(" Z"),
            QStringLiteral("Z.ID,Z.RQ,Z.%1,Z.EJS,Z.WJS,Z.JBRMC,Z.BZ").arg(QLatin1String(amount)), HeaderFields,
            QStringLiteral("Z.DWBM"), QString::fromLatin1(more) + QStringLiteral(" and Z.WJS<>0")};
}

// The card lines of a sale or return; a return's refund counts against the spending.
OpenDocumentSource cardLines(int sort, const char *kind, const char *header, const char *lines, const char *amount)
{
    // The third column goes to XFE and there is no WJS, so a card row adds nothing to the open
    // total. The sign is part of the amount expression: a return line of 30 is selected as -30 and
    // lowers the spending.
    return {sort, QString::fromUtf8(kind), QLatin1String(lines),
            QString::fromLatin1(header) + QStringLiteral(" Z inner join ") + QString::fromLatin1(lines) + QStringLiteral(" J on J.ID=Z.ID"),
            QStringLiteral("Z.ID,Z.RQ,") + QString::fromLatin1(amount) + QStringLiteral(",Z.JBRMC,Z.BZ"),
            {"ID", "RQ", "XFE", "JBRMC", "BZ"}, QStringLiteral("Z.DWBM"), CardLines};
}

QList<OpenDocumentsKind> makeKinds()
{
    OpenDocumentsKind receivable{QStringLiteral("应收账款分析"), QStringLiteral("应收账款"),
                                 {openingLines(), openHeader(1, "销售出库单", "XSD_ZB"), openHeader(2, "采购退货单", "THD_ZB"),
                                  openHeader(3, "维修单", "WXD_ZB"), openHeader(4, "收入单", "SRD_ZB", "ZJE")}};
    OpenDocumentsKind payable{QStringLiteral("应付账款分析"), QStringLiteral("应付账款"),
                              {openingLines(), openHeader(1, "采购入库单", "RKD_ZB"), openHeader(2, "销售退货单", "XTD_ZB"),
                               openHeader(3, "支出单", "ZCD_ZB", "ZJE")}};
    // Recharges have no condition of their own: each approved one since the start date is listed,
    // with HJ as CZE, whether or not anything is open.
    OpenDocumentSource recharges{2, QStringLiteral("充值单"), QStringLiteral("CZD_ZB"), QStringLiteral("CZD_ZB Z"),
                                 QStringLiteral("Z.ID,Z.RQ,Z.HJ,Z.JBRMC,Z.BZ"), {"ID", "RQ", "CZE", "JBRMC", "BZ"},
                                 QStringLiteral("Z.DWBM"), QString()};
    OpenDocumentsKind advances{QStringLiteral("预收账款分析"), QStringLiteral("预收账款"),
                               {openingLines(), openHeader(1, "收款单", "SKD_ZB", "ZJE", " and Z.BJ=:bj"), recharges,
                                cardLines(3, "销售出库单", "XSD_ZB", "XSD_JS", "J.JSJE"),
                                cardLines(4, "销售退货单", "XTD_ZB", "XTD_JS", "-J.JSJE"), openHeader(5, "销售订货单", "XDD_ZB")},
                               true};
    OpenDocumentsKind prepaid{QStringLiteral("预付账款分析"), QStringLiteral("预付账款"),
                              {openingLines(), openHeader(1, "付款单", "FKD_ZB", "ZJE", " and Z.BJ=:bj"),
                               openHeader(5, "采购订货单", "DHD_ZB")}};
    // The order must follow the OpenBalance enumerators, because OpenDocumentsKindOf uses the enum
    // value as the index.
    return {receivable, payable, advances, prepaid};
}

ReportStatement sourceStatement(const OpenDocumentSource &source, const OpenDocumentsKind &kind, const QString &partner,
                                const QDate &start)
{
    // Every source calls its header Z, which lets approval and date be tested alike for all. The
    // date has only a lower bound. The source's condition comes last and brings its own "and".
    ReportStatement statement{QStringLiteral("select ") + source.columns + QStringLiteral(" from ") + source.from +
                                  QStringLiteral(" where ") + source.partnerColumn +
                                  QStringLiteral("=:dwbm and Z.SH=:sh and Z.RQ>=:rq") + source.condition,
                              {{QStringLiteral("dwbm"), partner}, {QStringLiteral("sh"), TrueFlag}, {QStringLiteral("rq"), start.startOfDay()}}};
    // The opening lines' balance kind; the advance receipts and payments (BJ "T").
    if (source.condition.contains(QLatin1String(":kxlx")))
        statement.params.insert(QStringLiteral("kxlx"), kind.openingKind);
    if (source.condition.contains(QLatin1String(":bj")))
        statement.params.insert(QStringLiteral("bj"), TrueFlag);
    return statement;
}

struct OpenRow {
    QDateTime date;
    int sort;
    QString number;
    QList<QVariant> values;
};

} // namespace

const OpenDocumentsKind &OpenDocumentsKindOf(OpenBalance balance)
{
    static const QList<OpenDocumentsKind> kinds = makeKinds();
    return kinds[int(balance)];
}

void DeclareOpenDocumentFields(db::Dataset &rows, OpenBalance balance)
{
    QList<ReportField> fields{{"SORT", QString(), 0, 0, ReportInteger, false},
                              {"RQ", QStringLiteral("单据日期"), 10, 10, ReportDateTime},
                              {"LX", QStringLiteral("单据类型"), 0, 16, ReportText},
                              {"ID", QStringLiteral("单据编号"), 0, 16, ReportText},
                              ReportAmount("YJS", "应结算"),
                              ReportAmount("EJS", "已结算"),
                              ReportAmount("WJS", "未结算")};
    if (OpenDocumentsKindOf(balance).storedValue)
        fields << ReportAmount("CZE", "充值") << ReportAmount("XFE", "消费") << ReportAmount("JYE", "余额");
    fields << ReportField{"JBRMC", QStringLiteral("经办人"), 0, 10, ReportText}
           << ReportField{"BZ", QStringLiteral("备注"), 0, 50, ReportText};
    DeclareReportFields(rows, fields);
}

Outcome FillOpenDocuments(db::Connection &connection, db::Dataset &rows, OpenBalance balance, const QString &partner,
                          const QDate &reference)
{
    StartReportFill(rows);
    const QDate start = OpeningStartDate(reference, OpeningSide::Partners, connection);
    if (!start.isValid())
        return Outcome::failure(connection.lastError());
    const OpenDocumentsKind &kind = OpenDocumentsKindOf(balance);
    const int fieldCount = rows.fieldCount();
    const int sortField = rows.fieldIndex(QStringLiteral("SORT")), kindField = rows.fieldIndex(QStringLiteral("LX"));
    std::vector<OpenRow> found;
    for (const OpenDocumentSource &source : kind.sources) {
        if (!connection.tableExists(source.table))
            continue;
        // Resolved once per source: the third column goes to XFE for card lines, to CZE for
        // recharges and to YJS for the others. Fields a source does not name stay empty in its
        // rows.
        QList<int> targets;
        for (const QString &field : source.fields)
            targets << rows.fieldIndex(field);
        const Outcome read = ForEachReportRow(connection, sourceStatement(source, kind, partner, start), [&](const db::Row &row) {
            // Date and number are read by position, so each source must select ID first and RQ
            // second.
            OpenRow open{row.value(1).toDateTime(), source.sort, row.value(0).toString(), {}};
            open.values.resize(fieldCount);
            open.values[sortField] = source.sort;
            open.values[kindField] = source.kind;
            for (int column = 0; column < targets.size(); ++column)
                open.values[targets[column]] = row.value(column);
            found.push_back(std::move(open));
        });
        // Nothing has been appended yet, so a failing source leaves no partial list.
        if (!read)
            return read;
    }
    // Date and time are compared in full, so kind and number decide only between equal moments;
    // numbers compare as text. The sort is stable, so opening lines of one document keep the order
    // in which they were read.
    std::stable_sort(found.begin(), found.end(), [](const OpenRow &a, const OpenRow &b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.sort != b.sort ? a.sort < b.sort : a.number < b.number;
    });

    const QStringList amounts = kind.storedValue ? QStringList{"YJS", "EJS", "WJS", "CZE", "XFE"} : QStringList{"YJS", "EJS", "WJS"};
    QList<int> amountFields;
    for (const QString &field : amounts)
        amountFields << rows.fieldIndex(field);
    // CZE, XFE and JYE are declared only for a stored-value kind, so these indexes may be used
    // only behind that test.
    const int open = rows.fieldIndex(QStringLiteral("WJS")), recharge = rows.fieldIndex(QStringLiteral("CZE")),
              spent = rows.fieldIndex(QStringLiteral("XFE")), balanceField = rows.fieldIndex(QStringLiteral("JYE"));
    double openTotal = 0, rechargeTotal = 0, spentTotal = 0;
    std::vector<QList<QVariant>> values;
    values.reserve(found.size() + 1);
    QList<QVariant> totals(fieldCount);
    totals[kindField] = QStringLiteral("合  计");
    values.push_back(totals);
    for (OpenRow &row : found) {
        openTotal += row.values[open].toDouble();
        if (kind.storedValue) {
            rechargeTotal += row.values[recharge].toDouble();
            spentTotal += row.values[spent].toDouble();
            // Computed before the loop below rewrites the amounts. A recharge of 500 shows 500, a
            // card payment of 80 shows 0 + 0 - 80 = -80, a refund selected as -30 shows 30. Each
            // row stands by itself and carries nothing over from the row above.
            row.values[balanceField] =
                ReportAmountValue(row.values[recharge].toDouble() + row.values[open].toDouble() - row.values[spent].toDouble());
        }
        for (int field : amountFields)
            row.values[field] = ReportAmountValue(row.values[field].toDouble());
        values.push_back(std::move(row.values));
    }
    QList<QVariant> &sums = values.front();
    // YJS and EJS are not totalled and stay empty in this row. With 120 open, 500 recharged and 80
    // spent, JYE becomes 120 + 500 - 80 = 540.
    sums[open] = openTotal;
    if (kind.storedValue) {
        sums[recharge] = rechargeTotal;
        sums[spent] = spentTotal;
        sums[balanceField] = openTotal + rechargeTotal - spentTotal;
    }
    const db::Dataset::BulkChange bulk(rows);
    (void)rows.appendRows(std::move(values));
    rows.first();
    return {};
}
