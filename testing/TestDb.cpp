/*
 * Gives a test a database of its own on SQLite or PostgreSQL. A TempDatabase creates or copies the
 * database in its constructor, opens connections to it through connect(), and removes it when
 * destroyed. The PostgreSQL paths take the server from KV_TEST_PG, so a test checks
 * postgresAvailable() first, as KV_FETCH_KIND does. A failed setup ends the whole test program
 * through qFatal.
 */
#include "testing/TestDb.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QUuid>
#include <QtTest>

namespace testing {

bool postgresAvailable()
{
    return !qEnvironmentVariableIsEmpty("KV_TEST_PG");
}

void addKindRows()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("sqlite") << int(db::SQLite);
    QTest::newRow("postgresql") << int(db::PostgreSQL);
}

void forEachKind(const std::function<void(int kind, const QString &name)> &row)
{
    row(db::SQLite, QStringLiteral("sqlite"));
    row(db::PostgreSQL, QStringLiteral("postgresql"));
}

db::ConnectionParams postgresServerParams(const QString &database)
{
    // "db1:5433:tester" gives the server "db1,5433" and the login "tester"; without a third part
    // the login is "postgres".
    const QStringList parts = qEnvironmentVariable("KV_TEST_PG").split(QLatin1Char(':'));
    db::ConnectionParams p;
    p.kind = db::PostgreSQL;
    p.server = parts.value(0) + QLatin1Char(',') + parts.value(1);
    p.login = parts.value(2, QStringLiteral("postgres"));
    p.database = database;
    return p;
}

TempDatabase::TempDatabase(int kind)
{
    if (kind == db::SQLite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_params = db::ConnectionParams::sqliteFile(m_dir->filePath(QStringLiteral("test.db")));
        m_params.createIfMissing = true;
        return;
    }
    // Sixteen lowercase hex digits after the prefix make 23 characters: below PostgreSQL's limit
    // of 63 bytes and valid in SQL without quotes.
    const QString name = QStringLiteral("kvtest_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    db::Connection server;
    if (!server.open(postgresServerParams()) || !server.exec(QStringLiteral("create database ") + name))
        qFatal("cannot create test database: %s", qPrintable(server.lastError()));
    m_params = postgresServerParams(name);
}

TempDatabase::TempDatabase(const TempDatabase &original)
{
    if (original.m_params.kind == db::SQLite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_params = db::ConnectionParams::sqliteFile(m_dir->filePath(QStringLiteral("test.db")));
        if (!QFile::copy(original.m_params.filePath, m_params.filePath))
            qFatal("cannot copy test database %s", qPrintable(original.m_params.filePath));
        return;
    }
    const QString name = QStringLiteral("kvtest_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    db::Connection server;
    // PostgreSQL refuses to use a database as template while other sessions are connected to it.
    if (!server.open(postgresServerParams())
        || !server.exec(QStringLiteral("create database %1 template %2").arg(name, original.m_params.database)))
        qFatal("cannot copy test database: %s", qPrintable(server.lastError()));
    m_params = postgresServerParams(name);
}

TempDatabase::~TempDatabase()
{
    // A database cannot be dropped from a session inside it, hence the separate connection; force
    // ends sessions a test left open. An SQLite file goes with m_dir.
    if (m_params.kind == db::PostgreSQL) {
        db::Connection server;
        if (server.open(postgresServerParams()))
            server.exec(QStringLiteral("drop database if exists %1 with (force)").arg(m_params.database));
    }
}

std::unique_ptr<db::Connection> TempDatabase::connect() const
{
    auto connection = std::make_unique<db::Connection>();
    if (!connection->open(m_params))
        qFatal("cannot open test database: %s", qPrintable(connection->lastError()));
    return connection;
}

} // namespace testing
