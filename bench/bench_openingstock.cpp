// Approving an opening stock document of 200, 2,000 and 20,000 lines among thirty times as many
// stock rows of other goods (600,000 at the largest), every second run reversing it: the stored
// header locked, its lines read, every stock row created or locked in key order and moved, the
// header stamped, in one transaction. Beside it the same stock rows posted on the bare sqlite3 or
// libpq API (bench/bare_posting) in the same run on a second database of the kind (bench/interleaved.h
// gives "bare_ms", "ratio" and "us_per_line"). PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/Series.h"
#include "bench/bare_kind.h"
#include "bench/interleaved.h"
#include "bench/settlement_posting.h"
#include "core/Dictionary.h"
#include "core/Settings.h"
#include "settlement/OpeningStock.h"
#include "testing/AccountSet.h"

#include <memory>
#include <utility>

namespace {

constexpr int OtherRowsPerLine = 30;
constexpr double Quantity = 2, Cost = 5;

// Stock rows of other goods in the posting's department and warehouse.
void fillOtherRows(db::Connection &connection, int count)
{
    bench::insertSeries(connection, QStringLiteral("KC_KCDTB"), QStringLiteral("BMBM,CKBM,CKMC,SPBM,KCSL,KYSL,KCJE,CBJJ,JCSL,JRSL,YDSL"),
                        QStringLiteral("'01','0101','一号仓',") + bench::code(connection, QStringLiteral("H"), QStringLiteral("i"))
                            + QStringLiteral(",10,10,50,5,0,0,0"),
                        count);
}

// The saved opening document Q1 of department 01: one line per goods G..., into warehouse 0101.
void fillDocument(db::Connection &connection, int lines)
{
    bench::must(connection, QStringLiteral("insert into QCKCD_ZB (ID,RQ,BMBM,SH,ZDR) values ('Q1',:rq,'01','F','管理员')"),
                {{QStringLiteral("rq"), QDateTime(QDate(2026, 1, 1), QTime())}});
    bench::insertSeries(connection, QStringLiteral("QCKCD_MX"), QStringLiteral("ID,XH,SPBM,SL,DJ,JE,JCSL,JRSL,CKBM,CKMC"),
                        QStringLiteral("'Q1',i+1,") + bench::code(connection, QStringLiteral("G"), QStringLiteral("i"))
                            + QStringLiteral(",%1,%2,%3,0,0,'0101','一号仓'").arg(Quantity).arg(Cost).arg(Quantity * Cost),
                        lines);
}

std::vector<bare::Line> bareLines(int count, int sign)
{
    std::vector<bare::Line> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back({QStringLiteral("G%1").arg(i, 8, 10, QLatin1Char('0')).toStdString(), sign * Quantity, sign * Quantity * Cost});
    return lines;
}

void BM_ApproveOpeningStock(benchmark::State &state, int kind)
{
    const int count = int(state.range(0));
    PriceDecimals = 2;
    testing::AccountSet ours(kind);
    fillOtherRows(ours.connection(), count * OtherRowsPerLine);
    fillDocument(ours.connection(), count);
    testing::TempDatabase theirsDatabase(kind);
    {
        std::unique_ptr<db::Connection> theirs = theirsDatabase.connect();
        bench::must(*theirs, CreateTableSql(*testing::ShippedDictionary().table(QStringLiteral("KC_KCDTB")), kind));
        fillOtherRows(*theirs, count * OtherRowsPerLine);
    }
    BarePostingForKind bare(theirsDatabase.params());
    const std::vector<bare::Line> in = bareLines(count, 1), out = bareLines(count, -1);
    bool approving = true, bareApproving = true;
    interleaved(
        state, count, [] {},
        [&] { return bool(PostOpeningStock(ours.connection(), QStringLiteral("Q1"), std::exchange(approving, !approving))); },
        [&] { return bare.post(std::exchange(bareApproving, !bareApproving) ? in : out, false, 0); });
}

} // namespace

int main(int argc, char **argv)
{
    return settlement_bench::run(argc, argv, "BM_ApproveOpeningStock", BM_ApproveOpeningStock, {200, 2000, 20000});
}
