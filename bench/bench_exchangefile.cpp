// A store's business-data file: 100,000 approved sales (XSD_ZB) with 500,000 lines and 100,000
// settlement rows of a month written by ExportBusinessData, beside a bare program doing the same
// work in the same run: reading the three tables' rows of the range with sqlite3 or libpq and
// inserting them into a fresh file with sqlite3 prepared statements in one transaction. "bare_ms"
// is the baseline, "ratio" the export over it, "us_per_line" per row written. PostgreSQL runs
// when KV_TEST_PG names a server.
#include "bench/BenchRun.h"
#include "accountsets/ExchangeFiles.h"
#include "accountsets/TableTransfer.h"
#include "bench/interleaved.h"
#include "core/Dictionary.h"
#include "core/Registry.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

const int Sales = bench::size(100000, 200);
constexpr int LinesPerSale = 5;
// From and To go to the export, while selectOf spells the same month out as text and fill dates
// the sales inside it. A change to one must be made in all three.
const QDate From(2024, 3, 1);
const QDate To(2024, 3, 31);
const QStringList Tables{QStringLiteral("XSD_ZB"), QStringLiteral("XSD_MX"), QStringLiteral("XSD_JS")};

// The rows of each table, made by the database itself: n runs from 1 to count.
void fill(db::Connection &set)
{
    // PostgreSQL needs a typed literal, because a bare string in a select list is taken as text
    // and not as a timestamp.
    const QString stamp = set.isSQLite() ? QStringLiteral("'2024-03-15 10:30:00'") : QStringLiteral("timestamp '2024-03-15 10:30:00'");
    // Only the prefix of a statement; the insert that follows selects from n. The recursion starts
    // at 1 and stops once i reaches count.
    const auto numbers = [](int count) {
        return QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<%1) ").arg(count);
    };
    const QStringList statements{
        numbers(Sales) + QStringLiteral("insert into XSD_ZB (ID, RQ, SH, DWBM, DWMC, BMBM, BMMC, ZJE, YJS, XJS, ZDR, SHR, BZ) "
                                        "select 'XSD' || i, %1, 'T', 'W0001', '客户甲', '0101', '一号门店', 120.5, 120.5, 120.5, "
                                        "'管理员', '管理员', '备注' from n")
                             .arg(stamp),
        numbers(Sales * LinesPerSale)
            + QStringLiteral("insert into XSD_MX (ID, XH, SPBM, SPMC, JLDW, SL, DJ, JE, XSCB, CKBM, CKMC) "
                             "select 'XSD' || ((i-1)/%1+1), (i-1)%%1+1, 'G' || i, '商品名称', '个', 2, 12.05, 24.1, 18.5, '010101', '一号仓库' "
                             "from n")
                  .arg(LinesPerSale),
        numbers(Sales) + QStringLiteral("insert into XSD_JS (ID, XH, BM, MC, LX, JSJE) select 'XSD' || i, 1, '01', '现金', 0, 120.5 from n"),
        QStringLiteral("insert into GG_XTBL (DWMC) values ('测试门店')")};
    // One transaction for all the inserts; committing them singly would only slow the preparation.
    // A failure ends the program.
    db::Transaction transaction(set);
    for (const QString &sql : statements)
        if (!set.exec(sql))
            qFatal("fill: %s", qPrintable(set.lastError()));
    if (!transaction.commit())
        qFatal("fill: %s", qPrintable(set.lastError()));
}

// The selects of the baseline: the approved headers of the range and their rows.
std::string selectOf(const QString &table, bool postgres)
{
    // Both forms include the two ends, so sales of the last day count up to 23:59:59.
    const std::string range = postgres ? "Z.RQ between '2024-03-01 00:00:00' and '2024-03-31 23:59:59'"
                                       : "Z.RQ>='2024-03-01 00:00:00' and Z.RQ<='2024-03-31 23:59:59'";
    // The headers are filtered directly. The other tables have no approval or date tested here, so
    // they are joined to their header by ID, and M.* keeps the header's columns out of the result.
    if (table == QLatin1String("XSD_ZB"))
        return "select * from XSD_ZB Z where Z.SH='T' and " + range;
    return "select M.* from " + table.toStdString() + " M join XSD_ZB Z on Z.ID=M.ID where Z.SH='T' and " + range;
}

// The bare program's target: the three tables made as the export makes them, and the insert of
// one table with a marker per column.
struct BareFile {
    sqlite3 *db = nullptr;
    // A file left by the previous iteration is deleted first, because creating the tables again in
    // it would fail. The transaction begun here also covers the table creation and stays open
    // until close().
    bool open(const std::string &path)
    {
        std::remove(path.c_str());
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            return false;
        bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const QString &table : Tables)
            ok = ok && sqlite3_exec(db, CreateTableSql(*testing::ShippedDictionary().table(table), db::SQLite).toStdString().c_str(),
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
        return ok;
    }
    // No columns are named, so the values must come in the order in which the dictionary creates
    // the table, and columns must equal its column count. Returns null if preparing fails; the
    // caller finalizes the statement.
    sqlite3_stmt *insert(const QString &table, int columns)
    {
        std::string sql = "insert into " + table.toStdString() + " values (";
        for (int c = 0; c < columns; ++c)
            sql += c ? ",?" : "?";
        sqlite3_stmt *statement = nullptr;
        return sqlite3_prepare_v2(db, (sql + ")").c_str(), -1, &statement, nullptr) == SQLITE_OK ? statement : nullptr;
    }
    // Commits everything since open(), so the statements from insert() must be finalized before
    // this call. The result is that of the commit; the handle is closed either way.
    bool close()
    {
        const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }
};

bool bareFromSqlite(const std::string &source, const std::string &target)
{
    BareFile file;
    sqlite3 *from = nullptr;
    // The transaction on the source makes the three selects read one state of the data, so headers
    // and lines fit together even if another connection writes meanwhile.
    bool ok = file.open(target) && sqlite3_open(source.c_str(), &from) == SQLITE_OK
        && sqlite3_exec(from, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    // After a failure the remaining passes still run but do nothing: ok keeps both statements
    // null, and finalizing null has no effect.
    for (const QString &table : Tables) {
        sqlite3_stmt *select = nullptr;
        ok = ok && sqlite3_prepare_v2(from, selectOf(table, false).c_str(), -1, &select, nullptr) == SQLITE_OK;
        const int columns = ok ? sqlite3_column_count(select) : 0;
        sqlite3_stmt *insert = ok ? file.insert(table, columns) : nullptr;
        ok = ok && insert;
        while (ok && sqlite3_step(select) == SQLITE_ROW) {
            // Hands each value over with its SQLite type, so numbers and nulls need no detour
            // through text.
            for (int c = 0; c < columns; ++c)
                sqlite3_bind_value(insert, c + 1, sqlite3_column_value(select, c));
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_finalize(select);
    }
    sqlite3_exec(from, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(from);
    // close() stands on the left so that the target is closed even after a failed copy.
    return file.close() && ok;
}

bool bareFromPostgres(PGconn *from, const std::string &target)
{
    BareFile file;
    bool ok = file.open(target);
    // Repeatable read gives all three selects the snapshot of the first one; at the default level
    // each would see its own.
    PQclear(PQexec(from, "begin transaction isolation level repeatable read, read only"));
    for (const QString &table : Tables) {
        // The whole table is fetched into memory before the first insert. After a failure rows
        // stays null, which PQclear accepts.
        PGresult *rows = ok ? PQexec(from, selectOf(table, true).c_str()) : nullptr;
        ok = ok && PQresultStatus(rows) == PGRES_TUPLES_OK;
        const int columns = ok ? PQnfields(rows) : 0;
        sqlite3_stmt *insert = ok ? file.insert(table, columns) : nullptr;
        ok = ok && insert;
        for (int r = 0; ok && r < PQntuples(rows); ++r) {
            for (int c = 0; c < columns; ++c) {
                // PQgetvalue returns an empty string for null, so null has to be asked for
                // separately. The other values arrive as text and are not copied, since rows
                // outlives each step.
                if (PQgetisnull(rows, r, c))
                    sqlite3_bind_null(insert, c + 1);
                else
                    sqlite3_bind_text(insert, c + 1, PQgetvalue(rows, r, c), PQgetlength(rows, r, c), SQLITE_STATIC);
            }
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        PQclear(rows);
    }
    PQclear(PQexec(from, "commit"));
    return file.close() && ok;
}

void BM_BusinessDataFile(benchmark::State &state)
{
    const int kind = int(state.range(0));
    if (kind == db::PostgreSQL && !testing::postgresAvailable()) {
        state.SkipWithError(bench::NoServer);
        return;
    }
    testing::AccountSet set(kind);
    // The table definitions are stored in the set before the sales are filled in, so the set
    // describes its own tables by the time the export runs.
    if (const Outcome stored = StoreDictionary(set.connection(), testing::ShippedDictionary(), QStringLiteral("GG_TB_ZB"),
                                               QStringLiteral("GG_TB_MX"));
        !stored)
        qFatal("dictionary: %s", qPrintable(stored.message()));
    fill(set.connection());
    // The folder has to exist before either side writes. The baseline's bare.db goes into it as
    // well, next to the export's default location.
    QDir().mkpath(DefaultTransferFolder());
    const QString path = DefaultBusinessDataFile(QStringLiteral("0101"));
    const std::string barePath = QString(DefaultTransferFolder() + QStringLiteral("/bare.db")).toStdString();
    const db::ConnectionParams source = set.connection().params();
    // Connected once, outside the timing. It stays null for SQLite, where the baseline opens the
    // source file anew in each run.
    PGconn *pg = kind == db::PostgreSQL ? PQconnectdb(qPrintable(QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                                                     .arg(source.server.section(',', 0, 0), source.server.section(',', 1, 1),
                                                                          source.login, source.database)))
                                        : nullptr;
    // Each sale yields one header, one settlement row and five lines, so 100,000 sales count as
    // 700,000 rows.
    interleaved(
        state, Sales * (2 + LinesPerSale), [] {},
        [&] {
            const ExchangeExport run = ExportBusinessData(set.connection(), {path, {QStringLiteral("XSD_ZB")}, From, To, false, 1});
            if (!run.ok())
                qWarning("export: %s", qPrintable(run.failure));
            // The first memo entry must report exactly the number of sales made by fill, so an
            // export that skipped some does not pass as a fast one.
            return run.ok() && run.memo.value(0) == QStringLiteral("销售出库单: %1 条").arg(Sales);
        },
        [&] { return kind == db::SQLite ? bareFromSqlite(source.filePath.toStdString(), barePath) : bareFromPostgres(pg, barePath); });
    if (pg)
        PQfinish(pg);
}

} // namespace

// Two iterations are fixed, so the library does not choose a number itself for work of this size.
BENCHMARK(BM_BusinessDataFile)->Arg(db::SQLite)->Arg(db::PostgreSQL)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform when it is built; the
    // benchmark then runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return bench::run(argc, argv);
}
