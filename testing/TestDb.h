#pragma once
#include "platform/db/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Databases for tests: a temporary SQLite file, or a fresh database on the PostgreSQL server
// that the test command starts (address in KV_TEST_PG as host:port:user).
namespace testing {

bool postgresAvailable();

// Adds the data column "kind" with one row per database kind under test. Use in _data().
void addKindRows();
// For tables of cases on both kinds: calls row(kind, name) once per database kind, with the kind's
// name ("sqlite" or "postgresql") to start the row names with. The caller adds the "kind" column.
void forEachKind(const std::function<void(int kind, const QString &name)> &row);
// In a test that takes the "kind" column: skips the PostgreSQL row when no server was given.
#define KV_FETCH_KIND(var)                                                                  \
    QFETCH(int, var);                                                                       \
    if (var == db::PostgreSQL && !testing::postgresAvailable())                             \
        QSKIP("no PostgreSQL server (KV_TEST_PG not set)")

// A fresh, empty database of the kind, dropped (or deleted) with the object.
class TempDatabase {
public:
    explicit TempDatabase(int kind);
    // A fresh copy of another temporary database, which no connection may hold open.
    explicit TempDatabase(const TempDatabase &original);
    ~TempDatabase();
    TempDatabase &operator=(const TempDatabase &) = delete;

    const db::ConnectionParams &params() const { return m_params; }
    // A new open connection to the database (each call a separate one).
    std::unique_ptr<db::Connection> connect() const;

private:
    db::ConnectionParams m_params;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Connection to the PostgreSQL server's maintenance database, for creating and dropping databases.
db::ConnectionParams postgresServerParams(const QString &database = QStringLiteral("postgres"));

} // namespace testing
