#pragma once
// Workstations doing one thing at the same moment, for the tests of what must happen once: on the
// server kind threads of the test, each on a connection of its own; on the embedded kind programs
// (the test program started again with a worker switch), since one process shares SQLite's locks.
#include "platform/db/Connection.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace testing {

// One thread per station, each with its own connection to the database, released together; the
// text each work returns, in the order they finish (a station that cannot connect gives its error).
QStringList RunStationThreads(const db::ConnectionParams &params, int stations,
                              const std::function<QString(db::Connection &, int station)> &work);
// The test program started once per argument list; each says "ready" (AwaitStart), then all are
// told to go together; the output of each, trimmed, in the order given. A program that does not
// start, stalls or fails records the test failure and gives "<failed>".
QStringList RunStationPrograms(const QList<QStringList> &arguments);
// The worker side of RunStationPrograms: "ready" on the output, then waits for the start line;
// false when the input closed first.
bool AwaitStart();
// A whole worker on an SQLite file: prepare opens what the station holds before the start on its
// connection and gives the work; after the start the work's text is printed. Not 0 when the file
// cannot be opened (2) or the input closed before the start (3).
int RunSqliteStation(const QString &file, const std::function<std::function<QString()>(db::Connection &)> &prepare);

// The connection of a child program on the command line: the arguments that carry it, and the
// parameters read back from the child's arguments starting at `first`.
QStringList ConnectionArguments(const db::ConnectionParams &params);
db::ConnectionParams ConnectionFromArguments(const QStringList &arguments, int first);

} // namespace testing
