// The automatic voucher run over 10,000 approved sales deliveries (one settlement line, cost not 0:
// 20,000 vouchers, 60,000 lines) beside the bare work of writing the same voucher rows and PZH marks
// in one transaction on sqlite3 (statements prepared once) or libpq (inserts of 300 rows, one
// prepared update per document), in the same run on a second database of the kind: "bare_ms" is
// the baseline, "ratio" the run over it. PostgreSQL runs when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "bench/Series.h"
#include "accounting/VoucherRun.h"
#include "core/DataModule.h"
#include "core/Dictionary.h"
#include "testing/AccountSet.h"
#include "testing/ShippedRows.h"
#include "testing/TestDb.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

using bench::must;

const int Documents = bench::size(10000, 20);
// The bare rows spell this day out as "2024-03-31" and within their voucher numbers, so the
// literals in bareRows must change with it.
const QDate CompileDate(2024, 3, 31);

// Pads to six digits, so 0 gives S000000 and 9999 gives S009999, and text order equals number
// order. The deliveries and the bare marks both take their IDs from here, which is how the marks
// find their rows.
QString documentId(int i)
{
    return QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'));
}

// 10,000 approved deliveries of 117 (100 + tax 17), 100 paid in cash, cost 60.
void fillDeliveries(db::Connection &connection)
{
    // One transaction around all the inserts avoids a commit per row.
    db::Transaction transaction(connection);
    for (int i = 0; i < Documents; ++i) {
        const db::Params row{{QStringLiteral("id"), documentId(i)}, {QStringLiteral("rq"), QDateTime(CompileDate, QTime(9, 0))}};
        // The amounts have to agree with bareRows: 117 due less 100 paid leaves the 17 booked to
        // 1122C01, 100 net and 17 tax are the two credits, and the cost of 60 makes the second
        // voucher.
        must(connection,
             QStringLiteral("insert into XSD_ZB (ID,RQ,ZY,BMBM,BMMC,DWBM,DWMC,SH,YJS,XJS,TJE,ZJE,ZSE,ZCB) "
                            "values (:id,:rq,'销售出库单','01','门店','C01','张三','T',117,100,0,100,17,60)"),
             row);
        must(connection,
             QStringLiteral("insert into XSD_JS (ID,XH,KM1BM,KMBM,KMQC,JSJE) values (:id,1,'1001','1001','库存现金',100)"), row);
    }
    if (!transaction.commit())
        qFatal("deliveries: %s", qPrintable(connection.lastError()));
}

// Puts a database back to its state before a run. The PZH reset matters as much as the deletes,
// since the bare update touches only rows where PZH is null.
void clearVouchers(db::Connection &connection)
{
    must(connection, QStringLiteral("delete from JZPZ_MX"));
    must(connection, QStringLiteral("delete from JZPZ_ZB"));
    must(connection, QStringLiteral("update XSD_ZB set PZH=null"));
}

// The rows the run writes, as plain text, for the baselines.
struct BareRows {
    // Cells stand in the column order of the insert or update that uses them; an empty string
    // means null to both writers.
    std::vector<std::vector<std::string>> headers, lines, marks; // marks: PZH, ID
};

// Each document gives two vouchers, six lines and one mark, so 10,000 documents make 20,000
// headers and 60,000 lines.
BareRows bareRows()
{
    BareRows rows;
    for (int i = 0; i < Documents; ++i) {
        char serial[8];
        // Serials start at 1 and take five digits: document 0 gets number 240331000900001, and its
        // vouchers add "-1" and "-2" to form their IDs.
        std::snprintf(serial, sizeof serial, "%05d", i + 1);
        const std::string number = std::string("2403310009") + serial, id = documentId(i).toStdString();
        const auto header = [&](const std::string &suffix) {
            rows.headers.push_back({number + suffix, "2024-03-31 00:00:00", "记帐", number, "1", "XSD", id, "销售出库单", "管理员", "T", "管理员"});
        };
        // The code is written twice, as KM1BM and as KMBM, with KM2BM and KM3BM left empty between
        // them.
        const auto line = [&](const std::string &voucher, const char *xh, const char *code, const char *name, const char *debit,
                              const char *credit, const char *partner) {
            rows.lines.push_back({voucher, xh, "销售出库单", code, "", "", code, name, debit, credit, partner, "01"});
        };
        // The sales voucher balances at 117: debits of 17 and 100 against credits of 100 and 17.
        header("-1");
        line(number + "-1", "1", "1122C01", "应收账款 - 张三(C01)", "17", "", "C01");
        line(number + "-1", "2", "1001", "库存现金", "100", "", "");
        line(number + "-1", "3", "500101", "主营业务收入 - 商品销售收入", "", "100", "");
        line(number + "-1", "4", "22210105", "应交税金 - 增值税 - 销项税额", "", "17", "");
        // The cost voucher balances at 60 on each side.
        header("-2");
        line(number + "-2", "1", "5401", "主营业务成本", "60", "", "");
        line(number + "-2", "2", "140501", "库存商品 - 门店(01)", "", "60", "");
        // One mark is enough for both vouchers, because they share the number.
        rows.marks.push_back({number, id});
    }
    return rows;
}

// The column lists fix the order of cells in bareRows and the counts 11 and 12 passed to
// placeholders; a new column has to be added in all three places.
const char *const HeaderInsert = "insert into JZPZ_ZB (ID,RQ,PZZ,PZH,FJS,DJLX,DJID,DJMC,ZDR,SH,SHR) values ";
const char *const LineInsert = "insert into JZPZ_MX (ID,XH,ZY,KM1BM,KM2BM,KM3BM,KMBM,KMQC,JFJE,DFJE,DWBM,BMBM) values ";
// Used by libpq only; the sqlite3 writer has the same update with ?1 and ?2.
const char *const MarkUpdate = "update XSD_ZB set PZH=$1 where ID=$2 and PZH is null and SH='T'";

// Builds the value groups of an insert. Dollar numbers run on across rows, as each cell is its own
// parameter: 2 columns and 2 rows give ($1,$2),($3,$4), or (?,?),(?,?) without "dollar".
std::string placeholders(size_t columns, size_t count, bool dollar)
{
    std::string text;
    size_t n = 1;
    for (size_t row = 0; row < count; ++row) {
        text += row ? ",(" : "(";
        for (size_t c = 0; c < columns; ++c) {
            text += c ? "," : "";
            text += dollar ? "$" + std::to_string(n++) : "?";
        }
        text += ")";
    }
    return text;
}

// sqlite3: one prepared statement per table, a row per step, one transaction.
bool bareSqlite(const std::string &path, const BareRows &rows)
{
    // Opening and closing the file happen inside the measured call, so they count towards the bare
    // time.
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Runs one statement over a table of rows. After a failed step no further row is stepped, and
    // the statement is still finalized, which sqlite3_close needs in order to succeed.
    const auto run = [&](const std::string &sql, const std::vector<std::vector<std::string>> &table) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return false;
        bool done = true;
        for (const auto &row : table) {
            // sqlite3 numbers parameters from 1. SQLITE_STATIC saves a copy and is allowed because
            // the rows outlive the statement. Nulls are bound explicitly because a reset keeps the
            // old bindings, and an empty cell would otherwise repeat the value of the row before.
            for (size_t c = 0; c < row.size(); ++c)
                if (row[c].empty())
                    sqlite3_bind_null(statement, int(c) + 1);
                else
                    sqlite3_bind_text(statement, int(c) + 1, row[c].c_str(), int(row[c].size()), SQLITE_STATIC);
            done = done && sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        return done;
    };
    // The chain stops at the first failure and so never reaches COMMIT; closing the connection
    // then rolls the open transaction back.
    ok = ok && run(HeaderInsert + placeholders(11, 1, false), rows.headers) && run(LineInsert + placeholders(12, 1, false), rows.lines)
      && run("update XSD_ZB set PZH=?1 where ID=?2 and PZH is null and SH='T'", rows.marks)
      && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// libpq: the inserts 300 rows a statement, the marks through one prepared update, one transaction.
bool barePostgres(PGconn *conn, const BareRows &rows)
{
    const auto command = [&](const char *sql) {
        PGresult *result = PQexec(conn, sql);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    };
    // Sends a table in slices. 300 rows of 12 columns are 3,600 parameters, well under the
    // protocol's limit of 65,535.
    const auto insert = [&](const char *head, size_t columns, const std::vector<std::vector<std::string>> &table) {
        for (size_t start = 0; start < table.size(); start += 300) {
            // The last slice may be shorter: 20,000 headers make 66 full statements and one of 200
            // rows.
            const size_t count = std::min<size_t>(300, table.size() - start);
            // Holds pointers into the table's own strings, row after row, matching the running
            // numbers from placeholders; a null pointer is sent as SQL null.
            std::vector<const char *> values;
            for (size_t i = start; i < start + count; ++i)
                for (const std::string &cell : table[i])
                    values.push_back(cell.empty() ? nullptr : cell.c_str());
            const std::string sql = head + placeholders(columns, count, true);
            PGresult *result = PQexecParams(conn, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
            const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
            if (!ok)
                return false;
        }
        return true;
    };
    if (!command("BEGIN") || !insert(HeaderInsert, 11, rows.headers) || !insert(LineInsert, 12, rows.lines))
        return false;
    // The empty name is the unnamed statement, which may be prepared again in each iteration
    // without a clash. The next PQexec or PQexecParams discards it, so none may come between here
    // and the end of the loop.
    PGresult *prepared = PQprepare(conn, "", MarkUpdate, 2, nullptr);
    const bool ready = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    PQclear(prepared);
    if (!ready)
        return false;
    for (const auto &mark : rows.marks) {
        const char *values[] = {mark[0].c_str(), mark[1].c_str()};
        PGresult *result = PQexecPrepared(conn, "", 2, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!ok)
            return false;
    }
    return command("COMMIT");
}

// Sets up both databases once, then in each iteration clears them, times the run and times the
// bare writer straight after it.
void BM_VoucherRun(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (kind == db::PostgreSQL && !testing::postgresAvailable()) {
        state.SkipWithError("KV_TEST_PG not set");
        return;
    }
    testing::AccountSet ours(kind);
    testing::LoadShippedRows(ours, QStringLiteral("GG_KM"));
    fillDeliveries(ours.connection());
    // Looked up before the loop, so the lookup is not part of the measured run.
    const VoucherAccountCodes codes = LookUpVoucherAccountCodes();
    // The baseline's database: the same tables.
    testing::TempDatabase theirsDatabase(kind);
    std::unique_ptr<db::Connection> baseline = theirsDatabase.connect();
    // Creating the tables from the shipped dictionary gives the baseline its column types without
    // a full account set.
    for (const char *table : {"JZPZ_ZB", "JZPZ_MX", "XSD_ZB", "XSD_JS"})
        must(*baseline, CreateTableSql(*testing::ShippedDictionary().table(QLatin1String(table)), kind));
    fillDeliveries(*baseline);
    const db::ConnectionParams theirs = theirsDatabase.params();
    PGconn *pg = nullptr;
    // The server setting holds host and port separated by a comma: "localhost,5432" becomes
    // host=localhost port=5432.
    if (kind == db::PostgreSQL)
        pg = PQconnectdb(qPrintable(QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                        .arg(theirs.server.section(',', 0, 0), theirs.server.section(',', 1, 1), theirs.login,
                                             theirs.database)));
    // Built ahead of the loop so that formatting the text does not weigh on the bare time.
    const BareRows rows = bareRows();
    db::Connection &mine = ours.connection();

    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, bareSeconds = 0;
    for (auto _ : state) {
        // Both sides are cleared before the clock starts.
        clearVouchers(mine);
        clearVouchers(*baseline);
        // Constructing VoucherRun lies inside the measured stretch along with runKind.
        const auto start = Clock::now();
        VoucherRun run(mine, CompileDate, codes);
        const KindRunResult result = run.runKind({QStringLiteral("XSD"), QStringLiteral("销售出库单"), true});
        const auto middle = Clock::now();
        const bool bare = kind == db::SQLite ? bareSqlite(theirs.filePath.toStdString(), rows) : barePostgres(pg, rows);
        const auto end = Clock::now();
        // "vouchered" is compared with the number of documents, not of vouchers, so a run that
        // passed over some deliveries is reported instead of looking fast.
        if (!result.outcome || result.vouchered != Documents)
            state.SkipWithError(qPrintable(QStringLiteral("run failed: ") + result.outcome.message()));
        if (!bare)
            state.SkipWithError("bare run failed");
        const double seconds = std::chrono::duration<double>(middle - start).count();
        oursSeconds += seconds;
        bareSeconds += std::chrono::duration<double>(end - middle).count();
        // The library is given the run's time alone; the bare time appears only in the counters.
        state.SetIterationTime(seconds);
    }
    // Mean bare time per iteration, while the ratio divides the totals: 3 s against 1.5 s over
    // three iterations gives bare_ms 500 and ratio 2.
    state.counters["bare_ms"] = bareSeconds / double(state.iterations()) * 1000;
    state.counters["ratio"] = oursSeconds / bareSeconds;
    if (pg)
        PQfinish(pg);
}

} // namespace

// Each Arg reaches the function as state.range(0). UseManualTime is what makes the library use
// SetIterationTime instead of its own clock, which would count the clearing and the bare run too.
BENCHMARK(BM_VoucherRun)->Arg(db::SQLite)->Arg(db::PostgreSQL)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Qt reads this when the application object is constructed, so it must be set before; no
    // display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The operator is set before any benchmark runs, with the name that the bare headers carry.
    CurrentOperatorCode = QStringLiteral("000");
    CurrentOperatorName = QStringLiteral("管理员");
    return bench::run(argc, argv);
}
