/*
 * Runs the program's SQL on one database connection, embedded SQLite or a PostgreSQL server,
 * behind one interface. Text with ":name" markers is turned into "?" form and goes one of three
 * ways: through Qt's driver, through BoundStatements on the driver's own handle, or into a
 * per-thread queue while a DeferredWrites lives. That queue is sent before another statement
 * reaches the server, so order is kept. Nested transactions are a depth count mapped to
 * savepoints. Failures come back as false or null with the text in m_lastError. Table facts are
 * read from the catalog once and cached until invalidateSchema() or close().
 */
#include "platform/db/Connection.h"
#include "platform/db/BoundStatements.h"
#include "platform/db/DeferredWrites.h"
#include "platform/db/SqlText.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QUuid>
#include <sqlite3.h>

namespace db {
namespace {

// Text in this form sorts in time order, and the substr() expressions below rely on its fixed
// positions: characters 1-10 are the day, 1-7 the month.
const char *const StoredDateFormat = "yyyy-MM-dd hh:mm:ss";

// Qt keeps connections in a process-wide registry by name, so two Connection objects must not
// share one. The atomic counter keeps names distinct across threads; the first is kv_connection_1.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("kv_connection_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// SQLite gets the functions that make the program's SQL text run on both kinds.
void sqliteNow(sqlite3_context *context, int, sqlite3_value **)
{
    // Local time in whole seconds, the same form toStored() writes, so the result compares
    // correctly with stored dates as text.
    const QByteArray now = QDateTime::currentDateTime().toString(StoredDateFormat).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the QByteArray is gone when this
    // function returns.
    sqlite3_result_text(context, now.constData(), int(now.size()), SQLITE_TRANSIENT);
}

// reverse(text), as the server kind has it: the characters in reverse order (older account
// files index the reversed barcodes through it until the program replaces that index).
void sqliteReverse(sqlite3_context *context, int, sqlite3_value **values)
{
    // Null in gives null out, as SQL functions usually behave; without this a null would be read
    // as text.
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QByteArray reversed = db::reversedText(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(values[0])))).toUtf8();
    sqlite3_result_text(context, reversed.constData(), int(reversed.size()), SQLITE_TRANSIENT);
}

// Functions belong to one SQLite handle, so this runs after each open and before any SQL that uses
// them.
void registerSqliteFunctions(sqlite3 *handle)
{
    // SQLite accepts a function in an index expression only when it is declared deterministic. The
    // two clock functions below must not carry the flag, since their result changes between calls.
    sqlite3_create_function(handle, "reverse", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sqliteReverse, nullptr, nullptr);
    sqlite3_create_function(handle, "now", 0, SQLITE_UTF8, nullptr, sqliteNow, nullptr, nullptr);
    sqlite3_create_function(handle, "getdate", 0, SQLITE_UTF8, nullptr, sqliteNow, nullptr, nullptr);
}

// Transactions open on this thread's connections.
thread_local int openTransactions = 0;

// Schema facts are kept by lower-case names and by the names as given or stored, which is how
// callers mostly write them: a lookup by the name as written spares lowering it.
template<typename Hash>
typename Hash::const_iterator byName(const Hash &hash, const QString &name)
{
    // When neither spelling is found the result is the hash's end, which callers compare against
    // or rule out beforehand.
    const auto it = hash.constFind(name);
    return it != hash.constEnd() ? it : hash.constFind(name.toLower());
}

// The value of a ":name" marker; names are not case-sensitive, QVariantMap keys are.
const QVariant *paramValue(const Params &params, const QString &name)
{
    // The exact spelling is tried first because it is a map lookup; only a miss costs the walk
    // over all parameters. Null means that the marker has no value, which is different from a
    // value that is null.
    auto it = params.constFind(name);
    if (it == params.constEnd())
        for (it = params.constBegin(); it != params.constEnd(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                break;
    return it == params.constEnd() ? nullptr : &it.value();
}

// A value as Qt's drivers bind it: null text and bytes are null.
QVariant boundByDriver(const QVariant &value)
{
    // toStored() turns an invalid date into a null string, so such a date also ends up here as an
    // invalid QVariant and is bound as SQL null.
    const QVariant stored = Connection::toStored(value);
    if ((stored.typeId() == QMetaType::QString && static_cast<const QString *>(stored.constData())->isNull())
        || (stored.typeId() == QMetaType::QByteArray && static_cast<const QByteArray *>(stored.constData())->isNull()))
        return {};
    return stored;
}

// The statements DeferredWrites queued, by connection.
thread_local std::unordered_map<const Connection *, std::vector<PipelinedStatement>> deferredWrites;

// Null means the connection is not deferring at all; an empty queue means it is deferring with
// nothing waiting yet. exec() decides by this whether to queue a statement.
std::vector<PipelinedStatement> *deferredOf(const Connection *connection)
{
    if (deferredWrites.empty())
        return nullptr;
    const auto it = deferredWrites.find(connection);
    return it == deferredWrites.end() ? nullptr : &it->second;
}

// Sends what DeferredWrites queued on the connection, before anything else goes to the server.
bool sendDeferred(Connection &connection, QString &errorState)
{
    std::vector<PipelinedStatement> *queue = deferredOf(&connection);
    if (!queue || queue->empty())
        return true;
    // The queue is emptied before sending, so a batch that fails is not sent a second time by the
    // next statement. The clear() is needed because a moved-from vector has no guaranteed content.
    const std::vector<PipelinedStatement> statements = std::move(*queue);
    queue->clear();
    // The driver's handle variant holds a pg_conn pointer, and data() gives the address of that
    // pointer, hence the extra dereference.
    const PipelineOutcome sent = RunServerPipeline(*static_cast<pg_conn **>(connection.database().driver()->handle().data()), statements);
    if (sent.ok)
        return true;
    errorState = sent.errorState;
    connection.setLastError(sent.error);
    return false;
}

// Takes the connection's queue aside while a statement must go at once (it was sent just before).
class DeferralPause {
public:
    // Removing the map entry, rather than emptying it, is what makes exec() run directly. Anything
    // still queued would be lost with it, so sendDeferred() has to come first.
    explicit DeferralPause(const Connection *connection) : m_connection(connection)
    {
        const auto it = deferredWrites.find(connection);
        m_paused = it != deferredWrites.end();
        if (m_paused)
            deferredWrites.erase(it);
    }
    // Puts back an empty queue, so the DeferredWrites that owns the entry goes on collecting
    // statements after the pause.
    ~DeferralPause()
    {
        if (m_paused)
            deferredWrites.emplace(m_connection, std::vector<PipelinedStatement>());
    }
    DeferralPause(const DeferralPause &) = delete;
    DeferralPause &operator=(const DeferralPause &) = delete;

private:
    const Connection *m_connection;
    bool m_paused = false;
};

// The database's own message is preferred; the general text covers failures for which the driver
// supplies none.
QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

} // namespace

ConnectionParams ConnectionParams::sqliteFile(const QString &path)
{
    ConnectionParams p;
    p.kind = SQLite;
    p.filePath = path;
    return p;
}

Connection::Connection() : m_name(nextConnectionName()) {}

Connection::~Connection()
{
    close();
}

// The false keeps Qt from opening a closed connection as a side effect of asking for it.
QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

// Returns false in all cases, so callers can record the reason and leave in one statement. The
// error state is left as it was.
bool Connection::fail(const QString &text)
{
    m_lastError = text;
    return false;
}

bool Connection::fail(const QSqlError &error)
{
    m_lastErrorState = error.nativeErrorCode();
    return fail(errorText(error));
}

// These are PostgreSQL's states for a detected deadlock and a serialization failure: the same
// transaction may succeed when run again from its start. SQLite failures are not reported as
// retryable.
bool Connection::lastFailureRetryable() const
{
    static const QStringList retryable{QStringLiteral("40P01"), QStringLiteral("40001")};
    return !isSQLite() && retryable.contains(m_lastErrorState);
}

// State 23505 is PostgreSQL's unique violation, raised for primary keys as well as for other
// unique indexes.
bool Connection::lastFailureKeyViolation() const
{
    // The embedded driver reports every constraint under one code; its text names the kind.
    return isSQLite() ? m_lastError.contains(QLatin1String("UNIQUE constraint failed")) : m_lastErrorState == QLatin1String("23505");
}

// openTransactions counts connections with a transaction, not levels: depth 0 to 1 adds one, 1 to
// 2 adds nothing, 1 to 0 takes one away. The counter is per thread, so a transaction has to end on
// the thread that began it.
void Connection::setDepth(int depth)
{
    openTransactions += int(depth > 0) - int(m_depth > 0);
    m_depth = depth;
}

// Covers all connections used on this thread, not one in particular, and counts a transaction from
// its begin(), even before it has written anything.
bool WriteTransactionOpenOnThisThread()
{
    return openTransactions > 0;
}

// Opening again first closes the current connection, which abandons any transaction on it.
// m_params is set before the kind is tested because the open functions read their settings from
// it.
bool Connection::open(const ConnectionParams &params)
{
    close();
    m_params = params;
    m_lastError.clear();
    const bool ok = isSQLite() ? openSQLite() : openPostgreSQL();
    // A failed attempt leaves no entry in Qt's registry, so the same name can be added again.
    // m_lastError keeps the reason.
    if (!ok && QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    return ok;
}

bool Connection::openSQLite()
{
    const QString path = m_params.filePath;
    if (path.isEmpty())
        return fail(QStringLiteral("数据库文件没有指定"));
    // SQLite would create a missing file on open, so a mistyped path would yield an empty
    // database; the check prevents that unless creation was asked for.
    if (!m_params.createIfMissing && !QFileInfo::exists(path))
        return fail(QStringLiteral("数据库文件%1不存在").arg(path));
    {
        // The inner block ends the life of db before open() might remove the connection; Qt
        // requires that no QSqlDatabase copy is left by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // The timeout is in seconds and SQLite's busy timeout in milliseconds: 15 becomes 15000.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_params.effectiveTimeout() * 1000));
        if (!db.open())
            return fail(errorText(db.lastError()));
        auto *handle = *static_cast<sqlite3 *const *>(db.driver()->handle().data());
        registerSqliteFunctions(handle);
    }
    // WAL lets readers of other processes go on while one writes.
    return exec(QStringLiteral("PRAGMA journal_mode=WAL")) && exec(QStringLiteral("PRAGMA foreign_keys=OFF"))
        && exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

bool Connection::openPostgreSQL()
{
    QString host = m_params.server.trimmed();
    int port = 5432;
    // The server may carry a port after a comma: "dbhost, 5433" gives host "dbhost" and port 5433.
    // Without a comma the port stays 5432.
    const int comma = host.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = host.mid(comma + 1).trimmed().toInt();
        host = host.left(comma).trimmed();
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(host.isEmpty() ? QStringLiteral("127.0.0.1") : host);
        db.setPort(port);
        db.setDatabaseName(m_params.database);
        db.setUserName(m_params.login);
        db.setPassword(m_params.password);
        // Qt separates connect options with semicolons. Caller-supplied options are appended after
        // the two fixed ones.
        QString options = QStringLiteral("connect_timeout=%1;application_name=%2").arg(m_params.effectiveTimeout()).arg(processTag());
        if (!m_params.options.isEmpty())
            options += QLatin1Char(';') + m_params.options;
        db.setConnectOptions(options);
        // Makes the driver return numeric columns as double instead of text. run() sets the same
        // on its query.
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!db.open())
            return fail(errorText(db.lastError()));
    }
    // Literals are written for these settings (see quoted()), whatever the server, database or
    // login default is.
    return exec(QStringLiteral("SET standard_conforming_strings TO on")) && exec(QStringLiteral("SET client_encoding TO 'UTF8'"))
        && exec(QStringLiteral("SET datestyle TO ISO, YMD")) && exec(QStringLiteral("SET client_min_messages TO warning"));
}

// The order matters: whatever uses the connection goes first (queue, prepared queries, m_kept,
// m_bound), then the handle closes, then the name leaves Qt's registry. Calling it on a closed
// connection does nothing.
void Connection::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    if (std::vector<PipelinedStatement> *deferred = deferredOf(this))
        deferred->clear(); // never sent: the server drops the transaction they belonged to
    m_prepared.clear();
    m_positional.clear();
    m_kept = QSqlQuery();
    m_bound.reset(); // before the handle closes
    {
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
    // Stands outside the block above so that its local QSqlDatabase is already destroyed.
    QSqlDatabase::removeDatabase(m_name);
    // An open transaction ends with the connection, so the thread's count of open transactions has
    // to drop too.
    setDepth(0);
    m_schema.clear();
}

// Sent as application_name, so the server's session list shows which process owns a connection:
// process 4321 appears as kv-4321.
QString Connection::processTag()
{
    return QStringLiteral("kv-%1").arg(QCoreApplication::applicationPid());
}

// Defines how dates and flags look in the database on both kinds: dates as text, flags as T or F,
// other types unchanged. An invalid date becomes a null string, not an empty one.
QVariant Connection::toStored(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return QVariant(QMetaType::fromType<QString>());
        // Milliseconds are written only when present: 09:30:00.250 keeps its .250, while 09:30:00
        // stays in the short form.
        const char *format = dt.time().msec() ? "yyyy-MM-dd hh:mm:ss.zzz" : StoredDateFormat;
        return dt.toString(QLatin1String(format));
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"))) : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    default:
        return value;
    }
}

// The route through Qt's driver. It sends the deferred queue first, then executes the text
// directly when it has no markers, or prepares it and binds the values in marker order. The query
// is forward-only, so callers can step through the rows once.
bool Connection::run(QSqlQuery &query, const QString &sql, const Params &params)
{
    m_rowsAffected = 0;
    m_lastErrorState.clear();
    if (!isOpen())
        return fail(QStringLiteral("数据库没有连接"));
    if (!sendDeferred(*this, m_lastErrorState))
        return false;
    const PositionalSql positional = toPositional(sql);
    query = QSqlQuery(database());
    query.setForwardOnly(true);
    if (isSQLite() == false)
        query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (positional.names.isEmpty()) {
        if (!query.exec(sql))
            return fail(query.lastError());
    } else {
        if (!query.prepare(positional.text))
            return fail(query.lastError());
        // addBindValue() binds by position, so values must be added in the order the markers stand
        // in the text.
        for (const QString &name : positional.names) {
            const QVariant *value = paramValue(params, name);
            if (!value)
                return fail(QStringLiteral("参数:%1没有值").arg(name));
            query.addBindValue(toStored(*value));
        }
        if (!query.exec())
            return fail(query.lastError());
    }
    m_rowsAffected = query.numRowsAffected();
    return true;
}

// With a queue in place, true means only that the statement was queued: no row count is known, and
// its own failure shows up at a later send. Otherwise it runs now, through Qt's driver or through
// the connection's own client.
bool Connection::exec(const QString &sql, const Params &params)
{
    // Queues are made for the server kind alone (see the DeferredWrites constructor), so SQLite
    // does not come this way.
    if (std::vector<PipelinedStatement> *deferred = deferredOf(this); deferred && isOpen()) {
        m_rowsAffected = 0;
        m_lastErrorState.clear();
        QVariantList values;
        // Values are resolved at queueing time, so a missing parameter is reported here and the
        // caller's Params need not outlive the call.
        const QString *text = boundForm(sql, params, values);
        if (text)
            deferred->push_back({*text, std::move(values)});
        return text;
    }
    // readsOwnRows() is also false for a closed connection; run() then records the failure.
    if (params.isEmpty() || !readsOwnRows()) {
        QSqlQuery query;
        return run(query, sql, params);
    }
    if (isSQLite()) {
        QVariantList values;
        const QString *text = boundForm(sql, params, values);
        return text && runBound(*text, values, nullptr, {});
    }
    // One unnamed statement on the server kind: a single round trip, where Qt's driver would
    // prepare, execute and deallocate.
    SelectedRows unread;
    return readBound(sql, params, [&](BoundStatements &bound, const QString &text, const QVariantList &values) {
        // readBound() leaves the row count at zero, so it is taken over here. Rows the statement
        // returns are collected and dropped.
        const BoundStatements::Result result = bound.select(text, values, unread);
        m_rowsAffected = result.rowsAffected;
        return result;
    });
}

namespace {

// The row a query of Qt's driver stands on.
class QueryRow final : public Row {
public:
    // Holds a reference and copies nothing: the values change when the query moves on, and the
    // query must outlive this object.
    explicit QueryRow(const QSqlQuery &query) : m_query(query) {}
    QVariant value(int column) const override { return m_query.value(column); }
    QVariant value(const QString &name) const override { return m_query.value(name); }
    QSqlRecord record() const override { return m_query.record(); }

private:
    const QSqlQuery &m_query;
};

} // namespace

// Preparing costs most of a short statement's time on SQLite, and Qt's driver most of reading
// its rows: statements run again and again (postings, batch writes) keep their prepared form.
bool Connection::forEachRow(const QString &sql, const Params &params, const RowHandler &row)
{
    // The rows come straight from the kind's own client when that is possible; the code below is
    // the way through Qt's driver.
    if (readsOwnRows())
        return readBound(sql, params, [&](BoundStatements &bound, const QString &text, const QVariantList &values) {
            return bound.select(text, values, row);
        });
    QSqlQuery query;
    if (!run(query, sql, params))
        return false;
    // One object serves all rows, since it shows whichever row the query stands on. A handler must
    // copy what it wants to keep.
    const QueryRow current(query);
    while (query.next())
        row(current);
    return true;
}

// Keeps queries prepared by their original text. The returned query belongs to the cache: it is
// destroyed when the cache is emptied or its statement fails, and running the same text again
// restarts it, so rows should be read before the next call.
QSqlQuery *Connection::runPrepared(const QString &sql, const Params &params)
{
    m_rowsAffected = 0;
    m_lastErrorState.clear();
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        // A crude bound on memory: the 257th distinct text empties the whole cache, after which
        // statements are prepared again as they are used.
        if (m_prepared.size() >= 256)
            m_prepared.clear();
        const PositionalSql positional = toPositional(sql);
        QSqlQuery query(database());
        query.setForwardOnly(true);
        if (!query.prepare(positional.text)) {
            fail(query.lastError());
            return nullptr;
        }
        it = m_prepared.emplace(sql, PreparedStatement{std::move(query), positional.names}).first;
    }
    QSqlQuery &query = it->second.query;
    const QStringList &names = it->second.names;
    for (int i = 0; i < names.size(); ++i) {
        const QVariant *value = paramValue(params, names[i]);
        if (!value) {
            fail(QStringLiteral("参数:%1没有值").arg(names[i]));
            return nullptr;
        }
        query.bindValue(i, toStored(*value));
    }
    if (!query.exec()) {
        // The error is copied first because query refers into the entry that the next line erases.
        // Dropping the entry means the next call prepares the statement afresh.
        const QSqlError error = query.lastError();
        m_prepared.erase(it);
        fail(error);
        return nullptr;
    }
    m_rowsAffected = query.numRowsAffected();
    return &query;
}

// On an open SQLite connection, statements with parameters use the prepared cache; others share
// m_kept. That result lives until the next runKept() that uses m_kept, or until close().
QSqlQuery *Connection::runKept(const QString &sql, const Params &params)
{
    if (isSQLite() && !params.isEmpty() && isOpen())
        return runPrepared(sql, params);
    // Lets go of the previous result before run() sends anything on the connection.
    m_kept = QSqlQuery();
    return run(m_kept, sql, params) ? &m_kept : nullptr;
}

// For SQL already written with "?" markers: values are matched by position and no names are looked
// up. firstValue receives the first column of the first returned row.
bool Connection::execPositional(const QString &sql, const QVariantList &values, QVariant *firstValue)
{
    return runBound(sql, values, firstValue, {});
}

bool Connection::execPositional(const QString &sql, const QVariantList &values, const std::function<void(const BoundRow &)> &row)
{
    return runBound(sql, values, nullptr, row);
}

// Made at the first call, dropped when the connection closes; null with lastError() when closed.
BoundStatements *Connection::bound()
{
    if (!m_bound) {
        if (!isOpen()) {
            fail(QStringLiteral("数据库没有连接"));
            return nullptr;
        }
        void *handle = database().driver()->handle().data();
        m_bound = isSQLite() ? std::make_unique<BoundStatements>(*static_cast<sqlite3 **>(handle))
                             : std::make_unique<BoundStatements>(*static_cast<pg_conn **>(handle));
    }
    return m_bound.get();
}

// Runs at once even while a DeferredWrites is active: the waiting statements are sent first, so
// this one sees their effect, and a failure among them stops it. firstValue is reset up front and
// stays invalid on failure.
bool Connection::runBound(const QString &sql, const QVariantList &values, QVariant *firstValue,
                          const std::function<void(const BoundRow &)> &row)
{
    m_rowsAffected = 0;
    m_lastErrorState.clear();
    if (firstValue)
        *firstValue = QVariant();
    if (!bound() || !sendDeferred(*this, m_lastErrorState))
        return false;
    BoundStatements::Result result = m_bound->exec(sql, values, row);
    if (!result.ok) {
        m_lastErrorState = result.errorState;
        return fail(result.error);
    }
    m_rowsAffected = result.rowsAffected;
    if (firstValue)
        *firstValue = std::move(result.firstValue);
    return true;
}

// Tells whether rows can be read without Qt's driver. On the server kind the question itself
// creates m_bound. A closed connection gives false, which sends callers on to run() and its error
// message.
bool Connection::readsOwnRows()
{
    if (!isOpen())
        return false;
    if (isSQLite())
        return true;
    // A query of Qt's driver still reading its rows holds the server connection.
    return bound() && m_bound->serverIdle();
}

bool Connection::readAll(const QString &sql, const Params &params, SelectedRows &result)
{
    // Cleared first, so a failed read does not leave rows of an earlier one behind.
    result = {};
    // SQLite gets here only when closed, so rows read in this branch come from the server while
    // another query occupies the connection.
    if (!readsOwnRows()) {
        QSqlQuery *query = runKept(sql, params);
        if (!query)
            return false;
        result.record = query->record();
        const int columns = result.record.count();
        while (query->next()) {
            QList<QVariant> values;
            values.reserve(columns);
            for (int i = 0; i < columns; ++i)
                values.append(query->value(i));
            result.rows.push_back(std::move(values));
        }
        // Frees the result now; otherwise m_kept would hold on to it until its next use.
        query->finish();
        return true;
    }
    return readBound(sql, params, [&](BoundStatements &bound, const QString &text, const QVariantList &values) {
        return bound.select(text, values, result);
    });
}

// Shared frame of the reads through BoundStatements: resolve the parameters, send the queue, run
// read, record the error. Because parameters come first, a missing one is reported before anything
// is sent.
bool Connection::readBound(const QString &sql, const Params &params,
                           const std::function<BoundStatements::Result(BoundStatements &, const QString &, const QVariantList &)> &read)
{
    m_rowsAffected = 0;
    m_lastErrorState.clear();
    QVariantList values;
    const QString *text = boundForm(sql, params, values);
    if (!text || !bound() || !sendDeferred(*this, m_lastErrorState))
        return false;
    const BoundStatements::Result result = read(*m_bound, *text, values);
    if (result.ok)
        return true;
    m_lastErrorState = result.errorState;
    return fail(result.error);
}

// Translates ":name" text to "?" form once per text and fills values in marker order. Null means a
// parameter is missing. The returned text lives in m_positional and ends when that map is emptied.
const QString *Connection::boundForm(const QString &sql, const Params &params, QVariantList &values)
{
    auto it = m_positional.find(sql);
    if (it == m_positional.end()) {
        if (m_positional.size() >= 256)
            m_positional.clear();
        it = m_positional.emplace(sql, toPositional(sql)).first;
    }
    const PositionalSql &positional = it->second;
    values.reserve(positional.names.size());
    for (const QString &name : positional.names) {
        const QVariant *value = paramValue(params, name);
        if (!value) {
            fail(QStringLiteral("参数:%1没有值").arg(name));
            return nullptr;
        }
        // These values bypass Qt's driver, so its treatment of null text and bytes has to be
        // applied here; run() leaves that to the driver.
        values << boundByDriver(*value);
    }
    return &positional.text;
}

// For a statement that is allowed to fail. PostgreSQL refuses all further work in a transaction
// after an error, so the statement gets its own savepoint to return to. SQLite keeps the
// transaction usable, and outside a transaction there is nothing to protect.
bool Connection::tryExec(const QString &sql, const Params &params)
{
    if (m_depth == 0 || isSQLite())
        return exec(sql, params);
    if (!sendDeferred(*this, m_lastErrorState))
        return false;
    const DeferralPause atOnce(this); // its failure is confined here, not later to the whole queue
    const QString savepoint = QStringLiteral("kv_try");
    // The savepoint statements go directly to Qt, not through run(), which would reset the row
    // count and error state that belong to the caller's statement.
    QSqlQuery(database()).exec(QStringLiteral("SAVEPOINT ") + savepoint);
    const bool ok = exec(sql, params);
    const QString error = m_lastError;
    QSqlQuery(database()).exec((ok ? QStringLiteral("RELEASE SAVEPOINT ") : QStringLiteral("ROLLBACK TO SAVEPOINT ")) + savepoint);
    m_lastError = error;
    return ok;
}

// Through the kind's own client, as the reads go: one round trip on the server kind, where Qt's
// driver would prepare, execute and deallocate a statement with parameters.
QVariant Connection::scalar(const QString &sql, const Params &params)
{
    QVariant first;
    bool seen = false;
    const bool read = forEachRow(sql, params, [&](const Row &row) {
        // A flag rather than a test of first, so that a null in the first row is not replaced by a
        // value from a later one. No row and a failed read both yield an invalid QVariant.
        if (!seen)
            first = row.value(0);
        seen = true;
    });
    return read ? first : QVariant();
}

// Transaction statements are the fixed cost of every write: on SQLite they run kept on the
// handle rather than prepared afresh by Qt's driver each time.
bool Connection::execControl(const QString &statement)
{
    // On the server kind exec() lets transaction statements join the deferred queue, which keeps
    // them in order with the writes around them.
    return isSQLite() ? runBound(statement, {}, nullptr, {}) : exec(statement);
}

// The outermost level is a real transaction, inner ones are savepoints named after the depth they
// start from: at depth 0 BEGIN, at depth 1 SAVEPOINT kv_level_1, at depth 2 kv_level_2. The depth
// rises only on success.
bool Connection::begin()
{
    const QString statement = m_depth == 0
        ? (isSQLite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"))
        : QStringLiteral("SAVEPOINT kv_level_%1").arg(m_depth);
    if (!execControl(statement))
        return false;
    setDepth(m_depth + 1);
    return true;
}

// Ends the innermost level: depth 2 releases kv_level_1, depth 1 commits. Releasing a savepoint
// makes nothing permanent; that waits for the outer COMMIT. On failure the depth stays, so the
// caller still has to roll back.
bool Connection::commit()
{
    if (m_depth == 0)
        return fail(QStringLiteral("没有进行中的事务"));
    const QString statement = m_depth == 1 ? QStringLiteral("COMMIT")
                                           : QStringLiteral("RELEASE SAVEPOINT kv_level_%1").arg(m_depth - 1);
    // While writes are deferred, COMMIT has merely been queued by execControl(). Sending the queue
    // here makes a failure of any queued write a failure of the commit.
    if (!execControl(statement) || (m_depth == 1 && !sendDeferred(*this, m_lastErrorState)))
        return false;
    setDepth(m_depth - 1);
    return true;
}

bool Connection::rollback()
{
    if (m_depth == 0)
        return fail(QStringLiteral("没有进行中的事务"));
    const QString error = m_lastError; // keep the reason of the failure that led here
    const QString errorState = m_lastErrorState;
    // The queue may hold the BEGIN or SAVEPOINT of this very level, so it has to reach the server
    // before there is something to roll back.
    sendDeferred(*this, m_lastErrorState); // whatever it reports, the rollback undoes it
    const DeferralPause atOnce(this);
    bool ok;
    if (m_depth == 1) {
        ok = execControl(QStringLiteral("ROLLBACK"));
    } else {
        const QString savepoint = QStringLiteral("kv_level_%1").arg(m_depth - 1);
        // ROLLBACK TO undoes the work but leaves the savepoint standing; the release removes it,
        // so the name is free for the next begin() at this depth.
        ok = execControl(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint)
            && execControl(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
    }
    // The level counts as ended even if the rollback statement failed, which keeps begin() and
    // rollback() calls paired.
    setDepth(m_depth - 1);
    // Restoring both lets the caller still ask lastFailureRetryable() or lastFailureKeyViolation()
    // about the original failure after rolling back.
    m_lastError = error;
    m_lastErrorState = errorState;
    return ok;
}

// Both forms give local time in whole seconds; SQLite's now() is the function registered at open.
QString Connection::nowSql() const
{
    return isSQLite() ? QStringLiteral("now()") : QStringLiteral("localtimestamp(0)");
}

// The clause is appended at the very end, so select must already contain its ORDER BY and have no
// limit of its own.
QString Connection::limitSql(const QString &select, int rows) const
{
    return select + QStringLiteral(" limit ") + QString::number(rows);
}

// strftime() returns text such as '07', so the cast is needed to compare with numbers as on the
// server. The month, day and hour variants work the same way.
QString Connection::yearSql(const QString &expr) const
{
    return isSQLite() ? QStringLiteral("cast(strftime('%Y',%1) as integer)").arg(expr)
                      : QStringLiteral("cast(extract(year from %1) as integer)").arg(expr);
}

QString Connection::monthSql(const QString &expr) const
{
    return isSQLite() ? QStringLiteral("cast(strftime('%m',%1) as integer)").arg(expr)
                      : QStringLiteral("cast(extract(month from %1) as integer)").arg(expr);
}

QString Connection::daySql(const QString &expr) const
{
    return isSQLite() ? QStringLiteral("cast(strftime('%d',%1) as integer)").arg(expr)
                      : QStringLiteral("cast(extract(day from %1) as integer)").arg(expr);
}

QString Connection::hourSql(const QString &expr) const
{
    return isSQLite() ? QStringLiteral("cast(strftime('%H',%1) as integer)").arg(expr)
                      : QStringLiteral("cast(extract(hour from %1) as integer)").arg(expr);
}

// On SQLite a date is stored as text, so its first ten characters are the day; the server has a
// real timestamp to format.
QString Connection::dayTextSql(const QString &expr) const
{
    return isSQLite() ? QStringLiteral("substr(%1,1,10)").arg(expr)
                      : QStringLiteral("to_char(%1,'YYYY-MM-DD')").arg(expr);
}

QString Connection::monthTextSql(const QString &expr) const
{
    return isSQLite() ? QStringLiteral("substr(%1,1,7)").arg(expr)
                      : QStringLiteral("to_char(%1,'YYYY-MM')").arg(expr);
}

// A negative start counts from the end in SQLite: substr('12345',-3) gives '345', like
// right('12345',3).
QString Connection::rightSql(const QString &expr, int count) const
{
    return isSQLite() ? QStringLiteral("substr(%1,-%2)").arg(expr).arg(count)
                      : QStringLiteral("right(%1,%2)").arg(expr).arg(count);
}

// SQLite takes the shift as a signed text modifier: 5 becomes '+5 days' and -3 becomes '-3 days'.
// On the server the number is parenthesised so that a negative one can follow the plus sign.
QString Connection::addDaysSql(const QString &expr, int days) const
{
    return isSQLite() ? QStringLiteral("datetime(%1,'%2 days')").arg(expr).arg(days >= 0 ? QStringLiteral("+%1").arg(days) : QString::number(days))
                      : QStringLiteral("(%1 + (%2) * interval '1 day')").arg(expr).arg(days);
}

// Whole seconds: unlike toStored(), a literal drops the milliseconds.
QString Connection::dateLiteral(const QDateTime &value) const
{
    return quoted(value.toString(QLatin1String(StoredDateFormat)));
}

QString Connection::dateLiteral(const QDate &value) const
{
    return quoted(value.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
}

// With || a single null part makes the whole result null, so nullable columns need a coalesce from
// the caller.
QString Connection::concatSql(const QStringList &parts) const
{
    return QLatin1Char('(') + parts.join(QStringLiteral(" || ")) + QLatin1Char(')');
}

// Doubles the quote, so it's becomes 'it''s'. A backslash needs no treatment in SQLite, nor on the
// server because openPostgreSQL() turns standard_conforming_strings on.
QString Connection::quoted(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

// To be called after tables change. Statements prepared against the old schema are dropped with
// the cached facts, and bound() makes a new set on demand. m_positional stays, as it depends on
// the SQL text alone.
void Connection::invalidateSchema()
{
    m_schema.clear();
    m_prepared.clear();
    m_bound.reset();
}

// Fills the cache entry that the lookup methods below read. A table that was not found is cached
// too, with exists false, so after creating one invalidateSchema() is needed before it is seen.
void Connection::loadTableSchema(const QString &table)
{
    if (m_schema.contains(table))
        return;
    const QString keyName = table.toLower();
    if (m_schema.contains(keyName))
        return;
    TableSchema schema;
    QSqlQuery query;
    if (isSQLite()) {
        if (run(query, QStringLiteral("select name, pk, type, dflt_value from pragma_table_info(:t) order by cid"), {{"t", table}})) {
            // SQLite's pk column is the 1-based place in the primary key, 0 for other columns. The
            // map sorts by it: if a has pk 2 and b has pk 1, the key is b, a, whatever the column
            // order.
            QMap<int, QString> keyByPosition;
            // Splits a declared type into name and scale: "DECIMAL(18, 2)" gives DECIMAL and 2,
            // "VARCHAR(40)" gives VARCHAR and no scale. Text that does not fit the pattern is kept
            // whole as the type.
            static const QRegularExpression typeWithScale(QStringLiteral("^\\s*([^(]*?)\\s*(?:\\(\\s*\\d+\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
            while (query.next()) {
                schema.exists = true;
                const QString column = query.value(0).toString();
                schema.columns << column;
                const QRegularExpressionMatch type = typeWithScale.match(query.value(2).toString().toUpper());
                schema.types.insert(column.toLower(), type.hasMatch() ? type.captured(1) : query.value(2).toString().toUpper());
                if (type.hasMatch() && !type.captured(2).isEmpty()
                    && (type.captured(1).startsWith(QLatin1String("NUMERIC")) || type.captured(1).startsWith(QLatin1String("DECIMAL"))))
                    schema.scales.insert(column.toLower(), type.captured(2).toInt());
                if (query.value(1).toInt() > 0)
                    keyByPosition.insert(query.value(1).toInt(), column);
                if (!query.value(3).isNull())
                    schema.defaulted.insert(column.toLower());
            }
            schema.key = keyByPosition.values();
        }
        // SQLite allows AUTOINCREMENT only on a single-column primary key, so finding the word in
        // the table's DDL is enough to know which column it means.
        if (schema.key.size() == 1) {
            const QString ddl = scalar(QStringLiteral("select sql from sqlite_master where type='table' and lower(name)=lower(:t)"),
                                       {{"t", table}}).toString();
            if (ddl.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
                schema.autoIncrement << schema.key.first();
        }
    } else {
        // PostgreSQL folds unquoted names to lower case, hence lower(:t). current_schema() keeps a
        // table of the same name in another schema out.
        if (run(query, QStringLiteral("select column_name, is_identity, column_default, data_type, numeric_scale from information_schema.columns "
                                      "where table_schema = current_schema() and table_name = lower(:t) order by ordinal_position"),
                {{"t", table}})) {
            while (query.next()) {
                schema.exists = true;
                const QString column = query.value(0).toString();
                schema.columns << column;
                schema.types.insert(column.toLower(), query.value(3).toString().toUpper());
                if (query.value(3).toString() == QLatin1String("numeric") && !query.value(4).isNull())
                    schema.scales.insert(column.toLower(), query.value(4).toInt());
                // Covers both ways to number rows: identity columns, and serial columns, whose
                // default is a nextval() call.
                if (query.value(1).toString() == QLatin1String("YES") || query.value(2).toString().startsWith(QLatin1String("nextval")))
                    schema.autoIncrement << column;
                if (!query.value(2).isNull())
                    schema.defaulted.insert(column.toLower());
            }
        }
        // The order follows the place of each column in the index, not in the table, matching what
        // the SQLite branch produces.
        if (schema.exists && run(query, QStringLiteral(
                "select a.attname from pg_index i join pg_class c on c.oid = i.indrelid "
                "join pg_namespace n on n.oid = c.relnamespace and n.nspname = current_schema() "
                "join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey) "
                "where c.relname = lower(:t) and i.indisprimary "
                "order by array_position(i.indkey::int2[], a.attnum)"), {{"t", table}})) {
            while (query.next())
                schema.key << query.value(0).toString();
        }
    }
    for (const QString &column : schema.columns) { // also by the names as stored (see byName)
        const QString lower = column.toLower();
        if (schema.types.contains(lower))
            schema.types.insert(column, schema.types.value(lower));
        if (schema.scales.contains(lower))
            schema.scales.insert(column, schema.scales.value(lower));
        if (schema.defaulted.contains(lower))
            schema.defaulted.insert(column);
    }
    // The lower-case entry serves any other spelling, the second one the spelling just used, so
    // repeated calls hit the first test.
    m_schema.insert(keyName, schema);
    m_schema.insert(table, schema);
}

bool Connection::tableExists(const QString &table)
{
    loadTableSchema(table);
    // Dereferenced without a check because loadTableSchema() leaves an entry under the lower-case
    // name even for a missing table. The methods below count on the same.
    return byName(m_schema, table)->exists;
}

QStringList Connection::tableColumns(const QString &table)
{
    loadTableSchema(table);
    return byName(m_schema, table)->columns;
}

QStringList Connection::primaryKey(const QString &table)
{
    loadTableSchema(table);
    return byName(m_schema, table)->key;
}

// Names are compared without regard to case here because the numbered columns are kept only as
// stored.
bool Connection::isAutoIncrement(const QString &table, const QString &column)
{
    loadTableSchema(table);
    for (const QString &c : byName(m_schema, table)->autoIncrement)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The type is in upper case and without its length, in the words of the kind in use; empty when
// the column is unknown.
QString Connection::declaredType(const QString &table, const QString &column)
{
    loadTableSchema(table);
    const auto &types = byName(m_schema, table)->types;
    const auto type = byName(types, column);
    return type == types.constEnd() ? QString() : *type;
}

// -1 means no scale is known: another type, an unknown column, or a numeric declared without one.
// It is not the same as a declared scale of 0.
int Connection::declaredScale(const QString &table, const QString &column)
{
    loadTableSchema(table);
    const auto &scales = byName(m_schema, table)->scales;
    const auto scale = byName(scales, column);
    return scale == scales.constEnd() ? -1 : *scale;
}

bool Connection::hasDefault(const QString &table, const QString &column)
{
    loadTableSchema(table);
    const auto &defaulted = byName(m_schema, table)->defaulted;
    return byName(defaulted, column) != defaulted.constEnd();
}

// The first one on a connection creates the queue and owns it; a nested one finds the queue and
// just adds to it. On SQLite there is no queue and statements run as usual.
DeferredWrites::DeferredWrites(Connection &connection) : m_connection(connection)
{
    if (!connection.isSQLite() && !deferredOf(&connection))
        m_owner = deferredWrites.emplace(&connection, std::vector<PipelinedStatement>()).second;
}

// The destructor cannot report the result of its send. Call flush() or commit the transaction
// beforehand when the outcome matters.
DeferredWrites::~DeferredWrites()
{
    if (!m_owner)
        return;
    flush();
    deferredWrites.erase(&m_connection);
}

// Sends all that waits on the connection, also what an outer DeferredWrites collected, and leaves
// the queue in place. True when nothing was waiting.
bool DeferredWrites::flush()
{
    QString errorState;
    return sendDeferred(m_connection, errorState);
}

// If begin() fails the object stays inactive: commit() then returns false and the destructor does
// nothing, so checking commit() is enough to notice.
Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_active = m_connection.begin();
}

// Leaving the scope without a successful commit(), by an early return or an exception, undoes the
// work of this level.
Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    if (!m_connection.commit()) {
        // A failed commit leaves the connection's depth unchanged, so the level is closed here.
        // Connection::rollback() preserves the commit's error for the caller.
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

// Does nothing after a commit or an earlier rollback, so it may be called more than once without
// ending an outer level.
void Transaction::rollback()
{
    if (!m_active)
        return;
    m_connection.rollback();
    m_active = false;
}

QString nonZeroSql(const QString &expr)
{
    // Fixed notation with six decimals keeps an exponent out of the SQL. The two-argument arg()
    // replaces both places in one pass, so a percent sign followed by a digit inside expr is left
    // alone.
    return QStringLiteral("abs(%1) > %2").arg(expr, QString::number(MoneyEpsilon, 'f', 6));
}

// The complement of nonZeroSql() for numbers, the boundary value counting as zero. For a null expr
// neither condition holds.
QString isZeroSql(const QString &expr)
{
    return QStringLiteral("abs(%1) <= %2").arg(expr, QString::number(MoneyEpsilon, 'f', 6));
}

} // namespace db
