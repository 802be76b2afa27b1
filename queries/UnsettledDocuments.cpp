/*
 * Collects the open items of one balance kind and closes them with a total row.
 * CollectUnsettledDocuments determines the start date, runs the matching entries of
 * UnsettledSources through sourceStatement, turns each result row into an Item and sorts them all
 * in memory before anything is appended to the dataset. Columns are handled by position, so both
 * selects, ItemFields and DeclareUnsettledFields must keep one order. The dataset has to be
 * declared with DeclareUnsettledFields first.
 */
#include "queries/UnsettledDocuments.h"

#include "core/ListFillers.h"
#include "core/PartnerBalances.h"
#include "core/Periods.h"
#include "core/ReportRules.h"

#include <QDateTime>
#include <algorithm>
#include <vector>

namespace {

const QString TotalCaption = QStringLiteral("合  计");
// Restricts the receipts and payments listed as advances to rows carrying this mark.
const QString AdvanceOnly = QStringLiteral("BJ='T'");

// The result's columns after SORT, as every source selects them.
const QStringList ItemFields{QStringLiteral("RQ"),  QStringLiteral("LX"),  QStringLiteral("ID"),
                             QStringLiteral("ZY"),  QStringLiteral("YJS"), QStringLiteral("EJS"),
                             QStringLiteral("WJS"), QStringLiteral("DWMC"), QStringLiteral("JBRMC"),
                             QStringLiteral("BZ")};

// One result row before sorting; date and sort repeat what values holds, in types that compare
// directly. As SORT takes index 0, select column n lies at n+1: LX is 2, ID 3, ZY 4 and YJS, EJS,
// WJS are 5 to 7.
struct Item {
    int sort;
    QDateTime date;
    QList<QVariant> values; // SORT, then ItemFields
};

// Takes a date as a typed value or as text. "2024-03-05 14:30:00.000" is cut to 19 characters,
// which drops the fraction; "2024-03-05" fails the first pattern and becomes the start of that
// day. Text that fits neither gives an invalid date.
QDateTime dateOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return value.toDateTime();
    const QString text = value.toString().trimmed();
    const QDateTime withTime = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return withTime.isValid() ? withTime : QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
}

// The statement of one source: the period R, the partner P, the department D and the cut C.
ReportStatement sourceStatement(const UnsettledSource &source, const UnsettledQuery &query, const QDate &start)
{
    ReportConditions conditions;
    if (!query.partner.isEmpty())
        conditions.add(QStringLiteral("DWBM=:dwbm"), {{QStringLiteral("dwbm"), query.partner}});
    conditions.addDepartment(QStringLiteral("BMBM"), query.dept.isEmpty() ? AllCode : query.dept);
    // Strictly before the start of the business day: on 10 March an item due on the 9th is
    // overdue, one due on the 10th is not. A null due date never matches.
    if (query.overdueOnly && !source.dueColumn.isEmpty())
        conditions.add(source.dueColumn + QStringLiteral("<:due"), {{QStringLiteral("due"), query.businessDate.startOfDay()}});
    if (!source.extra.isEmpty())
        conditions.add(source.extra);
    const ReportPeriod period{start, query.closing};
    db::Params params = conditions.params;
    params.insert(period.params());
    // Opening lines take their period and approval from the header in QCWLD_ZB, not from their own
    // DJRQ, so a line for a document older than the start date still counts. conditions.text
    // follows a finished condition in both selects and must therefore bring its own leading "and".
    if (source.opening()) {
        params.insert(QStringLiteral("kxlx"), OpeningBalanceKind(query.kind));
        return {QStringLiteral("select DJRQ,DJLX,DJID,ZY,YJS,EJS,WJS,DWMC,JBRMC,BZ from QCWLD_MX where KXLX=:kxlx and WJS<>0")
                    + conditions.text
                    + QStringLiteral(" and ID in (select ID from QCWLD_ZB where SH='T' and RQ between :rq1 and :rq2)"),
                params};
    }
    // Some tables hold the amount to settle in ZJE; either column lands in the YJS position. The
    // empty text selected second keeps the place of LX, which itemOf fills.
    const QString amount = source.amountIsTotal ? QStringLiteral("ZJE") : QStringLiteral("YJS");
    return {QStringLiteral("select RQ,'',ID,ZY,%1,EJS,WJS,DWMC,JBRMC,BZ from %2 where SH='T' and WJS<>0 and RQ between :rq1 and :rq2")
                    .arg(amount, source.table)
                + conditions.text,
            params};
}

QVariant summaryOfOpening(const QVariant &summary)
{
    const QString text = summary.toString();
    return text.isEmpty() ? QStringLiteral("期初往来余额") : QStringLiteral("期初往来余额-") + text;
}

Item itemOf(const UnsettledSource &source, const db::Row &row)
{
    Item item{source.sort, dateOf(row.value(0)), {source.sort}};
    for (int column = 0; column < ItemFields.size(); ++column)
        item.values << row.value(column);
    // Documents get their source's name as LX. Opening lines keep the type stored with them and
    // are marked in the summary instead, so an empty summary still shows where the row comes from.
    if (!source.opening())
        item.values[2] = source.name;
    else
        item.values[4] = summaryOfOpening(item.values[4]);
    // A null amount turns into 0 before it is converted.
    for (int amount = 5; amount <= 7; ++amount)
        item.values[amount] = ReportAmountValue(item.values[amount].toDouble());
    return item;
}

} // namespace

QString OpenItemKindText(OpenItemKind kind)
{
    switch (kind) {
    case OpenItemKind::Receivable: return QStringLiteral("应收账款");
    case OpenItemKind::Payable: return QStringLiteral("应付帐款");
    case OpenItemKind::AdvanceReceived: return QStringLiteral("预收帐款");
    case OpenItemKind::AdvancePaid: break;
    }
    return QStringLiteral("预付帐款");
}

// These texts are compared with KXLX in the database. For three of the kinds they differ from
// OpenItemKindText in one character (账 against 帐), so the two functions cannot stand in for each
// other.
QString OpeningBalanceKind(OpenItemKind kind)
{
    switch (kind) {
    case OpenItemKind::Receivable: return QStringLiteral("应收账款");
    case OpenItemKind::Payable: return QStringLiteral("应付账款");
    case OpenItemKind::AdvanceReceived: return QStringLiteral("预收账款");
    case OpenItemKind::AdvancePaid: break;
    }
    return QStringLiteral("预付账款");
}

bool OpenItemKindHasDueDates(OpenItemKind kind)
{
    return kind == OpenItemKind::Receivable || kind == OpenItemKind::Payable;
}

const QList<UnsettledSource> &UnsettledSources()
{
    using K = OpenItemKind;
    const QString opening = QStringLiteral("QCWLD_MX");
    // Built once, on the first call. Purchase returns stand among the receivables and sales
    // returns among the payables. The two document sources of each advance kind share sort 1, so
    // on equal dates their rows interleave by number.
    static const QList<UnsettledSource> sources{
        {K::Receivable, 0, opening, {}, QStringLiteral("JSQZ"), {}},
        {K::Receivable, 1, QStringLiteral("XSD_ZB"), QStringLiteral("销售出库单"), QStringLiteral("SKQZ"), {}},
        {K::Receivable, 2, QStringLiteral("THD_ZB"), QStringLiteral("采购退货单"), QStringLiteral("SKQZ"), {}},
        {K::Receivable, 3, QStringLiteral("WXD_ZB"), QStringLiteral("维修单"), QStringLiteral("SKQZ"), {}},
        {K::Receivable, 4, QStringLiteral("SRD_ZB"), QStringLiteral("收入单"), {}, {}, true},
        {K::Payable, 0, opening, {}, QStringLiteral("JSQZ"), {}},
        {K::Payable, 1, QStringLiteral("RKD_ZB"), QStringLiteral("采购入库单"), QStringLiteral("FKQZ"), {}},
        {K::Payable, 2, QStringLiteral("XTD_ZB"), QStringLiteral("销售退货单"), QStringLiteral("FKQZ"), {}},
        {K::Payable, 3, QStringLiteral("ZCD_ZB"), QStringLiteral("支出单"), {}, {}, true},
        {K::AdvanceReceived, 0, opening, {}, {}, {}},
        {K::AdvanceReceived, 1, QStringLiteral("XDD_ZB"), QStringLiteral("销售订货单"), {}, {}},
        {K::AdvanceReceived, 1, QStringLiteral("SKD_ZB"), QStringLiteral("收款单"), {}, AdvanceOnly, true},
        {K::AdvancePaid, 0, opening, {}, {}, {}},
        {K::AdvancePaid, 1, QStringLiteral("DHD_ZB"), QStringLiteral("采购订货单"), {}, {}},
        {K::AdvancePaid, 1, QStringLiteral("FKD_ZB"), QStringLiteral("付款单"), {}, AdvanceOnly, true},
    };
    return sources;
}

void DeclareUnsettledFields(db::Dataset &rows)
{
    DeclareReportFields(rows, {{"SORT", {}, 0, 0, ReportInteger, false},
                               {"RQ", QStringLiteral("单据日期"), 10, 0, ReportDate},
                               {"LX", QStringLiteral("单据类型"), 12, 16, ReportText},
                               {"ID", QStringLiteral("单据编号"), 16, 16, ReportText},
                               {"ZY", QStringLiteral("摘要"), 24, 50, ReportText},
                               ReportAmount("YJS", "应结算"),
                               ReportAmount("EJS", "已结算"),
                               ReportAmount("WJS", "未结算"),
                               {"DWMC", QStringLiteral("往来单位"), 20, 50, ReportText},
                               {"JBRMC", QStringLiteral("经办人"), 8, 10, ReportText},
                               {"BZ", QStringLiteral("备注"), 20, 200, ReportText}});
    rows.fieldInfo(rows.fieldIndex(QStringLiteral("RQ"))).displayFormat = QStringLiteral("yyyy-mm-dd");
}

Outcome CollectUnsettledDocuments(db::Connection &connection, db::Dataset &rows, const UnsettledQuery &query)
{
    StartReportFill(rows);
    const QDate start = OpeningStartDate(query.closing, OpeningSide::Partners, connection);
    // Without a start date nothing is queried, and not even the total row is written.
    if (!start.isValid())
        return Outcome::failure(connection.lastError());
    std::vector<Item> items;
    Outcome collected;
    for (const UnsettledSource &source : UnsettledSources()) {
        // An overdue cut on an advance kind skips every source, as none has a due column, and
        // leaves just the total row.
        if (source.kind != query.kind || (query.overdueOnly && source.dueColumn.isEmpty()))
            continue;
        collected = ForEachReportRow(connection, sourceStatement(source, query, start),
                                     [&](const db::Row &row) { items.push_back(itemOf(source, row)); });
        // The rows gathered so far are still sorted, totalled and appended, so the total may cover
        // only some sources; the returned outcome tells the caller.
        if (!collected)
            break;
    }
    // Dates compare with their time of day, so 09:00 precedes 14:00 whatever the source. Numbers
    // compare as text: "10" comes before "9". Full ties keep the order in which they were read.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.sort != b.sort)
            return a.sort < b.sort;
        return a.values[3].toString() < b.values[3].toString();
    });
    double open = 0;
    std::vector<QList<QVariant>> values;
    values.reserve(items.size() + 1);
    for (Item &item : items) {
        // Must be read before the next line moves the values out of the item.
        open += item.values[7].toDouble();
        values.push_back(std::move(item.values));
    }
    // One value per declared field, SORT included; those not set here stay null. Appended after
    // the sort, the row remains last. Open amounts of 120 and -20 total 100.
    QList<QVariant> total(ItemFields.size() + 1);
    total[2] = TotalCaption;
    total[7] = ReportAmountValue(open);
    values.push_back(total);
    (void)rows.appendRows(std::move(values));
    (void)rows.first();
    return collected;
}
