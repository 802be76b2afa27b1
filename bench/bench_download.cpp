// A store's download of the goods (BM_SP) and their extra barcodes (SP_YPDM), 600,000 rows each,
// from a head office on the server kind into a store of either kind (DownloadFromHeadOffice: each
// table deleted and refilled in one store transaction, the search indexes of the goods kept
// right), beside the bare work in the same run: libpq reading each table whole and sqlite3 (one
// prepared insert) or libpq (inserts of 300 rows) writing it into a second store database of the
// kind in one transaction, without search indexes. "bare_ms" is the baseline, "ratio" ours over
// it, "us_per_line" per row of the two tables. Needs a server (KV_TEST_PG).
#include "bench/BenchRun.h"
#include "bench/interleaved.h"
#include "core/Dictionary.h"
#include "core/SearchIndex.h"
#include "posapp/HeadOfficeDownload.h"
#include "testing/AccountSet.h"
#include "testing/TestDb.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

const int Rows = bench::size(600000, 1000);
// Names both what the download requests and what the baseline copies, so the two sides move the
// same tables.
const QStringList Tables{QStringLiteral("BM_SP"), QStringLiteral("SP_YPDM")};

// Serves the head office and the baseline's store alike. The DDL comes from the shipped dictionary
// in the dialect of the connection, and a failure ends the program, since no figure would mean
// anything without the tables.
void createTables(db::Connection &connection)
{
    for (const QString &table : Tables + QStringList{QStringLiteral("GG_TB_ZB"), QStringLiteral("GG_TB_MX")})
        if (!connection.exec(CreateTableSql(*testing::ShippedDictionary().table(table), connection.kind())))
            qFatal("%s: %s", qPrintable(table), qPrintable(connection.lastError()));
}

// The head office's goods as a shop keeps them, and a second barcode for each.
void fillHeadOffice(db::Connection &head)
{
    createTables(head);
    // One parameter set for both inserts: item g gets the same goods code in each, so every extra
    // barcode belongs to an existing item. For g = 1 that is G0000001, with barcodes 6900000000001
    // and 6800000000001; the different prefixes keep the two series from colliding.
    const db::Params rows{{QStringLiteral("n"), Rows}};
    // The chain stops at the first failure. The vacuum comes last, when the rows are there to be
    // analyzed, and PostgreSQL refuses it inside a transaction block, so these statements are not
    // wrapped in one.
    if (!head.exec(QStringLiteral("insert into BM_SP (BM, TM, MC, JP, LB, JLDW, MJSL, RT, JJ, PFJ, LSJ, HYJ, SX01, QY_FLAG, JF_FLAG, DZ_FLAG) "
                                  "select 'G' || lpad(g::text, 7, '0'), '69' || lpad(g::text, 11, '0'), '商品名称' || g, 'SPMC' || g, '0101', "
                                  "'个', 24, 13, 1.8 + g % 100, 2.2 + g % 100, 3 + g % 100, 2.8 + g % 100, '红色', 'T', 'T', 'T' "
                                  "from generate_series(1, :n) g"),
                   rows)
        || !head.exec(QStringLiteral("insert into SP_YPDM (SPTM, SPBM, MAIN) select '68' || lpad(g::text, 11, '0'), "
                                     "'G' || lpad(g::text, 7, '0'), 'F' from generate_series(1, :n) g"),
                      rows)
        || !head.exec(QStringLiteral("vacuum analyze")))
        qFatal("head office: %s", qPrintable(head.lastError()));
}

// The server is written as host, comma, port, and is split at the comma. The values go in
// unquoted, so none of them may be empty or contain a space.
std::string connectionString(const db::ConnectionParams &params)
{
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
        .arg(params.server.section(',', 0, 0), params.server.section(',', 1, 1), params.login, params.database)
        .toStdString();
}

// Meant for statements that return no rows, such as BEGIN or delete; a select would end in
// PGRES_TUPLES_OK and count as failed.
bool command(PGconn *conn, const char *sql)
{
    PGresult *result = PQexec(conn, sql);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
}

// "insert into T (columns) values " and rows of markers ("?" or "$n").
std::string insertSql(const std::string &table, const PGresult *rows, int count, bool dollar)
{
    // Column names come from the result itself, so the insert has the columns in the order in
    // which the values are read.
    const int columns = PQnfields(rows);
    std::string sql = "insert into " + table + " (";
    for (int c = 0; c < columns; ++c)
        sql += std::string(c ? "," : "") + PQfname(rows, c);
    sql += ") values ";
    // n runs on across the rows, because "$n" numbers the parameters of the whole statement: two
    // rows of two columns give "($1,$2),($3,$4)".
    for (int r = 0, n = 1; r < count; ++r) {
        sql += r ? ",(" : "(";
        for (int c = 0; c < columns; ++c, ++n)
            sql += std::string(c ? "," : "") + (dollar ? "$" + std::to_string(n) : "?");
        sql += ")";
    }
    return sql;
}

bool bareSqliteTable(sqlite3 *db, const std::string &table, const PGresult *rows)
{
    sqlite3_stmt *statement = nullptr;
    // If the delete fails nothing is prepared and statement stays null; the loop is then skipped,
    // and finalizing null does nothing.
    bool ok = sqlite3_exec(db, ("delete from " + table).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, insertSql(table, rows, 1, false).c_str(), -1, &statement, nullptr) == SQLITE_OK;
    const int columns = PQnfields(rows);
    for (int r = 0; ok && r < PQntuples(rows); ++r) {
        for (int c = 0; c < columns; ++c) {
            // Null is bound as null, because PQgetvalue gives an empty string for it. The other
            // values are not copied: they belong to rows, which the caller clears only after this
            // function returns.
            if (PQgetisnull(rows, r, c))
                sqlite3_bind_null(statement, c + 1);
            else
                sqlite3_bind_text(statement, c + 1, PQgetvalue(rows, r, c), PQgetlength(rows, r, c), SQLITE_STATIC);
        }
        ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
    }
    // Finalized here, so that no statement is left on the connection when the caller commits and
    // later closes it.
    sqlite3_finalize(statement);
    return ok;
}

bool barePostgresTable(PGconn *store, const std::string &table, const PGresult *rows)
{
    if (!command(store, ("delete from " + table).c_str()))
        return false;
    const int columns = PQnfields(rows), total = PQntuples(rows);
    // The protocol allows 65535 parameters in a statement, so batches of 300 rows fit tables of up
    // to 218 columns. With 1000 rows the batches are 300, 300, 300 and 100.
    for (int start = 0; start < total; start += 300) {
        const int count = std::min(300, total - start);
        // Filled row by row, column by column, in the order insertSql numbers its markers. A null
        // pointer stands for SQL null.
        std::vector<const char *> values;
        for (int r = start; r < start + count; ++r)
            for (int c = 0; c < columns; ++c)
                values.push_back(PQgetisnull(rows, r, c) ? nullptr : PQgetvalue(rows, r, c));
        PGresult *result = PQexecParams(store, insertSql(table, rows, count, true).c_str(), int(values.size()), nullptr, values.data(),
                                        nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!ok)
            return false;
    }
    return true;
}

// Each table read whole from the head office, then written in the store's one transaction.
bool bare(PGconn *head, sqlite3 *sqliteStore, PGconn *pgStore)
{
    // The choice of interface hangs on sqliteStore alone: when it is null, pgStore must be
    // connected.
    const bool begun = sqliteStore ? sqlite3_exec(sqliteStore, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
                                   : command(pgStore, "BEGIN");
    bool ok = begun;
    for (const QString &table : Tables) {
        if (!ok)
            break;
        PGresult *rows = PQexec(head, ("select * from " + table).toUtf8().constData());
        ok = PQresultStatus(rows) == PGRES_TUPLES_OK
            && (sqliteStore ? bareSqliteTable(sqliteStore, table.toStdString(), rows) : barePostgresTable(pgStore, table.toStdString(), rows));
        PQclear(rows);
    }
    // COMMIT is sent only when both tables have been written, so a partial copy is not committed.
    return ok && (sqliteStore ? sqlite3_exec(sqliteStore, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK : command(pgStore, "COMMIT"));
}

void BM_DownloadGoods(benchmark::State &state)
{
    const int kind = int(state.range(0));
    // The head office is PostgreSQL whichever kind the store is, so the SQLite run needs the
    // server as well.
    if (!testing::postgresAvailable()) {
        state.SkipWithError(bench::NoServer);
        return;
    }
    // Declared before its connection, so the connection is destroyed first and the database after
    // it.
    testing::TempDatabase headDatabase(db::PostgreSQL);
    std::unique_ptr<db::Connection> head = headDatabase.connect();
    fillHeadOffice(*head);

    testing::AccountSet store(kind);
    for (const QString &table : Tables)
        if (!store.connection().exec(QStringLiteral("insert into GG_TB_ZB (ID, TableName, DisplayName, IsType) values (:id, :t, :t, '1')"),
                                     {{QStringLiteral("id"), testing::ShippedDictionary().table(table)->id}, {QStringLiteral("t"), table}}))
            qFatal("store: %s", qPrintable(store.connection().lastError()));
    // Made before the timing starts, so that the measured download has the indexes to keep up with
    // while building them is not counted.
    if (const Outcome indexed = CreateSearchIndexes(store.connection()); !indexed)
        qFatal("store: %s", qPrintable(indexed.message()));
    DownloadRequest request;
    request.promotions = false;
    for (const QString &table : Tables)
        request.tables.append({table, table});

    testing::TempDatabase bareDatabase(kind);
    // The temporary connection closes at the end of this statement, before the baseline opens its
    // own.
    createTables(*bareDatabase.connect());
    PGconn *bareHead = PQconnectdb(connectionString(headDatabase.params()).c_str());
    // Exactly one of the two store handles is set, according to kind; bare() and the closing code
    // below rely on the other staying null.
    sqlite3 *sqliteStore = nullptr;
    PGconn *pgStore = nullptr;
    if (kind == db::SQLite)
        sqlite3_open(bareDatabase.params().filePath.toUtf8().constData(), &sqliteStore);
    else
        pgStore = PQconnectdb(connectionString(bareDatabase.params()).c_str());
    interleaved(
        state, 2 * Rows, [] {},
        [&] {
            const DownloadRun run = DownloadFromHeadOffice(store.connection(), *head, request);
            if (!run.ok())
                qWarning("%s", qPrintable(run.failure));
            // Success alone is not enough: the run must also have left exactly four entries in its
            // memo.
            return run.ok() && run.memo.size() == 4;
        },
        [&] { return bare(bareHead, sqliteStore, pgStore); });
    // The bare connections are closed before the function ends, because the temporary databases go
    // away with it.
    PQfinish(bareHead);
    if (sqliteStore)
        sqlite3_close(sqliteStore);
    if (pgStore)
        PQfinish(pgStore);
}

} // namespace

BENCHMARK(BM_DownloadGoods)->Arg(db::SQLite)->Arg(db::PostgreSQL)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Has to be set before the application object is made, since that is when Qt loads its
    // platform plugin; no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return bench::run(argc, argv);
}
