/*
 * Works on the partner row that the caller holds open: small helpers read fields as doubles and
 * add rounded changes, and the balance and member routines build on them. Every path that moves
 * one of the four balances finishes by recomputing the net from the row's new values. Edits stay
 * in the row when a later check refuses, so a false result can leave it partly changed. The
 * voucher check and the opening date stand apart and touch no partner row.
 */
#include "core/PartnerBalances.h"
#include "core/LineArithmetic.h"
#include "core/Rounding.h"
#include "core/Settings.h"
#include "core/StockPosting.h"
#include "platform/ui/Messages.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

const QStringList BalanceColumns = {QStringLiteral("YINSYE"), QStringLiteral("YUSYE"), QStringLiteral("YINFYE"), QStringLiteral("YUFYE")};
const int MemberKind = 3; // DWLX of members
// Means that no opening document was found; a failed query gives an invalid date instead, so
// callers can tell the two apart.
const QDate NoOpeningStart(1899, 1, 1);

bool refuse(db::Dataset &partner, const QString &reason)
{
    partner.connection()->setLastError(reason);
    return false;
}

double valueOf(db::Dataset &dataset, const QString &field)
{
    return dataset[field].asFloat();
}

// Rounds the new sum, not just the change, so binary residue does not build up over many postings.
void addTo(db::Dataset &partner, const QString &field, double change)
{
    partner[field].setValue(RoundStored(valueOf(partner, field) + change));
}

// "name(code)" as the member refusals begin.
QString memberOf(db::Dataset &partner)
{
    return partner[QStringLiteral("MC")].asString() + QLatin1Char('(') + partner[QStringLiteral("BM")].asString() + QLatin1Char(')');
}

// The level band that holds the points: the one with the highest lower bound SX among those with
// SX <= points and an upper bound XX above them (0 = none), so overlapping bands give one answer.
bool applyLevel(db::Dataset &partner)
{
    db::Connection &connection = *partner.connection();
    // XX is exclusive and a band with SX and XX both 0 is skipped. With bands 0 to 100 and 100 to
    // 0 (open), 100 points fall in the second. BM breaks ties between equal SX.
    const QString sql = connection.limitSql(QStringLiteral("select BM,JG,ZK from BM_HYJB where %1 and SX<=:points and (XX>:points or %2)"
                                                           " order by SX desc,BM")
                                                .arg(db::nonZeroSql(QStringLiteral("SX+XX")), db::isZeroSql(QStringLiteral("XX"))),
                                            1);
    db::Dataset level(&connection);
    if (!level.open(sql, {{QStringLiteral("points"), valueOf(partner, QStringLiteral("LJJF"))}}))
        return false;
    // No matching band is not an error: the member keeps the present level fields.
    if (level.isEmpty())
        return true;
    partner[QStringLiteral("HYJB")].setValue(level[QStringLiteral("BM")].value());
    partner[QStringLiteral("SYJG")].setValue(level[QStringLiteral("JG")].value());
    partner[QStringLiteral("SYZK")].setValue(level[QStringLiteral("ZK")].value());
    return true;
}

} // namespace

double PartnerNet(double receivable, double advanceReceived, double payable, double prepaid)
{
    return RoundStored(receivable - advanceReceived - payable + prepaid);
}

void RecomputePartnerNet(db::Dataset &partner)
{
    partner[QStringLiteral("WLYE")].setValue(PartnerNet(valueOf(partner, QStringLiteral("YINSYE")), valueOf(partner, QStringLiteral("YUSYE")),
                                                        valueOf(partner, QStringLiteral("YINFYE")), valueOf(partner, QStringLiteral("YUFYE"))));
}

bool RefreshPartnerRow(db::Dataset &partner)
{
    db::Connection &connection = *partner.connection();
    // The lock must come before the requery, otherwise another transaction could change the row
    // between the reading and the locking. Without a current row there is no BM to lock by, so
    // only the requery runs.
    if (partner.isActive() && !partner.isEmpty()
        && !connection.exec(QStringLiteral("select BM from BM_WLDW where BM=:bm") + connection.forUpdateSql(),
                            {{QStringLiteral("bm"), partner[QStringLiteral("BM")].asString()}}))
        return false;
    if (partner.requery())
        return true;
    // Callers look for the reason on the connection, so the dataset's error is copied there.
    connection.setLastError(partner.lastError());
    return false;
}

bool UpdatePartnerBalance(db::Dataset &partner, const QString &column, bool add, bool keepOpen, double amount)
{
    if (!BalanceColumns.contains(column, Qt::CaseInsensitive))
        return refuse(partner, QStringLiteral("[%1]不是往来余额").arg(column));
    if (!keepOpen && !RefreshPartnerRow(partner))
        return false;
    // Rounded before the zero test, so an amount that rounds to 0 leaves the row unedited.
    const double change = RoundStored(add ? amount : -amount);
    if (change == 0 || partner.isEmpty())
        return true;
    addTo(partner, column, change);
    RecomputePartnerNet(partner);
    return true;
}

bool UpdateMemberAccount(db::Dataset &partner, db::Dataset &header, MemberDirection direction)
{
    if (partner.isEmpty() || partner[QStringLiteral("DWLX")].asInteger() != MemberKind)
        return true;
    // AddWithoutCardCheck adds just as Add does; the two part only at the card check at the end.
    const int sign = direction == MemberDirection::Subtract ? -1 : 1;
    const double cashed = valueOf(header, QStringLiteral("DXJF"));
    addTo(partner, QStringLiteral("LJXF"), sign * valueOf(header, QStringLiteral("YJS")));
    addTo(partner, QStringLiteral("LJJF"), sign * valueOf(header, QStringLiteral("BCJF")));
    addTo(partner, QStringLiteral("DXJF"), sign * cashed);
    if (sign > 0)
        partner[QStringLiteral("ZJXFRQ")].setValue(ServerToday);
    // Needs the counters already moved: LJJF 500 and DXJF 100 with 20 earned and 450 cashed give
    // 520 - 550 = -30, which is refused below.
    const double remaining =
        RoundValue(PointsDecimals, QString(), valueOf(partner, QStringLiteral("LJJF")) - valueOf(partner, QStringLiteral("DXJF")));
    partner[QStringLiteral("SYJF")].setValue(remaining);
    if (cashed > 0 && remaining < 0)
        return refuse(partner, memberOf(partner) + QStringLiteral("没有足够的[剩余积分]兑现！"));
    // Runs after LJJF has moved, so the level follows the new points.
    if (partner[QStringLiteral("SJ_FLAG")].asBool() && !applyLevel(partner))
        return false;
    const double card = valueOf(header, QStringLiteral("CZJE"));
    if (card <= 0)
        return true;
    // Adding a card payment of 80 raises CARD_XF by 80 and lowers CARD_YE and YUSYE by 80; as
    // YUSYE counts negatively, the net rises by 80.
    addTo(partner, QStringLiteral("CARD_XF"), sign * card);
    addTo(partner, QStringLiteral("CARD_YE"), -sign * card);
    addTo(partner, QStringLiteral("YUSYE"), -sign * card);
    RecomputePartnerNet(partner);
    if (direction == MemberDirection::Add && valueOf(partner, QStringLiteral("CARD_YE")) < 0)
        return refuse(partner, memberOf(partner) + QStringLiteral("的卡中没有足够的金额支付！"));
    return true;
}

bool CheckNotVouchered(QWidget *window, db::Dataset &header)
{
    // A PZH of blanks only counts as empty.
    if (header[QStringLiteral("PZH")].asString().trimmed().isEmpty())
        return false;
    ui::ShowMsg(window, QStringLiteral("该单已记帐，取消审核前，请先反记帐(编制)！"), ui::DefaultCaption, ui::IconWarning);
    return true;
}

QDate OpeningStartDate(const QDate &reference, OpeningSide side, db::Connection &connection)
{
    // Only the year of RQ matters: an approved document dated 15 March still gives 1 January.
    const QString table = side == OpeningSide::Partners ? QStringLiteral("QCWLD_ZB") : QStringLiteral("QCKCD_ZB");
    const QString sql = connection.limitSql(
        QStringLiteral("select 1 from %1 where %2=:year and SH=:sh").arg(table, connection.yearSql(QStringLiteral("RQ"))), 1);
    QSqlQuery query;
    if (!connection.run(query, sql, {{QStringLiteral("year"), reference.year()}, {QStringLiteral("sh"), QStringLiteral("T")}}))
        return {};
    return query.next() ? QDate(reference.year(), 1, 1) : NoOpeningStart;
}
