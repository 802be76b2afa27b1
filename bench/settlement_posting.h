/*
 * Runs a stored settlement document and a hand-written program through the same alternating
 * approvals and reversals. run() prepares the application and operator, then registers each body
 * per database kind; a body builds its data, gets a BareStatements from OpenBare and hands both
 * sides to approveAndReverse, which times them through interleaved(). The bare program names
 * statements by index and sees values as text, so one set of steps serves both sqlite3 and libpq.
 * Both sides begin with an approval, so the document and its baseline copy must be unapproved at
 * that point.
 */
#pragma once
// What the settlement posting benchmarks share: the setup statements, the cent rounding and the
// libpq connection of their bare programs, the timing of one saved document approved and (every
// second run) reversed beside the bare program doing the same, and the program's body.
#include "bench/BenchRun.h"
#include "bench/Series.h"
#include "bench/interleaved.h"
#include "core/Settings.h"
#include "settlement/SettlementDocument.h"
#include "testing/TestDb.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace settlement_bench {

using bench::must;

// Removes the binary residue of sums before they are stored or compared: 0.1 + 0.2 is slightly
// above 0.3, becomes 30 after scaling and rounding, and returns as 0.3. Halves round away from
// zero.
inline double cents(double value)
{
    return std::round(value * 100) / 100;
}

// The caller owns the connection and must end it with PQfinish, as PostgresStatements does.
inline PGconn *connectBare(const db::ConnectionParams &params)
{
    // The server setting may carry a port after a comma: "db,5433" gives host db and port 5433,
    // while "db" alone falls back to 5432.
    const QStringList server = params.server.split(QLatin1Char(','));
    PGconn *conn = PQconnectdb(qPrintable(QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                              .arg(server.value(0), server.value(1, QStringLiteral("5432")), params.database,
                                                   params.login, params.password)));
    if (PQstatus(conn) != CONNECTION_OK)
        qFatal("libpq: %s", PQerrorMessage(conn));
    return conn;
}

// A bare program's statements, made from SQL with "?" placeholders (prepared on sqlite3, "$n" on
// libpq, where a locked one reads "for update"); values and rows as text.
struct BareSql {
    const char *sql;
    bool locked;
};
using BareRows = std::vector<std::vector<std::string>>;

class BareStatements {
public:
    // OpenBare returns the object through a pointer to this base, so the destructor must be
    // virtual for the connection to be released.
    virtual ~BareStatements() = default;
    // statement is an index into the list given at construction, and values fill the placeholders
    // from left to right. On success rows holds just this statement's result; null discards it. An
    // update that matches no row still counts as success.
    virtual bool run(int statement, const std::vector<std::string> &values, BareRows *rows) = 0;
    // The header's approval flag is the one the step starts from: "F" to approve, "T" to reverse.
    bool headerAwaits(int statement, const std::string &id, bool approving)
    {
        BareRows rows;
        // The row count is tested before rows[0] is touched, so a missing header gives false.
        return run(statement, {id}, &rows) && rows.size() == 1 && rows[0][0] == (approving ? "F" : "T");
    }
    // The work in one transaction, rolled back when it fails.
    bool inTransaction(const std::function<bool()> &work)
    {
        if (!exec("BEGIN"))
            return false;
        if (!work()) {
            exec("ROLLBACK");
            return false;
        }
        return exec("COMMIT");
    }

protected:
    virtual bool exec(const char *sql) = 0;
};

class SqliteStatements : public BareStatements {
public:
    SqliteStatements(const std::string &path, const std::vector<BareSql> &statements)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            qFatal("sqlite3_open: %s", sqlite3_errmsg(m_db));
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr); // as the project's connection
        // Preparing once here keeps SQL parsing out of the timed runs; m_statements keeps the
        // list's order, on which the indexes rely.
        for (const BareSql &statement : statements) {
            sqlite3_stmt *prepared = nullptr;
            if (sqlite3_prepare_v2(m_db, statement.sql, -1, &prepared, nullptr) != SQLITE_OK)
                qFatal("%s: %s", statement.sql, sqlite3_errmsg(m_db));
            m_statements.push_back(prepared);
        }
    }
    ~SqliteStatements() override
    {
        // Statements go first, because sqlite3_close refuses to close a connection that still has
        // unfinalized ones.
        for (sqlite3_stmt *statement : m_statements)
            sqlite3_finalize(statement);
        sqlite3_close(m_db);
    }
    bool run(int which, const std::vector<std::string> &values, BareRows *rows) override
    {
        sqlite3_stmt *statement = m_statements[which];
        // SQLite numbers parameters from 1, hence i + 1.
        for (int i = 0; i < int(values.size()); ++i)
            sqlite3_bind_text(statement, i + 1, values[i].c_str(), int(values[i].size()), SQLITE_TRANSIENT);
        if (rows)
            rows->clear();
        int step;
        // Stepping goes on to the end even when no rows are wanted, since SQLITE_DONE is what
        // tells a finished statement from a failed one.
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            if (!rows)
                continue;
            std::vector<std::string> row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                row.emplace_back(text ? text : "");
            }
            rows->push_back(std::move(row));
        }
        // The reset comes after failures too, so the statement can be bound again at its next use;
        // the outcome was kept in step beforehand.
        sqlite3_reset(statement);
        return step == SQLITE_DONE;
    }

protected:
    bool exec(const char *sql) override
    {
        // SQLite has no "for update", so the locked mark is unused in this class. BEGIN IMMEDIATE
        // takes the write lock at the start instead, before the header and balances are read, so
        // no other writer can change them before the commit.
        return sqlite3_exec(m_db, std::string(sql) == "BEGIN" ? "BEGIN IMMEDIATE" : sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_statements;
};

class PostgresStatements : public BareStatements {
public:
    PostgresStatements(const db::ConnectionParams &params, const std::vector<BareSql> &statements) : m_conn(connectBare(params))
    {
        for (const BareSql &statement : statements) {
            std::string text;
            int parameter = 0;
            // "set EJS=?, WJS=? where ID=?" becomes "set EJS=$1, WJS=$2 where ID=$3". Each
            // question mark is replaced, even inside a quoted literal, so the SQL may use it for
            // placeholders only.
            for (const char *c = statement.sql; *c; ++c)
                text += *c == '?' ? "$" + std::to_string(++parameter) : std::string(1, *c);
            m_sql.push_back(text + (statement.locked ? " for update" : ""));
        }
    }
    ~PostgresStatements() override { PQfinish(m_conn); }
    bool run(int which, const std::vector<std::string> &values, BareRows *rows) override
    {
        std::vector<const char *> pointers;
        for (const std::string &value : values)
            pointers.push_back(value.c_str());
        // Without parameter types the server infers them from the statement, which lets numbers
        // and dates be passed as text; the final 0 asks for text results. The pointers refer to
        // values, which outlives the call.
        PGresult *result = PQexecParams(m_conn, m_sql[which].c_str(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        // Selects report the first status and updates the second.
        const bool ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
        if (ok && rows) {
            rows->clear();
            for (int row = 0; row < PQntuples(result); ++row) {
                std::vector<std::string> fields;
                // The text is copied because PQclear frees the result's memory. A NULL arrives as
                // an empty string, as in SqliteStatements.
                for (int column = 0; column < PQnfields(result); ++column)
                    fields.emplace_back(PQgetvalue(result, row, column));
                rows->push_back(std::move(fields));
            }
        }
        PQclear(result);
        return ok;
    }

protected:
    bool exec(const char *sql) override
    {
        PGresult *result = PQexec(m_conn, sql);
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    }

private:
    PGconn *m_conn = nullptr;
    std::vector<std::string> m_sql;
};

// The statements on the baseline database of the kind.
inline std::unique_ptr<BareStatements> OpenBare(int kind, const testing::TempDatabase &database, const std::vector<BareSql> &statements)
{
    if (kind == db::SQLite)
        return std::make_unique<SqliteStatements>(database.params().filePath.toStdString(), statements);
    return std::make_unique<PostgresStatements>(database.params(), statements);
}

// The document approved and reversed in turn with the kind's effects, beside bare(approving) on
// the baseline; lines is what "us_per_line" divides by.
template <typename Bare>
void approveAndReverse(benchmark::State &state, int lines, SettlementDocument &document,
                       const std::function<bool(bool approving)> &effects, Bare bare)
{
    // Each side has its own flag, and std::exchange returns the old value while flipping it, so
    // both go true, false, true. The flag flips even if the step fails.
    bool approving = true, bareApproving = true;
    const auto ours = [&] {
        const Outcome posted = document.post(std::exchange(approving, !approving), effects);
        // interleaved() gets just a bool and reports a fixed text, so the actual reason is logged
        // here.
        if (!posted)
            qWarning("%s", qPrintable(posted.message()));
        return bool(posted);
    };
    const auto baseline = [&] { return bare(std::exchange(bareApproving, !bareApproving)); };
    // The preparation is empty because each step leaves the state that the next one, in the other
    // direction, starts from.
    interleaved(state, lines, [] {}, ours, baseline);
}

// The program: each benchmark at the sizes (only the smallest in the suite) on SQLite, and on
// PostgreSQL when KV_TEST_PG names a server.
using Body = void (*)(benchmark::State &, int);
inline int run(int argc, char **argv, std::initializer_list<std::pair<const char *, Body>> benchmarks, std::initializer_list<int> sizes)
{
    // Must be set before the application object is built, which is when Qt picks its platform
    // plugin; it lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    CurrentOperatorCode = QStringLiteral("000");
    CurrentOperatorName = QStringLiteral("管理员");
    for (auto [kindName, kind] : {std::pair{"sqlite", int(db::SQLite)}, std::pair{"postgresql", int(db::PostgreSQL)}}) {
        if (kind == db::PostgreSQL && !testing::postgresAvailable())
            continue;
        // The kind is bound as the body's second argument and appended to the name, as in
        // "BM_ApproveWriteOff/sqlite". UseManualTime makes the library report the time
        // interleaved() sets, which leaves out the baseline's share of each iteration.
        for (auto [name, body] : benchmarks)
            bench::sizes(benchmark::RegisterBenchmark((std::string(name) + "/" + kindName).c_str(), body, kind)
                             ->UseManualTime()
                             ->Unit(benchmark::kMillisecond),
                         sizes);
    }
    return bench::run(argc, argv);
}

inline int run(int argc, char **argv, const char *name, Body body, std::initializer_list<int> sizes)
{
    // The inner braces make a list of one pair, which selects the overload above.
    return run(argc, argv, {{name, body}}, sizes);
}

} // namespace settlement_bench
