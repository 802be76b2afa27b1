/*
 * Lists how a document was settled, and finds its current voucher number, the vouchers under it
 * and their lines. The settlement list is first gathered as plain HistoryRow values from the
 * document itself and three pairs of tables, then sorted, and only then written to the in-memory
 * dataset, so its order does not depend on which table was read first. A failed read stops the
 * later tables but still shows the rows gathered.
 */
#include "core/DocumentHistory.h"
#include "core/Periods.h"

#include <QSqlQuery>
#include <tuple>

#include <algorithm>
#include <cmath>

namespace {

struct SettlingKind {
    SettlementSort sort;
    const char *caption;
    const char *headerTable;
    const char *lineTable;
};

// Read in this order, so a failure at one kind leaves out the kinds after it. The table names are
// put into the SQL as text and must stay constants.
constexpr SettlingKind SettlingKinds[] = {
    {SettledByReceipt, "收款单", "SKD_ZB", "SKD_MX"},
    {SettledByPayment, "付款单", "FKD_ZB", "FKD_MX"},
    {SettledByWriteOff, "核销单", "HXD_ZB", "HXD_MX"},
};

constexpr int TotalSort = -1; // the total row has no SORT

struct HistoryRow {
    int sort = 0;
    QDate date;
    QString caption;
    QString id;
    double amount = 0;
    QString handler;
    QString remark;
};

void declareFields(db::Dataset &history)
{
    history.close();
    AddDataSetField(history, QStringLiteral("SORT"), {}, false, 0, 0, ReportInteger);
    AddDataSetField(history, QStringLiteral("RQ"), QStringLiteral("单据日期"), true, 0, 0, ReportDate);
    AddDataSetField(history, QStringLiteral("LX"), QStringLiteral("单据类型"), true, 0, 10, ReportText);
    AddDataSetField(history, QStringLiteral("ID"), QStringLiteral("单据编号"), true, 0, 16, ReportText);
    AddDataSetField(history, QStringLiteral("JE"), QStringLiteral("金额"), true, 10, 0, ReportDecimal);
    AddDataSetField(history, QStringLiteral("JBRMC"), QStringLiteral("经办人"), true, 0, 10, ReportText);
    AddDataSetField(history, QStringLiteral("BZ"), QStringLiteral("备注"), true, 0, 50, ReportText);
    history.createDataset();
}

// SORT stays null on the total row, and RQ on any row without a valid date, because a field not
// set here keeps no value.
void appendRow(db::Dataset &history, const HistoryRow &row)
{
    history.append();
    if (row.sort != TotalSort)
        history[QStringLiteral("SORT")].setValue(row.sort);
    if (row.date.isValid())
        history[QStringLiteral("RQ")].setValue(QDateTime(row.date, QTime()));
    history[QStringLiteral("LX")].setValue(row.caption);
    history[QStringLiteral("ID")].setValue(row.id);
    history[QStringLiteral("JBRMC")].setValue(row.handler);
    history[QStringLiteral("BZ")].setValue(row.remark);
    history[QStringLiteral("JE")].setValue(row.amount);
    history.post();
}

// Adds one row per settling line, not per settling document: a receipt naming this document on two
// lines gives two rows with the same ID. The amount is the line's XJS, since the other lines of
// that receipt may settle other documents.
Outcome readSettlingLines(db::Connection &connection, const SettledDocument &document, const SettlingKind &kind,
                          QList<HistoryRow> &rows)
{
    const QString sql = QStringLiteral("select Z.ID,Z.RQ,M.XJS,Z.JBRMC,Z.BZ from %1 Z,%2 M where Z.ID=M.ID "
                                       "and Z.SH='T' and M.DJLX=:kind and M.DJID=:id")
                            .arg(QLatin1String(kind.headerTable), QLatin1String(kind.lineTable));
    db::Dataset lines(&connection);
    if (!lines.open(sql, {{QStringLiteral("kind"), document.kind}, {QStringLiteral("id"), document.id}}))
        return Outcome::failure(lines.lastError());
    for (bool more = lines.first(); more; more = lines.next())
        rows.append({kind.sort, lines[QStringLiteral("RQ")].asDate(), QString::fromUtf8(kind.caption),
                     lines[QStringLiteral("ID")].asString(), lines[QStringLiteral("XJS")].asFloat(),
                     lines[QStringLiteral("JBRMC")].asString(), lines[QStringLiteral("BZ")].asString()});
    return {};
}

} // namespace

Result<QStringList> VoucherIdsOf(db::Connection &connection, const QString &voucherNumber)
{
    QStringList ids;
    // Without this return the query would look for vouchers whose PZH is an empty string.
    if (voucherNumber.isEmpty())
        return ids;
    if (!connection.forEachRow(QStringLiteral("select ID from JZPZ_ZB where PZH=:pzh order by ID"),
                               {{QStringLiteral("pzh"), voucherNumber}},
                               [&](const db::Row &query) { ids << query.value(0).toString(); }))
        return Outcome::failure(connection.lastError());
    return ids;
}

QString CurrentVoucherNumber(db::Dataset &header, const QString &headerTable)
{
    const int field = header.fieldIndex(QStringLiteral("PZH"));
    if (field < 0 || header.isEmpty())
        return {};
    QSqlQuery query;
    if (!header.connection()->run(query, QStringLiteral("select PZH from %1 where ID=:id").arg(headerTable),
                                  {{QStringLiteral("id"), header[QStringLiteral("ID")].asString()}}) ||
        !query.next())
        return header[QStringLiteral("PZH")].asString();
    // recNo counts from 1 and the row index from 0, so record 1 is updated at row 0.
    header.setCalculatedValue(header.recNo() - 1, field, query.value(0));
    return query.value(0).toString();
}

bool OpenVoucherLines(db::Dataset &lines, const QString &voucherId)
{
    return lines.open(QStringLiteral("select * from JZPZ_MX where ID=:ID order by XH"), {{QStringLiteral("ID"), voucherId}});
}

// An exclusion list: any kind not named here, even an unknown one, counts as settling at once and
// gets its row in the history, also when the amount is 0.
bool SettlesAtOnce(const QString &kind)
{
    static const QStringList withoutImmediate = {QStringLiteral("DHD"), QStringLiteral("XDD"), QStringLiteral("SKD"),
                                                 QStringLiteral("FKD")};
    return !withoutImmediate.contains(kind, Qt::CaseInsensitive);
}

Outcome LoadSettlementHistory(db::Dataset &history, db::Connection &connection, const SettledDocument &document)
{
    declareFields(history);
    QList<HistoryRow> rows;
    if (SettlesAtOnce(document.kind))
        rows.append({SettledAtOnce, document.date, QStringLiteral("现结算"), QString(), document.settledAtOnce, {}, {}});
    Outcome read;
    for (const SettlingKind &kind : SettlingKinds)
        if (read = readSettlingLines(connection, document, kind, rows); !read)
            break;
    // On one day the immediate settlement (SORT 0) stands before a receipt (1) and a write-off
    // (3). Lines equal in date, kind and number keep the order in which they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const HistoryRow &a, const HistoryRow &b) {
        return std::tie(a.date, a.sort, a.id) < std::tie(b.date, b.sort, b.id);
    });
    double total = 0;
    for (const HistoryRow &row : rows) {
        appendRow(history, row);
        total += row.amount;
    }
    // Rounding to four decimals drops binary residue: 0.1 + 0.2 adds up to 0.30000000000000004 and
    // is stored as 0.3. After a failed read the total is left out, because a partial sum would
    // pass for the full one.
    if (read)
        appendRow(history, {TotalSort, {}, SettlementTotalCaption, {}, std::round(total * 10000) / 10000, {}, {}});
    // Appending left the last row current, so the list is set back to its start.
    history.first();
    return read;
}
