// 考勤汇总 of one month among three years of attendance records (500 employees, two records a day:
// about 1,100,000 rows) beside the same grouped select read whole on the bare sqlite3 or libpq API,
// in the same run (bench/interleaved.h). The key's leading RQ serves the range. SQLite always;
// PostgreSQL when KV_TEST_PG names a server.
#include "assets_hr/Attendance.h"
#include "bench/BenchRun.h"
#include "bench/bare_of_kind.h"
#include "bench/interleaved.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>

namespace {

const int Employees = bench::size(500, 5);
// At full size this gives 1,095 days x 500 employees x 2 records = 1,095,000 rows.
const int Days = bench::size(3 * 365, 40);
const QDate FirstDay(2023, 1, 1);
// The month is the last 30 days, both ends included: offsets 1065 to 1094 of 1,095 days. Days must
// be at least 30, or the range would start before the first record.
const QDate MonthFrom = FirstDay.addDays(Days - 30), MonthTo = FirstDay.addDays(Days - 1);

// The grouped select of the summary with the month's dates as literals.
std::string bareSql(const char *from, const char *to)
{
    // Each status adds one column after the four group columns, so the readers below count on 4 +
    // 6 = 10 columns. A case without else yields null, so a status that never occurs sums to null,
    // not 0.
    std::string counts;
    const char *statuses[][2] = {{"ZCCS", "正常"}, {"CDCS", "迟到"}, {"ZTCS", "早退"}, {"JBCS", "加班"}, {"KGCS", "旷工"}, {"QJCS", "请假"}};
    for (const auto &status : statuses)
        counts += std::string(",sum(case when QDZT='") + status[1] + "' then 1.00 end) as " + status[0];
    // Between includes both ends. SQLite compares these dates as text, so the bounds need the same
    // ' 00:00:00' tail as the filled rows.
    return "select BMBM,BMMC,YGBM,YGMC" + counts + " from KQ_JL where RQ between '" + from + "' and '" + to
        + "' group by BMBM,BMMC,YGBM,YGMC order by BMBM,YGBM";
}

// Every employee's 上班 and 下班 record of every day, the statuses in turn.
QString fillSql(bool sqlite)
{
    // Both forms count from 0 to the given limit inclusive, hence the limits Days - 1 and
    // Employees - 1 below.
    const QString days = sqlite ? QStringLiteral("with recursive d(n) as (select 0 union all select n+1 from d where n<%1), "
                                                 "e(n) as (select 0 union all select n+1 from e where n<%2), t(x) as (select '上班' union all select '下班') ")
                                : QStringLiteral("with d(n) as (select generate_series(0,%1)), e(n) as (select generate_series(0,%2)), "
                                                 "t(x) as (select '上班' union all select '下班') ");
    const QString day = sqlite ? QStringLiteral("date('2023-01-01','+'||d.n||' days')||' 00:00:00'")
                               : QStringLiteral("date '2023-01-01' + d.n");
    const QString code = sqlite ? QStringLiteral("cast(1000+e.n as text)") : QStringLiteral("cast(1000+e.n as varchar)");
    // The status depends on day plus employee, so both records of a day share it, and in 30 days
    // each employee has every status on 5 days, a count of 10. The %6 is SQL's modulus but also
    // looks like a QString marker: the two arguments fill the lowest markers, %1 and %2, and a
    // third argument would replace it.
    return days.arg(Days - 1).arg(Employees - 1)
        + QStringLiteral("insert into KQ_JL (RQ,YGBM,YGMC,BCBM,QDLX,QDZT,BMBM,BMMC) select %1,%2,'员工','01',t.x,"
                         "case (d.n+e.n)%6 when 0 then '正常' when 1 then '迟到' when 2 then '早退' when 3 then '加班' "
                         "when 4 then '旷工' else '请假' end,'0101','一号门店' from d, e, t")
              .arg(day, code);
}

class SqliteBare {
public:
    explicit SqliteBare(const std::string &path) { sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr); }
    ~SqliteBare() { sqlite3_close(m_db); }
    // The statement is prepared anew in each call, so its preparation is part of the measured
    // time. The group columns are read as text and the counts as doubles.
    bool summarise(const std::string &sql)
    {
        sqlite3_stmt *select = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK)
            return false;
        int rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int c = 0; c < 4; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(select, c));
            for (int c = 4; c < 10; ++c)
                benchmark::DoNotOptimize(sqlite3_column_double(select, c));
            ++rows;
        }
        sqlite3_finalize(select);
        return rows > 0;
    }

private:
    sqlite3 *m_db = nullptr;
};

class PostgresBare {
public:
    explicit PostgresBare(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str())) {}
    ~PostgresBare() { PQfinish(m_conn); }
    // An empty result counts as failure, as on the SQLite side. The result is cleared on failure
    // too, since libpq leaves that to the caller.
    bool summarise(const std::string &sql)
    {
        PGresult *result = PQexec(m_conn, sql.c_str());
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0;
        for (int r = 0; ok && r < PQntuples(result); ++r)
            for (int c = 0; c < 10; ++c)
                benchmark::DoNotOptimize(PQgetvalue(result, r, c));
        PQclear(result);
        return ok;
    }

private:
    PGconn *m_conn;
};

void BM_AttendanceSummary(benchmark::State &state, int kind)
{
    testing::AccountSet set(kind);
    // Analyze runs after the fill so that the planner has statistics for the full table.
    if (!set.connection().exec(fillSql(kind == db::SQLite)) || !set.connection().exec(QStringLiteral("analyze"))) {
        state.SkipWithError("records not made");
        return;
    }
    const std::string from = MonthFrom.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toStdString();
    const std::string to = MonthTo.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toStdString();
    const std::string sql = bareSql(from.c_str(), to.c_str());
    const BareOfKind<SqliteBare, PostgresBare> bare(set.database().params());
    db::Dataset summary(&set.connection());
    // The query gets the same two dates that stand as literals in the bare select.
    AttendanceQuery query;
    query.from = MonthFrom;
    query.to = MonthTo;
    // Names and department are the same in all of an employee's records, so the grouping must give
    // exactly one row per employee.
    interleaved(
        state, Employees, [] {},
        [&] { return OpenAttendanceSummary(summary, query) && summary.recordCount() == Employees; },
        [&] { return bare.sqlite ? bare.sqlite->summarise(sql) : bare.postgres->summarise(sql); });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Manual time makes the library report the time handed to it instead of the whole loop with
    // both programs in it.
    benchmark::RegisterBenchmark("BM_AttendanceSummary/sqlite", BM_AttendanceSummary, int(db::SQLite))
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    if (testing::postgresAvailable())
        benchmark::RegisterBenchmark("BM_AttendanceSummary/postgresql", BM_AttendanceSummary, int(db::PostgreSQL))
            ->UseManualTime()->Unit(benchmark::kMillisecond);
    return bench::run(argc, argv);
}
