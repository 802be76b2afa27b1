#pragma once
// The bare-API side of a benchmark for the account set's kind: the sqlite3 class opened on the
// file, or the libpq class on the server's database, each given the further arguments; and a libpq
// command whose result is dropped.
#include "bench/bare_kind.h"

#include <libpq-fe.h>
#include <memory>

template <typename Sqlite, typename Postgres>
struct BareOfKind {
    std::unique_ptr<Sqlite> sqlite;
    std::unique_ptr<Postgres> postgres;

    template <typename... Args>
    explicit BareOfKind(const db::ConnectionParams &params, const Args &...args)
    {
        if (params.kind == db::SQLite)
            sqlite = std::make_unique<Sqlite>(params.filePath.toStdString(), args...);
        else
            postgres = std::make_unique<Postgres>(BareConninfo(params), args...);
    }
};

// True when the command ran.
inline bool BareCommand(PGconn *connection, const char *sql)
{
    PGresult *result = PQexec(connection, sql);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
}
