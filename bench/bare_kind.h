#pragma once
// The bare stock posting (bench/bare_posting) of the database kind that the connection parameters
// name: sqlite3 on the file, or libpq on the server's database.
#include "bench/bare_posting.h"
#include "platform/db/Connection.h"

#include <QStringList>
#include <memory>
#include <string>

// The libpq connection string of the server kind's connection parameters.
inline std::string BareConninfo(const db::ConnectionParams &params)
{
    const QStringList server = params.server.split(QLatin1Char(','));
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
        .arg(server.value(0), server.value(1, QStringLiteral("5432")), params.database, params.login, params.password)
        .toStdString();
}

struct BarePostingForKind {
    std::unique_ptr<bare::SqlitePosting> sqlite;
    std::unique_ptr<bare::PostgresPosting> postgres;

    explicit BarePostingForKind(const db::ConnectionParams &params)
    {
        if (params.kind == db::SQLite) {
            sqlite = std::make_unique<bare::SqlitePosting>(params.filePath.toStdString());
            return;
        }
        postgres = std::make_unique<bare::PostgresPosting>(BareConninfo(params));
    }
    bool post(const std::vector<bare::Line> &lines, bool header, double amount)
    {
        return sqlite ? sqlite->post(lines, header, amount) : postgres->post(lines, header, amount);
    }
};
