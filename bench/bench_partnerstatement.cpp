// A partner's statement and the partner balance list. The statement: one partner of 100 over
// 200,000 approved documents of every kind the statement reads (the thirteen header tables, spread
// evenly over May 2024) and the year's opening lines, for 10 to 20 May. The balance list: 100,000
// partners, the pages 1, 2 and 10 of 100 rows of one type owing us, each with the full totals.
// Each benchmark fills what the window shows and, in the same run, a bare sqlite3 / libpq program
// runs the same statements with the same bound values and reads every column of every row:
// "bare_ms" is that baseline, "ratio" ours over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/bare_reports.h"
#include "core/Paging.h"
#include "queries/PartnerBalances.h"
#include "queries/PartnerStatement.h"

namespace {

using namespace bench;

const int Documents = bench::size(200000, 260);
const int Partners = 100;
const int BalancePartners = bench::size(100000, 300);
const int PageSize = 100;
const ReportPeriod MidMay{QDate(2024, 5, 10), QDate(2024, 5, 20)};
const QString Partner = QStringLiteral("P00000007");

// The value columns of each header table after ID, RQ, DWBM, SH ("i" numbers the documents).
const std::pair<const char *, const char *> Headers[] = {
    {"RKD_ZB", "YJS, XJS, WJS|100, 40, 60"},
    {"THD_ZB", "YJS, XJS, WJS|30, 30, 0"},
    {"XSD_ZB", "YJS, XJS, WJS, CZJE|100, 50, 50, 20"},
    {"XTD_ZB", "YJS, XJS, WJS, CZJE|20, 20, 0, 5"},
    {"SKD_ZB", "ZJE, TJE, WJS, BJ, YSE, YFE|80, 0, 0, case when i % 3 = 0 then 'T' else 'F' end, 80, 0"},
    {"FKD_ZB", "ZJE, TJE, WJS, BJ, YFE, YSE|70, 0, 0, case when i % 3 = 0 then 'T' else 'F' end, 70, 0"},
    {"HXD_ZB", "ZJE, LX|60, i % 4"},
    {"CZD_ZB", "HJ|200"},
    {"SRD_ZB", "ZJE, XJS, WJS|40, 10, 30"},
    {"ZCD_ZB", "ZJE, XJS, WJS|45, 45, 0"},
    {"WXD_ZB", "YJS, XJS, WJS|25, 0, 25"},
    {"DHD_ZB", "YJS, WJS|15, 15"},
    {"XDD_ZB", "YJS, WJS|35, 35"},
};

void fillHistory(db::Connection &c)
{
    const int each = Documents / int(std::size(Headers));
    for (const auto &[table, columns] : Headers) {
        const QStringList parts = QString::fromLatin1(columns).split(QLatin1Char('|'));
        insertSeries(c, QLatin1String(table), "ID, RQ, DWBM, SH, " + parts[0],
                     code(c, QString(QLatin1String(table)).left(2), "i") + ", " + day(c, "i") + ", "
                         + code(c, "P", QStringLiteral("i % %1").arg(Partners)) + ", 'T', " + parts[1],
                     each);
        must(c, QStringLiteral("create index INDEX_%1_DWBM on %1(DWBM)").arg(QLatin1String(table)));
    }
    must(c, "insert into QCWLD_ZB (ID, RQ, SH) values ('QC1', :rq, 'T')", {{"rq", QDateTime(QDate(2024, 1, 1), QTime())}});
    insertSeries(c, "QCWLD_MX", "ID, XH, DWBM, KXLX, YJS, EJS, WJS",
                 "'QC1', i + 1, " + code(c, "P", QStringLiteral("i % %1").arg(Partners))
                     + ", case i % 4 when 0 then '应收账款' when 1 then '应付账款' when 2 then '预收账款' else '预付账款' end, 500, 0, 500",
                 Partners * 4);
    must(c, "create index INDEX_QCWLD_MX_DWBM on QCWLD_MX(DWBM)");
    insertSeries(c, "BM_WLDW", "BM, MC, JP, DWLX, YUSYE, YUFYE, YINSYE, YINFYE, WLYE",
                 code(c, "W", "i") + ", 'W' || " + code(c, "", "i") + ", 'W', 1 + i % 4, 10, 0, 10 * (i % 7), 0, 10 * (i % 7) - 10",
                 BalancePartners);
    must(c, "create index INDEX_WLDW_DWLX on BM_WLDW(DWLX)");
    must(c, "analyze");
}

ReportHistory History(fillHistory);

void BM_PartnerStatement(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    testing::AccountSet *set = History.of(int(state.range(0)));
    db::Connection &connection = set->connection();
    QList<ReportStatement> statements{
        {connection.limitSql(QStringLiteral("select 1 from QCWLD_ZB where ") + connection.yearSql(QStringLiteral("RQ"))
                                 + QStringLiteral("=:year and SH=:sh"),
                             1),
         {{QStringLiteral("year"), MidMay.to.year()}, {QStringLiteral("sh"), QStringLiteral("T")}}}};
    for (const StatementSource &source : StatementSources())
        statements << StatementSourceStatement(source, Partner, QDate(2024, 1, 1).startOfDay(), QDateTime(MidMay.to, QTime(23, 59, 59)));
    const auto fill = [](db::Connection &c, db::Dataset &rows) {
        if (rows.fieldCount() == 0) // declared once, as the window does
            DeclareStatementFields(rows);
        return FillPartnerStatement(c, rows, Partner, MidMay);
    };
    db::Dataset warmUp; // the server's first reading of the rows, before either side is timed
    (void)fill(connection, warmUp);
    measureReport(state, set, Documents / Partners, statements, fill);
}

void BM_BalanceList(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    testing::AccountSet *set = History.of(int(state.range(0)));
    db::Connection &connection = set->connection();
    const BalanceCondition condition = PartnerBalanceCondition({OrdinaryCustomerType, DebtChoice::TheyOwe, QStringLiteral("全部"), {}, {}});
    const QList<int> pages{1, 2, bench::size(10, 1)};
    const QString where = QStringLiteral(" where ") + condition.text;
    QList<ReportStatement> statements;
    for (int page : pages)
        statements << ReportStatement{PagedSelectSql(connection, QStringLiteral("BM_WLDW"), QStringLiteral("BM"), page, PageSize,
                                                     condition.text, BalanceListColumns),
                                      condition.params}
                   << ReportStatement{QStringLiteral("select count(*) from BM_WLDW") + where, condition.params}
                   << ReportStatement{QStringLiteral("select sum(YUSYE),sum(YUFYE),sum(YINSYE),sum(YINFYE),sum(WLYE) from BM_WLDW")
                                          + where,
                                      condition.params};
    measureReport(state, set, PageSize * int(pages.size()), statements, [&](db::Connection &c, db::Dataset &rows) {
        rows.setConnection(&c);
        for (int page : pages) {
            int rowTotal = 0, pageCount = 0;
            if (!PagedSelect(rows, QStringLiteral("BM_WLDW"), QStringLiteral("BM"), rowTotal, pageCount, page, PageSize,
                             condition.text, BalanceListColumns, nullptr, condition.params))
                return Outcome::failure(rows.lastError());
            SetBalanceNetTexts(rows, DebtChoice::TheyOwe);
            if (const Result<BalanceTotals> totals = PartnerBalanceTotals(c, condition); !totals)
                return totals.outcome();
        }
        return Outcome();
    });
}

} // namespace

#define PARTNER_BENCHMARKS(kind)                                                                                              \
    BENCHMARK(BM_PartnerStatement)->Arg(kind)->Iterations(bench::size(5, 1))->UseManualTime()->Unit(benchmark::kMillisecond); \
    BENCHMARK(BM_BalanceList)->Arg(kind)->Iterations(bench::size(5, 1))->UseManualTime()->Unit(benchmark::kMillisecond)
PARTNER_BENCHMARKS(db::SQLite);
PARTNER_BENCHMARKS(db::PostgreSQL);

int main(int argc, char **argv)
{
    return bench::runReportBenchmarks(argc, argv, History);
}
