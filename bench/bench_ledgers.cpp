// The detail ledger of one level-1 account and the account balance table over a year's books:
// 200,000 approved vouchers of 5 lines (1,000,000 lines) on a chart of 20 level-1 accounts, each
// with 5 level-2 and 20 level-3 accounts, and an approved opening line per level-1 account. Each
// benchmark fills the window's dataset and, in the same run, a bare sqlite3 / libpq program runs
// the same statements with the same bound values and reads every column of every row: "bare_ms"
// is that baseline, "ratio" ours over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "accounting/Ledgers.h"
#include "bench/bare_reports.h"

namespace {

using namespace bench;

const int Vouchers = bench::size(200000, 200);
const int VoucherLines = 5;
const int LevelOne = 20;
const int LevelTwoEach = 5;
const int LevelThreeEach = 4;
const int LevelThree = LevelOne * LevelTwoEach * LevelThreeEach;
const ReportPeriod Week{QDate(2024, 5, 15), QDate(2024, 5, 21)}; // the history's days are 1-28 May

// SQL of the codes of a level-3 account numbered by the expression (0 .. LevelThree - 1).
QString levelOneCode(const QString &n)
{
    return QStringLiteral("cast(1000 + (%1) / %2 as varchar(20))").arg(n).arg(LevelTwoEach * LevelThreeEach);
}
QString levelTwoCode(const QString &n)
{
    return QStringLiteral("cast((1000 + (%1) / %2) * 100 + 1 + ((%1) / %3) % %4 as varchar(20))")
        .arg(n).arg(LevelTwoEach * LevelThreeEach).arg(LevelThreeEach).arg(LevelTwoEach);
}
QString levelThreeCode(const QString &n)
{
    return QStringLiteral("cast(((1000 + (%1) / %2) * 100 + 1 + ((%1) / %3) % %4) * 100 + 1 + (%1) % %3 as varchar(20))")
        .arg(n).arg(LevelTwoEach * LevelThreeEach).arg(LevelThreeEach).arg(LevelTwoEach);
}

void insertAccounts(db::Connection &c, int count, const QString &id, const QString &code, const QString &parent, int level)
{
    insertSeries(c, "BM_KM", "ID, BM, MC, QC, FL, CC, FX, LX, FZ_DW, FZ_CK, FZ_BM, FZ_YG, QY_FLAG",
                 id + ", " + code + ", 'K' || " + code + ", 'K' || " + code + ", " + parent + QStringLiteral(", %1").arg(level)
                     + ", '借', '资产', 'F', 'F', 'F', 'F', 'T'",
                 count);
}

void fillBooks(db::Connection &c)
{
    must(c, "insert into BM_KM (ID, BM, MC, QC, FL, CC, QY_FLAG) values ('1', '1', '资产类', '资产类', '*', 0, 'T')");
    // Level 1 and 2 from the first level-3 account under each.
    const QString one = QStringLiteral("i * %1").arg(LevelTwoEach * LevelThreeEach);
    insertAccounts(c, LevelOne, levelOneCode(one), levelOneCode(one), "'1'", 0);
    const QString two = QStringLiteral("i * %1").arg(LevelThreeEach);
    insertAccounts(c, LevelOne * LevelTwoEach, levelOneCode(two) + " || ',' || " + levelTwoCode(two), levelTwoCode(two),
                   levelOneCode(two), 1);
    insertAccounts(c, LevelThree, levelOneCode("i") + " || ',' || " + levelTwoCode("i") + " || ',' || " + levelThreeCode("i"),
                   levelThreeCode("i"), levelOneCode("i") + " || ',' || " + levelTwoCode("i"), 2);
    must(c, "insert into QCKMD_ZB (ID, RQ, SH, ZY) values ('QC1', :rq, 'T', '期初会计科目余额')",
         {{"rq", QDateTime(QDate(2024, 1, 1), QTime())}});
    insertSeries(c, "QCKMD_MX", "ID, KMID, KMBM, KMMC, FL, FX, NC_JF, NC_DF, LJ_JF, LJ_DF, YE_JF, YE_DF",
                 "'QC1', " + levelOneCode(one) + ", " + levelOneCode(one) + ", 'K', '1', '借', 1000, 0, 0, 0, 1000, 0", LevelOne);
    insertSeries(c, "JZPZ_ZB", "ID, RQ, PZZ, FJS, DJLX, DJMC, DJID, SH",
                 code(c, "V", "i") + ", " + day(c, "i") + ", '记帐', 1, 'XSD', '销售出库单', " + code(c, "X", "i") + ", 'T'",
                 Vouchers);
    const QString account = QStringLiteral("(i * 7) % %1").arg(LevelThree);
    insertSeries(c, "JZPZ_MX", "ID, XH, ZY, KM1BM, KM2BM, KM3BM, KMBM, JFJE, DFJE",
                 code(c, "V", QStringLiteral("i / %1").arg(VoucherLines)) + QStringLiteral(", i % %1 + 1, '摘要', ").arg(VoucherLines)
                     + levelOneCode(account) + ", " + levelTwoCode(account) + ", " + levelThreeCode(account) + ", "
                     + levelThreeCode(account) + ", case when i % 2 = 0 then 10 else 0 end, case when i % 2 = 0 then 0 else 10 end",
                 Vouchers * VoucherLines);
    must(c, "analyze");
}

ReportHistory Books(fillBooks);

void BM_DetailLedger(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    testing::AccountSet *set = Books.of(int(state.range(0)));
    const Result<LedgerAccount> account = LoadLedgerAccount(set->connection(), QStringLiteral("1000"));
    if (!account) {
        state.SkipWithError(qPrintable(account.message()));
        return;
    }
    const LedgerSelection selection{account.value(), {}, {}, Week};
    measureReport(state, set, Vouchers * VoucherLines, LedgerStatements(set->connection(), LedgerKind::Detail, selection),
                  [&](db::Connection &connection, db::Dataset &rows) {
                      DeclareLedgerFields(rows, LedgerKind::Detail);
                      return FillLedger(connection, rows, LedgerKind::Detail, selection);
                  });
}

void BM_BalanceTable(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    testing::AccountSet *set = Books.of(int(state.range(0)));
    db::Connection &connection = set->connection();
    // What CalcSubjectBalances reads first: the chart and the year's approved opening lines.
    QList<ReportStatement> statements{
        {QStringLiteral("select * from BM_KM where FL<>'*' and QY_FLAG='T' order by BM"), {}},
        {QStringLiteral("select M.* from QCKMD_ZB Z,QCKMD_MX M where Z.ID=M.ID and ") + connection.yearSql(QStringLiteral("Z.RQ"))
             + QStringLiteral("=:year and Z.SH=:yes"),
         {{QStringLiteral("year"), 2024}, {QStringLiteral("yes"), QStringLiteral("T")}}}};
    statements << BalanceTableStatements(Week);
    measureReport(state, set, Vouchers * VoucherLines, statements, [](db::Connection &c, db::Dataset &rows) {
        DeclareBalanceTableFields(rows);
        return FillBalanceTable(c, rows, Week);
    });
}

} // namespace

#define LEDGER_BENCHMARKS(kind)                                                                            \
    BENCHMARK(BM_DetailLedger)->Arg(kind)->Iterations(bench::size(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_BalanceTable)->Arg(kind)->Iterations(bench::size(3, 1))->UseManualTime()->Unit(benchmark::kMillisecond)
LEDGER_BENCHMARKS(db::SQLite);
LEDGER_BENCHMARKS(db::PostgreSQL);

int main(int argc, char **argv)
{
    return bench::runReportBenchmarks(argc, argv, Books);
}
