// Approving and reversing a transfer of 500 lines (1,000 stock rows: 500 out of the source
// warehouse at cost, 500 into the target at the transfer amount, header stamped, in one
// transaction each) beside the bare sqlite3 or libpq posting (bench/bare_posting) making as many
// row changes in one transaction: 1,000 rows out and back. SQLite always; PostgreSQL when
// KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/bare_kind.h"
#include "bench/interleaved.h"
#include "core/DataModule.h"
#include "inventory/Transfers.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Fills one transfer, T1, and the stock rows that both sides change, then compares a posting
// followed by its reversal on each side. Both sides use the same database but different goods, G
// codes for PostTransfer and B codes for the bare posting, so neither touches the other's stock
// rows. Each side undoes its own change within one run, which lets the library repeat it as often
// as it likes.
const int Lines = bench::size(500, 5);

QString goodsCode(const char *prefix, int line)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(line, 4, 10, QLatin1Char('0'));
}

bool fill(db::Connection &c)
{
    db::Transaction transaction(c);
    bool ok = c.exec(QStringLiteral("insert into DBD_ZB (ID,SH,QR,DCBMBM,DCCKBM,DCCKMC,DRBMBM,DRCKBM,DRCKMC) "
                                    "values ('T1','F','F','01','0101','一号仓','01','0102','二号仓')"));
    // Line i gets one G row and two B rows, because a transfer line changes stock in two
    // warehouses while a bare line changes one row. With 500 lines, i = 3 gives G0003, B0003 and
    // B0503, so the B codes run from 0 to 999 without a clash.
    for (int i = 0; ok && i < Lines; ++i) {
        const db::Params params{{QStringLiteral("g"), goodsCode("G", i)}, {QStringLiteral("b"), goodsCode("B", i)},
                                {QStringLiteral("b2"), goodsCode("B", Lines + i)}, {QStringLiteral("x"), i + 1}};
        // The figures agree: 1,000,000 pieces at 5 make the stock amount 5,000,000, and the line's
        // 2 pieces at 5 make its DBCB of 10.
        ok = c.exec(QStringLiteral("insert into DBD_MX (ID,XH,SPBM,SL,JE,DBCB) values ('T1',:x,:g,2,16,10)"), params)
            && c.exec(QStringLiteral("insert into KC_KCDTB (BMBM,CKBM,SPBM,KCSL,KYSL,KCJE,CBJJ,JCSL,JRSL,YDSL) "
                                     "values ('01','0101',:g,1000000,1000000,5000000,5,0,0,0)"), params);
        // The loop value is the name of the bound parameter, so the same params serve both
        // inserts.
        for (const char *bare : {"b", "b2"})
            ok = ok && c.exec(QStringLiteral("insert into KC_KCDTB (BMBM,CKBM,SPBM,KCSL,KYSL,KCJE,CBJJ,JCSL,JRSL,YDSL) "
                                             "values ('01','0101',:") + QLatin1String(bare) + QStringLiteral(",1000000,1000000,5000000,5,0,0,0)"),
                              params);
    }
    return ok && transaction.commit();
}

void BM_TransferPosting(benchmark::State &state, int kind)
{
    if (kind == db::PostgreSQL && !testing::postgresAvailable())
        return state.SkipWithError(bench::NoServer);
    testing::AccountSet set(kind);
    db::Connection &connection = set.connection();
    if (!fill(connection))
        return state.SkipWithError(qPrintable(connection.lastError()));
    db::Dataset header(&connection), lines(&connection);
    if (!header.open(QStringLiteral("select * from DBD_ZB where ID='T1'")) || !lines.open(QStringLiteral("select * from DBD_MX where ID='T1' order by XH")))
        return state.SkipWithError("datasets failed");
    // Uses the database that fill has already committed to, so the B rows are there to be changed.
    BarePostingForKind bare(set.database().params());
    std::vector<bare::Line> out, back;
    for (int i = 0; i < 2 * Lines; ++i) {
        // The same 2 pieces and amount of 10 as a transfer line's cost. out and back cancel,
        // leaving each row at 1,000,000 and 5,000,000 again.
        out.push_back({goodsCode("B", i).toStdString(), -2, -10});
        back.push_back({goodsCode("B", i).toStdString(), 2, 10});
    }
    interleaved(
        state, Lines, [] {},
        [&] {
            // The reversal runs only if the approval succeeded, and it works on the same two
            // datasets, which stay open across runs.
            return PostTransfer(connection, header, lines, QStringLiteral("01"), QStringLiteral("01"), true, false).ok()
                && PostTransfer(connection, header, lines, QStringLiteral("01"), QStringLiteral("01"), false, false).ok();
        },
        [&] { return bare.post(out, false, 0) && bare.post(back, false, 0); });
}

} // namespace

BENCHMARK_CAPTURE(BM_TransferPosting, sqlite, int(db::SQLite))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TransferPosting, postgres, int(db::PostgreSQL))->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::run(argc, argv);
}
