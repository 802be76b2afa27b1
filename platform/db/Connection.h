#pragma once
#include "platform/db/BoundStatements.h"
#include "platform/db/SqlText.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace db {

// Database kinds: 0 is the embedded file kind, 1 the server kind.
enum Kind { SQLite = 0, PostgreSQL = 1 };

// What a registry row says about where an account database lives.
struct ConnectionParams {
    int kind = SQLite;
    QString filePath;       // SQLite
    QString server;         // PostgreSQL: "host" or "host,port"
    QString database;
    QString login;
    QString password;
    int timeoutSeconds = 15; // below 1 means 15
    bool createIfMissing = false; // SQLite: make the file instead of refusing a missing one
    QString options;        // PostgreSQL: further client options, "keepalives=1;sslmode=require"

    static ConnectionParams sqliteFile(const QString &path);
    int effectiveTimeout() const { return timeoutSeconds < 1 ? 15 : timeoutSeconds; }
};

// Named parameters, written ":name" in SQL text; keys are given without the colon.
using Params = QVariantMap;

// A select read whole: its fields as the driver describes them, then every row's values.
struct SelectedRows {
    QSqlRecord record;
    std::vector<QList<QVariant>> rows;
};

// One database connection with the few dialect differences between the two kinds.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool open(const ConnectionParams &params);
    void close();
    bool isOpen() const;
    Kind kind() const { return Kind(m_params.kind == SQLite ? SQLite : PostgreSQL); }
    bool isSQLite() const { return kind() == SQLite; }
    const ConnectionParams &params() const { return m_params; }
    QSqlDatabase database() const;

    // Runs one statement; false with lastError() on failure.
    bool exec(const QString &sql, const Params &params = {});
    // Runs a statement with "?" markers bound by position to the values; the statement stays prepared
    // for the next call with the same text. With firstValue: receives the first column of the first
    // row returned (a "returning" clause), null when none.
    bool execPositional(const QString &sql, const QVariantList &values, QVariant *firstValue = nullptr);
    // The same, handing every row returned to row (BoundStatements.h declares BoundRow).
    bool execPositional(const QString &sql, const QVariantList &values, const std::function<void(const BoundRow &)> &row);
    // Like exec, for statements whose failure the caller ignores: inside a transaction the
    // failure is confined to a savepoint so the transaction stays usable on PostgreSQL.
    bool tryExec(const QString &sql, const Params &params = {});
    int lastRowsAffected() const { return m_rowsAffected; }
    // First column of the first row; a null QVariant when there is no row or on error.
    QVariant scalar(const QString &sql, const Params &params = {});
    // Prepares and runs a query for the caller to walk; false with lastError() on failure.
    bool run(QSqlQuery &query, const QString &sql, const Params &params = {});
    // Runs a query for the caller to walk at once, as run does; on SQLite the statement stays
    // prepared for the next call with the same text. The query belongs to the connection and serves
    // until the next statement on it; null with lastError() on failure.
    QSqlQuery *runKept(const QString &sql, const Params &params = {});
    // Runs a select and hands each row to `row`. The rows come straight from the kind's own client
    // (sqlite3, on a statement kept for the next call with the same text; libpq, read whole before
    // the first row is handed out), typed as Qt's driver types them, as readAll reads them.
    bool forEachRow(const QString &sql, const Params &params, const RowHandler &row);
    // Runs a select and reads it whole, straight from the kind's own client as forEachRow does,
    // fields and values typed as Qt's driver types them.
    bool readAll(const QString &sql, const Params &params, SelectedRows &result);
    QString lastError() const { return m_lastError; }
    void setLastError(const QString &text) { m_lastError = text; }
    // The last failed statement met a deadlock or a serialization failure (server kind): the
    // transaction was lost to a concurrent one and may be run again whole.
    bool lastFailureRetryable() const;
    // The last failed statement would have stored a key value that another row holds.
    bool lastFailureKeyViolation() const;

    // Transactions nest: the outermost level is a real transaction, inner levels savepoints.
    // On SQLite the outer level takes the write lock at once, so two processes never interleave.
    bool begin();
    bool commit();
    bool rollback();
    int transactionDepth() const { return m_depth; }

    // Dialect helpers: SQL fragments that differ between the kinds.
    QString nowSql() const;                                   // current local date-time
    QString limitSql(const QString &select, int rows) const;  // select ... limit n
    QString yearSql(const QString &expr) const;
    QString monthSql(const QString &expr) const;
    QString daySql(const QString &expr) const;
    QString hourSql(const QString &expr) const;
    QString dayTextSql(const QString &expr) const;            // 'yyyy-mm-dd' text of a date
    QString monthTextSql(const QString &expr) const;          // 'yyyy-mm' text of a date
    QString addDaysSql(const QString &expr, int days) const;
    QString rightSql(const QString &expr, int count) const;   // last characters; substr() serves the first
    // Appended to a select that reads rows about to change: locks them on the server kind (the
    // embedded kind's write transaction already serialises writers).
    QString forUpdateSql() const { return isSQLite() ? QString() : QStringLiteral(" for update"); }
    QString dateLiteral(const QDateTime &value) const;
    QString dateLiteral(const QDate &value) const;
    QString concatSql(const QStringList &parts) const;
    // 'text' with quotes doubled: the one literal form of both kinds, since every connection to the
    // server kind pins standard_conforming_strings on (a backslash is a plain character there too).
    static QString quoted(const QString &text);
    // The application name every server connection of this process carries ("kv-" + process id),
    // so that a program can tell its own connections from others'.
    static QString processTag();

    // Schema facts, cached per connection (cleared by invalidateSchema()).
    bool tableExists(const QString &table);
    QStringList tableColumns(const QString &table);  // in table order, names as stored
    QStringList primaryKey(const QString &table);
    bool isAutoIncrement(const QString &table, const QString &column);
    QString declaredType(const QString &table, const QString &column); // upper case without "(p,s)", "" when unknown
    int declaredScale(const QString &table, const QString &column);    // decimals of numeric(p,s); -1 when none
    bool hasDefault(const QString &table, const QString &column);      // the table fills it when an insert leaves it out
    void invalidateSchema();

    // The value as the database stores it: dates become 'yyyy-mm-dd hh:mm:ss' text.
    static QVariant toStored(const QVariant &value);

private:
    bool openSQLite();
    bool openPostgreSQL();
    bool fail(const QString &text);
    bool fail(const QSqlError &error);
    void setDepth(int depth);
    BoundStatements *bound();
    bool runBound(const QString &sql, const QVariantList &values, QVariant *firstValue,
                  const std::function<void(const BoundRow &)> &row);
    bool execControl(const QString &statement);
    bool readsOwnRows(); // forEachRow and readAll can read through the kind's own client now
    // On SQLite: the statement's "?" text and its values in marker order, bound as Qt's driver binds
    // them; null with lastError() when a parameter has no value.
    const QString *boundForm(const QString &sql, const Params &params, QVariantList &values);
    // On SQLite: the select of sql run on the handle by read, with the values boundForm gives.
    bool readBound(const QString &sql, const Params &params,
                   const std::function<BoundStatements::Result(BoundStatements &, const QString &, const QVariantList &)> &read);
    QSqlQuery *runPrepared(const QString &sql, const Params &params);
    void loadTableSchema(const QString &table);

    struct TableSchema {
        QStringList columns;
        QStringList key;
        QStringList autoIncrement;
        QHash<QString, QString> types; // lower-case column -> declared type
        QHash<QString, int> scales;    // lower-case column -> declared decimals, where declared
        QSet<QString> defaulted;       // lower-case columns with a default
        bool exists = false;
    };

    QString m_name;
    ConnectionParams m_params;
    QString m_lastError;
    int m_rowsAffected = 0;
    int m_depth = 0;
    QString m_lastErrorState; // SQLSTATE of the last failed statement; empty after a success
    QHash<QString, TableSchema> m_schema; // by lower-case table name
    struct PreparedStatement {
        QSqlQuery query;
        QStringList names; // parameter names in marker order
    };
    // SQLite statements with parameters, kept for reuse (a query is moved, never copied)
    std::unordered_map<QString, PreparedStatement> m_prepared;
    std::unordered_map<QString, PositionalSql> m_positional; // boundForm's texts, by the named text
    QSqlQuery m_kept; // runKept's query where no prepared one is kept
    std::unique_ptr<BoundStatements> m_bound; // execPositional's statements, on the driver's handle
};

// Scoped transaction: begins on construction, rolls back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool active() const { return m_active; }
    bool commit();
    void rollback();

private:
    Connection &m_connection;
    bool m_active = false;
};

// True while a connection of the calling thread holds an open transaction (every transaction of
// Connection is a write transaction). The message service asks it before it shows a box.
bool WriteTransactionOpenOnThisThread();

// Tolerance for comparing computed amounts with zero: SQLite sums carry binary noise.
inline constexpr double MoneyEpsilon = 0.000001;
// SQL that tests an amount expression against zero, e.g. nonZeroSql("YE") -> "abs(YE) > 0.000001".
QString nonZeroSql(const QString &expr);
QString isZeroSql(const QString &expr);

} // namespace db
