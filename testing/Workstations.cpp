/*
 * Runs the same work from several stations against one database, holding each back until all are
 * ready. Threads meet at a shared counter. Child programs meet over their pipes: the parent
 * collects a "ready" line from each before it writes "go", and AwaitStart is the child's half of
 * that exchange. ConnectionArguments and ConnectionFromArguments carry the connection across the
 * command line.
 */
#include "testing/Workstations.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testing {

QStringList RunStationThreads(const db::ConnectionParams &params, int stations,
                              const std::function<QString(db::Connection &, int station)> &work)
{
    QStringList results;
    std::mutex mutex;
    std::atomic<int> ready = 0;
    std::vector<std::thread> threads;
    for (int station = 0; station < stations; ++station)
        threads.emplace_back([&, station] {
            db::Connection connection;
            const bool open = connection.open(params);
            // A station that failed to open is counted too; otherwise the others would spin here
            // for ever.
            for (++ready; ready < stations;)
                std::this_thread::yield();
            const QString result = open ? work(connection, station) : connection.lastError();
            const std::lock_guard lock(mutex);
            results << result;
        });
    // The threads use this function's locals by reference, so all must end before it returns.
    for (std::thread &thread : threads)
        thread.join();
    return results;
}

QStringList RunStationPrograms(const QList<QStringList> &arguments)
{
    const QString failed = QStringLiteral("<failed>");
    // qFail records the failure without leaving the function; the false result lets callers chain
    // it with ||.
    const auto fail = [&](QProcess &station, const char *what) {
        QTest::qFail(qPrintable(QString::fromLatin1(what) + QLatin1String(": ") + QString::fromLocal8Bit(station.readAllStandardError())),
                     __FILE__, __LINE__);
        return false;
    };
    std::vector<std::unique_ptr<QProcess>> stations;
    for (const QStringList &args : arguments) {
        auto &station = stations.emplace_back(std::make_unique<QProcess>());
        station->start(QCoreApplication::applicationFilePath(), args);
    }
    bool ok = true;
    // After the first failure the remaining stations are not waited for, so one test failure is
    // recorded, not one per station.
    for (auto &station : stations) {
        while (ok && !station->canReadLine())
            ok = station->waitForReadyRead(20000) || fail(*station, "no ready");
        ok = ok && (station->readLine().trimmed() == "ready" || fail(*station, "not ready"));
    }
    // Written even after a failure, since a child in AwaitStart blocks until it gets a line or its
    // input closes.
    for (auto &station : stations)
        station->write("go\n");
    QStringList results;
    for (auto &station : stations) {
        const bool done = station->waitForFinished(30000) && station->exitCode() == 0;
        // The "ready" line was already taken by readLine above, so what remains is the text of the
        // work.
        results << (done ? QString::fromUtf8(station->readAllStandardOutput()).trimmed() : failed);
        if (ok && !done)
            ok = fail(*station, "station failed");
    }
    return results;
}

bool AwaitStart()
{
    std::printf("ready\n");
    // Output to a pipe is buffered in full; without the flush the parent would wait for "ready"
    // until its time limit.
    std::fflush(stdout);
    char go[8];
    return std::fgets(go, sizeof go, stdin) != nullptr;
}

int RunSqliteStation(const QString &file, const std::function<std::function<QString()>(db::Connection &)> &prepare)
{
    db::Connection connection;
    if (!connection.open(db::ConnectionParams::sqliteFile(file))) {
        std::fprintf(stderr, "open: %s\n", qPrintable(connection.lastError()));
        return 2;
    }
    // Runs before "ready", so whatever prepare opens on the connection is already held when the
    // stations start.
    const std::function<QString()> work = prepare(connection);
    if (!AwaitStart())
        return 3;
    std::printf("%s\n", qPrintable(work()));
    return 0;
}

QStringList ConnectionArguments(const db::ConnectionParams &params)
{
    // The order must match the offsets in ConnectionFromArguments: with first = 2, the kind is
    // argument 2 and the password argument 7.
    return {QString::number(params.kind), params.filePath, params.server, params.database, params.login, params.password};
}

db::ConnectionParams ConnectionFromArguments(const QStringList &arguments, int first)
{
    db::ConnectionParams params;
    params.kind = arguments.value(first).toInt();
    params.filePath = arguments.value(first + 1);
    params.server = arguments.value(first + 2);
    params.database = arguments.value(first + 3);
    params.login = arguments.value(first + 4);
    params.password = arguments.value(first + 5);
    return params;
}

} // namespace testing
