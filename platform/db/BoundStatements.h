#pragma once
#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace db {

struct SelectedRows;

// One result row of a bound statement.
class BoundRow {
public:
    virtual ~BoundRow() = default;
    virtual QString text(int column) const = 0;
    virtual double number(int column) const = 0;
};
using BoundRowHandler = std::function<void(const BoundRow &)>;

// One row handed to Connection::forEachRow, its values typed as Qt's driver of the kind types them.
class Row {
public:
    virtual ~Row() = default;
    virtual QVariant value(int column) const = 0;
    virtual QVariant value(const QString &name) const = 0; // by column name, letter case ignored
    virtual QSqlRecord record() const = 0;                 // the columns' names and types
};
using RowHandler = std::function<void(const Row &)>;

// Statements prepared once on a connection's own handle and run with values bound by position:
// through sqlite3 on the embedded kind, through libpq on the server kind, where the statement
// stays prepared in the session (Qt's driver would prepare and deallocate around each execution).
// Dates and flags are written as Connection::toStored() makes them.
class BoundStatements {
public:
    explicit BoundStatements(sqlite3 *handle) : m_sqlite(handle) {}
    explicit BoundStatements(pg_conn *handle) : m_pg(handle) {}
    ~BoundStatements();
    BoundStatements(const BoundStatements &) = delete;
    BoundStatements &operator=(const BoundStatements &) = delete;

    struct Result {
        bool ok = false;
        int rowsAffected = 0;
        QVariant firstValue; // first column of the first row returned
        QString error;
        QString errorState; // the server's SQLSTATE of a failure
    };
    // sql has "?" markers, one per value; each row returned goes to row when given.
    Result exec(const QString &sql, const QVariantList &values, const BoundRowHandler &row = {});
    // Reads a select whole, its columns and values typed as Qt's driver of the kind types them, so
    // that either way of reading yields the same rows.
    Result select(const QString &sql, const QVariantList &values, SelectedRows &rows);
    // The same, handing each row to row as it is stepped. row may run other statements, and this
    // one again: a statement still being stepped is never reused nor dropped.
    Result select(const QString &sql, const QVariantList &values, const RowHandler &row);

    // The server kind: no command of another client of the connection is still running.
    bool serverIdle() const;

private:
    struct Statement {
        sqlite3_stmt *sqlite = nullptr;
        QByteArray pgName;
    };
    bool prepare(const QString &sql, Statement &statement, QString &error);
    bool use(const QString &sql, QString &error); // makes m_last the statement of sql
    Result sqliteOutcome(sqlite3_stmt *statement, int rc);
    Result execSqlite(sqlite3_stmt *statement, const QVariantList &values, const BoundRowHandler &row);
    Result execPostgres(const QByteArray &name, const QVariantList &values, const BoundRowHandler &row);
    static Result serverOutcome(const pg_result *result);
    pg_result *selectServer(const QString &sql, const QVariantList &values);
    Result selectServer(const QString &sql, const QVariantList &values, SelectedRows &rows);
    Result selectServer(const QString &sql, const QVariantList &values, const RowHandler &row);
    void release(Statement &statement);
    void clear();

    sqlite3 *m_sqlite = nullptr;
    pg_conn *m_pg = nullptr;
    QHash<QString, Statement> m_statements;
    QString m_lastSql; // shares the text of the last statement run
    Statement m_last;
    int m_nextName = 0;
    int m_stepping = 0; // selects handing rows out; the kept statements are not dropped meanwhile
};

} // namespace db
