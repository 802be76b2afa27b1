/*
 * Collects a customer's overdue items from two queries into one sorted list.
 * ReadOverdueReceivables builds a single parameter set, lets appendItems run each statement with
 * it and add its rows, then sorts the whole. Both statements must therefore deliver the same
 * column names. If either fails, the error is returned and the rows gathered so far are dropped.
 */
#include "sales/OverdueReceivables.h"

#include "core/PartnerBalances.h"
#include "platform/db/Dataset.h"

#include <QTime>
#include <algorithm>

namespace {

// The join gives one row per open detail line, so a document can appear several times under the
// same ID. The order comes from the sort in ReadOverdueReceivables.
const QString OpeningItems = QStringLiteral(
    "select Z.ID,Z.RQ,M.ZY,M.YJS,M.EJS,M.WJS,M.JSQZ,M.BMMC,M.JBRMC,M.BZ from QCWLD_ZB Z,QCWLD_MX M where Z.ID=M.ID"
    " and Z.RQ>=:qsrq and M.JSQZ<:jsrq and M.WJS>0 and M.KXLX=:kxlx and M.DWBM=:dwbm and Z.SH=:sh");
// A sale dated exactly at the period start is not taken; an opening item at that moment is.
const QString SaleItems = QStringLiteral(
    "select ID,RQ,ZY,YJS,EJS,WJS,SKQZ as JSQZ,BMMC,JBRMC,BZ from XSD_ZB"
    " where DWBM=:dwbm and SH=:sh and RQ>:qsrq and SKQZ<:jsrq and WJS>0 order by RQ,ID");

Outcome appendItems(db::Connection &connection, const QString &sql, const db::Params &params, OverdueItem::Source source,
                    QList<OverdueItem> &items)
{
    db::Dataset rows(&connection);
    if (!rows.open(sql, params))
        return Outcome::failure(rows.lastError());
    // Record numbers run from 1 to recordCount(), so an empty result adds nothing and still
    // succeeds.
    for (int row = 1; row <= rows.recordCount(); ++row) {
        rows.setRecNo(row);
        OverdueItem item;
        item.source = source;
        item.date = rows[QStringLiteral("RQ")].asDate();
        item.number = rows[QStringLiteral("ID")].asString();
        item.summary = rows[QStringLiteral("ZY")].asString();
        item.toSettle = rows[QStringLiteral("YJS")].asFloat();
        item.settled = rows[QStringLiteral("EJS")].asFloat();
        item.open = rows[QStringLiteral("WJS")].asFloat();
        // The sales statement renames SKQZ to JSQZ so that this one loop serves both sources.
        item.due = rows[QStringLiteral("JSQZ")].asDate();
        item.department = rows[QStringLiteral("BMMC")].asString();
        item.handler = rows[QStringLiteral("JBRMC")].asString();
        item.remark = rows[QStringLiteral("BZ")].asString();
        items << item;
    }
    return {};
}

} // namespace

QString OverdueItem::kindName() const
{
    return source == Opening ? QStringLiteral("期初往来余额单") : QStringLiteral("销售出库单");
}

Result<QList<OverdueItem>> ReadOverdueReceivables(db::Connection &connection, const QString &customer, const QDate &today)
{
    const QDate start = OpeningStartDate(today, OpeningSide::Partners, connection);
    if (!start.isValid())
        return Outcome::failure(connection.lastError());
    // The due date is compared with "<" against the last second of today, so an item due today at
    // midnight is in and one due tomorrow at midnight is out. SaleItems has no :kxlx, yet it
    // receives the same set.
    const db::Params params{{QStringLiteral("qsrq"), start.startOfDay()},
                            {QStringLiteral("jsrq"), QDateTime(today, QTime(23, 59, 59))},
                            {QStringLiteral("kxlx"), QStringLiteral("应收账款")},
                            {QStringLiteral("dwbm"), customer},
                            {QStringLiteral("sh"), QStringLiteral("T")}};
    QList<OverdueItem> items;
    if (const Outcome opening = appendItems(connection, OpeningItems, params, OverdueItem::Opening, items); !opening)
        return opening;
    if (const Outcome sales = appendItems(connection, SaleItems, params, OverdueItem::Sale, items); !sales)
        return sales;
    // date has no time of day, so sales of one day are ordered by number, compared as text: "10"
    // comes before "9". The stable sort keeps lines of the same document in the order they were
    // read.
    std::stable_sort(items.begin(), items.end(), [](const OverdueItem &a, const OverdueItem &b) {
        return std::tie(a.source, a.date, a.number) < std::tie(b.source, b.date, b.number);
    });
    return items;
}
