#pragma once
// A select prepared once on the bare API (sqlite3 or libpq) and run with its parameters as text,
// every column of every row read: the baseline of the benchmarks that time a query.
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

// The project's statement with named parameters and their values in the order of names.
struct BareSelect {
    QString sql;
    QStringList names;
    std::vector<std::string> values;

    // The statement with the interface's numbered marker ('?' or '$') in place of each name.
    std::string numbered(QChar marker) const
    {
        QString text = sql;
        for (int i = 0; i < names.size(); ++i)
            text.replace(u':' + names[i], marker + QString::number(i + 1));
        return text.toStdString();
    }
};

class BareSqliteSelect {
public:
    BareSqliteSelect(const std::string &path, const BareSelect &select) : m_values(select.values)
    {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_prepare_v2(m_db, select.numbered(u'?').c_str(), -1, &m_statement, nullptr);
    }
    ~BareSqliteSelect()
    {
        sqlite3_finalize(m_statement);
        sqlite3_close(m_db);
    }
    // The rows read.
    int run()
    {
        for (size_t i = 0; i < m_values.size(); ++i)
            sqlite3_bind_text(m_statement, int(i) + 1, m_values[i].c_str(), -1, SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(m_statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(m_statement); ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(m_statement, column));
            ++rows;
        }
        sqlite3_reset(m_statement);
        return rows;
    }

private:
    std::vector<std::string> m_values;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
};

class BarePostgresSelect {
public:
    BarePostgresSelect(const std::string &conninfo, const BareSelect &select)
        : m_values(select.values), m_conn(PQconnectdb(conninfo.c_str()))
    {
        PQclear(PQprepare(m_conn, "select", select.numbered(u'$').c_str(), int(m_values.size()), nullptr));
    }
    ~BarePostgresSelect() { PQfinish(m_conn); }
    // The rows read, -1 when the select failed.
    int run()
    {
        std::vector<const char *> values;
        for (const std::string &value : m_values)
            values.push_back(value.c_str());
        PGresult *result = PQexecPrepared(m_conn, "select", int(values.size()), values.data(), nullptr, nullptr, 0);
        const int rows = PQresultStatus(result) == PGRES_TUPLES_OK ? PQntuples(result) : -1;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < PQnfields(result); ++column)
                benchmark::DoNotOptimize(PQgetvalue(result, row, column));
        PQclear(result);
        return rows;
    }

private:
    std::vector<std::string> m_values;
    PGconn *m_conn;
};
