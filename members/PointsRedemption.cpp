/*
 * Moves points between a member's remaining and redeemed columns when a document is approved or
 * reversed, and builds the redemption history as a table in memory. The history collects rows from
 * three kinds of document into one list, sorts it, then defines the dataset's fields and fills
 * them, with a total row last. All queries run before the dataset is touched, so a failed one
 * leaves its previous contents in place.
 */
#include "members/PointsRedemption.h"

#include "core/Periods.h"
#include "core/Rounding.h"

#include <QSqlQuery>
#include <algorithm>
#include <optional>

namespace {

struct HistoryRow {
    QDateTime date;
    QString kind, id, content, handler, remark;
    double points = 0;
    // Stays unset for redemption documents, so their DXJE is left unfilled instead of showing 0.
    std::optional<double> cash;
};

// The sale (XSD) or return (XTD) rows with points; sign -1 for returns.
bool readSaleRows(db::Connection &connection, const QString &kind, const QString &memberCode, const QString &name, int sign,
                  QList<HistoryRow> &rows)
{
    // The kind becomes part of the table names (XSD gives XSD_ZB and XSD_JS), so it must be a
    // fixed prefix and not user input; the member code is bound as a parameter.
    const QString sql = QStringLiteral("select Z.ID,Z.RQ,Z.DXJF,Z.JBRMC,Z.BZ,(select sum(J.JSJE) from %1_JS J where J.ID=Z.ID and J.LX=8)"
                                       " from %1_ZB Z where Z.DWBM=:DWBM and Z.SH='T' and Z.DXJF>0")
                            .arg(kind);
    return connection.forEachRow(sql, {{QStringLiteral("DWBM"), memberCode}}, [&](const db::Row &q) {
        // Returns are selected with positive points too, so the sign turns 200 points worth 20
        // into -200 and -20. A document without lines of kind 8 has a null sum, which reads as 0.
        rows.append({q.value(1).toDateTime(), name, q.value(0).toString(), QStringLiteral("用积分兑换现金"), q.value(3).toString(),
                     q.value(4).toString(), sign * q.value(2).toDouble(), sign * q.value(5).toDouble()});
    });
}

} // namespace

bool ApplyRedemptionEffects(db::Dataset &member, db::Dataset &header, bool approving)
{
    const double points = header[QStringLiteral("DXJF")].asFloat();
    // Both sides are rounded so that a floating-point remainder cannot refuse a member who redeems
    // exactly what is left. Reversal skips the test because it gives points back.
    if (approving && RoundStored(points) > RoundStored(member[QStringLiteral("SYJF")].asFloat())) {
        member.connection()->setLastError(PointsAboveRemaining);
        return false;
    }
    // Approving 200 points on DXJF 100 and SYJF 500 gives 300 and 300; reversing restores 100 and
    // 500. The sum of the two columns does not change.
    const double signedPoints = approving ? points : -points;
    AddToColumn(member, QStringLiteral("DXJF"), signedPoints);
    AddToColumn(member, QStringLiteral("SYJF"), -signedPoints);
    return true;
}

bool LoadRedemptionHistory(db::Connection &connection, const QString &memberCode, db::Dataset &rows)
{
    QList<HistoryRow> found;
    if (!readSaleRows(connection, QStringLiteral("XSD"), memberCode, QStringLiteral("销售出库单"), 1, found)
        || !readSaleRows(connection, QStringLiteral("XTD"), memberCode, QStringLiteral("销售退货单"), -1, found)
        || !connection.forEachRow(QStringLiteral("select ID,RQ,DXJF,DXNR,JBRMC,BZ from DFD_ZB where DWBM=:DWBM and SH='T'"),
                                  {{QStringLiteral("DWBM"), memberCode}}, [&](const db::Row &q) {
                                      found.append({q.value(1).toDateTime(), QStringLiteral("兑现积分单"), q.value(0).toString(),
                                                    q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                                                    q.value(2).toDouble(), std::nullopt});
                                  }))
        return false;
    // Documents with the same date and time are ordered by their number, compared as text; if that
    // is equal too, the order of collection stays.
    std::stable_sort(found.begin(), found.end(), [](const HistoryRow &a, const HistoryRow &b) {
        return a.date != b.date ? a.date < b.date : a.id < b.id;
    });

    // The old structure is closed first, because the fields must be defined before createDataset
    // builds the empty table from them.
    rows.close();
    AddDataSetField(rows, QStringLiteral("RQ"), QStringLiteral("单据日期"), true, 0, 0, ReportDate);
    AddDataSetField(rows, QStringLiteral("LX"), QStringLiteral("单据类型"), true, 0, 10, ReportText);
    AddDataSetField(rows, QStringLiteral("ID"), QStringLiteral("单据编号"), true, 0, 16, ReportText);
    AddDataSetField(rows, QStringLiteral("DXJF"), QStringLiteral("兑现积分"), true, 10, 0, ReportDecimal);
    AddDataSetField(rows, QStringLiteral("DXJE"), QStringLiteral("兑现现金"), true, 10, 0, ReportDecimal);
    AddDataSetField(rows, QStringLiteral("DXNR"), QStringLiteral("兑现内容"), true, 20, 100, ReportText);
    AddDataSetField(rows, QStringLiteral("JBRMC"), QStringLiteral("经办人"), true, 0, 10, ReportText);
    AddDataSetField(rows, QStringLiteral("BZ"), QStringLiteral("备注"), true, 50, 50, ReportText);
    rows.createDataset();
    double points = 0, cash = 0;
    for (const HistoryRow &row : found) {
        rows.append();
        rows[QStringLiteral("RQ")].setValue(row.date);
        rows[QStringLiteral("LX")].setValue(row.kind);
        rows[QStringLiteral("ID")].setValue(row.id);
        rows[QStringLiteral("DXJF")].setValue(row.points);
        if (row.cash)
            rows[QStringLiteral("DXJE")].setValue(*row.cash);
        rows[QStringLiteral("DXNR")].setValue(row.content);
        rows[QStringLiteral("JBRMC")].setValue(row.handler);
        rows[QStringLiteral("BZ")].setValue(row.remark);
        rows.post();
        points += row.points;
        cash += row.cash.value_or(0);
    }
    // Appended after the sorted rows, so it stays last, with no date or number. Since returns are
    // negative the sums are net: 500 spent and 200 given back total 300.
    rows.append();
    rows[QStringLiteral("LX")].setValue(QStringLiteral("合  计"));
    rows[QStringLiteral("DXJF")].setValue(RoundStored(points));
    rows[QStringLiteral("DXJE")].setValue(RoundStored(cash));
    rows.post();
    rows.first();
    return true;
}
