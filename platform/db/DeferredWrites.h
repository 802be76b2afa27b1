#pragma once
// Writes sent to the server kind together instead of one round trip each.
#include "platform/db/Connection.h"

#include <QString>
#include <QVariantList>
#include <vector>

struct pg_conn;

namespace db {

// While one lives on a connection of the server kind, exec() (and so begin() and an inner
// commit()) queues its statement, one to a call, and answers true at once, with no row count. The
// queue goes to the server in one round trip before anything else the connection sends, at the
// outermost commit() and at flush(); the first queued statement that failed fails that call with
// its reason (flush() leaves the SQLSTATE unset), and the statements after it do not run. For a
// run that is all or nothing in one transaction and whose writes need no answer of their own:
// after a failure the caller rolls back, and runs it again without deferring where it must know
// which statement failed. The embedded kind runs each statement at once as before.
class DeferredWrites {
public:
    explicit DeferredWrites(Connection &connection);
    ~DeferredWrites(); // sends what is still queued
    DeferredWrites(const DeferredWrites &) = delete;
    DeferredWrites &operator=(const DeferredWrites &) = delete;

    bool flush();

private:
    Connection &m_connection;
    bool m_owner = false; // false when the connection already deferred its writes
};

// A statement as the bound statements hold it: "?" markers and their values.
struct PipelinedStatement {
    QString text;
    QVariantList values;
};
struct PipelineOutcome {
    bool ok = false;
    QString error;      // of the first statement that failed
    QString errorState; // its SQLSTATE
};
// The statements in one round trip (a libpq pipeline); those after a failure do not run. Refused
// while a command of another client of the connection is still running. BoundStatements.cpp.
PipelineOutcome RunServerPipeline(pg_conn *handle, const std::vector<PipelinedStatement> &statements);

} // namespace db
